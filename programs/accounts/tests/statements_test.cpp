// Statements and collection letters as bytes, to disk files of LEDGER and to
// the printer; the batch printer and deleter of those files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "accounts/ledger_files.h"
#include "accounts/statements.h"
#include "accounts_util.h"
#include "common/memory_files.h"
#include "common/output_device.h"
#include "runtime/keys.h"
#include "runtime/notice.h"
#include "runtime/printer.h"
#include "runtime/settings.h"
#include "runtime/values.h"

namespace zano::tots::testing {
namespace {

// Binary mode keeps each carriage return, line feed and form feed as written, since the tests
// compare exact bytes. A file that can't be opened reads as an empty string, so a test that cuts
// pieces off the result must know the file is there.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a report: its bytes split at every LF CR.
std::vector<std::string> lines_of(const std::string& bytes) {
  // The separator is a line feed followed by a carriage return, not the usual CR LF. The piece
  // after the last separator is added too, even when empty, so n separators give n + 1 lines:
  // "a\n\rb\n\r" gives "a", "b" and "".
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p; (p = bytes.find("\n\r", start)) != std::string::npos; start = p + 2)
    out.push_back(bytes.substr(start, p - start));
  out.push_back(bytes.substr(start));
  return out;
}

// A line of text placed at 1-based columns.
std::string placed(std::initializer_list<std::pair<int, std::string>> parts) {
  // Parts are given from left to right. With {3, "ID"} the line grows to two blanks and the text
  // follows, giving "  ID". Nothing is padded after the last part, so a comparison with a report
  // line also checks that the line has no trailing blanks.
  std::string l;
  for (const auto& [col, text] : parts) {
    // Grows the line only when it is too short. Without the test, resize would cut off text
    // already placed beyond this column.
    if (l.size() < size_t(col - 1)) l.resize(size_t(col - 1), ' ');
    l.replace(size_t(col - 1), text.size(), text);
  }
  return l;
}

// The search goes on one byte after each hit, not after the whole match, so overlapping matches
// count: three carriage returns in a row hold "\r\r" twice.
size_t count(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Sets up the clinic's details, a LEDGER folder in the test's directory and a printer that writes
// to a file, and collects notices. Tests first store a patient and encounters, then put the
// SERVICE buffer on the patient, then print and compare the resulting bytes.
class Statements : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ::mkdir((dir + "/LEDGER").c_str(), 0770);
    RecordView cfg = user_config();
    // Blanks the whole record first, so that a field not set below prints as blank and the
    // expected lines depend on these values alone.
    cfg.blank_all();
    cfg.set_string("USER_NAME", "KIDS CLINIC");
    cfg.set_string("STMT_ADDR1", "1 MAIN ST");
    cfg.set_string("STMT_ADDR2", "SPRINGFIELD IL");
    cfg.set_string("STMT_ADDR3", "62701");
    cfg.set_scaled("TELEPHONE", 2175551234, 0);
    cfg.set_string("SIG_NAME", "JANE DOE");
    cfg.set_string("SIG_TITLE", "OFFICE MANAGER");
    // These variables belong to the program, not to the fixture, so a value set by one test would
    // otherwise still be there in the next.
    OUT_DEVICE.clear();
    OUT_TARGET.clear();
    COLLECT_BALANCE = 0;
    COLLECT_STATUS.clear();
    use_printer_file();  // never the machine's printer
    // The hook returned here is the one being replaced; TearDown puts it back.
    previous_notice_ = set_notice_hook([this](std::string_view m) { notices.push_back(std::string(m)); });
  }
  void TearDown() override {
    // The hook installed by SetUp holds this fixture's address, so it has to go before the fixture
    // does; a later notice would otherwise write into a destroyed object.
    set_notice_hook(std::move(previous_notice_));
    printer_finish();
    reset_settings_groups();
    ProgramTest::TearDown();
  }
  // An empty mother or father also leaves that parent's first name blank. This lets a test choose
  // who the statement or letter is addressed to: the mother in some tests, the father or nobody in
  // others. The middle name LEE is what gives "ANN L" in the expected lines.
  void patient(int32_t id, std::string_view last, std::string_view mother, std::string_view father) {
    add_patient(id, last, "ANN");
    RecordView m = MASTER.rec();
    m.set_string("MAS:PT_MNAME", "LEE");
    m.set_string("MAS:MOTH_LNAME", mother);
    m.set_string("MAS:MOTH_FNAME", mother.empty() ? "" : "MARY");
    m.set_string("MAS:FATH_LNAME", father);
    m.set_string("MAS:FATH_FNAME", father.empty() ? "" : "JOHN");
    m.set_string("MAS:STREET_ADD", "12 ELM STREET");
    m.set_string("MAS:CITY", "SPRINGFIELD");
    m.set_string("MAS:STATE", "IL");
    m.set_string("MAS:ZIP", "62701");
    m.set_long("MAS:DOB", int32_t(date_from_parts(4, 12, 2019)));
    // A failed ASSERT in a helper leaves the helper, not the test that called it; the test is
    // marked as failed but runs on.
    ASSERT_EQ(MASTER.file().put(), 0);
  }
  // The worked example: charges 45.00, a balance forward of 20.00, payment
  // 10.00, receipt on account 15.00, adjustment 5.00.
  void worked_example(int32_t id) {
    // After the patient and encounter numbers come the balance forward, charge, payment, receipt
    // and adjustment, in cents. The balance is 2000 + 4500 - 1000 - 1500 - 500 = 3500, printed as
    // 35.00.
    add_encounter(id, 1, 0, 4500, 1000, 0, 0);
    // The first encounter gets a report date and no posting date, the second the reverse, so
    // between them the two lines show both date columns filled and both dotted.
    SERVICE.rec().set_long("SER:REPORT_DATE", int32_t(date_from_parts(3, 2, 2026)));
    SERVICE.rec().set_string("SER:WHERE", "OFF");
    ASSERT_EQ(SERVICE.file().put(), 0);
    add_encounter(id, 2, 2000, 0, 0, 1500, 500);
    SERVICE.rec().set_long("SER:POSTING_DATE", int32_t(date_from_parts(3, 10, 2026)));
    ASSERT_EQ(SERVICE.file().put(), 0);
  }
  // The SERVICE buffer on the patient's first record, as a ledger leaves it.
  uint32_t on_first_record(int32_t id) {
    // The clear leaves the patient number as the one value set for the search. Positioning alone
    // reads no record; the next() after it brings the first one into the buffer.
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ID_NO", id);
    // EXPECT is needed here, because ASSERT can't be used in a function that returns a value. The
    // record number returned lets a test check that printing came back to the same record.
    EXPECT_EQ(SERVICE.file().position_at_value(key_number("SER:ID2_KEY")), 0);
    EXPECT_EQ(SERVICE.file().next(), 0);
    return SERVICE.file().record_number();
  }
  void use_printer_file() {
    // Starts from the default settings, so installing these also drops a printer command set
    // earlier.
    Settings st = default_settings();
    st.printer_file = dir + "/printer.out";
    install_settings(st);
  }
  bool statement(StatementKind kind, const std::string& target) {
    // The patient isn't a parameter: it is taken from the number in the SERVICE buffer, so that
    // must be set before the call. The expected dates rely on today() being March 15, 2026 in the
    // tests.
    return print_statement(kind, target, SERVICE.file(), MASTER.file(), user_config(), today());
  }

