// Setting the customization program's access password: the settings file
// gets a new crypt(3) hash in its access_password_hash line, every other
// line kept as it stands.
#pragma once
#include <string>
#include <string_view>

namespace zano::cstm {

inline constexpr size_t kMaxAccessPassword = 10;  // the password window's entry

// Why a new password cannot be taken (empty when it can): trailing blanks
// are dropped first, since the check ignores them.
std::string password_refusal(std::string_view password);
// The password as it is checked: without its trailing blanks.
std::string password_as_checked(std::string_view password);

// Replaces (or adds) the access_password_hash line of the settings file at
// `path` with `hash`; a missing file is created holding that line. The file
// is written anew beside the old one and renamed over it, keeping its mode.
// 0, or errno with *why telling what failed.
int write_password_hash(const std::string& path, std::string_view hash, std::string* why);

}  // namespace zano::cstm
