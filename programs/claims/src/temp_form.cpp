// H2NOTE, ENTR_RD and TEMP_FRM: a claim without an encounter form, the
// encounter's and the claim's fields on one form over SERVICE.DAT (the record
// alone is written; no balance changes), and the deletion of a record.
#include <memory>
#include <string>

#include "claims/claim_forms.h"
#include "claims/claim_lines.h"
#include "claims/claim_print.h"
#include "claims/zanosur.h"
#include "common/help_topics.h"
#include "common/patient.h"
#include "common/record_form.h"
#include "common/service_lines.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/values.h"
#include "window_form.h"

namespace zano::claims {

// Returns nothing: completion shows as FORM_ACTION set to kDone by WindowForm::run. Ctrl-Esc, or
// Esc on the hidden first field, leaves FORM_ACTION as the caller set it.
void ENTR_RD() {
  WindowFormSpec w;
  w.screen.window = {0, 0, 11, 50, Frame::kDouble, {}, 15, 1};
  w.screen.texts = {{3, 5, "Enter Report Date:"},
                    {5, 5, "This is the date to which the charges"},
                    {6, 5, "on the insurance form will be credited."},
                    {7, 5, "This will generally be today's date."}};
  w.add(service_entry("SER:REPORT_DATE", 3, 24, "@D1B"));
  w.pause_prompt = "Press Enter to continue; Ctrl-Esc to abort.";
  w.pause_row = 9;
  w.pause_col = 5;
  // The update comes first so that the comparison sees the date just typed and not the one the
  // record held before.
  w.on_field = [](WindowForm& f, int, int) {
    f.screen().update();
    // Warned, not refused: the date stays as typed.
    if (SERVICE.rec().get_long("SER:REPORT_DATE") != today()) runtime().tone(125, 50);
  };
  WindowForm(runtime(), std::move(w)).run();
}

// Shows the notice and, unless a record is being deleted, asks for the report date from within the
// pause field. TEMP_FRM reads the outcome from FORM_ACTION: kDone means that the notice was
// accepted and, where it is asked for, the date too.
void H2NOTE() {
  const bool deleting = FORM_ACTION == form_action::kDelete;
  WindowFormSpec w;
  w.screen.window = {0, 0, 14, 63, Frame::kDouble, {}, 15, 1};
  w.screen.texts = {{3, 6, "You are about to create a combined Encounter\\Insurance"},
                    {4, 6, "Form.  There should be NO pre-existing Encounter Form"},
                    {5, 6, "for the services in question. If an Encounter Form"},
                    {6, 6, "does exist, go back to the table, highlight the form,"},
                    {7, 6, "and press <Enter>."},
                    {9, 6, "There should, of course, be a Master file record for"},
                    {10, 6, "the patient."}};
  w.pause_prompt = "Press Enter to continue; Esc to abort . . .";
  w.pause_row = 12;
  w.pause_col = 6;
  w.on_pause = [deleting](WindowForm& f) {
    if (deleting) return true;
    // Puts a value other than kDone in place, so that kDone after ENTR_RD can only mean that the
    // date window was completed. If it was aborted, kChange is still there and the notice waits on
    // its pause field again.
    FORM_ACTION = form_action::kChange;
    ENTR_RD();
    if (FORM_ACTION != form_action::kDone) {
      f.screen().select(f.pause_field());  // the date was not given: the notice stays
      return false;
    }
    return true;
  };
  WindowForm(runtime(), std::move(w)).run();
}

namespace {

// Pads with zeros on the left: 42 gives 000042. A longer number is not cut, so 1234567 keeps its
// seven digits.
std::string six_digits(int64_t n) {
  std::string s = std::to_string(n);
  if (s.size() < 6) s.insert(0, 6 - s.size(), '0');
  return s;
}

FormField entry(FieldLabel label, int row, int col, std::string_view picture) {
  return form_field(SERVICE.file(), SERVICE.decl(), label, row, col, picture);
}

FormField menu(FieldLabel label, int row, int col, std::vector<std::pair<const char*, int>> items) {
  FormField f;
  f.label = label;
  f.field.kind = FieldKind::kMenu;
  f.field.row = row;
  f.field.col = col;
  for (const auto& [text, c] : items) f.field.items.push_back({text, row, c});
  f.field.menu_binds_text = true;
  f.field.value = bind_field(SERVICE.file(), SERVICE.decl(), label);
  return f;
}

// In each copy the first label is the field of the looked-up file and the second the SERVICE field
// it fills. The last argument is the field to go to after the pick; the empty default names none.
FormPick pick(int key, ProgramDataFile file, KeyLabel key_label, FieldLabel seed, std::vector<FieldCopy> copies,
              void (*list)(), FieldId then = {}) {
  FormPick p;
  p.key = key;
  p.file = &file.file();
  p.decl = &file.decl();
  p.key_label = key_label;
  p.seed = seed;
  p.copies = std::move(copies);
  p.list = list;
  p.then = then;
  return p;
}

constexpr std::string_view kClaimTypeNeeded = "Claim type may not be blank";
constexpr std::string_view kDoctorNeeded = "Doctor may not be blank";

// A field that may not stay blank: the bell, the reason and the field again.
std::function<bool(RecordForm&)> required_text(TextLabel label, std::string_view why) {
  // The reason is captured as a view, so its text must outlive the form. The string constants
  // passed here do; a string built for the call would not.
  return [label, why](RecordForm& f) {
    f.screen().update();
    if (!SERVICE.rec().get_string(label).empty()) return true;
    f.refuse(why);
    return false;
  };
}

// After a failed look-up MASTER is left empty, its number included, so the heading has no patient
// data to show, while SER:ID_NO itself is untouched.
void read_patient() {
  const int32_t id = SERVICE.rec().get_long("SER:ID_NO");
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();
}

}  // namespace

// Declares the whole form first and runs it last. Rules check single fields, calculate refreshes
// the patient, the total and the balance, and before_write goes over the required fields, dates,
// places and diagnoses once more before the record is written.
void TEMP_FRM() {
  struct Handles {
    FieldId claim, doctor, type, amount;
    FieldId desc[kServiceDiagnoses], code[kServiceDiagnoses];
    FieldId pos[kClaimLines], dx[kClaimLines], first_date;
    FieldId from[kClaimLines], to[kClaimLines];
    bool noticed = false;
    int32_t placeholder = 0;  // the encounter number of a new claim's placeholder
  };
  // Shared by the hooks. The handles are filled in as the fields are added below, so a hook may
  // read them only once the form runs.
  auto h = std::make_shared<Handles>();
  // Read before the form runs, while the buffer still holds the record as added. For other actions
  // the number stays 0.
  if (FORM_ACTION == form_action::kEditAdded) h->placeholder = SERVICE.rec().get_long("SER:ENC_NO");

  FormSpec spec;
  spec.file = &SERVICE.file();
  spec.decl = &SERVICE.decl();
  spec.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  spec.help = main_help("TFRMHLP");
  spec.pause_prompt = "Enter to Accept; Esc to Edit; Ctrl-Esc to Abort";
  spec.pause_row = 25;
  spec.pause_col = 9;
  spec.last_row = 25;
  spec.last_col = 60;
  spec.message_row = kClaimMessageRow;  // why a value is refused
  spec.message_col = kClaimMessageCol;
  spec.texts = {
      {1, 14, "ID_No:"},
      {1, 27, "Enc_No:"},
      {1, 42, "Clm_Type"},
      {1, 51, "Alt-T"},
      {1, 56, ":"},
      {1, 65, "Dr"},
      {1, 68, "Alt-M"},
      {1, 73, ":"},
      {3, 4, "HCFA 1500"},
      {3, 16, "1) HCFA_Type "},
      {3, 29, "<F9>"},
      {3, 33, ":"},
      {3, 42, "2) Pt:"},
      {4, 3, "Where:"},
      {4, 23, "1a) Pol No:"},
      {4, 57, "Mcaid No:"},
      {5, 4, "4) Ins'd:"},
      {5, 36, "6) Relation: "},
      {7, 5, "<F1> HELP"},
      {7, 16, "<F2-F8> Additional Fields"},
      {7, 43, "<Enter> Continue"},
      {7, 61, "<F10> End of Form"},
      {8, 5, "<F2> Insured: 7, 11-11d   <F3> Pt Status: 8    <F4> Condition: 10a-c"},
      {9, 5, "<F5> Illness: 14-16, 18-20   <F6> Misc: 10d, 17, 17a, 22, 23"},
      {10, 5, "<F7> Other Insured: 9-9d   <F8> Facility: 32"},
      {11, 57, "27) Assignment?:"},
      {12, 3, "12) Signature on File?:"},
      {12, 37, "13) Signature on File?:"},
      {13, 14, "<Alt-D> Diagnosis/Code"},
      {13, 45, "<Alt-C> CPT Code/Charge"},
      {14, 3, "21) Dx:  1)"},
      {14, 45, "2)"},
      {15, 12, "3)"},
      {15, 45, "4)"},
      {16, 4, "Fr. Date Serv To.  Pl Ty CPTcode Mod Charge  DxCode  Un  E Y C  Res"},
      {23, 27, "Total_Chg"},
      {23, 49, "Amt_Pd:"},
      {23, 65, "Bal:"},
      {24, 49, "(display only)"},
  };

  FormField claim = entry("SER:CLAIM_TYPE", 1, 58, "@S5");
  claim.picks = {pick(key::alt('T'), CLMTYPE, "CLM:CLM_TYPE_KEY", "CLM:CLM_TYPE",
                      {{"CLM:CLM_TYPE", "SER:CLAIM_TYPE"}}, CTYPE_LST)};
  claim.rule = required_text("SER:CLAIM_TYPE", kClaimTypeNeeded);
  h->claim = spec.add(std::move(claim));
  FormField doctor = entry("SER:DOCTOR", 1, 75, "@S5");
  doctor.picks = {pick(key::alt('M'), DOCTOR, "DOC:DOC_KEY", "DOC:DOCTOR", {{"DOC:DOCTOR", "SER:DOCTOR"}}, PHY_LST)};
  doctor.rule = required_text("SER:DOCTOR", kDoctorNeeded);
  h->doctor = spec.add(std::move(doctor));
  FormField type = entry("SER:HCFA_TYPE", 3, 35, "@S5");
  type.picks = {pick(key::fn(9), HTYPE, "HTY:HTYPE_KEY", "HTY:CLAIMTYPE", {{"HTY:CLAIMTYPE", "SER:HCFA_TYPE"}},
                     HTYPE_LIST)};
  type.rule = required_text("SER:HCFA_TYPE", kHcfaTypeNeeded);
  h->type = spec.add(std::move(type));
  spec.add(menu("SER:WHERE", 4, 10, {{"OFF", 14}, {"HOS", 18}}));
  spec.add(menu("SER:RELATED", 5, 49, {{"Self", 56}, {"Spous", 61}, {"Child", 67}, {"Other", 73}}));
  // The field is bound to the string itself, not to the pointer. The rule below captures key_value
  // without using it, so that the string lives as long as the rule.
  auto key_value = std::make_shared<std::string>();
  FormField key_field;
  key_field.field.kind = FieldKind::kEntry;
  key_field.field.row = 7;
  key_field.field.col = 3;
  key_field.field.picture = "@S1";
  key_field.field.value = bind_text(*key_value);
  // This field is a stop for the function keys and puts nothing into the claim. Enter, Ctrl-Enter
  // and the edit-all key pass it; another key that reaches the rule is refused without a message.
  key_field.rule = [key_value](RecordForm& f) {
    const int k = f.runtime().last_key();
    return k == key::kEnter || k == key::kEditAll || k == key::kCtrlEnter;
  };
  spec.add(std::move(key_field));
  spec.add(menu("SER:ASSIGN", 11, 74, {{"Y", 76}, {"N", 78}}));
  spec.add(menu("SER:PT_SIG1", 12, 27, {{"Y", 29}, {"N", 31}}));
  spec.add(menu("SER:PT_SIG2", 12, 61, {{"Y", 63}, {"N", 65}}));

  // Two diagnoses to a row: the first (i = 0) has its text at row 14, column 15 and its code at
  // column 36, the fourth (i = 3) at row 15, columns 48 and 69. The tables have four places, so
  // kServiceDiagnoses must not exceed 4.
  constexpr int kDxRow[4] = {14, 14, 15, 15}, kDxCol[4] = {15, 48, 15, 48}, kCdCol[4] = {36, 69, 36, 69};
  for (int i = 0; i < kServiceDiagnoses; ++i) {
    h->desc[i] = spec.add(entry(kServiceDiagnosis[i].diagnosis, kDxRow[i], kDxCol[i], "@S20"));
    h->code[i] = spec.add(entry(kServiceDiagnosis[i].code, kDxRow[i], kCdCol[i], "@S6"));
  }
  FieldId line_dx[kClaimLines];
  // Holds three handles per line in the order code, modifier, charge, which the look-ups below
  // count on: n = 2 has entries 6, 7 and 8.
  std::vector<FieldId> cpt_fields;
  for (int n = 0; n < kClaimLines; ++n) {
    const ClaimLine& l = kClaimLine[n];
    const ServiceLine& sl = kServiceLine[n];
    // Six lines would fill rows 17 to 22; a seventh would fall on row 23, where the total and the
    // amount paid stand.
    const int row = 17 + n;
    FormField from_field = entry(l.from, row, 4, "@P##/##/##PB");
    from_field.rule = claim_date_rule(l.from);
    FieldId from = h->from[n] = spec.add(std::move(from_field));
    if (n == 0) h->first_date = from;
    FormField to = entry(l.to, row, 13, "@P##/##/##PB");
    to.rule = claim_date_rule(l.to);
    h->to[n] = spec.add(std::move(to));
    FormField pos = entry(l.pos, row, 23, "@S2");
    // The line number is captured by value because the rule runs after the loop has ended.
    pos.rule = [n](RecordForm& f) {
      f.screen().update();
      if (place_ok(SERVICE.rec(), n)) return true;
      place_tone();
      set_form_message(kPlaceNeeded);
      return false;
    };
    h->pos[n] = spec.add(std::move(pos));
    spec.add(entry(l.tos, row, 26, "@S2"));
    cpt_fields.push_back(spec.add(entry(sl.code, row, 30, "@S5")));
    cpt_fields.push_back(spec.add(entry(sl.modifier, row, 37, "@S2")));
    cpt_fields.push_back(spec.add(entry(sl.charge, row, 41, "@N6.2B")));
    FormField dx = entry(l.dx, row, 49, "@S6");
    dx.rule = [n](RecordForm& f) {
      f.screen().update();
      if (diagnosis_ok(SERVICE.rec(), n)) return true;
      f.refuse(diagnosis_refusal(SERVICE.rec(), n));
      return false;
    };
    // Held twice: line_dx is where the line's procedure look-up goes on to, h->dx is where
    // before_write sends the operator back.
    line_dx[n] = h->dx[n] = spec.add(std::move(dx));
    spec.add(entry(l.units, row, 57, "@S2"));
    spec.add(entry(l.epsdt, row, 61, "@S1"));
    spec.add(entry(l.emg, row, 63, "@S1"));
    spec.add(entry(l.cob, row, 65, "@S2"));
    FormField res = entry(l.res, row, 68, "@S9");
    res.picks = {pick(key::alt('P'), PROVIDER, "PRO:PROV_KEY", "PRO:PROV_NO", {{"PRO:PROV_NO", l.res}}, SHO_PROV)};
    spec.add(std::move(res));
  }
  h->amount = spec.add(entry("SER:PD_INSFRM", 23, 56, "@N7.2"));

  // The look-ups that need later fields' handles.
  for (int i = 0; i < kServiceDiagnoses; ++i) {
    // A pick on a description fills its code too, so the code field is skipped: the first
    // description leads to the second, and the last one to the from date of the first line.
    const FieldId next = i + 1 < kServiceDiagnoses ? h->desc[i + 1] : h->first_date;
    spec.at(h->desc[i]).picks = {pick(key::alt('D'), DXCODE, "DXC:DX_KEY", "DXC:DIAGNOSIS",
                                      {{"DXC:DIAGNOSIS", kServiceDiagnosis[i].diagnosis},
                                       {"DXC:DXCODE", kServiceDiagnosis[i].code}},
                                      SHO_DX, next)};
    spec.at(h->code[i]).picks = {pick(key::alt('D'), DXCODE, "DXC:DX_KEY", "DXC:DXCODE",
                                      {{"DXC:DXCODE", kServiceDiagnosis[i].code}}, SHO_DX)};
  }
  for (int n = 0; n < kClaimLines; ++n) {
    const ServiceLine& sl = kServiceLine[n];
    // A pick on the procedure code fills three columns and so goes straight to the line's
    // diagnosis code. From the modifier or the charge, only that column and those to its right are
    // filled, and what stands before it is kept.
    spec.at(cpt_fields[size_t(3 * n)]).picks = {
        pick(key::alt('C'), CODEFILE, "COD:CLASS_KEY", "COD:PROCODE",
             {{"COD:PROCODE", sl.code}, {"COD:MODIFIER", sl.modifier}, {"COD:CHARGE", sl.charge}}, SHO_CODES,
             line_dx[n])};
    spec.at(cpt_fields[size_t(3 * n + 1)]).picks = {
        pick(key::alt('C'), CODEFILE, "COD:CLASS_KEY", "COD:MODIFIER",
             {{"COD:MODIFIER", sl.modifier}, {"COD:CHARGE", sl.charge}}, SHO_CODES)};
    spec.at(cpt_fields[size_t(3 * n + 2)]).picks = {
        pick(key::alt('C'), CODEFILE, "COD:CLASS_KEY", "COD:CHARGE", {{"COD:CHARGE", sl.charge}}, SHO_CODES)};
  }

  spec.keys = supplement_keys();
  spec.keys.push_back({key::fn(10), [h](RecordForm& f) { f.screen().select(h->amount); }});

  spec.calculate = [h](RecordForm& f) {
    if (!h->noticed) {
      // Set before H2NOTE runs, so the notice is shown once per form however often calculate is
      // called.
      h->noticed = true;
      SavedFormAction saved;
      H2NOTE();
      // H2NOTE's outcome is in FORM_ACTION, so it is tested while saved is still in scope. Without
      // kDone the form is left before a patient is read or a total set.
      if (FORM_ACTION != form_action::kDone) {
        f.leave();
        return;
      }
    }
    read_patient();
    RecordView s = SERVICE.rec();
    RecordView m = MASTER.rec();
    const int64_t total = claim_total(s);
    s.set_money("SER:HLD_CHG", total);  // the claim's charge is the sum of its lines
    Screen& sc = f.runtime().screen();
    // A birth date of 0 is written as eight blanks, which also wipe a date shown there before.
    sc.text(1, 2, m.get_long("MAS:DOB") == 0 ? std::string(8, ' ') : picture_text("@D1", m.get_long("MAS:DOB")));
    sc.text(1, 11, fit(m.get_raw("MAS:MALE"), 1));
    sc.text(1, 12, fit(m.get_raw("MAS:FEMALE"), 1));
    sc.text(1, 21, picture_text("@N5", s.get_long("SER:ID_NO")));
    sc.text(1, 35, six_digits(s.get_long("SER:ENC_NO")));
    sc.text(3, 49, fit(patient_name(m, 29), 29));
    sc.text(4, 35, fit(m.get_raw("MAS:POLICY_NO"), 20));
    sc.text(4, 67, fit(m.get_raw("MAS:MCAID_NO"), 12));
    sc.text(5, 14, fit(m.get_raw("MAS:INSURED"), 20));
    sc.text(23, 40, money7(total));
    sc.text(23, 69, fit(picture_text("@N(9.2)", money_text(claim_balance(s))), 9));
  };

  // The write takes nothing a jump left unchecked.
  spec.before_write = [h](RecordForm& f) -> FieldId {
    f.screen().update();
    RecordView s = SERVICE.rec();
    // Summed again, since a charge may have changed after the last calculate.
    s.set_money("SER:HLD_CHG", claim_total(s));
    // The reason goes to the message line and the handle back to the form as the field to return
    // to; the empty handle returned further down lets the write go ahead.
    auto refused = [](std::string_view why, FieldId field) {
      set_form_message(why);
      return field;
    };
    if (s.get_string("SER:CLAIM_TYPE").empty()) return refused(kClaimTypeNeeded, h->claim);
    if (s.get_string("SER:DOCTOR").empty()) return refused(kDoctorNeeded, h->doctor);
    if (s.get_string("SER:HCFA_TYPE").empty()) return refused(kHcfaTypeNeeded, h->type);
    // The dates of all lines come before places and diagnoses, so a refused date on the third line
    // is reported ahead of a missing place on the first.
    for (int n = 0; n < kClaimLines; ++n) {
      if (!claim_date_ok(s.get_long(kClaimLine[n].from))) return refused(kDateRefused, h->from[n]);
      if (!claim_date_ok(s.get_long(kClaimLine[n].to))) return refused(kDateRefused, h->to[n]);
    }
    LineFault bad;
    if (!line_fault(s, &bad)) return {};
    set_form_message(bad.place ? kPlaceNeeded : diagnosis_refusal(s, bad.line));
    return bad.place ? h->pos[bad.line] : h->dx[bad.line];
  };
  // A new claim goes over its placeholder only while that is still there as added.
  spec.is_placeholder = [h](const RecordView& r) {
    // Both must hold: the encounter number read at the start and a patient number of 0. A record
    // that has been given a patient no longer passes, even under the same encounter number.
    return r.get_long("SER:ENC_NO") == h->placeholder && r.get_long("SER:ID_NO") == 0;
  };

  RecordForm form(runtime(), std::move(spec));
  form.run();
}

}  // namespace zano::claims
