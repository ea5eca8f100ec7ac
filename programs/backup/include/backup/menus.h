// The back-up menus. ZANONUBK: the advice window FIRST_ADV, then the menu
// BEGIN whose items run MDATA.BAT ... CDATA.BAT. ZANOBAK: the menu START_UP
// whose items run the drive A and drive B programs. Both declare no data
// files and run on the program frame (common/frame.h).
#pragma once

namespace zano::backup {

// The advice window: true when closed with Enter (go on), false with Esc or
// Ctrl-Esc (abort).
bool FIRST_ADV();
void BEGIN();
void START_UP();

// The main procedures.
void ZANONUBK();
void ZANOBAK();

}  // namespace zano::backup
