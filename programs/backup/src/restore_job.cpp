/*
 * Restores back-up archives into the data directory in steps that can be undone until the last
 * one. run_restore checks every archive with check_archive, locks the current data files, plans a
 * Placement for each wanted member, links the current files into a dated folder, writes the new
 * ones under temporary names and at last moves them into place. The order matters: the plan is
 * made under the locks, and undoing relies on no final name having changed yet. list_archives and
 * newest_of_every_group prepare the steps that run_restore takes. Archives are read twice, and the
 * sums of the first pass are used to verify the second.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

#include "backup/jobs.h"
#include "datafile/fileio.h"
#include "datafile/station_lock.h"
#include "job_files.h"
#include "runtime/paths.h"
#include "runtime/settings.h"

namespace zano::backup {

using namespace detail;

namespace {

// Stands between the final name and the process id, as in SPECIAL.DAT.~rst-4711. remove_stale gets
// the same marker to find leftovers, so changing it would orphan the temporary files of an earlier
// run.
constexpr std::string_view kTempMarker = ".~rst-";

void say(const JobOptions& o, std::string_view line) {
  if (o.say) o.say(line);
}

bool stopped(const JobOptions& o) { return o.interrupted && o.interrupted(); }

// Folds ASCII letters only, whatever the locale; other bytes compare as they are.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

struct Entry {
  std::string name;
  uint64_t size = 0;
  uint32_t mode = 0660;
  std::string sum;
  std::optional<Group> group;  // none: a file of a back-up's extra folder
};

// A member outside the groups (a back-up's extra folder, BACKUP/STAGE/...)
// is taken only inside a folder: never a file at the top of the data
// directory, where the system's own files are.
bool extra_member(std::string_view name) {
  size_t slash = name.find('/');
  return slash != std::string_view::npos && slash + 1 < name.size();
}

// An archive checked whole: every member a plain file of a group (or inside
// an extra folder) under a sound name, every sum matching its SHA256SUMS line.
struct CheckedArchive {
  std::string path;
  std::vector<Entry> entries;  // in archive order, SHA256SUMS left out
  std::set<Group> groups;      // the groups its members belong to
  // Empty when the archive passed. Otherwise a phrase that follows "The archive " in the message,
  // and entries and groups may be only partly filled.
  std::string problem;
};

// Reads the archive once from front to back, hashing each file's data as it passes, then compares
// the hashes with the manifest. The first fault ends the check. An interruption is reported
// through problem as well.
CheckedArchive check_archive(const std::string& path, const JobOptions& o) {
  CheckedArchive a;
  a.path = path;
  int fd = file_io().open(path, O_RDONLY, 0);
  if (fd < 0) {
    a.problem = "cannot be read: " + errno_text(errno);
    return a;
  }
  struct Closer {
    int fd;
    ~Closer() { file_io().close(fd); }
  } closer{fd};
  std::string manifest;
  bool have_manifest = false, ended = false;
  std::vector<uint8_t> buf(size_t(1) << 16);
  while (!ended) {
    if (stopped(o)) {
      a.problem = "interrupted";
      return a;
    }
    TarBlock b;
    // A positive result is an errno value; any other non-zero result means the data ended early.
    // An archive without a closing zero block is therefore refused even if its members are intact.
    if (int e = read_exact(fd, b.data(), b.size())) {
      a.problem = e > 0 ? "cannot be read: " + errno_text(e) : "ends without its end marker (cut short?)";
      return a;
    }
    TarHeaderRead h = tar_read_header(b);
    if (h.status == TarHeaderStatus::kEnd) break;
    if (h.status == TarHeaderStatus::kBad) {
      a.problem = "is damaged: " + h.problem;
      return a;
    }
    const TarMember& m = h.member;
    std::string why = tar_name_problem(m.name);
    if (!why.empty()) {
      a.problem = "holds " + why + " (\"" + m.name + "\"); nothing is taken from it";
      return a;
    }
    if (m.type == '5') {
      if (m.size) {
        a.problem = "is damaged: a folder entry with contents";
        return a;
      }
      continue;
    }
    if (m.type != '0') {
      a.problem = "holds a link or a special file (\"" + m.name + "\"); nothing is taken from it";
      return a;
    }
    // The manifest has to be the last file. This also refuses a second SHA256SUMS, because
    // have_manifest is already set when it arrives.
    if (have_manifest) {
      a.problem = "has members after its SHA256SUMS";
      return a;
    }
    bool is_manifest = m.name == "SHA256SUMS";
    Entry e{m.name, m.size, m.mode, "", group_of_file(m.name)};
    if (!is_manifest && !e.group && !extra_member(m.name)) {
      a.problem = "holds \"" + m.name + "\", which is no file of this system's groups";
      return a;
    }
    if (m.size > (uint64_t(1) << 40)) {
      a.problem = "is damaged: a member of impossible size";
      return a;
    }
    Sha256 s;
    // left covers the data and its padding, data_left the data alone. A member of 513 bytes has
    // 511 bytes of padding: one read takes 1024 bytes, but only the first 513 go into the sum.
    uint64_t left = m.size + tar_padding(m.size), data_left = m.size;
    while (left > 0) {
      size_t k = size_t(std::min<uint64_t>(left, buf.size()));
      if (int err = read_exact(fd, buf.data(), k)) {
        a.problem = err > 0 ? "cannot be read: " + errno_text(err) : "is cut short in " + m.name;
        return a;
      }
      size_t d = size_t(std::min<uint64_t>(data_left, k));
      s.update(buf.data(), d);
      if (is_manifest) {
        if (manifest.size() + d > (size_t(1) << 24)) {
          a.problem = "has an impossible SHA256SUMS";
          return a;
        }
        manifest.append(reinterpret_cast<const char*>(buf.data()), d);
      }
      data_left -= d;
      left -= k;
    }
    if (is_manifest) {
      have_manifest = true;
      continue;
    }
    e.sum = s.finish_hex();
    // Compared without regard to case because final_path_of resolves names that way: two members
    // differing only in case would end up at one path.
    for (const auto& prior : a.entries)
      if (upper(prior.name) == upper(e.name)) {
        a.problem = "holds " + e.name + " twice";
        return a;
      }
    if (e.group) a.groups.insert(*e.group);
    a.entries.push_back(std::move(e));
  }
  if (!have_manifest) {
    a.problem = "has no SHA256SUMS: it is not an archive of these back-up jobs";
    return a;
  }
  std::map<std::string, std::string> sums;
  size_t pos = 0;
  while (pos < manifest.size()) {
    size_t nl = manifest.find('\n', pos);
    if (nl == std::string::npos) nl = manifest.size();
    std::string line = manifest.substr(pos, nl - pos);
    pos = nl + 1;
    // A line is 64 characters of sum, two blanks and the name from offset 66, so 67 is the
    // shortest possible. A last line without a newline is accepted; an empty line is not.
    if (line.size() < 67 || line[64] != ' ' || line[65] != ' ') {
      a.problem = "has a damaged SHA256SUMS";
      return a;
    }
    sums[line.substr(66)] = line.substr(0, 64);
  }
  // Equal counts plus a match for every entry make the two lists the same. Without the count, a
  // file listed in the manifest but absent from the archive would go unnoticed.
  if (sums.size() != a.entries.size()) {
    a.problem = "does not match its SHA256SUMS";
    return a;
  }
  for (const auto& e : a.entries) {
    auto it = sums.find(e.name);
    if (it == sums.end() || it->second != e.sum) {
      a.problem = e.name + " does not match its sum: the archive is damaged";
      return a;
    }
  }
  return a;
}

// One file to be put in place.
struct Placement {
  std::string rel;      // the member name
  std::string final_path;
  std::string temp_path;
  // Seen under the locks in step 3. It decides whether the file is set aside, and whether a rename
  // may replace it or a link must first prove the name still free.
  bool existed = false;
  bool data = false;    // a .DAT (put in place after its companions)
  std::string stem;     // the data set it belongs to (upper case), or empty
  const Entry* entry = nullptr;
  const CheckedArchive* archive = nullptr;
};

// Cuts at the last dot, so the files of one data set share a stem: SPECIAL.DAT gives SPECIAL. A
// name without a dot gives an empty stem.
std::string stem_of(std::string_view rel) {
  size_t dot = rel.rfind('.');
  return dot == std::string_view::npos ? "" : upper(rel.substr(0, dot));
}

// True for key and memo files too, not just the .DAT, because stems are compared and not
// extensions. A member inside a folder never counts.
bool is_data_member(const Entry& e) {
  if (!e.group || e.name.find('/') != std::string::npos) return false;
  return group_files(*e.group).data_files.size() > 0 &&
         std::any_of(group_files(*e.group).data_files.begin(), group_files(*e.group).data_files.end(),
                     [&](const char* d) { return upper(stem_of(d)) == stem_of(e.name); });
}

// The host path a member goes to: existing components found whatever their case.
std::string final_path_of(const std::string& rel) { return file_resolve_name(join(data_dir(), rel)); }

// Gives the current file a second name under aside_root, with its relative path kept. The later
// rename replaces only the first name, so the old contents live on under this one. Returns 0 or an
// errno value.
int link_aside(const std::string& from, const std::string& aside_root, const std::string& rel) {
  std::string to = join(aside_root, rel);
  size_t slash = to.rfind('/');
  if (int e = make_dirs(to.substr(0, slash))) return e;
  if (::link(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EPERM && errno != ENOTSUP && errno != EXDEV) return errno;
  // A file system without hard links: a copy does as well.
  int fd = file_io().open(from, O_RDONLY, 0);
  if (fd < 0) return errno;
  int64_t size = file_io().seek(fd, 0, SEEK_END);
  file_io().seek(fd, 0, SEEK_SET);
  Writer w;
  int e = w.create(to);
  if (!e) e = copy_into(fd, uint64_t(std::max<int64_t>(size, 0)), w, nullptr, nullptr);
  file_io().close(fd);
  int f = w.finish(true);
  return e ? e : f;
}

// Writes one member under its temporary name from an open archive
// positioned at its data; syncs it and reads it back.
int write_temp(int archive_fd, const Placement& p, std::string* problem) {
  const Entry& e = *p.entry;
  size_t slash = p.temp_path.rfind('/');
  if (int err = make_dirs(p.temp_path.substr(0, slash))) {
    *problem = "cannot make the folder for " + e.name + ": " + errno_text(err);
    return kFailed;
  }
  Writer w;
  if (int err = w.create(p.temp_path)) {
    *problem = "cannot write " + e.name + ": " + errno_text(err);
    return kFailed;
  }
  Sha256 s;
  int err = copy_into(archive_fd, e.size, w, &s, nullptr);
  if (!err) {
    // Takes the padding too, which leaves the descriptor at the next header, where run_restore's
    // loop goes on reading.
    std::vector<uint8_t> pad(tar_padding(e.size));
    err = read_exact(archive_fd, pad.data(), pad.size());
  }
  int ferr = w.finish(true);
  if (err || ferr) {
    *problem = "cannot write " + e.name + ": " + errno_text(err ? err : ferr);
    return kFailed;
  }
  // The archive was closed between the check and this pass. Comparing with the sum from the first
  // pass shows that the bytes copied are the ones that were checked.
  if (s.finish_hex() != e.sum) {
    *problem = "the archive changed while it was read (" + e.name + ")";
    return kFailed;
  }
  // Read back what reached the disk.
  int fd = file_io().open(p.temp_path, O_RDONLY, 0);
  if (fd < 0) {
    *problem = "cannot read " + e.name + " back: " + errno_text(errno);
    return kFailed;
  }
  Sha256 back;
  std::vector<uint8_t> buf(size_t(1) << 16);
  uint64_t total = 0;
  for (;;) {
    long n = file_io().read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : 0;
      break;
    }
    back.update(buf.data(), size_t(n));
    total += uint64_t(n);
  }
  file_io().close(fd);
  if (err || total != e.size || back.finish_hex() != e.sum) {
    *problem = e.name + " does not read back as restored" + (err ? ": " + errno_text(err) : "");
    return kFailed;
  }
  return kDone;
}

// Reads and discards instead of seeking, because a seek past the end would succeed and hide a
// shortened archive.
int skip_bytes(int fd, uint64_t n) {
  std::vector<uint8_t> buf(size_t(1) << 16);
  while (n > 0) {
    size_t k = size_t(std::min<uint64_t>(n, buf.size()));
    if (int e = read_exact(fd, buf.data(), k)) return e;
    n -= k;
  }
  return 0;
}

// Holds back the usual ending signals for the calling thread while files are moved. One that
// arrives meanwhile stays pending and is delivered once the destructor puts the earlier mask back.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) sigaddset(&s, sig);
    pthread_sigmask(SIG_BLOCK, &s, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Local time as YYYYMMDD-HHMMSS. Two calls within one second give the same text, which is why
// run_restore adds a serial number.
std::string now_stamp() {
  time_t t = ::time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

std::string archive_problem(const std::string& path) { return check_archive(path, JobOptions{}).problem; }

// Takes files by name only; their contents are not checked until run_restore. Folders that cannot
// be used or listed are passed over without an error, so an empty result can also mean an
// unreachable drive.
std::vector<ArchiveInfo> list_archives() {
  std::vector<ArchiveInfo> out;
  std::vector<TargetFolder> folders = {target_folder(Target{}, false)};
  for (char d : {'A', 'B'}) folders.push_back(target_folder(Target{Target::kDrive, d}, false));
  std::set<std::string> seen;
  for (const auto& f : folders) {
    // seen drops a folder reached twice, as when two drives are set to one path; its archives
    // would otherwise be listed twice.
    if (f.code != kDone || !is_dir(f.path) || !seen.insert(f.path).second) continue;
    std::vector<std::string> names;
    if (file_io().list_dir(f.path, &names) != 0) continue;
    for (const auto& n : names) {
      auto parsed = parse_archive_name(n);
      std::string path = join(f.path, n);
      if (!parsed || !is_regular(path)) continue;
      FileStat st;
      uint64_t size = file_io().stat(path, &st) == 0 ? uint64_t(st.size) : 0;
      out.push_back({path, f.label, *parsed, size});
    }
  }
  std::sort(out.begin(), out.end(), [](const ArchiveInfo& a, const ArchiveInfo& b) {
    if (a.name.stamp != b.name.stamp) return a.name.stamp < b.name.stamp;
    if (a.name.serial != b.name.serial) return a.name.serial < b.name.serial;
    return a.path < b.path;
  });
  return out;
}

// Chooses by the groups an archive's name stands for, without opening it. If X is newest for two
// groups and Y for a third, the result is X with two groups and Y with one. No group lands in two
// steps, as run_restore demands, and since every step names its groups, extra folders are not
// restored.
std::vector<RestoreStep> newest_of_every_group(const std::vector<ArchiveInfo>& archives) {
  std::vector<RestoreStep> steps;
  for (Group g : kAllGroups) {
    const ArchiveInfo* best = nullptr;
    // The comparison is strict, so with equal stamp and serial the archive met first stays.
    for (const auto& a : archives)
      if (std::find(a.name.kind->groups.begin(), a.name.kind->groups.end(), g) != a.name.kind->groups.end() &&
          (!best || std::tie(best->name.stamp, best->name.serial) < std::tie(a.name.stamp, a.name.serial)))
        best = &a;
    if (!best) continue;
    auto it = std::find_if(steps.begin(), steps.end(), [&](const RestoreStep& s) { return s.archive == best->path; });
    if (it == steps.end()) {
      steps.push_back({best->path, {g}});
    } else {
      it->groups.push_back(g);
    }
  }
  return steps;
}

// The groups of the steps must not overlap; a step without groups means the whole archive, extra
// folder included. Up to step 5 a failure ends the job with no final name changed. In step 6 a
// failure concerns one file: the others still go in, and code keeps the first failure.
RestoreResult run_restore(const std::vector<RestoreStep>& steps, const JobOptions& o) {
  RestoreResult result;
  if (steps.empty()) {
    say(o, "No archive to restore was found.");
    result.code = kNothingFound;
    return result;
  }
  // What a killed restore left beside the files it was putting in place.
  remove_stale(data_dir(), kTempMarker);
  // Only the groups' own folders are known at this point; extra folders come to light with the
  // archives' entries and are swept in step 3.
  for (Group g : kAllGroups)
    for (const char* folder : group_files(g).folders)
      if (auto e = find_entry(data_dir(), folder)) remove_stale(join(data_dir(), *e), kTempMarker);

  // 1. Every archive checked whole before anything is touched.
  std::vector<std::unique_ptr<CheckedArchive>> archives;
  // wanted, wanted_extras and archives share one index, the position of the step.
  std::vector<std::set<Group>> wanted;
  std::vector<bool> wanted_extras;  // an archive restored whole brings its extra folder back too
  std::set<Group> all_groups;
  for (const auto& step : steps) {
    say(o, "Checking " + step.archive + " ...");
    auto a = std::make_unique<CheckedArchive>(check_archive(step.archive, o));
    // Asked before problem is looked at, since check_archive reports an interruption as a problem
    // too and the result would be kFailed.
    if (stopped(o)) {
      say(o, "Interrupted; nothing was changed.");
      result.code = kInterrupted;
      return result;
    }
    if (!a->problem.empty()) {
      say(o, "The archive " + a->problem + ". Nothing was changed.");
      result.code = kFailed;
      return result;
    }
    std::set<Group> groups;
    if (step.groups.empty()) {
      groups = a->groups;
      // The kind in the name adds groups for which the archive happens to hold no files, so that
      // they too are locked and tested for overlap.
      if (auto parsed = parse_archive_name(dos_base_name(step.archive)))
        groups.insert(parsed->kind->groups.begin(), parsed->kind->groups.end());
    } else {
      groups.insert(step.groups.begin(), step.groups.end());
    }
    for (Group g : groups) {
      if (all_groups.count(g)) {
        say(o, std::string("Two archives name the ") + group_title(g) + "; nothing was changed.");
        result.code = kFailed;
        return result;
      }
    }
    all_groups.insert(groups.begin(), groups.end());
    wanted.push_back(groups);
    wanted_extras.push_back(step.groups.empty());
    archives.push_back(std::move(a));
  }
  auto taken = [&](size_t i, const Entry& e) { return e.group ? wanted[i].count(*e.group) > 0 : bool(wanted_extras[i]); };
  size_t members = 0;
  std::set<std::string> names;
  for (size_t i = 0; i < archives.size(); ++i)
    for (const auto& e : archives[i]->entries) {
      if (!taken(i, e)) continue;
      ++members;
      // Extra-folder members have no group, so the overlap test above cannot see two archives
      // bringing the same one; this does.
      if (!names.insert(upper(e.name)).second) {
        say(o, "Two archives hold " + e.name + "; nothing was changed.");
        result.code = kFailed;
        return result;
      }
    }
  if (members == 0) {
    say(o, "The archive holds no files of the groups to restore; nothing was changed.");
    result.code = kNothingFound;
    return result;
  }

  // 2. The exclusive presence lock of every current data file of the groups.
  std::vector<std::unique_ptr<StationLock>> locks;
  // One deadline for all files together, not one for each. A negative wait counts as 0, which
  // still allows one attempt at each file; 1.5 seconds give 1500 milliseconds.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(int64_t(std::max(0.0, o.wait_seconds) * 1000));
  for (Group g : all_groups) {
    for (const char* d : group_files(g).data_files) {
      auto name = find_entry(data_dir(), d);
      if (!name) continue;
      std::string path = join(data_dir(), *name);
      auto lock = std::make_unique<StationLock>();
      for (;;) {
        int e = lock->take_exclusive(path);
        if (e == 0) break;
        // The file vanished after find_entry saw it. There is nothing to lock, and the reset keeps
        // an unused lock out of locks.
        if (e == ENOENT) {
          lock.reset();
          break;
        }
        if (e != EAGAIN) {
          say(o, "Cannot open " + path + ": " + errno_text(e) + ". Nothing was changed.");
          result.code = kFailed;
          return result;
        }
        if (stopped(o)) {
          say(o, "Interrupted; nothing was changed.");
          result.code = kInterrupted;
          return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
          say(o, *name + " is open at another station. Every station must leave the programs");
          say(o, "before a restore. Nothing was changed.");
          result.code = kInUse;
          return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (lock) locks.push_back(std::move(lock));
    }
  }

  // 3. What goes where, seen under the locks.
  std::vector<std::string> entries;
  (void)file_io().list_dir(data_dir(), &entries);
  std::vector<Placement> places;
  std::set<std::string> restored_stems;  // data sets the archives bring back
  for (size_t i = 0; i < archives.size(); ++i) {
    for (const auto& e : archives[i]->entries) {
      if (!taken(i, e)) continue;
      Placement p;
      p.rel = e.name;
      p.final_path = final_path_of(e.name);
      // Placed beside the final file, so that the later rename or link stays within one folder and
      // needs no copying between file systems.
      p.temp_path = p.final_path + std::string(kTempMarker) + std::to_string(::getpid());
      struct stat st;
      p.existed = ::lstat(p.final_path.c_str(), &st) == 0;
      if (p.existed && S_ISDIR(st.st_mode)) {
        say(o, "A folder stands where " + e.name + " goes; nothing was changed.");
        result.code = kFailed;
        return result;
      }
      // A folder on the way that is a link could lead out of the data directory.
      for (size_t slash = p.final_path.find('/', data_dir().size() + 1); slash != std::string::npos;
           slash = p.final_path.find('/', slash + 1)) {
        // Looks at each folder between the data directory and the file: for
        // INSFRM/SENT/000002JO.INS first INSFRM, then INSFRM/SENT. Folders that do not exist yet
        // pass, as write_temp makes them.
        struct stat dst;
        if (::lstat(p.final_path.substr(0, slash).c_str(), &dst) == 0 && S_ISLNK(dst.st_mode)) {
          say(o, p.final_path.substr(data_dir().size() + 1, slash - data_dir().size() - 1) +
                     " is a link, not a folder of the data directory; nothing was changed.");
          result.code = kFailed;
          return result;
        }
      }
      if (is_data_member(e)) {
        p.stem = stem_of(e.name);
        p.data = upper(e.name).ends_with(".DAT");
        restored_stems.insert(p.stem);
      }
      // entry and archive point into archives, which must therefore stay unchanged for as long as
      // places is used.
      p.entry = &e;
      p.archive = archives[i].get();
      places.push_back(p);
    }
  }
  // What a killed restore left in an extra folder.
  std::set<std::string> extra_dirs;
  for (const auto& p : places)
    if (!p.entry->group) extra_dirs.insert(p.final_path.substr(0, p.final_path.rfind('/')));
  for (const auto& d : extra_dirs)
    if (is_dir(d)) remove_stale(d, kTempMarker);
  // Key and memo files of a restored data file that the archive does not
  // hold would no longer match it: they are set aside too, and rebuilt at
  // the next open.
  std::vector<std::string> stale;
  // A file qualifies when it shares its stem with a restored data set, is no .DAT, belongs to a
  // group and is not among the placements. Other files that merely share the stem are left alone.
  for (const auto& n : entries) {
    std::string s = stem_of(n);
    if (!restored_stems.count(s) || upper(n).ends_with(".DAT")) continue;
    if (!group_of_file(n)) continue;
    bool in_archive = std::any_of(places.begin(), places.end(), [&](const Placement& p) { return same_nocase(p.rel, n); });
    if (!in_archive && is_regular(join(data_dir(), n))) stale.push_back(n);
  }

  // 4. The current files linked into the dated folder.
  std::string aside;
  // A second restore within the same second finds the folder name taken and gets "-1" added, then
  // "-2" and so on.
  for (int serial = 0;; ++serial) {
    aside = "RESTORE-" + now_stamp() + (serial ? "-" + std::to_string(serial) : "");
    if (!find_entry(data_dir(), aside)) break;
  }
  std::string aside_path = join(data_dir(), aside);
  // Ends the job before step 6: drops the temporary files and the dated folder and passes the code
  // on. It must not be called once the moves have begun, because from then on the folder may hold
  // the only copy of a replaced file.
  auto undo = [&](int code, const std::string& line) {
    for (const auto& p : places) (void)file_io().unlink(p.temp_path);
    // The links in the dated folder are second names only: removing them loses nothing.
    std::function<void(const std::string&)> remove_tree = [&](const std::string& dir) {
      std::vector<std::string> names;
      if (file_io().list_dir(dir, &names) == 0)
        for (const auto& n : names) {
          std::string p = join(dir, n);
          if (is_dir(p)) remove_tree(p); else (void)file_io().unlink(p);
        }
      ::rmdir(dir.c_str());
    };
    if (is_dir(aside_path)) remove_tree(aside_path);
    say(o, line);
    result.code = code;
    return result;
  };
  if (int e = make_dirs(aside_path)) return undo(kFailed, "Cannot make " + aside_path + ": " + errno_text(e) + ". Nothing was changed.");
  size_t aside_count = 0;
  for (const auto& p : places) {
    if (!p.existed) continue;
    if (int e = link_aside(p.final_path, aside_path, p.rel))
      return undo(kFailed, "Cannot set " + p.rel + " aside: " + errno_text(e) + ". Nothing was changed.");
    ++aside_count;
  }
  for (const auto& n : stale) {
    if (int e = link_aside(join(data_dir(), n), aside_path, n))
      return undo(kFailed, "Cannot set " + n + " aside: " + errno_text(e) + ". Nothing was changed.");
    ++aside_count;
  }

  // 5. The restored files under temporary names, synced and read back.
  for (const auto& a : archives) {
    int fd = file_io().open(a->path, O_RDONLY, 0);
    if (fd < 0) return undo(kFailed, "Cannot read " + a->path + ": " + errno_text(errno) + ". Nothing was changed.");
    struct Closer {
      int fd;
      ~Closer() { file_io().close(fd); }
    } closer{fd};
    for (;;) {
      if (stopped(o)) return undo(kInterrupted, "Interrupted; nothing was changed.");
      TarBlock b;
      // An archive that ends or changes here just stops the walk; the test for missing temporary
      // files after the loop turns that into a failure.
      if (read_exact(fd, b.data(), b.size()) != 0) break;
      TarHeaderRead h = tar_read_header(b);
      if (h.status != TarHeaderStatus::kMember) break;
      auto it = std::find_if(places.begin(), places.end(),
                             [&](const Placement& p) { return p.archive == a.get() && p.rel == h.member.name; });
      // Members that are not wanted, such as SHA256SUMS or files of another group, have no
      // placement. Their data and padding must still be passed over to reach the next header.
      if (it == places.end() || h.member.type != '0') {
        if (skip_bytes(fd, h.member.size + tar_padding(h.member.size)) != 0)
          return undo(kFailed, "Cannot read " + a->path + ". Nothing was changed.");
        continue;
      }
      std::string problem;
      if (write_temp(fd, *it, &problem) != kDone)
        return undo(kFailed, "Restoring failed: " + problem + ". Nothing was changed.");
      say(o, "  " + it->rel + std::string(it->rel.size() < 28 ? 28 - it->rel.size() : 1, ' ') +
                 grouped(it->entry->size) + " bytes");
      result.bytes += it->entry->size;
    }
  }
  for (const auto& p : places)
    if (!is_regular(p.temp_path)) return undo(kFailed, "The archive changed while it was read. Nothing was changed.");

  // 6. Into place, uninterrupted: in each data set the key and memo files
  // before the data file.
  {
    SignalBlock block;
    // All companions go before all data files, across data sets as well; files of equal rank keep
    // their order.
    std::stable_sort(places.begin(), places.end(), [](const Placement& a, const Placement& b) { return !a.data && b.data; });
    for (const auto& n : stale) (void)file_io().unlink(join(data_dir(), n));
    std::set<std::string> dirs;
    for (const auto& p : places) {
      // An existing file is replaced by rename in one move. For a new name link comes first,
      // because it fails with EEXIST where rename would silently overwrite a file created since
      // step 3; without hard links, rename has to do.
      int e = 0;
      if (p.existed) {
        if (file_io().rename(p.temp_path, p.final_path) != 0) e = errno;
      } else if (::link(p.temp_path.c_str(), p.final_path.c_str()) == 0) {
        (void)file_io().unlink(p.temp_path);
      } else if (errno == EEXIST) {
        // Made meanwhile: set aside as well, then replaced, unless a station has it.
        StationLock newcomer;
        // Only a data file is tested for a station's lock, and a failure to take it, for whatever
        // reason, is reported as EBUSY.
        if (p.data && newcomer.take_exclusive(p.final_path) != 0) {
          e = EBUSY;
        } else if ((e = link_aside(p.final_path, aside_path, p.rel)) == 0 &&
                   file_io().rename(p.temp_path, p.final_path) != 0) {
          e = errno;
        }
      } else if (errno == EPERM || errno == ENOTSUP) {
        if (file_io().rename(p.temp_path, p.final_path) != 0) e = errno;
      } else {
        e = errno;
      }
      if (e) {
        (void)file_io().unlink(p.temp_path);
        say(o, "Cannot put " + p.rel + " in place: " + (e == EBUSY ? std::string("a station opened it meanwhile") : errno_text(e)) + ".");
        if (result.code == kDone) result.code = e == EBUSY ? kInUse : kFailed;
        continue;
      }
      // Collected in a set so that each folder is synced once after the moves; syncing a file does
      // not by itself make its new name durable.
      dirs.insert(p.final_path.substr(0, p.final_path.rfind('/')));
      ++result.files;
    }
    for (const auto& d : dirs) sync_dir(d);
  }
  locks.clear();
  if (aside_count == 0) {
    ::rmdir(aside_path.c_str());
  } else {
    result.aside_folder = aside_path;
  }
  if (result.code != kDone) {
    say(o, "The restore is not whole: the files named above stay as they were.");
    if (!result.aside_folder.empty()) say(o, "The files it replaced are in " + aside_path + ".");
    return result;
  }
  say(o, "Done: " + std::to_string(result.files) + " files, " + grouped(result.bytes) + " bytes restored and verified.");
  if (!result.aside_folder.empty()) say(o, "The files they replaced are in " + aside_path + ".");
  return result;
}

}  // namespace zano::backup
