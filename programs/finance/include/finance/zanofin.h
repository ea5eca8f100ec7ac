// The finance program ZANOFIN: the practice's daily accounts-receivable and
// cash control, first-of-month receivables, other income and the day's
// reports. Its own files RECEV.DAT, ARFOM.DAT and CSHCNTRL.DAT are declared
// in common/file_tables.h; the program registers them at start. Every
// procedure runs on the current run time (runtime()).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/declarations.h"
#include "common/form_action.h"
#include "common/frame.h"
#include "common/list_screen.h"
#include "common/menu_screen.h"
#include "common/record.h"
#include "common/record_form.h"
#include "common/texts.h"
#include "datafile/dates.h"
#include "runtime/records.h"

namespace zano::finance {

// The program's data files, by the names the frame declares them under.
extern ProgramDataFile RECEV, ARFOM, CSHCNTRL, MASTER, SERVICE, DOCTOR;

// Program-wide working values, never stored; money in cents.
extern std::string ENTER_OR;  // "N" or "Y": the answer to the other-income question
struct FinanceMemory {
  int64_t OR_ROA = 0;     // the other-income amount shown last on an other-income form
  int64_t TODAY_PMT = 0;  // the day's payments shown last on the daily form
  int64_t TODAY_ROA = 0;  // the day's ROA shown last on the daily form
  int64_t CHG_MTD = 0;    // the month sums of the daily list last shown
  int64_t PMT_MTD = 0;
  int64_t ROA_MTD = 0;
  int64_t ADJ_MTD = 0;
  int64_t OR_MTD = 0;
};
extern FinanceMemory MEM;

// Registers the three finance files for the look-up by name (the frame's
// Program(kZanoFin) needs them); done by ZANOFIN and by anything that
// builds the program's frame.
void register_finance_files();

// The main procedure: screen, help file, files, START_UP. The caller ends
// the program afterwards.
void ZANOFIN();

// Start and menus.
void START_UP();
void MAIN_MENU();
void QUERY();
void RPTS_MENU();
void NSF_ADVICE();
void USER_ADV();
void USER_ADV2();
void USER_ADV3();

// Daily accounts receivable, month to date, first of month, cash control.
void ACC_REC();
void UPD_REC();
void CLR_MEM();
void AR_MTD();
void UPD_AR_MTD();
void AR_FOM();
void UPD_ARFOM();
void CSH_CNTRL();
void UPD_CSH();

// Other income.
void OTH_REV();
void SEL_OREV();
void ADD_FORM();
void EDIT_FORM();
void GET_IDNO();

// The day's reports and their device windows.
void SEL_DEV();
void OUT_DEV();
void PRNT_AR();
void LASER_AR();
void PRNT_CC();

// ---- Figures -----------------------------------------------------------------
// The day's total receivable of a RECEV record.
int64_t day_total(const RecordView& rec);
// The first-of-month receivable of a month: the first ARFOM record of the
// month in key order, 0 when there is none. Leaves the ARFOM buffer holding
// that record (cleared when none).
int64_t first_of_month(int month);
// The month-to-date total receivable of a RECEV record and its month's
// first-of-month value.
int64_t month_to_date_total(const RecordView& rec, int64_t ar_fom);

// The five month sums of one month of RECEV.DAT: only the records of the
// summed year count, the year of the newest record dated on or before
// `today` (of the newest, when all are later). The walk leaves the file's
// buffer and position as it found them.
struct MonthSums {
  int64_t charges = 0, payments = 0, roa = 0, adjustments = 0, other = 0;
  int year = 0;  // the summed year; 0 for a month without records
  bool operator==(const MonthSums&) const = default;
};
MonthSums month_sums(int month, StandardDate today);

// "FINANCE\mm_dd_yy.ACT" / ".CSH" of a date.
std::string finance_report_name(StandardDate date, std::string_view extension);

}  // namespace zano::finance
