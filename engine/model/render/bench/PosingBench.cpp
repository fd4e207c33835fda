// Posing a model through the render state: a 50-bone chain skeleton whose every bone a motion handler turns,
// flattened and posed each pass. "fresh" moves the animation clock every pass, so the matrices are evaluated
// and computed again; "cached" keeps the clock, so the instance's cache serves them and only the tree is
// flattened and placed. Both empty the state after each pass, keeping its storage.

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/model/AnimClock.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/Skeleton.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelPosing.h"
#include "engine/model/render/ModelRenderState.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr INDEX CT_BONES = 50;

class CTurnEveryBone : public CMotionHandler {
public:
  BOOL AdjustRotation(IDENT, CRotationEval &, Quaternion4f &qResult) override {
    qResult = Quaternion4f{0.0f, 0.0499792f, 0.0f, 0.99875f};
    return TRUE;
  }
};

class CScene {
public:
  CScene() {
    static const bool s_bRegistered = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("Engine");
      return true;
    }();
    (void)s_bRegistered;
    mdlStartModelCache();
    CSkeleton *pskl = memNew<CSkeleton>();
    pskl->skl_aslodSkeletonLODs.New(1);
    CSkeletonLOD &slod = pskl->skl_aslodSkeletonLODs[0];
    for (INDEX i = 0; i < CT_BONES; i++) {
      SkeletonBone sb;
      sb.sb_idName = IDENT(("Bone" + std::to_string(i)).c_str());
      if (i > 0) sb.sb_idParent = IDENT(("Bone" + std::to_string(i - 1)).c_str());
      sb.sb_qvRelPlacement.v = Vector3f{0.0f, 1.0f, 0.0f};
      slod.slod_asbBones.Push(sb);
    }
    sklBuildBoneLookupTables(pskl);
    sc_pmc = memNew<CModelConfiguration>();
    sc_pmc->mc_psklSkeletion = pskl;
    sc_pmi = mdlNewModelInstance();
    sc_pmi->mi_pmcConfiguration = sc_pmc;
    sc_pmi->mi_aqAnimQueue.AddMotionHandler(&sc_teb);
  }
  ~CScene() {
    sc_pmi->mi_aqAnimQueue.RemoveMotionHandler(&sc_teb);
    mdlDeleteModelInstance(sc_pmi);
    sc_pmc = nullptr;
    mdlEndModelCache();
  }
  Ptr<CModelConfiguration> sc_pmc;
  CModelInstance *sc_pmi = nullptr;
  CTurnEveryBone sc_teb;
};

void Pose(benchmark::State &state, bool bMoveClock) {
  CScene sc;
  Time tm{SQUAD(1) << 32};
  for (auto _ : state) {
    if (bMoveClock) tm.value += 1;
    aniSetAnimationTime(tm);
    PrecacheModelData(sc.sc_pmi, Matrix34f::Identity(), 0.0f);
    benchmark::DoNotOptimize(mdlGetRenderState().mrs_armeModels[1].rme_mPlacement);
    mdlEmptyRenderState();
  }
}

void BM_PoseFresh(benchmark::State &state) { Pose(state, true); }
void BM_PoseCached(benchmark::State &state) { Pose(state, false); }

} // namespace

BENCHMARK(BM_PoseFresh);
BENCHMARK(BM_PoseCached);
