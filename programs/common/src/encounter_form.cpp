// ENCNTR_FRM: the encounter form as an instance of RecordForm on SERVICE.DAT.
#include <cctype>
#include <string>
#include <vector>

#include "common/encounter_form.h"
#include "common/list_screen.h"
#include "common/record_form.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/values.h"

namespace zano {
namespace {

constexpr std::string_view kCodes[8] = {"SER:CPT_CODE_1", "SER:CPT_CODE_2", "SER:CPT_CODE_3",
                                        "SER:CPT_CODE_4", "SER:CPT_CODE_5", "SER:CPT_CODE_6",
                                        "SER:CPT_XTRA1",  "SER:CPT_XTRA2"};
constexpr std::string_view kMods[8] = {"SER:CPT_MOD1", "SER:CPT_MOD2", "SER:CPT_MOD3",
                                       "SER:CPT_MOD4", "SER:CPT_MOD5", "SER:CPT_MOD6",
                                       "SER:CPT_XTRAMOD1", "SER:CPT_XTRAMOD2"};
constexpr std::string_view kExps[8] = {"SER:EXP_1", "SER:EXP_2", "SER:EXP_3", "SER:EXP_4",
                                       "SER:EXP_5", "SER:EXP_6", "SER:EXP_XTRA1", "SER:EXP_XTRA2"};
constexpr std::string_view kCharges[8] = {"SER:CHARGE_1", "SER:CHARGE_2", "SER:CHARGE_3",
                                          "SER:CHARGE_4", "SER:CHARGE_5", "SER:CHARGE_6",
                                          "SER:CHG_XTRA1", "SER:CHG_XTRA2"};

// Field numbers of the form.
constexpr int kRptDate = 2, kClaimType = 4, kDoctor = 5, kFirstDx = 6, kDateSrv = 14, kFirstLine = 15,
              kAmtPaid = 47;
constexpr int line_code_field(int line) { return kFirstLine + 4 * line; }  // line from 0

// The cents of a typed amount ("1,500.00", "-2.5"), rounded half away from
// zero; false when it is no number.
bool typed_cents(std::string_view text, int64_t* cents) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != ',') s += c;
  if (s.empty()) {
    *cents = 0;
    return true;
  }
  bool neg = false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '(') {
    neg = true;
    ++i;
  }
  int64_t whole = 0, frac = 0;
  int frac_digits = 0;
  bool point = false, any = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == ')' && neg) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    any = true;
    if (!point) {
      if (whole > 1'000'000'000'000LL) return false;
      whole = whole * 10 + (c - '0');
    } else if (frac_digits < 3) {
      frac = frac * 10 + (c - '0');
      ++frac_digits;
    }
  }
  if (!any) return false;
  while (frac_digits < 3) {
    frac *= 10;
    ++frac_digits;
  }
  int64_t v = whole * 100 + (frac + 5) / 10;
  *cents = neg ? -v : v;
  return true;
}

