// The three screen shapes the accounts program's screens are instances of:
// the scrolling list (ListScreen over a PageTable), the record form
// (RecordForm with its write protocol under a record hold) and the menu
// (MenuScreen). An instance is declared as data with hooks for its own rules;
// the loops live here once.
//
// The shared copies of these shapes are on their way into programs/common;
// until they land the accounts program carries this small stand-in, in its
// own namespace so the two never meet.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/declarations.h"
#include "common/frame.h"
#include "common/record.h"
#include "runtime/entry.h"
#include "runtime/memory_table.h"
#include "runtime/records.h"

namespace zano::tots {

// The action a caller hands a list or form: 1 add, 2 change, 3 delete,
// 4 pick, 5 edit a placeholder just added; 0 on return means done.
extern int16_t FORM_ACTION;
// The forms' message line (30 characters).
extern std::string FORM_MESSAGE;

// One data file of the current program (common/frame.h) by its base name:
// the global record buffer every procedure reads and writes through.
struct ProgramFile {
  std::string_view name;  // "MASTER"
  DeclaredFile& declared() const { return program().file(name); }
  DataFile& file() const { return declared().file(); }
  const FileDecl& decl() const { return declared().decl(); }
  RecordView rec() const { return declared().record(); }
};

// The key number (from 1) of a key label of the declaration; 0 when none.
int key_number(const FileDecl& decl, std::string_view label);

// Bindings of the entry engine onto a field of a record view, by label.
Binding bind_field(RecordView view, std::string_view label);

// One shown row of a list: the row's text and the record it came from.
struct PageEntry {
  std::string text;
  RecordPosition pos;
  std::vector<uint8_t> data;
};
using PageTable = MemoryTable<PageEntry>;

class ListScreen;

// A list declared as data. Field layout: 1 hidden first field, 2 the second
// field (hidden unless `second` is an entry), 3 the point bar.
struct ListSpec {
  ProgramFile* file = nullptr;
  std::string key;  // key label
  ScreenSpec screen;  // window, help, texts; fields are added by the shape
  int list_row = 0, list_col = 0, rows = 1, width = 1;
  // The row text (from list_col) of the record in the buffer.
  std::function<std::string(RecordView)> row_text;
  // Letter locator: its place and the field the text goes into.
  bool locator = false;
  int locator_row = 0, locator_col = 0;
  std::string locator_field;
  // The second field when it is an entry (SHO_ID's number); run when it
  // completes with anything but Esc. Return true to go to the point bar.
  FieldSpec second;
  std::function<bool(ListScreen&)> on_second;
  // The form; null for a pick list. Returns with FORM_ACTION set.
  std::function<void()> form;
  // Numbering add: the number field, the next free number and how to tell
  // the placeholder when it is read back before its removal.
  std::string number_field;
  std::function<int32_t()> next_number;
  std::function<bool(RecordView)> is_placeholder;
  // Keys alerted on every field and what they do.
  std::vector<int> alerts;
  std::function<void(ListScreen&, int key)> on_alert;
  // Refreshed display values, each pass.
  std::function<void(ListScreen&)> refresh;
};

class ListScreen {
 public:
  enum : int { kFirst = 1, kSecond = 2, kPoint = 3 };
  ListScreen(Runtime& rt, ListSpec spec);
  // Runs the list until the user leaves it; FORM_ACTION says what happened.
  void run();

  EntryScreen& entry() { return *entry_; }
  Runtime& runtime() { return rt_; }
  ListSpec& spec() { return spec_; }
  const PageTable& page() const { return page_; }
  int point() const { return point_; }
  // Reads the highlighted row's record into the buffer; false when none.
  bool read_highlighted();
  // Redraws the page from its first entry (after a call from the list).
  void same_page();
  // Fills the page from the first record at or after the buffer's key value.
  void locate_from_buffer();
  const std::string& locator() const { return locator_; }

