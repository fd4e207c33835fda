// Surface vertex processing: locking a surface's streams through the lock mask, morph maps moving positions,
// normals and tangents, processor skinning by the weights per vertex, and temporary buffers made only for what
// changed.

#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/SurfaceVertices.h"
#include "engine/model/render/tests/ModelDrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SurfaceVerticesTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    msht_RegisterMetadata();
    svt_iSavedWeights = mdl_iMaxWeightsPerVertex;
    mdlRestoreRenderSettings(ModelRenderSettings());
    svt_prm = mdt_NewQuadMesh(mdt_DefaultQuad());
  }
  void TearDown() override {
    mdlEmptyRenderState();
    mshDeleteRenderMesh(svt_prm);
    mdlRestoreRenderSettings(ModelRenderSettings());
    mdl_iMaxWeightsPerVertex = svt_iSavedWeights;
    GfxRecorderFixture::TearDown();
  }

  // Lock, process and unlock surface entry 0 with the channels; the surface stays current until released.
  void Process(ULONG ulChannels) {
    mdlLockSurfaceStreams(0, ulChannels);
    mdlProcessSurfaceVertices();
    mdlUnlockSurfaceStreams(ulChannels);
  }

  static SWORD Locks(CVertexBuffer *pvb) { return gfxGetVertexBufferRecord(pvb->vb_ulBuffer)->br_swLocks; }

  CRenderMesh *svt_prm = nullptr;
  CModelInstance svt_mi;
  INDEX svt_iSavedWeights = 2;
};

TEST_F(SurfaceVerticesTest, LockingFollowsTheMaskAndUnlockingLeavesNoLockBehind) {
  mdt_FillState(svt_prm, &svt_mi, TRUE, mdt_TwoBonePalette());
  ModelRenderState &mrs = mdlGetRenderState();
  struct Case {
    ULONG ulMask;
    ULONG ulChannels;
    bool bIndices, bPositions, bNormals, bWeights, bBones, bTangents;
  } cases[] = {
      {MLC_ALL, 0x7F, true, true, true, true, true, true},
      // The shadow image's narrowing: positions and bone data only.
      {MLC_POSITIONS | MLC_BONEWEIGHTS | MLC_BONEINDICES, 0x7F, false, true, false, true, true, false},
      {MLC_ALL, MLC_POSITIONS | MLC_NORMALS | MLC_TANGENTS, false, true, true, false, false, true},
      {MLC_ALL, 0, false, false, false, false, false, false},
  };
  for (const Case &c : cases) {
    mdlGetRenderSettings().mrss_ulLockMask = c.ulMask;
    mdlLockSurfaceStreams(0, c.ulChannels);
    EXPECT_EQ(mrs.mrs_iSurface, 0);
    EXPECT_EQ(mrs.mrs_ctVertices, 4);
    EXPECT_EQ(mrs.mrs_ctTriangles, 2);
    EXPECT_EQ(mrs.mrs_puwIndices16 != nullptr, c.bIndices) << c.ulMask << " " << c.ulChannels;
    EXPECT_EQ(mrs.mrs_pulIndices32, nullptr);
    EXPECT_EQ(mrs.mrs_pvPositions != nullptr, c.bPositions);
    EXPECT_EQ(mrs.mrs_pvNormals != nullptr, c.bNormals);
    EXPECT_EQ(mrs.mrs_pubBoneWeights != nullptr, c.bWeights);
    EXPECT_EQ(mrs.mrs_pubBoneIndices != nullptr, c.bBones);
    EXPECT_EQ(mrs.mrs_pvTangents != nullptr, c.bTangents);
    if (c.bIndices) {
      EXPECT_EQ(mrs.mrs_puwIndices16[5], 3);
    }
    if (c.bPositions) {
      EXPECT_TRUE(mdt_Near(mrs.mrs_pvPositions[2], {0, 0, 1}));
    }
    if (c.bTangents) {
      EXPECT_EQ(mrs.mrs_pvTangents[1].w, 0.0f);
    }
    mdlUnlockSurfaceStreams(c.ulChannels);
    EXPECT_EQ(Locks(mshGetVertexBuffer(svt_prm, 0)), 0);
    EXPECT_EQ(Locks(mshGetIndexBuffer(svt_prm, 0)), 0);
    EXPECT_EQ(mrs.mrs_pvPositions, nullptr);
    EXPECT_EQ(mrs.mrs_puwIndices16, nullptr);
    mdlReleaseSurface();
    EXPECT_EQ(mrs.mrs_iSurface, -1);
    EXPECT_EQ(mrs.mrs_prseSurface, nullptr);
  }
}

