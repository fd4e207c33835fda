// The frame driver on the software canvas: the current world's renderables collected, sorted and drawn into
// a draw port, with the software renderer answering occlusion queries by counting the pixels that pass.

#include "engine/gfx/OcclusionQueries.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/Entity.h"
#include "engine/world/World.h"

namespace {

// A square facing the viewer, 2 · half wide, in its placement's XY plane; opaque ones write depth.
class CSquareRenderable : public CTestRenderable {
  MD_DECLARE_CLASS(CSquareRenderable)
public:
  COLOR sr_col = 0xFFFFFFFF;
  FLOAT sr_fHalf = 1.0f;
  BOOL sr_bTranslucent = FALSE;

  CSquareRenderable(COLOR col, const Vector3f &vAt, BOOL bTranslucent = FALSE) {
    sr_col = col;
    sr_bTranslucent = bTranslucent;
    tr_ulKey = bTranslucent ? RCK_TRANSLUCENT : RCK_OPAQUE;
    PlaceAt(vAt);
  }
  Box3f &GetBoundingBox(Box3f &box) override {
    box = {-sr_fHalf, -sr_fHalf, 0, sr_fHalf, sr_fHalf, 0};
    return box;
  }
  void Render(CRenderableRenCmd *pcmd) override {
    CTestRenderable::Render(pcmd);
    Matrix34f m;
    mthMatrixFromPlacement(m, pcmd->rrc_qvPlacement);
    gfxSetModelMatrix(m);
    gfxEnableDepthTest();
    if (sr_bTranslucent) {
      gfuSetBlendType(GFU_BT_TRANSLUCENT);
      gfxDisableDepthWrite();
    } else {
      gfuSetBlendType(GFU_BT_OPAQUE);
      gfxEnableDepthWrite();
    }
    gfuSetSimpleShader(GFU_SHD_POS);
    gfuSetSimpleShaderColor(sr_col);
    const FLOAT h = sr_fHalf;
    const Vector3f av[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    gfxResetStreams();
    gfxSetStream(GFU_SSI_POS, av, GFX_FLOAT3, SLONG(sizeof(av)), SLONG(sizeof(Vector3f)));
    gfxDrawPrimitives(GFX_QUADS, 1, 0);
  }
};

// A renderable whose preparation draws a nested view of the same world: it prepares itself again inside
// it, as deep as the views let it.
class CMirrorRenderable : public CTestRenderable {
  MD_DECLARE_CLASS(CMirrorRenderable)
public:
  INDEX mr_iDeepest = 0;
  INDEX mr_iDepth = 0;
  void Prepare() override {
    mr_iDepth++;
    mr_iDeepest = std::max(mr_iDeepest, mr_iDepth);
    auto *pvw = new CViewRenCmd;
    pvw->Setup(Matrix34f::Identity(), rtRightAngleProjection(), 0.9f, 1.0f, ULONG(mr_iDepth));
    pvw->rc_ulKey = RCK_VIEW;
    pvw->vw_ulClearBuffers = 0;
    pvw->Collect();
    mr_iDepth--;
  }
};

// A background viewer: prepares a nested view with no clearing, drawn over what the outer view cleared.
class CBackgroundRenderable : public CTestRenderable {
  MD_DECLARE_CLASS(CBackgroundRenderable)
public:
  void Prepare() override {
    // Only the outermost view gets a nested one.
    if (renCurrentView == nullptr || renCurrentView->rc_pvwView != nullptr) return;
    auto *pvw = new CViewRenCmd;
    pvw->Setup(Matrix34f::Identity(), rtRightAngleProjection(), 0.9f, 1.0f, re_ulSerial);
    pvw->rc_ulKey = RCK_VIEW;
    pvw->vw_ulClearBuffers = 0;
    pvw->Collect();
  }
};

// A haze effect that reaches every view it is prepared in.
class CHazeRenderable : public CTestRenderable {
  MD_DECLARE_CLASS(CHazeRenderable)
public:
  void Prepare() override {
    CHazeLayer hl;
    hl.hl_iRed = 255;
    hl.hl_iAlpha = 128;
    hl.hl_fNear = 10.0f;
    hl.hl_fFar = 100.0f;
    hl.hl_fStrength = 1.0f;
    hl.hl_fSize = 10.0f;
    renCurrentView->vw_ahlHazeLayers.Push(hl);
  }
};

// An owner that shows only the renderables it is told to.
class CTestOwner : public CEntity {
  MD_DECLARE_CLASS(CTestOwner)
public:
  BOOL to_bShow = TRUE;
  BOOL IsVisible(CAspect *pas) override {
    (void)pas;
    return to_bShow;
  }
};

class FrameDriverTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    fd_pwo = memNew<CWorld>();
    wldSetCurrentWorld(fd_pwo);
    gfxInitOcclusionQueries();
  }
  void TearDown() override {
    gfxReleaseOcclusionQueries();
    wldSetCurrentWorld(nullptr);
    fd_pwo = nullptr;
    CSoftwareCanvasFixture::TearDown();
  }
  void Enter(CRenderable &re) { re.Initialize(); }
  void Draw() {
    renRenderView(scf_pwc->cv_pdpDrawPort, Matrix34f::Identity(), rtRightAngleProjection(1.0f, 100.0f), 7);
  }
  // The canvas is 64 x 32: with 90 degrees across its width, a square of half size 1 at distance 10 covers
  // 1/10 of the half width, 3.2 pixels round the centre (32, 16).
  COLOR Centre() const { return Pixel(32, 16); }

