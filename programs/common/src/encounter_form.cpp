// ENCNTR_FRM: the encounter form as an instance of RecordForm on SERVICE.DAT.
#include <cctype>
#include <string>
#include <vector>

#include "common/encounter_form.h"
#include "common/help_topics.h"
#include "common/list_screen.h"
#include "common/texts.h"
#include "common/record_form.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/values.h"

namespace zano {
namespace {

constexpr int kDiagnoses = kServiceDiagnoses;

// The cents of a typed amount ("1,500.00", "-2.5"), rounded half away from
// zero; false when it is no number.
bool typed_cents(std::string_view text, int64_t* cents) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != ',') s += c;
  // An emptied field counts as zero, not as a refused entry. Spaces and commas are already gone
  // here, so blanks alone also give 0.
  if (s.empty()) {
    *cents = 0;
    return true;
  }
  bool neg = false;
  size_t i = 0;
  // A leading parenthesis means negative just as a minus does, so "(12.50)" gives -1250. The
  // closing one is skipped below only when the sign was set; otherwise it fails the digit test.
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
      // Testing before the multiplication keeps whole near 10^13 at most, so neither this step nor
      // the later conversion to cents can overflow 64 bits.
      if (whole > 1'000'000'000'000LL) return false;
      whole = whole * 10 + (c - '0');
    } else if (frac_digits < 3) {
      // frac collects thousandths: the third digit decides the rounding and further digits are
      // dropped, though they must still be digits.
      frac = frac * 10 + (c - '0');
      ++frac_digits;
    }
  }
  // A sign or a point alone, such as "-" or ".", has no digit and is refused.
  if (!any) return false;
  // Short fractions are filled up to three places, so "2.5" has frac 500 and yields 250 cents. For
  // "-1.005", frac is 5, (5 + 5) / 10 adds one cent, and the sign applied last gives -101, which
  // is why halves round away from zero.
  while (frac_digits < 3) {
    frac *= 10;
    ++frac_digits;
  }
  int64_t v = whole * 100 + (frac + 5) / 10;
  *cents = neg ? -v : v;
  return true;
}

// One object serves one run of the form. The rules and hooks built by build() capture this and
// keep using its members, so it must outlive the RecordForm, as it does in run().
class EncounterForm {
 public:
  EncounterForm(Runtime& rt, EncounterFormContext& ctx) : rt_(rt), ctx_(ctx) {}

  void run() {
    FormSpec spec = build();
    RecordForm form(rt_, std::move(spec));
    form.run();
  }

 private:
  // Each call makes a new view over the file's current buffer, so a value set through it lands
  // directly in the record that the form will write.
  RecordView ser() { return RecordView(kServiceFile, ctx_.service->data(), ctx_.service->data_length()); }
  RecordView mas() { return RecordView(kMasterFile, ctx_.master->data(), ctx_.master->data_length()); }

  static ScreenText text(int row, int col, std::string t) { return {row, col, std::move(t)}; }
  // A label placed to end one blank before the value at (row, col).
  static ScreenText label(int row, int col, std::string t) {
    // "Fee:" for a value at column 24 starts at 24 - 4 - 1 = 19 and ends at 22, leaving column 23
    // blank. A label too long for its place starts at column 1.
    int c = col - int(t.size()) - 1;
    return {row, c < 1 ? 1 : c, std::move(t)};
  }
  FormField entry(FieldLabel label_name, int row, int col, std::string_view picture, bool required = false) {
    return form_field(*ctx_.service, kServiceFile, label_name, row, col, picture, required);
  }
  // The copies are pairs of a source label in the picked file and a target label in the service
  // record. The then field is where the form goes after the pick; an empty id names none.
  static FormPick pick(int key, DataFile* file, const FileDecl& decl, KeyLabel key_label, FieldLabel seed,
                       std::vector<FieldCopy> copies, std::function<void()> list, FieldId then) {
    FormPick p;
    p.key = key;
    p.file = file;
    p.decl = &decl;
    p.key_label = key_label;
    p.seed = seed;
    p.copies = std::move(copies);
    p.list = std::move(list);
    p.then = then;
    return p;
  }
  // A lookup needs both its file and its list procedure. If either is missing from the context,
  // the field simply gets no pick.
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
  // Zero means the patient was not found in the last calculate(). after_write() passes it on, and
  // store_patient_balance then reports that instead of writing.
  uint32_t master_record_ = 0;
  // Set when a charge is refused, and cleared by a good value in the same field, by that field's
  // rule, or by calculate(). It remembers one field at a time.
  FieldId refused_field_;  // a charge field whose typed value was refused
  // The fields, as the form handed them back.
  FieldId rpt_, claim_, doctor_, date_srv_, amt_paid_;
  FieldId dx_[kDiagnoses], dcode_[kDiagnoses];
  FieldId code_[kEncounterCharges], mod_[kEncounterCharges], exp_[kEncounterCharges], chg_[kEncounterCharges];
};

