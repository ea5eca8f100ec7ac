/*
 * Runs a form that adds, changes or deletes one record in the file's own buffer. The constructor
 * lays out the fields in a fixed order; run() takes the action from FORM_ACTION, loops over the
 * keys and hands finished fields to field_done and special keys to run_key. Reaching the last
 * hidden field leads to write(), which compares the stored record with the copy taken at opening
 * before it changes or deletes it. FORM_ACTION becomes kDone once write() has finished the job,
 * which tells the caller that the form was not abandoned.
 */
#include "common/record_form.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/keys.h"
#include "runtime/run.h"
#include "runtime/values.h"

namespace zano {

namespace {

FieldSpec hidden(int row, int col) {
  FieldSpec f;
  f.kind = FieldKind::kHidden;
  f.row = row;
  f.col = col;
  return f;
}

// Edit-all is included so that a Ctrl-Enter run passes through the pause as if Enter had been
// pressed.
bool accepts(int k) { return k == key::kEnter || k == key::kCtrlEnter || k == key::kEditAll; }

}  // namespace

FormField form_field(DataFile& file, const FileDecl& decl, FieldLabel label, int row, int col,
                     std::string_view picture, bool required) {
  FormField f;
  f.label = label;
  f.field.kind = FieldKind::kEntry;
  f.field.row = row;
  f.field.col = col;
  f.field.picture = std::string(picture);
  f.field.value = bind_field(file, decl, label);
  f.field.required = required;
  return f;
}

// The order of adding matters, because run() and instance_field compare field numbers: first, the
// spec's fields, pause, last, delete. If first is 1 and there are three fields, they get 2 to 4,
// and the others 5, 6 and 7.
RecordForm::RecordForm(Runtime& rt, FormSpec spec) : rt_(rt), spec_(std::move(spec)) {
  ScreenSpec s;
  s.window = spec_.window;
  s.help = spec_.help;
  s.texts = spec_.texts;
  first_ = s.add(hidden(spec_.first_row, spec_.first_col));
  second_ = {first_.number + 1};  // FormSpec::add hands out the instance's numbers from here
  for (size_t i = 0; i < spec_.fields.size(); ++i) {
    if (s.add(spec_.fields[i].field).number != second_.number + int(i)) {
      // A display field has no number: the handles FormSpec::add gave would name others.
      std::fprintf(stderr, "screen declaration: a form's display field has no field number\n");
      std::abort();
    }
  }
  FieldSpec pause;
  pause.kind = FieldKind::kPause;
  pause.row = spec_.pause_row;
  pause.col = spec_.pause_col;
  pause.prompt = spec_.pause_prompt;
  pause_ = s.add(pause);
  last_ = s.add(hidden(spec_.last_row, spec_.last_col));
  FieldSpec del;  // the delete confirmation: a pause with an empty prompt
  del.kind = FieldKind::kPause;
  del.row = spec_.last_row;
  del.col = spec_.last_col;
  delete_ = s.add(del);
  // Why a value was refused shows on the message line until the field is left.
  s.refused = [this](std::string_view why) { tell(why); };
  scr_ = std::make_unique<EntryScreen>(rt_, std::move(s));
}

// Null for numbers outside the spec's own fields. With second_ at 2 and pause_ at 5, number 4
// gives index 2 and number 5 gives null. Callers that do not test for null must pass a field of
// the spec.
const FormField* RecordForm::instance_field(int number) const {
  if (number < second_ || number >= pause_) return nullptr;
  return &spec_.fields[size_t(number - second_)];
}

RecordForm::~RecordForm() = default;

// The fixed part followed by the memo, in one block, so that a single comparison in write() covers
// both.
std::vector<uint8_t> RecordForm::whole_record() {
  DataFile& f = file();
  std::vector<uint8_t> b(f.data(), f.data() + f.data_length());
  b.insert(b.end(), f.memo().begin(), f.memo().end());
  return b;
}

// The reverse of whole_record. With a fixed part of 100 bytes and 120 bytes given, the memo gets
// the last 20 and the rest of it is unchanged.
void RecordForm::set_whole_record(const std::vector<uint8_t>& bytes) {
  DataFile& f = file();
  size_t n = std::min(bytes.size(), f.data_length());
  std::memcpy(f.data(), bytes.data(), n);
  auto& memo = f.memo();
  for (size_t i = 0; i < memo.size() && n + i < bytes.size(); ++i) memo[i] = bytes[n + i];
}

std::string RecordForm::action_text() const {
  std::string base(decl().base_name());
  switch (FORM_ACTION) {
    case form_action::kChange: return "Changing " + base;
    case form_action::kDelete: return "Deleting from " + base;
    default: return "Adding to " + base;
  }
}

void RecordForm::show_message() {
  if (spec_.message_row <= 0) return;
  rt_.screen().text(spec_.message_row, spec_.message_col, centre(FORM_MESSAGE, kFormMessageLength));
}

// A message_row of 0 or less means the form has no message line, and a box is shown instead.
void RecordForm::tell(std::string_view why) {
  if (spec_.message_row <= 0) return rt_.message_box(why);
  set_form_message(why);
  show_message();
}

void RecordForm::refuse(std::string_view why) {
  if (spec_.message_row > 0) rt_.beep();  // the message box beeps itself
  tell(why);
}

// True while a Ctrl-Enter run is moving forward through the fields. run() skips the calculate hook
// during that time.
bool RecordForm::in_edit_all() const {
  return rt_.last_key() == key::kEditAll && scr_->field() > first_ &&
         scr_->next_field() > scr_->field();
}

void RecordForm::run() {
  DataFile& f = file();
  rt_.set_last_key(0);  // a key pressed before the form opened is not its own
  leaving_ = false;
  clear_form_message();
  opening_ = whole_record();
  // A caller that read the record earlier can supply that version. The check in write() then also
  // catches changes made between that read and the opening of this form.
  if (!spec_.opening_record.empty())
    std::copy_n(spec_.opening_record.begin(), std::min(spec_.opening_record.size(), f.data_length()),
                opening_.begin());
  // The record already exists in the file, so it is written as a change, while FORM_ACTION says
  // kAdd and the user sees an add.
  edit_added_ = FORM_ACTION == form_action::kEditAdded;
  if (edit_added_) {
    op_ = FileOperation::kChange;
    FORM_ACTION = form_action::kAdd;
  } else if (FORM_ACTION == form_action::kChange) {
    op_ = FileOperation::kChange;
  } else if (FORM_ACTION == form_action::kDelete) {
    op_ = FileOperation::kDelete;
  } else {
    op_ = FileOperation::kAdd;
  }
  scr_->open();
  rt_.screen().hide_cursor();
  scr_->show();
  // Noted at the start, since write() reads the record again by this position.
  position_ = op_ == FileOperation::kAdd ? 0 : f.record_number();
  // Taken after kEditAdded has become kAdd, so this is the action that is put back when the form
  // stays open after a write.
  saved_action_ = FORM_ACTION;

  const int pause = pause_, last = last_, del = delete_;
  while (!leaving_) {
    if (!in_edit_all() && spec_.calculate) spec_.calculate(*this);
    if (leaving_) break;
    show_message();
    scr_->clear_alerts();
    scr_->alert(key::kCtrlEnter);
    scr_->alert(key::kCtrlEsc);
    // Keys of all fields are set at once, whichever field is active; run_key sorts out which ones
    // apply.
    for (const FormKey& k : spec_.keys) scr_->alert(k.key);
    for (const FormField& ff : spec_.fields) {
      for (const FormKey& k : ff.keys) scr_->alert(k.key);
      for (const FormPick& p : ff.picks) scr_->alert(p.key);
    }
    scr_->accept();
    const int k = rt_.last_key();
    const int fld = scr_->field();
    if (k == key::kCtrlEsc) break;
    // Replaces the message of the previous pass now that the user has acted. What the steps below
    // set wins over it and is shown at the top of the next pass.
    switch (FORM_ACTION) {
      case form_action::kAdd: set_form_message("Record will be Added"); break;
      case form_action::kChange: set_form_message("Record will be Changed"); break;
      case form_action::kDelete: set_form_message("Press Enter to Delete"); break;
      default: break;
    }
    if (scr_->alerted() && k == key::kCtrlEnter) {
      scr_->update();
      scr_->select();
      scr_->select_all();
      continue;
    }
    // Must follow the Ctrl-Enter test, as that key is an alert key too.
    if (scr_->alerted()) {
      run_key(k, fld);
      continue;
    }
    if (fld == first_) {
      if (k == key::kEsc) break;
      if (op_ == FileOperation::kDelete) scr_->select(del);  // show the record, ask only to confirm
    } else if (fld < pause) {
      field_done(fld);
    } else if (fld == pause) {
      if (!accepts(k)) {
        rt_.beep();
        scr_->select(pause);
      } else if (spec_.after_pause) {
        spec_.after_pause(*this);
      }
    } else if (fld == del) {
      if (accepts(k)) {
        scr_->select(last);
      } else {
        rt_.beep();
        scr_->select(del);
      }
    } else if (fld == last) {
      if (k == key::kEsc) {
        // Reached back from the delete confirmation: Esc never deletes.
        if (op_ == FileOperation::kDelete) break;
        scr_->select(pause);
        continue;
      }
      // Typing left refused in a field that a jump key passed over is
      // never written as the stored value: back to that field.
      if (op_ != FileOperation::kDelete) {
        if (int n = scr_->first_refused()) {
          scr_->select(n);
          continue;
        }
      }
      // The hook returns the field at fault, to which the user is sent back, or an empty id to let
      // the write go on.
      if (spec_.before_write && !(op_ == FileOperation::kDelete)) {
        if (FieldId bad = spec_.before_write(*this)) {
          rt_.beep();
          scr_->select(bad);
          continue;
        }
      }
      if (spec_.before_delete && op_ == FileOperation::kDelete && !spec_.before_delete(*this)) {
        scr_->select(del);
        continue;
      }
      // False means the form stays open, with the field to continue at already selected.
      if (write()) break;
    }
  }
  show_message();
  scr_->close();
}

// Checks in the order mark, duplicate key, rule, and stops at the first that fails. Each failure
// selects the same field again, so the user cannot move on past it.
void RecordForm::field_done(int number) {
  const FormField& ff = *instance_field(number);
  if (ff.mark) {
    // Blanks at the end are ignored, so "X " passes. Anything else, a small x included, is
    // cleared.
    std::string v = clip(ff.field.value ? ff.field.value.get() : "");
    if (!v.empty() && v != "X") {
      refuse("Mark with X or leave blank");
      ff.field.value.set("");
      scr_->show(number);
      scr_->select(number);
      return;
    }
  }
  if (ff.unique && file().unique_test() == record_error::kDuplicateKey) {
    set_form_message(kCreatesDuplicateEntry);
    show_message();
    rt_.beep();
    scr_->select(number);
    return;
  }
  if (ff.rule && !ff.rule(*this)) scr_->select(number);
}

void RecordForm::run_key(int k, int number) {
  // Selected first, so that the user stays on this field unless the action or pick below selects
  // another.
  scr_->select(number);
  if (const FormField* field = instance_field(number)) {
    const FormField& ff = *field;
    // The field's picks come before its keys, and both before the keys of the whole form, so a
    // field can give a form key its own meaning.
    for (const FormPick& p : ff.picks)
      if (p.key == k) return run_pick(p, number);
    for (const FormKey& fk : ff.keys)
      if (fk.key == k) return fk.action(*this);
  }
  for (const FormKey& fk : spec_.keys)
    if (fk.key == k) return fk.action(*this);
  // A key of another field does nothing here.
}

void RecordForm::run_pick(const FormPick& p, int number) {
  const FormField& ff = *instance_field(number);
  // Stores what has been typed so far; otherwise the list would start from the old value.
  scr_->update(number);
  std::string value = ff.field.value ? ff.field.value.get() : std::string();
  // Nothing picked leaves the form's record as it is.
  if (!pick_record(*p.file, *p.decl, p.key_label, p.seed, value, p.list)) return;
  for (const FieldCopy& c : p.copies) bind_field(file(), decl(), c.to).set(bind_field(*p.file, *p.decl, c.from).get());
  // The copies can fill several fields, so the whole form is drawn again.
  scr_->show();
  if (p.then) scr_->select(p.then);
}

// The text names the action, so FORM_ACTION must still hold it. If the stop handler returns, input
// goes on at the form's first own field.
void RecordForm::fail(int code) {
  std::string text = std::string("Error: ") + record_error_text(code) + " " + action_text();
  if (spec_.stop) spec_.stop(text);
  else stop(text);
  scr_->select(second_);
}

// Returns true when the form can close. For an existing record it holds and reads the stored
// version, compares it, puts the edits back and then writes; a plain add skips all that.
bool RecordForm::write() {
  DataFile& f = file();
  // The read below overwrites the file's buffer, so the user's edits are kept here until they are
  // put back.
  const std::vector<uint8_t> edited = whole_record();
  FileOperation op = op_;
  const bool existing = FORM_ACTION == form_action::kChange || FORM_ACTION == form_action::kDelete;
  // An added record under edit has FORM_ACTION kAdd and would be missed by the first test, though
  // it has to be held and read as well.
  if (existing || edit_added_) {
    if (existing) set_whole_record(opening_);
    int r = hold_and_read(f, position_);
    if (r == record_error::kHeld) {
      // Still held elsewhere after the wait: nothing is written.
      set_whole_record(edited);
      set_form_message(record_error_text(r));
      rt_.beep();
      scr_->select(second_);
      return false;
    }
    if (r == record_error::kNotFound) {
      if (op == FileOperation::kDelete) {
        FORM_ACTION = form_action::kDone;  // deleted elsewhere already
        return true;
      }
      op = FileOperation::kAdd;  // a change of a record gone meanwhile adds it again
    } else if (r != 0) {
      set_whole_record(edited);
      fail(r);
      return false;
    } else if (edit_added_ && spec_.is_placeholder && !spec_.is_placeholder(buffer())) {
      // Another record took the placeholder's place: nothing is written and
      // what the user typed stays on the form.
      f.release();
      set_whole_record(edited);
      set_form_message(kChangedByAnotherStation);
      scr_->select(second_);
      rt_.beep();
      return false;
    } else if (existing && whole_record() != opening_) {
      // Here the edits are dropped: the buffer keeps the version just read, which becomes the new
      // opening copy and is shown, so that the user starts again from the current data.
      set_form_message(kChangedByAnotherStation);
      scr_->select(second_);
      rt_.beep();
      f.release();
      opening_ = whole_record();
      scr_->show();
      return false;
    }
    // The stored record passed the check or is gone, so the edits return to the buffer for the
    // write.
    set_whole_record(edited);
  }
  int r = op == FileOperation::kAdd ? f.add() : op == FileOperation::kChange ? f.put() : f.del();
  if (r == record_error::kDuplicateKey) {
    set_form_message(record_error_text(r));
    scr_->select(second_);
    // The hold is given up while the user corrects the key; the next attempt takes it again.
    f.release();
    return false;
  }
  if (r != 0) {
    // Released before fail(), which may not come back.
    f.release();
    fail(r);
    return false;
  }
  // An added record has a place only now, and a further write from the open form needs it.
  if (op == FileOperation::kAdd) position_ = f.record_number();
  opening_ = whole_record();
  // Emptied before the hook runs, so that a field set here afterwards was set by after_write and
  // means the form stays open.
  stay_field_ = {};
  if (spec_.after_write) spec_.after_write(*this);
  if (stay_field_) {
    // The written record is the one the form now changes.
    op_ = FileOperation::kChange;
    // With FORM_ACTION back at kAdd, this flag alone sends the next write through the hold and
    // read.
    if (saved_action_ == form_action::kAdd) edit_added_ = true;
    FORM_ACTION = saved_action_;
    scr_->select(stay_field_);
    stay_field_ = {};
    return false;
  }
  FORM_ACTION = form_action::kDone;
  return true;
}

}  // namespace zano