  // Messages in the order they were given; the tests use the size to tell that nothing, or exactly
  // one message, was said.
  std::vector<std::string> notices;
  NoticeHook previous_notice_;
};

TEST_F(Statements, WorkedExampleByClaimTypeToDisk) {
  patient(1234, "SMITH", "SMITH", "");
  worked_example(1234);
  uint32_t current = on_first_record(1234);
  ASSERT_TRUE(statement(StatementKind::kByClaimType, "LEDGER\\1234SMI.STM"));
  // Printing reads through the patient's records, yet must leave the caller's file on the record
  // it was on.
  EXPECT_EQ(SERVICE.file().record_number(), current);
  std::string out = slurp(dir + "/LEDGER/1234SMI.STM");
  ASSERT_FALSE(out.empty());
  // The lone carriage return that started the file, then the page header with
  // nothing before its first line.
  ASSERT_EQ(out.substr(0, 1), "\r");
  ASSERT_EQ(out.substr(out.size() - 5), "\n\r\n\r\f");
  // Drops the leading carriage return and the five footer bytes checked above, six in all, so the
  // last line is the rule under the balance.
  std::vector<std::string> l = lines_of(out.substr(1, out.size() - 6));
  // Page header 10, patient heading 15, one line for each of the two encounters, totals with their
  // rules 3, balance with its rule 2: 32 lines, l[0] to l[31].
  ASSERT_EQ(l.size(), 10u + 15u + 2u + 3u + 2u);
  EXPECT_EQ(l[0], placed({{37, "STATEMENT"}}));
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], placed({{29, "KIDS CLINIC"}}));
  EXPECT_EQ(l[5], placed({{29, "62701"}}));
  EXPECT_EQ(l[7], placed({{3, "Telephone:"}, {14, "(217)555-1234"}, {58, "March 15, 2026"}}));
  EXPECT_EQ(l[9], "");
  // The patient heading.
  EXPECT_EQ(l[10], placed({{3, "Acct_Type:"}, {14, "PVT"}}));
  EXPECT_EQ(l[11], placed({{3, "ID No:"}, {10, " 1234"}, {17, "DOB:"}, {22, " 4/12/19"}}));
  EXPECT_EQ(l[14], placed({{11, "SMITH, MARY"}, {50, "Patient"}}));
  EXPECT_EQ(l[15], placed({{11, "12 ELM STREET"}, {50, "SMITH, ANN L"}}));
  EXPECT_EQ(l[16], placed({{11, "SPRINGFIELD"}, {27, "IL"}, {31, "62701"}}));
  EXPECT_EQ(l[21], std::string(10, '-') + std::string(60, ' ') + std::string(10, '-'));
  EXPECT_EQ(l[23], "  Date    Where Enc#        Charges    Payment    Date     Payment   Adjust");
  EXPECT_EQ(l[24], std::string(79, '-'));
  // The lines.
  EXPECT_EQ(l[25], placed({{2, " 3/02/26"}, {12, "OFF"}, {16, "     1"}, {29, "     45.00"}, {40, "     10.00"},
                           {51, "........"}, {60, "      0.00"}, {70, "      0.00"}}));
  EXPECT_EQ(l[26], placed({{2, "........"}, {16, "     2"}, {23, "BalFwd"}, {29, "     20.00"}, {40, "      0.00"},
                           {51, " 3/10/26"}, {60, "     15.00"}, {70, "      5.00"}}));
  // Totals and balance.
  EXPECT_EQ(l[27], " " + std::string(78, '-'));
  // The balance forward is added into the charges column: 45.00 + 20.00 = 65.00. The balance is
  // then 65.00 - 10.00 - 15.00 - 5.00 = 35.00.
  EXPECT_EQ(l[28], placed({{21, "Totals:"}, {29, "     65.00"}, {40, "     10.00"}, {60, "     15.00"},
                           {70, "      5.00"}}));
  EXPECT_EQ(l[29], std::string(9, ' ') + std::string(70, '-'));
  EXPECT_EQ(l[30], placed({{37, "Balance Due:"}, {50, "     35.00"}}));
  EXPECT_EQ(l[31], l[29]);
  EXPECT_TRUE(notices.empty());
  // Statement files hold patient data: no world access.
  struct stat st;
  ASSERT_EQ(::stat((dir + "/LEDGER/1234SMI.STM").c_str(), &st), 0);
  // Tests the three permission bits for others; the owner's and group's bits are left open.
  EXPECT_EQ(st.st_mode & 07, 0u);
}

