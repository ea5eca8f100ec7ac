// The entry engine: a screen of fields that the user fills in and the program
// drives with accept / select / update / show, the way every list, form and
// menu of the programs works.
//
// A screen is declared as data (ScreenSpec): its window, plain texts, help
// topic and fields. The fields that count (hidden, entry, menu, pause, point
// bar, text box) are numbered from 1 in the order declared, which is their
// order on the screen; display fields are shown by show() but not numbered.
//
// accept() returns when a field completes or an alerted key is pressed; then
// field() is the field's number and the run time's last_key() the key (0 in an
// edit-all pass). A completed field hands on to the next one (after the last,
// the first), except a point bar, which stays selected. Esc moves back a
// field; a hidden field reached in any way
// completes at once, keeping the last key (so Esc back into the hidden first
// field completes it with Esc). F1 shows the help topic of the field or the
// screen and never reaches the program. A required field left blank (or zero
// for a number) beeps, says why through `refused`, and is edited again. The editing keys inside fields are
// described in docs/field-entry.md.
//
// Values pass through Bindings as value texts (a number as its decimal text,
// a date or time as that of its StandardDate / StandardTime, a string as
// itself), formatted and read back by the field's picture. A field whose text
// the user did not change keeps its variable's value when screen values are
// taken back.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/screen.h"

namespace zano {

// Where a field's value lives.
struct Binding {
  std::function<std::string()> get;
  std::function<void(std::string_view)> set;
  // Why the variable cannot take a value text (beyond its range); empty when
  // it can. None: every value is taken.
  std::function<std::string(std::string_view)> check;
  explicit operator bool() const { return bool(get) && bool(set); }
};
// A std::string holding the value text as it stands.
Binding bind_text(std::string& s);
// A fixed CP437 area of `length` bytes (a record's string field): stored
// blank-padded, cut to the length.
Binding bind_text(char* area, size_t length);
Binding bind_long(int32_t& v);
Binding bind_short(int16_t& v);
Binding bind_byte(uint8_t& v);
Binding bind_int(int& v);
// Money in exact cents: value text "12.34"; a typed value is rounded half away
// from zero to cents.
Binding bind_cents(int64_t& cents);

// Why a number value text lies outside lowest..highest (both counted in units
// of the last of `places` decimals): "Amount beyond 999.99 refused", "Number
// below 0 refused" ("Amount" with decimals, "Number" without); empty inside.
// The value is rounded half away from zero to the places first.
std::string range_refusal(std::string_view value, int places, int64_t lowest, int64_t highest);
// Why a required field left blank stays selected, shown through the screen's
// `refused` hook (a screen without one only beeps).
inline constexpr std::string_view kBlankRefusal = "This cannot be left blank";

enum class FieldKind {
  kHidden,    // completes at once when reached
  kEntry,     // typed by its picture
  kMenu,      // items chosen by highlight and Enter
  kPause,     // waits for one key
  kPointBar,  // a highlighted row over a list area; completes on any key
  kTextBox,   // a memo: lines of text edited as a block
  kDisplay,   // shown by show(), never edited; not numbered
};

struct MenuItem {
  std::string text;
  int row = 0;
  int col = 0;
};

struct FieldSpec {
  FieldKind kind = FieldKind::kEntry;
  int row = 0;  // relative to the screen's window
  int col = 0;
  std::string picture;  // entry and display fields: "@S20", "@N9.2", "@D1", ...
  Binding value;        // entry, display, text box; menu (item number or text)
  bool required = false;
  std::string help;     // topic for F1; empty: the screen's
  // Menu: the items; the bound value gets the item text instead of its number.
  std::vector<MenuItem> items;
  bool menu_binds_text = false;
  // Pause: the prompt shown at the field's place.
  std::string prompt;
  // Point bar: the list area (row, col above); text box: lines and columns.
  // Entry or display field of a string picture: the cells it is shown in
  // when fewer than the picture holds (it scrolls while edited); 0 all.
  int height = 0;
  int width = 0;
  int attr = -1;         // the field's colour; -1 the window's
  int select_attr = -1;  // while edited or highlighted; -1 the reverse
  // Entry: shown as one '*' per character typed, never as the text (a
  // password); the text is still what update() takes.
  bool masked = false;
};

// A field's number on its screen, as the screen (or the shape built on it)
// hands it back when the field is declared; 0 names no field. Programs keep
// these handles instead of counting fields.
struct FieldId {
  int number = 0;
  constexpr operator int() const { return number; }
};

struct ScreenText {
  int row = 0;
  int col = 0;
  std::string text;
  int attr = -1;
};

struct ScreenSpec {
  WindowSpec window;
  std::string help;  // the screen's help topic
  std::vector<ScreenText> texts;
  std::vector<FieldSpec> fields;

