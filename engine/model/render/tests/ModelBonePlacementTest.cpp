// Bone placements in an instance's space: posed bones, bones of child models (parent bone, offset and
// stretch), the instance's own stretch, unknown bones, and the refusal while the render state is in use.

#include "engine/gfx/tests/GfxTestSupport.h"
#include "engine/model/AnimClock.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelPosing.h"
#include "engine/model/render/ModelRayTest.h"
#include "engine/model/render/tests/ModelRenderTestSupport.h"

#include <cmath>

namespace {

// Turns "Arm" a quarter about +Z.
class CArmTurner : public CMotionHandler {
public:
  BOOL AdjustRotation(IDENT idEnvelope, CRotationEval &, Quaternion4f &qResult) override {
    if (idEnvelope != IDENT("Arm")) return FALSE;
    qResult = Quaternion4f{0.0f, 0.0f, S45, S45};
    return TRUE;
  }
};

class ModelBonePlacementTest : public ModelRenderStateFixture {
protected:
  void SetUp() override {
    ModelRenderStateFixture::SetUp();
    mdlStartModelCache();
    aniSetAnimationTime(Time(SQUAD(7) << 32));
    mbp_pmc = mct_NewConfiguration({});
    mbp_pmc->mc_psklSkeletion =
        mrt_NewSkeleton({{100.0f, {{"Root", ""}, {"Arm", "Root", mrt_At(0, 2, 0)}, {"Hand", "Arm", mrt_At(0, 1, 0)}}}});
    mbp_pmcChild = mct_NewConfiguration({});
    mbp_pmcChild->mc_psklSkeletion =
        mrt_NewSkeleton({{100.0f, {{"Grip", "", mrt_At(0, 0, 1)}, {"Tip", "Grip", mrt_At(0, 1, 0)}}}});
    CModelConfigChild *pmcc = mct_AddChild(mbp_pmc, "Sword", mbp_pmcChild);
    pmcc->mcc_idTargetBone = IDENT("Arm");
    pmcc->mcc_qvTargetOffset = mrt_At(1, 0, 0);
    pmcc->mcc_miChild.mi_vStretch = Vector3f{2, 2, 2};
    mbp_pmi = mdlNewModelInstance();
    mbp_pmi->mi_pmcConfiguration = mbp_pmc;
    mbp_pmi->mi_aqAnimQueue.AddMotionHandler(&mbp_at);
  }
  void TearDown() override {
    mbp_pmi->mi_aqAnimQueue.RemoveMotionHandler(&mbp_at);
    mdlDeleteModelInstance(mbp_pmi);
    mbp_pmc = nullptr;
    mbp_pmcChild = nullptr;
    mdlEndModelCache();
    ModelRenderStateFixture::TearDown();
  }
  Ptr<CModelConfiguration> mbp_pmc;
  Ptr<CModelConfiguration> mbp_pmcChild;
  CModelInstance *mbp_pmi = nullptr;
  CArmTurner mbp_at;
};

TEST_F(ModelBonePlacementTest, BonesArePlacedAsPosedWhetherTheCacheServesOrOnlyTheChainIsPosed) {
  struct Case {
    const char *strBone;
    Matrix34f mExpected;
  } cases[] = {
      {"Root", Matrix34f::Identity()},
      // The arm turns a quarter about Z at its joint two units up.
      {"Arm", {0, -1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0}},
      // The hand, one above the arm's joint, swings to the left.
      {"Hand", {0, -1, 0, -1, 1, 0, 0, 2, 0, 0, 1, 0}},
      // The sword hangs one along the arm's x (world (0, 3, 0)), scaled by 2; its tip at (0, 1, 1) of its own
      // space: turned to (-1, 0, 1), doubled and moved.
      {"Tip", {0, -2, 0, -2, 2, 0, 0, 3, 0, 0, 2, 2}},
      {"Grip", {0, -2, 0, 0, 2, 0, 0, 3, 0, 0, 2, 2}},
  };
  for (BOOL bCached : {FALSE, TRUE}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.strBone << (bCached ? " cached" : " chain"));
      if (bCached) {
        PrecacheModelData(mbp_pmi, Matrix34f::Identity(), 0.0f);
        mdlEmptyRenderState();
      } else {
        aniSetAnimationTime(aniCurrentTime + Time(1));
      }
      Matrix34f m;
      ASSERT_TRUE(mdlGetBonePlacement(mbp_pmi, IDENT(c.strBone), m));
      mrt_ExpectMatrixNear(m, c.mExpected);
      EXPECT_EQ(State().mrs_armeModels.Count(), 0);
      EXPECT_FALSE(mdlIsRenderStateInUse());
    }
  }
}

TEST_F(ModelBonePlacementTest, TheInstancesStretchScalesThePlacement) {
  mbp_pmi->mi_vStretch = Vector3f{3, 1, 1};
  Matrix34f m;
  ASSERT_TRUE(mdlGetBonePlacement(mbp_pmi, IDENT("Hand"), m));
  // The turned hand's x axis is world y, its y axis world -x stretched by 3; its position (-1, 2, 0) too.
  mrt_ExpectMatrixNear(m, Matrix34f{0, -3, 0, -3, 1, 0, 0, 2, 0, 0, 1, 0});
}

TEST_F(ModelBonePlacementTest, AnUnknownBoneOrAMissingInstanceGivesFalseAndTheIdentity) {
  Matrix34f m = mrt_Translation(9, 9, 9);
  EXPECT_FALSE(mdlGetBonePlacement(mbp_pmi, IDENT("Tail"), m));
  EXPECT_EQ(m, Matrix34f::Identity());
  EXPECT_EQ(State().mrs_armeModels.Count(), 0);
  m = mrt_Translation(9, 9, 9);
  CCodeGuardCounter cgc;
  EXPECT_FALSE(mdlGetBonePlacement(nullptr, IDENT("Arm"), m));
  EXPECT_EQ(m, Matrix34f::Identity());
}

TEST_F(ModelBonePlacementTest, APlacementAskedForWhileTheStateIsInUseIsRefusedWithOneReport) {
  CGfxLogWatch lw;
  ASSERT_TRUE(mdlBeginRenderStateUse("Test"));
  Matrix34f m = mrt_Translation(9, 9, 9);
  EXPECT_FALSE(mdlGetBonePlacement(mbp_pmi, IDENT("Arm"), m));
  EXPECT_FALSE(mdlGetBonePlacement(mbp_pmi, IDENT("Arm"), m));
  EXPECT_EQ(m, Matrix34f::Identity());
  mdlEndRenderStateUse();
  EXPECT_EQ(lw.Count(CMT_WARNING, "mdlGetBonePlacement was called while another model call"), 1);
  EXPECT_TRUE(mdlGetBonePlacement(mbp_pmi, IDENT("Arm"), m));
}

} // namespace
