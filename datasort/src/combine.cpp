/*
 * Merges one or more data files of the same layout into a single new data file, record by record,
 * and swaps it over the output name. sort_input_open checks, locks and opens an input; the first
 * one also supplies the layout in job.output, so it has to be opened before further inputs and
 * before datafile_combine. The copy then fills one buffer per input through record_block_read,
 * gathers kept records in an output buffer and writes them under a temporary name. Header counts,
 * deleted chain and memo pointers are rebuilt on the way. With stage_only the result stays under
 * its temporary name for the caller, otherwise sort_swap_pair renames it into place.
 */
#include "datasort/combine.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "datafile/bytes.h"
#include "datafile/key_page.h"
#include "datafile/memo.h"

namespace zano {

// Codes 11 and 12 (owner ID missing or wrong) share one text, so only the code tells them apart.
std::string_view sort_code_text(int code) {
  switch (code) {
    case 1: return "File not found";
    case 2: return "Invalid data file";
    case 3: return "Too many input files";
    case 4: return "Input files do not match";
    case 5: return "Invalid filename";
    case 6: return "Empty output file";
    case 7: return "Invalid directory";
    case 8: return "Nothing to display";
    case 9: return "Insufficient memory";
    case 11:
    case 12: return "Incorrect Owner ID";
    case 13: return "Version 1 file - Use Converter";
    case 14: return "File was locked - is now unlocked";
    case 15: return "Memo file not found";
    case 16: return "Bad memo file";
    case 17: return "Log file found - Rollback needed";
    case 19: return open_text::kRecordsDamaged;
    case 55: return sort_text::kInUse;
    case 56: return sort_text::kAccessDenied;
  }
  // A code without a text of its own, such as 0, gives an empty string.
  return "";
}

// Groups the codes of opening inputs into exit codes: 1 for memory, 4 for inputs or an owner ID
// that do not fit, 5 for a file in use. A code not listed ends as 3, so a new code counts as a bad
// input until it gets a case here.
int sort_code_exit(int code) {
  switch (code) {
    case 0: return 0;
    case 9: return 1;
    case 3:
    case 4:
    case 6:
    case 11:
    case 12: return 4;
    case 55: return 5;
  }
  return 3;
}

// May be called again on an input that is already closed, since the handle is tested and then
// cleared. ctl.handle is a second copy of the same handle: it is only forgotten here, not closed a
// second time. The lock goes last, after the data and memo files are done with.
void SortInput::close() {
  if (handle != kNoFile) file_close(handle);
  handle = kNoFile;
  ctl.handle = kNoFile;
  memo_close(ctl);
  buffer.clear();
  buffer.shrink_to_fit();
  lock.release();
}

namespace {

// The last component of a path.
std::string_view base_name(std::string_view p) {
  // Both separators count. A path that ends in one gives an empty name, which dos_name_valid
  // refuses.
  size_t cut = p.find_last_of("/\\");
  return cut == std::string_view::npos ? p : p.substr(cut + 1);
}

// The directory part in a form that can be passed to file_stat: "." for a bare name and "/" for a
// file in the root, where cutting at the separator would leave nothing.
std::string dir_name(std::string_view p) {
  size_t cut = p.find_last_of("/\\");
  if (cut == std::string_view::npos) return ".";
  if (cut == 0) return "/";
  return std::string(p.substr(0, cut));
}

// A DOS name: 1 to 8 characters, optionally a point and at most 3 more.
bool dos_name_valid(std::string_view name) {
  // A drive prefix such as "C:" is not part of the name and does not count towards the 8
  // characters.
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  if (name.empty() || name == "." || name == "..") return false;
  // Only the first point splits the name. In "A.B.C" the extension becomes "B.C", and its point is
  // then refused because the character set has none.
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // The test for 0 is needed because strchr also finds the terminating zero of its string and
  // would accept a NUL character.
  auto ok = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("@`!#$%&'()-_{}", c) != nullptr);
  };
  for (char c : base)
    if (!ok(c)) return false;
  for (char c : ext)
    if (!ok(c)) return false;
  return true;
}

