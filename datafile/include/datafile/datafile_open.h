// Opening, closing and creating data files: the valid-name rule, the open
// sequence and its statuses, a layout from a file declaration, creating a
// file with its memo and key files, and the opening of a conversion input
// with its texts. Nothing here talks to a user: whatever needs one goes
// through the caller's OpenPrompt, and without one the answer is "no".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/key_file.h"

namespace zano {

// Texts with which the open statuses of a conversion input are reported.
namespace open_text {
inline constexpr std::string_view kInsufficientMemory = "Insufficient memory";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kCannotOpen = "File cannot be opened";  // status 18
inline constexpr std::string_view kOldFormat = "Old file format - use Converter";
inline constexpr std::string_view kWasLocked = "File was locked - is now unlocked";
inline constexpr std::string_view kInvalidOwnerId = "Invalid owner ID";
inline constexpr std::string_view kMemoNotFound = "Memo file not found";
inline constexpr std::string_view kCreateMemo = "Press Ctrl-Enter to Create Memo File";
inline constexpr std::string_view kInvalidMemo = "Invalid Memo file";
inline constexpr std::string_view kLogFound = "Log file found - Rollback needed";
inline constexpr std::string_view kInvalidFile = "Invalid Datafex File";
inline constexpr std::string_view kRecordsDamaged = "Data file damaged - rebuild keys";  // status 19
inline constexpr std::string_view kCompressed = "File is compressed";
inline constexpr std::string_view kOwnerIdRequired = "Owner ID required for ";
inline constexpr std::string_view kOwnerIdLabel = "Owner ID:";
}  // namespace open_text

// What opening and creating may ask of a user, supplied by the caller (the
// screens live above this library). The defaults are "no user": nothing is
// shown and every question is answered no.
class OpenPrompt {
 public:
  virtual ~OpenPrompt() = default;
  // Shows a message about the file being opened.
  virtual void show(std::string_view text) {}
  // Asks for an owner ID: `prompt` ("Owner ID required for " and the file's
  // name) above an entry field labelled `label`. Empty when nobody answers.
  virtual std::optional<std::string> ask_owner_id(std::string_view prompt, std::string_view label) {
    return std::nullopt;
  }
  // Shows `text` and waits for a key; true when it is Ctrl-Enter.
  virtual bool ask_ctrl_enter(std::string_view text) { return false; }
};

// The path names a file this system may use: upper-cased, it may begin with
// a drive letter and a colon; it is split at "\" and "/"; its last part is a
// DOS name (1 to 8 characters, optionally a point and at most 3 more,
// trailing blanks allowed; letters, digits and @ ` ! # $ % & ' ( ) - _ { })
// and not "." or "..". Parts in front of it are checked the same way ("."
// and ".." allowed) when the path is relative, as the system builds those
// (INSFRM\...); the directory in front of an absolute path is the host's and
// is not checked.
bool datafile_name_valid(std::string_view path);

// Opens the data file at ctl.path (found without regard to letter case) with
// ctl.owner_id and ctl.open_mode, in this order: the name (6); a ".LOG" file
// beside it (17; a directory of that name does not count); the data file (2
// when it does not exist, 18 when it exists but cannot be opened); the layout
// (1, 4, 11, 12, 13, 14); with MEMO the memo file (15, 16, 1); the key page
// buffer (1); unless the file is compressed or opened as a conversion input,
// unless compressed, the records (19, datafile_records_sound); unless the
// file is compressed or opened as a conversion input, the key files (3
// cannot be opened; 5 header or root unreadable or failing its checks, or the
// key file missing, so that the caller rebuilds it; 1).
// Status, also left in ctl.status; 0: open. Any failure closes every file
// this open had opened and empties the lists (the header read stays, so that
// a locked file can be unlocked); no descriptor is left open.
OpenStatus datafile_open(DataFileControl& ctl, bool conversion_input = false);
// Steps up to the key page buffer: the same without the records check and
// the key files (what a rebuild opens, as it repairs both).
OpenStatus datafile_open_without_keys(DataFileControl& ctl);
// The header's records agree with the data file at `h` (not compressed): the
// record count is exactly the whole records the file's length holds (a
// shorter file lost records; a longer one holds records the count leaves
// out), the deleted count is at most the record count, the live bounds lie
// within the count in order, both 0 exactly when every record is deleted,
// and name live records, and the head of the deleted chain is 0 or a deleted
// record. A disagreement is damage that a rebuild repairs by recounting from
// the status bytes. The file position is left at the first record.
bool datafile_records_sound(FileHandle h, const DataFileHeader& header);
// Closes the key files (unless `leave_keys` or the file is compressed), the
// data file and the memo file, frees lists and buffers and clears the owner
// ID. Status 0.
OpenStatus datafile_close(DataFileControl& ctl, bool leave_keys = false);

// Builds the key files of an open file anew (the key files closed first) and
// opens them. 0; otherwise the status of the failed build (left in
// ctl.status) or of the open, with the data and memo files closed, the
// lists emptied and no partial key file left under a key's name.
OpenStatus datafile_rebuild_keys(DataFileControl& ctl, const KeyBuildSettings& settings = {});

// ---- Declarations and creating ------------------------------------------------

// One field of a compiled file declaration.
struct FieldDeclaration {
  std::string name;  // without the prefix: "PT_LNAME"
  uint8_t type = 0;  // FieldType
  uint16_t offset = 0;
  uint16_t length = 0;  // of one element
  uint8_t digits = 0;
  uint8_t decimals = 0;
  uint16_t array_number = 0;  // 0, or from 1
  std::string picture;        // non-empty for a picture-formatted field
};

struct KeyDeclaration {
  std::string name;  // "ID_KEY"
  uint8_t flags = 0;  // KeyFlags
  std::vector<uint16_t> fields;  // field numbers (from 1), in component order
};

struct ArrayDeclaration {
  uint16_t head_word1 = 0;
  uint16_t head_word3 = 0;
  std::vector<ArrayDimension> dimensions;
};

// A compiled file declaration: what a program or tool carries to create a file.
struct FileDeclaration {
  std::string path;  // "MASTER.DAT"
  uint16_t flags = DataFileFlags::kSystemFile;
  std::string record_label;
  std::string memo_label;
  std::string file_prefix;  // "MAS"
  std::string record_prefix;
  uint16_t memo_length = 0;
  uint16_t record_size = 0;  // data bytes of a record, the prefix not counted
  std::vector<FieldDeclaration> fields;
  std::vector<KeyDeclaration> keys;
  std::vector<ArrayDeclaration> arrays;
  std::string owner_id;  // for OWNER files; empty: asked through the prompt
};

// Fills `ctl` (closed) for a file to be created: path, header (signature,
// flags, counts, record length = record size + 5, first-record offset, labels,
// memo length, zero counts and chain, created now) and every descriptor
// list; field labels are the file prefix, a colon and the name; each
// picture-formatted field gets the next picture number. With OWNER the
// owner ID comes from the declaration or, failing that, from the prompt; the
// OwnerKey is derived from it. 0; -1 when the declaration cannot make a
// sound file (a field or key outside the record, a key of more than 245
// bytes, an unknown field or array number, a picture of more than 255
// characters, a memo length outside 1 to 65,520 with MEMO, ENCRYPT without
// OWNER, an owner ID longer than 255 characters) or no owner ID was given.
int datafile_layout_from_declaration(const FileDeclaration& decl, DataFileControl& ctl,
                                     OpenPrompt* prompt = nullptr);

// Creates the data file at ctl.path from a control block so filled, with its
// memo file at `memo_path` (MEMO only) and, unless `skip_keys`, its key
// files. Every file is written under a temporary name beside it and renamed
// over its own name at the end, the data file last; an old file of that name
// is replaced. On success the data file is open (ctl.handle, positioned at
// the first record) and so is the memo file (ctl.memo_handle, with its
// buffer); the key files are closed. 0; -1 on failure, with nothing left
// under the temporary names, every file closed and, unless a rename itself
// failed, the old files untouched
// (a failed key build leaves its status in ctl.status).
int datafile_create(DataFileControl& ctl, std::string_view memo_path, bool skip_keys,
                    const KeyBuildSettings& settings = {});

// Creates the data file that an open found missing (status 2), for files
// shared between stations: data, memo and key files are written under
// temporary names; the memo and key files are put in place (a stale one of
// a missing data file is replaced, one with the same bytes kept) and the data
// file is linked into place last. When the data file's name is taken by then,
// another station created it first: its file is used and ours discarded, so
// that two stations never truncate each other's new file. Then the file is
// opened (datafile_open). The status of that open, or 18 when the files
// cannot be written; *created tells whether this call made the file.
OpenStatus datafile_create_missing(DataFileControl& ctl, const KeyBuildSettings& settings = {},
                                   bool* created = nullptr);

// Creates the missing memo file of an existing data file (an empty head),
// never replacing a file of that name; 0, or -1 (the name taken or a write
// failed).
int datafile_create_missing_memo(const DataFileControl& ctl);

// Opens the input of a conversion (datafile_open as a conversion input) and
// reports a failure in words through `prompt` (see open_text): 12 unlocks the
// file; 13 and 14 ask for the owner ID and try again; 15 offers to create the
// memo file (Ctrl-Enter) and tries again; a compressed file is refused and
// closed. With no prompt nothing is shown and nothing asked. When it opens
// and `output_path` is given: an empty output path becomes the input's path,
// and one without a directory takes the input's directory. 1 opened, -1 not.
int datafile_open_input(DataFileControl& ctl, OpenPrompt* prompt, std::string* output_path = nullptr);

}  // namespace zano
