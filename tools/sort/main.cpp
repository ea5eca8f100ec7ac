// COMPACT: combines, compacts and sorts data files.
#include <string>
#include <vector>

#include "sort/sort_screen.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zano::sort_tool_main(args);
}