  // Declares the next field; its number (0 for a display field, which has none).
  FieldId add(FieldSpec f) {
    int numbered = 0;
    for (const FieldSpec& x : fields) numbered += x.kind != FieldKind::kDisplay;
    const bool counts = f.kind != FieldKind::kDisplay;
    fields.push_back(std::move(f));
    return {counts ? numbered + 1 : 0};
  }
  // Shows why a typed value was refused (after the beep); none: the run
  // time's message box.
  std::function<void(std::string_view why)> refused;
};

class EntryScreen {
 public:
  EntryScreen(Runtime& rt, ScreenSpec spec);
  ~EntryScreen();
  EntryScreen(const EntryScreen&) = delete;
  EntryScreen& operator=(const EntryScreen&) = delete;

  // Opens the window over a saved area, draws the texts and shows every
  // field's value; the first field is selected. close() restores the area.
  void open();
  void close();
  bool is_open() const { return open_; }

  // Edits until a field completes or an alerted key is pressed. A screen
  // without fields waits for one key (F1 still shows its help).
  void accept();
  // The number of the field just completed (or being edited when an alerted
  // key ended the accept); 0 before the first accept.
  int field() const { return field_; }
  // The field the next accept edits.
  int next_field() const { return next_; }
  // Whether the last accept ended with an alerted key.
  bool alerted() const { return alerted_; }
  int last_key() const { return rt_.last_key(); }
  int field_count() const { return int(order_.size()); }

  // Selecting: the field just completed again, a field by number, or every
  // field in turn from the selected one (the edit-all pass: each completes
  // with key code 0; a required field that is empty stops it there; selecting
  // a field by number ends it).
  void select();
  void select(int number);
  void select_all();
  bool in_edit_all() const { return edit_all_; }

  // Keys that end an accept at once (besides the field's own ending keys).
  void alert(int key);
  void alert(int first, int last);
  void clear_alerts();

  // The first entry field whose typing cannot be taken (a date that does not
  // exist, an amount beyond its variable: typing that update leaves on the
  // screen), after the beep and the reason; 0 when there is none. For a
  // program about to write what update took.
  int first_refused();

  // Screen values into the variables (a field whose text did not change
  // keeps its variable), and variables onto the screen.
  void update();
  void update(int number);
  void show();
  void show(int number);
  // Only the display fields (a pass's refresh of date, time or a message,
  // leaving what the user typed in the entry fields alone).
  void show_displays();

  // Menu: the item chosen in the menu field (1 for the first; 0 none), and
  // putting the highlight on an item (0 clears the choice: the first item
  // is highlighted).
  int choice() const;
  int choice(int number) const;
  void set_choice(int number, int item);
  // Point bar: the highlighted row within its area (1 = top).
  void set_point(int number, int row);
  int point(int number) const;

  // The text now in a field on the screen (what update would take).
  std::string field_text(int number) const;
  // The number of the n-th declared field spec (display fields give 0).
  int number_of_spec(size_t index) const;
  const FieldSpec& spec_of(int number) const;
  Screen& screen() { return rt_.screen(); }
  Runtime& runtime() { return rt_; }

 private:
  struct FieldState;
  FieldState& state(int number);
  const FieldState& state(int number) const;
  void draw_field(FieldState& f, bool editing);
  void show_state(FieldState& f);
  void update_state(FieldState& f);
  void complete(int number, int key);
  void back(int number, int key);
  bool handle_common(FieldState& f, int k);  // help / alerts
  bool edit_entry(FieldState& f);
  bool edit_menu(FieldState& f);
  bool edit_simple(FieldState& f);  // pause, point bar
  bool edit_text_box(FieldState& f);
  bool pass_field(FieldState& f);   // the edit-all pass over one field
  // Why an entry field's typing cannot be taken (empty: it can); beeping
  // and saying so.
  std::string refusal(const FieldState& f) const;
  bool refuse_typing(FieldState& f);
  void refuse_blank();  // a required field left blank
  void help_for(const FieldState& f);

  Runtime& rt_;
  ScreenSpec spec_;
  std::vector<std::unique_ptr<FieldState>> states_;  // one per spec field
  std::vector<int> order_;                           // number -> index into states_
  std::set<int> alerts_;
  bool open_ = false;
  bool edit_all_ = false;
  bool alerted_ = false;
  bool insert_mode_ = true;
  int field_ = 0;
  int next_ = 1;
};

}  // namespace zano
