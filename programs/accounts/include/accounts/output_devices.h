// The output device windows of the accounts program (common/output_device.h):
// OUTPUT before a statement by claim type, DEVICE_1 to DEVICE_3 before the
// three collection letters. Each leaves the target in OUT_TARGET, built from
// the SERVICE buffer's patient number (and, for OUTPUT, the MASTER buffer's
// last name) as the caller left them.
#pragma once

namespace zano::tots {

void OUTPUT();
void DEVICE_1();
void DEVICE_2();
void DEVICE_3();

}  // namespace zano::tots