TEST_F(SurfaceVerticesTest, AStreamWhoseRangeLiesOutsideItsBufferStaysUnlocked) {
  mdt_QuadSurface(svt_prm)->rms_rmepNormals.rmep_ulOffset = MDT_BYTES - 12;
  mdt_FillState(svt_prm, &svt_mi, TRUE, mdt_TwoBonePalette());
  ModelRenderState &mrs = mdlGetRenderState();
  mdlLockSurfaceStreams(0, MLC_POSITIONS | MLC_NORMALS);
  EXPECT_NE(mrs.mrs_pvPositions, nullptr);
  EXPECT_EQ(mrs.mrs_pvNormals, nullptr);
  mdlUnlockSurfaceStreams(MLC_POSITIONS | MLC_NORMALS);
  EXPECT_EQ(Locks(mshGetVertexBuffer(svt_prm, 0)), 0);
  mdlReleaseSurface();
}

TEST_F(SurfaceVerticesTest, MorphMapsMoveTowardsOrByTheirTargetsAboveTheThreshold) {
  // Vertex 0 starts at (1, 0, 0) with normal (1, 0, 0); the map names vertex 0 only.
  CSurfaceMorphMap smmAbsolute;
  smmAbsolute.smm_aulIndices.New(1);
  smmAbsolute.smm_aulIndices[0] = 0;
  smmAbsolute.smm_avPositions.New(1);
  smmAbsolute.smm_avPositions[0] = {3, 0, 0};
  smmAbsolute.smm_avNormals.New(1);
  smmAbsolute.smm_avNormals[0] = {0, 1, 0};
  CSurfaceMorphMap smmRelative = smmAbsolute;
  smmRelative.smm_bRelative = TRUE;
  smmRelative.smm_avPositions[0] = {0, 2, 0};
  const FLOAT fHalf = 0.70710678f;
  struct Case {
    CSurfaceMorphMap *psmm;
    FLOAT fFactor;
    Vector3f vPosition;
    Vector3f vNormal;
  } cases[] = {
      {&smmAbsolute, 0.5f, {2, 0, 0}, {fHalf, fHalf, 0}},
      {&smmAbsolute, 1.0f, {3, 0, 0}, {0, 1, 0}},
      {&smmAbsolute, 0.0009f, {1, 0, 0}, {1, 0, 0}},
      // The relative map adds half of (0, 1, 0) to the normal (1, 0, 0): (1, 0.5, 0), renormalised.
      {&smmRelative, 0.5f, {1, 1, 0}, {0.894427f, 0.447214f, 0}},
  };
  ModelRenderState &mrs = mdlGetRenderState();
  for (const Case &c : cases) {
    RenderMorphEntry rmoe;
    rmoe.rmoe_fFactor = c.fFactor;
    rmoe.rmoe_psmmMorphMap = c.psmm;
    mdt_FillState(svt_prm, &svt_mi, TRUE, {}, {rmoe});
    Process(MLC_POSITIONS | MLC_NORMALS | MLC_TANGENTS);
    EXPECT_TRUE(mdt_Near(mrs.mrs_pvOutPositions[0], c.vPosition)) << c.fFactor;
    // One Newton step of the estimate is good to about a thousandth.
    EXPECT_TRUE(mdt_Near(mrs.mrs_pvOutNormals[0], c.vNormal, 2e-3f)) << c.fFactor;
    // Vertices the map does not name keep their place.
    EXPECT_TRUE(mdt_Near(mrs.mrs_pvOutPositions[1], {0, 1, 0}));
    // Handedness becomes a sign: -0.3 gives -1, 0 gives +1, 1 and -1 stay.
    EXPECT_EQ(mrs.mrs_pvOutTangents[0].w, -1.0f);
    EXPECT_EQ(mrs.mrs_pvOutTangents[1].w, 1.0f);
    EXPECT_EQ(mrs.mrs_pvOutTangents[2].w, 1.0f);
    EXPECT_EQ(mrs.mrs_pvOutTangents[3].w, -1.0f);
    // What moved is handed on in temporary buffers that hold the processed data.
    ASSERT_NE(mrs.mrs_iTempPositions, -1);
    EXPECT_NE(mrs.mrs_iTempNormals, -1);
    EXPECT_NE(mrs.mrs_iTempTangents, -1);
    const Vector3f *pv = static_cast<const Vector3f *>(
        gfxLockVertexBuffer(ULONG(mrs.mrs_iTempPositions), GFX_READONLY, 48, 0));
    ASSERT_NE(pv, nullptr);
    EXPECT_TRUE(mdt_Near(pv[0], c.vPosition));
    gfxUnlockVertexBuffer(ULONG(mrs.mrs_iTempPositions));
    const ULONG ulTemp = ULONG(mrs.mrs_iTempPositions);
    mdlReleaseSurface();
    EXPECT_EQ(gfxGetVertexBufferRecord(ulTemp), nullptr);
    EXPECT_EQ(mrs.mrs_iTempPositions, -1);
    EXPECT_EQ(mrs.mrs_avMorphPositions.Count(), 0);
  }
}

