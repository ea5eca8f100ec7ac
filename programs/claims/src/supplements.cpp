// The claim supplement windows: the HCFA 1500 boxes that do not fit on the
// claim forms' screens, edited in the SERVICE buffer; the calling form
// writes them.
#include "claims/zanosur.h"
#include "common/texts.h"
#include "window_form.h"

namespace zano::claims {

namespace {

// The row is left 0, which service_menu replaces with the menu field's own row, so callers give
// only columns.
std::vector<MenuItem> items(std::initializer_list<std::pair<const char*, int>> list) {
  std::vector<MenuItem> v;
  for (const auto& [text, col] : list) v.push_back({text, 0, col});
  return v;
}
// The numbers are the columns of NA, Y and N in that order: yes_no(42, 45, 47) puts NA on columns
// 42 and 43, Y on 45 and N on 47, with a blank between them.
std::vector<MenuItem> yes_no(int na, int y, int n) { return items({{"NA", na}, {"Y", y}, {"N", n}}); }
std::vector<MenuItem> sex(int na, int m, int f) { return items({{"NA", na}, {"M", m}, {"F", f}}); }

// Fills what the supplement windows have in common and leaves fields and hooks to the caller.
// pause_row and pause_col also place the two hidden fields, since WindowForm::build puts them at
// the pause field's position.
WindowFormSpec window(int height, int width, std::vector<ScreenText> texts, const char* pause, int pause_row,
                      int pause_col) {
  WindowFormSpec w;
  w.screen.window = {0, 0, height, width, Frame::kDouble, {}, 15, 1};
  w.screen.texts = std::move(texts);
  w.pause_prompt = pause;
  w.pause_row = pause_row;
  w.pause_col = pause_col;
  return w;
}

// The form lives for this call only, so a hook must not keep the WindowForm it is given. The
// result of run() is dropped; what remains of the outcome is FORM_ACTION, which WindowForm sets to
// kDone on completion and otherwise leaves alone.
void run(WindowFormSpec w) { WindowForm(runtime(), std::move(w)).run(); }

// The patient of the SERVICE buffer into the MASTER buffer; cleared when he is missing.
void read_patient() {
  // The number is taken from SERVICE first, then the whole MASTER record is cleared so that
  // nothing of the last patient remains in it when the key is set.
  const int32_t id = SERVICE.rec().get_long("SER:ID_NO");
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  // Any result but 0 counts as missing, a failed read as well as an unknown number. The second
  // clear also drops the number just set, so the displays show an empty record and not a
  // half-filled one.
  if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();
}

}  // namespace

// Boxes 7 and 11 to 11d draw on two records: the SERVICE fields can be edited, while the insured's
// name, the group number and the plan name come from MASTER and cannot be changed here.
void INSD_INF() {
  WindowFormSpec w = window(16, 59,
                            {{2, 8, "Supplemental Data Entry Form for HCFA_1500."},
                             {3, 8, "Fields 7, 11-11d:  Info regarding Insured. . ."},
                             {5, 9, "Insured Name:"},
                             {6, 6, "7) Insured Address:"},
                             {7, 9, "City/ST:"},
                             {7, 38, "ZIP:"},
                             {8, 9, "Telephone:"},
                             {9, 5, "11) Policy Group No:"},
                             {9, 36, "(Master file entry)"},
                             {10, 6, "a) Insured DOB:"},
                             {10, 33, "Sex:"},
                             {11, 6, "b) Insured Employer/School:"},
                             {12, 6, "c) Insurance Plan Name:"},
                             {12, 43, "(Master entry)"},
                             {13, 6, "d) Another Health Benefit Plan?"}},
                            "Press Enter to continue", 15, 19);
  // The lambda reads MASTER when the displays are shown, not when the window is declared, so it
  // picks up the record that on_pass has just read.
  w.add(display(5, 23, [] { return MASTER.rec().get_raw("MAS:INSURED"); }, "@S20"));
  w.add(service_entry("SER:INS_ADDR", 6, 26, "@S15"));
  w.add(service_entry("SER:INS_CITY", 7, 18, "@S15"));
  w.add(service_entry("SER:INS_STATE", 7, 34, "@S2"));
  w.add(service_entry("SER:INS_ZIP", 7, 43, "@S10"));
  w.add(service_entry("SER:INS_PHONE", 8, 20, "@P(###)###-####PB"));
  w.add(display(9, 26, [] { return MASTER.rec().get_raw("MAS:GROUP_NO"); }, "@S9"));
  w.add(service_date("SER:INS_DOB", 10, 22));
  w.add(service_menu("SER:INS_SEX", 10, 38, sex(42, 45, 47)));
  w.add(service_entry("SER:INS_EMPLYR", 11, 34, "@S15"));
  w.add(display(12, 30, [] { return MASTER.rec().get_raw("MAS:GROUP_NAME"); }, "@S12"));
  w.add(service_menu("SER:OTHR_PLAN", 13, 38, yes_no(42, 45, 47)));
  // WindowForm::run calls this before show_displays in each pass; in the other order the three
  // displays would lag a pass behind. The MASTER buffer is overwritten, so the calling form cannot
  // count on what it held there.
  w.on_pass = [](WindowForm&) { read_patient(); };
  run(std::move(w));
}

void PT_STATUS() {
  WindowFormSpec w = window(12, 36,
                            {{2, 4, "Supplemental Data Entry Form"},
                             {3, 4, "for HCFA 1500: Field No. 8"},
                             {5, 5, "Patient Status:"}},
                            "Press Enter to Continue", 11, 8);
  // Each column is the one before plus the text's length and one blank: NA at 11 puts Sing at 14,
  // Marr at 19 and Othr at 24. A longer text needs the later columns moved.
  w.add(service_menu("SER:PT_STATUS1", 7, 5, items({{"NA", 11}, {"Sing", 14}, {"Marr", 19}, {"Othr", 24}})));
  w.add(service_menu("SER:PT_STATUS2", 9, 5, items({{"NA", 12}, {"Emply", 15}, {"FTstu", 21}, {"PTstu", 27}})));
  run(std::move(w));
}

void CONDITION() {
  WindowFormSpec w = window(15, 37,
                            {{2, 4, "Supplemental Data Entry Form"},
                             {3, 4, "for HCFA 1500: Field No. 10"},
                             {5, 4, "Patient's Condition Related to:"},
                             {7, 5, "a) Employment?"},
                             {9, 5, "b) Auto Accident?"},
                             {10, 8, "Place (State):"},
                             {12, 5, "c) Other Accident?"}},
                            "Press Enter to Continue", 14, 8);
  w.add(service_menu("SER:COND_EMPLY", 7, 20, yes_no(24, 27, 29)));
  w.add(service_menu("SER:COND_AA", 9, 23, yes_no(27, 30, 32)));
  // The state is a field of its own with no hook on it, so it can be typed or left blank whatever
  // the answer on the auto accident.
  w.add(service_entry("SER:PLACE_AA", 10, 23, "@S2"));
  w.add(service_menu("SER:COND_OA", 12, 24, yes_no(28, 31, 33)));
  run(std::move(w));
}

void HCFA_MID() {
  WindowFormSpec w = window(16, 52,
                            {{2, 6, "Supplemental Data Entry for HCFA 1500 Form"},
                             {3, 6, "Fields 14, 15, 16, 18, 19, 20."},
                             {6, 4, "14) Onset Date of Illness/Injury:"},
                             {7, 4, "15) Date of Similar Illness:"},
                             {8, 4, "16) Disability from:"},
                             {9, 21, "to:"},
                             {10, 4, "18) Hospitalization from:"},
                             {11, 26, "to:"},
                             {12, 4, "19) Reserved:"},
                             {13, 4, "20) Outside Lab:"},
                             {13, 34, "Charges:"}},
                            "Press Enter to continue", 15, 16);
  w.add(service_date("SER:ONSET_DATE", 6, 38));
  w.add(service_date("SER:SIM_ILLNESS", 7, 33));
  w.add(service_date("SER:DISAB_FROM", 8, 25));
  w.add(service_date("SER:DISAB_TO", 9, 25));
  w.add(service_date("SER:HOSP_FROM", 10, 30));
  w.add(service_date("SER:HOSP_TO", 11, 30));
  w.add(service_entry("SER:LOCAL_2", 12, 18, "@S25"));
  // "N" before "Y" here, as on the form this window stands for.
  w.add(service_menu("SER:OUT_LAB", 13, 21, items({{"NA", 25}, {"N", 28}, {"Y", 30}})));
  w.add(service_entry("SER:OUTLAB_CHG", 13, 43, "@N6.2B"));
  run(std::move(w));
}

void MISCL_HCFA() {
  WindowFormSpec w = window(16, 50,
                            {{2, 7, "Supplemental Data Entry Form: HCFA 1500"},
                             {3, 7, "Fields: 10d, 17, 17a, 22, 23."},
                             {5, 8, "10d) Reserved:"},
                             {7, 8, "17)  Referred by:"},
                             {8, 8, "17a) ID of Ref. Dr:"},
                             {10, 8, "22)  Mcaid Resubmit Code:"},
                             {11, 13, "Original Ref No:"},
                             {13, 8, "23)  Prior Author. No:"}},
                            "Press Enter to Continue", 15, 15);
  w.add(service_entry("SER:LOCAL_1", 5, 23, "@S15"));
  w.add(service_entry("SER:REFRD_BY", 7, 26, "@S15"));
  w.add(service_entry("SER:REF_ID", 8, 28, "@S15"));
  w.add(service_entry("SER:RESUB_CODE", 10, 34, "@S10"));
  w.add(service_entry("SER:RESUB_REFNO", 11, 30, "@S15"));
  w.add(service_entry("SER:PRIOR_AUTH", 13, 31, "@S15"));
  run(std::move(w));
}

void OINS_FRM() {
  WindowFormSpec w = window(14, 52,
                            {{2, 5, "Supplemental Data for HCFA 1500 Form . . ."},
                             {3, 5, "Fields 9 - 9d: Other Insured"},
                             {6, 6, "9) Other Insured Name:"},
                             {7, 5, "9a) Policy/Group No:"},
                             {8, 5, "9b) Other Insured DOB:"},
                             {9, 23, "Sex:"},
                             {10, 5, "9c) Employer/School:"},
                             {11, 5, "9d) Insurance Plan Name:"}},
                            "Press Enter to Continue", 13, 16);
  // Box 9 is held in SERVICE alone, unlike the boxes of INSD_INF, so this window needs no on_pass
  // and leaves MASTER as it was.
  w.add(service_entry("SER:OINS_NAME", 6, 29, "@S20"));
  w.add(service_entry("SER:OINS_POL", 7, 26, "@S15"));
  w.add(service_date("SER:OINS_DOB", 8, 28));
  w.add(service_menu("SER:OINS_SEX", 9, 28, sex(32, 35, 37)));
  w.add(service_entry("SER:OINS_EMPLYR", 10, 26, "@S15"));
  w.add(service_entry("SER:OINS_PLAN", 11, 30, "@S15"));
  run(std::move(w));
}

void FAC_NAME() {
  WindowFormSpec w = window(12, 42,
                            {{2, 5, "Supplemental Entry for HCFA_1500"},
                             {3, 4, "Field 32: Name/Address of Facility"},
                             {4, 12, "(other than home or office)"}},
                            "Press Enter to continue", 11, 11);
  // One address in four separate record fields on rows 6 to 9, which keeps clear of the pause
  // prompt on row 11.
  w.add(service_entry("SER:FACIL_1", 6, 10, "@S25"));
  w.add(service_entry("SER:FACIL_2", 7, 10, "@S25"));
  w.add(service_entry("SER:FACIL_3", 8, 10, "@S25"));
  w.add(service_entry("SER:FACIL_4", 9, 10, "@S25"));
  run(std::move(w));
}

}  // namespace zano::claims
