// Several stations on one file: holds between processes, 8 writers at once,
// writers killed at random instants, and failures injected at every write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "datafile/fileio.h"
#include "datafile/key_file.h"
#include "records_util.h"
#include "runtime/records.h"
#include "temp_dir_util.h"

namespace zano {
namespace {

using namespace zano::testing;
namespace re = record_error;

std::string failures(const VerifyReport& r) {
  std::string s;
  for (auto& p : r.problems) s += p + "; ";
  return s;
}

// Runs `body` in a child process; its exit code is 0 when it returns true.
pid_t spawn(const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  return pid;
}

int wait_exit(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
}

// A pipe to tell the parent a child reached a point.
struct Signal {
  int fd[2];
  Signal() { EXPECT_EQ(0, pipe(fd)); }
  ~Signal() { ::close(fd[0]), ::close(fd[1]); }
  void post() { (void)!write(fd[1], "x", 1); }
  void await() {
    char c;
    (void)!read(fd[0], &c, 1);
  }
};

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

class Stations : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir / "SHARED.DAT";
    DataFile f;
    ASSERT_EQ(0, f.create(people_layout(path)));
  }
  TempDir dir;
  std::string path;
};

TEST_F(Stations, HoldIsRefusedWithinTheLimitWaitedForAndTaken) {
  {
    DataFile f;
    ASSERT_EQ(0, f.open(path));
    f.clear();
    set_person(f, "HELD", 1, "A");
    ASSERT_EQ(0, f.add());
  }
  Signal held, go;
  pid_t child = spawn([&] {
    DataFile f;
    if (f.open(path) != 0) return false;
    f.hold(0.1);
    if (f.get(1) != 0 || f.held() != 1) return false;
    held.post();
    go.await();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    f.release();
    go.await();  // stays open until the parent's rebuild attempt
    return true;
  });
  held.await();
  DataFile f;
  ASSERT_EQ(0, f.open(path));
  // Refused within the limit, with the buffer left alone.
  auto t0 = std::chrono::steady_clock::now();
  f.hold(0.1);
  EXPECT_EQ(re::kHeld, f.get(1));
  EXPECT_LT(seconds_since(t0), 5.0);
  EXPECT_EQ(f.held(), 0u);
  // A put or delete of the held record is refused.
  f.release();
  ASSERT_EQ(0, f.get(1));
  set_person(f, "CHANGED", 1, "A");
  EXPECT_EQ(re::kHeld, f.put());
  EXPECT_EQ(re::kHeld, f.del());
  // Without limit: waits (within the wait) until the other station lets go.
  go.post();
  f.set_wait(20);
  f.hold(0);
  ASSERT_EQ(0, f.get(1));
  EXPECT_EQ(f.held(), 1u);
  set_person(f, "CHANGED", 1, "A");
  EXPECT_EQ(0, f.put());
  EXPECT_EQ(f.held(), 0u);  // a write ends the hold
  // A rebuild while the other station has the file open.
  EXPECT_EQ(re::kInUse, f.build_keys());
  go.post();
  EXPECT_EQ(0, wait_exit(child));
  EXPECT_EQ(0, f.build_keys());
  // One hold per file: a new hold releases the previous one.
  {
    f.clear();
    set_person(f, "SECOND", 2, "A");
    ASSERT_EQ(0, f.add());
    f.hold(0.1);
    ASSERT_EQ(0, f.get(1));
    f.hold(0.1);
    ASSERT_EQ(0, f.get(2));
    DataFile g;
    ASSERT_EQ(0, g.open(path));
    g.hold(0.1);
    EXPECT_EQ(0, g.get(1));
    g.hold(0.1);
    EXPECT_EQ(re::kHeld, g.get(2));
  }
}

