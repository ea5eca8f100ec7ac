/*
 * Joins pieces into one flat list of statements and checks the labels of a finished script. The
 * engine ends a script silently at a jump to an unknown label, so the check makes such a mistake
 * visible.
 */
#include "batch/script.h"

#include <set>

namespace zano::batch {

Script make_script(std::string name, std::initializer_list<Piece> pieces) {
  Script s;
  s.name = std::move(name);
  for (const auto& p : pieces)
    for (const auto& st : p.statements) s.statements.push_back(st);
  return s;
}

std::vector<std::string> script_problems(const Script& s) {
  std::vector<std::string> problems;
  std::set<std::string> labels;
  for (const auto& st : s.statements) {
    if (st.op != Op::kLabel) continue;
    if (!labels.insert(st.label).second) problems.push_back(s.name + ": label twice: " + st.label);
  }
  // A second pass, because a jump may name a label that comes later.
  for (const auto& st : s.statements) {
    bool jumps = st.op == Op::kGoto || st.op == Op::kIfErrorlevel || st.op == Op::kIfExist ||
                 st.op == Op::kIfNotExist || st.op == Op::kReadKey;
    if (jumps && !labels.count(st.label)) problems.push_back(s.name + ": no label " + st.label);
  }
  return problems;
}

}  // namespace zano::batch