TEST_F(Statements, IndividualStatementOnThePrinter) {
  use_printer_file();
  patient(7, "JONES", "", "JONES");
  worked_example(7);
  // The receipts become 15.00 + 90.00 = 105.00, and the balance 65.00 - 10.00 - 105.00 - 5.00 =
  // -55.00. The third encounter also moves the totals down one line, to l[29].
  add_encounter(7, 3, 0, 0, 0, 9000, 0);  // a credit beyond the charges
  on_first_record(7);
  ASSERT_TRUE(statement(StatementKind::kIndividual, "LPT1"));
  // Ends the print job, so that its bytes are in the file before it is read.
  printer_finish();
  std::string out = slurp(dir + "/printer.out");
  // The held carriage return goes in front of the statement's job.
  ASSERT_EQ(out.substr(0, 1), "\r");
  std::vector<std::string> l = lines_of(out.substr(1));
  // This layout differs from the one by claim type: the telephone starts one column further right,
  // and the date stands on the line with the patient number instead.
  EXPECT_EQ(l[7], placed({{4, "Telephone:"}, {15, "(217)555-1234"}}));  // no date
  EXPECT_EQ(l[10], placed({{4, "ID No:"}, {11, "    7"}, {17, "DOB:"}, {22, " 4/12/19"}, {59, "March 15, 2026"}}));
  // With no mother's name on record, the father is the responsible party.
  EXPECT_EQ(l[14], placed({{12, "JONES, JOHN"}, {51, "Patient"}}));
  EXPECT_EQ(l[23], "   Date   Where  Enc#       Charges    Payment    Date     Payment     Adjust");
  EXPECT_EQ(l[24], " " + std::string(77, '-'));
  EXPECT_EQ(l[25].substr(0, 10), "   3/02/26");
  EXPECT_EQ(l[29], placed({{20, "Totals:"}, {29, "     65.00"}, {40, "     10.00"}, {60, "    105.00"},
                           {70, "      5.00"}}));
  // A negative amount: the minus floats before the first digit.
  EXPECT_EQ(l[31], placed({{36, "Balance Due:"}, {50, "    -55.00"}}));
  EXPECT_EQ(l[32], std::string(15, ' ') + std::string(64, '-'));
}

