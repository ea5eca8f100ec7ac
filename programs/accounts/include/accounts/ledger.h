// The ledger module of ZANOTOTS: a patient's encounter records with their
// charges, payments, receipts on account (ROA) and adjustments, totals and
// balance, and what the ledger menu reaches from there.
//  - Pick lists: ENTER_ID (every patient by name), ALPHA_LED (the patients of
//    the account type GET_TYPE selected, with the advice window USER_ADV
//    when the last use found none), CLM_TBL and MD_LIST (claim type and
//    doctor for the posting forms).
//  - Ledger windows on SERVICE.DAT by SER:ID2_KEY, one patient at a time:
//    SEL_LDGR (F3 prints the statement), PT_LDGR (Enter and Ins post, F3
//    prints), SHO_LDGR (F3 asks for the device and prints, F4 the collection
//    letters). SEL_LDGR and PT_LDGR leave their balance in LEDGER_BALANCE.
//  - Posting: POST_IT on an encounter without ROA or adjustment (or a new
//    record), POST_CHG after LDGR_NOTE on one that has them. The SERVICE
//    record is written first; then MAS:UNOFF_BAL becomes the patient's
//    balance recomputed from SERVICE.DAT under a hold of the MASTER record
//    (store_patient_balance); a failure there is told, never stored wrong.
//  - Collection letters: CLTR_MENU, CLTR_INFO (writes MAS:COL_STATUS),
//    COL_BAL and C1LTR to C3LTR (statements.h prints them).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "accounts/statements.h"
#include "runtime/entry.h"

namespace zano::tots {

// The account type whose patients ALPHA_LED lists (5 characters; blank at start).
extern std::string SELECTED_CLM_TYPE;
// Whether ALPHA_LED's last use found patients (false at start).
extern bool ALPHA_LED_FOUND;
// The old ROA and adjustment typed again in LDGR_NOTE, in cents.
extern int64_t PRIOR_ROA;
extern int64_t PRIOR_ADJ;

void ENTER_ID();
void ALPHA_LED();
void CLM_TBL();
void MD_LIST();
void GET_TYPE();
void USER_ADV();

void SEL_LDGR();
void PT_LDGR();
void SHO_LDGR();

void POST_IT();
void POST_CHG();
void LDGR_NOTE();

void CLTR_MENU();
void CLTR_INFO();
void COL_BAL();
void C1LTR();
void C2LTR();
void C3LTR();

// The small windows of the module: a hidden first field, the window's own
// fields, a pause field that only Enter (Ctrl-Enter, the edit-all pass)
// completes and a hidden last field; Esc on the first field and Ctrl-Esc
// leave. `each_pass` shows values before every wait, `own` answers a
// completed own field. True when the window was completed.
struct PauseWindow {
  ScreenSpec spec;
  FieldId first, pause, last;
};
bool run_pause_window(PauseWindow& w, const std::function<void(EntryScreen&)>& each_pass,
                      const std::function<void(EntryScreen&, int field, int key)>& own);
FieldSpec hidden_field();
FieldSpec pause_field(int row, int col, const char* prompt);

// The new balance a posting form shows: the ledger's balance less the amounts
// typed, plus (POST_CHG) the old amounts it replaces.
int64_t posting_balance(int64_t ledger_balance, int64_t roa, int64_t adj, int64_t prior_roa = 0,
                        int64_t prior_adj = 0);

}  // namespace zano::tots
