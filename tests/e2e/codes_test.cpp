// The customization program ZANOCSTM through a real terminal (tmux): tables
// kept through its screens reach the accounts program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "harness.h"

namespace zano::e2e {
namespace {

#if defined(ZANO_ZANOCSTM) && defined(ZANO_ZANOTOTS)

bool shows(Session& s, const std::string& text) {
  for (const std::string& r : s.screen())
    if (r.find(text) != std::string::npos) return true;
  return false;
}

class CodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string seed = std::string("'") + ZANO_DEMO_DATA + "' '" + cstm.data_dir() + "'";
    ASSERT_EQ(std::system(seed.c_str()), 0);
  }
  Session cstm;
};

TEST_F(CodesTest, DoctorClaimTypeAndCodeAddedHereShowInTheAccountsProgram) {
  ASSERT_TRUE(cstm.start({ZANO_ZANOCSTM})) << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "ZANOTOTS: Customization Menu")) << cstm.dump();
  // Esc keeps the menu.
  ASSERT_TRUE(cstm.type("{Esc}")) << cstm.error();
  EXPECT_TRUE(shows(cstm, "Update Doctor List")) << cstm.dump();
  // Item 8, the doctors: Ins, order 4, DRZ.
  ASSERT_TRUE(cstm.type("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}")) << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "Doctor List")) << cstm.dump();
  EXPECT_TRUE(shows(cstm, "DRC")) << cstm.dump();
  ASSERT_TRUE(cstm.type("{Ins}")) << cstm.error();
  EXPECT_TRUE(shows(cstm, "Update Doctor List")) << cstm.dump();
  EXPECT_TRUE(shows(cstm, "Record will be Added")) << cstm.dump();
  ASSERT_TRUE(cstm.type("4{Enter}DRZ{Enter}{Enter}")) << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "DRZ")) << cstm.dump();
  // Item 1, the claim types: order 6, CASH.
  ASSERT_TRUE(cstm.type("{Esc}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Enter}{Ins}6{Enter}CASH{Enter}{Enter}"))
      << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "Account\\Claim Types")) << cstm.dump();
  EXPECT_TRUE(shows(cstm, "CASH")) << cstm.dump();
  // Item 4, the CPT codes: an HCFA-style code of the OFFICE class, the class
  // picked with F5 from the CPT categories (none yet: the typed one stays).
  ASSERT_TRUE(cstm.type("{Esc}{Down}{Down}{Down}{Enter}")) << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "CPTCode Mod")) << cstm.dump();
  ASSERT_TRUE(cstm.type("{Ins}OFFICE{Enter}99214{Enter}{Enter}EST PT MOD{Enter}75{Enter}{Enter}"))
      << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "EST PT MOD")) << cstm.dump();
  EXPECT_TRUE(shows(cstm, "75.00")) << cstm.dump();
  // Esc back to the menu, Ctrl-Esc ends the program.
  ASSERT_TRUE(cstm.type("{Esc}")) << cstm.error();
  cstm.type("{Ctrl-Esc}", 300);
  ASSERT_TRUE(cstm.wait_end(15000)) << cstm.dump();

  // The accounts program on the same files: an encounter of ANDERSON.
  Session tots;
  tots.use_data_dir(cstm.data_dir());
  ASSERT_TRUE(tots.start({ZANO_ZANOTOTS})) << tots.error() << "\n" << tots.dump();
  ASSERT_TRUE(tots.type("{Enter}{Down}{Enter}{Enter}{Enter}{Ins}1/02/26{Enter}{Enter}"))
      << tots.error() << "\n" << tots.dump();
  EXPECT_TRUE(shows(tots, "Patient Encounter Form:")) << tots.dump();
  // F5 on the claim type: CASH is the sixth; picked.
  ASSERT_TRUE(tots.type("{F5}")) << tots.error();
  EXPECT_TRUE(shows(tots, "CASH")) << tots.dump();
  ASSERT_TRUE(tots.type("{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}")) << tots.error() << "\n" << tots.dump();
  // F6 on the doctor: DRZ is the fourth; picked.
  ASSERT_TRUE(tots.type("{F6}")) << tots.error();
  EXPECT_TRUE(shows(tots, "DRZ")) << tots.dump();
  ASSERT_TRUE(tots.type("{Down}{Down}{Down}{Enter}{Enter}")) << tots.error() << "\n" << tots.dump();
  // The diagnoses, the date of service, then F10 on the first code: 99214
  // comes after IMMUN, LAB and the two other OFFICE codes.
  ASSERT_TRUE(tots.type("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}010226{Enter}{F10}"))
      << tots.error() << "\n" << tots.dump();
  EXPECT_TRUE(shows(tots, "99214")) << tots.dump();
  ASSERT_TRUE(tots.type("{Down}{Down}{Down}{Down}{Enter}")) << tots.error() << "\n" << tots.dump();
  EXPECT_TRUE(shows(tots, "Record will be Added")) << tots.dump();
  EXPECT_TRUE(shows(tots, "EST PT MOD")) << tots.dump();
  EXPECT_TRUE(shows(tots, "75.00")) << tots.dump();
  EXPECT_TRUE(shows(tots, "CASH")) << tots.dump();
  EXPECT_TRUE(shows(tots, "DRZ")) << tots.dump();
}

