// The patient ledger printout: OUTPUT2 (the output device window), PRNT_ORG
// from the deletion table and PRNT_ORG1 from the inactive database menu.
// A disk copy goes to BKLDGR\<number><three letters>.LGR; when that file is
// there already the user is asked before it is replaced, since after a
// deletion the second printout would hold only the balance forward.
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "advice.h"
#include "common/output_device.h"
#include "common/patient.h"
#include "common/texts.h"
#include "runtime/keys.h"
#include "runtime/paths.h"
#include "runtime/report.h"
#include "runtime/values.h"
#include "utilities/zanoutil.h"

namespace zano::utilities {

namespace {

constexpr int kLedgerPageLength = 59;

// The SERVICE record and buffer as the caller had them, back afterwards.
class KeptService {
 public:
  // The raw buffer is copied besides the record number, because it may hold field values that
  // differ from the record on disk, or no record at all.
  KeptService()
      : record_(SERVICE.file().record_number()),
        bytes_(SERVICE.file().data(), SERVICE.file().data() + SERVICE.file().data_length()) {}
  ~KeptService() {
    // The order matters: get() brings the file back to the record but also fills the buffer, so
    // the saved bytes go in last. With record number 0 there is nothing to read again and only the
    // bytes return.
    if (record_ != 0) (void)SERVICE.file().get(record_);
    std::copy(bytes_.begin(), bytes_.end(), SERVICE.file().data());
  }
  KeptService(const KeptService&) = delete;
  KeptService& operator=(const KeptService&) = delete;

