// The encounter lists with the encounter form on the test backend, and the
// attending physician's statement on the printer sink.
#include <fstream>
#include <iterator>

#include "accounts/encounters.h"
#include "accounts/output_devices.h"
#include "common/output_device.h"
#include "accounts_util.h"
#include "common/encounter_form.h"
#include "common/form_action.h"
#include "common/memory_files.h"
#include "runtime/paths.h"
#include "runtime/printer.h"
#include "runtime/settings.h"

namespace zano::tots::testing {
namespace {

class EncounterList : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    set_encounter_number_probe(nullptr);
    zano::FORM_ACTION = 0;
  }
  void TearDown() override {
    set_encounter_number_probe(nullptr);
    ProgramTest::TearDown();
  }
  void set_discount(int32_t id, int discount) {
    ASSERT_TRUE(read_patient(id));
    MASTER.rec().set_long("MAS:PROF_DISC", discount);
    ASSERT_EQ(MASTER.file().put(), 0);
  }
  // An encounter whose fee is its one charge (the patient has no discount).
  void add_charged(int32_t id, int32_t enc, int64_t charge, int64_t paid) {
    add_encounter(id, enc, 0, charge, paid, 0, 0);
    SERVICE.rec().set_money("SER:CHARGE_1", charge);
    ASSERT_EQ(SERVICE.file().put(), 0);
  }
  bool read_encounter(int32_t enc) {
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ENC_NO", enc);
    return SERVICE.file().get_by_key(key_number("SER:ENC_KEY")) == 0;
  }
  int encounter_count() {
    DataFile& f = SERVICE.file();
    EXPECT_EQ(f.position_first(key_number("SER:ENC_KEY")), 0);
    int n = 0;
    while (f.next() == 0) ++n;
    return n;
  }
  int64_t stored(int32_t id) {
    EXPECT_TRUE(read_patient(id));
    return MASTER.rec().get_money("MAS:UNOFF_BAL");
  }
  int64_t recomputed(int32_t id) {
    int64_t sum = 0;
    EXPECT_EQ(sum_patient_balance(SERVICE.file(), id, &sum), 0);
    return sum;
  }
  // The list opens on this patient's pick: Enter takes him.
  void open_on(int32_t id) {
    SERVICE.file().clear();
    SERVICE.rec().set_long("SER:ID_NO", id);
  }
};

// Report date (today), where, claim type, doctor, eight diagnosis fields, date of service.
const std::string kHead =
    "3/15/26{Enter}{Enter}INS{Enter}DRA{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
    "031526{Enter}";

TEST_F(EncounterList, WorkedExampleEnteredThroughTheScreens) {
  add_patient(7, "SMITH", "JOHN");
  set_discount(7, 10);
  add_encounter(7, 1, 0, 6000, 0, 0, 0);
  add_encounter(7, 2, 0, 4000, 0, 0, 0);  // prior balance 100.00
  add_encounter(8, 3, 0, 999, 0, 0, 0);   // another patient's
  open_on(7);
  run("{Enter}{Ins}" + kHead + "99213{Enter}{Enter}OFFICE VISIT{Enter}40{Enter}{Enter}{Enter}{Enter}25{Enter}" +
          "{F3}20{Enter}{Enter}{Enter}{Ctrl-Esc}",
      FB_TBL);
  ASSERT_TRUE(read_encounter(4));
  RecordView s = SERVICE.rec();
  EXPECT_EQ(s.get_long("SER:ID_NO"), 7);
  EXPECT_EQ(s.get_money("SER:HLD_CHG"), 5850);
  EXPECT_EQ(s.get_money("SER:ENTR_PREVBAL"), 10000);
  EXPECT_EQ(s.get_money("SER:AMT_PAID"), 2000);
  EXPECT_EQ(stored(7), 13850);
  EXPECT_EQ(PRIOR_BALANCE, 10000 + 3850);  // the list's total followed the add
}

TEST_F(EncounterList, ChangeAndDeleteLeaveTheRecomputedBalance) {
  add_patient(7, "JONES", "ANN");
  add_charged(7, 1, 10000, 0);
  add_charged(7, 2, 5000, 5000);
  open_on(7);
  // Down to encounter 2, Enter: 10.00 more paid.
  run("{Enter}{Down}{Enter}{F3}60{Enter}{Enter}{Enter}{Ctrl-Esc}", FB_TBL);
  EXPECT_EQ(stored(7), 9000);
  EXPECT_EQ(recomputed(7), 9000);
  // Del on encounter 1, confirmed.
  open_on(7);
  run("{Enter}{Del}{Enter}{Ctrl-Esc}", FB_TBL);
  EXPECT_FALSE(read_encounter(1));
  EXPECT_EQ(stored(7), -1000);
  EXPECT_EQ(recomputed(7), -1000);
  EXPECT_EQ(PRIOR_BALANCE, -1000);
}

