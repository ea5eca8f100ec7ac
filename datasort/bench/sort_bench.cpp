// The sort tool against GNU sort and SQLite, and compaction against a plain
// copy, on the same generated records of 1,006 bytes (a LONG encounter
// number, a STRING name and a LONG date; the sort key is name + date). Every
// contender gets the same memory budget. Prints one table of times and
// ratios; not a gate. Records: ZANO_BENCH_RECORDS (default 60,000); memory
// budget: ZANO_BENCH_MEMORY in MiB (default 16).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "datafile/datafile.h"
#include "datafile/field_types.h"
#include "datafile/fileio.h"
#include "datafile/key_file.h"
#include "datasort/sort.h"
#include "datasort/sort_key.h"
#include "datasort/sort_tool.h"

namespace fs = std::filesystem;
using namespace zano;

namespace {

constexpr size_t kData = 1001;  // + 5 prefix = 1,006

// Returns the shortest of the repeats, since other work on the machine can only lengthen a run.
// Whatever f does is timed, including any opening or dropping of its output.
double seconds(const std::function<void()>& f, int repeat = 3) {
  double best = 1e30;
  for (int i = 0; i < repeat; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s);
  }
  return best;
}

// Field offsets count from the record data, after the 5-byte prefix. The lengths must add up to
// kData: 4 + 30 + 4 + 963 = 1,001.
DataFileControl layout() {
  DataFileControl c;
  c.header.flags = DataFileFlags::kSystemFile;
  c.header.record_length = uint16_t(5 + kData);
  auto field = [](const char* l, FieldType t, uint16_t off, uint16_t len) {
    FieldDescriptor f;
    f.type = uint8_t(t);
    f.label = fixed_text<16>(l);
    f.offset = off;
    f.length = len;
    return f;
  };
  c.fields.push_back(field("SER:ENC_NO", FieldType::LONG, 0, 4));
  c.fields.push_back(field("SER:PT_NAME", FieldType::STRING, 4, 30));
  c.fields.push_back(field("SER:DATE", FieldType::LONG, 34, 4));
  c.fields.push_back(field("SER:NOTES", FieldType::STRING, 38, uint16_t(kData - 38)));
  KeyDescriptor k;
  k.label = fixed_text<16>("SER:NAME_KEY");
  k.flags = KeyFlags::kDup;
  k.component_count = 2;
  k.key_length = 34;
  // The second value is the field's number counted from 1, followed by its offset and length. The
  // two lengths, 30 and 4, make up the key_length of 34.
  c.components.push_back(KeyComponent{uint8_t(FieldType::STRING), 2, 4, 30});
  c.components.push_back(KeyComponent{uint8_t(FieldType::LONG), 3, 34, 4});
  c.keys.push_back(k);
  datafile_set_counts(c);
  return c;
}

// The seed is fixed, so every run of the program sorts the same records. All of them are held in
// memory at once: 60,000 take 60,360,000 bytes.
std::vector<uint8_t> make_records(size_t n) {
  std::vector<uint8_t> all(n * (5 + kData));
  // The state must not start at zero, because shifts and exclusive-ors would then yield zero for
  // ever.
  uint64_t x = 88172645463325252ull;
  auto rnd = [&]() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (size_t i = 0; i < n; ++i) {
    uint8_t* r = all.data() + i * (5 + kData);
    // One record in 50 is marked deleted: indexes 7, 57, 107 and so on, which makes 1,200 of
    // 60,000. The other four prefix bytes keep the vector's zeros.
    r[0] = (i % 50 == 7) ? RecordStatus::kDeleted : 0;
    uint8_t* d = r + 5;
    put_u32(d, uint32_t(i + 1));
    std::memset(d + 4, ' ', 30);
    // Names are 5 to 24 letters long, so the spaces set before always pad the end of the 30-byte
    // field.
    int len = 5 + int(rnd() % 20);
    for (int j = 0; j < len; ++j) d[4 + j] = uint8_t('A' + rnd() % 6);  // many repeats
    // Dates run from -1,000,000 to 999,999, so the contenders have to order negative numbers
    // before positive ones.
    put_u32(d + 34, uint32_t(int32_t(rnd() % 2000000) - 1000000));
    std::memset(d + 38, ' ', kData - 38);
    int note = int(rnd() % 200);
    for (int j = 0; j < note; ++j) d[38 + j] = uint8_t('a' + rnd() % 26);
  }
  return all;
}

