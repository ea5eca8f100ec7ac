// The file declarations of the programs (file_tables.h), the labels checked
// against them while the program builds (labels.h), the registry of data
// files by name and the building of a new file from its declaration.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "common/file_decl.h"
#include "common/file_tables.h"
#include "common/labels.h"
#include "datafile/datafile.h"
#include "datafile/datafile_open.h"

namespace zano {

// Every declared data file; a folder that declares more files (the finance
// files) adds its own through register_file_declaration.
std::vector<const FileDecl*> data_file_declarations();
void register_file_declaration(const FileDecl& decl);
// The data file declared under a name ("MASTER" or "MASTER.DAT", any case),
// or nullptr.
const FileDecl* find_file_declaration(std::string_view name);

// ---- Building a file from its declaration ------------------------------------
// The engine's form of a declaration (field and key names without the prefix,
// key components by field number), for datafile_layout_from_declaration.
FileDeclaration engine_declaration(const FileDecl& decl);
// A control block for a new file, built by datafile_layout_from_declaration:
// header (signature, flags, counts, record length = record size + 5,
// first-record offset, labels, prefixes, memo length, creation time and date
// of now) and the field, key, component and picture descriptors. The path is
// `path` (the DOS name when empty). A declaration the engine refuses is a
// programming error and ends the process.
DataFileControl declaration_layout(const FileDecl& decl, std::string_view path = {});

// What is wrong with a declaration: a field outside the record, a GROUP that
// does not cover the fields after it, a DECIMAL whose length is not its
// packed size, a key component that names no field, a key length above the
// maximum, a duplicate label. Empty when sound.
std::vector<std::string> declaration_problems(const FileDecl& decl);

}  // namespace zano
