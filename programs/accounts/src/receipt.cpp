// PRNT_RECPT: the attending physician's statement of one encounter.
#include <string_view>

#include "accounts/encounters.h"
#include "common/encounter_form.h"
#include "common/memory_files.h"
#include "runtime/report.h"
#include "runtime/values.h"

namespace zano::tots {
namespace {

std::string money_text(int64_t cents) {
  int64_t a = cents < 0 ? -cents : cents;
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  return (cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

// The statement's lines, numbered from 1 as the layout counts them.
class Lines {
 public:
  Band& line(int n) {
    while (number_ < n) end_line();
    return current_;
  }
  std::string finish() {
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

constexpr std::string_view kCodes[8] = {"SER:CPT_CODE_1", "SER:CPT_CODE_2", "SER:CPT_CODE_3",
                                        "SER:CPT_CODE_4", "SER:CPT_CODE_5", "SER:CPT_CODE_6",
                                        "SER:CPT_XTRA1",  "SER:CPT_XTRA2"};
constexpr std::string_view kMods[8] = {"SER:CPT_MOD1", "SER:CPT_MOD2", "SER:CPT_MOD3",
                                       "SER:CPT_MOD4", "SER:CPT_MOD5", "SER:CPT_MOD6",
                                       "SER:CPT_XTRAMOD1", "SER:CPT_XTRAMOD2"};
constexpr std::string_view kExps[8] = {"SER:EXP_1", "SER:EXP_2", "SER:EXP_3", "SER:EXP_4",
                                       "SER:EXP_5", "SER:EXP_6", "SER:EXP_XTRA1", "SER:EXP_XTRA2"};
constexpr std::string_view kCharges[8] = {"SER:CHARGE_1", "SER:CHARGE_2", "SER:CHARGE_3",
                                          "SER:CHARGE_4", "SER:CHARGE_5", "SER:CHARGE_6",
                                          "SER:CHG_XTRA1", "SER:CHG_XTRA2"};

}  // namespace

std::string physicians_statement(const RecordView& ser, const RecordView& mas,
                                 const RecordView& config, StandardDate today) {
  std::string out;
  // The title band.
  out += "\n\r";
  out += Band().at(8, "ATTENDING PHYSICIAN'S STATEMENT").bytes() + "\n\r";
  out += "\n\r";

  int64_t total = 0;
  for (std::string_view c : kCharges) total += ser.get_money(c);
  // The fee as stored with the encounter, not today's discount again.
  int64_t fee = ser.get_money("SER:HLD_CHG");
  int64_t prior = ser.get_money("SER:ENTR_PREVBAL");
  int64_t due = fee + prior;
  int64_t paid = ser.get_money("SER:AMT_PAID");
  int64_t adj = ser.get_money("SER:ADJ_OFF");
  int64_t current = due - (paid + adj);

  Lines l;
  l.line(1).at(2, "Enc No:").field(10, "@N6", std::to_string(ser.get_long("SER:ENC_NO")));
  l.line(1).at(17, "ID No:").field(24, "@N5", std::to_string(ser.get_long("SER:ID_NO")));
  l.line(1).at(30, "PDC").field(34, "@N3B", std::to_string(mas.get_long("MAS:PROF_DISC")));
  l.line(2).at(2, "Today's Date:").field(16, "@D4", std::to_string(today));
  l.line(5).at(2, patient_display_name(mas));
  l.line(6).at(2, mas.get_string("MAS:STREET_ADD"));
  l.line(7).at(2, mas.get_string("MAS:CITY")).at(18, mas.get_string("MAS:STATE")).at(22, mas.get_string("MAS:ZIP"));
  for (int i = 0; i < 4; ++i) {
    Band& b = l.line(10 + i);
    std::string n = std::to_string(i + 1);
    if (i == 0)
      b.at(2, "Diagnosis: 1)");
    else
      b.at(13, n + ")");
    b.at(16, ser.get_string("SER:DIAGNOSIS_" + n));
    if (i == 0) b.at(37, "Code:");
    b.at(43, ser.get_string("SER:DCODE_" + n));
  }
  l.line(16).at(3, "Date of");
  l.line(17).at(3, "Service  CPTcode Mod    Service       Charge");
  l.line(18).at(2, std::string(46, '-'));
  for (int i = 0; i < 8; ++i) {
    Band& b = l.line(19 + i);
    if (i == 0) b.field(3, "@P##/##/##P", std::to_string(ser.get_long("SER:DATE_SERV_1")));
    b.at(13, ser.get_string(kCodes[i])).at(20, ser.get_string(kMods[i])).at(24, ser.get_string(kExps[i]));
    b.field(41, "@N6.2B", money_text(ser.get_money(kCharges[i])));
  }
  l.line(27).at(2, std::string(46, '-'));
  const std::pair<std::string_view, int64_t> sums[] = {
      {"Total Fee:", total},  {"Discounted Fee:", fee}, {"Prior Balance:", prior},
      {"Amount Due:", due},   {"Payment:", paid},       {"Adjustments:", adj},
      {"Current Balance:", current},
  };
  for (size_t i = 0; i < 7; ++i) {
    auto [label, value] = sums[i];
    l.line(28 + int(i)).at(int(38 - label.size()), label).field(38, "@N(10.2)", money_text(value));
  }
  std::string user = config.get_string("USER_NAME");
  std::string tax_label = user.empty() ? std::string() : config.get_string("EIN_SSN") + ":";
  l.line(38).at(2, user).at(36, tax_label).at(41, config.get_string("TAX_ID"));
  for (int i = 1; i <= 3; ++i) {
    std::string n = std::to_string(i);
    l.line(38 + i).at(2, config.get_string("STMT_ADDR" + n)).at(36, config.get_string("STMT_ID" + n));
  }
  l.line(42).field(2, "@P(###)###-####P", std::to_string(config.get_scaled("TELEPHONE", 0)));
  out += l.finish();
  return out;
}

bool print_receipt(DataFile& service, DataFile& master, const RecordView& config) {
  // A lone carriage return starts the printer's line.
  {
    Report start;
    if (start.open("LPT1")) {
      start.print(Band().cr());
      start.close();
    }
  }
  RecordView ser(kServiceFile, service.data(), service.data_length());
  RecordView mas(kMasterFile, master.data(), master.data_length());
  master.clear();
  mas.set_long("MAS:ID_NO", ser.get_long("SER:ID_NO"));
  if (master.get_by_key(declared_key(kMasterFile, "MAS:ID_KEY")) != 0) master.clear();

  std::string bytes = physicians_statement(ser, mas, config, today());
  Report report;
  ReportLayout layout;
  layout.page_length = 55;
  layout.footer = [](const Report&) { return Band().ff(); };
  if (!report.open("LPT1", layout)) return false;
  bool ok = report.print(Band::of(bytes));
  return report.close() && ok;
}

}  // namespace zano::tots
