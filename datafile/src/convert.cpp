/*
 * Converts a data file to a new layout, or creates one, by building the result under temporary
 * names and swapping it in. datafile_convert checks names and locks, pairs output fields with
 * input fields in a plan, and decides from both layouts whether fields, encryption or memos need
 * work. datafile_convert_records then reads, decrypts, carries, encrypts and writes one record
 * after another. Old key files go before the swap and new ones are built after it. The input must
 * already be open; the output's handles, path and header change during the run.
 */
#include "datafile/convert.h"


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "datafile/bytes.h"
#include "datafile/dates.h"
#include "datafile/field_types.h"
#include "datafile/key_page.h"
#include "datafile/memo.h"
#include "datafile/picture.h"
#include "datafile/station_lock.h"
#include "datafile/swap.h"
#include "new_file.h"

namespace zano {

// ---- Pairing ------------------------------------------------------------------

namespace {

// Only trailing blanks go; leading ones stay and count in comparisons.
std::string trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The label without a prefix that names its own file.
std::string without_prefix(const FixedText<16>& label, const DataFileHeader& h) {
  std::string l = fixed_text_str(label);
  size_t colon = l.find(':');
  if (colon == std::string::npos) return l;
  // With the file prefix "CUS", "CUS:NAME" gives "NAME", while "TAX:RATE" stays whole because
  // "TAX" is neither prefix of this file. An empty part before the colon is kept as well.
  std::string before = trimmed(std::string_view(l).substr(0, colon));
  if (!before.empty() &&
      (before == fixed_text_str(h.file_prefix) || before == fixed_text_str(h.record_prefix)))
    return l.substr(colon + 1);
  return l;
}

}  // namespace

// The plan has one entry for each output field: the 1-based number of the input field that feeds
// it, or 0 for none. The first matching input field wins, and one input field may feed several
// output fields.
ConversionPlan conversion_plan_build(const DataFileControl& in, const DataFileControl& out) {
  ConversionPlan plan(out.fields.size(), 0);
  for (size_t i = 0; i < out.fields.size(); ++i) {
    std::string label = fixed_text_str(out.fields[i].label);
    if (label.empty()) continue;
    for (size_t j = 0; j < in.fields.size() && !plan[i]; ++j)
      if (fixed_text_str(in.fields[j].label) == label) plan[i] = uint16_t(j + 1);
    if (plan[i]) continue;
    // An exact label match takes precedence; this second search lets "OLD:NAME" feed "NEW:NAME"
    // when each prefix belongs to its own file.
    std::string bare = without_prefix(out.fields[i].label, out.header);
    for (size_t j = 0; j < in.fields.size() && !plan[i]; ++j)
      if (without_prefix(in.fields[j].label, in.header) == bare) plan[i] = uint16_t(j + 1);
  }
  return plan;
}

std::string conversion_feed_text(const DataFileControl& in, const DataFileControl& out,
                                 const ConversionPlan& plan, size_t i) {
  if (i >= out.fields.size() || fixed_text_str(out.fields[i].label).empty())
    return std::string(convert_text::kNoLabel);
  // Plan entries count from 1, so entry 3 names in.fields[2]. An entry beyond the input's fields
  // reads as a new field.
  if (i < plan.size() && plan[i] && plan[i] <= in.fields.size())
    return fixed_text_str(in.fields[plan[i] - 1].label);
  return std::string(convert_text::kNewField);
}

// ---- Deciding -----------------------------------------------------------------

namespace {

// Fields are compared by the text of their pictures, because the same picture may have a different
// number in each file. A number outside the list gives an empty text.
std::string picture_text_of(const DataFileControl& f, const FieldDescriptor& d) {
  if (field_type_of(d.type) != FieldType::PICTURE) return {};
  if (d.picture_number == 0 || d.picture_number > f.pictures.size()) return {};
  return f.pictures[d.picture_number - 1].text();
}

// Two fields outside arrays (number 0) match. A number beyond its file's array list counts as a
// difference, which forces a field conversion instead of a byte copy.
bool same_array(const DataFileControl& in, const FieldDescriptor& a, const DataFileControl& out,
                const FieldDescriptor& b) {
  if (a.array_number != b.array_number) return false;
  if (a.array_number == 0) return true;
  if (a.array_number > in.arrays.size() || b.array_number > out.arrays.size()) return false;
  const ArrayDescriptor& x = in.arrays[a.array_number - 1];
  const ArrayDescriptor& y = out.arrays[b.array_number - 1];
  if (x.head_word1 != y.head_word1 || x.head_word3 != y.head_word3) return false;
  if (x.dimensions.size() != y.dimensions.size()) return false;
  for (size_t i = 0; i < x.dimensions.size(); ++i)
    if (x.dimensions[i].count != y.dimensions[i].count || x.dimensions[i].stride != y.dimensions[i].stride)
      return false;
  return true;
}

// The encrypt flag counts only together with the owner flag.
bool encrypt_of(const DataFileControl& f) {
  return f.header.has(DataFileFlags::kOwner) && f.header.has(DataFileFlags::kEncrypt);
}

}  // namespace

ConversionDecisions conversion_decide(const DataFileControl& in, const DataFileControl& out,
                                      const ConversionPlan& plan, bool same_data_path) {
  ConversionDecisions d;
  const bool in_enc = encrypt_of(in), out_enc = encrypt_of(out);
  // Two plain files need no rescrambling even if their owner keys differ; two encrypted ones need
  // it only when the keys differ.
  d.rescramble = (in_enc || out_enc) && (in_enc != out_enc || in.owner_key != out.owner_key);
  // Bytes may be copied as they stand only if every field keeps its place and form, so one
  // difference is enough to convert. The equal field counts tested here also keep in.fields[i] in
  // range below.
  bool convert = in.header.record_length != out.header.record_length || in.fields.size() != out.fields.size();
  for (size_t i = 0; !convert && i < out.fields.size(); ++i) {
    // Field i must be fed by field i itself. Swapping the first two fields gives the plan {2, 1},
    // and a field with no source has 0; both end the search here.
    if (i >= plan.size() || plan[i] != i + 1) {
      convert = true;
      break;
    }
    const FieldDescriptor& a = in.fields[i];
    const FieldDescriptor& b = out.fields[i];
    if (a.type != b.type || a.offset != b.offset || a.length != b.length || a.digits != b.digits ||
        a.decimals != b.decimals || !same_array(in, a, out, b) ||
        picture_text_of(in, a) != picture_text_of(out, b))
      convert = true;
  }
  d.convert_fields = convert;
  const bool in_memo = in.header.has(DataFileFlags::kMemo), out_memo = out.header.has(DataFileFlags::kMemo);
  if (out_memo) {
    if (in_memo) {
      // A new memo length or a change of encryption means each memo has to be written again. With
      // neither, an output at another path gets a copy, while a conversion in place sets no flag
      // and keeps the memo file and the links into it.
      if (in.header.memo_length != out.header.memo_length || d.rescramble || in_enc != out_enc)
        d.rewrite_memos = true;
      else if (!same_data_path)
        d.copy_memos = true;
    } else {
      d.create_empty_memo = true;
    }
  }
  d.memos_handled = (in_memo && out_memo) || d.rewrite_memos || d.copy_memos;
  return d;
}

std::string_view conversion_decision_text(const ConversionDecisions& d) {
  // A mere copy of memos is not announced: it falls through to the text for an unchanged layout.
  const bool records = d.convert_fields || d.rescramble;
  if (records && d.rewrite_memos) return convert_text::kRecordsAndMemos;
  if (records) return convert_text::kRecords;
  if (d.rewrite_memos) return convert_text::kMemos;
  return convert_text::kLayoutUnchanged;
}

// ---- The record loop ------------------------------------------------------------

namespace {

struct CompiledField {
  std::string picture_text;
  CompiledPicture picture;
  bool usable = false;
  // The shape points into this object, so it must not outlive it. A picture that did not compile
  // is passed as null, with its text still filled in.
  FieldShape shape(const FieldDescriptor& f) const {
    FieldShape s;
    s.type = f.type;
    s.length = f.length;
    s.digits = f.digits;
    s.decimals = f.decimals;
    s.picture_text = picture_text;
    s.picture = usable ? &picture : nullptr;
    return s;
  }
};

void compile_field(const DataFileControl& file, const FieldDescriptor& f, CompiledField& c) {
  c.picture_text = picture_text_of(file, f);
  if (c.picture_text.empty()) return;
  std::string_view t = c.picture_text;
  // A leading '@' is dropped for the compiler only; picture_text keeps it.
  if (!t.empty() && t.front() == '@') t.remove_prefix(1);
  c.usable = picture_compile(t, c.picture) == 0;
}

// Null stands for a single value: no array, an array number outside the list, or an array without
// dimensions. A list that is returned therefore has at least one dimension, which carry_array
// relies on.
const std::vector<ArrayDimension>* dims_of(const DataFileControl& file, const FieldDescriptor& f) {
  if (f.array_number == 0 || f.array_number > file.arrays.size()) return nullptr;
  const auto& d = file.arrays[f.array_number - 1].dimensions;
  return d.empty() ? nullptr : &d;
}

// Converts one output field of one record.
class FieldCarrier {
 public:
  // Pictures are compiled once here and used for every record. The two files and the plan are held
  // by reference and must outlive the carrier.
  FieldCarrier(const DataFileControl& in, const DataFileControl& out, const ConversionPlan& plan, int year)
      : in_(in), out_(out), plan_(plan), year_(year), in_pics_(in.fields.size()), out_pics_(out.fields.size()) {
    for (size_t i = 0; i < in.fields.size(); ++i) compile_field(in, in.fields[i], in_pics_[i]);
    for (size_t i = 0; i < out.fields.size(); ++i) compile_field(out, out.fields[i], out_pics_[i]);
  }

