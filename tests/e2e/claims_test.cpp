// The claims program ZANOSUR through a real terminal (tmux), on the demo
// data: the provider number set, a claim made without an encounter and
// printed to disk, then the batch print and the store back of INSFRM.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"

#ifdef ZANO_ZANOSUR
#include "claims/claim_files.h"
#include "claims/claim_print.h"
#include "common/declarations.h"
#include "common/memory_files.h"
#include "common/record.h"
#include "runtime/paths.h"
#include "runtime/records.h"
#endif

namespace zano::e2e {
namespace {

#ifdef ZANO_ZANOSUR

namespace fs = std::filesystem;

// Two walks through the claims program's menus, judged both by the text on the screen and by the
// files left on disk. The fixture seeds the data, writes the settings file and starts the program,
// so a test body begins at the main menu. One test makes a claim, prints it to disk and keeps
// those bytes as the reference for the printer output and the copy stored back. The other visits
// the encounter forms, checks that nothing was printed and leaves through the closing screen. Keys
// count on the menu position that earlier keys left, so steps cannot be reordered freely.
std::string slurp(const fs::path& p) {
  // Binary mode keeps CR LF and form feeds as they are; a file that cannot be opened reads as an
  // empty string.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// GoogleTest builds a new fixture object for each test, so SetUp seeds the data and starts the
// program again every time.
class ClaimsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running.
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + session.data_dir() + "'";
    ASSERT_EQ(std::system(seed.c_str()), 0);
    conf = session.data_dir() + "/../zano.conf";
    printer = session.data_dir() + "/../printer.out";
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the program starts.
    std::ofstream(conf) << "printer_file = " << printer << "\n";
    ASSERT_TRUE(session.start({ZANO_ZANOSUR}, {"ZANO_SETTINGS=" + conf})) << session.error() << "\n"
                                                                         << session.dump();
  }
  // Looks at one snapshot, row by row: text that runs over two rows is not found, and nothing here
  // retries.
  bool shows(const std::string& text) {
    for (const std::string& r : session.screen())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  // The claim's record read back, printed by the formatter as the program did.
  std::string formatted(int32_t enc, const claims::ClaimSettings& st) {
    // The checks below are EXPECT because ASSERT needs a function returning void.
    const std::string dir = session.data_dir();
    DataFile service, master;
    EXPECT_EQ(service.open(dir + "/SERVICE.DAT"), 0);
    EXPECT_EQ(master.open(dir + "/MASTER.DAT"), 0);
    RecordView s(kServiceFile, service.data());
    s.set_long("SER:ID_NO", 0);
    s.set_long("SER:ENC_NO", enc);
    // The lookup must come before the patient number is read: SER:ID_NO was set to 0 above, and
    // the master lookup needs the one from the claim's record.
    EXPECT_EQ(service.get_by_key(key_number("SER:ENC_KEY")), 0);
    RecordView m(kMasterFile, master.data());
    m.set_long("MAS:ID_NO", s.get_long("SER:ID_NO"));
    EXPECT_EQ(master.get_by_key(key_number("MAS:ID_KEY")), 0);
    UserConfigRecord cfg;
    std::string mem = slurp(dir + "/MEMFILE.DTA");
    // Takes at most kUserConfigShortLength bytes, and fewer when the file is shorter, so the copy
    // never reads past the end of mem.
    cfg.assign(reinterpret_cast<const uint8_t*>(mem.data()), std::min(mem.size(), kUserConfigShortLength));
    return claims::claim_stream(s, m, cfg, st);
  }
  Session session;
  // Paths set in SetUp, which creates the settings file but not the printer file.
  std::string conf, printer;
};

// Key steps are ASSERT, since after a failed one the later keys would land on the wrong screen;
// screen texts are EXPECT, so one wrong text does not hide the rest.
TEST_F(ClaimsTest, ClaimWithoutAnEncounterPrintedToDiskThenBatchPrintedAndStoredBack) {
  EXPECT_TRUE(shows("ZANOSUR  Main Menu")) << session.dump();
  // Esc never leaves the main menu.
  ASSERT_TRUE(session.type("{Esc}")) << session.error();
  EXPECT_TRUE(shows("ZANOSUR  Main Menu")) << session.dump();
  // Insurance Billing, Set Provider Number: F9 picks the first plan.
  ASSERT_TRUE(session.type("{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("INSURANCE MENU: Press")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}{F9}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Ins. Plan  Provider No. I/G")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("BP-4471")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  // Process Insurance Form: DAVIS from the patient list, then Ins.
  ASSERT_TRUE(session.type("{Down}{Down}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Press Enter to Select Patient")) << session.dump();
  ASSERT_TRUE(session.type("DAVIS{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("INSURANCE BILLING: HCFA 1500")) << session.dump();
  EXPECT_TRUE(shows("000008")) << session.dump();
  ASSERT_TRUE(session.type("{Ins}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("You are about to create a combined Encounter\\Insurance")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}01/20/26{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Clm_Type")) << session.dump();
  // The run of {Enter} follows the order of the form's fields; a field added or removed shifts
  // every value typed after it.
  ASSERT_TRUE(session.type("HMO{Enter}DRC{Enter}HPLAN{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                           "ECZEMA{Enter}692.9{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                           "012026{Enter}{Enter}11{Enter}{Enter}99213{Enter}{Enter}55{Enter}692.9{Enter}"))
      << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("55.00")) << session.dump();
  ASSERT_TRUE(session.type("{F10}{Enter}{Enter}")) << session.error() << "\n" << session.dump();
  // Back on the list: the new claim 9 with its HCFA data.
  EXPECT_TRUE(shows("000009")) << session.dump();
  EXPECT_TRUE(shows("yes")) << session.dump();
  // F5 on it: DISK, then print.
  ASSERT_TRUE(session.type("{F5}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Select Output Device:")) << session.dump();
  ASSERT_TRUE(session.type("{Right}{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("INSFRM\\000009DA.INS")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  const fs::path insfrm = fs::path(session.data_dir()) / "INSFRM";
  const fs::path claim = insfrm / "000009DA.INS";
  ASSERT_TRUE(fs::exists(claim)) << session.dump();
  // The formatter gets its settings by hand, so they must match the plan picked on the screen:
  // number BP-4471, group rather than individual.
  claims::ClaimSettings st;
  st.prov_number = "BP-4471";
  st.prov_indvsgrp = "Grp";
  const std::string bytes = slurp(claim);
  EXPECT_EQ(bytes, formatted(9, st));
  // The comparison above would also hold if both sides left the number out; this one would not.
  EXPECT_NE(bytes.find("BP-4471"), std::string::npos);

  // Out of the list to the insurance menu: Batch Print, then Store Back.
  ASSERT_TRUE(session.type("{Ctrl-Esc}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("Batch Print Insurance Forms")) << session.dump();
  // The programs run by name read their key themselves (they keep no trace).
  ASSERT_TRUE(session.send("{Down}{Enter}"));
  ASSERT_TRUE(session.wait_for_text("Printed 1 file of 1 from INSFRM:")) << session.dump();
  ASSERT_TRUE(session.send("x", false));
  ASSERT_TRUE(session.wait_idle()) << session.error() << "\n" << session.dump();
  // Equality, not a search: the earlier print went to disk, so the printer file holds this one
  // claim and nothing else.
  EXPECT_EQ(slurp(printer), bytes);
  ASSERT_TRUE(session.send("{Down}{Enter}"));
  ASSERT_TRUE(session.wait_for_text("Stored 1 file of 1 in INSFRM\\")) << session.dump();
  ASSERT_TRUE(session.send("x", false));
  ASSERT_TRUE(session.wait_idle()) << session.error() << "\n" << session.dump();
  // Storing back moves the claim: it must be gone from INSFRM itself and turn up one folder below.
  EXPECT_FALSE(fs::exists(claim));
  // The subfolder's name is not assumed; each folder directly under INSFRM is tried.
  bool stored = false;
  for (const auto& e : fs::directory_iterator(insfrm))
    if (e.is_directory() && fs::exists(e.path() / "000009DA.INS")) stored = slurp(e.path() / "000009DA.INS") == bytes;
  EXPECT_TRUE(stored);
  EXPECT_TRUE(shows("INSURANCE MENU: Press")) << session.dump();
}

TEST_F(ClaimsTest, EncounterFormsOfTheClaimsProgramThenExitThroughTheClosingScreen) {
  // Encounter Forms: this program's patient table, then ANDERSON's list.
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("INSURANCE")) << session.dump();
  EXPECT_TRUE(shows("MODULE")) << session.dump();
  // A missing text proves something only once the screen is drawn, which the two checks above
  // show.
  EXPECT_FALSE(shows("<F7> Inactive List")) << session.dump();
  ASSERT_TRUE(session.type("{Enter}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("ENCOUNTER FORMS")) << session.dump();
  EXPECT_TRUE(shows("<Ins> New Form")) << session.dump();
  EXPECT_FALSE(shows("<F5> Print Form")) << session.dump();
  EXPECT_TRUE(shows("65.00")) << session.dump();
  // F5 prints nothing here; Esc back to the patients, Esc to the menu.
  ASSERT_TRUE(session.type("{F5}{Esc}{Esc}")) << session.error() << "\n" << session.dump();
  EXPECT_TRUE(shows("ZANOSUR  Main Menu")) << session.dump();
  // SetUp only names this file in the settings, so its absence means that F5 sent nothing to the
  // printer.
  EXPECT_FALSE(fs::exists(printer));
  // The result is not checked, as this choice ends the program; the loop and wait_end below judge
  // the exit.
  session.type("{Down}{Down}{Enter}", 300);
  bool closing = false;
  // Polls for the closing screen, up to 100 looks with 30 ms between them, about 3 seconds plus
  // the time of the looks, and stops early once the session has ended.
  for (int i = 0; i < 100 && !closing && !session.ended(); ++i) {
    closing = shows("HAVE A NICE DAY !!");
    if (!closing) ::usleep(30000);
  }
  EXPECT_TRUE(closing) << session.dump();
  EXPECT_TRUE(session.wait_end(15000)) << session.dump();
}

#endif

}  // namespace
}  // namespace zano::e2e