// The path checks every input and the output pass: 0, 5 or 7.
int check_path(std::string_view path) {
  // At most 78 characters pass. The name is judged before the directory, so a path wrong in both
  // gives kInvalidFilename.
  if (path.size() >= 79 || !dos_name_valid(base_name(path))) return sort_code::kInvalidFilename;
  FileStat st;
  if (file_stat(dir_name(path), &st) != 0 || !st.is_dir) return sort_code::kInvalidDirectory;
  return 0;
}

// A short read counts as a failure, so the caller never works on a partly filled buffer.
bool read_exact_at(FileHandle h, uint64_t offset, uint8_t* buf, size_t n) {
  if (file_seek(h, int64_t(offset), 0) < 0) return false;
  return file_read(h, buf, n) == long(n);
}

}  // namespace

// Reads from the current position, so the handle must be freshly opened. The signature and flags
// in the first 4 bytes are read as they are; for an owner file the rest is unscrambled with the
// first input's key. A checksum mismatch therefore means that this file has another owner ID or is
// damaged.
int datafile_read_header(FileHandle h, uint8_t header[kDataFileHeaderSize],
                         const DataFileControl& first) {
  if (file_read(h, header, kDataFileHeaderSize) != long(kDataFileHeaderSize)) return 4;
  uint16_t sig = get_u16(header);
  if (sig == kOldDataFileSignature) return 11;
  if (sig != kDataFileSignature) return 4;
  if (get_u16(header + 2) & DataFileFlags::kOwner) {
    if (first.owner_id.empty()) return 14;
    owner_scramble(first.owner_key, header + 4, kDataFileHeaderSize - 4);
    uint16_t stored = get_u16(header + 83);
    // The sum is taken with its own field set to zero, then the stored value is put back so that
    // the caller decodes the header unchanged.
    put_u16(header + 83, 0);
    uint16_t sum = datafile_header_checksum(header);
    put_u16(header + 83, stored);
    if (sum != stored) return 14;
  }
  return 0;
}

// A path that cannot be examined, as when nothing is there yet, may be replaced. The mode bits are
// tested as well as access, because access lets root write to a file that has no write bit set.
bool sort_may_replace(const std::string& path) {
  FileStat st;
  if (file_stat(path, &st) != 0) return true;
  return !st.is_dir && (st.mode & 0222) && file_io().access(file_resolve_name(path), W_OK) == 0;
}

