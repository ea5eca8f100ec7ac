/*
 * Runs the batch tools against fake commands and checks which command lines they issue, in what
 * order, and what they show. Each test prepares a Rig: files that the script will look for, keys
 * for the menus, return codes for chosen commands, and console keys for the pauses. Menu keys come
 * from the runner and pauses from the console, so the two queues are filled separately. Commands
 * such as copy, del and type do nothing here beyond being recorded, while md, rd and cd act on the
 * scratch folder.
 */
#include "batch/tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "batch/engine.h"
#include "fakes.h"
#include "runtime/paths.h"

namespace zano::batch::test {
namespace {

namespace fs = std::filesystem;

struct Rig {
  fs::path dir;
  FakeConsole console;
  FakeOutput out{console};
  std::unique_ptr<FakeRunner> runner;
  std::unique_ptr<Engine> engine;
  Rig() {
    static int n = 0;
    dir = fs::temp_directory_path() / ("batch-tools-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(dir);
    // The data folder is set for the process, not for one engine, so a test with two Rigs finishes
    // with the first before it makes the second.
    set_data_dir(dir.string());
    // Starts outside the scratch folder, so that a script working on the data folder has to go
    // there itself. Tests of the claim file tools, which stay where they are, call change_dir.
    runner = std::make_unique<FakeRunner>("/");
    engine = std::make_unique<Engine>(console, out, *runner);
  }
  ~Rig() { fs::remove_all(dir); }
  void file(const std::string& name) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name) << "x";
  }
  void run(const Script& s) { engine->run(s); }
  // Needs the whole command line, and leaves the key reads out.
  bool has(const std::string& command) const {
    auto w = runner->work();
    return std::find(w.begin(), w.end(), command) != w.end();
  }
  // On the screen now or at some key wait.
  bool shows(const std::string& text) const {
    // Looks at both places because a later clear may have wiped the text, and because text after
    // the last wait is in no saved screen.
    if (console.text().find(text) != std::string::npos) return true;
    for (const auto& s : console.at_waits)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(Tools, ScriptsAreWhole) {
  EXPECT_EQ(all_scripts().size(), 13u);
  for (const Script* s : all_scripts()) {
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(script_problems(*s).empty()) << s->name << ": " << script_problems(*s).front();
    EXPECT_EQ(find_script(s->name), s);
    // These two work in the current folder; the other scripts must begin by moving to the data
    // folder.
    bool here = s->name == "claimeof" || s->name == "batchtool20";
    EXPECT_EQ(s->statements.front().op == Op::kToDataDir, !here) << s->name;
  }
}

// Lists the run statements as they stand in the script, without running it, so commands on failure
// branches are included.
std::vector<std::string> commands_of(const Script& s) {
  std::vector<std::string> c;
  for (const auto& st : s.statements)
    if (st.op == Op::kRun) c.push_back(st.text);
  return c;
}

TEST(Tools, ClaimFileToolsCommandsAndTexts) {
  auto eof = commands_of(claimeof());
  // The first seven are the normal path; the commands for clearing up after a failed step come
  // later in the script.
  std::vector<std::string> first(eof.begin(), eof.begin() + 7);
  EXPECT_EQ(first, (std::vector<std::string>{"md holdmcd", "copy mcaid.asc holdmcd /a/v", "cd holdmcd",
                                              "copy mcaid.asc ../v", "del mcaid.asc", "cd ..",
                                              "rd holdmcd"}));
  auto mcr = commands_of(batchtool20());
  // The same lengths as claimeof's seven commands above, for example 10 for "md holdmcd" and 27
  // for the first copy.
  size_t lengths[] = {10, 27, 10, 19, 13, 5, 10};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(mcr[i].size(), lengths[i]) << mcr[i];
}

TEST(Tools, ClaimeofWithAndWithoutTheFile) {
  {
    Rig r;
    r.runner->change_dir(r.dir.string());
    r.console.keys = {' '};
    r.run(claimeof());
    EXPECT_TRUE(r.runner->commands.empty());
    EXPECT_TRUE(r.shows("No Medicaid claim file can be found . . ."));
    EXPECT_TRUE(r.shows("Press any key to continue . . ."));
  }
  {
    Rig r;
    r.file("mcaid.asc");
    r.runner->change_dir(r.dir.string());
    r.console.keys = {' '};
    r.run(claimeof());
    // All seven steps ran. The folder is gone because md and rd are carried out for real; the two
    // copies are merely recorded.
    EXPECT_EQ(r.runner->commands.size(), 7u);
    EXPECT_TRUE(r.shows("End-of-file marker has been added . . ."));
    EXPECT_FALSE(fs::exists(r.dir / "holdmcd"));
  }
}

// Fails one step at a time and checks what still follows. After a failed first copy the partial
// copy and the folder are removed. After a failed copy back, the script just leaves the folder, so
// the held copy stays.
TEST(Tools, ClaimeofStopsAtTheFirstFailedStep) {
  struct Case {
    const char* fails;
    std::vector<std::string> then;  // commands after the failed one
  } cases[] = {
      {"md holdmcd", {}},
      {"copy mcaid.asc holdmcd /a/v", {"del holdmcd\\mcaid.asc", "rd holdmcd"}},
      {"copy mcaid.asc ../v", {"cd .."}},
      {"rd holdmcd", {}},
  };
  for (const auto& c : cases) {
    Rig r;
    r.file("mcaid.asc");
    r.runner->change_dir(r.dir.string());
    // A coded answer takes the place of the command, so a failing md makes no folder and a failing
    // rd removes none.
    r.runner->codes[c.fails] = 1;
    r.console.keys = {' '};
    r.run(claimeof());
    auto& cmds = r.runner->commands;
    auto at = std::find(cmds.begin(), cmds.end(), c.fails);
    ASSERT_NE(at, cmds.end()) << c.fails;
    // Compares the whole remainder, so an extra command after the failure is caught as well as an
    // absent one.
    EXPECT_EQ(std::vector<std::string>(at + 1, cmds.end()), c.then) << c.fails;
    EXPECT_FALSE(r.shows("End-of-file marker has been added")) << c.fails;
    EXPECT_TRUE(r.shows("Press any key to continue . . .")) << c.fails;
  }
}

TEST(Tools, Batchtool08KeysPerScreen) {
  Rig r;
  // A: F2 -> B; B: F4 (not offered) read again, F5 job 1 -> B; F7 -> A;
  // A: F3 -> C; C: F2 (not offered) read again, F8 job 3 -> A; A: F4 end.
  r.runner->keys = {kF2, kF4, kF5, kF7, kF3, kF2, kF8, kF4};
  // One pause after each of the two jobs.
  r.console.keys = {' ', ' '};
  r.run(batchtool08());
  EXPECT_EQ(r.runner->work(), (std::vector<std::string>{"zanobackup --all BACKUP --no-key",
                                                        "zanorestore --newest --no-key"}));
  // Eight key reads and two jobs.
  EXPECT_EQ(r.runner->commands.size(), 10u);
  EXPECT_TRUE(r.runner->keys.empty());
}

TEST(Tools, Batchtool08ReportsTheJobsCodes) {
  struct Case {
    int code;
    const char* shows;  // "" for code 1: the job has said it found nothing
  } cases[] = {{0, "The back-up is in the drive A folder."}, {1, ""}, {2, "in use at another station"},
               {3, "The back-up was interrupted."}, {7, "The back-up failed"}};
  const char* all[] = {"The back-up is in the drive A folder.", "in use at another station",
                       "The back-up was interrupted.", "The back-up failed"};
  for (const auto& c : cases) {
    Rig r;
    // F2 opens the second screen, F6 runs the job, F7 goes back and F4 ends.
    r.runner->keys = {kF2, kF6, kF7, kF4};
    r.runner->codes["zanobackup --all A --no-key"] = c.code;
    r.console.keys = {' '};
    r.run(batchtool08());
    EXPECT_EQ(r.runner->work(), std::vector<std::string>{"zanobackup --all A --no-key"});
    // Each text must appear for its own code and for no other. With code 1 none of them may
    // appear, and code 7 gets the general failure text.
    for (const char* t : all) EXPECT_EQ(r.shows(t), std::string(t) == c.shows) << c.code << " " << t;
    EXPECT_TRUE(r.shows("Press any key to continue . . ."));
  }
}

TEST(Tools, Batchtool12NeitherOrOnlySecondFile) {
  {
    Rig r;
    // The file makes LEDGER exist, so the cd works, but matches neither pattern.
    r.file("LEDGER/keep.txt");
    r.runner->keys = {kF2};
    r.console.keys = {' '};
    r.run(batchtool12());
    EXPECT_EQ(r.runner->work(), (std::vector<std::string>{"cd LEDGER", "cd.."}));
    EXPECT_TRUE(r.shows("no statements or letters"));
  }
  {
    Rig r;
    // One letter and no statement: a single match is enough for both type commands to be issued.
    r.file("LEDGER/C1_1234.CLT");
    r.runner->keys = {kF2};
    r.console.keys = {' '};
    r.run(batchtool12());
    EXPECT_EQ(r.runner->work(), (std::vector<std::string>{"cd LEDGER", "type *.STM", "type *.CLT", "cd.."}));
    // The fake type writes nothing, so this checks that the redirection to the printer was opened,
    // not what was printed.
    EXPECT_TRUE(r.out.files.count("PRN"));
    EXPECT_TRUE(r.shows("have gone to the printer"));
  }
}

TEST(Tools, Batchtool16IgnoresF2AndF3) {
  Rig r;
  r.file("LEDGER/1234SMI.STM");
  r.runner->keys = {kF2, kF3, kF4};
  r.console.keys = {' '};
  r.run(batchtool16());
  EXPECT_EQ(r.runner->work(), (std::vector<std::string>{"cd LEDGER", "del *.STM", "del *.CLT", "cd.."}));
  // Three key reads and four commands; F2 and F3 caused none.
  EXPECT_EQ(r.runner->commands.size(), 7u);
  EXPECT_EQ(r.console.screen, 0x07);  // cleared in light grey on black at the end
}

TEST(Tools, Batchtool14RunsItsClosingCommandsWhateverTheCode) {
  Rig r;
  r.runner->keys = {kF2};
  r.runner->codes["zanobackup --all --with BACKUP\\STAGE A --no-key"] = 7;
  bool reported = false;
  // Looks at the screen just as the first clearing-up command runs, which proves that the failure
  // was reported before the staged files were deleted. A check after the script could not show
  // that order.
  r.runner->hooks["del BACKUP\\STAGE\\*.STM"] = [&] { reported = r.shows("The back-up failed"); };
  r.console.keys = {' '};
  r.run(batchtool14());
  auto w = r.runner->work();
  // Stops the test here if the count is wrong, since the lines below index up to 10.
  ASSERT_EQ(w.size(), 11u);
  EXPECT_EQ(w[5], "zanobackup --all --with BACKUP\\STAGE A --no-key");
  EXPECT_EQ(w[10], "del BACKUP\\STAGE\\*.*");
  EXPECT_TRUE(reported);
}

TEST(Tools, Batchtool15DeletesOnlyAfterTheCopy) {
  // The delete must depend on the copy: with code 1 the files stay, as they have no copy in
  // BACKUP. The script returns to the upper folder either way.
  for (int code : {0, 1}) {
    Rig r;
    r.file("INSFRM/000123SM.INS");
    r.runner->keys = {kF4};
    r.runner->codes["copy *.INS ..\\BACKUP /v"] = code;
    r.console.keys = {' '};
    r.run(batchtool15());
    EXPECT_EQ(r.has("del *.INS"), code == 0);
    EXPECT_TRUE(r.has("cd.."));
  }
}

TEST(Tools, Batchtool10PairsAndRefusedKeys) {
  Rig r;
  r.runner->keys = {kF1, kF2, kF1, kF2, kF5, kF10};
  r.runner->codes["copy /b FINANCE\\*.ACT PRN"] = 1;  // the printer refused: nothing deleted
  r.run(batchtool10());
  EXPECT_EQ(r.runner->work(), (std::vector<std::string>{"copy /b BKLDGR\\*.LGR PRN",
                                                        "copy /b FINANCE\\*.ACT PRN"}));
  // F3 is queued in this run and not in the first, and here the ledgers are copied to BACKUP
  // before they are deleted.
  Rig ok;
  ok.runner->keys = {kF2, kF3, kF10};
  ok.run(batchtool10());
  EXPECT_EQ(ok.runner->work(), (std::vector<std::string>{"copy /b BKLDGR\\*.LGR PRN",
                                                         "copy BKLDGR\\*.LGR BACKUP /v", "del BKLDGR\\*.LGR"}));
}

TEST(Tools, Batchtool11PreparesThenPrints) {
  // With a key file for each of the eleven data files there is nothing to prepare, so F9 ends the
  // script with cls as its one command.
  Rig all;
  for (const char* f : {"CODEFILE", "DXCODE", "CLMTYPE", "CITY", "ZIPCODE", "DOCTOR", "HTYPE", "PROVIDER",
                        "DXCAT", "CPTCAT", "PRTCODE"})
    all.file(std::string(f) + ".K01");
  all.runner->keys = {kF9};
  all.run(batchtool11());
  EXPECT_EQ(all.runner->work(), std::vector<std::string>{"cls"});

  // No key files exist here, so all eleven data files are compacted before F1 prints the seven
  // lists.
  Rig some;
  some.runner->keys = {kF1, kF9};
  some.run(batchtool11());
  auto w = some.runner->work();
  EXPECT_EQ(w.front(), "compact --input=CODEFILE.DAT");
  EXPECT_EQ(std::count_if(w.begin(), w.end(), [](auto& c) { return c.rfind("compact", 0) == 0; }), 11);
  EXPECT_EQ(std::count_if(w.begin(), w.end(), [](auto& c) { return c.rfind("codelist", 0) == 0; }), 7);
  EXPECT_EQ(w.back(), "codelist providers");
}

TEST(Tools, Batchtool18WithoutItsFileNeverReadsAKey) {
  Rig r;
  r.console.keys = {' '};
  r.run(batchtool18());
  // No keys are queued for the runner, and an attempted key read would also have been recorded
  // here.
  EXPECT_TRUE(r.runner->commands.empty());
  EXPECT_TRUE(r.shows("No claim file was found."));
  Rig p;
  // One of the two claim files is enough to reach the menu, and F4 then issues both deletes.
  p.file("mcare.asc");
  p.runner->keys = {kF4};
  p.run(batchtool18());
  EXPECT_EQ(p.runner->work(), (std::vector<std::string>{"del mcaid.asc", "del mcare.asc"}));
}

TEST(Tools, Batchtool17ShowsOnlyThePromptForCode1) {
  for (int code : {0, 1, 2, 4}) {
    Rig r;
    r.runner->codes["compactall"] = code;
    // The first key answers the notice and the second the report.
    r.console.keys = {' ', ' '};
    r.run(batchtool17());
    EXPECT_EQ(r.runner->work(), std::vector<std::string>{"compactall"});
    EXPECT_EQ(r.shows("has been compacted"), code == 0);
    EXPECT_EQ(r.shows("in use at another station"), code == 2);
    EXPECT_EQ(r.shows("could not be compacted"), code == 4);
    // The notice, then the report.
    ASSERT_EQ(r.console.at_waits.size(), 2u);
    EXPECT_NE(r.console.at_waits[0].find("must leave the programs"), std::string::npos);
    EXPECT_NE(r.console.at_waits[1].find("Press any key to continue . . ."), std::string::npos);
  }
}

TEST(Tools, Batchtool09RunsItsCommandsWhateverTheyReturn) {
  Rig r;
  // The coded failures must not end the script: the folders may already be there, and the
  // remaining md commands still have to run.
  r.runner->codes["md BACKUP"] = 1;
  r.runner->codes["md LEDGER"] = 1;
  r.console.keys = {' ', ' ', ' '};
  r.run(batchtool09());
  EXPECT_EQ(r.runner->work(), (std::vector<std::string>{"cd", "md BACKUP", "md BACKUP\\STAGE", "md LEDGER",
                                                        "md INSFRM", "md FINANCE", "md BKLDGR"}));
  // Matches the three keys queued above, so no wait found the queue empty.
  EXPECT_EQ(r.console.key_waits, 3);
}

}  // namespace
}  // namespace zano::batch::test
