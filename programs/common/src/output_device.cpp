// The output device window and the disk names of its instances.
#include "common/output_device.h"

#include <utility>

#include "common/form_action.h"
#include "runtime/entry.h"
#include "runtime/keys.h"

namespace zano {

// Shared by every run of the window. OUT_DEVICE holds the chosen menu text and is not reset here,
// so an earlier choice carries over. OUT_TARGET follows it and is set again on each pass.
std::string OUT_DEVICE;
std::string OUT_TARGET;

namespace {
std::string cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}
std::string clip(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}
}  // namespace

// Makes text fit for a file name: trailing blanks go first, so that padding does not turn into
// underscores, then letters become upper case and whatever is not A-Z or 0-9 becomes an
// underscore. "O'Brien  " gives "O_BRIEN".
std::string safe_name_part(std::string_view text) {
  std::string out = clip(text);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 32);
    bool keep = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    c = keep ? char(u) : '_';
  }
  return out;
}

// The cut comes before the cleaning, so blanks at the end of the cut part are dropped and the
// result can be shorter than count. "De Boer" with count 3 gives "DE".
std::string last_name_letters(std::string_view last_name, size_t count) {
  return safe_name_part(last_name.substr(0, std::min(count, last_name.size())));
}

std::string patient_number_text(int64_t id) { return safe_name_part(std::to_string(id)); }

std::string ledger_statement_name(int64_t id, std::string_view last_name) {
  return "LEDGER\\" + patient_number_text(id) + last_name_letters(last_name) + ".STM";
}

// Letter 2 for patient 123 gives LEDGER\C2_123.CLT.
std::string ledger_letter_name(int letter, int64_t id) {
  return "LEDGER\\C" + std::to_string(letter) + "_" + patient_number_text(id) + ".CLT";
}

WindowSpec output_device_window(int row, int col) {
  WindowSpec w;
  w.row = row;
  w.col = col;
  w.height = 8;
  w.width = 50;
  w.frame = Frame::kSingle;
  return w;
}

// Any choice other than PRINTER, an empty one included, counts as disk. The disk name is cut to
// kOutTargetLength, and without a disk_name function the target is empty.
std::string output_target(const OutputDeviceSpec& spec) {
  if (clip(OUT_DEVICE) == "PRINTER") return std::string(kPrinterTarget);
  return spec.disk_name ? cut(spec.disk_name(), kOutTargetLength) : std::string();
}

// Returns true when the user gets past the pause to the last hidden field, and only then sets
// FORM_ACTION to kDone. Esc on the first field or Ctrl-Esc returns false, with OUT_DEVICE and
// OUT_TARGET keeping what the window last gave them.
bool run_output_device(Runtime& rt, const OutputDeviceSpec& spec) {
  // The target field is bound to this local, so it has to outlive the EntryScreen declared further
  // down.
  std::string shown;
  ScreenSpec s;
  s.window = spec.window;
  s.texts = {{spec.title.row, spec.title.col, spec.title.text},
             {spec.prompt.row, spec.prompt.col, spec.prompt.text},
             {spec.routed.row, spec.routed.col, spec.routed.text}};

  FieldSpec first;
  first.kind = FieldKind::kHidden;
  first.row = spec.prompt.row;
  first.col = spec.prompt.col;
  FieldSpec menu;
  menu.kind = FieldKind::kMenu;
  menu.row = spec.prompt.row;
  menu.col = spec.printer_col;
  menu.items = {{"PRINTER", spec.prompt.row, spec.printer_col}, {"DISK", spec.prompt.row, spec.disk_col}};
  // Makes the menu store the item's text rather than its number, which is what output_target
  // compares with.
  menu.menu_binds_text = true;
  menu.value = bind_text(OUT_DEVICE);
  FieldSpec target;
  target.kind = FieldKind::kDisplay;
  target.row = spec.target_row;
  target.col = spec.target_col;
  target.picture = "@S" + std::to_string(spec.target_width);
  target.value = bind_text(shown);
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = spec.pause.row;
  pause.col = spec.pause.col;
  pause.prompt = spec.pause.text;
  FieldSpec last;
  last.kind = FieldKind::kHidden;
  last.row = spec.pause.row;
  last.col = spec.pause.col;
  // The order of adding is the order of the fields: first, menu, target, pause, last. The display
  // field's id is not needed, as the loop never tests for it.
  const FieldId first_field = s.add(first), menu_field = s.add(menu);
  s.add(target);
  const FieldId pause_field = s.add(pause), last_field = s.add(last);

  EntryScreen scr(rt, std::move(s));
  scr.open();
  rt.screen().hline(spec.rule_row, 2, spec.window.width - 2);
  rt.screen().hide_cursor();
  scr.alert(key::kCtrlEsc);
  scr.alert(key::kCtrlEnter);
  bool completed = false;
  for (;;) {
    // Worked out anew on every pass, so a change from PRINTER to DISK shows its file name before
    // the next key is awaited.
    shown = output_target(spec);
    OUT_TARGET = shown;
    scr.show_displays();
    scr.accept();
    int k = scr.last_key();
    if (scr.alerted() && k == key::kCtrlEsc) break;
    if (scr.alerted() && k == key::kCtrlEnter) {
      scr.update();
      scr.select();
      scr.select_all();
      continue;
    }
    int f = scr.field();
    if (f == first_field) {
      if (k == key::kEsc) break;
    } else if (f == menu_field) {
      // the choice is in OUT_DEVICE; the next pass shows its target
    } else if (f == pause_field) {
      // The edit-all key counts as consent too, so a Ctrl-Enter run through the fields is not held
      // up at the pause.
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt.beep();
        scr.select(pause_field);
      }
    } else if (f == last_field) {
      FORM_ACTION = form_action::kDone;
      completed = true;
      break;
    }
  }
  scr.close();
  return completed;
}

OutputDeviceSpec output_spec(std::function<int64_t()> patient_id,
                             std::function<std::string()> last_name) {
  OutputDeviceSpec s;
  s.name = "OUTPUT";
  s.window = output_device_window();
  s.pause = {7, 11, "Press Enter to Print Statement"};
  // The functions are called each time a name is needed, not when the spec is built, so the name
  // follows the patient current at that moment.
  s.disk_name = [patient_id = std::move(patient_id), last_name = std::move(last_name)] {
    return ledger_statement_name(patient_id(), last_name());
  };
  return s;
}

OutputDeviceSpec device_spec(int letter, std::function<int64_t()> patient_id) {
  OutputDeviceSpec s;
  s.name = "DEVICE_" + std::to_string(letter);
  s.window = output_device_window(1, 16);
  s.pause = {7, 13, "Press Enter to Print Letter"};
  s.disk_name = [letter, patient_id = std::move(patient_id)] {
    return ledger_letter_name(letter, patient_id());
  };
  return s;
}

}  // namespace zano