// Opens and checks one input; 0 or a sort_code. A failure can leave the handle, memo file or lock
// held in `in`, so the caller has to call in.close(). The first input reads its full layout; a
// further one reads only its header and compares it with the first.
int sort_input_open(CombineJob& job, SortInput& in, bool further) {
  if (int c = check_path(in.path)) return c;
  if (file_is_regular(path_with_extension(in.path, ".LOG"))) return sort_code::kLogFound;
  in.handle = file_open(in.path, kOpenRead);
  if (in.handle == kNoFile) return sort_code::kFileNotFound;
  if (in.replaced && !sort_may_replace(in.path)) return sort_code::kAccessDenied;
  // Exclusive use of a file the output replaces; otherwise no writer while
  // it is copied.
  int e = in.replaced ? in.lock.take_exclusive(in.path) : in.lock.take_for_reading(in.path);
  // EAGAIN means another user holds the file. Another error stops only a file that is to be
  // replaced; one that is only read is copied all the same.
  if (e == EAGAIN) return sort_code::kInUse;
  if (e != 0 && in.replaced) return sort_code::kAccessDenied;  // cannot take it: do not replace it
  in.ctl.path = in.path;
  in.ctl.open_mode = kOpenRead;  // memo files of inputs are only read
  if (!further) {
    in.ctl.handle = in.handle;
    // Goes round again only after a missing owner ID was asked for. The failed read closed the
    // file, so it is opened anew, and a wrong ID then ends the loop with kOwnerWrong instead of a
    // second question.
    for (;;) {
      OpenStatus s = datafile_read_layout(in.ctl);
      if (s == OpenStatus::kOpened) break;
      in.handle = in.ctl.handle = kNoFile;  // closed by the failed read
      switch (s) {
        case OpenStatus::kNoMemory: return sort_code::kNoMemory;
        case OpenStatus::kBadLayout: return sort_code::kInvalidDataFile;
        case OpenStatus::kOldFormat: return sort_code::kOldFormat;
        // The unlocking does not let this run go on: it ends with kWasLocked, and the next run
        // finds the file unlocked.
        case OpenStatus::kLocked:
          in.lock.release();
          datafile_unlock(in.ctl);
          return sort_code::kWasLocked;
        case OpenStatus::kOwnerIdMissing: {
          std::optional<std::string> id;
          if (job.prompt && job.prompt->can_ask())
            id = job.prompt->ask_owner_id(std::string(sort_text::kOwnerIdRequired) +
                                              std::string(base_name(in.path)),
                                          open_text::kOwnerIdLabel);
          if (!id || id->empty()) return sort_code::kOwnerMissing;
          in.ctl.owner_id = id->substr(0, kMaxOwnerIdLength);
          in.handle = in.ctl.handle = file_open(in.path, kOpenRead);
          if (in.handle == kNoFile) return sort_code::kFileNotFound;
          continue;
        }
        case OpenStatus::kOwnerIdWrong: return sort_code::kOwnerWrong;
        default: return int(s);
      }
    }
  } else {
    // Only the header and the owner data are filled in here. Fields, keys and arrays of a further
    // input stay empty, and code that needs them has to take them from the first input or from
    // job.output.
    const DataFileControl& first = job.inputs.front().ctl;
    uint8_t hb[kDataFileHeaderSize];
    if (datafile_read_header(in.handle, hb, first) != 0) return sort_code::kInvalidDataFile;
    in.ctl.header = DataFileHeader::decode(hb);
    in.ctl.owner_id = first.owner_id;
    in.ctl.owner_key = first.owner_key;
    const DataFileHeader& a = first.header;
    const DataFileHeader& b = in.ctl.header;
    // Comparing the whole flag word also keeps out mixtures, such as a compressed input beside a
    // plain one or one with memos beside one without.
    if (a.flags != b.flags || a.record_length != b.record_length ||
        a.field_count != b.field_count || a.key_count != b.key_count ||
        a.picture_count != b.picture_count || a.array_count != b.array_count ||
        a.first_record_offset != b.first_record_offset)
      return sort_code::kInputsDoNotMatch;
  }
  const DataFileHeader& h = in.ctl.header;
  // A file whose header miscounts its records is not copied: the copy goes
  // by the count and would drop records that lie in the file (or read
  // records that are not there). The rebuild repairs it first.
  if (!h.has(DataFileFlags::kCompressed) && !datafile_records_sound(in.handle, h))
    return sort_code::kRecordsDamaged;
  if (h.has(DataFileFlags::kMemo)) {
    OpenStatus s = memo_open(in.ctl);
    if (s == OpenStatus::kMemoOpenFailed) return sort_code::kMemoNotFound;
    if (s == OpenStatus::kMemoInvalid) return sort_code::kBadMemo;
    if (s != OpenStatus::kOpened) return sort_code::kNoMemory;
  }
  in.first_record = h.first_record_offset;
  in.record_count = h.record_count;
  // `left` counts the records not yet read from the file and falls during the copy, while
  // record_count keeps the total.
  in.left = h.record_count;
  in.compressed = h.has(DataFileFlags::kCompressed);
  // The first input becomes the pattern of the output. Path and handles stay at their defaults, as
  // the output gets its own in datafile_combine.
  if (!further) {
    DataFileControl& out = job.output;
    out = DataFileControl{};
    out.header = in.ctl.header;
    out.fields = in.ctl.fields;
    out.keys = in.ctl.keys;
    out.components = in.ctl.components;
    out.pictures = in.ctl.pictures;
    out.arrays = in.ctl.arrays;
    out.owner_id = in.ctl.owner_id;
    out.owner_key = in.ctl.owner_key;
  }
  return 0;
}

