// The program frame: opening the declared files with every branch of
// G_OPENFILES2 on real files, G_RUNPROC, the main procedure and ENDLOGO.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/frame.h"
#include "datafile/help.h"
#include "runtime/paths.h"
#include "runtime/run.h"
#include "runtime/runtime.h"
#include "runtime/settings.h"
#include "runtime/test_backend.h"
#include "test_util.h"

namespace zano {
namespace {

using common_test::exists;

// Keeps row 25 (text and the attribute under its middle) of every screen
// the program put on the terminal.
class RecordingBackend : public TestBackend {
 public:
  void present(const Screen& s) override {
    TestBackend::present(s);
    std::string text = s.text_at(25, 1, 80);
    // A row 25 that reads the same as the last one kept adds nothing, so a change of attribute
    // alone goes unrecorded. Column 40 lies under any centred text that is not empty.
    if (row25.empty() || row25.back().first != text) row25.push_back({text, s.attr_at(25, 40)});
  }
  // Text and attribute must match in the same entry: the right words in the wrong colours do not
  // count.
  bool showed(const std::string& text, uint8_t attr) const {
    for (auto& [t, a] : row25)
      if (t.find(text) != std::string::npos && a == attr) return true;
    return false;
  }
  std::vector<std::pair<std::string, uint8_t>> row25;
};

// Fills a row of 80 columns, with an odd space going to the right: the 24 characters of "Sharing
// File: MASTER.DAT" get 28 on each side, while 25 characters would get 27 and 28. The text may be
// at most 80 long, as the subtraction is unsigned.
std::string centred(const std::string& s) {
  size_t left = (80 - s.size()) / 2;
  return std::string(left, ' ') + s + std::string(80 - left - s.size(), ' ');
}

constexpr std::string_view kTwoFiles[] = {"MASTER", "INACTIVE"};
const ProgramSpec kTestSpec = {"ZANOTOTS", "C:\\ZANODIR\\ZANOMAIN.HLP", kTwoFiles};

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    set_data_dir(dir_.path());
    Settings s = default_settings();
    s.install_dir = dir_.path();
    s.program_dir = dir_ / "bin";  // never the data directory
    std::filesystem::create_directory(s.program_dir);
    install_settings(s);
  }
  std::string at(const char* name) { return dir_ / name; }
  void add_patient(Program& p, int32_t id, const char* last) {
    DeclaredFile& m = p.file("MASTER");
    m.file().clear();
    RecordView r = m.record();
    r.set_long("MAS:ID_NO", id);
    r.set_string("MAS:PT_LNAME", last);
    ASSERT_EQ(m.file().add(), 0);
  }

  common_test::TempDir dir_;
  RecordingBackend backend_;
};

TEST_F(Frame, MissingFilesAreCreatedWithTheirKeyAndMemoFiles) {
  Runtime rt(backend_);
  Program p(kTestSpec);
  p.G_OPENFILES();
  EXPECT_TRUE(backend_.showed(centred("Sharing File: MASTER.DAT"), 0x07));
  EXPECT_TRUE(backend_.showed(centred("Sharing File: INACTIVE.DAT"), 0x07));
  for (const char* f : {"MASTER.DAT", "MASTER.K01", "MASTER.K02", "MASTER.K04", "INACTIVE.DAT", "INACTIVE.K01",
                        "INACTIVE.MEM"})
    EXPECT_TRUE(exists(at(f))) << f;
  EXPECT_FALSE(exists(at("MASTER.K03"))) << "MAS:DOCTOR_KEY is an index";
  EXPECT_FALSE(exists(at("MASTER.MEM")));
  EXPECT_TRUE(p.file("MASTER").is_open());
  EXPECT_TRUE(p.file("INACTIVE").is_open());
  EXPECT_EQ(rt.screen().text_at(25, 1, 80), std::string(80, ' '));

  // The header and descriptors on disk are those the declaration gives
  // (the creation stamp aside).
  std::vector<uint8_t> disk = common_test::read_bytes(at("MASTER.DAT"));
  DataFileControl want = declaration_layout(kMasterFile);
  std::vector<uint8_t> head(kDataFileHeaderSize);
  want.header.encode(head.data());
  ASSERT_GE(disk.size(), head.size());
  // Bytes 75 to 82 are the stamp that is left out.
  for (size_t i = 0; i < head.size(); ++i)
    if (i < 75 || i >= 83) {
      EXPECT_EQ(disk[i], head[i]) << "header byte " << i;
    }
  // With no record added yet, the file ends exactly where the first record will start.
  EXPECT_EQ(disk.size(), want.header.first_record_offset);

  add_patient(p, 7, "SMITH");
  // Cleared so that SMITH can only come back from the file, found through key 2 by the patient
  // number.
  p.file("MASTER").file().clear();
  p.record("MASTER").set_long("MAS:ID_NO", 7);
  ASSERT_EQ(p.file("MASTER").file().get_by_key(2), 0);
  EXPECT_EQ(p.record("MASTER").get_string("MAS:PT_LNAME"), "SMITH");
}

