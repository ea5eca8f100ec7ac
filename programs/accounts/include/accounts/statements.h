// Patient statements and collection letters: the ledger of one patient
// printed with the practice's heading (PRNT_LDGR on the printer, PRNT_LGR_TYP
// to the target OUTPUT chose), and the three form letters C1LTR to C3LTR.
//
// Bytes: a target is first started with a report of one carriage return (a
// disk file begins anew with it), then the report is added with "+" in front
// of the target. Inside a report every line is introduced by LF CR except the
// page header's first; a page ends with the footer LF CR LF CR FF; trailing
// blanks of a line are not written. The page length counts the header and the
// bands; a page breaks only before a band that would begin below it (the
// report service's rule), so a letter, one long band, stays on one sheet.
//
// When the report service cannot open or write a target it shows its message
// once; nothing more is printed. A "+" the procedure added to OUT_TARGET is
// always taken off again, and the SERVICE file is left on the record that was
// current before, also when Ctrl-Esc broke the printing off.
#pragma once
#include <cstdint>
#include <string>

#include "common/record.h"
#include "datafile/dates.h"
#include "runtime/records.h"
#include "runtime/report.h"

namespace zano::tots {

// ---- Ledger arithmetic ---------------------------------------------------------
// A ledger row's charges: SER:HLD_CHG + SER:BAL_FWD.
int64_t line_charges(const RecordView& ser);

// The four column totals of a ledger, in cents.
struct LedgerTotals {
  int64_t charges = 0;
  int64_t payments = 0;
  int64_t roa = 0;
  int64_t adjustments = 0;

  void add(const RecordView& ser);
  void take_off(const RecordView& ser);
  // charges - (payments + ROA + adjustments)
  int64_t balance() const { return charges - (payments + roa + adjustments); }
};

// The totals of every SERVICE record of patient `id` (by SER:ID2_KEY): 0, or
// the read error (the totals then hold what was read).
int ledger_totals(DataFile& service, int32_t id, LedgerTotals* totals);

// ---- Statement bands -----------------------------------------------------------
enum class StatementKind {
  kIndividual,   // PRNT_LDGR: the individual ledger, on the printer
  kByClaimType,  // PRNT_LGR_TYP: the ledger by claim type, to OUTPUT's target
};

inline constexpr int kStatementPageLength = 48;
inline constexpr int kLetterPageLength = 46;

// The page footer of statements and letters: two empty lines and a form feed.
Band statement_footer();
Band statement_page_header(StatementKind kind, const RecordView& config, StandardDate today);
Band statement_heading(StatementKind kind, const RecordView& mas, int32_t id, StandardDate today);
Band statement_line(StatementKind kind, const RecordView& ser);
Band statement_totals(StatementKind kind, const LedgerTotals& totals);
Band statement_balance(StatementKind kind, const LedgerTotals& totals);

// Derived names of the printed layouts. The responsible party is the mother's
// names ("LAST, FIRST") when her last name is given, else the father's; blank
// when both are blank.
std::string responsible_party(const RecordView& mas);

// Prints the statement of the patient in SER:ID_NO to `target` ("LPT1" or a
// disk name; "" the standard printer): the lone carriage return, then the
// statement with "+" in front of the target. Reads the patient into
// `master`'s buffer (blank when missing); leaves `service` on the record that
// was current before. A Ctrl-Esc waiting after a band breaks off (when a run
// time exists). False when a report could not be opened or written, or the
// printing was broken off.
bool print_statement(StatementKind kind, const std::string& target, DataFile& service,
                     DataFile& master, const RecordView& config, StandardDate today);

void PRNT_LDGR();
void PRNT_LGR_TYP();

// ---- Collection letters --------------------------------------------------------
// The letters' program-wide values: the status CLTR_INFO chose ("OK", "C1",
// "C2", "C3" or blank) and the past-due amount typed in COL_BAL, in cents.
extern std::string COLLECT_STATUS;
extern int64_t COLLECT_BALANCE;

// Letter 1 to 3: the page header and the body.
Band letter_page_header(const RecordView& mas, int32_t id, const RecordView& config, StandardDate today);
Band letter_body(int letter, const RecordView& mas, int64_t amount, const RecordView& config);
// "Ms." when the mother's last name is given, else "Mr."; the salutation name
// is that last name with ":" ("SMITH:").
std::string letter_title(const RecordView& mas);
std::string letter_salutation(const RecordView& mas);

// Prints letter `letter` for the patient in SER:ID_NO to `target` as
// print_statement does (reads the patient into `master`'s buffer). False when
// a report could not be opened or written.
bool print_letter(int letter, const std::string& target, DataFile& service, DataFile& master,
                  const RecordView& config, int64_t amount, StandardDate today);

}  // namespace zano::tots
