/*
 * Exercises the handle-based file layer, which reports failures as -1 plus a DOS error code kept
 * until the next call. Most tests work on real files in a fresh temporary directory, prepared and
 * inspected with standard streams so that the layer is not used to check itself. Failures the
 * system won't produce on demand come from a fault-injecting backend wrapped around the POSIX one
 * and put in place for the length of a scope. The last test runs the same calls on an in-memory
 * backend.
 */
#include "datafile/fileio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace zano {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/zano_fileio_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Handles left open by a test that stopped early at an ASSERT are closed here, before their
    // files are removed.
    files_close_all();
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes past the file layer, so it neither uses up an injected fault nor adds to the call
  // counts. The temporary stream is closed at the end of the statement, which makes the text
  // visible to the next call.
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so a test that expects "" has to check separately
  // that the file exists.
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(FileIoTest, CreateWriteSeekReadClose) {
  FileHandle h = file_create(path("A.DAT"));
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "hello world", 11), 0);
  EXPECT_EQ(file_write_text(h, "!!"), 2);
  // The last argument picks the origin: 0 is the start, 1 the current position, 2 the end. The 11
  // and 2 bytes written make 13; later 6 - 1 = 5 leaves 13 - 5 = 8 bytes to read.
  EXPECT_EQ(file_seek(h, 0, 2), 13);
  EXPECT_EQ(file_seek(h, 6, 0), 6);
  EXPECT_EQ(file_seek(h, -1, 1), 5);
  char buf[32] = {};
  EXPECT_EQ(file_read(h, buf, sizeof buf), 8);  // fewer at the end of the file
  EXPECT_EQ(std::string(buf), " world!!");
  EXPECT_EQ(file_read(h, buf, sizeof buf), 0);
  EXPECT_EQ(file_commit(h), 0);
  EXPECT_EQ(file_close(h), 0);
  EXPECT_EQ(file_last_error(), 0);
  EXPECT_EQ(get("A.DAT"), "hello world!!");
}

TEST_F(FileIoTest, ErrorCodesOfFailures) {
  put("FILE", "x");
  struct Case {
    std::string what;
    // The calls return different integer types; the cast to long lets one table hold them.
    std::function<long()> op;
    uint16_t code;
  } cases[] = {
      {"missing file", [&] { return long(file_open(path("NONE.DAT"), kOpenRead)); }, 2},
      {"file as directory", [&] { return long(file_open(path("FILE/X.DAT"), kOpenRead)); }, 3},
      {"directory as file", [&] { return long(file_open(dir_, kOpenRead)); }, 5},
      {"delete missing", [&] { return long(file_delete(path("NONE.DAT"))); }, 2},
      {"bad access code", [&] { return long(file_open(path("FILE"), 3)); }, 12},
      {"write to -1", [&] { return long(file_write(kNoFile, "x", 1)); }, 6},
      {"read from -1", [&] { return file_read(kNoFile, nullptr, 1); }, 6},
      {"seek on -1", [&] { return long(file_seek(kNoFile, 0, 0)); }, 6},
      {"commit -1", [&] { return long(file_commit(kNoFile)); }, 6},
      {"dup -1", [&] { return long(file_dup(kNoFile)); }, 6},
      {"closed handle", [&] { return long(file_write(987, "x", 1)); }, 6},
      {"over-long path", [&] { return long(file_create(dir_ + "/" + std::string(5000, 'A'))); }, 3},
      {"over-long name", [&] { return long(file_create(path(std::string(300, 'A')))); }, 3},
  };
  for (const auto& c : cases) {
    // 99 is planted so that a code left over from the previous case can't pass for the one this
    // call has to set.
    file_set_last_error(99);
    EXPECT_EQ(c.op(), -1) << c.what;
    EXPECT_EQ(file_last_error(), c.code) << c.what;
  }
  // Close of -1 is accepted and does nothing.
  file_set_last_error(99);
  EXPECT_EQ(file_close(kNoFile), 0);
  EXPECT_EQ(file_last_error(), 0);
}

