/*
 * Runs a small window as a loop of passes over one entry screen. Each pass lets on_pass refresh
 * the data, shows the displays, sets the alerted keys and waits; the key and field that ended the
 * wait then decide which hook runs and whether the loop goes on. The field builders at the end
 * bind entries and menus straight to the SERVICE record, so the loop itself copies no values and
 * writes no file.
 */
#include "window_form.h"

#include "claims/zanosur.h"
#include "common/form_action.h"
#include "runtime/keys.h"

namespace zano::claims {

namespace {
FieldSpec hidden(int row, int col) {
  FieldSpec f;
  f.kind = FieldKind::kHidden;
  f.row = row;
  f.col = col;
  return f;
}
bool accepts(int k) { return k == key::kEnter || k == key::kCtrlEnter || k == key::kEditAll; }
}  // namespace

ScreenSpec WindowForm::build(WindowFormSpec& spec, FieldId& first, FieldId& pause, FieldId& last) {
  ScreenSpec s = spec.screen;
  s.fields.clear();
  first = s.add(hidden(spec.pause_row, spec.pause_col));
  for (const FieldSpec& f : spec.fields) s.add(f);
  FieldSpec p;
  p.kind = FieldKind::kPause;
  p.row = spec.pause_row;
  p.col = spec.pause_col;
  p.prompt = spec.pause_prompt;
  pause = s.add(p);
  last = s.add(hidden(spec.pause_row, spec.pause_col));
  return s;
}

// build fills first_, pause_ and last_ while scr_ is being constructed, so these three must stay
// declared before scr_ in the class.
WindowForm::WindowForm(Runtime& rt, WindowFormSpec spec)
    : rt_(rt), spec_(std::move(spec)), scr_(rt, build(spec_, first_, pause_, last_)) {}

bool WindowForm::run() {
  rt_.set_last_key(0);
  leaving_ = false;
  scr_.open();
  rt_.screen().hide_cursor();
  scr_.show();
  bool completed = false;
  while (!leaving_) {
    if (spec_.on_pass) spec_.on_pass(*this);
    if (leaving_) break;
    scr_.show_displays();
    scr_.clear_alerts();
    scr_.alert(key::kCtrlEsc);
    scr_.alert(key::kCtrlEnter);
    for (int k : spec_.keys) scr_.alert(k);
    scr_.accept();
    const int k = rt_.last_key();
    const int f = scr_.field();
    if (scr_.alerted() && k == key::kCtrlEsc) break;
    if (scr_.alerted() && k == key::kCtrlEnter) {
      scr_.update();
      scr_.select();
      scr_.select_all();
      continue;
    }
    if (scr_.alerted()) {
      // The field is selected again before on_key, so the operator stays there unless the hook
      // selects another.
      scr_.select(f);
      if (spec_.on_key) spec_.on_key(*this, f, k);
      continue;
    }
    // The tests rely on the order in which build adds the fields: first_, the window's own,
    // pause_, last_.
    if (f == first_) {
      if (k == key::kEsc) break;
    } else if (f < pause_) {
      if (spec_.on_field) spec_.on_field(*this, f, k);
    } else if (f == pause_) {
      if (!accepts(k)) {
        rt_.beep();
        scr_.select(pause_);
      } else if (spec_.on_pause && !spec_.on_pause(*this)) {
        continue;
      }
    } else if (f == last_) {
      if (k == key::kEsc) {
        scr_.select(pause_);
        continue;
      }
      FORM_ACTION = form_action::kDone;
      completed = true;
      break;
    }
  }
  scr_.close();
  return completed;
}

FieldSpec service_entry(FieldLabel label, int row, int col, std::string_view picture) {
  FieldSpec f;
  f.kind = FieldKind::kEntry;
  f.row = row;
  f.col = col;
  f.picture = std::string(picture);
  f.value = bind_field(SERVICE.file(), SERVICE.decl(), label);
  return f;
}

FieldSpec service_date(FieldLabel label, int row, int col) {
  return service_entry(label, row, col, "@P##/##/##PB");
}

FieldSpec service_menu(FieldLabel label, int row, int col, std::vector<MenuItem> items) {
  FieldSpec f;
  f.kind = FieldKind::kMenu;
  f.row = row;
  f.col = col;
  // A row of 0 means not given; an item with its own row keeps it.
  for (MenuItem& i : items) {
    if (i.row == 0) i.row = row;
  }
  f.items = std::move(items);
  f.menu_binds_text = true;
  f.value = bind_field(SERVICE.file(), SERVICE.decl(), label);
  return f;
}

FieldSpec display(int row, int col, std::function<std::string()> text, std::string_view picture) {
  FieldSpec f;
  f.kind = FieldKind::kDisplay;
  f.row = row;
  f.col = col;
  f.picture = std::string(picture);
  f.value.get = std::move(text);
  f.value.set = [](std::string_view) {};
  return f;
}

}  // namespace zano::claims
