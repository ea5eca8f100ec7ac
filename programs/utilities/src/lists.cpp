// The patient lists: PRNTMENU, PATLIST (every patient by account type with
// the group counts and the grand total), GET_ACTTYPE and PTACT_LST (the
// patients of one account type). Both reports go to the printer.
#include "advice.h"
#include "common/menu_screen.h"
#include "common/output_device.h"
#include "common/patient.h"
#include "common/record_form.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/report.h"
#include "runtime/values.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

namespace {

constexpr int kListPageLength = 59;
// Printed from column 5, so the offsets here must follow the columns in detail(): ID_No stands at
// offset 41 and lands on column 46, where the number is printed.
const std::string kHeads = "Patient Name                    DOB      ID_No   Telephone     ZIP Code";

// The MASTER record and buffer as the caller had them, back afterwards.
class KeptMaster {
 public:
  KeptMaster()
      : record_(MASTER.file().record_number()),
        bytes_(MASTER.file().data(), MASTER.file().data() + MASTER.file().data_length()) {}
  // Reads the record again first and then lays the saved bytes over it; the other way round, get()
  // would overwrite unsaved field values.
  ~KeptMaster() {
    if (record_ != 0) (void)MASTER.file().get(record_);
    std::copy(bytes_.begin(), bytes_.end(), MASTER.file().data());
  }
  KeptMaster(const KeptMaster&) = delete;
  KeptMaster& operator=(const KeptMaster&) = delete;

 private:
  uint32_t record_;
  std::vector<uint8_t> bytes_;
};

// One patient line. The name is held to 29 characters, columns 5 to 33, which keeps it clear of
// the birth date at 36; the ZIP code is cut at 10.
Band detail(const RecordView& m) {
  Band b;
  b.at(5, fit(patient_name(m, 29), 29))
      .at(36, date_text(m.get_long("MAS:DOB")))
      .at(46, picture_text("@N_5", m.get_long("MAS:ID_NO")))
      .at(53, picture_text("@P(###)###-####P", clip(m.get_raw("MAS:HOME_PHONE"))))
      .at(68, m.get_raw("MAS:ZIP").substr(0, 10))
      .next_line();
  return b;
}

Band heads() {
  Band b;
  b.next_line();
  b.at(5, kHeads).next_line();
  b.at(4, std::string(74, '-')).next_line();
  return b;
}

// The form feed is part of the footer, so the page number is the last thing on a page.
Band footer(const Report& r) {
  Band b;
  b.at(38, "Page").at(43, picture_text("@N3", r.page())).next_line().ff();
  return b;
}

// Closes a group in PATLIST and the whole list in PTACT_LST; the count comes from the caller.
Band group_total(const std::string& type, int count) {
  Band b;
  b.at(4, std::string(74, '-')).next_line();
  b.at(5, "Total").at(11, type).at(16, ":").at(18, picture_text("@N5", count)).next_line();
  return b;
}

Band group_head(const std::string& type) {
  Band b;
  b.at(5, "Acct Type:").at(16, type).next_line();
  b.at(5, std::string(16, '-')).next_line();
  return b;
}

// Reads MASTER.DAT by MAS:ACCT_KEY from the first patient of `type` (from
// the start when `all`).
bool first_of(bool all, const std::string& type) {
  // The buffer is cleared before the type is set, so a caller must have copied anything it still
  // needs from MASTER.
  DataFile& f = MASTER.file();
  f.clear(-1);
  if (all) {
    (void)f.position_first(key_number("MAS:ACCT_KEY"));
  } else {
    MASTER.rec().set_string("MAS:ACCT_TYPE", type);
    (void)f.position_at_value(key_number("MAS:ACCT_KEY"));
  }
  // The results of positioning are ignored because next() decides. The type is compared too, since
  // positioning may land on a following type when the wanted one has no patients.
  return f.next() == 0 && (all || MASTER.rec().get_raw("MAS:ACCT_TYPE") == type);
}

}  // namespace

// Walks all patients in account type order and prints a total whenever the type changes. With
// types A, A, B it prints a total of 2 for A, then the heading for B, its total of 1 and a grand
// total of 3.
void PATLIST() {
  // Made before first_of clears the buffer, so that each return gives the caller's MASTER record
  // back.
  KeptMaster kept;
  if (!start_target(std::string(kPrinterTarget))) return;
  DataFile& f = MASTER.file();
  RecordView m = MASTER.rec();
  bool more = first_of(true, {});
  const std::string date = picture_text("@D3", today());
  ReportLayout layout;
  layout.page_length = kListPageLength;
  layout.header = [date](const Report&) {
    Band b;
    b.at(26, "Current Patient List:").at(48, fit(date, 11)).next_line();
    Band h = heads();
    return Band::of(b.bytes() + h.bytes());
  };
  layout.footer = footer;
  Report report;
  if (!report.open(kPrinterTarget, std::move(layout))) return;
  // With no patients at all the type is empty, and the report still shows one group heading, a
  // group total of 0 and a grand total of 0.
  std::string type = more ? m.get_raw("MAS:ACCT_TYPE") : std::string();
  int group = 0, total = 0;
  bool ok = report.print(group_head(type));
  while (ok && more) {
    ok = report.print(detail(m));
    ++group;
    ++total;
    // A printout broken off by the user ends here, without group or grand total.
    if (ok && printing_broken_off()) {
      report.close();
      return;
    }
    more = f.next() == 0;
    // The buffer already holds the next patient here, while type and group still describe the
    // group just ended. So the old total is printed before type is updated and group goes back to
    // 0.
    if (ok && more && m.get_raw("MAS:ACCT_TYPE") != type) {
      ok = report.print(group_total(type, group)) && report.print(group_head(m.get_raw("MAS:ACCT_TYPE")));
      type = m.get_raw("MAS:ACCT_TYPE");
      group = 0;
    }
  }
  // The loop prints a total only on a change of type, so the last group's total is still due.
  if (ok) ok = report.print(group_total(type, group));
  if (ok) {
    Band b;
    b.at(4, std::string(74, '=')).next_line();
    b.at(5, "Grand Total:").at(18, picture_text("@N6", total)).next_line();
    ok = report.print(b);
  }
  report.close();
}