TEST_F(Frame, DamagedKeysAreRebuiltWithTheRow25Text) {
  Runtime rt(backend_);
  Program p(kTestSpec);
  p.G_OPENFILES();
  add_patient(p, 1, "JONES");
  add_patient(p, 2, "ADAMS");
  p.close_files();
  // A key file that is gone has to be rebuilt like a damaged one. It is removed after
  // close_files(), so that the next opening is what meets the gap.
  ASSERT_EQ(std::remove(at("MASTER.K02").c_str()), 0);
  backend_.row25.clear();

  p.G_OPENFILES2(p.file("MASTER"));
  EXPECT_TRUE(backend_.showed(centred("Rebuilding keys for MASTER.DAT"), 0x70)) << "black on white";
  ASSERT_TRUE(p.file("MASTER").is_open());
  EXPECT_TRUE(exists(at("MASTER.K02")));
  EXPECT_EQ(rt.screen().text_at(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(rt.screen().attr_at(25, 40), 0x07);
  // JONES was added first, so finding ADAMS by number 2 shows that the rebuilt key leads to the
  // right record and not just to the first one.
  p.file("MASTER").file().clear();
  p.record("MASTER").set_long("MAS:ID_NO", 2);
  ASSERT_EQ(p.file("MASTER").file().get_by_key(2), 0);
  EXPECT_EQ(p.record("MASTER").get_string("MAS:PT_LNAME"), "ADAMS");
  EXPECT_EQ(backend_.keys_left(), 0u);
}

TEST_F(Frame, AnotherStationHoldingTheFileLeavesItClosedAndTheProgramGoesOn) {
  {
    Runtime rt(backend_);
    Program p(kTestSpec);
    p.G_OPENFILES();
    add_patient(p, 1, "JONES");
  }
  // Another station opens MASTER.DAT and keeps it open.
  int ready[2], done[2];
  // The ready pipe carries the child's word on whether its open worked, the done pipe the parent's
  // leave to end. In between the child sits in read() with MASTER.DAT open.
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit, which skips the exit handlers and stdio buffers it inherited. Codes
  // 2 and 3 mean a failed pipe write or read; the parent accepts only 0.
  if (child == 0) {
    DataFile other;
    char c = other.open(at("MASTER.DAT")) == 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(done[0], &c, 1) < 0) _exit(3);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // K01 goes only after the child has reported 'y'; removed earlier, it could already be missing
  // when the child opens the file.
  ASSERT_EQ(std::remove(at("MASTER.K01").c_str()), 0);

  Runtime rt(backend_);
  Program p(kTestSpec);
  // One key for the wait after the exclusive access message.
  backend_.type("x");
  p.G_OPENFILES();
  EXPECT_TRUE(backend_.showed(centred("Rebuilding keys for MASTER.DAT"), 0x70));
  EXPECT_TRUE(backend_.showed(centred("Exclusive access required to rebuild keys for MASTER.DAT"), 0x70));
  EXPECT_EQ(backend_.keys_left(), 0u) << "a key was waited for";
  EXPECT_FALSE(p.file("MASTER").is_open());
  EXPECT_TRUE(p.file("INACTIVE").is_open()) << "the next file was opened";
  EXPECT_TRUE(backend_.showed(centred("Sharing File: INACTIVE.DAT"), 0x07));
  EXPECT_FALSE(exists(at("MASTER.K01")));

  // The closed file answers with clean errors; its record is a blank buffer.
  DeclaredFile& m = p.file("MASTER");
  EXPECT_NE(m.file().get(1), 0);
  EXPECT_NE(m.file().next(), 0);
  EXPECT_NE(m.file().add(), 0);
  EXPECT_EQ(m.record().get_string("MAS:PT_LNAME"), "");
  m.record().set_string("MAS:PT_LNAME", "IGNORED");

  // Once the other station is gone, the next G_OPENFILES repairs the file.
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  // The child must have ended, and so given up the file, before G_OPENFILES needs it alone;
  // without this wait the two would race.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  p.G_OPENFILES();
  EXPECT_TRUE(p.file("MASTER").is_open());
  EXPECT_TRUE(exists(at("MASTER.K01")));
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(Frame, AFileThatIsNotADataFileStopsTheProgram) {
  common_test::write_bytes(at("MASTER.DAT"), std::vector<uint8_t>(200, 'x'));
  // In this style the child process starts the test program afresh and runs this test from its
  // beginning up to the EXPECT_EXIT, so the steps before it are carried out there as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 0 marks a G_OPENFILES that came back, so such a run fails the match on 1. The
  // brackets let the pattern pin down the whole message, with nothing before or after it.
  EXPECT_EXIT(
      {
        Runtime rt(backend_);
        Program p(kTestSpec);
        set_stop_display([](std::string_view m) { std::fprintf(stderr, "[%.*s]\n", int(m.size()), m.data()); });
        p.G_OPENFILES();
        std::fprintf(stderr, "went on\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "\\[Cannot share MASTER.DAT - Error:INVALID DATA FILE\\]");
}

TEST_F(Frame, AFailedCreateOrRebuildStopsTheProgram) {
  // A directory where a key file must go makes the key build fail.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [this] {
    Runtime rt(backend_);
    Program p(kTestSpec);
    set_stop_display([](std::string_view m) { std::fprintf(stderr, "[%.*s]\n", int(m.size()), m.data()); });
    p.G_OPENFILES();
    std::fprintf(stderr, "went on\n");
    std::exit(0);
  };
  // MASTER.DAT does not exist yet, so it is created, and the build of K02 then meets a directory
  // where it has to write.
  std::filesystem::create_directory(at("MASTER.K02"));
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "\\[Cannot share MASTER.DAT - Error:WRITE FAULT\\]");
  EXPECT_FALSE(exists(at("INACTIVE.DAT"))) << "the program went no further";

  // Now the file exists with a key file that cannot be rebuilt.
  std::filesystem::remove(at("MASTER.K02"));
  {
    Runtime rt(backend_);
    Program p(kTestSpec);
    p.G_OPENFILES();
  }
  // The Program above left complete files and only K02 is swapped for a directory. MASTER.DAT is
  // there this time, so the same error comes from rebuilding instead of creating.
  ASSERT_EQ(std::remove(at("MASTER.K02").c_str()), 0);
  std::filesystem::create_directory(at("MASTER.K02"));
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "\\[Cannot share MASTER.DAT - Error:WRITE FAULT\\]");
}

TEST_F(Frame, RunningAMissingProgramReturnsWithTheFilesOpenAgain) {
  Runtime rt(backend_);
  Program p(kTestSpec);
  p.G_OPENFILES();
  rt.screen().text(5, 10, "MENU");
  // Drops the messages of the first opening, so that the one found below belongs to the reopening.
  backend_.row25.clear();
  p.G_RUNPROC("NOSUCH.EXE");
  EXPECT_TRUE(p.file("MASTER").is_open());
  EXPECT_TRUE(p.file("INACTIVE").is_open());
  EXPECT_TRUE(backend_.showed(centred("Sharing File: MASTER.DAT"), 0x07)) << "opened again";
  EXPECT_EQ(rt.screen().window_depth(), 0);
  EXPECT_EQ(rt.screen().text_at(5, 10, 4), "MENU") << "the calling screen is back";
}

TEST_F(Frame, AChildProgramFindsTheFilesClosedAndTheyAreOpenAfter) {
  // A batch child that records, in the data directory, that it ran.
  {
    // The batch file lies in the program directory and is run by its bare name. It writes to a
    // relative path, so finding ran.txt in the data directory also shows where the child ran.
    std::FILE* f = std::fopen(at("bin/CHILD.BAT").c_str(), "w");
    std::fprintf(f, "echo ran > ran.txt\n");
    std::fclose(f);
  }
  Runtime rt(backend_);
  Program p(kTestSpec);
  p.G_OPENFILES();
  bool closed_during_run = false;
  // Takes the place of the installed closer to look at the files just after they are closed. The
  // old closer is put back after the run because this lambda refers to locals of the test.
  auto old = set_data_files_closer([&] {
    program().close_files();
    closed_during_run = !p.file("MASTER").is_open() && !p.file("INACTIVE").is_open();
  });
  p.G_RUNPROC("CHILD.BAT");
  set_data_files_closer(old);
  EXPECT_TRUE(closed_during_run);
  EXPECT_TRUE(exists(at("ran.txt")));
  EXPECT_TRUE(p.file("MASTER").is_open());
}

TEST_F(Frame, MainProcedureOpensTheFilesAndNamesTheHelpFile) {
  Runtime rt(backend_);
  Program p(kTestSpec);
  bool ran = false;
  // Colours other than the defaults, so that the check in the body can tell whether
  // main_procedure() resets them.
  rt.screen().set_colour(4, 1);
  p.main_procedure([&] {
    ran = true;
    EXPECT_TRUE(p.file("MASTER").is_open());
    EXPECT_TRUE(p.file("INACTIVE").is_open());
    EXPECT_EQ(rt.screen().colour(), rt.screen().window_attr()) << "default colours again";
    EXPECT_EQ(rt.screen().text_at(25, 1, 80), std::string(80, ' '));
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(help_viewer().file_name(), "ZANOMAIN.HLP");
}

TEST_F(Frame, EndLogoThroughTheExitService) {
  Runtime rt(backend_);
  rt.screen().text(1, 1, "MENU");
  hand_endlogo_to_exit("ZANOTOTS");
  bool seen = false;
  register_exit_procedure([&] {
    // Runs before ENDLOGO (the last registered first): nothing shown yet.
    seen = rt.screen().window_depth() == 0;
  });
  // Counted here so that only the tones of the exit procedures are compared: exactly one more, 0
  // for 3000 ms.
  size_t tones = backend_.tones().size();
  run_exit_procedures();
  EXPECT_TRUE(seen);
  ASSERT_EQ(backend_.tones().size(), tones + 1);
  EXPECT_EQ(backend_.tones().back(), std::make_pair(0, 3000));
  EXPECT_EQ(rt.screen().text_at(1, 1, 4), "MENU") << "the screen is closed again";
}

TEST_F(Frame, EndLogoScreen) {
  // What the screen holds while the tone plays.
  class Snap : public RecordingBackend {
   public:
    // ENDLOGO closes its screen before it returns, so the last image presented is copied when the
    // tone starts.
    void tone(int f, int ms) override {
      RecordingBackend::tone(f, ms);
      image = screen_dump;
    }
    void present(const Screen& s) override {
      RecordingBackend::present(s);
      screen = &s;
      screen_dump = s.save();
    }
    const Screen* screen = nullptr;
    Screen::Image screen_dump{}, image{};
  } backend;
  Runtime rt(backend);
  ENDLOGO("ZANOTOTS");
  Screen shown;
  shown.restore(backend.image);
  EXPECT_EQ(shown.text_at(12, 63, 11), "version 3.1");
  EXPECT_EQ(shown.text_at(19, 34, 18), "HAVE A NICE DAY !!");
  // The corners of a single-line box in the PC character set, from row 4, column 6 to row 14,
  // column 78.
  EXPECT_EQ(shown.cell(4, 6).ch, 0xDA);
  EXPECT_EQ(shown.cell(4, 78).ch, 0xBF);
  EXPECT_EQ(shown.cell(14, 6).ch, 0xC0);
  EXPECT_EQ(shown.cell(14, 78).ch, 0xD9);
  EXPECT_EQ(shown.attr_at(19, 34), 0x0F);
  int line_cells = 0;
  // Looks only inside the box, at 7 rows of 71 columns. 0xB3 to 0xDA covers the single and double
  // line characters of the PC set; each hit adds 1, and more than 40 are needed.
  for (int r = 5; r < 12; ++r)
    for (int c = 7; c < 78; ++c) line_cells += shown.cell(r, c).ch >= 0xB3 && shown.cell(r, c).ch <= 0xDA;
  EXPECT_GT(line_cells, 8 * 5) << "the banner in line characters";
}

TEST(ProgramSpecs, FileListsAndHelpFiles) {
  struct Case {
    const ProgramSpec* spec;
    const char* help;
    std::vector<std::string_view> files;
  };
  const Case cases[] = {
      {&kZanoTots, "C:\\ZANODIR\\ZANOMAIN.HLP",
       {"CODEFILE", "MASTER", "SERVICE", "CLMTYPE", "DXCODE", "CITY", "ZIPCODE", "DOCTOR", "INACTIVE", "SPECIAL"}},
      {&kZanoSur, "C:\\ZANODIR\\ZANOMAIN.HLP",
       {"MASTER", "SERVICE", "CODEFILE", "CLMTYPE", "DXCODE", "CITY", "ZIPCODE", "DOCTOR", "HTYPE", "PROVIDER"}},
      {&kZanoCstm, "ZANOCSTM.HLP",
       {"CODEFILE", "CLMTYPE", "DXCODE", "CITY", "ZIPCODE", "DOCTOR", "HTYPE", "PROVIDER", "DXCAT", "CPTCAT",
        "PRTCODE"}},
      {&kZanoFin, "C:\\ZANODIR\\ZANOFIN.HLP", {"RECEV", "ARFOM", "CSHCNTRL", "MASTER", "SERVICE", "DOCTOR"}},
      {&kZanoUtil, "ZANOUTIL.HLP", {"MASTER", "SERVICE", "CLMTYPE", "INACTIVE", "SPECIAL"}},
      {&kZanoNubk, "ZANONUBK.HLP", {}},
      {&kZanoBak, "ZANOBAK.HLP", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec->name);
    EXPECT_EQ(c.spec->help_file, c.help);
    // The order counts as well as the names: kZanoTots starts with CODEFILE and kZanoSur with
    // MASTER, though they share most files.
    EXPECT_EQ(std::vector<std::string_view>(c.spec->files.begin(), c.spec->files.end()), c.files);
    // Each listed name must have a declaration to be opened by. The three names excepted here, all
    // from the list of kZanoFin, are not looked up, so the test says nothing about theirs.
    for (std::string_view f : c.files)
      if (f != "RECEV" && f != "ARFOM" && f != "CSHCNTRL") {
        EXPECT_NE(find_file_declaration(f), nullptr) << f;
      }
  }
}

}  // namespace
}  // namespace zano
