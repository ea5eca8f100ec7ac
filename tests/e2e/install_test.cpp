// The installation: `cmake --install` into a scratch prefix, then the
// installed accounts program started from there with no settings file finds
// its help file in share/zano and the programs it runs in bin; and
// `cpack -G DEB` packs the same layout.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/installation.h"

namespace zano::e2e {
namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

// Runs a shell command line; its output into *out.
int shell(const std::string& cmd, std::string* out = nullptr) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = ::pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool executable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first line of text of a topic in a help source (docs/help-files.md).
std::string first_help_line(const std::string& source, const std::string& topic) {
  bool in_topic = false;
  for (const std::string& l : lines_of(read_all(source))) {
    if (l.rfind("== ", 0) == 0) {
      in_topic = l.rfind("== " + topic + " ", 0) == 0;
      continue;
    }
    if (in_topic && l[0] != '@') return l;
  }
  return "";
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zano-install-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    prefix_ = root_ + "/prefix";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string root_, prefix_;
};

TEST_F(InstallTest, InstalledProgramFindsItsHelpAndTheProgramsBesideIt) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  std::string out;
  ASSERT_EQ(shell(quote(ZANO_CMAKE) + " --install " + quote(ZANO_BINARY_DIR) + " --prefix " +
                      quote(prefix_),
                  &out),
            0)
      << out;
  // Every program and tool in bin/ under its own name; help and the sample
  // settings in share/zano.
  std::vector<std::string> programs =
      lines_of(read_all(std::string(ZANO_BINARY_DIR) + "/generated/installed_programs.txt"));
  ASSERT_FALSE(programs.empty());
  for (const std::string& p : programs) EXPECT_TRUE(executable(prefix_ + "/bin/" + p)) << p;
  for (const char* p : {"zanotots", "zanotots-demo-data", "compact", "zanoconv"})
    EXPECT_TRUE(executable(prefix_ + "/bin/" + p)) << p;
  EXPECT_TRUE(fs::is_regular_file(prefix_ + "/share/zano/ZANOMAIN.HLP"));
  EXPECT_TRUE(fs::is_regular_file(prefix_ + "/share/zano/zano.conf.sample"));

  // The program the ledger menu runs as LGRGRP.EXE, in place of the real one:
  // it notes where it ran.
  std::string lgrgrp(installed_program_name("LGRGRP.EXE"));
  if (lgrgrp.empty()) lgrgrp = "lgrgrp";
  {
    std::ofstream f(prefix_ + "/bin/" + lgrgrp);
    f << "#!/bin/sh\npwd > LGRGRP.RAN\n";
  }
  ::chmod((prefix_ + "/bin/" + lgrgrp).c_str(), 0755);

  Session session;
  ASSERT_EQ(shell(quote(prefix_ + "/bin/zanotots-demo-data") + " " + quote(session.data_dir()), &out), 0)
      << out;
  // An empty settings file (a path naming no file is a problem the program
  // shows), and the installation not on PATH.
  std::ofstream(root_ + "/empty.conf").close();
  ASSERT_TRUE(session.start({prefix_ + "/bin/zanotots"},
                            {"ZANO_SETTINGS=" + root_ + "/empty.conf", "PATH=/usr/bin:/bin"}))
      << session.error() << "\n" << session.dump();
  EXPECT_NE(session.dump().find("Start Program"), std::string::npos) << session.dump();

  // F1: the start screen's topic, from <prefix>/share/zano/ZANOMAIN.HLP.
  std::string line = first_help_line(std::string(ZANO_SOURCE_DIR) + "/programs/common/help/ZANOMAIN.txt",
                                     "STARTHLP");
  ASSERT_FALSE(line.empty());
  ASSERT_TRUE(session.type("{F1}")) << session.error();
  EXPECT_NE(session.dump().find(line.substr(0, 30)), std::string::npos) << line << "\n" << session.dump();
  ASSERT_TRUE(session.type("{Esc}")) << session.error();

  // Start Program, Ledgers & Statements, Batch Print Diskfile Statement Reports.
  ASSERT_TRUE(session.type("{Enter}{Down}{Down}{Enter}{Down}{Down}{Down}{Down}{Enter}"))
      << session.error() << "\n" << session.dump();
  EXPECT_NE(session.dump().find("Ledger & Statement Menu"), std::string::npos) << session.dump();
  EXPECT_EQ(read_all(session.data_dir() + "/LGRGRP.RAN"),
            fs::canonical(session.data_dir()).string() + "\n");
}

TEST_F(InstallTest, DebianPackageHoldsTheSameLayout) {
  if (::system("command -v dpkg-deb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dpkg-deb";
  std::string out;
  ASSERT_EQ(shell("cd " + quote(ZANO_BINARY_DIR) + " && " + quote(ZANO_CPACK) + " -G DEB -B " +
                      quote(root_) + " >/dev/null",
                  &out),
            0)
      << out;
  std::string deb;
  for (const auto& e : fs::directory_iterator(root_))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty());
  ASSERT_EQ(shell("dpkg-deb -c " + quote(deb), &out), 0) << out;
  std::string listing = out;
  std::string base = "." + std::string(ZANO_INSTALL_PREFIX);
  std::vector<std::string> programs =
      lines_of(read_all(std::string(ZANO_BINARY_DIR) + "/generated/installed_programs.txt"));
  ASSERT_FALSE(programs.empty());
  for (const std::string& p : programs)
    EXPECT_NE(listing.find(" " + base + "/bin/" + p + "\n"), std::string::npos) << p << "\n" << listing;
  for (const char* f : {"ZANOMAIN.HLP", "zano.conf.sample"})
    EXPECT_NE(listing.find(" " + base + "/share/zano/" + f + "\n"), std::string::npos) << f << "\n"
                                                                                   << listing;
  ASSERT_EQ(shell("dpkg-deb -f " + quote(deb) + " Package Depends", &out), 0) << out;
  EXPECT_NE(out.find("Package: zano"), std::string::npos) << out;
  EXPECT_NE(out.find("libncursesw6"), std::string::npos) << out;
}

}  // namespace
}  // namespace zano::e2e
