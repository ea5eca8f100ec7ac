// Sorting and writing a key file in memory: one run versus many spilled runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "datafile/bytes.h"
#include "datafile/key_build.h"
#include "datafile/key_page.h"

using namespace zano;

static void BM_KeyBuild(benchmark::State& state) {
  const size_t k = 12;
  const uint32_t n = uint32_t(state.range(0));
  KeyBuildBudget budget;
  if (state.range(1) != 0) budget = KeyBuildBudget{size_t(state.range(1)), size_t(state.range(1))};
  uint8_t entry[16];
  for (auto _ : state) {
    KeyRunSorter sorter(k, budget, [] { return std::make_unique<MemoryKeySpill>(); });
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t rec = i + 1;
      put_u32(entry, rec);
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

BENCHMARK_MAIN();
