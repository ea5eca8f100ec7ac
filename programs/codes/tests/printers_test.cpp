// The printer table, the printer selection, the printer menu and the codes
// it sends.
#include <gtest/gtest.h>

#include "codes_util.h"
#include "common/memory_files.h"
#include "common/record.h"
#include "runtime/printer.h"

namespace zano::cstm::testing {
namespace {

// A blank text stands for code 0 and leading blanks are skipped, but a sign, a fraction, letters
// or a blank between digits are refused. 255 is the last value that fits a byte.
TEST(ControlCodes, WholeNumbersUpTo255Only) {
  struct Case {
    const char* text;
    bool ok;
    int code;
  };
  for (const Case& c : {Case{"", true, 0}, Case{"   ", true, 0}, Case{"0", true, 0}, Case{"27", true, 27},
                        Case{" 27", true, 27}, Case{"255", true, 255}, Case{"012", true, 12}, Case{"300", false, 0},
                        Case{"256", false, 0}, Case{"-1", false, 0}, Case{"2.5", false, 0}, Case{"abc", false, 0},
                        Case{"1 2", false, 0}}) {
    // A value that no case expects, so a blank text accepted without setting the code to 0 would
    // show up.
    uint8_t code = 99;
    EXPECT_EQ(parse_control_code(c.text, &code), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
}

class PrintersTest : public ProgramTest {
 protected:
  // Adds one record with up to five letter-quality codes (lq) and five formfeed codes (ff); a
  // longer list would run past the label arrays. Codes not given stay as clear() leaves them.
  void add_printer(const char* name, std::initializer_list<int> lq, std::initializer_list<int> ff) {
    // Without this, codes of the printer added before would remain in the shared record buffer.
    PRTCODE.file().clear();
    RecordView r = PRTCODE.rec();
    r.set_string("PRT:PTRNAME", name);
    r.set_string("PRT:PTRDES", "test printer");
    int i = 0;
    const IntegerLabel lqs[] = {"PRT:CL1", "PRT:CL2", "PRT:CL3", "PRT:CL4", "PRT:CL5"};
    for (int c : lq) r.set_long(lqs[i++], c);
    i = 0;
    const IntegerLabel ffs[] = {"PRT:CF1", "PRT:CF2", "PRT:CF3", "PRT:CF4", "PRT:CF5"};
    for (int c : ff) r.set_long(ffs[i++], c);
    ASSERT_EQ(PRTCODE.file().add(), 0);
  }
};

TEST_F(PrintersTest, MakecodesRefusesCodesBeyondAByteAndKeepsTheGroup) {
  // The empty table opens the form at once: name, description, then the
  // draft group 27 40 115 48 66 with "300" and "abc" refused on the way.
  std::vector<std::string> messages;
  // The hook fires once "300" has been entered, tries "abc" and sets a second hook, which reads
  // the message again and then types the valid group.
  backend.when_out = [&] {
    messages.push_back(screen_text(3));
    backend.type("abc{Enter}");
    backend.when_out = [&] {
      messages.push_back(screen_text(3));
      backend.type("27{Enter}40{Enter}115{Enter}48{Enter}66{Enter}");
      for (int i = 0; i < 30; ++i) backend.type("{Enter}");
      backend.type("{Enter}{Esc}");
    };
  };
  // After the description, five bare Enters pass over the first group of codes, so "300" lands in
  // the draft group.
  run("EP{Enter}Epson{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}300{Enter}", SHO_PRNTRS);
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) EXPECT_NE(m.find("Codes are 0 to 255"), std::string::npos) << m;
  ASSERT_EQ(PRTCODE.file().position_first(1), 0);
  ASSERT_EQ(PRTCODE.file().next(), 0);
  const uint8_t* d = PRTCODE.file().data();
  // Bytes 38 to 42 hold the group just entered and the five after them stay zero. A 300 cut down
  // to a byte would have left 44.
  EXPECT_EQ(std::vector<int>(d + 38, d + 43), std::vector<int>({27, 40, 115, 48, 66}));
  EXPECT_EQ(std::vector<int>(d + 43, d + 48), std::vector<int>({0, 0, 0, 0, 0}));
}

TEST_F(PrintersTest, SelectingAPrinterWritesItsNameAndLetterQualityCodes) {
  add_printer("HP", {27, 40, 115, 48, 80}, {12});
  // F9 on the highlighted printer, Enter on "Press Enter to accept".
  run("{F9}{Enter}{Esc}", SHO_PRNTRS);
  // The name padded to eight characters, then the five codes as raw bytes: 27 is \x1b, and 40,
  // 115, 48 and 80 are the characters "(s0P".
  EXPECT_EQ(file_bytes("MEMFILE2.DTA"), std::string("HP      ") + "\x1b(s0P");
  EXPECT_EQ(clip(selected_printer().get_raw("PRINTER")), "HP");
  // Nothing of the printer record changed.
  ASSERT_EQ(PRTCODE.file().position_first(1), 0);
  ASSERT_EQ(PRTCODE.file().next(), 0);
  EXPECT_EQ(PRTCODE.rec().get_long("PRT:CF1"), 12);
}

// Both HP records are sent, each as its five bytes, zeros included, and a line end: 2 x 7 = 14
// bytes. The length is given because the text contains zeros. The 99 of OTHER must not appear.
TEST_F(PrintersTest, FormfeedSendsTheGroupBytesOfEveryRecordOfThatName) {
  add_printer("HP", {27}, {12, 0, 0, 0, 0});
  add_printer("HP", {27}, {12, 27, 0, 0, 0});
  add_printer("OTHER", {27}, {99});
  selected_printer().set_string("PRINTER", "HP");
  FF();
  // Ends the print job before its output file is read.
  printer_finish();
  EXPECT_EQ(printed(), std::string("\x0c\0\0\0\0\r\n\x0c\x1b\0\0\0\r\n", 14));
}

// The HP record exists, but SetUp has reset the selection to blank, so LQUAL finds no printer to
// send codes for.
TEST_F(PrintersTest, NoPrinterSelectedSendsNothing) {
  add_printer("HP", {27}, {12});
  LQUAL();
  printer_finish();
  EXPECT_EQ(printed(), "");
}

TEST_F(PrintersTest, MenuShowsNoneAndTheSavedItemNames) {
  // With an empty script the screen is taken at the first key the menu waits for.
  auto rows = screen_after("", PMENU, "{Ctrl-Esc}");
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows[24].find("Selected Printer: None"), std::string::npos) << rows[24];
  EXPECT_NE(rows[13].find("6: User Option I "), std::string::npos) << rows[13];
  // F2, new names, accept: the menu shows them and MEMFILE3.DTA holds them.
  rows = screen_after("{F2}Labels{Enter}Envelopes{Enter}Wide{Enter}{Enter}", PMENU, "{Ctrl-Esc}");
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows[15].find("7: Envelopes"), std::string::npos) << rows[15];
  // Each name is padded to 15 characters, so the file stays 45 bytes long.
  EXPECT_EQ(file_bytes("MEMFILE3.DTA"), "Labels         Envelopes      Wide           ");
}

TEST_F(PrintersTest, F2ThenEscEmptiesTheNamesButKeepsTheFile) {
  // Writes the initial names first, so that there is a file for the test to find unchanged.
  ASSERT_EQ(MEMSAVE3(), 0);
  run("{F2}{Esc}{Esc}", PMENU);  // Esc leaves the names window, then the menu
  // F2 has already blanked the names in memory, and Esc leaves without saving or reading them
  // back.
  EXPECT_EQ(clip(printer_menu_names().get_raw("MENU_NAME1")), "");
  EXPECT_EQ(file_bytes("MEMFILE3.DTA").substr(0, 13), "User Option I");
}

// Two steps right reach "Yes". The second run accepts without moving and stores three blanks over
// it, so the question does not start on the answer stored before.
TEST_F(PrintersTest, LaserAnswerIsStored) {
  run("{F3}{Right}{Right}{Enter}{Enter}{Ctrl-Esc}", PMENU);
  EXPECT_EQ(file_bytes("MEMFILE4.DTA"), "Yes");
  run("{F3}{Enter}{Enter}{Ctrl-Esc}", PMENU);
  EXPECT_EQ(file_bytes("MEMFILE4.DTA"), "   ");
}

}  // namespace
}  // namespace zano::cstm::testing