void write_file(const std::string& path, const std::vector<uint8_t>& recs, size_t n) {
  DataFileControl c = layout();
  // The count goes into the header before the layout is written, and the records follow directly
  // behind it. n must be the number of records in recs.
  c.header.record_count = uint32_t(n);
  c.handle = file_create(path);
  datafile_write_layout(c);
  file_write(c.handle, recs.data(), recs.size());
  file_close(c.handle);
}

// The key as text that sorts like the key: the name's bytes, then the date
// with its sign bit flipped in fixed-width hex.
void decorate(const std::vector<uint8_t>& recs, size_t n, const std::string& path) {
  std::string out;
  // A line takes 30 + 8 + 1 + 1,006 + 1 = 1,046 bytes before escaping; the rest leaves room for
  // escapes, so the string seldom has to grow.
  out.reserve(n * 1100);
  char hex[16];
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* d = recs.data() + i * (5 + kData) + 5;
    out.append(reinterpret_cast<const char*>(d + 4), 30);
    // Flipping the sign bit makes unsigned text order agree with signed order: -1 becomes 7FFFFFFF
    // and 0 becomes 80000000, so -1 sorts first.
    std::snprintf(hex, sizeof hex, "%08X", get_u32(d + 34) ^ 0x80000000u);
    out.append(hex);
    out.push_back('\t');
    // The whole record, with newline and backslash escaped.
    const uint8_t* r = d - 5;
    // A raw newline would split the record into two lines; encounter number 10 already contains
    // such a byte. Tabs can stay, because only the text before the first one is the sort key.
    for (size_t j = 0; j < 5 + kData; ++j) {
      char ch = char(r[j]);
      if (ch == '\n') out.append("\\n");
      else if (ch == '\\') out.append("\\\\");
      else out.push_back(ch);
    }
    out.push_back('\n');
  }
  std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
}

// Ends the program on an error, so a failed statement never turns up in the table as a fast time.
void sqlite_exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    sqlite3_free(err);
    std::exit(1);
  }
}

// Takes a copy, so sorting leaves the caller's rounds in order. An even count averages the middle
// two: 1, 2, 4, 9 gives 3. No values give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A single timing, for callers that keep every round and take the median instead of the minimum.
double once(const std::function<void()>& f) { return seconds(f, 1); }

// A MASTER-like file: 446-byte records, a 33-byte name key with duplicates
// (DUP, NOCASE), a unique LONG number and a type + short name key; one record
// in 50 deleted. Its key files are built.
constexpr size_t kMasterData = 441;

// The field lengths must add up to kMasterData: 33 + 4 + 4 + 16 + 384 = 441. Keys refer to fields
// by number, so the fields have to be added before them.
DataFileControl master_layout(const std::string& path) {
  DataFileControl c;
  c.path = path;
  c.header.flags = DataFileFlags::kSystemFile;
  c.header.record_length = uint16_t(5 + kMasterData);
  auto field = [&](const char* l, FieldType t, uint16_t off, uint16_t len) {
    FieldDescriptor f;
    f.type = uint8_t(t);
    f.label = fixed_text<16>(l);
    f.offset = off;
    f.length = len;
    c.fields.push_back(f);
  };
  field("MAS:NAME", FieldType::STRING, 0, 33);
  field("MAS:NUMBER", FieldType::LONG, 33, 4);
  field("MAS:TYPE", FieldType::STRING, 37, 4);
  field("MAS:SHORT", FieldType::STRING, 41, 16);
  field("MAS:REST", FieldType::STRING, 57, uint16_t(kMasterData - 57));
  auto key = [&](const char* l, uint8_t flags, std::vector<int> parts) {
    KeyDescriptor k;
    k.label = fixed_text<16>(l);
    k.flags = flags;
    k.component_count = uint8_t(parts.size());
    for (int p : parts) {
      // Parts are field numbers counted from 1. Offset, type and length come from the field
      // itself, so {3, 4} gives a key of 4 + 16 = 20 bytes.
      const FieldDescriptor& f = c.fields[p - 1];
      c.components.push_back({f.type, uint16_t(p), f.offset, uint8_t(f.length)});
      k.key_length = uint8_t(k.key_length + f.length);
    }
    c.keys.push_back(k);
  };
  key("MAS:LNAME_KEY", 0x30, {1});
  key("MAS:ID_KEY", 0x20, {2});
  key("MAS:ACCT_KEY", 0x30, {3, 4});
  datafile_set_counts(c);
  return c;
}

