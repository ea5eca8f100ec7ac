// The copy command of the DOS command interpreter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "datafile/fileio.h"
#include "dos_shell_internal.h"
#include "runtime/dos_dir.h"
#include "runtime/dos_shell.h"

namespace zano {

using namespace dos_shell_detail;

namespace {

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name with no slash lies in the current directory, hence ".". For "/A.TXT" the slash is at 0
// and substr(0, 0) would be empty, so the root is given by name.
std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_dir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares device and inode, not spelling, so two names joined by a hard or symbolic link count as
// one file. If either cannot be examined the answer is false, which means a target that does not
// exist yet matches no source.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Works on a name as typed, so both kinds of slash end the directory part. Without a slash a drive
// prefix is cut off: "C:*.TXT" gives "*.TXT".
std::string last_part(const std::string& s) {
  size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) return s.substr(slash + 1);
  if (s.size() >= 2 && s[1] == ':') return s.substr(2);
  return s;
}

constexpr uint64_t kFnvBasis = 1469598103934665603ull;
// The running value goes in as h and comes back out, so hashing "ab" and then "cd" equals hashing
// "abcd" at once. Sink depends on this: its writes and its read-back cut the data into chunks of
// different sizes.
uint64_t fnv(uint64_t h, const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 1099511628211ull;
  }
  return h;
}

// One input after expansion. A file has a path and Device::kNone; a device has an empty path, and
// the later code tests path.empty() to tell them apart.
struct Source {
  std::string path;  // empty for a device
  Device device = Device::kNone;
  char mode = 0;  // 'a', 'b' or 0 (the default)
  // Settled only once every operand is expanded, because the default for mode 0 depends on whether
  // the command turned out to be a join.
  bool ascii = false;
};

// Where the bytes of one copy go: a temporary file beside the target that
// replaces it only when everything was written (and, with verify, read back
// the same), or a device.
class Sink {
 public:
  // With Device::kNone the sink is a file sink, and open_file must succeed before the first write.
  explicit Sink(Device d) : device_(d) {}
  bool open_file(const std::string& target, unsigned mode) {
    target_ = target;
    // Same directory as the target, so the rename in finish stays within one file system. For
    // "/d/A.DAT" and process 42 the name is "/d/.A.DAT.~copy42".
    temp_ = dir_of(target) + "/." + base_of(target) + ".~copy" + std::to_string(::getpid());
    // O_EXCL refuses a name that already exists instead of writing into it. The file is private
    // (0600) until fchmod sets the final mode, which unlike a mode given to open is not reduced by
    // the umask.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd_ < 0) return false;
    ::fchmod(fd_, mode);
    return true;
  }
  bool write(std::string_view bytes) {
    // Length and hash describe what was asked to be written, taken before the bytes leave memory,
    // so the read-back has an independent value to compare with.
    length_ += bytes.size();
    hash_ = fnv(hash_, bytes.data(), bytes.size());
    if (device_ != Device::kNone) {
      // Bytes for a device are only gathered here. copy_one hands them on after every input was
      // read, so a source that fails halfway sends nothing to the printer or console.
      device_bytes_.append(bytes);
      return true;
    }
    return write_all(fd_, bytes);
  }
  // Puts the file in place; false (and the target untouched) on any failure.
  bool finish(bool verify) {
    if (fd_ < 0) return true;
    // The data is forced to disk before the rename, so the target's name does not come to stand
    // for contents not yet written. A failing close counts too, since it can be the first report
    // of a write error.
    bool ok = ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    // Must come before the rename: a copy that reads back differently is dropped while the old
    // target is still in place.
    if (ok && verify) ok = read_back_matches();
    if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
      ::unlink(temp_.c_str());
      return false;
    }
    // An empty temp_ tells the destructor that the file now lives under its real name and nothing
    // is left to remove.
    temp_.clear();
    return true;
  }
  // Covers the early returns in copy_one: a sink dropped before finish closes its descriptor and
  // removes the half-written temporary file, leaving the target as it was.
  ~Sink() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  std::string& device_bytes() { return device_bytes_; }
  bool verify_failed() const { return verify_failed_; }

 private:
  // Hashes the temporary file again and compares hash and length with what write recorded. Only a
  // real difference sets verify_failed_; a file that cannot be opened or read also returns false,
  // but copy_one then says "Access denied" and not "Verify error".
  bool read_back_matches() {
    int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The copy is read from the disk, not from what the cache still holds.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    uint64_t h = kFnvBasis;
    size_t total = 0;
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        return false;
      }
      if (n == 0) break;
      h = fnv(h, buf, static_cast<size_t>(n));
      total += static_cast<size_t>(n);
    }
    ::close(fd);
    bool same = h == hash_ && total == length_;
    if (!same) verify_failed_ = true;
    return same;
  }
  Device device_;
  int fd_ = -1;
  std::string target_, temp_;
  uint64_t hash_ = kFnvBasis;
  size_t length_ = 0;
  std::string device_bytes_;
  bool verify_failed_ = false;
};

}  // namespace