TEST_F(CodesTest, PasswordShowsAMaskAndOpensTheConfiguration) {
  ASSERT_TRUE(cstm.start({ZANO_ZANOCSTM})) << cstm.error() << "\n" << cstm.dump();
  ASSERT_TRUE(cstm.type("{F2}kwip")) << cstm.error();
  EXPECT_NE(cstm.row(14).find("****"), std::string::npos) << cstm.dump();
  EXPECT_FALSE(shows(cstm, "kwip")) << cstm.dump();
  ASSERT_TRUE(cstm.type("{Enter}")) << cstm.error();
  EXPECT_TRUE(shows(cstm, "Enter Correct Password or Press Esc!")) << cstm.dump();
  ASSERT_TRUE(cstm.type("KWIP{Enter}")) << cstm.error();
  EXPECT_TRUE(shows(cstm, "User Configuration Form")) << cstm.dump();
  ASSERT_TRUE(cstm.type("SUNNY KIDS{Enter}{Ctrl-Enter}")) << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "ZANOTOTS: Customization Menu")) << cstm.dump();
  struct stat st {};
  ASSERT_EQ(stat((cstm.data_dir() + "/MEMFILE.DTA").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 310);
}

TEST_F(CodesTest, PrinterAddedSelectedAndItsFormfeedSent) {
  // Print jobs go to a file of the data directory.
  const std::string conf = cstm.data_dir() + "/zano.conf";
  FILE* f = std::fopen(conf.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "printer_file = %s/printer.out\n", cstm.data_dir().c_str());
  std::fclose(f);
  ASSERT_TRUE(cstm.start({ZANO_ZANOCSTM}, {"ZANO_SETTINGS=" + conf})) << cstm.error() << "\n" << cstm.dump();
  ASSERT_TRUE(cstm.type("{F3}")) << cstm.error();
  EXPECT_TRUE(shows(cstm, "Printer Menu")) << cstm.dump();
  EXPECT_TRUE(shows(cstm, "Selected Printer: None")) << cstm.dump();
  EXPECT_TRUE(shows(cstm, "User Option III")) << cstm.dump();
  // Select Printer on an empty table opens the form: HP, its letter-quality
  // and form-feed codes; "abc" refused on the way.
  ASSERT_TRUE(cstm.type("{Enter}HP{Enter}Office laser{Enter}")) << cstm.error() << "\n" << cstm.dump();
  ASSERT_TRUE(cstm.type("abc{Enter}")) << cstm.error();
  EXPECT_TRUE(shows(cstm, "Codes are 0 to 255")) << cstm.dump();
  std::string keys;
  for (int i = 0; i < 10; ++i) keys += "{Enter}";  // reset (the refused code kept 0), draft
  keys += "27{Enter}40{Enter}115{Enter}48{Enter}80{Enter}";
  for (int i = 0; i < 20; ++i) keys += "{Enter}";  // bold, the user codes
  keys += "12{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";  // form feed, then accept
  ASSERT_TRUE(cstm.type(keys)) << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "Available Printers")) << cstm.dump();
  EXPECT_TRUE(shows(cstm, "Office laser")) << cstm.dump();
  // F9 selects it; back on the menu it shows.
  ASSERT_TRUE(cstm.type("{F9}")) << cstm.error();
  EXPECT_TRUE(shows(cstm, "Select HP")) << cstm.dump();
  ASSERT_TRUE(cstm.type("{Enter}{Esc}")) << cstm.error() << "\n" << cstm.dump();
  EXPECT_TRUE(shows(cstm, "Selected Printer: HP")) << cstm.dump();
  // Item 9, Formfeed: the group and CR LF to the printer.
  ASSERT_TRUE(cstm.type("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}")) << cstm.error() << "\n"
                                                                                   << cstm.dump();
  FILE* out = std::fopen((cstm.data_dir() + "/printer.out").c_str(), "rb");
  ASSERT_NE(out, nullptr);
  char buf[32];
  size_t n = std::fread(buf, 1, sizeof buf, out);
  std::fclose(out);
  EXPECT_EQ(std::string(buf, n), std::string("\x0c\0\0\0\0\r\n", 7));
  FILE* mem = std::fopen((cstm.data_dir() + "/MEMFILE2.DTA").c_str(), "rb");
  ASSERT_NE(mem, nullptr);
  n = std::fread(buf, 1, sizeof buf, mem);
  std::fclose(mem);
  EXPECT_EQ(std::string(buf, n), std::string("HP      \x1b(s0P"));
}

#endif

}  // namespace
}  // namespace zano::e2e
