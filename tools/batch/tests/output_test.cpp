// Standard output redirected for real: file descriptor 1 of this process.
#include "batch/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/settings.h"

namespace zano::batch {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("batch-output-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
};

TEST(Output, FileEmptiedThenWrittenAndBack) {
  Scratch s;
  std::ofstream(s.dir / "LIST.TXT") << "old text that is longer";
  FdStandardOutput out;
  ASSERT_EQ(out.redirect("list.txt:", s.dir.string()), "");  // found whatever its case
  out.write("one\r\n");
  std::printf("two\r\n");  // what the commands write through stdio goes there too
  out.end_redirect();
  EXPECT_EQ(read_file(s.dir / "LIST.TXT"), "one\r\ntwo\r\n");
  // A new file gets no world access.
  ASSERT_EQ(out.redirect("NEW.TXT", s.dir.string()), "");
  out.end_redirect();
  EXPECT_EQ(fs::status(s.dir / "NEW.TXT").permissions() & fs::perms::others_all, fs::perms::none);
}

TEST(Output, PrinterIsOneJobAndFailuresSayWhy) {
  Scratch s;
  Settings st = settings();
  st.printer_file = (s.dir / "printer.out").string();
  install_settings(st);
  FdStandardOutput out;
  ASSERT_EQ(out.redirect("PRN", s.dir.string()), "");
  out.write("page 1\r\n\f");
  EXPECT_FALSE(fs::exists(s.dir / "printer.out"));  // sent when the redirection ends
  out.end_redirect();
  EXPECT_EQ(read_file(s.dir / "printer.out"), "page 1\r\n\f");

  EXPECT_EQ(out.redirect("NOSUCH\\LIST.TXT", s.dir.string()), kDosCallFailed);
  EXPECT_EQ(out.redirect("COM1", s.dir.string()), kRedirectFailed);
  EXPECT_EQ(out.redirect("", s.dir.string()), kRedirectFailed);
  ASSERT_EQ(out.redirect("NUL", s.dir.string()), "");
  out.write("gone");
  out.end_redirect();
}

}  // namespace
}  // namespace zano::batch
