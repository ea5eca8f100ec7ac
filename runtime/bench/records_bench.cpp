// The record services against SQLite on the same generated records: 446-byte
// records with a 33-byte name key with duplicates, a unique number and a
// 20-byte type + name key. SQLite runs with WAL, synchronous=OFF and one
// prepared statement per operation. The two sides run interleaved, several
// rounds in one process (which goes first alternates), and the table gives
// each side's median; the machine may be shared, so only medians of
// interleaved runs are compared. The key rebuild is set against its own floor
// (the data file read once through a bounded buffer, every key sorted within
// the rebuild's budget, each key's entries written once and synced once), and
// its peak resident memory is measured in a child process that only opens
// the file and rebuilds. Prints one table; not a gate.
//   records_bench [--records N] [--rounds R]   (default 100000 records, 3 rounds)
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/key_build.h"
#include "datafile/key_file.h"
#include "runtime/records.h"

using namespace zano;

namespace {

// The field offsets in layout() and fill() count from the start of these 441 bytes, without the
// prefix.
constexpr size_t kData = 441;  // + 5 prefix = 446

// Describes the file to create: the fields first, then the keys built from them. Keys are
// addressed later by their position here, counted from 1, so get_by_key(2) uses the number and
// position_first(1) the name. Reordering the keys would break those calls.
DataFileControl layout(const std::string& path) {
  DataFileControl c;
  c.path = path;
  c.header.flags = DataFileFlags::kSystemFile;
  c.header.record_length = kData + 5;
  auto field = [&](const char* label, uint8_t type, uint16_t off, uint16_t len) {
    FieldDescriptor f;
    f.type = type;
    f.label = fixed_text<16>(label);
    f.offset = off;
    f.length = len;
    c.fields.push_back(f);
  };
  // The fields lie end to end: 0 + 33 = 33, + 4 = 37, + 4 = 41, + 16 = 57, and the last one takes
  // the remaining 384 bytes. fill() writes to the same offsets, so the two must change together.
  field("MAS:NAME", 3, 0, 33);
  field("MAS:NUMBER", 1, 33, 4);
  field("MAS:TYPE", 3, 37, 4);
  field("MAS:SHORT", 3, 41, 16);
  field("MAS:REST", 3, 57, kData - 57);
  auto key = [&](const char* label, uint8_t flags, std::vector<int> parts) {
    KeyDescriptor k;
    k.label = fixed_text<16>(label);
    k.flags = flags;
    k.component_count = uint8_t(parts.size());
    for (int p : parts) {
      // Parts are field numbers counted from 1, hence the - 1 for the vector index.
      const FieldDescriptor& f = c.fields[p - 1];
      c.components.push_back({f.type, uint16_t(p), f.offset, uint8_t(f.length)});
      // The key length is the sum of its parts: fields 3 and 4 give 4 + 16 = 20 bytes for
      // MAS:ACCT_KEY.
      k.key_length = uint8_t(k.key_length + f.length);
    }
    c.keys.push_back(k);
  };
  key("MAS:LNAME_KEY", 0x30, {1});
  key("MAS:ID_KEY", 0x20, {2});
  key("MAS:ACCT_KEY", 0x30, {3, 4});
  // Comes last, when the field, component and key lists are complete.
  datafile_set_counts(c);
  return c;
}

struct Rec {
  std::string name, type, shortname;
  int32_t number;
};

// Builds the same bytes for both sides of the comparison. Text is cut at its field's width and
// padded with blanks, without a terminating zero; the number is stored in binary at offset 33.
void fill(uint8_t* d, const Rec& r) {
  std::memset(d, ' ', kData);
  std::memcpy(d, r.name.data(), std::min<size_t>(33, r.name.size()));
  put_u32(d + 33, uint32_t(r.number));
  std::memcpy(d + 37, r.type.data(), std::min<size_t>(4, r.type.size()));
  std::memcpy(d + 41, r.shortname.data(), std::min<size_t>(16, r.shortname.size()));
}

// Seconds by the steady clock, which a change of the system time doesn't move.
double time_it(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Evaluates its argument in every build, unlike assert. That matters because the measured
// operations themselves are written inside the calls.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

// Takes a copy, so sorting leaves the caller's order alone. Three rounds give the middle value,
// two give the mean of both, and an empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A spill of the floor's sort: a plain temporary file.
class TempSpill final : public KeySpill {
 public:
  // The name is unlinked right after opening, so the file exists only through its descriptor and
  // disappears when that is closed. If the open failed, fd_ is -1 and the first append returns
  // false.
  explicit TempSpill(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)) {
    ::unlink(path.c_str());
  }
  ~TempSpill() override { if (fd_ >= 0) ::close(fd_); }
  // pwrite and pread take explicit offsets, so reading back never moves the place where the next
  // append goes. A short transfer counts as a failure in both.
  bool append(const uint8_t* data, size_t n) override {
    bool ok = ::pwrite(fd_, data, n, off_t(size_)) == ssize_t(n);
    size_ += n;
    return ok;
  }
  bool read_at(uint64_t offset, uint8_t* data, size_t n) override {
    return ::pread(fd_, data, n, off_t(offset)) == ssize_t(n);
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

// The floor of a rebuild: one read of the data file through a 1 MiB buffer,
// every key's entries sorted within the rebuild's budget, each key's sorted
// entries written once (64 KiB writes) and synced once.
void rebuild_floor(const std::string& path, const std::string& dir) {
  DataFileControl c;
  c.path = path;
  c.handle = file_open(path, kOpenRead);
  check(c.handle != kNoFile && datafile_read_layout(c) == OpenStatus::kOpened, "floor layout");
  const size_t len = c.header.record_length;
  std::vector<std::unique_ptr<KeyRunSorter>> sorters;
  // One sorter for each key. The spill maker copies k, which changes with the loop, but refers to
  // `dir`, which belongs to the caller and outlives the sorters.
  for (size_t k = 0; k < c.keys.size(); ++k)
    sorters.push_back(std::make_unique<KeyRunSorter>(
        c.keys[k].key_length, KeyBuildBudget{}, [&dir, k] {
          return std::make_unique<TempSpill>(dir + "/floor" + std::to_string(k) + ".spill");
        }));
  // Whole records only: 1048576 / 446 = 2351, so the buffer holds 1048546 bytes and no record
  // straddles its end.
  const size_t batch = (size_t(1) << 20) / len;
  std::vector<uint8_t> buf(batch * len), entry(300);
  uint64_t off = c.header.first_record_offset;
  uint32_t n = 0;
  for (;;) {
    ssize_t got = ::pread(c.handle, buf.data(), buf.size(), off_t(off));
    check(got >= 0, "floor read");
    // A partial record at the end of a read is left out. Since the offset advances by whole
    // records, the next read fetches it again in full; less than one record means the end of the
    // data.
    size_t whole = size_t(got) / len;
    if (whole == 0) break;
    for (size_t i = 0; i < whole; ++i) {
      const uint8_t* r = buf.data() + i * len;
      // Counted before the deleted test, because a deleted record still occupies its number.
      // Otherwise the later entries would point at the wrong records.
      ++n;
      if (RecordStatus::deleted(r[0])) continue;
      for (size_t k = 0; k < c.keys.size(); ++k) {
        // An entry is the record number in four bytes followed by the encoded key; the longest
        // here is 4 + 33 = 37 bytes.
        put_u32(entry.data(), n);
        key_encode(c, c.keys[k].first_component, unsigned(k + 1), r, entry.data() + 4);
        check(sorters[k]->add(entry.data()), "floor add");
      }
    }
    off += whole * len;
  }
  file_close(c.handle);
  for (size_t k = 0; k < sorters.size(); ++k) {
    KeyRunSorter& s = *sorters[k];
    // The sorter has to be finished before next() can hand out the entries in order.
    check(s.finish(), "floor finish");
    const size_t d = c.keys[k].key_length + 4;
    int fd = ::open((dir + "/floor" + std::to_string(k) + ".out").c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0, "floor out");
    std::vector<uint8_t> out;
    // A flush follows as soon as 65536 bytes are reached, so the buffer exceeds that by less than
    // one entry and never has to grow. With 37-byte entries it is written after 1772 of them, at
    // 65564 bytes.
    out.reserve(65536 + d);
    while (s.next(entry.data())) {
      out.insert(out.end(), entry.data(), entry.data() + d);
      if (out.size() >= 65536) {
        check(::write(fd, out.data(), out.size()) == ssize_t(out.size()), "floor write");
        out.clear();
      }
    }
    // Writes what remains below the flush limit; with nothing left, a write of 0 bytes still
    // passes the check.
    check(::write(fd, out.data(), out.size()) == ssize_t(out.size()), "floor write");
    check(::fsync(fd) == 0, "floor sync");
    ::close(fd);
    // Frees this key's sorter before the next key is written out.
    sorters[k].reset();
  }
}

// Peak resident memory (KiB) of a fresh process that opens the file and
// rebuilds its keys: the child's own high-water mark (VmHWM) after the
// rebuild, which counts nothing of this process's memory.
long child_peak_kib() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  // The line reads like "VmHWM:   12345 kB"; atol skips the blanks and stops at the unit. Without
  // such a line the result stays -1.
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
  std::fclose(f);
  return kib;
}

long rebuild_peak_kib(const char* self, const std::string& path) {
  // The quotes keep a path with blanks together as one shell argument.
  std::string cmd = std::string("'") + self + "' --rebuild-child '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  check(p != nullptr, "rebuild child");
  long kib = -1;
  check(std::fscanf(p, "%ld", &kib) == 1, "rebuild child output");
  // pclose returns the child's exit status, so a child that reports failure stops the benchmark
  // too.
  check(pclose(p) == 0, "rebuild child");
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the normal options, so the child does nothing but the rebuild and prints one
  // number, which rebuild_peak_kib reads from the pipe.
  if (argc == 3 && std::strcmp(argv[1], "--rebuild-child") == 0) {
    DataFile f;
    if (f.open(argv[2]) != 0 || f.build_keys() != 0) return 1;
    f.close();
    std::printf("%ld\n", child_peak_kib());
    return 0;
  }
  int n = 100000, rounds = 3;
  for (int i = 1; i < argc; ++i) {
    // A bare positive number is also taken as the record count. Text that atoi can't read becomes
    // 0, which the check below rejects.
    if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) n = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (std::atoi(argv[i]) > 0) n = std::atoi(argv[i]);
  }
  check(n >= 20 && rounds >= 1, "usage: records_bench [--records N] [--rounds R]");
  char tmpl[] = "/tmp/zano-bench-XXXXXX";
  check(mkdtemp(tmpl) != nullptr, "mkdtemp");
  const std::string dir = tmpl;
  // The fixed seed makes every run work on the same records in the same order.
  std::mt19937 rng(42);
  std::vector<Rec> recs(n);
  std::vector<int32_t> numbers(n);
  for (int i = 0; i < n; ++i) numbers[i] = i + 1;
  // Shuffling 1 to n keeps the numbers unique while the records are added out of number order.
  std::shuffle(numbers.begin(), numbers.end(), rng);
  for (int i = 0; i < n; ++i) {
    // With 100000 records there are 5001 possible names, so about 20 records share each one and
    // the name key gets its duplicates.
    std::string nm = "NAME" + std::to_string(rng() % (n / 20 + 1));
    recs[i] = {nm, std::string(1, char('A' + rng() % 4)), nm.substr(0, 16), numbers[i]};
  }
  std::vector<int32_t> lookups(numbers);
  std::shuffle(lookups.begin(), lookups.end(), rng);
  const int tenth = n / 10;
  // Changes come from the front of the shuffled list and deletes from its back. Two tenths never
  // overlap, so no record is both changed and deleted.
  std::vector<int32_t> changes(lookups.begin(), lookups.begin() + tenth);
  std::vector<int32_t> deletes(lookups.end() - tenth, lookups.end());

  enum { kAdd, kGet, kScan, kChange, kDelete, kOps };
  std::vector<double> eng[kOps], sql[kOps], build, floor, peak;

  auto engine = [&](int round) {
    const std::string path = dir + "/MASTER" + std::to_string(round) + ".DAT";
    DataFile f;
    check(f.create(layout(path)) == 0, "create");
    check(f.open(path) == 0, "open");
    eng[kAdd].push_back(time_it([&] {
      for (const Rec& r : recs) {
        f.clear();
        fill(f.data(), r);
        check(f.add() == 0, "add");
      }
    }));
    eng[kGet].push_back(time_it([&] {
      for (int32_t num : lookups) {
        // The search value goes into the record buffer at the number's offset, and get_by_key(2)
        // looks up the record from there.
        put_u32(f.data() + 33, uint32_t(num));
        check(f.get_by_key(2) == 0, "get");
      }
    }));
    long scanned = 0;
    eng[kScan].push_back(time_it([&] {
      if (f.position_first(1) != 0) return;
      while (f.next() == 0) ++scanned;
    }));
    // A failed position_first leaves the count at 0 and is caught here, outside the timed part.
    check(scanned == n, "scan count");
    eng[kChange].push_back(time_it([&] {
      for (int32_t num : changes) {
        put_u32(f.data() + 33, uint32_t(num));
        check(f.get_by_key(2) == 0, "get for change");
        // Changes the name key but not the other two: NAME4321 becomes CHANGED1, so the entry
        // moves to another place in name order.
        std::memcpy(f.data(), "CHANGED", 7);
        check(f.put() == 0, "put");
      }
    }));
    eng[kDelete].push_back(time_it([&] {
      for (int32_t num : deletes) {
        put_u32(f.data() + 33, uint32_t(num));
        check(f.get_by_key(2) == 0, "get for delete");
        check(f.del() == 0, "del");
      }
    }));
    f.close();
    // The rebuild and its floor, in turns.
    if (round % 2 == 0) {
      // Both sides read the same data file, so the first to run may find less of it in the
      // system's cache; alternating spreads that effect over the rounds.
      build.push_back(time_it([&] { check(f.build_keys() == 0, "build"); }));
      floor.push_back(time_it([&] { rebuild_floor(path, dir); }));
    } else {
      floor.push_back(time_it([&] { rebuild_floor(path, dir); }));
      build.push_back(time_it([&] { check(f.build_keys() == 0, "build"); }));
    }
    // Checks the file with the keys just rebuilt, before the child process rebuilds them once
    // more.
    check(verify_data_file(path).ok(), "verify");
    peak.push_back(double(rebuild_peak_kib(argv[0], path)) / 1024.0);
    std::filesystem::remove(path);
    // Drops the four characters of .DAT, so MASTER0.DAT leads to MASTER0.K01 and so on.
    for (const char* ext : {".K01", ".K02", ".K03"})
      std::filesystem::remove(path.substr(0, path.size() - 4) + ext);
  };

  auto sqlite = [&](int round) {
    const std::string db_path = dir + "/master" + std::to_string(round) + ".db";
    sqlite3* db = nullptr;
    check(sqlite3_open(db_path.c_str(), &db) == SQLITE_OK, "sqlite open");
    auto exec = [&](const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); };
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=OFF");
    exec("CREATE TABLE master(rec INTEGER PRIMARY KEY, name BLOB, number INTEGER, acct BLOB, data BLOB)");
    // Ending in rec puts records with equal names in a fixed order and lets the index serve the
    // scan's ORDER BY name, rec.
    exec("CREATE INDEX lname ON master(name, rec)");
    exec("CREATE UNIQUE INDEX id ON master(number)");
    exec("CREATE INDEX acct ON master(acct, rec)");
    auto prep = [&](const char* sql) {
      sqlite3_stmt* s = nullptr;
      check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK, sql);
      return s;
    };
    sqlite3_stmt* ins = prep("INSERT INTO master(name, number, acct, data) VALUES(?,?,?,?)");
    sqlite3_stmt* sel = prep("SELECT rec, name, number, acct, data FROM master WHERE number=?");
    sqlite3_stmt* scan = prep("SELECT rec, name, number, acct, data FROM master ORDER BY name, rec");
    sqlite3_stmt* upd = prep("UPDATE master SET name=?, data=? WHERE number=?");
    sqlite3_stmt* del = prep("DELETE FROM master WHERE number=?");
    std::vector<uint8_t> data(kData);
    // No transaction is opened, so each insert commits by itself, just as the engine adds record
    // by record.
    sql[kAdd].push_back(time_it([&] {
      for (const Rec& r : recs) {
        fill(data.data(), r);
        // SQLITE_STATIC makes SQLite use the buffer without copying it, so `data` must stay
        // unchanged until the step is done.
        sqlite3_bind_blob(ins, 1, data.data(), 33, SQLITE_STATIC);
        sqlite3_bind_int(ins, 2, r.number);
        sqlite3_bind_blob(ins, 3, data.data() + 37, 20, SQLITE_STATIC);
        sqlite3_bind_blob(ins, 4, data.data(), int(kData), SQLITE_STATIC);
        check(sqlite3_step(ins) == SQLITE_DONE, "insert");
        sqlite3_reset(ins);
      }
    }));
    sql[kGet].push_back(time_it([&] {
      for (int32_t num : lookups) {
        sqlite3_bind_int(sel, 1, num);
        check(sqlite3_step(sel) == SQLITE_ROW, "select");
        // Copies the record out, as the engine also delivers it into a buffer. This must come
        // before the reset, after which the column pointer is no longer valid.
        std::memcpy(data.data(), sqlite3_column_blob(sel, 4), kData);
        sqlite3_reset(sel);
      }
    }));
    long s_scanned = 0;
    sql[kScan].push_back(time_it([&] {
      while (sqlite3_step(scan) == SQLITE_ROW) {
        std::memcpy(data.data(), sqlite3_column_blob(scan, 4), kData);
        ++s_scanned;
      }
      sqlite3_reset(scan);
    }));
    check(s_scanned == n, "sqlite scan count");
    sql[kChange].push_back(time_it([&] {
      for (int32_t num : changes) {
        sqlite3_bind_int(sel, 1, num);
        check(sqlite3_step(sel) == SQLITE_ROW, "select for change");
        std::memcpy(data.data(), sqlite3_column_blob(sel, 4), kData);
        sqlite3_reset(sel);
        std::memcpy(data.data(), "CHANGED", 7);
        // The acct column is left alone because the change touches only the first bytes of the
        // name.
        sqlite3_bind_blob(upd, 1, data.data(), 33, SQLITE_STATIC);
        sqlite3_bind_blob(upd, 2, data.data(), int(kData), SQLITE_STATIC);
        sqlite3_bind_int(upd, 3, num);
        check(sqlite3_step(upd) == SQLITE_DONE, "update");
        sqlite3_reset(upd);
      }
    }));
    sql[kDelete].push_back(time_it([&] {
      for (int32_t num : deletes) {
        sqlite3_bind_int(del, 1, num);
        check(sqlite3_step(del) == SQLITE_DONE, "delete");
        sqlite3_reset(del);
      }
    }));
    // The statements have to be finalized first, since sqlite3_close refuses to close a connection
    // that still has some.
    for (sqlite3_stmt* s : {ins, sel, scan, upd, del}) sqlite3_finalize(s);
    sqlite3_close(db);
    std::filesystem::remove(db_path);
    // SQLite normally removes these two itself on the last close; removing a file that isn't there
    // is no error.
    std::filesystem::remove(db_path + "-wal");
    std::filesystem::remove(db_path + "-shm");
  };

  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      engine(round);
      sqlite(round);
    } else {
      sqlite(round);
      engine(round);
    }
  }

  static const char* const names[kOps] = {"add", "lookup by number", "scan in name order",
                                          "change 10%", "delete 10%"};
  std::printf("%d records of %zu bytes, three keys; medians of %d interleaved rounds\n", n,
              kData + 5, rounds);
  std::printf("%-34s %10s %10s %8s\n", "operation", "engine s", "peer s", "ratio");
  for (int op = 0; op < kOps; ++op) {
    double e = median(eng[op]), q = median(sql[op]);
    // A ratio above 1 means the engine took longer: 0.6 s against 0.3 s prints 2.00.
    std::printf("%-34s %10.3f %10.3f %8.2f\n", names[op], e, q, e / q);
  }
  double b = median(build), fl = median(floor);
  std::printf("%-34s %10.3f %10.3f %8.2f\n", "rebuild keys / its floor", b, fl, b / fl);
  std::printf("%-34s %10.1f MiB\n", "peak memory of a key rebuild", median(peak));
  // Also takes away the .out files of the floor, which each round overwrites.
  std::filesystem::remove_all(dir);
  return 0;
}
