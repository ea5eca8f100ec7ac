// Every declared file against the record tables: built into a header and
// descriptors, written, read back by the engine and compared with one table
// of expected labels, types, offsets, lengths and digits.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/declarations.h"
#include "datafile/datafile.h"
#include "datafile/bytes.h"
#include "datafile/fileio.h"
#include "test_util.h"

namespace zano {
namespace {

// One row for each field descriptor, groups included. The rows have no file name; which file a row
// belongs to follows only from its place and from the field counts in kExpectedFiles.
struct ExpectedField {
  const char* label;
  int type;  // 1 LONG, 3 STRING, 5 BYTE, 7 GROUP, 8 DECIMAL
  // Counted from the start of the record's data, without the prefix. A group shares its bytes with
  // its members: PRT:PTRESET covers 33 to 37, and PRT:CP1 to PRT:CP5 take those same five bytes
  // one each.
  int offset;
  // Bytes in the record, not digits. A DECIMAL takes (digits + decimals) / 2 + 1 bytes, rounded
  // down: 5 + 2 digits take 4, 3 + 2 take 3 and 13 + 0 take 7.
  int length;
  // Digits before the decimal point, so 5 with 2 decimals means seven in all. Both counts are 0
  // for types other than DECIMAL.
  int digits;
  int decimals;
};

// In field-number order, file after file.
const ExpectedField kExpectedFields[] = {
    {"MAS:DOCTOR", 3, 0, 5, 0, 0},
    {"MAS:ID_NO", 1, 5, 4, 0, 0},
    {"MAS:PT_LNAME", 3, 9, 15, 0, 0},
    {"MAS:PT_FNAME", 3, 24, 10, 0, 0},
    {"MAS:PT_MNAME", 3, 34, 8, 0, 0},
    {"MAS:MALE", 3, 42, 1, 0, 0},
    {"MAS:FEMALE", 3, 43, 1, 0, 0},
    {"MAS:DOB", 1, 44, 4, 0, 0},
    {"MAS:ACCT_TYPE", 3, 48, 5, 0, 0},
    {"MAS:PT_SSN", 3, 53, 11, 0, 0},
    {"MAS:MOTH_LNAME", 3, 64, 15, 0, 0},
    {"MAS:MOTH_FNAME", 3, 79, 9, 0, 0},
    {"MAS:FATH_LNAME", 3, 88, 15, 0, 0},
    {"MAS:FATH_FNAME", 3, 103, 9, 0, 0},
    {"MAS:MOTH_SSN", 3, 112, 11, 0, 0},
    {"MAS:FATH_SSN", 3, 123, 11, 0, 0},
    {"MAS:STREET_ADD", 3, 134, 20, 0, 0},
    {"MAS:CITY", 3, 154, 15, 0, 0},
    {"MAS:STATE", 3, 169, 2, 0, 0},
    {"MAS:ZIP", 3, 171, 10, 0, 0},
    {"MAS:HOME_PHONE", 3, 181, 13, 0, 0},
    {"MAS:EMPLY_FATH", 3, 194, 17, 0, 0},
    {"MAS:E_ADD_FATH", 3, 211, 30, 0, 0},
    {"MAS:E_PH_FATH", 3, 241, 13, 0, 0},
    {"MAS:EMPLY_MOTH", 3, 254, 17, 0, 0},
    {"MAS:E_ADD_MOTH", 3, 271, 30, 0, 0},
    {"MAS:E_PH_MOTH", 3, 301, 13, 0, 0},
    {"MAS:INSUR_CO", 3, 314, 23, 0, 0},
    {"MAS:INS_INFO", 3, 337, 24, 0, 0},
    {"MAS:INSURED", 3, 361, 20, 0, 0},
    {"MAS:POLICY_NO", 3, 381, 20, 0, 0},
    {"MAS:GROUP_NO", 3, 401, 9, 0, 0},
    {"MAS:GROUP_NAME", 3, 410, 12, 0, 0},
    {"MAS:MCAID_NO", 3, 422, 12, 0, 0},
    {"MAS:PROF_DISC", 5, 434, 1, 0, 0},
    {"MAS:UNOFF_BAL", 8, 435, 4, 5, 2},
    {"MAS:COL_STATUS", 3, 439, 2, 0, 0},
    {"SER:ID_NO", 1, 0, 4, 0, 0},
    {"SER:ENC_NO", 1, 4, 4, 0, 0},
    {"SER:REPORT_DATE", 1, 8, 4, 0, 0},
    {"SER:SEQ_NO", 8, 12, 3, 5, 0},
    {"SER:PREP_DATE", 1, 15, 4, 0, 0},
    {"SER:DETAIL_NO", 5, 19, 1, 0, 0},
    {"SER:WHERE", 3, 20, 3, 0, 0},
    {"SER:CLAIM_TYPE", 3, 23, 5, 0, 0},
    {"SER:DOCTOR", 3, 28, 5, 0, 0},
    {"SER:DIAGNOSIS_1", 3, 33, 20, 0, 0},
    {"SER:DCODE_1", 3, 53, 6, 0, 0},
    {"SER:DIAGNOSIS_2", 3, 59, 20, 0, 0},
    {"SER:DCODE_2", 3, 79, 6, 0, 0},
    {"SER:DIAGNOSIS_3", 3, 85, 20, 0, 0},
    {"SER:DCODE_3", 3, 105, 6, 0, 0},
    {"SER:DIAGNOSIS_4", 3, 111, 20, 0, 0},
    {"SER:DCODE_4", 3, 131, 6, 0, 0},
    {"SER:DATE_SERV_1", 1, 137, 4, 0, 0},
    {"SER:CPT_CODE_1", 3, 141, 5, 0, 0},
    {"SER:CPT_MOD1", 3, 146, 2, 0, 0},
    {"SER:EXP_1", 3, 148, 15, 0, 0},
    {"SER:CHARGE_1", 8, 163, 3, 3, 2},
    {"SER:CPT_CODE_2", 3, 166, 5, 0, 0},
    {"SER:CPT_MOD2", 3, 171, 2, 0, 0},
    {"SER:EXP_2", 3, 173, 15, 0, 0},
    {"SER:CHARGE_2", 8, 188, 3, 3, 2},
    {"SER:CPT_CODE_3", 3, 191, 5, 0, 0},
    {"SER:CPT_MOD3", 3, 196, 2, 0, 0},
    {"SER:EXP_3", 3, 198, 15, 0, 0},
    {"SER:CHARGE_3", 8, 213, 3, 3, 2},
    {"SER:CPT_CODE_4", 3, 216, 5, 0, 0},
    {"SER:CPT_MOD4", 3, 221, 2, 0, 0},
    {"SER:EXP_4", 3, 223, 15, 0, 0},
    {"SER:CHARGE_4", 8, 238, 3, 3, 2},
    {"SER:CPT_CODE_5", 3, 241, 5, 0, 0},
    {"SER:CPT_MOD5", 3, 246, 2, 0, 0},
    {"SER:EXP_5", 3, 248, 15, 0, 0},
    {"SER:CHARGE_5", 8, 263, 3, 3, 2},
    {"SER:CPT_CODE_6", 3, 266, 5, 0, 0},
    {"SER:CPT_MOD6", 3, 271, 2, 0, 0},
    {"SER:EXP_6", 3, 273, 15, 0, 0},
    {"SER:CHARGE_6", 8, 288, 3, 3, 2},
    {"SER:CPT_XTRA1", 3, 291, 5, 0, 0},
    {"SER:CPT_XTRAMOD1", 3, 296, 2, 0, 0},
    {"SER:EXP_XTRA1", 3, 298, 15, 0, 0},
    {"SER:CHG_XTRA1", 8, 313, 3, 3, 2},
    {"SER:CPT_XTRA2", 3, 316, 5, 0, 0},
    {"SER:CPT_XTRAMOD2", 3, 321, 2, 0, 0},
    {"SER:EXP_XTRA2", 3, 323, 15, 0, 0},
    {"SER:CHG_XTRA2", 8, 338, 3, 3, 2},
    {"SER:BAL_FWD", 8, 341, 4, 5, 2},
    {"SER:HLD_CHG", 8, 345, 4, 5, 2},
    {"SER:ENTR_PREVBAL", 8, 349, 4, 5, 2},
    {"SER:AMT_PAID", 8, 353, 4, 5, 2},
    {"SER:POSTING_DATE", 1, 357, 4, 0, 0},
    {"SER:ROA", 8, 361, 4, 5, 2},
    {"SER:ADJ_OFF", 8, 365, 4, 5, 2},
    {"SER:HCFA_TYPE", 3, 369, 5, 0, 0},
    {"SER:RELATED", 3, 374, 5, 0, 0},
    {"SER:PT_STATUS1", 3, 379, 4, 0, 0},
    {"SER:PT_STATUS2", 3, 383, 5, 0, 0},
    {"SER:COND_EMPLY", 3, 388, 2, 0, 0},
    {"SER:COND_AA", 3, 390, 2, 0, 0},
    {"SER:PLACE_AA", 3, 392, 2, 0, 0},
    {"SER:COND_OA", 3, 394, 2, 0, 0},
    {"SER:LOCAL_1", 3, 396, 15, 0, 0},
    {"SER:REFRD_BY", 3, 411, 15, 0, 0},
    {"SER:REF_ID", 3, 426, 15, 0, 0},
    {"SER:RESUB_CODE", 3, 441, 10, 0, 0},
    {"SER:RESUB_REFNO", 3, 451, 15, 0, 0},
    {"SER:PRIOR_AUTH", 3, 466, 15, 0, 0},
    {"SER:ASSIGN", 3, 481, 1, 0, 0},
    {"SER:PT_SIG1", 3, 482, 2, 0, 0},
    {"SER:PT_SIG2", 3, 484, 2, 0, 0},
    {"SER:DOS1_TO", 1, 486, 4, 0, 0},
    {"SER:POS1", 3, 490, 2, 0, 0},
    {"SER:TOS1", 3, 492, 2, 0, 0},
    {"SER:DX1", 3, 494, 6, 0, 0},
    {"SER:UNITS1", 3, 500, 2, 0, 0},
    {"SER:EPSDT1", 3, 502, 1, 0, 0},
    {"SER:EMG1", 3, 503, 1, 0, 0},
    {"SER:COB1", 3, 504, 2, 0, 0},
    {"SER:RES1", 3, 506, 9, 0, 0},
    {"SER:DOS2_FR", 1, 515, 4, 0, 0},
    {"SER:DOS2_TO", 1, 519, 4, 0, 0},
    {"SER:POS2", 3, 523, 2, 0, 0},
    {"SER:TOS2", 3, 525, 2, 0, 0},
    {"SER:DX2", 3, 527, 6, 0, 0},
    {"SER:UNITS2", 3, 533, 2, 0, 0},
    {"SER:EPSDT2", 3, 535, 1, 0, 0},
    {"SER:EMG2", 3, 536, 1, 0, 0},
    {"SER:COB2", 3, 537, 2, 0, 0},
    {"SER:RES2", 3, 539, 9, 0, 0},
    {"SER:DOS3_FR", 1, 548, 4, 0, 0},
    {"SER:DOS3_TO", 1, 552, 4, 0, 0},
    {"SER:POS3", 3, 556, 2, 0, 0},
    {"SER:TOS3", 3, 558, 2, 0, 0},
    {"SER:DX3", 3, 560, 6, 0, 0},
    {"SER:UNITS3", 3, 566, 2, 0, 0},
    {"SER:EPSDT3", 3, 568, 1, 0, 0},
    {"SER:EMG3", 3, 569, 1, 0, 0},
    {"SER:COB3", 3, 570, 2, 0, 0},
    {"SER:RES3", 3, 572, 9, 0, 0},
    {"SER:DOS4_FR", 1, 581, 4, 0, 0},
    {"SER:DOS4_TO", 1, 585, 4, 0, 0},
    {"SER:POS4", 3, 589, 2, 0, 0},
    {"SER:TOS4", 3, 591, 2, 0, 0},
    {"SER:DX4", 3, 593, 6, 0, 0},
    {"SER:UNITS4", 3, 599, 2, 0, 0},
    {"SER:EPSDT4", 3, 601, 1, 0, 0},
    {"SER:EMG4", 3, 602, 1, 0, 0},
    {"SER:COB4", 3, 603, 2, 0, 0},
    {"SER:RES4", 3, 605, 9, 0, 0},
    {"SER:DOS5_FR", 1, 614, 4, 0, 0},
    {"SER:DOS5_TO", 1, 618, 4, 0, 0},
    {"SER:POS5", 3, 622, 2, 0, 0},
    {"SER:TOS5", 3, 624, 2, 0, 0},
    {"SER:DX5", 3, 626, 6, 0, 0},
    {"SER:UNITS5", 3, 632, 2, 0, 0},
    {"SER:EPSDT5", 3, 634, 1, 0, 0},
    {"SER:EMG5", 3, 635, 1, 0, 0},
    {"SER:COB5", 3, 636, 2, 0, 0},
    {"SER:RES5", 3, 638, 9, 0, 0},
    {"SER:DOS6_FR", 1, 647, 4, 0, 0},
    {"SER:DOS6_TO", 1, 651, 4, 0, 0},
    {"SER:POS6", 3, 655, 2, 0, 0},
    {"SER:TOS6", 3, 657, 2, 0, 0},
    {"SER:DX6", 3, 659, 6, 0, 0},
    {"SER:UNITS6", 3, 665, 2, 0, 0},
    {"SER:EPSDT6", 3, 667, 1, 0, 0},
    {"SER:EMG6", 3, 668, 1, 0, 0},
    {"SER:COB6", 3, 669, 2, 0, 0},
    {"SER:RES6", 3, 671, 9, 0, 0},
    {"SER:PD_INSFRM", 8, 680, 4, 5, 2},
    {"SER:INS_ADDR", 3, 684, 15, 0, 0},
    {"SER:INS_CITY", 3, 699, 15, 0, 0},
    {"SER:INS_STATE", 3, 714, 2, 0, 0},
    {"SER:INS_ZIP", 3, 716, 10, 0, 0},
    {"SER:INS_PHONE", 8, 726, 7, 13, 0},
    {"SER:INS_DOB", 1, 733, 4, 0, 0},
    {"SER:INS_SEX", 3, 737, 2, 0, 0},
    {"SER:INS_EMPLYR", 3, 739, 15, 0, 0},
    {"SER:OTHR_PLAN", 3, 754, 2, 0, 0},
    {"SER:ONSET_DATE", 1, 756, 4, 0, 0},
    {"SER:SIM_ILLNESS", 1, 760, 4, 0, 0},
    {"SER:DISAB_FROM", 1, 764, 4, 0, 0},
    {"SER:DISAB_TO", 1, 768, 4, 0, 0},
    {"SER:HOSP_FROM", 1, 772, 4, 0, 0},
    {"SER:HOSP_TO", 1, 776, 4, 0, 0},
    {"SER:LOCAL_2", 3, 780, 25, 0, 0},
    {"SER:OUT_LAB", 3, 805, 2, 0, 0},
    {"SER:OUTLAB_CHG", 8, 807, 3, 3, 2},
    {"SER:OINS_NAME", 3, 810, 20, 0, 0},
    {"SER:OINS_POL", 3, 830, 15, 0, 0},
    {"SER:OINS_DOB", 1, 845, 4, 0, 0},
    {"SER:OINS_SEX", 3, 849, 2, 0, 0},
    {"SER:OINS_EMPLYR", 3, 851, 15, 0, 0},
    {"SER:OINS_PLAN", 3, 866, 15, 0, 0},
    {"SER:FACIL_1", 3, 881, 25, 0, 0},
    {"SER:FACIL_2", 3, 906, 25, 0, 0},
    {"SER:FACIL_3", 3, 931, 25, 0, 0},
    {"SER:FACIL_4", 3, 956, 25, 0, 0},
    {"SER:MOTH_OF_NB", 3, 981, 20, 0, 0},
    // CODEFILE.DAT
    {"COD:CLASS", 3, 0, 10, 0, 0}, {"COD:PROCODE", 3, 10, 5, 0, 0}, {"COD:MODIFIER", 3, 15, 2, 0, 0},
    {"COD:DESCRIBE", 3, 17, 15, 0, 0}, {"COD:CHARGE", 8, 32, 3, 3, 2},
    // DXCODE.DAT
    {"DXC:CATEGORY", 3, 0, 6, 0, 0}, {"DXC:DIAGNOSIS", 3, 6, 20, 0, 0}, {"DXC:DXCODE", 3, 26, 6, 0, 0},
    // the ordered tables
    {"CLM:ORDER", 5, 0, 1, 0, 0}, {"CLM:CLM_TYPE", 3, 1, 5, 0, 0},
    {"CIT:ORDER", 5, 0, 1, 0, 0}, {"CIT:CITY", 3, 1, 15, 0, 0},
    {"ZIP:ORDER", 5, 0, 1, 0, 0}, {"ZIP:ZIPCODE", 3, 1, 10, 0, 0},
    {"DOC:ORDER", 5, 0, 1, 0, 0}, {"DOC:DOCTOR", 3, 1, 5, 0, 0},
    {"HTY:ORDER", 5, 0, 1, 0, 0}, {"HTY:CLAIMTYPE", 3, 1, 5, 0, 0},
    // PROVIDER.DAT
    {"PRO:ORDER", 5, 0, 1, 0, 0}, {"PRO:PLAN_NAME", 3, 1, 10, 0, 0}, {"PRO:PROV_NO", 3, 11, 12, 0, 0},
    {"PRO:INDVSGRP", 3, 23, 3, 0, 0},
    // categories
    {"CAT:DX_CATEGORY", 3, 0, 6, 0, 0},
    {"CPT:CATEGORY", 3, 0, 10, 0, 0},
    // PRTCODE.DAT
    {"PRT:PTRNAME", 3, 0, 8, 0, 0}, {"PRT:PTRDES", 3, 8, 25, 0, 0},
    {"PRT:PTRESET", 7, 33, 5, 0, 0}, {"PRT:CP1", 5, 33, 1, 0, 0}, {"PRT:CP2", 5, 34, 1, 0, 0},
    {"PRT:CP3", 5, 35, 1, 0, 0}, {"PRT:CP4", 5, 36, 1, 0, 0}, {"PRT:CP5", 5, 37, 1, 0, 0},
    {"PRT:DRAFT", 7, 38, 5, 0, 0}, {"PRT:CD1", 5, 38, 1, 0, 0}, {"PRT:CD2", 5, 39, 1, 0, 0},
    {"PRT:CD3", 5, 40, 1, 0, 0}, {"PRT:CD4", 5, 41, 1, 0, 0}, {"PRT:CD5", 5, 42, 1, 0, 0},
    {"PRT:LQPRNT", 7, 43, 5, 0, 0}, {"PRT:CL1", 5, 43, 1, 0, 0}, {"PRT:CL2", 5, 44, 1, 0, 0},
    {"PRT:CL3", 5, 45, 1, 0, 0}, {"PRT:CL4", 5, 46, 1, 0, 0}, {"PRT:CL5", 5, 47, 1, 0, 0},
    {"PRT:BOLD", 7, 48, 5, 0, 0}, {"PRT:CB1", 5, 48, 1, 0, 0}, {"PRT:CB2", 5, 49, 1, 0, 0},
    {"PRT:CB3", 5, 50, 1, 0, 0}, {"PRT:CB4", 5, 51, 1, 0, 0}, {"PRT:CB5", 5, 52, 1, 0, 0},
    {"PRT:UDEF1", 7, 53, 5, 0, 0}, {"PRT:U1_1", 5, 53, 1, 0, 0}, {"PRT:U1_2", 5, 54, 1, 0, 0},
    {"PRT:U1_3", 5, 55, 1, 0, 0}, {"PRT:U1_4", 5, 56, 1, 0, 0}, {"PRT:U1_5", 5, 57, 1, 0, 0},
    {"PRT:UDEF2", 7, 58, 5, 0, 0}, {"PRT:U2_1", 5, 58, 1, 0, 0}, {"PRT:U2_2", 5, 59, 1, 0, 0},
    {"PRT:U2_3", 5, 60, 1, 0, 0}, {"PRT:U2_4", 5, 61, 1, 0, 0}, {"PRT:U2_5", 5, 62, 1, 0, 0},
    {"PRT:UDEF3", 7, 63, 5, 0, 0}, {"PRT:U3_1", 5, 63, 1, 0, 0}, {"PRT:U3_2", 5, 64, 1, 0, 0},
    {"PRT:U3_3", 5, 65, 1, 0, 0}, {"PRT:U3_4", 5, 66, 1, 0, 0}, {"PRT:U3_5", 5, 67, 1, 0, 0},
    {"PRT:FORMFD", 7, 68, 5, 0, 0}, {"PRT:CF1", 5, 68, 1, 0, 0}, {"PRT:CF2", 5, 69, 1, 0, 0},
    {"PRT:CF3", 5, 70, 1, 0, 0}, {"PRT:CF4", 5, 71, 1, 0, 0}, {"PRT:CF5", 5, 72, 1, 0, 0},
    // INACTIVE.DAT, SPECIAL.DAT
    {"INA:PT_LNAME", 3, 0, 15, 0, 0}, {"INA:PT_FNAME", 3, 15, 10, 0, 0}, {"INA:DOB", 1, 25, 4, 0, 0},
    {"INA:ID_NO", 1, 29, 4, 0, 0}, {"INA:INACT_DT", 1, 33, 4, 0, 0}, {"INA:REASON", 3, 37, 5, 0, 0},
    {"SPE:ID_NO", 3, 0, 5, 0, 0}, {"SPE:PT_LNAME", 3, 5, 15, 0, 0}, {"SPE:PT_FNAME", 3, 20, 10, 0, 0},
    {"SPE:DOB", 1, 30, 4, 0, 0},
};

// One row for each data file. The field count here decides how many rows of kExpectedFields the
// test uses up before it moves on to the next file.
struct ExpectedFile {
  const FileDecl* decl;
  const char* name;
  // Groups count as fields of their own. PRTCODE.DAT has 2 strings and 8 groups of 5 bytes, each
  // group with its 5 members, which makes 2 + 8 * 6 = 50.
  int fields;
  int record_length;  // with the prefix
  // The two files with a memo have 0x00A8, the others 0x00A0, so a memo added to a declaration
  // changes this value as well as the label and length below.
  uint16_t flags;
  // Written without the file prefix, unlike the field and key labels. Empty, with a length of 0,
  // for a file that has no memo.
  const char* memo_label;
  int memo_length;
};

// The files must stand in the same order as their rows in the field and key tables, because the
// test walks all three together. A field added to a declaration needs its row at the matching
// place and a new count here; otherwise each later row is compared with the wrong field.
const ExpectedFile kExpectedFiles[] = {
    {&kMasterFile, "MASTER.DAT", 37, 446, 0x00A0, "", 0},
    {&kServiceFile, "SERVICE.DAT", 163, 1006, 0x00A0, "", 0},
    {&kCodeFile, "CODEFILE.DAT", 5, 40, 0x00A0, "", 0},
    {&kDxCodeFile, "DXCODE.DAT", 3, 37, 0x00A0, "", 0},
    {&kClaimTypeFile, "CLMTYPE.DAT", 2, 11, 0x00A0, "", 0},
    {&kCityFile, "CITY.DAT", 2, 21, 0x00A0, "", 0},
    {&kZipCodeFile, "ZIPCODE.DAT", 2, 16, 0x00A0, "", 0},
    {&kDoctorFile, "DOCTOR.DAT", 2, 11, 0x00A0, "", 0},
    {&kHcfaTypeFile, "HTYPE.DAT", 2, 11, 0x00A0, "", 0},
    {&kProviderFile, "PROVIDER.DAT", 4, 31, 0x00A0, "", 0},
    {&kDxCategoryFile, "DXCAT.DAT", 1, 11, 0x00A0, "", 0},
    {&kCptCategoryFile, "CPTCAT.DAT", 1, 15, 0x00A0, "", 0},
    {&kPrinterCodeFile, "PRTCODE.DAT", 50, 78, 0x00A0, "", 0},
    {&kInactiveFile, "INACTIVE.DAT", 6, 47, 0x00A8, "REMARKS", 200},
    {&kSpecialFile, "SPECIAL.DAT", 4, 39, 0x00A8, "RMKS", 200},
};

// One row for each key or index. As with the fields, only the order ties a row to its file.
struct ExpectedKey {
  const char* label;
  // MAS:DOCTOR_KEY, the one entry without a key file, is also the one with 0x21; the keys that
  // have files carry 0x20 or 0x30.
  int flags;
  // The sum of the component lengths: MAS:LNAME_KEY is 15 + 10 + 8 = 33. Widening a field
  // therefore changes the length of each key that uses it.
  int length;
  // Field labels in the order in which they make up the key; the order is compared too.
  std::vector<std::string> components;
  // The number in the extension is the key's place in its file, and an index uses up a number as
  // well: MAS:DOCTOR_KEY is third and has no file, so MAS:ACCT_KEY is K04 and not K03.
  const char* key_file;  // "" for an index
};

// In key-number order, file after file.
const ExpectedKey kExpectedKeys[] = {
    {"MAS:LNAME_KEY", 0x30, 33, {"MAS:PT_LNAME", "MAS:PT_FNAME", "MAS:PT_MNAME"}, "MASTER.K01"},
    {"MAS:ID_KEY", 0x20, 4, {"MAS:ID_NO"}, "MASTER.K02"},
    {"MAS:DOCTOR_KEY", 0x21, 30, {"MAS:DOCTOR", "MAS:PT_LNAME", "MAS:PT_FNAME"}, ""},
    {"MAS:ACCT_KEY", 0x30, 20, {"MAS:ACCT_TYPE", "MAS:PT_LNAME"}, "MASTER.K04"},
    {"SER:ID_KEY", 0x30, 4, {"SER:ID_NO"}, "SERVICE.K01"},
    {"SER:ENC_KEY", 0x20, 4, {"SER:ENC_NO"}, "SERVICE.K02"},
    {"SER:CLM_KEY", 0x30, 9, {"SER:CLAIM_TYPE", "SER:ID_NO"}, "SERVICE.K03"},
    {"SER:ID2_KEY", 0x30, 8, {"SER:ID_NO", "SER:ENC_NO"}, "SERVICE.K04"},
    {"SER:CLM2_KEY", 0x30, 9, {"SER:CLAIM_TYPE", "SER:POSTING_DATE"}, "SERVICE.K05"},
    {"SER:PREP_KEY", 0x30, 4, {"SER:PREP_DATE"}, "SERVICE.K06"},
    {"COD:CLASS_KEY", 0x30, 35, {"COD:CLASS", "COD:PROCODE", "COD:MODIFIER", "COD:DESCRIBE", "COD:CHARGE"},
     "CODEFILE.K01"},
    {"DXC:DX_KEY", 0x30, 32, {"DXC:CATEGORY", "DXC:DIAGNOSIS", "DXC:DXCODE"}, "DXCODE.K01"},
    {"CLM:CLM_TYPE_KEY", 0x30, 6, {"CLM:ORDER", "CLM:CLM_TYPE"}, "CLMTYPE.K01"},
    {"CIT:CITY_KEY", 0x30, 16, {"CIT:ORDER", "CIT:CITY"}, "CITY.K01"},
    {"ZIP:ZIP_KEY", 0x30, 11, {"ZIP:ORDER", "ZIP:ZIPCODE"}, "ZIPCODE.K01"},
    {"DOC:DOC_KEY", 0x30, 6, {"DOC:ORDER", "DOC:DOCTOR"}, "DOCTOR.K01"},
    {"HTY:HTYPE_KEY", 0x30, 6, {"HTY:ORDER", "HTY:CLAIMTYPE"}, "HTYPE.K01"},
    {"PRO:PROV_KEY", 0x30, 26, {"PRO:ORDER", "PRO:PLAN_NAME", "PRO:PROV_NO", "PRO:INDVSGRP"}, "PROVIDER.K01"},
    {"CAT:DX_CAT_KEY", 0x30, 6, {"CAT:DX_CATEGORY"}, "DXCAT.K01"},
    {"CPT:CPTCAT_KEY", 0x30, 10, {"CPT:CATEGORY"}, "CPTCAT.K01"},
    {"PRT:PCODE_KEY", 0x30, 8, {"PRT:PTRNAME"}, "PRTCODE.K01"},
    {"INA:PT_LNAME_KEY", 0x30, 25, {"INA:PT_LNAME", "INA:PT_FNAME"}, "INACTIVE.K01"},
    {"SPE:NAME_KEY", 0x30, 25, {"SPE:PT_LNAME", "SPE:PT_FNAME"}, "SPECIAL.K01"},
};

// Writes the layout a declaration gives to a file and reads it back through
// the engine, so the comparison is of what lies on disk.
DataFileControl written_and_read(const FileDecl& decl, const std::string& path, std::vector<uint8_t>* bytes) {
  DataFileControl ctl = declaration_layout(decl, path);
  ctl.handle = file_create(path);
  // The checks in this helper are EXPECT and not ASSERT because a fatal assertion can only be used
  // in a function that returns void. After a failure here the helper runs on to its end.
  EXPECT_NE(ctl.handle, kNoFile);
  EXPECT_EQ(datafile_write_layout(ctl), 0);
  // Closed before the file is opened again by name, so neither the raw bytes nor the second
  // reading goes through the handle that wrote it.
  file_close(ctl.handle);
  *bytes = common_test::read_bytes(path);
  // A fresh control block with only a path and a handle, so whatever the test compares later was
  // filled in from the file and not left over from the declaration.
  DataFileControl back;
  back.path = path;
  back.handle = file_open(path, kOpenRead);
  EXPECT_EQ(datafile_read_layout(back), OpenStatus::kOpened);
  file_close(back.handle);
  // The handle is closed by now, so the returned block must not carry its number; callers use only
  // the header and the descriptors.
  back.handle = kNoFile;
  return back;
}

TEST(Declarations, HeadersAndDescriptorsMatchTheRecordTables) {
  common_test::TempDir dir;
  // These run on across all the files and are never reset, which is what lets the field and key
  // tables be flat lists.
  size_t fi = 0, ki = 0;
  for (const ExpectedFile& ef : kExpectedFiles) {
    SCOPED_TRACE(ef.name);
    const FileDecl& d = *ef.decl;
    EXPECT_EQ(d.name, ef.name);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(declaration_problems(d).empty()) << declaration_problems(d).front();
    std::vector<uint8_t> bytes;
    DataFileControl c = written_and_read(d, dir / ef.name, &bytes);
    const DataFileHeader& h = c.header;
    // The first bytes are checked raw as well as through the decoded header. A mistake made alike
    // in writing and reading would cancel out in the decoded values, but not here.
    EXPECT_EQ(get_u16(&bytes[0]), 0x3343);
    EXPECT_EQ(get_u16(&bytes[2]), ef.flags);
    EXPECT_EQ(h.flags, ef.flags);
    EXPECT_EQ(h.field_count, ef.fields);
    EXPECT_EQ(h.record_length, ef.record_length);
    // Compared with the declaration, as kExpectedFiles has no key count; the labels and the
    // closing count of ki tie the keys to the expected table.
    EXPECT_EQ(h.key_count, d.keys.size());
    EXPECT_EQ(h.picture_count, 0);
    EXPECT_EQ(h.array_count, 0);
    EXPECT_EQ(h.record_count, 0u);
    EXPECT_EQ(h.deleted_count, 0u);
    EXPECT_EQ(fixed_text_str(h.record_label), "RECORD");
    // The decoded label above comes without its padding, so the raw twelve bytes are needed to
    // show that it is filled up with blanks.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[37]), 12), "RECORD      ");
    EXPECT_EQ(fixed_text_str(h.file_prefix), std::string(d.prefix));
    EXPECT_EQ(fixed_text_str(h.record_prefix), std::string(d.prefix));
    EXPECT_EQ(fixed_text_str(h.memo_label), ef.memo_label);
    EXPECT_EQ(h.memo_length, ef.memo_length);
    EXPECT_EQ(h.checksum, 0);
    // The record length with the prefix is the end of the last field + 5.
    EXPECT_EQ(h.record_length, d.record_size + 5);
    // Components are stored per key and have no total in the header checks, so they are added up
    // here to work out the size of the descriptor area.
    size_t components = 0;
    for (const KeyDescriptor& k : c.keys) components += k.component_count;
    // CITY.DAT has 2 fields and 1 key of 2 components: 85 + 27 * 2 + 19 * 1 + 6 * 2 = 170.
    // MASTER.DAT, with 37 fields, 4 keys and 9 components, gives 85 + 999 + 76 + 54 = 1214.
    EXPECT_EQ(h.first_record_offset, 85 + 27 * h.field_count + 19 * h.key_count + 6 * components);
    // No record has been added, so the file must end just where the first one would begin.
    EXPECT_EQ(bytes.size(), h.first_record_offset);

    // Fatal, because with a wrong count fi would be out of step for the files that follow and bury
    // the real cause under false mismatches.
    ASSERT_EQ(c.fields.size(), size_t(ef.fields));
    for (size_t i = 0; i < c.fields.size(); ++i, ++fi) {
      // Checked before the table is indexed, so a surplus field stops the test and does not read
      // past the end of the table.
      ASSERT_LT(fi, std::size(kExpectedFields));
      const ExpectedField& x = kExpectedFields[fi];
      const FieldDescriptor& f = c.fields[i];
      SCOPED_TRACE(x.label);
      EXPECT_EQ(fixed_text_str(f.label), x.label);
      EXPECT_EQ(f.type, x.type);
      EXPECT_EQ(f.offset, x.offset);
      EXPECT_EQ(f.length, x.length);
      EXPECT_EQ(f.digits, x.digits);
      EXPECT_EQ(f.decimals, x.decimals);
      // Agrees with the zero array and picture counts in the header: no field may refer to an
      // entry that the file does not have.
      EXPECT_EQ(f.array_number, 0);
      EXPECT_EQ(f.picture_number, 0);
    }
    for (size_t k = 0; k < c.keys.size(); ++k, ++ki) {
      ASSERT_LT(ki, std::size(kExpectedKeys));
      const ExpectedKey& x = kExpectedKeys[ki];
      const KeyDescriptor& kd = c.keys[k];
      SCOPED_TRACE(x.label);
      EXPECT_EQ(fixed_text_str(kd.label), x.label);
      EXPECT_EQ(kd.flags, x.flags);
      EXPECT_EQ(kd.key_length, x.length);
      // Fatal, because the loop below runs over the expected components and would read past the
      // key's own if there were fewer.
      ASSERT_EQ(kd.component_count, x.components.size());
      const KeyComponent* kc = c.key_components(k);
      for (size_t j = 0; j < x.components.size(); ++j) {
        // Field numbers in a component count from 1, hence the - 1. A number of 0 or one beyond
        // the last field makes at() throw, so a bad reference fails the test and reads nothing
        // stray.
        const FieldDescriptor& f = c.fields.at(kc[j].field_number - 1);
        EXPECT_EQ(fixed_text_str(f.label), x.components[j]);
        // A component repeats the type, offset and length of its field, and the two copies must
        // agree. Labels alone would not show a component that names the right field but points at
        // other bytes.
        EXPECT_EQ(kc[j].type, f.type);
        EXPECT_EQ(kc[j].offset, f.offset);
        EXPECT_EQ(kc[j].length, f.length);
      }
      // Key numbers count from 1 while k counts from 0. An index must give an empty name.
      EXPECT_EQ(d.key_file_name(k + 1), x.key_file);
    }
  }
  // Catches rows left over at the end. Without these two checks, a file dropped from
  // kExpectedFiles could leave its last rows uncompared and the test would still pass.
  EXPECT_EQ(fi, std::size(kExpectedFields));
  EXPECT_EQ(ki, std::size(kExpectedKeys));
}

// Checks these declarations in memory only; unlike the data files, they are not written out and
// read back.
TEST(Declarations, MemoryFileGroups) {
  struct Expected {
    const FileDecl* decl;
    const char* name;
    int size;
    // Label and offset of each field to look up. The offsets come from the list and not from
    // adding up lengths, so a changed length that shifts later fields shows up here.
    std::vector<std::pair<const char*, int>> offsets;
  };
  const Expected files[] = {
      {&kUserConfigFile, "MEMFILE.DTA", 310,
       {{"USER_NAME", 0}, {"INS_ADDR1", 29}, {"INS_ADDR2", 58}, {"TAX_ID", 87}, {"EIN_SSN", 99},
        {"STMT_ADDR1", 102}, {"STMT_ADDR2", 132}, {"STMT_ADDR3", 162}, {"TELEPHONE", 192},
        {"STMT_ID1", 199}, {"STMT_ID2", 216}, {"STMT_ID3", 233}, {"SIG_NAME", 250}, {"SIG_TITLE", 280}}},
      {&kSelectedPrinterFile, "MEMFILE2.DTA", 13, {{"PRINTER", 0}, {"PRINTER_CODE", 8}}},
      {&kPrinterMenuNamesFile, "MEMFILE3.DTA", 45, {{"MENU_NAME1", 0}, {"MENU_NAME2", 15}, {"MENU_NAME3", 30}}},
      {&kLaserFlagFile, "MEMFILE4.DTA", 3, {{"LASER", 0}}},
  };
  for (const Expected& e : files) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.decl->name, e.name);
    EXPECT_EQ(e.decl->record_size, e.size);
    EXPECT_TRUE(declaration_problems(*e.decl).empty());
    for (auto [label, offset] : e.offsets) {
      // Fatal, because the next line dereferences the pointer; field() gives null for a label it
      // does not know.
      ASSERT_NE(e.decl->field(label), nullptr) << label;
      EXPECT_EQ(e.decl->field(label)->offset, offset) << label;
    }
    // The last field must end exactly at the record size, with no spare bytes behind it:
    // MENU_NAME3 starts at 30 and must be 15 long to reach 45.
    EXPECT_EQ(e.decl->fields.back().end(), e.size);
  }
  // Thirteen digits take 13 / 2 + 1 = 7 bytes, which carries TELEPHONE from 192 up to STMT_ID1 at
  // 199.
  const FieldDecl* tel = kUserConfigFile.field("TELEPHONE");
  EXPECT_EQ(tel->length, 7);
  EXPECT_EQ(tel->digits, 13);
  // Ties the short length to the end of STMT_ID3. If that field moves or changes its length, the
  // constant has to change with it.
  EXPECT_EQ(kUserConfigFile.field("STMT_ID3")->end(), kUserConfigShortLength);
}