// Adding a field returns its id, so the fields go in first and the picks and jump keys refer to
// those ids afterwards. Lambdas that need an id read it from the member when they run, not when
// they are made.
FormSpec EncounterForm::build() {
  DataFile& s = *ctx_.service;
  FormSpec spec;
  spec.file = &s;
  spec.decl = &kServiceFile;
  spec.help = main_help("ENCFRM");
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

  FormField rpt = entry("SER:REPORT_DATE", 3, 13, "@D1", true);
  // update() first brings the typed date into the record, so the comparison sees the new value. A
  // date other than today only sounds a tone: the rule still returns true and the date is
  // accepted.
  rpt.rule = [this](RecordForm& f) {
    f.screen().update(rpt_);
    if (ser().get_long("SER:REPORT_DATE") != today()) rt_.tone(125, 50);
    return true;
  };
  rpt_ = spec.add(std::move(rpt));

  FormField where;
  where.label = "SER:WHERE";
  where.field.kind = FieldKind::kMenu;
  where.field.row = 3;
  where.field.col = 36;
  where.field.items = {{"OFF", 3, 36}, {"HOS", 3, 40}};
  where.field.menu_binds_text = true;
  where.field.value = bind_field(s, kServiceFile, "SER:WHERE");
  spec.add(std::move(where));

  // Claim type and doctor may not stay blank.
  auto not_blank = [this](const FieldId& id, TextLabel lbl, std::string_view why) {
    // The id is captured by reference to the member because claim_ and doctor_ are assigned only
    // after their rules are built. A copy taken here would hold the id from before the field was
    // added.
    return [this, &id, lbl, why](RecordForm& f) {
      f.screen().update(id);
      if (!clip(ser().get_raw(lbl)).empty()) return true;
      f.refuse(why);
      return false;
    };
  };
  FormField claim = entry("SER:CLAIM_TYPE", 3, 58, "@S5");
  claim.rule = not_blank(claim_, "SER:CLAIM_TYPE", "Claim type may not be blank");
  claim_ = spec.add(std::move(claim));
  FormField doctor = entry("SER:DOCTOR", 3, 70, "@S5");
  doctor.rule = not_blank(doctor_, "SER:DOCTOR", "Doctor may not be blank");
  doctor_ = spec.add(std::move(doctor));

  // Two diagnoses share a row, each followed by its code: index 1 puts the diagnosis at row 5,
  // column 47 and its code at column 72, while index 2 starts again at row 6, column 11.
  const int dx_rows[kDiagnoses] = {5, 5, 6, 6}, dx_cols[kDiagnoses] = {11, 47, 11, 47},
            cd_cols[kDiagnoses] = {36, 72, 36, 72};
  for (int i = 0; i < kDiagnoses; ++i) {
    dx_[i] = spec.add(entry(kServiceDiagnosis[i].diagnosis, dx_rows[i], dx_cols[i], "@S20"));
    dcode_[i] = spec.add(entry(kServiceDiagnosis[i].code, dx_rows[i], cd_cols[i], "@S6"));
  }

  date_srv_ = spec.add(entry("SER:DATE_SERV_1", 8, 5, "@P##/##/##PB", true));
  for (int line = 0; line < kEncounterCharges; ++line) {
    const int row = 8 + line;
    code_[line] = spec.add(entry(kServiceLine[line].code, row, 15, "@S5"));
    mod_[line] = spec.add(entry(kServiceLine[line].modifier, row, 22, "@S2"));
    exp_[line] = spec.add(entry(kServiceLine[line].explanation, row, 26, "@S15"));
    FormField ch = entry(kServiceLine[line].charge, row, 42, "@N6.2B");
    // A charge the field cannot hold is refused, not dropped.
    const DecimalLabel chg = kServiceLine[line].charge;
    // When the text is no number or set_money rejects the cents, the earlier charge stays in the
    // record and the field is marked. A good value clears only a mark of its own line, so storing
    // other charges in the same update cannot hide the refusal.
    ch.field.value.set = [this, chg, line](std::string_view text) {
      int64_t cents = 0;
      if (!typed_cents(text, &cents) || !ser().set_money(chg, cents)) {
        refused_field_ = chg_[line];
        set_form_message("Charge beyond 999.99 refused");
      } else if (refused_field_ == chg_[line]) {
        refused_field_ = {};
      }
    };
    ch.field.value.check = nullptr;  // refused here, also when taken by a jump key
    // Runs when the charge field is completed. It takes the mark away before returning false, so
    // the cursor is held here and calculate() does not handle the same refusal a second time.
    ch.rule = [this, line](RecordForm&) {
      if (refused_field_ != chg_[line]) return true;
      refused_field_ = {};
      set_form_message("Charge beyond 999.99 refused");
      rt_.beep();
      return false;
    };
    chg_[line] = spec.add(std::move(ch));
  }
  amt_paid_ = spec.add(entry("SER:AMT_PAID", 21, 24, "@N(10.2)"));
  spec.add(entry("SER:ADJ_OFF", 23, 24, "@N(10.2)"));

  // The picks, now that the fields they move on to exist.
  if (can_pick(ctx_.claim_types, ctx_.clm_list))
    spec.at(claim_).picks.push_back(pick(key::fn(5), ctx_.claim_types, kClaimTypeFile, "CLM:CLM_TYPE_KEY",
                                         "CLM:CLM_TYPE", {{"CLM:CLM_TYPE", "SER:CLAIM_TYPE"}}, ctx_.clm_list, {}));
  if (can_pick(ctx_.doctors, ctx_.dr_list))
    spec.at(doctor_).picks.push_back(pick(key::fn(6), ctx_.doctors, kDoctorFile, "DOC:DOC_KEY", "DOC:DOCTOR",
                                          {{"DOC:DOCTOR", "SER:DOCTOR"}}, ctx_.dr_list, {}));
  if (can_pick(ctx_.diagnoses, ctx_.sho_dx)) {
    for (int i = 0; i < kDiagnoses; ++i) {
      // A diagnosis picked moves on to the next diagnosis, the last to the date of service.
      FieldId next = i + 1 < kDiagnoses ? dx_[i + 1] : date_srv_;
      spec.at(dx_[i]).picks.push_back(pick(key::fn(9), ctx_.diagnoses, kDxCodeFile, "DXC:DX_KEY", "DXC:DIAGNOSIS",
                                           {{"DXC:DIAGNOSIS", kServiceDiagnosis[i].diagnosis}, {"DXC:DXCODE", kServiceDiagnosis[i].code}},
                                           ctx_.sho_dx, next));
      // A pick from the code field replaces only the code, leaving the diagnosis text as typed,
      // whereas a pick from the diagnosis field fills both.
      spec.at(dcode_[i]).picks.push_back(pick(key::fn(9), ctx_.diagnoses, kDxCodeFile, "DXC:DX_KEY", "DXC:DXCODE",
                                              {{"DXC:DXCODE", kServiceDiagnosis[i].code}}, ctx_.sho_dx, {}));
    }
  }
  if (can_pick(ctx_.codes, ctx_.sho_codes)) {
    for (int line = 0; line < kEncounterCharges; ++line) {
      // The further right a pick starts, the less it overwrites: from the code it fills code,
      // modifier, explanation and charge; from the modifier it leaves the code; from the
      // explanation it fills that and the charge; from the charge only the charge.
      const TextLabel code = kServiceLine[line].code, mod = kServiceLine[line].modifier, exp = kServiceLine[line].explanation;
      const DecimalLabel chg = kServiceLine[line].charge;
      // A code picked moves on to the next line's code, on the last line to its charge.
      FieldId next = line + 1 < kEncounterCharges ? code_[line + 1] : chg_[line];
      spec.at(code_[line]).picks.push_back(
          pick(key::fn(10), ctx_.codes, kCodeFile, "COD:CLASS_KEY", "COD:PROCODE",
               {{"COD:PROCODE", code}, {"COD:MODIFIER", mod}, {"COD:DESCRIBE", exp}, {"COD:CHARGE", chg}},
               ctx_.sho_codes, next));
      spec.at(mod_[line]).picks.push_back(pick(key::fn(10), ctx_.codes, kCodeFile, "COD:CLASS_KEY", "COD:MODIFIER",
                                               {{"COD:MODIFIER", mod}, {"COD:DESCRIBE", exp}, {"COD:CHARGE", chg}},
                                               ctx_.sho_codes, {}));
      spec.at(exp_[line]).picks.push_back(pick(key::fn(10), ctx_.codes, kCodeFile, "COD:CLASS_KEY", "COD:DESCRIBE",
                                               {{"COD:DESCRIBE", exp}, {"COD:CHARGE", chg}}, ctx_.sho_codes, {}));
      spec.at(chg_[line]).picks.push_back(pick(key::fn(10), ctx_.codes, kCodeFile, "COD:CLASS_KEY", "COD:CHARGE",
                                               {{"COD:CHARGE", chg}}, ctx_.sho_codes, {}));
    }
  }

  FormKey f2{key::fn(2), [this](RecordForm& f) { f.screen().select(date_srv_); }};
  FormKey f3{key::fn(3), [this](RecordForm& f) { f.screen().select(amt_paid_); }};
  spec.keys = {f2, f3};
  if (ctx_.sho_inum) {
    // The saved action has to span the call, because calculate() reads FORM_ACTION afterwards to
    // tell an add from a change.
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

// The order matters: typed values go into the record, a refused charge is dealt with, the patient
// is read, and only then are the figures computed, stored in the buffers and painted.
void EncounterForm::calculate(RecordForm& form) {
  EntryScreen& scr = form.screen();
  scr.update();
  if (refused_field_) {
    // Taken from the screen without its field completing (a jump key):
    // show the charge kept and go back to it.
    rt_.beep();
    scr.show(refused_field_);
    scr.select(refused_field_);
    refused_field_ = {};
  }
  RecordView s = ser();
  RecordView m = mas();
  DataFile& master = *ctx_.master;
  // The buffer is cleared before the key is set, so nothing of the previously read patient remains
  // in it. A result of 0 means the record was found.
  master.clear();
  m.set_long("MAS:ID_NO", s.get_long("SER:ID_NO"));
  if (master.get_by_key(key_number("MAS:ID_KEY")) == 0) {
    master_record_ = master.record_number();
  } else {
    // After a failed lookup the buffer is cleared again, so the name, birth date and discount read
    // below are not taken from a leftover record.
    master.clear();
    master_record_ = 0;
  }
  dob_ = m.get_long("MAS:DOB");
  // The discount is a whole percentage: 20 on a total of 10,000 cents gives a fee of 8,000.
  discount_ = int(m.get_long("MAS:PROF_DISC"));
  name_ = patient_name(m);

  bool posting = s.get_long("SER:POSTING_DATE") != 0 && s.get_long("SER:REPORT_DATE") == 0;
  posting_text_ = posting ? "POSTING ENCOUNTER FORM" : "";
  bal_fwd_ = s.get_money("SER:BAL_FWD");
  bal_fwd_text_ = bal_fwd_ != 0 ? "BAL_FWD POSTED:" : "";

  EncounterInputs in = encounter_inputs(s);
  // encounter_inputs() takes only what the service record holds; these three inputs come from the
  // patient, the context and the current action, and must be set before the calculation.
  in.discount = discount_;
  in.prior_balance = ctx_.prior_balance;
  in.adding = FORM_ACTION == form_action::kAdd;
  // With fee 8,000, previous balance 5,000, 3,000 paid and no ROA or adjustments, an add shows
  // 13,000 due and a balance of 10,000. A change leaves the previous balance out and shows 5,000.
  EncounterFigures fig = calculate_encounter(in);
  total_ = fig.total_fee;
  fee_ = fig.fee;
  prior_ = fig.prior_balance;
  due_ = fig.amount_due;
  roa_ = fig.roa;
  balance_ = fig.balance;
  stored_prior_ = fig.stored_prior;
  // On an add this puts the context's prior balance into SER:ENTR_PREVBAL, where the next pass
  // reads it. A change writes back the value just read, so it stays as it was.
  store_figures(s, fig);
  m.set_money("MAS:UNOFF_BAL", fig.balance);  // the buffer only; the write recomputes

  show_values(!in.adding);
}

void EncounterForm::show_values(bool blank_prior) {
  Screen& screen = rt_.screen();
  auto put = [&](int row, int col, std::string_view picture, const std::string& value) {
    screen.text(row, col, picture_text(picture, value));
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
  // Rows 19 and 20 are painted for every action. For a change or delete the blanking at the end
  // clears them from column 9, where the longer label starts, so it has to come after these lines.
  put(19, 24, "@N(10.2)", money_text(prior_));
  put(20, 24, "@N(10.2)B", money_text(due_));
  put(22, 24, "@N(10.2)", money_text(roa_));
  put(24, 24, "@N(10.2)", money_text(balance_));
  // A change or delete shows no prior balance and amount due.
  if (blank_prior) screen.blank(19, 9, 2, 26);
}

// The encounter is already written when this runs. The patient's balance is summed afresh from the
// service file, not taken from the figure on screen, and a failure leaves the encounter in place
// and only tells the user.
void EncounterForm::after_write(RecordForm& form) {
  int32_t id = ser().get_long("SER:ID_NO");
  // The record number is taken before the sum moves through the file, so that the record can be
  // made current again. After a delete there is none to return to, and 0 skips that step.
  uint32_t rec = form.operation() == FileOperation::kDelete ? 0 : ctx_.service->record_number();
  BalanceResult r = store_patient_balance(*ctx_.master, master_record_, id, *ctx_.service, rec);
  if (r.outcome == BalanceStore::kWritten) return;
  if (ctx_.notice)
    ctx_.notice(r.message);
  else
    notify_user(r.message);
}

}  // namespace

// The service and master files in ctx must be set, since they are used without a test; the lookup
// files and list procedures may be absent. ctx is held by reference for the whole run.
void ENCNTR_FRM(Runtime& rt, EncounterFormContext& ctx) {
  EncounterForm form(rt, ctx);
  form.run();
}

}  // namespace zano