  // Both records prefix first, plain.
  void carry(const uint8_t* in_rec, uint8_t* out_rec) const {
    const size_t in_n = in_.data_length(), out_n = out_.data_length();
    const uint8_t* src = in_rec + kRecordPrefixSize;
    uint8_t* dst = out_rec + kRecordPrefixSize;
    for (size_t i = 0; i < out_.fields.size(); ++i) {
      const FieldDescriptor& of = out_.fields[i];
      // Blanking comes first, so a field without a source, or array elements the input cannot
      // fill, keep the blank value. field_blank takes the whole record, whereas the offsets below
      // count from behind the prefix.
      field_blank(out_, of, out_rec);
      uint16_t from = i < plan_.size() ? plan_[i] : 0;
      if (from == 0 || from > in_.fields.size()) continue;
      const FieldDescriptor& inf = in_.fields[from - 1];
      const FieldShape is = in_pics_[from - 1].shape(inf);
      const FieldShape os = out_pics_[i].shape(of);
      auto one = [&](size_t in_off, size_t out_off) {
        if (is.length == 0 || os.length == 0) return;
        // A value that would run past the data of either record is skipped and its output stays
        // blank. This check covers array elements too, since their offsets come from strides in
        // the file's layout.
        if (in_off + is.length > in_n || out_off + os.length > out_n) return;
        field_convert_value(is, src + in_off, os, dst + out_off, year_);
      };
      const auto* idims = dims_of(in_, inf);
      const auto* odims = dims_of(out_, of);
      if (idims && odims) {
        carry_array(*idims, inf.offset, *odims, of.offset, one, out_n);
      } else {
        one(inf.offset, of.offset);  // an array gives or takes its first element
      }
    }
  }

