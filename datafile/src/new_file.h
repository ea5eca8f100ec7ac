// Internal helpers for writing new files beside shared ones: names for
// temporary files and putting a finished file into place.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zano::detail {

// A path in the directory of `beside` whose base name no other process or
// call picks ("~" and seven letters or digits), with `extension` (".DAT").
// The name does not exist when returned.
std::string temp_path_beside(std::string_view beside, std::string_view extension);

// Gives the file at `from` the name `to` only when no file of that name (in
// any letter case) exists, atomically on the real file system (link(2)); the
// name `from` is removed. 0 done; 1 the name is taken (`from` stays); -1
// failure (last-error cell set).
int file_link_new(std::string_view from, std::string_view to);

// `path` with its extension (from the last '.' after the last slash or
// backslash) replaced by `extension`, which starts with '.'.
std::string with_extension(std::string_view path, std::string_view extension);

// Writes `bytes` to a new file at `path` (replacing one of that name); 0 or -1.
int write_whole_file(std::string_view path, const std::vector<uint8_t>& bytes);

// True when both files can be read and hold the same bytes.
bool same_contents(std::string_view a, std::string_view b);

}  // namespace zano::detail
