/*
 * Turns one code table's description into a list screen and, where it has form help, the record
 * form opened from that list. Both take their columns from the same description, each filtered by
 * its own flag, and compute their layout from heading and value widths. The list is built first;
 * the form is built anew each time the list calls for it.
 */
#include "common/code_table.h"

#include <algorithm>

#include "common/texts.h"
#include "runtime/values.h"

namespace zano {
namespace {

constexpr int kFirstColumn = 3;  // inside the frame, one blank from it

// Measured by formatting "0" through the picture, so a malformed picture gives width 0; without a
// picture the field's declared length counts.
int value_width(const CodeColumn& c) {
  if (!c.picture.empty()) return int(picture_text(c.picture, "0").size());
  return int(c.field.field().length);
}

bool any_heading(const CodeTableSpec& t) {
  for (const CodeColumn& c : t.columns)
    if (c.in_list && !c.heading.empty()) return true;
  return false;
}

}  // namespace

int code_column_width(const CodeColumn& c) { return std::max(int(c.heading.size()), value_width(c)); }

ListSpec code_table_list(Runtime& rt, const CodeTableSpec& t) {
  ListSpec l;
  l.file = t.file;
  l.decl = t.decl;
  l.key = t.key;
  l.window = t.window;
  l.help = t.help;
  const int inner = t.window.width - 2 * (kFirstColumn - 1);
  int top = 2;  // the first row inside the frame
  if (!t.title.empty()) l.texts.push_back({top++, 2, centre(t.title, size_t(t.window.width - 2))});
  // Row 0 means no headings; otherwise they take the next free row and the list area starts one
  // lower.
  const int heads = any_heading(t) ? top++ : 0;
  int col = kFirstColumn;
  for (const CodeColumn& c : t.columns) {
    if (!c.in_list) continue;
    const int width = code_column_width(c);
    if (heads && !c.heading.empty()) l.texts.push_back({heads, col, c.heading});
    l.columns.push_back(field_column(col, *t.decl, c.field, c.picture, width));
    col += width + 1;
  }
  l.texts.insert(l.texts.end(), t.texts.begin(), t.texts.end());
  // Centres the rows in the space left: height 20, top 4 and 10 rows give 4 + (20 - 1 - 4 - 10) /
  // 2 = 6. A window too short starts them at top.
  l.row = top + std::max(0, (t.window.height - 1 - top - t.rows) / 2);
  l.col = kFirstColumn;
  l.rows = t.rows;
  // Drops the blank after the last column: widths 5 and 20 leave col at 30, so 26.
  l.width = std::max(inner, col - 1 - kFirstColumn);
  // Holds the table by reference, so it must outlive the list.
  if (!t.form_help.empty()) l.form = [&rt, &t] { RecordForm(rt, code_table_form(t)).run(); };
  return l;
}

FormSpec code_table_form(const CodeTableSpec& t) {
  FormSpec f;
  f.file = t.file;
  f.decl = t.decl;
  f.help = t.form_help;
  std::vector<const CodeColumn*> fields;
  size_t label_width = 0;
  int entry_width = 0;
  for (const CodeColumn& c : t.columns) {
    if (!c.in_form) continue;
    fields.push_back(&c);
    label_width = std::max(label_width, c.heading.size() + 1);  // "Heading:"
    entry_width = std::max(entry_width, value_width(c));
  }
  const std::string title = t.form_title.empty() ? t.title : t.form_title;
  const std::string pause = "Enter to accept; Esc to edit";
  // Seven rows besides the fields: with 3 fields, entries are on rows 4 to 6, the message on 8,
  // the pause on 9 and the frame's bottom on 10.
  const int height = int(fields.size()) + 7;
  const int width = std::max({int(label_width) + entry_width + 7, int(title.size()) + 4, int(pause.size()) + 4});
  f.window = {0, 0, height, width, Frame::kDouble, {}, t.window.fg, t.window.bg};
  if (!title.empty()) f.texts.push_back({2, 2, centre(title, size_t(width - 2))});
  const int entry_col = kFirstColumn + int(label_width) + 1;
  int row = 4;
  for (const CodeColumn* c : fields) {
    f.texts.push_back({row, kFirstColumn, c->heading + ":"});
    std::string picture = c->picture;
    if (picture.empty()) picture = "@S" + std::to_string(c->field.field().length);
    f.add(form_field(*t.file, *t.decl, c->field, row, entry_col, picture, c->required));
    ++row;
  }
  f.first_row = 4;
  f.first_col = entry_col;
  f.pause_prompt = pause;
  f.pause_row = height - 1;
  f.pause_col = (width - int(pause.size())) / 2 + 1;
  f.last_row = height - 1;
  f.last_col = width - 1;
  f.message_row = height - 2;
  f.message_col = std::max(2, (width - int(kFormMessageLength)) / 2 + 1);
  return f;
}

void run_code_table(Runtime& rt, const CodeTableSpec& table) {
  ListScreen(rt, code_table_list(rt, table)).run();
}

}  // namespace zano