TEST_F(EncounterList, PlaceholderLeftByEscIsRemoved) {
  add_patient(7, "JONES", "ANN");
  open_on(7);
  // No encounters: the point bar opens the form at once; Esc leaves it, the
  // placeholder goes and the list is left.
  run("{Enter}{Esc}", FB_TBL);
  EXPECT_EQ(encounter_count(), 0);
  // With encounters, Ins then Ctrl-Esc in the form.
  add_charged(7, 1, 1000, 0);
  open_on(7);
  run("{Enter}{Ins}{Ctrl-Esc}{Ctrl-Esc}", FB_TBL);
  EXPECT_EQ(encounter_count(), 1);
  EXPECT_EQ(stored(7), 0);  // nothing written
}

TEST_F(EncounterList, TwoStationsAddingAtOnceGetDistinctNumbers) {
  add_patient(7, "JONES", "ANN");
  add_charged(7, 1, 1000, 0);
  // Another station takes the number this one has just proposed.
  DataFile other;
  ASSERT_EQ(other.open(*dos_path("SERVICE.DAT")), 0);
  int taken = 0;
  set_encounter_number_probe([&](int64_t n) {
    if (taken++) return;
    other.clear();
    RecordView o(kServiceFile, other.data(), other.data_length());
    o.set_long("SER:ENC_NO", int32_t(n));
    o.set_long("SER:ID_NO", 9);
    ASSERT_EQ(other.add(), 0);
  });
  open_on(7);
  run("{Enter}{Ins}" + kHead + "{Enter}{Enter}{Enter}10{Enter}{F3}{Enter}{Enter}{Enter}{Ctrl-Esc}", FB_TBL);
  ASSERT_TRUE(read_encounter(2));
  EXPECT_EQ(SERVICE.rec().get_long("SER:ID_NO"), 9);
  ASSERT_TRUE(read_encounter(3));
  EXPECT_EQ(SERVICE.rec().get_long("SER:ID_NO"), 7);
  EXPECT_EQ(encounter_count(), 3);
  EXPECT_EQ(stored(7), 2000);
}

