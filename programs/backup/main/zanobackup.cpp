// The back-up program: run as MDATA.BAT ... CODBAK_B.EXE its name chooses
// the group and the target; run as zanobackup it takes them as arguments.
#include <string>
#include <vector>

#include "backup/console.h"

int main(int argc, char** argv) {
  return zano::backup::backup_main(argc > 0 ? argv[0] : "", std::vector<std::string>(argv + 1, argv + argc));
}