 private:
  template <typename F>
  void carry_array(const std::vector<ArrayDimension>& id, size_t in_base, const std::vector<ArrayDimension>& od,
                   size_t out_base, F& one, size_t out_n) const {
    // Each output element is fed from the input element with the same
    // indexes, within the counts of both sides in every dimension; an input
    // dimension the output lacks stays at index 0, an output dimension the
    // input lacks has index 0 only.
    const size_t nd = od.size();
    // An input of 3 by 4 and an output of 5 by 2 give limits 3 and 2, so 6 elements are carried.
    // An input of 10 and an output of 4 by 3 give limits 4 and 1.
    std::vector<uint32_t> limit(nd);
    for (size_t k = 0; k < nd; ++k) {
      uint32_t in_count = k < id.size() ? id[k].count : 1;
      limit[k] = std::min<uint32_t>(od[k].count, in_count);
      if (limit[k] == 0) return;
    }
    std::vector<uint32_t> idx(nd, 0);
    // A sound array has no more elements than its record has bytes; a
    // damaged one is not walked further.
    size_t budget = out_n + 1;
    for (;;) {
      if (budget-- == 0) return;
      // Index times stride is worked out in 64 bits, because the product of two 32-bit values may
      // not fit in 32.
      uint64_t io = in_base, oo = out_base;
      for (size_t k = 0; k < nd; ++k) {
        oo += uint64_t(idx[k]) * od[k].stride;
        if (k < id.size()) io += uint64_t(idx[k]) * id[k].stride;
      }
      // Larger offsets are passed over before the cast, which then loses nothing even where size_t
      // has 32 bits.
      if (io < (uint64_t(1) << 32) && oo < (uint64_t(1) << 32)) one(size_t(io), size_t(oo));
      // The indexes count up like an odometer with the last one fastest: limits 3 and 2 give 00,
      // 01, 10, 11, 20, 21. A carry out of index 0 ends the walk.
      size_t k = nd;
      while (k > 0) {
        --k;
        if (++idx[k] < limit[k]) break;
        idx[k] = 0;
        if (k == 0) return;
      }
    }
  }

  const DataFileControl& in_;
  const DataFileControl& out_;
  const ConversionPlan& plan_;
  int year_;
  std::vector<CompiledField> in_pics_, out_pics_;
};

// Taken once for a conversion, so all its records are converted with the same year even if the run
// passes midnight at the year's end.
int current_year() {
  uint16_t m = 0, d = 0, y = 0;
  date_to_parts(date_today(), m, d, y);
  return y;
}

// Reads whole records in blocks.
class RecordReader {
 public:
  RecordReader(FileHandle h, size_t record_length, uint32_t count)
      : h_(h), len_(record_length), left_(count) {
    // A block is about 64 KB of whole records: length 100 gives 65536 / 100 = 655. The inner limit
    // avoids a division by zero, the outer one keeps one record per block when a record is longer
    // than that.
    per_block_ = std::max<size_t>(1, (size_t(64) << 10) / std::max<size_t>(1, len_));
  }
  // 1 a record, 0 no more records counted, -1 read error or short file.
  int next(const uint8_t** rec) {
    // The pointer handed out leads into the block buffer and holds only until a later call refills
    // it.
    if (at_ == filled_) {
      if (left_ == 0) return 0;
      size_t want = std::min<size_t>(per_block_, left_);
      buf_.resize(want * len_);
      uint64_t got = block_read_large(h_, buf_.data(), buf_.size());
      // A block that comes back short fails as a whole; the complete records at its start are not
      // handed out.
      if (got != buf_.size()) return -1;
      filled_ = want;
      at_ = 0;
      left_ -= uint32_t(want);
    }
    *rec = buf_.data() + at_ * len_;
    ++at_;
    return 1;
  }

