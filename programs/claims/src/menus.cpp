// The menus of ZANOSUR.
#include "claims/zanosur.h"

namespace zano::claims {

void BASE_MENU() {}

}  // namespace zano::claims
