// Culling: distance and frustum tests with their level-of-detail distance and depth, the frozen visible set,
// visibility-group links, occlusion queries read one frame late (results scripted on the recording table),
// the size test, opaque-only drawing, the occludee colours and rendering-effect culling.

#include "engine/render/tests/RenderTestSupport.h"

#include "core/base/Profiler.h"

#include <cmath>

namespace {

class CullingTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    gfx_ulAPIFlags = GFX_OCCLUSION_QUERIES;
    gfxInitOcclusionQueries();
    CGfxRecorder::gr_aCalls.clear();
  }

  // Prepares the renderable in a fresh view at the origin looking down -Z; the view stays current.
  CViewRenCmd *Collect(CTestRenderable &tr) {
    CViewRenCmd *pvw = BeginView();
    tr.Prepare();
    return pvw;
  }
  CRenderableRenCmd *Command(CTestRenderable &tr) { return dynamic_cast<CRenderableRenCmd *>(tr.tr_pcmdLast); }
};

TEST_F(CullingTest, DistanceAndFrustumDecideWhoSurvives) {
  // 90 degrees: the tangent of the half field of view is 1, so the limit is the maximum distance itself.
  struct Case {
    const char *strName;
    Vector3f vAt;
    ULONG ulFlags;
    BOOL bFrustumCulling;
    BOOL bKept;
  };
  const Case cases[] = {
      {"just inside the limit", {0, 0, -99.9f}, 0, TRUE, TRUE},
      {"at the limit", {0, 0, -100.0f}, 0, TRUE, FALSE},
      {"far, in edit mode", {0, 0, -5000.0f}, ASF_INEDITMODE, TRUE, TRUE},
      {"behind the viewer", {0, 0, 50.0f}, 0, TRUE, FALSE},
      {"behind the viewer, in edit mode", {0, 0, 50.0f}, ASF_INEDITMODE, TRUE, TRUE},
      {"behind the viewer, frustum culling off", {0, 0, 50.0f}, 0, FALSE, TRUE},
      {"beside the view", {-80.0f, 0, -20.0f}, 0, TRUE, FALSE},
  };
  for (const Case &c : cases) {
    ren_bFrustumCulling = c.bFrustumCulling;
    CTestRenderable tr;
    tr.tr_box = {0, 0, 0, 0, 0, 0};
    tr.tr_fCullDistance = 100.0f;
    tr.tr_bBoxDistance = FALSE;
    tr.as_ulFlags = c.ulFlags;
    tr.PlaceAt(c.vAt);
    CViewRenCmd *pvw = Collect(tr);
    EXPECT_EQ(tr.tr_pcmdLast != nullptr, c.bKept) << c.strName;
    // A rejected command is given back at once: the list holds only survivors.
    EXPECT_EQ(pvw->vw_pacmdCommands->Count(), c.bKept ? 1 : 0) << c.strName;
    if (c.bKept) {
      EXPECT_NEAR(Command(tr)->rrc_fLODDistance, mthLength(c.vAt), 1e-3f) << c.strName;
    }
    EndView(pvw, FALSE);
  }
}