// Works in stages: parse operands, settle the destination, expand the sources, decide between a
// join and separate copies, then run copy_one once for a join or once per source. Errors before
// the copying stage mostly end the command; later ones are noted and the remaining sources still
// get their turn.
DosResult DosShell::copy(const std::string& args, Output& out, int input_fd) {
  DosResult r;
  r.internal = true;
  r.status = DosStatus::kDone;
  // Prints and records a failure without ending the command. A later successful copy does not
  // reset the status, so one bad file among many leaves the whole command failed, with the code
  // and message of the last failure.
  auto note = [&](int code, std::string message) {
    out.line(message);
    r.status = DosStatus::kFailed;
    r.error = code;
    r.message = std::move(message);
    r.exit_code = 1;
  };
  auto fail = [&](int code, std::string message) {
    note(code, std::move(message));
    out.line("        0 file(s) copied");
    return r;
  };

  // Operands with their /a or /b: a switch applies to the name before it and
  // to the names after it; one before every name to all of them.
  struct Operand {
    std::string text;
    char mode = 0;
    bool joined = false;  // "+" before it
  };
  std::vector<Operand> items;
  // Verification starts from the shell's own setting; /v can switch it on for this command, and no
  // switch here turns it off.
  bool verify = verify_, plus = false;
  char current = 0;
  for (const Token& t : tokenize(args, "abv", true)) {
    if (t.is_switch) {
      char c = t.text[0];
      if (c == 'v') {
        verify = true;
      } else if (c == 'a' || c == 'b') {
        // For the tokens a, /b, c the switch changes a, already stored with mode 0, to 'b', and
        // through current c gets 'b' as well. With /b first, items is empty and only current
        // changes.
        if (!items.empty()) items.back().mode = c;
        current = c;
      } else {
        note(1, "Invalid switch - /" + upper_ascii(t.text));
        return r;
      }
    } else if (t.plus) {
      plus = true;
    } else {
      // A "+" before the first name joins nothing, so it is ignored. The flag is cleared after
      // each name, so each join needs its own "+".
      items.push_back(Operand{t.text, current, plus && !items.empty()});
      plus = false;
    }
  }
  if (items.empty()) {
    note(1, "Required parameter missing");
    return r;
  }
  // The sources are the first name and the joined names right after it; at most one more may
  // follow as destination. "a+b c" gives nsrc 2 and destination c, while "a b c" gives nsrc 1 with
  // two names left over and is refused.
  size_t nsrc = 1;
  while (nsrc < items.size() && items[nsrc].joined) ++nsrc;
  if (nsrc + 1 < items.size()) {
    note(1, "Too many parameters");
    return r;
  }
  // Points into items, which must not grow from here on or the pointer would dangle.
  const Operand* dest = nsrc < items.size() ? &items[nsrc] : nullptr;

  // The destination: a device, a directory, a wildcard name or one file.
  enum class DestKind { kDirectory, kPattern, kFile, kDevice } kind = DestKind::kDirectory;
  Device dest_device = Device::kNone;
  std::string dest_dir = cwd_, dest_file, dest_pattern;
  if (dest) {
    std::string t = unquote(dest->text);
    // Devices are tested before wildcards and paths, so a device name is not resolved as a file in
    // the current directory.
    dest_device = device_of(t);
    if (dest_device != Device::kNone) {
      kind = DestKind::kDevice;
    } else if (dos_has_wildcards(last_part(t))) {
      kind = DestKind::kPattern;
      if (!split_spec(t, &dest_dir, &dest_pattern) || !is_dir(dest_dir)) return fail(3, "Path not found");
    } else {
      auto p = resolve(t);
      if (!p) return fail(3, "Path not found");
      // A closing slash demands a directory. Without it a name that is no directory becomes a file
      // to create, provided its parent directory exists.
      bool ends_sep = t.back() == '/' || t.back() == '\\';
      if (is_dir(*p)) {
        dest_dir = *p;
      } else if (ends_sep) {
        return fail(3, "Invalid directory");
      } else {
        kind = DestKind::kFile;
        dest_file = *p;
        if (!is_dir(dir_of(*p))) return fail(3, "Path not found");
      }
    }
  }

  // The sources, wildcards and directories expanded.
  std::vector<Source> sources;
  bool listed = false;  // names shown as they are copied (wildcards, joins)
  for (size_t i = 0; i < nsrc; ++i) {
    const Operand& op = items[i];
    Device d = device_of(op.text);
    // The printer can only be written to, so naming it as a source ends the command before
    // anything is copied.
    if (d == Device::kPrinter) return fail(5, "Access denied - " + op.text);
    if (d != Device::kNone) {
      sources.push_back(Source{"", d, op.mode, false});
      continue;
    }
    std::vector<std::string> paths;
    bool whole = false;
    int code = match_files(op.text, true, &paths, &whole);
    if (code != 0 || paths.empty()) {
      // A lone source that matches nothing ends the command. In a join the missing name is
      // reported and the others are still joined, though the status stays failed.
      if (nsrc == 1) return fail(code == 3 ? 3 : 2, "File not found - " + op.text);
      note(code == 3 ? 3 : 2, "File not found - " + op.text);
      continue;
    }
    if (whole || dos_has_wildcards(op.text)) listed = true;
    for (auto& p : paths) sources.push_back(Source{p, Device::kNone, op.mode, false});
  }
  if (sources.empty()) return fail(2, "File not found");
  // Several files aimed at one file or device are a join even without "+". "copy *.TXT ALL" with
  // three matches and no directory ALL is a join; with one match it is a plain copy, and the
  // text-mode default changes accordingly.
  bool concat = nsrc > 1 || (sources.size() > 1 && (kind == DestKind::kFile || kind == DestKind::kDevice));
  if (concat) listed = true;
  // Text mode is the default of a join, binary of a plain copy.
  for (auto& s : sources) s.ascii = s.mode == 'a' || (s.mode == 0 && concat);
  // The destination's own switch decides whether an end-of-file mark is added, and without one the
  // join rule does: "copy a+b c" ends c with 0x1A, "copy a c" does not.
  char dest_mode = dest ? dest->mode : (concat ? 'a' : 0);
  bool dest_ascii = dest_mode == 'a' || (dest_mode == 0 && concat);
  // Only a file in first place can take the appended data. If a device comes first, kind stays
  // kDirectory and the target is named further down after the first source that has a path.
  if (!dest && concat && !sources[0].path.empty()) {
    // "copy a+b" appends b to a.
    kind = DestKind::kFile;
    dest_file = sources[0].path;
  }

  auto target_for = [&](const Source& s) -> std::string {
    switch (kind) {
      case DestKind::kDirectory: return file_resolve_name(dest_dir + "/" + base_of(s.path));
      case DestKind::kPattern:
        return file_resolve_name(dest_dir + "/" + apply_wildcard_name(base_of(s.path), dest_pattern));
      case DestKind::kFile: return dest_file;
      // A device has no path; copy_one does not look at the target in that case.
      case DestKind::kDevice: return {};
    }
    return {};
  };

  // Reads one source into the sink: a text source up to its end-of-file mark.
  auto pour = [&](const Source& s, Sink& sink) -> bool {
    // An empty but successful input, so copying NUL to a file name creates an empty file.
    if (s.device == Device::kNul) return true;
    if (s.device == Device::kCon) {
      take_terminal();
      std::string line;
      // Console input is read as text whatever the switches say. Text before a 0x1A on the same
      // line is still copied; the mark and what follows it are dropped. Input that ends without a
      // mark is a normal end.
      while (read_console_line(options_.console_in, &line)) {
        size_t z = line.find('\x1a');
        if (z != std::string::npos) return sink.write(line.substr(0, z));
        if (!sink.write(line)) return false;
      }
      return true;
    }
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer. The check that
    // follows then turns away whatever is not a regular file.
    int fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      std::string_view chunk(buf, static_cast<size_t>(n));
      // In text mode the source ends at its first 0x1A: a chunk "ab", 0x1A, "cd" is cut to "ab",
      // written, and the loop stops. In binary mode z stays npos and the mark is copied like any
      // other byte.
      size_t z = s.ascii ? chunk.find('\x1a') : std::string_view::npos;
      if (z != std::string_view::npos) chunk = chunk.substr(0, z);
      if (!sink.write(chunk)) {
        ok = false;
        break;
      }
      if (z != std::string_view::npos) break;
    }
    ::close(fd);
    return ok;
  };

  // One copy: the inputs into one target.
  int copied = 0;
  // Returns nothing: success shows in copied, failure goes through note. For files the checks come
  // first, then all inputs are poured into one Sink, and finish puts the result in place.
  auto copy_one = [&](const std::vector<const Source*>& inputs, const std::string& target) {
    if (kind != DestKind::kDevice) {
      for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i]->path.empty() || !same_file(inputs[i]->path, target)) continue;
        if (!concat) {
          note(5, "File cannot be copied onto itself");
          return;
        }
        // A join may write to its own first source, because that file stays readable until the
        // temporary one replaces it. A target that appears later in the list is refused.
        if (i > 0) {
          note(5, "Content of destination lost before copy");
          return;
        }
      }
      struct stat st;
      bool existing = ::stat(target.c_str(), &st) == 0;
      // The write permission has to be asked for separately: a rename needs rights on the
      // directory only, so without this test a read-only target would be replaced.
      if ((existing && S_ISDIR(st.st_mode)) || dos_file_in_use_by_station(target) ||
          (existing && ::access(target.c_str(), W_OK) != 0)) {
        note(5, "Access denied - " + base_of(target));
        return;
      }
      // An existing target keeps its permission bits. A new one takes those of the first source,
      // less the bits for others and plus read and write for the owner: 0444 becomes 0440 and then
      // 0640. If the first source is a device, 0660 stands.
      unsigned mode = 0660;
      if (existing) {
        mode = st.st_mode & 07777;
      } else if (!inputs[0]->path.empty() && ::stat(inputs[0]->path.c_str(), &st) == 0) {
        mode = (st.st_mode & 0770) | 0600;  // never world access: report files hold patient data
      }
      Sink sink(Device::kNone);
      if (!sink.open_file(target, mode)) {
        note(5, "Access denied - " + base_of(target));
        return;
      }
      for (const Source* s : inputs) {
        if (listed && !s->path.empty()) out.line(base_of(s->path));
        if (!pour(*s, sink)) {
          note(5, "Access denied - " + (s->path.empty() ? std::string("CON") : base_of(s->path)));
          return;
        }
      }
      if (dest_ascii && !sink.write("\x1a")) {
        note(5, "Access denied - " + base_of(target));
        return;
      }
      if (!sink.finish(verify)) {
        note(5, sink.verify_failed() ? "Verify error - " + base_of(target) : "Access denied - " + base_of(target));
        return;
      }
      // Counts targets, not sources: three files joined into one add 1.
      ++copied;
      return;
    }
    Sink sink(dest_device);
    for (const Source* s : inputs) {
      if (listed && !s->path.empty()) out.line(base_of(s->path));
      if (!pour(*s, sink)) {
        note(5, "Access denied - " + base_of(s->path));
        return;
      }
    }
    // Printer bytes join pending_print_, which run sends off after the command. Console bytes go
    // to the real console even if the command's own messages are redirected. For NUL the bytes are
    // dropped, yet the copy counts.
    if (dest_device == Device::kPrinter) {
      pending_print_ += sink.device_bytes();
    } else if (dest_device == Device::kCon) {
      Output console(*this, Output::Kind::kConsole, options_.console_out);
      console.raw(sink.device_bytes());
    }
    ++copied;
  };

  if (concat) {
    std::vector<const Source*> all;
    for (const auto& s : sources) all.push_back(&s);
    std::string target;
    if (kind != DestKind::kDevice) {
      // Without a destination file name the result is named after the first source that has a
      // path. If every source is a device there is no name to take, and the command fails.
      const Source* named = nullptr;
      for (const auto& s : sources) {
        if (!s.path.empty()) {
          named = &s;
          break;
        }
      }
      if (!named && kind != DestKind::kFile) return fail(1, "Required parameter missing");
      target = kind == DestKind::kFile ? dest_file : target_for(*named);
    }
    copy_one(all, target);
  } else {
    for (const auto& s : sources) {
      // A device source has no file name to carry into a directory or a pattern, so it needs a
      // named file or a device as destination.
      if (s.path.empty() && kind != DestKind::kFile && kind != DestKind::kDevice) {
        note(1, "Required parameter missing");
        continue;
      }
      copy_one({&s}, target_for(s));
    }
  }
  (void)input_fd;
  char line[64];
  // The width of 9 lines the number up with the fixed text in fail, which has eight blanks before
  // its 0.
  std::snprintf(line, sizeof line, "%9d file(s) copied", copied);
  out.line(line);
  return r;
}

}  // namespace zano
