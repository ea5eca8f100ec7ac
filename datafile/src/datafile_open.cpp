/*
 * Opens, closes and creates a data file together with its memo and key files. datafile_open checks
 * the name, finishes a cut-off swap, looks for a log, then reads the layout and opens the memo,
 * checks the records and opens the keys; when a step fails, what was opened is closed and the
 * status tells which step it was. For a new file, datafile_layout_from_declaration fills the
 * control block, write_temporaries writes everything under temporary names, and the data file
 * takes its real name last. datafile_open_input wraps the open in a loop that asks the user for
 * what is missing and tries again.
 */
#include "datafile/datafile_open.h"

#include <cctype>
#include <cstring>
#include <new>

#include "datafile/bytes.h"
#include "datafile/key_page.h"
#include "datafile/memo.h"
#include "datafile/swap.h"
#include "new_file.h"

namespace zano {


// ---- Names --------------------------------------------------------------------

namespace {

// Expects upper case, which datafile_name_valid provides. The test for 0 is needed because strchr
// also finds the closing NUL of its string.
bool dos_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != 0 && std::strchr("@`!#$%&'()-_{}", c) != nullptr);
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One part of a path: 1 to 8 characters, optionally a point and at most 3 more.
bool dos_name(std::string_view part) {
  // Blanks are dropped at the end of the part and of the base, so "ABC .DAT" passes as ABC and
  // DAT. A second point ends up in the extension and is refused as a character.
  part = trim_blanks(part);
  size_t dot = part.find('.');
  std::string_view base = trim_blanks(part.substr(0, dot));
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : trim_blanks(part.substr(dot + 1));
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (char c : base)
    if (!dos_char(c)) return false;
  for (char c : ext)
    if (!dos_char(c)) return false;
  return true;
}

}  // namespace

