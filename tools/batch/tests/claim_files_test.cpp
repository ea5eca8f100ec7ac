// The claim-file tools with the real command interpreter on a scratch folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "batch/engine.h"
#include "batch/tools.h"
#include "fakes.h"

namespace zano::batch::test {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder of its own: the process id and the counter keep two tests, or two
// processes, from sharing one. The console is declared first because out and runner are handed it
// while the struct is being built.
struct Real {
  fs::path dir;
  FakeConsole console;
  FakeOutput out{console};
  SystemCommandRunner runner{&console, nullptr};
  Real() {
    static int n = 0;
    dir = fs::temp_directory_path() / ("batch-claims-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(dir);
    EXPECT_TRUE(runner.change_dir(dir.string()));
  }
  ~Real() { fs::remove_all(dir); }
  void write(const char* name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Searches the screens saved at the key waits, so a text is found once a wait has followed it;
  // what is drawn after the last wait is not searched.
  bool shown(const std::string& text) {
    for (const auto& s : console.at_waits)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  void run(const Script& s) {
    // One key answers the closing pause. A further wait would find the queue empty and read as a
    // terminal that has gone.
    console.keys = {' '};
    Engine e(console, out, runner);
    e.run(s);
  }
};

TEST(ClaimFiles, ClaimeofAddsTheMarkerAndLeavesNoHoldingFolder) {
  Real r;
  r.write("mcaid.asc", "CLAIM 1\r\nCLAIM 2\r\n");
  r.run(claimeof());
  // The marker is one byte, 1A hex, after the last line end: the 18 bytes written above become 19.
  EXPECT_EQ(r.read(r.dir / "mcaid.asc"), "CLAIM 1\r\nCLAIM 2\r\n\x1A");
  EXPECT_FALSE(fs::exists(r.dir / "holdmcd"));
  EXPECT_TRUE(r.shown("End-of-file marker has been added . . ."));
}

TEST(ClaimFiles, ClaimeofWithHoldmcdAFileKeepsTheOriginal) {
  Real r;
  r.write("mcaid.asc", "CLAIM\r\n");
  // A plain file under the folder's name makes the md step fail, and that step comes before the
  // claim file is copied or deleted.
  r.write("holdmcd", "not a folder");
  r.run(claimeof());
  EXPECT_EQ(r.read(r.dir / "mcaid.asc"), "CLAIM\r\n");
  EXPECT_EQ(r.read(r.dir / "holdmcd"), "not a folder");
  EXPECT_TRUE(r.shown("could not be made"));
  EXPECT_FALSE(r.shown("End-of-file marker has been added"));
}

TEST(ClaimFiles, ClaimeofWithoutTheFileMakesNothing) {
  Real r;
  r.run(claimeof());
  EXPECT_TRUE(fs::is_empty(r.dir));
  EXPECT_TRUE(r.shown("No Medicaid claim file can be found . . ."));
}

TEST(ClaimFiles, Batchtool20MarksTheMedicareFile) {
  Real r;
  r.write("mcare.asc", "MCR\r\n");
  r.run(batchtool20());
  EXPECT_EQ(r.read(r.dir / "mcare.asc"), "MCR\r\n\x1A");
  EXPECT_FALSE(fs::exists(r.dir / "holdmcr"));
  EXPECT_TRUE(r.shown("The Medicare claim file is marked . . ."));
}

}  // namespace
}  // namespace zano::batch::test