TEST_F(Statements, PatientWithoutRecordsGetsZeroTotals) {
  patient(9, "LI", "", "");
  SERVICE.file().clear();
  // There is no record to position on, so the patient number alone is put in the buffer; the
  // statement has to find the patient from that.
  SERVICE.rec().set_long("SER:ID_NO", 9);
  ASSERT_TRUE(statement(StatementKind::kByClaimType, "LEDGER\\9LI.STM"));
  std::vector<std::string> l = lines_of(slurp(dir + "/LEDGER/9LI.STM").substr(1));
  // Here the footer isn't cut off. Its two separators add two pieces, an empty one and the form
  // feed, which are the last 2 in the sum. With no encounter lines the totals move up to l[26].
  ASSERT_EQ(l.size(), 10u + 15u + 3u + 2u + 2u);
  EXPECT_EQ(l[14], placed({{50, "Patient"}}));  // no responsible party named
  EXPECT_EQ(l[26], placed({{21, "Totals:"}, {29, "      0.00"}, {40, "      0.00"}, {60, "      0.00"},
                           {70, "      0.00"}}));
  EXPECT_EQ(l[28], placed({{37, "Balance Due:"}, {50, "      0.00"}}));
}

TEST_F(Statements, LinesPastAPageContinueUnderANewPageHeader) {
  patient(5, "BAKER", "BAKER", "");
  for (int i = 1; i <= 30; ++i) add_encounter(5, i, 0, 100, 0, 0, 0);
  on_first_record(5);
  ASSERT_TRUE(statement(StatementKind::kByClaimType, "LEDGER\\5BAK.STM"));
  std::string out = slurp(dir + "/LEDGER/5BAK.STM");
  ASSERT_EQ(count(out, "\f"), 2u);
  // The length equals the form feed's index while the start is 1, so the piece runs up to and
  // including the form feed.
  std::string first = out.substr(1, out.find('\f'));
  std::string second = out.substr(out.find('\f') + 1);
  // 48 line feeds of header and bands, then the footer's two.
  EXPECT_EQ(count(first, "\n"), 48u + 2u);
  std::string top = placed({{37, "STATEMENT"}}) + "\n\r\n\r" + placed({{29, "KIDS CLINIC"}});
  EXPECT_EQ(second.substr(0, top.size()), top);
  EXPECT_EQ(count(out, "Acct_Type:"), 1u);  // the patient heading is not repeated
  EXPECT_EQ(count(first, "BAKER, ANN L"), 1u);
  // Each encounter shows 1.00 once, in its charge column, so this counts encounter lines: 24 fit
  // on the first page and 6 are left for the second. The balance of 30.00 doesn't match the
  // pattern.
  EXPECT_EQ(count(second, "      1.00"), 30u - 24u);
  EXPECT_NE(second.find(placed({{37, "Balance Due:"}, {50, "     30.00"}})), std::string::npos);
}

