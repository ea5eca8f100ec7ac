/*
 * Checks a new access password and puts its hash into the settings file. The password functions
 * work on the form without trailing blanks, so length and content are judged on what will be
 * hashed. The file is read whole, rebuilt in memory with one hash line, written to a temporary
 * file and renamed over the old one. A failure before the rename leaves the settings file as it
 * was.
 */
#include "codes/passwd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zano::cstm {

// Only spaces at the end go: "ab  " becomes "ab", while leading blanks and tabs stay.
std::string password_as_checked(std::string_view password) {
  size_t n = password.size();
  while (n > 0 && password[n - 1] == ' ') --n;
  return std::string(password.substr(0, n));
}

std::string password_refusal(std::string_view password) {
  const std::string p = password_as_checked(password);
  if (p.empty()) return "An empty password is not taken";
  // The size counts bytes, so a UTF-8 letter of two bytes uses two of the ten.
  if (p.size() > kMaxAccessPassword) return "The password has more than 10 characters";
  // As a signed char, a byte above 127 would be negative and be refused as a control character.
  for (unsigned char c : p)
    if (c < 32 || c == 127) return "The password holds a control character";
  return {};
}

namespace {

// Blanks may stand before the key and before the "=". A commented line or a longer key such as
// "access_password_hash2" does not match.
bool is_hash_line(const std::string& line) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string_view key = "access_password_hash";
  if (line.compare(b, key.size(), key) != 0) return false;
  size_t after = line.find_first_not_of(" \t", b + key.size());
  return after != std::string::npos && line[after] == '=';
}

int fail(std::string* why, const std::string& what) {
  // errno is copied before the string work, which may change it; EIO stands in for 0 so that the
  // caller still sees a failure.
  const int e = errno ? errno : EIO;
  *why = what + ": " + std::strerror(e);
  return e;
}

}  // namespace

int write_password_hash(const std::string& path, std::string_view hash, std::string* why) {
  std::string text;
  mode_t mode = 0644;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      errno = EINVAL;
      return fail(why, path + " is not a file");
    }
    mode = st.st_mode & 07777;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(why, "cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  } else if (errno != ENOENT) {
    return fail(why, "cannot read " + path);
  }
  const std::string line = "access_password_hash = " + std::string(hash);
  std::string out;
  bool replaced = false;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    if (is_hash_line(l)) {
      if (replaced) continue;  // a second one would override the new hash
      l = line;
      replaced = true;
    }
    // getline drops the line end, so each line gets one back, including a last line that had none.
    out += l + "\n";
  }
  if (!replaced) out += line + "\n";

  // The temporary file is in the same directory because rename cannot cross file systems. O_EXCL
  // refuses a name that already exists.
  const std::string tmp = path + ".~" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
  if (fd < 0) return fail(why, "cannot write " + tmp);
  // open() applies the umask: 0664 under umask 022 would give 0644. fchmod sets the full mode.
  fchmod(fd, mode);
  size_t done = 0;
  while (done < out.size()) {
    // write() may take only part of the data, so the loop goes on from `done`.
    ssize_t w = write(fd, out.data() + done, out.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      // The message is built first, since close and unlink may change errno.
      int e = fail(why, "cannot write " + tmp);
      close(fd);
      unlink(tmp.c_str());
      return e;
    }
    done += size_t(w);
  }
  // The data is forced to disk before the rename, so that a crash does not leave the real name on
  // an incomplete file.
  if (fsync(fd) != 0 || close(fd) != 0) {
    int e = fail(why, "cannot write " + tmp);
    unlink(tmp.c_str());
    return e;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int e = fail(why, "cannot replace " + path);
    unlink(tmp.c_str());
    return e;
  }
  return 0;
}

}  // namespace zano::cstm