TEST_F(CullingTest, DepthNearTheViewer) {
  struct Case {
    const char *strName;
    Box3f box;
    Vector3f vAt;
    BOOL bBoxDistance;
    FLOAT fLOD;
    FLOAT fDepth;
    BOOL bClipped;
  };
  const Case cases[] = {
      // Inside the box: distance 0 to it.
      {"viewer in the box", {-10, -10, -10, 10, 10, 10}, {0, 0, -3}, TRUE, 0.0f, 0.0f, TRUE},
      // Distance 3 to the origin; the box around the viewer sorts it first.
      {"box around the viewer, origin distance", {-10, -10, -10, 10, 10, 10}, {0, 0, -3}, FALSE, 3.0f, 0.003f,
       TRUE},
      // A small box ahead: its near face is 9.5 away and wholly in view.
      {"small box ahead", {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, -10}, TRUE, 9.5f, 9.5f, FALSE},
  };
  for (const Case &c : cases) {
    CTestRenderable tr;
    tr.tr_box = c.box;
    tr.tr_bBoxDistance = c.bBoxDistance;
    tr.PlaceAt(c.vAt);
    CViewRenCmd *pvw = Collect(tr);
    CRenderableRenCmd *pcmd = Command(tr);
    ASSERT_NE(pcmd, nullptr) << c.strName;
    EXPECT_NEAR(pcmd->rrc_fLODDistance, c.fLOD, 1e-5f) << c.strName;
    EXPECT_NEAR(pcmd->rc_fDepth, c.fDepth, 1e-6f) << c.strName;
    EXPECT_EQ(pcmd->rrc_bClipped, c.bClipped) << c.strName;
    EXPECT_EQ(pcmd->rrc_preRenderable, &tr) << c.strName;
    EndView(pvw, FALSE);
  }
}

TEST_F(CullingTest, TheViewBoxIsTheLocalBoxInViewSpace) {
  // The viewer stands at (0, 0, 10) (view translation -10 along Z); the object at (2, 0, 0) is turned a
  // quarter round Y, so its local X runs along world -Z.
  const Matrix34f mView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10};
  CViewRenCmd *pvw = BeginView(mView);
  EXPECT_EQ(renViewerPosition, (Vector3f{0, 0, 10}));
  CTestRenderable tr;
  tr.tr_box = {0, -1, -1, 4, 1, 1};
  const FLOAT fHalf = std::sqrt(0.5f);
  tr.as_qvAbsPlacement = {{0, fHalf, 0, fHalf}, {2, 0, 0}};
  tr.Prepare();
  CRenderableRenCmd *pcmd = Command(tr);
  ASSERT_NE(pcmd, nullptr);
  // Box centre (2, 0, 0) locally is 2 along world -Z from (2, 0, 0): (2, 0, -2) in the world, (2, 0, -12) seen.
  const Vector3f vCentre = pcmd->rrc_obView.ob_mAxes.GetTranslation();
  EXPECT_NEAR(vCentre.x, 2.0f, 1e-5f);
  EXPECT_NEAR(vCentre.z, -12.0f, 1e-5f);
  EXPECT_EQ(pcmd->rrc_obView.ob_vHalfSize, (Vector3f{2, 1, 1}));
  // The box's first axis is view -Z.
  EXPECT_NEAR(pcmd->rrc_obView.ob_mAxes.m20, -1.0f, 1e-5f);
  EndView(pvw, FALSE);
}

TEST_F(CullingTest, FrozenVisibilityRecordsThenReplays) {
  CTestRenderable trDrawn, trOther;
  trDrawn.PlaceAt({0, 0, -5.5f});
  trOther.PlaceAt({0, 0, -20.5f});
  ren_bFreezeVisibility = 1;
  CViewRenCmd *pvw = BeginView();
  trDrawn.Prepare();
  EndView(pvw, TRUE);
  EXPECT_TRUE(trDrawn.as_ulFlags & ASF_FROZENVISIBLE);
  EXPECT_FLOAT_EQ(trDrawn.re_fFrozenDistance, 5.0f);

  // Replaying: the marked one passes wherever it is now, with its recorded distance; the other never.
  ren_bFreezeVisibility = 2;
  ren_fLODBias = 3.0f;
  trDrawn.tr_fCullDistance = 10.0f;
  trDrawn.PlaceAt({0, 0, 500.0f});
  pvw = BeginView();
  trDrawn.Prepare();
  trOther.Prepare();
  CRenderableRenCmd *pcmd = Command(trDrawn);
  ASSERT_NE(pcmd, nullptr);
  EXPECT_FLOAT_EQ(pcmd->rrc_fLODDistance, 5.0f);
  EXPECT_FLOAT_EQ(pcmd->rc_fDepth, 5.0f);
  EXPECT_FLOAT_EQ(pcmd->rrc_fLODBias, 1.0f);
  EXPECT_EQ(trOther.tr_pcmdLast, nullptr);
  EndView(pvw, FALSE);
}

