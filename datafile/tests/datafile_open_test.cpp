/*
 * Exercises creating, opening, converting and re-keying data files against real files on disk,
 * mostly in a temporary directory made anew for each fixture test. The usual path is to build a
 * sound file from a declaration, close it, alter its bytes or its neighbouring log, memo or key
 * files, then open it and compare the returned status. Descriptor counts taken before and after
 * show whether a failing call closed what it had opened, and directory listings show whether it
 * left stray files. User answers come from a scripted prompt, and disk errors are injected by
 * swapping the file I/O layer for the length of a scope.
 */
#include "datafile/datafile_open.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/memo.h"

namespace zano {
namespace {

namespace fs = std::filesystem;

// Counts the entries of /proc/self/fd. The result includes "." and ".." and the descriptor opendir
// itself holds, so it is higher than the real number; compare two counts and don't read one as an
// absolute. Without /proc it returns 0 each time, and the equality checks then prove nothing.
size_t open_fds() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// Returns the raw bytes of the file. A file that cannot be opened gives an empty vector and no
// error, because the iterator of a failed stream already equals the end iterator.
std::vector<uint8_t> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole content, creating the file if needed; an empty vector leaves a file of length
// zero. The stream flushes and closes on return, so the next open sees the new bytes.
void spit(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}

// A patient-like file: name, number, a picture field; the key is optional.
FileDeclaration declaration(const std::string& path, uint16_t flags, bool with_key) {
  FileDeclaration d;
  d.path = path;
  d.flags = flags;
  d.record_label = "PATIENT";
  d.file_prefix = "MAS";
  d.record_prefix = "MAS";
  d.record_size = 34;
  // The fields fill the 34-byte record without a gap: bytes 0-19, 20-23 and 24-33. Tests that move
  // or add a field rely on this, for instance by placing a new one at offset 34.
  d.fields = {{"PT_LNAME", 3, 0, 20, 0, 0, 0, ""}, {"PT_NO", 1, 20, 4, 0, 0, 0, ""}, {"PHONE", 4, 24, 10, 0, 0, 0, "@P(###)###-####P"}};
  // Field numbers in a key count from 1, so {2} is PT_NO.
  if (with_key) d.keys = {{"ID_KEY", 0x20, {2}}};
  // The memo length is set here only when the flag is passed in. A test that adds kMemo to the
  // flags afterwards gets a memo without a length, which one of the refusal cases uses.
  if (flags & DataFileFlags::kMemo) {
    d.memo_label = "NOTES";
    d.memo_length = 200;
  }
  return d;
}

// Answers from a script; records what was shown.
struct ScriptPrompt : OpenPrompt {
  std::vector<std::string> shown;
  // Answers are taken from the front, one for each question. When none is left the prompt returns
  // nullopt, as a user who gives no owner id.
  std::deque<std::optional<std::string>> owner_ids;
  std::deque<bool> ctrl_enter;
  // Holds both kinds of question in the order they came; texts that need no answer go to shown
  // instead.
  std::vector<std::string> asked;
  void show(std::string_view text) override { shown.emplace_back(text); }
  std::optional<std::string> ask_owner_id(std::string_view prompt, std::string_view label) override {
    // Prompt and label are joined with "|" so that a test can compare both as one string.
    asked.push_back(std::string(prompt) + "|" + std::string(label));
    if (owner_ids.empty()) return std::nullopt;
    auto a = owner_ids.front();
    owner_ids.pop_front();
    return a;
  }
  bool ask_ctrl_enter(std::string_view text) override {
    asked.emplace_back(text);
    // An empty script declines, so a test that sets no answers follows the path where the user
    // refuses.
    if (ctrl_enter.empty()) return false;
    bool a = ctrl_enter.front();
    ctrl_enter.pop_front();
    return a;
  }
};

class OpenTest : public ::testing::Test {
 public:
  // Public because the spoil functions of the case tables reach the directory through an OpenTest
  // reference, which protected access would not allow from the test classes derived from it.
  fs::path dir;

 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
    // dir can be set only after the call.
    char tmpl[] = "/tmp/zano_open_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string at(const std::string& name) const { return (dir / name).string(); }

