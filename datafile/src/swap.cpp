#include "datafile/swap.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include "datafile/fileio.h"
#include "datafile/station_lock.h"
#include "new_file.h"

namespace zano {

namespace {

constexpr std::string_view kJournalHead = "ZANO SWAP 1";
constexpr size_t kJournalLimit = size_t(64) << 10;

std::string dir_of(std::string_view p) {
  size_t cut = p.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(p.substr(0, cut + 1));
}

std::string base_of(std::string_view p) {
  size_t cut = p.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? p : p.substr(cut + 1));
}

bool plain_name(std::string_view n) {
  return !n.empty() && n.find_first_of("/\\\t\n\r") == std::string_view::npos;
}

struct Step {
  bool replaces = false;
  std::string from, to;  // full paths
};

struct Journal {
  std::vector<Step> steps;
  std::vector<std::string> afterwards;
};

bool same_inode(const std::string& a, const std::string& b) {
  FileStat sa, sb;
  return file_stat(a, &sa) == 0 && file_stat(b, &sb) == 0 && sa.device == sb.device &&
         sa.inode == sb.inode;
}

// Parses a journal's text; false when it is not whole (its writer stopped
// before the first rename) or not a journal.
bool parse(const std::string& text, const std::string& dir, Journal* j) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) return false;  // a line cut off
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  if (lines.size() < 2 || lines.front() != kJournalHead || lines.back() != "END") return false;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
      size_t tab = l.find('\t', at);
      parts.push_back(l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    for (size_t k = 1; k < parts.size(); ++k)
      if (!plain_name(parts[k])) return false;
    if ((parts[0] == "N" || parts[0] == "R") && parts.size() == 3)
      j->steps.push_back(Step{parts[0] == "R", dir + parts[1], dir + parts[2]});
    else if (parts[0] == "D" && parts.size() == 2)
      j->afterwards.push_back(dir + parts[1]);
    else
      return false;
  }
  return true;
}

bool read_text(const std::string& path, std::string* text) {
  FileHandle h = file_open(path, kOpenRead);
  if (h == kNoFile) return false;
  char buf[4096];
  long n;
  while ((n = file_read(h, buf, sizeof buf)) > 0 && text->size() < kJournalLimit)
    text->append(buf, size_t(n));
  file_close(h);
  return n >= 0;
}

// Deletes a file that may be gone already; false when it is there and stays.
bool delete_gone(const std::string& p) {
  if (file_delete(p) == 0) return true;
  return file_last_error() == dos_error::kFileNotFound || !file_is_regular(p);
}

}  // namespace

std::string swap_journal_path(std::string_view data_path) {
  return detail::with_extension(file_resolve_name(data_path), ".SWP");
}