void write_master(const std::string& path, size_t n) {
  DataFileControl c = master_layout(path);
  c.header.record_count = uint32_t(n);
  c.handle = file_create(path);
  // Written now to put the layout ahead of the records; the header is written again at the end,
  // when the deleted chain and the live bounds are known.
  datafile_write_layout(c);
  std::vector<uint8_t> buf;
  uint64_t x = 2463534242ull;
  auto rnd = [&]() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  const size_t len = 5 + kMasterData;
  for (size_t i = 0; i < n; ++i) {
    size_t at = buf.size();
    // New bytes are spaces, which pads the short text fields. The prefix therefore has to be set
    // explicitly below.
    buf.resize(at + len, ' ');
    uint8_t* r = buf.data() + at;
    put_u32(r + 1, 0);
    if (i % 50 == 7) {  // on the deleted chain, newest first
      r[0] = RecordStatus::kDeleted;
      // Each deleted record stores the number of the one deleted before it: record 58 points to
      // record 8, and the head then holds 58.
      put_u32(r + 1, c.header.deleted_head);
      c.header.deleted_head = uint32_t(i + 1);
      ++c.header.deleted_count;
    } else {
      r[0] = 0;
      // Record numbers start at 1, so 0 means that no live record has been met yet. The last bound
      // simply moves along with each live record.
      if (c.header.first_live_record == 0) c.header.first_live_record = uint32_t(i + 1);
      c.header.last_live_record = uint32_t(i + 1);
    }
    uint8_t* d = r + 5;
    // There are n / 20 + 1 possible names, so about 20 records share each one: 60,000 records draw
    // from 3,001 names.
    std::string nm = "NAME" + std::to_string(rnd() % (n / 20 + 1));
    std::memcpy(d, nm.data(), nm.size());
    // Multiplier and modulus have no common factor, so the numbers do not repeat for any i below
    // the modulus: 1, 2654435762, 1308871516 and so on. The unique key depends on this. The
    // largest value still fits in 32 bits.
    put_u32(d + 33, uint32_t((i * 2654435761u) % 4000000007u + 1));
    d[37] = uint8_t('A' + rnd() % 4);
    std::memcpy(d + 41, nm.data(), std::min<size_t>(16, nm.size()));
    // Writes in pieces of about 1 MiB, and whatever is left with the last record.
    if (buf.size() >= (size_t(1) << 20) || i + 1 == n) {
      file_write(c.handle, buf.data(), buf.size());
      buf.clear();
    }
  }
  // The key build reads a finished file, so it comes after the last records and the completed
  // header.
  datafile_write_header(c);
  key_build_all(c);
  file_close(c.handle);
}

