# Writes a C++ header listing the topic names of a help source (its "== NAME"
# lines, upper case), so that a program's help topics are checked while it
# builds. Run as: cmake -DSOURCE=<help .txt> -DOUTPUT=<header> -DARRAY=<name> -P help_topics.cmake
file(STRINGS ${SOURCE} heads REGEX "^== ")
set(names "")
foreach(h ${heads})
  string(REGEX REPLACE "^== +([^ ]+).*" "\\1" n "${h}")
  string(TOUPPER "${n}" n)
  string(APPEND names "    \"${n}\",\n")
endforeach()
get_filename_component(src_name ${SOURCE} NAME)
set(text "// Generated from ${src_name} by cmake/help_topics.cmake: its topics.\n#pragma once\n#include <string_view>\n\nnamespace zano {\n\ninline constexpr std::string_view ${ARRAY}[] = {\n${names}};\n\n}  // namespace zano\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