bool datafile_name_valid(std::string_view path) {
  std::string p(trim_blanks(path));
  // The cast keeps characters above 127 from reaching toupper as negative values, which it does
  // not accept. Only this copy is changed to upper case, not the caller's path.
  for (char& c : p) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::string_view v = p;
  if (v.size() >= 2 && v[1] == ':' && v[0] >= 'A' && v[0] <= 'Z') v.remove_prefix(2);
  const bool absolute = !v.empty() && (v[0] == '/' || v[0] == '\\');
  // The parts are views into p, so p must not change from here on.
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end to collect the last part. Even an empty path gives one empty part,
  // so parts.back() exists. "C:DIR/A.DAT" gives DIR and A.DAT.
  for (size_t i = 0; i <= v.size(); ++i) {
    if (i == v.size() || v[i] == '/' || v[i] == '\\') {
      parts.push_back(v.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view last = trim_blanks(parts.back());
  if (last == "." || last == ".." || !dos_name(last)) return false;
  // In an absolute path only the last part has to be a DOS name; its directories may have names of
  // any form.
  if (absolute) return true;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string_view d = trim_blanks(parts[i]);
    // Relative directories may be "." or "..", which the last part may not. An empty part, as in
    // "A//B", fails in dos_name.
    if (d == "." || d == "..") continue;
    if (!dos_name(d)) return false;
  }
  return true;
}

// ---- Opening and closing -------------------------------------------------------

namespace {

// Setting the handle to kNoFile lets this run again on the same control block without closing the
// data file twice.
void close_files(DataFileControl& ctl) {
  key_close_all(ctl);
  memo_close(ctl);
  if (ctl.handle != kNoFile) file_close(ctl.handle);
  ctl.handle = kNoFile;
}

// Closes what an open had opened and keeps the status (and the error code
// of the failing step).
OpenStatus fail_open(DataFileControl& ctl, OpenStatus s) {
  uint16_t err = file_last_error();
  close_files(ctl);
  ctl.clear_layout();
  ctl.key_page.clear();
  file_set_last_error(err);
  return ctl.status = s;
}

// Tells an absent key file from one that could not be examined for another reason. Keys for which
// is_index() holds are passed over, just as write_temporaries lists no file for them. Key files
// are numbered from 1.
bool key_file_missing(const DataFileControl& ctl) {
  for (size_t i = 0; i < ctl.keys.size(); ++i) {
    if (ctl.keys[i].is_index()) continue;
    FileStat st;
    if (file_stat(key_file_path(ctl.path, unsigned(i + 1)), &st) != 0 &&
        file_last_error() == dos_error::kFileNotFound)
      return true;
  }
  return false;
}

}  // namespace

// Opens the data file and its memo but neither checks the records nor touches the key files.
// ctl.path, ctl.open_mode and, for an owner file, ctl.owner_id must be set beforehand.
OpenStatus datafile_open_without_keys(DataFileControl& ctl) {
  // A control block that is still open is closed first, so no descriptor is lost.
  close_files(ctl);
  ctl.status = OpenStatus::kOpened;
  if (!datafile_name_valid(ctl.path)) return ctl.status = OpenStatus::kInvalidName;
  // A swap of the tools that was cut off is finished before anything else.
  if (swap_recover(ctl.path) != 0) return ctl.status = OpenStatus::kOpenRefused;
  // A log beside the data file stops the open before the data file itself is touched.
  if (file_is_regular(detail::with_extension(ctl.path, ".LOG"))) return ctl.status = OpenStatus::kRollbackPending;
  FileHandle h = file_open(ctl.path, ctl.open_mode);
  if (h < 0) {
    // Only a file that is not there may be created; any other refusal is
    // reported as such.
    return ctl.status = file_last_error() == dos_error::kFileNotFound ? OpenStatus::kOpenFailed
                                                                      : OpenStatus::kOpenRefused;
  }
  ctl.handle = h;
  OpenStatus s = datafile_read_layout(ctl);  // closes the handle on failure
  if (s != OpenStatus::kOpened) {
    ctl.handle = kNoFile;
    return fail_open(ctl, s);
  }
  if (ctl.header.has(DataFileFlags::kMemo)) {
    s = memo_open(ctl);
    if (s != OpenStatus::kOpened) return fail_open(ctl, s);
  }
  // The key page is allocated as the last step that can fail, and running out of memory becomes a
  // status like any other failure.
  try {
    ctl.key_page.assign(kKeyPageSize, 0);
  } catch (const std::bad_alloc&) {
    return fail_open(ctl, OpenStatus::kNoMemory);
  }
  ctl.position = {0, 0};
  return ctl.status = OpenStatus::kOpened;
}

bool datafile_records_sound(FileHandle h, const DataFileHeader& hd) {
  if (hd.record_length == 0) return false;
  // Seeking to the end gives the file size; the position is put back before returning.
  const int64_t size = file_seek(h, 0, 2);
  if (size < 0) return false;
  const int64_t first = hd.first_record_offset;
  // Counts whole records. With the first record at 500, a length of 100 and a size of 1560, 1060 /
  // 100 gives 10, and the 60 bytes left over are not counted.
  const uint64_t room = size > first ? uint64_t(size - first) / hd.record_length : 0;
  // The file must hold exactly record_count records, and the other numbers must lie within it.
  // First and last live record are 0 together, and that is the case exactly when every record is
  // deleted: 10 records with 10 deleted need both at 0.
  bool ok = room == hd.record_count && hd.deleted_count <= hd.record_count &&
            hd.last_live_record <= hd.record_count && hd.deleted_head <= hd.record_count &&
            hd.first_live_record <= hd.last_live_record &&
            (hd.first_live_record == 0) == (hd.last_live_record == 0) &&
            (hd.last_live_record == 0) == (hd.deleted_count == hd.record_count);
  // The records the header names: the bounds live, the chain's head deleted.
  auto status_is = [&](uint32_t n, bool deleted) {
    // Records count from 1: with the first at 500 and a length of 100, record 3 starts at 700. The
    // first byte is the status, which is plain in encrypted files too.
    uint8_t b = 0;
    if (file_seek(h, first + int64_t(n - 1) * hd.record_length, 0) < 0 || file_read(h, &b, 1) != 1)
      return false;
    return RecordStatus::deleted(b) == deleted;
  };
  // 0 stands for no record and must be skipped, because n - 1 would wrap.
  if (ok && hd.first_live_record) ok = status_is(hd.first_live_record, false);
  if (ok && hd.last_live_record) ok = status_is(hd.last_live_record, false);
  if (ok && hd.deleted_head) ok = status_is(hd.deleted_head, true);
  // Goes back to the first record, where reading the layout had left the handle.
  file_seek(h, first, 0);
  return ok;
}

// With conversion_input the key files stay closed, since a conversion reads the records alone.
// Compressed files skip both the record check and the keys.
OpenStatus datafile_open(DataFileControl& ctl, bool conversion_input) {
  OpenStatus s = datafile_open_without_keys(ctl);
  if (s != OpenStatus::kOpened) return s;
  if (!ctl.header.has(DataFileFlags::kCompressed) && !datafile_records_sound(ctl.handle, ctl.header))
    return fail_open(ctl, OpenStatus::kRecordsDamaged);
  if (conversion_input || ctl.header.has(DataFileFlags::kCompressed)) return s;
  s = key_open_all(ctl);
  if (s == OpenStatus::kOpened) return ctl.status = s;
  // A key file that is not there is rebuilt like a damaged one.
  if (s == OpenStatus::kKeyOpenFailed && key_file_missing(ctl)) s = OpenStatus::kKeyHeaderUnreadable;
  // The data file is closed and its layout cleared here too, so a caller that wants to rebuild the
  // keys has to open it again first, for example with datafile_open_without_keys.
  return fail_open(ctl, s);
}

// leave_keys is for a control block whose key files were not opened by this code, such as a
// conversion input. The owner id and key are wiped, so the id must be set again before an owner
// file can be reopened. kOpened as the result means no error.
OpenStatus datafile_close(DataFileControl& ctl, bool leave_keys) {
  if (!leave_keys && !ctl.header.has(DataFileFlags::kCompressed)) key_close_all(ctl);
  memo_close(ctl);
  if (ctl.handle != kNoFile) file_close(ctl.handle);
  ctl.handle = kNoFile;
  ctl.clear_layout();
  ctl.key_page.clear();
  ctl.key_page.shrink_to_fit();
  ctl.owner_id.clear();
  ctl.owner_key = 0;
  return ctl.status = OpenStatus::kOpened;
}

// Needs the data file open with its layout read. The keys are closed before the build and opened
// afresh after it; a failure of either step closes the data file as well.
OpenStatus datafile_rebuild_keys(DataFileControl& ctl, const KeyBuildSettings& settings) {
  key_close_all(ctl);
  if (key_build_all(ctl, settings) != 0) {
    // A status the build left in ctl is kept as the more exact reason; the general one stands in
    // when there is none.
    OpenStatus s = ctl.status == OpenStatus::kOpened ? OpenStatus::kKeyHeaderUnreadable : ctl.status;
    return fail_open(ctl, s);
  }
  OpenStatus s = key_open_all(ctl);
  if (s != OpenStatus::kOpened) return fail_open(ctl, s);
  return ctl.status = s;
}

// ---- Declarations ----------------------------------------------------------------

int datafile_layout_from_declaration(const FileDeclaration& decl, DataFileControl& ctl, OpenPrompt* prompt) {
  // Each refusal sets kInvalidData and returns before ctl is assigned. The layout grows in the
  // local c, so a refused declaration leaves the caller's control block as it was.
  auto refuse = [] {
    file_set_last_error(dos_error::kInvalidData);
    return -1;
  };
  const uint16_t flags = decl.flags;
  if ((flags & DataFileFlags::kEncrypt) && !(flags & DataFileFlags::kOwner)) return refuse();
  if (flags & DataFileFlags::kMemo) {
    if (decl.memo_length < 1 || decl.memo_length > kMaxMemoLength) return refuse();
  }
  // The 5-byte prefix counts towards the 16-bit record length, so the data may take at most 65530
  // bytes.
  if (uint32_t(decl.record_size) + kRecordPrefixSize > 0xFFFF || decl.record_size == 0) return refuse();
  if (decl.owner_id.size() > kMaxOwnerIdLength) return refuse();

  DataFileControl c;
  // Only the open mode is carried over from the caller's control block; the move at the end
  // replaces the rest.
  c.path = decl.path;
  c.open_mode = ctl.open_mode;
  DataFileHeader& h = c.header;
  h.flags = flags;
  h.record_length = uint16_t(decl.record_size + kRecordPrefixSize);
  h.record_label = fixed_text<12>(decl.record_label);
  h.memo_label = fixed_text<12>(flags & DataFileFlags::kMemo ? decl.memo_label : "");
  h.file_prefix = fixed_text<3>(decl.file_prefix);
  h.record_prefix = fixed_text<3>(decl.record_prefix);
  h.memo_length = flags & DataFileFlags::kMemo ? decl.memo_length : 0;

  // Arrays come before the fields because each field's array number and extent are checked against
  // them.
  for (const ArrayDeclaration& a : decl.arrays) {
    if (a.dimensions.empty() || a.dimensions.size() > kMaxArrayDimensions) return refuse();
    ArrayDescriptor d;
    d.head_word1 = a.head_word1;
    d.head_word3 = a.head_word3;
    d.dimensions = a.dimensions;
    c.arrays.push_back(std::move(d));
  }
  std::string prefix = fixed_text_str(h.file_prefix);
  for (const FieldDeclaration& f : decl.fields) {
    FieldDescriptor d;
    d.type = f.type;
    // A name without a colon gets the file prefix: NAME in a file with prefix CUS becomes
    // "CUS:NAME". A name that has a colon is used as it stands.
    d.label = fixed_text<16>(f.name.find(':') != std::string::npos ? f.name : prefix + ":" + f.name);
    d.offset = f.offset;
    d.length = f.length;
    d.digits = f.digits;
    d.decimals = f.decimals;
    if (f.array_number > c.arrays.size()) return refuse();
    d.array_number = f.array_number;
    // The same extent as in layout_sound, so an array field accepted here also passes when the
    // file is read back. Offset 4, length 8 and a dimension of count 5 and stride 8 end at 12 + 4
    // * 8 = 44.
    uint64_t end = uint64_t(f.offset) + f.length;
    if (f.array_number)
      for (const auto& dim : c.arrays[f.array_number - 1].dimensions)
        if (dim.count > 0) end += uint64_t(dim.count - 1) * dim.stride;
    if (end > decl.record_size) return refuse();
    if (!f.picture.empty()) {
      // The closing NUL takes one of the allowed bytes. A NUL inside the text would end it early
      // when read back.
      if (f.picture.size() + 1 > kMaxPictureLength || f.picture.find('\0') != std::string::npos) return refuse();
      c.pictures.push_back(PictureDescriptor::from_text(f.picture));
      // Taken after the push, which makes the number count from 1 and leaves 0 for fields without
      // a picture.
      d.picture_number = uint16_t(c.pictures.size());
    }
    c.fields.push_back(d);
  }
  if (c.fields.size() > 0xFFFF || decl.keys.size() > 0xFF) return refuse();
  for (const KeyDeclaration& k : decl.keys) {
    if (k.fields.empty() || k.fields.size() > 0xFF) return refuse();
    KeyDescriptor d;
    d.label = fixed_text<16>(k.name.find(':') != std::string::npos ? k.name : prefix + ":" + k.name);
    d.flags = k.flags;
    d.component_count = uint8_t(k.fields.size());
    unsigned length = 0;
    // Fields are named by number from 1. The component copies type, offset and length from the
    // field, and as its length is a single byte, a field over 255 bytes cannot be part of a key.
    for (uint16_t n : k.fields) {
      if (n == 0 || n > c.fields.size()) return refuse();
      const FieldDescriptor& f = c.fields[n - 1];
      if (f.length > 0xFF) return refuse();
      c.components.push_back(KeyComponent{f.type, n, f.offset, uint8_t(f.length)});
      length += f.length;
    }
    // Longer keys leave one entry to a page, and no tree can be built.
    if (length > kMaxKeyLength) return refuse();
    d.key_length = uint8_t(length);
    c.keys.push_back(d);
  }
  // Fills in the counts and the first record offset, without which datafile_write_layout would
  // refuse the block. The next line repeats the sum in 64 bits because the header keeps just 32.
  datafile_set_counts(c);
  if (datafile_first_record_offset(c) > UINT32_MAX) return refuse();

  if (flags & DataFileFlags::kOwner) {
    std::string id = decl.owner_id;
    // The user is asked only when the declaration has no id. No prompt, a cancelled one or an
    // empty answer refuses the declaration.
    if (id.empty()) {
      std::optional<std::string> answer;
      if (prompt)
        answer = prompt->ask_owner_id(std::string(open_text::kOwnerIdRequired) + decl.path, open_text::kOwnerIdLabel);
      if (!answer || answer->empty()) return refuse();
      id = answer->substr(0, kMaxOwnerIdLength);
    }
    c.owner_id = id;
    c.owner_key = owner_key_derive(id);
  }
  datafile_stamp_created(c);
  c.status = OpenStatus::kOpened;
  ctl = std::move(c);
  return 0;
}

// ---- Creating -------------------------------------------------------------------

namespace {

// The temporary files of one creation and the names they are to take.
struct TempFiles {
  std::string dat;
  std::string memo, memo_target;
  std::vector<std::pair<std::string, std::string>> keys;  // temporary, final

  // An empty dat or memo name means there is nothing left to delete. Steps that move a file into
  // place clear its name or drop its entry, so what is installed is not removed.
  void remove_all() {
    uint16_t err = file_last_error();
    if (!dat.empty()) file_delete(dat);
    if (!memo.empty()) file_delete(memo);
    for (auto& k : keys) file_delete(k.first);
    dat.clear();
    memo.clear();
    keys.clear();
    file_set_last_error(err);
  }
};

// Writes the data file, memo file and key files under temporary names. On
// success ctl.handle (at the first record) and ctl.memo_handle are open on
// the temporary files; on failure everything is closed and removed.
int write_temporaries(DataFileControl& ctl, std::string_view memo_target, bool skip_keys,
                      const KeyBuildSettings& settings, TempFiles& t) {
  close_files(ctl);
  auto fail = [&] {
    uint16_t err = file_last_error();
    close_files(ctl);
    t.remove_all();
    file_set_last_error(err);
    return -1;
  };
  t.dat = detail::temp_path_beside(ctl.path, ".DAT");
  ctl.handle = file_create(t.dat);
  // No file was made, so the name is cleared and nothing is deleted.
  if (ctl.handle < 0) {
    ctl.handle = kNoFile;
    t.dat.clear();
    return -1;
  }
  if (datafile_write_layout(ctl) != 0) return fail();
  if (ctl.header.has(DataFileFlags::kMemo)) {
    t.memo_target = std::string(memo_target);
    t.memo = detail::temp_path_beside(memo_target, ".MEM");
    uint8_t head[kMemoHeaderSize];
    // A new memo file is just a default header. ctl.memo_header is set to the same value below, so
    // memory and disk agree.
    memo_header_encode(MemoFileHeader{}, head);
    if (detail::write_whole_file(t.memo, std::vector<uint8_t>(head, head + sizeof head)) != 0) {
      t.memo.clear();
      return fail();
    }
    ctl.memo_handle = file_open(t.memo, kOpenReadWrite);
    if (ctl.memo_handle < 0) {
      ctl.memo_handle = kNoFile;
      return fail();
    }
    ctl.memo_header = MemoFileHeader{};
    try {
      // The buffer starts blank, and the CRC taken below matches that blank state.
      ctl.memo_buffer.assign(ctl.header.memo_length, ' ');
    } catch (const std::bad_alloc&) {
      ctl.status = OpenStatus::kNoMemory;
      return fail();
    }
    ctl.memo_crc = memo_buffer_crc(ctl);
  }
  if (!skip_keys) {
    const std::string real = ctl.path;
    // The names are listed before the build so that a failure halfway also removes the key files
    // already written.
    for (size_t i = 0; i < ctl.keys.size(); ++i)
      if (!ctl.keys[i].is_index())
        t.keys.emplace_back(key_file_path(t.dat, unsigned(i + 1)), key_file_path(real, unsigned(i + 1)));
    // The path points at the temporary file during the build, so that the key files get the
    // temporary names listed above. It is restored before the result is looked at, so failures
    // leave the real path in ctl as well.
    ctl.path = t.dat;
    int r = key_build_all(ctl, settings);
    ctl.path = real;
    if (r != 0) {
      if (ctl.status == OpenStatus::kOpened) ctl.status = OpenStatus::kKeyHeaderUnreadable;
      return fail();
    }
    // The key files are closed before their callers move them to their final names.
    key_close_all(ctl);
  }
  // Building the keys may have moved the position, and callers expect it at the first record.
  if (file_seek(ctl.handle, int64_t(ctl.header.first_record_offset), 0) < 0) return fail();
  return 0;
}

// Puts a new memo or key file of a data file being created into place: linked
// when its name is free; when it is taken and the data file is still
// missing, the file there is a left-over of the missing data file and is
// replaced, unless it holds the same bytes (another station creating the same
// file). 0 in place; 1 the data file appeared meanwhile; -1 failure.
// The bytes are compared before the data file is looked for: a station that
// created the file changes its key and memo files only after its data file
// is in place, so a file found changed here is replaced only when no data
// file had appeared by then.
int install_beside_missing(const std::string& temp, const std::string& target, const std::string& dat) {
  int r = detail::file_link_new(temp, target);
  if (r <= 0) return r;
  // The file in place already has these bytes, so the temporary one is dropped and the target left
  // untouched.
  if (detail::same_contents(temp, target)) return file_delete(temp) == 0 ? 0 : -1;
  if (file_is_regular(dat)) return 1;
  return file_replace(temp, target);
}

}  // namespace

// Replaces files that already have these names. Memo and keys go first and the data file last, so
// it does not appear under its name before its companions. On success the data and memo handles
// stay open and the key files are closed.
int datafile_create(DataFileControl& ctl, std::string_view memo_path, bool skip_keys,
                    const KeyBuildSettings& settings) {
  TempFiles t;
  if (write_temporaries(ctl, memo_path, skip_keys, settings, t) != 0) return -1;
  auto fail = [&] {
    uint16_t err = file_last_error();
    close_files(ctl);
    t.remove_all();
    file_set_last_error(err);
    return -1;
  };
  if (!t.memo.empty()) {
    if (file_replace(t.memo, t.memo_target) != 0) return fail();
    t.memo.clear();
  }
  // Works from the back so that an installed file leaves the list at once, and a later failure
  // deletes just those still temporary.
  while (!t.keys.empty()) {
    if (file_replace(t.keys.back().first, t.keys.back().second) != 0) return fail();
    t.keys.pop_back();
  }
  if (file_replace(t.dat, ctl.path) != 0) return fail();
  t.dat.clear();
  ctl.status = OpenStatus::kOpened;
  return 0;
}

// For a data file that was found missing, while other stations may be creating the same one.
// Whoever links the data file first wins; the others drop their temporary files and open the
// winner's.
OpenStatus datafile_create_missing(DataFileControl& ctl, const KeyBuildSettings& settings, bool* created) {
  if (created) *created = false;
  TempFiles t;
  if (write_temporaries(ctl, memo_file_path(ctl.path), false, settings, t) != 0) {
    if (ctl.status == OpenStatus::kOpened) ctl.status = OpenStatus::kOpenRefused;
    return ctl.status;
  }
  close_files(ctl);
  // Turns false once another station's data file is seen. The remaining installs then do nothing
  // but still return true, since losing the race is not a failure.
  bool ours = true;
  auto install = [&](std::string& temp, const std::string& target) {
    if (!ours || temp.empty()) return true;
    int r = install_beside_missing(temp, target, ctl.path);
    if (r < 0) return false;
    if (r == 1) ours = false;
    else temp.clear();
    return true;
  };
  bool ok = install(t.memo, t.memo_target);
  for (auto& k : t.keys) ok = ok && install(k.first, k.second);
  if (ok && ours) {
    // Linked rather than replaced, because a data file that appeared in the meantime must not be
    // overwritten.
    int r = detail::file_link_new(t.dat, ctl.path);
    if (r < 0) ok = false;
    else if (r == 1) ours = false;
    else t.dat.clear();
  }
  // Removes what was not installed, whether through failure or a lost race.
  t.remove_all();
  if (!ok) return ctl.status = OpenStatus::kOpenRefused;
  // Says whose data file is in place and is set before the open, so it holds even when the open
  // then fails.
  if (created) *created = ours;
  return datafile_open(ctl);
}

// Creates a memo file holding only a header. As it is linked in, a file already there stays as it
// is and the call fails with kFileExists.
int datafile_create_missing_memo(const DataFileControl& ctl) {
  const std::string target = memo_file_path(ctl.path);
  const std::string temp = detail::temp_path_beside(target, ".MEM");
  uint8_t head[kMemoHeaderSize];
  memo_header_encode(MemoFileHeader{}, head);
  if (detail::write_whole_file(temp, std::vector<uint8_t>(head, head + sizeof head)) != 0) return -1;
  int r = detail::file_link_new(temp, target);
  if (r != 0) {
    uint16_t err = file_last_error();
    file_delete(temp);
    file_set_last_error(r == 1 ? dos_error::kFileExists : err);
    return -1;
  }
  return 0;
}

// ---- A conversion input -------------------------------------------------------------

namespace {

bool has_directory(std::string_view path) {
  return path.find_first_of("/\\") != std::string_view::npos ||
         (path.size() >= 2 && path[1] == ':');
}

// Keeps the separator or colon so that a name can be appended directly: "C:/DAT/A.DAT" gives
// "C:/DAT/" and "C:A.DAT" gives "C:".
std::string directory_part(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  if (cut != std::string_view::npos) return std::string(path.substr(0, cut + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return {};
}

}  // namespace

// Returns 1 with the input open, or -1 after showing a message for most causes. Cases that can be
// mended, a missing or wrong owner id and an absent memo, go round the loop for a complete new
// open; a declined question ends it.
int datafile_open_input(DataFileControl& ctl, OpenPrompt* prompt, std::string* output_path) {
  auto show = [&](std::string_view text) {
    if (prompt) prompt->show(text);
  };
  auto ask_owner = [&] {
    if (!prompt) return false;
    std::optional<std::string> id =
        prompt->ask_owner_id(std::string(open_text::kOwnerIdRequired) + ctl.path, open_text::kOwnerIdLabel);
    if (!id || id->empty()) return false;
    // A failed open does not clear owner_id, so the next turn of the loop derives its key from
    // this answer.
    ctl.owner_id = id->substr(0, kMaxOwnerIdLength);
    return true;
  };
  for (;;) {
    OpenStatus s = datafile_open(ctl, true);
    switch (s) {
      case OpenStatus::kOpened:
        if (ctl.header.has(DataFileFlags::kCompressed)) {
          show(open_text::kCompressed);
          // The open succeeded here, so this case has to close the files itself; the failing
          // statuses arrive with everything closed.
          datafile_close(ctl, true);
          return -1;
        }
        if (output_path) {
          // With no output name the input path is used. A bare name goes beside the input: B.DAT
          // for "C:/DAT/A.DAT" becomes "C:/DAT/B.DAT".
          if (output_path->empty()) *output_path = ctl.path;
          else if (!has_directory(*output_path)) *output_path = directory_part(ctl.path) + *output_path;
        }
        return 1;
      case OpenStatus::kNoMemory: show(open_text::kInsufficientMemory); return -1;
      case OpenStatus::kOpenFailed: show(open_text::kFileNotFound); return -1;
      case OpenStatus::kOpenRefused: show(open_text::kCannotOpen); return -1;
      case OpenStatus::kOldFormat: show(open_text::kOldFormat); return -1;
      case OpenStatus::kLocked:
        // Said only once the bit is really cleared.
        if (datafile_unlock(ctl) == OpenStatus::kOpened) show(open_text::kWasLocked);
        else show(open_text::kCannotOpen);
        // datafile_unlock left its own status, so kLocked is put back for the caller. The call
        // fails even when the bit was cleared; the file can be opened by a new call.
        ctl.status = OpenStatus::kLocked;
        return -1;
      case OpenStatus::kOwnerIdMissing:
        if (!ask_owner()) return -1;
        continue;
      case OpenStatus::kOwnerIdWrong:
        show(open_text::kInvalidOwnerId);
        if (!ask_owner()) return -1;
        continue;
      case OpenStatus::kMemoOpenFailed:
        show(open_text::kMemoNotFound);
        if (!prompt || !prompt->ask_ctrl_enter(open_text::kCreateMemo)) return -1;
        // Fails when a memo file exists but could not be opened, which also keeps the loop from
        // asking again without end.
        if (datafile_create_missing_memo(ctl) != 0) return -1;
        continue;
      case OpenStatus::kMemoInvalid: show(open_text::kInvalidMemo); return -1;
      case OpenStatus::kRollbackPending: show(open_text::kLogFound); return -1;
      case OpenStatus::kRecordsDamaged: show(open_text::kRecordsDamaged); return -1;
      default: show(open_text::kInvalidFile); return -1;
    }
  }
}

}  // namespace zano
