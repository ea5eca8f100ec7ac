// The record services against SQLite on the same generated records: 446-byte
// records with a 33-byte name key with duplicates, a unique number and a
// 20-byte type + name key. SQLite runs with WAL, synchronous=OFF and one
// prepared statement per operation. Prints one table; not a gate.
//   records_bench [records]   (default 100000)
#include <sqlite3.h>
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
#include "datafile/key_file.h"
#include "runtime/records.h"

using namespace zano;

namespace {

constexpr size_t kData = 441;  // + 5 prefix = 446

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

struct Rec {
  std::string name, type, shortname;
  int32_t number;
};

void fill(uint8_t* d, const Rec& r) {
  std::memset(d, ' ', kData);
  std::memcpy(d, r.name.data(), std::min<size_t>(33, r.name.size()));
  put_u32(d + 33, uint32_t(r.number));
  std::memcpy(d + 37, r.type.data(), std::min<size_t>(4, r.type.size()));
  std::memcpy(d + 41, r.shortname.data(), std::min<size_t>(16, r.shortname.size()));
}

double time_it(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  char tmpl[] = "/tmp/zano-bench-XXXXXX";
  check(mkdtemp(tmpl) != nullptr, "mkdtemp");
  const std::string dir = tmpl;
  std::mt19937 rng(42);
  std::vector<Rec> recs(n);
  std::vector<int32_t> numbers(n);
  for (int i = 0; i < n; ++i) numbers[i] = i + 1;
  std::shuffle(numbers.begin(), numbers.end(), rng);
  for (int i = 0; i < n; ++i) {
    std::string nm = "NAME" + std::to_string(rng() % (n / 20 + 1));
    recs[i] = {nm, std::string(1, char('A' + rng() % 4)), nm.substr(0, 16), numbers[i]};
  }
  std::vector<int32_t> lookups(numbers);
  std::shuffle(lookups.begin(), lookups.end(), rng);
  const int tenth = n / 10;
  std::vector<int32_t> changes(lookups.begin(), lookups.begin() + tenth);
  std::vector<int32_t> deletes(lookups.end() - tenth, lookups.end());

  struct Row {
    const char* op;
    double engine, sqlite;
  };
  std::vector<Row> rows;

  // ---- engine ----
  const std::string path = dir + "/MASTER.DAT";
  DataFile f;
  check(f.create(layout(path)) == 0, "create");
  check(f.open(path) == 0, "open");
  double e_add = time_it([&] {
    for (const Rec& r : recs) {
      f.clear();
      fill(f.data(), r);
      check(f.add() == 0, "add");
    }
  });
  double e_get = time_it([&] {
    for (int32_t num : lookups) {
      put_u32(f.data() + 33, uint32_t(num));
      check(f.get_by_key(2) == 0, "get");
    }
  });
  long scanned = 0;
  double e_scan = time_it([&] {
    if (f.position_first(1) != 0) return;
    while (f.next() == 0) ++scanned;
  });
  check(scanned == n, "scan count");
  double e_change = time_it([&] {
    for (int32_t num : changes) {
      put_u32(f.data() + 33, uint32_t(num));
      check(f.get_by_key(2) == 0, "get for change");
      std::memcpy(f.data(), "CHANGED", 7);
      check(f.put() == 0, "put");
    }
  });
  double e_delete = time_it([&] {
    for (int32_t num : deletes) {
      put_u32(f.data() + 33, uint32_t(num));
      check(f.get_by_key(2) == 0, "get for delete");
      check(f.del() == 0, "del");
    }
  });
  f.close();
  double e_build = time_it([&] { check(f.build_keys() == 0, "build"); });
  check(verify_data_file(path).ok(), "verify");

  // The floor of a rebuild: the same encoded keys sorted, one sequential write.
  double floor = 0;
  {
    DataFileControl c = layout(path);
    std::vector<std::vector<uint8_t>> live;
    FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> rec(kData + 5);
    DataFileControl opened;
    opened.path = path;
    opened.handle = file_open(path, kOpenRead);
    datafile_read_layout(opened);
    std::fseek(in, long(opened.header.first_record_offset), SEEK_SET);
    while (std::fread(rec.data(), 1, rec.size(), in) == rec.size())
      if (!(rec[0] & 0x10)) live.push_back(rec);
    std::fclose(in);
    file_close(opened.handle);
    floor = time_it([&] {
      std::vector<uint8_t> out;
      for (size_t k = 0; k < c.keys.size(); ++k) {
        size_t kl = c.keys[k].key_length, d = kl + 4;
        std::vector<uint8_t> entries(live.size() * d);
        unsigned first = c.keys[k].first_component;
        for (size_t i = 0; i < live.size(); ++i) {
          put_u32(&entries[i * d], uint32_t(i + 1));
          key_encode(c, first, unsigned(k + 1), live[i].data(), &entries[i * d + 4]);
        }
        std::vector<uint32_t> order(live.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
          return key_entry_compare(&entries[a * d], &entries[b * d], kl) < 0;
        });
        for (uint32_t i : order) out.insert(out.end(), &entries[i * d], &entries[i * d] + d);
      }
      FILE* o = std::fopen((dir + "/floor.bin").c_str(), "wb");
      std::fwrite(out.data(), 1, out.size(), o);
      std::fclose(o);
    });
  }

