// H1NOTE and HCFA_FRM: the HCFA 1500 data of an encounter already entered,
// on the record form shape over SERVICE.DAT (the record alone is written).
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

// Completes the claim data of the encounter held in the SERVICE buffer, after a notice that the
// user may abort. HCFA_FRM describes the screen in a FormSpec (fields with their rules, pick
// lists, keys and two callbacks) and hands it to a RecordForm, which runs it. The calculate
// callback shows H1NOTE once, then loads the patient into the MASTER buffer and paints the values
// that are only shown. The before_write callback checks the record as a whole and names the field
// to return to. FORM_ACTION carries the answer from the notice back to the form.
void H1NOTE() {
  WindowFormSpec w;
  w.screen.window = {0, 0, 13, 54, Frame::kDouble, {}, 15, 1};
  w.screen.texts = {{3, 5, "You are about to process an Insurance Form for"},
                    {4, 5, "services that have previously been entered"},
                    {5, 5, "into an Encounter Form."},
                    {7, 5, "If an Encounter Form does not exist, you may"},
                    {8, 5, "directly create the Insurance Form by pressing"},
                    {9, 5, "<Ins> at the preceding table."}};
  w.pause_prompt = "Press Enter to continue; Esc to abort. . .";
  w.pause_row = 11;
  w.pause_col = 5;
  WindowForm(runtime(), std::move(w)).run();
}

namespace {

// Fills with zeros on the left, so 1234 becomes "001234"; a longer number is returned whole.
std::string six_digits(int64_t n) {
  std::string s = std::to_string(n);
  if (s.size() < 6) s.insert(0, 6 - s.size(), '0');
  return s;
}

// No date gives eight blanks, not an empty string, so that a date painted earlier in that place is
// covered.
std::string dob_text(int32_t d) { return d == 0 ? std::string(8, ' ') : picture_text("@D1", d); }

// The number 70495 becomes "070495", then "07/04/95"; zero gives blanks. Expects at most six
// digits, since it cuts them from the left.
std::string mmddyy_text(int64_t v) {
  if (v == 0) return std::string(8, ' ');
  std::string d = six_digits(v);
  return d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(4, 2);
}

FormField entry(FieldLabel label, int row, int col, std::string_view picture) {
  return form_field(SERVICE.file(), SERVICE.decl(), label, row, col, picture);
}

// All items share one row and differ in column. The text of the chosen item is what the record
// holds, and claim_form_band compares that same text to mark its boxes, so wording and case must
// agree in both places.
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

// The patient of the SERVICE buffer into the MASTER buffer; cleared when missing.
void read_patient() {
  const int32_t id = SERVICE.rec().get_long("SER:ID_NO");
  // The clear must come before the ID is set: it removes the former patient, and would wipe the
  // key value if it came later.
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();
}

}  // namespace

