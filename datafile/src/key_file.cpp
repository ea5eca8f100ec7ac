#include "datafile/key_file.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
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
  uint64_t size() const { return size_; }

 private:
  std::string path_;
  FileHandle h_;
  uint64_t size_ = 0;
};

// One key's view of a spill file that the keys of one build share (one
// ".KTP" for the whole pass): its appends go to the end of the shared file,
// and its offsets are mapped to where its pieces lie there. A key's appends
// during one spill of a run are never interleaved with another key's, so a
// run lies whole within one piece.
class SharedKeySpill final : public KeySpill {
 public:
  using Maker = std::function<std::shared_ptr<FileKeySpill>()>;
  explicit SharedKeySpill(std::shared_ptr<FileKeySpill> file) : file_(std::move(file)) {}
  bool append(const uint8_t* data, size_t n) override {
    const uint64_t at = file_->size();
    if (pieces_.empty() || pieces_.back().file_end != at)
      pieces_.push_back(Piece{size_, at, at});
    if (!file_->append(data, n)) return false;
    size_ += n;
    pieces_.back().file_end += n;
    return true;
  }
  bool read_at(uint64_t offset, uint8_t* data, size_t n) override {
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                               [](uint64_t o, const Piece& p) { return o < p.mine; });
    if (it == pieces_.begin()) return false;
    --it;
    const uint64_t in = offset - it->mine;
    if (in + n > it->file_end - it->file_at) return false;
    return file_->read_at(it->file_at + in, data, n);
  }

 private:
  struct Piece {
    uint64_t mine;      // offset in this key's view
    uint64_t file_at;   // where it starts in the shared file
    uint64_t file_end;  // where it ends there
  };
  std::shared_ptr<FileKeySpill> file_;
  std::vector<Piece> pieces_;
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

namespace {

// One key of a build: its parts, names and sorted runs.
struct KeyBuildJob {
  unsigned key_number = 0;
  const KeyDescriptor* kd = nullptr;
  std::vector<KeyPart> parts;
  size_t key_length = 0;
  bool keep_null = false;
  std::string key_path, temp_path;
  std::unique_ptr<KeyRunSorter> sorter;

  // The entry of record n (plain, prefix included) added to the runs; false
  // when the key cannot be encoded or a spill fails.
  bool add(uint32_t n, const uint8_t* record, size_t data_length, uint8_t* entry) {
    put_u32(entry, n);
    if (!key_encode_parts(parts.data(), parts.size(), kd->flags, record + kRecordPrefixSize,
                          data_length, entry + kKeyRecordSize))
      return false;
    if (!keep_null && key_parts_null(parts.data(), parts.size(), entry + kKeyRecordSize))
      return true;
    return sorter->add(entry);
  }
};

// False (nothing made) when the key's descriptor does not hold.
// The spill file of a build, made on the first spill of any of its keys and
// deleted when the last key lets go of it.
struct SpillHolder {
  std::string path;
  std::weak_ptr<FileKeySpill> file;
  std::shared_ptr<FileKeySpill> get() {
    if (auto f = file.lock()) return f;
    FileHandle h = file_create(path);
    if (h == kNoFile) return nullptr;
    auto f = std::make_shared<FileKeySpill>(path, h);
    file = f;
    return f;
  }
};

bool key_job_start(KeyBuildJob& job, unsigned first_component, unsigned key_number,
                   const DataFileControl& ctl, const KeyBuildSettings& settings,
                   const std::shared_ptr<SpillHolder>& spills) {
  if (key_number == 0 || key_number > ctl.keys.size()) return false;
  job.key_number = key_number;
  job.kd = &ctl.keys[key_number - 1];
  job.parts = key_parts(ctl, first_component, key_number);
  job.key_length = parts_length(job.parts);
  if (job.parts.size() != job.kd->component_count || job.key_length != job.kd->key_length ||
      !key_length_ok(job.key_length))
    return false;
  job.keep_null = (job.kd->flags & kKeyKeepNull) != 0;
  job.key_path = key_file_path(ctl.path, key_number);
  job.temp_path = path_with_extension(job.key_path, ".KNW");
  job.sorter = std::make_unique<KeyRunSorter>(job.key_length, settings.budget,
                                              [spills]() -> std::unique_ptr<KeySpill> {
                                                auto f = spills->get();
                                                if (!f) return nullptr;
                                                return std::make_unique<SharedKeySpill>(f);
                                              });
  return true;
}

// One pass over the records feeding every job: the status to fail with
// (kOpened when every record went in), the failed job in *failed (the first
// on a failed read).
OpenStatus key_jobs_fill(DataFileControl& ctl, std::vector<KeyBuildJob>& jobs, size_t* failed) {
  *failed = 0;
  RecordReader reader(ctl);
  if (!reader.start()) return OpenStatus::kNoMemory;
  size_t longest = 0;
  for (const KeyBuildJob& j : jobs) longest = std::max(longest, key_entry_size(j.key_length));
  std::vector<uint8_t> record(ctl.header.record_length), entry(longest);
  const bool crypt = ctl.header.has(DataFileFlags::kOwner) && ctl.header.has(DataFileFlags::kEncrypt);
  uint32_t n = 0;
  while (const uint8_t* r = reader.next(n)) {
    if (RecordStatus::deleted(r[0])) continue;
    const uint8_t* plain = r;
    if (crypt) {
      std::memcpy(record.data(), r, record.size());
      datafile_crypt_record(ctl, record.data());
      plain = record.data();
    }
    for (size_t j = 0; j < jobs.size(); ++j)
      if (!jobs[j].add(n, plain, ctl.data_length(), entry.data())) {
        *failed = j;
        return OpenStatus::kKeyHeaderUnreadable;
      }
  }
  return reader.failed() ? OpenStatus::kKeyHeaderUnreadable : OpenStatus::kOpened;
}

// Sorts the job's last run, writes the tree under the temporary name and
// renames it over the key file; on failure deletes the spill, the temporary
// and the key file.
bool key_job_finish(KeyBuildJob& job, KeyReportFile* report) {
  if (!job.sorter->finish()) {
    job.sorter.reset();  // closes and deletes the spill
    file_delete(job.key_path);
    return false;
  }
  FileHandle out = file_create(job.temp_path);
  if (out == kNoFile) {
    job.sorter.reset();
    file_delete(job.key_path);
    return false;
  }
  const KeyDescriptor& kd = *job.kd;
  const size_t key_length = job.key_length;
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
      if (report->key_report_duplicates(job.key_path, key_entry_number(e), first) != 0) {
        report_failed = true;
        return false;
      }
      return true;
    };
  }
  KeyTreeStatus st =
      key_tree_build(store, header, key_length, job.sorter->count(), *job.sorter, observer);
  job.sorter.reset();
  bool written = st == KeyTreeStatus::ok && !report_failed && file_commit(out) == 0;
  written = file_close(out) == 0 && written;
  if (!written || file_replace(job.temp_path, job.key_path) != 0) {
    file_delete(job.temp_path);
    file_delete(job.key_path);
    return false;
  }
  return true;
}

}  // namespace