TEST_F(Statements, TwoStatementsToOneFileKeepTheLast) {
  patient(3, "CARTER", "CARTER", "");
  add_encounter(3, 1, 0, 1111, 0, 0, 0);
  on_first_record(3);
  ASSERT_TRUE(statement(StatementKind::kByClaimType, "LEDGER\\3CAR.STM"));
  std::string once = slurp(dir + "/LEDGER/3CAR.STM");
  add_encounter(3, 2, 0, 2222, 0, 0, 0);
  // Adding an encounter uses the SERVICE buffer, so the patient's first record is read again
  // before the second printing.
  on_first_record(3);
  ASSERT_TRUE(statement(StatementKind::kByClaimType, "LEDGER\\3CAR.STM"));
  std::string twice = slurp(dir + "/LEDGER/3CAR.STM");
  EXPECT_EQ(count(twice, "STATEMENT"), 1u);
  // Two carriage returns in a row would show that a start byte had been written twice.
  EXPECT_EQ(count(twice, "\r\r"), 0u);
  EXPECT_EQ(twice[0], '\r');
  // 11.11 + 22.22: the second statement covers both encounters, not just the new one.
  EXPECT_NE(twice.find("     33.33"), std::string::npos);
  EXPECT_GT(twice.size(), once.size());
}

TEST_F(Statements, CtrlEscBreaksOffAndKeepsTheServicePosition) {
  patient(4, "DAVIS", "DAVIS", "");
  for (int i = 1; i <= 5; ++i) add_encounter(4, i, 0, 100, 0, 0, 0);
  add_encounter(6, 9, 0, 100, 0, 0, 0);
  on_first_record(4);
  // Moves off the first record on purpose: code that merely went back to the patient's first
  // record would pass on encounter 1 but fail here.
  ASSERT_EQ(SERVICE.file().next(), 0);  // on encounter 2
  uint32_t current = SERVICE.file().record_number();
  // A copy of the bytes, because data() points at the live buffer, which printing reads other
  // records into.
  std::vector<uint8_t> buffer(SERVICE.file().data(), SERVICE.file().data() + SERVICE.file().data_length());
  // The x must be read and passed over; Ctrl-Esc behind it is what breaks off. No key may be left
  // for the next window to take.
  backend.type("x{Ctrl-Esc}");
  EXPECT_FALSE(statement(StatementKind::kByClaimType, "LEDGER\\4DAV.STM"));
  EXPECT_EQ(backend.keys_left(), 0u);
  EXPECT_EQ(SERVICE.file().record_number(), current);
  EXPECT_EQ(std::vector<uint8_t>(SERVICE.file().data(), SERVICE.file().data() + SERVICE.file().data_length()),
            buffer);
  // The same record number and bytes don't prove that the place in the key order is back too;
  // reading on to encounter 3 does.
  ASSERT_EQ(SERVICE.file().next(), 0);  // reading goes on from there
  EXPECT_EQ(SERVICE.rec().get_long("SER:ENC_NO"), 3);
  // Broken off after the patient heading: the file holds what was printed.
  std::string out = slurp(dir + "/LEDGER/4DAV.STM");
  EXPECT_NE(out.find("Acct_Type:"), std::string::npos);
  EXPECT_EQ(out.find("Totals:"), std::string::npos);
  // A statement broken off still gets its footer, so the page is ended properly when the file is
  // printed later.
  EXPECT_EQ(out.substr(out.size() - 5), "\n\r\n\r\f");
}

