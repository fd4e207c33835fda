// Posing flattened model trees: rest poses give identity skinning, posed bones give the skinning and absolute
// matrices worked out by hand, cached matrices are reused only while nothing changed, children are placed on
// their parents' bones, and the bone chain reduction keeps what the bone placement query needs.

#include "engine/model/AnimClock.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelPosing.h"
#include "engine/model/render/tests/ModelRenderTestSupport.h"

#include <cmath>

namespace {

// A quarter turn about +Z: x goes to y, y goes to -x.
const Quaternion4f QUARTER_Z{0.0f, 0.0f, S45, S45};

// Turns one bone a quarter about +Z, sets one morph strength and counts the evaluations it takes part in.
class CTurningHandler : public CMotionHandler {
public:
  BOOL Evaluate(CEvaluationQuery &eq) override {
    if (eq.eq_areRotations.Count() > 0) th_ctBoneEvaluations++;
    return CMotionHandler::Evaluate(eq);
  }
  BOOL AdjustRotation(IDENT idEnvelope, CRotationEval &, Quaternion4f &qResult) override {
    if (idEnvelope != th_idBone) return FALSE;
    qResult = th_qRotation;
    return TRUE;
  }
  BOOL AdjustStrength(IDENT idEnvelope, CStrengthEval &, FLOAT &fResult) override {
    if (idEnvelope != IDENT("Smile")) return FALSE;
    fResult = th_fSmile;
    return TRUE;
  }
  IDENT th_idBone = IDENT("Arm");
  Quaternion4f th_qRotation = QUARTER_Z;
  FLOAT th_fSmile = 0.0f;
  INDEX th_ctBoneEvaluations = 0;
};

class ModelPosingTest : public ModelRenderStateFixture {
protected:
  void SetUp() override {
    ModelRenderStateFixture::SetUp();
    mdlStartModelCache();
    mdl_bCacheAnimations = TRUE;
    aniSetAnimationTime(Time(SQUAD(1) << 32));
    // "Root" at the origin, "Arm" two units up, "Hand" one more: an upright column.
    mpt_pmc = mct_NewConfiguration({});
    mpt_pmc->mc_psklSkeletion = mrt_NewSkeleton(
        {{10.0f, {{"Root", ""}, {"Arm", "Root", mrt_At(0, 2, 0)}, {"Hand", "Arm", mrt_At(0, 1, 0)}}},
         {100.0f, {{"Root", ""}, {"Arm", "Root", mrt_At(0, 2, 0)}}}});
    mpt_pmi = mdlNewModelInstance();
    mpt_pmi->mi_pmcConfiguration = mpt_pmc;
  }
  void TearDown() override {
    mdlEmptyRenderState();
    mdlDeleteModelInstance(mpt_pmi);
    mpt_pmc = nullptr;
    mdlEndModelCache();
    ModelRenderStateFixture::TearDown();
  }
  const Matrix34f &Skinning(INDEX iBone) { return State().mrs_pmicCache->mic_amBoneTransform[iBone]; }