void HCFA_FRM() {
  // Field ids collected while the spec is built and read by the callbacks when the form runs. The
  // callbacks hold h by reference, so it has to live until form.run() returns.
  struct Handles {
    FieldId type, key_field, amount;
    FieldId pos[kClaimLines], dx[kClaimLines];
    FieldId from[kClaimLines], to[kClaimLines];  // line 1's from date is the encounter's
    bool noticed = false;
  } h;

  FormSpec spec;
  spec.file = &SERVICE.file();
  spec.decl = &SERVICE.decl();
  spec.window = {1, 1, kScreenRows, kScreenCols, Frame::kNone, {}, 7, 0};
  spec.help = main_help("HCFAHLP");
  spec.first_row = 1;
  spec.first_col = 1;
  spec.pause_prompt = "Enter to Accept; Esc to Edit; Ctrl-Esc to Abort";
  spec.pause_row = 25;
  spec.pause_col = 9;
  spec.last_row = 25;
  spec.last_col = 60;
  spec.message_row = kClaimMessageRow;  // why a value is refused
  spec.message_col = kClaimMessageCol;
  spec.texts = {
      {1, 1, " HCFA 1500 "},
      {1, 12, "<F1> HELP"},
      {1, 23, "ID_No:"},
      {1, 37, "Enc_No:"},
      {1, 52, "Claim_Type:"},
      {1, 71, "Dr:"},
      {3, 16, "1) HCFA_Type "},
      {3, 29, "<F9>"},
      {3, 42, "2) Pt:"},
      {4, 16, "1a) Policy No:"},
      {4, 53, "Mcaid No:"},
      {5, 4, "4) Ins'd:"},
      {5, 36, "6) Relation: "},
      {7, 5, "<F2-F8> Additional Fields"},
      {7, 34, "<Enter> Continue"},
      {7, 55, "<F10> GoTo End of Form"},
      {8, 5, "<F2> Insured: 7, 11-11d   <F3> Pt Status: 8    <F4> Condition: 10a-c"},
      {9, 5, "<F5> Illness: 14-16, 18-20   <F6> Misc: 10d, 17, 17a, 22, 23"},
      {10, 5, "<F7> Other Insured: 9-9d   <F8> Facility: 32"},
      {11, 57, "27) Assignment?:"},
      {12, 3, "12) Signature on File?:"},
      {12, 37, "13) Signature on File?:"},
      {13, 28, "<Alt-C> Display CPT_Codes"},
      {14, 3, "21) Dx:  1)"},
      {14, 45, "2)"},
      {15, 12, "3)"},
      {15, 45, "4)"},
      {16, 4, "Fr. Date Serv To.  Pl Ty CPTcode Md  DxCode  Charge  Un  E Y C  Res"},
      {23, 35, "Total_Chg"},
      {24, 60, "Amt_Pd"},
      {24, 70, "Bal_Due"},
  };

  FormField type = entry("SER:HCFA_TYPE", 3, 35, "@S5");
  FormPick htype;
  // F9 opens the list of claim types at the value typed so far, and the chosen record's type is
  // copied into the encounter.
  htype.key = key::fn(9);
  htype.file = &HTYPE.file();
  htype.decl = &HTYPE.decl();
  htype.key_label = "HTY:HTYPE_KEY";
  htype.seed = "HTY:CLAIMTYPE";
  htype.copies = {{"HTY:CLAIMTYPE", "SER:HCFA_TYPE"}};
  htype.list = HTYPE_LIST;
  type.picks = {htype};
  type.rule = [&h](RecordForm& f) {
    // The typed text must reach the record first, or the test would judge the old value.
    f.screen().update(h.type);
    if (!SERVICE.rec().get_string("SER:HCFA_TYPE").empty()) return true;
    f.refuse(kHcfaTypeNeeded);
    return false;
  };
  h.type = spec.add(std::move(type));
  spec.add(menu("SER:RELATED", 5, 49, {{"Self", 56}, {"Spous", 61}, {"Child", 67}, {"Other", 73}}));

  // The key field between the two parts: Enter goes on, F10 jumps (a key of
  // the whole form), anything else stays.
  static std::string key_value;
  // The string is static and outlives the call, so a character left from an earlier run has to be
  // removed.
  key_value.clear();
  FormField key_field;
  key_field.field.kind = FieldKind::kEntry;
  key_field.field.row = 7;
  key_field.field.col = 3;
  key_field.field.picture = "@S1";
  key_field.field.value = bind_text(key_value);
  key_field.rule = [](RecordForm& f) {
    const int k = f.runtime().last_key();
    return k == key::kEnter || k == key::kEditAll || k == key::kCtrlEnter;
  };
  h.key_field = spec.add(std::move(key_field));
  spec.add(menu("SER:ASSIGN", 11, 74, {{"Y", 76}, {"N", 78}}));
  spec.add(menu("SER:PT_SIG1", 12, 27, {{"Y", 29}, {"N", 31}}));
  spec.add(menu("SER:PT_SIG2", 12, 61, {{"Y", 63}, {"N", 65}}));

  for (int n = 0; n < kClaimLines; ++n) {
    const ClaimLine& l = kClaimLine[n];
    const int row = 17 + n;
    if (n > 0) {
      FormField from = entry(l.from, row, 4, "@P##/##/##PB");
      from.rule = claim_date_rule(l.from);
      h.from[n] = spec.add(std::move(from));
    }
    FormField to = entry(l.to, row, 13, "@P##/##/##PB");
    to.rule = claim_date_rule(l.to);
    h.to[n] = spec.add(std::move(to));
    FormField pos = entry(l.pos, row, 23, "@S2");
    // n is captured by value because the loop is long over when the rule runs. The update without
    // a field stores the typed values first, since place_ok judges the record and not the screen.
    pos.rule = [n](RecordForm& f) {
      f.screen().update();
      if (place_ok(SERVICE.rec(), n)) return true;
      place_tone();
      set_form_message(kPlaceNeeded);
      return false;
    };
    h.pos[n] = spec.add(std::move(pos));
    spec.add(entry(l.tos, row, 26, "@S2"));
    FormField dx = entry(l.dx, row, 41, "@S6");
    // Same order as the place rule: store, then judge. The message depends on the record, so
    // diagnosis_refusal chooses it for this line.
    dx.rule = [n](RecordForm& f) {
      f.screen().update();
      if (diagnosis_ok(SERVICE.rec(), n)) return true;
      f.refuse(diagnosis_refusal(SERVICE.rec(), n));
      return false;
    };
    h.dx[n] = spec.add(std::move(dx));
    spec.add(entry(l.units, row, 57, "@S2"));
    spec.add(entry(l.epsdt, row, 61, "@S1"));
    spec.add(entry(l.emg, row, 63, "@S1"));
    spec.add(entry(l.cob, row, 65, "@S2"));
    FormField res = entry(l.res, row, 68, "@S9");
    FormPick prov;
    // Alt-P picks a provider for this line; each line has its own pick because the target field
    // differs.
    prov.key = key::alt('P');
    prov.file = &PROVIDER.file();
    prov.decl = &PROVIDER.decl();
    prov.key_label = "PRO:PROV_KEY";
    prov.seed = "PRO:PROV_NO";
    prov.copies = {{"PRO:PROV_NO", l.res}};  // its first nine characters
    prov.list = SHO_PROV;
    res.picks = {prov};
    spec.add(std::move(res));
  }
  h.amount = spec.add(entry("SER:PD_INSFRM", 23, 59, "@N7.2"));

  // This assignment replaces the whole key list, so Alt-C and F10 must be added after it.
  spec.keys = supplement_keys();
  spec.keys.push_back({key::alt('C'), [](RecordForm& f) {
                         const int field = f.screen().field();
                         // Stores what was typed in the current field before the list covers the
                         // screen; the same field is selected again afterwards.
                         f.screen().update(field);
                         {
                           SavedFormAction saved;  // a view: never a pick
                           SHO_CPT();
                         }
                         f.screen().select(field);
                       }});
  spec.keys.push_back({key::fn(10), [&h](RecordForm& f) { f.screen().select(h.amount); }});

  spec.calculate = [&h](RecordForm& f) {
    if (!h.noticed) {
      // Set before the notice runs, so that any later pass goes straight to the painting.
      h.noticed = true;
      SavedFormAction saved;
      H1NOTE();
      // This test must stay inside the block: it needs the answer H1NOTE left in FORM_ACTION, and
      // saved puts the former value back when the block ends. Anything but kDone leaves the form
      // with nothing painted.
      if (FORM_ACTION != form_action::kDone) {
        f.leave();
        return;
      }
    }
    // Read again on each pass, so that name, birth date and policy numbers below belong to the ID
    // in the SERVICE buffer.
    read_patient();
    RecordView s = SERVICE.rec();
    RecordView m = MASTER.rec();
    Screen& sc = f.runtime().screen();
    sc.text(1, 30, picture_text("@N5", s.get_long("SER:ID_NO")));
    sc.text(1, 45, six_digits(s.get_long("SER:ENC_NO")));
    sc.text(1, 64, s.get_raw("SER:CLAIM_TYPE"));
    sc.text(1, 75, s.get_raw("SER:DOCTOR"));
    sc.text(3, 3, dob_text(m.get_long("MAS:DOB")));
    sc.text(3, 12, fit(m.get_raw("MAS:MALE"), 1));
    sc.text(3, 13, fit(m.get_raw("MAS:FEMALE"), 1));
    sc.text(3, 49, fit(patient_name(m, 29), 29));
    sc.text(4, 31, fit(m.get_raw("MAS:POLICY_NO"), 20));
    sc.text(4, 63, fit(m.get_raw("MAS:MCAID_NO"), 12));
    sc.text(5, 14, fit(m.get_raw("MAS:INSURED"), 20));
    // Index 0 to 3 gives the places beside the labels 1) to 4): the first two on row 14, the
    // others on row 15. Four entries are all there are, so kServiceDiagnoses may not grow beyond
    // them alone.
    constexpr int kDxRow[4] = {14, 14, 15, 15}, kDxCol[4] = {15, 48, 15, 48}, kCdCol[4] = {36, 69, 36, 69};
    for (int i = 0; i < kServiceDiagnoses; ++i) {
      sc.text(kDxRow[i], kDxCol[i], s.get_raw(kServiceDiagnosis[i].diagnosis));
      sc.text(kDxRow[i], kCdCol[i], s.get_raw(kServiceDiagnosis[i].code));
    }
    sc.text(17, 4, mmddyy_text(s.get_long("SER:DATE_SERV_1")));
    // Code, modifier and charge come from the encounter and have no entry field on this form; the
    // columns fall between the entry fields of the same row.
    for (int n = 0; n < kClaimLines; ++n) {
      sc.text(17 + n, 30, s.get_raw(kServiceLine[n].code));
      sc.text(17 + n, 37, s.get_raw(kServiceLine[n].modifier));
      sc.text(17 + n, 49, money6(s.get_money(kServiceLine[n].charge)));
    }
    // Worked out from the record on each pass, so a newly entered payment changes the balance
    // shown.
    sc.text(23, 48, money7(claim_total(s)));
    sc.text(23, 69, fit(picture_text("@N(9.2)", money_text(claim_balance(s))), 9));
  };

  // The write takes nothing a jump left unchecked.
  spec.before_write = [&h](RecordForm& f) -> FieldId {
    // Brings the record up to date before it is checked. The first fault found sets the message
    // and returns its field; an empty FieldId lets the write go on.
    f.screen().update();
    RecordView s = SERVICE.rec();
    if (s.get_string("SER:HCFA_TYPE").empty()) {
      set_form_message(kHcfaTypeNeeded);
      return h.type;
    }
    for (int n = 0; n < kClaimLines; ++n) {
      for (const auto& [label, field] : {std::pair{kClaimLine[n].from, h.from[n]}, std::pair{kClaimLine[n].to, h.to[n]}}) {
        if (field && !claim_date_ok(s.get_long(label))) {
          set_form_message(kDateRefused);
          return field;
        }
      }
    }
    LineFault bad;
    // On a fault, bad holds the line and whether the place or the diagnosis is wrong. Message and
    // returned field must follow the same choice, or the cursor would stand on a field the message
    // does not speak of.
    if (!line_fault(s, &bad)) return {};
    set_form_message(bad.place ? kPlaceNeeded : diagnosis_refusal(s, bad.line));
    return bad.place ? h.pos[bad.line] : h.dx[bad.line];
  };

  // The spec is moved away here, so fields, keys and callbacks must all be in place above.
  RecordForm form(runtime(), std::move(spec));
  form.run();
}

}  // namespace zano::claims
