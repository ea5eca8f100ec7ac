// The code-table pick lists that the accounts and the claims programs share,
// on the list shape (common/list_screen.h) over the current program's files:
// each lists one file in the order of its key and, called with FORM_ACTION 4
// (through pick_record, common/form_action.h), hands the highlighted record
// back in the file's buffer with FORM_ACTION 0. Esc and Ctrl-Esc leave
// without a pick.
//
//  - SHO_CODES (CODEFILE by COD:CLASS_KEY), SHO_DX (DXCODE), CLM_LIST
//    (CLMTYPE), DR_LIST (DOCTOR) and the insurance window SHO_INUM: the
//    accounts program's, which the claims program carries unchanged.
//  - SHO_PROV (PROVIDER: plan, provider number, "Ind"/"Grp"), HTYPE_LIST
//    (HTYPE), CTYPE_LST and PHY_LST (the claim-type and doctor lists at the
//    claim forms' places), and SHO_CPT, the procedure codes for viewing only:
//    Enter there picks nothing and the list stays until Esc.
#pragma once
#include <string_view>

#include "common/frame.h"
#include "common/labels.h"
#include "runtime/screen.h"

namespace zano {

void SHO_CODES();
void SHO_DX();
void CLM_LIST();
void DR_LIST();
void SHO_INUM();

void SHO_PROV();
void HTYPE_LIST();
void CTYPE_LST();
void PHY_LST();
void SHO_CPT();

}  // namespace zano