// Each station logs "number name" for every change it was told succeeded,
// in order; deletes log "number -".
TEST_F(Stations, EightWritersUnderHolds) {
  const int kStations = 8, kOps = 150;
  std::vector<pid_t> kids;
  for (int s = 0; s < kStations; ++s) {
    kids.push_back(spawn([&, s] {
      std::mt19937 rng(100 + s);
      DataFile f;
      if (f.open(path) != 0) return false;
      f.set_wait(30);
      std::ofstream log(dir / ("log" + std::to_string(s)));
      for (int i = 0; i < kOps; ++i) {
        int op = int(rng() % 10);
        int32_t number = int32_t(rng() % 200 + 1);
        if (op < 5) {
          f.clear();
          std::string name = "S" + std::to_string(s) + "_" + std::to_string(i);
          set_person(f, name, number, "T");
          int64_t t0 = now_ns();
          int r = f.add();
          if (r == 0) log << number << ' ' << name << ' ' << t0 << ' ' << now_ns() << '\n' << std::flush;
          else if (r != re::kDuplicateKey) return false;
        } else {
          f.clear();
          set_person(f, "", number, "");
          f.hold(0.1);
          int r = f.get_by_key(kNumberKey);
          if (r == re::kHeld) {
            f.hold(0);
            r = f.get_by_key(kNumberKey);
          }
          if (r == re::kNotFound || r == re::kHeld) continue;
          if (r != 0) return false;
          if (op < 8) {
            std::string name = "C" + std::to_string(s) + "_" + std::to_string(i);
            set_person(f, name, number, "U");
            int64_t t0 = now_ns();
            r = f.put();
            if (r == 0) log << number << ' ' << name << ' ' << t0 << ' ' << now_ns() << '\n' << std::flush;
            else return false;
          } else {
            int64_t t0 = now_ns();
            r = f.del();
            if (r == 0) log << number << " - " << t0 << ' ' << now_ns() << '\n' << std::flush;
            else return false;
          }
        }
      }
      return true;
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(0, wait_exit(k));
  VerifyReport v = verify_data_file(path);
  EXPECT_TRUE(v.ok()) << failures(v);
  // Every acknowledged operation ran between the times logged around it.
  // The file's state of each number must be that of an acknowledged write
  // (or delete) that no other acknowledged operation on the number surely
  // followed, i.e. started after it had returned: a later acknowledged
  // change overwrote it, or it is there.
  struct Op {
    std::string name;  // "-" for a delete
    int64_t start, end;
  };
  std::map<int32_t, std::vector<Op>> ops;
  for (int s = 0; s < kStations; ++s) {
    std::ifstream in(dir / ("log" + std::to_string(s)));
    int32_t n;
    Op op;
    while (in >> n >> op.name >> op.start >> op.end) ops[n].push_back(op);
  }
  auto not_overtaken = [&](const std::vector<Op>& list, const Op& w) {
    for (const Op& o : list)
      if (o.start > w.end) return false;
    return true;
  };
  DataFile f;
  ASSERT_EQ(0, f.open(path));
  std::map<int32_t, std::string> in_file;
  ASSERT_EQ(0, f.position_first(kNumberKey));
  while (f.next() == 0) {
    int32_t n = person_number(f);
    EXPECT_TRUE(in_file.emplace(n, person_name(f)).second) << "number twice: " << n;
  }
  EXPECT_FALSE(in_file.empty());
  for (auto& [n, list] : ops) {
    auto it = in_file.find(n);
    std::string want = it == in_file.end() ? "-" : it->second;
    bool explained = false;
    for (const Op& o : list)
      if (o.name == want && not_overtaken(list, o)) explained = true;
    EXPECT_TRUE(explained) << "number " << n << " holds " << want;
  }
  for (auto& [n, name] : in_file) EXPECT_TRUE(ops.count(n)) << "never written: " << n;
}

// Readers running beside writers see whole records and ordered keys: two
// writers keep rewriting records whose name and type carry the same version,
// and four readers check every record they read against the key entry that
// led to it (a read meeting a half-done change would see the record written
// and the key pages not yet, or the other way round).
TEST_F(Stations, ReadersSeeWholeOperations) {
  {
    DataFile f;
    ASSERT_EQ(0, f.open(path));
    for (int i = 1; i <= 60; ++i) {
      f.clear();
      set_person(f, "V" + std::to_string(i) + "_0", i, "0");
      ASSERT_EQ(0, f.add());
    }
  }
  std::vector<pid_t> writers, readers;
  for (int w = 0; w < 2; ++w)
    writers.push_back(spawn([&, w] {
      DataFile f;
      if (f.open(path) != 0) return false;
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
      for (int v = 1; std::chrono::steady_clock::now() < end; ++v) {
        int32_t n = 1 + (2 * v + w) % 60;  // each writer its own records
        f.clear();
        set_person(f, "", n, "");
        if (f.get_by_key(kNumberKey) != 0) return false;
        std::string ver = std::to_string(v % 100000);
        set_person(f, "V" + std::to_string(n) + "_" + ver, n, ver);
        if (f.put() != 0) return false;
      }
      return true;
    }));
  for (int r = 0; r < 4; ++r)
    readers.push_back(spawn([&, r] {
      auto bad = [](const std::string& why) {
        std::fprintf(stderr, "reader: %s\n", why.c_str());
        return false;
      };
      DataFile f;
      if (f.open(path) != 0) return bad("open");
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
      int scans = 0;
      while (std::chrono::steady_clock::now() < end) {
        const int key = (scans + r) % 3 == 0 ? kNameKey : (scans + r) % 3 == 1 ? kTypeKey : kNumberKey;
        if (f.position_first(key) != 0) return bad("position");
        int count = 0;
        std::string last;
        while (f.next() == 0) {
          ++count;
          std::string name = person_name(f);
          std::string ver = name.substr(name.find('_') + 1);
          if (ver != person_type(f)) return bad("torn record " + name);
          if (name.substr(1, name.find('_') - 1) != std::to_string(person_number(f)))
            return bad("torn record " + name);
          const DataFileControl& c = f.control();
          std::vector<uint8_t> own(c.keys[key - 1].key_length);
          if (!key_encode(c, c.key_files[key - 1]->first_component, unsigned(key),
                          f.data() - kRecordPrefixSize, own.data()) ||
              own != f.position().key)
            return bad("key entry and record disagree at " + name);
          if (key == kNameKey) {
            if (name < last) return bad("out of order at " + name);  // upper-cased names compare as written
            last = name;
          }
        }
        if (f.error_code() != re::kNoRecord) return bad("scan ended with " + std::to_string(f.error_code()));
        if (count < 1) return bad("empty scan");
        ++scans;
      }
      return scans > 0;
    }));
  for (pid_t p : readers) EXPECT_EQ(0, wait_exit(p)) << "a reader";
  for (pid_t p : writers) EXPECT_EQ(0, wait_exit(p)) << "a writer";
}

// A writer killed at random instants: the file opens (after a rebuild when
// the marker says so), the verifier passes, and every acknowledged add is there.
TEST_F(Stations, KilledWritersLoseNothingAcknowledged) {
  std::mt19937 rng(99);
  int next_number = 1;
  std::set<int32_t> acknowledged;
  int rebuilds = 0;
  for (int round = 0; round < 25; ++round) {
    int pipefd[2];
    ASSERT_EQ(0, pipe(pipefd));
    int first = next_number;
    pid_t child = fork();
    if (child == 0) {
      ::close(pipefd[0]);
      DataFile f;
      if (f.open(path) != 0) _exit(3);
      for (int32_t n = first;; ++n) {
        f.clear();
        set_person(f, "K" + std::to_string(n % 97), n, "Z");
        if (f.add() != 0) _exit(4);
        int32_t msg = n;
        (void)!write(pipefd[1], &msg, sizeof msg);
        // churn: change and delete some older records too
        if (n % 3 == 0) {
          f.clear();
          set_person(f, "", n - 1, "");
          if (f.get_by_key(kNumberKey) == 0) {
            set_person(f, "CHANGED", n - 1, "Y");
            if (f.put() != 0) _exit(5);
          }
        }
      }
    }
    ::close(pipefd[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 20000));
    kill(child, SIGKILL);
    int st;
    waitpid(child, &st, 0);
    int32_t n;
    while (read(pipefd[0], &n, sizeof n) == sizeof n) {
      acknowledged.insert(n);
      next_number = n + 1;
    }
    ::close(pipefd[0]);
    next_number += 1;  // a number may have been added without its message
    DataFile f;
    int r = f.open(path);
    if (r == re::kKeysDamaged) {
      ++rebuilds;
      ASSERT_EQ(0, f.build_keys());
      r = f.open(path);
    }
    ASSERT_EQ(0, r) << record_error_text(r);
    f.close();
    VerifyReport v = verify_data_file(path);
    ASSERT_TRUE(v.ok()) << "round " << round << ": " << failures(v);
  }
  DataFile f;
  ASSERT_EQ(0, f.open(path));
  for (int32_t n : acknowledged) {
    f.clear();
    set_person(f, "", n, "");
    EXPECT_EQ(0, f.get_by_key(kNumberKey)) << n;
  }
  EXPECT_GT(acknowledged.size(), 25u);
  ::testing::Test::RecordProperty("rebuilds", rebuilds);
}

// A failed or short write injected at each write point of add, put and
// delete: the call reports failure, the file reopens (after a rebuild when
// the marker says so), nothing acknowledged before is lost.
TEST_F(Stations, InjectedWriteFaultsLoseNothingAcknowledged) {
  for (int op = 0; op < 3; ++op) {
    for (int shortw = 0; shortw < 2; ++shortw) {
      for (int nth = 1;; ++nth) {
        {
          DataFile f;
          ASSERT_EQ(0, f.create(people_layout(path)));
          ASSERT_EQ(0, f.open(path));
          for (int i = 1; i <= 70; ++i) {  // two leaf pages in the number key
            f.clear();
            set_person(f, "P" + std::to_string(i % 5), i, "Q");
            ASSERT_EQ(0, f.add());
          }
          ASSERT_EQ(0, f.get(10));
          ASSERT_EQ(0, f.del());
        }
        DataFile f;
        ASSERT_EQ(0, f.open(path));
        f.clear();
        set_person(f, "", 70, "");
        ASSERT_EQ(0, f.get_by_key(kNumberKey));
        FaultFileIo faults(posix_file_io());
        if (shortw) faults.short_at(FileOp::kWrite, nth, 3);
        else faults.fail_at(FileOp::kWrite, nth, EIO);
        int r;
        {
          ScopedFileIo use(faults);
          if (op == 0) {
            f.clear();
            set_person(f, "NEW", 500, "Q");
            r = f.add();
          } else if (op == 1) {
            set_person(f, "MOVED", 0, "R");  // leaves the number key
            r = f.put();
          } else {
            r = f.del();
          }
        }
        bool hit = faults.calls(FileOp::kWrite) >= nth;
        f.close();
        if (!hit) {
          EXPECT_EQ(0, r);
          EXPECT_GT(nth, 3);
          break;  // every write point of this operation was tried
        }
        EXPECT_NE(0, r) << "op " << op << " write " << nth;
        DataFile g;
        int o = g.open(path);
        if (o == re::kKeysDamaged) {
          ASSERT_EQ(0, g.build_keys());
          o = g.open(path);
        }
        ASSERT_EQ(0, o);
        VerifyReport v = verify_data_file(path);
        ASSERT_TRUE(v.ok()) << "op " << op << " write " << nth << ": " << failures(v);
        for (int i = 1; i <= 69; ++i) {
          if (i == 10) continue;
          g.clear();
          set_person(g, "", i, "");
          ASSERT_EQ(0, g.get_by_key(kNumberKey)) << "op " << op << " write " << nth << " lost " << i;
        }
      }
    }
  }
}

// Two stations that find the same file missing at the same moment both
// create it, as the program frame does: neither truncates the other's new
// file, so each one's record is there, and no temporary file is left.
TEST(CreateMissing, TwoStationsCreatingAtOnceKeepBothRecords) {
  for (int round = 0; round < 25; ++round) {
    TempDir dir;
    const std::string path = dir / "RACE.DAT";
    Signal go;
    std::vector<pid_t> kids;
    for (int32_t station = 1; station <= 2; ++station)
      kids.push_back(spawn([&, station] {
        go.await();
        DataFile f;
        int r = f.open(path);
        if (r == re::kFileNotFound) r = f.create_missing(people_layout(path));
        if (r != 0 || !f.is_open()) return false;
        f.clear();
        set_person(f, "STATION " + std::to_string(station), station, "T");
        return f.add() == 0;
      }));
    go.post();
    go.post();
    for (pid_t k : kids) ASSERT_EQ(0, wait_exit(k)) << "round " << round;
    VerifyReport v = verify_data_file(path);
    ASSERT_TRUE(v.ok()) << "round " << round << ": " << failures(v);
    EXPECT_EQ(v.live, 2u) << "round " << round;
    DataFile f;
    ASSERT_EQ(0, f.open(path));
    for (int32_t station = 1; station <= 2; ++station) {
      f.clear();
      set_person(f, "", station, "");
      ASSERT_EQ(0, f.get_by_key(kNumberKey)) << "round " << round << " station " << station;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(e.path().filename().string()[0], '~') << "left behind: " << e.path();
  }
}

// A file already there is opened, not created again.
TEST(CreateMissing, AFileCreatedMeanwhileIsOpenedWithItsRecords) {
  TempDir dir;
  const std::string path = dir / "LATE.DAT";
  DataFile first;
  ASSERT_EQ(0, first.create_missing(people_layout(path)));
  first.clear();
  set_person(first, "FIRST", 1, "T");
  ASSERT_EQ(0, first.add());
  DataFile second;
  ASSERT_EQ(0, second.create_missing(people_layout(path)));  // both have it open
  second.clear();
  set_person(second, "", 1, "");
  ASSERT_EQ(0, second.get_by_key(kNumberKey));
  EXPECT_EQ(person_name(second), "FIRST");
  first.close();
  second.close();
  EXPECT_TRUE(verify_data_file(path).ok());
  DataFile nowhere;
  EXPECT_EQ(re::kPathNotFound, nowhere.create_missing(people_layout(dir / "NODIR/X.DAT")));
}

}  // namespace
}  // namespace zano
