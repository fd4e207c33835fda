// Finding the lights that reach a box through the domain's light grid against looking at every light, in one
// run: 20,000 point lights with seeded positions over a 4 km square and fall-offs of 2 to 20 units, asked
// for 1,000 seeded boxes of 10 units a side. The grid may return lights whose cells only share a cell with
// the box; both ways must find every light whose reach overlaps it.
//
// Counters: grid_us and scan_us, the median microseconds of one query of each, and ratio, scan over grid.

#include "core/base/Quaternion.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/render/LightGrid.h"
#include "engine/render/LightSource.h"
#include "engine/render/RenderingDomain.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr INDEX CT_LIGHTS = 20000;
constexpr INDEX CT_QUERIES = 1000;
constexpr FLOAT HALF_EXTENT = 2000.0f;
using Clock = std::chrono::steady_clock;

BOOL Overlaps(const Box3f &a, const Box3f &b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.z0 <= b.z1 && b.z0 <= a.z1;
}

void BM_LightsInBox(benchmark::State &state) {
  // The world's type must be known for it to be deleted through the metadata.
  static const bool s_bRegistered = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bRegistered;
  Ptr<CWorld> pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  std::mt19937 rng(1234);
  std::uniform_real_distribution<FLOAT> distPos(-HALF_EXTENT, HALF_EXTENT);
  std::uniform_real_distribution<FLOAT> distFall(2.0f, 20.0f);
  std::vector<std::unique_ptr<CPointLightSource>> apLights;
  std::vector<Box3f> aboxReach;
  for (INDEX i = 0; i < CT_LIGHTS; i++) {
    auto pl = std::make_unique<CPointLightSource>();
    pl->ls_fFallOff = distFall(rng);
    pl->as_qvRelPlacement = pl->as_qvAbsPlacement = {Quaternion4f::Identity(), {distPos(rng), 0, distPos(rng)}};
    pl->Initialize();
    aboxReach.push_back(renGetLightWorldBox(pl.get()));
    apLights.push_back(std::move(pl));
  }
  std::vector<Box3f> aboxQueries;
  for (INDEX i = 0; i < CT_QUERIES; i++) {
    const FLOAT x = distPos(rng), z = distPos(rng);
    aboxQueries.push_back({x, -5, z, x + 10, 5, z + 10});
  }
  CRenderingDomain &rd = *pwo->wo_prdRendering;
  CDynamicContainer<CLightSource> cliFound;
  std::vector<double> adGrid, adScan;
  for (auto _ : state) {
    INDEX ctGrid = 0, ctScan = 0;
    const auto tGrid = Clock::now();
    for (const Box3f &box : aboxQueries) {
      cliFound.ssa_ctUsed = 0;
      rd.GetLightsInBox(cliFound, box);
      for (CLightSource *pls : cliFound) ctGrid += Overlaps(renGetLightWorldBox(pls), box) ? 1 : 0;
    }
    const auto tScan = Clock::now();
    for (const Box3f &box : aboxQueries) {
      for (const Box3f &boxReach : aboxReach) ctScan += Overlaps(boxReach, box) ? 1 : 0;
    }
    const auto tEnd = Clock::now();
    if (ctGrid != ctScan) state.SkipWithError("the grid and the scan found different lights");
    adGrid.push_back(std::chrono::duration<double, std::micro>(tScan - tGrid).count() / CT_QUERIES);
    adScan.push_back(std::chrono::duration<double, std::micro>(tEnd - tScan).count() / CT_QUERIES);
  }
  std::sort(adGrid.begin(), adGrid.end());
  std::sort(adScan.begin(), adScan.end());
  const double dGrid = adGrid[adGrid.size() / 2], dScan = adScan[adScan.size() / 2];
  state.counters["grid_us"] = dGrid;
  state.counters["scan_us"] = dScan;
  state.counters["ratio"] = dGrid > 0.0 ? dScan / dGrid : 0.0;
  apLights.clear();
  wldSetCurrentWorld(nullptr);
}
BENCHMARK(BM_LightsInBox)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
