/*
 * Works out a patient's balance from the service rows, in cents, and formats the patient's name
 * for display.
 */
#include "common/patient.h"

#include "common/labels.h"

namespace zano {

// Charges and balance forward less payments: 50.00 + 100.00 - (30.00 + 0 + 20.00) gives 10000
// cents.
int64_t row_balance(const RecordView& ser) {
  return ser.get_money("SER:BAL_FWD") + ser.get_money("SER:HLD_CHG") -
         (ser.get_money("SER:AMT_PAID") + ser.get_money("SER:ROA") + ser.get_money("SER:ADJ_OFF"));
}

// Walks the rows in key order from the patient's id and stops at the first row of another. On an
// error the code is returned and cents stays 0. The file's buffer and position are changed.
int sum_patient_balance(DataFile& service, int32_t id, int64_t* cents) {
  *cents = 0;
  RecordView ser(kServiceFile, service.data(), service.data_length());
  service.clear(-1);
  ser.set_long("SER:ID_NO", id);
  int rc = service.position_at_value(key_number("SER:ID2_KEY"));
  if (rc != 0) return rc;
  int64_t total = 0;
  for (;;) {
    rc = service.next();
    if (rc == record_error::kNoRecord || rc == record_error::kNotFound) break;
    if (rc != 0) return rc;
    if (ser.get_long("SER:ID_NO") != id) break;
    total += row_balance(ser);
  }
  *cents = total;
  return 0;
}

std::string patient_name(const RecordView& mas, size_t width) {
  std::string last = mas.get_string("MAS:PT_LNAME"), first = mas.get_string("MAS:PT_FNAME");
  if (last.empty() && first.empty()) return {};  // no patient: the name shows blank
  std::string name = last + ", " + first + " ";
  std::string middle = mas.get_raw("MAS:PT_MNAME");
  if (!middle.empty()) name += middle[0];
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > width) name.resize(width);
  return name;
}

}  // namespace zano
