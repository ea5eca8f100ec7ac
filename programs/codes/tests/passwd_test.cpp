// Setting the access password: what is refused, and a settings file that
// gets the new hash and keeps everything else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codes/passwd.h"
#include "runtime/settings.h"

namespace zano::cstm {
namespace {

// A file that cannot be opened reads as an empty string.
std::string read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class PasswdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/zano-passwd-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // Just the name; the file does not exist until a test or the command writes it.
    path = dir + "/zano.conf";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Runs the installed command with two lines on its standard input.
  int command(const std::string& first, const std::string& second) {
    // The entries stand between single quotes for the shell, so they must not contain one
    // themselves. ZANO_SETTINGS is set for the command alone, and the pipeline's exit status is
    // the command's, not that of printf.
    const std::string cmd = "printf '%s\\n%s\\n' '" + first + "' '" + second + "' | ZANO_SETTINGS=" + path + " " +
                            ZANO_BINARY_DIR "/programs/codes/zano-passwd >/dev/null 2>&1";
    return WEXITSTATUS(std::system(cmd.c_str()));
  }
  std::string dir, path;
};

// password_refusal gives the reason, or an empty string when the password is accepted. The limit
// is ten characters after trailing blanks are dropped: ten letters and three blanks pass, eleven
// letters do not, and four blanks count as empty.
TEST(PasswordRules, RefusesEmptyAndLong) {
  EXPECT_FALSE(password_refusal("").empty());
  EXPECT_FALSE(password_refusal("    ").empty());
  EXPECT_FALSE(password_refusal("ABCDEFGHIJK").empty());
  EXPECT_TRUE(password_refusal("ABCDEFGHIJ").empty());
  EXPECT_TRUE(password_refusal("ABCDEFGHIJ   ").empty());  // trailing blanks do not count
  EXPECT_EQ(password_as_checked("KWIP  "), "KWIP");
  EXPECT_EQ(password_as_checked(" KWIP"), " KWIP");
}

TEST_F(PasswdTest, ReplacesOnlyTheHashLine) {
  {
    std::ofstream out(path);
    out << "# practice settings\ninstall_dir = /opt/zano\naccess_password_hash = $y$old$hash\nspool_dir = SP\n";
  }
  // Set explicitly so that the check at the end notices a rewrite that gives the file other
  // permissions.
  chmod(path.c_str(), 0640);
  const std::string hash = access_password_hash_of("Ped1atr");
  std::string why;
  ASSERT_EQ(write_password_hash(path, hash, &why), 0) << why;
  // The comment, the other settings and their order must come back byte for byte.
  EXPECT_EQ(read(path), "# practice settings\ninstall_dir = /opt/zano\naccess_password_hash = " + hash +
                            "\nspool_dir = SP\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PasswdTest, CommandSetsAHashTheProgramsAccept) {
  // The second entry differs by trailing blanks alone and still counts as the same. No settings
  // file exists yet, so the command has to create it.
  ASSERT_EQ(command("Ped1atr", "Ped1atr  "), 0);
  const std::string text = read(path);
  EXPECT_EQ(text.find("Ped1atr"), std::string::npos) << "clear text in the settings file";
  Settings s = default_settings();
  std::vector<std::string> problems;
  ASSERT_TRUE(load_settings_file(path, &s, &problems));
  EXPECT_TRUE(problems.empty());
  // Installed settings are shared by the whole process and this fixture does not reset them, so
  // they are put back at the end.
  const Settings before = settings();
  install_settings(s);
  EXPECT_TRUE(access_password_matches("Ped1atr"));
  EXPECT_TRUE(access_password_matches("Ped1atr   "));
  EXPECT_FALSE(access_password_matches("KWIP"));
  install_settings(before);
}

TEST_F(PasswdTest, CommandRefusesElevenCharactersAndDifferingEntries) {
  {
    std::ofstream out(path);
    out << "spool_dir = SP\n";
  }
  EXPECT_NE(command("ABCDEFGHIJK", "ABCDEFGHIJK"), 0);
  EXPECT_NE(command("", ""), 0);
  EXPECT_NE(command("KWIP1", "KWIP2"), 0);
  // None of the three refused commands may have touched the file.
  EXPECT_EQ(read(path), "spool_dir = SP\n");
}

}  // namespace
}  // namespace zano::cstm
