/*
 * Holds the fixed tables that say which files form a group, which groups an archive kind covers
 * and which program name starts which job, with the lookups over them. Names are upper-cased
 * before comparing, so the tables must be in capitals. Kinds are handed out as pointers into a
 * static table, and a parsed archive name points into it as well. Archive names are built and
 * parsed here, so a change to their form must be made on both sides.
 */
#include "backup/groups.h"

#include <cstdio>
#include <ctime>

namespace zano::backup {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The three lists of an entry are its data files, its plain files and its folders. A data file
// also stands for its companions with other extensions, as group_of_file works out; a plain file
// matches by its exact name only. The references stay valid for the whole run.
const GroupFiles& group_files(Group g) {
  // BKLDGR holds the only history of deleted encounters, so it goes with the
  // master files, as do the statements of LEDGER and OPTIONS.CTL.
  static const GroupFiles master{{"MASTER.DAT", "INACTIVE.DAT", "SPECIAL.DAT"}, {"OPTIONS.CTL"},
                                 {"BKLDGR", "LEDGER"}};
  static const GroupFiles service{{"SERVICE.DAT"}, {}, {}};
  static const GroupFiles finance{{"RECEV.DAT", "ARFOM.DAT", "CSHCNTRL.DAT"}, {}, {"FINANCE"}};
  static const GroupFiles forms{{}, {}, {"INSFRM"}};
  // Every code and printer file and the memory files: a restore of the codes
  // alone must not leave the others unprotected.
  static const GroupFiles codes{{"CODEFILE.DAT", "DXCODE.DAT", "CLMTYPE.DAT", "CITY.DAT", "ZIPCODE.DAT",
                                 "DOCTOR.DAT", "HTYPE.DAT", "PROVIDER.DAT", "DXCAT.DAT", "CPTCAT.DAT",
                                 "PRTCODE.DAT"},
                                {"MEMFILE.DTA", "MEMFILE2.DTA", "MEMFILE3.DTA", "MEMFILE4.DTA"},
                                {}};
  switch (g) {
    case Group::kMaster: return master;
    case Group::kService: return service;
    case Group::kFinance: return finance;
    case Group::kInsForms: return forms;
    case Group::kCodes: return codes;
  }
  // Reached only by a value outside the enumeration.
  return master;
}

const char* group_title(Group g) {
  switch (g) {
    case Group::kMaster: return "master files";
    case Group::kService: return "encounters";
    case Group::kFinance: return "finance files";
    case Group::kInsForms: return "insurance forms";
    case Group::kCodes: return "code files";
  }
  return "";
}

// Several tags may cover the same group, as IDATA and INSBAK do; the tag also begins the archive's
// name. It must contain no '-', since parse_archive_name ends the tag at the first one.
const std::vector<ArchiveKind>& archive_kinds() {
  using G = Group;
  static const std::vector<ArchiveKind> kinds = {
      {"MDATA", {G::kMaster}},
      {"SDATA", {G::kService}},
      {"FDATA", {G::kFinance}},
      {"IDATA", {G::kInsForms}},
      {"CDATA", {G::kCodes}},
      {"ZNBAK", {G::kMaster, G::kService, G::kFinance}},
      {"INSBAK", {G::kInsForms}},
      {"CODBAK", {G::kCodes}},
      {"ALL", {G::kMaster, G::kService, G::kFinance, G::kInsForms, G::kCodes}},
  };
  return kinds;
}

// The pointer goes into the static table, which does not change after it is built, so callers may
// keep it. An unknown tag gives nullptr.
const ArchiveKind* archive_kind(std::string_view tag) {
  std::string t = upper(tag);
  for (const auto& k : archive_kinds())
    if (t == k.tag) return &k;
  return nullptr;
}

// job_for_program_name does not read this list but tests the names itself, so a new name has to be
// added in both places.
const std::vector<std::string>& program_names() {
  static const std::vector<std::string> names = {
      "MDATA.BAT",   "SDATA.BAT",   "FDATA.BAT",    "IDATA.BAT",    "CDATA.BAT",   "ZNBAK_A.EXE",
      "ZNBAK_B.EXE", "INSBAK_A.EXE", "INSBAK_B.EXE", "CODBAK_A.EXE", "CODBAK_B.EXE"};
  return names;
}

// Drops the folders and everything from the first dot, so "/bin/znbak_b.exe" becomes "ZNBAK_B" and
// gives kind ZNBAK on drive B. Names without a drive letter get the default target. nullopt means
// that the arguments must name the job.
std::optional<NamedJob> job_for_program_name(std::string_view argv0) {
  size_t slash = argv0.rfind('/');
  if (slash != std::string_view::npos) argv0.remove_prefix(slash + 1);
  size_t dot = argv0.find('.');
  std::string base = upper(argv0.substr(0, dot));
  // NAME_A / NAME_B: the drive programs.
  if (base.size() > 2 && base[base.size() - 2] == '_') {
    char drive = base.back();
    std::string tag = base.substr(0, base.size() - 2);
    if ((drive == 'A' || drive == 'B') && (tag == "ZNBAK" || tag == "INSBAK" || tag == "CODBAK"))
      return NamedJob{archive_kind(tag), Target{Target::kDrive, drive}};
    // Without this return a name like "MDATA_A" would go on to the plain names; it is refused here
    // instead.
    return std::nullopt;
  }
  for (const char* tag : {"MDATA", "SDATA", "FDATA", "IDATA", "CDATA"})
    if (base == tag) return NamedJob{archive_kind(tag), Target{}};
  return std::nullopt;
}

// Takes a name relative to the data directory, with '/' between folder and file. The first group
// that claims it wins, and nullopt means that it belongs to none.
std::optional<Group> group_of_file(std::string_view name) {
  std::string n = upper(name);
  for (Group g : kAllGroups) {
    const GroupFiles& f = group_files(g);
    for (const char* folder : f.folders) {
      std::string prefix = std::string(folder) + "/";
      // Something must follow the slash: "FINANCE/X" belongs to the finance group, "FINANCE/"
      // alone does not.
      if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0) return g;
    }
    for (const char* p : f.plain_files)
      if (n == p) return g;
    for (const char* d : f.data_files) {
      std::string_view dat(d);
      // Cuts off the dot and three letters, so every name in data_files needs a three-letter
      // extension.
      std::string stem(dat.substr(0, dat.size() - 4));
      if (n.size() != stem.size() + 4 || n.compare(0, stem.size(), stem) != 0 || n[stem.size()] != '.')
        continue;
      std::string ext = n.substr(stem.size() + 1);
      if (ext == "DAT" || ext == "MEM") return g;
      // The length test above leaves exactly three characters in ext, so these indexes exist.
      // MASTER.K01 to MASTER.K99 belong to MASTER.DAT; K00 does not.
      if (ext[0] == 'K' && is_digit(ext[1]) && is_digit(ext[2]) && ext != "K00") return g;
    }
  }
  return std::nullopt;
}

// The stamp is local time, zero-padded to 15 characters: eight digits, a dash and six digits. A
// serial above 0 tells apart archives of one second: serial 2 ends the name in "-2.tar", serial 0
// adds nothing.
std::string archive_name(std::string_view tag, int64_t unix_seconds, int serial) {
  time_t t = time_t(unix_seconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string name = std::string(tag) + "-" + stamp;
  if (serial > 0) name += "-" + std::to_string(serial);
  return name + ".tar";
}

// Reads back what archive_name writes, in any letter case. A name of another form gives nullopt,
// so other files in the folder are passed over.
std::optional<ArchiveName> parse_archive_name(std::string_view file_name) {
  std::string n = upper(file_name);
  if (n.size() < 4 || n.compare(n.size() - 4, 4, ".TAR") != 0) return std::nullopt;
  n.resize(n.size() - 4);
  size_t dash = n.find('-');
  if (dash == std::string::npos) return std::nullopt;
  ArchiveName a;
  a.kind = archive_kind(std::string_view(n).substr(0, dash));
  if (!a.kind) return std::nullopt;
  std::string rest = n.substr(dash + 1);
  if (rest.size() < 15 || rest[8] != '-') return std::nullopt;
  for (size_t i = 0; i < 15; ++i)
    if (i != 8 && !is_digit(rest[i])) return std::nullopt;
  a.stamp = rest.substr(0, 15);
  if (rest.size() > 15) {
    // After the stamp comes nothing or a dash with one to four digits, which makes 17 to 20
    // characters in all; 16 would be a bare dash. Four digits also keep std::stoi within range.
    if (rest[15] != '-' || rest.size() == 16 || rest.size() > 20) return std::nullopt;
    for (size_t i = 16; i < rest.size(); ++i)
      if (!is_digit(rest[i])) return std::nullopt;
    a.serial = std::stoi(rest.substr(16));
  }
  return a;
}

}  // namespace zano::backup