TEST_F(FileIoTest, ErrnoOfTheSystemBecomesDosCode) {
  // The codes other layers test; the rest come from real failures above.
  struct {
    int err;
    uint16_t code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5}, {EPERM, 5}, {EROFS, 5}, {EBADF, 6}};
  for (auto c : cases) {
    // A new fault object per case starts its call count at zero, so the fault set for open number
    // 1 hits the file_open below. It is declared before the scope object and therefore outlives
    // it.
    FaultFileIo faults(posix_file_io());
    ScopedFileIo use(faults);
    put("X.DAT", "abc");
    faults.fail_at(FileOp::kOpen, 1, c.err);
    EXPECT_EQ(file_open(path("X.DAT"), kOpenRead), -1);
    EXPECT_EQ(file_last_error(), c.code) << c.err;
  }
}

TEST_F(FileIoTest, ShortWriteIsCode5) {
  FaultFileIo faults(posix_file_io());
  ScopedFileIo use(faults);
  FileHandle h = file_create(path("S.DAT"));
  ASSERT_GE(h, 0);
  // The call number counts from the creation of the fault object, which is why the later faults
  // name writes 2 and 3. The 3 bytes that got through stay in the file although the call fails, so
  // the file ends as "abc" plus "ok".
  faults.short_at(FileOp::kWrite, 1, 3);
  EXPECT_EQ(file_write(h, "abcdef", 6), -1);
  EXPECT_EQ(file_last_error(), 5);
  faults.short_at(FileOp::kWrite, 2, 0);
  EXPECT_EQ(file_write_text(h, "xyz"), -1);
  EXPECT_EQ(file_last_error(), 5);
  faults.fail_at(FileOp::kWrite, 3, ENOSPC);
  EXPECT_EQ(file_write(h, "q", 1), -1);
  EXPECT_EQ(file_last_error(), 5);
  EXPECT_EQ(file_write(h, "ok", 2), 0);  // the next call passes
  EXPECT_EQ(file_last_error(), 0);
  EXPECT_EQ(faults.calls(FileOp::kWrite), 4);
  file_close(h);
  EXPECT_EQ(get("S.DAT"), "abcok");
}

TEST_F(FileIoTest, InjectedShortReadIsSeenByTheCaller) {
  FaultFileIo faults(posix_file_io());
  ScopedFileIo use(faults);
  put("R.DAT", "0123456789");
  FileHandle h = file_open(path("R.DAT"), kOpenRead);
  ASSERT_GE(h, 0);
  faults.short_at(FileOp::kRead, 1, 4);
  char buf[10];
  // Unlike a short write, a short read is no error: the count is returned and the next read goes
  // on from there, 4 + 6 = 10 bytes.
  EXPECT_EQ(file_read(h, buf, 10), 4);
  EXPECT_EQ(file_read(h, buf, 10), 6);
  EXPECT_EQ(file_close(h), 0);
}

TEST_F(FileIoTest, ReadExactCarriesOnAfterAShortReadAndFailsAtTheEnd) {
  FaultFileIo faults(posix_file_io());
  ScopedFileIo use(faults);
  put("R.DAT", "0123456789");
  FileHandle h = file_open(path("R.DAT"), kOpenRead);
  ASSERT_GE(h, 0);
  faults.short_at(FileOp::kRead, 1, 3);
  char buf[8] = {};
  EXPECT_TRUE(file_read_exact(h, buf, 8));  // 3 bytes, then the other 5
  EXPECT_EQ(std::string(buf, 8), "01234567");
  EXPECT_EQ(faults.calls(FileOp::kRead), 2);
  EXPECT_FALSE(file_read_exact(h, buf, 3));  // only 2 bytes left
  // The bytes that were there have been stored although the result is false, so a caller must not
  // take the buffer as unchanged after a failure.
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_TRUE(file_read_exact(h, buf, 0));
  // Back at the start there is enough data again, so the next failure can come from the injected
  // EIO and not from the end of the file. Its number is taken from the running count, which saves
  // assuming how many reads the calls above needed.
  ASSERT_EQ(file_seek(h, 0, 0), 0);
  faults.fail_at(FileOp::kRead, faults.calls(FileOp::kRead) + 1, EIO);
  EXPECT_FALSE(file_read_exact(h, buf, 4));
  EXPECT_NE(file_last_error(), 0);
  EXPECT_EQ(file_close(h), 0);
}

