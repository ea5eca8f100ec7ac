// RecordForm: edits one record of one data file and, when accepted, adds,
// changes or deletes it by FORM_ACTION (1 add, 2 change, 3 delete, 5 a
// placeholder just added: shown as an add, written as a change). FORM_ACTION
// is 0 on return exactly when the write succeeded; otherwise the file holds
// what it held before.
//
// An instance is data (FormSpec) plus hooks: the fields come back as handles
// from FormSpec::add; rules refuse a value by returning false (the field is
// edited again); picks, keys, a calculation each pass and a step after the
// write. A delete shows the record and asks only for Enter; Esc never deletes.
//
// The write never overwrites another station's change: a change or delete
// holds the record (hold_and_read) and compares it with the copy taken when
// the form opened; a record changed meanwhile is shown ("CHANGED BY ANOTHER
// STATION") and nothing is written; a record gone meanwhile makes a change an
// add and a delete done. A hold still refused, or a duplicate unique key,
// shows the run time's text and keeps the form open; any other write error
// goes to the stop service with "Error: <text> <Adding to|Changing|Deleting
// from> <FILE>".
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/form_action.h"
#include "runtime/entry.h"
#include "runtime/records.h"
#include "runtime/runtime.h"

namespace zano {

class RecordForm;

inline constexpr std::string_view kChangedByAnotherStation = "CHANGED BY ANOTHER STATION";
inline constexpr std::string_view kCreatesDuplicateEntry = "CREATES DUPLICATE ENTRY";

// One field copied from a picked record into the form's.
struct FieldCopy {
  FieldLabel from;  // the list file's field
  FieldLabel to;    // the form's
};

// A picked field: `key` calls `list` to pick from `file`, seeded with the
// form field's value in `seed` (read by `key_label`); a pick copies the list
// record's fields into the form's, shows them and selects `then` (none: the
// same field). Typed values stand as typed.
struct FormPick {
  int key = 0;
  DataFile* file = nullptr;
  const FileDecl* decl = nullptr;
  KeyLabel key_label;
  FieldLabel seed;
  std::vector<FieldCopy> copies;
  std::function<void()> list;
  FieldId then;
};

// A function key and what it does on the form.
struct FormKey {
  int key = 0;
  std::function<void(RecordForm&)> action;
};

struct FormField {
  FieldSpec field;  // an entry field, most often on bind_field(file, decl, label)
  FieldLabel label;  // the record field it edits
  bool mark = false;    // "X" or blank; else error beep, cleared, selected again
  bool unique = false;  // refused with "CREATES DUPLICATE ENTRY" when it would duplicate a unique key
  // The instance's own rule when the field completes: false refuses it (the
  // rule beeps or sets the message as it likes; the field is selected again).
  std::function<bool(RecordForm&)> rule;
  std::vector<FormPick> picks;
  std::vector<FormKey> keys;  // keys that act on this field only
};

// The field of a form on a record field: an entry at (row, col) with the
// picture, bound to the file's record buffer.
FormField form_field(DataFile& file, const FileDecl& decl, FieldLabel label, int row, int col,
                     std::string_view picture, bool required = false);

struct FormSpec {
  DataFile* file = nullptr;
  const FileDecl* decl = nullptr;

  WindowSpec window;
  std::string help;
  std::vector<ScreenText> texts;
  int first_row = 1;  // the hidden first field's place (for help)
  int first_col = 1;
  std::vector<FormField> fields;  // from field 2, by add
  // Declares the next field (an entry, menu or text box: a display field has
  // no number and ends the process when the form opens); its handle, for
  // picks, rules and the screen calls.
  FieldId add(FormField f) {
    fields.push_back(std::move(f));
    return {int(fields.size()) + 1};
  }
  // The field of a handle, to finish its declaration once later fields exist.
  FormField& at(FieldId id) { return fields.at(size_t(id.number - 2)); }
  std::string pause_prompt = "Press Enter to accept; Esc to edit; Ctrl-Esc to abort";
  int pause_row = 1;
  int pause_col = 1;
  int last_row = 1;
  int last_col = 1;
  int message_row = 0;  // where FORM_MESSAGE shows, centred in 30; row 0: not shown
  int message_col = 0;

