// Casting rays through 100,000 primitive hulls (spheres and boxes 0.5 to 8 units, seeded, spread over the
// square) with the grid walk of cldCheckRay, against a plain loop that asks every hull's TestRay. The same
// rays run both ways in one pass: horizontal rays of length 200 and downward probes of length 50. The hits
// must match (the same distance; the same hull unless two are exactly as near).
//
// Counters: grid_ms and scan_ms, the time of all rays each way; ratio, scan over grid.

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/HullKinds.h"
#include "engine/physics/RayQuery.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr INDEX CT_HULLS = 100000;
// Rays of each kind, so a pass casts 500 rays, and the plain loop makes 500 * 100,000 = 50 million
// TestRay calls.
constexpr INDEX CT_RAYS_EACH = 250;

struct CRay {
  Vector3f r_vOrigin;
  Vector3f r_vDir;
  FLOAT r_fLength;
};

struct CResult {
  CHull *res_phu;
  FLOAT res_fDistance;
};

class CScene {
public:
  CScene() {
    // A function-local static runs the registrations once per process, however many scenes are
    // built.
    static const bool s_bRegistered = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("Engine");
      return true;
    }();
    (void)s_bRegistered;
    sc_pwo = memNew<CWorld>();
    wldSetCurrentWorld(sc_pwo);
    // The fixed seed repeats the same hulls and rays in each run. The order of the draws is part
    // of that: braced lists evaluate left to right, so adding or moving a draw changes everything
    // after it.
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<FLOAT> distXZ(-2000.0f, 2000.0f);
    std::uniform_real_distribution<FLOAT> distY(0.0f, 20.0f);
    std::uniform_real_distribution<FLOAT> distSize(0.5f, 8.0f);
    for (INDEX i = 0; i < CT_HULLS; i++) {
      CPrimitiveHull *phu = memNew<CPrimitiveHull>();
      phu->hu_pdPrimitive.pd_prtType = (i & 1) ? PRT_BOX : PRT_SPHERE;
      const FLOAT fSize = distSize(rng);
      phu->hu_pdPrimitive.pd_fSizeX = fSize;
      // A sphere repeats its one size on all axes; a box draws two more.
      phu->hu_pdPrimitive.pd_fSizeY = (i & 1) ? distSize(rng) : fSize;
      phu->hu_pdPrimitive.pd_fSizeZ = (i & 1) ? distSize(rng) : fSize;
      phu->as_qvRelPlacement.v = {distXZ(rng), distY(rng), distXZ(rng)};
      phu->Initialize();
      sc_aphu.push_back(phu);
    }
    std::uniform_real_distribution<FLOAT> distAngle(0.0f, 6.2831853f);
    for (INDEX i = 0; i < CT_RAYS_EACH; i++) {
      const FLOAT fAngle = distAngle(rng);
      sc_arays.push_back({{distXZ(rng), distY(rng), distXZ(rng)}, {std::cos(fAngle), 0.0f, std::sin(fAngle)}, 200.0f});
      // A probe ends at y = 10, in the middle of the 0 to 20 band of hull positions, so it can
      // miss low hulls.
      sc_arays.push_back({{distXZ(rng), 60.0f, distXZ(rng)}, {0.0f, -1.0f, 0.0f}, 50.0f});
    }
  }
  ~CScene() {
    // The shared ray state can hand out a hit hull, so it is cleared before the hulls are deleted.
    cldResetRay();
    for (CHull *phu : sc_aphu) memDeleteObject(phu);
    wldSetCurrentWorld(nullptr);
  }

  // The ray lives in global state, not in the scene: only one can be under way, and each cast must
  // reset the previous hit first.
  static void Start(const CRay &ray) {
    cldResetRay();
    cldSetRay(ray.r_vOrigin.x, ray.r_vOrigin.y, ray.r_vOrigin.z, ray.r_vDir.x, ray.r_vDir.y, ray.r_vDir.z);
    cldSetRayDistance(ray.r_fLength);
  }
  CResult Grid(const CRay &ray) const {
    Start(ray);
    const BOOL bHit = cldCheckRay();
    return {bHit ? cldGetRayHitHull() : nullptr, cldGetRayHitDistance()};
  }
  // Takes the last hull that answers true as the hit, which relies on TestRay accepting only hits
  // nearer than the one already held. For hulls at 80, 50 and 60 the answers are true, true,
  // false, and the second is kept.
  CResult Scan(const CRay &ray) const {
    Start(ray);
    CHull *phuHit = nullptr;
    for (CHull *phu : sc_aphu) {
      if (phu->TestRay()) phuHit = phu;
    }
    return {phuHit, cldGetRayHitDistance()};
  }

  Ptr<CWorld> sc_pwo;
  std::vector<CHull *> sc_aphu;
  std::vector<CRay> sc_arays;
};

void BM_RayGrid(benchmark::State &state) {
  CScene sc;
  double dGridMs = 0.0, dScanMs = 0.0;
  INDEX ctPasses = 0;
  for (auto _ : state) {
    std::vector<CResult> aresGrid, aresScan;
    const auto tmStart = std::chrono::steady_clock::now();
    for (const CRay &ray : sc.sc_arays) aresGrid.push_back(sc.Grid(ray));
    const auto tmMiddle = std::chrono::steady_clock::now();
    for (const CRay &ray : sc.sc_arays) aresScan.push_back(sc.Scan(ray));
    const auto tmEnd = std::chrono::steady_clock::now();
    dGridMs += std::chrono::duration<double, std::milli>(tmMiddle - tmStart).count();
    dScanMs += std::chrono::duration<double, std::milli>(tmEnd - tmMiddle).count();
    ctPasses++;
    for (size_t i = 0; i < aresGrid.size(); i++) {
      // Distances must be equal to the bit, even for misses. Two different hulls at the same
      // distance pass as a tie; a hit one way and a miss the other is caught by the next test.
      const BOOL bSame = aresGrid[i].res_fDistance == aresScan[i].res_fDistance &&
                         (aresGrid[i].res_phu == aresScan[i].res_phu || aresGrid[i].res_phu != nullptr);
      if (!bSame || (aresGrid[i].res_phu == nullptr) != (aresScan[i].res_phu == nullptr)) {
        state.SkipWithError("the grid and the plain loop disagree on a ray");
        return;
      }
    }
  }
  state.counters["grid_ms"] = dGridMs / ctPasses;
  state.counters["scan_ms"] = dScanMs / ctPasses;
  state.counters["ratio"] = dGridMs > 0.0 ? dScanMs / dGridMs : 0.0;
}
// The count is fixed because the plain loop makes each pass slow.
BENCHMARK(BM_RayGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