TEST_F(Statements, NoLedgerFolderShowsOneMessageAndPrintsNothing) {
  // Takes away the folder that SetUp made, so the target can't be opened.
  std::filesystem::remove_all(dir + "/LEDGER");
  patient(4, "DAVIS", "DAVIS", "");
  add_encounter(4, 1, 0, 100, 0, 0, 0);
  uint32_t current = on_first_record(4);
  OUT_TARGET = "LEDGER\\4DAV.STM";
  EXPECT_FALSE(statement(StatementKind::kByClaimType, OUT_TARGET));
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_EQ(OUT_TARGET, "LEDGER\\4DAV.STM");
  EXPECT_EQ(SERVICE.file().record_number(), current);
  // The failed print must not create the folder on its own.
  EXPECT_FALSE(std::filesystem::exists(dir + "/LEDGER"));
}

TEST_F(Statements, PrntLgrTypAsksForTheDeviceAndLeavesTheTarget) {
  patient(1234, "SMITH", "SMITH", "");
  worked_example(1234);
  on_first_record(1234);
  // Brings the patient into the MASTER buffer as well, since the window is given no patient or
  // name as a parameter.
  read_patient(1234);
  // The window opens on the disk name; left with Ctrl-Esc it still prints there.
  run("{Ctrl-Esc}", PRNT_LGR_TYP);
  // The target is built from the patient number and the first three letters of the name, and stays
  // set after the window closes.
  EXPECT_EQ(OUT_TARGET, "LEDGER\\1234SMI.STM");
  std::string out = slurp(dir + "/LEDGER/1234SMI.STM");
  EXPECT_NE(out.find(placed({{37, "Balance Due:"}, {50, "     35.00"}})), std::string::npos);
}

// ---- Letters ------------------------------------------------------------------

