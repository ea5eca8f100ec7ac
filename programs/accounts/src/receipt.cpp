// PRNT_RECPT: the attending physician's statement of one encounter.
#include <string_view>

#include "accounts/encounters.h"
#include "common/encounter_form.h"
#include "common/memory_files.h"
#include "common/texts.h"
#include "runtime/report.h"
#include "runtime/values.h"

namespace zano::tots {
namespace {

// The statement's lines, numbered from 1 as the layout counts them.
class Lines {
 public:
  Band& line(int n) {
    while (number_ < n) end_line();
    return current_;
  }
  std::string finish() {
    // The last line is still held in current_ and would be lost without this. Each call ends one
    // more line, so finish is called once.
    end_line();
    return out_;
  }

 private:
  void end_line() {
    if (number_ > 0) {
      std::string text = current_.bytes();
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out_ += text + "\n\r";
    }
    current_ = Band();
    ++number_;
  }
  std::string out_;
  Band current_;
  int number_ = 0;
};


}  // namespace

std::string physicians_statement(const RecordView& ser, const RecordView& mas,
                                 const RecordView& config, StandardDate today) {
  std::string out;
  // The title band.
  out += "\n\r";
  out += Band().at(8, "ATTENDING PHYSICIAN'S STATEMENT").bytes() + "\n\r";
  out += "\n\r";

  int64_t total = 0;
  // The charges as entered on the service lines, before any discount; printed as "Total Fee:" but
  // not used in the balance.
  for (const ServiceLine& line : kServiceLine) total += ser.get_money(line.charge);
  // The fee as stored with the encounter, not today's discount again.
  int64_t fee = ser.get_money("SER:HLD_CHG");
  int64_t prior = ser.get_money("SER:ENTR_PREVBAL");
  int64_t due = fee + prior;
  int64_t paid = ser.get_money("SER:AMT_PAID");
  int64_t adj = ser.get_money("SER:ADJ_OFF");
  // With a fee of 80 and a prior balance of 20, due is 100; a payment of 50 and an adjustment of
  // 10 leave 40.
  int64_t current = due - (paid + adj);

  Lines l;
  l.line(1).at(2, "Enc No:").field(10, "@N6", std::to_string(ser.get_long("SER:ENC_NO")));
  l.line(1).at(17, "ID No:").field(24, "@N5", std::to_string(ser.get_long("SER:ID_NO")));
  l.line(1).at(30, "PDC").field(34, "@N3B", std::to_string(mas.get_long("MAS:PROF_DISC")));
  l.line(2).at(2, "Today's Date:").field(16, "@D4", std::to_string(today));
  l.line(5).at(2, patient_name(mas));
  l.line(6).at(2, mas.get_string("MAS:STREET_ADD"));
  l.line(7).at(2, mas.get_string("MAS:CITY")).at(18, mas.get_string("MAS:STATE")).at(22, mas.get_string("MAS:ZIP"));
  for (int i = 0; i < 4; ++i) {
    Band& b = l.line(10 + i);
    std::string n = std::to_string(i + 1);
    if (i == 0)
      b.at(2, "Diagnosis: 1)");
    else
      b.at(13, n + ")");
    b.at(16, ser.get_string(kServiceDiagnosis[i].diagnosis));
    if (i == 0) b.at(37, "Code:");
    b.at(43, ser.get_string(kServiceDiagnosis[i].code));
  }
  l.line(16).at(3, "Date of");
  l.line(17).at(3, "Service  CPTcode Mod    Service       Charge");
  l.line(18).at(2, std::string(46, '-'));
  for (int i = 0; i < 8; ++i) {
    Band& b = l.line(19 + i);
    // The date belongs to the encounter's first row; the other seven rows leave the column empty.
    if (i == 0) b.field(3, "@P##/##/##P", std::to_string(ser.get_long("SER:DATE_SERV_1")));
    const ServiceLine& line = kServiceLine[i];
    b.at(13, ser.get_string(line.code)).at(20, ser.get_string(line.modifier)).at(24, ser.get_string(line.explanation));
    b.field(41, "@N6.2B", money_text(ser.get_money(line.charge)));
  }
  l.line(27).at(2, std::string(46, '-'));
  const std::pair<std::string_view, int64_t> sums[] = {
      {"Total Fee:", total},  {"Discounted Fee:", fee}, {"Prior Balance:", prior},
      {"Amount Due:", due},   {"Payment:", paid},       {"Adjustments:", adj},
      {"Current Balance:", current},
  };
  for (size_t i = 0; i < 7; ++i) {
    auto [label, value] = sums[i];
    // Subtracting the label's length lines the labels up on the right, against the amounts:
    // "Payment:" has 8 characters and starts at column 30, "Current Balance:" has 16 and starts at
    // 22.
    l.line(28 + int(i)).at(int(38 - label.size()), label).field(38, "@N(10.2)", money_text(value));
  }
  std::string user = config.get_string("USER_NAME");
  // Without a user name the label is left out whole, so that no lone colon is printed.
  std::string tax_label = user.empty() ? std::string() : config.get_string("EIN_SSN") + ":";
  l.line(38).at(2, user).at(36, tax_label).at(41, config.get_string("TAX_ID"));
  const TextLabel addresses[] = {"STMT_ADDR1", "STMT_ADDR2", "STMT_ADDR3"};
  const TextLabel ids[] = {"STMT_ID1", "STMT_ID2", "STMT_ID3"};
  for (int i = 0; i < 3; ++i)
    l.line(39 + i).at(2, config.get_string(addresses[i])).at(36, config.get_string(ids[i]));
  l.line(42).field(2, "@P(###)###-####P", std::to_string(config.get_scaled("TELEPHONE", 0)));
  out += l.finish();
  return out;
}

// The service buffer must already hold the encounter to print; the patient is looked up from its
// SER:ID_NO.
bool print_receipt(DataFile& service, DataFile& master, const RecordView& config) {
  // A lone carriage return starts the printer's line.
  {
    // The inner scope ends this report before the statement opens the same printer. A failure here
    // is passed over, since the second open decides the result.
    Report start;
    if (start.open("LPT1")) {
      start.print(Band().cr());
      start.close();
    }
  }
  // Both views lie over the files' own buffers, so the key set through mas is what the lookup
  // uses, and the record it reads shows through mas.
  RecordView ser(kServiceFile, service.data(), service.data_length());
  RecordView mas(kMasterFile, master.data(), master.data_length());
  master.clear();
  mas.set_long("MAS:ID_NO", ser.get_long("SER:ID_NO"));
  // With no such patient the buffer is emptied again and the statement still prints, without the
  // patient's name and address.
  if (master.get_by_key(key_number("MAS:ID_KEY")) != 0) master.clear();

  std::string bytes = physicians_statement(ser, mas, config, today());
  Report report;
  ReportLayout layout;
  layout.page_length = 55;
  layout.footer = [](const Report&) { return Band().ff(); };
  if (!report.open("LPT1", layout)) return false;
  bool ok = report.print(Band::of(bytes));
  // close stands first so that the report is closed even when printing failed.
  return report.close() && ok;
}

}  // namespace zano::tots
