// The accounts program's instances of the output device window.
#include "accounts/output_devices.h"

#include "accounts/zanotots.h"
#include "common/output_device.h"

namespace zano::tots {
namespace {
int64_t service_patient() { return SERVICE.rec().get_long("SER:ID_NO"); }
void letter_window(int letter) { run_output_device(runtime(), device_spec(letter, service_patient)); }
}  // namespace

void OUTPUT() {
  run_output_device(runtime(), output_spec(service_patient, [] { return MASTER.rec().get_raw("MAS:PT_LNAME"); }));
}
void DEVICE_1() { letter_window(1); }
void DEVICE_2() { letter_window(2); }
void DEVICE_3() { letter_window(3); }

}  // namespace zano::tots
