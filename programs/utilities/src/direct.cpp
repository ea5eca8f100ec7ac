// The file manager comes in a later step; until then its menu item only
// gives the error beep.
#include "utilities/direct.h"

#include "runtime/runtime.h"

namespace zano::utilities {

void DIRECT() { runtime().beep(); }

}  // namespace zano::utilities
