// One frame's collection against the plain work it does, in one run: 100,000 root renderables with seeded
// boxes (1 to 8 units a side, turned at random) over a 4 km cube around the viewer, half of them in view
// (inside the 90-degree frustum ahead) and half behind it. The collection prepares every renderable of the
// current world's domain into a view (each allocates its command, culls it by distance and frustum and gives
// it back when rejected), then destroys the view and reclaims the frame. The plain loop does the same
// distance and box-in-frustum tests over arrays of the same placements and boxes. Both must keep the same
// renderables.
//
// Counters: collect_ms and loop_ms, the median milliseconds of one pass of each, and ratio, collection over
// loop.

#include "core/base/Projection.h"
#include "core/base/Quaternion.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/render/Culling.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/Renderable.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/ViewFrustum.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr INDEX CT_RENDERABLES = 100000;
constexpr FLOAT HALF_EXTENT = 2000.0f;
constexpr FLOAT MAX_DISTANCE = 3e38f;
using Clock = std::chrono::steady_clock;

INDEX _ctKept = 0;

class CBenchRenderable : public CRenderable {
  MD_DECLARE_CLASS(CBenchRenderable)
public:
  Box3f br_box;
  Box3f &GetBoundingBox(Box3f &box) override {
    box = br_box;
    return box;
  }
  BOOL TestRay() override { return FALSE; }
  void Prepare() override {
    CRenderableRenCmd *pcmd = QueueRenderCommand(MAX_DISTANCE, TRUE);
    if (pcmd == nullptr) return;
    pcmd->rc_ulKey |= RCK_OPAQUE;
    _ctKept++;
  }
};

Quaternion4f RandomRotation(std::mt19937 &rng) {
  std::normal_distribution<FLOAT> dist(0.0f, 1.0f);
  Quaternion4f q = {dist(rng), dist(rng), dist(rng), dist(rng)};
  const FLOAT fLength = std::sqrt(mthDot(q, q));
  return {q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength};
}

class CScene {
public:
  CScene() {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    sc_pwo = memNew<CWorld>();
    wldSetCurrentWorld(sc_pwo);
    CRenderingDomain *prd = renGetCurrentDomain();
    prd->rd_creRenderables.ssa_ctGrowStep = 4096;
    prd->rd_creRootRenderables.ssa_ctGrowStep = 4096;
    mthFrustumProjection(sc_mProjection, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 2.0f * HALF_EXTENT);
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<FLOAT> distSide(1.0f, 8.0f), distDepth(20.0f, HALF_EXTENT - 10.0f),
        distAcross(-0.9f, 0.9f);
    for (INDEX i = 0; i < CT_RENDERABLES; i++) {
      auto pbr = std::make_unique<CBenchRenderable>();
      const Vector3f vHalf = Vector3f{distSide(rng), distSide(rng), distSide(rng)} * 0.5f;
      pbr->br_box = Box3f::FromCorners(Vector3f{} - vHalf, vHalf);
      // Even ones ahead within the frustum's cone, odd ones behind the viewer.
      const FLOAT fDepth = distDepth(rng);
      const Vector3f vAt = (i & 1) == 0 ? Vector3f{distAcross(rng) * fDepth, distAcross(rng) * fDepth, -fDepth}
                                        : Vector3f{distAcross(rng) * fDepth, distAcross(rng) * fDepth, fDepth};
      pbr->as_qvRelPlacement = {RandomRotation(rng), vAt};
      pbr->Initialize();
      sc_aqvPlacements.push_back(pbr->as_qvAbsPlacement);
      sc_aboxBoxes.push_back(pbr->br_box);
      sc_apbr.push_back(std::move(pbr));
    }
  }

  Ptr<CWorld> sc_pwo;
  Matrix44f sc_mProjection;
  std::vector<std::unique_ptr<CBenchRenderable>> sc_apbr;
  std::vector<QuatVect> sc_aqvPlacements;
  std::vector<Box3f> sc_aboxBoxes;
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

FLOAT Shortfall(FLOAT f, FLOAT fMin, FLOAT fMax) { return f < fMin ? fMin - f : (f > fMax ? f - fMax : 0.0f); }

// The same tests written plainly over the arrays: the viewer's distance to each turned box, then the box in
// view space against the six planes.
INDEX PlainLoop(const CScene &sc, const Vector3f &vViewer, const Matrix34f &mView) {
  INDEX ctKept = 0;
  const FLOAT fLimit = MAX_DISTANCE;
  for (size_t i = 0; i < sc.sc_aqvPlacements.size(); i++) {
    const QuatVect &qv = sc.sc_aqvPlacements[i];
    const Box3f &box = sc.sc_aboxBoxes[i];
    Matrix33f mRotation, mInverse;
    mthMatrixFromQuaternion(mRotation, qv.q);
    mthTransposeMatrix33(mInverse, mRotation);
    const Vector3f v = mInverse * (vViewer - qv.v);
    const FLOAT dx = Shortfall(v.x, box.x0, box.x1), dy = Shortfall(v.y, box.y0, box.y1),
                dz = Shortfall(v.z, box.z0, box.z1);
    if (dx * dx + dy * dy + dz * dz >= fLimit * fLimit) continue;
    COrientedBox ob;
    ob.ob_mAxes = Matrix34f::FromRotation(mView.GetRotation() * mRotation, mView * (qv.v + mRotation * box.GetCenter()));
    ob.ob_vHalfSize = box.GetSize() * 0.5f;
    if (renTestBoxInFrustum(ob) < 0) continue;
    ctKept++;
  }
  return ctKept;
}

// The two are timed in turn within each iteration, so that a busy machine slows both alike.
void BM_Culling(benchmark::State &state) {
  CScene &sc = Scene();
  std::vector<double> adCollectMs, adLoopMs;
  const Matrix34f mView = Matrix34f::Identity();
  for (auto _ : state) {
    auto t0 = Clock::now();
    _ctKept = 0;
    auto *pvw = new CViewRenCmd;
    pvw->Setup(mView, sc.sc_mProjection, 0.0f, 1.0f, 1);
    pvw->Collect();
    const INDEX ctCollected = pvw->vw_pacmdCommands->Count();
    delete pvw;
    renCommandAllocator.Clear();
    renCommandListPool.Reclaim();
    adCollectMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

    t0 = Clock::now();
    // The frustum the collection used: the view's, made current by its Collect.
    const INDEX ctLoop = PlainLoop(sc, renViewerPosition, mView);
    adLoopMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(ctLoop);
    if (ctCollected != ctLoop || ctCollected != _ctKept || ctLoop == 0) {
      state.SkipWithError("the collection and the plain loop kept different renderables");
    }
    state.counters["kept"] = double(ctLoop);
  }
  const double dCollect = Median(adCollectMs), dLoop = Median(adLoopMs);
  state.counters["collect_ms"] = dCollect;
  state.counters["loop_ms"] = dLoop;
  state.counters["ratio"] = dLoop > 0.0 ? dCollect / dLoop : 0.0;
}
BENCHMARK(BM_Culling)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace
