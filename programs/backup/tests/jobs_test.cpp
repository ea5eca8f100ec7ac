// The back-up and restore jobs on a scratch data directory: every name's
// files archived and verified and restored byte for byte, other stations
// writing or holding files meanwhile, kills, full disks and hostile archives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "backup/console.h"
#include "backup/jobs.h"
#include "backup/sha256.h"
#include "backup/tar.h"
#include "backup_util.h"
#include "datafile/station_lock.h"
#include "runtime/records.h"
#include "runtime/run.h"
#include "runtime/settings.h"

namespace zano::backup {
namespace {

using namespace backup_test;
namespace fs = std::filesystem;

// The files of the data directory a kind's archive should hold.
std::set<std::string> expected_members(const ArchiveKind& kind, const Snapshot& data) {
  std::set<std::string> out;
  for (const auto& [rel, bytes] : data) {
    auto g = group_of_file(rel);
    // A file without a group goes into no archive and is dropped here. The set also lacks
    // SHA256SUMS, which is no data file, so callers that compare counts add 1 for it.
    if (g && std::find(kind.groups.begin(), kind.groups.end(), *g) != kind.groups.end()) out.insert(rel);
  }
  return out;
}

// Full paths in name order, of finished archives only: a temporary name does not parse and is
// passed over. Tests that must also rule out leftovers look at list() instead.
std::vector<std::string> tars_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& n : list(dir))
    if (parse_archive_name(n)) out.push_back(dir + "/" + n);
  return out;
}

// Each program name gets an installation of its own, so no archive or set-aside folder of an
// earlier round can be taken for this round's.
TEST(BackupJob, EveryNameArchivesItsFilesAndARestoreBringsThemBack) {
  for (const std::string& program : program_names()) {
    SCOPED_TRACE(program);
    Scratch s;
    s.seed();
    Snapshot before = snapshot(s.data);
    auto job = job_for_program_name(program);
    ASSERT_TRUE(job);
    BackupResult r = run_backup(*job->kind, job->target, s.options());
    ASSERT_EQ(r.code, kDone) << (s.lines.empty() ? "" : s.lines.back());
    std::string folder = job->target.kind == Target::kDrive ? (job->target.drive == 'A' ? s.drive_a : s.drive_b)
                                                            : s.at("BACKUP");
    ASSERT_EQ(tars_in(folder).size(), 1u);
    EXPECT_EQ(tars_in(folder)[0], r.archive);
    struct stat st;
    ASSERT_EQ(::stat(r.archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07, 0u) << "archives have no world access";

    Snapshot members = archive_members(r.archive);
    std::set<std::string> names;
    for (const auto& [n, b] : members)
      if (n != "SHA256SUMS") names.insert(n);
    EXPECT_EQ(names, expected_members(*job->kind, before));
    for (const auto& n : names) EXPECT_EQ(members[n], before[n]) << n;
    EXPECT_FALSE(names.count("NOTGROUP.TXT"));

    // Spoil every archived file, remove one, then restore.
    std::string removed;
    for (const auto& n : names) {
      // The first name is deleted rather than spoilt, so the restore has to cope both with a file
      // to replace and with one that is gone.
      if (removed.empty()) {
        removed = n;
        fs::remove(s.at(n));
      } else {
        write_file(s.at(n), "spoilt " + n);
      }
    }
    // The empty group list asks for the whole archive; steps from newest_of_every_group name their
    // groups instead.
    RestoreResult rr = run_restore({{r.archive, {}}}, s.options());
    ASSERT_EQ(rr.code, kDone) << (s.lines.empty() ? "" : s.lines.back());
    // The archive itself may lie in BACKUP and the replaced files lie in a RESTORE- folder. Both
    // are new since the first snapshot and would spoil the comparison.
    Snapshot after = snapshot(s.data, {"BACKUP/", "RESTORE-"});
    EXPECT_EQ(after, before);
    // The spoilt files were set aside, not lost.
    ASSERT_FALSE(rr.aside_folder.empty());
    Snapshot aside = snapshot(rr.aside_folder);
    // One fewer than the archive's files, because the deleted one had no old copy to set aside.
    EXPECT_EQ(aside.size(), names.size() - 1);
    for (const auto& [n, b] : aside) EXPECT_EQ(b, "spoilt " + n);
    EXPECT_FALSE(aside.count(removed));
  }
}

TEST(BackupJob, TheAllFormAndTheNewestOfEveryGroup) {
  Scratch s;
  s.seed();
  Snapshot before = snapshot(s.data);
  ASSERT_EQ(run_backup(*archive_kind("ALL"), Target{Target::kDrive, 'A'}, s.options()).code, kDone);
  // The 1 is the SHA256SUMS member that the archive carries besides the data files.
  EXPECT_EQ(archive_members(tars_in(s.drive_a)[0]).size(), expected_members(*archive_kind("ALL"), before).size() + 1);

  // Newest of every group: an older ALL, a newer MDATA, newer codes on drive B.
  auto info = [](const char* tag, const char* stamp, const char* path) {
    // Only the kind, stamp and path are filled in, and the paths are mere labels: the choice of
    // the newest is tested here without archives on disk.
    ArchiveInfo a;
    a.path = path;
    a.name.kind = archive_kind(tag);
    a.name.stamp = stamp;
    return a;
  };
  std::vector<ArchiveInfo> archives = {info("ALL", "20260101-100000", "all"), info("MDATA", "20260102-100000", "m"),
                                       info("CODBAK", "20260103-100000", "c"), info("SDATA", "20251231-100000", "s")};
  auto steps = newest_of_every_group(archives);
  // MDATA of 2 January beats ALL of 1 January for the master files, and CODBAK of 3 January gives
  // the codes. SDATA of 31 December is older than ALL, so ALL supplies service, finance and
  // insurance forms, joined in one step. That makes three steps for five groups.
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].archive, "m");
  EXPECT_EQ(steps[0].groups, std::vector<Group>{Group::kMaster});
  EXPECT_EQ(steps[1].archive, "all");
  EXPECT_EQ(steps[1].groups, (std::vector<Group>{Group::kService, Group::kFinance, Group::kInsForms}));
  EXPECT_EQ(steps[2].archive, "c");

  // Restoring the newest of everything from real archives.
  ASSERT_EQ(run_backup(*archive_kind("MDATA"), Target{}, s.options()).code, kDone);
  write_file(s.at("MASTER.DAT"), "spoilt");
  write_file(s.at("SERVICE.DAT"), "spoilt");
  write_file(s.at("INSFRM/000001SM.INS"), "spoilt");
  // Both places are searched: the ALL archive lies on drive A and the MDATA archive in BACKUP,
  // where a default Target puts it. No data changed between the two back-ups, so the result must
  // equal the first snapshot whichever archive supplies a group.
  auto real = list_archives();
  ASSERT_EQ(real.size(), 2u);
  ASSERT_EQ(run_restore(newest_of_every_group(real), s.options()).code, kDone) << s.lines.back();
  EXPECT_EQ(snapshot(s.data, {"BACKUP/", "RESTORE-"}), before);
}

// The restore's list of archives fits the terminal: the long group lists of
// the drive and every-group archives go on lines of their own, split
// between names, never inside one.
TEST(RestoreProgram, TheListKeepsEveryLineWithinTheScreen) {
  Scratch s;
  s.seed();
  ASSERT_EQ(run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, s.options()).code, kDone);
  ASSERT_EQ(run_backup(*archive_kind("ALL"), Target{Target::kDrive, 'A'}, s.options()).code, kDone);
  ::testing::internal::CaptureStdout();
  const int code = restore_main({"--list", "--no-key"});
  const std::string shown = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, kDone);
  size_t lines = 0;
  // The length leaves out the line feed, so a line of exactly 80 characters passes. Text after the
  // last line feed is measured as a line too.
  for (size_t at = 0; at < shown.size();) {
    size_t end = shown.find('\n', at);
    if (end == std::string::npos) end = shown.size();
    EXPECT_LE(end - at, 80u) << shown.substr(at, end - at);
    at = end + 1;
    ++lines;
  }
  // Without a lower bound, an empty listing would pass the width check.
  EXPECT_GE(lines, 3u);
  EXPECT_NE(shown.find("finance files"), std::string::npos) << shown;
}

// The end-of-day back-up stages copies in BACKUP/STAGE (the spool folder
// belongs to no group) and takes that folder with every group.
TEST(BackupJob, TheEveryGroupFormTakesTheStagingFolder) {
  Scratch s;
  s.seed();
  write_file(s.at("BACKUP/STAGE/1234SMI.STM"), "statement\n\f");
  write_file(s.at("BACKUP/STAGE/0815.PRN"), std::string(700, 'p'));
  write_file(s.at("BACKUP/STAGE/SUB/LATE.LGR"), "ledger copy");
  Snapshot before = snapshot(s.data);
  // The folder is given in lower case with a backslash, yet the members must carry the spelling on
  // disk, BACKUP/STAGE/, with forward slashes.
  BackupResult r = run_backup(*archive_kind("ALL"), Target{Target::kDrive, 'A'}, s.options(), "backup\\stage");
  ASSERT_EQ(r.code, kDone) << s.lines.back();
  Snapshot members = archive_members(r.archive);
  std::set<std::string> staged;
  for (const auto& [n, b] : members)
    if (n.rfind("BACKUP/STAGE/", 0) == 0) staged.insert(n);
  EXPECT_EQ(staged, (std::set<std::string>{"BACKUP/STAGE/0815.PRN", "BACKUP/STAGE/1234SMI.STM",
                                            "BACKUP/STAGE/SUB/LATE.LGR"}));
  // The staged files belong to no group and are missing from expected_members, so they are added
  // on their own; the last 1 is SHA256SUMS.
  EXPECT_EQ(members.size(), expected_members(*archive_kind("ALL"), before).size() + staged.size() + 1);
  for (const auto& n : staged) EXPECT_EQ(members[n], before[n]) << n;
  EXPECT_NE(members["SHA256SUMS"].find("  BACKUP/STAGE/0815.PRN\n"), std::string::npos);

  // Restored whole: the staged files come back byte for byte, the ones they
  // replace set aside first.
  fs::remove_all(s.at("BACKUP/STAGE/SUB"));
  write_file(s.at("BACKUP/STAGE/0815.PRN"), "spoilt");
  write_file(s.at("MASTER.DAT"), "spoilt");
  RestoreResult rr = run_restore({{r.archive, {}}}, s.options());
  ASSERT_EQ(rr.code, kDone) << s.lines.back();
  // BACKUP is compared as well this time, since the archive lies on drive A; only the set-aside
  // folder is new.
  EXPECT_EQ(snapshot(s.data, {"RESTORE-"}), before);
  EXPECT_EQ(read_file(rr.aside_folder + "/BACKUP/STAGE/0815.PRN"), "spoilt");
  // Chosen for its groups only (the newest of every group), it leaves the
  // staging folder as it is.
  fs::remove_all(s.at("BACKUP/STAGE"));
  ASSERT_EQ(run_restore(newest_of_every_group(list_archives()), s.options()).code, kDone) << s.lines.back();
  EXPECT_FALSE(exists(s.at("BACKUP/STAGE")));

  // A staging folder that is not there is left out with a line.
  s.lines.clear();
  r = run_backup(*archive_kind("ALL"), Target{Target::kDrive, 'A'}, s.options(), "BACKUP\\STAGE");
  ASSERT_EQ(r.code, kDone);
  // The count is back to the group files and SHA256SUMS, so the missing folder neither fails the
  // job nor adds a member.
  EXPECT_EQ(archive_members(r.archive).size(), expected_members(*archive_kind("ALL"), before).size() + 1);
  EXPECT_TRUE(std::any_of(s.lines.begin(), s.lines.end(),
                          [](const std::string& l) { return l.find("is not there") != std::string::npos; }));
}

TEST(BackupJob, AnExtraFolderReachingOutsideTheDataDirectoryIsRefused) {
  Scratch s;
  s.seed();
  fs::create_directories(s.root + "/outside");
  write_file(s.root + "/outside/SECRET.TXT", "not ours");
  fs::create_directories(s.at("BACKUP"));
  // From here on, BACKUP/STAGE and OUT look like folders of the data directory but lead outside
  // it, so a check of the spelling alone would let them pass.
  fs::create_directory_symlink(s.root + "/outside", s.at("BACKUP/STAGE"));
  fs::create_directory_symlink(s.root + "/outside", s.at("OUT"));
  // The refusals cover climbing with "..", links with and without a trailing "/.", absolute and
  // drive-letter paths, and the data directory itself. LEDGER and BKLDGR lie inside, but they are
  // folders of the groups and are refused too.
  const char* refused[] = {"../outside", "BACKUP/../../outside", "BACKUP\\STAGE", "OUT/.", "OUT", s.root.c_str(),
                           "C:\\OUTSIDE", ".", "LEDGER", "bkldgr\\old"};
  for (const char* name : refused) {
    s.lines.clear();
    EXPECT_EQ(run_backup(*archive_kind("ALL"), Target{Target::kDrive, 'A'}, s.options(), name).code, kFailed)
        << name;
    ASSERT_FALSE(s.lines.empty());
    EXPECT_NE(s.lines.back().find("nothing was written"), std::string::npos) << name << ": " << s.lines.back();
    EXPECT_TRUE(tars_in(s.drive_a).empty()) << name;
  }
  // Nor may the archive go into the folder it copies.
  EXPECT_EQ(run_backup(*archive_kind("ALL"), Target{}, s.options(), "BACKUP").code, kFailed);
  EXPECT_TRUE(tars_in(s.at("BACKUP")).empty());
}

TEST(BackupJob, NothingFoundAndMissingFolders) {
  Scratch s;
  // Nothing is seeded yet, so the group has no files. The job must say so with its own code and
  // leave no empty archive behind.
  EXPECT_EQ(run_backup(*archive_kind("IDATA"), Target{}, s.options()).code, kNothingFound);
  EXPECT_TRUE(tars_in(s.at("BACKUP")).empty());
  s.seed();
  // A drive folder that is missing is refused and never made.
  fs::remove_all(s.drive_b);
  EXPECT_EQ(run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'B'}, s.options()).code, kFailed);
  EXPECT_FALSE(exists(s.drive_b));
  EXPECT_EQ(run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'Q'}, s.options()).code, kFailed);
  // A drive folder on the data directory's disk is used, with a word.
  s.lines.clear();
  EXPECT_EQ(run_backup(*archive_kind("INSBAK"), Target{Target::kDrive, 'A'}, s.options()).code, kDone);
  bool said = false;
  for (const auto& l : s.lines) said = said || l.find("does not leave this disk") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(BackupJob, AStationHoldingAFileExclusivelyPastTheWaitGivesCodeTwo) {
  Scratch s;
  s.seed();
  StationLock rebuild;
  ASSERT_EQ(rebuild.take_exclusive(s.at("SERVICE.DAT")), 0);
  EXPECT_EQ(run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, s.options(0.2)).code, kInUse);
  // The whole folder is listed, not just the archives, so an unfinished file under a temporary
  // name would show as well.
  EXPECT_TRUE(list(s.drive_a).empty());
  rebuild.release();
  EXPECT_EQ(run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, s.options(0.2)).code, kDone);
}

// A key build that ran between the listing and the locks took a key file
// away: the archive holds the files as they are under the locks.
std::string g_removed_on_lock;
TEST(BackupJob, TheFilesAreListedAgainUnderTheLocks) {
  Scratch s;
  s.seed();
  // The hook captures nothing, so it gets the path through this global. It may run before several
  // locks; once the file is gone a further unlink fails without effect.
  g_removed_on_lock = s.at("SERVICE.K02");
  StationLock::set_before_lock_for_testing([] {
    if (!g_removed_on_lock.empty()) ::unlink(g_removed_on_lock.c_str());
  });
  BackupResult r = run_backup(*archive_kind("SDATA"), Target{}, s.options());
  // The hook is shared by the whole process and is taken off before the first check that can leave
  // the test, or later tests would run with it.
  StationLock::set_before_lock_for_testing(nullptr);
  ASSERT_EQ(r.code, kDone) << s.lines.back();
  Snapshot members = archive_members(r.archive);
  EXPECT_TRUE(members.count("SERVICE.K01"));
  EXPECT_FALSE(members.count("SERVICE.K02"));
}

TEST(BackupJob, ABackUpWhileAnotherStationWritesGivesSoundFiles) {
  Scratch s;
  s.seed();
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // The child opens the file for itself, as another station would. It leaves through _exit, so
    // neither the parent's Scratch nor the test framework is wound up a second time.
    DataFile f;
    if (f.open(s.at("MASTER.DAT")) != 0) _exit(1);
    for (int i = 0;; ++i) {
      f.clear();
      // The names repeat after 5000 records while the number at offset 20 goes on growing from
      // 100000, so the data soon holds equal names with different numbers.
      std::string name = "W" + std::to_string(i % 5000);
      std::copy(name.begin(), name.end(), f.data());
      int32_t no = 100000 + i;
      std::memcpy(f.data() + 20, &no, 4);
      if (f.add() != 0) _exit(2);
      // Every third record is deleted right after it was added: 0, 3, 6 and so on go, the two
      // between them stay. The back-up thus meets deletions as well as additions.
      if (i % 3 == 0 && f.get(f.record_number()) == 0 && f.del() != 0) _exit(3);
    }
  }
  for (int round = 0; round < 6; ++round) {
    // The writer keeps taking the file, so this job may wait up to 5 seconds instead of the usual
    // 0.3.
    BackupResult r = run_backup(*archive_kind("MDATA"), Target{}, s.options(5));
    ASSERT_EQ(r.code, kDone) << s.lines.back();
    std::string out = s.root + "/x" + std::to_string(round);
    // Each round unpacks into a folder of its own, so the check reads the archived copies and not
    // the live file the writer is still changing.
    for (const auto& [n, b] : archive_members(r.archive)) write_file(out + "/" + n, b);
    VerifyReport v = verify_data_file(out + "/MASTER.DAT");
    EXPECT_TRUE(v.ok()) << round << ": " << (v.problems.empty() ? "" : v.problems[0]);
    usleep(20000);
  }
  int status = 0;
  ASSERT_EQ(kill(writer, 0), 0) << "the writer stopped early";
  // The writer's loop has no end of its own. It is killed, and waitpid then collects it so that no
  // process outlives the test.
  kill(writer, SIGKILL);
  waitpid(writer, &status, 0);
}

