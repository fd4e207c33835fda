// The generic 2D grid's queries against the plain work they save, in one run: 100,000 seeded boxes in a
// default grid (12 levels over 4096 units; 80 % of 1 to 8 units a side, 18 % of 8 to 64, 2 % of 64 to 512)
// and 10,000 seeded queries of 32 x 32 units. One pass of the grid is Query followed by the callers' own box
// test on what it returns; one pass of the loop tests every box of a plain array (four comparisons each).
// Both must count the same overlapping boxes.
//
// Counters: grid_ms and scan_ms, the median milliseconds of one pass of each over all queries, and ratio,
// scan over grid.

#include "core/base/Box.h"
#include "engine/model/GenericGrid2D.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr INDEX CT_ENTRIES = 100000;
constexpr INDEX CT_QUERIES = 10000;
constexpr FLOAT GRID_SIZE = 4096.0f;
constexpr FLOAT QUERY_SIDE = 32.0f;
using Clock = std::chrono::steady_clock;

bool Overlaps(const Box2f &a, const Box2f &b) { return a.x0 <= b.x1 && a.x1 >= b.x0 && a.y0 <= b.y1 && a.y1 >= b.y0; }

// A box of the given side range at a uniform place inside the square.
Box2f RandomBox(std::mt19937 &rng, FLOAT fMinSide, FLOAT fMaxSide) {
  std::uniform_real_distribution<FLOAT> distSide(fMinSide, fMaxSide);
  const FLOAT fW = distSide(rng), fH = distSide(rng);
  const FLOAT fX = std::uniform_real_distribution<FLOAT>(-GRID_SIZE / 2, GRID_SIZE / 2 - fW)(rng);
  const FLOAT fY = std::uniform_real_distribution<FLOAT>(-GRID_SIZE / 2, GRID_SIZE / 2 - fH)(rng);
  return Box2f{fX, fY, fX + fW, fY + fH};
}

class CScene {
public:
  CScene() {
    std::mt19937 rng(20261215);
    // The arrays grow by their free stacks' steps: large steps keep filling them from copying over and over.
    sc_gg.gg_aiFreeNodes.ssa_ctGrowStep = 4096;
    sc_gg.gg_aiFreeLinks.ssa_ctGrowStep = 4096;
    sc_gg.gg_aiFreeEntries.ssa_ctGrowStep = 4096;
    sc_gg.Initialize(12, GRID_SIZE);
    for (INDEX i = 0; i < CT_ENTRIES; i++) {
      const INDEX iKind = std::uniform_int_distribution<INDEX>(0, 99)(rng);
      const Box2f box = iKind < 80 ? RandomBox(rng, 1, 8) : (iKind < 98 ? RandomBox(rng, 8, 64) : RandomBox(rng, 64, 512));
      const INDEX iEntry = sc_gg.AddEntry(box);
      // Entry indices index the callers' own arrays.
      if (iEntry >= INDEX(sc_aboxEntries.size())) sc_aboxEntries.resize(size_t(iEntry) + 1);
      sc_aboxEntries[size_t(iEntry)] = box;
    }
    for (INDEX i = 0; i < CT_QUERIES; i++) sc_aboxQueries.push_back(RandomBox(rng, QUERY_SIDE, QUERY_SIDE));
  }

  CGenericGrid2D sc_gg;
  std::vector<Box2f> sc_aboxEntries;
  std::vector<Box2f> sc_aboxQueries;
};

CScene &Scene() {
  static CScene s_scene;
  return s_scene;
}

double Median(std::vector<double> &ad) {
  if (ad.empty()) return 0.0;
  std::sort(ad.begin(), ad.end());
  return ad[ad.size() / 2];
}

// The two are timed in turn within each iteration, so that a busy machine slows both alike.
void BM_GridQuery(benchmark::State &state) {
  CScene &sc = Scene();
  std::vector<double> adGridMs, adScanMs;
  CStaticStackArray<INDEX> aiFound;
  aiFound.ssa_ctGrowStep = 1024;
  for (auto _ : state) {
    auto t0 = Clock::now();
    INDEX ctGrid = 0;
    for (const Box2f &boxQuery : sc.sc_aboxQueries) {
      aiFound.ssa_ctUsed = 0; // empty, keeping the storage
      sc.sc_gg.Query(aiFound, boxQuery);
      for (INDEX iEntry : aiFound) ctGrid += Overlaps(sc.sc_aboxEntries[size_t(iEntry)], boxQuery) ? 1 : 0;
    }
    adGridMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

    t0 = Clock::now();
    INDEX ctScan = 0;
    for (const Box2f &boxQuery : sc.sc_aboxQueries) {
      for (const Box2f &box : sc.sc_aboxEntries) ctScan += Overlaps(box, boxQuery) ? 1 : 0;
    }
    adScanMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(ctGrid);
    benchmark::DoNotOptimize(ctScan);
    if (ctGrid != ctScan || ctGrid == 0) state.SkipWithError("the grid and the plain loop found different boxes");
    state.counters["found"] = double(ctGrid);
  }
  const double dGrid = Median(adGridMs), dScan = Median(adScanMs);
  state.counters["grid_ms"] = dGrid;
  state.counters["scan_ms"] = dScan;
  state.counters["ratio"] = dGrid > 0.0 ? dScan / dGrid : 0.0;
}
BENCHMARK(BM_GridQuery)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
