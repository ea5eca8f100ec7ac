// CLTR_MENU, CLTR_INFO, COL_BAL and C1LTR to C3LTR: the collection letters
// of the patient on the ledger by claim type.
#include "accounts/ledger.h"
#include "accounts/output_devices.h"
#include "accounts/zanotots.h"
#include "common/memory_files.h"
#include "common/output_device.h"
#include "common/help_topics.h"
#include "common/patient.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/values.h"

namespace zano::tots {

// Takes a patient from a new collection status to a printed letter. CLTR_MENU first opens
// CLTR_INFO, which asks for the status and has it stored in MASTER, and then offers three letters;
// each asks for the balance, runs its device procedure and prints. COLLECT_STATUS and
// COLLECT_BALANCE carry the answers between these steps. The input windows share run_pause_window,
// which returns true only when its last field is reached, so callers can tell a finished window
// from one left by Esc or Ctrl-Esc.
bool run_pause_window(PauseWindow& w, const std::function<void(EntryScreen&)>& each_pass,
                      const std::function<void(EntryScreen&, int field, int key)>& own) {
  Runtime& rt = runtime();
  EntryScreen scr(rt, w.spec);
  scr.open();
  bool done = false;
  for (;;) {
    if (each_pass) each_pass(scr);
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    scr.alert(key::kCtrlEnter);
    scr.accept();
    int k = rt.last_key();
    int f = scr.field();
    if (k == key::kCtrlEsc) break;
    // Ctrl-Enter accepts the whole window: the current entry is stored first, then the remaining
    // fields are completed.
    if (scr.alerted() && k == key::kCtrlEnter) {
      scr.update();
      scr.select();
      scr.select_all();
      continue;
    }
    if (f == w.first) {
      // Esc closes the window only from this first field; Ctrl-Esc, tested above, closes it from
      // any.
      if (k == key::kEsc) break;
    } else if (f == w.pause) {
      // Any other key beeps and keeps the window on the pause.
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt.beep();
        scr.select(w.pause);
      }
    } else if (f == w.last) {
      done = true;
      break;
    } else if (own) {
      // Fields other than the three markers come here. A caller whose fields are bound to
      // variables can pass nullptr.
      own(scr, f, k);
    }
  }
  scr.close();
  return done;
}

FieldSpec hidden_field() {
  FieldSpec h;
  h.kind = FieldKind::kHidden;
  return h;
}

FieldSpec pause_field(int row, int col, const char* prompt) {
  FieldSpec p;
  p.kind = FieldKind::kPause;
  p.row = row;
  p.col = col;
  p.prompt = prompt;
  return p;
}

namespace {

// MAS:COL_STATUS of the patient's record on file: held, read again at its
// place, still his, then written. A failure is told; nothing else changes.
void store_status(int32_t id, const std::string& status) {
  DataFile& mf = MASTER.file();
  mf.clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  if (mf.get_by_key(key_number("MAS:ID_KEY")) != 0) {
    notify_user("Patient not on file: collection status not stored");
    return;
  }
  // Remembers the place found by key, so that the same record can be held and read again.
  const uint32_t record = mf.record_number();
  if (int rc = hold_and_read(mf, record); rc != 0) {
    notify_user(std::string("Collection status not stored: ") + record_error_text(rc));
    return;
  }
  // Another station may have changed the file between the lookup and the hold, so the number is
  // compared before anything is written. The hold is given up on a mismatch.
  if (MASTER.rec().get_long("MAS:ID_NO") != id) {
    mf.release();
    notify_user("Patient record changed by another station: collection status not stored");
    return;
  }
  MASTER.rec().set_string("MAS:COL_STATUS", status);
  if (int rc = mf.put(); rc != 0) {
    // The record is still held when the write fails, so it is released before the message waits
    // for the user.
    mf.release();
    notify_user(std::string("Collection status not stored: ") + record_error_text(rc));
  }
}

void letter(int n, void (*device)()) {
  // The order counts: print_letter uses the balance COL_BAL asked for, and OUT_TARGET is read only
  // after the device procedure has run.
  COL_BAL();
  device();
  print_letter(n, clip(OUT_TARGET), SERVICE.file(), MASTER.file(), user_config(), COLLECT_BALANCE, today());
}

}  // namespace