 private:
  uint32_t record_;
  std::vector<uint8_t> bytes_;
};

// Asks before a disk copy that exists is replaced: true to go on.
bool may_replace(const std::string& target) {
  // A printer has no earlier copy to lose, so nothing is asked.
  if (report_target_is_printer(target)) return true;
  auto path = dos_path(target);
  struct stat st;
  // A target without a usable path, or one that stat() can't find, counts as nothing to replace:
  // the answer is true and no window opens.
  if (!path || ::stat(path->c_str(), &st) != 0) return true;
  Runtime& rt = runtime();
  Screen& s = rt.screen();
  s.open_window({0, 0, 5, 56, Frame::kDouble, {}, 15, 4});
  s.text_centred(3, 2, 54, "BKLDGR copy exists: Enter replaces it, Esc keeps it");
  s.hide_cursor();
  bool replace = false;
  // Only Enter, Esc and Ctrl-Esc leave the loop. Any other key beeps and waits again, so a stray
  // key can't replace the copy.
  for (;;) {
    int k = rt.wait_key();
    if (k == key::kEnter) {
      replace = true;
      break;
    }
    if (k == key::kEsc || k == key::kCtrlEsc) break;
    rt.beep();
  }
  s.close_window();
  return replace;
}

// The heading block for each page, five lines: patient, date, a blank line, column titles and
// rules. Names are fitted to 15 and 10 characters to stay clear of the next column.
Band header(const std::string& last, const std::string& first, int32_t id, const std::string& date) {
  Band b;
  b.at(18, "Ledger for Patient:").at(38, fit(last, 15)).at(54, fit(first, 10)).at(66, "ID No:")
      .at(73, picture_text("@N_5", id)).next_line();
  b.at(24, "Date Printed:").at(38, fit(date, 11)).next_line();
  b.next_line();
  b.at(1, "EncNo Inv_Date  PstgDate Principal Diag    Charge   Payment      ROA     Adjust").next_line();
  b.at(1, std::string(39, '-')).at(41, std::string(40, '-')).next_line();
  return b;
}

struct Totals {
  int64_t charge = 0, paid = 0, roa = 0, adjust = 0;
};

// Builds the line and also adds its amounts to t, so it must run exactly once for each record. A
// balance forward counts as a charge: SER:HLD_CHG 40.00 with SER:BAL_FWD 10.00 prints and totals
// as 50.00.
Band detail(const RecordView& ser, Totals& t) {
  const int64_t charge = ser.get_money("SER:HLD_CHG") + ser.get_money("SER:BAL_FWD");
  const int64_t paid = ser.get_money("SER:AMT_PAID"), roa = ser.get_money("SER:ROA"),
                adjust = ser.get_money("SER:ADJ_OFF");
  t.charge += charge;
  t.paid += paid;
  t.roa += roa;
  t.adjust += adjust;
  Band b;
  b.at(1, picture_text("@N_6", ser.get_long("SER:ENC_NO")))
      .at(8, date_text(ser.get_long("SER:REPORT_DATE")))
      .at(17, date_text(ser.get_long("SER:POSTING_DATE")))
      .at(25, ser.get_raw("SER:DIAGNOSIS_1").substr(0, 16))
      .at(41, money_text(charge, 10))
      .at(51, money_text(paid, 10))
      .at(61, money_text(roa, 10))
      .at(71, money_text(adjust, 10))
      .next_line();
  return b;
}

Band closing(const Totals& t, int64_t balance) {
  Band b;
  b.at(32, std::string(49, '-')).next_line();
  b.at(33, "Totals:").at(41, money_text(t.charge, 10)).at(51, money_text(t.paid, 10))
      .at(61, money_text(t.roa, 10)).at(71, money_text(t.adjust, 10)).next_line();
  b.at(32, std::string(49, '=')).next_line();
  b.at(33, "Patient Balance:").at(50, money_text(balance, 10)).next_line();
  return b;
}

// The ledger of the patient in SER:ID_NO, to OUT_TARGET.
void print_ledger() {
  {
    // The names of the disk copy are the patient's.
    const int32_t id = SERVICE.rec().get_long("SER:ID_NO");
    // The master record has to be in the buffer before OUTPUT2, whose disk name takes letters from
    // MAS:PT_LNAME. If the patient isn't found the buffer is cleared, so another patient's name
    // can't get into the file name.
    MASTER.file().clear();
    MASTER.rec().set_long("MAS:ID_NO", id);
    if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();
  }
  OUTPUT2();
  // From here on every return puts SERVICE back as it was, including the early ones below.
  KeptService kept;
  const int32_t id = SERVICE.rec().get_long("SER:ID_NO");
  const std::string target = clip(OUT_TARGET);
  if (!may_replace(target)) return;
  if (!start_target(target)) return;  // on disk the file starts anew
  DataFile& f = SERVICE.file();
  RecordView ser = SERVICE.rec();
  f.clear(-1);
  ser.set_long("SER:ID_NO", id);
  // True from the start when the patient has no service records: positioning failed, nothing
  // follows, or the first record found has another number. The ledger then prints only the closing
  // lines with zero totals.
  bool done = f.position_at_value(key_number("SER:ID2_KEY")) != 0 || f.next() != 0 ||
              ser.get_long("SER:ID_NO") != id;
  MASTER.file().clear();
  MASTER.rec().set_long("MAS:ID_NO", id);
  if (MASTER.file().get_by_key(key_number("MAS:ID_KEY")) != 0) MASTER.file().clear();
  const std::string last = MASTER.rec().get_raw("MAS:PT_LNAME"), first = MASTER.rec().get_raw("MAS:PT_FNAME");
  const std::string date = picture_text("@D3", today());
  ReportLayout layout;
  layout.page_length = kLedgerPageLength;
  // The values are captured by copy, because the header is built while the report prints and must
  // not depend on what the buffers hold by then.
  layout.header = [last, first, id, date](const Report&) { return header(last, first, id, date); };
  layout.footer = [](const Report&) { return Band().ff(); };
  Report report;
  // The report gets the target with a leading plus, added only when it isn't there yet.
  if (!report.open(target.front() == '+' ? target : "+" + target, std::move(layout))) return;
  Totals totals;
  bool ok = true;
  while (ok && !done) {
    ok = report.print(detail(ser, totals));
    // Breaking off leaves without totals and without touching ORIG_BAL.
    if (ok && printing_broken_off()) {
      report.close();
      return;
    }
    done = f.next() != 0 || ser.get_long("SER:ID_NO") != id;
  }
  // Charges less everything credited: charges 200.00, paid 120.00, ROA 30.00 and adjustments 10.00
  // leave 40.00.
  const int64_t balance = totals.charge - (totals.paid + totals.roa + totals.adjust);
  if (ok) ok = report.print(closing(totals, balance));
  // close() stands first so that it runs even after a failed print. ORIG_BAL is set only when all
  // lines and the close succeeded.
  if (report.close() && ok) ORIG_BAL = balance;
}

}  // namespace

void OUTPUT2() {
  OutputDeviceSpec spec;
  spec.name = "OUTPUT2";
  spec.window = output_device_window();
  spec.pause = {7, 13, "Press Enter to Print Ledger"};
  // Evaluated when the device code calls it, so SERVICE and MASTER must both hold the patient at
  // that time. print_ledger sees to this before it calls OUTPUT2.
  spec.disk_name = [] {
    return "BKLDGR\\" + patient_number_text(SERVICE.rec().get_long("SER:ID_NO")) +
           last_name_letters(MASTER.rec().get_raw("MAS:PT_LNAME")) + ".LGR";
  };
  run_output_device(runtime(), spec);
}

// ORIG_BAL is zeroed first and print_ledger sets it only after a complete printout, so a declined
// or broken-off ledger doesn't leave an earlier patient's balance there.
void PRNT_ORG() {
  ORIG_BAL = DEL_AMT = 0;
  print_ledger();
}

void PRNT_ORG1() {
  // print_ledger takes its patient from the SERVICE buffer, so the number is put there first. It
  // is still there afterwards, since the buffer is saved later than this line.
  SERVICE.rec().set_long("SER:ID_NO", INACT_ID);
  print_ledger();
}

}  // namespace zano::utilities
