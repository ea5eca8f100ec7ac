// What the back-up jobs copy. Five groups cover every file of the practice
// that a restore may need; an archive holds one or more of them and is named
// by a tag that says which ("MDATA", "ZNBAK", "ALL"), the date and the time.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zano::backup {

enum class Group { kMaster, kService, kFinance, kInsForms, kCodes };
inline constexpr Group kAllGroups[] = {Group::kMaster, Group::kService, Group::kFinance,
                                       Group::kInsForms, Group::kCodes};

struct GroupFiles {
  // Data files ("MASTER.DAT"), each going with its key files (.K01 to .K99)
  // and memo file (.MEM); read under the station locks.
  std::vector<const char*> data_files;
  // Single files without a lock (memory files, OPTIONS.CTL), copied as they stand.
  std::vector<const char*> plain_files;
  // Folders of the data directory copied whole (their regular files, subfolders included).
  std::vector<const char*> folders;
};
const GroupFiles& group_files(Group g);
// "master files", "encounters", ... for the reports.
const char* group_title(Group g);

// Where an archive goes.
struct Target {
  enum Kind { kBackupDir, kDrive } kind = kBackupDir;
  char drive = 0;  // 'A'..'Z' for kDrive
};

// A kind of archive: its tag and the groups it holds.
struct ArchiveKind {
  const char* tag;
  std::vector<Group> groups;
};
// The kinds, by tag (case ignored): MDATA SDATA FDATA IDATA CDATA ZNBAK
// INSBAK CODBAK ALL.
const ArchiveKind* archive_kind(std::string_view tag);
const std::vector<ArchiveKind>& archive_kinds();

// A job as one of the eleven program names chooses it ("MDATA.BAT",
// "ZNBAK_A.EXE", in any case, with or without extension or directory).
struct NamedJob {
  const ArchiveKind* kind;
  Target target;
};
std::optional<NamedJob> job_for_program_name(std::string_view argv0);
// The eleven names, as the menus run them.
const std::vector<std::string>& program_names();

// Which group a relative file name of the data directory belongs to
// ("MASTER.K01", "LEDGER/1234SMI.STM", case ignored); nullopt for none.
std::optional<Group> group_of_file(std::string_view name);

// An archive's name: TAG-yyyymmdd-hhmmss.tar, "-n" before ".tar" for a second
// archive of the same second.
std::string archive_name(std::string_view tag, int64_t unix_seconds, int serial = 0);
struct ArchiveName {
  const ArchiveKind* kind = nullptr;
  std::string stamp;  // "yyyymmdd-hhmmss"
  int serial = 0;
};
std::optional<ArchiveName> parse_archive_name(std::string_view file_name);

}  // namespace zano::backup
