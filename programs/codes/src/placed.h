// The customization program's screens are the code-table shape's lists and
// forms (common/code_table.h) moved to the places the practice's screens
// have always had: a declaration of where each window, text and entry
// stands, applied to the shape's own declarations.
#pragma once
#include <string>
#include <vector>

#include "common/code_table.h"

namespace zano::cstm {

inline constexpr int kListRow = 4;  // the first row of every list

// Where one list puts its window, texts (column 0: centred) and columns.
struct ListPlace {
  int row = 0, col = 0, height = 0, width = 0;  // row and col 0: centred
  std::vector<ScreenText> texts;
  std::vector<int> cols;  // one per list column, in order
  int first_row = kListRow;
};

// Where one form puts its window, texts and entries.
struct FormPlace {
  int row = 0, col = 0, height = 0, width = 0;
  std::string title;
  int title_col = 0;  // 0: centred on row 2
  std::vector<ScreenText> texts;  // prompts and marks (column 0: centred)
  struct At {
    int row, col;
  };
  std::vector<At> entries;  // one per form field, in order
  std::string pause;
  int pause_row = 0;
  std::string bottom;  // in the bottom border, centred
  int pause_col = 0;    // 0: centred
  int message_col = 0;  // 0: centred; the message line is on row 3
};

// The shape's declarations of a table, moved to their places. The form
// refuses to write a record whose whole key is blank (key_is_null).
ListSpec placed_list(const CodeTableSpec& t, const ListPlace& p);
FormSpec placed_form(const CodeTableSpec& t, const FormPlace& p);
// Runs the placed list with `form` for Ins, Enter and Del (none: a pick list).
void run_list(const CodeTableSpec& t, const ListPlace& p, void (*form)());
void run_form(FormSpec f);

}  // namespace zano::cstm
