// The special list VS_LST and its form UPD_VS: patients the practice keeps
// an eye on, with a remark; the names normally picked from MASTER.DAT.
#include "advice.h"
#include "common/list_screen.h"
#include "common/record_form.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/values.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

namespace {

// The MASTER record of the special record's names: the first patient at or
// after its last and first name whose last name is the same; the buffer
// cleared when there is none.
void read_master_by_name() {
  DataFile& f = MASTER.file();
  const std::string last = SPECIAL.rec().get_string("SPE:PT_LNAME");
  // Clearing comes before the two names are set, since the lookup takes its key from this same
  // buffer.
  f.clear();
  MASTER.rec().set_string("MAS:PT_LNAME", last);
  MASTER.rec().set_string("MAS:PT_FNAME", SPECIAL.rec().get_string("SPE:PT_FNAME"));
  // The tests run in order and stop at the first failure. A blank last name is ruled out first, or
  // a patient without one would count as found. With SMITH, BOB in the special record and only
  // SMITH, ANN and SMITH, CARL in the master file, the position falls on CARL, who is accepted
  // because only the last name is compared.
  const bool found = !last.empty() && f.position_at_value(key_number("MAS:LNAME_KEY")) == 0 && f.next() == 0 &&
                     MASTER.rec().get_string("MAS:PT_LNAME") == last;
  if (!found) f.clear();
}

// F3 on a name: ALPHA_TBL from the typed name; a pick copies the names
// (`both`) or the first name, and moves on to `then`.
FormKey name_pick(bool both, FieldId then) {
  // The handler runs long after name_pick has returned, so it holds copies of `both` and `then`.
  return {key::fn(3), [both, then](RecordForm& form) {
            // Brings the typed text into the record first; otherwise the names read next would be
            // the old ones.
            form.screen().update();
            const std::string last = SPECIAL.rec().get_string("SPE:PT_LNAME");
            const std::string first = SPECIAL.rec().get_string("SPE:PT_FNAME");
            bool picked = pick_record(MASTER.file(), MASTER.decl(), "MAS:LNAME_KEY",
                                      [&](RecordView& m) {
                                        m.set_string("MAS:PT_LNAME", last);
                                        // From the first-name field the table starts at the full
                                        // name; from the last-name field it starts at the last
                                        // name alone.
                                        if (!both) m.set_string("MAS:PT_FNAME", first);
                                      },
                                      ALPHA_TBL);
            // Without a pick the special record keeps what was typed and the cursor is not moved
            // on.
            if (!picked) return;
            if (both) SPECIAL.rec().set_string("SPE:PT_LNAME", MASTER.rec().get_string("MAS:PT_LNAME"));
            SPECIAL.rec().set_string("SPE:PT_FNAME", MASTER.rec().get_string("MAS:PT_FNAME"));
            // The names were changed in the record behind the screen, so the fields are drawn
            // again before the cursor moves.
            form.screen().show();
            form.screen().select(then);
          }};
}

bool name_given(RecordForm& form, FieldLabel label, const char* why) {
  // Clipping makes a field of blanks count as empty.
  if (!clip(field_value(form.buffer(), label)).empty()) return true;
  form.refuse(why);
  return false;
}

}  // namespace

