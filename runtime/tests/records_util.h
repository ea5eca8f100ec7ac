// A small data file for the record-service tests: a 20-byte name, a unique
// LONG number and a 6-byte type, with three keys like the patient file's (a
// name key with duplicates, the unique number, type + name), optionally a memo.
#pragma once
#include <cstdint>
#include <string>

#include "datafile/datafile.h"
#include "runtime/records.h"

namespace zano::testing {

inline constexpr int kNameKey = 1;
inline constexpr int kNumberKey = 2;
inline constexpr int kTypeKey = 3;

DataFileControl people_layout(const std::string& path, bool memo = false);
void set_person(DataFile& f, const std::string& name, int32_t number, const std::string& type);
std::string person_name(const DataFile& f);
int32_t person_number(const DataFile& f);
std::string person_type(const DataFile& f);
void set_memo(DataFile& f, const std::string& text);
std::string memo_text(DataFile& f);

}  // namespace zano::testing