  Ptr<CModelConfiguration> mpt_pmc;
  CModelInstance *mpt_pmi = nullptr;
};

TEST_F(ModelPosingTest, TheRestPoseGivesIdentitySkinningAndAnUnanimatedEntry) {
  PrecacheModelData(mpt_pmi, mrt_Translation(5, 0, 0), 0.0f);
  ASSERT_EQ(State().mrs_arbeBones.Count(), 4);
  ASSERT_NE(State().mrs_pmicCache, nullptr);
  for (INDEX i = 0; i < 4; i++) mrt_ExpectMatrixNear(Skinning(i), Matrix34f::Identity());
  EXPECT_FALSE(State().mrs_armeModels[1].rme_bAnimated);
  mrt_ExpectMatrixNear(State().mrs_armeModels[1].rme_mPlacement, mrt_Translation(5, 0, 0));
  // The hand's absolute matrix at rest is its rest placement: three units up.
  Matrix34f m;
  mdlGetBoneAbsMatrix(3, m);
  mrt_ExpectMatrixNear(m, mrt_Translation(0, 3, 0));
}

TEST_F(ModelPosingTest, ATurnedBoneSkinsItsVerticesAroundItsJoint) {
  CTurningHandler th;
  mpt_pmi->mi_aqAnimQueue.AddMotionHandler(&th);
  PrecacheModelData(mpt_pmi, Matrix34f::Identity(), 0.0f);
  mpt_pmi->mi_aqAnimQueue.RemoveMotionHandler(&th);
  EXPECT_TRUE(State().mrs_armeModels[1].rme_bAnimated);
  // Arm turns a quarter about its joint at (0, 2, 0): a rest point one above the joint goes one to the left.
  const Vector3f vArm = Skinning(2) * Vector3f{0, 3, 0};
  EXPECT_NEAR(vArm.x, -1.0f, 1e-5f);
  EXPECT_NEAR(vArm.y, 2.0f, 1e-5f);
  // The hand follows: its joint (0, 3, 0) goes to (-1, 2, 0), a point one above it to (-2, 2, 0).
  const Vector3f vHand = Skinning(3) * Vector3f{0, 4, 0};
  EXPECT_NEAR(vHand.x, -2.0f, 1e-5f);
  EXPECT_NEAR(vHand.y, 2.0f, 1e-5f);
  // Points below the joint stay (the root is not turned).
  const Vector3f vRoot = Skinning(1) * Vector3f{0, 1, 0};
  EXPECT_NEAR(vRoot.y, 1.0f, 1e-5f);
  Matrix34f m;
  mdlGetBoneAbsMatrix(2, m);
  mrt_ExpectMatrixNear(m, Matrix34f{0, -1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0});
}

TEST_F(ModelPosingTest, CachedMatricesAreReusedOnlyWhileNothingChanged) {
  CTurningHandler th;
  mpt_pmi->mi_aqAnimQueue.AddMotionHandler(&th);
  struct Case {
    const char *strChange;
    BOOL bRecomputed;
  } cases[] = {
      {"nothing", FALSE}, {"clock", TRUE}, {"queue", TRUE}, {"lod", TRUE}, {"nothing", FALSE}, {"morph", TRUE},
  };
  FLOAT fDistance = 0.0f;
  PrecacheModelData(mpt_pmi, Matrix34f::Identity(), fDistance);
  mdlEmptyRenderState();
  CMesh *pmsh = nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strChange);
    const std::string str = c.strChange;
    if (str == "clock") aniSetAnimationTime(aniCurrentTime + Time(SQUAD(1) << 30));
    if (str == "queue") {
      CTurningHandler thOther;
      mpt_pmi->mi_aqAnimQueue.AddMotionHandler(&thOther);
      mpt_pmi->mi_aqAnimQueue.RemoveMotionHandler(&thOther);
    }
    if (str == "lod") fDistance = 50.0f;
    if (str == "morph") {
      pmsh = mct_NewMesh({{"L0", 1000.0f, {"Face"}}});
      pmsh->msh_prmRender->rm_fCullDistance = 3e38f;
      mct_Surface(pmsh, 0, 0).rms_asmmMorphs.New(1);
      mct_Surface(pmsh, 0, 0).rms_asmmMorphs[0].smm_idMorphMap = IDENT("Smile");
      mpt_pmc->mc_amshMeshes.New(1);
      mpt_pmc->mc_amshMeshes[0].mshi_spMesh = pmsh;
      th.th_fSmile = 0.5f;
    }
    const INDEX ctBefore = th.th_ctBoneEvaluations;
    PrecacheModelData(mpt_pmi, Matrix34f::Identity(), fDistance);
    EXPECT_EQ(th.th_ctBoneEvaluations - ctBefore, c.bRecomputed ? 1 : 0);
    // Reused or not, the entry is animated and the arm turned.
    EXPECT_TRUE(State().mrs_armeModels[1].rme_bAnimated);
    EXPECT_NEAR((Skinning(2) * Vector3f{0, 3, 0}).x, -1.0f, 1e-5f);
    if (str == "morph") {
      EXPECT_EQ(State().mrs_armoeMorphs[0].rmoe_fFactor, 0.5f);
      EXPECT_TRUE(State().mrs_arseSurfaces[0].rse_bMorphsActive);
      // With morphs the matrices are never reused.
      mdlEmptyRenderState();
      PrecacheModelData(mpt_pmi, Matrix34f::Identity(), fDistance);
      EXPECT_EQ(th.th_ctBoneEvaluations - ctBefore, 2);
    }
    mdlEmptyRenderState();
  }
  mpt_pmi->mi_aqAnimQueue.RemoveMotionHandler(&th);
}