TEST_F(EncounterList, EncounterNumberListRefusesIns) {
  add_patient(7, "JONES", "ANN");
  add_charged(7, 5, 1000, 0);
  static std::string screen;
  screen.clear();
  run("{Enter}{Ins}", [] {
    try {
      SHO_ENCNTRS();
    } catch (const ScriptExhausted& e) {
      screen = e.what();
    }
  });
  // The refusal says where encounters are added.
  EXPECT_NE(screen.find("Add encounters from Create/Edit/Delete Encounter Form"), std::string::npos) << screen;
  run("{Enter}{Ins}{Enter}{Ctrl-Esc}", SHO_ENCNTRS);
  EXPECT_EQ(encounter_count(), 1);
  EXPECT_GE(backend.bells(), 1);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(EncounterList, StatementBytesOnThePrinter) {
  Settings st = default_settings();
  st.printer_file = dir + "/printer.out";
  install_settings(st);
  add_patient(7, "SMITH", "JOHN");
  set_discount(7, 20);  // today's discount differs from the one stored with the fee
  RecordView cfg = user_config();
  cfg.set_string("USER_NAME", "KIDS CLINIC");
  cfg.set_string("EIN_SSN", "EIN");
  cfg.set_string("TAX_ID", "12-3456789");
  cfg.set_scaled("TELEPHONE", 5551234567, 0);
  add_encounter(7, 12, 0, 5850, 2000, 0, 0);
  RecordView s = SERVICE.rec();
  s.set_money("SER:CHARGE_1", 4000);
  s.set_money("SER:CHARGE_2", 2500);
  s.set_money("SER:ENTR_PREVBAL", 10000);
  s.set_long("SER:DATE_SERV_1", 31526);
  s.set_string("SER:CPT_CODE_1", "99213");
  s.set_string("SER:EXP_1", "OFFICE VISIT");
  s.set_string("SER:DIAGNOSIS_1", "OTITIS MEDIA");
  s.set_string("SER:DCODE_1", "382.9");
  ASSERT_EQ(SERVICE.file().put(), 0);
  open_on(7);
  run("{Enter}{F5}{Ctrl-Esc}", FB_TBL);  // F5 on the list prints the highlighted encounter
  printer_finish();
  reset_settings_groups();
  std::string out = slurp(dir + "/printer.out");
  ASSERT_FALSE(out.empty());
  // The lone carriage return, then the title band.
  EXPECT_EQ(out.substr(0, 1), "\r");
  EXPECT_EQ(out.substr(1, 44), "\n\r       ATTENDING PHYSICIAN'S STATEMENT\n\r\n\r");
  EXPECT_EQ(out.back(), '\f');
  std::vector<std::string> lines;
  std::string body = out.substr(45, out.size() - 45 - 1);
  for (size_t p = 0; p < body.size();) {
    size_t e = body.find("\n\r", p);
    ASSERT_NE(e, std::string::npos);
    lines.push_back(body.substr(p, e - p));
    p = e + 2;
  }
  ASSERT_EQ(lines.size(), 42u);
  for (const std::string& l : lines) EXPECT_TRUE(l.empty() || l.back() != ' ') << "[" << l << "]";
  EXPECT_EQ(lines[0], " Enc No:     12 ID No:     7 PDC  20");
  EXPECT_EQ(lines[4], " SMITH, JOHN");
  EXPECT_EQ(lines[9], " Diagnosis: 1) OTITIS MEDIA         Code: 382.9");
  EXPECT_EQ(lines[18], "  03/15/26  99213      OFFICE VISIT      40.00");
  EXPECT_EQ(lines[27], "                           Total Fee:    65.00");
  EXPECT_EQ(lines[28], "                      Discounted Fee:    58.50");
  EXPECT_EQ(lines[30], "                          Amount Due:   158.50");
  EXPECT_EQ(lines[33], "                     Current Balance:   138.50");
  EXPECT_EQ(lines[37], " KIDS CLINIC                       EIN: 12-3456789");
  EXPECT_EQ(lines[41], " (555)123-4567");
}

TEST_F(EncounterList, PickKeysFillTheFormFromTheCodeTables) {
  struct Text {
    TextLabel label;
    const char* text;
  };
  auto add = [](ProgramDataFile& f, std::vector<Text> strings, DecimalLabel money = {}, int64_t cents = 0) {
    f.file().clear();
    for (auto& [label, text] : strings) f.rec().set_string(label, text);
    if (money) f.rec().set_money(money, cents);
    ASSERT_EQ(f.file().add(), 0);
  };
  add(CLMTYPE, {{"CLM:CLM_TYPE", "PVT"}});
  add(DOCTOR, {{"DOC:DOCTOR", "DRA"}});
  add(DXCODE, {{"DXC:CATEGORY", "RESP"}, {"DXC:DIAGNOSIS", "OTITIS MEDIA"}, {"DXC:DXCODE", "382.9"}});
  add(CODEFILE, {{"COD:CLASS", "OFFICE"}, {"COD:PROCODE", "99213"}, {"COD:MODIFIER", "25"},
                 {"COD:DESCRIBE", "EST PT LIMITED"}},
      "COD:CHARGE", 5500);
  add_patient(7, "JONES", "ANN");
  open_on(7);
  // F5 and F6 pick claim type and doctor (F5 on the doctor does nothing),
  // F9 the diagnosis with its code (then the second diagnosis), F10 line 1
  // (then line 2's code field, where F3 jumps on to the payment).
  run("{Enter}3/15/26{Enter}{Enter}{F5}{Enter}{Enter}{F5}{F6}{Enter}{Enter}{F9}{Enter}"
      "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}031526{Enter}{F10}{Enter}{F3}{Enter}{Enter}{Enter}{Ctrl-Esc}",
      FB_TBL);
  ASSERT_TRUE(read_encounter(1));
  RecordView s = SERVICE.rec();
  EXPECT_EQ(s.get_string("SER:CLAIM_TYPE"), "PVT");
  EXPECT_EQ(s.get_string("SER:DOCTOR"), "DRA");
  EXPECT_EQ(s.get_string("SER:DIAGNOSIS_1"), "OTITIS MEDIA");
  EXPECT_EQ(s.get_string("SER:DCODE_1"), "382.9");
  EXPECT_EQ(s.get_string("SER:CPT_CODE_1"), "99213");
  EXPECT_EQ(s.get_string("SER:CPT_MOD1"), "25");
  EXPECT_EQ(s.get_string("SER:EXP_1"), "EST PT LIMITED");
  EXPECT_EQ(s.get_money("SER:CHARGE_1"), 5500);
  EXPECT_EQ(s.get_string("SER:CPT_CODE_2"), "");
  EXPECT_EQ(stored(7), 5500);
}

TEST_F(EncounterList, OutputWindowsNameTheirFilesFromTheBuffers) {
  OUT_DEVICE.clear();
  add_patient(1234, "SMITH", "JOHN");
  ASSERT_TRUE(read_patient(1234));
  SERVICE.file().clear();
  SERVICE.rec().set_long("SER:ID_NO", 1234);
  run("{Ctrl-Esc}", OUTPUT);
  EXPECT_EQ(OUT_TARGET, "LEDGER\\1234SMI.STM");
  run("{Ctrl-Esc}", DEVICE_2);
  EXPECT_EQ(OUT_TARGET, "LEDGER\\C2_1234.CLT");
  // PRINTER chosen once holds for every later window.
  run("{Enter}{Enter}", DEVICE_3);
  EXPECT_EQ(OUT_TARGET, "LPT1");
  run("{Ctrl-Esc}", OUTPUT);
  EXPECT_EQ(OUT_TARGET, "LPT1");
  OUT_DEVICE.clear();
}

}  // namespace
}  // namespace zano::tots::testing
