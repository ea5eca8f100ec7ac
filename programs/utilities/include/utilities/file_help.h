// The help topics of the file manager's screens.
#pragma once
#include <string_view>

namespace zano::utilities {

inline constexpr std::string_view kDirectoryHelp = "DIRHLP";
inline constexpr std::string_view kDosCommandHelp = "DOSHLP";
inline constexpr std::string_view kDirectoryNameHelp = "MRHLP";
inline constexpr std::string_view kSortHelp = "SRTHLP";
inline constexpr std::string_view kFilespecHelp = "FSHLP";
inline constexpr std::string_view kPrintHelp = "PRNHLP";

}  // namespace zano::utilities
