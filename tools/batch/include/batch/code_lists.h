// The code-table lists of codelist: one list per code table, every record in
// the order of the table's first key, with a heading, column heads and a
// count. The layout is read from the data file's own field descriptors, by
// field label, so a list needs nothing but the file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zano::batch {

struct ListColumn {
  const char* label;    // "COD:PROCODE"
  const char* heading;  // "Code"
  int width;
};

struct CodeList {
  const char* kind;  // the command-line word: "cpt"
  const char* file;  // "CODEFILE.DAT"
  const char* title;
  std::vector<ListColumn> columns;
};

const std::vector<CodeList>& code_lists();
const CodeList* find_code_list(std::string_view kind);

// Writes the list of the file in `dir` (host path) to *out, CR LF line ends.
// 0 done; 2 the file is missing; 4 it cannot be read (its keys must be
// rebuilt, or it is damaged); *problem then says why.
int write_code_list(const CodeList& list, const std::string& dir, std::string* out, std::string* problem);

}  // namespace zano::batch
