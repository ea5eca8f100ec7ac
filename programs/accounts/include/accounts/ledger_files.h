// The statement and letter files of the data directory's LEDGER folder and
// the two programs the ledger menu runs on them by name:
//  - LGRGRP.EXE (lgrgrp) prints every .STM and .CLT file there to the
//    printer, in name order, each file as one print job;
//  - DELSTAT.EXE (delstat) asks once, then deletes those files and nothing
//    else.
// Only regular files count (a link or a folder is left alone); the
// extension is compared in any letter case. Each program shows what it did,
// the files that failed with the reason, and waits for a key.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/report_files.h"

namespace zano::tots {

// The host path of the LEDGER folder of the data directory ("" when it is
// missing), and the names of the statement and letter files in it, sorted.
std::string ledger_folder();
std::vector<std::string> ledger_report_files(const std::string& folder);

using LedgerFileResult = FileResult;  // done: printed or deleted

// Prints each file as one job (runtime/printer.h); a job the printer refuses
// is kept in the spool folder and counts as failed. `progress` is called
// before each file.
LedgerFileResult print_ledger_files(const std::string& folder, const std::vector<std::string>& names,
                                    const std::function<void(const std::string&)>& progress = {});
LedgerFileResult delete_ledger_files(const std::string& folder, const std::vector<std::string>& names);

// The programs' screens on the current run time; 0 when nothing failed.
int LGRGRP();
int DELSTAT();

}  // namespace zano::tots