void PTACT_LST() {
  // Copied out before anything else, because first_of clears the MASTER buffer that carries the
  // caller's choice.
  const std::string type = MASTER.rec().get_raw("MAS:ACCT_TYPE");
  KeptMaster kept;
  if (!start_target(std::string(kPrinterTarget))) return;
  DataFile& f = MASTER.file();
  RecordView m = MASTER.rec();
  bool more = first_of(false, type);
  const std::string date = picture_text("@D3", today());
  ReportLayout layout;
  layout.page_length = kListPageLength;
  // Date and type are captured by copy, as the header is built while MASTER moves through the
  // patients.
  layout.header = [date, type](const Report&) {
    Band b;
    b.at(5, "Current Patient List:").at(27, fit(date, 11)).at(62, "Acct Type:").at(73, type).next_line();
    Band h = heads();
    return Band::of(b.bytes() + h.bytes());
  };
  layout.footer = footer;
  Report report;
  if (!report.open(kPrinterTarget, std::move(layout))) return;
  int count = 0;
  bool ok = true;
  // A type without patients still prints its header and its total.
  if (!more) ok = report.print(Band());
  while (ok && more) {
    ok = report.print(detail(m));
    ++count;
    if (ok && printing_broken_off()) {
      report.close();
      return;
    }
    // The key keeps equal types together, so the first patient of another type ends the list.
    more = f.next() == 0 && m.get_raw("MAS:ACCT_TYPE") == type;
  }
  if (ok) report.print(group_total(type, count));
  report.close();
}

// Asks for a type, has it confirmed in the ACCT_TYPE list, prints it and asks again until Esc or
// Ctrl-Esc. The entry field stands between two hidden ones, which show the loop whether the user
// has moved back before it or on past it.
void GET_ACTTYPE() {
  Runtime& rt = runtime();
  // Bound to the entry field by bind_text, so it is declared ahead of the screen and kept at the
  // field's five characters.
  std::string type(5, ' ');
  ScreenSpec spec;
  spec.window = {6, 13, 13, 56, Frame::kDouble, {}, 15, 1};
  spec.help = util_help("PRNTHLP");
  spec.texts = {{6, 12, "Select Account Type to Print:"}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec entry;
  entry.row = 6;
  entry.col = 42;
  entry.picture = "@S5";
  entry.value = bind_text(type);
  // The order of these calls sets the field order: hidden, entry, hidden.
  const FieldId first = spec.add(hidden), type_field = spec.add(entry), last = spec.add(hidden);
  rt.set_last_key(0);
  EntryScreen scr(rt, spec);
  scr.open();
  scr.select(type_field);
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.accept();
    const int k = rt.last_key();
    // Ctrl-Esc leaves from whichever field is current, so it is tested before the fields are.
    if (scr.alerted() && k == key::kCtrlEsc) break;
    if (scr.field() == first) {
      if (k == key::kEsc) break;
    } else if (scr.field() == type_field) {
      // The typed type, confirmed (or another chosen) in the list.
      bool picked = pick_record(CLMTYPE.file(), CLMTYPE.decl(), "CLM:CLM_TYPE_KEY", "CLM:CLM_TYPE", type, ACCT_TYPE);
      // Leaving the list without a choice returns to the entry field, so an unconfirmed type never
      // gets printed.
      if (!picked) {
        scr.select(type_field);
        continue;
      }
      type = fit(CLMTYPE.rec().get_raw("CLM:CLM_TYPE"), 5);
      scr.show(type_field);
    } else if (scr.field() == last) {
      // PTACT_LST takes no argument and reads the type from the MASTER buffer.
      MASTER.rec().set_string("MAS:ACCT_TYPE", clip(type));
      PTACT_LST();
      type.assign(5, ' ');  // ready for the next type
      scr.show(type_field);
      scr.select(type_field);
    }
  }
  scr.close();
}

void PRNTMENU() {
  MenuSpec m;
  m.window = {6, 13, 13, 56, Frame::kDouble, {}, 15, 1};
  m.help = util_help("PRNTHLP");
  m.texts = {{2, 4, "You are about to print out a listing of all active"},
             {3, 4, "patients in the database. Be sure your printer is"},
             {4, 4, "on-line and has sufficient paper loaded."},
             {6, 4, "Do you want to print a listing of . . ."}};
  // PATLIST prints straight away, while GET_ACTTYPE asks for the type first. The item without a
  // procedure ends the menu.
  m.items = {{"All patients in the database?", 8, 10, PATLIST},
             {"Patients in a specific account category?", 10, 10, GET_ACTTYPE},
             {"Return to Main Menu", 12, 10, nullptr}};
  MenuScreen(runtime(), std::move(m)).run();
}

}  // namespace zano::utilities