TEST_F(ModelPosingTest, MorphFactorsBelowAThousandthLeaveTheSurfaceInactive) {
  CMesh *pmsh = mct_NewMesh({{"L0", 1000.0f, {"Face"}}});
  pmsh->msh_prmRender->rm_fCullDistance = 3e38f;
  mct_Surface(pmsh, 0, 0).rms_asmmMorphs.New(1);
  mct_Surface(pmsh, 0, 0).rms_asmmMorphs[0].smm_idMorphMap = IDENT("Smile");
  mpt_pmc->mc_amshMeshes.New(1);
  mpt_pmc->mc_amshMeshes[0].mshi_spMesh = pmsh;
  CTurningHandler th;
  mpt_pmi->mi_aqAnimQueue.AddMotionHandler(&th);
  struct Case {
    FLOAT fSmile;
    BOOL bActive;
  } cases[] = {{0.0f, FALSE}, {0.0009f, FALSE}, {0.001f, TRUE}, {1.0f, TRUE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fSmile);
    th.th_fSmile = c.fSmile;
    PrecacheModelData(mpt_pmi, Matrix34f::Identity(), 0.0f);
    EXPECT_EQ(State().mrs_armoeMorphs[0].rmoe_fFactor, c.fSmile);
    EXPECT_EQ(State().mrs_arseSurfaces[0].rse_bMorphsActive, c.bActive);
    mdlEmptyRenderState();
  }
  mpt_pmi->mi_aqAnimQueue.RemoveMotionHandler(&th);
}

TEST_F(ModelPosingTest, WithAnimationsOffEveryBoneRestsAndNoEntryIsAnimated) {
  CTurningHandler th;
  mpt_pmi->mi_aqAnimQueue.AddMotionHandler(&th);
  mdl_bAllowAnimations = FALSE;
  PrecacheModelData(mpt_pmi, Matrix34f::Identity(), 0.0f);
  mpt_pmi->mi_aqAnimQueue.RemoveMotionHandler(&th);
  EXPECT_EQ(th.th_ctBoneEvaluations, 0);
  EXPECT_FALSE(State().mrs_armeModels[1].rme_bAnimated);
  for (INDEX i = 0; i < 4; i++) mrt_ExpectMatrixNear(Skinning(i), Matrix34f::Identity());
}

TEST_F(ModelPosingTest, QuaternionsOffUnitLengthAreNormalised) {
  PrecacheModelData(mpt_pmi, Matrix34f::Identity(), 0.0f);
  struct Case {
    Quaternion4f q;
    Matrix34f mArmAbs;
  } cases[] = {
      {{0, 0, 0, 2}, mrt_Translation(0, 2, 0)},
      {{0, 0, 0, 0}, mrt_Translation(0, 2, 0)},
      {{0, 0, 2 * S45, 2 * S45}, Matrix34f{0, -1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0}},
  };
  for (const Case &c : cases) {
    State().mrs_arbeBones[2].rbe_qRotation = c.q;
    mdlComputeBoneMatrices();
    Matrix34f m;
    mdlGetBoneAbsMatrix(2, m);
    mrt_ExpectMatrixNear(m, c.mArmAbs);
  }
}

