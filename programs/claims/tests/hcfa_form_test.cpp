// The claim form of an encounter, its supplement windows and pick lists on
// the test backend.
#include <algorithm>

#include "claims/claim_forms.h"
#include "claims_util.h"
#include "common/form_action.h"

namespace zano::claims::testing {
namespace {

TEST(ClaimRules, DiagnosisCodeOfALine) {
  struct Case {
    const char* cpt;
    const char* dx;
    bool ok;
  } cases[] = {
      {"", "", true},           {"", "382.9", false},    {"99213", "382.9", true},
      {"99213", "462", true},   {"99213", "999", false}, {"99213", "", false},
  };
  for (const Case& c : cases) {
    ServiceRecord s;
    s.set_string("SER:DCODE_1", "382.9");
    s.set_string("SER:DCODE_3", "462");
    s.set_string("SER:CPT_CODE_2", c.cpt);
    s.set_string("SER:DX2", c.dx);
    EXPECT_EQ(diagnosis_ok(s, 1), c.ok) << c.cpt << " / " << c.dx;
  }
  ServiceRecord none;  // no diagnosis codes at all: a blank code is no match
  none.set_string("SER:CPT_CODE_1", "99213");
  EXPECT_FALSE(diagnosis_ok(none, 0));
}

TEST(ClaimRules, PlaceOfServiceWithAFromDate) {
  ServiceRecord s;
  EXPECT_TRUE(place_ok(s, 0));
  s.set_long("SER:DATE_SERV_1", 31526);
  EXPECT_FALSE(place_ok(s, 0));
  s.set_string("SER:POS1", "11");
  EXPECT_TRUE(place_ok(s, 0));
  s.set_long("SER:DOS4_FR", 31626);
  EXPECT_FALSE(place_ok(s, 3));
}

TEST(ClaimRules, DatesOfTheClaim) {
  struct Case {
    int32_t mmddyy;
    bool ok;
  } cases[] = {{0, true},       {10595, true},  {123126, true}, {22924, true}, {22925, false},
               {134526, false}, {10026, false}, {43126, false}, {3126, false}, {1000000, false}};
  for (const Case& c : cases) EXPECT_EQ(claim_date_ok(c.mmddyy), c.ok) << c.mmddyy;
}

class HcfaForm : public ClaimsTest {
 protected:
  void SetUp() override {
    ClaimsTest::SetUp();
    add_patient(42, "SMITH", "ANNA");
    record_ = add_encounter(42, 7);
    SERVICE.rec().set_string("SER:POS1", "11");
    SERVICE.rec().set_string("SER:DX1", "382.9");
    ASSERT_EQ(SERVICE.file().put(), 0);
    add_ordered(HTYPE, "HTY:ORDER", "HTY:CLAIMTYPE", 1, "MCARE");
    add_ordered(HTYPE, "HTY:ORDER", "HTY:CLAIMTYPE", 2, "MCAID");
    add_ordered(HTYPE, "HTY:ORDER", "HTY:CLAIMTYPE", 3, "OTHER");
    open_claim();
  }
  void open_claim() {
    ASSERT_TRUE(read_encounter(7));
    FORM_ACTION = form_action::kChange;
  }
  std::string stored(TextLabel l) {
    EXPECT_TRUE(read_encounter(7));
    return SERVICE.rec().get_string(l);
  }
  uint32_t record_ = 0;
};

TEST_F(HcfaForm, BlankTypeReachedByF10IsRefusedAtTheWrite) {
  const int bells = backend.bells();
  // Notice; F10 to the amount paid; accept: refused, the cursor on the type.
  run("{Enter}{F10}{Enter}{Enter}OTHR{Enter}{F10}{Enter}{Enter}", HCFA_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_GE(backend.bells(), bells + 1);
  EXPECT_EQ(stored("SER:HCFA_TYPE"), "OTHR");  // outside the seven: stored as typed
  EXPECT_TRUE(backend.showed_in_row(24, "HCFA type may not be blank"));
}

TEST_F(HcfaForm, EscOnTheNoticeWritesNothing) {
  run("{Esc}", HCFA_FRM);
  EXPECT_NE(FORM_ACTION, 0);
  EXPECT_EQ(stored("SER:HCFA_TYPE"), "");
}

TEST_F(HcfaForm, TypeListOpensAtItsFirstRowAfterAHighOrderWasLeft) {
  HTYPE.file().clear();
  HTYPE.rec().set_long("HTY:ORDER", 200);  // what another pick left behind
  run("{Enter}{F9}{Enter}{F10}{Enter}{Enter}", HCFA_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(stored("SER:HCFA_TYPE"), "MCARE");
}

TEST_F(HcfaForm, LineDiagnosisNotAmongTheEncountersIsRefused) {
  // Type, relation, key field, assignment, two signatures, to date, place,
  // type of service, then a code the encounter does not have: the bell, and
  // the field stays until a code of the encounter is typed.
  SERVICE.rec().set_string("SER:DX1", "");
  ASSERT_EQ(SERVICE.file().put(), 0);
  open_claim();
  const int bells = backend.bells();
  run("{Enter}MCAID{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
      "999{Enter}{Del}{Del}{Del}382.9{Enter}{F10}{Enter}{Enter}",
      HCFA_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(backend.bells(), bells + 1);
  EXPECT_EQ(stored("SER:DX1"), "382.9");
  // The message line says why.
  EXPECT_TRUE(backend.showed_in_row(24, "Dx code not one of the four"));
}

TEST_F(HcfaForm, AnImpossibleDateIsRefusedWithTheReason) {
  // Line 1's to date 13/45/26: refused; then a real one stands. F10 past a
  // bad line 2 date: the write refuses it.
  run("{Enter}MCAID{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}13/45/26{Enter}01/16/26{Enter}"
      "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}02/30/26{F10}{Enter}{Enter}"
      "00/00/00{Enter}{F10}{Enter}{Enter}",
      HCFA_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_TRUE(backend.showed_in_row(24, "Not a date (mm/dd/yy)"));
  ASSERT_TRUE(read_encounter(7));
  EXPECT_EQ(SERVICE.rec().get_long("SER:DOS1_TO"), 11626);
  EXPECT_EQ(SERVICE.rec().get_long("SER:DOS2_FR"), 0);
}

TEST_F(HcfaForm, RefusalsSayWhy) {
  // A blank type; then, on line 1 (dated by the encounter), a blank place of
  // service: the tone and the reason each time.
  SERVICE.rec().set_string("SER:POS1", "");
  ASSERT_EQ(SERVICE.file().put(), 0);
  open_claim();
  ASSERT_NE(SERVICE.rec().get_long("SER:DATE_SERV_1"), 0);
  const size_t tones = backend.tones().size();
  run("{Enter}{Enter}MCAID{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}11{Enter}{F10}{Enter}{Enter}",
      HCFA_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_TRUE(backend.showed_in_row(24, "HCFA type may not be blank"));
  const auto& t = backend.tones();
  EXPECT_EQ(std::count(t.begin() + long(tones), t.end(), std::make_pair(125, 500)), 1);
  EXPECT_TRUE(backend.showed_in_row(24, "Place of service needed"));
  EXPECT_EQ(stored("SER:POS1"), "11");
}

TEST_F(HcfaForm, SupplementChangesLeaveWithTheForm) {
  // Other insured's name changed in F7, the form then abandoned.
  run("{Enter}{F7}JONES{Enter}{Ctrl-Esc}{Ctrl-Esc}", HCFA_FRM);
  EXPECT_NE(FORM_ACTION, 0);
  EXPECT_EQ(stored("SER:OINS_NAME"), "");
  // The insured's telephone typed into its pattern is stored as ten digits.
  open_claim();
  run("{Enter}MCAID{F2}{Enter}{Enter}{Enter}{Enter}2175550199{Enter}{Ctrl-Enter}"
      "{F10}{Enter}{Enter}",
      HCFA_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  ASSERT_TRUE(read_encounter(7));
  EXPECT_EQ(SERVICE.rec().get_scaled("SER:INS_PHONE", 0), 2175550199);
  EXPECT_EQ(SERVICE.rec().get_string("SER:INS_SEX"), "NA");
}

TEST_F(HcfaForm, InsuredWindowShowsThePatientsRecord) {
  ASSERT_TRUE(read_patient(42));
  MASTER.rec().set_string("MAS:INSURED", "SMITH, JOHN");
  MASTER.rec().set_string("MAS:GROUP_NO", "G100");
  ASSERT_EQ(MASTER.file().put(), 0);
  MASTER.file().clear();  // the window reads him itself
  open_claim();
  // The script ends in F2's window: the screen it waits on is the window's.
  backend.type("{Enter}MCAID{F2}");
  std::string shown;
  try {
    HCFA_FRM();
  } catch (const ScriptExhausted& e) {
    shown = e.what();
  }
  EXPECT_NE(shown.find("Insured Name: SMITH, JOHN"), std::string::npos) << shown;
  EXPECT_NE(shown.find("G100"), std::string::npos) << shown;
}

TEST_F(HcfaForm, OutsideLabSecondItemIsN) {
  run("{Enter}MCAID{F5}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Right}{Enter}{Enter}{Enter}"
      "{F10}{Enter}{Enter}",
      HCFA_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(stored("SER:OUT_LAB"), "N");
}

TEST_F(HcfaForm, CodeViewPicksNothing) {
  add_code("OFFICE", "99213", "", 5500);
  run("{Enter}MCAID{Alt-C}{Enter}{Esc}{F10}{Enter}{Enter}", HCFA_FRM);
  EXPECT_EQ(FORM_ACTION, 0);
  EXPECT_EQ(stored("SER:HCFA_TYPE"), "MCAID");
  EXPECT_EQ(stored("SER:CPT_CODE_1"), "99213");
}

}  // namespace
}  // namespace zano::claims::testing
