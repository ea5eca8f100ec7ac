// The restore program: lists the archives and restores the one chosen, or
// the newest of every group.
#include <string>
#include <vector>

#include "backup/console.h"

int main(int argc, char** argv) {
  return zano::backup::restore_main(std::vector<std::string>(argv + 1, argv + argc));
}