TEST_F(Statements, LettersEachOnOneSheet) {
  patient(1234, "SMITH", "SMITH", "");
  for (int letter = 1; letter <= 3; ++letter) {
    SCOPED_TRACE(letter);
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ID_NO", 1234);
    std::string name = ledger_letter_name(letter, 1234);
    // The balance is passed in cents and no encounters are stored: 123450 is printed as 1234.50.
    ASSERT_TRUE(print_letter(letter, name, SERVICE.file(), MASTER.file(), user_config(), 123450, today()));
    std::string out = slurp(dir + "/LEDGER/C" + std::to_string(letter) + "_1234.CLT");
    ASSERT_EQ(out.substr(0, 1), "\r");
    EXPECT_EQ(count(out, "\f"), 1u);
    // The body, the closing carriage return, the footer.
    ASSERT_EQ(out.substr(out.size() - 6), "\r\n\r\n\r\f");
    // Drops the first carriage return and the six bytes checked above, seven in all.
    std::vector<std::string> l = lines_of(out.substr(1, out.size() - 7));
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[2], placed({{26, "KIDS CLINIC"}}));
    EXPECT_EQ(l[8], placed({{5, "ID No:"}, {12, " 1234"}, {58, "March 15, 2026"}}));
    EXPECT_EQ(l[9], placed({{5, "DOB:"}, {10, " 4/12/19"}}));
    // Body line n is report line 12 + n.
    auto body = [&l](int n) { return l[size_t(11 + n)]; };
    EXPECT_EQ(body(3), placed({{11, "SMITH, MARY"}}));
    EXPECT_EQ(body(5), placed({{11, "SPRINGFIELD"}, {27, "IL"}, {30, "62701"}}));
    EXPECT_EQ(body(10), placed({{5, std::string(19, '-')}, {60, std::string(letter == 1 ? 20 : 19, '-')}}));
    int name_line = letter == 3 ? 12 : 13, amount_line = letter == 1 ? 16 : 15;
    // The three letters have texts of different length, so their fixed parts sit on different body
    // lines. The signer's name and title follow 5 and 6 lines after the closing.
    int greeting = letter == 1 ? 20 : 21, closing = letter == 1 ? 34 : letter == 2 ? 31 : 33;
    EXPECT_EQ(body(name_line), placed({{8, "Patient Name:"}, {22, "SMITH, ANN L"}}));
    EXPECT_EQ(body(amount_line), placed({{8, "AMOUNT OF PAST DUE ACCOUNT:"}, {36, " 1234.50"}}));
    EXPECT_EQ(body(greeting), "       Dear Ms. SMITH:");
    EXPECT_EQ(body(closing), placed({{8, "Sincerely,"}}));
    EXPECT_EQ(body(closing + 5), placed({{8, "JANE DOE"}}));
    EXPECT_EQ(body(closing + 6), placed({{8, "OFFICE MANAGER"}}));
    EXPECT_EQ(l.size(), size_t(11 + closing + 6 + 1));
    if (letter == 2) {
      EXPECT_EQ(body(18), placed({{31, "*** SECOND NOTICE ***"}}));
    }
    if (letter == 3) {
      EXPECT_EQ(body(18), placed({{28, "*** DELINQUENCY NOTICE ***"}}));
    }
  }
  EXPECT_NE(slurp(dir + "/LEDGER/C1_1234.CLT").find("appreciated. Thank you."), std::string::npos);
  EXPECT_NE(slurp(dir + "/LEDGER/C3_1234.CLT").find("Thank you for your cooperation."), std::string::npos);
}

TEST_F(Statements, LetterGreetingFromTheFather) {
  patient(8, "JONES", "", "JONES");
  RecordView m = MASTER.rec();
  EXPECT_EQ(letter_title(m), "Mr.");
  EXPECT_EQ(letter_salutation(m), "JONES:");
  std::string body = letter_body(2, m, 0, user_config()).bytes();
  // The separators on both sides make this match a whole line, not a part of a longer one.
  EXPECT_NE(body.find("\n\r       Dear Mr. JONES:\n\r"), std::string::npos);
  EXPECT_NE(body.find("\n\r          JONES, JOHN\n\r"), std::string::npos);
  // No patient record: blank names, "Mr."
  MASTER.file().clear();
  EXPECT_EQ(letter_title(MASTER.rec()), "Mr.");
  EXPECT_EQ(responsible_party(MASTER.rec()), "");
}

// ---- LGRGRP and DELSTAT --------------------------------------------------------

class LedgerFiles : public Statements {
 protected:
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when put returns. A file of the same name is replaced.
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/LEDGER/" + name, std::ios::binary) << bytes;
  }
};