// Compaction of the MASTER-like file with its three key files built on the
// output, against a plain copy and SQLite's CREATE TABLE AS SELECT ... ORDER
// BY; the three CREATE INDEX apart (they sort only keys). Rounds interleaved,
// medians.
void master_section(size_t n, int rounds, const SortBudget& budget) {
  // mkdtemp replaces the X characters in place, so from the next line on dir holds the real
  // directory name.
  std::string dir = (fs::temp_directory_path() / "sortbenchmXXXXXX").string();
  if (!mkdtemp(dir.data())) std::exit(1);
  const std::string src = dir + "/MASTER.DAT";
  write_master(src, n);
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/master.db").c_str(), &db);
  sqlite_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA threads=0;"
                  "CREATE TABLE t(name BLOB, number INTEGER, acct BLOB, rec BLOB)");
  {
    DataFileControl c = master_layout(src);
    FileHandle in = file_open(src, kOpenRead);
    c.handle = in;
    datafile_read_layout(c);
    sqlite_exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?)", -1, &st, nullptr);
    const size_t len = 5 + kMasterData;
    std::vector<uint8_t> r(len);
    file_seek(in, int64_t(c.header.first_record_offset), 0);
    while (file_read(in, r.data(), len) == long(len)) {
      // Deleted records stay out of the table, as compaction drops them too; both sides order the
      // same live records.
      if (RecordStatus::deleted(r[0])) continue;
      // SQLITE_STATIC binds pointers into r without copying. That holds because the step and reset
      // are done before the next read overwrites the buffer.
      sqlite3_bind_blob(st, 1, r.data() + 5, 33, SQLITE_STATIC);
      sqlite3_bind_int(st, 2, get_i32(r.data() + 5 + 33));
      sqlite3_bind_blob(st, 3, r.data() + 5 + 37, 20, SQLITE_STATIC);
      sqlite3_bind_blob(st, 4, r.data(), int(len), SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite_exec(db, "COMMIT");
    file_close(in);
  }
  std::vector<double> compact, copy, ctas, index;
  // The plain SortPrompt shows nothing and answers every question with no, so no run waits for a
  // key while it is timed.
  SortPrompt nobody;
  SortToolOptions co;
  co.inputs = src;
  co.output = dir + "/OUT.DAT";
  co.budget = budget;
  auto run_compact = [&] {
    SortToolResult r;
    compact.push_back(once([&] { r = sort_tool_run(co, nobody); }));
    if (r.exit_code != 0) {
      std::fprintf(stderr, "compaction: %d %d %s\n", r.exit_code, r.code, r.text.c_str());
      std::exit(1);
    }
  };
  auto run_copy = [&] {
    copy.push_back(once([&] {
      FileHandle in = file_open(src, kOpenRead), out = file_create(dir + "/COPY.DAT");
      std::vector<uint8_t> buf(65520);
      long got;
      while ((got = file_read(in, buf.data(), buf.size())) > 0) file_write(out, buf.data(), size_t(got));
      // The commit is part of the timed work, as are the opening and closing of both files.
      file_commit(out);
      file_close(in);
      file_close(out);
    }));
  };
  auto run_sqlite = [&] {
    ctas.push_back(once([&] {
      // The rowid breaks ties between equal names, so duplicates keep the order in which they
      // stood in the file. From the second round on, dropping the old table is timed as well.
      sqlite_exec(db, "DROP TABLE IF EXISTS s; CREATE TABLE s AS SELECT * FROM t ORDER BY name, rowid");
    }));
    index.push_back(once([&] {
      // Index i2 can only be built because write_master gives every record its own number; a
      // duplicate would fail and end the program.
      sqlite_exec(db, "DROP INDEX IF EXISTS i1; DROP INDEX IF EXISTS i2; DROP INDEX IF EXISTS i3;"
                      "CREATE INDEX i1 ON t(name); CREATE UNIQUE INDEX i2 ON t(number);"
                      "CREATE INDEX i3 ON t(acct)");
    }));
  };
  for (int round = 0; round < rounds; ++round) {
    // Odd rounds run in reverse order, so that a drift in the machine's speed or a warm cache does
    // not favour the same contender each time.
    if (round % 2 == 0) {
      run_compact();
      run_copy();
      run_sqlite();
    } else {
      run_sqlite();
      run_copy();
      run_compact();
    }
  }
  sqlite3_close(db);
  const double c = median(copy);
  std::printf("\nMASTER-like file: %zu records of 446 bytes, three keys; medians of %d interleaved rounds\n",
              n, rounds);
  std::printf("%-52s %10s %8s\n", "measure", "seconds", "ratio");
  std::printf("%-52s %10.3f %8s\n", "plain copy of the file", c, "1.00");
  std::printf("%-52s %10.3f %8.2f\n", "compaction with the three key files built", median(compact),
              median(compact) / c);
  std::printf("%-52s %10.3f %8.2f\n", "SQLite CREATE TABLE AS SELECT ... ORDER BY name", median(ctas),
              median(ctas) / c);
  std::printf("%-52s %10.3f %8.2f\n", "SQLite three CREATE INDEX (keys only, apart)", median(index),
              median(index) / c);
  std::printf("(ratio: to the plain copy)\n");
  fs::remove_all(dir);
}

}  // namespace

