// ListScreen: the scrolling list of the records of one data file in the
// order of one key, one record per row, with a point bar on the highlighted
// row. Browsing, Ins adds, Enter changes and Del deletes through the
// instance's form (FORM_ACTION 1, 2, 3; 5 for a numbering add); called with
// FORM_ACTION 4 it picks: Enter hands the highlighted record back in the
// file's record buffer and sets FORM_ACTION to 0. A list without a form (a
// pick list) ignores Ins and Del and answers Enter only when picking.
//
// An instance is data (ListSpec): its file and key, window, texts, help
// topic, list area and columns, optional locator, form, numbering add, key
// range, alerted keys and hooks for its own rules. Its own fields come back
// as handles from ListSpec::add_field; the shape's are first_field(),
// before_point_field() and point_field().
//
// Keys on the point bar: Up / Down move the bar and scroll at the page's
// edge, PgUp / PgDn page, Ctrl-PgUp / Ctrl-PgDn go to the first / last page,
// Ins, Enter (Ctrl-Enter), Del as above, typed characters and Backspace go to
// the locator. Esc steps back through the fields and leaves from the first;
// Ctrl-Esc leaves at once; Ctrl-Enter on any other field runs the edit-all
// pass. A list whose page is empty opens the add form as soon as the point
// bar is reached; when the page stays empty the list is left.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/form_action.h"
#include "common/page_table.h"
#include "common/texts.h"
#include "runtime/entry.h"
#include "runtime/records.h"
#include "runtime/runtime.h"

namespace zano {

class ListScreen;

// One column of the rows: its window column and width, and its text from
// the record read.
struct ListColumn {
  int col = 1;
  int width = 1;
  std::function<std::string(const RecordView&)> text;
};
// A field's value through a picture ("@N_5", "@D1", "@P(###)###-####P"); a
// string field without a picture shows as stored. Width 0: the picture's or
// the field's width.
ListColumn field_column(int col, const FileDecl& decl, FieldLabel label,
                        std::string_view picture = {}, int width = 0);
ListColumn text_column(int col, int width, std::function<std::string(const RecordView&)> text);
// The value text of a field (as bind_field gives it); picture_text
// (common/texts.h) formats it.
std::string field_value(const RecordView& rec, FieldLabel label);

// The locator: up to 15 typed characters shown at (row, col) and put into
// `field` (the first field of the list's key) to position the list.
struct ListLocator {
  int row = 1;
  int col = 1;
  FieldLabel field;
};
inline constexpr size_t kLocatorLength = 15;

// The numbering add: Ins (and an empty page) adds a placeholder at once with
// the next number, the last number by `key` plus 1 (1 for an empty file),
// retrying with the next number while the add is refused as a duplicate (40),
// at most `max_tries` adds; the form gets FORM_ACTION 5; a form that ends
// without writing makes the list read the placeholder back and delete it only
// when it still is one. An add that fails otherwise, or is still refused on the
// last try, adds nothing: the list sets FORM_MESSAGE to the run time's error
// text, shows it on its message line, beeps and stays on its page.
struct ListNumbering {
  KeyLabel key;             // "MAS:ID_KEY"
  FieldLabel number_field;  // "MAS:ID_NO"
  // May raise the number proposed from the key (e.g. past numbers in use elsewhere).
  std::function<int64_t(int64_t proposed)> next_number;
  // Fields of the placeholder besides its number, set before the add.
  std::function<void(RecordView&)> fill;
  // Changes to the buffer after the add, before the form (not stored).
  std::function<void(RecordView&)> before_form;
  // Whether the record read back is still the placeholder with this number;
  // by default: every byte as it was added.
  std::function<bool(const RecordView&, int64_t number)> is_placeholder;
  int max_tries = 100;  // adds refused as duplicates before giving up
};

struct ListSpec {
  DataFile* file = nullptr;
  const FileDecl* decl = nullptr;
  KeyLabel key;  // "MAS:LNAME_KEY"

  WindowSpec window;
  std::string help;
  std::vector<ScreenText> texts;
  std::vector<FieldSpec> fields;  // the instance's own fields (from field 2), by add_field
  // Declares the instance's next own field (not a display field, which has
  // no number and ends the process when the list opens); the handle on_field
  // and the screen calls take.
  FieldId add_field(FieldSpec f) {
    fields.push_back(std::move(f));
    return {int(fields.size()) + 1};
  }

  // The list area: first row and column, rows (the page size), width.
  int row = 1;
  int col = 1;
  int rows = 1;
  int width = 1;
  std::vector<ListColumn> columns;

  std::optional<ListLocator> locator;
  std::function<void()> form;  // none: a pick list
  std::optional<ListNumbering> numbering;