// Returns bytes, not records; fewer than asked for means the end of the file or an error, and
// callers compare with records * len. For a compressed input in.rle carries an unfinished run from
// one block to the next, so blocks must be read in order and the file position left alone in
// between.
size_t record_block_read(SortInput& in, size_t records) {
  const size_t len = in.ctl.header.record_length;
  const size_t want = records * len;
  if (in.buffer.size() < want) in.buffer.resize(want);
  if (in.compressed) return rle_read(want, in.buffer.data(), in.handle, in.rle);
  size_t got = 0;
  while (got < want) {
    long n = file_read(in.handle, in.buffer.data() + got, want - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

// The status is the first byte of a record, and numbers start at 1. With first_record_offset 500
// and record_length 40, record 3 lies at 500 + 2 * 40 = 580. A number outside the file is no
// error: it gives 0 with a status of 0. The sum is done in 64 bits because number times length can
// exceed 32.
int record_status_read(const DataFileControl& ctl, uint32_t n, uint8_t* status) {
  *status = 0;
  if (n == 0 || n > ctl.header.record_count) return 0;
  uint64_t at = ctl.header.first_record_offset + uint64_t(n - 1) * ctl.header.record_length;
  return read_exact_at(ctl.handle, at, status, 1) ? 0 : -1;
}

// Searches from both ends and stops at the first live record each time. With 5 records of which 1
// and 5 are deleted, the bounds become 2 and 4; with no live record both are 0. A compressed file
// keeps the bounds it has, since its records have no fixed places to read. The header is written
// in either case.
int datafile_update_live_bounds(DataFileControl& ctl) {
  DataFileHeader& h = ctl.header;
  if (!h.has(DataFileFlags::kCompressed)) {
    h.first_live_record = h.last_live_record = 0;
    if (h.record_count > h.deleted_count) {
      uint8_t st = 0;
      for (uint32_t n = 1; n <= h.record_count; ++n) {
        if (record_status_read(ctl, n, &st) != 0) return -1;
        if (!RecordStatus::deleted(st)) {
          h.first_live_record = n;
          break;
        }
      }
      for (uint32_t n = h.record_count; n >= 1; --n) {
        if (record_status_read(ctl, n, &st) != 0) return -1;
        if (!RecordStatus::deleted(st)) {
          h.last_live_record = n;
          break;
        }
      }
    }
  }
  return datafile_write_header(ctl);
}

// The order is the old memo file aside, the new memo file in, the data file in, then the renames
// in `after`. An empty from_memo means there is no memo file to swap. A leftover backup that
// cannot be deleted ends the call before anything is renamed.
SwapResult sort_swap_pair(const std::string& from, const std::string& to, const std::string& from_memo,
                          const std::string& to_memo, const std::vector<SwapRename>& after) {
  std::vector<SwapRename> renames;
  std::vector<std::string> afterwards;
  if (!from_memo.empty()) {
    // The old memo file aside under a fixed name, so that a rename that fails
    // can put it back.
    const std::string backup = path_with_extension(to_memo, ".M01");
    if (file_is_regular(backup) && file_delete(backup) != 0) return SwapResult::kUnchanged;
    if (file_is_regular(to_memo)) {
      renames.push_back({to_memo, backup});
      afterwards.push_back(backup);
    }
    renames.push_back({from_memo, to_memo});
  }
  renames.push_back({from, to});
  renames.insert(renames.end(), after.begin(), after.end());
  return swap_files(to, renames, afterwards);
}

namespace {

// Everything the copy holds, released on every way out.
struct CopyState {
  CombineJob& job;
  FileHandle out = kNoFile;
  bool memo = false;
  explicit CopyState(CombineJob& j) : job(j) {}
  // There is no destructor, so every early return before the swap has to go through here. It hands
  // the code back to allow `return st.fail(2)`. It deletes both temporary files, so it must not be
  // used once a swap has begun and may still need them.
  int fail(int code) {
    if (out != kNoFile) file_close(out);
    out = kNoFile;
    job.output.handle = kNoFile;
    if (job.output.memo_handle != kNoFile) file_close(job.output.memo_handle);
    job.output.memo_handle = kNoFile;
    job.output_lock.release();
    file_delete(job.temp_path);
    if (memo) file_delete(job.temp_memo_path);
    for (SortInput& in : job.inputs) in.close();
    return code;
  }
};

}  // namespace

// Returns 0, 1 for too little memory, 2 for a failure on the output side, 3 for an input that
// cannot be read, or -1 when the copy is given up over unreadable memos. The inputs must have
// passed sort_input_open. Until step 9 the old output file is untouched, so a failure before then
// costs only the temporary files.
int datafile_combine(CombineJob& job) {
  CopyState st(job);
  DataFileControl& out = job.output;
  DataFileHeader& h = out.header;
  const size_t len = h.record_length;
  st.memo = h.has(DataFileFlags::kMemo);
  job.temp_path = path_with_extension(job.output_path, ".T00");
  job.temp_memo_path = path_with_extension(job.output_path, ".M00");
  if (job.prompt)
    job.prompt->progress(job.several || job.inputs.size() > 1 ? sort_text::kCombining
                                                              : sort_text::kReading);

  // 1. The output files under their temporary names.
  st.out = file_create(job.temp_path);
  if (st.out == kNoFile) return st.fail(2);
  out.handle = st.out;
  if (job.output_lock.take_exclusive(job.temp_path) != 0) return st.fail(2);
  if (st.memo) {
    // Made under its own name (no passing temporary name), so that a run
    // cut off leaves nothing the next run does not find.
    out.memo_handle = file_create(job.temp_memo_path);
    if (out.memo_handle == kNoFile) return st.fail(2);
    uint8_t head[kMemoHeaderSize];
    memo_header_encode(MemoFileHeader{}, head);
    if (file_write(out.memo_handle, head, sizeof head) != 0) return st.fail(2);
    out.memo_header = MemoFileHeader{};
    out.memo_buffer.assign(h.memo_length, ' ');
  }

  // 2. The header and layout.
  if (job.compress) h.flags |= DataFileFlags::kCompressed;
  else h.flags &= uint16_t(~DataFileFlags::kCompressed);
  h.flags &= uint16_t(~DataFileFlags::kLocked);
  h.signature = kDataFileSignature;
  // The layout goes to disk with zero counts. The copy builds the real values in h, and step 6
  // writes the header again.
  h.record_count = h.deleted_count = 0;
  h.first_live_record = h.last_live_record = h.deleted_head = 0;
  if (job.remove_key_files) {
    out.keys.clear();
    out.components.clear();
  }
  // Comes after the keys may have been dropped, so that the header agrees with the layout written
  // next.
  datafile_set_counts(out);
  if (datafile_write_layout(out) != 0) return st.fail(2);

  // 3. The inputs with records.
  uint64_t total = 0;
  size_t with_records = 0;
  for (const SortInput& in : job.inputs) {
    total += in.record_count;
    if (in.record_count) ++with_records;
  }
  uint32_t written = 0;
  if (total > 0) {
    // Record numbers and the deleted chain are 32 bits wide, so a larger total cannot be numbered.
    if (total > UINT32_MAX) return st.fail(2);
    // 4. Buffers.
    size_t budget = job.budget.combine_bytes > 12 ? job.budget.combine_bytes - 12 : 0;
    // The budget is shared evenly by one buffer for each input with records and one for the
    // output; b is in records. With 100,000 bytes left, records of 100 bytes and 3 inputs, b is
    // 1000 / 4 = 250. The next line keeps a buffer within 65,520 bytes. A record too long for its
    // share gives 0, which is reported as no memory.
    size_t b = budget / len / (with_records + 1);
    b = std::min(b, size_t(65520) / len);
    if (b == 0) return st.fail(1);
    std::vector<uint8_t> obuf;
    try {
      obuf.resize(b * len);
      for (SortInput& in : job.inputs)
        if (in.record_count) in.buffer.resize(std::min<size_t>(b, in.record_count) * len);
    } catch (const std::bad_alloc&) {
      return st.fail(1);
    }
    // Every input gets its first block before any record is copied. A block shorter than the
    // counts promise ends the copy instead of giving a shorter output.
    for (SortInput& in : job.inputs) {
      if (!in.record_count) continue;
      if (file_seek(in.handle, int64_t(in.first_record), 0) < 0) return st.fail(3);
      in.rle.reset();
      size_t k = std::min<size_t>(b, in.left);
      if (record_block_read(in, k) != k * len) return st.fail(3);
      in.filled = k;
      in.at = 0;
      in.left -= uint32_t(k);
    }
    // 5. The copy.
    size_t in_obuf = 0;
    // Writes the gathered records as one block, which may be partly filled at the end. The two
    // writers report differently: rle_write_block returns the byte count, file_write returns 0 on
    // success.
    auto flush = [&]() -> bool {
      if (in_obuf == 0) return true;
      size_t n = in_obuf * len;
      bool ok = job.compress ? rle_write_block(n, obuf.data(), st.out) == n
                             : file_write(st.out, obuf.data(), n) == 0;
      written += uint32_t(in_obuf);
      in_obuf = 0;
      return ok;
    };
    for (SortInput& in : job.inputs) {
      while (in.at < in.filled) {
        const uint8_t* src = in.buffer.data() + in.at * len;
        uint8_t* dst = obuf.data() + in_obuf * len;
        // The number this record gets in the output if it is kept. A flush moves in_obuf into
        // written, so the sum runs on: with 250 written and 3 in the buffer the next record is
        // 254.
        const uint32_t number = written + uint32_t(in_obuf) + 1;
        bool keep = true;
        if (RecordStatus::deleted(src[0])) {
          if (job.retain_deletions) {
            std::memcpy(dst, src, len);
            dst[0] = RecordStatus::kDeleted | RecordStatus::kCombined;
            // Each deleted record stores the previous head, and the header points at the newest.
            // If output records 2 and 5 are deleted, 2 stores 0, 5 stores 2 and deleted_head is 5.
            // The same 4 bytes hold the memo pointer of a live record, so a deleted record's memo
            // is not copied.
            put_u32(dst + 1, h.deleted_head);
            h.deleted_head = number;
            ++h.deleted_count;
          } else {
            // The slot in the output buffer is not counted, so the next record takes it and the
            // number.
            keep = false;
          }
        } else {
          std::memcpy(dst, src, len);
          // Replaces the whole status byte, so other status bits of the input record are not
          // carried over.
          dst[0] = RecordStatus::kCombined;
          if (h.first_live_record == 0) h.first_live_record = number;
          h.last_live_record = number;
          if (st.memo) {
            // The copied pointer refers to the input's memo file and means nothing in the new one.
            // It is cleared first, so a record whose memo cannot be read ends up without a memo
            // instead of with a stray pointer.
            put_u32(dst + 1, 0);
            if (get_u32(src + 1) != 0) {
              ++job.memos;
              if (memo_read(in.ctl.memo_handle, in.ctl, src) != 0) {
                ++job.failed_memos;
                // Without anyone to ask, the first unreadable memo ends the copy. Otherwise it is
                // only counted, and one question for all of them follows in step 8.
                if (!job.prompt || !job.prompt->can_ask()) return st.fail(-1);
              } else {
                // Blanks first, so that no text of the previous memo remains behind a shorter one.
                std::fill(out.memo_buffer.begin(), out.memo_buffer.end(), uint8_t(' '));
                std::memcpy(out.memo_buffer.data(), in.ctl.memo_buffer.data(),
                            std::min(out.memo_buffer.size(), in.ctl.memo_buffer.size()));
                if (memo_write(out.memo_handle, out, dst) != 0) return st.fail(2);
              }
            }
          }
        }
        // The buffer is flushed as soon as it is full, so there is always room at dst for the next
        // record.
        if (keep && ++in_obuf == b && !flush()) return st.fail(2);
        // When the block is used up and nothing is left in the file, at stays equal to filled and
        // the loop over this input ends.
        if (++in.at == in.filled && in.left > 0) {
          size_t k = std::min<size_t>(b, in.left);
          if (record_block_read(in, k) != k * len) return st.fail(3);
          in.filled = k;
          in.at = 0;
          in.left -= uint32_t(k);
        }
      }
    }
    // 6. The rest and the counts.
    if (!flush()) return st.fail(2);
  }
  h.record_count = written;
  if (datafile_write_header(out) != 0) return st.fail(2);
  if (st.memo && memo_header_write(out.memo_handle, out) != 0) return st.fail(2);
  // Synced before a rename makes it visible; a staged data file is synced
  // by whoever swaps it in, after its last change.
  if (!job.stage_only && file_commit(st.out) != 0) return st.fail(2);
  // Unlike the data file, the memo file is synced even when staged, because its handle is closed
  // below.
  if (st.memo && file_commit(out.memo_handle) != 0) return st.fail(2);

  // 7. The inputs are closed; their locks stay until the output is in place.
  for (SortInput& in : job.inputs) {
    if (in.handle != kNoFile) file_close(in.handle);
    in.handle = in.ctl.handle = kNoFile;
    memo_close(in.ctl);
    in.buffer.clear();
  }

  // 8. Memos that could not be read.
  if (job.failed_memos > 0 && job.prompt && job.prompt->can_ask()) {
    std::vector<std::string> lines{std::to_string(job.failed_memos) + std::string(sort_text::kOf) +
                                       std::to_string(job.memos) +
                                       std::string(sort_text::kMemosCleared),
                                   std::string(sort_text::kAbortOrContinue)};
    // Asked while the output still has its temporary name, so a refusal leaves the existing output
    // as it was.
    if (!job.prompt->ask_continue(lines)) return st.fail(-1);
  }

  // A staged data file stays open in out.handle and keeps its lock; from here on the caller owns
  // it and both temporary files.
  if (job.stage_only) {
    if (st.memo) {
      file_close(out.memo_handle);
      out.memo_handle = kNoFile;
    }
    out.path = job.temp_path;
    return 0;
  }

  // 9. The swap.
  file_close(st.out);
  st.out = kNoFile;
  out.handle = kNoFile;
  if (st.memo) {
    file_close(out.memo_handle);
    out.memo_handle = kNoFile;
  }
  // Old key files point at old record numbers: none of the family stays,
  // and they go first, so that no kill leaves them beside the new records
  // (a missing key file is rebuilt at the next open).
  for (unsigned k = 1; k <= 255; ++k) {
    std::string kp = key_file_path(job.output_path, k);
    if (file_is_regular(kp) && file_delete(kp) != 0) return st.fail(2);
  }
  SwapResult sw = sort_swap_pair(job.temp_path, job.output_path, st.memo ? job.temp_memo_path : "",
                                 st.memo ? memo_file_path(job.output_path) : "");
  // Nothing was renamed in this case, so the temporary files can be deleted like after any other
  // failure. In the case below they may still be needed, which is why it returns without fail().
  if (sw == SwapResult::kUnchanged) return st.fail(2);
  if (sw != SwapResult::kDone) {
    // The journal finishes the swap at the next open: its files stay.
    job.output_lock.release();
    for (SortInput& in : job.inputs) in.close();
    return 2;
  }
  // Set before the reopening, so that a result of 2 with swapped set tells the caller that the new
  // file is already in place.
  job.swapped = true;
  for (SortInput& in : job.inputs) in.close();
  job.replaced_lock.release();
  out.path = job.output_path;
  out.handle = file_open(job.output_path, kOpenReadWrite);
  if (out.handle == kNoFile) return 2;
  return 0;
}

}  // namespace zano