// Lookup works with or without the extension and in small letters, and gives null for an unknown
// name. Addresses are compared, so the registry must hand out the declared objects themselves and
// not copies.
TEST(Declarations, Registry) {
  EXPECT_EQ(find_file_declaration("MASTER"), &kMasterFile);
  EXPECT_EQ(find_file_declaration("service.dat"), &kServiceFile);
  EXPECT_EQ(find_file_declaration("PRTCODE.DAT"), &kPrinterCodeFile);
  EXPECT_EQ(find_file_declaration("RECEV"), nullptr);
  // The same number as the rows in kExpectedFiles. A new data file needs a row there and a higher
  // count here.
  EXPECT_EQ(data_file_declarations().size(), 15u);
  // The memo file takes the data file's name with the extension MEM; a declaration without a memo
  // gives an empty name.
  EXPECT_EQ(kInactiveFile.memo_file_name(), "INACTIVE.MEM");
  EXPECT_EQ(kMasterFile.memo_file_name(), "");
}

// One declaration carries several mistakes at once, so this also shows that checking goes on after
// the first problem.
TEST(Declarations, ProblemsAreFound) {
  // BAD:G covers bytes 4 to 6, but BAD:B fills only byte 4 and BAD:M runs from 5 to 7, past the
  // group's end. The second BAD:A repeats a label and would end at 8 + 4 = 12.
  static constexpr FieldDecl fields[] = {
      {"BAD:A", FieldType::STRING, 0, 4},
      {"BAD:G", FieldType::GROUP, 4, 3},
      {"BAD:B", FieldType::BYTE, 4, 1},
      {"BAD:M", FieldType::DECIMAL, 5, 3, 5, 2},  // 5 + 2 digits take 4 bytes
      {"BAD:A", FieldType::LONG, 8, 4},
  };
  // The first component names a declared field and the second does not, so the problem has to be
  // reported for the component and not for the key as a whole.
  static constexpr KeyDecl keys[] = {{"BAD:KEY", 0x30, {"BAD:A", "BAD:NONE"}}};
  // The record size of 10 is what puts the second BAD:A, ending at 12, outside the record.
  const FileDecl bad = {"BAD.DAT", "BAD", "RECORD", "", 0, 0xA0, 10, fields, keys};
  std::vector<std::string> p = declaration_problems(bad);
  // Looks for a part of any message, so the order of the problems, the rest of their wording and
  // further problems do not matter.
  auto has = [&](const std::string& s) {
    for (const std::string& x : p)
      if (x.find(s) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("BAD:G: GROUP not filled"));
  EXPECT_TRUE(has("BAD:M: DECIMAL length"));
  EXPECT_TRUE(has("BAD:A: label declared twice"));
  EXPECT_TRUE(has("BAD:A: outside the record"));
  EXPECT_TRUE(has("BAD:NONE: component names no field"));
}

}  // namespace
}  // namespace zano