TEST_F(LedgerFiles, BatchPrintSendsEachFileAsOneJobInNameOrder) {
  Settings st = default_settings();
  // Each job the printer gets is followed by a marker.
  st.printer_command = "/bin/sh -c \"cat >> '" + dir + "/jobs'; printf '|JOB|' >> '" + dir + "/jobs'\"";
  install_settings(st);
  put("C2_12.CLT", "\rletter two\f");
  put("12SMI.STM", "\rstatement\n\r\f");
  put("notes.txt", "not printed");
  put("7LI.stm", "\rlower case\f");
  ::mkdir((dir + "/LEDGER/DIR.STM").c_str(), 0770);
  ::symlink("/etc/passwd", (dir + "/LEDGER/LINK.STM").c_str());
  std::vector<std::string> names = ledger_report_files(ledger_folder());
  // The order is by character, not by number, so 12SMI comes before 7LI. The extension counts in
  // either case; the text file, the folder and the link are left out although two of them end in
  // STM.
  EXPECT_EQ(names, (std::vector<std::string>{"12SMI.STM", "7LI.stm", "C2_12.CLT"}));
  backend.type("{Enter}");
  EXPECT_EQ(LGRGRP(), 0);
  EXPECT_EQ(backend.keys_left(), 0u);
  EXPECT_EQ(slurp(dir + "/jobs"), "\rstatement\n\r\f|JOB|\rlower case\f|JOB|\rletter two\f|JOB|");
  // The files stay for a later deletion.
  EXPECT_TRUE(std::filesystem::exists(dir + "/LEDGER/12SMI.STM"));
}

TEST_F(LedgerFiles, BatchPrintReportsAFailingPrinter) {
  Settings st = default_settings();
  // A command that prints nothing and exits with a failure status.
  st.printer_command = "/bin/false";
  install_settings(st);
  put("12SMI.STM", "\rstatement\f");
  // Calls the printing step directly instead of LGRGRP, to see the result for each file without
  // any window or key.
  LedgerFileResult r = print_ledger_files(ledger_folder(), ledger_report_files(ledger_folder()));
  EXPECT_TRUE(r.done.empty());
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].first, "12SMI.STM");
  EXPECT_NE(r.failed[0].second.find("SPOOL"), std::string::npos) << r.failed[0].second;
  EXPECT_TRUE(notices.empty());  // told in the summary, not in a box of its own
}

TEST_F(LedgerFiles, DeleteAsksOnceAndRemovesOnlyStatementsAndLetters) {
  put("C1_12.CLT", "a");
  put("12SMI.STM", "b");
  put("KEEP.TXT", "c");
  // Has the letters of the extension but no dot, so it is not a statement file and must stay.
  put("STM", "d");
  ::mkdir((dir + "/LEDGER/SUB.STM").c_str(), 0770);
  // The target of the link below. Both the link and this file have to survive the deletion.
  std::ofstream(dir + "/outside.STM") << "e";
  ::symlink((dir + "/outside.STM").c_str(), (dir + "/LEDGER/LINK.STM").c_str());
  // Any key but Y keeps them.
  backend.type("n{Enter}");
  // Declining isn't an error: the result is 0, the same as after a deletion.
  EXPECT_EQ(DELSTAT(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/LEDGER/C1_12.CLT"));
  // A small y is accepted as well as a capital one.
  backend.type("y{Enter}");
  EXPECT_EQ(DELSTAT(), 0);
  EXPECT_EQ(backend.keys_left(), 0u);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/LEDGER")) left.push_back(e.path().filename());
  // The directory is listed in no set order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"KEEP.TXT", "LINK.STM", "STM", "SUB.STM"}));
  EXPECT_TRUE(std::filesystem::exists(dir + "/outside.STM"));
}

TEST_F(LedgerFiles, NoLedgerFolderIsSaid) {
  std::filesystem::remove_all(dir + "/LEDGER");
  backend.type("{Enter}");
  // A missing folder gives 1, unlike a declined deletion, and the one Enter is used up without a
  // question being answered.
  EXPECT_EQ(DELSTAT(), 1);
  EXPECT_EQ(backend.keys_left(), 0u);
}

}  // namespace
}  // namespace zano::tots::testing
