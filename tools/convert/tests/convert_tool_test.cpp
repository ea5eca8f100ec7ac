#include "convert/convert_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/datafile_open.h"
#include "datafile/field_types.h"
#include "runtime/runtime.h"
#include "runtime/test_backend.h"

namespace zano {
namespace {

namespace fs = std::filesystem;

FileDeclaration patients(const std::string& path, uint16_t name_len) {
  FileDeclaration d;
  d.path = path;
  d.flags = DataFileFlags::kSystemFile;
  d.record_label = "PATIENT";
  d.file_prefix = "MAS";
  d.record_prefix = "MAS";
  d.record_size = uint16_t(name_len + 4);
  d.fields = {{"PT_LNAME", 3, 0, name_len, 0, 0, 0, ""}, {"PT_NO", 1, name_len, 4, 0, 0, 0, ""}};
  d.keys = {{"ID_KEY", KeyFlags::kDup, {2}}};
  return d;
}

std::vector<uint8_t> slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ConvertToolTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/zano_ctool_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string at(const std::string& n) const { return (dir / n).string(); }

  // An old file of 20-byte names with three records, and the empty file of
  // the current 30-byte layout as a program creates it.
  void files() {
    DataFileControl c;
    ASSERT_EQ(datafile_layout_from_declaration(patients(at("OLD.DAT"), 20), c), 0);
    ASSERT_EQ(datafile_create(c, "", true), 0);
    for (int i = 1; i <= 3; ++i) {
      std::vector<uint8_t> r(c.header.record_length, 0);
      record_blank(c, r.data());
      std::string name = "PATIENT" + std::to_string(i);
      std::memcpy(r.data() + 5, name.data(), name.size());
      put_u32(r.data() + 25, uint32_t(i));
      ASSERT_EQ(file_write(c.handle, r.data(), r.size()), 0);
    }
    c.header.record_count = 3;
    c.header.first_live_record = 1;
    c.header.last_live_record = 3;
    ASSERT_EQ(datafile_write_header(c), 0);
    datafile_close(c);
    DataFileControl n;
    ASSERT_EQ(datafile_layout_from_declaration(patients(at("NEWLAY.DAT"), 30), n), 0);
    ASSERT_EQ(datafile_create(n, "", false), 0);
    datafile_close(n);
  }

  uint16_t record_length(const std::string& path) {
    DataFileControl c;
    c.path = path;
    EXPECT_EQ(datafile_open(c, true), OpenStatus::kOpened);
    uint16_t n = c.header.record_length;
    datafile_close(c);
    return n;
  }

