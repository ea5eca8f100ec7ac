// Sorting and writing a key file in memory: one run versus many spilled runs;
// and the tree written to a real file, with the write calls it takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "datafile/bytes.h"
#include "datafile/key_build.h"
#include "datafile/fileio.h"
#include "datafile/key_file.h"
#include "datafile/key_page.h"

using namespace zano;

// Two benchmarks feed synthetic entries, a 4-byte record number followed by a 12-byte key, through
// the sorter and into the tree builder. The first times the whole path in memory, from adding
// entries to the finished tree. The second sorts once before timing starts and repeats only the
// tree build against a temporary file, counting its writes and reads. In both, the sorter takes
// every entry before finish and hands them out in order afterwards.
static void BM_KeyBuild(benchmark::State& state) {
  const size_t k = 12;
  const uint32_t n = uint32_t(state.range(0));
  KeyBuildBudget budget;
  // Zero keeps the default budget; 65536 in both fields is far below the 1,600,000 bytes that
  // 100000 entries of 16 bytes take.
  if (state.range(1) != 0) budget = KeyBuildBudget{size_t(state.range(1)), size_t(state.range(1))};
  uint8_t entry[16];
  for (auto _ : state) {
    KeyRunSorter sorter(k, budget, [] { return std::make_unique<MemoryKeySpill>(); });
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t rec = i + 1;
      put_u32(entry, rec);
      // The multiplier is odd, so distinct record numbers give distinct values modulo 2^32: the
      // keys arrive scattered and without duplicates.
      uint32_t v = rec * 2654435761u;
      std::memset(entry + 4, 'K', k);
      std::memcpy(entry + 4, &v, 4);
      sorter.add(entry);
    }
    sorter.finish();
    MemoryKeyPageStore store;
    KeyFileHeader h;
    key_tree_build(store, h, k, sorter.count(), sorter);
    benchmark::DoNotOptimize(store.bytes().data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_KeyBuild)->Args({100000, 0})->Args({100000, 64 << 10})->Unit(benchmark::kMillisecond);

static void BM_KeyTreeBuildToFile(benchmark::State& state) {
  const size_t k = 12;
  const uint32_t n = uint32_t(state.range(0));
  KeyRunSorter sorter(k, KeyBuildBudget{}, [] { return std::make_unique<MemoryKeySpill>(); });
  uint8_t entry[16];
  for (uint32_t i = 0; i < n; ++i) {
    put_u32(entry, i + 1);
    uint32_t v = (i + 1) * 2654435761u;
    std::memset(entry + 4, 'K', k);
    std::memcpy(entry + 4, &v, 4);
    sorter.add(entry);
  }
  sorter.finish();
  // The sorted entries once, replayed for every build.
  std::vector<uint8_t> sorted(size_t(n) * (k + 4));
  for (uint32_t i = 0; i < n; ++i) sorter.next(sorted.data() + size_t(i) * (k + 4));
  struct Replay final : KeyEntrySource {
    const std::vector<uint8_t>* bytes;
    size_t d, at = 0;
    bool next(uint8_t* out) override {
      // With d = 16 and 1,600,000 bytes, the call after entry 100000 finds at + d past the end and
      // reports the end of the source.
      if (at + d > bytes->size()) return false;
      std::memcpy(out, bytes->data() + at, d);
      at += d;
      return true;
    }
  };
  char dir[] = "/tmp/keybenchXXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string path = std::string(dir) + "/B.K01";
  FaultFileIo io(posix_file_io());  // breaks nothing; counts the calls
  ScopedFileIo use(io);
  int64_t writes = 0, reads = 0, builds = 0;
  for (auto _ : state) {
    io.reset();
    FileHandle h = file_create(path);
    FileKeyPageStore store(h);
    KeyFileHeader hd;
    Replay src;
    src.bytes = &sorted;
    src.d = k + 4;
    key_tree_build(store, hd, k, n, src);
    file_close(h);
    writes += io.calls(FileOp::kWrite);
    reads += io.calls(FileOp::kRead);
    ++builds;
  }
  // rmdir removes only an empty directory, so the file goes first.
  unlink(path.c_str());
  rmdir(dir);
  state.counters["writes"] = double(writes) / double(builds ? builds : 1);
  state.counters["reads"] = double(reads) / double(builds ? builds : 1);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_KeyTreeBuildToFile)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
