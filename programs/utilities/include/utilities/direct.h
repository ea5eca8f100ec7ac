// DIRECT: the file manager of the utility program, item 7 of its main menu
// ("Manage DOS Files & Reports"): the files and folders of the data
// directory, viewed, printed, copied and deleted.
#pragma once

namespace zano::utilities {

void DIRECT();

}  // namespace zano::utilities