  // Creates NAME.DAT from the declaration; the control block is closed after.
  void create(const std::string& name, uint16_t flags, bool with_key = false, const std::string& owner = "") {
    FileDeclaration d = declaration(at(name), flags, with_key);
    // The owner id has to be in place before the layout is made: a declaration with kOwner, no id
    // and no prompt is refused.
    d.owner_id = owner;
    DataFileControl c;
    // A failed ASSERT leaves this helper but not the test that called it; the test goes on with
    // whatever files exist.
    ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
    // The last argument is false when there are keys, and the key files are then built along with
    // the data and memo files.
    ASSERT_EQ(datafile_create(c, memo_file_path(c.path), !with_key), 0);
    datafile_close(c);
  }
  OpenStatus open(const std::string& name, DataFileControl& c, const std::string& owner = "") {
    // Path and owner id are set again on each call, so one control block can serve several opens.
    // Leaving out the owner clears an id set before.
    c.path = at(name);
    c.owner_id = owner;
    return datafile_open(c);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    // Comparing the full listing also reveals a leftover temporary file.
    std::sort(n.begin(), n.end());
    return n;
  }
};

// The last path component must fit eight characters plus an extension of three: "{A}@`!#$" is
// exactly eight and "%&'" exactly three, so that odd name passes, while "MASTER.DATA" fails on its
// fourth extension character. Blanks at the end are ignored but one inside is refused, and a path
// that ends in a separator or in a dot component names no file.
TEST(NameTest, ValidNames) {
  struct Case {
    const char* path;
    bool valid;
  } cases[] = {
      {"MASTER.DAT", true},
      {"master.dat", true},
      {"C:\\ZANODIR\\ZANOMAIN.HLP", true},
      {"INSFRM\\000123SM.INS", true},
      {"ABCDEFGH.DAT", true},
      {"ABCDEFGHI.DAT", false},  // nine characters
      {"MASTER.DATA", false},
      {"MASTER", true},
      {"MAS TER.DAT", false},
      {"MASTER.DAT  ", true},
      {"A+B.DAT", false},
      {"{A}@`!#$.%&'", true},
      {"..\\DATA\\MASTER.DAT", true},
      {"DATA\\..", false},
      {"DATA/.", false},
      {"LONGDIRECTORY\\MASTER.DAT", false},  // a relative directory is a name the system built
      {"/var/lib/zano-practice/data/MASTER.DAT", true},  // the host's directory is not checked
      {"/var/lib/zano-practice/data/PATIENTFILE.DAT", false},
      {"C:/long-directory-name/X.DAT", true},
      {"", false},
      {"DATA\\", false},
      {".DAT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(datafile_name_valid(c.path), c.valid) << c.path;
}

TEST_F(OpenTest, CreatedFileOpensAndHeaderIsAsDeclared) {
  create("MASTER.DAT", DataFileFlags::kSystemMemoFile);
  EXPECT_EQ(names(), (std::vector<std::string>{"MASTER.DAT", "MASTER.MEM"}));
  auto memo = slurp(dir / "MASTER.MEM");
  EXPECT_EQ(memo, (std::vector<uint8_t>{0x4D, 0x33, 0, 0, 0, 0}));
  auto dat = slurp(dir / "MASTER.DAT");
  // The 85 header bytes and three field descriptors of 27 bytes make 166; the picture part adds 2
  // + 17, giving 185.
  ASSERT_EQ(dat.size(), 85u + 3 * 27 + 2 + 17);
  EXPECT_EQ(get_u16(dat.data()), 0x3343);
  EXPECT_EQ(get_u16(dat.data() + 2), 0x00A8);
  EXPECT_EQ(get_u16(dat.data() + 19), 39);  // record size + 5
  // There are no records yet, so the file ends where the header part ends and the value stored at
  // byte 21 equals the whole size, 185.
  EXPECT_EQ(get_u32(dat.data() + 21), dat.size());
  // The name starts one byte into the first descriptor, at 85 + 1. Prefix, colon and label take 12
  // characters and are padded with blanks to 16.
  EXPECT_EQ(std::string(dat.begin() + 86, dat.begin() + 102), "MAS:PT_LNAME    ");
  // The third descriptor starts at 85 + 54 = 139, and its byte 25 is at 164. Picture numbers count
  // from 1, so number 1 is c.pictures.at(0) below.
  EXPECT_EQ(get_u16(dat.data() + 85 + 2 * 27 + 25), 1);  // the picture field's picture number

  DataFileControl c;
  size_t before = open_fds();
  ASSERT_EQ(open("MASTER.DAT", c), OpenStatus::kOpened);
  // The control block started out empty, so the memo length of 200 and the picture text checked
  // here were read back from the file, not carried over from the declaration.
  EXPECT_EQ(c.memo_buffer.size(), 200u);
  EXPECT_EQ(c.key_page.size(), kKeyPageSize);
  EXPECT_EQ(c.pictures.at(0).text(), "@P(###)###-####P");
  EXPECT_EQ(datafile_close(c), OpenStatus::kOpened);
  EXPECT_EQ(c.handle, kNoFile);
  EXPECT_EQ(c.memo_handle, kNoFile);
  EXPECT_EQ(open_fds(), before);
}

TEST_F(OpenTest, EveryStatusInItsOrderAndNoDescriptorLeftOpen) {
  // Each case breaks one thing of a sound OWNER+MEMO file; where two faults
  // meet, the earlier test of the sequence decides.
  struct Case {
    const char* name;
    // Runs after the sound file has been created and closed, and before it is opened.
    std::function<void(OpenTest&)> spoil;
    std::string owner;
    OpenStatus status;
  } cases[] = {
      {"sound", [](OpenTest&) {}, "DR SMITH", OpenStatus::kOpened},
      {"name", [](OpenTest& t) { fs::rename(t.dir / "PATIENTS.DAT", t.dir / "PATIENTS9.DAT"); }, "DR SMITH",
       OpenStatus::kInvalidName},
      {"log beats a missing file",
       [](OpenTest& t) {
         spit(t.dir / "PATIENTS.LOG", {1});
         fs::remove(t.dir / "PATIENTS.DAT");
       },
       "DR SMITH", OpenStatus::kRollbackPending},
      {"log beside a sound file", [](OpenTest& t) { spit(t.dir / "patients.log", {}); }, "DR SMITH",
       OpenStatus::kRollbackPending},
      {"log directory does not count", [](OpenTest& t) { fs::create_directory(t.dir / "PATIENTS.LOG"); },
       "DR SMITH", OpenStatus::kOpened},
      {"missing", [](OpenTest& t) { fs::remove(t.dir / "PATIENTS.DAT"); }, "DR SMITH", OpenStatus::kOpenFailed},
      {"a directory in its place",
       [](OpenTest& t) {
         // A directory under the data file's name exists but cannot be opened as a file. That must
         // give kOpenRefused, distinct from the kOpenFailed of a missing file, so that a caller
         // does not take the name to be free.
         fs::remove(t.dir / "PATIENTS.DAT");
         fs::create_directory(t.dir / "PATIENTS.DAT");
       },
       "DR SMITH", OpenStatus::kOpenRefused},
      {"short header", [](OpenTest& t) { fs::resize_file(t.dir / "PATIENTS.DAT", 40); }, "DR SMITH",
       OpenStatus::kBadLayout},
      {"old format",
       [](OpenTest& t) {
         auto b = slurp(t.dir / "PATIENTS.DAT");
         // Changes just the two signature bytes, from 0x3343 to 0x3243. The length and the rest of
         // the header stay valid, so the old format is the one thing left to report.
         put_u16(b.data(), 0x3243);
         spit(t.dir / "PATIENTS.DAT", b);
       },
       "DR SMITH", OpenStatus::kOldFormat},
      {"no owner id", [](OpenTest&) {}, "", OpenStatus::kOwnerIdMissing},
      {"wrong owner id beats a missing memo", [](OpenTest& t) { fs::remove(t.dir / "PATIENTS.MEM"); }, "DR JONES",
       OpenStatus::kOwnerIdWrong},
      {"memo missing", [](OpenTest& t) { fs::remove(t.dir / "PATIENTS.MEM"); }, "DR SMITH",
       OpenStatus::kMemoOpenFailed},
      {"memo signature", [](OpenTest& t) { spit(t.dir / "PATIENTS.MEM", {0x43, 0x33, 0, 0, 0, 0}); }, "DR SMITH",
       OpenStatus::kMemoInvalid},
      {"memo short", [](OpenTest& t) { spit(t.dir / "PATIENTS.MEM", {0x4D, 0x33}); }, "DR SMITH",
       OpenStatus::kMemoInvalid},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The directory is rebuilt for each case, since the spoilers delete, rename or replace files
    // and one case's damage would otherwise decide the next one's status.
    fs::remove_all(dir);
    fs::create_directory(dir);
    create("PATIENTS.DAT", DataFileFlags::kSystemMemoFile | DataFileFlags::kOwner | DataFileFlags::kEncrypt,
           false, "DR SMITH");
    k.spoil(*this);
    DataFileControl c;
    c.owner_id = k.owner;
    // The renamed file exists in the "name" case alone. PATIENTS9 has nine characters, so the open
    // is refused for its name although the file itself is sound.
    c.path = at(fs::exists(dir / "PATIENTS9.DAT") ? "PATIENTS9.DAT" : "PATIENTS.DAT");
    size_t before = open_fds();
    EXPECT_EQ(datafile_open(c), k.status);
    EXPECT_EQ(c.status, k.status);
    if (k.status == OpenStatus::kOpened) {
      EXPECT_NE(c.memo_handle, kNoFile);
      datafile_close(c);
    } else {
      // A failed open must hand back a control block with no handles and no fields, even when it
      // fails late: in the memo cases the data file had already been opened and its header read.
      EXPECT_EQ(c.handle, kNoFile);
      EXPECT_EQ(c.memo_handle, kNoFile);
      EXPECT_TRUE(c.fields.empty());
    }
    EXPECT_EQ(open_fds(), before);
  }
}

TEST_F(OpenTest, LockedFileReportsBeforeDescriptorsAndUnlocks) {
  create("LOCKED.DAT", DataFileFlags::kSystemFile);
  auto b = slurp(dir / "LOCKED.DAT");
  // Adds the lock bit to the flags word at bytes 2-3 and keeps the other flags, as a file left
  // locked would have it.
  put_u16(b.data() + 2, get_u16(b.data() + 2) | DataFileFlags::kLocked);
  spit(dir / "LOCKED.DAT", b);
  DataFileControl c;
  size_t before = open_fds();
  EXPECT_EQ(open("LOCKED.DAT", c), OpenStatus::kLocked);
  EXPECT_EQ(open_fds(), before);
  ScriptPrompt p;
  // Unlocking does not open the file: the call clears the flag on disk, tells the user and still
  // returns -1. The plain open that follows succeeds only because the flag is really gone from the
  // file.
  EXPECT_EQ(datafile_open_input(c, &p), -1);
  EXPECT_EQ(p.shown, (std::vector<std::string>{"File was locked - is now unlocked"}));
  EXPECT_EQ(open("LOCKED.DAT", c), OpenStatus::kOpened);
  datafile_close(c);
}

TEST_F(OpenTest, NameInOtherLetterCaseOpens) {
  create("SPECIAL.DAT", DataFileFlags::kSystemMemoFile);
  // The two files get different spellings, so the memo file must be found by its own search of the
  // directory, not by copying the letter case of the data file.
  fs::rename(dir / "SPECIAL.DAT", dir / "special.dat");
  fs::rename(dir / "SPECIAL.MEM", dir / "Special.Mem");
  DataFileControl c;
  ASSERT_EQ(open("SPECIAL.DAT", c), OpenStatus::kOpened);
  EXPECT_NE(c.memo_handle, kNoFile);
  datafile_close(c);
}

TEST_F(OpenTest, FailedCreationLeavesNoTemporaryFileAndOldFileUntouched) {
  create("MASTER.DAT", DataFileFlags::kSystemMemoFile);
  auto old_dat = slurp(dir / "MASTER.DAT");
  FileDeclaration d = declaration(at("MASTER.DAT"), DataFileFlags::kSystemMemoFile, false);
  // A larger record makes the new header differ from the old one, so a partial or early
  // replacement would show in the byte comparison below.
  d.record_size = 60;
  // Each round lets a different write run out of disk space, so creation stops at a different
  // stage.
  for (int nth : {1, 2, 3, 5}) {
    SCOPED_TRACE(nth);
    DataFileControl c;
    ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
    FaultFileIo faults(posix_file_io());
    size_t before = open_fds();
    {
      // The faulty layer is in force for this block only. It must be declared outside and before
      // the scope object, so that it outlives its use.
      ScopedFileIo use(faults);
      faults.fail_at(FileOp::kWrite, nth, ENOSPC);
      EXPECT_EQ(datafile_create(c, memo_file_path(c.path), true), -1);
    }
    // The test never closes c after the failure; creation has to release its own descriptors.
    EXPECT_EQ(open_fds(), before);
    EXPECT_EQ(names(), (std::vector<std::string>{"MASTER.DAT", "MASTER.MEM"}));
    EXPECT_EQ(slurp(dir / "MASTER.DAT"), old_dat);
  }
  // Without faults the file is replaced.
  DataFileControl c;
  ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
  ASSERT_EQ(datafile_create(c, memo_file_path(c.path), true), 0);
  // Moving by 0 from the current position (origin 1) reports where the file stands. After creation
  // that is the place of the first record, ready for writing.
  EXPECT_EQ(file_seek(c.handle, 0, 1), int64_t(c.header.first_record_offset));
  EXPECT_NE(c.memo_handle, kNoFile);
  datafile_close(c);
  // The stored record length is the new size of 60 plus 5.
  EXPECT_EQ(get_u16(slurp(dir / "MASTER.DAT").data() + 19), 65);
  EXPECT_EQ(names(), (std::vector<std::string>{"MASTER.DAT", "MASTER.MEM"}));
}

TEST_F(OpenTest, DeclarationsThatCannotMakeASoundFileAreRefused) {
  struct Case {
    const char* name;
    std::function<void(FileDeclaration&)> change;
  } cases[] = {
      {"field past the record", [](FileDeclaration& d) { d.fields[1].offset = 31; }},
      {"unknown key field", [](FileDeclaration& d) { d.keys[0].fields = {4}; }},
      {"key of 246 bytes",
       [](FileDeclaration& d) {
         // The record grows to 300 so that the added field, ending at 34 + 246 = 280, fits inside
         // it. Only the key length is then left to be refused.
         d.record_size = 300;
         d.fields.push_back({"LONG", 3, 34, 246, 0, 0, 0, ""});
         d.keys[0].fields = {4};
       }},
      {"unknown array", [](FileDeclaration& d) { d.fields[0].array_number = 1; }},
      {"picture too long", [](FileDeclaration& d) { d.fields[2].picture = std::string(256, '@'); }},
      {"memo too long",
       [](FileDeclaration& d) {
         d.flags |= DataFileFlags::kMemo;
         d.memo_length = 65521;
       }},
      {"memo of no length", [](FileDeclaration& d) { d.flags |= DataFileFlags::kMemo; }},
      {"encrypt without owner", [](FileDeclaration& d) { d.flags |= DataFileFlags::kEncrypt; }},
      {"owner without an id", [](FileDeclaration& d) { d.flags |= DataFileFlags::kOwner; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The key is included because several cases edit keys[0].
    FileDeclaration d = declaration(at("X.DAT"), DataFileFlags::kSystemFile, true);
    DataFileControl c;
    // The unchanged declaration must pass first; this ties the refusal that follows to the one
    // change made by the case.
    EXPECT_EQ(datafile_layout_from_declaration(d, c), 0);
    k.change(d);
    EXPECT_EQ(datafile_layout_from_declaration(d, c), -1);
  }
  // A key of 245 bytes is still accepted.
  FileDeclaration d = declaration(at("X.DAT"), DataFileFlags::kSystemFile, true);
  // The accepted side of the limit: the field ends at 34 + 245 = 279, within the record, and the
  // key made of it alone is 245 bytes long.
  d.record_size = 300;
  d.fields.push_back({"LONG", 3, 34, 245, 0, 0, 0, ""});
  d.keys[0].fields = {4};
  DataFileControl c;
  EXPECT_EQ(datafile_layout_from_declaration(d, c), 0);
  EXPECT_EQ(c.keys[0].key_length, 245);
}

TEST_F(OpenTest, OwnerIdAskedThroughThePrompt) {
  // A bare name instead of a path in the test directory, because the prompt text quotes the path
  // and is compared literally. Making a layout writes no file, so nothing lands in the working
  // directory.
  FileDeclaration d = declaration("FINANCE.DAT", DataFileFlags::kSystemFile | DataFileFlags::kOwner, false);
  DataFileControl c;
  EXPECT_EQ(datafile_layout_from_declaration(d, c), -1);  // no user: not created
  ScriptPrompt p;
  p.owner_ids = {std::string("DR SMITH")};
  ASSERT_EQ(datafile_layout_from_declaration(d, c, &p), 0);
  EXPECT_EQ(p.asked, (std::vector<std::string>{"Owner ID required for FINANCE.DAT|Owner ID:"}));
  EXPECT_EQ(c.owner_key, owner_key_derive("DR SMITH"));
}

TEST_F(OpenTest, ConversionInputTexts) {
  create("INPUT.DAT", DataFileFlags::kSystemMemoFile | DataFileFlags::kOwner, false, "DR SMITH");
  DataFileControl c;
  c.path = at("INPUT.DAT");

  // No user: nothing shown, nothing asked, not opened.
  EXPECT_EQ(datafile_open_input(c, nullptr), -1);

  // Missing owner ID, then a wrong one, then the right one.
  ScriptPrompt p;
  // Trace: the empty id leads straight to a question; "DR JONES" is tried and shown as invalid;
  // the second question brings "DR SMITH" and the file opens. Hence two questions but a single
  // text shown.
  p.owner_ids = {std::string("DR JONES"), std::string("DR SMITH")};
  std::string out = "OUTPUT.DAT";
  ASSERT_EQ(datafile_open_input(c, &p, &out), 1);
  EXPECT_EQ(p.shown, (std::vector<std::string>{"Invalid owner ID"}));
  EXPECT_EQ(p.asked.size(), 2u);
  // An output name without a directory is placed in the directory of the input file.
  EXPECT_EQ(out, (dir / "OUTPUT.DAT").string());
  datafile_close(c);

  // A missing memo file: Ctrl-Enter creates it and the open goes on.
  fs::remove(dir / "INPUT.MEM");
  c.path = at("INPUT.DAT");
  c.owner_id = "DR SMITH";
  ScriptPrompt q;
  q.ctrl_enter = {true};
  out.clear();
  ASSERT_EQ(datafile_open_input(c, &q, &out), 1);
  EXPECT_EQ(q.shown, (std::vector<std::string>{"Memo file not found"}));
  EXPECT_EQ(q.asked, (std::vector<std::string>{"Press Ctrl-Enter to Create Memo File"}));
  // An empty output name becomes the path of the input itself.
  EXPECT_EQ(out, at("INPUT.DAT"));
  EXPECT_EQ(slurp(dir / "INPUT.MEM"), (std::vector<uint8_t>{0x4D, 0x33, 0, 0, 0, 0}));
  datafile_close(c);

  struct Case {
    std::function<void(OpenTest&)> spoil;
    std::string text;
  } cases[] = {
      {[](OpenTest& t) { fs::remove(t.dir / "INPUT.DAT"); }, "File not found"},
      {[](OpenTest& t) { spit(t.dir / "INPUT.LOG", {}); }, "Log file found - Rollback needed"},
      {[](OpenTest& t) { spit(t.dir / "INPUT.MEM", {1, 2, 3, 4, 5, 6}); }, "Invalid Memo file"},
      {[](OpenTest& t) { fs::resize_file(t.dir / "INPUT.DAT", 10); }, "Invalid Datafex File"},
      {[](OpenTest& t) {
         auto b = slurp(t.dir / "INPUT.DAT");
         put_u16(b.data(), 0x3243);
         spit(t.dir / "INPUT.DAT", b);
       },
       "Old file format - use Converter"},
      {[](OpenTest& t) { fs::remove(t.dir / "INPUT.MEM"); }, "Memo file not found"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    fs::remove_all(dir);
    fs::create_directory(dir);
    create("INPUT.DAT", DataFileFlags::kSystemMemoFile | DataFileFlags::kOwner, false, "DR SMITH");
    k.spoil(*this);
    DataFileControl d;
    d.path = at("INPUT.DAT");
    d.owner_id = "DR SMITH";
    // This prompt has no answers, so in the missing memo case the offer to create the file is
    // declined and the call ends with -1. The question is recorded in asked, which keeps shown at
    // one text.
    ScriptPrompt r;
    size_t before = open_fds();
    EXPECT_EQ(datafile_open_input(d, &r), -1);
    EXPECT_EQ(r.shown, (std::vector<std::string>{k.text}));
    EXPECT_EQ(open_fds(), before);
  }
}

TEST_F(OpenTest, CompressedFileOpensWithoutKeysAndIsRefusedAsInput) {
  create("PACKED.DAT", DataFileFlags::kSystemFile, false);
  auto b = slurp(dir / "PACKED.DAT");
  // Setting the flag is enough here because the file has no records whose content would have to
  // match it.
  put_u16(b.data() + 2, get_u16(b.data() + 2) | DataFileFlags::kCompressed);
  spit(dir / "PACKED.DAT", b);
  DataFileControl c;
  ASSERT_EQ(open("PACKED.DAT", c), OpenStatus::kOpened);
  datafile_close(c);
  ScriptPrompt p;
  size_t before = open_fds();
  c.path = at("PACKED.DAT");
  // The same file that datafile_open accepted is turned down as conversion input, and it must be
  // closed again after its flags have been read.
  EXPECT_EQ(datafile_open_input(c, &p), -1);
  EXPECT_EQ(p.shown, (std::vector<std::string>{"File is compressed"}));
  EXPECT_EQ(open_fds(), before);
}

TEST_F(OpenTest, CreatingAMissingFileOpensIt) {
  FileDeclaration d = declaration(at("SERVICE.DAT"), DataFileFlags::kSystemMemoFile, false);
  DataFileControl c;
  ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
  EXPECT_EQ(datafile_open(c), OpenStatus::kOpenFailed);
  // The failed open above emptied the control block, so the layout has to be made again before it
  // can be used for creating.
  ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
  bool created = false;
  ASSERT_EQ(datafile_create_missing(c, {}, &created), OpenStatus::kOpened);
  EXPECT_TRUE(created);
  EXPECT_NE(c.memo_handle, kNoFile);
  datafile_close(c);
  EXPECT_EQ(names(), (std::vector<std::string>{"SERVICE.DAT", "SERVICE.MEM"}));

  // A stale memo file of a missing data file is replaced.
  fs::remove(dir / "SERVICE.DAT");
  // A memo file left behind without its data file, filled with bytes that are no valid header. If
  // it were kept, the open after creation would fail on its signature.
  spit(dir / "SERVICE.MEM", std::vector<uint8_t>(1000, 9));
  ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
  ASSERT_EQ(datafile_create_missing(c, {}, &created), OpenStatus::kOpened);
  datafile_close(c);
  EXPECT_EQ(slurp(dir / "SERVICE.MEM"), (std::vector<uint8_t>{0x4D, 0x33, 0, 0, 0, 0}));

  // When the name is taken by then, that file is opened and left as it is.
  auto theirs = slurp(dir / "SERVICE.DAT");
  theirs.resize(theirs.size() + 20, 'x');  // less than a record: the header stays true
  spit(dir / "SERVICE.DAT", theirs);
  ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
  ASSERT_EQ(datafile_create_missing(c, {}, &created), OpenStatus::kOpened);
  // created was true after the first creation, so the call has to set it to false itself and not
  // just leave it alone.
  EXPECT_FALSE(created);
  datafile_close(c);
  EXPECT_EQ(slurp(dir / "SERVICE.DAT"), theirs);
  EXPECT_EQ(names(), (std::vector<std::string>{"SERVICE.DAT", "SERVICE.MEM"}));
}

TEST_F(OpenTest, TwoCreatorsNeverTruncateEachOthersFile) {
  // Rounds of two processes that both find the file missing and create it at
  // once. Each writes its own record into the file it ends up with: both
  // records must be in the one file left, so neither file was replaced or
  // cut short under the other.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(dir);
    fs::create_directory(dir);
    // The pipe is a starting gate. Nothing is written to it; the children block in read until the
    // last copy of the write end is closed and then see end of file.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
      kids[k] = fork();
      ASSERT_GE(kids[k], 0);
      if (kids[k] == 0) {
        char x;
        // Each child has to close its inherited write end, or its own copy would keep the pipe
        // open and the read below would never return.
        close(go[1]);
        // Children leave through _exit so that neither the test framework nor TearDown, which
        // deletes the shared directory, runs in them. Codes 3 to 6 tell the parent which step
        // failed.
        if (read(go[0], &x, 1) != 0) _exit(3);
        FileDeclaration d = declaration(at("RACE.DAT"), DataFileFlags::kSystemMemoFile, true);
        DataFileControl c;
        if (datafile_layout_from_declaration(d, c) != 0) _exit(4);
        OpenStatus s = datafile_create_missing(c);
        // The other child's record may be in already, beyond the count
        // neither child writes: the file is then opened without that check.
        if (s == OpenStatus::kRecordsDamaged) s = datafile_open_without_keys(c);
        if (s != OpenStatus::kOpened) _exit(5);
        // Record k + 1 holds this child's mark.
        std::vector<uint8_t> rec(c.header.record_length, uint8_t('A' + k));
        rec[0] = 0;
        put_u32(rec.data() + 1, 0);
        // Child 0 writes at the first record offset and child 1 at 39 bytes further on, so the two
        // never overlap and may write in either order.
        int64_t at = int64_t(c.header.first_record_offset) + k * int64_t(rec.size());
        if (file_seek(c.handle, at, 0) < 0 || file_write(c.handle, rec.data(), rec.size()) != 0) _exit(6);
        datafile_close(c);
        _exit(0);
      }
    }
    close(go[0]);
    close(go[1]);  // both start at once
    for (pid_t p : kids) {
      int st = 0;
      ASSERT_EQ(waitpid(p, &st, 0), p);
      ASSERT_TRUE(WIFEXITED(st));
      EXPECT_EQ(WEXITSTATUS(st), 0);
    }
    auto dat = slurp(dir / "RACE.DAT");
    DataFileControl c;
    c.path = at("RACE.DAT");
    ASSERT_EQ(datafile_open_without_keys(c), OpenStatus::kOpened);
    size_t first = c.header.first_record_offset;
    datafile_close(c);
    // Both records landed in the one file that exists.
    ASSERT_EQ(dat.size(), first + 2 * 39);
    // The size alone is not proof. If A's record were lost, B's write at offset 39 would leave a
    // gap of zeros and the file would still be two records long; only the mark shows that A is
    // there.
    EXPECT_EQ(dat[first + 5], 'A');
    EXPECT_EQ(dat[first + 39 + 5], 'B');
    EXPECT_EQ(names(), (std::vector<std::string>{"RACE.DAT", "RACE.K01", "RACE.MEM"}));
  }
}

TEST_F(OpenTest, KeyFilesAreCreatedOpenedAndRebuilt) {
  FileDeclaration d = declaration(at("MASTER.DAT"), DataFileFlags::kSystemMemoFile, true);
  d.keys.push_back({"DOCTOR_KEY", 0x21, {1}});  // an INDEX: no file
  // Key files are numbered by the key's place in the declaration, not by a count of files: the
  // second key has none, so this third one gets .K03 and no .K02 exists.
  d.keys.push_back({"NAME_KEY", 0x30, {1, 2}});
  DataFileControl c;
  ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
  ASSERT_EQ(datafile_create(c, memo_file_path(c.path), false), 0);
  datafile_close(c);
  EXPECT_EQ(names(), (std::vector<std::string>{"MASTER.DAT", "MASTER.K01", "MASTER.K03", "MASTER.MEM"}));

  size_t before = open_fds();
  ASSERT_EQ(open("MASTER.DAT", c), OpenStatus::kOpened);
  ASSERT_EQ(c.key_files.size(), 3u);
  EXPECT_EQ(c.key_files[0]->state, kKeyStateOpen);
  // A key without a file still takes its slot in key_files, so positions match those in the
  // declaration.
  EXPECT_EQ(c.key_files[1]->state, kKeyStateNoFile);
  EXPECT_EQ(c.key_files[2]->header.entry_count, 0u);
  datafile_close(c);
  EXPECT_EQ(open_fds(), before);

  struct Case {
    const char* name;
    std::function<void(OpenTest&)> spoil;
    OpenStatus status;
  } cases[] = {
      {"missing key file: rebuilt like a damaged one", [](OpenTest& t) { fs::remove(t.dir / "MASTER.K03"); },
       OpenStatus::kKeyHeaderUnreadable},
      {"damaged header", [](OpenTest& t) { spit(t.dir / "MASTER.K01", std::vector<uint8_t>(1024, 0xEE)); },
       OpenStatus::kKeyHeaderUnreadable},
      {"short", [](OpenTest& t) { fs::resize_file(t.dir / "MASTER.K01", 100); }, OpenStatus::kKeyHeaderUnreadable},
      {"there but cannot be opened",
       [](OpenTest& t) {
         // A directory in place of the key file cannot be opened as one. This gets a status
         // different from a missing or damaged key file, and the loop below does not try to
         // rebuild it.
         fs::remove(t.dir / "MASTER.K01");
         fs::create_directory(t.dir / "MASTER.K01");
       },
       OpenStatus::kKeyOpenFailed},
  };
  // Copies of the sound key files, taken before any damage. They are the standard for the rebuilt
  // files and the means of repair where no rebuild is done.
  auto k01 = slurp(dir / "MASTER.K01");
  auto k03 = slurp(dir / "MASTER.K03");
  // Unlike the status table above, these cases share one set of files, so each round must end with
  // them sound again.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.spoil(*this);
    before = open_fds();
    EXPECT_EQ(open("MASTER.DAT", c), k.status);
    EXPECT_EQ(c.handle, kNoFile);
    EXPECT_TRUE(c.key_files.empty());
    EXPECT_EQ(open_fds(), before);
    // A conversion input opens without its key files.
    c.path = at("MASTER.DAT");
    ASSERT_EQ(datafile_open(c, true), OpenStatus::kOpened);
    datafile_close(c);
    if (k.status == OpenStatus::kKeyHeaderUnreadable) {
      c.path = at("MASTER.DAT");
      // The failed open closed the data file, and a rebuild works on an open one, so it is opened
      // without keys first.
      ASSERT_EQ(datafile_open_without_keys(c), OpenStatus::kOpened);
      ASSERT_EQ(datafile_rebuild_keys(c), OpenStatus::kOpened);
      EXPECT_EQ(c.key_files[0]->state, kKeyStateOpen);
      datafile_close(c);
      // A rebuild has to reproduce both key files byte for byte, including the one this case did
      // not touch.
      EXPECT_EQ(slurp(dir / "MASTER.K01"), k01);
      EXPECT_EQ(slurp(dir / "MASTER.K03"), k03);
    } else {
      // remove_all works for the directory that took the file's name; the saved bytes then restore
      // the key file.
      fs::remove_all(dir / "MASTER.K01");
      spit(dir / "MASTER.K01", k01);
    }
    EXPECT_EQ(open("MASTER.DAT", c), OpenStatus::kOpened);
    datafile_close(c);
    EXPECT_EQ(open_fds(), before);
  }
}

TEST_F(OpenTest, FailedKeyBuildClosesTheFileAndLeavesItsStatus) {
  create("MASTER.DAT", DataFileFlags::kSystemFile, true);
  fs::remove(dir / "MASTER.K01");
  DataFileControl c;
  c.path = at("MASTER.DAT");
  ASSERT_EQ(datafile_open_without_keys(c), OpenStatus::kOpened);
  // Counted while the data file is open, unlike in the other tests, so a proper close after the
  // failed build shows as a lower number.
  size_t before = open_fds();
  {
    FaultFileIo faults(posix_file_io());
    ScopedFileIo use(faults);
    faults.fail_at(FileOp::kWrite, 1, ENOSPC);
    EXPECT_EQ(datafile_rebuild_keys(c), OpenStatus::kKeyHeaderUnreadable);
  }
  EXPECT_EQ(c.status, OpenStatus::kKeyHeaderUnreadable);
  EXPECT_EQ(c.handle, kNoFile);
  EXPECT_LT(open_fds(), before);  // the data file is closed too
  // Neither a half-written key file nor a temporary one may remain; the data file stays, as it
  // existed before the build.
  EXPECT_EQ(names(), (std::vector<std::string>{"MASTER.DAT"}));

  // Creating: the same failure leaves no file at all.
  FileDeclaration d = declaration(at("NEW.DAT"), DataFileFlags::kSystemMemoFile, true);
  ASSERT_EQ(datafile_layout_from_declaration(d, c), 0);
  before = open_fds();
  {
    FaultFileIo faults(posix_file_io());
    ScopedFileIo use(faults);
    faults.fail_at(FileOp::kRename, 1, EIO);  // the key build putting its new key file in place
    EXPECT_EQ(datafile_create_missing(c), OpenStatus::kKeyHeaderUnreadable);
  }
  EXPECT_EQ(open_fds(), before);
  // Here the data and memo files were new as well, so they must disappear together with the key
  // file whose rename failed. MASTER.DAT, left from the first half, is unaffected.
  EXPECT_EQ(names(), (std::vector<std::string>{"MASTER.DAT"}));
}

}  // namespace
}  // namespace zano
