// The claim form's byte stream: golden streams of a filled and an empty
// claim, the value formats, the disk name and the print to INSFRM.
#include <sys/stat.h>

#include <filesystem>

#include "claims/claim_print.h"
#include "claims_util.h"
#include "common/memory_files.h"
#include "common/output_device.h"
#include "datafile/dates.h"
#include "runtime/printer.h"
#include "runtime/settings.h"

namespace zano::claims::testing {
namespace {

// Joins the rows of a form band: each entry is (row, text); the line feeds
// between them follow the row numbers, after the last come CR LF LF LF.
std::string band_of(const std::vector<std::pair<int, std::string>>& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    out += "\r" + rows[i].second;
    // The gap to the next row becomes line feeds: row 2 followed by row 8 gives six. Rows must be
    // in ascending order, because a negative gap cast to size_t turns into a huge count and append
    // throws. No line feeds go in before the first entry, so a list has to start at row 1 to line
    // up with the form.
    if (i + 1 < rows.size()) out.append(size_t(rows[i + 1].first - rows[i].first), '\n');
  }
  return out + "\r\n\n\n";
}
const std::string kHead = "\r\r";              // pre-report, page header
const std::string kTail = "\r\r\n\n\r\f\r";    // closing band, page footer

// The views write through to the caller's records, so passing them by value still fills the
// originals. Nearly every value here shows up in FilledClaimGolden, so a change to one needs the
// matching change in that expected text.
void fill_claim(RecordView s, RecordView m, RecordView cfg) {
  s.set_long("SER:ID_NO", 42);
  s.set_long("SER:ENC_NO", 123);
  s.set_string("SER:HCFA_TYPE", "MCAID");
  s.set_string("SER:RELATED", "Child");
  s.set_string("SER:PT_STATUS1", "Sing");
  s.set_string("SER:PT_STATUS2", "FTstu");
  s.set_string("SER:INS_ADDR", "12 ELM STREET");
  s.set_string("SER:INS_CITY", "SPRINGFIELD");
  s.set_string("SER:INS_STATE", "IL");
  s.set_string("SER:INS_ZIP", "62701");
  // Ten digits do not fit here as an int32_t: 2175550199 is above 2147483647.
  s.set_scaled("SER:INS_PHONE", 2175550199, 0);
  // SER dates are the digits mmddyy held as a number, so a leading zero is lost: 10595 is 01/05/95
  // and 123170 is 12/31/70. MAS:DOB below is different, a day number from date_from_parts.
  s.set_long("SER:INS_DOB", 10595);
  s.set_string("SER:INS_SEX", "F");
  s.set_string("SER:INS_EMPLYR", "ACME MILLS");
  s.set_string("SER:OTHR_PLAN", "N");
  s.set_string("SER:OINS_NAME", "SMITH, JOHN");
  s.set_string("SER:OINS_POL", "P-778");
  s.set_long("SER:OINS_DOB", 123170);
  s.set_string("SER:OINS_SEX", "M");
  s.set_string("SER:OINS_EMPLYR", "CITY SCHOOLS");
  s.set_string("SER:OINS_PLAN", "BLUE PLAN");
  s.set_string("SER:COND_EMPLY", "N");
  s.set_string("SER:COND_AA", "Y");
  s.set_string("SER:PLACE_AA", "IL");
  // Neither Y nor N, so no box is marked for it: row 24 of the golden form has no X, while the Y
  // and N answers around it each give one.
  s.set_string("SER:COND_OA", "NA");
  s.set_string("SER:LOCAL_1", "LOCAL ONE");
  s.set_string("SER:PT_SIG1", "Y");
  // N leaves its signature place blank. The one "Signature on File" in row 30 comes from PT_SIG1.
  s.set_string("SER:PT_SIG2", "N");
  s.set_long("SER:ONSET_DATE", 31426);
  s.set_long("SER:SIM_ILLNESS", 11025);
  s.set_long("SER:DISAB_FROM", 31526);
  s.set_long("SER:DISAB_TO", 32026);
  s.set_string("SER:REFRD_BY", "DR JONES");
  s.set_string("SER:REF_ID", "R1234");
  s.set_long("SER:HOSP_FROM", 31626);
  s.set_long("SER:HOSP_TO", 31826);
  s.set_string("SER:LOCAL_2", "RESERVED 19");
  s.set_string("SER:OUT_LAB", "Y");
  s.set_money("SER:OUTLAB_CHG", 1250);
  s.set_string("SER:DIAGNOSIS_1", "OTITIS MEDIA");
  // This code does not appear beside the diagnosis in row 38. The 382.9 in the golden form stands
  // in row 44 and comes from SER:DX1.
  s.set_string("SER:DCODE_1", "382.9");
  s.set_string("SER:DIAGNOSIS_2", "PHARYNGITIS");
  s.set_string("SER:DIAGNOSIS_3", "ECZEMA");
  s.set_string("SER:DIAGNOSIS_4", "FEVER");
  s.set_string("SER:RESUB_CODE", "RC1");
  s.set_string("SER:RESUB_REFNO", "ORIG99");
  s.set_string("SER:PRIOR_AUTH", "AUTH7");
  s.set_long("SER:DATE_SERV_1", 31526);
  s.set_long("SER:DOS1_TO", 31526);
  s.set_string("SER:POS1", "11");
  s.set_string("SER:TOS1", "1");
  s.set_string("SER:CPT_CODE_1", "99213");
  s.set_string("SER:CPT_MOD1", "25");
  s.set_string("SER:DX1", "382.9");
  s.set_money("SER:CHARGE_1", 5500);
  s.set_string("SER:UNITS1", "1");
  s.set_string("SER:EPSDT1", "E");
  s.set_string("SER:EMG1", "Y");
  s.set_string("SER:COB1", "C");
  s.set_string("SER:RES1", "PIN123456");
  // The second service line has just a from date, a code and a charge, so row 46 shows that unset
  // columns stay blank without shifting the ones after them.
  s.set_long("SER:DOS2_FR", 31626);
  s.set_string("SER:CPT_CODE_2", "90700");
  s.set_money("SER:CHARGE_2", 3000);
  s.set_string("SER:ASSIGN", "Y");
  // The charges are 55.00 + 30.00 = 85.00, so 97.50 paid leaves -12.50 in row 56. This covers the
  // sign of the balance. SER:HLD_CHG is not set, so the total has to come from the line charges.
  s.set_money("SER:PD_INSFRM", 9750);  // above the total of 85.00
  s.set_string("SER:FACIL_1", "GENERAL HOSPITAL");
  s.set_string("SER:FACIL_2", "1 MAIN ST");
  s.set_string("SER:FACIL_3", "SPRINGFIELD IL");
  s.set_string("SER:FACIL_4", "62701");
  m.set_long("MAS:ID_NO", 42);
  m.set_string("MAS:PT_LNAME", "SMITH");
  m.set_string("MAS:PT_FNAME", "ANNA");
  // Three letters on purpose of the check in row 10, where the name ends in the initial alone:
  // "SMITH, ANNA M".
  m.set_string("MAS:PT_MNAME", "MAE");
  m.set_string("MAS:FEMALE", "X");
  m.set_long("MAS:DOB", int32_t(date_from_parts(1, 5, 1990)));
  m.set_string("MAS:INSURED", "SMITH, JOHN");
  m.set_string("MAS:STREET_ADD", "12 ELM STREET");
  m.set_string("MAS:CITY", "SPRINGFIELD");
  m.set_string("MAS:STATE", "IL");
  m.set_string("MAS:ZIP", "62701");
  m.set_string("MAS:HOME_PHONE", "2175550101");
  m.set_string("MAS:POLICY_NO", "POL-1");
  m.set_string("MAS:MCAID_NO", "MCD-77");
  m.set_string("MAS:GROUP_NO", "G100");
  m.set_string("MAS:GROUP_NAME", "BLUE GROUP");
  cfg.set_string("USER_NAME", "SUNNYSIDE PEDIATRICS");
  cfg.set_string("INS_ADDR1", "400 OAK AVENUE");
  cfg.set_string("INS_ADDR2", "SPRINGFIELD IL 62701");
  cfg.set_string("TAX_ID", "37-1234567");
  cfg.set_string("EIN_SSN", "EIN");
}

ClaimSettings filled_settings() {
  ClaimSettings st;
  st.field31_name = "A. DOCTOR MD";
  st.field31_date = int32_t(date_from_parts(3, 20, 2026));
  st.prov_number = "PRV-000123";
  // Ind puts the provider number at column 54 of row 61; Grp would put it at column 69.
  // BoxOneAAndProviderPlaces checks the second place and a value that matches neither.
  st.prov_indvsgrp = "Ind";
  return st;
}

TEST(ClaimStream, FilledClaimGolden) {
  ServiceRecord s;
  MasterRecord m;
  UserConfigRecord cfg;
  fill_claim(s, m, cfg);
  const std::string expected =
      kHead +
      band_of({
          {1, "000123"},
          {2, " 1/05/90"},
          {8, "         X                                           MCD-77"},
          {10, "  SMITH, ANNA M                 01 05 90        X    SMITH, JOHN"},
          {12, "   12 ELM STREET                           X         12 ELM STREET"},
          {14, "   SPRINGFIELD             IL       X                SPRINGFIELD           IL"},
          {16, "   62701        217 555-0101              X          62701        217 555-0199"},
          {18, "   SMITH, JOHN                                       G100"},
          {20, "   P-778                                  X           01 05 95              X"},
          {22, "   12 31 70        X                X         IL     ACME MILLS"},
          {24, "   CITY SCHOOLS                                      BLUE GROUP"},
          {26, "   BLUE PLAN                    LOCAL ONE                 X"},
          {30, "        Signature on File"},
          {32, "   03 14 26                           01 10 25         03 15 26     03 20 26"},
          {34, "   DR JONES                      R1234                 03 16 26      03 18 26"},
          {36, "   RESERVED 19                                      X                12.50"},
          {38, "    OTITIS MEDIA               ECZEMA               RC1         ORIG99"},
          {40, "    PHARYNGITIS                FEVER                  AUTH7"},
          {44, "  03 15 26 03 15 26 11 1   99213 25        382.9     55.00  1  E  Y C  PIN123456"},
          {46, "  03 16 26                 90700                     30.00"},
          {48, ""},
          {50, ""},
          {52, ""},
          {54, ""},
          {56, "    37-1234567      X          42      X               85.00     97.50    -12.50"},
          {58, "                        GENERAL HOSPITAL           SUNNYSIDE PEDIATRICS"},
          {59, "  A. DOCTOR MD          1 MAIN ST                  400 OAK AVENUE"},
          {60, "              3/20/26   SPRINGFIELD IL             SPRINGFIELD IL 62701"},
          {61, "                        62701                        PRV-000123"},
      }) +
      kTail;
  // The whole stream is compared byte for byte, so a moved column, a trailing blank or an extra
  // carriage return fails here even if the printed page would look the same.
  EXPECT_EQ(claim_stream(s, m, cfg, filled_settings()), expected);
}

// With no patient record and default settings the rows are still all sent, each as a bare carriage
// return, so the paper advances exactly as for a filled claim.
TEST(ClaimStream, EmptyClaimGolden) {
  ServiceRecord s;
  MasterRecord m;  // no MASTER record: blank
  UserConfigRecord cfg;
  s.set_long("SER:ID_NO", 7);
  s.set_long("SER:ENC_NO", 5);
  std::vector<std::pair<int, std::string>> rows;
  for (int r : {1, 2, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 30, 32, 34, 36, 38, 40, 44, 46, 48, 50, 52, 54,
                56, 58, 59, 60, 61})
    rows.push_back({r, ""});
  rows[0].second = "000005";
  // Index 24 is row 56 in the list above. The 7 is SER:ID_NO, as the patient record is blank, and
  // it is right-aligned to end in column 33 like the 42 of the filled claim. The three totals
  // print 0.00 where the charges of unused service lines print nothing.
  rows[24].second = "                                7                       0.00      0.00      0.00";
  EXPECT_EQ(claim_stream(s, m, cfg, {}), kHead + band_of(rows) + kTail);
}

TEST(ClaimStream, BandFillsOneFormOfSixtyFourRows) {
  ServiceRecord s;
  MasterRecord m;
  UserConfigRecord cfg;
  std::string band = claim_form_band(s, m, cfg, {});
  // Going from row 1 to row 61 takes 60 line feeds and the closing three make 63, which leaves the
  // print position on row 64. A row added to the layout must take its line feeds from the gap
  // around it, or the forms after it drift.
  EXPECT_EQ(std::count(band.begin(), band.end(), '\n'), 63);
  // Without this check a shorter band would make size() - 4 wrap around and substr throw.
  ASSERT_GE(band.size(), 4u);
  EXPECT_EQ(band.substr(band.size() - 4), "\r\n\n\n");
}

TEST(ClaimFormats, Values) {
  EXPECT_EQ(claim_date(10595), "01 05 95");
  EXPECT_EQ(claim_date(123199), "12 31 99");
  // Zero means no date and gives eight blanks, the width of a printed date, so the columns to its
  // right keep their place. An empty phone number does the same with twelve.
  EXPECT_EQ(claim_date(0), "        ");
  EXPECT_EQ(claim_phone("2175550101"), "217 555-0101");
  // Punctuation is dropped before the number is grouped, so both ways of storing it print alike.
  EXPECT_EQ(claim_phone("(217)555-0101"), "217 555-0101");
  EXPECT_EQ(claim_phone("0"), "            ");
  EXPECT_EQ(claim_phone(""), "            ");
  // money6 blanks a zero amount while money7 prints 0.00, so one cannot stand in for the other in
  // a column. Amounts are in cents, and 123456 fills the seven places of money7 completely.
  EXPECT_EQ(money6(0), "      ");
  EXPECT_EQ(money6(550), "  5.50");
  EXPECT_EQ(money7(0), "   0.00");
  EXPECT_EQ(money7(123456), "1234.56");
  EXPECT_EQ(money8(-1250), "  -12.50");
  EXPECT_EQ(money8(1250), "   12.50");
}

// One row of the band, by its layout row.
std::string row_of(const std::string& band, int row) {
  // These must be the rows of the form layout in order, since the band carries no row numbers and
  // the text is found by counting carriage returns. Pass the band alone: the two carriage returns
  // that open a whole claim_stream would count as rows and shift the result by two.
  constexpr int kRows[] = {1,  2,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 30, 32, 34,
                           36, 38, 40, 44, 46, 48, 50, 52, 54, 56, 58, 59, 60, 61};
  size_t at = 0;
  for (int r : kRows) {
    size_t start = band.find('\r', at) + 1;
    size_t end = band.find_first_of("\r\n", start);
    if (r == row) return band.substr(start, end - start);
    at = end;
  }
  // A row outside the list gives this short text, on which a caller's substr(53) throws, so a
  // wrong row number cannot pass unnoticed there.
  return "?";
}

TEST(ClaimStream, BoxOneAAndProviderPlaces) {
  struct Case {
    const char* type;
    const char* id;
    size_t mark;  // the column of the type's mark; 0: none
  } cases[] = {{"MCAID", "MCD-77", 10}, {"MCARE", "POL-1", 3}, {"OTHER", "POL-1", 47},
               {"", "POL-1", 0},        {"OTHR", "POL-1", 0}};
  for (const Case& c : cases) {
    ServiceRecord s;
    MasterRecord m;
    UserConfigRecord cfg;
    fill_claim(s, m, cfg);
    // Replaces the MCAID set by fill_claim, and with it the source of the number: MCAID prints
    // MAS:MCAID_NO, the other types MAS:POLICY_NO. OTHR is one letter short of OTHER and gets no
    // mark, so the type is matched in full.
    s.set_string("SER:HCFA_TYPE", c.type);
    std::string row8 = row_of(claim_form_band(s, m, cfg, {}), 8);
    EXPECT_EQ(row8.substr(53), c.id) << c.type;
    // When there is no X, find returns npos, and adding 1 wraps it to 0, the table's value for no
    // mark. This works as long as none of the ids contains an X.
    EXPECT_EQ(row8.find('X') + 1, c.mark) << c.type;
  }
  ServiceRecord s;
  MasterRecord m;
  UserConfigRecord cfg;
  fill_claim(s, m, cfg);
  ClaimSettings st = filled_settings();
  st.prov_indvsgrp = "Grp";
  std::string row61 = row_of(claim_form_band(s, m, cfg, st), 61);
  EXPECT_EQ(row61.substr(53, 12), std::string(12, ' '));
  EXPECT_EQ(row61.substr(68), "PRV-000123");
  st.prov_indvsgrp = "ind";  // case as stored: neither
  row61 = row_of(claim_form_band(s, m, cfg, st), 61);
  // 24 blanks and the five characters of 62701 make 29: the row ends after the facility text, with
  // no number and no trailing blanks.
  EXPECT_EQ(row61.size(), 29u);
}

TEST(ClaimFileName, EncounterDigitsAndLetters) {
  EXPECT_EQ(claim_file_name(123, "SMITH          "), "INSFRM\\000123SM.INS");
  EXPECT_EQ(claim_file_name(5, "O"), "INSFRM\\000005O.INS");
  // Six digits is a minimum width. A longer number is kept whole, so 1234567 does not end up
  // sharing a name with a shorter one.
  EXPECT_EQ(claim_file_name(1234567, "LI"), "INSFRM\\1234567LI.INS");
  // The dots of the name become underscores and the rest is cut after two characters, so a last
  // name cannot add a path step to the file name.
  EXPECT_EQ(claim_file_name(12, "../x"), "INSFRM\\000012__.INS");
  EXPECT_EQ(claim_file_name(12, "o'"), "INSFRM\\000012O_.INS");
}

class ClaimPrint : public ClaimsTest {};

TEST_F(ClaimPrint, DiskFileHoldsTheStreamAndPrintingTwiceStartsItAnew) {
  add_patient(42, "SMITH", "ANNA");
  fill_claim(SERVICE.rec(), MASTER.rec(), user_config());
  ASSERT_EQ(SERVICE.file().add(), 0);
  // PRNT_INSFRM takes no arguments, so these globals are how the settings reach the print;
  // current_claim_settings collects them again for the comparison below.
  FIELD31_NAME = "A. DOCTOR MD";
  PROV_NUMBER = "PRV-000123";
  PROV_INDVSGRP = "Grp";
  OUT_DEVICE = "DISK";
  for (int i = 0; i < 2; ++i) {
    // The second pass would leave two copies of the stream in the file if the print appended to
    // it.
    run("{Enter}{Enter}", PRNT_INSFRM);
    EXPECT_EQ(OUT_TARGET, "INSFRM\\000123SM.INS");
  }
  std::string file = read_file(dir + "/INSFRM/000123SM.INS");
  // fill_claim changed the patient in the buffer alone, as only SERVICE was added to its file.
  // Reading patient 42 again puts the stored record back, and the comparison holds only if the
  // print used that one.
  ASSERT_TRUE(read_patient(42));
  EXPECT_EQ(file, claim_stream(SERVICE.rec(), MASTER.rec(), user_config(), current_claim_settings()));
  struct stat st;
  ASSERT_EQ(::stat((dir + "/INSFRM/000123SM.INS").c_str(), &st), 0);
  // Users outside the owner and group get no access, since the file holds patient data.
  EXPECT_EQ(st.st_mode & 0007, 0u);
}

TEST_F(ClaimPrint, MissingFolderReportedOnceAndTargetKept) {
  std::filesystem::remove_all(dir + "/INSFRM");
  add_patient(42, "SMITH", "ANNA");
  add_encounter(42, 9);
  OUT_DEVICE = "DISK";
  // The window, then the report service's one message.
  run("{Enter}{Enter}{Enter}", PRNT_INSFRM);
  // The target still names the file that could not be written, and the print does not create the
  // folder itself.
  EXPECT_EQ(OUT_TARGET, "INSFRM\\000009SM.INS");
  EXPECT_FALSE(std::filesystem::exists(dir + "/INSFRM"));
}

TEST_F(ClaimPrint, PrinterGetsOneJob) {
  std::string sink = dir + "/printer.out";
  Settings st = default_settings();
  // Sends printer output to a file the test can read, although OUT_TARGET still says LPT1.
  st.printer_file = sink;
  install_settings(st);
  add_patient(42, "SMITH", "ANNA");
  add_encounter(42, 9);
  OUT_DEVICE = "PRINTER";
  run("{Enter}{Enter}", PRNT_INSFRM);
  EXPECT_EQ(OUT_TARGET, "LPT1");
  ASSERT_TRUE(read_patient(42));
  // Default settings are expected here, so the FIELD31 and PROV globals must be blank when this
  // test starts. Equality with a single stream also rules out a second job or stray bytes around
  // it.
  EXPECT_EQ(read_file(sink), claim_stream(SERVICE.rec(), MASTER.rec(), user_config(), {}));
}

}  // namespace
}  // namespace zano::claims::testing
