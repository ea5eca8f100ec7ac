// The claim list, the claim without an encounter form, the settings windows,
// the encounter forms of the claims program, and the two claim-file programs.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "claims/claim_files.h"
#include "claims/claim_print.h"
#include "claims_util.h"
#include "common/encounter_lists.h"
#include "common/form_action.h"
#include "common/memory_files.h"
#include "common/patient.h"
#include "runtime/printer.h"
#include "runtime/settings.h"

namespace zano::claims::testing {
namespace {

class ClaimList : public ClaimsTest {
 protected:
  void SetUp() override {
    ClaimsTest::SetUp();
    add_patient(42, "SMITH", "ANNA");
    add_ordered(CLMTYPE, "CLM:ORDER", "CLM:CLM_TYPE", 1, "INS");
    add_ordered(DOCTOR, "DOC:ORDER", "DOC:DOCTOR", 1, "DRA");
    add_ordered(HTYPE, "HTY:ORDER", "HTY:CLAIMTYPE", 1, "MCAID");
    add_code("OFFICE", "99213", "25", 5500);
    // The list starts at this patient; Enter in the patient list takes him.
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ID_NO", 42);
  }
  void set_balance(int32_t id, int64_t cents) {
    ASSERT_TRUE(read_patient(id));
    MASTER.rec().set_money("MAS:UNOFF_BAL", cents);
    ASSERT_EQ(MASTER.file().put(), 0);
  }
};

// The notice and the report date (today), then the new claim: claim type,
// doctor, HCFA type, where, relation, key field, assignment, signatures,
// the eight diagnosis fields, line 1 (date, to date, place, type, code,
// modifier, charge, diagnosis code), F10 to the amount paid, accept.
const std::string kNewClaim =
    "{Enter}03/15/26{Enter}{Enter}"
    "INS{Enter}DRA{Enter}MCAID{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
    "OTITIS MEDIA{Enter}382.9{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
    "031526{Enter}{Enter}11{Enter}{Enter}99213{Enter}{Enter}55{Enter}382.9{Enter}"
    "{F10}{Enter}{Enter}";

TEST_F(ClaimList, InsOnAnEmptyFileWritesClaimOneWithThePatientAndNoBalanceChange) {
  set_balance(42, 1234);
  // The patient list (Enter), the empty list adds at once, the claim, then Ctrl-Esc.
  run("{Enter}" + kNewClaim + "{Ctrl-Esc}", EFRM_HCFA);
  ASSERT_EQ(encounter_count(), 1);
  ASSERT_TRUE(read_encounter(1));
  RecordView s = SERVICE.rec();
  EXPECT_EQ(s.get_long("SER:ID_NO"), 42);
  EXPECT_EQ(s.get_string("SER:HCFA_TYPE"), "MCAID");
  EXPECT_EQ(s.get_long("SER:DATE_SERV_1"), 31526);
  EXPECT_EQ(s.get_long("SER:REPORT_DATE"), int32_t(date_from_parts(3, 15, 2026)));
  EXPECT_EQ(s.get_money("SER:CHARGE_1"), 5500);
  EXPECT_EQ(s.get_money("SER:HLD_CHG"), 5500);
  ASSERT_TRUE(read_patient(42));
  EXPECT_EQ(MASTER.rec().get_money("MAS:UNOFF_BAL"), 1234);
}

TEST_F(ClaimList, NewClaimTakesTheNumberAfterTheHighestOfAllPatients) {
  add_patient(7, "JONES", "BOB");
  add_encounter(7, 41);
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  run("{Enter}" + kNewClaim + "{Ctrl-Esc}", EFRM_HCFA);
  ASSERT_TRUE(read_encounter(42));
  EXPECT_EQ(SERVICE.rec().get_long("SER:ID_NO"), 42);
  EXPECT_EQ(encounter_count(), 2);
}

TEST_F(ClaimList, EscOnTheNoticeLeavesNoRecord) {
  // The notice left with Esc: the placeholder goes, the empty list is left.
  run("{Enter}{Esc}", EFRM_HCFA);
  EXPECT_EQ(encounter_count(), 0);
}

TEST_F(ClaimList, CtrlEscOnTheReportDateKeepsTheNotice) {
  // Enter on the notice, Ctrl-Esc on the date: the notice again; Esc then
  // abandons the claim.
  run("{Enter}{Enter}{Ctrl-Esc}{Esc}", EFRM_HCFA);
  EXPECT_EQ(encounter_count(), 0);
}

TEST_F(ClaimList, DeleteAsksOnTheNoticeAndTheConfirmation) {
  add_encounter(42, 3);
  add_encounter(42, 4);
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  // Del on the first row, the notice, the confirmation: deleted.
  run("{Enter}{Del}{Enter}{Enter}{Ctrl-Esc}", EFRM_HCFA);
  EXPECT_EQ(encounter_count(), 1);
  EXPECT_FALSE(read_encounter(3));
  // Del, the notice, then Ctrl-Esc on the confirmation: kept.
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  run("{Enter}{Del}{Enter}{Ctrl-Esc}{Ctrl-Esc}", EFRM_HCFA);
  EXPECT_TRUE(read_encounter(4));
}

TEST_F(ClaimList, PlaceholderTakenMeanwhileIsNotOverwritten) {
  // What another station might leave at the placeholder's place: the write
  // refuses ("CHANGED BY ANOTHER STATION") and the form stays open.
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ENC_NO", 9);
  ASSERT_EQ(SERVICE.file().add(), 0);
  const uint32_t rec = SERVICE.file().record_number();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  FORM_ACTION = form_action::kEditAdded;
  // The record changes under the form before its write.
  backend.type("{Enter}03/15/26{Enter}{Enter}INS{Enter}DRA{Enter}MCAID{Enter}");
  {
    DataFile other;
    ASSERT_EQ(other.open(SERVICE.declared().path()), 0);
    ASSERT_EQ(other.get(rec), 0);
    RecordView o(kServiceFile, other.data());
    o.set_long("SER:ID_NO", 77);
    ASSERT_EQ(other.put(), 0);
    other.close();
  }
  run("{F10}{Enter}{Enter}{Ctrl-Esc}", TEMP_FRM);
  EXPECT_NE(FORM_ACTION, 0);
  ASSERT_TRUE(read_encounter(9));
  EXPECT_EQ(SERVICE.rec().get_long("SER:ID_NO"), 77);
  EXPECT_EQ(SERVICE.rec().get_string("SER:HCFA_TYPE"), "");
}

TEST_F(ClaimList, WriteRefusesWhatF10Skipped) {
  add_encounter(42, 3);
  ASSERT_TRUE(read_encounter(3));
  SERVICE.rec().set_string("SER:CLAIM_TYPE", "");
  SERVICE.rec().set_string("SER:POS1", "11");
  SERVICE.rec().set_string("SER:DX1", "382.9");
  ASSERT_EQ(SERVICE.file().put(), 0);
  FORM_ACTION = form_action::kChange;
  const int bells = backend.bells();
  // F10 straight to the amount paid: the blank claim type is refused at the
  // write; typed, the next refusal is the blank HCFA type.
  run("{Enter}03/15/26{Enter}{Enter}{F10}{Enter}{Enter}INS{Enter}{F10}{Enter}{Enter}MCAID{Enter}"
      "{F10}{Enter}{Enter}",
      TEMP_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_GE(backend.bells(), bells + 2);
  ASSERT_TRUE(read_encounter(3));
  EXPECT_EQ(SERVICE.rec().get_string("SER:CLAIM_TYPE"), "INS");
  EXPECT_EQ(SERVICE.rec().get_string("SER:HCFA_TYPE"), "MCAID");
  // Each refusal said why on the message line.
  EXPECT_TRUE(backend.showed_in_row(24, "Claim type may not be blank"));
  EXPECT_TRUE(backend.showed_in_row(24, "HCFA type may not be blank"));
}

TEST_F(ClaimList, AltCFillsTheLineAndOnTheChargeOnlyTheCharge) {
  add_encounter(42, 3);
  ASSERT_TRUE(read_encounter(3));
  SERVICE.rec().set_string("SER:CPT_CODE_1", "");
  SERVICE.rec().set_money("SER:CHARGE_1", 0);
  SERVICE.rec().set_string("SER:HCFA_TYPE", "MCAID");
  SERVICE.rec().set_string("SER:POS1", "11");
  ASSERT_EQ(SERVICE.file().put(), 0);
  FORM_ACTION = form_action::kChange;
  // To line 1's code: Alt-C picks code, modifier and charge and moves to the
  // line's diagnosis code.
  run("{Enter}03/15/26{Enter}{Enter}"
          "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
          "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
          "{Enter}{Enter}{Enter}{Enter}{Alt-C}{Enter}382.9{Enter}{F10}{Enter}{Enter}",
      TEMP_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  ASSERT_TRUE(read_encounter(3));
  EXPECT_EQ(SERVICE.rec().get_string("SER:CPT_CODE_1"), "99213");
  EXPECT_EQ(SERVICE.rec().get_string("SER:CPT_MOD1"), "25");
  EXPECT_EQ(SERVICE.rec().get_money("SER:CHARGE_1"), 5500);
  EXPECT_EQ(SERVICE.rec().get_money("SER:HLD_CHG"), 5500);
}

TEST_F(ClaimList, AltDFillsDiagnosisAndCodeAndAReportDateNotTodayOnlyWarns) {
  DXCODE.file().clear();
  DXCODE.rec().set_string("DXC:CATEGORY", "RESP");
  DXCODE.rec().set_string("DXC:DIAGNOSIS", "PHARYNGITIS");
  DXCODE.rec().set_string("DXC:DXCODE", "462");
  ASSERT_EQ(DXCODE.file().add(), 0);
  add_encounter(42, 3);
  ASSERT_TRUE(read_encounter(3));
  SERVICE.rec().set_string("SER:HCFA_TYPE", "MCAID");
  SERVICE.rec().set_string("SER:POS1", "11");
  SERVICE.rec().set_string("SER:DX1", "382.9");
  ASSERT_EQ(SERVICE.file().put(), 0);
  FORM_ACTION = form_action::kChange;
  const size_t tones = backend.tones().size();
  // A report date of yesterday: the tone, and the date stands. Then to the
  // second diagnosis: Alt-D fills it and its code and moves to the third.
  run("{Enter}03/14/26{Enter}{Enter}"
      "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
      "{Alt-D}{Enter}{F10}{Enter}{Enter}",
      TEMP_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  ASSERT_GE(backend.tones().size(), tones + 1);
  EXPECT_EQ(backend.tones()[tones], std::make_pair(125, 500));
  ASSERT_TRUE(read_encounter(3));
  EXPECT_EQ(SERVICE.rec().get_long("SER:REPORT_DATE"), int32_t(date_from_parts(3, 14, 2026)));
  EXPECT_EQ(SERVICE.rec().get_string("SER:DIAGNOSIS_2"), "PHARYNGITIS");
  EXPECT_EQ(SERVICE.rec().get_string("SER:DCODE_2"), "462");
  EXPECT_EQ(SERVICE.rec().get_string("SER:DIAGNOSIS_1"), "OTITIS MEDIA");
}

class NoPatients : public ClaimsTest {};

TEST_F(NoPatients, ClaimListSaysSoAndEnds) {
  // No patient to pick: said once (a key closes the box), nothing added.
  SERVICE.file().clear();
  run("x", EFRM_HCFA);
  EXPECT_TRUE(backend.showed_in_row(12, "No patients in the patient file"));
  EXPECT_EQ(encounter_count(), 0);
}

TEST(ClaimRow, PaymentOnlyAndClaimRows) {
  ServiceRecord s;
  s.set_long("SER:ENC_NO", 12);
  s.set_long("SER:POSTING_DATE", 80000);
  s.set_string("SER:DIAGNOSIS_1", "OTITIS MEDIA");
  std::string row = claim_row(s);
  EXPECT_EQ(row.substr(0, 6), "000012");
  EXPECT_EQ(row.substr(10, 8), "........");
  EXPECT_EQ(row.substr(22, 10), "   payment");
  EXPECT_EQ(row.substr(63, 3), "   ");
  s.set_long("SER:DATE_SERV_1", 10595);
  s.set_string("SER:CLAIM_TYPE", "INS");
  s.set_string("SER:DOCTOR", "DRA");
  s.set_string("SER:HCFA_TYPE", "MCAID");
  row = claim_row(s);
  EXPECT_EQ(row.substr(10, 8), "01/05/95");
  EXPECT_EQ(row.substr(22, 12), "OTITIS MEDIA");
  EXPECT_EQ(row.substr(46, 3), "INS");
  EXPECT_EQ(row.substr(54, 3), "DRA");
  EXPECT_EQ(row.substr(63, 3), "yes");
}

TEST_F(ClaimList, F5PrintsTheHighlightedClaimOnly) {
  add_encounter(42, 3);
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  OUT_DEVICE = "DISK";
  // F5 on the list: the device window, the print into INSFRM.
  run("{Enter}{F5}{Enter}{Enter}{Ctrl-Esc}", EFRM_HCFA);
  EXPECT_TRUE(std::filesystem::exists(dir + "/INSFRM/000003SM.INS"));
}

TEST_F(ClaimList, SelProvWithGrpReachesBoxThirtyThree) {
  add_ordered(PROVIDER, "PRO:ORDER", "PRO:PLAN_NAME", 1, "BLUE PLAN");
  ASSERT_TRUE(PROVIDER.rec().set_long("PRO:ORDER", 1));
  PROVIDER.rec().set_string("PRO:PROV_NO", "BP-4471");
  PROVIDER.rec().set_string("PRO:INDVSGRP", "Grp");
  ASSERT_EQ(PROVIDER.file().put(), 0);
  // F9 on the plan picks the one row; the pause; done.
  run("{F9}{Enter}{Enter}", SEL_PROV);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(PROV_PLAN, "BLUE PLAN");
  EXPECT_EQ(PROV_NUMBER, "BP-4471");
  EXPECT_EQ(PROV_INDVSGRP, "Grp");
  add_encounter(42, 3);
  ASSERT_TRUE(read_patient(42));
  std::string band = claim_form_band(SERVICE.rec(), MASTER.rec(), user_config(), current_claim_settings());
  EXPECT_NE(band.find("\r" + std::string(68, ' ') + "BP-4471\r\n\n\n"), std::string::npos);
}

TEST_F(ClaimList, SelProvNeedsAllThree) {
  const int bells = backend.bells();
  // A blank plan is refused; typed values stand.
  run("{Enter}BLUE{Enter}P1{Enter}Ind{Enter}{Enter}", SEL_PROV);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(backend.bells(), bells + 1);
  EXPECT_EQ(PROV_PLAN, "BLUE");
  EXPECT_EQ(PROV_INDVSGRP, "Ind");
  // The window said why (its row 14, from column 10).
  EXPECT_TRUE(backend.showed_in_row(5 + 13, "Insurance plan may not be blank"));
}

TEST_F(ClaimList, Field31NameAndDate) {
  run("A. DOCTOR{Enter}03/20/26{Enter}{Enter}", CFG31);
  EXPECT_EQ(FIELD31_NAME, "A. DOCTOR");
  EXPECT_EQ(FIELD31_DATE, int32_t(date_from_parts(3, 20, 2026)));
}

TEST_F(ClaimList, EncounterFormStoresTheRecomputedBalance) {
  add_encounter(42, 3);  // 55.00 already on the books
  set_balance(42, 0);     // a stored balance that is wrong
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  // The patient table (Enter), Ins: report date, where, claim type, doctor,
  // the diagnoses, the date of service; Ctrl-Enter accepts the form.
  run("{Enter}{Ins}3/15/26{Enter}{Enter}INS{Enter}DRA{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
      "{Enter}{Enter}031526{Enter}99213{Enter}{Enter}{Enter}30{Enter}{Ctrl-Enter}{Ctrl-Esc}",
      FB_TBL);
  int64_t sum = 0;
  ASSERT_EQ(sum_patient_balance(SERVICE.file(), 42, &sum), 0);
  EXPECT_EQ(sum, 5500 + 3000);
  ASSERT_TRUE(read_patient(42));
  EXPECT_EQ(MASTER.rec().get_money("MAS:UNOFF_BAL"), sum);
}

TEST_F(ClaimList, EncounterListOffersNoPrinting) {
  add_encounter(42, 3);
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 42);
  Settings st = default_settings();
  st.printer_file = dir + "/printer.out";
  install_settings(st);
  run("{Enter}{F5}{Ctrl-Esc}", FB_TBL);
  EXPECT_FALSE(std::filesystem::exists(dir + "/printer.out"));
}

// ---- GRPRNT and MOVINS -----------------------------------------------------------

class ClaimFiles : public ClaimsTest {
 protected:
  void put(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir + "/INSFRM/" + rel, std::ios::binary) << bytes;
  }
};

TEST_F(ClaimFiles, PrintEachInNameOrderThenStoreWithoutOverwriting) {
  put("000002SM.INS", "\rsecond\f");
  put("000001AB.INS", "\rfirst\f");
  put("000003CD.ins", "\rthird\f");
  put("NOTE.TXT", "not a claim");
  const std::string day = store_folder_name(date_from_parts(3, 15, 2026));
  EXPECT_EQ(day, "20260315");
  ASSERT_EQ(::mkdir((dir + "/INSFRM/" + day).c_str(), 0770), 0);
  put(day + "/000002SM.INS", "stored before");
  put(day + "/OLD.INS", "an older claim");

  Settings st = default_settings();
  st.printer_file = dir + "/printer.out";
  install_settings(st);
  run("{Enter}", [] { EXPECT_EQ(GRPRNT(), 0); });
  EXPECT_EQ(read_file(dir + "/printer.out"), "\rfirst\f\rsecond\f\rthird\f");

  // The store's own result names the file it left.
  {
    const std::string folder = dir + "/INSFRM";
    FileResult r = store_claim_files(folder, {"000002SM.INS"}, date_from_parts(3, 15, 2026));
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].first, "000002SM.INS");
    EXPECT_NE(r.failed[0].second.find("already in 20260315"), std::string::npos);
  }
  run("{Enter}", [] { EXPECT_EQ(MOVINS(), 1); });
  EXPECT_EQ(read_file(dir + "/INSFRM/" + day + "/000001AB.INS"), "\rfirst\f");
  EXPECT_EQ(read_file(dir + "/INSFRM/" + day + "/000003CD.ins"), "\rthird\f");
  EXPECT_EQ(read_file(dir + "/INSFRM/" + day + "/000002SM.INS"), "stored before");
  EXPECT_EQ(read_file(dir + "/INSFRM/000002SM.INS"), "\rsecond\f");  // left, and named
  EXPECT_FALSE(std::filesystem::exists(dir + "/INSFRM/000001AB.INS"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/INSFRM/NOTE.TXT"));
  // Printed again after the store: only what stayed in INSFRM.
  std::filesystem::remove(dir + "/printer.out");
  run("{Enter}", [] { EXPECT_EQ(GRPRNT(), 0); });
  EXPECT_EQ(read_file(dir + "/printer.out"), "\rsecond\f");
}

TEST_F(ClaimFiles, AFailingPrinterIsReportedAndTheRestGoOn) {
  put("000001AB.INS", "\rfirst\f");
  put("000002SM.INS", "\rsecond\f");
  Settings st = default_settings();
  st.printer_file = dir + "/no/such/folder/printer.out";
  install_settings(st);
  FileResult r = print_claim_files(dir + "/INSFRM", claim_files(dir + "/INSFRM"));
  EXPECT_TRUE(r.done.empty());
  ASSERT_EQ(r.failed.size(), 2u);  // each tried, each named
  EXPECT_EQ(r.failed[1].first, "000002SM.INS");
  run("{Enter}", [] { EXPECT_EQ(GRPRNT(), 1); });
}

}  // namespace
}  // namespace zano::claims::testing
