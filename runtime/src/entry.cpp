/*
 * Runs a form of input fields in a window, one completed field per call of accept(). The
 * constructor turns the field specs into states. show_state() reads the bound variables into them,
 * draw_field() paints them, and update_state() writes typed values back. accept() takes the field
 * in next_ and hands it to the edit loop for its kind, which ends through complete(), back() or an
 * alert key. edit_all_ makes accept() pass fields without reading keys. Typed text lives in the
 * state, apart from the variable, until a field completes or update() is called.
 */
#include "runtime/entry.h"

#include <algorithm>
#include <cctype>

#include "field_picture.h"
#include "runtime/keys.h"
#include "runtime/values.h"

namespace zano {

// Working data of one field. While text equals shown the field counts as untouched, and neither
// refusal() nor update_state() acts on an entry. The editing keys keep the length of text: what an
// insertion adds is popped off the end, and what an erasure takes is made up with a blank.
struct EntryScreen::FieldState {
  FieldSpec spec;
  // Counts from 1 over the fields that are not displays; a display keeps 0. The specs entry,
  // display, menu get 1, 0, 2.
  int number = 0;
  FieldPicture pic;
  int width = 0;
  std::string text;   // what the field shows now
  std::string shown;  // what show() last put there from the variable
  int cursor = 0;     // entry: cell; text box: line * width + column
  int scroll = 0;     // entry shown in fewer cells: the first character shown
  int choice = 0;     // menu: the chosen item, 0 none
  int highlight = 1;  // menu: the highlighted item
  int point = 1;      // point bar: the highlighted row
  // Not empty only while the bar is painted, so draw_field() can tell whether there is anything to
  // restore.
  std::vector<uint8_t> under;  // point bar: attributes under the bar
  bool fresh = true;  // no key typed since the field was entered
};

namespace {

// The kinds whose cursor starts behind the last character in edit_entry(); string and pattern
// fields start at the front.
bool is_numeric_kind(FieldPicture::Kind k) {
  return k == FieldPicture::kNumber || k == FieldPicture::kScientific ||
         k == FieldPicture::kDate || k == FieldPicture::kTime;
}

}  // namespace

EntryScreen::EntryScreen(Runtime& rt, ScreenSpec spec) : rt_(rt), spec_(std::move(spec)) {
  for (auto& fs : spec_.fields) {
    auto st = std::make_unique<FieldState>();
    st->spec = fs;
    switch (fs.kind) {
      case FieldKind::kEntry:
      case FieldKind::kDisplay: {
        // Without a picture the field becomes a string as wide as the spec says, at least one
        // cell: width 12 gives "@S12", width 0 gives "@S1". A picture that does not compile falls
        // back to the same form.
        std::string pic = fs.picture.empty() ? "@S" + std::to_string(std::max(fs.width, 1)) : fs.picture;
        if (!st->pic.compile(pic)) st->pic.compile("@S" + std::to_string(std::max(fs.width, 1)));
        st->width = st->pic.width();
        st->text.assign(size_t(st->width), ' ');
        break;
      }
      case FieldKind::kTextBox:
        if (st->spec.height <= 0) st->spec.height = 4;
        if (st->spec.width <= 0) st->spec.width = 50;
        st->width = st->spec.width;
        st->text.assign(size_t(st->spec.height * st->spec.width), ' ');
        break;
      case FieldKind::kPointBar:
        if (st->spec.height <= 0) st->spec.height = 1;
        if (st->spec.width <= 0) st->spec.width = 1;
        st->width = st->spec.width;
        break;
      default:
        break;
    }
    // Equal from the start, so a field that was never shown or typed into does not overwrite its
    // variable.
    st->shown = st->text;
    if (fs.kind != FieldKind::kDisplay) {
      // The state is pushed further down, so the present size of states_ is the index it will get.
      order_.push_back(int(states_.size()));
      st->number = int(order_.size());
    }
    states_.push_back(std::move(st));
  }
}

EntryScreen::~EntryScreen() { close(); }

// Does not check the number: it must be from 1 to field_count(). The public methods that take a
// number from outside test it first, apart from spec_of().
EntryScreen::FieldState& EntryScreen::state(int number) { return *states_[size_t(order_[size_t(number - 1)])]; }
const EntryScreen::FieldState& EntryScreen::state(int number) const {
  return *states_[size_t(order_[size_t(number - 1)])];
}

// A second call while open changes nothing. Opening again after close() reloads the bound
// variables and starts at field 1, with no pass running.
void EntryScreen::open() {
  if (open_) return;
  Screen& s = rt_.screen();
  s.open_window(spec_.window);
  s.hide_cursor();
  for (const auto& t : spec_.texts) s.text(t.row, t.col, t.text, t.attr);
  // Must be set before show(), since draw_field() paints nothing while the screen is closed.
  open_ = true;
  show();
  next_ = 1;
  field_ = 0;
  edit_all_ = false;
}

void EntryScreen::close() {
  if (!open_) return;
  rt_.screen().close_window();
  open_ = false;
}

// ---- showing and taking values ------------------------------------------

void EntryScreen::draw_field(FieldState& f, bool editing) {
  // States may change while the window is closed, for example through set_choice(); they are
  // painted by the show() inside open().
  if (!open_) return;
  Screen& s = rt_.screen();
  const FieldSpec& sp = f.spec;
  int normal = sp.attr;
  // A negative select_attr means none was given: the highlight is then the field's own colour
  // reversed, or the screen's current colour when the field has none either.
  uint8_t sel = sp.select_attr >= 0 ? uint8_t(sp.select_attr)
                                    : reverse_attr(sp.attr >= 0 ? uint8_t(sp.attr) : s.colour());
  switch (sp.kind) {
    case FieldKind::kEntry:
    case FieldKind::kDisplay: {
      std::string text = f.text;
      if (sp.masked) {
        // Stars reach up to the last character that is not a blank, so blanks between typed
        // characters are masked too: "ab c  " is shown as "****  ".
        const size_t typed = f.text.find_last_not_of(' ') + 1;  // npos + 1 == 0
        std::string shown(f.text.size(), ' ');
        std::fill_n(shown.begin(), std::min(typed, shown.size()), '*');
        text = std::move(shown);
      }
      // A string field may be shown in fewer cells than it holds: it scrolls
      // to keep the cursor in view while edited, and shows its start otherwise.
      const int cells = f.pic.kind() == FieldPicture::kString && sp.width > 0 && !sp.picture.empty()
                            ? std::min(sp.width, f.width)
                            : f.width;
      if (!editing) f.scroll = 0;
      if (cells < f.width) {
        f.scroll = std::clamp(f.scroll, std::max(f.cursor - cells + 1, 0), std::min(f.cursor, f.width - cells));
        s.text(sp.row, sp.col, std::string_view(text).substr(size_t(f.scroll), size_t(cells)),
               editing ? sel : normal);
      } else {
        s.text(sp.row, sp.col, text, editing ? sel : normal);
      }
      break;
    }
    case FieldKind::kTextBox:
      // The text box is one string without line ends; row r starts at r * width, so with width 50
      // the third row starts at 100.
      for (int r = 0; r < sp.height; ++r)
        s.text(sp.row + r, sp.col, std::string_view(f.text).substr(size_t(r * sp.width), size_t(sp.width)),
               editing ? sel : normal);
      break;
    case FieldKind::kMenu:
      for (size_t i = 0; i < sp.items.size(); ++i) {
        // Items count from 1, so a choice of 0 lights none of them.
        const MenuItem& it = sp.items[i];
        // While edited the moving highlight; else the chosen item.
        bool lit = int(i) + 1 == (editing ? f.highlight : f.choice);
        s.text(it.row, it.col, it.text, lit ? sel : normal);
      }
      break;
    case FieldKind::kPause:
      if (!sp.prompt.empty()) s.text(sp.row, sp.col, sp.prompt, normal);
      break;
    case FieldKind::kPointBar: {
      int row = sp.row + f.point - 1;
      if (editing) {
        // Saves the colours before painting over them. Each editing draw needs a plain draw after
        // it, with the same point: a second editing draw would save the bar's own colour, and a
        // changed point would restore the wrong row.
        f.under.clear();
        for (int c = 0; c < sp.width; ++c)
          f.under.push_back(s.attr_at(s.window_row() + row - 1, s.window_col() + sp.col + c - 1));
        s.paint(row, sp.col, sp.width, sel);
      } else if (!f.under.empty()) {
        // Cell by cell, because each may have had a colour of its own.
        for (int c = 0; c < int(f.under.size()); ++c) s.paint(row, sp.col + c, 1, f.under[size_t(c)]);
        f.under.clear();
      }
      break;
    }
    case FieldKind::kHidden:
      break;
  }
}

// Loads the variable into the state and paints it, which drops typing not yet stored. A field
// without a variable keeps its text, but that text now counts as untouched.
void EntryScreen::show_state(FieldState& f) {
  const FieldSpec& sp = f.spec;
  switch (sp.kind) {
    case FieldKind::kEntry:
    case FieldKind::kDisplay:
      if (sp.value) f.text = f.pic.format(sp.value.get());
      f.shown = f.text;
      break;
    case FieldKind::kTextBox:
      if (sp.value) f.text = pad(sp.value.get(), size_t(sp.height * sp.width));
      f.shown = f.text;
      break;
    case FieldKind::kMenu:
      if (sp.value) {
        std::string v = sp.value.get();
        f.choice = 0;
        // An empty variable chooses nothing, even when the menu has a blank item. The search does
        // not stop at a match, so of two items with equal text the later one is chosen.
        if (sp.menu_binds_text) {
          for (size_t i = 0; i < sp.items.size(); ++i)
            if (clip(sp.items[i].text) == clip(v) && !clip(v).empty()) f.choice = int(i) + 1;
        } else {
          // Text that is not a number gives 0 and so no choice; so does "3" in a menu of two
          // items.
          int n = std::atoi(v.c_str());
          if (n >= 1 && n <= int(sp.items.size())) f.choice = n;
        }
      }
      f.highlight = f.choice > 0 ? f.choice : 1;
      break;
    default:
      break;
  }
  draw_field(f, false);
}

// Stores what was typed or chosen. A field without a variable is left alone, its text being
// available through field_text().
void EntryScreen::update_state(FieldState& f) {
  const FieldSpec& sp = f.spec;
  if (!sp.value) return;
  switch (sp.kind) {
    case FieldKind::kEntry:
      if (f.text == f.shown) return;  // untouched: the variable keeps its value
      // Typing that would be refused (a date that does not exist, an amount
      // the variable cannot hold) is never stored: it stays on the screen
      // until the field completes and is refused there.
      if (!refusal(f).empty()) return;
      sp.value.set(f.pic.read(f.text));
      // Reads the value back, so the screen shows what the variable now holds in the picture's
      // form, and text equals shown again.
      show_state(f);
      break;
    case FieldKind::kTextBox:
      if (f.text == f.shown) return;
      // The whole box is stored as one string, the blanks that fill up its rows included.
      sp.value.set(f.text);
      f.shown = f.text;
      break;
    case FieldKind::kMenu:
      // Without a choice the variable keeps its value. Unlike the other kinds, a menu has no test
      // for a change: the same choice is stored again.
      if (f.choice < 1 || f.choice > int(sp.items.size())) return;
      if (sp.menu_binds_text)
        sp.value.set(sp.items[size_t(f.choice - 1)].text);
      else
        sp.value.set(std::to_string(f.choice));
      break;
    default:
      break;
  }
}

// Goes by field number, so displays are never written back.
void EntryScreen::update() {
  for (int n = 1; n <= field_count(); ++n) update_state(state(n));
}
void EntryScreen::update(int number) {
  if (number >= 1 && number <= field_count()) update_state(state(number));
}
void EntryScreen::show() {
  for (auto& f : states_) show_state(*f);
}
// Refreshes the displays alone; show() would also throw away text still being typed in the other
// fields.
void EntryScreen::show_displays() {
  for (auto& f : states_)
    if (f->spec.kind == FieldKind::kDisplay) show_state(*f);
}
void EntryScreen::show(int number) {
  if (number >= 1 && number <= field_count()) show_state(state(number));
}

// ---- selecting and alerts -------------------------------------------------

void EntryScreen::select() {
  // Back to the field that last completed or was left by an alert key, or to the first when there
  // was none yet. Like select(number), it ends a running pass.
  next_ = field_ >= 1 ? field_ : 1;
  edit_all_ = false;
}
void EntryScreen::select(int number) {
  // The upper bound is at least 1, because std::clamp needs its bounds in order even on a screen
  // without fields.
  next_ = std::clamp(number, 1, std::max(field_count(), 1));
  edit_all_ = false;
}
// Changes only how accept() treats fields: the pass begins at next_, and each call of accept()
// reports one field of it.
void EntryScreen::select_all() { edit_all_ = true; }

void EntryScreen::alert(int key) { alerts_.insert(key); }
void EntryScreen::alert(int first, int last) {
  // Both ends belong to the range; with first greater than last nothing is added.
  for (int k = first; k <= last; ++k) alerts_.insert(k);
}
void EntryScreen::clear_alerts() { alerts_.clear(); }

int EntryScreen::choice() const { return field_ >= 1 ? choice(field_) : 0; }
int EntryScreen::choice(int number) const {
  if (number < 1 || number > field_count()) return 0;
  return state(number).choice;
}
void EntryScreen::set_choice(int number, int item) {
  if (number < 1 || number > field_count()) return;
  FieldState& f = state(number);
  // An item outside the menu clears the choice. The variable is not touched here; update() or
  // completing the field stores it.
  f.choice = (item >= 1 && item <= int(f.spec.items.size())) ? item : 0;
  f.highlight = f.choice > 0 ? f.choice : 1;
  draw_field(f, false);
}
void EntryScreen::set_point(int number, int row) {
  if (number < 1 || number > field_count()) return;
  FieldState& f = state(number);
  // Paints nothing: the bar appears at its new row when the field is next edited.
  f.point = std::clamp(row, 1, std::max(f.spec.height, 1));
}
int EntryScreen::point(int number) const {
  return (number >= 1 && number <= field_count()) ? state(number).point : 0;
}
std::string EntryScreen::field_text(int number) const {
  return (number >= 1 && number <= field_count()) ? state(number).text : std::string();
}
// The index counts from 0 over all specs, displays included. The result is 0 for a display or an
// index past the end.
int EntryScreen::number_of_spec(size_t index) const {
  return index < states_.size() ? states_[index]->number : 0;
}
const FieldSpec& EntryScreen::spec_of(int number) const { return state(number).spec; }

// ---- the accept loop ------------------------------------------------------

void EntryScreen::complete(int number, int key) {
  field_ = number;
  rt_.set_last_key(key);
  alerted_ = false;
  if (number >= field_count()) {
    next_ = 1;
    edit_all_ = false;  // the pass ends after the last field
  } else {
    next_ = number + 1;
  }
}

void EntryScreen::help_for(const FieldState& f) {
  const std::string& topic = f.spec.help.empty() ? spec_.help : f.spec.help;
  Screen& s = rt_.screen();
  // Both positions count from 1, hence the - 1: a field on row 2 of a window at row 3 is on screen
  // row 4.
  int row = s.window_row() + std::max(f.spec.row, 1) - 1;
  int col = s.window_col() + std::max(f.spec.col, 1) - 1;
  rt_.show_help(topic, row, col, std::max(f.width, 1));
}

// True means the key is used up; alerted_ then tells the edit loop whether to leave or to read
// another key. Help keys are tested first, so an alert set on them has no effect. An alert leaves
// next_ on this field and stores nothing, so the next accept() resumes here with the typed text.
bool EntryScreen::handle_common(FieldState& f, int k) {
  if (k == key::kF1 || k == key::kShiftF1) {
    help_for(f);
    return true;
  }
  if (alerts_.count(k)) {
    field_ = f.number;
    next_ = f.number;
    rt_.set_last_key(k);
    alerted_ = true;
    return true;
  }
  return false;
}

void EntryScreen::back(int number, int key) {
  rt_.set_last_key(key);
  // May become 0 on the first field; accept() looks for that after the edit loop returns false.
  next_ = number - 1;
}

// Opens the window if needed and returns when a field completes or an alert key is typed. Moving
// back does not return: the loop goes on with the earlier field in the same call.
void EntryScreen::accept() {
  if (!open_) open();
  alerted_ = false;
  // With no fields to edit, the first key that is not a help key ends the call, with 0 as the
  // field.
  if (field_count() == 0) {
    for (;;) {
      int k = rt_.wait_key();
      if (k == key::kF1 || k == key::kShiftF1) {
        rt_.show_help(spec_.help, 1, 1, 0);
        continue;
      }
      field_ = 0;
      rt_.set_last_key(k);
      alerted_ = alerts_.count(k) > 0;
      return;
    }
  }
  for (;;) {
    if (next_ < 1 || next_ > field_count()) next_ = 1;
    int n = next_;
    FieldState& f = state(n);
    if (edit_all_) {
      // A refusal clears edit_all_ and leaves next_ alone, so the next turn of the loop edits this
      // very field.
      if (pass_field(f)) return;
      continue;  // stopped at a field that refuses: edit it
    }
    bool done = false;
    switch (f.spec.kind) {
      case FieldKind::kHidden:
        // Needs no key, so the last key typed before it is reported again.
        complete(n, rt_.last_key());
        return;
      case FieldKind::kEntry:
        done = edit_entry(f);
        break;
      case FieldKind::kMenu:
        done = edit_menu(f);
        break;
      case FieldKind::kPause:
      case FieldKind::kPointBar:
        done = edit_simple(f);
        break;
      case FieldKind::kTextBox:
        done = edit_text_box(f);
        break;
      case FieldKind::kDisplay:
        break;
    }
    if (done) return;
    // Moved back: Esc on the first field completes it with that key.
    if (next_ < 1) {
      // With more than one field complete() sets next_ to 2; the line after it puts it back to 1,
      // so the user stays on the first field.
      complete(1, rt_.last_key());
      next_ = 1;
      return;
    }
  }
}

// The reason the typed text cannot be taken, empty when it can. The picture judges first; only
// text it accepts is read and given to the variable's own check, which string fields skip.
std::string EntryScreen::refusal(const FieldState& f) const {
  if (f.text == f.shown) return {};  // untouched: kept as it is
  std::string why = f.pic.refusal(f.text);
  if (why.empty() && f.spec.value.check && f.pic.kind() != FieldPicture::kString)
    why = f.spec.value.check(f.pic.read(f.text));
  return why;
}

// Stops at the first refused entry, having told the user about it through refuse_typing(); 0 means
// that none was refused.
int EntryScreen::first_refused() {
  for (int n = 1; n <= field_count(); ++n) {
    FieldState& f = state(n);
    if (f.spec.kind == FieldKind::kEntry && refuse_typing(f)) return n;
  }
  return 0;
}

void EntryScreen::refuse_blank() {
  rt_.beep();
  // Said where the screen has a place for it; a message box would need a
  // key before the field could be typed into.
  if (spec_.refused) spec_.refused(kBlankRefusal);
}

// True when the text is refused, and the user has been told by then, so callers only need to stay
// on the field.
bool EntryScreen::refuse_typing(FieldState& f) {
  std::string why = refusal(f);
  if (why.empty()) return false;
  if (spec_.refused) {
    rt_.beep();
    spec_.refused(why);
  } else {
    rt_.message_box(why);  // beeps itself
  }
  return true;
}

// Does for one field what typing Enter in it would do, without a key. False means the field must
// be edited: its number stays in next_ and the pass is over.
bool EntryScreen::pass_field(FieldState& f) {
  switch (f.spec.kind) {
    case FieldKind::kEntry:
    case FieldKind::kTextBox: {
      if (f.spec.kind == FieldKind::kEntry && refuse_typing(f)) {
        edit_all_ = false;
        return false;
      }
      std::string value = f.spec.kind == FieldKind::kEntry ? f.pic.read(f.text) : f.text;
      bool blank = f.spec.kind == FieldKind::kEntry ? f.pic.empty_value(value) : clip(f.text).empty();
      if (f.spec.required && blank) {
        refuse_blank();
        edit_all_ = false;
        return false;
      }
      update_state(f);
      break;
    }
    case FieldKind::kMenu:
      // A menu without an earlier choice has its highlight on 1, so the pass takes its first item.
      f.choice = f.highlight;  // the item highlighted when the pass started
      draw_field(f, false);
      update_state(f);
      break;
    default:
      break;
  }
  // This key lets the caller tell a passed field from one the user completed.
  complete(f.number, key::kEditAll);
  return true;
}

bool EntryScreen::edit_simple(FieldState& f) {
  draw_field(f, false);
  for (;;) {
    // The cursor stays where the program put it (a list's locator shows it
    // after the typed letters).
    draw_field(f, true);
    int k = rt_.wait_key();
    // The highlight goes before the key is acted on, so help and the program find the plain
    // colours, and a point bar can be moved before the next accept().
    draw_field(f, false);
    if (handle_common(f, k)) {
      if (alerted_) return true;
      continue;
    }
    if (k == key::kEsc) {
      back(f.number, k);
      return false;
    }
    complete(f.number, k);
    // A list stays on its point bar: the program scrolls, pages or calls a
    // form and the next accept is on the bar again.
    if (f.spec.kind == FieldKind::kPointBar) next_ = f.number;
    return true;
  }
}

bool EntryScreen::edit_menu(FieldState& f) {
  Screen& s = rt_.screen();
  const int items = int(f.spec.items.size());
  // Left before the clamp below, whose upper bound would be 0 here.
  if (items == 0) {
    complete(f.number, key::kEnter);
    return true;
  }
  f.highlight = std::clamp(f.choice > 0 ? f.choice : f.highlight, 1, items);
  for (;;) {
    s.hide_cursor();
    draw_field(f, true);
    int k = rt_.wait_key();
    if (handle_common(f, k)) {
      if (alerted_) {
        // Like typing left in an entry field: the highlighted item stands
        // (Ctrl-Enter's pass and update take it).
        f.choice = f.highlight;
        draw_field(f, false);
        return true;
      }
      continue;
    }
    switch (k) {
      case key::kUp:
      case key::kLeft:
        // Wraps at both ends: Up on the first item goes to the last.
        f.highlight = f.highlight > 1 ? f.highlight - 1 : items;
        break;
      case key::kDown:
      case key::kRight:
        f.highlight = f.highlight < items ? f.highlight + 1 : 1;
        break;
      case key::kHome:
        f.highlight = 1;
        break;
      case key::kEnd:
        f.highlight = items;
        break;
      case key::kEnter:
      case key::kCtrlEnter:
        f.choice = f.highlight;
        draw_field(f, false);
        update_state(f);
        complete(f.number, k);
        return true;
      case key::kEsc:
        f.highlight = f.choice > 0 ? f.choice : 1;  // left without choosing
        draw_field(f, false);
        back(f.number, k);
        return false;
      default:
        if (key::is_char(k)) {
          // The next item whose first letter is the one typed.
          auto first = [&](int i) {
            const std::string& t = f.spec.items[size_t(i - 1)].text;
            size_t p = t.find_first_not_of(' ');
            return p == std::string::npos ? 0 : std::toupper(uint8_t(t[p]));
          };
          int want = std::toupper(k), found = 0;
          for (int step = 1; step <= items && !found; ++step) {
            // Starts behind the highlight and tries the highlighted item last: from item 3 of 4
            // the order is 4, 1, 2, 3. Typing a letter again therefore steps through the items
            // that share it.
            int i = (f.highlight - 1 + step) % items + 1;
            if (first(i) == want) found = i;
          }
          if (found) {
            f.highlight = found;
            // Leaves the switch and so skips the beep, which is for keys without a match.
            break;
          }
        }
        rt_.beep();
        break;
    }
  }
}

bool EntryScreen::edit_entry(FieldState& f) {
  Screen& s = rt_.screen();
  const int w = f.width;
  const bool pattern = f.pic.kind() == FieldPicture::kPattern;
  auto digit_cell = [&](int i) { return !pattern || f.pic.digit_cell(i); };
  // The nearest cell that takes a digit, from itself included, or -1 past either end. If cells 0,
  // 1, 3 and 4 take digits, next_cell(2, 1) is 3 and next_cell(2, -1) is 1.
  auto next_cell = [&](int from, int dir) {
    for (int i = from; i >= 0 && i < w; i += dir)
      if (digit_cell(i)) return i;
    return -1;
  };
  // After the last character: one past the last cell when the field is full,
  // so that Backspace takes the last character back.
  auto end_of_text = [&] {
    size_t last = f.text.find_last_not_of(' ');
    return last == std::string::npos ? 0 : int(last) + 1;
  };
  f.fresh = true;
  if (pattern)
    f.cursor = std::max(next_cell(0, 1), 0);
  else
    f.cursor = is_numeric_kind(f.pic.kind()) ? end_of_text() : 0;  // a number is edited at its end
  for (;;) {
    draw_field(f, true);
    // Patterns always overwrite; other fields show insert or overtype.
    s.set_cursor_shape(!pattern && insert_mode_ ? CursorShape::kUnderline : CursorShape::kBlock);
    s.place_cursor(f.spec.row, f.spec.col + f.cursor - f.scroll);
    int k = rt_.wait_key();
    if (handle_common(f, k)) {
      if (alerted_) {
        draw_field(f, false);
        return true;
      }
      continue;
    }
    // Kept to find out, after the switch, whether the key changed anything.
    const std::string before = f.text;
    const int cursor_before = f.cursor;
    switch (k) {
      // Going back neither checks nor stores the text; it stays in the state for a later visit,
      // update() or first_refused().
      case key::kEsc:
      case key::kUp:
      case key::kShiftTab:
        draw_field(f, false);
        s.hide_cursor();
        back(f.number, k);
        return false;
      case key::kEnter:
      case key::kTab:
      case key::kDown:
      case key::kCtrlEnter: {
        if (refuse_typing(f)) {
          f.fresh = true;  // typed anew, or edited in place
          // Skips the test at the end of the loop, which would otherwise be free to clear fresh.
          continue;
        }
        if (f.spec.required && f.pic.empty_value(f.pic.read(f.text))) {
          refuse_blank();
          continue;  // a number can still be typed anew
        }
        draw_field(f, false);
        s.hide_cursor();
        // Stored before completing, so the variable is up to date when accept() returns.
        update_state(f);
        complete(f.number, k);
        return true;
      }
      case key::kLeft:
        if (pattern) {
          int c = next_cell(f.cursor - 1, -1);
          if (c >= 0) f.cursor = c;
        } else if (f.cursor > 0) {
          --f.cursor;
        }
        break;
      case key::kRight:
        if (pattern) {
          int c = next_cell(f.cursor + 1, 1);
          if (c >= 0) f.cursor = c;
        } else if (f.cursor < w - 1) {
          ++f.cursor;
        }
        break;
      case key::kHome:
        f.cursor = pattern ? std::max(next_cell(0, 1), 0) : 0;
        break;
      case key::kEnd:
        f.cursor = pattern ? std::max(next_cell(w - 1, -1), 0) : end_of_text();
        break;
      case key::kIns:
        // Shared by the entries and text boxes of this screen, so it carries over to the next
        // field.
        insert_mode_ = !insert_mode_;
        break;
      case key::kBackspace:
        if (pattern) {
          int c = next_cell(f.cursor - 1, -1);
          if (c >= 0) {
            f.cursor = c;
            // Blanked in place: pulling the rest to the left would move digits onto the fixed
            // characters.
            f.text[size_t(c)] = ' ';
          }
        } else if (f.cursor > 0) {
          // The rest moves left and a blank fills the end: "ABC " with the cursor at 2 becomes "AC
          // " with the cursor at 1.
          f.text.erase(size_t(f.cursor - 1), 1);
          f.text += ' ';
          --f.cursor;
        }
        break;
      case key::kDel:
        if (pattern) {
          f.text[size_t(f.cursor)] = ' ';
        } else if (f.cursor < w) {
          f.text.erase(size_t(f.cursor), 1);
          f.text += ' ';
        }
        break;
      default:
        if (!key::is_char(k) || w <= 0) {
          rt_.beep();
          continue;
        }
        if (pattern) {
          if (k < '0' || k > '9') {
            rt_.beep();
            break;
          }
          f.text[size_t(f.cursor)] = char(k);
          // Steps over fixed characters. On the last digit cell the cursor stays, so a further
          // digit replaces that one.
          int c = next_cell(f.cursor + 1, 1);
          if (c >= 0) f.cursor = c;
          break;
        }
        // In a number field of five cells holding "123  ", typing 7 first gives "7    "; after a
        // cursor key it is typed into the old text instead.
        if (f.fresh) {
          f.text.assign(size_t(w), ' ');  // the first character typed replaces the text
          f.cursor = 0;
        }
        // Inserting drops the last cell, so that cell must be blank; overtyping only needs the
        // cursor to be on a cell.
        if (f.cursor >= w || (insert_mode_ && f.text.back() != ' ')) {
          rt_.beep();  // full: nothing would fit
          break;
        }
        if (insert_mode_) {
          f.text.insert(size_t(f.cursor), 1, char(k));
          f.text.pop_back();
        } else {
          f.text[size_t(f.cursor)] = char(k);
        }
        ++f.cursor;
        break;
    }
    // A key that moved or changed nothing (Backspace at the start, Ins)
    // leaves the field as entered: the next character still replaces.
    if (f.text != before || f.cursor != cursor_before) f.fresh = false;
  }
}

// Edits the box row by row: a change moves text within its own row and never into the next. line
// and col start at the top left on every entry, and col stays between 0 and w - 1.
bool EntryScreen::edit_text_box(FieldState& f) {
  Screen& s = rt_.screen();
  const int w = f.spec.width, h = f.spec.height;
  int line = 0, col = 0;
  auto row_text = [&](int r) { return f.text.substr(size_t(r * w), size_t(w)); };
  auto set_row = [&](int r, const std::string& t) { f.text.replace(size_t(r * w), size_t(w), pad(t, size_t(w))); };
  for (;;) {
    draw_field(f, true);
    s.set_cursor_shape(insert_mode_ ? CursorShape::kUnderline : CursorShape::kBlock);
    s.place_cursor(f.spec.row + line, f.spec.col + col);
    int k = rt_.wait_key();
    if (handle_common(f, k)) {
      if (alerted_) {
        draw_field(f, false);
        return true;
      }
      continue;
    }
    switch (k) {
      case key::kEsc:
      case key::kShiftTab:
        draw_field(f, false);
        s.hide_cursor();
        back(f.number, k);
        return false;
      case key::kEnter:
        // In a box of four rows, Enter moves down from the first three and completes the field on
        // the fourth.
        if (line < h - 1) {
          ++line;
          col = 0;
          break;
        }
        [[fallthrough]];
      case key::kTab:
      case key::kCtrlEnter:
        // A text box has no picture to refuse its text; being blank when required is the one thing
        // that holds it.
        if (f.spec.required && clip(f.text).empty()) {
          refuse_blank();
          break;
        }
        draw_field(f, false);
        s.hide_cursor();
        update_state(f);
        complete(f.number, k);
        return true;
      case key::kUp:
        if (line > 0) --line;
        break;
      case key::kDown:
        if (line < h - 1) ++line;
        break;
      case key::kLeft:
        if (col > 0) {
          --col;
        } else if (line > 0) {
          --line;
          col = w - 1;
        }
        break;
      case key::kRight:
        if (col < w - 1) {
          ++col;
        } else if (line < h - 1) {
          ++line;
          col = 0;
        }
        break;
      case key::kHome:
        col = 0;
        break;
      case key::kEnd: {
        std::string t = row_text(line);
        size_t last = t.find_last_not_of(' ');
        // At most the last column, since Del and overtyping use col as an index: a full row of 50
        // gives 49.
        col = last == std::string::npos ? 0 : std::min(int(last) + 1, w - 1);
        break;
      }
      case key::kIns:
        insert_mode_ = !insert_mode_;
        break;
      case key::kBackspace:
        // At the start of a row nothing happens; rows are not joined.
        if (col > 0) {
          std::string t = row_text(line);
          t.erase(size_t(col - 1), 1);
          set_row(line, t);
          --col;
        }
        break;
      case key::kDel: {
        std::string t = row_text(line);
        t.erase(size_t(col), 1);
        set_row(line, t);
        break;
      }
      default: {
        if (!key::is_char(k)) {
          rt_.beep();
          break;
        }
        std::string t = row_text(line);
        if (insert_mode_) {
          // A full row takes no insertion, as its last character would be lost.
          if (t.back() != ' ') {
            rt_.beep();
            break;
          }
          t.insert(size_t(col), 1, char(k));
          t.pop_back();
        } else {
          t[size_t(col)] = char(k);
        }
        set_row(line, t);
        // Past the last column typing goes on in the next row. In the very last cell the cursor
        // stays put.
        if (col < w - 1) {
          ++col;
        } else if (line < h - 1) {
          ++line;
          col = 0;
        }
        break;
      }
    }
  }
}

}  // namespace zano
