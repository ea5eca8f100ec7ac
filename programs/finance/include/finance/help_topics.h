// Help topics of ZANOFIN.HLP checked while the program builds: fin_help("ACC_REC")
// is a topic of the generated list of help/ZANOFIN.txt; any other name does
// not build (the compiler names help_error::no_such_topic_in_zanofin).
#pragma once
#include <string_view>

#include "finance/zanofin_topics.h"

namespace zano {

namespace help_error {
void no_such_topic_in_zanofin();  // never defined
}  // namespace help_error

consteval std::string_view fin_help(const char* topic) {
  std::string_view t(topic);
  for (std::string_view known : kZanoFinTopics)
    if (known == t) return t;
  help_error::no_such_topic_in_zanofin();
  return t;
}

}  // namespace zano
