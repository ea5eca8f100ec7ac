// SEL_LDGR, PT_LDGR and SHO_LDGR: one patient's ledger on the list shape.
#include <memory>

#include "accounts/ledger.h"
#include "accounts/zanotots.h"
#include "common/help_topics.h"
#include "common/patient.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/records.h"
#include "runtime/values.h"

namespace zano::tots {

namespace {

// Shows one patient's SERVICE rows as a ledger, in three variants that share the function ledger.
// The kind chosen by the entry procedure settles texts, columns, patient picker and, for posting
// alone, the form. The list opens without rows; the hidden patient field runs a pick list, adds up
// the totals and fills the first page. Each pass then redraws totals and patient header, and an
// empty page leads back to the patient field. FORM_ACTION carries the picker's answer, and
// LEDGER_BALANCE takes the balance except in the by-type ledger.
enum class Ledger { kSelect, kPost, kByType };

// The columns of a ledger row; SHO_LDGR's differ and add the claim type.
struct RowColumns {
  // Screen columns, with invoice the leftmost: ledger_row subtracts it to find a part's offset in
  // the row text. A 0 leaves the part out, as type does in kIndividualColumns.
  int invoice, where, enc, marker, type, charges, payment, posting, roa, adjust;
};
constexpr RowColumns kIndividualColumns{3, 12, 16, 23, 0, 29, 39, 50, 59, 69};
// The values follow the member order, not the screen order: here enc at 11 stands left of where at
// 18.
constexpr RowColumns kByTypeColumns{2, 18, 11, 21, 27, 32, 42, 53, 61, 71};

constexpr const char* kMoney = "@N-10.2";

// A date of 0 means none; eight dots hold its place in the column.
std::string dots_or_date(int32_t d) { return d == 0 ? std::string("........") : date_text(d); }
std::string money(int64_t cents) { return picture_text(kMoney, money_text(cents)); }

// A row as one text from the first column on.
std::string ledger_row(const RecordView& s, const RowColumns& c, int width) {
  // Starts as blanks, so positions that no part covers stay spaces and the row has its full width.
  std::string row(size_t(width), ' ');
  // Writes t over the row at col. With kIndividualColumns enc is at 16 and invoice at 3, so the
  // number starts at index 13. Text that would pass the end of the row is cut, not wrapped.
  auto put = [&](int col, const std::string& t) {
    if (col == 0) return;
    for (size_t i = 0; i < t.size() && size_t(col - c.invoice) + i < row.size(); ++i)
      row[size_t(col - c.invoice) + i] = t[i];
  };
  put(c.invoice, dots_or_date(s.get_long("SER:REPORT_DATE")));
  put(c.where, s.get_raw("SER:WHERE"));
  put(c.enc, picture_text("@N_6", s.get_long("SER:ENC_NO")));
  put(c.marker, s.get_money("SER:BAL_FWD") != 0 ? "BalFwd" : "      ");
  put(c.type, s.get_raw("SER:CLAIM_TYPE"));
  put(c.charges, money(line_charges(s)));
  put(c.payment, money(s.get_money("SER:AMT_PAID")));
  put(c.posting, dots_or_date(s.get_long("SER:POSTING_DATE")));
  put(c.roa, money(s.get_money("SER:ROA")));
  put(c.adjust, money(s.get_money("SER:ADJ_OFF")));
  return row;
}

// PT_LDGR's Enter and Ins: the posting form the record calls for.
void posting_form() {
  if (FORM_ACTION == form_action::kDelete) {
    runtime().beep();  // postings are never deleted here
    return;
  }
  RecordView s = SERVICE.rec();
  // Only a change to a record that already has one of these two amounts goes to POST_CHG. An add
  // goes to POST_IT whatever the buffer holds.
  if (FORM_ACTION == form_action::kChange && (s.get_money("SER:ROA") != 0 || s.get_money("SER:ADJ_OFF") != 0))
    POST_CHG();
  else
    POST_IT();
}

// An empty status reads as OK; a stored one is fitted to the two columns the header has for it.
std::string status_text(const RecordView& m) {
  std::string c = m.get_string("MAS:COL_STATUS");
  return c.empty() ? std::string("OK") : fit(c, 2);
}

void ledger(Ledger kind) {
  struct State {
    int32_t patient = 0;
    LedgerTotals totals;
    LedgerTotals old;  // the row being posted to, before the form
  };
  // Shared because the callbacks below are separate lambdas: each holds the pointer, so they all
  // work on the same patient and totals.
  auto st = std::make_shared<State>();
  st->patient = SERVICE.rec().get_long("SER:ID_NO");
  const bool by_type = kind == Ledger::kByType;
  // The by-type ledger leaves LEDGER_BALANCE alone, here and in on_pass.
  if (kind != Ledger::kByType) LEDGER_BALANCE = 0;
  const RowColumns& cols = by_type ? kByTypeColumns : kIndividualColumns;

  ListSpec l;
  l.file = &SERVICE.file();
  l.decl = &SERVICE.decl();
  l.key = "SER:ID2_KEY";
  l.window = {1, 1, kScreenRows, kScreenCols, kind == Ledger::kSelect ? Frame::kDouble : Frame::kNone, {}, 15, 1};
  int totals_row = 22;
  switch (kind) {
    case Ledger::kSelect:
      l.texts = {{2, 3, "ID No:"},     {2, 24, "Name:"},        {2, 70, "Dr:"},
                 {4, 3, "InvDate Where Enc#         Charges    Payment  PstgDate      ROA     Adjust"},
                 {22, 4, "F3 to Print"}, {22, 21, "Totals:"},    {23, 4, "Esc to Exit"},
                 {24, 3, "C-Status:"},   {24, 36, "ACCOUNT BALANCE:"}};
      l.row = 6;
      l.rows = 15;
      break;
    case Ledger::kPost:
      l.help = main_help("PTLDGR");
      l.texts = {{1, 12, " ID_No: "},  {1, 27, " Patient Ldgr: "}, {1, 71, " Dr: "},   {3, 3, "InvDate"},
                 {3, 11, "Where"},     {3, 17, "Enc#"},            {3, 30, "Charges"}, {3, 41, "Payment"},
                 {3, 50, "PstgDate"},  {3, 64, "ROA"},             {3, 72, "Adjust"},
                 {22, 2, "<F1> Help  <F3> Print  "},               {23, 2, "<Enter> Post Enc Form  "},
                 {23, 51, " Account Balance: "},                   {24, 1, " <Ins> Post to New Form "},
                 {25, 2, "<Esc> Exit"}, {25, 30, "C-Status:"},     {25, 63, "memory: "}};
      l.row = 4;
      l.rows = 17;
      break;
    case Ledger::kByType:
      l.help = main_help("LDGRGRP");
      l.texts = {{1, 12, "ID_No:"}, {1, 58, "Type:"}, {1, 71, "Dr:"},
                 {2, 2, "Inv_Date Enc#   Where    Type   Charge   Payment   PstgDate    ROA     Adjust"},
                 {23, 2, "<F1> Help  <F4> Collection"}, {24, 2, "<F3> Print"}, {24, 14, "C-Status:"},
                 {24, 60, " Balance:  "}, {25, 2, "<Esc> Exit"}, {25, 36, "memory:"}};
      l.row = 4;
      l.rows = 18;
      totals_row = 23;
      break;
  }
  l.col = cols.invoice;
  // To the last column inside the frame (SHO_LDGR has none: to column 80).
  l.width = by_type ? 79 : 77;
  // Copied out because the row callback takes it by value, while l itself is moved into the list
  // screen at the end.
  const int width = l.width;
  l.columns = {text_column(cols.invoice, width, [cols, width](const RecordView& s) { return ledger_row(s, cols, width); })};
  // This field shows nothing. It is a stop where on_field can run the patient picker, and where
  // on_pass can send control back.
  FieldSpec patient_field;
  patient_field.kind = FieldKind::kHidden;
  patient_field.row = 2;
  patient_field.col = 10;
  const FieldId patient = l.add_field(patient_field);
  // No patient is chosen yet when the list opens, so reading waits until on_field has one.
  l.fill_on_open = false;
  // The range sets the patient in the record that reading starts from, and in_range marks where
  // his rows end. Both read st->patient when called, so a new pick needs no new spec.
  l.range = [st](RecordView& s) { s.set_long("SER:ID_NO", st->patient); };
  l.in_range = [st](const RecordView& s) { return s.get_long("SER:ID_NO") == st->patient; };

  if (kind == Ledger::kPost) {
    l.form = posting_form;
    ListNumbering nb;
    nb.key = "SER:ENC_KEY";
    nb.number_field = "SER:ENC_NO";
    // A new record gets the ledger's patient before the form opens; without it the row would fall
    // outside in_range.
    nb.before_form = [st](RecordView& s) { s.set_long("SER:ID_NO", st->patient); };
    l.numbering = nb;
    l.before_form = [st](ListScreen& ls, int16_t action) {
      // For an add this stays zero, so after_form takes nothing off. For a change the amounts must
      // be caught now, before the form alters the buffer.
      st->old = {};
      if (action == form_action::kChange) st->old.add(ls.buffer());
    };
    l.after_form = [st](ListScreen& ls, int16_t, bool written) {
      if (!written) return;
      // The old amounts off the totals, the written ones on: each posting counts once.
      st->totals.charges -= st->old.charges;
      st->totals.payments -= st->old.payments;
      st->totals.roa -= st->old.roa;
      st->totals.adjustments -= st->old.adjustments;
      // With charges of 200.00 and a row changed from 50.00 to 60.00, the total goes to 150.00 and
      // then 210.00, without reading the ledger again.
      st->totals.add(ls.buffer());
    };
  }
  l.keys = {key::fn(3)};
  if (by_type) l.keys.push_back(key::fn(4));
  l.on_key = [kind](ListScreen& ls, int k, int field) {
    // Brings the highlighted row into the SERVICE buffer for the procedures below. The result is
    // ignored, so they run even when the read fails.
    if (field == ls.point_field()) (void)ls.read_highlighted();
    {
      // The windows behind CLTR_MENU set FORM_ACTION themselves. The block confines the saved
      // value to these calls, ending before the page is shown again.
      SavedFormAction saved;
      if (k == key::fn(4))
        CLTR_MENU();
      else if (kind == Ledger::kByType)
        PRNT_LGR_TYP();
      else
        PRNT_LDGR();
    }
    ls.same_page();
  };

  l.on_pass = [st, kind, patient, totals_row, cols](ListScreen& ls) {
    Screen& s = ls.runtime().screen();
    // CLTR_INFO takes its patient from this buffer, so the number is put back on each pass.
    SERVICE.rec().set_long("SER:ID_NO", st->patient);
    const LedgerTotals& t = st->totals;
    s.text(totals_row, cols.charges, money(t.charges));
    s.text(totals_row, cols.payment, money(t.payments));
    s.text(totals_row, cols.roa, money(t.roa));
    s.text(totals_row, cols.adjust, money(t.adjustments));
    // The patient's MASTER record, blank when there is none.
    DataFile& mf = MASTER.file();
    mf.clear();
    // A view on the buffer, not a copy: it is taken before the lookup and shows what the lookup
    // brings.
    RecordView m = MASTER.rec();
    m.set_long("MAS:ID_NO", st->patient);
    if (mf.get_by_key(key_number("MAS:ID_KEY")) != 0) mf.clear();
    const std::string number = picture_text("@N_5", st->patient);
    const std::string name = fit(patient_name(m), 29);
    const std::string dob = fit(m.get_long("MAS:DOB") == 0 ? std::string() : date_text(m.get_long("MAS:DOB")), 8);
    const std::string doctor = m.get_raw("MAS:DOCTOR");
    const std::string balance = money(t.balance());
    const std::string memory = available_memory_text();
    switch (kind) {
      case Ledger::kSelect:
        s.text(1, 29, "\x11 PATIENT LEDGER RECORD \x10");
        s.text(2, 10, number);
        s.text(2, 30, name);
        s.text(2, 74, doctor);
        s.text(24, 13, status_text(m));
        s.text(24, 53, balance);
        break;
      case Ledger::kPost:
        s.frame(2, 1, 20, 80, Frame::kSingle);
        s.text(1, 2, dob);
        s.text(1, 20, number);
        s.text(1, 41, name);
        s.text(1, 75, doctor);
        s.text(23, 69, balance);
        s.text(25, 40, status_text(m));
        s.text(25, 71, memory);
        break;
      case Ledger::kByType:
        s.text(1, 2, dob);
        s.text(1, 18, number);
        s.text(1, 26, name);
        s.text(1, 63, m.get_raw("MAS:ACCT_TYPE"));
        s.text(1, 74, doctor);
        s.text(24, 24, status_text(m));
        s.text(24, 71, balance);
        s.text(25, 44, memory);
        break;
    }
    // Set on every pass, so it follows the totals after a posting.
    if (kind != Ledger::kByType) LEDGER_BALANCE = t.balance();
    // An empty ledger: nothing to show or post to; the patient is asked for again.
    if (ls.screen().next_field() == ls.point_field() && ls.page().empty()) {
      if (kind == Ledger::kPost) ls.runtime().tone(16, 50);
      // The page is read once more before the ledger is taken as empty; only if that also finds
      // nothing are the records turned off.
      ls.fill_first_page();
      if (ls.page().empty()) {
        ls.set_records(false);
        ls.screen().select(patient);
      }
    }
  };

  l.on_field = [st, kind, patient](ListScreen& ls, int field, int) {
    if (field != patient) return;
    DataFile& mf = MASTER.file();
    mf.clear();
    MASTER.rec().set_long("MAS:ID_NO", st->patient);
    (void)mf.get_by_key(key_number("MAS:ID_KEY"));
    int16_t saved = FORM_ACTION;
    // FORM_ACTION works both ways: kPick asks the list for a choice, and kDone afterwards says one
    // was made. The earlier value is put back on both paths.
    FORM_ACTION = form_action::kPick;
    if (kind == Ledger::kByType)
      ALPHA_LED();
    else
      ENTER_ID();
    if (FORM_ACTION != form_action::kDone) {
      // No patient chosen (Esc, or a list with nobody to choose): the ledger ends.
      FORM_ACTION = saved;
      ls.leave();
      return;
    }
    FORM_ACTION = saved;
    // The chosen patient is the record the pick list left in the MASTER buffer.
    st->patient = MASTER.rec().get_long("MAS:ID_NO");
    // A read error is told, but the ledger still opens with the totals the call left.
    if (int rc = ledger_totals(SERVICE.file(), st->patient, &st->totals); rc != 0)
      notify_user(std::string("Ledger not read to its end: ") + record_error_text(rc));
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ID_NO", st->patient);
    // An earlier empty ledger may have turned the records off, so they are turned on before the
    // page is filled.
    ls.set_records(true);
    ls.fill_first_page();
  };
  ListScreen(runtime(), std::move(l)).run();
}

}  // namespace

void SEL_LDGR() { ledger(Ledger::kSelect); }
void PT_LDGR() { ledger(Ledger::kPost); }
void SHO_LDGR() { ledger(Ledger::kByType); }

}  // namespace zano::tots