  Ptr<CWorld> fd_pwo;
};

TEST_F(FrameDriverTest, TheNearerOpaqueHidesTheFartherWhateverTheOrder) {
  CSquareRenderable srNear(0xFF00FF00, {0, 0, -10}), srFar(0xFFFF0000, {0, 0, -20});
  srFar.sr_fHalf = 4.0f;
  Enter(srNear);
  Enter(srFar);
  Draw();
  EXPECT_TRUE(drwNearColor(Centre(), 0xFF00FF00)) << std::hex << Centre();
  // The farther square is larger: it shows beside the nearer one (4/20 of the half width is 6.4 pixels).
  EXPECT_TRUE(drwNearColor(Pixel(32 + 5, 16), 0xFFFF0000)) << std::hex << Pixel(37, 16);
  // Away from both, the view's clear colour.
  EXPECT_EQ(Pixel(2, 2), 0u);
  EXPECT_EQ(srNear.tr_ctRendered, 1);
  EXPECT_EQ(srFar.tr_ctRendered, 1);
}

TEST_F(FrameDriverTest, ATranslucentSquareBlendsOverTheOpaqueBehindIt) {
  CSquareRenderable srOpaque(0xFF0000FF, {0, 0, -20}), srGlass(0x80FF0000, {0, 0, -10}, TRUE);
  srOpaque.sr_fHalf = 4.0f;
  // Entered first, drawn after the opaque one all the same.
  Enter(srGlass);
  Enter(srOpaque);
  Draw();
  // Alpha 0x80 weighs 128/256: red 255 · 128 >> 8 = 127 over blue 255 · 128 >> 8 = 127; the alpha blends
  // alike, (128 · 128 + 255 · 128) >> 8 = 191.
  EXPECT_EQ(Centre(), 0xBF7F007Fu);
  EXPECT_TRUE(drwNearColor(Pixel(37, 16), 0xFF0000FF)) << std::hex << Pixel(37, 16);
}

TEST_F(FrameDriverTest, CulledAndInvisibleRenderablesAreNeverDrawn) {
  CSquareRenderable srBehind(0xFF00FF00, {0, 0, 10}), srInvisible(0xFFFF0000, {0, 0, -10}),
      srFarAway(0xFF0000FF, {0, 0, -50});
  srInvisible.as_ulFlags |= ASF_INVISIBLE;
  srFarAway.tr_fCullDistance = 30.0f;
  Enter(srBehind);
  Enter(srInvisible);
  Enter(srFarAway);
  Draw();
  EXPECT_EQ(srBehind.tr_ctPrepared, 1);
  EXPECT_EQ(srBehind.tr_ctRendered, 0);
  EXPECT_EQ(srInvisible.tr_ctPrepared, 0);
  EXPECT_EQ(srFarAway.tr_ctRendered, 0);
  EXPECT_EQ(Centre(), 0u);
}