  std::vector<FormKey> keys;  // keys on every field
  // Each pass, unless the run time is in an edit-all pass.
  std::function<void(RecordForm&)> calculate;
  // The pause field accepted, before the write (the finance daily form
  // clears its other-income amount there, whether the write succeeds or not).
  std::function<void(RecordForm&)> after_pause;
  // After a successful write, before FORM_ACTION becomes 0 (a second file's write).
  std::function<void(RecordForm&)> after_write;
  // Before the write: what a jump past the fields (a function key) may have
  // left unchecked. A field handed back refuses the write: the bell sounds
  // and that field is selected.
  std::function<FieldId(RecordForm&)> before_write;
  // Before a delete: false deletes nothing and the form waits again at its
  // delete confirmation (a warning the user did not confirm).
  std::function<bool(RecordForm&)> before_delete;
  // A placeholder edit (5): whether the record read back at the kept
  // position is still the placeholder the list added; when not, nothing is
  // written ("CHANGED BY ANOTHER STATION", the second field). None: any record.
  std::function<bool(const RecordView&)> is_placeholder;
  // The stop service for write errors; zano::stop by default. A hook that
  // returns leaves the form open at its second field.
  std::function<void(std::string_view message)> stop;
  // The record's data as read, when the caller changed the buffer before the
  // form opened (its change is then part of the edit, and the write compares
  // the file with this); empty: the buffer as the form opens.
  std::vector<uint8_t> opening_record;
};

enum class FileOperation { kAdd, kChange, kDelete };

class RecordForm {
 public:
  RecordForm(Runtime& rt, FormSpec spec);
  ~RecordForm();
  RecordForm(const RecordForm&) = delete;
  RecordForm& operator=(const RecordForm&) = delete;

  // Opens the form on the record in the file's buffer, runs it and closes it.
  void run();

  Runtime& runtime() { return rt_; }
  EntryScreen& screen() { return *scr_; }
  DataFile& file() { return *spec_.file; }
  const FileDecl& decl() const { return *spec_.decl; }
  RecordView buffer() { return buffer_view(*spec_.file, *spec_.decl); }
  const FormSpec& spec() const { return spec_; }

  // The shape's own fields around the instance's.
  FieldId first_field() const { return first_; }
  FieldId second_field() const { return second_; }  // the instance's first field
  FieldId field_of(size_t index) const { return {second_.number + int(index)}; }  // spec.fields[index]
  FieldId pause_field() const { return pause_; }
  FieldId last_field() const { return last_; }
  FieldId delete_field() const { return delete_; }

  FileOperation operation() const { return op_; }
  uint32_t record_position() const { return position_; }  // 0 for an add not yet written
  int16_t saved_action() const { return saved_action_; }
  const std::vector<uint8_t>& opening_copy() const { return opening_; }
  // Leave the form after this pass (nothing written unless it was).
  void leave() { leaving_ = true; }
  // From after_write: the record stays written, but the form does not return;
  // it goes on as a change of the written record (FORM_ACTION as the form
  // opened) with `field` selected, and may write again.
  void stay_open(FieldId field) { stay_field_ = field; }
  // The action text of a failed write: "Adding to MASTER", ...
  std::string action_text() const;
  // Beeps and shows why a value is refused on the message line (in the run
  // time's message box when the form has none).
  void refuse(std::string_view why);

 private:
  void show_message();
  void tell(std::string_view why);  // the reason, on the message line or in the box
  bool in_edit_all() const;
  const FormField* instance_field(int number) const;  // nullptr: one of the shape's
  void field_done(int number);
  void run_key(int key, int number);
  void run_pick(const FormPick& p, int number);
  bool write();  // true: done, the form returns
  void fail(int code);
  std::vector<uint8_t> whole_record();
  void set_whole_record(const std::vector<uint8_t>& bytes);

  Runtime& rt_;
  FormSpec spec_;
  std::unique_ptr<EntryScreen> scr_;
  FieldId first_, second_, pause_, last_, delete_;
  FileOperation op_ = FileOperation::kAdd;
  bool edit_added_ = false;
  uint32_t position_ = 0;
  int16_t saved_action_ = 0;
  std::vector<uint8_t> opening_;  // entry 1: the record (and memo) as the form opened
  bool leaving_ = false;
  FieldId stay_field_;
};

}  // namespace zano
