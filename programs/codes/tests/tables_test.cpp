// The code-table lists and forms and the HCFA claim types: what is kept,
// what is refused and why.
#include <gtest/gtest.h>

#include "codes_util.h"
#include "common/form_action.h"
#include "common/record.h"

namespace zano::cstm::testing {
namespace {

class TablesTest : public ProgramTest {
 protected:
  void add_hcfa(int order, const char* type) {
    HTYPE.file().clear();
    HTYPE.rec().set_long("HTY:ORDER", order);
    HTYPE.rec().set_string("HTY:CLAIMTYPE", type);
    ASSERT_EQ(HTYPE.file().add(), 0);
  }
};

TEST(HcfaTypes, OnlyTheSevenTypesExactly) {
  for (const char* ok : {"MCARE", "MCAID", "CHMPS", "CHMVA", "HPLAN", "FECA", "OTHER", "FECA "})
    EXPECT_TRUE(valid_hcfa_type(ok)) << ok;
  for (const char* bad : {"MCAR", "mcare", "Mcare", "", "     ", " MCARE", "FEC", "OTHERS"})
    EXPECT_FALSE(valid_hcfa_type(bad)) << bad;
}

TEST(NullKeys, AWholeBlankKeyIsNull) {
  ClaimTypeRecord clm;
  EXPECT_TRUE(key_is_null(clm));
  clm.set_long("CLM:ORDER", 3);
  EXPECT_FALSE(key_is_null(clm));  // an order and a blank text is kept
  ProviderRecord pro;
  EXPECT_TRUE(key_is_null(pro));
  pro.set_string("PRO:INDVSGRP", "Grp");
  EXPECT_FALSE(key_is_null(pro));
  PrinterCodeRecord prt;
  prt.set_string("PRT:PTRDES", "no name");
  EXPECT_TRUE(key_is_null(prt));
}

TEST_F(TablesTest, HcfaFormTakesMcareAndRefusesTheRest) {
  // The empty list opens the add form at once: order 1, "mcare" refused,
  // "MCAR" refused, "MCARE" kept.
  auto rows = screen_after("1{Enter}mcare{Enter}", HCFA_LIST, "MCAR{Enter}MCARE{Enter}{Enter}{Esc}");
  ASSERT_FALSE(rows.empty());
  bool told = false;
  for (const auto& r : rows) told |= r.find("Not an HCFA claim type") != std::string::npos;
  EXPECT_TRUE(told) << rt->screen().dump();
  EXPECT_EQ(records(HTYPE, {"HTY:ORDER", "HTY:CLAIMTYPE"}), std::vector<std::string>({"1/MCARE"}));
  EXPECT_GE(backend.bells(), 2);
}

TEST_F(TablesTest, DeleteAskedTwiceAndEscKeepsTheEntry) {
  add_hcfa(1, "MCARE");
  add_hcfa(2, "MCARE");
  // Del, then Esc in the warning (back to its first field, which leaves), Esc in the form.
  run("{Del}{Enter}{Esc}{Esc}{Esc}", HCFA_LIST);
  EXPECT_EQ(records(HTYPE, {"HTY:ORDER", "HTY:CLAIMTYPE"}).size(), 2u);
  // Del, Enter in the form, Enter in the warning: deleted.
  auto rows = screen_after("{Del}{Enter}", HCFA_LIST, "{Enter}{Esc}");
  ASSERT_FALSE(rows.empty());
  bool warned = false;
  for (const auto& r : rows) warned |= r.find("You are about to Delete a HCFA") != std::string::npos;
  EXPECT_TRUE(warned);
  EXPECT_EQ(records(HTYPE, {"HTY:ORDER", "HTY:CLAIMTYPE"}), std::vector<std::string>({"2/MCARE"}));
}

TEST_F(TablesTest, AnOrderedEntryNeedsAnOrderOrAText) {
  // Order 0 and a blank type: refused with its reason; then order 4 kept with a blank type.
  auto rows = screen_after("{Enter}{Enter}{Enter}", CLM_LIST, "4{Enter}{Enter}{Enter}{Esc}");
  ASSERT_FALSE(rows.empty());
  bool told = false;
  for (const auto& r : rows) told |= r.find("A blank entry cannot be kept") != std::string::npos;
  EXPECT_TRUE(told) << rt->screen().dump();
  EXPECT_EQ(records(CLMTYPE, {"CLM:ORDER", "CLM:CLM_TYPE"}), std::vector<std::string>({"4/"}));
}

TEST_F(TablesTest, CtrlEnterCannotKeepABlankCategory) {
  run("{Ctrl-Enter}{Esc}", CAT_LIST);  // the pass stops on the blank category; Esc leaves
  EXPECT_TRUE(records(DXCAT, {"CAT:DX_CATEGORY"}).empty());
  EXPECT_GE(backend.bells(), 1);
}

TEST_F(TablesTest, ADiagnosisCodeNeedsItsCategoryAndF5PicksIt) {
  DXCAT.file().clear();
  DXCAT.rec().set_string("CAT:DX_CATEGORY", "RESP");
  ASSERT_EQ(DXCAT.file().add(), 0);
  // Blank category refused (the beep, the field again); F5 opens the pick
  // list on RE..., Enter picks RESP, then the text and the code.
  const int bells = backend.bells();
  run("{Enter}RE{F5}{Enter}ASTHMA{Enter}493.90{Enter}{Enter}{Esc}", LIST_DX);
  EXPECT_GT(backend.bells(), bells);
  EXPECT_EQ(records(DXCODE, {"DXC:CATEGORY", "DXC:DIAGNOSIS", "DXC:DXCODE"}),
            std::vector<std::string>({"RESP/ASTHMA/493.90"}));
}

TEST_F(TablesTest, ABlankCategorySaysWhyItIsRefused) {
  // Enter on the empty category of a new code, and Tab past it: each time
  // the message line tells why the form stays there.
  for (const char* key : {"{Enter}", "{Tab}"}) {
    auto rows = screen_after(key, LIST_CODES, "{Esc}");
    ASSERT_FALSE(rows.empty()) << key;
    bool told = false;
    for (const auto& r : rows) told |= r.find("This cannot be left blank") != std::string::npos;
    EXPECT_TRUE(told) << key;
  }
  EXPECT_TRUE(records(CODEFILE, {"COD:CLASS"}).empty());
}

TEST_F(TablesTest, EscInThePickListLeavesTheTypedCategory) {
  CPTCAT.file().clear();
  CPTCAT.rec().set_string("CPT:CATEGORY", "LAB");
  ASSERT_EQ(CPTCAT.file().add(), 0);
  run("OFFICE{F5}{Esc}{Enter}99213{Enter}{Enter}VISIT{Enter}45.5{Enter}{Enter}{Esc}", LIST_CODES);
  EXPECT_EQ(records(CODEFILE, {"COD:CLASS", "COD:PROCODE", "COD:DESCRIBE", "COD:CHARGE"}),
            std::vector<std::string>({"OFFICE/99213/VISIT/45.50"}));
}

TEST_F(TablesTest, ProviderNumberStoresTheChosenGroupText) {
  run("2{Enter}BCBS{Enter}A12345{Enter}{Right}{Enter}{Enter}{Esc}", PRONO_LIST);
  EXPECT_EQ(records(PROVIDER, {"PRO:ORDER", "PRO:PLAN_NAME", "PRO:PROV_NO", "PRO:INDVSGRP"}),
            std::vector<std::string>({"2/BCBS/A12345/Grp"}));
}

}  // namespace
}  // namespace zano::cstm::testing