TEST_F(CullingTest, MembersMarkTheirGroupWhenCollectedAndWhenDrawn) {
  CViewRenCmd *pvw = BeginView();
  auto *pvgc = new CVisGroupRenCmd;
  pvgc->rc_ulKey = RCK_GROUP_VISIBLE;
  renCurrentVisGroupCmd = pvgc;
  CTestRenderable tr;
  tr.PlaceAt({0, 0, -10});
  tr.Prepare();
  renCurrentVisGroupCmd = nullptr;
  ASSERT_NE(Command(tr), nullptr);
  EXPECT_EQ(Command(tr)->rrc_pvgcParentGroup, pvgc);
  EXPECT_EQ(pvgc->rc_ulKey, RCK_GROUP_VISIBLE | RCF_MEMBER_COLLECTED);
  Command(tr)->Execute();
  EXPECT_EQ(pvgc->rc_ulKey, RCK_GROUP_VISIBLE | RCF_MEMBER_COLLECTED | RCF_MEMBER_DRAWN);
  EndView(pvw, FALSE);
}

TEST_F(CullingTest, PassThresholdBelowOneReadsOne) {
  const INDEX aiCases[][2] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}};
  for (const auto &ai : aiCases) {
    ren_ctOcclusionPassThreshold = ai[0];
    CTestRenderable tr;
    tr.PlaceAt({0, 0, -10});
    CViewRenCmd *pvw = Collect(tr);
    EndView(pvw, TRUE);
    EXPECT_EQ(ren_ctOcclusionPassThreshold, ai[1]) << ai[0];
  }
}

TEST_F(CullingTest, LastFramesResultDecidesHowTheObjectIsDrawn) {
  struct Case {
    const char *strName;
    INDEX iLast; // -1 no result, 0 hidden, 1 visible
    UBYTE ubLastFlags;
    const char *strSequence;
  };
  const Case cases[] = {
      // The first frame counts as visible: the object is drawn inside its query.
      {"first frame", -1, 0, "BeginOcclusionQuery,Render,EndOcclusionQuery"},
      {"visible", 1, 2, "BeginOcclusionQuery,Render,EndOcclusionQuery"},
      // Hidden: only the box is drawn, colour writes off, inside the query.
      {"hidden", 0, 2, "BeginOcclusionQuery,ColorMask,Draw,ColorMask,EndOcclusionQuery"},
      // Hidden, but the last query was begun visible and clipped: drawn anyway, after the box's query.
      {"hidden, last visible and clipped", 0, 3,
       "BeginOcclusionQuery,ColorMask,Draw,ColorMask,EndOcclusionQuery,Render"},
  };
  for (const Case &c : cases) {
    CTestRenderable tr;
    tr.tr_ulKey = RCK_OPAQUE | RCF_OCCLUSION_TEST;
    tr.PlaceAt({0, 0, -100});
    CViewRenCmd *pvw = Collect(tr);
    ASSERT_NE(Command(tr), nullptr) << c.strName;
    if (c.iLast >= 0) gfxAddOcclusionResult(renGetOcclusionKey(Command(tr)), c.iLast, 0.0f, c.ubLastFlags);
    CGfxRecorder::gr_aCalls.clear();
    EndView(pvw, TRUE);
    EXPECT_EQ(Sequence({"BeginOcclusionQuery", "EndOcclusionQuery", "Render", "ColorMask", "Draw"}),
              c.strSequence)
        << c.strName;
    // The colour writes come back on.
    const std::vector<CGfxCall> aMasks = CGfxRecorder::Calls("ColorMask");
    if (!aMasks.empty()) {
      EXPECT_EQ(aMasks.back().gc_asqArgs, (std::vector<SQUAD>{1, 1, 1, 1})) << c.strName;
    }
    gfxReleaseOcclusionQueries();
    gfxInitOcclusionQueries();
  }
}

