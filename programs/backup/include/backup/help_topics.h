// The help topics the back-up menus name, checked while they build against
// the topic lists generated from their help sources (as common/help_topics.h
// does for ZANOMAIN.HLP).
#pragma once
#include <string_view>

#include "backup/zanobak_topics.h"
#include "backup/zanonubk_topics.h"

namespace zano::backup {

namespace help_error {
void no_such_topic_in_zanonubk();  // never defined
void no_such_topic_in_zanobak();   // never defined
}  // namespace help_error

consteval std::string_view nubk_help(const char* topic) {
  std::string_view t(topic);
  for (std::string_view known : kZanoNubkTopics)
    if (known == t) return t;
  help_error::no_such_topic_in_zanonubk();
  return t;
}

consteval std::string_view bak_help(const char* topic) {
  std::string_view t(topic);
  for (std::string_view known : kZanoBakTopics)
    if (known == t) return t;
  help_error::no_such_topic_in_zanobak();
  return t;
}

}  // namespace zano::backup
