// zanoconv: converts a data file to the layout of another data file.
#include <string>
#include <vector>

#include "convert/convert_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zano::convert_tool_main(args);
}