TEST_F(ModelPosingTest, AChildOnABoneIsPlacedOnTheBonesAbsoluteMatrixWithItsOffsetAndStretch) {
  Ptr<CModelConfiguration> pmcChild = mct_NewConfiguration({});
  pmcChild->mc_psklSkeletion = mrt_NewSkeleton({{100.0f, {{"Grip", "", mrt_At(0, 0, 1)}}}});
  CModelConfigChild *pmcc = mct_AddChild(mpt_pmc, "Sword", pmcChild);
  pmcc->mcc_idTargetBone = IDENT("Arm");
  CTurningHandler th;
  mpt_pmi->mi_aqAnimQueue.AddMotionHandler(&th);
  struct Case {
    QuatVect qvOffset;
    Vector3f vStretch;
    Matrix34f mExpected;
  } cases[] = {
      // The top model stands at (10, 0, 0); the arm's absolute matrix turns a quarter about Z at (0, 2, 0).
      {QuatVect::Identity(), {1, 1, 1}, Matrix34f{0, -1, 0, 10, 1, 0, 0, 2, 0, 0, 1, 0}},
      // An offset of one along the bone's x lands one along world y.
      {mrt_At(1, 0, 0), {1, 1, 1}, Matrix34f{0, -1, 0, 10, 1, 0, 0, 3, 0, 0, 1, 0}},
      // The child's stretch scales its columns only.
      {QuatVect::Identity(), {2, 3, 1}, Matrix34f{0, -3, 0, 10, 2, 0, 0, 2, 0, 0, 1, 0}},
  };
  for (const Case &c : cases) {
    pmcc->mcc_qvTargetOffset = c.qvOffset;
    pmcc->mcc_miChild.mi_vStretch = c.vStretch;
    PrecacheModelData(mpt_pmi, mrt_Translation(10, 0, 0), 0.0f);
    ASSERT_EQ(State().mrs_armeModels.Count(), 3);
    mrt_ExpectMatrixNear(State().mrs_armeModels[2].rme_mPlacement, c.mExpected);
    // The child's skeleton root is in the child's own frame: its rest placement gives identity skinning.
    mrt_ExpectMatrixNear(Skinning(4), Matrix34f::Identity());
    mdlEmptyRenderState();
  }
  mpt_pmi->mi_aqAnimQueue.RemoveMotionHandler(&th);
}

TEST_F(ModelPosingTest, ThePaletteHoldsEachWeightMapsSkinningMatrixOrTheIdentity) {
  CMesh *pmsh = mct_NewMesh({{"L0", 1000.0f, {"Skin"}}});
  pmsh->msh_prmRender->rm_fCullDistance = 3e38f;
  for (const char *str : {"Arm", "Ghost", "Root"}) mct_Surface(pmsh, 0, 0).rms_aidWeightMaps.Push(IDENT(str));
  mpt_pmc->mc_amshMeshes.New(1);
  mpt_pmc->mc_amshMeshes[0].mshi_spMesh = pmsh;
  CTurningHandler th;
  mpt_pmi->mi_aqAnimQueue.AddMotionHandler(&th);
  PrecacheModelData(mpt_pmi, Matrix34f::Identity(), 0.0f);
  mpt_pmi->mi_aqAnimQueue.RemoveMotionHandler(&th);
  mdlFillBonePalette();
  ASSERT_EQ(State().mrs_amBonePalette.Count(), 3);
  EXPECT_EQ(State().mrs_amBonePalette[0], Skinning(2));
  EXPECT_EQ(State().mrs_amBonePalette[1], Matrix34f::Identity());
  EXPECT_EQ(State().mrs_amBonePalette[2], Skinning(1));
  EXPECT_NE(Skinning(2), Matrix34f::Identity());
}

