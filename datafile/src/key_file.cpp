#include "datafile/key_file.h"

#include <cstring>
#include <new>

#include "datafile/bytes.h"

namespace zano {

namespace {

constexpr size_t kPiece = 65500;

std::vector<KeyPart> key_parts(const DataFileControl& ctl, unsigned first_component,
                               unsigned key_number) {
  std::vector<KeyPart> parts;
  if (key_number == 0 || key_number > ctl.keys.size()) return parts;
  const KeyDescriptor& k = ctl.keys[key_number - 1];
  for (size_t c = 0; c < k.component_count; ++c) {
    size_t i = size_t(first_component) + c;
    if (i >= ctl.components.size()) return {};
    const KeyComponent& kc = ctl.components[i];
    parts.push_back(KeyPart{kc.type, kc.offset, kc.length});
  }
  return parts;
}

size_t parts_length(const std::vector<KeyPart>& parts) {
  size_t n = 0;
  for (const KeyPart& p : parts) n += p.length;
  return n;
}

// The spill file: sequential appends, reads at offsets.
class FileKeySpill final : public KeySpill {
 public:
  FileKeySpill(std::string path, FileHandle h) : path_(std::move(path)), h_(h) {}
  ~FileKeySpill() override {
    file_close(h_);
    file_delete(path_);
  }
  bool append(const uint8_t* data, size_t n) override {
    if (file_seek(h_, int64_t(size_), 0) < 0 || block_write_large(h_, data, n) != 0) return false;
    size_ += n;
    return true;
  }
  bool read_at(uint64_t offset, uint8_t* data, size_t n) override {
    if (offset + n > size_) return false;
    return file_seek(h_, int64_t(offset), 0) >= 0 && block_read_large(h_, data, n) == n;
  }

