// The two programs that the insurance menu runs by name on the claim files
// that PRNT_INSFRM leaves in the INSFRM folder of the data directory:
//  - GRPRNT.EXE (grprnt) prints every claim file (.INS) directly in INSFRM,
//    not those in its dated folders, each as one print job, in name order; a
//    file that fails is named with the reason and the rest go on;
//  - MOVINS.EXE (movins) stores them back: each moves by rename into the
//    folder INSFRM\YYYYMMDD of today's date (made when missing), never over
//    a file of the same name there: such a file stays in INSFRM and is
//    named. So a claim is never printed twice by mistake and none is lost.
// Each shows what it did and waits for a key.
#pragma once
#include <string>
#include <vector>

#include "common/report_files.h"
#include "datafile/dates.h"

namespace zano::claims {

std::string insfrm_folder();
std::vector<std::string> claim_files(const std::string& folder);
// The dated folder's name: "20260315".
std::string store_folder_name(StandardDate day);
FileResult print_claim_files(const std::string& folder, const std::vector<std::string>& names,
                             const std::function<void(const std::string&)>& progress = {});
FileResult store_claim_files(const std::string& folder, const std::vector<std::string>& names, StandardDate day);

// The programs' screens on the current run time; 0 when nothing failed.
int GRPRNT();
int MOVINS();

}  // namespace zano::claims