 private:
  FileHandle h_;
  size_t len_;
  uint32_t left_;
  size_t per_block_;
  std::vector<uint8_t> buf_;
  size_t filled_ = 0, at_ = 0;
};

class RecordWriter {
 public:
  // There is no flush on destruction, so the owner has to call flush() after the last put() or
  // lose the records still in the buffer.
  RecordWriter(FileHandle h, size_t record_length) : h_(h), len_(record_length) {
    per_block_ = std::max<size_t>(1, (size_t(64) << 10) / std::max<size_t>(1, len_));
  }
  int put(const uint8_t* rec) {
    buf_.insert(buf_.end(), rec, rec + len_);
    if (buf_.size() >= per_block_ * len_) return flush();
    return 0;
  }
  int flush() {
    if (buf_.empty()) return 0;
    int r = block_write_large(h_, buf_.data(), buf_.size());
    // The buffer is emptied even when the write failed, so a failed flush cannot be repeated.
    buf_.clear();
    return r;
  }

 private:
  FileHandle h_;
  size_t len_;
  size_t per_block_;
  std::vector<uint8_t> buf_;
};

}  // namespace

// Both files must be open. Deleted records are written too, so each record keeps its number. The
// counts and the deleted chain are rebuilt in out.header on the way, and that header is written
// last, after all records. Returns 0, kConvertReadFailed or kConvertWriteFailed; after a failure
// the output is incomplete and the caller has to discard it.
int datafile_convert_records(DataFileControl& in, DataFileControl& out, const ConversionPlan& plan,
                             const ConversionDecisions& d, ConversionCounters* counters,
                             const std::function<void(std::string_view)>& progress) {
  ConversionCounters local;
  ConversionCounters& c = counters ? *counters : local;
  c = ConversionCounters{};
  DataFileHeader& oh = out.header;
  oh.record_count = 0;
  oh.deleted_count = 0;
  oh.deleted_head = 0;
  oh.first_live_record = 0;
  oh.last_live_record = 0;
  const size_t in_len = in.header.record_length, out_len = oh.record_length;
  // Shorter lengths would make the subtraction of the prefix size wrap round and the copies below
  // run out of bounds.
  if (in_len < kRecordPrefixSize || out_len < kRecordPrefixSize) {
    file_set_last_error(dos_error::kInvalidData);
    return kConvertReadFailed;
  }
  // False when the memo file stays in place; links are then carried over instead of memos being
  // written.
  const bool out_memo_file = d.rewrite_memos || d.copy_memos;
  const bool memos = d.memos_handled && in.memo_handle != kNoFile && !in.memo_buffer.empty();
  if (memos) out.memo_buffer.assign(oh.memo_length, ' ');
  if (file_seek(in.handle, int64_t(in.header.first_record_offset), 0) < 0) return kConvertReadFailed;
  if (file_seek(out.handle, int64_t(oh.first_record_offset), 0) < 0) return kConvertWriteFailed;

  const bool by_field = d.convert_fields;
  FieldCarrier carrier(in, out, plan, by_field ? current_year() : 0);
  RecordReader reader(in.handle, in_len, in.header.record_count);
  RecordWriter writer(out.handle, out_len);
  std::vector<uint8_t> irec(in_len), orec(out_len);
  const bool show = progress && (by_field || d.rescramble);
  for (uint32_t n = 1; n <= in.header.record_count; ++n) {
    const uint8_t* raw = nullptr;
    int r = reader.next(&raw);
    if (r != 1) {
      // Running out of counted records is no failed file call, so an error is set here; after a
      // read error the one already recorded stays.
      if (r == 0) file_set_last_error(dos_error::kInvalidData);
      return kConvertReadFailed;
    }
    if (show) progress(std::string(convert_text::kConvertingRecord) + std::to_string(n));
    // Decryption works in place, so it gets a copy rather than the reader's block.
    std::memcpy(irec.data(), raw, in_len);
    datafile_crypt_record(in, irec.data());
    const RecordPrefix ip = RecordPrefix::decode(irec.data());
    const bool deleted = RecordStatus::deleted(ip.status);
    // The status starts afresh: of the input's status only the deleted mark is carried over, and
    // the link stays 0 until a chain or a memo sets it.
    RecordPrefix op{RecordStatus::kConverted, 0};
    if (deleted) {
      // Each deleted record links to the one deleted before it in file order. If records 2 and 5
      // are deleted, 2 gets link 0, 5 gets link 2, and the head ends as 5.
      op.link = oh.deleted_head;
      oh.deleted_head = n;
      ++oh.deleted_count;
      op.status = RecordStatus::kConverted | RecordStatus::kDeleted;
    } else {
      if (oh.first_live_record == 0) oh.first_live_record = n;
      oh.last_live_record = n;
    }
    // Bytes that no field covers come out as zero instead of keeping those of the previous record.
    std::memset(orec.data(), 0, out_len);
    if (by_field) {
      carrier.carry(irec.data(), orec.data());
    } else {
      // The lengths are equal when the decisions come from conversion_decide; the smaller one
      // bounds the copy for a caller that brings its own.
      std::memcpy(orec.data() + kRecordPrefixSize, irec.data() + kRecordPrefixSize,
                  std::min(in_len, out_len) - kRecordPrefixSize);
    }
    // The prefix goes in before the memo step, which may still replace the link in it.
    op.encode(orec.data());
    // A deleted record is left out, as its link belongs to the deleted chain and a memo link would
    // break that chain.
    if (memos && ip.link != 0 && !deleted) {
      // The buffer still holds the previous memo. Blanks here pad a shorter input memo: 300 bytes
      // read into a buffer of 500 leave 200 blanks.
      std::fill(out.memo_buffer.begin(), out.memo_buffer.end(), uint8_t(' '));
      ++c.memos_read;
      if (memo_read(in.memo_handle, in, irec.data()) != 0) {
        // An unreadable memo does not stop the run: the record is written with link 0, that is,
        // without a memo, and the caller decides on the count.
        ++c.memos_failed;
      } else {
        std::memcpy(out.memo_buffer.data(), in.memo_buffer.data(),
                    std::min(in.memo_buffer.size(), out.memo_buffer.size()));
        if (out_memo_file) {
          if (out.memo_handle == kNoFile || memo_write(out.memo_handle, out, orec.data()) != 0)
            return kConvertWriteFailed;
        } else {
          // The memo file is not rewritten, so the old link is still right. It sits behind the
          // status byte.
          put_u32(orec.data() + 1, ip.link);
        }
      }
    }
    // Encryption comes last, once fields, prefix and link are final; the steps above need the
    // record plain.
    datafile_crypt_record(out, orec.data());
    if (writer.put(orec.data()) != 0) return kConvertWriteFailed;
    ++oh.record_count;
    ++c.records;
  }
  // The last, partly filled block has to be out before the header that counts its records.
  if (writer.flush() != 0) return kConvertWriteFailed;
  if (datafile_write_header(out) != 0) return kConvertWriteFailed;
  return 0;
}

// ---- Names ------------------------------------------------------------------------

std::string convert_temp_data_path(std::string_view data_path) { return path_with_extension(data_path, ".T00"); }
std::string convert_temp_memo_path(std::string_view data_path) { return path_with_extension(data_path, ".M00"); }

namespace {

// Changes ASCII letters only and does not use the options tables, so file names compare the same
// under any collation.
std::string upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  return s;
}

// The result includes the dot and is in upper case: "cust.dat" gives ".DAT". A dot in a directory
// name does not count, so "data.v1/cust" has no extension.
std::string extension_of(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return upper(trimmed(path.substr(dot)));
}

std::string name_of(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool base36(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The same file: the same name (letter case aside) or the same device and inode.
bool same_file(std::string_view a, std::string_view b) {
  if (upper(file_resolve_name(a)) == upper(file_resolve_name(b))) return true;
  FileStat sa, sb;
  // A file that does not exist has no inode to compare, so for names yet to be created the name
  // alone decides.
  if (file_stat(a, &sa) != 0 || file_stat(b, &sb) != 0) return false;
  return sa.device == sb.device && sa.inode == sb.inode;
}

}  // namespace

// These names are taken by files that go with a data file, which a conversion may create or
// delete, so datafile_convert refuses them as output. The last test covers key files such as
// ".K01" or ".KA3".
bool convert_side_file_name(std::string_view path) {
  std::string e = extension_of(path);
  if (e == ".MEM" || e == ".T00" || e == ".M00" || e == ".M01" || e == ".BLD" || e == ".KTP" || e == ".KNW" ||
      e == ".NEW" || e == ".LOG" || e == ".SWP")
    return true;
  return e.size() == 4 && e[1] == 'K' && base36(e[2]) && base36(e[3]);
}

// ---- Station locks -------------------------------------------------------------------

namespace {

// Exclusive use of a file to be replaced, or a read of the whole file held
// against writers (datafile/station_lock.h). A writer holds the update byte
// for one operation only, so a read waits a little for it.
int hold_exclusive(StationLock& lock, std::string_view path) { return lock.take_exclusive(path); }
int hold_for_reading(StationLock& lock, std::string_view path) {
  int e = 0;
  // At most 500 tries with pauses of 10 ms, about 5 seconds. Only EAGAIN is worth waiting for;
  // another error is returned at once.
  for (int i = 0; i < 500; ++i) {
    e = lock.take_for_reading(path);
    if (e != EAGAIN) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return e;
}

// ---- Swapping the files in ------------------------------------------------------------

struct SwapOutcome {
  // The defaults describe a swap that was not attempted: it failed, and the old files are still
  // there.
  bool ok = false;
  bool intact = true;  // the files under the output's names are as before
};

// Puts T (and N, when a memo file was written) in place of D (and M) as one
// swap through the journal (datafile/swap.h): the old memo file goes aside
// under the fixed name ".M01" first (put back should a later rename fail,
// deleted at the end), then the new memo file and the data file take their
// names. A kill at any instant leaves the old pair or a journal that the
// next open finishes.
SwapOutcome swap_in(const std::string& D, const std::string& M, const std::string& T, const std::string& N,
                    bool memo_written) {
  SwapOutcome o;
  std::vector<SwapRename> renames;
  std::vector<std::string> afterwards;
  if (memo_written) {
    const std::string aside = path_with_extension(M, ".M01");
    // The name has to be free before the old memo file can move to it; if it cannot be freed,
    // nothing has been renamed yet and the defaults are returned.
    if (file_is_regular(aside) && file_delete(aside) != 0) return o;
    if (file_is_regular(M)) {
      renames.push_back({M, aside});
      afterwards.push_back(aside);
    }
    // This has to follow the move of M, whose name it takes.
    renames.push_back({N, M});
  }
  renames.push_back({T, D});
  SwapResult r = swap_files(D, renames, afterwards);
  o.ok = r == SwapResult::kDone;
  // A result other than these two leaves both flags false: the swap is neither finished nor
  // undone.
  o.intact = r == SwapResult::kUnchanged;
  return o;
}

// The key files of the data file at `path` (its stem with ".Knn"), from one
// listing of its directory.
std::vector<std::string> key_files_of(const std::string& path) {
  std::vector<std::string> found;
  size_t slash = path.find_last_of("/\\");
  // For "/CUST.DAT" the directory is "/", not an empty string; a bare name is looked up in ".".
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // The stem ends at the first dot, as it does for the listed names below, so both sides are cut
  // alike.
  const std::string stem = upper(name.substr(0, name.find('.')));
  std::vector<std::string> names;
  if (file_io().list_dir(file_resolve_name(dir), &names) != 0) {
    // If the directory cannot be listed, the 255 possible key numbers are tried one by one. This
    // finds only the spelling key_file_path makes, while the listing accepts either letter case.
    for (unsigned k = 1; k <= 255; ++k)
      if (file_is_regular(key_file_path(path, k))) found.push_back(key_file_path(path, k));
    return found;
  }
  for (const std::string& n : names) {
    size_t dot = n.find('.');
    if (dot == std::string::npos || upper(n.substr(0, dot)) != stem) continue;
    std::string e = upper(n.substr(dot));
    if (e.size() == 4 && e[1] == 'K' && base36(e[2]) && base36(e[3])) found.push_back(prefix + n);
  }
  return found;
}

// The output's data and memo files under their fixed temporary names, open
// for the records as datafile_create leaves them: a conversion cut off
// leaves nothing the next run does not find. 0 or -1 (the caller closes and
// deletes them).
int create_temporaries(DataFileControl& out, const std::string& memo_path) {
  // The data file is created at out.path, so the caller sets that to the temporary name first.
  out.handle = file_create(out.path);
  if (out.handle < 0) {
    // A failed handle is replaced by kNoFile, so that close_output, which the caller runs after a
    // failure, does not try to close it.
    out.handle = kNoFile;
    return -1;
  }
  if (datafile_write_layout(out) != 0) return -1;
  if (out.header.has(DataFileFlags::kMemo)) {
    out.memo_handle = file_create(memo_path);
    if (out.memo_handle < 0) {
      out.memo_handle = kNoFile;
      return -1;
    }
    uint8_t head[kMemoHeaderSize];
    memo_header_encode(MemoFileHeader{}, head);
    if (file_write(out.memo_handle, head, sizeof head) != 0) return -1;
    out.memo_header = MemoFileHeader{};
    out.memo_buffer.assign(out.header.memo_length, ' ');
    out.memo_crc = memo_buffer_crc(out);
  }
  // Writing the layout moved the file position; this leaves it where the first record belongs.
  if (file_seek(out.handle, int64_t(out.header.first_record_offset), 0) < 0) return -1;
  out.status = OpenStatus::kOpened;
  return 0;
}

// Handles are reset as they are closed, so a second call does nothing.
void close_output(DataFileControl& out) {
  if (out.memo_handle != kNoFile) file_close(out.memo_handle);
  out.memo_handle = kNoFile;
  if (out.handle != kNoFile) file_close(out.handle);
  out.handle = kNoFile;
}

}  // namespace

// ---- The conversion ---------------------------------------------------------------------

ConvertResult datafile_convert(ConvertJob& job) {
  ConvertResult res;
  ConvertPrompt* prompt = job.prompt;
  auto show = [&](std::string_view t) {
    if (prompt) prompt->show(t);
  };
  // The result returned keeps the decisions and counters gathered so far. The line saying that the
  // file is unchanged appears only if there is a file at the output's path.
  auto fail = [&](ConvertStatus s, std::string_view text, bool intact = true) {
    res.status = s;
    res.message = std::string(text);
    res.original_intact = intact;
    show(text);
    if (intact && file_is_regular(job.output.path)) show(convert_text::kUnchanged);
    return res;
  };

  DataFileControl& out = job.output;
  // The path is resolved before the memo and temporary names are derived from it, so all of them
  // lie beside the same file.
  out.path = file_resolve_name(out.path);
  const std::string D = out.path;
  const std::string M = memo_file_path(D);
  const std::string T = convert_temp_data_path(D);
  const std::string N = convert_temp_memo_path(D);
  if (D.empty() || !datafile_name_valid(D)) return fail(ConvertStatus::kRefused, convert_text::kInvalidName);
  if (convert_side_file_name(D)) return fail(ConvertStatus::kRefused, convert_text::kSideFileName);
  DataFileControl* in = job.input;
  // A swap of an earlier run that was cut off is finished first.
  if (int r = swap_recover(D))
    return r == 1 ? fail(ConvertStatus::kInUse, convert_text::kInUse)
                  : fail(ConvertStatus::kCannotRename, convert_text::kCannotRename);
  // Tested only after the recovery above, which may itself have renamed files to this name.
  const bool d_exists = file_is_regular(D);
  // True for a conversion in place. The exclusive lock on D then covers the input as well, and no
  // reading lock is taken.
  const bool same = in && same_file(in->path, D);
  if (in && !same) {
    // Two different data files can still share names: CUST.DAT and CUST.OLD in one directory have
    // the same stem and thus the same key files. Replacing one would destroy files of the other,
    // so this is refused before anything is deleted.
    std::vector<std::string> theirs = {in->path, memo_file_path(in->path)};
    for (size_t k = 0; k < in->keys.size(); ++k) theirs.push_back(key_file_path(in->path, unsigned(k + 1)));
    std::vector<std::string> ours = {M, T, N, path_with_extension(D, ".BLD")};
    for (size_t k = 0; k < out.keys.size(); ++k) ours.push_back(key_file_path(D, unsigned(k + 1)));
    for (const auto& a : ours)
      for (const auto& b : theirs)
        if (same_file(a, b)) return fail(ConvertStatus::kRefused, convert_text::kSharesFiles);
  }
  if (!in && d_exists && !job.replace_without_input) return fail(ConvertStatus::kExists, convert_text::kExistsNoInput);

  // Exclusive use of the file to be replaced; an input only read is held
  // against writers.
  // Refused by another station: 55; a file that cannot be opened for the
  // lock (a read-only one) cannot be replaced either.
  auto lock_failed = [&](int e, std::string_view other) {
    return e == EAGAIN ? fail(ConvertStatus::kInUse, convert_text::kInUse)
                       : fail(ConvertStatus::kCannotCreate, other);
  };
  // They are declared at this level so that they last through the swap and the key build.
  StationLock replaced, reading, fresh;
  if (d_exists) {
    if (int e = hold_exclusive(replaced, D)) return lock_failed(e, convert_text::kCannotCreate);
  }
  if (in && !same) {
    if (int e = hold_for_reading(reading, in->path)) return lock_failed(e, convert_text::kCannotRead);
  }
  // What a run cut off left under the temporary names goes (one still
  // locked belongs to a run under way).
  for (const std::string& t : {T, path_with_extension(D, ".NEW")}) {
    // The probe lives for one pass only and is gone before the files are deleted. Just EAGAIN
    // stops the run; the ".NEW" file is tested here but not deleted below.
    StationLock probe;
    if (file_is_regular(t) && probe.take_exclusive(t) == EAGAIN)
      return fail(ConvertStatus::kInUse, convert_text::kInUse);
  }
  for (const std::string& t : {T, N, path_with_extension(M, ".M01")})
    if (file_is_regular(t)) file_delete(t);

  ConversionPlan plan;
  if (in) {
    plan = job.plan ? *job.plan : conversion_plan_build(*in, out);
    // A plan from the caller may have the wrong size or name missing fields; after this it has one
    // entry for each output field, each 0 or a valid input field number.
    plan.resize(out.fields.size(), 0);
    for (auto& p : plan)
      if (p > in->fields.size()) p = 0;
    res.decisions = conversion_decide(*in, out, plan, same);
    show(conversion_decision_text(res.decisions));
  } else if (out.header.has(DataFileFlags::kMemo)) {
    res.decisions.create_empty_memo = true;
  }
  const ConversionDecisions& d = res.decisions;
  const bool out_memo = out.header.has(DataFileFlags::kMemo);
  // False when the output has memos but the existing memo file stays as it is; N is then neither
  // created, swapped nor deleted.
  const bool memo_written = out_memo && (d.rewrite_memos || d.copy_memos || d.create_empty_memo);
  if (d_exists) show(convert_text::kWillReplace);

  // The output under its temporary names; key files come after the swap, as
  // those of T would carry D's key names.
  show(convert_text::kCreating);
  // The path names T only while the files are created, then goes back to D, from which the key
  // file names are made.
  out.path = T;
  const uint16_t flags = out.header.flags;
  // With the flag off, create_temporaries makes no memo file. The layout it writes lacks the flag
  // too, but the flag is restored in memory and datafile_convert_records writes the header again
  // at the end.
  if (out_memo && !memo_written) out.header.flags &= uint16_t(~DataFileFlags::kMemo);
  int created = create_temporaries(out, N);
  out.header.flags = flags;
  out.path = D;
  auto drop_temporaries = [&] {
    close_output(out);
    file_delete(T);
    if (memo_written) file_delete(N);
  };
  if (created != 0) {
    // Closing and deleting may change the last error, so the one from the failed creation is kept
    // for the caller.
    uint16_t err = file_last_error();
    drop_temporaries();
    file_set_last_error(err);
    return fail(ConvertStatus::kCannotCreate, convert_text::kCannotCreate);
  }
  // This lock marks the run as under way: another conversion to the same output finds T locked in
  // its probe and gives up.
  if (hold_exclusive(fresh, T) != 0) {
    drop_temporaries();
    return fail(ConvertStatus::kInUse, convert_text::kInUse);
  }

  if (in) {
    show(convert_text::kConverting);
    std::function<void(std::string_view)> progress;
    if (prompt) progress = [prompt](std::string_view t) { prompt->progress(t); };
    int r = datafile_convert_records(*in, out, plan, d, &res.counters, progress);
    if (r != 0) {
      drop_temporaries();
      return fail(r == kConvertReadFailed ? ConvertStatus::kCannotRead : ConvertStatus::kCannotWrite,
                  r == kConvertReadFailed ? convert_text::kCannotRead : convert_text::kCannotWrite);
    }
    // The count of memos read includes the failed ones, so the line can say 3 of 120.
    if (res.counters.memos_failed > 0) {
      std::string line = std::to_string(res.counters.memos_failed) + std::string(convert_text::kMemosOf) +
                         std::to_string(res.counters.memos_read);
      if (d_exists) {
        // Nobody to answer is a "no": memos are not cleared unasked.
        bool go = prompt && prompt->ask_continue(line + std::string(convert_text::kMemosWillBeCleared),
                                                 convert_text::kAbortOrContinue);
        if (!go) {
          close_output(out);  // the temporaries stay for a look
          res.status = ConvertStatus::kAborted;
          res.message = line + std::string(convert_text::kMemosWillBeCleared);
          show(convert_text::kUnchanged);
          return res;
        }
      } else if (prompt) {
        // No file is being replaced, so no old memos are at risk and the user is told without
        // being asked.
        prompt->notify({}, line + std::string(convert_text::kMemosHaveBeenCleared), convert_text::kPressAnyKey);
      }
    }
  }
  // The files are closed before their names change.
  close_output(out);

  // The old key files and report go before the swap, so that no kill leaves
  // them beside the new records (a missing key file is rebuilt at the next
  // open); every KEY of the new layout is built after the swap.
  const std::string bld = path_with_extension(D, ".BLD");
  bool cleared = true;
  // The deletion stands before the && so that it is tried for every file, even after one has
  // failed.
  for (const std::string& kp : key_files_of(D)) cleared = file_delete(kp) == 0 && cleared;
  if (file_is_regular(bld)) cleared = file_delete(bld) == 0 && cleared;
  SwapOutcome sw;
  // If an old file could not be deleted, no swap is tried and sw keeps its defaults, so the branch
  // below also removes the temporaries.
  if (cleared) sw = swap_in(D, M, T, N, memo_written);
  if (!sw.ok) {
    ConvertResult r = fail(ConvertStatus::kCannotRename, convert_text::kCannotRename, sw.intact);
    // Unless a journal stays for the next open to finish the swap, the
    // temporaries go.
    if (sw.intact) {
      file_delete(T);
      if (memo_written) file_delete(N);
    }
    return r;
  }
  res.replaced = d_exists;

  // The file is opened anew under its final name, as the handle used for the records was closed
  // before the swap.
  out.handle = file_open(D, kOpenReadWrite);
  KeyBuildSettings ks = job.key_settings;
  if (prompt && !ks.progress) ks.progress = [prompt](std::string_view t) { prompt->progress(t); };
  if (out.handle < 0 || key_build_all(out, ks) != 0) {
    close_output(out);
    // The new records are already in place by now, so the original is reported as no longer
    // intact.
    return fail(ConvertStatus::kCannotCreateKey, convert_text::kCannotCreateKey, false);
  }
  close_output(out);
  // An older report was deleted before the swap, so one found now comes from this key build.
  if (file_is_regular(bld)) {
    res.duplicates_report = bld;
    if (prompt)
      prompt->notify(convert_text::kCreatedDuplicateKeys, std::string(convert_text::kCreated) + name_of(bld),
                     convert_text::kPressAnyKey);
  }
  return res;
}

}  // namespace zano
