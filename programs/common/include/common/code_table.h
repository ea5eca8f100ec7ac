// The code-table screen: a list of one code file's records in the order of
// one key, in a framed window, with (when the instance names a form topic)
// its add, change and delete form, both built from one declaration. The
// accounts program's pick lists (doctors, claim types, cities, zip codes,
// procedure and diagnosis codes) are instances; so are the customization
// program's table screens.
//
// Layout, from the declaration alone:
//  - a title centred on the window's second row (none: no row taken);
//  - the columns from column 3, each as wide as the wider of its heading and
//    its value, one blank between, the headings on the row above the first
//    list row (no row when no column has a heading), so that every heading
//    stands over its data;
//  - the list rows centred in the rows left inside the frame;
//  - the form: a window centred on the screen with one row per form field,
//    the heading as its label, the entries in one column, then the pause.
// A record picked from the list (FORM_ACTION 4) is handed back in the file's
// buffer as every list hands it back (list_screen.h).
#pragma once
#include <string>
#include <vector>

#include "common/list_screen.h"
#include "common/record_form.h"
#include "runtime/runtime.h"

namespace zano {

struct CodeColumn {
  FieldLabel field;
  std::string heading;  // over the column, and the form's label
  std::string picture;  // "" : the value as stored ("@N6.2B" for a charge)
  bool in_list = true;
  bool in_form = true;
  bool required = false;  // on the form
};

// A column shown in the list and edited on the form.
inline CodeColumn code_column(FieldLabel field, std::string heading = {}, std::string picture = {}) {
  CodeColumn c;
  c.field = field;
  c.heading = std::move(heading);
  c.picture = std::move(picture);
  return c;
}

struct CodeTableSpec {
  DataFile* file = nullptr;
  const FileDecl* decl = nullptr;
  KeyLabel key;
  WindowSpec window;  // the list's window (row and column 0: centred)
  std::string title;
  int rows = 1;       // list rows
  std::vector<CodeColumn> columns;
  std::vector<ScreenText> texts;  // more texts of the list's window
  std::string help;               // the list's help topic
  std::string form_help;          // the form's help topic; empty: a list without a form
  std::string form_title;         // the form's title; empty: the list's
};

// The list shape's declaration of a code table (its form included when the
// table has one), for an instance that adds hooks of its own.
ListSpec code_table_list(Runtime& rt, const CodeTableSpec& table);
// The form's declaration: for adding, changing and deleting one record.
FormSpec code_table_form(const CodeTableSpec& table);
// Runs the list (and through it the form) until the user leaves.
void run_code_table(Runtime& rt, const CodeTableSpec& table);

// The width a column takes: its heading's or its value's, the wider.
int code_column_width(const CodeColumn& c);

}  // namespace zano