TEST_F(SurfaceVerticesTest, MorphsOfAModelThatWasNotAnimatedAreNotApplied) {
  CSurfaceMorphMap smm;
  smm.smm_aulIndices.New(1);
  smm.smm_aulIndices[0] = 0;
  smm.smm_avPositions.New(1);
  smm.smm_avPositions[0] = {3, 0, 0};
  RenderMorphEntry rmoe;
  rmoe.rmoe_fFactor = 1.0f;
  rmoe.rmoe_psmmMorphMap = &smm;
  mdt_FillState(svt_prm, &svt_mi, FALSE, {}, {rmoe});
  Process(MLC_POSITIONS | MLC_NORMALS);
  ModelRenderState &mrs = mdlGetRenderState();
  EXPECT_TRUE(mdt_Near(mrs.mrs_pvOutPositions[0], {1, 0, 0}));
  EXPECT_EQ(mrs.mrs_iTempPositions, -1);
  mdlReleaseSurface();
}

TEST_F(SurfaceVerticesTest, TheProcessorSkinsWithTheWeightsPerVertexItMayUse) {
  // Bone 0 moves by +10 x; bone 1 turns x to y and moves by +20 y. Vertex 0 (1, 0, 0) weighs (255, ..) on
  // bones (0, 1); vertex 1 (0, 1, 0) weighs (0, ..); vertex 2 (0, 0, 1) weighs 128/255 on bone 0.
  const FLOAT a = 128.0f / 255.0f;
  struct Case {
    INDEX iVariable;
    INDEX iVariableAfter;
    Vector3f av[3];
  } cases[] = {
      // One weight: bone byte 0 alone, whatever the weight.
      {1, 1, {{11, 0, 0}, {10, 1, 0}, {10, 0, 1}}},
      {0, 1, {{11, 0, 0}, {10, 1, 0}, {10, 0, 1}}},
      // Two: the first weight, and the rest for the second bone.
      {2, 2, {{11, 0, 0}, {-1, 20, 0}, {10 * a, 20 * (1 - a), 1}}},
      // Seven reads as four; vertex data beyond the second weight are zero, so the fourth bone (bone 0)
      // takes what is left.
      {7, 4, {{11, 0, 0}, {10, 1, 0}, {10, 0, 1}}},
  };
  ModelRenderState &mrs = mdlGetRenderState();
  for (const Case &c : cases) {
    mdl_iMaxWeightsPerVertex = c.iVariable;
    mdt_FillState(svt_prm, &svt_mi, TRUE, mdt_TwoBonePalette());
    Process(0x7F);
    EXPECT_EQ(mdl_iMaxWeightsPerVertex, c.iVariableAfter);
    for (INDEX i = 0; i < 3; i++) EXPECT_TRUE(mdt_Near(mrs.mrs_pvOutPositions[i], c.av[i])) << c.iVariable << " " << i;
    mdlReleaseSurface();
  }
}

