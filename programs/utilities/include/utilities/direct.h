// DIRECT: the file manager of the utility program, item 7 of its main menu
// ("Manage DOS Files & Reports"): the files and folders of a directory
// (at first the data directory), viewed, printed, sorted, made, removed and
// changed by DOS command lines (docs/file-manager.md).
#pragma once

namespace zano::utilities {

void DIRECT();

}  // namespace zano::utilities