 private:
  int key() const { return key_; }
  DataFile& df() { return spec_.file->file(); }
  PageEntry entry_of_buffer();
  bool read_next(bool forward);
  bool step_from(const PageEntry& e, bool forward);
  void fill_first();
  void fill_last();
  void fill_next();
  void fill_previous();
  bool fill_one(bool forward);
  void find_record();
  void show_page();
  void numbered_add();
  void add_or_edit(int action);
  void locate_text();
  void handle_point();

  Runtime& rt_;
  ListSpec spec_;
  std::unique_ptr<EntryScreen> entry_;
  int key_ = 0;
  PageTable page_;
  int point_ = 1;
  int16_t saved_action_ = 0;
  RecordPosition pending_;
  bool has_pending_ = false;
  bool records_ = true;
  bool leave_ = false;
  std::string locator_;
};

// Puts `value` into a pick list's key field after clearing the list file's
// buffer, so the list opens on the record nearest that value alone.
void seed_pick(ProgramFile& f, std::string_view field, std::string_view value);

class RecordForm;

// A form declared as data. The screen's fields must start with the hidden
// first field and end with the pause field, the hidden last field and the
// hidden delete field.
struct FormSpec {
  ProgramFile* file = nullptr;
  std::string file_label;  // "MASTER" for the action texts
  ScreenSpec screen;
  // Alerted function keys (on any field) and what they do.
  std::vector<int> alerts;
  std::function<void(RecordForm&, int key)> on_alert;
  // The instance's calculation step, each pass outside an edit-all pass.
  std::function<void(RecordForm&)> calc;
  // A field's own rule when it completes; false refuses it (the rule has
  // selected the field again).
  std::function<bool(RecordForm&, int field)> rule;
  // Checked before a write; false keeps the form open (the check set the
  // message and selected a field).
  std::function<bool(RecordForm&)> before_write;
};

class RecordForm {
 public:
  RecordForm(Runtime& rt, FormSpec spec);
  void run();
  EntryScreen& entry() { return *entry_; }
  Runtime& runtime() { return rt_; }
  RecordView rec() { return spec_.file->rec(); }
  // The record as it was when the form opened (or last re-read).
  const std::vector<uint8_t>& opening() const { return opening_; }
  int operation() const { return operation_; }
  int pause_field() const { return entry_->field_count() - 2; }
  int last_field() const { return entry_->field_count() - 1; }
  int delete_field() const { return entry_->field_count(); }
  void show_message();

 private:
  bool write();
  DataFile& df() { return spec_.file->file(); }

  Runtime& rt_;
  FormSpec spec_;
  std::unique_ptr<EntryScreen> entry_;
  std::vector<uint8_t> opening_;
  RecordPosition position_;
  int operation_ = 1;  // 1 add, 2 change, 3 delete
  int16_t saved_action_ = 0;
  int message_row_ = 0, message_col_ = 0;
  friend struct FormAccess;
};

// A menu declared as data: a hidden first and second field and the menu.
struct MenuSpec {
  ScreenSpec screen;  // window, help, texts
  std::vector<MenuItem> items;
  // The action of each item; return true to leave the menu. A missing
  // action sounds the error beep (a procedure not built yet).
  std::vector<std::function<bool()>> actions;
  bool esc_leaves = true;   // false: START_UP and MAIN_MENU keep the menu on Esc
  bool ctrl_enter = false;  // START_UP and MAIN_MENU also alert Ctrl-Enter
  std::function<void(EntryScreen&)> refresh;
  std::function<void(EntryScreen&)> on_open;
};

void run_menu(Runtime& rt, MenuSpec spec);

// Blank-padded to the width, cut to it.
std::string fit(std::string_view s, size_t width);
// A value text formatted by a picture ("@D1", "@N10.2"); "" when malformed.
std::string picture_text(std::string_view picture, std::string_view value);
inline std::string picture_text(std::string_view picture, int64_t value) {
  return picture_text(picture, std::to_string(value));
}

}  // namespace zano::tots
