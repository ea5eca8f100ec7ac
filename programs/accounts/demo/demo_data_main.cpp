// zanotots-demo-data DIR: creates the accounts program's demo data directory
// when it is missing (files already there are kept).
#include <cstdio>
#include <string>

#include "accounts/demo_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zanotots-demo-data DIR\n");
    return 2;
  }
  std::string what;
  int rc = zano::tots::create_demo_data(argv[1], &what);
  if (rc != 0) {
    std::fprintf(stderr, "zanotots-demo-data: %s\n", what.c_str());
    return 1;
  }
  return 0;
}
