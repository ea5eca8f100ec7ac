// Lookups over the declarations, the registry of data files and the layout of
// a new file.
#include "common/declarations.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace zano {

// key_number counts from 1. Zero, a number past the last key, or a key for which is_index() holds
// gives an empty string, so callers must test for that. The suffix is ".K" and two base-36 digits:
// key 1 ends in .K01, key 10 in .K0A and key 36 in .K10.
std::string FileDecl::key_file_name(size_t key_number) const {
  if (key_number == 0 || key_number > keys.size() || keys[key_number - 1].is_index()) return {};
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(base_name());
  s += ".K";
  s += kDigits[(key_number / 36) % 36];
  s += kDigits[key_number % 36];
  return s;
}

std::string FileDecl::memo_file_name() const {
  if (!has_memo()) return {};
  return std::string(base_name()) + ".MEM";
}

namespace {

// A function-local static is built on first use, so registration works even while other
// translation units are still initialising their globals.
std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}
// Holds pointers, not copies, starting with the built-in declarations. It takes no lock itself:
// callers hold registry_mutex() for as long as they use the reference.
std::vector<const FileDecl*>& registry() {
  static std::vector<const FileDecl*> r = {
      &kMasterFile,   &kServiceFile,    &kCodeFile,        &kDxCodeFile,      &kClaimTypeFile,
      &kCityFile,     &kZipCodeFile,    &kDoctorFile,      &kHcfaTypeFile,    &kProviderFile,
      &kDxCategoryFile, &kCptCategoryFile, &kPrinterCodeFile, &kInactiveFile, &kSpecialFile,
  };
  return r;
}

bool same_name_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // toupper is undefined for negative values, so each char goes through uint8_t first; a byte
  // above 127 would otherwise be negative where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
  return true;
}

}  // namespace

// Returns a copy taken under the lock, so a caller can walk it while another thread registers a
// file. The pointers still lead to the shared declarations.
std::vector<const FileDecl*> data_file_declarations() {
  std::lock_guard<std::mutex> lock(registry_mutex());
  return registry();
}

// Only the address is kept, so decl must outlive all later lookups. Registering the same object
// twice adds it once, but two objects with equal names both go in, and find_file_declaration then
// returns the earlier one.
void register_file_declaration(const FileDecl& decl) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  auto& r = registry();
  if (std::find(r.begin(), r.end(), &decl) == r.end()) r.push_back(&decl);
}

// Matches the full name or the base name without regard to case, in registration order, and gives
// nullptr when neither fits.
const FileDecl* find_file_declaration(std::string_view name) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  for (const FileDecl* d : registry())
    if (same_name_nocase(d->name, name) || same_name_nocase(d->base_name(), name)) return d;
  return nullptr;
}

FileDeclaration engine_declaration(const FileDecl& decl) {
  FileDeclaration d;
  d.path = std::string(decl.name);
  d.flags = decl.flags;
  d.record_label = std::string(decl.record_label);
  d.memo_label = std::string(decl.memo_label);
  d.file_prefix = d.record_prefix = std::string(decl.prefix);
  d.memo_length = decl.memo_length;
  d.record_size = decl.record_size;
  // The engine joins prefix, colon and name into the label.
  auto bare = [&](std::string_view label) {
    // The size test comes first so that reading the character after the prefix stays in range.
    // With prefix SER, "SER:ENC_NO" becomes "ENC_NO"; a label that does not start with prefix and
    // colon passes unchanged.
    if (!decl.prefix.empty() && label.size() > decl.prefix.size() &&
        label.substr(0, decl.prefix.size()) == decl.prefix && label[decl.prefix.size()] == ':')
      label.remove_prefix(decl.prefix.size() + 1);
    return std::string(label);
  };
  for (const FieldDecl& f : decl.fields) {
    FieldDeclaration fd;
    fd.name = bare(f.label);
    fd.type = uint8_t(f.type);
    fd.offset = f.offset;
    fd.length = f.length;
    if (f.type == FieldType::DECIMAL) {
      fd.digits = f.digits;
      fd.decimals = f.decimals;
    }
    if (f.type == FieldType::PICTURE) fd.picture = std::string(f.picture);
    d.fields.push_back(std::move(fd));
  }
  for (const KeyDecl& k : decl.keys) {
    KeyDeclaration kd;
    kd.name = bare(k.label);
    kd.flags = k.flags;
    // Components are looked up by their full label, not the bare one, and become field numbers.
    // Their order is the order of the key's parts and must be kept.
    for (size_t c = 0; c < k.component_count(); ++c)
      kd.fields.push_back(uint16_t(decl.field_number(k.components[c])));
    d.keys.push_back(std::move(kd));
  }
  return d;
}

