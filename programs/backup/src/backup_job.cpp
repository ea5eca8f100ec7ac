/*
 * Builds, checks and names one back-up archive. run_backup finds the target folder, lists the
 * files, locks their data files, lists them again, copies each into a temporary tar while summing
 * it, then reads that tar back and renames it. The vector of Source records carries the state
 * between these steps: listing fills in names and lock sets, copying adds size and sum, and
 * verification expects the members in the same order with those values. Locks are held from before
 * the second listing until the last file is read, and a failure after that removes the temporary
 * archive.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "backup/jobs.h"
#include "datafile/fileio.h"
#include "datafile/station_lock.h"
#include "job_files.h"
#include "runtime/paths.h"
#include "runtime/settings.h"

namespace zano::backup {

using namespace detail;

namespace {

// This text is both part of the temporary archive name and the argument of remove_stale, so the
// two uses must stay the same for leftovers to be recognised.
constexpr std::string_view kTempMarker = ".part-";

void say(const JobOptions& o, std::string_view line) {
  if (o.say) o.say(line);
}

bool stopped(const JobOptions& o) { return o.interrupted && o.interrupted(); }

// One file to copy. Listing leaves size at 0 and sum empty; the copying loop in run_backup fills
// them in for verify_archive. A size of UINT64_MAX marks a file that vanished before it could be
// opened.
struct Source {
  std::string rel;   // the member name, as spelt on disk
  std::string path;  // absolute
  bool data = false;  // read under the lock of its data file
  uint64_t size = 0;
  std::string sum;
  std::string set;  // the data file whose lock covers it
};

// The lock of one data file, covering its key and memo files too. Emptying the vector that owns
// these records is how the job lets the other stations go on.
struct LockedSet {
  std::string dat_path;
  StationLock lock;
};

// A data file's key and memo files among the data directory's entries.
bool companion_of(std::string_view stem, const std::string& entry) {
  // The length test leaves room for a dot and exactly three characters, so the three ext positions
  // read below exist. With the stem "MASTER" (6), "MASTER.K01" (10) gets through and "MASTER2.K01"
  // (11) does not.
  if (entry.size() != stem.size() + 4 || !same_nocase(std::string_view(entry).substr(0, stem.size()), stem) ||
      entry[stem.size()] != '.')
    return false;
  std::string_view ext = std::string_view(entry).substr(stem.size() + 1);
  if (same_nocase(ext, "MEM")) return true;
  return (ext[0] == 'K' || ext[0] == 'k') && ext[1] >= '0' && ext[1] <= '9' && ext[2] >= '0' &&
         ext[2] <= '9' && ext != "K00" && ext != "k00";
}

// Adds the regular files below a folder, depth first and in sorted order, with names relative to
// the data directory. A folder that cannot be listed adds nothing.
void walk_folder(const std::string& root_rel, std::vector<Source>* out, const JobOptions& o) {
  std::string abs = join(data_dir(), root_rel);
  std::vector<std::string> names;
  if (file_io().list_dir(abs, &names) != 0) return;
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    std::string rel = root_rel + "/" + n, path = join(abs, n);
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link is neither a folder nor a file here. It
    // is reported and left out, and the recursion cannot loop or leave the folder through one. An
    // entry removed since the listing is skipped.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      walk_folder(rel, out, o);
    } else if (S_ISREG(st.st_mode)) {
      out->push_back({rel, path, false, 0, "", ""});
    } else {
      say(o, "  (left out, not a plain file: " + rel + ")");
    }
  }
}

// The files of the groups present in the data directory; data files and
// their companions first, each set with its data file first.
std::vector<Source> collect(const std::vector<Group>& groups, const std::string& extra_rel,
                            std::vector<std::string>* data_paths, const JobOptions& o) {
  std::vector<std::string> entries;
  (void)file_io().list_dir(data_dir(), &entries);
  std::sort(entries.begin(), entries.end());
  // Three lists keep the order of the archive: locked sets first, then single files, then folder
  // contents, whichever group each came from.
  std::vector<Source> out, plain, folders;
  for (Group g : groups) {
    const GroupFiles& f = group_files(g);
    for (const char* d : f.data_files) {
      auto dat = find_entry(data_dir(), d);
      if (!dat || !is_regular(join(data_dir(), *dat))) continue;
      std::string set = join(data_dir(), *dat);
      // The same path string goes to lock_all and into the set field of each file of this set.
      // run_backup later matches the two by plain comparison, so they must be built alike.
      data_paths->push_back(set);
      out.push_back({*dat, set, true, 0, "", set});
      // Drops the dot and three-letter extension: "MASTER.DAT" has 10 characters and gives the
      // stem "MASTER". Each data file name in the group tables must therefore end in such an
      // extension.
      std::string_view stem = std::string_view(d).substr(0, std::strlen(d) - 4);
      for (const auto& e : entries)
        if (companion_of(stem, e) && is_regular(join(data_dir(), e)))
          out.push_back({e, join(data_dir(), e), true, 0, "", set});
    }
    for (const char* p : f.plain_files) {
      auto e = find_entry(data_dir(), p);
      if (e && is_regular(join(data_dir(), *e))) plain.push_back({*e, join(data_dir(), *e), false, 0, "", ""});
    }
    for (const char* folder : f.folders) {
      auto e = find_entry(data_dir(), folder);
      if (e && is_dir(join(data_dir(), *e))) walk_folder(*e, &folders, o);
    }
  }
  if (!extra_rel.empty()) walk_folder(extra_rel, &folders, o);
  out.insert(out.end(), plain.begin(), plain.end());
  out.insert(out.end(), folders.begin(), folders.end());
  return out;
}

// Takes the read locks of every data file, each tried every 10 ms until the
// wait runs out. kDone, or the code to end with (the locks then released).
int lock_all(std::vector<std::string>* paths, std::vector<std::unique_ptr<LockedSet>>* locks,
             const JobOptions& o, std::string* gone) {
  // One deadline serves all the files together. With a wait of 10 seconds, 4 spent on the first
  // file leave 6 for the rest. A negative wait counts as 0, and the first file is still tried once
  // because the clock is read only after an attempt fails.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(int64_t(std::max(0.0, o.wait_seconds) * 1000));
  for (const auto& p : *paths) {
    auto set = std::make_unique<LockedSet>();
    set->dat_path = p;
    for (;;) {
      int e = set->lock.take_for_reading(p);
      if (e == 0) break;
      if (e == ENOENT) {  // gone since it was listed: nothing to copy
        *gone += p + "\n";
        // With no record pushed for this path, run_backup finds no lock for the set and drops its
        // files from the second listing.
        set.reset();
        break;
      }
      // EAGAIN, a lock held elsewhere, is the one error worth waiting for. Any other ends the job
      // and gives back the locks already taken.
      if (e != EAGAIN) {
        say(o, "Cannot open " + p + ": " + errno_text(e));
        locks->clear();
        return kFailed;
      }
      if (stopped(o)) {
        locks->clear();
        return kInterrupted;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        say(o, dos_base_name(p) + " is in use by another station (a key rebuild or a replace);");
        say(o, "nothing was written. Try again when that station is done.");
        locks->clear();
        return kInUse;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (set) locks->push_back(std::move(set));
  }
  return kDone;
}

// The extra folder of a back-up as spelt on disk ("BACKUP/STAGE"); empty
// when it is not there. kFailed when it may not be taken.
struct ExtraFolder {
  int code = kDone;
  std::string rel;
  std::string problem;
};

// Follows the typed name one part at a time and swaps each part for its spelling on disk, so
// "backup\stage\" can become "BACKUP/STAGE". There are three outcomes: a filled rel, an empty rel
// with kDone when the folder is not there, or kFailed with the reason.
ExtraFolder resolve_extra(std::string_view name, const std::string& target_path) {
  ExtraFolder x;
  std::string n(name);
  std::replace(n.begin(), n.end(), '\\', '/');
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  auto refuse = [&](const std::string& why) {
    x.code = kFailed;
    x.rel.clear();
    x.problem = "The folder " + std::string(name) + " " + why + "; nothing was written.";
    return x;
  };
  std::string bad = n.empty() ? "an empty name" : n.find(':') != std::string::npos ? "a drive" : tar_name_problem(n);
  if (!bad.empty()) return refuse("is no folder of the data directory (" + bad + ")");
  // group_of_file takes file names, so a made-up file "x" inside the folder is asked about. This
  // also catches a subfolder of a group's folder, whose files would otherwise go into the archive
  // twice.
  if (auto g = group_of_file(n + "/x")) return refuse(std::string("goes with the ") + group_title(*g) + " already");
  std::string abs = data_dir();
  for (size_t start = 0; start < n.size();) {
    size_t slash = std::min(n.find('/', start), n.size());
    auto e = find_entry(abs, std::string_view(n).substr(start, slash - start));
    struct stat st {};
    bool there = e && ::lstat(join(abs, *e).c_str(), &st) == 0;
    // Checked at each level, not just the last, because a link anywhere on the way could lead
    // outside the data directory.
    if (there && S_ISLNK(st.st_mode)) return refuse("leads through a link (" + join(x.rel, *e) + ")");
    if (!there || !S_ISDIR(st.st_mode)) {
      x.rel.clear();
      return x;  // not there (or not a folder): nothing to take
    }
    x.rel = x.rel.empty() ? *e : join(x.rel, *e);
    abs = join(abs, *e);
    // For "BACKUP/STAGE" the first slash is at 6, so the next part starts at 7; the second search
    // finds none, gives 12, and the start of 13 ends the loop.
    start = slash + 1;
  }
  // The archive must not be written into what it copies.
  char real_extra[PATH_MAX], real_target[PATH_MAX];
  if (::realpath(abs.c_str(), real_extra) && ::realpath(target_path.c_str(), real_target)) {
    // Both paths are resolved first, so a target reached through a link is still recognised. The
    // added "/" keeps a neighbour such as "STAGE2" from counting as inside "STAGE".
    std::string e = real_extra, t = real_target;
    if (t == e || t.starts_with(e + "/")) return refuse("holds the folder the archive goes to");
  }
  return x;
}

struct ReadBack {
  bool ok = false;
  std::string problem;
};

// Reads the archive back and compares every member with what was written.
ReadBack verify_archive(const std::string& path, const std::vector<Source>& sources,
                        const std::string& manifest, const JobOptions& o) {
  ReadBack r;
  int fd = file_io().open(path, O_RDONLY, 0);
  if (fd < 0) {
    r.problem = "cannot read the archive back: " + errno_text(errno);
    return r;
  }
  struct Closer {
    int fd;
    ~Closer() { file_io().close(fd); }
  } closer{fd};
  std::vector<uint8_t> buf(size_t(1) << 16);
  // Checks the next member from the current file position, so the calls must follow the order of
  // writing and one failure ends the whole check.
  auto member = [&](const std::string& name, uint64_t size, const std::string& sum) -> bool {
    TarBlock b;
    if (int e = read_exact(fd, b.data(), b.size())) {
      r.problem = "the archive ends before " + name + (e > 0 ? ": " + errno_text(e) : "");
      return false;
    }
    TarHeaderRead h = tar_read_header(b);
    if (h.status != TarHeaderStatus::kMember || h.member.name != name || h.member.size != size) {
      r.problem = "the header of " + name + " does not read back";
      return false;
    }
    Sha256 s;
    // Padding is read along with the data but kept out of the sum. A member of 1000 bytes has 24
    // of padding: 1024 are read and the first 1000 are hashed.
    uint64_t left = size + tar_padding(size);
    uint64_t data_left = size;
    while (left > 0) {
      if (stopped(o)) {
        r.problem = "interrupted";
        return false;
      }
      size_t k = size_t(std::min<uint64_t>(left, buf.size()));
      if (int e = read_exact(fd, buf.data(), k)) {
        r.problem = "cannot read " + name + " back: " + errno_text(e);
        return false;
      }
      size_t d = size_t(std::min<uint64_t>(data_left, k));
      s.update(buf.data(), d);
      data_left -= d;
      left -= k;
    }
    if (s.finish_hex() != sum) {
      r.problem = name + " reads back different from the file";
      return false;
    }
    return true;
  };
  for (const auto& src : sources)
    if (!member(src.rel, src.size, src.sum)) return r;
  // The manifest does not list itself, so its expected sum is taken from the text still in memory.
  if (!member("SHA256SUMS", manifest.size(), sha256_hex(manifest))) return r;
  TarBlock end;
  if (read_exact(fd, end.data(), end.size()) != 0 || tar_read_header(end).status != TarHeaderStatus::kEnd) {
    r.problem = "the archive's end marker does not read back";
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace

std::string grouped(uint64_t n) {
  std::string s = std::to_string(n);
  // Works from the right so that earlier insertions do not shift later ones. For 1234567 commas go
  // in at 4 and then at 1; for 123 the start is 0 and none is added.
  for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(size_t(i), ",");
  return s;
}

TargetFolder target_folder(const Target& target, bool create) {
  TargetFolder t;
  const Settings& s = settings();
  if (target.kind == Target::kBackupDir) {
    t.label = "the back-up folder";
    // An empty or relative setting is resolved against the data directory. The test for empty
    // comes first so that the first character is read only when there is one.
    t.path = s.backup_dir.empty() || s.backup_dir[0] != '/' ? host_path_in(data_dir(), s.backup_dir) : s.backup_dir;
    if (!is_dir(t.path)) {
      int e = create ? make_dirs(t.path) : ENOENT;
      if (e) {
        t.code = kFailed;
        t.problem = "The back-up folder " + t.path + " cannot be made: " + errno_text(e);
      }
    }
    return t;
  }
  t.label = std::string("drive ") + target.drive + ":";
  auto it = s.drives.find(target.drive);
  if (it == s.drives.end() || it->second.empty()) {
    t.code = kFailed;
    t.problem = std::string("Drive ") + target.drive + ": is not set up (drive." + target.drive +
                " in the settings names its folder).";
    return t;
  }
  t.path = it->second[0] == '/' ? it->second : host_path_in(data_dir(), it->second);
  if (!is_dir(t.path)) {
    t.code = kFailed;
    t.problem = std::string("Drive ") + target.drive + ": " + t.path +
                " is not there. Put the disk in and mount it, then try again.";
    return t;
  }
  struct stat a, b;
  // Equal device numbers mean both folders are on one file system. This only leads to a note in
  // the report; the back-up still runs.
  if (::stat(t.path.c_str(), &a) == 0 && ::stat(data_dir().c_str(), &b) == 0) t.same_disk = a.st_dev == b.st_dev;
  return t;
}

BackupResult run_backup(const ArchiveKind& kind, const Target& target, const JobOptions& o,
                        std::string_view extra_folder) {
  BackupResult result;
  TargetFolder folder = target_folder(target, true);
  if (folder.code != kDone) {
    say(o, folder.problem);
    result.code = folder.code;
    return result;
  }
  ExtraFolder extra;
  if (!extra_folder.empty()) {
    extra = resolve_extra(extra_folder, folder.path);
    if (extra.code != kDone) {
      say(o, extra.problem);
      result.code = extra.code;
      return result;
    }
  }
  std::vector<std::string> items;
  for (Group g : kind.groups) items.push_back(group_title(g));
  if (!extra.rel.empty()) items.push_back("the folder " + extra.rel);
  std::string what;
  for (size_t i = 0; i < items.size(); ++i)
    what += std::string(i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  say(o, "Back-up of the " + what + " to " + folder.label);
  say(o, "  in " + folder.path);
  if (!extra_folder.empty() && extra.rel.empty())
    say(o, "Note: the folder " + std::string(extra_folder) + " is not there; it is left out.");
  if (folder.same_disk) say(o, "Note: the copy does not leave this disk (the folder is on the data disk).");
  remove_stale(folder.path, kTempMarker);

  std::vector<std::string> data_paths;
  // This first listing mainly tells which data files to lock. The empty options have no say
  // function, so files left out are reported once, by the second listing.
  std::vector<Source> sources = collect(kind.groups, extra.rel, &data_paths, JobOptions{});
  if (sources.empty()) {
    say(o, "No files of this group were found in " + data_dir() + "; nothing was written.");
    result.code = kNothingFound;
    return result;
  }

  std::vector<std::unique_ptr<LockedSet>> locks;
  std::string gone;
  if (int code = lock_all(&data_paths, &locks, o, &gone)) {
    if (code == kInterrupted) say(o, "Interrupted; nothing was written.");
    result.code = code;
    return result;
  }
  // Listed again under the locks: a key build that ran before them may have
  // left other key files; a data file made since has no lock and waits for
  // the next back-up.
  std::vector<std::string> relisted;
  sources = collect(kind.groups, extra.rel, &relisted, o);
  std::erase_if(sources, [&](const Source& s) {
    return s.data && std::none_of(locks.begin(), locks.end(), [&](const auto& l) { return l->dat_path == s.set; });
  });
  if (sources.empty()) {
    say(o, "The group's files were removed meanwhile; nothing was written.");
    result.code = kNothingFound;
    return result;
  }

  std::string final_name;
  // Serial 0 gives the plain name; while a name is taken the next serial is tried, so an existing
  // archive is not chosen as the destination.
  for (int serial = 0;; ++serial) {
    final_name = archive_name(kind.tag, int64_t(::time(nullptr)), serial);
    if (!find_entry(folder.path, final_name)) break;
  }
  std::string final_path = join(folder.path, final_name);
  // The temporary file lies in the target folder itself, so the final rename stays within one
  // directory. The process number keeps two running jobs apart.
  std::string temp_path = join(folder.path, "." + final_name + std::string(kTempMarker) + std::to_string(::getpid()));

  // The common way out once the temporary name is chosen. Callers build the message, including any
  // errno text, before the call, so the unlink in here cannot change the reported error.
  auto fail = [&](int code, const std::string& line) {
    locks.clear();
    (void)file_io().unlink(temp_path);
    say(o, line);
    result.code = code;
    return result;
  };

  Writer w;
  if (int e = w.create(temp_path)) return fail(kFailed, "Cannot write in " + folder.path + ": " + errno_text(e));
  std::string manifest;
  for (auto& src : sources) {
    if (stopped(o)) return fail(kInterrupted, "Interrupted; the unfinished archive was removed.");
    int fd = file_io().open(src.path, O_RDONLY, 0);
    if (fd < 0) {
      // Only files without a lock may vanish at this point. The marked entry is erased after the
      // loop, so that verify_archive does not look for a member that was never written.
      if (errno == ENOENT && !src.data) {
        say(o, "  (gone meanwhile: " + src.rel + ")");
        src.size = UINT64_MAX;
        continue;
      }
      return fail(kFailed, "Cannot read " + src.rel + ": " + errno_text(errno));
    }
    // The size is needed before the data because the tar header comes first. It is measured on the
    // open file, which must then be rewound for the copy.
    int64_t size = file_io().seek(fd, 0, SEEK_END);
    int e = size < 0 ? errno : 0;
    if (!e && file_io().seek(fd, 0, SEEK_SET) != 0) e = errno;
    if (e) {
      file_io().close(fd);
      return fail(kFailed, "Cannot read " + src.rel + ": " + errno_text(e));
    }
    src.size = uint64_t(size);
    TarMember m{src.rel, src.size, 0660, mtime_of(src.path), '0'};
    auto header = tar_header(m);
    if (!header) {
      file_io().close(fd);
      return fail(kFailed, "Cannot store " + src.rel + " in an archive (name too long or file too large).");
    }
    w.write(header->data(), header->size());
    Sha256 sum;
    // Copies the number of bytes the header has announced, keeping header, sum and padding in
    // agreement.
    e = copy_into(fd, src.size, w, &sum, o.interrupted);
    file_io().close(fd);
    if (e == EINTR && stopped(o)) return fail(kInterrupted, "Interrupted; the unfinished archive was removed.");
    if (e == -1) return fail(kFailed, src.rel + " got shorter while it was read; nothing was kept. Try again.");
    if (e) return fail(kFailed, "Writing the archive failed at " + src.rel + ": " + errno_text(e) +
                                    "; the unfinished archive was removed.");
    w.zeros(tar_padding(src.size));
    src.sum = sum.finish_hex();
    manifest += src.sum + "  " + src.rel + "\n";
    say(o, "  " + src.rel + std::string(src.rel.size() < 28 ? 28 - src.rel.size() : 1, ' ') +
               grouped(src.size) + " bytes");
    result.files++;
    result.bytes += src.size;
  }
  std::erase_if(sources, [](const Source& s) { return s.size == UINT64_MAX; });
  // Every file has been read: the other stations may go on.
  locks.clear();
  auto mh = tar_header({"SHA256SUMS", manifest.size(), 0660, int64_t(::time(nullptr)), '0'});
  w.write(mh->data(), mh->size());
  w.write(manifest.data(), manifest.size());
  // Fills the manifest's last block and adds the two zero blocks that end a tar. A manifest of 700
  // bytes is followed by 324 + 1024 = 1348 zeros.
  w.zeros(tar_padding(manifest.size()) + 2 * kTarBlock);
  if (stopped(o)) return fail(kInterrupted, "Interrupted; the unfinished archive was removed.");
  // Must come before the check, which opens the archive afresh by its path and expects all of it
  // to be there.
  if (int e = w.finish(true))
    return fail(kFailed, "Writing the archive failed: " + errno_text(e) + "; the unfinished archive was removed.");

  say(o, "Reading the archive back to check it ...");
  ReadBack rb = verify_archive(temp_path, sources, manifest, o);
  if (!rb.ok) {
    if (stopped(o)) return fail(kInterrupted, "Interrupted; the unfinished archive was removed.");
    return fail(kFailed, "Verification failed: " + rb.problem + "; the archive was removed.");
  }
  // The last step that can fail the job. Until it succeeds the archive has only its temporary
  // name, so the final name never shows an unchecked archive.
  if (file_io().rename(temp_path, final_path) != 0)
    return fail(kFailed, "Cannot name the archive " + final_name + ": " + errno_text(errno));
  sync_dir(folder.path);
  result.archive = final_path;
  say(o, "Done: " + std::to_string(result.files) + " files, " + grouped(result.bytes) + " bytes, verified, in");
  say(o, "  " + final_path);
  return result;
}

}  // namespace zano::backup
