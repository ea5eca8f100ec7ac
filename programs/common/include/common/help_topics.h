// Help topics checked while the program builds: main_help("MAINHLP") is a
// topic of ZANOMAIN.HLP (the help file of the accounts and claims programs),
// looked up in the topic list generated from its source; a name the source
// does not have does not build (the compiler names
// help_error::no_such_topic_in_zanomain). A program with a help file of its
// own generates its list the same way (programs/common/CMakeLists.txt).
#pragma once
#include <string_view>

#include "common/zanomain_topics.h"

namespace zano {

namespace help_error {
void no_such_topic_in_zanomain();  // never defined
}  // namespace help_error

consteval std::string_view main_help(const char* topic) {
  std::string_view t(topic);
  for (std::string_view known : kZanoMainTopics)
    if (known == t) return t;
  help_error::no_such_topic_in_zanomain();
  return t;
}

}  // namespace zano