TEST_F(SurfaceVerticesTest, NormalsAndTangentsTurnWithoutMovingAndKeepTheirHandedness) {
  mdl_iMaxWeightsPerVertex = 2;
  mdt_FillState(svt_prm, &svt_mi, TRUE, mdt_TwoBonePalette());
  Process(0x7F);
  ModelRenderState &mrs = mdlGetRenderState();
  // Vertex 1 follows bone 1 alone: normal (1, 0, 0) and tangent (1, 0, 0, 0) turn to +y.
  EXPECT_TRUE(mdt_Near(mrs.mrs_pvOutNormals[1], {0, 1, 0}));
  EXPECT_TRUE(mdt_Near({mrs.mrs_pvOutTangents[1].x, mrs.mrs_pvOutTangents[1].y, mrs.mrs_pvOutTangents[1].z}, {0, 1, 0}));
  EXPECT_EQ(mrs.mrs_pvOutTangents[1].w, 0.0f);
  // Vertex 0 follows bone 0, a pure move: its normal is untouched.
  EXPECT_TRUE(mdt_Near(mrs.mrs_pvOutNormals[0], {1, 0, 0}));
  EXPECT_EQ(mrs.mrs_pvOutTangents[0].w, -0.3f);
  mdlReleaseSurface();
}

TEST_F(SurfaceVerticesTest, TheCallsWeightLimitCapsTheVariable) {
  mdl_iMaxWeightsPerVertex = 4;
  mdlGetRenderSettings().mrss_ctMaxWeights = 1;
  mdt_FillState(svt_prm, &svt_mi, TRUE, mdt_TwoBonePalette());
  Process(0x7F);
  EXPECT_TRUE(mdt_Near(mdlGetRenderState().mrs_pvOutPositions[1], {10, 1, 0}));
  EXPECT_EQ(mdl_iMaxWeightsPerVertex, 4);
  mdlReleaseSurface();
}

TEST_F(SurfaceVerticesTest, WhatTheVertexProgramSkinsMakesNoTemporaryBuffer) {
  ModelRenderState &mrs = mdlGetRenderState();
  struct Case {
    BOOL bAnimated;
    BOOL bHardware;
    INDEX ctLimit;
    bool bSkinned;
  } cases[] = {
      {TRUE, TRUE, 3, false},  // the shader takes both bones
      {TRUE, TRUE, 2, true},   // a limit of 2 is not above 2 bones
      {TRUE, FALSE, 99, true}, // the call forbids the vertex program
      {FALSE, FALSE, 0, false}, // not posed: nothing to skin
  };
  for (const Case &c : cases) {
    mdt_FillState(svt_prm, &svt_mi, c.bAnimated, mdt_TwoBonePalette());
    mdlGetRenderSettings().mrss_bHardwareSkinning = c.bHardware;
    mdlLockSurfaceStreams(0, 0x1E);
    mrs.mrs_ctHardwareBones = c.ctLimit;
    mdlProcessSurfaceVertices();
    EXPECT_EQ(mrs.mrs_iTempPositions != -1, c.bSkinned) << c.ctLimit;
    EXPECT_EQ(mrs.mrs_iTempNormals != -1, c.bSkinned) << c.ctLimit;
    EXPECT_EQ(mrs.mrs_iTempTangents, -1);
    EXPECT_EQ(mrs.mrs_pvOutPositions == mrs.mrs_pvPositions, !c.bSkinned);
    mdlUnlockSurfaceStreams(0x1E);
    mdlReleaseSurface();
  }
}

TEST_F(SurfaceVerticesTest, TheScratchArraysKeepTheirStorageFromSurfaceToSurface) {
  mdl_iMaxWeightsPerVertex = 2;
  ModelRenderState &mrs = mdlGetRenderState();
  const Vector3f *apvFirst[2] = {};
  for (INDEX iRound = 0; iRound < 2; iRound++) {
    mdt_FillState(svt_prm, &svt_mi, TRUE, mdt_TwoBonePalette());
    Process(0x7F);
    apvFirst[iRound] = mrs.mrs_pvOutPositions;
    mdlReleaseSurface();
    EXPECT_EQ(mrs.mrs_avSkinPositions.Count(), 0);
  }
  ASSERT_NE(apvFirst[0], nullptr);
  EXPECT_EQ(apvFirst[1], apvFirst[0]);
}

} // namespace