TEST(BackupJob, AKillDuringTheWriteLeavesNoArchiveUnderItsName) {
  Scratch s;
  s.seed();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HookFileIo io;
    int writes = 0;
    io.on_write = [&](int, size_t) {
      // SIGKILL cannot be caught, so no clean-up of the job runs, just as in a power cut. It
      // strikes at the first write, when the temporary file has been made but holds no whole
      // archive.
      if (++writes == 1) raise(SIGKILL);
      return 0;
    };
    ScopedFileIo use(io);
    JobOptions o;
    run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, o);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Had the hook never fired, the child would have ended through _exit(0) and the checks below
  // would say nothing about a kill.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(tars_in(s.drive_a).empty());
  ASSERT_EQ(list(s.drive_a).size(), 1u) << "the unfinished archive under its temporary name";
  // The next run finishes and clears what the killed one left.
  ASSERT_EQ(run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, s.options()).code, kDone);
  // One entry in the folder and one archive mean the same file: the temporary one of the killed
  // run is gone.
  EXPECT_EQ(list(s.drive_a).size(), 1u);
  EXPECT_EQ(tars_in(s.drive_a).size(), 1u);
}

TEST(BackupJob, InterruptedJobsRemoveTheirWork) {
  Scratch s;
  s.seed();
  for (int after : {1, 5, 30}) {
    int polls = 0;
    JobOptions o = s.options();
    // The job asks again and again whether to stop, and gets a yes from poll after + 1 on: with 1,
    // at the second poll. The three values stop it at different depths of its work, and each time
    // the drive folder must end up empty.
    o.interrupted = [&] { return ++polls > after; };
    EXPECT_EQ(run_backup(*archive_kind("ALL"), Target{Target::kDrive, 'B'}, o).code, kInterrupted) << after;
    EXPECT_TRUE(list(s.drive_b).empty()) << after;
  }
}

TEST(BackupJob, AFullDiskOrAFailedCheckKeepsTheOldArchives) {
  Scratch s;
  s.seed();
  BackupResult first = run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, s.options());
  ASSERT_EQ(first.code, kDone);
  std::string old_bytes = read_file(first.archive);
  // The largest room tried below is 200000 bytes. A smaller archive would fit in it, and the full
  // disk would never be met.
  ASSERT_GT(old_bytes.size(), 200000u);
  sleep(1);  // the next archive gets another name
  // A disk that takes this many bytes more.
  for (size_t room : {size_t(0), size_t(70000), size_t(200000)}) {
    HookFileIo io;
    size_t written = 0;
    io.on_write = [&](int, size_t n) {
      // A write that would go past the room fails whole and is not counted. With 0 the first write
      // fails; with 70000 the job gets part of the way and has a partial file to remove.
      if (written + n > room) return ENOSPC;
      written += n;
      return 0;
    };
    ScopedFileIo use(io);
    EXPECT_EQ(run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, s.options()).code, kFailed) << room;
    EXPECT_EQ(list(s.drive_a), std::vector<std::string>{fs::path(first.archive).filename().string()});
  }
  {
    // The archive reads back different from what was written: a bit flips on its way back.
    HookFileIo io;
    // Only files opened under a temporary name are marked, so the data files are still read as
    // they are and the fault lies in the reading back alone.
    std::set<int> temp_fds;
    io.on_open = [&](const std::string& p, int fd) {
      if (p.find(".part-") != std::string::npos) temp_fds.insert(fd);
    };
    io.on_read = [&](int fd, void* buf, long n) {
      // Reads of 600 bytes or fewer are left alone, as they have no byte 600. In a read from the
      // start of the archive, that byte lies behind the 512-byte header, in the first member's
      // contents, so the header still checks out and the contents have to give the fault away.
      if (temp_fds.count(fd) && n > 600) static_cast<uint8_t*>(buf)[600] ^= 1;
    };
    ScopedFileIo use(io);
    EXPECT_EQ(run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, s.options()).code, kFailed);
    EXPECT_NE(s.lines.back().find("Verification failed"), std::string::npos) << s.lines.back();
  }
  EXPECT_EQ(list(s.drive_a).size(), 1u);
  EXPECT_EQ(read_file(first.archive), old_bytes);
}