TEST_F(CullingTest, ObjectsLargeOnScreenOrDegenerateAreNotTested) {
  struct Case {
    const char *strName;
    Box3f box;
    Vector3f vAt;
    FLOAT fThreshold;
    BOOL bTested;
  };
  const Case cases[] = {
      {"small and far", {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, -100}, 0.25f, TRUE},
      // Half the view wide at its depth: too large to be worth a query.
      {"large on screen", {-20, -20, -20, 20, 20, 20}, {0, 0, -60}, 0.25f, FALSE},
      {"large, every size tested", {-20, -20, -20, 20, 20, 20}, {0, 0, -60}, 1.0f, TRUE},
      // The viewer inside the box's sphere.
      {"around the viewer", {-2, -2, -2, 2, 2, 2}, {0, 0, -1}, 1.0f, FALSE},
      // A flat box wide on screen: the smallest half size is 0, which must not divide.
      {"flat", {-30, -30, 0, 30, 30, 0}, {0, 0, -50}, 0.25f, FALSE},
      // In edit mode behind the viewer: its projection has w below 0.
      {"behind", {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 100}, 0.25f, FALSE},
  };
  for (const Case &c : cases) {
    ren_fOcclusionSizeTreshold = c.fThreshold;
    CTestRenderable tr;
    tr.tr_box = c.box;
    tr.as_ulFlags = ASF_INEDITMODE;
    tr.tr_ulKey = RCK_OPAQUE | RCF_OCCLUSION_TEST;
    tr.PlaceAt(c.vAt);
    CViewRenCmd *pvw = Collect(tr);
    CGfxRecorder::gr_aCalls.clear();
    EndView(pvw, TRUE);
    EXPECT_EQ(CGfxRecorder::Count("BeginOcclusionQuery"), c.bTested ? 1 : 0) << c.strName;
    EXPECT_EQ(tr.tr_ctRendered, 1) << c.strName;
    gfxReleaseOcclusionQueries();
    gfxInitOcclusionQueries();
  }
}

TEST_F(CullingTest, WithoutQuerySupportEverythingIsDrawnUntested) {
  gfxReleaseOcclusionQueries();
  gfx_ulAPIFlags = 0;
  CTestRenderable tr;
  tr.tr_ulKey = RCK_OPAQUE | RCF_OCCLUSION_TEST;
  tr.PlaceAt({0, 0, -100});
  CViewRenCmd *pvw = Collect(tr);
  EndView(pvw, TRUE);
  EXPECT_EQ(CGfxRecorder::Count("BeginOcclusionQuery"), 0);
  EXPECT_EQ(tr.tr_ctRendered, 1);
}

TEST_F(CullingTest, OpaqueOnlySkipsOnlyNegativeDepths) {
  ren_bOpaqueOnly = TRUE;
  struct Case {
    BOOL bEffect;
    FLOAT fDepth;
    INDEX ctDrawn;
  };
  const Case cases[] = {{FALSE, -1.0f, 0}, {FALSE, 0.0f, 1}, {FALSE, 5.0f, 1},
                        {TRUE, -1.0f, 0},  {TRUE, 0.0f, 1}};
  for (const Case &c : cases) {
    CTestRenderable tr;
    tr.tr_bEffect = c.bEffect;
    tr.tr_box = {-1, -1, -1, 1, 1, 1};
    CViewRenCmd *pvw = Collect(tr);
    ASSERT_NE(tr.tr_pcmdLast, nullptr);
    tr.tr_pcmdLast->rc_fDepth = c.fDepth;
    CGfxRecorder::gr_aCalls.clear();
    EndView(pvw, TRUE);
    EXPECT_EQ(CGfxRecorder::Count(c.bEffect ? "RenderEffect" : "Render"), c.ctDrawn) << c.bEffect << c.fDepth;
  }
}