// The form works on the record in SPECIAL's buffer and uses MASTER's buffer for comparison.
// fs.calculate fills that second buffer, and both the values shown in brackets and the date rule
// read it.
void UPD_VS() {
  Runtime& rt = runtime();
  DataFile& f = SPECIAL.file();
  const FileDecl& d = SPECIAL.decl();
  FormSpec fs;
  fs.file = &f;
  fs.decl = &d;
  fs.window = {0, 0, 17, 65, Frame::kDouble, {}, 15, 1};
  fs.help = util_help("UVSHLP");
  fs.texts = {{2, 24, "Update Special List"},
              {5, 4, "Name Last:"},
              {5, 31, "First:"},
              {6, 15, "<F3> for Master File Names"},
              {8, 4, "Enter ID No:"},
              {8, 25, "(Master ID No is"},
              {8, 47, ")"},
              {10, 4, "Enter DOB:"},
              {10, 25, "(DOB in Master File is"},
              {10, 56, ")"},
              {12, 4, "Remarks:"},
              {15, 4, "F1"},
              {16, 3, "HELP"}};
  fs.message_row = 3;
  fs.message_col = 19;
  const FieldId last = fs.add(form_field(f, d, "SPE:PT_LNAME", 5, 15, "@S15"));
  const FieldId first = fs.add(form_field(f, d, "SPE:PT_FNAME", 5, 38, "@S10"));
  const FieldId number = fs.add(form_field(f, d, "SPE:ID_NO", 8, 17, "@S5"));
  const FieldId dob = fs.add(form_field(f, d, "SPE:DOB", 10, 15, "@D1"));
  FormField remarks;
  remarks.field.kind = FieldKind::kTextBox;
  remarks.field.row = 12;
  remarks.field.col = 13;
  remarks.field.height = 4;
  remarks.field.width = 50;
  // The remark is bound to the memo of the file, not to a field of the record as the four entries
  // above are.
  remarks.field.value = bind_memo(f);
  fs.add(remarks);
  fs.at(last).rule = [](RecordForm& form) { return name_given(form, "SPE:PT_LNAME", "A last name is needed"); };
  fs.at(first).rule = [](RecordForm& form) { return name_given(form, "SPE:PT_FNAME", "A first name is needed"); };
  // F3 on the last name replaces both names, on the first name just that one; either way the
  // cursor goes on to the ID number.
  fs.at(last).keys = {name_pick(true, number)};
  fs.at(first).keys = {name_pick(false, number)};
  // The rule returns true in both cases, so a differing date is accepted. When no patient was
  // found, the comparison is with a cleared buffer.
  fs.at(dob).rule = [&rt](RecordForm&) {
    // Another date than the master file's only rings the bell.
    if (SPECIAL.rec().get_long("SPE:DOB") != MASTER.rec().get_long("MAS:DOB")) rt.beep();
    return true;
  };
  fs.pause_prompt = "Press Enter to accept; Esc to edit";
  fs.pause_row = 16;
  fs.pause_col = 17;
  fs.calculate = [&rt](RecordForm&) {
    // Must run before the two lines below, which print from the buffer it loads.
    read_master_by_name();
    Screen& s = rt.screen();
    // Five digits from column 42 end at 46, just before the bracket at 47; likewise the date of
    // eight from 48 ends before the one at 56.
    s.text(8, 42, picture_text("@N_5", MASTER.rec().get_long("MAS:ID_NO")));
    s.text(10, 48, date_text(MASTER.rec().get_long("MAS:DOB")));
  };
  // fs is moved into the form here, so its rules and keys have to be complete by now.
  RecordForm(rt, std::move(fs)).run();
}

void VS_LST() {
  ListSpec l;
  l.file = &SPECIAL.file();
  l.decl = &SPECIAL.decl();
  l.key = "SPE:NAME_KEY";
  l.window = {1, 14, 25, 54, Frame::kDouble, {}, 15, 1};
  l.help = util_help("VSHLP");
  l.texts = {{1, 7, "SPECIAL LIST"}, {2, 4, "ID_No"},         {2, 15, "Name:"},        {2, 46, "DOB"},
             {24, 3, "<F1> Help"},   {24, 14, "<Ins> Add"},   {24, 25, "<Enter> Change"}, {24, 41, "<Del> Delete"}};
  l.row = 4;
  l.col = 2;
  l.rows = 19;
  l.width = 52;
  // The locator goes by last name, which fits the name key the list is ordered by; another key
  // would need another locator field.
  l.locator = ListLocator{2, 21, "SPE:PT_LNAME"};
  // The columns end at 8, 39 and 51, inside the list's columns 2 to 53. The name is cut to its 27
  // so that it cannot run into the date.
  l.columns = {text_column(4, 5, [](const RecordView& r) { return r.get_raw("SPE:ID_NO"); }),
               text_column(13, 27, [](const RecordView& r) {
                 return fit(r.get_string("SPE:PT_LNAME") + ", " + r.get_string("SPE:PT_FNAME"), 27);
               }),
               text_column(44, 8, [](const RecordView& r) { return date_text(r.get_long("SPE:DOB")); })};
  // Takes no arguments: list and form meet in SPECIAL's record buffer.
  l.form = UPD_VS;
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace zano::utilities