TEST(RestoreJob, RefusedWhileAStationHasTheFilesOpen) {
  Scratch s;
  s.seed();
  BackupResult r = run_backup(*archive_kind("MDATA"), Target{}, s.options());
  ASSERT_EQ(r.code, kDone);
  // The data now differs from the archive, so a restore that went ahead in spite of the open file
  // would show in the snapshot.
  write_file(s.at("OPTIONS.CTL"), "changed");
  Snapshot before = snapshot(s.data, {"BACKUP/"});
  {
    DataFile station;
    ASSERT_EQ(station.open(s.at("INACTIVE.DAT")), 0);
    EXPECT_EQ(run_restore({{r.archive, {}}}, s.options(0.2)).code, kInUse);
    // Only BACKUP is skipped here, so files left in a RESTORE- folder would count as a difference.
    EXPECT_EQ(snapshot(s.data, {"BACKUP/"}), before) << "nothing changed, no folder left";
  }
  EXPECT_EQ(run_restore({{r.archive, {}}}, s.options(0.2)).code, kDone);
  EXPECT_NE(read_file(s.at("OPTIONS.CTL")), "changed");
}

// A station that opens while the restore holds the files waits, then opens
// the restored file.
TEST(RestoreJob, AStationOpeningMeanwhileWaitsAndGetsTheRestoredFile) {
  Scratch s;
  s.seed();
  BackupResult r = run_backup(*archive_kind("SDATA"), Target{}, s.options());
  ASSERT_EQ(r.code, kDone);
  auto live_records = [](const std::string& path) {
    DataFile f;
    // -1 stands for a file that cannot be opened or placed on its first key, to keep it apart from
    // a count of 0.
    if (f.open(path) != 0 || f.position_first(0) != 0) return -1;
    int n = 0;
    while (f.next() == 0) ++n;
    return n;
  };
  int archived = live_records(s.at("SERVICE.DAT"));
  {
    DataFile f;
    ASSERT_EQ(f.open(s.at("SERVICE.DAT")), 0);
    // Three records more than the archive holds, so the station's count tells which file it
    // opened.
    for (int i = 0; i < 3; ++i) {
      f.clear();
      ASSERT_EQ(f.add(), 0);
    }
  }
  ASSERT_EQ(live_records(s.at("SERVICE.DAT")), archived + 3);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t station = fork();
  ASSERT_GE(station, 0);
  if (station == 0) {
    char c;
    // The station is forked before the restore begins and blocks here until the parent's byte
    // arrives, so it cannot open the file too early.
    if (read(go[0], &c, 1) != 1) _exit(100);
    int n = live_records(s.at("SERVICE.DAT"));
    // The count travels back as the exit status, where 100 and 101 mean failure; the seeded file
    // must therefore hold fewer than 100 records.
    _exit(n < 0 ? 101 : n);
  }
  // The first restored file written: the locks are held.
  JobOptions o = s.options();
  bool told = false;
  o.say = [&](std::string_view line) {
    // The restore names each file as it goes. The first line starting with SERVICE lets the
    // station loose, and the flag keeps later lines from writing to the pipe again.
    if (!told && line.rfind("  SERVICE", 0) == 0) {
      told = true;
      (void)!write(go[1], "g", 1);
      usleep(200000);  // the station is waiting on the lock by now
    }
  };
  RestoreResult rr = run_restore({{r.archive, {}}}, o);
  ASSERT_EQ(rr.code, kDone);
  ASSERT_TRUE(told);
  int status = 0;
  waitpid(station, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // The old file would give archived + 3, so this count shows that the station waited and then
  // opened the restored one.
  EXPECT_EQ(WEXITSTATUS(status), archived);
}

TEST(RestoreJob, KeyFilesTheArchiveLacksAreSetAside) {
  Scratch s;
  s.seed();
  fs::remove(s.at("SERVICE.K02"));
  BackupResult r = run_backup(*archive_kind("SDATA"), Target{}, s.options());
  ASSERT_EQ(r.code, kDone);
  // This key file appears only after the back-up. Left in place it would stand beside a record
  // file it does not belong to, so the restore must move it away although the archive has nothing
  // to put there.
  write_file(s.at("SERVICE.K02"), "a key file of another record set");
  RestoreResult rr = run_restore({{r.archive, {}}}, s.options());
  ASSERT_EQ(rr.code, kDone);
  EXPECT_FALSE(exists(s.at("SERVICE.K02")));
  EXPECT_EQ(read_file(rr.aside_folder + "/SERVICE.K02"), "a key file of another record set");
  DataFile f;
  EXPECT_EQ(f.open(s.at("SERVICE.DAT")), 46) << "the missing key file is rebuilt at the next open";
}

TEST(RestoreJob, HostileArchivesAreRefusedWhole) {
  Scratch s;
  s.seed();
  Snapshot before = snapshot(s.data);
  struct Case {
    // The types are those of a tar header: '0' a regular file, '1' a hard link, '2' a symbolic
    // link.
    const char* name;
    char type;
  } cases[] = {{"../x", '0'}, {"/tmp/x", '0'}, {"LEDGER/../../x", '0'}, {"LEDGER/link", '2'},
               {"MASTER.DAT", '1'}, {"SOMETHING.ELSE", '0'}, {"BACKUP/STAGE/../../../x", '0'},
               {"BACKUP/STAGE/link", '2'}, {"STAGE/", '0'}};
  for (const auto& c : cases) {
    std::string tar, manifest;
    // A sound OPTIONS.CTL comes before the bad member each time. A restore that wrote files as it
    // read them would have replaced it by the time it met the bad one, and the snapshot would show
    // that.
    for (const auto& [name, type] : {std::pair{std::string("OPTIONS.CTL"), '0'}, std::pair{std::string(c.name), c.type}}) {
      std::string body = "evil";
      TarMember m{name, type == '0' ? body.size() : 0, 0660, 0, type};
      auto h = tar_header(m);
      ASSERT_TRUE(h);
      tar.append(reinterpret_cast<const char*>(h->data()), h->size());
      if (type == '0') {
        tar += body;
        tar.append(tar_padding(body.size()), '\0');
        // The sums given are the right ones, so a regular member with a bad name is refused for
        // its name and not for a mismatch. Links have no contents and get no line.
        manifest += sha256_hex(body) + "  " + name + "\n";
      }
    }
    auto mh = tar_header({"SHA256SUMS", manifest.size(), 0660, 0, '0'});
    tar.append(reinterpret_cast<const char*>(mh->data()), mh->size());
    tar += manifest;
    tar.append(tar_padding(manifest.size()) + 2 * kTarBlock, '\0');
    std::string path = s.at("BACKUP/MDATA-20260101-000000.tar");
    write_file(path, tar);
    EXPECT_EQ(run_restore({{path, {}}}, s.options()).code, kFailed) << c.name;
    fs::remove(path);
    EXPECT_EQ(snapshot(s.data, {"BACKUP/"}), before) << c.name;
    EXPECT_FALSE(exists(s.root + "/x"));
    EXPECT_FALSE(exists("/tmp/x"));
  }
  // A damaged archive: a member's bytes no longer match its sum.
  BackupResult r = run_backup(*archive_kind("MDATA"), Target{}, s.options());
  ASSERT_EQ(r.code, kDone);
  std::string bytes = read_file(r.archive);
  // This is byte 100 of the first member's contents, past its 512-byte header. The header's
  // checksum stays right and only the sum in SHA256SUMS can reveal the change.
  bytes[kTarBlock + 100] ^= 1;
  write_file(r.archive, bytes);
  EXPECT_EQ(run_restore({{r.archive, {}}}, s.options()).code, kFailed);
  EXPECT_EQ(snapshot(s.data, {"BACKUP/"}), before);
}

TEST(RestoreJob, NothingIsWrittenThroughAFolderThatIsALink) {
  Scratch s;
  s.seed();
  write_file(s.at("BACKUP/STAGE/1234SMI.STM"), "statement");
  BackupResult r = run_backup(*archive_kind("MDATA"), Target{}, s.options());
  ASSERT_EQ(r.code, kDone);
  BackupResult all = run_backup(*archive_kind("ALL"), Target{Target::kDrive, 'A'}, s.options(), "BACKUP/STAGE");
  ASSERT_EQ(all.code, kDone);
  fs::create_directories(s.root + "/elsewhere");
  fs::remove_all(s.at("LEDGER"));
  // The member names in the archive are all sound; it is the folder on disk that leads elsewhere.
  // The restore has to look at the folders it writes into, not just at the names.
  fs::create_directory_symlink(s.root + "/elsewhere", s.at("LEDGER"));
  EXPECT_EQ(run_restore({{r.archive, {}}}, s.options()).code, kFailed);
  EXPECT_TRUE(list(s.root + "/elsewhere").empty());
  // The same for the staging folder of an every-group archive.
  fs::remove(s.at("LEDGER"));
  fs::create_directories(s.at("LEDGER"));
  fs::remove_all(s.at("BACKUP/STAGE"));
  fs::create_directory_symlink(s.root + "/elsewhere", s.at("BACKUP/STAGE"));
  // The snapshot is taken anew because the test itself has changed the folders since seeding.
  Snapshot before = snapshot(s.data);
  EXPECT_EQ(run_restore({{all.archive, {}}}, s.options()).code, kFailed);
  EXPECT_TRUE(list(s.root + "/elsewhere").empty());
  EXPECT_EQ(snapshot(s.data), before);
}

TEST(RestoreJob, AFailedWriteChangesNothing) {
  Scratch s;
  s.seed();
  BackupResult r = run_backup(*archive_kind("ZNBAK"), Target{Target::kDrive, 'A'}, s.options());
  ASSERT_EQ(r.code, kDone);
  write_file(s.at("SERVICE.DAT"), "newer");
  Snapshot before = snapshot(s.data);
  HookFileIo io;
  int writes = 0;
  // Four writes go through and only the fifth fails, so the restore breaks off with work already
  // done and must undo it. The snapshots skip nothing, so leftover files in a RESTORE- folder
  // would be noticed too.
  io.on_write = [&](int, size_t) { return ++writes == 5 ? ENOSPC : 0; };
  ScopedFileIo use(io);
  EXPECT_EQ(run_restore({{r.archive, {}}}, s.options()).code, kFailed);
  EXPECT_EQ(snapshot(s.data), before);
}

}  // namespace
}  // namespace zano::backup