std::string money_text(int64_t cents) {
  int64_t a = cents < 0 ? -cents : cents;
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return (cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

class EncounterForm {
 public:
  EncounterForm(Runtime& rt, EncounterFormContext& ctx) : rt_(rt), ctx_(ctx) {}

  void run() {
    FormSpec spec = build();
    RecordForm form(rt_, std::move(spec));
    form.run();
  }

 private:
  RecordView ser() { return RecordView(kServiceFile, ctx_.service->data(), ctx_.service->data_length()); }
  RecordView mas() { return RecordView(kMasterFile, ctx_.master->data(), ctx_.master->data_length()); }

  static ScreenText text(int row, int col, std::string t) { return {row, col, std::move(t)}; }
  // A label placed to end one blank before the value at (row, col).
  static ScreenText label(int row, int col, std::string t) {
    int c = col - int(t.size()) - 1;
    return {row, c < 1 ? 1 : c, std::move(t)};
  }
  FormField entry(std::string_view label_name, int row, int col, std::string_view picture,
                  bool required = false) {
    return form_field(*ctx_.service, kServiceFile, label_name, row, col, picture, required);
  }
  FormPick pick(int key, DataFile* file, const FileDecl& decl, std::string key_label, std::string seed,
                std::vector<std::pair<std::string, std::string>> copies, std::function<void()> list,
                int then) {
    FormPick p;
    p.key = key;
    p.file = file;
    p.decl = &decl;
    p.key_label = std::move(key_label);
    p.seed = std::move(seed);
    p.copies = std::move(copies);
    p.list = std::move(list);
    p.then = then;
    return p;
  }
  bool can_pick(DataFile* file, const std::function<void()>& list) const { return file && list; }

  FormSpec build();
  void calculate(RecordForm& form);
  void after_write(RecordForm& form);
  void show_values(bool blank_prior);

  Runtime& rt_;
  EncounterFormContext& ctx_;
  // The display values of the pass.
  std::string name_;
  int32_t dob_ = 0;
  int discount_ = 0;
  int64_t total_ = 0, fee_ = 0, prior_ = 0, due_ = 0, roa_ = 0, balance_ = 0, stored_prior_ = 0,
          bal_fwd_ = 0;
  std::string posting_text_, bal_fwd_text_;
  uint32_t master_record_ = 0;
  int refused_field_ = 0;  // a charge field whose typed value was refused
};

FormSpec EncounterForm::build() {
  DataFile& s = *ctx_.service;
  FormSpec spec;
  spec.file = &s;
  spec.decl = &kServiceFile;
  spec.help = "ENCFRM";
  spec.first_row = 24;
  spec.first_col = 32;
  spec.pause_prompt = "Enter to accept; Esc to edit; Ctrl-Esc to abort";
  spec.pause_row = 25;
  spec.pause_col = 18;
  spec.last_row = 25;
  spec.last_col = 65;
  spec.message_row = 1;
  spec.message_col = 38;
  if (ctx_.stop) spec.stop = ctx_.stop;

  spec.texts = {
      text(1, 14, "Patient Encounter Form:"),
      label(2, 10, "ID No:"), label(2, 26, "Enc No:"), label(2, 70, "DOB:"),
      label(3, 13, "Rpt Date:"), label(3, 31, "Where:"), label(3, 58, "Claim Type:"), label(3, 70, "Dr:"),
      label(5, 11, "Dx: 1:"), label(5, 36, "Cd:"), label(5, 47, "2:"), label(5, 72, "Cd:"),
      label(6, 11, "3:"), label(6, 36, "Cd:"), label(6, 47, "4:"), label(6, 72, "Cd:"),
      text(7, 5, "Date_Srv"), text(7, 15, "CPTcode"), text(7, 22, "Mod"), text(7, 26, "Service"),
      text(7, 42, "Charge"), text(14, 5, "Line 7"), text(15, 5, "Line 8"),
      label(17, 24, "Total Fee:"), label(18, 15, "Discount %:"), label(18, 24, "Fee:"),
      label(19, 24, "Prior Balance:"), label(20, 24, "Amount Due:"), label(21, 24, "Amount Paid:"),
      label(22, 24, "ROA:"), label(23, 24, "Adjustments:"), label(24, 24, "Balance:"),
      text(18, 40, "F1 for Help   Ctrl-Enter to Accept"), text(19, 40, "F2 Jump to Date_Srv Field"),
      text(20, 40, "F3 Jump to Amt Paid Field"), text(21, 40, "F4 for Ins No   F5 for Claim Type"),
      text(22, 40, "F6 for Doctor   F9 for Diagnosis\\Code"),
      text(23, 40, "F10 for CPT_Code\\Service\\Charge"),
  };

  // Field 2 carries the display values (they are not numbered).
  FormField rpt = entry("SER:REPORT_DATE", 3, 13, "@D1", true);
  rpt.rule = [this](RecordForm& f) {
    f.screen().update(kRptDate);
    if (ser().get_long("SER:REPORT_DATE") != today()) rt_.tone(125, 50);
    return true;
  };
  spec.fields.push_back(std::move(rpt));

  FormField where;
  where.label = "SER:WHERE";
  where.field.kind = FieldKind::kMenu;
  where.field.row = 3;
  where.field.col = 36;
  where.field.items = {{"OFF", 3, 36}, {"HOS", 3, 40}};
  where.field.menu_binds_text = true;
  where.field.value = bind_field(s, kServiceFile, "SER:WHERE");
  spec.fields.push_back(std::move(where));

  auto not_blank = [this](int number, std::string_view lbl) {
    return [this, number, lbl](RecordForm& f) {
      f.screen().update(number);
      if (!clip(ser().get_raw(lbl)).empty()) return true;
      rt_.beep();
      return false;
    };
  };
  FormField claim = entry("SER:CLAIM_TYPE", 3, 58, "@S5");
  claim.rule = not_blank(kClaimType, "SER:CLAIM_TYPE");
  if (can_pick(ctx_.claim_types, ctx_.clm_list))
    claim.picks.push_back(pick(key::fn(5), ctx_.claim_types, kClaimTypeFile, "CLM:CLM_TYPE_KEY",
                               "CLM:CLM_TYPE", {{"CLM:CLM_TYPE", "SER:CLAIM_TYPE"}}, ctx_.clm_list, 0));
  spec.fields.push_back(std::move(claim));
  FormField doctor = entry("SER:DOCTOR", 3, 70, "@S5");
  doctor.rule = not_blank(kDoctor, "SER:DOCTOR");
  if (can_pick(ctx_.doctors, ctx_.dr_list))
    doctor.picks.push_back(pick(key::fn(6), ctx_.doctors, kDoctorFile, "DOC:DOC_KEY", "DOC:DOCTOR",
                                {{"DOC:DOCTOR", "SER:DOCTOR"}}, ctx_.dr_list, 0));
  spec.fields.push_back(std::move(doctor));

  const int dx_rows[4] = {5, 5, 6, 6}, dx_cols[4] = {11, 47, 11, 47}, cd_cols[4] = {36, 72, 36, 72};
  for (int i = 0; i < 4; ++i) {
    std::string n = std::to_string(i + 1);
    std::string dx = "SER:DIAGNOSIS_" + n, cd = "SER:DCODE_" + n;
    FormField d = entry(dx, dx_rows[i], dx_cols[i], "@S20");
    int next = i < 3 ? kFirstDx + 2 * (i + 1) : kDateSrv;
    if (can_pick(ctx_.diagnoses, ctx_.sho_dx))
      d.picks.push_back(pick(key::fn(9), ctx_.diagnoses, kDxCodeFile, "DXC:DX_KEY", "DXC:DIAGNOSIS",
                             {{"DXC:DIAGNOSIS", dx}, {"DXC:DXCODE", cd}}, ctx_.sho_dx, next));
    spec.fields.push_back(std::move(d));
    FormField c = entry(cd, dx_rows[i], cd_cols[i], "@S6");
    if (can_pick(ctx_.diagnoses, ctx_.sho_dx))
      c.picks.push_back(pick(key::fn(9), ctx_.diagnoses, kDxCodeFile, "DXC:DX_KEY", "DXC:DXCODE",
                             {{"DXC:DXCODE", cd}}, ctx_.sho_dx, 0));
    spec.fields.push_back(std::move(c));
  }

  spec.fields.push_back(entry("SER:DATE_SERV_1", 8, 5, "@P##/##/##PB", true));
  for (int line = 0; line < 8; ++line) {
    int row = 8 + line;
    std::string code(kCodes[line]), mod(kMods[line]), exp(kExps[line]), chg(kCharges[line]);
    int code_field = line_code_field(line);
    int then = line < 7 ? line_code_field(line + 1) : code_field + 3;
    bool picks = can_pick(ctx_.codes, ctx_.sho_codes);
    FormField c = entry(code, row, 15, "@S5");
    if (picks)
      c.picks.push_back(pick(key::fn(10), ctx_.codes, kCodeFile, "COD:CLASS_KEY", "COD:PROCODE",
                             {{"COD:PROCODE", code}, {"COD:MODIFIER", mod}, {"COD:DESCRIBE", exp},
                              {"COD:CHARGE", chg}},
                             ctx_.sho_codes, then));
    spec.fields.push_back(std::move(c));
    FormField m = entry(mod, row, 22, "@S2");
    if (picks)
      m.picks.push_back(pick(key::fn(10), ctx_.codes, kCodeFile, "COD:CLASS_KEY", "COD:MODIFIER",
                             {{"COD:MODIFIER", mod}, {"COD:DESCRIBE", exp}, {"COD:CHARGE", chg}},
                             ctx_.sho_codes, 0));
    spec.fields.push_back(std::move(m));
    FormField e = entry(exp, row, 26, "@S15");
    if (picks)
      e.picks.push_back(pick(key::fn(10), ctx_.codes, kCodeFile, "COD:CLASS_KEY", "COD:DESCRIBE",
                             {{"COD:DESCRIBE", exp}, {"COD:CHARGE", chg}}, ctx_.sho_codes, 0));
    spec.fields.push_back(std::move(e));
    FormField ch = entry(chg, row, 42, "@N6.2B");
    // A charge the field cannot hold is refused, not dropped.
    const int number = code_field + 3;
    ch.field.value.set = [this, chg, number](std::string_view text) {
      int64_t cents = 0;
      if (!typed_cents(text, &cents) || !ser().set_money(chg, cents)) {
        refused_field_ = number;
        set_form_message("Charge beyond 999.99 refused");
      } else if (refused_field_ == number) {
        refused_field_ = 0;
      }
    };
    ch.rule = [this, number](RecordForm&) {
      if (refused_field_ != number) return true;
      refused_field_ = 0;
      set_form_message("Charge beyond 999.99 refused");
      rt_.beep();
      return false;
    };
    if (picks)
      ch.picks.push_back(pick(key::fn(10), ctx_.codes, kCodeFile, "COD:CLASS_KEY", "COD:CHARGE",
                              {{"COD:CHARGE", chg}}, ctx_.sho_codes, 0));
    spec.fields.push_back(std::move(ch));
  }
  spec.fields.push_back(entry("SER:AMT_PAID", 21, 24, "@N(10.2)"));
  spec.fields.push_back(entry("SER:ADJ_OFF", 23, 24, "@N(10.2)"));

  FormKey f2{key::fn(2), [](RecordForm& f) { f.screen().select(kDateSrv); }};
  FormKey f3{key::fn(3), [](RecordForm& f) { f.screen().select(kAmtPaid); }};
  spec.keys = {f2, f3};
  if (ctx_.sho_inum) {
    spec.keys.push_back({key::fn(4), [this](RecordForm& f) {
                           f.screen().select();
                           SavedFormAction saved;
                           ctx_.sho_inum();
                         }});
  }
  spec.calculate = [this](RecordForm& f) { calculate(f); };
  spec.after_write = [this](RecordForm& f) { after_write(f); };
  return spec;
}

void EncounterForm::calculate(RecordForm& form) {
  EntryScreen& scr = form.screen();
  scr.update();
  if (refused_field_ != 0) {
    // Taken from the screen without its field completing (a jump key):
    // show the charge kept and go back to it.
    rt_.beep();
    scr.show(refused_field_);
    scr.select(refused_field_);
    refused_field_ = 0;
  }
  RecordView s = ser();
  RecordView m = mas();
  DataFile& master = *ctx_.master;
  master.clear();
  m.set_long("MAS:ID_NO", s.get_long("SER:ID_NO"));
  if (master.get_by_key(declared_key(kMasterFile, "MAS:ID_KEY")) == 0) {
    master_record_ = master.record_number();
  } else {
    master.clear();
    master_record_ = 0;
  }
  dob_ = m.get_long("MAS:DOB");
  discount_ = int(m.get_long("MAS:PROF_DISC"));
  name_ = patient_display_name(m);

  bool posting = s.get_long("SER:POSTING_DATE") != 0 && s.get_long("SER:REPORT_DATE") == 0;
  posting_text_ = posting ? "POSTING ENCOUNTER FORM" : "";
  bal_fwd_ = s.get_money("SER:BAL_FWD");
  bal_fwd_text_ = bal_fwd_ != 0 ? "BAL_FWD POSTED:" : "";

  EncounterInputs in = encounter_inputs(s);
  in.discount = discount_;
  in.prior_balance = ctx_.prior_balance;
  in.adding = FORM_ACTION == form_action::kAdd;
  EncounterFigures fig = calculate_encounter(in);
  total_ = fig.total_fee;
  fee_ = fig.fee;
  prior_ = fig.prior_balance;
  due_ = fig.amount_due;
  roa_ = fig.roa;
  balance_ = fig.balance;
  stored_prior_ = fig.stored_prior;
  store_figures(s, fig);
  m.set_money("MAS:UNOFF_BAL", fig.balance);  // the buffer only; the write recomputes

  show_values(!in.adding);
}

void EncounterForm::show_values(bool blank_prior) {
  Screen& screen = rt_.screen();
  auto put = [&](int row, int col, std::string_view picture, const std::string& value) {
    screen.text(row, col, format_by_picture(value, picture));
  };
  RecordView s = ser();
  put(2, 10, "@N5", std::to_string(s.get_long("SER:ID_NO")));
  put(2, 26, "@N6", std::to_string(s.get_long("SER:ENC_NO")));
  put(2, 34, "@S29", name_);
  put(2, 70, "@D1B", std::to_string(dob_));
  put(11, 55, "@S22", posting_text_);
  put(12, 53, "@S15", bal_fwd_text_);
  put(12, 69, "@N(10.2)B", money_text(bal_fwd_));
  put(17, 24, "@N(10.2)B", money_text(total_));
  put(18, 15, "@N3B", std::to_string(discount_));
  put(18, 24, "@N(10.2)B", money_text(fee_));
  put(19, 24, "@N(10.2)", money_text(prior_));
  put(20, 24, "@N(10.2)B", money_text(due_));
  put(22, 24, "@N(10.2)", money_text(roa_));
  put(24, 24, "@N(10.2)", money_text(balance_));
  // A change or delete shows no prior balance and amount due.
  if (blank_prior) screen.blank(19, 9, 2, 26);
}

void EncounterForm::after_write(RecordForm& form) {
  int32_t id = ser().get_long("SER:ID_NO");
  uint32_t rec = form.operation() == FileOperation::kDelete ? 0 : ctx_.service->record_number();
  BalanceResult r = store_patient_balance(*ctx_.master, master_record_, id, *ctx_.service, rec);
  if (r.outcome == BalanceStore::kWritten) return;
  if (ctx_.notice)
    ctx_.notice(r.message);
  else
    notify_user(r.message);
}

}  // namespace

void ENCNTR_FRM(Runtime& rt, EncounterFormContext& ctx) {
  EncounterForm form(rt, ctx);
  form.run();
}

}  // namespace zano
