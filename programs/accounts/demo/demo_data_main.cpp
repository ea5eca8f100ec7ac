// zanotots-demo-data DIR: creates the accounts program's demo data directory
// when it is missing (files already there are kept).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "accounts/demo_data.h"

namespace {

constexpr const char* kUsage =
    "usage: zanotots-demo-data DIR\n"
    "Creates the accounts program's demo data in DIR (made when missing; its\n"
    "parent directory must exist). Files already there are kept.\n";

// stat follows symbolic links, so a link to a directory counts. Any stat failure, such as a
// missing path or a denied search, gives false.
bool is_dir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // An option is never taken for a directory name.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == 0) {
    if (argc == 2 && argv[1][0] == '-') std::fprintf(stderr, "zanotots-demo-data: unknown option %s\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Trailing slashes go first, or "a/b/" would yield "a/b" itself as the parent instead of "a".
  // The size test keeps a lone "/" from becoming empty.
  std::string dir = argv[1];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  size_t slash = dir.find_last_of('/');
  // "demo" gives ".", "/demo" gives "/", and "a/b" gives "a".
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  // The parent matters only when DIR is not already a directory. Exit status 3 keeps this case
  // apart from bad usage (2) and failed creation (1).
  if (!is_dir(dir) && !is_dir(parent)) {
    std::fprintf(stderr, "zanotots-demo-data: %s: the directory %s does not exist\n", argv[1], parent.c_str());
    return 3;
  }
  std::string what;
  int rc = zano::tots::create_demo_data(dir, &what);
  if (rc != 0) {
    std::fprintf(stderr, "zanotots-demo-data: %s\n", what.c_str());
    return 1;
  }
  return 0;
}
