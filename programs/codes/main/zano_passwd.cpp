// zano-passwd: sets the access password of the customization program. Reads
// the new password twice without echo and writes its hash into the settings
// file the programs read ($ZANO_SETTINGS, or the installation's file).
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "codes/passwd.h"
#include "runtime/settings.h"

namespace {

// One line from standard input, echo off when it is a terminal.
bool read_secret(const char* prompt, std::string* out) {
  // The prompt goes to standard error, so redirecting standard output does not hide it.
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  termios saved{};
  // With piped input the terminal calls are skipped and the line is read as it comes; `saved` is
  // filled only for a terminal.
  const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios quiet = saved;
    // Echo is cleared in a copy, so `saved` can put back the exact former state. TCSAFLUSH also
    // drops input typed before the switch.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  // The result is held rather than returned at once, so echo is restored after a failed read too.
  const bool ok = bool(std::getline(std::cin, *out));
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's own Enter was not echoed, so the line break is written here.
    std::fputs("\n", stderr);
  }
  return ok;
}

// Writing through a volatile pointer keeps the compiler from dropping the zeroing. It must come
// before clear(), after which size() would be 0.
void wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

}  // namespace

// Returns 0 when the hash was written or help was asked for, 2 for any other argument, 1 when a
// step fails.
int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fprintf(help ? stdout : stderr,
                 "usage: zano-passwd\n"
                 "Sets the access password of the customization program (at most 10\n"
                 "characters, trailing blanks ignored) in the settings file\n"
                 "%s (ZANO_SETTINGS names another).\n",
                 zano::settings_path().c_str());
    return help ? 0 : 2;
  }
  std::string first, second;
  if (!read_secret("New access password: ", &first) || !read_secret("Again: ", &second)) {
    std::fprintf(stderr, "zano-passwd: no password read; nothing changed\n");
    return 1;
  }
  // Both entries are compared without trailing blanks, so "abc" and "abc  " agree.
  const bool same = zano::cstm::password_as_checked(first) == zano::cstm::password_as_checked(second);
  wipe(second);
  if (!same) {
    wipe(first);
    std::fprintf(stderr, "zano-passwd: the two entries differ; nothing changed\n");
    return 1;
  }
  if (std::string why = zano::cstm::password_refusal(first); !why.empty()) {
    wipe(first);
    std::fprintf(stderr, "zano-passwd: %s; nothing changed\n", why.c_str());
    return 1;
  }
  // The hash is made from the trimmed form, the same one that password_refusal measured.
  std::string pw = zano::cstm::password_as_checked(first);
  wipe(first);
  const std::string hash = zano::access_password_hash_of(pw);
  wipe(pw);
  if (hash.empty()) {
    std::fprintf(stderr, "zano-passwd: the password could not be hashed; nothing changed\n");
    return 1;
  }
  const std::string path = zano::settings_path();
  std::string why;
  if (zano::cstm::write_password_hash(path, hash, &why) != 0) {
    std::fprintf(stderr, "zano-passwd: %s; nothing changed\n", why.c_str());
    return 1;
  }
  std::printf("The access password is set in %s.\n", path.c_str());
  return 0;
}