  // ---- SQLite ----
  sqlite3* db = nullptr;
  check(sqlite3_open((dir + "/master.db").c_str(), &db) == SQLITE_OK, "sqlite open");
  auto exec = [&](const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); };
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=OFF");
  exec("CREATE TABLE master(rec INTEGER PRIMARY KEY, name BLOB, number INTEGER, acct BLOB, data BLOB)");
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
  double s_add = time_it([&] {
    for (const Rec& r : recs) {
      fill(data.data(), r);
      sqlite3_bind_blob(ins, 1, data.data(), 33, SQLITE_STATIC);
      sqlite3_bind_int(ins, 2, r.number);
      sqlite3_bind_blob(ins, 3, data.data() + 37, 20, SQLITE_STATIC);
      sqlite3_bind_blob(ins, 4, data.data(), int(kData), SQLITE_STATIC);
      check(sqlite3_step(ins) == SQLITE_DONE, "insert");
      sqlite3_reset(ins);
    }
  });
  double s_get = time_it([&] {
    for (int32_t num : lookups) {
      sqlite3_bind_int(sel, 1, num);
      check(sqlite3_step(sel) == SQLITE_ROW, "select");
      std::memcpy(data.data(), sqlite3_column_blob(sel, 4), kData);
      sqlite3_reset(sel);
    }
  });
  long s_scanned = 0;
  double s_scan = time_it([&] {
    while (sqlite3_step(scan) == SQLITE_ROW) {
      std::memcpy(data.data(), sqlite3_column_blob(scan, 4), kData);
      ++s_scanned;
    }
    sqlite3_reset(scan);
  });
  check(s_scanned == n, "sqlite scan count");
  double s_change = time_it([&] {
    for (int32_t num : changes) {
      sqlite3_bind_int(sel, 1, num);
      check(sqlite3_step(sel) == SQLITE_ROW, "select for change");
      std::memcpy(data.data(), sqlite3_column_blob(sel, 4), kData);
      sqlite3_reset(sel);
      std::memcpy(data.data(), "CHANGED", 7);
      sqlite3_bind_blob(upd, 1, data.data(), 33, SQLITE_STATIC);
      sqlite3_bind_blob(upd, 2, data.data(), int(kData), SQLITE_STATIC);
      sqlite3_bind_int(upd, 3, num);
      check(sqlite3_step(upd) == SQLITE_DONE, "update");
      sqlite3_reset(upd);
    }
  });
  double s_delete = time_it([&] {
    for (int32_t num : deletes) {
      sqlite3_bind_int(del, 1, num);
      check(sqlite3_step(del) == SQLITE_DONE, "delete");
      sqlite3_reset(del);
    }
  });
  double s_build = time_it([&] { exec("REINDEX master"); });
  for (sqlite3_stmt* s : {ins, sel, scan, upd, del}) sqlite3_finalize(s);
  sqlite3_close(db);

  rows = {{"add", e_add, s_add},
          {"lookup by number", e_get, s_get},
          {"scan in name order", e_scan, s_scan},
          {"change 10%", e_change, s_change},
          {"delete 10%", e_delete, s_delete},
          {"rebuild keys", e_build, s_build},
          {"rebuild floor (sort+write)", floor, s_build}};
  std::printf("%d records of %zu bytes, three keys\n", n, kData + 5);
  std::printf("%-28s %12s %12s %8s\n", "operation", "engine s", "SQLite s", "ratio");
  for (const Row& r : rows)
    std::printf("%-28s %12.3f %12.3f %8.2f\n", r.op, r.engine, r.sqlite, r.engine / r.sqlite);
  std::filesystem::remove_all(dir);
  return 0;
}
