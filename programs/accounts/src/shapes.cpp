#include "accounts/shapes.h"

#include <memory>

#include "datafile/picture.h"
#include "runtime/keys.h"
#include "runtime/run.h"
#include "runtime/values.h"

namespace zano::tots {

int16_t FORM_ACTION = 0;
std::string FORM_MESSAGE;

std::string fit(std::string_view s, size_t width) { return pad(s, width); }

std::string picture_text(std::string_view picture, std::string_view value) {
  CompiledPicture p;
  if (picture_compile_stored(picture, p) != 0) return {};
  return picture_format(value, p);
}

int key_number(const FileDecl& decl, std::string_view label) {
  for (size_t i = 0; i < decl.keys.size(); ++i)
    if (decl.keys[i].label == label) return int(i) + 1;
  return 0;
}

Binding bind_field(RecordView view, std::string_view label_in) {
  std::string label(label_in);
  const FieldDecl& f = view.field(label);
  switch (f.type) {
    case FieldType::DECIMAL:
      return {[view, label] {
                int64_t c = view.get_money(label);
                return bind_cents(c).get();
              },
              [view, label](std::string_view t) mutable {
                int64_t c = view.get_money(label);
                bind_cents(c).set(t);
                view.set_money(label, c);
              }};
    case FieldType::LONG:
    case FieldType::SHORT:
    case FieldType::BYTE:
      return {[view, label] { return std::to_string(view.get_long(label)); },
              [view, label](std::string_view t) mutable {
                long v = 0;
                bool neg = !t.empty() && t[0] == '-';
                for (char c : t.substr(neg ? 1 : 0))
                  if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
                view.set_long(label, int32_t(neg ? -v : v));
              }};
    default:
      return bind_text(reinterpret_cast<char*>(view.data() + f.offset), f.length);
  }
}

void seed_pick(ProgramFile& f, std::string_view field, std::string_view value) {
  f.file().clear();
  f.rec().set_string(field, value);
}

// ---- ListScreen ---------------------------------------------------------------

ListScreen::ListScreen(Runtime& rt, ListSpec spec) : rt_(rt), spec_(std::move(spec)) {
  key_ = key_number(spec_.file->decl(), spec_.key);
  FieldSpec first;
  first.kind = FieldKind::kHidden;
  FieldSpec second = spec_.second;
  if (!second.value) second.kind = FieldKind::kHidden;
  FieldSpec bar;
  bar.kind = FieldKind::kPointBar;
  bar.row = spec_.list_row;
  bar.col = spec_.list_col;
  bar.height = spec_.rows;
  bar.width = spec_.width;
  spec_.screen.fields = {first, second, bar};
  entry_ = std::make_unique<EntryScreen>(rt_, spec_.screen);
}

PageEntry ListScreen::entry_of_buffer() {
  PageEntry e;
  e.text = spec_.row_text ? spec_.row_text(spec_.file->rec()) : std::string();
  e.pos = df().position();
  e.data.assign(df().data(), df().data() + df().data_length());
  return e;
}

bool ListScreen::read_next(bool forward) { return (forward ? df().next() : df().previous()) == 0; }

bool ListScreen::step_from(const PageEntry& e, bool forward) {
  std::copy(e.data.begin(), e.data.end(), df().data());
  if (df().position_at(key_, e.pos) != 0) return false;
  if (!read_next(forward)) return false;
  if (df().record_number() == e.pos.record && !read_next(forward)) return false;
  return true;
}

bool ListScreen::fill_one(bool forward) {
  if (!read_next(forward)) return false;
  PageEntry e = entry_of_buffer();
  if (forward) {
    page_.add(std::move(e));
    if (int(page_.count()) > spec_.rows) page_.remove(1);
  } else {
    page_.insert(1, std::move(e));
    if (int(page_.count()) > spec_.rows) page_.remove(page_.count());
  }
  return true;
}

void ListScreen::fill_first() {
  page_.free();
  df().clear(-1);
  df().position_first(key_);
  for (int i = 0; i < spec_.rows && fill_one(true); ++i) {
  }
  show_page();
}

void ListScreen::fill_last() {
  page_.free();
  df().clear(1);
  df().position_first(key_);
  for (int i = 0; i < spec_.rows && fill_one(false); ++i) {
  }
  show_page();
}

void ListScreen::fill_next() {
  if (page_.empty()) {
    fill_first();
    return;
  }
  PageEntry last = *page_.get(page_.count());
  if (step_from(last, true)) {
    PageEntry e = entry_of_buffer();
    page_.add(std::move(e));
    if (int(page_.count()) > spec_.rows) page_.remove(1);
    for (int i = 1; i < spec_.rows && fill_one(true); ++i) {
    }
  }
  show_page();
}

void ListScreen::fill_previous() {
  if (page_.empty()) {
    fill_last();
    return;
  }
  PageEntry first = *page_.get(1);
  if (step_from(first, false)) {
    page_.insert(1, entry_of_buffer());
    if (int(page_.count()) > spec_.rows) page_.remove(page_.count());
    for (int i = 1; i < spec_.rows && fill_one(false); ++i) {
    }
  }
  show_page();
}

// The page from the record now in the buffer (just read by the list's key),
// with the point bar on it.
void ListScreen::locate_from_buffer() {
  df().position_at_value(key_);
  if (!read_next(true)) {
    fill_last();
    point_ = int(page_.count());
    entry_->set_point(kPoint, std::max(point_, 1));
    return;
  }
  page_.free();
  PageEntry e = entry_of_buffer();
  pending_ = e.pos;
  has_pending_ = true;
  page_.add(std::move(e));
  for (int i = 1; i < spec_.rows && fill_one(true); ++i) {
  }
  show_page();
}

// The page from a record given by its number, found among its equals in the
// list's key.
void ListScreen::find_record() {
  uint32_t target = pending_.record;
  if (target == 0 || df().get(target) != 0) {
    fill_first();
    return;
  }
  df().position_at_value(key_);
  for (int guard = 0; guard < 100000; ++guard) {
    if (!read_next(true)) {
      fill_first();
      return;
    }
    if (df().record_number() == target) break;
  }
  page_.free();
  PageEntry e = entry_of_buffer();
  pending_ = e.pos;
  has_pending_ = true;
  page_.add(std::move(e));
  for (int i = 1; i < spec_.rows && fill_one(true); ++i) {
  }
  show_page();
}

void ListScreen::same_page() {
  if (page_.empty()) {
    fill_first();
    return;
  }
  PageEntry first = *page_.get(1);
  std::copy(first.data.begin(), first.data.end(), df().data());
  page_.free();
  if (df().position_at(key_, first.pos) == 0)
    for (int i = 0; i < spec_.rows && fill_one(true); ++i) {
    }
  if (page_.empty()) {
    fill_last();
    return;
  }
  show_page();
}

void ListScreen::show_page() {
  Screen& s = rt_.screen();
  s.blank(spec_.list_row, spec_.list_col, spec_.rows, spec_.width);
  int n = 0;
  for (const PageEntry& e : page_) {
    ++n;
    s.text(spec_.list_row + n - 1, spec_.list_col, fit(e.text, size_t(spec_.width)));
    if (has_pending_ && e.pos.record == pending_.record) point_ = n;
  }
  if (point_ > n) point_ = n;
  if (point_ < 1) point_ = 1;
  entry_->set_point(kPoint, point_);
  has_pending_ = false;
  df().clear();
}

bool ListScreen::read_highlighted() {
  const PageEntry* e = page_.get(size_t(point_));
  if (!e) return false;
  if (df().get(e->pos.record) != 0) return false;
  // Keep the list's key current so a change or delete finds its place.
  return true;
}

void ListScreen::numbered_add() {
  DataFile& f = df();
  const FileDecl& d = spec_.file->decl();
  for (int tries = 0;; ++tries) {
    f.clear();
    FORM_ACTION = 1;
    int32_t n = spec_.next_number();
    f.clear();
    spec_.file->rec().set_long(spec_.number_field, n);
    if (f.add() == 0) break;
    if (f.error_code() != record_error::kDuplicateKey || tries > 1000)
      stop(std::string("Error: ") + f.error_text() + " Adding to " + std::string(d.base_name()));
  }
  uint32_t placeholder = f.record_number();
  FORM_ACTION = 5;
  spec_.form();
  if (FORM_ACTION == 0) {
    pending_.record = placeholder;
    find_record();
    return;
  }
  // Removed only when read back and found to be the placeholder still.
  f.hold(0.1);
  int rc = f.get(placeholder);
  if (rc == record_error::kHeld) {
    int w = f.wait();
    f.set_wait(120);
    f.hold(0);
    rc = f.get(placeholder);
    f.set_wait(w);
  }
  if (rc == 0 && (!spec_.is_placeholder || spec_.is_placeholder(spec_.file->rec())))
    f.del();
  else
    f.release();
  same_page();
}

void ListScreen::add_or_edit(int action) {
  df().clear();
  FORM_ACTION = int16_t(action);
  spec_.form();
  if (FORM_ACTION == 0) {
    pending_.record = df().record_number();
    find_record();
  }
}

void ListScreen::locate_text() {
  df().clear();
  spec_.file->rec().set_string(spec_.locator_field, locator_);
  locate_from_buffer();
}

void ListScreen::handle_point() {
  int k = rt_.last_key();
  if (page_.empty()) {
    if (spec_.form) {
      if (!spec_.number_field.empty()) {
        numbered_add();
      } else {
        add_or_edit(1);
      }
    }
    if (page_.empty()) {
      records_ = false;
      leave_ = true;
    }
    return;
  }
  if (spec_.locator) {
    bool typing = false;
    if (key::is_char(k)) {
      if (locator_.size() < 15) locator_ += char(k);
      typing = true;
    } else if (k == key::kBackspace) {
      if (!locator_.empty()) locator_.pop_back();
      typing = true;
    } else {
      locator_.clear();
    }
    Screen& s = rt_.screen();
    s.text(spec_.locator_row, spec_.locator_col, fit(locator_, 15));
    if (typing) {
      int next = rt_.peek_key();
      if (key::is_char(next) || next == key::kBackspace) return;
      if (!locator_.empty()) locate_text();
      return;
    }
  }
  switch (k) {
    case key::kIns:
      if (!spec_.form) break;
      if (!spec_.number_field.empty())
        numbered_add();
      else
        add_or_edit(1);
      break;
    case key::kEnter:
    case key::kCtrlEnter: {
      if (!read_highlighted()) break;
      if (saved_action_ == 4 && k == key::kEnter) {
        FORM_ACTION = 0;
        leave_ = true;
        break;
      }
      if (!spec_.form) break;
      uint32_t rec = df().record_number();
      FORM_ACTION = 2;
      spec_.form();
      if (FORM_ACTION != 0) {
        same_page();
        break;
      }
      pending_.record = rec;
      find_record();
      break;
    }
    case key::kDel:
      if (!spec_.form || !read_highlighted()) break;
      FORM_ACTION = 3;
      spec_.form();
      same_page();
      break;
    case key::kDown:
      if (point_ < int(page_.count())) {
        entry_->set_point(kPoint, ++point_);
      } else if (step_from(*page_.get(page_.count()), true)) {
        page_.add(entry_of_buffer());
        if (int(page_.count()) > spec_.rows) page_.remove(1);
        point_ = int(page_.count());
        show_page();
      }
      break;
    case key::kUp:
      if (point_ > 1) {
        entry_->set_point(kPoint, --point_);
      } else if (step_from(*page_.get(1), false)) {
        page_.insert(1, entry_of_buffer());
        if (int(page_.count()) > spec_.rows) page_.remove(page_.count());
        point_ = 1;
        show_page();
      }
      break;
    case key::kPgDn:
      fill_next();
      break;
    case key::kPgUp:
      fill_previous();
      break;
    case key::kCtrlPgDn:
      fill_last();
      point_ = int(page_.count());
      entry_->set_point(kPoint, std::max(point_, 1));
      break;
    case key::kCtrlPgUp:
      fill_first();
      point_ = 1;
      entry_->set_point(kPoint, 1);
      break;
    default:
      break;
  }
}

void ListScreen::run() {
  saved_action_ = FORM_ACTION;
  entry_->open();
  rt_.screen().hide_cursor();
  point_ = 1;
  records_ = true;
  if (FORM_ACTION == 4)
    locate_from_buffer();
  else
    fill_first();
  entry_->select(spec_.second.value ? kSecond : kPoint);
  while (!leave_) {
    FORM_ACTION = saved_action_;
    if (spec_.refresh) spec_.refresh(*this);
    entry_->clear_alerts();
    entry_->alert(key::kCtrlEsc);
    entry_->alert(key::kCtrlEnter);
    for (int a : spec_.alerts) entry_->alert(a);
    if (spec_.locator && entry_->next_field() == kPoint) {
      rt_.screen().place_cursor(rt_.screen().window_row() + spec_.locator_row - 1,
                                rt_.screen().window_col() + spec_.locator_col + int(locator_.size()) - 1);
    }
    entry_->accept();
    int k = rt_.last_key();
    int f = entry_->field();
    if (entry_->alerted()) {
      if (k == key::kCtrlEsc) break;
      if (k == key::kCtrlEnter && f != kPoint) {
        entry_->update();
        entry_->select();
        entry_->select_all();
        continue;
      }
      if (k != key::kCtrlEnter) {
        if (spec_.on_alert) spec_.on_alert(*this, k);
        entry_->select(f);
        continue;
      }
    }
    if (f == kFirst) {
      if (k == key::kEsc || !records_) break;
      entry_->select(kPoint);
    } else if (f == kSecond) {
      if (k == key::kEsc) {
        entry_->select(kFirst);
      } else if (spec_.on_second && spec_.second.value) {
        entry_->select(spec_.on_second(*this) ? kPoint : kSecond);
      } else {
        entry_->select(kPoint);
      }
    } else if (f == kPoint) {
      if (k == key::kEsc) {
        entry_->select(kSecond);
        continue;
      }
      handle_point();
      if (!leave_) entry_->select(kPoint);
    }
  }
  page_.free();
  entry_->close();
  if (saved_action_ == 4 && FORM_ACTION != 0) FORM_ACTION = saved_action_;
}

// ---- RecordForm ---------------------------------------------------------------

RecordForm::RecordForm(Runtime& rt, FormSpec spec) : rt_(rt), spec_(std::move(spec)) {
  entry_ = std::make_unique<EntryScreen>(rt_, spec_.screen);
}

void RecordForm::show_message() {
  if (spec_.calc) spec_.calc(*this);
}

bool RecordForm::write() {
  DataFile& f = df();
  size_t len = f.data_length();
  std::vector<uint8_t> edits(f.data(), f.data() + len);
  int op = operation_;
  if (FORM_ACTION == 2 || FORM_ACTION == 3) {
    std::copy(opening_.begin(), opening_.end(), f.data());
    f.hold(0.1);
    int rc = f.get(position_.record);
    if (rc == record_error::kHeld) {
      int w = f.wait();
      f.set_wait(120);
      f.hold(0);
      rc = f.get(position_.record);
      f.set_wait(w);
    }
    if (rc == record_error::kNotFound) {
      if (op == 3) {
        f.release();
        FORM_ACTION = 0;
        return true;
      }
      op = 1;
    } else if (rc != 0) {
      // Still held elsewhere after the wait (or unreadable): nothing is written.
      FORM_MESSAGE = f.error_text();
      std::copy(edits.begin(), edits.end(), f.data());
      f.release();
      entry_->select(2);
      rt_.beep();
      return false;
    } else if (!std::equal(opening_.begin(), opening_.end(), f.data())) {
      FORM_MESSAGE = "CHANGED BY ANOTHER STATION";
      entry_->select(2);
      rt_.beep();
      f.release();
      opening_.assign(f.data(), f.data() + len);
      entry_->show();
      return false;
    }
    std::copy(edits.begin(), edits.end(), f.data());
  } else if (op == 2 && f.record_number() != position_.record) {
    // An action-5 edit: the placeholder must be the current record for the put.
    if (f.get(position_.record) != 0) op = 1;
    std::copy(edits.begin(), edits.end(), f.data());
  }
  int rc = op == 1 ? f.add() : op == 2 ? f.put() : f.del();
  if (rc == record_error::kDuplicateKey) {
    FORM_MESSAGE = f.error_text();
    entry_->select(2);
    if (op == 2) f.release();
    return false;
  }
  if (rc != 0) {
    const char* what = FORM_ACTION == 1 ? "Adding to " : FORM_ACTION == 2 ? "Changing " : "Deleting from ";
    stop(std::string("Error: ") + f.error_text() + " " + what + spec_.file_label);
  }
  opening_.assign(f.data(), f.data() + len);
  saved_action_ = FORM_ACTION;
  FORM_ACTION = 0;
  return true;
}

void RecordForm::run() {
  DataFile& f = df();
  entry_->open();
  rt_.screen().hide_cursor();
  FORM_MESSAGE.clear();
  opening_.assign(f.data(), f.data() + f.data_length());
  if (FORM_ACTION == 5) {
    operation_ = 2;
    FORM_ACTION = 1;
  } else {
    operation_ = FORM_ACTION;
  }
  position_.record = (FORM_ACTION == 1 && operation_ == 1) ? 0 : f.record_number();
  entry_->show();
  saved_action_ = FORM_ACTION;
  bool done = false;
  while (!done) {
    int k0 = rt_.last_key();
    bool edit_all = k0 == 0 && entry_->field() > 1 && entry_->next_field() > entry_->field();
    if (spec_.calc && !edit_all) spec_.calc(*this);
    entry_->clear_alerts();
    entry_->alert(key::kCtrlEnter);
    entry_->alert(key::kCtrlEsc);
    for (int a : spec_.alerts) entry_->alert(a);
    entry_->accept();
    int k = rt_.last_key();
    int fld = entry_->field();
    if (entry_->alerted() && k == key::kCtrlEsc) break;
    FORM_MESSAGE = FORM_ACTION == 1   ? "Record will be Added"
                   : FORM_ACTION == 2 ? "Record will be Changed"
                   : FORM_ACTION == 3 ? "Press Enter to Delete"
                                      : FORM_MESSAGE;
    if (entry_->alerted()) {
      if (k == key::kCtrlEnter) {
        entry_->update();
        entry_->select();
        entry_->select_all();
      } else if (spec_.on_alert) {
        spec_.on_alert(*this, k);
      }
      continue;
    }
    if (fld == 1) {
      if (k == key::kEsc) break;
      if (FORM_ACTION == 3) entry_->select(delete_field());
    } else if (fld == pause_field()) {
      if (k != key::kEnter && k != key::kCtrlEnter && k != key::kEditAll) {
        rt_.beep();
        entry_->select(pause_field());
      }
    } else if (fld == delete_field()) {
      if (k == key::kEnter || k == key::kCtrlEnter) {
        entry_->select(last_field());
      } else {
        rt_.beep();
        entry_->select(delete_field());
      }
    } else if (fld == last_field()) {
      if (k == key::kEsc) {
        // Back from the delete confirmation: a delete is never made so.
        if (operation_ == 3) break;
        entry_->select(pause_field());
        continue;
      }
      if (spec_.before_write && !spec_.before_write(*this)) continue;
      done = write();
    } else if (spec_.rule) {
      spec_.rule(*this, fld);
    }
  }
  entry_->close();
}

// ---- MenuScreen ---------------------------------------------------------------

void run_menu(Runtime& rt, MenuSpec spec) {
  FieldSpec hidden;
  hidden.kind = FieldKind::kHidden;
  FieldSpec menu;
  menu.kind = FieldKind::kMenu;
  menu.items = spec.items;
  spec.screen.fields = {hidden, hidden, menu};
  EntryScreen scr(rt, spec.screen);
  scr.open();
  rt.screen().hide_cursor();
  scr.set_choice(3, 0);
  if (spec.on_open) spec.on_open(scr);
  scr.select(3);
  for (;;) {
    if (spec.refresh) spec.refresh(scr);
    scr.clear_alerts();
    scr.alert(key::kCtrlEsc);
    if (spec.ctrl_enter) scr.alert(key::kCtrlEnter);
    scr.accept();
    int k = rt.last_key();
    int f = scr.field();
    if (scr.alerted() && k == key::kCtrlEsc) break;
    if (scr.alerted() && k == key::kCtrlEnter) {
      scr.update();
      scr.select();
      scr.select_all();
      continue;
    }
    if (f == 1) {
      if (k == key::kEsc && spec.esc_leaves) break;
      scr.select(3);
    } else if (f == 2) {
      scr.select(k == key::kEsc ? 1 : 3);
    } else if (f == 3) {
      if (k != key::kEnter && k != key::kEditAll) {
        scr.select(3);
        continue;
      }
      int item = scr.choice(3);
      if (item < 1 || item > int(spec.actions.size()) || !spec.actions[size_t(item - 1)]) {
        rt.beep();
      } else if (spec.actions[size_t(item - 1)]()) {
        break;
      }
      scr.select(3);
    }
  }
  scr.close();
}

}  // namespace zano::tots