void CLTR_INFO() {
  // Starts empty, not from the status on file, so the window shows only what is chosen now.
  COLLECT_STATUS.clear();
  const int32_t id = SERVICE.rec().get_long("SER:ID_NO");
  PauseWindow w;
  w.spec.window = {7, 16, 13, 50, Frame::kDouble, {}, 15, 4};
  w.spec.help = main_help("CINFOHLP");
  w.spec.texts = {{2, 18, "Collection Status"}, {4, 4, "ID No:"}, {5, 5, "Name:"},
                  {7, 4, "Enter New Collection Status:"}, {9, 5, "F1 HELP"}};
  w.first = w.spec.add(hidden_field());
  FieldSpec menu;
  menu.kind = FieldKind::kMenu;
  menu.row = 7;
  menu.col = 37;
  menu.items = {{"OK", 7, 37}, {"C1", 7, 40}, {"C2", 7, 43}, {"C3", 7, 46}};
  // The chosen item's text itself, such as C1, becomes the value of COLLECT_STATUS.
  menu.menu_binds_text = true;
  menu.value = bind_text(COLLECT_STATUS);
  w.spec.add(menu);
  w.pause = w.spec.add(pause_field(12, 7, "Press Enter to select collection letter"));
  w.last = w.spec.add(hidden_field());
  bool done = run_pause_window(
      w,
      [id](EntryScreen& scr) {
        Screen& s = scr.screen();
        RecordView m = MASTER.rec();
        s.text(4, 11, picture_text("@N_5", id));
        s.text(5, 11, fit(patient_name(m), 29));
        s.frame(8, 41, 3, 4, Frame::kSingle);
        s.text(9, 42, fit(COLLECT_STATUS, 2));
        // Changes only the buffer, on each pass. The file changes in store_status, which clears
        // the buffer and reads the record afresh.
        m.set_string("MAS:COL_STATUS", COLLECT_STATUS);
      },
      nullptr);
  // A window left early stores nothing and leaves FORM_ACTION alone.
  if (!done) return;
  store_status(id, COLLECT_STATUS);
  FORM_ACTION = form_action::kDone;
}

void COL_BAL() {
  // Each letter starts from 0, so an amount from an earlier letter is not carried over.
  COLLECT_BALANCE = 0;
  PauseWindow w;
  w.spec.window = {1, 1, 8, 70, Frame::kDouble, {}, 15, 4};
  w.spec.texts = {{3, 4, "Enter account balance to be specified in the collection letter."},
                  {4, 4, "This will generally be the same as the outstanding balance shown"},
                  {5, 4, "below, in the lower right hand corner of the ledger."}};
  w.first = w.spec.add(hidden_field());
  FieldSpec amount;
  amount.kind = FieldKind::kEntry;
  amount.row = 5;
  amount.col = 58;
  amount.picture = "@N-_8.2";
  // The amount is typed with decimals but held in cents: 125.50 becomes 12550.
  amount.value = bind_cents(COLLECT_BALANCE);
  w.spec.add(amount);
  w.pause = w.spec.add(pause_field(7, 24, "Press Enter to continue"));
  w.last = w.spec.add(hidden_field());
  if (run_pause_window(w, nullptr, nullptr)) FORM_ACTION = form_action::kDone;
}

void C1LTR() { letter(1, DEVICE_1); }
void C2LTR() { letter(2, DEVICE_2); }
void C3LTR() { letter(3, DEVICE_3); }

void CLTR_MENU() {
  MenuSpec m;
  m.window = {7, 16, 13, 50, Frame::kDouble, {}, 15, 1};
  m.help = main_help("CLTRHLP");
  m.texts = {{2, 12, "New Collection Status is:"}, {3, 12, "Select Collection Letter. . ."},
             {5, 46, "F1"}, {6, 45, "HELP"}};
  m.items = {{"C1: Letter No.1", 5, 15, C1LTR},
             {"C2: Letter No.2", 7, 15, C2LTR},
             {"C3: Letter No.3", 9, 15, C3LTR},
             {"Return to Ledger Display", 11, 15, nullptr}};
  // The status is asked for once, as the menu opens and before a letter can be picked.
  m.on_open = [](MenuScreen& ms) {
    ms.runtime().screen().frame(4, 44, 4, 6, Frame::kSingle);
    ms.runtime().screen().text(5, 46, "F1");
    ms.runtime().screen().text(6, 45, "HELP");
    {
      // CLTR_INFO sets FORM_ACTION to kDone when finished; the menu must not take that over as its
      // own result.
      SavedFormAction saved;
      CLTR_INFO();
    }
    // The menu stays however the status window was left.
    ms.runtime().set_last_key(0);
  };
  // Drawn on each pass, so the status chosen in CLTR_INFO appears in the menu's heading.
  m.on_pass = [](MenuScreen& ms) { ms.runtime().screen().text(2, 39, fit(COLLECT_STATUS, 2)); };
  MenuScreen(runtime(), std::move(m)).run();
}

}  // namespace zano::tots
