// The customization menu, the access password window and the practice
// configuration form.
#include <gtest/gtest.h>

#include <filesystem>

#include "codes_util.h"
#include "common/memory_files.h"
#include "runtime/settings.h"
#include "runtime/values.h"

namespace zano::cstm::testing {
namespace {

bool any_row_holds(const std::vector<std::string>& rows, std::string_view text) {
  for (const std::string& r : rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

// Built on DataDirTest, not ProgramTest, so the directory holds no data files until ZANOCSTM()
// itself makes them.
class StartTest : public DataDirTest {};

TEST_F(StartTest, FirstStartCreatesEveryFileAndEscNeverLeaves) {
  // Esc twice on the menu keeps it; the screen is still up when the script ends.
  auto rows = screen_after("{Esc}{Esc}", [] { ZANOCSTM(); });
  // The rows are filled when a key is wanted after the script; a program that had ended would
  // leave them empty.
  ASSERT_FALSE(rows.empty()) << "Esc ended the program";
  EXPECT_NE(rows[1].find("ZANOTOTS: Customization Menu"), std::string::npos);
  for (const char* f : {"CODEFILE", "CLMTYPE", "DXCODE", "CITY", "ZIPCODE", "DOCTOR", "HTYPE", "PROVIDER", "DXCAT",
                        "CPTCAT", "PRTCODE"})
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + f + ".DAT")) << f;
  EXPECT_EQ(file_bytes("MEMFILE.DTA").size(), 310u);
  EXPECT_EQ(file_bytes("MEMFILE.DTA").substr(0, 192), std::string(192, ' '));
  // A blank eight-character printer name and five zero code bytes, 13 bytes in all. The zeros are
  // built by count because a plain literal would end at the first one.
  EXPECT_EQ(file_bytes("MEMFILE2.DTA"), std::string(8, ' ') + std::string(5, '\0'));
  // Three names of 15 characters each, padded with blanks: 45 bytes.
  EXPECT_EQ(file_bytes("MEMFILE3.DTA"), "User Option I  User Option II User Option III");
  EXPECT_EQ(file_bytes("MEMFILE4.DTA"), "   ");
}

// There is no hook here, so the test passes when the program returns by itself after exactly these
// two keys; waiting for a third fails in run.
TEST_F(StartTest, ExitProgramEnds) {
  // Up from the first item wraps to "Exit Program".
  run("{Up}{Enter}", [] { ZANOCSTM(); });
}

class MenuTest : public ProgramTest {};

// The first Ctrl-Esc of the leaving keys closes the list that item 3 opened, the second the menu.
// Had the highlight gone back to the first item, Enter would have opened something else and the
// list's title would be missing.
TEST_F(MenuTest, HighlightStaysWhereItWasAfterF3) {
  // Down to item 3, F3 opens the printer menu, Esc leaves it, Enter runs item 3.
  auto rows = screen_after("{Down}{Down}{F3}{Esc}{Enter}", START_UP, "{Ctrl-Esc}{Ctrl-Esc}");
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(any_row_holds(rows, "Diagnosis Catetories")) << rt->screen().dump();
}

// The password window: what opens the configuration and what does not.
struct PasswordCase {
  const char* script;
  bool opens;
};

class PasswordTest : public ProgramTest, public ::testing::WithParamInterface<PasswordCase> {};

// Each case checks the screen as it stands when the script runs out. A refused entry must show the
// reason and must not show the typed text in either case.
TEST_P(PasswordTest, OnlyTheAccessPasswordOpensTheConfiguration) {
  const PasswordCase& c = GetParam();
  // Ctrl-Esc leaves the configuration, then the window.
  auto rows = screen_after(c.script, PW_FORM, c.opens ? "{Ctrl-Esc}{Ctrl-Esc}" : "{Ctrl-Esc}");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(any_row_holds(rows, "User Configuration Form"), c.opens) << c.script;
  if (!c.opens) {
    EXPECT_TRUE(any_row_holds(rows, "Enter Correct Password or Press Esc!")) << c.script;
    EXPECT_FALSE(any_row_holds(rows, "KWIP"));
    EXPECT_FALSE(any_row_holds(rows, "kwip"));
  }
  // The entry must be wiped when the window closes, whether it was accepted or refused.
  EXPECT_TRUE(PASSWORD_ENTRY.empty());
}

// Trailing blanks do not count, but a leading blank and the case of letters do. The Ctrl-Enter
// cases make sure that completing the form in one go does not get past the check, neither at first
// nor after a refusal.
INSTANTIATE_TEST_SUITE_P(Entries, PasswordTest,
                         ::testing::Values(PasswordCase{"KWIP{Enter}", true}, PasswordCase{"KWIP   {Enter}", true},
                                           PasswordCase{" KWIP{Enter}", false}, PasswordCase{"kwip{Enter}", false},
                                           PasswordCase{"{Ctrl-Enter}", false},
                                           PasswordCase{"kwip{Ctrl-Enter}", false},
                                           PasswordCase{"kwip{Enter}{Ctrl-Enter}", false},
                                           PasswordCase{"KWIX{Enter}{Enter}", false}));

class PasswordWindowTest : public ProgramTest {};

// Two looks at one run: the first hook fires after "kwip" is typed but not entered, reads the
// mask, types Enter and sets the second hook, which reads the refusal. Setting a hook inside a
// hook works because read_key moves the old one out and clears when_out before calling it.
TEST_F(PasswordWindowTest, RefusalSoundsTheToneAndTheEntryShowsOnlyAMask) {
  std::vector<std::string> typing;
  backend.when_out = [&] {
    typing.push_back(screen_text(14));
    backend.type("{Enter}");
    backend.when_out = [&] {
      typing.push_back(screen_text(16));
      backend.type("{Ctrl-Esc}");
    };
  };
  run("kwip", PW_FORM);
  // Two entries prove that both hooks ran; the indexing below relies on it.
  ASSERT_EQ(typing.size(), 2u);
  EXPECT_NE(typing[0].find("****"), std::string::npos) << typing[0];
  EXPECT_EQ(typing[0].find("kwip"), std::string::npos);
  EXPECT_NE(typing[1].find("Enter Correct Password or Press Esc!"), std::string::npos);
  ASSERT_FALSE(backend.tones().empty());
  EXPECT_EQ(backend.tones().back().first, 125);
}

// Changes the hash alone and leaves the other settings as they were. Nothing is put back at the
// end, since SetUp installs the defaults again for the next test.
TEST_F(PasswordWindowTest, TheSettingsHashDecides) {
  Settings s = settings();
  s.access_password_hash = access_password_hash_of("Ped1atr");
  install_settings(s);
  // One Ctrl-Esc is enough after a refusal. If KWIP still opened the configuration, run would also
  // fail for want of a second one.
  EXPECT_FALSE(any_row_holds(screen_after("KWIP{Enter}", PW_FORM, "{Ctrl-Esc}"), "User Configuration Form"));
  EXPECT_TRUE(any_row_holds(screen_after("Ped1atr{Enter}", PW_FORM, "{Ctrl-Esc}{Ctrl-Esc}"),
                            "User Configuration Form"));
}

class ConfigTest : public ProgramTest {};

TEST_F(ConfigTest, SavedValuesAreReadByTheAccountsAndClaimsPrograms) {
  // Name, first address line, Tax ID, SSN, telephone, signature; save.
  run("KIDS CLINIC{Enter}1 MAIN ST{Enter}{Enter}12-3456789{Enter}{Right}{Enter}"
      "{Enter}{Enter}{Enter}3125551234{Enter}{Enter}{Enter}{Enter}DR JONES{Enter}{Enter}{Enter}",
      USER_CFG);
  EXPECT_EQ(FORM_ACTION, 0);
  const std::string bytes = file_bytes("MEMFILE.DTA");
  ASSERT_EQ(bytes.size(), 310u);
  // Empties the groups in memory, so that the values checked below can come from the file alone
  // and not from what the form left behind.
  reset_settings_groups();
  zano::MEMGET();  // the accounts program's reader
  EXPECT_EQ(clip(user_config().get_raw("USER_NAME")), "KIDS CLINIC");
  EXPECT_EQ(clip(user_config().get_raw("EIN_SSN")), "SSN");
  // This number does not fit a signed 32-bit integer, so it also checks that the value is carried
  // in 64 bits.
  EXPECT_EQ(user_config().get_scaled("TELEPHONE", 0), 3125551234);
  EXPECT_EQ(clip(user_config().get_raw("SIG_NAME")), "DR JONES");
  reset_settings_groups();
  // The short read takes in the Tax ID but stops before the signature, which therefore stays blank
  // after the reset although the file holds it.
  zano::MEMGET(kUserConfigShortLength);  // the claims program's
  EXPECT_EQ(clip(user_config().get_raw("TAX_ID")), "12-3456789");
  EXPECT_EQ(clip(user_config().get_raw("SIG_NAME")), "");
}

// F10 blanks the form's values in memory and Ctrl-Esc leaves without saving, so memory and file
// differ afterwards. FORM_ACTION stays nonzero to tell the caller that nothing was saved.
TEST_F(ConfigTest, F10ThenCtrlEscKeepsTheFileAndEmptiesTheForm) {
  user_config().set_string("USER_NAME", "OLD NAME");
  ASSERT_EQ(MEMSAVE(), 0);
  FORM_ACTION = form_action::kChange;  // as the password window opens it
  run("{F10}{Ctrl-Esc}", USER_CFG);
  EXPECT_EQ(file_bytes("MEMFILE.DTA").substr(0, 8), "OLD NAME");
  EXPECT_EQ(clip(user_config().get_raw("USER_NAME")), "");
  EXPECT_NE(FORM_ACTION, 0);
}

// The counterpart of the test above: accepting the blanked form does write it.
TEST_F(ConfigTest, F10ThenEnterThroughEveryFieldClearsTheFile) {
  user_config().set_string("USER_NAME", "OLD NAME");
  user_config().set_scaled("TELEPHONE", 3125551234, 0);
  ASSERT_EQ(MEMSAVE(), 0);
  std::string keys = "{F10}";
  for (int i = 0; i < 15; ++i) keys += "{Enter}";  // the 14 fields and the pause
  run(keys, USER_CFG);
  // Had the file kept its old contents, this read would bring OLD NAME and the telephone number
  // back.
  reset_settings_groups();
  zano::MEMGET();
  EXPECT_EQ(clip(user_config().get_raw("USER_NAME")), "");
  EXPECT_EQ(user_config().get_scaled("TELEPHONE", 0), 0);
}

}  // namespace
}  // namespace zano::cstm::testing