TEST_F(FrameDriverTest, OcclusionQueriesCountThePixelsThatPassTheDepthTest) {
  ASSERT_TRUE(gfx_ulAPIFlags & GFX_OCCLUSION_QUERIES);
  // A large opaque wall in front, and a small square behind it that asks for an occlusion test.
  CSquareRenderable srWall(0xFF808080, {0, 0, -10}), srHidden(0xFFFF0000, {0, 0, -30});
  srWall.sr_fHalf = 8.0f;
  srHidden.tr_ulKey |= RCF_OCCLUSION_TEST;
  Enter(srWall);
  Enter(srHidden);
  // Frame 1: no result yet, so the square is drawn inside its query; the query finds no pixel passing.
  Draw();
  EXPECT_EQ(srHidden.tr_ctRendered, 1);
  // Frame 2: last frame's count of 0 says hidden: only its box is tested, the square is not drawn.
  Draw();
  EXPECT_EQ(srHidden.tr_ctRendered, 1);
  // The wall goes: frame 3 still trusts frame 2's hidden answer but its box query now counts pixels, so
  // frame 4 draws the square again.
  srWall.as_ulFlags |= ASF_INVISIBLE;
  Draw();
  EXPECT_EQ(srHidden.tr_ctRendered, 1);
  Draw();
  EXPECT_EQ(srHidden.tr_ctRendered, 2);
  EXPECT_TRUE(drwNearColor(Centre(), 0xFFFF0000)) << std::hex << Centre();
}

TEST_F(FrameDriverTest, AQueryCountsThePixelsThatPassTheDepthTest) {
  // A frame leaves a square at distance 10 that fills the whole canvas (half size 10 at a tangent of 1), its
  // depth in the depth buffer. Then a square at distance 20, as large on screen, is drawn in a query.
  CSquareRenderable srNear(0xFF00FF00, {0, 0, -10});
  srNear.sr_fHalf = 10.0f;
  Enter(srNear);
  struct Case {
    const char *strName;
    BOOL bClearDepth;
    ULONG ulPixels;
  };
  const Case cases[] = {
      {"behind the square", FALSE, 0},
      {"depth cleared", TRUE, ULONG(CANVAS_WIDTH * CANVAS_HEIGHT)},
  };
  for (const Case &c : cases) {
    Draw();
    gfuBeginDrawPort(scf_pwc->cv_pdpDrawPort, FALSE);
    if (c.bClearDepth) gfxClearDrawPort(GFX_DEPTH_BUFFER, 0, 1.0f, 0);
    auto *pvw = new CViewRenCmd;
    pvw->Setup(Matrix34f::Identity(), rtRightAngleProjection(1.0f, 100.0f), 0.0f, 1.0f, 1);
    pvw->Apply();
    CSquareRenderable srTest(0xFFFFFFFF, {0, 0, -20});
    srTest.sr_fHalf = 20.0f;
    CRenderableRenCmd cmd;
    cmd.rrc_qvPlacement = srTest.as_qvAbsPlacement;
    ASSERT_TRUE(gfxBeginOcclusionTest(99, 0.0f, 0)) << c.strName;
    srTest.Render(&cmd);
    gfxEndOcclusionTest();
    ULONG ulPixels = 12345;
    EXPECT_TRUE(gfxGetOcclusionResult(99, &ulPixels, nullptr, FALSE)) << c.strName;
    EXPECT_EQ(ulPixels, c.ulPixels) << c.strName;
    delete pvw;
    gfuPopDrawPort();
    renCommandAllocator.Clear();
    renCommandListPool.Reclaim();
  }
}

