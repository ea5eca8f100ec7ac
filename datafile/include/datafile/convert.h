// Converting a data file to a new layout: pairing the new layout's fields with
// the old one's by label, deciding what must be rewritten, the record loop,
// and the whole conversion with its temporary ".T00"/".M00" files, the swap
// into place and the key build. Nothing here talks to a user: questions and
// texts go through the caller's ConvertPrompt, and without one every question
// is answered "no".
//
// Safety: the original pair (data and memo file) is never lost. The output is
// written under fixed temporary names and swapped into place through a
// journal (datafile/swap.h): a failed rename puts the previous pair back, and
// after a kill at any instant the next open finds the old pair or finishes
// the swap. A file another station has open is never rewritten.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/datafile_open.h"
#include "datafile/key_file.h"

namespace zano {

// Texts shown on the way.
namespace convert_text {
inline constexpr std::string_view kNoLabel = "(No Label)";
inline constexpr std::string_view kNewField = "(New Field)";
inline constexpr std::string_view kRecordsAndMemos = "Records and memos will be converted";
inline constexpr std::string_view kRecords = "Records will be converted";
inline constexpr std::string_view kMemos = "Memos will be converted";
inline constexpr std::string_view kLayoutUnchanged = "Record layout has not changed";
inline constexpr std::string_view kWillReplace = "Existing file will be replaced";
inline constexpr std::string_view kCreating = "Creating file";
inline constexpr std::string_view kConverting = "Converting records";
inline constexpr std::string_view kConvertingRecord = "Converting record #";
inline constexpr std::string_view kCannotCreate = "Cannot create data file";
inline constexpr std::string_view kCannotWrite = "Cannot write to data file";
inline constexpr std::string_view kCannotRename = "Cannot rename data file";
inline constexpr std::string_view kCannotCreateKey = "Cannot create key file";
inline constexpr std::string_view kMemosOf = " of ";
inline constexpr std::string_view kMemosWillBeCleared = " Memos Will be Cleared";
inline constexpr std::string_view kAbortOrContinue = "Press Ctrl-Esc to Abort or Any Key to Continue";
inline constexpr std::string_view kMemosHaveBeenCleared = " Memos Have been Cleared";
inline constexpr std::string_view kPressAnyKey = "Press Any Key to Continue";
// The heading of the duplicates window, with its line end as the system has it.
inline constexpr std::string_view kCreatedDuplicateKeys = "Created Duplicate Keys\n";
inline constexpr std::string_view kCreated = "Created ";
// Our own texts for the failures the conversion refuses or reports.
inline constexpr std::string_view kCannotRead = "Cannot read from data file";
inline constexpr std::string_view kUnchanged = "The data file is unchanged";
inline constexpr std::string_view kInUse = "FILE IN USE BY ANOTHER STATION";  // the run time's 55
inline constexpr std::string_view kSideFileName = "Output name is taken by a side file";
inline constexpr std::string_view kSharesFiles = "Output would overwrite the input's files";
inline constexpr std::string_view kExistsNoInput = "File exists - not replaced";
inline constexpr std::string_view kInvalidName = "Invalid filename";
}  // namespace convert_text

// One entry per output field, in field order: the number (from 1) of the input
// field that feeds it, or 0 when it stays blank.
using ConversionPlan = std::vector<uint16_t>;

// Pairs each output field with an input field: a blank label feeds from
// nothing; else the first input field with the same label; else the first
// whose label matches with the prefixes removed (the part before the colon is
// dropped when it is that file's file prefix or record prefix); else nothing
// (a new field). Labels are compared without their trailing blanks.
ConversionPlan conversion_plan_build(const DataFileControl& in, const DataFileControl& out);
// How the feed of output field `i` (from 0) is listed: the input field's
// label, "(No Label)" for a blank output label, else "(New Field)".
std::string conversion_feed_text(const DataFileControl& in, const DataFileControl& out,
                                 const ConversionPlan& plan, size_t i);

// The work a conversion does.
struct ConversionDecisions {
  bool convert_fields = false;    // records converted field by field (else byte copies)
  bool rescramble = false;        // ENCRYPT on either side and the OwnerKeys differ
  bool rewrite_memos = false;     // memos read and written anew
  bool copy_memos = false;        // memos copied into the output's new memo file
  bool create_empty_memo = false; // the output has MEMO, the input has none
  // Memos pass through the record loop at all (both files have MEMO, or
  // memos are rewritten or copied).
  bool memos_handled = false;
};

// Decides the work from the two layouts and the plan. `same_data_path`: the
// output replaces the input itself. Field-by-field conversion also follows
// from a paired field's digits, decimals, array dimensions or picture text
// differing, as a byte copy would misread those values.
ConversionDecisions conversion_decide(const DataFileControl& in, const DataFileControl& out,
                                      const ConversionPlan& plan, bool same_data_path);
// "Records and memos will be converted", "Records will be converted", "Memos
// will be converted" or "Record layout has not changed".
std::string_view conversion_decision_text(const ConversionDecisions& d);

struct ConversionCounters {
  uint32_t records = 0;       // records written
  uint32_t memos_read = 0;
  uint32_t memos_failed = 0;  // dropped: the output record's link is 0
};

// Results of datafile_convert_records besides 0.
inline constexpr int kConvertWriteFailed = -1;
inline constexpr int kConvertReadFailed = -2;  // a read error, or fewer records than counted

// The record loop. `in` is open (data and, with MEMO, memo file); `out` is
// created and positioned at its first record, its memo file open when memos
// are rewritten or copied. Every input record is carried with its number:
// status 0x01 (0x11 and chained anew when deleted, newest first), live bounds
// in file order, fields converted by the plan (arrays element by element
// within every dimension of both sides) or data copied, unscrambled with the
// input's and scrambled with the output's OwnerKey, memos carried as the
// decisions say (a memo that cannot be read is dropped and counted). Then the
// output header is written. `progress` gets "Converting record #n" with
// field-by-field conversion or re-scrambling. 0; kConvertWriteFailed;
// kConvertReadFailed when the input cannot be read or holds fewer records
// than its header counts (the output header is then not written).
int datafile_convert_records(DataFileControl& in, DataFileControl& out, const ConversionPlan& plan,
                             const ConversionDecisions& d, ConversionCounters* counters = nullptr,
                             const std::function<void(std::string_view)>& progress = {});

// What a conversion may ask of a user, on top of what opening asks. The
// defaults are those of no user.
class ConvertPrompt : public OpenPrompt {
 public:
  // Shows the two lines and waits for a key; false for Ctrl-Esc (abort).
  virtual bool ask_continue(std::string_view line1, std::string_view line2) { return false; }
  // Shows a window headed `title` with the lines and waits for any key.
  virtual void notify(std::string_view title, std::string_view line1, std::string_view line2) {}
  // A progress text ("Converting record #12"); may be called for every record.
  virtual void progress(std::string_view text) {}
};

enum class ConvertStatus : uint8_t {
  kDone = 0,
  kAborted,          // Ctrl-Esc at the memo question (or no user to answer it)
  kRefused,          // names: a side file's name, or the output would overwrite the input's files
  kExists,           // no input and the output exists: not replaced
  kInUse,            // another station has a file open that would be rewritten
  kCannotCreate,
  kCannotRead,
  kCannotWrite,
  kCannotRename,
  kCannotCreateKey,
};

// One conversion. `input` is open as a conversion input (datafile_open_input)
// or nullptr; `output` holds the new layout with output.path its data path
// (its memo file: the same path with ".MEM"); owner_id / owner_key set for
// OWNER. The caller may fill `plan` (else it is built by pairing).
struct ConvertJob {
  DataFileControl* input = nullptr;
  DataFileControl output;
  std::optional<ConversionPlan> plan;
  ConvertPrompt* prompt = nullptr;  // nullptr: no user
  KeyBuildSettings key_settings;
  // Without an input an existing output is replaced only when this is set
  // (never for a file that merely failed to open as an input).
  bool replace_without_input = false;
};

struct ConvertResult {
  ConvertStatus status = ConvertStatus::kDone;
  std::string message;           // the failure text, empty on success
  ConversionDecisions decisions;
  ConversionCounters counters;
  bool replaced = false;         // an existing file was replaced
  bool original_intact = true;   // the file at the output's name is as before (on failure)
  std::string duplicates_report; // the ".BLD" path when the key build found duplicates
};

// Runs the conversion: checks the names, takes exclusive use of the file
// to be replaced (an input that is only read is held against writers),
// shows the decision, writes the output under ".T00" (memo ".M00"), carries
// the records, asks about failed memos, swaps the files in, builds the key
// files and tells of duplicates. Every failure shows its text, and "The data
// file is unchanged" when that is so. The input stays open (the caller
// closes it); the output is closed at the end.
ConvertResult datafile_convert(ConvertJob& job);

// The temporary names of a conversion's output (".T00", ".M00").
std::string convert_temp_data_path(std::string_view data_path);
std::string convert_temp_memo_path(std::string_view data_path);

// True when `path`'s extension is one of the engine's and tools' side files
// (.MEM .T00 .M00 .K01... .BLD .KTP .KNW .NEW .LOG).
bool convert_side_file_name(std::string_view path);

}  // namespace zano
