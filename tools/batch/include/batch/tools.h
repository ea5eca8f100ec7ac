// The thirteen batch tools' scripts, by program name.
#pragma once
#include <string_view>
#include <vector>

#include "batch/script.h"

namespace zano::batch {

const Script& batchtool08();
const Script& batchtool09();
const Script& batchtool10();
const Script& batchtool11();
const Script& batchtool12();
const Script& batchtool13();
const Script& batchtool14();
const Script& batchtool15();
const Script& batchtool16();
const Script& batchtool17();
const Script& batchtool18();
const Script& batchtool20();
const Script& claimeof();

// Every tool's script.
std::vector<const Script*> all_scripts();
// The script of a program name, or nullptr.
const Script* find_script(std::string_view name);

// The key reader's command lines: the short form, and the form that first
// empties the keys typed ahead (the menus after a job use it).
inline constexpr const char* kKeyReader = "zanokey";
inline constexpr const char* kKeyReaderFlush = "zanokey --flush";

// Runs a tool on the terminal: the script of `name`; the exit code.
int run_tool(std::string_view name);

}  // namespace zano::batch