TEST_F(CullingTest, OccludeesShowTheTestsOutcome) {
  ren_bShowOccludees = TRUE;
  struct Case {
    const char *strName;
    BOOL bTested;
    INDEX iLast; // -1 no result, 0 hidden, 1 visible
    UBYTE ubLastFlags;
    Vector3f vAt;
    COLOR col;
  };
  const Case cases[] = {
      {"untested", FALSE, -1, 0, {0, 0, -100}, REN_OCCLUDEE_UNTESTED},
      {"visible", TRUE, 1, 2, {0, 0, -100}, REN_OCCLUDEE_DRAWN},
      {"hidden", TRUE, 0, 2, {0, 0, -100}, REN_OCCLUDEE_HIDDEN},
      {"hidden, drawn for last frame's flags", TRUE, 0, 3, {0, 0, -100}, REN_OCCLUDEE_DRAWN},
      // Crossing the left plane: this frame's flags hold the clipped bit, which halves the colour.
      {"visible and clipped", TRUE, 1, 2, {-100, 0, -100}, 0x5F00},
  };
  for (const Case &c : cases) {
    CTestRenderable tr;
    tr.tr_ulKey = RCK_OPAQUE | (c.bTested ? RCF_OCCLUSION_TEST : 0UL);
    tr.PlaceAt(c.vAt);
    CViewRenCmd *pvw = Collect(tr);
    ASSERT_NE(Command(tr), nullptr) << c.strName;
    if (c.iLast >= 0) gfxAddOcclusionResult(renGetOcclusionKey(Command(tr)), c.iLast, 0.0f, c.ubLastFlags);
    CGfxRecorder::gr_aCalls.clear();
    EndView(pvw, TRUE);
    const std::vector<CGfxCall> aDraws = CGfxRecorder::Calls("Draw");
    ASSERT_FALSE(aDraws.empty()) << c.strName;
    // The wire box: twelve lines in the outcome's colour, drawn last with the depth range at (0, 0).
    EXPECT_EQ(aDraws.back().gc_asqArgs, (std::vector<SQUAD>{GFX_LINES, 12, SQUAD(c.col)})) << c.strName;
    const std::vector<CGfxCall> aRanges = CGfxRecorder::Calls("DepthRange");
    ASSERT_GE(aRanges.size(), 2u);
    EXPECT_EQ(aRanges[aRanges.size() - 3].gc_asqArgs, (std::vector<SQUAD>{0, 0})) << c.strName;
    gfxReleaseOcclusionQueries();
    gfxInitOcclusionQueries();
  }
}

TEST_F(CullingTest, OcclusionKeysFollowTheRenderableNotItsAddress) {
  CViewRenCmd *pvw = BeginView();
  ULONG ulFirst = 0;
  {
    CTestRenderable tr;
    tr.PlaceAt({0, 0, -10});
    tr.Prepare();
    ulFirst = renGetOcclusionKey(Command(tr));
    // The same renderable again in the same view: the same key.
    tr.Prepare();
    EXPECT_EQ(renGetOcclusionKey(Command(tr)), ulFirst);
  }
  // A later renderable, even at the same address, has a key of its own.
  CTestRenderable trLater;
  trLater.PlaceAt({0, 0, -10});
  trLater.Prepare();
  EXPECT_NE(renGetOcclusionKey(Command(trLater)), ulFirst);
  EndView(pvw, FALSE);
}