 private:
  std::string path_;
  FileHandle h_;
  uint64_t size_ = 0;
};

// Reads the data file's records in order, a block of records at a time.
class RecordReader {
 public:
  explicit RecordReader(DataFileControl& ctl) : ctl_(ctl) {}
  // False when the buffer cannot be had.
  bool start() {
    size_t len = ctl_.header.record_length;
    if (len < kRecordPrefixSize) return false;
    per_block_ = std::max<size_t>(1, kPiece / len);
    try {
      buf_.resize(per_block_ * len);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  // The next record (number n from 1) or nullptr at the end; failed() tells a
  // failed read from the end.
  const uint8_t* next(uint32_t& n) {
    const uint32_t total = ctl_.header.record_count;
    if (next_ > total) return nullptr;
    size_t len = ctl_.header.record_length;
    if (at_ == filled_) {
      uint32_t left = total - next_ + 1;
      size_t count = std::min<size_t>(left, per_block_);
      uint64_t off = uint64_t(ctl_.header.first_record_offset) + uint64_t(next_ - 1) * len;
      if (file_seek(ctl_.handle, int64_t(off), 0) < 0 ||
          block_read_large(ctl_.handle, buf_.data(), count * len) != count * len) {
        failed_ = true;
        return nullptr;
      }
      at_ = 0;
      filled_ = count;
    }
    n = next_++;
    return buf_.data() + (at_++) * len;
  }
  bool failed() const { return failed_; }

 private:
  DataFileControl& ctl_;
  std::vector<uint8_t> buf_;
  size_t per_block_ = 1, at_ = 0, filled_ = 0;
  uint32_t next_ = 1;
  bool failed_ = false;
};

}  // namespace

bool FileKeyPageStore::read_page(uint32_t n, uint8_t out[kKeyPageSize]) {
  return file_seek(h_, int64_t(n) * int64_t(kKeyPageSize), 0) >= 0 &&
         file_read_exact(h_, out, kKeyPageSize);
}

bool FileKeyPageStore::write_page(uint32_t n, const uint8_t in[kKeyPageSize]) {
  return file_seek(h_, int64_t(n) * int64_t(kKeyPageSize), 0) >= 0 &&
         file_write(h_, in, kKeyPageSize) == 0;
}

bool FileKeyPageStore::write_pages(uint32_t first, const uint8_t* in, size_t count) {
  return file_seek(h_, int64_t(first) * int64_t(kKeyPageSize), 0) >= 0 &&
         file_write(h_, in, count * kKeyPageSize) == 0;
}

uint64_t FileKeyPageStore::size_bytes() {
  int64_t end = file_seek(h_, 0, 2);
  return end < 0 ? 0 : uint64_t(end);
}

int key_header_read(KeyFileControl& kc) {
  FileKeyPageStore s(kc.handle);
  return key_header_read(s, kc.header) ? 0 : -1;
}

int key_header_write(KeyFileControl& kc) {
  FileKeyPageStore s(kc.handle);
  return key_header_write(s, kc.header) ? 0 : -1;
}

bool key_encode(const DataFileControl& ctl, unsigned first_component, unsigned key_number,
                const uint8_t* record, uint8_t* key) {
  std::vector<KeyPart> parts = key_parts(ctl, first_component, key_number);
  if (parts.empty() && (key_number == 0 || key_number > ctl.keys.size())) return false;
  uint8_t flags = ctl.keys[key_number - 1].flags;
  return key_encode_parts(parts.data(), parts.size(), flags, record + kRecordPrefixSize,
                          ctl.data_length(), key);
}

int key_is_null(const DataFileControl& ctl, unsigned first_component, unsigned key_number,
                const uint8_t* key) {
  std::vector<KeyPart> parts = key_parts(ctl, first_component, key_number);
  return key_parts_null(parts.data(), parts.size(), key);
}

KeyReportFile::KeyReportFile(std::string path)
    : path_(std::move(path)), report_([this](std::string_view text) -> bool {
        if (failed_) return false;
        if (handle_ == kNoFile) {
          handle_ = file_create(path_);
          if (handle_ == kNoFile) {
            failed_ = true;
            return false;
          }
        }
        if (file_write(handle_, text.data(), text.size()) != 0) {
          failed_ = true;
          return false;
        }
        return true;
      }) {}

KeyReportFile::~KeyReportFile() { close(); }

int KeyReportFile::key_report_duplicates(std::string_view key_path, uint32_t record,
                                         uint32_t group_first) {
  return report_.report(key_path, record, group_first) ? 0 : -1;
}

int KeyReportFile::close() {
  if (handle_ == kNoFile) return 0;
  int r = file_close(handle_);
  handle_ = kNoFile;
  return r;
}

int key_build(unsigned first_component, unsigned key_number, DataFileControl& ctl,
              const KeyBuildSettings& settings, KeyReportFile* report) {
  auto fail = [&ctl](OpenStatus st) {
    ctl.status = st;
    return -1;
  };
  if (key_number == 0 || key_number > ctl.keys.size()) return fail(OpenStatus::kKeyHeaderUnreadable);
  const KeyDescriptor& kd = ctl.keys[key_number - 1];
  std::vector<KeyPart> parts = key_parts(ctl, first_component, key_number);
  const size_t key_length = parts_length(parts);
  if (parts.size() != kd.component_count || key_length != kd.key_length ||
      !key_length_ok(key_length))
    return fail(OpenStatus::kKeyHeaderUnreadable);
  const size_t d = key_entry_size(key_length);

  const std::string key_path = key_file_path(ctl.path, key_number);
  const std::string temp_path = path_with_extension(key_path, ".KNW");
  const std::string spill_path = path_with_extension(key_path, ".KTP");

  RecordReader reader(ctl);
  if (!reader.start()) return fail(OpenStatus::kNoMemory);

  // One pass over the records into sorted runs.
  auto sorter = std::make_unique<KeyRunSorter>(key_length, settings.budget,
                                               [&spill_path]() -> std::unique_ptr<KeySpill> {
                                                 FileHandle h = file_create(spill_path);
                                                 if (h == kNoFile) return nullptr;
                                                 return std::make_unique<FileKeySpill>(spill_path, h);
                                               });
  const bool keep_null = (kd.flags & kKeyKeepNull) != 0;
  std::vector<uint8_t> record(ctl.header.record_length), entry(d);
  uint32_t n = 0;
  bool ok = true;
  while (const uint8_t* r = reader.next(n)) {
    if (RecordStatus::deleted(r[0])) continue;
    std::memcpy(record.data(), r, record.size());
    datafile_crypt_record(ctl, record.data());
    put_u32(entry.data(), n);
    if (!key_encode_parts(parts.data(), parts.size(), kd.flags, record.data() + kRecordPrefixSize,
                          ctl.data_length(), entry.data() + kKeyRecordSize)) {
      ok = false;
      break;
    }
    if (!keep_null && key_parts_null(parts.data(), parts.size(), entry.data() + kKeyRecordSize))
      continue;
    if (!sorter->add(entry.data())) {
      ok = false;
      break;
    }
  }
  if (reader.failed() || !ok || !sorter->finish()) {
    sorter.reset();  // closes and deletes the spill
    file_delete(key_path);
    return fail(OpenStatus::kKeyHeaderUnreadable);
  }

  // The tree, under the temporary name.
  FileHandle out = file_create(temp_path);
  if (out == kNoFile) {
    sorter.reset();
    file_delete(key_path);
    return fail(OpenStatus::kKeyHeaderUnreadable);
  }
  FileKeyPageStore store(out);
  KeyFileHeader header;
  header.flags = kd.flags;
  header.component_count = kd.component_count;
  bool repeat_run = false;  // the previous entry repeated the one before it
  bool report_failed = false;
  KeyLeafObserver observer;
  if (report && !(kd.flags & kKeyDup)) {
    observer = [&](const uint8_t* e, const uint8_t* prev) {
      if (!prev) return true;
      if (key_bytes_compare(e + kKeyRecordSize, prev + kKeyRecordSize, key_length) != 0) {
        repeat_run = false;
        return true;
      }
      uint32_t first = repeat_run ? 0 : key_entry_number(prev);
      repeat_run = true;
      if (report->key_report_duplicates(key_path, key_entry_number(e), first) != 0) {
        report_failed = true;
        return false;
      }
      return true;
    };
  }
  KeyTreeStatus st = key_tree_build(store, header, key_length, sorter->count(), *sorter, observer);
  sorter.reset();
  bool written = st == KeyTreeStatus::ok && !report_failed && file_commit(out) == 0;
  written = file_close(out) == 0 && written;
  if (!written || file_replace(temp_path, key_path) != 0) {
    file_delete(temp_path);
    file_delete(key_path);
    return fail(OpenStatus::kKeyHeaderUnreadable);
  }
  return 0;
}

int key_build_all(DataFileControl& ctl, const KeyBuildSettings& settings) {
  KeyReportFile report(path_with_extension(ctl.path, ".BLD"));
  unsigned first = 0;
  int result = 0;
  for (size_t k = 0; k < ctl.keys.size(); ++k) {
    const KeyDescriptor& kd = ctl.keys[k];
    unsigned this_first = first;
    first += kd.component_count;
    if (kd.is_index()) continue;
    if (settings.progress) {
      settings.progress(ctl.keys.size() >= 2 ? "Building key file #" + std::to_string(k + 1)
                                             : std::string("Building key file"));
    }
    if (key_build(this_first, unsigned(k + 1), ctl, settings, &report) != 0) {
      file_close(ctl.handle);
      ctl.handle = kNoFile;
      result = -1;
      break;
    }
  }
  if (report.close() != 0 && result == 0) result = -1;
  return result;
}

OpenStatus key_open_all(DataFileControl& ctl) {
  auto fail = [&ctl](OpenStatus st) {
    key_close_all(ctl);
    ctl.status = st;
    return st;
  };
  key_close_all(ctl);
  unsigned first = 0;
  for (size_t k = 0; k < ctl.keys.size(); ++k) {
    const KeyDescriptor& kd = ctl.keys[k];
    std::shared_ptr<KeyFileControl> kc;
    try {
      kc = std::make_shared<KeyFileControl>();
      ctl.key_files.push_back(kc);
    } catch (const std::bad_alloc&) {
      return fail(OpenStatus::kNoMemory);
    }
    kc->key_number = unsigned(k + 1);
    kc->first_component = first;
    first += kd.component_count;
    if (kd.is_index()) continue;
    kc->path = key_file_path(ctl.path, kc->key_number);
    kc->handle = file_open(kc->path, ctl.open_mode);
    if (kc->handle == kNoFile) return fail(OpenStatus::kKeyOpenFailed);
    FileKeyPageStore store(kc->handle);
    KeyShape shape{kd.flags, kd.component_count, kd.key_length};
    if (key_header_read(*kc) != 0 || !key_header_check(kc->header, shape, store.size_bytes()))
      return fail(OpenStatus::kKeyHeaderUnreadable);
    try {
      kc->page.assign(kKeyPageSize, 0);
    } catch (const std::bad_alloc&) {
      return fail(OpenStatus::kNoMemory);
    }
    KeyPage root;
    if (!store.read_page(kc->header.root_page, kc->page.data()))
      return fail(OpenStatus::kKeyHeaderUnreadable);
    key_page_decode(kc->page.data(), root);
    bool sound = key_page_check(root, kc->header) && root.next == 0 && root.previous == 0 &&
                 root.parent == 0 &&
                 (kc->header.levels == 1 ? root.count == kc->header.entry_count : root.count >= 1);
    if (!sound) return fail(OpenStatus::kKeyHeaderUnreadable);
    kc->state = kKeyStateOpen;
  }
  ctl.status = OpenStatus::kOpened;
  return OpenStatus::kOpened;
}

void key_close_all(DataFileControl& ctl) {
  for (auto& kc : ctl.key_files) {
    if (!kc) continue;
    if (kc->handle != kNoFile) file_close(kc->handle);
    kc->handle = kNoFile;
    kc->state = kKeyStateNoFile;
    kc->page.clear();
  }
  ctl.key_files.clear();
}

void ascii_upper(uint8_t* buf, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (buf[i] >= 'a' && buf[i] <= 'z') buf[i] = uint8_t(buf[i] - 'a' + 'A');
}

uint64_t block_read_large(FileHandle h, uint8_t* buf, uint64_t length) {
  uint64_t got = 0;
  while (got < length) {
    size_t piece = size_t(std::min<uint64_t>(length - got, kPiece));
    long r = file_read(h, buf + got, piece);
    if (r < 0) return got;
    if (r == 0) break;
    got += uint64_t(r);
  }
  return got;
}

int block_write_large(FileHandle h, const uint8_t* buf, uint64_t length) {
  uint64_t done = 0;
  while (done < length) {
    size_t piece = size_t(std::min<uint64_t>(length - done, kPiece));
    if (file_write(h, buf + done, piece) != 0) return -1;
    done += piece;
  }
  return 0;
}

}  // namespace zano