  // Runs the built tool with the arguments; its exit code.
  int run(const std::vector<std::string>& args) {
    std::string exe = std::string(ZANO_BINARY_DIR) + "/tools/convert/zanoconv";
    pid_t pid = fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(ConvertToolTest, ExitCodesFromTheCommandLine) {
  files();
  const std::vector<uint8_t> layout_before = slurp(at("NEWLAY.DAT"));
  // Input missing: 3, and nothing is created in its place.
  EXPECT_EQ(run({"--input", at("GONE.DAT"), "--layout", at("NEWLAY.DAT")}), 3);
  EXPECT_FALSE(fs::exists(at("GONE.DAT")));
  EXPECT_EQ(run({"--input", at("OLD.DAT"), "--layout", at("NOLAYOUT.DAT")}), 3);
  EXPECT_EQ(run({"--input", at("OLD.DAT")}), 2);
  // A step that fails: an output named like a side file.
  EXPECT_EQ(run({"--input", at("OLD.DAT"), "--layout", at("NEWLAY.DAT"), "--output", "OLD.T00"}), 5);
  // Without an input an existing file stays unless told otherwise.
  EXPECT_EQ(run({"--layout", at("NEWLAY.DAT"), "--output", at("OLD.DAT")}), 5);
  EXPECT_EQ(record_length(at("OLD.DAT")), 29);
  // Converted in place to the current layout.
  EXPECT_EQ(run({"--input", at("OLD.DAT"), "--layout", at("NEWLAY.DAT")}), 0);
  EXPECT_EQ(record_length(at("OLD.DAT")), 39);
  EXPECT_TRUE(fs::exists(at("OLD.K01")));
  EXPECT_EQ(slurp(at("NEWLAY.DAT")), layout_before);
  // An output name without a directory lies beside the input.
  EXPECT_EQ(run({"--input", at("OLD.DAT"), "--layout", at("NEWLAY.DAT"), "--output", "COPY.DAT"}), 0);
  EXPECT_TRUE(fs::exists(at("COPY.DAT")));
  // An empty file of the layout.
  EXPECT_EQ(run({"--layout", at("NEWLAY.DAT"), "--output", at("EMPTY.DAT")}), 0);
  EXPECT_EQ(record_length(at("EMPTY.DAT")), 39);
}

TEST_F(ConvertToolTest, PairsChangedFromTheCommandLine) {
  files();
  EXPECT_EQ(run({"--input", at("OLD.DAT"), "--layout", at("NEWLAY.DAT"), "--pair", "MAS:NOPE=MAS:PT_NO"}), 2);
  EXPECT_EQ(run({"--input", at("OLD.DAT"), "--layout", at("NEWLAY.DAT"), "--list"}), 0);
  EXPECT_EQ(record_length(at("OLD.DAT")), 29);  // listing converts nothing
  // The name fed from nothing: blank in every record; the number carried.
  EXPECT_EQ(run({"--input", at("OLD.DAT"), "--layout", at("NEWLAY.DAT"), "--pair", "mas:pt_lname="}), 0);
  DataFileControl c;
  c.path = at("OLD.DAT");
  ASSERT_EQ(datafile_open(c, true), OpenStatus::kOpened);
  std::vector<uint8_t> r(c.header.record_length);
  file_seek(c.handle, c.header.first_record_offset + c.header.record_length, 0);
  ASSERT_EQ(file_read(c.handle, r.data(), r.size()), long(r.size()));
  datafile_close(c);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 5), 30), std::string(30, ' '));
  EXPECT_EQ(get_u32(r.data() + 35), 2u);
}

TEST_F(ConvertToolTest, EntryScreenConverts) {
  files();
  TestBackend backend;
  Runtime rt(backend);
  // The screen as it waits for the next key after the conversion.
  backend.type(at("OLD.DAT") + "{Enter}" + at("NEWLAY.DAT") + "{Enter}{Enter}{Enter}");
  std::string screen;
  try {
    convert_tool_screen(rt);
  } catch (const ScriptExhausted& e) {
    screen = e.what();
  }
  EXPECT_EQ(record_length(at("OLD.DAT")), 39);
  EXPECT_NE(screen.find("Records will be converted"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Existing file will be replaced"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Done"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Input           :"), std::string::npos) << screen;
  backend.type("{Ctrl-Esc}");
  EXPECT_EQ(convert_tool_screen(rt), 0);  // left without converting
}

TEST_F(ConvertToolTest, EntryScreenAsksBeforeAnEmptyFileReplacesOne) {
  files();
  TestBackend backend;
  Runtime rt(backend);
  // No input, the old file as output: Ctrl-Esc at the question keeps it.
  backend.type("{Enter}" + at("NEWLAY.DAT") + "{Enter}" + at("OLD.DAT") + "{Enter}{Enter}{Ctrl-Esc}");
  std::string screen;
  try {
    convert_tool_screen(rt);
  } catch (const ScriptExhausted& e) {
    screen = e.what();
  }
  EXPECT_EQ(record_length(at("OLD.DAT")), 29);
  EXPECT_NE(screen.find("File exists - not replaced"), std::string::npos) << screen;
  EXPECT_NE(screen.find("The data file is unchanged"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zano
