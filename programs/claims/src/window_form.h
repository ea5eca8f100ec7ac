// The small windows of the claims program that edit values in place and
// write nothing (the supplement windows, CFG31, SEL_PROV, the notices): a
// hidden first field, the window's own fields, a pause field and a hidden
// last field. Ctrl-Esc returns at once; Ctrl-Enter takes every field and runs
// the edit-all pass; Esc on the first field returns; on the pause field
// Enter (Ctrl-Enter, the edit-all pass) goes on, any other key beeps; the
// last field sets FORM_ACTION to 0 and returns.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/labels.h"
#include "runtime/entry.h"
#include "runtime/runtime.h"

namespace zano::claims {

class WindowForm;

struct WindowFormSpec {
  ScreenSpec screen;  // window, texts, help; its fields come from add
  std::vector<FieldSpec> fields;
  // The next field's handle (0 for a display field, which has no number).
  FieldId add(FieldSpec f) {
    int numbered = 1;  // the hidden first field
    for (const FieldSpec& x : fields) numbered += x.kind != FieldKind::kDisplay;
    const bool counts = f.kind != FieldKind::kDisplay;
    fields.push_back(std::move(f));
    return {counts ? numbered + 1 : 0};
  }
  std::string pause_prompt = "Press Enter to continue";
  int pause_row = 1;
  int pause_col = 1;
  std::vector<int> keys;  // alerted besides Ctrl-Esc and Ctrl-Enter: go to on_key
  std::function<void(WindowForm&)> on_pass;                 // before each wait
  std::function<void(WindowForm&, int field, int key)> on_field;  // one of the own fields ended
  std::function<void(WindowForm&, int field, int key)> on_key;    // an alerted key
  // The pause field left with Enter: false keeps the window (the hook selects).
  std::function<bool(WindowForm&)> on_pause;
};

class WindowForm {
 public:
  WindowForm(Runtime& rt, WindowFormSpec spec);
  // Runs the window; true when it was completed through its last field.
  bool run();
  EntryScreen& screen() { return scr_; }
  Runtime& runtime() { return rt_; }
  FieldId first_field() const { return first_; }
  FieldId pause_field() const { return pause_; }
  void leave() { leaving_ = true; }

 private:
  static ScreenSpec build(WindowFormSpec& spec, FieldId& first, FieldId& pause, FieldId& last);
  Runtime& rt_;
  WindowFormSpec spec_;
  FieldId first_, pause_, last_;
  EntryScreen scr_;
  bool leaving_ = false;
};

// Field declarations on the SERVICE buffer.
FieldSpec service_entry(FieldLabel label, int row, int col, std::string_view picture);
FieldSpec service_date(FieldLabel label, int row, int col);  // mm/dd/yy over the number mmddyy
FieldSpec service_menu(FieldLabel label, int row, int col, std::vector<MenuItem> items);
FieldSpec display(int row, int col, std::function<std::string()> text, std::string_view picture);

}  // namespace zano::claims