TEST_F(ModelPosingTest, TheBoneChainKeepsTheBonesFromTheRootToTheBoneAndPosesThemAlike) {
  // A second branch beside the arm, which the chain to the hand leaves out.
  mpt_pmc->mc_psklSkeletion = mrt_NewSkeleton({{100.0f,
                                                {{"Root", ""},
                                                 {"Leg", "Root", mrt_At(0, -1, 0)},
                                                 {"Arm", "Root", mrt_At(0, 2, 0)},
                                                 {"Hand", "Arm", mrt_At(0, 1, 0)}}}});
  CTurningHandler th;
  mpt_pmi->mi_aqAnimQueue.AddMotionHandler(&th);
  PrecacheModelData(mpt_pmi, Matrix34f::Identity(), 0.0f);
  Matrix34f mFull;
  mdlGetBoneAbsMatrix(mdlFindBone(IDENT("Hand")), mFull);
  mdlEmptyRenderState();
  aniSetAnimationTime(aniCurrentTime + Time(1)); // the cache no longer serves

  PrecacheModelDataForBone(mpt_pmi, IDENT("Hand"), Matrix34f::Identity(), 0.0f);
  mpt_pmi->mi_aqAnimQueue.RemoveMotionHandler(&th);
  ASSERT_EQ(State().mrs_arbeBones.Count(), 4);
  const char *astrNames[] = {nullptr, "Root", "Arm", "Hand"};
  for (INDEX i = 0; i < 4; i++) {
    const RenderBoneEntry &rbe = State().mrs_arbeBones[i];
    EXPECT_EQ(rbe.rbe_iParentBone, i - 1);
    if (i > 0) {
      EXPECT_EQ(rbe.rbe_psbBone->sb_idName, IDENT(astrNames[i]));
    }
  }
  const RenderModelEntry &rme = State().mrs_armeModels[1];
  EXPECT_EQ(rme.rme_iFirstBone, 1);
  EXPECT_EQ(rme.rme_ctBones, 3);
  ASSERT_EQ(rme.rme_ctBoneLookups, 3);
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    const BoneLookup &bl = rme.rme_pblBoneLookups[iRow];
    EXPECT_EQ(State().mrs_arbeBones[1 + bl.bl_iBoneIndex].rbe_psbBone->sb_idName, bl.bl_idBoneName);
  }
  EXPECT_EQ(State().mrs_pmicCache, mdlGetScratchCache());
  Matrix34f mChain;
  mdlGetBoneAbsMatrix(3, mChain);
  mrt_ExpectMatrixNear(mChain, mFull);
  // The hand hangs one above the turned arm's joint: at (-1, 2, 0).
  EXPECT_NEAR(mChain.m03, -1.0f, 1e-5f);
  EXPECT_NEAR(mChain.m13, 2.0f, 1e-5f);
}

TEST_F(ModelPosingTest, AnUnknownBoneStopsThePrecacheAfterFlattening) {
  PrecacheModelDataForBone(mpt_pmi, IDENT("Tail"), Matrix34f::Identity(), 0.0f);
  EXPECT_EQ(State().mrs_armeModels.Count(), 2);
  EXPECT_EQ(State().mrs_pmicCache, nullptr);
}

} // namespace

namespace {

TEST_F(ModelPosingTest, TheFadeDistanceOverrideDecidesCullingButNotTheLevelOfDetail) {
  CMesh *pmsh = mct_NewMesh({{"Near", 10.0f, {"S"}}, {"Far", 1000.0f, {"S"}}}, 20.0f);
  pmsh->msh_prmRender->rm_fCullDistance = 50.0f;
  mpt_pmc->mc_amshMeshes.New(1);
  mpt_pmc->mc_amshMeshes[0].mshi_spMesh = pmsh;
  struct Case {
    FLOAT fDistance, fOverride;
    BOOL bDrawn;
    const char *strLOD;
    FLOAT fFade;
  } cases[] = {
      {5, -1, TRUE, "Near", 1.0f},
      {5, 60, FALSE, "", 0},       // culled by the override
      {5, 40, TRUE, "Near", 0.5f}, // faded by it, the LOD still from 5
      {60, 0, TRUE, "Far", 1.0f},  // 0 is an override too
      {60, -1, FALSE, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.fDistance << " " << c.fOverride);
    mdlCurrentFadeDistance = c.fOverride;
    PrecacheModelData(mpt_pmi, Matrix34f::Identity(), c.fDistance);
    ASSERT_EQ(State().mrs_armheMeshes.Count(), c.bDrawn ? 1 : 0);
    if (c.bDrawn) {
      EXPECT_EQ(State().mrs_armheMeshes[0].rmhe_prmlLOD->rml_idName, IDENT(c.strLOD));
      EXPECT_NEAR(State().mrs_armheMeshes[0].rmhe_fFadeFactor, c.fFade, 1e-6f);
    }
    mdlEmptyRenderState();
  }
}

} // namespace