TEST_F(FileIoTest, DescriptorsAreCloseOnExecAndFilesHaveNoWorldAccess) {
  // With the mask at 0 the modes seen below are the ones the layer asked for. The mask belongs to
  // the whole process, so it is put back before the first ASSERT could leave the test.
  mode_t old = umask(0);
  FileHandle a = file_create(path("P.DAT"));
  FileHandle b = file_open(path("P.DAT"), kOpenReadWrite);
  // A plain dup would clear the close-on-exec flag on the copy, so the layer has to set it again.
  FileHandle c = file_dup(b);
  FileHandle r = file_create(path("RO.DAT"), kAttrReadOnly);
  umask(old);
  for (FileHandle h : {a, b, c, r}) {
    ASSERT_GE(h, 0);
    EXPECT_TRUE(fcntl(h, F_GETFD) & FD_CLOEXEC) << h;
  }
  struct stat st;
  ASSERT_EQ(stat(path("P.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  ASSERT_EQ(stat(path("RO.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0440u);
}

TEST_F(FileIoTest, FilesCloseAllClosesWhatTheLayerOpened) {
  FileHandle a = file_create(path("A"));
  FileHandle b = file_dup(a);
  // This descriptor is opened behind the layer's back and has to survive files_close_all.
  int own = ::open(path("A").c_str(), O_RDONLY | O_CLOEXEC);
  files_close_all();
  EXPECT_EQ(fcntl(a, F_GETFD), -1);
  EXPECT_EQ(fcntl(b, F_GETFD), -1);
  EXPECT_NE(fcntl(own, F_GETFD), -1);
  ::close(own);
}

// Names are matched one path component at a time, a backslash counts as a separator and trailing
// blanks are dropped. Where a component has no match, the rest stays as given. The checks with
// fs::exists need a host file system that tells letter cases apart.
TEST_F(FileIoTest, NamesAreFoundWhateverTheirCase) {
  fs::create_directory(path("Ledger"));
  put("Ledger/Smith.TXT", "letter");
  put("MASTER.DAT", "data");
  EXPECT_EQ(file_resolve_name(path("master.dat")), path("MASTER.DAT"));
  EXPECT_EQ(file_resolve_name(path("LEDGER\\SMITH.txt")), path("Ledger/Smith.TXT"));
  EXPECT_EQ(file_resolve_name(path("LEDGER/NEW.TXT  ")), path("Ledger/NEW.TXT"));  // dir found, name kept
  EXPECT_EQ(file_resolve_name(path("NONE/X")), path("NONE/X"));

  FileHandle h = file_open(path("Master.Dat"), kOpenRead);
  ASSERT_GE(h, 0);
  char buf[8];
  EXPECT_EQ(file_read(h, buf, 8), 4);
  file_close(h);

  // Creating under another case truncates the existing file, no second one.
  h = file_create(path("master.DAT"));
  ASSERT_GE(h, 0);
  file_close(h);
  EXPECT_EQ(get("MASTER.DAT"), "");
  EXPECT_FALSE(fs::exists(path("master.DAT")));
  EXPECT_TRUE(file_is_regular(path("master.dat")));
  EXPECT_FALSE(file_is_regular(path("ledger")));

  EXPECT_EQ(file_delete(path("mAsTeR.dAt")), 0);
  EXPECT_FALSE(fs::exists(path("MASTER.DAT")));
}

TEST_F(FileIoTest, ExactNameWinsOverOtherCase) {
  put("a.dat", "lower");
  put("A.DAT", "upper");
  EXPECT_EQ(file_resolve_name(path("a.dat")), path("a.dat"));
  // Neither file has exactly this name; 'A' (0x41) sorts before 'a' (0x61), so A.DAT is taken.
  EXPECT_EQ(file_resolve_name(path("A.dat")), path("A.DAT"));  // first in byte order
}

TEST_F(FileIoTest, ReplaceRenamesOverTheTarget) {
  put("NEW.TMP", "new");
  put("MASTER.DAT", "old");
  EXPECT_EQ(file_replace(path("NEW.TMP"), path("master.dat")), 0);
  EXPECT_EQ(get("MASTER.DAT"), "new");
  EXPECT_FALSE(fs::exists(path("NEW.TMP")));
  // Onto a missing target.
  put("B.TMP", "b");
  EXPECT_EQ(file_replace(path("B.TMP"), path("B.DAT")), 0);
  EXPECT_EQ(get("B.DAT"), "b");
  // Missing source.
  EXPECT_EQ(file_replace(path("NONE.TMP"), path("B.DAT")), -1);
  EXPECT_EQ(file_last_error(), 2);
}

// POSIX rename does nothing and reports success when both names are links to one file, which would
// leave the source in place. The layer therefore has to recognise one file behind different
// spellings, trailing blanks and line ends, a hard link and a "./" in the path.
TEST_F(FileIoTest, ReplaceRefusesTheSameFile) {
  put("A.DAT", "a");
  ASSERT_EQ(link(path("A.DAT").c_str(), path("LINK.DAT").c_str()), 0);
  struct {
    std::string src, dst;
  } cases[] = {
      {path("A.DAT"), path("a.dat")},
      {path("A.DAT") + " \r\n", path("A.DAT")},
      {path("A.DAT"), path("LINK.DAT")},
      {path("A.DAT"), dir_ + "/./A.DAT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_replace(c.src, c.dst), -1) << c.dst;
    EXPECT_EQ(file_last_error(), 13) << c.dst;
  }
  EXPECT_EQ(get("A.DAT"), "a");
  EXPECT_EQ(get("LINK.DAT"), "a");
}

TEST_F(FileIoTest, ReplaceOntoReadOnlyTargetLeavesBoth) {
  put("NEW.TMP", "new");
  put("RO.DAT", "old");
  ASSERT_EQ(chmod(path("RO.DAT").c_str(), 0440), 0);
  // rename asks for write permission on the directory, not on the target file, so the refusal has
  // to come from the layer's own check.
  EXPECT_EQ(file_replace(path("NEW.TMP"), path("RO.DAT")), -1);
  EXPECT_EQ(file_last_error(), 5);
  EXPECT_EQ(get("RO.DAT"), "old");
  EXPECT_EQ(get("NEW.TMP"), "new");
}

TEST_F(FileIoTest, FailedRenameKeepsBothFiles) {
  FaultFileIo faults(posix_file_io());
  ScopedFileIo use(faults);
  put("NEW.TMP", "new");
  put("OLD.DAT", "old");
  faults.fail_at(FileOp::kRename, 1, EACCES);
  EXPECT_EQ(file_replace(path("NEW.TMP"), path("OLD.DAT")), -1);
  EXPECT_EQ(file_last_error(), 5);
  EXPECT_EQ(get("OLD.DAT"), "old");
  EXPECT_EQ(get("NEW.TMP"), "new");
  EXPECT_EQ(file_replace(path("NEW.TMP"), path("OLD.DAT")), 0);
  EXPECT_EQ(get("OLD.DAT"), "new");
}

// The in-memory backend has to ignore letter case too, and adding a file is enough to make its
// directory usable for file_create. The final open count shows that each handle was given back.
TEST(MemFileIoTest, BehavesLikeAFileSystem) {
  MemFileIo mem;
  ScopedFileIo use(mem);
  mem.add_file("D/MASTER.DAT", {'a', 'b', 'c'});
  FileHandle h = file_open("d/master.dat", kOpenReadWrite);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_seek(h, 0, 2), 3);
  EXPECT_EQ(file_write(h, "d", 1), 0);
  EXPECT_EQ(file_close(h), 0);
  EXPECT_EQ(mem.contents("D/MASTER.DAT"), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(file_open("D/NONE.DAT", kOpenRead), -1);
  EXPECT_EQ(file_last_error(), 2);
  h = file_create("D/NEW.TMP");
  ASSERT_GE(h, 0);
  file_close(h);
  EXPECT_EQ(file_replace("D/NEW.TMP", "D/MASTER.DAT"), 0);
  EXPECT_TRUE(mem.contents("D/MASTER.DAT").empty());
  EXPECT_FALSE(mem.has_file("D/NEW.TMP"));
  EXPECT_EQ(mem.open_count(), 0u);
}

}  // namespace
}  // namespace zano