// A non-empty path replaces the declared name as the file's location. A declaration the engine
// rejects ends the program, so callers never receive a failed layout.
DataFileControl declaration_layout(const FileDecl& decl, std::string_view path) {
  FileDeclaration d = engine_declaration(decl);
  if (!path.empty()) d.path = std::string(path);
  DataFileControl ctl;
  if (datafile_layout_from_declaration(d, ctl) != 0) {
    // The declarations are constant tables checked by the tests.
    std::fprintf(stderr, "declaration of %.*s makes no sound file\n", int(decl.name.size()), decl.name.data());
    std::abort();
  }
  return ctl;
}

// Goes through the whole declaration and collects every finding instead of stopping at the first;
// an empty result means none of these checks failed.
std::vector<std::string> declaration_problems(const FileDecl& decl) {
  std::vector<std::string> out;
  auto say = [&](std::string_view what, std::string_view label) {
    out.push_back(std::string(decl.name) + ": " + std::string(label) + ": " + std::string(what));
  };
  std::set<std::string_view> labels;
  for (size_t i = 0; i < decl.fields.size(); ++i) {
    const FieldDecl& f = decl.fields[i];
    if (!labels.insert(f.label).second) say("label declared twice", f.label);
    if (f.label.size() > 16) say("label longer than 16", f.label);
    if (!decl.prefix.empty() &&
        (f.label.size() < decl.prefix.size() + 1 || f.label.substr(0, decl.prefix.size()) != decl.prefix ||
         f.label[decl.prefix.size()] != ':'))
      say("label without the file prefix", f.label);
    if (f.length == 0 || f.end() > decl.record_size) say("outside the record", f.label);
    switch (f.type) {
      case FieldType::LONG:
        if (f.length != 4) say("LONG not 4 bytes", f.label);
        break;
      case FieldType::BYTE:
        if (f.length != 1) say("BYTE not 1 byte", f.label);
        break;
      case FieldType::SHORT:
        if (f.length != 2) say("SHORT not 2 bytes", f.label);
        break;
      case FieldType::REAL:
        if (f.length != 8) say("REAL not 8 bytes", f.label);
        break;
      case FieldType::DECIMAL:
        if (f.length != packed_decimal_size(f.digits, f.decimals)) say("DECIMAL length not its packed size", f.label);
        break;
      // A group at offset 10 with length 6, followed by fields at 10 (length 2) and 12 (length 4),
      // moves pos from 10 to 12 to 16, its end. A gap stops the walk early and a field running
      // past the end overshoots; both leave pos different from the end.
      case FieldType::GROUP: {
        // The fields after it must fill it exactly.
        uint16_t pos = f.offset;
        size_t j = i + 1;
        while (j < decl.fields.size() && pos < f.end()) {
          if (decl.fields[j].offset != pos) break;
          pos = decl.fields[j].end();
          ++j;
        }
        if (pos != f.end()) say("GROUP not filled by the fields after it", f.label);
        break;
      }
      default:
        break;
    }
  }
  std::set<std::string_view> keys;
  for (const KeyDecl& k : decl.keys) {
    // Keys and fields share one set of labels, so a key is reported when it repeats another key or
    // a field.
    if (!keys.insert(k.label).second || labels.count(k.label)) say("label declared twice", k.label);
    if (k.component_count() == 0) say("key without components", k.label);
    size_t length = 0;
    for (size_t c = 0; c < k.component_count(); ++c) {
      const FieldDecl* f = decl.field(k.components[c]);
      // An unknown component is reported and adds nothing to the length, so the check for the
      // maximum counts only the fields found.
      if (!f) {
        say("component names no field", k.components[c]);
        continue;
      }
      length += f->length;
    }
    if (length > kMaxKeyLength) say("key longer than the maximum", k.label);
  }
  return out;
}

}  // namespace zano