TEST_F(FrameDriverTest, InvisibleAndOwnerHiddenRenderablesAreNotPrepared) {
  struct Case {
    const char *strName;
    ULONG ulFlags;
    INDEX iOwner; // -1 none, 0 hides, 1 shows
    INDEX ctPrepared;
  };
  const Case cases[] = {
      {"plain", 0, -1, 1},
      {"invisible", ASF_INVISIBLE, 1, 0},
      {"conditional, owner hides", ASF_CONDITIONAL_VISIBILITY, 0, 0},
      {"conditional, owner shows", ASF_CONDITIONAL_VISIBILITY, 1, 1},
      {"conditional without an owner", ASF_CONDITIONAL_VISIBILITY, -1, 1},
      {"owner hides, not conditional", 0, 0, 1},
  };
  for (const Case &c : cases) {
    CTestOwner to;
    to.to_bShow = c.iOwner == 1;
    CSquareRenderable sr(0xFF00FF00, {0, 0, -10});
    sr.as_ulFlags |= c.ulFlags;
    if (c.iOwner >= 0) sr.as_penOwner = &to;
    Enter(sr);
    Draw();
    EXPECT_EQ(sr.tr_ctPrepared, c.ctPrepared) << c.strName;
  }
}

TEST_F(FrameDriverTest, ARenderableOutlivesTheWorldItWasIn) {
  CSquareRenderable sr(0xFF00FF00, {0, 0, -10});
  Enter(sr);
  // Activating again re-enters the domain once.
  sr.Activate(nullptr, nullptr);
  EXPECT_EQ(renGetCurrentDomain()->rd_creRenderables.Count(), 1);
  EXPECT_EQ(renGetCurrentDomain()->rd_creRootRenderables.Count(), 1);
  // The world and its domain go first; the renderable is in no domain after that.
  wldSetCurrentWorld(nullptr);
  fd_pwo = nullptr;
  EXPECT_EQ(sr.re_prdDomain, nullptr);
  EXPECT_EQ(sr.as_ulFlags & ASF_ADDEDTODOMAIN, 0u);
}

TEST_F(FrameDriverTest, ANestedViewIsVeiledByTheHazeOfTheViewAroundIt) {
  for (const BOOL bHaze : {FALSE, TRUE}) {
    CBackgroundRenderable br;
    CHazeRenderable hr;
    Enter(br);
    if (bHaze) Enter(hr);
    gfuClearDrawPort(PAPER);
    Draw();
    if (bHaze) {
      // The outer fog colour 0x80FF0000 filled over the cleared black at alpha 128/256: red 255 · 128 >> 8,
      // alpha 128 · 128 >> 8.
      EXPECT_EQ(Centre(), 0x407F0000u);
    } else {
      // Without haze around it the nested view is not filled.
      EXPECT_EQ(Centre(), 0u);
    }
  }
}

TEST_F(FrameDriverTest, ViewsNestOnlyAsDeepAsTheBoundAllows) {
  CMirrorRenderable mr;
  Enter(mr);
  Draw();
  // The outermost view and the nested views collect as deep as the bound; the next one collects nothing.
  EXPECT_EQ(mr.mr_iDeepest, REN_MAX_VIEW_NESTING);
  EXPECT_EQ(renCurrentView, nullptr);
}

TEST_F(FrameDriverTest, ARenderableLeavesTheDomainWhenDestroyed) {
  CRenderingDomain *prd = renGetCurrentDomain();
  ASSERT_NE(prd, nullptr);
  {
    CSquareRenderable sr(0xFF00FF00, {0, 0, -10});
    Enter(sr);
    EXPECT_EQ(prd->rd_creRootRenderables.Count(), 1);
    // Entering twice lists it once.
    sr.Initialize();
    EXPECT_EQ(prd->rd_creRenderables.Count(), 1);
  }
  EXPECT_EQ(prd->rd_creRenderables.Count(), 0);
  EXPECT_EQ(prd->rd_creRootRenderables.Count(), 0);
  CSquareRenderable srHigh(0xFF00FF00, {0, 0, -10});
  srHigh.as_ulFlags |= ASF_HIGHPRIORITY;
  Enter(srHigh);
  EXPECT_EQ(prd->rd_creHiPriRenderables.Count(), 1);
  EXPECT_EQ(prd->rd_creRootRenderables.Count(), 0);
}

} // namespace