namespace zano::backup {
namespace {

// The chain the menus use: a DOS name found in the program directory, the
// program started by it, the name choosing group and target.
TEST(BackupProgram, TheMenusNamesRunIt) {
  Scratch s;
  s.seed();
  write_file(s.root + "/zano.conf", "drive.A = " + s.drive_a + "\ndrive.B = " + s.drive_b + "\n");
  // The settings installed below hold for this process. The programs it starts inherit the
  // environment, and through it find the drive folders of the scratch installation.
  setenv("ZANO_SETTINGS", (s.root + "/zano.conf").c_str(), 1);
  Settings settings = default_settings();
  settings.program_dir = std::string(ZANO_BINARY_DIR) + "/programs/backup";
  install_settings(settings);
  RunResult r = run_program("MDATA.BAT");
  ASSERT_EQ(r.status, RunStatus::kFinished) << r.reason;
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(tars_in(s.at("BACKUP")).size(), 1u);
  EXPECT_NE(tars_in(s.at("BACKUP"))[0].find("/MDATA-"), std::string::npos);
  r = run_program("INSBAK_B.EXE");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(tars_in(s.drive_b).size(), 1u);
  EXPECT_NE(tars_in(s.drive_b)[0].find("/INSBAK-"), std::string::npos);
  // A drive folder that is missing: code 4, reported.
  std::filesystem::remove_all(s.drive_a);
  EXPECT_EQ(run_program("CODBAK_A.EXE").exit_code, kFailed);
  // The restore program with the newest of every group.
  write_file(s.at("MASTER.DAT"), "spoilt");
  // MASTER.DAT comes back from the MDATA archive made above, as the INSBAK archive on drive B does
  // not hold the master files.
  r = run_program("zanorestore", {"--newest"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(read_file(s.at("MASTER.DAT")), "spoilt");
  // The variable outlives the test within this process, and the file it names belongs to this
  // scratch installation.
  unsetenv("ZANO_SETTINGS");
}

}  // namespace
}  // namespace zano::backup