// With --master-records only the MASTER-like section runs; otherwise only the comparison below
// does. That one generates the records once, times each contender on them and prints the table at
// the end.
int main(int argc, char** argv) {
  // The MASTER-like section alone: sort_bench --master-records N [--rounds R]
  if (argc >= 3 && std::strcmp(argv[1], "--master-records") == 0) {
    // Rounds count only when --rounds follows directly as the third argument, else they are 3.
    // Text that is no number reads as 0 and is raised to 1 below, so the medians always have a
    // value.
    int rounds = argc >= 5 && std::strcmp(argv[3], "--rounds") == 0 ? std::atoi(argv[4]) : 3;
    SortBudget b;
    const size_t mib = getenv("ZANO_BENCH_MEMORY") ? std::strtoul(getenv("ZANO_BENCH_MEMORY"), nullptr, 10) : 16;
    b.combine_bytes = b.run_bytes = b.merge_bytes = b.key_bytes = mib << 20;
    master_section(std::strtoul(argv[2], nullptr, 10), std::max(1, rounds), b);
    return 0;
  }
  const size_t n = getenv("ZANO_BENCH_RECORDS") ? std::strtoul(getenv("ZANO_BENCH_RECORDS"), nullptr, 10) : 60000;
  const size_t mib = getenv("ZANO_BENCH_MEMORY") ? std::strtoul(getenv("ZANO_BENCH_MEMORY"), nullptr, 10) : 16;
  const size_t budget_bytes = mib << 20;
  std::string dir = (fs::temp_directory_path() / "sortbenchXXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const std::vector<uint8_t> recs = make_records(n);
  const std::string src = dir + "/SRC.DAT", work = dir + "/WORK.DAT";
  write_file(src, recs, n);

  SortBudget budget;
  // With 16 MiB, the formula at SortBudget gives runs of (16,777,216 - 58) / (1,006 + 8) = 16,545
  // records, fewer than the default 60,000, so the sort has to merge.
  budget.combine_bytes = budget.run_bytes = budget.merge_bytes = budget.key_bytes = budget_bytes;

  // The sort tool's sort stage on a copy of the file.
  SortKey key;
  {
    DataFileControl c = layout();
    sort_key_parse("SER:PT_NAME+SER:DATE", c, key);
  }
  SortStats stats;
  double t_sort = 1e30;
  for (int i = 0; i < 3; ++i) {
    // The sort works in place, so each round needs a fresh unsorted copy. Copying and opening stay
    // outside the clock, which is why the minimum is taken by hand around single timings.
    fs::copy_file(src, work, fs::copy_options::overwrite_existing);
    DataFileControl c;
    c.handle = file_open(work, kOpenReadWrite);
    datafile_read_layout(c);
    t_sort = std::min(t_sort, seconds([&] { datafile_sort(work, c, key, budget, nullptr, &stats); }, 1));
    file_close(c.handle);
  }

  // GNU sort on the decorated keys.
  const std::string txt = dir + "/keys.txt", sorted = dir + "/sorted.txt";
  // Timed apart because only GNU sort needs the keys as text; its ratio leaves this cost out.
  double t_decorate = seconds([&] { decorate(recs, n, txt); });
  // LC_ALL=C compares bytes, -s keeps equal keys in input order, and -k1,1 with the tab limits the
  // key to name and date. Memory and threads are held to the budget and to one.
  std::string cmd = "LC_ALL=C sort -s -t '\t' -k1,1 --parallel=1 -S " + std::to_string(mib) +
                    "M -T '" + dir + "' -o '" + sorted + "' '" + txt + "'";
  double t_gnu = seconds([&] {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "sort failed\n");
  });

  // SQLite with the same page cache.
  sqlite3* db = nullptr;
  sqlite3_open((dir + "/bench.db").c_str(), &db);
  // A negative cache_size counts KiB instead of pages: 16 MiB becomes -16384.
  sqlite_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA threads=0;"
                  "PRAGMA cache_size=-" + std::to_string(mib * 1024) + ";"
                  "CREATE TABLE t(name TEXT, date INTEGER, rec BLOB);");
  {
    sqlite_exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?)", -1, &st, nullptr);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* r = recs.data() + i * (5 + kData);
      // The name starts 9 bytes in, after the 5-byte prefix and the 4-byte encounter number.
      // Deleted records are loaded too, just as they are in the text for GNU sort.
      sqlite3_bind_text(st, 1, reinterpret_cast<const char*>(r + 9), 30, SQLITE_STATIC);
      sqlite3_bind_int(st, 2, get_i32(r + 5 + 34));
      sqlite3_bind_blob(st, 3, r, int(5 + kData), SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite_exec(db, "COMMIT");
  }
  // Orders only name and date; the records themselves are not moved, unlike in the CREATE TABLE
  // below.
  double t_index = seconds([&] {
    sqlite_exec(db, "DROP INDEX IF EXISTS i; CREATE INDEX i ON t(name, date)");
  });
  double t_ctas = seconds([&] {
    sqlite_exec(db, "DROP TABLE IF EXISTS s; CREATE TABLE s AS SELECT * FROM t ORDER BY name, date");
  });
  sqlite3_close(db);

  // Compaction (deleted records dropped) against a plain copy.
  SortPrompt nobody;
  SortToolOptions co;
  co.inputs = src;
  co.output = dir + "/OUT.DAT";
  co.remove_key_files = true;
  co.budget = budget;
  double t_compact = seconds([&] { sort_tool_run(co, nobody); });
  // Same input and output as before, so the difference between the two times is the cost of the
  // key files.
  co.remove_key_files = false;
  double t_compact_keys = seconds([&] { sort_tool_run(co, nobody); });
  const std::string copy = dir + "/COPY.DAT";
  // The copy takes every byte of the source, including the deleted records that compaction leaves
  // out, one in 50.
  double t_copy = seconds([&] {
    FileHandle in = file_open(src, kOpenRead), out = file_create(copy);
    std::vector<uint8_t> buf(65520);
    long got;
    while ((got = file_read(in, buf.data(), buf.size())) > 0) file_write(out, buf.data(), size_t(got));
    file_commit(out);
    file_close(in);
    file_close(out);
  });

  // The run and merge figures are those of the last of the three sorts.
  std::printf("records %zu of 1006 bytes, memory budget %zu MiB, sort runs %zu of %zu records, merge buffer %zu\n",
              n, mib, stats.runs, stats.run_records, stats.merge_records);
  std::printf("%-44s %10s %8s\n", "measure", "seconds", "ratio");
  std::printf("%-44s %10.3f %8s\n", "sort tool: sort stage", t_sort, "1.00");
  // Here the sort tool's time is divided by the other's, so a value below 1 means the sort tool
  // was faster: 2 s against 4 s prints 0.50.
  std::printf("%-44s %10.3f %8.2f\n", "GNU sort (LC_ALL=C, 1 thread, same -S)", t_gnu, t_sort / t_gnu);
  std::printf("%-44s %10.3f %8s\n", "  decoration of the keys (apart)", t_decorate, "");
  std::printf("%-44s %10.3f %8.2f\n", "SQLite CREATE INDEX", t_index, t_sort / t_index);
  std::printf("%-44s %10.3f %8.2f\n", "SQLite CREATE TABLE AS SELECT ORDER BY", t_ctas, t_sort / t_ctas);
  std::printf("%-44s %10.3f %8s\n", "plain copy of the file", t_copy, "1.00");
  // The compaction rows divide by the copy instead, so here a value above 1 is the extra time over
  // plain copying.
  std::printf("%-44s %10.3f %8.2f\n", "compaction (no key files)", t_compact, t_compact / t_copy);
  std::printf("%-44s %10.3f %8.2f\n", "compaction with the key build", t_compact_keys, t_compact_keys / t_copy);
  std::printf("(ratio: sort tool / other for sorts, compaction / copy for compaction)\n");
  benchmark::DoNotOptimize(t_sort);
  fs::remove_all(dir);
  return 0;
}
