// The PC keyboard's scan codes of the keys, as the key reader reports them:
// F1 59 to F10 68, F11 133, F12 134, Shift-F1 84 to Shift-F10 93, Esc 1,
// Enter 28, the letters, digits and punctuation of a US keyboard by their
// key, the cursor and editing keys by theirs. A key without a PC scan code
// gives 0; no key but F1 to F10 gives a code from 59 to 68.
#pragma once

namespace zano::batch {

// `code` is a key code of runtime/keys.h.
int pc_scan_code(int code);

}  // namespace zano::batch
