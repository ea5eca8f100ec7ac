// What the accounts program's screens share besides the screen shapes of
// programs/common (list_screen.h, record_form.h, menu_screen.h): its data
// files by name and small text helpers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/declarations.h"
#include "common/form_action.h"
#include "common/frame.h"
#include "common/list_screen.h"
#include "common/menu_screen.h"
#include "common/record.h"
#include "common/record_form.h"
#include "runtime/records.h"

namespace zano::tots {

// One data file of the current program (common/frame.h) by its base name:
// the global record buffer every procedure reads and writes through.
struct ProgramFile {
  std::string_view name;  // "MASTER"
  DeclaredFile& declared() const { return program().file(name); }
  DataFile& file() const { return declared().file(); }
  const FileDecl& decl() const { return declared().decl(); }
  RecordView rec() const { return declared().record(); }
};

// Blank-padded to the width, cut to it.
std::string fit(std::string_view s, size_t width);
// A value text formatted by a picture ("@D1", "@N10.2"); "" when malformed.
std::string picture_text(std::string_view picture, std::string_view value);
inline std::string picture_text(std::string_view picture, int64_t value) {
  return picture_text(picture, std::to_string(value));
}

}  // namespace zano::tots
