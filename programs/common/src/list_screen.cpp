#include "common/list_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/texts.h"
#include "datafile/picture.h"
#include "runtime/keys.h"
#include "runtime/run.h"
#include "runtime/values.h"

namespace zano {

namespace {

constexpr int kNoRecord = record_error::kNoRecord;

FieldSpec hidden() {
  FieldSpec f;
  f.kind = FieldKind::kHidden;
  return f;
}

std::vector<uint8_t> bytes_of(DataFile& f) {
  return std::vector<uint8_t>(f.data(), f.data() + f.data_length());
}

// The handles a spec handed out would name other fields: a programming error.
[[noreturn]] void misdeclared(const char* what) {
  std::fprintf(stderr, "screen declaration: %s has no field number\n", what);
  std::abort();
}

}  // namespace

// ---- Columns ----------------------------------------------------------------

std::string field_value(const RecordView& rec, FieldLabel label) {
  const FieldDecl& f = rec.field(label);
  switch (f.type) {
    case FieldType::LONG:
    case FieldType::SHORT:
    case FieldType::BYTE:
      return std::to_string(rec.get_long(IntegerLabel::of(label).value()));
    case FieldType::DECIMAL: {
      DecimalLabel d = DecimalLabel::of(label).value();
      if (f.decimals == 0) return std::to_string(rec.get_scaled(d, 0));
      return money_text(rec.get_money(d));
    }
    default:
      return rec.get_raw(TextLabel::of(label).value());
  }
}

ListColumn field_column(int col, const FileDecl& decl, FieldLabel label,
                        std::string_view picture, int width) {
  std::string pic(picture);
  if (width <= 0) {
    if (!pic.empty()) width = int(picture_text(pic, "0").size());
    else width = label.belongs_to(decl) ? int(label.field().length) : 1;
  }
  return {col, width, [label, pic](const RecordView& r) {
            std::string v = field_value(r, label);
            return pic.empty() ? v : picture_text(pic, v);
          }};
}

ListColumn text_column(int col, int width, std::function<std::string(const RecordView&)> text) {
  return {col, width, std::move(text)};
}

// ---- The screen ---------------------------------------------------------------

ListScreen::ListScreen(Runtime& rt, ListSpec spec)
    : rt_(rt), spec_(std::move(spec)), page_(size_t(std::max(spec_.rows, 1))) {
  key_ = spec_.key.belongs_to(*spec_.decl) ? spec_.key.number() : 0;
  ScreenSpec s;
  s.window = spec_.window;
  s.help = spec_.help;
  s.texts = spec_.texts;
  first_ = s.add(hidden());
  for (size_t i = 0; i < spec_.fields.size(); ++i)  // numbered from 2, as ListSpec::add_field told
    if (s.add(spec_.fields[i]).number != first_.number + 1 + int(i)) misdeclared("a list's own display field");
  before_point_ = s.add(hidden());
  FieldSpec bar;
  bar.kind = FieldKind::kPointBar;
  bar.row = spec_.row;
  bar.col = spec_.col;
  bar.height = std::max(spec_.rows, 1);
  bar.width = std::max(spec_.width, 1);
  point_field_ = s.add(bar);
  scr_ = std::make_unique<EntryScreen>(rt_, std::move(s));
}

ListScreen::~ListScreen() = default;

void ListScreen::show_failure(int error) {
  set_form_message(record_error_text(error));
  rt_.beep();
  // An empty list is left next: its message line would vanish unread.
  if (spec_.message_row > 0 && !page_.empty()) {
    rt_.screen().text(spec_.message_row, spec_.message_col, centre(FORM_MESSAGE, kFormMessageLength));
    message_shown_ = true;
  } else {
    rt_.message_box(clip(FORM_MESSAGE));
  }
}

// The keys the list reads are damaged: instead of the rows read so far, the
// error and the rebuild. Ctrl-Enter rebuilds (it needs exclusive use) and
// shows the first page; any other key, or a rebuild that cannot run, leaves
// the list.
void ListScreen::offer_rebuild() {
  damaged_ = false;
  page_.clear();
  show_page();
  DataFile& f = file();
  const std::string name = f.dos_name();
  const std::string error = record_error_text(record_error::kKeysDamaged);
  const std::string offer = "Press Ctrl-Enter to rebuild keys for " + name + ", Esc to leave";
  Screen& s = rt_.screen();
  const int w = int(std::max(error.size(), offer.size())) + 4;
  s.open_window({0, 0, 5, w, Frame::kDouble, "", 15, 4});
  s.text_centred(2, 3, w - 4, error);
  s.text_centred(3, 3, w - 4, offer);
  s.hide_cursor();
  rt_.beep();
  const int k = rt_.wait_key();
  s.close_window();
  if (k != key::kCtrlEnter) {
    leaving_ = true;
    return;
  }
  s.open_window({0, 0, 3, w, Frame::kDouble, "", 15, 4});
  s.text_centred(2, 3, w - 4, "Rebuilding keys for " + name);
  rt_.refresh();
  int r = f.build_keys();
  s.close_window();
  if (r != 0) {
    rt_.message_box(r == record_error::kInUse
                        ? "Exclusive access required to rebuild keys for " + name
                        : "Cannot rebuild keys for " + name + " - Error:" + record_error_text(r));
    leaving_ = true;
    return;
  }
  point_ = 1;
  fill_first_page();
}

void ListScreen::clear_message() {
  if (!message_shown_) return;
  message_shown_ = false;
  clear_form_message();
  rt_.screen().text(spec_.message_row, spec_.message_col, FORM_MESSAGE);
}

void ListScreen::run() {
  DataFile& f = file();
  saved_action_ = FORM_ACTION;
  rt_.set_last_key(0);  // a key pressed before the list opened is not its own
  scr_->open();
  rt_.screen().hide_cursor();
  point_ = 1;
  records_ = true;
  leaving_ = false;
  locator_.clear();
  if (picking()) {
    // The record the caller read, else the first one at or after its value.
    RecordPosition start;
    std::vector<uint8_t> seeded = bytes_of(f);
    uint32_t current = f.record_number();
    if (f.error_code() == 0 && current != 0) {
      (void)f.position_first(key_);  // the read after it reports a failure
      if (f.get(current) == 0 && bytes_of(f) == seeded) start = f.position();
    }
    if (start.record == 0) {
      std::memcpy(f.data(), seeded.data(), seeded.size());
      (void)f.position_at_value(key_);  // the read after it reports a failure
      skip_anchor_ = false;
      if (read_step(true) == 0) start = f.position();
    }
    if (start.record != 0) {
      find(start);
    } else {
      point_ = spec_.rows;
      fill_last_page();
    }
  } else if (spec_.fill_on_open) {
    fill_first_page();
  }
  const int bar = point_field(), before = before_point_field();
  while (!leaving_) {
    if (damaged_) {
      offer_rebuild();
      if (leaving_) break;
    }
    FORM_ACTION = saved_action_;
    if (spec_.on_pass) spec_.on_pass(*this);
    if (leaving_) break;
    if (scr_->next_field() == bar && page_.empty()) {
      empty_page();  // reaching the point bar of an empty list adds at once
      continue;
    }
    scr_->clear_alerts();
    scr_->alert(key::kCtrlEsc);
    scr_->alert(key::kCtrlEnter);
    for (int k : spec_.keys) scr_->alert(k);
    scr_->set_point(bar, point_);
    if (spec_.locator && scr_->next_field() == bar)  // the cursor after the typed letters
      rt_.screen().place_cursor(spec_.locator->row, spec_.locator->col + int(locator_.size()));
    else
      rt_.screen().hide_cursor();
    scr_->accept();
    clear_message();  // a failed add's message stays until the next key
    const int k = scr_->last_key();
    const int fld = scr_->field();
    if (k == key::kCtrlEsc) break;
    if (scr_->alerted() && k == key::kCtrlEnter && fld != bar) {
      scr_->update();
      scr_->select();
      scr_->select_all();
      continue;
    }
    // Ctrl-Enter on the point bar of a list without a form is the
    // instance's own key when it alerts it (the deletion table's "delete
    // marked").
    const bool own_ctrl_enter = k == key::kCtrlEnter && fld == bar && !spec_.form &&
                                std::find(spec_.keys.begin(), spec_.keys.end(), k) != spec_.keys.end();
    if (scr_->alerted() && (k != key::kCtrlEnter || own_ctrl_enter)) {
      scr_->select(fld);
      if (spec_.on_key) spec_.on_key(*this, k, fld);
      continue;
    }
    if (fld == first_) {
      if (k == key::kEsc || !records_) break;
    } else if (fld == before) {
      scr_->select(k == key::kEsc || !records_ ? before - 1 : bar);
    } else if (fld == bar) {
      scr_->select(bar);
      point_key(k);
    } else if (spec_.on_field) {
      spec_.on_field(*this, fld, k);
    }
  }
  page_.clear();
  scr_->close();
}

// ---- Reading ------------------------------------------------------------------

int ListScreen::read_step(bool forward) {
  DataFile& f = file();
  for (;;) {
    int r = forward ? f.next() : f.previous();
    if (r != 0) return r;
    if (skip_anchor_) {
      skip_anchor_ = false;
      if (f.record_number() == anchor_) continue;  // the row we stepped from
    }
    if (spec_.in_range && !spec_.in_range(buffer())) return kNoRecord;
    return 0;
  }
}

bool ListScreen::fill_one(bool forward) {
  found_ = false;
  int err = read_step(forward);
  if (err == record_error::kKeysDamaged) damaged_ = true;
  if (err != 0) return false;
  found_ = true;
  PageEntry e;
  RecordView r = buffer();
  for (const ListColumn& c : spec_.columns) e.columns.push_back(pad(c.text ? c.text(r) : "", size_t(c.width)));
  e.record = bytes_of(file());
  e.position = file().position();
  if (forward) page_.append(std::move(e));
  else page_.prepend(std::move(e));
  return true;
}

void ListScreen::position_start(bool at_end) {
  DataFile& f = file();
  skip_anchor_ = false;
  if (spec_.range) {
    f.clear(at_end ? 1 : -1);
    RecordView r = buffer();
    spec_.range(r);
    (void)f.position_at_value(key_);  // the read after it reports a failure
  } else {
    (void)f.position_first(key_);  // the read after it reports a failure
  }
}

void ListScreen::position_after(const PageEntry& e) {
  (void)file().position_at(key_, e.position);  // the read after it reports a failure
  skip_anchor_ = true;
  anchor_ = e.position.record;
}

RecordPosition ListScreen::position_of(uint32_t record) {
  DataFile& f = file();
  if (record == 0) return {};
  (void)f.position_first(key_);  // the read after it reports a failure
  if (f.get(record) != 0) return {};
  return f.position();
}

int ListScreen::read_highlighted() {
  const PageEntry* e = highlighted();
  if (!e) return record_error::kNotFound;
  DataFile& f = file();
  (void)f.position_first(key_);  // the read after it reports a failure
  int r = f.get(e->position.record);
  if (r != 0) return r;
  // A deleted row's place may hold a newer record by now.
  if (f.position().key != e->position.key) return record_error::kNotFound;
  return 0;
}

// ---- Page steps -----------------------------------------------------------------

void ListScreen::fill_first_page() {
  page_.clear();
  position_start(false);
  fill_next_page();
}

void ListScreen::fill_last_page() {
  page_.clear();
  position_start(true);
  for (int i = 0; i < spec_.rows; ++i)
    if (!fill_one(false)) break;
  show_page();
}

void ListScreen::fill_next_page() {
  const bool was_empty = page_.empty();
  int n = 0;
  for (int i = 0; i < spec_.rows; ++i) {
    if (!fill_one(true)) break;
    ++n;
  }
  if (n == 0 && was_empty) {
    point_ = spec_.rows;  // the bar on the last row unless the pending record is shown
    fill_last_page();
    return;
  }
  show_page();
}

void ListScreen::fill_previous_page() {
  for (int i = 0; i < spec_.rows; ++i)
    if (!fill_one(false)) break;
  show_page();
}

void ListScreen::same_page() {
  if (page_.empty()) {
    fill_first_page();
    return;
  }
  RecordPosition first = page_.first()->position;
  page_.clear();
  (void)file().position_at(key_, first);  // the read after it reports a failure
  skip_anchor_ = false;
  fill_next_page();
}

void ListScreen::find(const RecordPosition& position) {
  page_.clear();
  pending_ = position.record;
  (void)file().position_at(key_, position);  // the read after it reports a failure
  skip_anchor_ = false;
  fill_next_page();
}

void ListScreen::locate() {
  DataFile& f = file();
  (void)f.position_at_value(key_);  // the read after it reports a failure
  skip_anchor_ = false;
  if (read_step(true) == 0) {
    find(f.position());
    return;
  }
  point_ = spec_.rows;
  fill_last_page();
}

void ListScreen::show_page() {
  Screen& s = rt_.screen();
  s.blank(spec_.row, spec_.col, spec_.rows, spec_.width);
  for (size_t n = 1; n <= page_.count(); ++n) {
    const PageEntry* e = page_.row(n);
    for (size_t c = 0; c < spec_.columns.size() && c < e->columns.size(); ++c)
      s.text(spec_.row + int(n) - 1, spec_.columns[c].col, e->columns[c]);
  }
  if (pending_ != 0) {
    size_t at = page_.find(pending_);
    if (at) point_ = int(at);
  }
  point_ = std::clamp(point_, 1, std::max(int(page_.count()), 1));
  scr_->set_point(point_field(), point_);
  pending_ = 0;
  file().clear();
}

void ListScreen::show_locator() {
  if (!spec_.locator) return;
  rt_.screen().text(spec_.locator->row, spec_.locator->col, pad(locator_, kLocatorLength));
}

// ---- Keys on the point bar ----------------------------------------------------------

void ListScreen::locator_key(int k) {
  if (key::is_char(k)) {
    if (locator_.size() < kLocatorLength) locator_ += char(k);
  } else if (!locator_.empty()) {
    locator_.pop_back();
  }
  show_locator();
  // Follow the typing only when it pauses.
  int next = rt_.peek_key();
  if (key::is_char(next) || next == key::kBackspace) return;
  if (locator_.empty()) return;
  DataFile& f = file();
  f.clear();
  RecordView r = buffer();
  if (spec_.range) spec_.range(r);
  bind_field(f, decl(), spec_.locator->field).set(locator_);
  locate();
}

void ListScreen::point_key(int k) {
  if (page_.empty()) {
    empty_page();
    return;
  }
  if (spec_.locator) {
    if (key::is_char(k) || k == key::kBackspace) {
      locator_key(k);
      return;
    }
    if (!locator_.empty()) {
      locator_.clear();
      show_locator();
    }
  }
  const int count = int(page_.count());
  switch (k) {
    case key::kIns:
      if (spec_.form) add();
      break;
    case key::kEnter:
    case key::kCtrlEnter: {
      if (picking() && k == key::kEnter) {
        if (read_highlighted() == 0) {
          FORM_ACTION = form_action::kDone;
          leave();
        } else {
          rt_.beep();
          same_page();
        }
        break;
      }
      if (!spec_.form) break;
      if (read_highlighted() != 0) {
        same_page();
        break;
      }
      uint32_t rec = file().record_number();
      if (call_form(form_action::kChange)) find(position_of(rec));
      break;
    }
    case key::kDel:
      if (!spec_.form) break;
      if (read_highlighted() != 0) {
        same_page();
        break;
      }
      if (call_form(form_action::kDelete)) same_page();  // the bar stays within the rows shown
      break;
    case key::kDown:
      if (point_ < count) {
        ++point_;
      } else {
        position_after(*page_.last());
        if (fill_one(true)) show_page();
      }
      break;
    case key::kUp:
      if (point_ > 1) {
        --point_;
      } else {
        position_after(*page_.first());
        if (fill_one(false)) show_page();
      }
      break;
    case key::kPgDn:
      position_after(*page_.last());
      fill_next_page();
      break;
    case key::kPgUp:
      position_after(*page_.first());
      fill_previous_page();
      break;
    case key::kCtrlPgDn:
      point_ = spec_.rows;
      fill_last_page();
      break;
    case key::kCtrlPgUp:
      point_ = 1;
      fill_first_page();
      break;
    default:
      break;
  }
  scr_->set_point(point_field(), point_);
}

bool ListScreen::call_form(int16_t action) {
  FORM_ACTION = action;
  if (spec_.before_form) spec_.before_form(*this, action);
  spec_.form();
  bool written = FORM_ACTION == form_action::kDone;
  if (spec_.after_form) spec_.after_form(*this, action, written);
  return written;
}

void ListScreen::empty_page() {
  scr_->update();
  if (spec_.form) {
    if (!add()) fill_first_page();
  } else {
    fill_first_page();
  }
  if (page_.empty()) {
    records_ = false;
    scr_->select(before_point_field());
  } else {
    scr_->select(point_field());
  }
}

bool ListScreen::add() {
  if (spec_.numbering) return numbering_add();
  DataFile& f = file();
  f.clear();
  f.release();
  if (!call_form(form_action::kAdd)) return false;
  find(position_of(f.record_number()));
  return true;
}

bool ListScreen::numbering_add() {
  DataFile& f = file();
  const ListNumbering& nb = *spec_.numbering;
  f.clear();
  f.release();
  FORM_ACTION = form_action::kAdd;
  int64_t number = 0;
  std::vector<uint8_t> added;
  if (int r = add_placeholder(number, added); r != 0) {
    f.clear();
    show_failure(r);  // nothing was added: the list stays on its page
    return false;
  }
  const uint32_t record = f.record_number();
  if (nb.before_form) {
    RecordView rec = buffer();
    nb.before_form(rec);
  }
  if (call_form(form_action::kEditAdded)) {
    find(position_of(record));
    return true;
  }
  remove_placeholder(record, added, number);
  if (!page_.empty()) same_page();
  return false;
}

// Adds the placeholder: 0, or the add's error once it is not a duplicate or
// the tries are used up.
int ListScreen::add_placeholder(int64_t& number, std::vector<uint8_t>& added) {
  DataFile& f = file();
  const ListNumbering& nb = *spec_.numbering;
  const int nkey = nb.key.belongs_to(decl()) ? nb.key.number() : 0;
  const int tries = std::max(nb.max_tries, 1);
  int r = 0;
  for (int t = 0; t < tries; ++t) {
    f.clear(1);
    (void)f.position_first(nkey);  // the read after it reports a failure
    if (f.previous() == 0) {
      RecordView last = buffer();
      number = std::strtoll(field_value(last, nb.number_field).c_str(), nullptr, 10) + 1;
    } else {
      number = 1;
    }
    if (nb.next_number) number = nb.next_number(number);
    f.clear();
    RecordView rec = buffer();
    Binding field = bind_field(f, decl(), nb.number_field);
    field.set(std::to_string(number));
    // Past the highest number the field holds there is no number left.
    if (std::strtoll(field.get().c_str(), nullptr, 10) != number) return record_error::kDuplicateKey;
    if (nb.fill) nb.fill(rec);
    added = bytes_of(f);
    r = f.add();
    // Another station has just taken the number: the next one.
    if (r != record_error::kDuplicateKey) break;
  }
  return r;
}

void ListScreen::remove_placeholder(uint32_t record, const std::vector<uint8_t>& added, int64_t number) {
  DataFile& f = file();
  if (hold_and_read(f, record) != 0) return;
  const ListNumbering& nb = *spec_.numbering;
  RecordView rec = buffer();
  bool still = nb.is_placeholder
                   ? nb.is_placeholder(rec, number)
                   : (bytes_of(f) == added && field_value(rec, nb.number_field) == std::to_string(number));
  if (!still || f.del() != 0) f.release();
  f.clear();
}

}  // namespace zano