int key_build(unsigned first_component, unsigned key_number, DataFileControl& ctl,
              const KeyBuildSettings& settings, KeyReportFile* report) {
  auto fail = [&ctl](OpenStatus st) {
    ctl.status = st;
    return -1;
  };
  std::vector<KeyBuildJob> jobs(1);
  auto spills = std::make_shared<SpillHolder>();
  spills->path = path_with_extension(key_file_path(ctl.path, key_number), ".KTP");
  if (!key_job_start(jobs[0], first_component, key_number, ctl, settings, spills))
    return fail(OpenStatus::kKeyHeaderUnreadable);
  size_t failed = 0;
  OpenStatus st = key_jobs_fill(ctl, jobs, &failed);
  if (st == OpenStatus::kNoMemory) return fail(st);
  if (st != OpenStatus::kOpened) {
    jobs.clear();  // closes and deletes the spill
    file_delete(key_file_path(ctl.path, key_number));
    return fail(st);
  }
  if (!key_job_finish(jobs[0], report)) return fail(OpenStatus::kKeyHeaderUnreadable);
  return 0;
}

// Every key's entries are collected in one pass over the records; the trees
// are then written in key order. A failure in the pass deletes the key file
// of the key that failed (the first on a failed read), so the next open finds
// it missing; the others are left as they were.
int key_build_all(DataFileControl& ctl, const KeyBuildSettings& settings) {
  KeyReportFile report(path_with_extension(ctl.path, ".BLD"));
  auto progress = [&](size_t k) {
    if (settings.progress)
      settings.progress(ctl.keys.size() >= 2 ? "Building key file #" + std::to_string(k + 1)
                                             : std::string("Building key file"));
  };
  auto failed_build = [&](OpenStatus st) {
    ctl.status = st;
    file_close(ctl.handle);
    ctl.handle = kNoFile;
    report.close();
    return -1;
  };
  std::vector<KeyBuildJob> jobs;
  auto spills = std::make_shared<SpillHolder>();
  spills->path = path_with_extension(key_file_path(ctl.path, 1), ".KTP");
  unsigned first = 0;
  for (size_t k = 0; k < ctl.keys.size(); ++k) {
    const KeyDescriptor& kd = ctl.keys[k];
    unsigned this_first = first;
    first += kd.component_count;
    if (kd.is_index()) continue;
    jobs.emplace_back();
    if (!key_job_start(jobs.back(), this_first, unsigned(k + 1), ctl, settings, spills))
      return failed_build(OpenStatus::kKeyHeaderUnreadable);
  }
  if (jobs.empty()) return report.close() == 0 ? 0 : -1;
  progress(jobs[0].key_number - 1);
  size_t failed = 0;
  OpenStatus st = key_jobs_fill(ctl, jobs, &failed);
  if (st == OpenStatus::kNoMemory) return failed_build(st);
  if (st != OpenStatus::kOpened) {
    const std::string lost = jobs[failed].key_path;
    jobs.clear();  // closes and deletes the spills
    file_delete(lost);
    return failed_build(st);
  }
  for (size_t j = 0; j < jobs.size(); ++j) {
    if (j > 0) progress(jobs[j].key_number - 1);
    if (!key_job_finish(jobs[j], &report)) {
      jobs.clear();
      return failed_build(OpenStatus::kKeyHeaderUnreadable);
    }
  }
  return report.close() == 0 ? 0 : -1;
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
