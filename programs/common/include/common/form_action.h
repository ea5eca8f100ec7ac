// What the screen shapes (list_screen.h, record_form.h, menu_screen.h) share:
// the program-wide action code FORM_ACTION, the forms' message line
// FORM_MESSAGE, field bindings into a data file's record buffer and the pick
// call through which a screen asks a list for one record.
//
// FORM_ACTION: a caller sets it before it calls a list or a form; the called
// screen sets 0 when it did its job (the form wrote, the list handed back a
// record) and leaves it otherwise, so a caller that finds it non-zero treats
// the call as cancelled. A screen that calls another from inside saves its own
// value first and restores it afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/declarations.h"
#include "common/record.h"
#include "runtime/entry.h"
#include "runtime/records.h"

namespace zano {

namespace form_action {
inline constexpr int16_t kDone = 0;
inline constexpr int16_t kAdd = 1;        // the form starts from a cleared record
inline constexpr int16_t kChange = 2;     // the record the caller has just read
inline constexpr int16_t kDelete = 3;     // the same, after confirmation
inline constexpr int16_t kPick = 4;       // the list hands back one record
inline constexpr int16_t kEditAdded = 5;  // a placeholder just added: an add on screen, a change in the file
}  // namespace form_action

extern int16_t FORM_ACTION;

// The message line of the forms: always exactly 30 characters.
inline constexpr size_t kFormMessageLength = 30;
extern std::string FORM_MESSAGE;
void set_form_message(std::string_view text);  // blank padded or cut to 30
void clear_form_message();

// A view of a data file's record buffer through its declaration.
RecordView buffer_view(DataFile& file, const FileDecl& decl);

// A binding of one field of a data file's record buffer, found by label each
// time (the buffer may move when the file reads): strings as their bytes,
// LONG / SHORT / BYTE as integers, DECIMAL as exact cents (two decimals) or
// as a whole number (no decimals).
Binding bind_field(DataFile& file, const FileDecl& decl, FieldLabel label);

// The pick call of every pick list: clears the list file's record buffer,
// lets `seed` put the caller's value into the key field, reads the file by
// `key` (so the buffer holds that record when there is one), saves
// FORM_ACTION, sets it to 4, runs the list and restores FORM_ACTION. True when
// the list handed back a record, which is then in the file's buffer.
bool pick_record(DataFile& file, const FileDecl& decl, KeyLabel key,
                 const std::function<void(RecordView&)>& seed, const std::function<void()>& list);
// The same with a string (or number) value text put into `field`.
bool pick_record(DataFile& file, const FileDecl& decl, KeyLabel key, FieldLabel field,
                 std::string_view value, const std::function<void()>& list);

// The hold before a change: holds record `record` for 0.1 s and reads it;
// when another station holds it, waits once more with the wait of 120 s.
// 0 with the record held and in the buffer, or the read's error with no
// hold left pending.
inline constexpr double kFirstHoldSeconds = 0.1;
inline constexpr int kHeldWaitSeconds = 120;
[[nodiscard]] int hold_and_read(DataFile& file, uint32_t record);

// Saves FORM_ACTION and puts it back when it goes out of scope.
class SavedFormAction {
 public:
  SavedFormAction() : saved_(FORM_ACTION) {}
  ~SavedFormAction() { FORM_ACTION = saved_; }
  SavedFormAction(const SavedFormAction&) = delete;
  SavedFormAction& operator=(const SavedFormAction&) = delete;
  int16_t saved() const { return saved_; }

 private:
  int16_t saved_;
};

}  // namespace zano
