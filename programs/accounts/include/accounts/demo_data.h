// Demo data of the accounts program: a data directory with a few doctors,
// account and claim types, cities, zip codes, procedure codes with charges,
// diagnosis codes and patients, written through the record services, so that
// every pick list of the program has entries. The end-to-end tests seed their
// scratch directories with it too.
#pragma once
#include <string>

namespace zano::tots {

// Creates the directory when missing and fills the files that are missing
// there (an existing file is left as it is). 0, or the run-time error code
// of the first step that failed, with *what naming it.
int create_demo_data(const std::string& dir, std::string* what = nullptr);

}  // namespace zano::tots