SwapResult swap_files(std::string_view data_path, const std::vector<SwapRename>& renames,
                      const std::vector<std::string>& afterwards) {
  const std::string journal = swap_journal_path(data_path);
  const std::string dir = dir_of(journal);
  std::vector<Step> steps;
  std::string text = std::string(kJournalHead) + "\n";
  // Names as they will be when each rename runs: those moved away by an
  // earlier rename are free, those it moved a file to are taken.
  std::map<std::string, bool> taken;
  for (const SwapRename& r : renames) {
    Step s{false, file_resolve_name(r.from), file_resolve_name(r.to)};
    if (dir_of(s.from) != dir || dir_of(s.to) != dir || !plain_name(base_of(s.from)) ||
        !plain_name(base_of(s.to))) {
      file_set_last_error(dos_error::kNotSameDevice);
      return SwapResult::kUnchanged;
    }
    auto t = taken.find(s.to);
    s.replaces = t != taken.end() ? t->second : file_is_regular(s.to);
    taken[s.from] = false;
    taken[s.to] = true;
    text += std::string(s.replaces ? "R" : "N") + "\t" + base_of(s.from) + "\t" + base_of(s.to) + "\n";
    steps.push_back(std::move(s));
  }
  std::vector<std::string> gone;
  for (const std::string& a : afterwards) {
    gone.push_back(file_resolve_name(a));
    if (dir_of(gone.back()) != dir || !plain_name(base_of(gone.back()))) {
      file_set_last_error(dos_error::kNotSameDevice);
      return SwapResult::kUnchanged;
    }
    text += "D\t" + base_of(gone.back()) + "\n";
  }
  text += "END\n";
  if (file_is_regular(journal)) {
    file_set_last_error(dos_error::kFileExists);
    return SwapResult::kUnchanged;
  }

  // The journal, whole and on disk before the first rename; locked while it
  // exists.
  StationLock lock;
  {
    FileHandle h = file_create(journal);
    if (h == kNoFile) return SwapResult::kUnchanged;
    FileStat made;
    bool ok = lock.take_exclusive(journal) == 0 && file_stat(journal, &made) == 0;
    ok = ok && file_write(h, text.data(), text.size()) == 0 && file_commit(h) == 0;
    uint16_t err = file_last_error();
    ok = file_close(h) == 0 && ok;
    // Still the file this run made and locked (no reader took it for a
    // left-over and removed it meanwhile).
    FileStat now;
    ok = ok && file_stat(journal, &now) == 0 && now.inode == made.inode && now.device == made.device;
    if (!ok) {
      file_delete(journal);
      file_set_last_error(err ? err : dos_error::kAccessDenied);
      return SwapResult::kUnchanged;
    }
  }

  size_t done = 0;
  uint16_t err = 0;
  for (; done < steps.size(); ++done) {
    const Step& s = steps[done];
    int r = s.replaces ? file_replace(s.from, s.to) : detail::file_link_new(s.from, s.to);
    if (r != 0) {
      err = r == 1 ? dos_error::kFileExists : file_last_error();
      break;
    }
  }
  if (done < steps.size()) {
    bool replaced = false;
    for (size_t i = 0; i < done; ++i) replaced = replaced || steps[i].replaces;
    if (!replaced) {
      // Back as it was, the last rename first.
      bool back = true;
      for (size_t i = done; i-- > 0;)
        back = back && file_replace(steps[i].to, steps[i].from) == 0;
      if (!back) {
        file_set_last_error(err);
        return SwapResult::kPending;
      }
      file_delete(journal);
      file_set_last_error(err);
      return SwapResult::kUnchanged;
    }
    // Past the point of no return: what can still be done is done.
    for (size_t i = done + 1; i < steps.size(); ++i)
      if (file_is_regular(steps[i].from)) file_replace(steps[i].from, steps[i].to);
  }
  for (const std::string& g : gone) delete_gone(g);
  file_delete(journal);
  file_set_last_error(err);
  return done < steps.size() ? SwapResult::kPartial : SwapResult::kDone;
}

int swap_recover(std::string_view data_path, int wait_ms) {
  const std::string journal = swap_journal_path(data_path);
  if (!file_is_regular(journal)) return 0;
  StationLock lock;
  for (auto start = std::chrono::steady_clock::now();;) {
    int e = lock.take_exclusive(journal);
    if (e == 0) break;
    if (e == ENOENT) return 0;  // finished meanwhile
    if (e != EAGAIN) {
      file_set_last_error(dos_error_from_errno(e));
      return -1;
    }
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(wait_ms)) {
      file_set_last_error(dos_error::kAccessDenied);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!file_is_regular(journal)) return 0;
  std::string text;
  if (!read_text(journal, &text)) return -1;
  Journal j;
  if (!parse(text, dir_of(journal), &j)) {
    // Cut off while it was written: no rename had been made.
    return file_delete(journal) == 0 || !file_is_regular(journal) ? 0 : -1;
  }
  auto exists = [](const std::string& p) { return file_is_regular(p); };
  // A rename onto a free name is a link and an unlink: cut off between the
  // two, the file has both names.
  for (const Step& s : j.steps)
    if (exists(s.from) && exists(s.to) && same_inode(s.from, s.to)) file_delete(s.from);
  // The renames run in order and no name is the source of a later rename
  // once it was a target, so those done are the ones up to the last whose
  // source is gone, and the sources of the others are all there: every new
  // file was whole before the journal was written, so the swap is finished.
  size_t done = 0;
  for (size_t i = 0; i < j.steps.size(); ++i)
    if (!exists(j.steps[i].from)) done = i + 1;
  for (size_t i = done; i < j.steps.size(); ++i)
    if (file_replace(j.steps[i].from, j.steps[i].to) != 0) return -1;
  for (const std::string& g : j.afterwards)
    if (!delete_gone(g)) return -1;
  return file_delete(journal) == 0 || !file_is_regular(journal) ? 0 : -1;
}

}  // namespace zano
