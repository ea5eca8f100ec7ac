// The system's file declarations: every data file's fields and keys and
// every memory file's settings group, as constant tables. They are the one
// source from which a new file's header and descriptors are built
// (declaration_layout), from which a label is checked while the program
// builds (labels.h), and from which the frame creates a missing file.
//
// Every data file carries the header flags CREATE and RECLAIM (0x00A0), with
// a memo 0x00A8; record label "RECORD"; the file's three letters as file
// prefix and record prefix; a memo's label is its name without the prefix
// ("REMARKS" for INA:REMARKS). A file added here is added to kDeclaredFiles
// too, so that its labels are found.
#pragma once
#include "common/file_decl.h"
#include "datafile/packed_decimal.h"

namespace zano {
// The tables behind the declarations; use the FileDecl constants below.
namespace tables {

using FT = FieldType;

// Makes a text field of fixed length. Offsets are typed by hand, not summed from the fields
// before, so a changed length also means moving each later offset and the file's record size. For
// example, MAS:PT_LNAME at 9 with 15 bytes ends at 24, where MAS:PT_FNAME starts.
constexpr FieldDecl S(std::string_view label, uint16_t offset, uint16_t length) {
  return {label, FT::STRING, offset, length};
}
// Takes no length because a LONG fills 4 bytes: MAS:ID_NO at 5 ends at 9, where MAS:PT_LNAME
// starts.
constexpr FieldDecl L(std::string_view label, uint16_t offset) { return {label, FT::LONG, offset, 4}; }
// One byte, so an ORDER or CUR_MONTH declared this way can hold 0 to 255 and no more.
constexpr FieldDecl B(std::string_view label, uint16_t offset) { return {label, FT::BYTE, offset, 1}; }
// A GROUP adds no bytes of its own: it names a stretch that the fields listed after it divide up,
// so its offset equals that of its first member and its length is the sum of theirs.
constexpr FieldDecl G(std::string_view label, uint16_t offset, uint16_t length) {
  return {label, FT::GROUP, offset, length};
}
// A DECIMAL of `total` digits of which `decimals` lie after the point.
constexpr FieldDecl D(std::string_view label, uint16_t offset, uint8_t total, uint8_t decimals) {
  // The length follows from the digit counts: 7 digits with 2 decimals give 5 before the point and
  // 7 / 2 + 1 = 4 bytes, 5 with 2 give 3 bytes, and 13 with none give 7. The casts are needed
  // because the subtraction yields an int, which brace initialization refuses to narrow. Decimals
  // must not exceed the total, or the digit count would wrap round.
  return {label, FT::DECIMAL, offset, uint16_t(packed_decimal_size(uint8_t(total - decimals), decimals)),
          uint8_t(total - decimals), decimals};
}

// Differs from kUniqueKey by the bit 0x10, which lets several records share one key value, as two
// patients of the same name do.
inline constexpr uint8_t kDupKey = 0x30;     // KEY, DUP, NOCASE, blank keys left out
// Without the bit 0x10 a second record with the same key value is refused, so this suits the
// numbers that identify one record: MAS:ID_NO and SER:ENC_NO.
inline constexpr uint8_t kUniqueKey = 0x20;  // KEY, NOCASE, blank keys left out
// The low bit marks the kind that KeyDecl::is_index tests for. An index still takes up a place in
// the key list, so the keys after it keep counting from there.
inline constexpr uint8_t kIndexKey = 0x21;   // INDEX: a key number, no key file

// ---- MASTER.DAT and SERVICE.DAT ----------------------------------------------
inline constexpr FieldDecl kMasterFields[] = {
    S("MAS:DOCTOR", 0, 5),
    L("MAS:ID_NO", 5),
    S("MAS:PT_LNAME", 9, 15),
    S("MAS:PT_FNAME", 24, 10),
    S("MAS:PT_MNAME", 34, 8),
    S("MAS:MALE", 42, 1),
    S("MAS:FEMALE", 43, 1),
    L("MAS:DOB", 44),
    S("MAS:ACCT_TYPE", 48, 5),
    S("MAS:PT_SSN", 53, 11),
    S("MAS:MOTH_LNAME", 64, 15),
    S("MAS:MOTH_FNAME", 79, 9),
    S("MAS:FATH_LNAME", 88, 15),
    S("MAS:FATH_FNAME", 103, 9),
    S("MAS:MOTH_SSN", 112, 11),
    S("MAS:FATH_SSN", 123, 11),
    S("MAS:STREET_ADD", 134, 20),
    S("MAS:CITY", 154, 15),
    S("MAS:STATE", 169, 2),
    S("MAS:ZIP", 171, 10),
    S("MAS:HOME_PHONE", 181, 13),
    S("MAS:EMPLY_FATH", 194, 17),
    S("MAS:E_ADD_FATH", 211, 30),
    S("MAS:E_PH_FATH", 241, 13),
    S("MAS:EMPLY_MOTH", 254, 17),
    S("MAS:E_ADD_MOTH", 271, 30),
    S("MAS:E_PH_MOTH", 301, 13),
    S("MAS:INSUR_CO", 314, 23),
    S("MAS:INS_INFO", 337, 24),
    S("MAS:INSURED", 361, 20),
    S("MAS:POLICY_NO", 381, 20),
    S("MAS:GROUP_NO", 401, 9),
    S("MAS:GROUP_NAME", 410, 12),
    S("MAS:MCAID_NO", 422, 12),
    B("MAS:PROF_DISC", 434),
    D("MAS:UNOFF_BAL", 435, 7, 2),
    S("MAS:COL_STATUS", 439, 2),
};
inline constexpr FieldDecl kServiceFields[] = {
    L("SER:ID_NO", 0),
    L("SER:ENC_NO", 4),
    L("SER:REPORT_DATE", 8),
    D("SER:SEQ_NO", 12, 5, 0),
    L("SER:PREP_DATE", 15),
    B("SER:DETAIL_NO", 19),
    S("SER:WHERE", 20, 3),
    S("SER:CLAIM_TYPE", 23, 5),
    S("SER:DOCTOR", 28, 5),
    S("SER:DIAGNOSIS_1", 33, 20),
    S("SER:DCODE_1", 53, 6),
    S("SER:DIAGNOSIS_2", 59, 20),
    S("SER:DCODE_2", 79, 6),
    S("SER:DIAGNOSIS_3", 85, 20),
    S("SER:DCODE_3", 105, 6),
    S("SER:DIAGNOSIS_4", 111, 20),
    S("SER:DCODE_4", 131, 6),
    L("SER:DATE_SERV_1", 137),
    S("SER:CPT_CODE_1", 141, 5),
    S("SER:CPT_MOD1", 146, 2),
    S("SER:EXP_1", 148, 15),
    D("SER:CHARGE_1", 163, 5, 2),
    S("SER:CPT_CODE_2", 166, 5),
    S("SER:CPT_MOD2", 171, 2),
    S("SER:EXP_2", 173, 15),
    D("SER:CHARGE_2", 188, 5, 2),
    S("SER:CPT_CODE_3", 191, 5),
    S("SER:CPT_MOD3", 196, 2),
    S("SER:EXP_3", 198, 15),
    D("SER:CHARGE_3", 213, 5, 2),
    S("SER:CPT_CODE_4", 216, 5),
    S("SER:CPT_MOD4", 221, 2),
    S("SER:EXP_4", 223, 15),
    D("SER:CHARGE_4", 238, 5, 2),
    S("SER:CPT_CODE_5", 241, 5),
    S("SER:CPT_MOD5", 246, 2),
    S("SER:EXP_5", 248, 15),
    D("SER:CHARGE_5", 263, 5, 2),
    S("SER:CPT_CODE_6", 266, 5),
    S("SER:CPT_MOD6", 271, 2),
    S("SER:EXP_6", 273, 15),
    D("SER:CHARGE_6", 288, 5, 2),
    S("SER:CPT_XTRA1", 291, 5),
    S("SER:CPT_XTRAMOD1", 296, 2),
    S("SER:EXP_XTRA1", 298, 15),
    D("SER:CHG_XTRA1", 313, 5, 2),
    S("SER:CPT_XTRA2", 316, 5),
    S("SER:CPT_XTRAMOD2", 321, 2),
    S("SER:EXP_XTRA2", 323, 15),
    D("SER:CHG_XTRA2", 338, 5, 2),
    D("SER:BAL_FWD", 341, 7, 2),
    D("SER:HLD_CHG", 345, 7, 2),
    D("SER:ENTR_PREVBAL", 349, 7, 2),
    D("SER:AMT_PAID", 353, 7, 2),
    L("SER:POSTING_DATE", 357),
    D("SER:ROA", 361, 7, 2),
    D("SER:ADJ_OFF", 365, 7, 2),
    S("SER:HCFA_TYPE", 369, 5),
    S("SER:RELATED", 374, 5),
    S("SER:PT_STATUS1", 379, 4),
    S("SER:PT_STATUS2", 383, 5),
    S("SER:COND_EMPLY", 388, 2),
    S("SER:COND_AA", 390, 2),
    S("SER:PLACE_AA", 392, 2),
    S("SER:COND_OA", 394, 2),
    S("SER:LOCAL_1", 396, 15),
    S("SER:REFRD_BY", 411, 15),
    S("SER:REF_ID", 426, 15),
    S("SER:RESUB_CODE", 441, 10),
    S("SER:RESUB_REFNO", 451, 15),
    S("SER:PRIOR_AUTH", 466, 15),
    S("SER:ASSIGN", 481, 1),
    S("SER:PT_SIG1", 482, 2),
    S("SER:PT_SIG2", 484, 2),
    L("SER:DOS1_TO", 486),
    S("SER:POS1", 490, 2),
    S("SER:TOS1", 492, 2),
    S("SER:DX1", 494, 6),
    S("SER:UNITS1", 500, 2),
    S("SER:EPSDT1", 502, 1),
    S("SER:EMG1", 503, 1),
    S("SER:COB1", 504, 2),
    S("SER:RES1", 506, 9),
    L("SER:DOS2_FR", 515),
    L("SER:DOS2_TO", 519),
    S("SER:POS2", 523, 2),
    S("SER:TOS2", 525, 2),
    S("SER:DX2", 527, 6),
    S("SER:UNITS2", 533, 2),
    S("SER:EPSDT2", 535, 1),
    S("SER:EMG2", 536, 1),
    S("SER:COB2", 537, 2),
    S("SER:RES2", 539, 9),
    L("SER:DOS3_FR", 548),
    L("SER:DOS3_TO", 552),
    S("SER:POS3", 556, 2),
    S("SER:TOS3", 558, 2),
    S("SER:DX3", 560, 6),
    S("SER:UNITS3", 566, 2),
    S("SER:EPSDT3", 568, 1),
    S("SER:EMG3", 569, 1),
    S("SER:COB3", 570, 2),
    S("SER:RES3", 572, 9),
    L("SER:DOS4_FR", 581),
    L("SER:DOS4_TO", 585),
    S("SER:POS4", 589, 2),
    S("SER:TOS4", 591, 2),
    S("SER:DX4", 593, 6),
    S("SER:UNITS4", 599, 2),
    S("SER:EPSDT4", 601, 1),
    S("SER:EMG4", 602, 1),
    S("SER:COB4", 603, 2),
    S("SER:RES4", 605, 9),
    L("SER:DOS5_FR", 614),
    L("SER:DOS5_TO", 618),
    S("SER:POS5", 622, 2),
    S("SER:TOS5", 624, 2),
    S("SER:DX5", 626, 6),
    S("SER:UNITS5", 632, 2),
    S("SER:EPSDT5", 634, 1),
    S("SER:EMG5", 635, 1),
    S("SER:COB5", 636, 2),
    S("SER:RES5", 638, 9),
    L("SER:DOS6_FR", 647),
    L("SER:DOS6_TO", 651),
    S("SER:POS6", 655, 2),
    S("SER:TOS6", 657, 2),
    S("SER:DX6", 659, 6),
    S("SER:UNITS6", 665, 2),
    S("SER:EPSDT6", 667, 1),
    S("SER:EMG6", 668, 1),
    S("SER:COB6", 669, 2),
    S("SER:RES6", 671, 9),
    D("SER:PD_INSFRM", 680, 7, 2),
    S("SER:INS_ADDR", 684, 15),
    S("SER:INS_CITY", 699, 15),
    S("SER:INS_STATE", 714, 2),
    S("SER:INS_ZIP", 716, 10),
    D("SER:INS_PHONE", 726, 13, 0),
    L("SER:INS_DOB", 733),
    S("SER:INS_SEX", 737, 2),
    S("SER:INS_EMPLYR", 739, 15),
    S("SER:OTHR_PLAN", 754, 2),
    L("SER:ONSET_DATE", 756),
    L("SER:SIM_ILLNESS", 760),
    L("SER:DISAB_FROM", 764),
    L("SER:DISAB_TO", 768),
    L("SER:HOSP_FROM", 772),
    L("SER:HOSP_TO", 776),
    S("SER:LOCAL_2", 780, 25),
    S("SER:OUT_LAB", 805, 2),
    D("SER:OUTLAB_CHG", 807, 5, 2),
    S("SER:OINS_NAME", 810, 20),
    S("SER:OINS_POL", 830, 15),
    L("SER:OINS_DOB", 845),
    S("SER:OINS_SEX", 849, 2),
    S("SER:OINS_EMPLYR", 851, 15),
    S("SER:OINS_PLAN", 866, 15),
    S("SER:FACIL_1", 881, 25),
    S("SER:FACIL_2", 906, 25),
    S("SER:FACIL_3", 931, 25),
    S("SER:FACIL_4", 956, 25),
    S("SER:MOTH_OF_NB", 981, 20),
};

// A key's place in the list is its number, and the number also goes into the key file's name, so
// inserting or reordering keys would make existing key files answer to the wrong key.
// MAS:DOCTOR_KEY is number 3 though it has no key file, which leaves MAS:ACCT_KEY as number 4.
inline constexpr KeyDecl kMasterKeys[] = {
    {"MAS:LNAME_KEY", kDupKey, {"MAS:PT_LNAME", "MAS:PT_FNAME", "MAS:PT_MNAME"}},
    {"MAS:ID_KEY", kUniqueKey, {"MAS:ID_NO"}},
    {"MAS:DOCTOR_KEY", kIndexKey, {"MAS:DOCTOR", "MAS:PT_LNAME", "MAS:PT_FNAME"}},
    {"MAS:ACCT_KEY", kDupKey, {"MAS:ACCT_TYPE", "MAS:PT_LNAME"}},
};

// SER:ENC_KEY is the one unique key here. The encounter lists propose its highest number plus 1,
// and when two stations propose the same number the key refuses the second add. SER:ID2_KEY puts
// the encounter number after the patient's, so one patient's records lie together in encounter
// order, which SER:ID_KEY alone does not settle.
inline constexpr KeyDecl kServiceKeys[] = {
    {"SER:ID_KEY", kDupKey, {"SER:ID_NO"}},
    {"SER:ENC_KEY", kUniqueKey, {"SER:ENC_NO"}},
    {"SER:CLM_KEY", kDupKey, {"SER:CLAIM_TYPE", "SER:ID_NO"}},
    {"SER:ID2_KEY", kDupKey, {"SER:ID_NO", "SER:ENC_NO"}},
    {"SER:CLM2_KEY", kDupKey, {"SER:CLAIM_TYPE", "SER:POSTING_DATE"}},
    {"SER:PREP_KEY", kDupKey, {"SER:PREP_DATE"}},
};

// ---- Code tables and the printer table ---------------------------------------
inline constexpr FieldDecl kCodeFields[] = {
    S("COD:CLASS", 0, 10), S("COD:PROCODE", 10, 5), S("COD:MODIFIER", 15, 2),
    S("COD:DESCRIBE", 17, 15), D("COD:CHARGE", 32, 5, 2),
};
// The components are all five fields of the record, so rows sort by class first, then by code, and
// a price change moves the row's key entry as well. One component place of the six is left free.
inline constexpr KeyDecl kCodeKeys[] = {
    {"COD:CLASS_KEY", kDupKey, {"COD:CLASS", "COD:PROCODE", "COD:MODIFIER", "COD:DESCRIBE", "COD:CHARGE"}},
};

// The widths of DXC:DIAGNOSIS and DXC:DXCODE, 20 and 6, equal those of SER:DIAGNOSIS_1 and
// SER:DCODE_1, so a picked code fits the encounter uncut. Widening one side calls for widening the
// other.
inline constexpr FieldDecl kDxCodeFields[] = {
    S("DXC:CATEGORY", 0, 6), S("DXC:DIAGNOSIS", 6, 20), S("DXC:DXCODE", 26, 6),
};
// The category leads, so the diagnoses of one category are neighbours and can be read in one run
// from the first entry with that category.
inline constexpr KeyDecl kDxCodeKeys[] = {
    {"DXC:DX_KEY", kDupKey, {"DXC:CATEGORY", "DXC:DIAGNOSIS", "DXC:DXCODE"}},
};

// The ordered tables: a display order, then one string.
inline constexpr FieldDecl kClaimTypeFields[] = {B("CLM:ORDER", 0), S("CLM:CLM_TYPE", 1, 5)};
// The order byte comes first in the key, so rows appear by their number, and the text decides just
// between rows with equal numbers: 1 OTHER comes before 2 BLUE. The city, zip code, doctor and
// HCFA type keys work the same way.
inline constexpr KeyDecl kClaimTypeKeys[] = {{"CLM:CLM_TYPE_KEY", kDupKey, {"CLM:ORDER", "CLM:CLM_TYPE"}}};
// CIT:CITY is as wide as MAS:CITY, 15 bytes, so a city taken from this table fits the patient
// record whole.
inline constexpr FieldDecl kCityFields[] = {B("CIT:ORDER", 0), S("CIT:CITY", 1, 15)};
inline constexpr KeyDecl kCityKeys[] = {{"CIT:CITY_KEY", kDupKey, {"CIT:ORDER", "CIT:CITY"}}};
// The 10 bytes match MAS:ZIP, and being text they keep leading zeros that a number would lose.
inline constexpr FieldDecl kZipCodeFields[] = {B("ZIP:ORDER", 0), S("ZIP:ZIPCODE", 1, 10)};
inline constexpr KeyDecl kZipCodeKeys[] = {{"ZIP:ZIP_KEY", kDupKey, {"ZIP:ORDER", "ZIP:ZIPCODE"}}};
// The 5 bytes match both MAS:DOCTOR and SER:DOCTOR, so the three have to change together.
inline constexpr FieldDecl kDoctorFields[] = {B("DOC:ORDER", 0), S("DOC:DOCTOR", 1, 5)};
inline constexpr KeyDecl kDoctorKeys[] = {{"DOC:DOC_KEY", kDupKey, {"DOC:ORDER", "DOC:DOCTOR"}}};
// The text is as wide as SER:HCFA_TYPE, 5 bytes.
inline constexpr FieldDecl kHcfaTypeFields[] = {B("HTY:ORDER", 0), S("HTY:CLAIMTYPE", 1, 5)};
inline constexpr KeyDecl kHcfaTypeKeys[] = {{"HTY:HTYPE_KEY", kDupKey, {"HTY:ORDER", "HTY:CLAIMTYPE"}}};

inline constexpr FieldDecl kProviderFields[] = {
    B("PRO:ORDER", 0), S("PRO:PLAN_NAME", 1, 10), S("PRO:PROV_NO", 11, 12), S("PRO:INDVSGRP", 23, 3),
};
// The order byte leads here too, and the remaining three fields follow, so the key covers the
// entire record and changing any field changes the key entry.
inline constexpr KeyDecl kProviderKeys[] = {
    {"PRO:PROV_KEY", kDupKey, {"PRO:ORDER", "PRO:PLAN_NAME", "PRO:PROV_NO", "PRO:INDVSGRP"}},
};

// As wide as DXC:CATEGORY, the leading part of DXC:DX_KEY, so a category from this file can be
// used as it stands to find its diagnoses.
inline constexpr FieldDecl kDxCategoryFields[] = {S("CAT:DX_CATEGORY", 0, 6)};
inline constexpr KeyDecl kDxCategoryKeys[] = {{"CAT:DX_CAT_KEY", kDupKey, {"CAT:DX_CATEGORY"}}};
// As wide as COD:CLASS, 10 bytes, the leading part of COD:CLASS_KEY.
inline constexpr FieldDecl kCptCategoryFields[] = {S("CPT:CATEGORY", 0, 10)};
inline constexpr KeyDecl kCptCategoryKeys[] = {{"CPT:CPTCAT_KEY", kDupKey, {"CPT:CATEGORY"}}};

// Each control-code group is five BYTEs, one character code each.
#define ZANO_CODE_GROUP(group, offset, b1, b2, b3, b4, b5)                                  \
  G(group, offset, 5), B(b1, offset), B(b2, offset + 1), B(b3, offset + 2), B(b4, offset + 3), \
      B(b5, offset + 4)
// Each macro line yields six entries, the group and its five bytes, so field numbers advance by
// six per group: PRT:PTRESET is field 3 and PRT:DRAFT field 9. Offsets advance by five, since the
// group and its bytes share the same storage: 33 plus 8 groups of 5 ends at 73.
inline constexpr FieldDecl kPrinterCodeFields[] = {
    S("PRT:PTRNAME", 0, 8),
    S("PRT:PTRDES", 8, 25),
    ZANO_CODE_GROUP("PRT:PTRESET", 33, "PRT:CP1", "PRT:CP2", "PRT:CP3", "PRT:CP4", "PRT:CP5"),
    ZANO_CODE_GROUP("PRT:DRAFT", 38, "PRT:CD1", "PRT:CD2", "PRT:CD3", "PRT:CD4", "PRT:CD5"),
    ZANO_CODE_GROUP("PRT:LQPRNT", 43, "PRT:CL1", "PRT:CL2", "PRT:CL3", "PRT:CL4", "PRT:CL5"),
    ZANO_CODE_GROUP("PRT:BOLD", 48, "PRT:CB1", "PRT:CB2", "PRT:CB3", "PRT:CB4", "PRT:CB5"),
    ZANO_CODE_GROUP("PRT:UDEF1", 53, "PRT:U1_1", "PRT:U1_2", "PRT:U1_3", "PRT:U1_4", "PRT:U1_5"),
    ZANO_CODE_GROUP("PRT:UDEF2", 58, "PRT:U2_1", "PRT:U2_2", "PRT:U2_3", "PRT:U2_4", "PRT:U2_5"),
    ZANO_CODE_GROUP("PRT:UDEF3", 63, "PRT:U3_1", "PRT:U3_2", "PRT:U3_3", "PRT:U3_4", "PRT:U3_5"),
    ZANO_CODE_GROUP("PRT:FORMFD", 68, "PRT:CF1", "PRT:CF2", "PRT:CF3", "PRT:CF4", "PRT:CF5"),
};
#undef ZANO_CODE_GROUP
// Duplicates are allowed, so the key does not by itself stop two entries with the same printer
// name.
inline constexpr KeyDecl kPrinterCodeKeys[] = {{"PRT:PCODE_KEY", kDupKey, {"PRT:PTRNAME"}}};

// ---- INACTIVE.DAT and SPECIAL.DAT -----------------------------------------------
inline constexpr FieldDecl kInactiveFields[] = {
    S("INA:PT_LNAME", 0, 15), S("INA:PT_FNAME", 15, 10), L("INA:DOB", 25),
    L("INA:ID_NO", 29),       L("INA:INACT_DT", 33),     S("INA:REASON", 37, 5),
};
// The key has name parts alone, so patients with the same last and first name share an entry value
// and have to be told apart by INA:DOB or INA:ID_NO.
inline constexpr KeyDecl kInactiveKeys[] = {{"INA:PT_LNAME_KEY", kDupKey, {"INA:PT_LNAME", "INA:PT_FNAME"}}};
// SPE:ID_NO is 5 bytes of text, whereas MAS:ID_NO and INA:ID_NO are LONGs, so comparing it with
// them needs a conversion first.
inline constexpr FieldDecl kSpecialFields[] = {
    S("SPE:ID_NO", 0, 5), S("SPE:PT_LNAME", 5, 15), S("SPE:PT_FNAME", 20, 10), L("SPE:DOB", 30),
};
inline constexpr KeyDecl kSpecialKeys[] = {{"SPE:NAME_KEY", kDupKey, {"SPE:PT_LNAME", "SPE:PT_FNAME"}}};

// ---- RECEV.DAT, ARFOM.DAT and CSHCNTRL.DAT (the finance program's) ---------
inline constexpr FieldDecl kReceivableFields[] = {
    B("REC:CUR_MONTH", 0),
    L("REC:DATE", 1),
    D("REC:AR_PRVDAY", 5, 7, 2),
    D("REC:DAY_CHG", 9, 7, 2),
    D("REC:DAY_PMT", 13, 7, 2),
    D("REC:DAY_ROA", 17, 7, 2),
    D("REC:DAY_ADJ", 21, 7, 2),
    D("REC:DAY_OR", 25, 7, 2),
    D("REC:CHG_MTD", 29, 7, 2),
    D("REC:PMT_MTD", 33, 7, 2),
    D("REC:ROA_MTD", 37, 7, 2),
    D("REC:ADJ_MTD", 41, 7, 2),
    D("REC:OR_MTD", 45, 7, 2),
};
// CUR_MONTH leads, so the rows with one month value lie together and DATE orders them within it.
// Reading the key from end to end therefore does not give plain date order.
inline constexpr KeyDecl kReceivableKeys[] = {{"REC:REC_KEY", kDupKey, {"REC:CUR_MONTH", "REC:DATE"}}};
inline constexpr FieldDecl kArFirstOfMonthFields[] = {B("ARF:CUR_MONTH", 0), D("ARF:AR_FOM", 1, 7, 2)};
// Duplicates are allowed, so the key alone does not hold the file to one row for each CUR_MONTH.
inline constexpr KeyDecl kArFirstOfMonthKeys[] = {{"ARF:ARFOM_KEY", kDupKey, {"ARF:CUR_MONTH"}}};
inline constexpr FieldDecl kCashControlFields[] = {
    B("CSH:CUR_MONTH", 0),
    L("CSH:DATE", 1),
    D("CSH:OPEN_COH", 5, 7, 2),
    D("CSH:DAY_PMT", 9, 7, 2),
    D("CSH:DAY_ROA", 13, 7, 2),
    D("CSH:PAID_OUT", 17, 7, 2),
    D("CSH:BANK_DEPOS", 21, 7, 2),
    D("CSH:CC_DEPOS", 25, 7, 2),
};
// Has the same shape as REC:REC_KEY, month byte and then date, so the two files' rows for one day
// can be found with the same pair of values.
inline constexpr KeyDecl kCashControlKeys[] = {{"CSH:CSH_KEY", kDupKey, {"CSH:CUR_MONTH", "CSH:DATE"}}};

// ---- Memory files ---------------------------------------------------------------
inline constexpr FieldDecl kUserConfigFields[] = {
    S("USER_NAME", 0, 29),    S("INS_ADDR1", 29, 29),   S("INS_ADDR2", 58, 29),
    S("TAX_ID", 87, 12),      S("EIN_SSN", 99, 3),      S("STMT_ADDR1", 102, 30),
    S("STMT_ADDR2", 132, 30), S("STMT_ADDR3", 162, 30), D("TELEPHONE", 192, 13, 0),
    S("STMT_ID1", 199, 17),   S("STMT_ID2", 216, 17),   S("STMT_ID3", 233, 17),
    S("SIG_NAME", 250, 30),   S("SIG_TITLE", 280, 30),
};
// The five code bytes of PRINTER_CODE have no names of their own in the
// system; they are declared so that an emptied group holds zeros there.
inline constexpr FieldDecl kSelectedPrinterFields[] = {
    S("PRINTER", 0, 8),          G("PRINTER_CODE", 8, 5),    B("PRINTER_CODE_1", 8),
    B("PRINTER_CODE_2", 9),      B("PRINTER_CODE_3", 10),    B("PRINTER_CODE_4", 11),
    B("PRINTER_CODE_5", 12),
};
// Three slots of 15 bytes side by side, so slot n starts at 15 * (n - 1).
inline constexpr FieldDecl kPrinterMenuNamesFields[] = {
    S("MENU_NAME1", 0, 15), S("MENU_NAME2", 15, 15), S("MENU_NAME3", 30, 15),
};
inline constexpr FieldDecl kLaserFlagFields[] = {S("LASER", 0, 3)};

// For files without a memo. ZANO_DATA_FILE puts it into each declaration it makes.
inline constexpr uint16_t kFlags = DataFileFlags::kSystemFile;
// For the two files declared by hand below, which have a memo. It has to go together with a memo
// label and a memo length other than 0.
inline constexpr uint16_t kMemoFlags = DataFileFlags::kSystemMemoFile;

}  // namespace tables

// For files without a memo: the memo label is empty and its length 0. The field and key arrays
// turn into spans that take their counts from the arrays, so a new row needs no count changed, but
// the size is given by hand and has to equal the end of the last field.
#define ZANO_DATA_FILE(var, name, prefix, size, fields, keys) \
  inline constexpr FileDecl var = {name, prefix, "RECORD", "", 0, tables::kFlags, size, tables::fields, tables::keys}

// 441 is the end of MAS:COL_STATUS, 439 + 2. The 5-byte record prefix is not part of it.
ZANO_DATA_FILE(kMasterFile, "MASTER.DAT", "MAS", 441, kMasterFields, kMasterKeys);
// 1001 is the end of SER:MOTH_OF_NB, 981 + 20.
ZANO_DATA_FILE(kServiceFile, "SERVICE.DAT", "SER", 1001, kServiceFields, kServiceKeys);
// COD:CHARGE packs 5 digits into 3 bytes, so the record ends at 32 + 3 = 35.
ZANO_DATA_FILE(kCodeFile, "CODEFILE.DAT", "COD", 35, kCodeFields, kCodeKeys);
ZANO_DATA_FILE(kDxCodeFile, "DXCODE.DAT", "DXC", 32, kDxCodeFields, kDxCodeKeys);
ZANO_DATA_FILE(kClaimTypeFile, "CLMTYPE.DAT", "CLM", 6, kClaimTypeFields, kClaimTypeKeys);
ZANO_DATA_FILE(kCityFile, "CITY.DAT", "CIT", 16, kCityFields, kCityKeys);
ZANO_DATA_FILE(kZipCodeFile, "ZIPCODE.DAT", "ZIP", 11, kZipCodeFields, kZipCodeKeys);
ZANO_DATA_FILE(kDoctorFile, "DOCTOR.DAT", "DOC", 6, kDoctorFields, kDoctorKeys);
ZANO_DATA_FILE(kHcfaTypeFile, "HTYPE.DAT", "HTY", 6, kHcfaTypeFields, kHcfaTypeKeys);
ZANO_DATA_FILE(kProviderFile, "PROVIDER.DAT", "PRO", 26, kProviderFields, kProviderKeys);
ZANO_DATA_FILE(kDxCategoryFile, "DXCAT.DAT", "CAT", 6, kDxCategoryFields, kDxCategoryKeys);
ZANO_DATA_FILE(kCptCategoryFile, "CPTCAT.DAT", "CPT", 10, kCptCategoryFields, kCptCategoryKeys);
// 73 counts the bytes of each code group once, although the field list names them twice.
ZANO_DATA_FILE(kPrinterCodeFile, "PRTCODE.DAT", "PRT", 73, kPrinterCodeFields, kPrinterCodeKeys);
// The finance program's files; it registers them for the look-up by name.
ZANO_DATA_FILE(kReceivableFile, "RECEV.DAT", "REC", 49, kReceivableFields, kReceivableKeys);
// One byte for the month and 4 for the packed amount.
ZANO_DATA_FILE(kArFirstOfMonthFile, "ARFOM.DAT", "ARF", 5, kArFirstOfMonthFields, kArFirstOfMonthKeys);
ZANO_DATA_FILE(kCashControlFile, "CSHCNTRL.DAT", "CSH", 29, kCashControlFields, kCashControlKeys);
#undef ZANO_DATA_FILE

// Written out because the macro leaves no room for a memo. The 42 bytes cover the fields up to
// INA:REASON, 37 + 5. The 200 bytes of memo text lie in the memo file and are not counted, nor is
// the memo listed among the fields.
inline constexpr FileDecl kInactiveFile = {"INACTIVE.DAT", "INA", "RECORD", "REMARKS", 200,
                                          tables::kMemoFlags, 42, tables::kInactiveFields, tables::kInactiveKeys};
// The record ends at SPE:DOB, 30 + 4 = 34. As with INACTIVE.DAT, the memo's 200 bytes come on top,
// in a file of their own.
inline constexpr FileDecl kSpecialFile = {"SPECIAL.DAT", "SPE", "RECORD", "RMKS", 200,
                                         tables::kMemoFlags, 34, tables::kSpecialFields, tables::kSpecialKeys};

// The empty prefix makes owns_prefix_of false for any label, so the settings are found by their
// bare names. The fields up to STMT_ID3 end at 233 + 17 = 250, the length kUserConfigShortLength
// gives. A field added or widened before that point would shift the boundary.
inline constexpr FileDecl kUserConfigFile = {"MEMFILE.DTA", "", "", "", 0, 0, 310, tables::kUserConfigFields, {}};
// The 13 bytes are an 8-byte name, as wide as PRT:PTRNAME, and 5 code bytes, as many as one code
// group of PRTCODE.DAT holds.
inline constexpr FileDecl kSelectedPrinterFile = {"MEMFILE2.DTA", "", "", "", 0, 0, 13,
                                                 tables::kSelectedPrinterFields, {}};
inline constexpr FileDecl kPrinterMenuNamesFile = {"MEMFILE3.DTA", "", "", "", 0, 0, 45,
                                                  tables::kPrinterMenuNamesFields, {}};
inline constexpr FileDecl kLaserFlagFile = {"MEMFILE4.DTA", "", "", "", 0, 0, 3, tables::kLaserFlagFields, {}};


// The words INA:REASON holds: the items of the inactive form's reason menu, in
// menu order.
inline constexpr std::string_view kInactiveReasons[] = {"MOVE", "TRANS", "COLL", "DSMIS", "OTHER"};

// ZANOSUR declares and reads only the first 250 bytes of UserConfigRecord.
inline constexpr size_t kUserConfigShortLength = 250;

// Every file whose labels the build checks (labels.h): the data files, then
// the memory files.
inline constexpr const FileDecl* kDeclaredFiles[] = {
    &kMasterFile,      &kServiceFile,        &kCodeFile,          &kDxCodeFile,
    &kClaimTypeFile,   &kCityFile,           &kZipCodeFile,       &kDoctorFile,
    &kHcfaTypeFile,    &kProviderFile,       &kDxCategoryFile,    &kCptCategoryFile,
    &kPrinterCodeFile, &kInactiveFile,       &kSpecialFile,       &kUserConfigFile,
    &kSelectedPrinterFile, &kPrinterMenuNamesFile, &kLaserFlagFile,
    &kReceivableFile,  &kArFirstOfMonthFile, &kCashControlFile,
};

}  // namespace zano
