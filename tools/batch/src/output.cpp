/*
 * Sends script output to file descriptor 1 and can point that descriptor at a file, a device or a
 * print job for a while. redirect() keeps a duplicate of the old descriptor in saved_, and
 * end_redirect() puts it back; saved_ below 0 means no redirection is active. Because the
 * descriptor itself changes, child processes that inherit it follow the redirection too. Printer
 * output is gathered in a temporary file and delivered as one job at the end.
 */
#include "batch/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "runtime/cp437.h"
#include "runtime/paths.h"
#include "runtime/printer.h"

namespace zano::batch {
namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

void write_all(int fd, const std::string& s) {
  // write may take only part of the data or be interrupted by a signal, so the loop goes on from
  // the bytes already done.
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Everything buffered above file descriptor 1 goes out before it changes.
void flush_streams() {
  std::cout.flush();
  std::fflush(stdout);
}

}  // namespace

std::string target_name(std::string_view target) {
  while (!target.empty() && target.front() == ' ') target.remove_prefix(1);
  while (!target.empty() && target.back() == ' ') target.remove_suffix(1);
  // DOS device names may carry a colon, so "PRN:" is treated as "PRN".
  if (!target.empty() && target.back() == ':') target.remove_suffix(1);
  return std::string(target);
}

TargetKind target_kind(std::string_view target) {
  std::string name = upper(target_name(target));
  if (name.empty()) return TargetKind::kBad;
  if (name == "PRN" || name == "LPT1") return TargetKind::kPrinter;
  if (name == "NUL") return TargetKind::kNull;
  if (name == "CON") return TargetKind::kConsole;
  // Devices this machine does not have.
  if (name == "AUX" || name == "LPT2" || name == "LPT3" || (name.rfind("COM", 0) == 0 && name.size() == 4 &&
                                                               std::isdigit(static_cast<unsigned char>(name[3]))))
    return TargetKind::kBad;
  return TargetKind::kFile;
}

FdStandardOutput::FdStandardOutput() : terminal_(isatty(1)) {}

FdStandardOutput::~FdStandardOutput() { end_redirect(); }

void FdStandardOutput::write(std::string_view cp437) {
  flush_streams();
  // Terminals get UTF-8, while files and print jobs keep the code page 437 bytes unchanged. During
  // a redirection the new target decides, not what descriptor 1 was at the start.
  bool to_terminal = saved_ < 0 ? terminal_ : redirected_to_terminal_;
  if (!to_terminal) {
    write_all(1, std::string(cp437));
    return;
  }
  std::string s;
  for (unsigned char c : cp437) {
    if (c == '\r' || c == '\n' || c == '\b' || c == '\a' || c == '\t')
      s += char(c);
    else
      append_utf8(s, cp437_to_unicode(c));
  }
  write_all(1, s);
}

std::string FdStandardOutput::redirect(std::string_view target, const std::string& dir) {
  if (saved_ >= 0) end_redirect();
  TargetKind kind = target_kind(target);
  if (kind == TargetKind::kBad) return std::string(kRedirectFailed);
  int fd = -1;
  switch (kind) {
    case TargetKind::kPrinter: {
      // The job's bytes wait in an unnamed file until the redirection ends.
      fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd < 0) {
        char name[] = "/tmp/zano-prn-XXXXXX";
        fd = mkstemp(name);
        if (fd >= 0) unlink(name);
      }
      break;
    }
    case TargetKind::kNull: fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC); break;
    case TargetKind::kConsole: fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); break;
    case TargetKind::kFile: {
      std::string name = target_name(target);
      bool rooted = name.front() == '\\' || name.front() == '/' || (name.size() >= 2 && name[1] == ':');
      std::string path;
      if (rooted) {
        auto p = dos_path(name);
        if (!p) return std::string(kRedirectFailed);
        path = *p;
      } else {
        path = host_path_in(dir, name);
      }
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
      break;
    }
    default: break;
  }
  if (fd < 0) return std::string(kDosCallFailed);
  flush_streams();
  // The old output is duplicated before dup2 replaces it, since nothing else here could bring it
  // back.
  int saved = dup(1);
  if (saved < 0) {
    ::close(fd);
    return std::string(kDupFailed);
  }
  if (dup2(fd, 1) < 0) {
    ::close(fd);
    ::close(saved);
    return std::string(kDupFailed);
  }
  // dup does not carry over close-on-exec, so it is set here to keep the saved copy out of child
  // processes. Descriptor 1 stays inheritable, as dup2 leaves the flag off.
  fcntl(saved, F_SETFD, FD_CLOEXEC);
  saved_ = saved;
  redirected_to_terminal_ = kind == TargetKind::kConsole;
  // A print job's descriptor stays open to be read back later; for other targets descriptor 1
  // alone is enough.
  if (kind == TargetKind::kPrinter)
    job_ = fd;
  else
    ::close(fd);
  return {};
}

void FdStandardOutput::end_redirect() {
  if (saved_ < 0) return;
  // Buffered text still belongs to the redirected target, so it must leave before descriptor 1 is
  // restored.
  flush_streams();
  dup2(saved_, 1);
  ::close(saved_);
  saved_ = -1;
  redirected_to_terminal_ = false;
  if (job_ >= 0) {
    std::string bytes;
    // The job shares its file position with the descriptor that wrote it, so it stands at the end
    // and must be rewound before reading. An empty job is not delivered.
    if (lseek(job_, 0, SEEK_SET) == 0) {
      char buf[65536];
      ssize_t n;
      while ((n = ::read(job_, buf, sizeof buf)) > 0) bytes.append(buf, size_t(n));
    }
    ::close(job_);
    job_ = -1;
    if (!bytes.empty()) deliver_job(bytes);
  }
}

}  // namespace zano::batch