  // A range of the key: `range` puts the fixed leading key parts into the
  // buffer (after it was set to the lowest or highest values, and before a
  // locator positions); `in_range` ends reading at the first record outside.
  std::function<void(RecordView&)> range;
  std::function<bool(const RecordView&)> in_range;

  // Alerted on every field; go to on_key. Ctrl-Enter among them goes to
  // on_key on the point bar of a list without a form.
  std::vector<int> keys;
  // Each pass, before waiting (display values, restoring the instance's state).
  std::function<void(ListScreen&)> on_pass;
  // An alerted instance key on field `field`; the same field is selected
  // again unless the hook selects another.
  std::function<void(ListScreen&, int key, int field)> on_key;
  // One of the instance's own fields completed.
  std::function<void(ListScreen&, int field, int key)> on_field;
  // Around each form call (action: FORM_ACTION as set for the call;
  // written: the form returned 0).
  std::function<void(ListScreen&, int16_t action)> before_form;
  std::function<void(ListScreen&, int16_t action, bool written)> after_form;
  // Unused by the list itself (a failed numbering add shows its message and
  // the list goes on); kept for instances that declare it.
  std::function<void(std::string_view message)> stop;
  // Where the list shows FORM_MESSAGE (centred in 30) when a numbering add
  // fails; row 0 (and an empty page, which the list leaves next): in the run
  // time's message box, which waits for a key.
  int message_row = 0;
  int message_col = 0;
  bool fill_on_open = true;  // false: the instance fills the first page itself
};

class ListScreen {
 public:
  ListScreen(Runtime& rt, ListSpec spec);
  ~ListScreen();
  ListScreen(const ListScreen&) = delete;
  ListScreen& operator=(const ListScreen&) = delete;

  // Opens the list, runs it until the user leaves and closes it; FORM_ACTION
  // is 0 when a record was picked, else as on entry.
  void run();

  // For the instance's hooks.
  Runtime& runtime() { return rt_; }
  EntryScreen& screen() { return *scr_; }
  DataFile& file() { return *spec_.file; }
  const FileDecl& decl() const { return *spec_.decl; }
  RecordView buffer() { return buffer_view(*spec_.file, *spec_.decl); }
  const ListSpec& spec() const { return spec_; }
  int key() const { return key_; }
  FieldId first_field() const { return first_; }
  FieldId point_field() const { return point_field_; }
  FieldId before_point_field() const { return before_point_; }
  bool picking() const { return saved_action_ == form_action::kPick; }
  int16_t saved_action() const { return saved_action_; }
  const PageTable& page() const { return page_; }
  int point() const { return point_; }
  const PageEntry* highlighted() const { return page_.row(size_t(point_)); }
  const std::string& locator_text() const { return locator_; }
  bool records() const { return records_; }
  void set_records(bool on) { records_ = on; }
  void leave() { leaving_ = true; }

  // Reads the highlighted row's record into the buffer: 0, or the read's
  // error (35 also when the row's place now holds another record).
  [[nodiscard]] int read_highlighted();
  // Page steps.
  void fill_first_page();
  void fill_last_page();
  void same_page();
  // Shows the page from the record at `position` (the bar on it).
  void find(const RecordPosition& position);
  // Shows the page from the first record at or after the buffer's key value
  // (the last page when there is none).
  void locate();
  // The position in the list's key of record `record` (record 0 when gone).
  RecordPosition position_of(uint32_t record);

 private:
  int read_step(bool forward);
  bool fill_one(bool forward);
  void position_start(bool at_end);
  void position_after(const PageEntry& e);
  void fill_next_page();
  void fill_previous_page();
  void show_page();
  void show_locator();
  void point_key(int k);
  void locator_key(int k);
  void empty_page();
  bool add();  // true when a record was written (then shown)
  bool numbering_add();
  int add_placeholder(int64_t& number, std::vector<uint8_t>& added);
  void show_failure(int error);
  void offer_rebuild();
  void clear_message();
  void remove_placeholder(uint32_t record, const std::vector<uint8_t>& added, int64_t number);
  bool call_form(int16_t action);

  Runtime& rt_;
  ListSpec spec_;
  std::unique_ptr<EntryScreen> scr_;
  FieldId first_, before_point_, point_field_;
  int key_ = 0;
  int16_t saved_action_ = 0;
  PageTable page_;
  int point_ = 1;
  uint32_t pending_ = 0;
  bool records_ = true;
  bool found_ = false;
  bool damaged_ = false;  // a read met damaged keys: no partial list is shown
  bool leaving_ = false;
  bool skip_anchor_ = false;
  uint32_t anchor_ = 0;
  std::string locator_;
  bool message_shown_ = false;
};

}  // namespace zano
