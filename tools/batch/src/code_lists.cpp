/*
 * Builds printable code lists out of data files. A fixed table names each list's file, title and
 * columns, and ties a column to its field by label. write_code_list opens the file, adds the
 * heading to the caller's string, then walks the file's first key, turning each record into one
 * row through field_text and pad, and closes with a count and a form feed. Field types and offsets
 * come from the file's own descriptors, so the rows follow the layout the file declares.
 */
#include "batch/code_lists.h"

#include <cstdio>

#include "datafile/dates.h"
#include "datafile/field_types.h"
#include "datafile/packed_decimal.h"
#include "runtime/paths.h"
#include "runtime/records.h"

namespace zano::batch {

// Built on the first call and kept for the life of the program, so the pointers find_code_list
// hands out stay valid. A column's label must equal the descriptor's label exactly, or its cells
// show "?".
const std::vector<CodeList>& code_lists() {
  static const std::vector<CodeList> lists = {
      {"cpt", "CODEFILE.DAT", "CPT CODES AND CHARGES",
       {{"COD:CLASS", "Category", 10}, {"COD:PROCODE", "Code", 5}, {"COD:MODIFIER", "Md", 2},
        {"COD:DESCRIBE", "Description", 15}, {"COD:CHARGE", "Charge", 8}}},
      {"dx", "DXCODE.DAT", "DIAGNOSIS CODES",
       {{"DXC:CATEGORY", "Categ.", 6}, {"DXC:DIAGNOSIS", "Diagnosis", 20}, {"DXC:DXCODE", "Code", 6}}},
      {"types", "CLMTYPE.DAT", "CLAIM AND ACCOUNT TYPES",
       {{"CLM:ORDER", "Order", 5}, {"CLM:CLM_TYPE", "Type", 5}}},
      {"doctors", "DOCTOR.DAT", "DOCTORS", {{"DOC:ORDER", "Order", 5}, {"DOC:DOCTOR", "Doctor", 6}}},
      {"cities", "CITY.DAT", "CITIES", {{"CIT:ORDER", "Order", 5}, {"CIT:CITY", "City", 15}}},
      {"zips", "ZIPCODE.DAT", "ZIP CODES", {{"ZIP:ORDER", "Order", 5}, {"ZIP:ZIPCODE", "Zip code", 10}}},
      {"providers", "PROVIDER.DAT", "INSURANCE PROVIDER NUMBERS",
       {{"PRO:ORDER", "Order", 5}, {"PRO:PLAN_NAME", "Plan", 10}, {"PRO:PROV_NO", "Provider no.", 12},
        {"PRO:INDVSGRP", "I/G", 3}}},
  };
  return lists;
}

const CodeList* find_code_list(std::string_view kind) {
  for (const auto& l : code_lists())
    if (kind == l.kind) return &l;
  return nullptr;
}

namespace {

// Gives exactly width characters: shorter text is filled with blanks, on the left when right is
// set, and longer text is cut at its end.
std::string pad(std::string s, int width, bool right = false) {
  if (int(s.size()) >= width) return s.substr(0, size_t(width));
  std::string fill(size_t(width) - s.size(), ' ');
  return right ? fill + s : s + fill;
}

// The text of one field of the current record, or "?" when the file lacks it.
std::string field_text(const DataFile& f, const char* label, bool* right) {
  const DataFileControl& ctl = f.control();
  for (const auto& fd : ctl.fields) {
    if (fixed_text_str(fd.label) != label) continue;
    const uint8_t* p = f.data() + fd.offset;
    switch (FieldType(fd.field_type())) {
      case FieldType::BYTE:
        *right = true;
        return std::to_string(unsigned(*p));
      case FieldType::DECIMAL: {
        *right = true;
        int64_t units = 0;
        if (decimal_to_scaled(p, fd.digits, fd.decimals, fd.decimals, &units) != DecimalStatus::kOk)
          return "?";
        // The sign is set aside so that added zeros go between it and the digits. With two
        // decimals, 5 units go from "5" to "005" to "0.05", and -1250 units give "-12.50".
        std::string digits = std::to_string(units < 0 ? -units : units);
        if (fd.decimals > 0) {
          while (digits.size() <= fd.decimals) digits = "0" + digits;
          digits.insert(digits.size() - fd.decimals, ".");
        }
        return (units < 0 ? "-" : "") + digits;
      }
      default: {
        std::string s(reinterpret_cast<const char*>(p), fd.length);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
        return s;
      }
    }
  }
  return "?";
}

}  // namespace

// Appends to *out without emptying it. When reading fails partway (4), the heading and the rows so
// far are still in it.
int write_code_list(const CodeList& list, const std::string& dir, std::string* out, std::string* problem) {
  DataFile f;
  int rc = f.open(host_path_in(dir, list.file));
  if (rc != 0) {
    *problem = std::string(list.file) + ": " + f.error_text();
    return rc == record_error::kFileNotFound ? 2 : 4;
  }
  std::string heads, rules;
  for (const auto& c : list.columns) {
    heads += pad(c.heading, c.width) + "  ";
    rules += std::string(size_t(c.width), '-') + "  ";
  }
  while (!heads.empty() && heads.back() == ' ') heads.pop_back();
  while (!rules.empty() && rules.back() == ' ') rules.pop_back();
  char date[sizeof "65535/65535/65535"];  // room for any three parts
  uint16_t month = 0, day = 0, year = 0;
  date_to_parts(date_today(), month, day, year);
  std::snprintf(date, sizeof date, "%02u/%02u/%04u", unsigned(month), unsigned(day), unsigned(year));
  *out += pad(list.title, 60) + date + "\r\n\r\n" + heads + "\r\n" + rules + "\r\n";
  int count = 0;
  if (f.position_first(1) == 0) {
    while (f.next() == 0) {
      std::string row;
      for (const auto& c : list.columns) {
        bool right = false;
        std::string t = field_text(f, c.label, &right);
        row += pad(t, c.width, right) + "  ";
      }
      while (!row.empty() && row.back() == ' ') row.pop_back();
      *out += row + "\r\n";
      ++count;
    }
  }
  // Running out of records, or finding none, passes, so a list may close with "0 entries"; any
  // other code fails it.
  if (f.error_code() != 0 && f.error_code() != record_error::kNoRecord &&
      f.error_code() != record_error::kNotFound) {
    *problem = std::string(list.file) + ": " + f.error_text();
    return 4;
  }
  *out += "\r\n" + std::to_string(count) + (count == 1 ? " entry" : " entries") + "\r\n\f";
  return 0;
}

}  // namespace zano::batch
