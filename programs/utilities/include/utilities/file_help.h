// The help topics of the file manager's screens, checked against
// ZANOUTIL.HLP while the program builds.
#pragma once
#include <string_view>

#include "utilities/zanoutil.h"

namespace zano::utilities {

inline constexpr std::string_view kDirectoryHelp = util_help("DIRHLP");
inline constexpr std::string_view kDosCommandHelp = util_help("DOSHLP");
inline constexpr std::string_view kDirectoryNameHelp = util_help("MRHLP");
inline constexpr std::string_view kSortHelp = util_help("SRTHLP");
inline constexpr std::string_view kFilespecHelp = util_help("FSHLP");
inline constexpr std::string_view kPrintHelp = util_help("PRNHLP");

}  // namespace zano::utilities
