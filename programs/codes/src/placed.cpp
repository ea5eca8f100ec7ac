/*
 * Builds the lists and forms of a code table at fixed screen places and runs them. The shape's own
 * declaration is made first and its window, texts and positions are then overwritten, so columns
 * and fields still come from the table. Both builders return a spec that a caller may adjust
 * before it is run. A placed list comes back with no form, and one must be attached afterwards if
 * rows are to be edited.
 */
#include "placed.h"

#include <algorithm>

#include "codes/zanocstm.h"
#include "common/record_form.h"

namespace zano::cstm {
namespace {

constexpr int kListFg = 15, kListBg = 1;  // bright white on blue
constexpr int kFormFg = 15, kFormBg = 3;  // bright white on cyan

// Columns count from 1: 19 characters in a width of 23 start at (23 - 19) / 2 + 1 = 3. Text too
// wide for the window starts at 2.
int centred_col(const std::string& text, int width) { return std::max(2, (width - int(text.size())) / 2 + 1); }
void centred_col_text(const std::string& text, int width, int row, std::vector<ScreenText>& out) {
  out.push_back({row, centred_col(text, width), text});
}

}  // namespace

// The shape's list declaration moved to its places.
ListSpec placed_list(const CodeTableSpec& t, const ListPlace& p) {
  ListSpec l = code_table_list(runtime(), t);
  l.window = {p.row, p.col, p.height, p.width, Frame::kDouble, {}, kListFg, kListBg};
  l.texts = p.texts;
  for (ScreenText& x : l.texts)
    if (x.col == 0) x.col = centred_col(x.text, p.width);
  int first = 0, last = 0;
  for (size_t i = 0; i < l.columns.size() && i < p.cols.size(); ++i) {
    l.columns[i].col = p.cols[i];
    if (i == 0) first = p.cols[i];
    // Keeps the rightmost column end, from which the list's width is measured.
    last = std::max(last, p.cols[i] + l.columns[i].width - 1);
  }
  l.row = p.first_row;
  l.col = first;
  l.rows = t.rows;
  l.width = last - first + 1;
  l.form = nullptr;
  return l;
}

// The shape's form declaration moved to its places.
FormSpec placed_form(const CodeTableSpec& t, const FormPlace& p) {
  FormSpec f = code_table_form(t);
  f.window = {p.row, p.col, p.height, p.width, Frame::kDouble, {}, kFormFg, kFormBg};
  f.texts.clear();
  // The title must go in first: MAKECODES erases the first text to drop it.
  if (p.title_col > 0)
    f.texts.push_back({2, p.title_col, p.title});
  else
    centred_col_text(p.title, p.width, 2, f.texts);
  for (ScreenText x : p.texts) {
    if (x.col == 0) x.col = centred_col(x.text, p.width);
    f.texts.push_back(std::move(x));
  }
  if (!p.bottom.empty()) centred_col_text(p.bottom, p.width, p.height, f.texts);
  // Surplus places are ignored, and fields without a place keep the shape's position.
  for (size_t i = 0; i < f.fields.size() && i < p.entries.size(); ++i) {
    f.fields[i].field.row = p.entries[i].row;
    f.fields[i].field.col = p.entries[i].col;
  }
  if (!p.entries.empty()) {
    f.first_row = p.entries[0].row;
    f.first_col = p.entries[0].col;
  }
  f.pause_prompt = p.pause;
  f.pause_row = p.pause_row;
  f.pause_col = p.pause_col > 0 ? p.pause_col : centred_col(p.pause, p.width);
  f.last_row = p.pause_row;
  // With a 28-character pause in a width of 36, the pause starts at 5 and this gives min(35, 33) =
  // 33.
  f.last_col = std::min(p.width - 1, f.pause_col + int(p.pause.size()));
  f.message_row = 3;
  // Centres a line of the full message length, so the column does not depend on which message is
  // shown.
  f.message_col = p.message_col > 0 ? p.message_col : centred_col(std::string(kFormMessageLength, ' '), p.width);
  // A record whose whole key is blank would be left out of its key.
  f.before_write = [](RecordForm& form) -> FieldId {
    if (!key_is_null(form.buffer())) return {};
    set_form_message(kBlankEntryRefusal);
    return form.second_field();
  };
  return f;
}

void run_list(const CodeTableSpec& t, const ListPlace& p, void (*form)()) {
  ListSpec l = placed_list(t, p);
  if (form) l.form = form;
  ListScreen(runtime(), std::move(l)).run();
}

void run_form(FormSpec f) { RecordForm(runtime(), std::move(f)).run(); }

}  // namespace zano::cstm
