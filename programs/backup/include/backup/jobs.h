// The back-up and restore jobs.
//
// A back-up takes the station locks for reading (presence and update shared)
// on every data file of its groups before it reads any, trying each every
// 10 ms until the wait runs out; it reads every file once into a tar archive
// under a temporary name in the target folder, taking size and SHA-256 as it
// reads, releases the locks, syncs, reads the archive back and compares every
// member, and only then renames it into place. The archive ends with a member
// SHA256SUMS ("sha256sum -c" reads it).
//
// A restore checks the archive whole first (names, kinds, sums), takes the
// exclusive presence lock of every current data file of its groups, links
// the files it will replace into a dated RESTORE-yyyymmdd-hhmmss folder of
// the data directory, writes the restored files under temporary names,
// syncs and verifies them, and renames them over the current names (key and
// memo files before their data file); files missing at the start are put in
// place with link(2). Stations that open meanwhile wait and then open the
// restored files. Members outside the groups (an extra folder of the
// back-up) are taken only inside a folder of the data directory, never at
// its top, and only when an archive is restored whole.
//
// Every job reports line by line through JobOptions::say and ends with one
// of the exit codes below.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/groups.h"

namespace zano::backup {

enum ExitCode : int {
  kDone = 0,
  kNothingFound = 1,
  kInUse = 2,        // a file in use by another station past the wait
  kInterrupted = 3,  // Ctrl-C, hang-up or termination
  kFailed = 4,       // no target folder, disk full, verification failed, ...
};

struct JobOptions {
  // How long a lock is tried, every 10 ms. The record services' wait.
  double wait_seconds = 10.0;
  // One line of the report (no newline).
  std::function<void(std::string_view)> say;
  // Polled between pieces of work; true ends the job with kInterrupted.
  std::function<bool()> interrupted;
};

// The folder an archive goes to. kDone with the path; kFailed with a
// message when a drive letter is not set or its folder is missing (a drive
// folder is never created; the back-up folder is, when `create` is set).
struct TargetFolder {
  int code = kDone;
  std::string path;
  std::string label;     // "the back-up folder", "drive A:"
  bool same_disk = false;  // a drive folder on the data directory's file system
  std::string problem;
};
TargetFolder target_folder(const Target& target, bool create);

struct BackupResult {
  int code = kDone;
  std::string archive;  // the final path, when done
  size_t files = 0;
  uint64_t bytes = 0;
};
// `extra_folder`, when not empty, names one more folder of the data
// directory (BACKUP\STAGE: "/" or "\" between the parts, case ignored)
// whose files go in under their own names ("BACKUP/STAGE/1234SMI.STM") and
// are read back like the rest. It is refused (kFailed, nothing written) when
// it reaches outside the data directory (an absolute name, "..", a drive, a
// link on its way), is a group's folder or inside one, or holds the target
// folder; a folder that is not there is reported and left out.
BackupResult run_backup(const ArchiveKind& kind, const Target& target, const JobOptions& options,
                        std::string_view extra_folder = {});

// An archive found in the back-up folder or a drive folder.
struct ArchiveInfo {
  std::string path;
  std::string folder_label;
  ArchiveName name;
  uint64_t size = 0;
};
// Every archive of the back-up folder and of the folders of drives A and B
// (those set and present), oldest first.
std::vector<ArchiveInfo> list_archives();
// One archive and the groups to restore from it.
struct RestoreStep {
  std::string archive;
  std::vector<Group> groups;  // empty: every group the archive holds
};
// For every group, the newest archive that holds it; an archive chosen for
// several groups comes once with all of them.
std::vector<RestoreStep> newest_of_every_group(const std::vector<ArchiveInfo>& archives);

struct RestoreResult {
  int code = kDone;
  std::string aside_folder;  // where the replaced files were linked
  size_t files = 0;
  uint64_t bytes = 0;
};
RestoreResult run_restore(const std::vector<RestoreStep>& steps, const JobOptions& options);

// Reads an archive whole as a restore first does (headers, names, kinds,
// groups, sums); empty when a restore would take it, else what is wrong.
std::string archive_problem(const std::string& path);

// "1,234,567".
std::string grouped(uint64_t n);

}  // namespace zano::backup
