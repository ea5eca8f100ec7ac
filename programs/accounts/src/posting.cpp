// POST_IT, POST_CHG and LDGR_NOTE: credits and adjustments posted to one
// encounter from the posting ledger.
#include <memory>
#include <vector>

#include "accounts/ledger.h"
#include "accounts/zanotots.h"
#include "common/encounter_form.h"
#include "common/help_topics.h"
#include "common/patient.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/values.h"

namespace zano::tots {

// Posts receipts and adjustments to the encounter in the SERVICE buffer and brings the patient's
// balance up to date. POST_IT runs the form directly. POST_CHG first has the user copy the old
// amounts in ldgr_note, which keeps them in PRIOR_ROA and PRIOR_ADJ and clears them in the buffer,
// and then runs the same form with its second layout. While the form is open, the balance shown is
// worked out from LEDGER_BALANCE, so that global must be set beforehand; after the write,
// store_balance has the stored balance computed anew.
int64_t PRIOR_ROA = 0;
int64_t PRIOR_ADJ = 0;

// All amounts are in cents. The ledger balance already has the old amounts taken off, so they are
// added back before the new ones count: balance 10000, old receipt 3000 and new receipt 5000 give
// 10000 - 5000 + 3000 = 8000. Without the last term the old receipt would be deducted twice.
int64_t posting_balance(int64_t ledger_balance, int64_t roa, int64_t adj, int64_t prior_roa, int64_t prior_adj) {
  return ledger_balance - (roa + adj) + (prior_roa + prior_adj);
}

namespace {

constexpr const char* kMoney = "@N-10.2";

std::string money(int64_t cents) { return picture_text(kMoney, money_text(cents)); }

// Where each part of a posting form stands.
struct PostingLayout {
  // The two layouts below are filled by position, and nearly all members are plain integers. A
  // member added, removed or moved here must be matched at the same place in both lists, or the
  // later values slide into the wrong members without a compiler error.
  WindowSpec window;
  std::string_view help;
  int message_row, message_col;
  int id_row, id_col;  // "ID No:"; the number 7 further, the name 15 further (16 in POST_CHG)
  int name_col;
  int enc_row, enc_col, enc_value_col;
  int inv_col, inv_value_col;
  int claim_row, claim_col, claim_entry_col, claim_note_col;
  int place_row, place_col, place_menu_col, off_col, hos_col;
  int doctor_row, doctor_col, doctor_entry_col, doctor_note_col;
  int posting_row, posting_col, posting_entry_col;
  int balance_row, balance_col, balance_value_col;
  int charges_row, charges_col, charges_value_col;
  int received_row, received_col, received_entry_col;
  int adjusted_row, adjusted_col, adjusted_entry_col;
  int new_row, new_col, new_value_col;
  const char* new_label;
  int f1_row, f1_col, help_row, help_col;
  int pause_row, pause_col;
  const char* pause;
};

// Amounts stand in one column, with entries and figures alike at column 33; the prior amounts have
// no place here because a first posting has none.
const PostingLayout kPostIt{
    {4, 14, 20, 54, Frame::kDouble, {}, 15, 1}, main_help("POSTHLP"), 3, 13, 5, 6, 20, 6, 6, 14, 22, 36,
    7, 6, 18, 25, 8, 6, 21, 26, 30, 9, 6, 14, 21, 10, 6, 21, 12, 16, 33, 13, 13, 33, 14, 16, 33,
    15, 16, 33, 16, 15, 33, "New Acct Balance:", 18, 5, 19, 5, 19, 16, "Enter to accept; Esc to edit"};
// Balance and charges share row 12, and the receipts move down to rows 15 and 16. That leaves the
// right side of rows 14 and 15 for the prior amounts, which posting_form draws at fixed positions.
const PostingLayout kPostChg{
    {4, 11, 21, 70, Frame::kDouble, {}, 15, 1}, main_help("PSTCHLP"), 2, 21, 4, 14, 29, 5, 14, 22, 29, 43,
    6, 14, 26, 33, 7, 14, 29, 34, 38, 8, 14, 22, 29, 9, 14, 29, 12, 5, 22, 12, 37, 57, 15, 5, 22,
    16, 5, 22, 18, 21, 42, "New Account Balance:", 19, 5, 20, 4, 20, 19,
    "Press Enter to accept; Ctrl-Esc to abort"};

// An amount the field cannot hold is refused with a message, not cut.
bool amount_fits(RecordForm& f, FieldId id, DecimalLabel label) {
  // The text is converted into a local amount first, so the encounter's own field is untouched
  // until the amount is known to fit.
  int64_t cents = 0;
  Binding typed = bind_cents(cents);
  typed.set(clip(f.screen().field_text(id)));
  // A scratch record with the layout of the service file: storing the amount here answers whether
  // the field can hold it, without risking the real buffer.
  Record probe(kServiceFile);
  if (probe.set_money(label, cents)) {
    // The real buffer receives the amount at this point, after the trial has succeeded.
    f.screen().update(id);
    return true;
  }
  set_form_message("Amount beyond 99,999.99 refused");
  f.runtime().beep();
  return false;
}

// Runs after the encounter is written, so the balance is computed from records that include the
// new posting. The patient number is taken from the encounter, not from whatever the MASTER buffer
// happens to show.
void store_balance(RecordForm&) {
  RecordView s = SERVICE.rec();
  const int32_t id = s.get_long("SER:ID_NO");
  // The patient's record as it is on file now, found by his number.
  DataFile& mf = MASTER.file();
  // The look-up below reads into the MASTER buffer and would replace what the form has put there,
  // such as the balance just shown. The bytes are set aside and put back afterwards.
  std::vector<uint8_t> shown(mf.data(), mf.data() + mf.data_length());
  mf.clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  // Record number 0 stands for a patient not found. The number is taken before the bytes are
  // restored and passed on as it is, leaving the outcome to store_patient_balance.
  uint32_t master_record = mf.get_by_key(key_number("MAS:ID_KEY")) == 0 ? mf.record_number() : 0;
  // Restores the buffer bytes alone; the file stays positioned on the record just read.
  std::copy(shown.begin(), shown.end(), mf.data());
  BalanceResult r = store_patient_balance(mf, master_record, id, SERVICE.file(), SERVICE.file().record_number());
  // The encounter is already on file by now, so a balance that could not be stored is reported to
  // the user and the posting stands.
  if (r.outcome != BalanceStore::kWritten) notify_user(r.message);
}

// Builds and runs the form for both kinds of posting. The change flag decides the extra texts and
// whether prior amounts enter the sum, so it has to go with the matching layout. The opening bytes
// are passed through to the form.
void posting_form(const PostingLayout& p, bool change, std::vector<uint8_t> opening) {
  DataFile& sf = SERVICE.file();
  FormSpec fs;
  fs.file = &sf;
  fs.decl = &SERVICE.decl();
  fs.window = p.window;
  fs.help = p.help;
  fs.texts = {{p.id_row, p.id_col, "ID No:"},
              {p.enc_row, p.enc_col, "Enc No:"},
              {p.enc_row, p.inv_col, "Invoice Date:"},
              {p.claim_row, p.claim_col, "Claim Type:"},
              {p.claim_row, p.claim_note_col, "<F4> for Claim Type"},
              {p.place_row, p.place_col, "Place Service:"},
              {p.doctor_row, p.doctor_col, "Doctor:"},
              {p.doctor_row, p.doctor_note_col, "<F5> for Doctor"},
              {p.posting_row, p.posting_col, "Posting Date:"},
              {p.balance_row, p.balance_col, "Account Balance:"},
              {p.charges_row, p.charges_col, "Charges (this Enc):"},
              {p.received_row, p.received_col, "Amount Received:"},
              {p.adjusted_row, p.adjusted_col, "Amount Adjusted:"},
              {p.new_row, p.new_col, p.new_label},
              {p.f1_row, p.f1_col, "F1"},
              {p.help_row, p.help_col, "HELP"}};
  if (!change) {
    fs.texts.push_back({2, 9, "Post Credits & Adjustments to Account"});
  } else {
    fs.texts.push_back({13, 5, "(prior to this transaction)"});
    fs.texts.push_back({14, 41, "Prior ROA:"});
    fs.texts.push_back({15, 41, "Prior Adj:"});
  }
  fs.first_row = p.claim_row;
  fs.first_col = p.claim_entry_col;
  fs.message_row = p.message_row;
  fs.message_col = p.message_col;

  // The handles the rules take, known once the fields are declared.
  struct Ids {
    FieldId claim, doctor, posting, roa, adj;
  };
  // Shared because the rules are created before the handles exist: each add() below fills in one
  // member, and the rules look it up when they run.
  auto ids = std::make_shared<Ids>();
  // Claim type and doctor: picked with F4 and F5, never blank.
  auto not_blank = [ids](FieldId Ids::*id, TextLabel label, std::string_view why) {
    return [ids, id, label, why](RecordForm& f) {
      // Moves the typed text into the buffer before the test; otherwise the rule would judge the
      // previous value.
      f.screen().update((*ids).*id);
      if (!SERVICE.rec().get_string(label).empty()) return true;
      f.refuse(why);
      return false;
    };
  };
  FormField claim = form_field(sf, SERVICE.decl(), "SER:CLAIM_TYPE", p.claim_row, p.claim_entry_col, "@S5");
  claim.rule = not_blank(&Ids::claim, "SER:CLAIM_TYPE", "Claim type may not be blank");
  FormPick claim_pick;
  claim_pick.key = key::fn(4);
  claim_pick.file = &CLMTYPE.file();
  claim_pick.decl = &CLMTYPE.decl();
  claim_pick.key_label = "CLM:CLM_TYPE_KEY";
  claim_pick.seed = "CLM:CLM_TYPE";
  claim_pick.copies = {{"CLM:CLM_TYPE", "SER:CLAIM_TYPE"}};
  // Claim type has its own key, F4, and its own list; doctor below uses F5. Both copy one field of
  // the code record into the encounter.
  claim_pick.list = CLM_TBL;
  claim.picks = {claim_pick};
  ids->claim = fs.add(std::move(claim));

  FormField where;
  where.label = "SER:WHERE";
  where.field.kind = FieldKind::kMenu;
  where.field.row = p.place_row;
  where.field.col = p.place_menu_col;
  where.field.items = {{"OFF", p.place_row, p.off_col}, {"HOS", p.place_row, p.hos_col}};
  where.field.menu_binds_text = true;
  where.field.value = bind_field(sf, SERVICE.decl(), "SER:WHERE");
  fs.add(std::move(where));

  FormField doctor = form_field(sf, SERVICE.decl(), "SER:DOCTOR", p.doctor_row, p.doctor_entry_col, "@S5");
  doctor.rule = not_blank(&Ids::doctor, "SER:DOCTOR", "Doctor may not be blank");
  FormPick doctor_pick;
  doctor_pick.key = key::fn(5);
  doctor_pick.file = &DOCTOR.file();
  doctor_pick.decl = &DOCTOR.decl();
  doctor_pick.key_label = "DOC:DOC_KEY";
  doctor_pick.seed = "DOC:DOCTOR";
  doctor_pick.copies = {{"DOC:DOCTOR", "SER:DOCTOR"}};
  doctor_pick.list = MD_LIST;
  doctor.picks = {doctor_pick};
  ids->doctor = fs.add(std::move(doctor));

  // A posting date other than today is taken with a warning tone.
  FormField posting =
      form_field(sf, SERVICE.decl(), "SER:POSTING_DATE", p.posting_row, p.posting_entry_col, "@D1");
  posting.rule = [ids](RecordForm& f) {
    f.screen().update(ids->posting);
    if (SERVICE.rec().get_long("SER:POSTING_DATE") != today()) f.runtime().tone(125, 50);
    return true;
  };
  ids->posting = fs.add(std::move(posting));

  FormField roa = form_field(sf, SERVICE.decl(), "SER:ROA", p.received_row, p.received_entry_col, kMoney);
  roa.rule = [ids](RecordForm& f) { return amount_fits(f, ids->roa, "SER:ROA"); };
  ids->roa = fs.add(std::move(roa));
  FormField adj = form_field(sf, SERVICE.decl(), "SER:ADJ_OFF", p.adjusted_row, p.adjusted_entry_col, kMoney);
  adj.rule = [ids](RecordForm& f) { return amount_fits(f, ids->adj, "SER:ADJ_OFF"); };
  ids->adj = fs.add(std::move(adj));

  fs.pause_prompt = p.pause;
  fs.pause_row = p.pause_row;
  fs.pause_col = p.pause_col;
  fs.last_row = p.pause_row;
  fs.last_col = p.pause_col;
  fs.opening_record = std::move(opening);

  // Every pass: the figures, and the new balance into the MASTER buffer.
  fs.calculate = [&p, change](RecordForm& f) {
    Screen& s = f.runtime().screen();
    RecordView r = SERVICE.rec();
    RecordView m = MASTER.rec();
    if (p.message_row) {
      s.text(p.message_row, p.message_col - 1, "\x11");
      s.text(p.message_row, p.message_col + 30, "\x10");
    }
    s.text(p.id_row, p.id_col + 7, picture_text("@N_5", r.get_long("SER:ID_NO")));
    s.text(p.id_row, p.name_col, fit(patient_name(m), 29));
    s.text(p.enc_row, p.enc_value_col, picture_text("@N_6", r.get_long("SER:ENC_NO")));
    int32_t inv = r.get_long("SER:REPORT_DATE");
    // A date of 0 means no invoice yet and is drawn as eight blanks, which also wipes a date left
    // on the screen.
    s.text(p.enc_row, p.inv_value_col, inv == 0 ? std::string(8, ' ') : date_text(inv));
    s.text(p.balance_row, p.balance_value_col, money(LEDGER_BALANCE));
    int64_t bal_fwd = r.get_money("SER:BAL_FWD");
    // The forwarded balance is preferred; when it is 0 the held charges are shown. With 0
    // forwarded and 4500 held, the line reads 45.00.
    s.text(p.charges_row, p.charges_value_col, money(bal_fwd == 0 ? r.get_money("SER:HLD_CHG") : bal_fwd));
    // Starts from LEDGER_BALANCE on each pass and not from the last result, so repeated passes do
    // not deduct the same amounts again.
    int64_t balance = change ? posting_balance(LEDGER_BALANCE, r.get_money("SER:ROA"), r.get_money("SER:ADJ_OFF"),
                                               PRIOR_ROA, PRIOR_ADJ)
                             : posting_balance(LEDGER_BALANCE, r.get_money("SER:ROA"), r.get_money("SER:ADJ_OFF"));
    if (change) {
      s.text(14, 52, money(PRIOR_ROA));
      s.text(15, 52, money(PRIOR_ADJ));
    }
    s.text(p.new_row, p.new_value_col, money(balance));
    // What the buffer shows; the write stores the balance recomputed from SERVICE.DAT.
    (void)m.set_money("MAS:UNOFF_BAL", balance);
  };
  fs.after_write = store_balance;
  RecordForm(runtime(), std::move(fs)).run();
}

// The copies of the old amounts: true when both were typed as they stand and
// the window was completed (the amounts are then cleared in the buffer).
const char kCopyRefused[] = "The copy must be the amount shown beside it";

// Asks for the old amounts to be typed once more before they may be replaced. Only a completed
// window clears them in the buffer; nothing is written to the file here.
bool ldgr_note() {
  Runtime& rt = runtime();
  // Zeroed on entry, since the copies from an earlier posting would otherwise appear as already
  // typed.
  PRIOR_ROA = 0;
  PRIOR_ADJ = 0;
  RecordView s = SERVICE.rec();
  // Read before the window opens: they are both the figures displayed and the values the copies
  // are measured against.
  const int64_t roa = s.get_money("SER:ROA"), adj = s.get_money("SER:ADJ_OFF");
  ScreenSpec spec;
  spec.window = {4, 11, 21, 70, Frame::kDouble, {}, 15, 4};
  spec.texts = {{3, 15, "You are about to Post to an Encounter Form"},
                {4, 15, "that already has a ROA or Adjustment entry."},
                {6, 15, "Are you sure this is what you want to do?"},
                {8, 15, "If not, Press <Esc> to abort... Now!"},
                {12, 11, "To continue with posting, first type in a copy of"},
                {13, 11, "the old ROA or Adjustment; this will be saved in"},
                {14, 11, "a temporary memory file."},
                {16, 18, "ROA:"},
                {16, 23, money(roa)},
                {16, 35, "Memory copy:"},
                {17, 15, "Adjust:"},
                {17, 23, money(adj)},
                {17, 35, "Memory copy:"}};
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldId first = spec.add(hidden);
  FieldSpec copy;
  copy.kind = FieldKind::kEntry;
  copy.picture = kMoney;
  copy.row = 16;
  copy.col = 48;
  // Bound straight to the global, so the confirmed copy is exactly what posting_form later adds
  // back as the prior receipt. The same holds for the adjustment.
  copy.value = bind_cents(PRIOR_ROA);
  FieldId roa_copy = spec.add(copy);
  copy.row = 17;
  copy.value = bind_cents(PRIOR_ADJ);
  FieldId adj_copy = spec.add(copy);
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = 19;
  pause.col = 22;
  pause.prompt = "Press Enter to continue . . .";
  FieldId pause_id = spec.add(pause);
  FieldId last = spec.add(hidden);

  EntryScreen scr(rt, spec);
  scr.open();
  // Becomes true in one place, when the last hidden field is reached; the other ways out of the
  // loop count as an abort.
  bool done = false;
  for (;;) {
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.alert(key::kCtrlEnter);
    scr.accept();
    int k = rt.last_key();
    int f = scr.field();
    if (k == key::kCtrlEsc) break;
    if (scr.alerted() && k == key::kCtrlEnter) {
      // Ctrl-Enter does not finish the window by itself: the typed text is stored, the fields are
      // selected again, and the loop goes on, so the tests of the copies still apply.
      scr.update();
      scr.select();
      scr.select_all();
      continue;
    }
    if (f == first) {
      if (k == key::kEsc) break;
    } else if (f == roa_copy || f == adj_copy) {
      // Esc is stepping back, so the half-typed copy is not tested and no message appears.
      if (k == key::kEsc) continue;
      scr.update(f);
      int64_t& typed = f == roa_copy ? PRIOR_ROA : PRIOR_ADJ;
      // With a receipt of 2500 on the encounter, a copy of 2000 is refused and reset to 0, and
      // 2500 goes through. An amount of 0 needs a copy of 0.
      if (typed != (f == roa_copy ? roa : adj)) {
        // Only a copy of the amount on the encounter lets the posting go on.
        rt.beep();
        rt.screen().text(18, 15, kCopyRefused);
        typed = 0;
        scr.show(f);
        scr.select(f);
      } else {
        // Wipes an earlier refusal once the copy is right. sizeof counts the closing null
        // character of the array, hence the minus one; it would measure a pointer if the message
        // were declared as one.
        rt.screen().text(18, 15, std::string(sizeof kCopyRefused - 1, ' '));
      }
    } else if (f == pause_id) {
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt.beep();
        scr.select(pause_id);
      }
    } else if (f == last) {
      done = true;
      break;
    }
  }
  scr.close();
  // After an abort the encounter keeps its amounts in the buffer, though the two globals may hold
  // what had been typed so far.
  if (done) {
    // The new amounts start from 0, while the old ones live on in the two globals.
    s.set_money("SER:ROA", 0);
    s.set_money("SER:ADJ_OFF", 0);
  }
  return done;
}

}  // namespace

// For an encounter without earlier amounts: no prior sums are counted and no opening record is
// handed over.
void POST_IT() { posting_form(kPostIt, false, {}); }

// Runs the confirmation alone. FORM_ACTION changes only when it was completed, so a caller can
// tell an abort by finding its own value unchanged.
void LDGR_NOTE() {
  if (ldgr_note()) FORM_ACTION = form_action::kChange;
}

// Copy of the record, confirmation, form: this order matters, because the confirmation alters the
// buffer and the form needs both the old bytes and the cleared amounts.
void POST_CHG() {
  DataFile& sf = SERVICE.file();
  // The record as read: the form compares the file with it, not with the
  // amounts LDGR_NOTE clears.
  std::vector<uint8_t> opening(sf.data(), sf.data() + sf.data_length());
  if (!ldgr_note()) return;  // FORM_ACTION as on entry: nothing posted
  FORM_ACTION = form_action::kChange;
  posting_form(kPostChg, true, std::move(opening));
}

}  // namespace zano::tots