TEST_F(CullingTest, ProfileSectionsCloseOnEveryPath) {
  // Kept, rejected, tested, hidden and effect commands in one frame: every section opened is closed again.
  prf_bShowProfiler = TRUE;
  CProfileNode *pprnBefore = prfGetCurrentNode();
  CTestRenderable trKept, trRejected, trTested, trHidden, trEffect, trNoEffect;
  trKept.PlaceAt({0, 0, -10});
  trRejected.PlaceAt({0, 0, 10});
  trTested.tr_ulKey = RCK_OPAQUE | RCF_OCCLUSION_TEST;
  trTested.PlaceAt({0, 0, -100});
  trHidden.tr_ulKey = RCK_OPAQUE | RCF_OCCLUSION_TEST;
  trHidden.PlaceAt({5, 0, -100});
  trEffect.tr_bEffect = TRUE;
  trEffect.tr_box = {-1, -1, -1, 1, 1, 1};
  trNoEffect.tr_bEffect = TRUE;
  trNoEffect.PlaceAt({0, 0, -10});
  CViewRenCmd *pvw = BeginView();
  for (CTestRenderable *ptr : {&trKept, &trRejected, &trTested, &trHidden, &trEffect, &trNoEffect}) ptr->Prepare();
  gfxAddOcclusionResult(renGetOcclusionKey(Command(trHidden)), FALSE, 0.0f, 2);
  EndView(pvw, TRUE);
  prf_bShowProfiler = FALSE;
  EXPECT_EQ(prfGetCurrentNode(), pprnBefore);
  EXPECT_EQ(trKept.tr_ctRendered + trTested.tr_ctRendered + trHidden.tr_ctRendered, 2);
}

TEST_F(CullingTest, EffectsPassWhileTheViewerIsInTheirBox) {
  struct Case {
    const char *strName;
    Vector3f vAt;
    BOOL bInside;
  };
  // The box reaches from -2 to 2 around the effect's origin; the viewer stands at the world origin.
  const Case cases[] = {
      {"inside", {0, 0, -1}, TRUE},
      {"on a face", {0, 0, -2}, TRUE},
      {"on a corner", {2, 2, 2}, TRUE},
      {"just outside", {0, 0, -2.001f}, FALSE},
  };
  for (const Case &c : cases) {
    CTestRenderable tr;
    tr.tr_bEffect = TRUE;
    tr.tr_box = {-2, -2, -2, 2, 2, 2};
    tr.PlaceAt(c.vAt);
    CViewRenCmd *pvw = Collect(tr);
    EXPECT_EQ(tr.tr_pcmdLast != nullptr, c.bInside) << c.strName;
    EXPECT_EQ(pvw->vw_pacmdCommands->Count(), c.bInside ? 1 : 0) << c.strName;
    if (c.bInside) {
      auto *pcmd = dynamic_cast<CEffectRenCmd *>(tr.tr_pcmdLast);
      ASSERT_NE(pcmd, nullptr);
      EXPECT_EQ(pcmd->rc_fDepth, 0.0f);
      EXPECT_EQ(pcmd->erc_boxLocal, tr.tr_box);
      EXPECT_EQ(pcmd->erc_qvPlacement.v, c.vAt);
    }
    EndView(pvw, TRUE);
    EXPECT_EQ(CGfxRecorder::Count("RenderEffect"), c.bInside ? 1 : 0) << c.strName;
    CGfxRecorder::gr_aCalls.clear();
  }
}

TEST_F(CullingTest, TurnedEffectBoxesTestTheViewerInTheirOwnSpace) {
  // The box is long along its own X, which a quarter turn round Y lays along world Z.
  CTestRenderable tr;
  tr.tr_bEffect = TRUE;
  tr.tr_box = {-10, -1, -1, 10, 1, 1};
  const FLOAT fHalf = std::sqrt(0.5f);
  tr.as_qvAbsPlacement = {{0, fHalf, 0, fHalf}, {0, 0, -8}};
  CViewRenCmd *pvw = Collect(tr);
  EXPECT_NE(tr.tr_pcmdLast, nullptr);
  EndView(pvw, FALSE);
  tr.as_qvAbsPlacement = {{0, 0, 0, 1}, {0, 0, -8}};
  pvw = Collect(tr);
  EXPECT_EQ(tr.tr_pcmdLast, nullptr);
  EndView(pvw, FALSE);
}

} // namespace
