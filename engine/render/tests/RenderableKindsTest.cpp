// The primitive, editor primitive, pie slice, haze, background viewer and joint renderables: their defaults
// and files, the commands and views they queue, what they draw in, their answers to ray queries and the haze
// layers they give a view.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderableKinds.h"
#include "engine/render/Shader.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

CRenderRayQuery g_rq;
CRenderRayQuery *KindsQuery() { return &g_rq; }

// A ray from the origin down -Z, with nothing hit yet.
void ResetRay() {
  g_rq = {};
  g_rq.rrq_vOrigin = {0, 0, 0};
  g_rq.rrq_vDirection = {0, 0, -1};
}

class RenderableKindsTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    rk_rsSaved = ren_rs;
    rk_pwo = memNew<CWorld>();
    wldSetCurrentWorld(rk_pwo);
    renGetCallOuts().rco_pfRayQueryState = &KindsQuery;
    ResetRay();
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxEnableBlend = [] { CGfxRecorder::Record("EnableBlend"); };
    t.gfxDisableBlend = [] { CGfxRecorder::Record("DisableBlend"); };
    t.gfxEnableDepthWrite = [] { CGfxRecorder::Record("EnableDepthWrite"); };
    t.gfxDisableDepthWrite = [] { CGfxRecorder::Record("DisableDepthWrite"); };
    t.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX) {
      CGfxRecorder::Record("Draw", nullptr, {e, ct, SQUAD(gfx_grsRenderState.grs_colColor)});
    };
  }
  // The alpha byte of every draw's colour, all of them the same; -1 without draws.
  static SQUAD DrawnAlpha() {
    SQUAD sqAlpha = -1;
    for (const CGfxCall &gc : CGfxRecorder::gr_aCalls) {
      if (gc.gc_strName != "Draw") continue;
      const SQUAD sq = (gc.gc_asqArgs[2] >> 24) & 0xFF;
      if (sqAlpha != -1 && sq != sqAlpha) return -2;
      sqAlpha = sq;
    }
    return sqAlpha;
  }
  void TearDown() override {
    renGetCallOuts().rco_pfRayQueryState = nullptr;
    wldSetCurrentWorld(nullptr);
    rk_pwo = nullptr;
    ren_rs = rk_rsSaved;
    CRenderRecorderFixture::TearDown();
  }
  static void SetEditorModels(BOOL bOn) {
    if (bOn) {
      ren_rs.rs_ulFlags |= RSF_EDITORMODELS;
    } else {
      ren_rs.rs_ulFlags &= ~ULONG(RSF_EDITORMODELS);
    }
  }
  static void PlaceAt(CRenderable &re, const Vector3f &v) {
    re.as_qvRelPlacement = {Quaternion4f::Identity(), v};
    re.as_qvAbsPlacement = re.as_qvRelPlacement;
  }
  // What one Prepare in a view from the origin looking down -Z queued: the only command, or null.
  struct CQueued {
    BOOL q_bAny = FALSE;
    ULONG q_ulKey = 0;
    FLOAT q_fDepth = 0.0f;
    INDEX q_ctCommands = 0;
  };
  static CQueued PrepareOnce(CRenderable &re, BOOL bExecute = FALSE) {
    CGfxRecorder::gr_aCalls.clear();
    CViewRenCmd *pvw = BeginView();
    re.Prepare();
    CQueued q;
    q.q_ctCommands = pvw->vw_pacmdCommands->ssa_ctUsed;
    if (q.q_ctCommands > 0) {
      q.q_bAny = TRUE;
      q.q_ulKey = (*pvw->vw_pacmdCommands)[0]->rc_ulKey;
      q.q_fDepth = (*pvw->vw_pacmdCommands)[0]->rc_fDepth;
    }
    EndView(pvw, bExecute);
    return q;
  }

  CRenderingSettings rk_rsSaved;
  Ptr<CWorld> rk_pwo;
};

// Written and read back through the metadata; the copy read is deleted by its owner.
template <class T> struct CKindsReadBack {
  CMetaPointer rb_mp;
  T *rb_p = nullptr;
  ~CKindsReadBack() {
    if (rb_mp.mp_pObject != nullptr) mdtDeleteValue(rb_mp.mp_pdtDataType, rb_mp.mp_pObject);
  }
};
template <class T> void KindsRoundTrip(T &obj, BOOL bText, CKindsReadBack<T> &rb) {
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, obj.mdGetDataType(), &obj);
  md_bSaveAsText = FALSE;
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  rb.rb_mp = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mdtIsDerivedFrom(rb.rb_mp.mp_pdtDataType, T::mdGetStaticType())) rb.rb_p = static_cast<T *>(rb.rb_mp.mp_pObject);
}

TEST_F(RenderableKindsTest, NewKindsHaveTheirDefaultsAndBoxes) {
  CPrimitiveRenderable pr;
  EXPECT_EQ(pr.re_pdPrimitive.pd_prtType, PRT_SPHERE);
  EXPECT_EQ(pr.re_colColor, 0xFFC87878u);
  EXPECT_FALSE(pr.re_bDoubleSided);
  Box3f box;
  pr.re_pdPrimitive = {PRT_BOX, 2.0f, 4.0f, 6.0f};
  EXPECT_EQ(pr.GetBoundingBox(box), (Box3f{-1, -2, -3, 1, 2, 3}));

  CPieSliceRenderable ps;
  EXPECT_EQ(ps.re_colColor, 0x190000FFu);
  EXPECT_EQ(ps.CPrimitiveRenderable::re_colColor, 0xFFC87878u);
  EXPECT_EQ(ps.re_fEndAngle, 360.0f);
  ps.re_fRMax = 3.0f;
  ps.re_fHeight = 2.0f;
  EXPECT_EQ(ps.GetBoundingBox(box), (Box3f{-3, 0, -3, 3, 2, 3}));

  CHazeEffectRenderable hz;
  EXPECT_EQ(hz.as_ulFlags & ASF_HIGHPRIORITY, ULONG(ASF_HIGHPRIORITY));
  EXPECT_EQ(hz.GetBoundingBox(box), (Box3f{3e38f, 3e38f, 3e38f, -3e38f, -3e38f, -3e38f}));
  EXPECT_EQ(hz.re_fFadeDistance, 0.1f);
  EXPECT_EQ(hz.re_colHaze, 0x00FFFFFFu);
  EXPECT_EQ(hz.re_fFar, 100.0f);
  EXPECT_FALSE(hz.TestRay());
}

TEST_F(RenderableKindsTest, ThePieSliceKeepsItsOwnColourApartThroughItsFile) {
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CPieSliceRenderable ps;
    ps.CPrimitiveRenderable::re_colColor = 0xFF112233;
    ps.re_colColor = 0x80445566;
    ps.re_fRMin = 0.5f;
    ps.re_fStartAngle = 45.0f;
    CKindsReadBack<CPieSliceRenderable> rb;
    KindsRoundTrip(ps, bText, rb);
    ASSERT_NE(rb.rb_p, nullptr);
    EXPECT_EQ(rb.rb_p->re_colColor, 0x80445566u);
    EXPECT_EQ(rb.rb_p->CPrimitiveRenderable::re_colColor, 0xFF112233u);
    EXPECT_EQ(rb.rb_p->re_fRMin, 0.5f);
    EXPECT_EQ(rb.rb_p->re_fStartAngle, 45.0f);

    CHazeEffectRenderable hz;
    hz.re_boxInfluence = {-1, -2, -3, 4, 5, 6};
    hz.re_fFarClip = 250.0f;
    CKindsReadBack<CHazeEffectRenderable> rbHaze;
    KindsRoundTrip(hz, bText, rbHaze);
    ASSERT_NE(rbHaze.rb_p, nullptr);
    EXPECT_EQ(rbHaze.rb_p->re_boxInfluence, (Box3f{-1, -2, -3, 4, 5, 6}));
    EXPECT_EQ(rbHaze.rb_p->re_fFarClip, 250.0f);
    EXPECT_EQ(rbHaze.rb_p->as_ulFlags & ASF_HIGHPRIORITY, ULONG(ASF_HIGHPRIORITY));
  }
}

// A unit sphere 10 ahead: its near face is 9.5 away; the key and depth sign follow the colour's alpha.
TEST_F(RenderableKindsTest, APrimitiveIsQueuedOpaqueOrTranslucentByItsAlpha) {
  struct CCase {
    COLOR col;
    ULONG ulKey;
    FLOAT fDepthSign;
  };
  const CCase acs[] = {
      {0xFFC87878, RCK_OPAQUE, 1.0f},
      {0xFE000000, RCK_TRANSLUCENT, -1.0f},
      {0x00FFFFFF, RCK_TRANSLUCENT, -1.0f},
  };
  for (const CCase &cs : acs) {
    SCOPED_TRACE(cs.col);
    CPrimitiveRenderable pr;
    PlaceAt(pr, {0, 0, -10});
    pr.re_colColor = cs.col;
    const CQueued q = PrepareOnce(pr);
    ASSERT_TRUE(q.q_bAny);
    EXPECT_EQ(q.q_ulKey & RCK_CLASS_MASK, cs.ulKey);
    EXPECT_GT(q.q_fDepth * cs.fDepthSign, 0.0f);
  }
}

TEST_F(RenderableKindsTest, APrimitiveDrawsInOpaqueOrBlendedStateInItsColour) {
  for (COLOR col : {COLOR(0xFF00FF00), COLOR(0x8000FF00)}) {
    SCOPED_TRACE(col);
    CPrimitiveRenderable pr;
    PlaceAt(pr, {0, 0, -10});
    pr.re_colColor = col;
    PrepareOnce(pr, TRUE);
    const BOOL bOpaque = col == 0xFF00FF00;
    EXPECT_EQ(Sequence({"EnableBlend", "DisableBlend", "EnableDepthWrite", "DisableDepthWrite"}),
              bOpaque ? "EnableDepthWrite,DisableBlend" : "DisableDepthWrite,EnableBlend");
    // The shape's vertices carry the colour; the shapes' own tests check them.
    EXPECT_GE(CGfxRecorder::Count("Draw"), 1);
  }
}

// The sphere 10 ahead is hit at 9.5; a hit replaces the best only when beyond the minimum and nearer.
TEST_F(RenderableKindsTest, APrimitiveRayHitFollowsTheRayRuleAndAlphaZeroIsNeverHit) {
  CPrimitiveRenderable pr;
  PlaceAt(pr, {0, 0, -10});
  EXPECT_TRUE(pr.TestRay());
  EXPECT_NEAR(g_rq.rrq_fBestDistance, 9.5f, 1e-4f);
  EXPECT_FALSE(pr.TestRay()); // not nearer than itself

  ResetRay();
  g_rq.rrq_fMinDistance = 9.6f;
  EXPECT_FALSE(pr.TestRay());

  ResetRay();
  pr.re_colColor = 0x00FFFFFF;
  EXPECT_FALSE(pr.TestRay());
  EXPECT_EQ(g_rq.rrq_fBestDistance, 3e38f);

  ResetRay();
  pr.re_colColor = 0x01FFFFFF; // barely visible still counts
  EXPECT_TRUE(pr.TestRay());
}

TEST_F(RenderableKindsTest, EditorKindsAreQueuedAndHitOnlyWhileEditorModelsAreShown) {
  for (BOOL bShown : {FALSE, TRUE}) {
    SCOPED_TRACE(bShown ? "shown" : "hidden");
    SetEditorModels(bShown);
    CEditorPrimitiveRenderable ep;
    PlaceAt(ep, {0, 0, -10});
    CPieSliceRenderable ps;
    PlaceAt(ps, {0, 0, -10});
    const CQueued qPrimitive = PrepareOnce(ep);
    const CQueued qSlice = PrepareOnce(ps);
    EXPECT_EQ(qPrimitive.q_bAny, bShown);
    EXPECT_EQ(qSlice.q_bAny, bShown);
    if (bShown) {
      EXPECT_EQ(qPrimitive.q_ulKey & RCK_CLASS_MASK, RCK_OPAQUE);
      // The slice sorts by its own, translucent colour, not by the primitive's opaque one.
      EXPECT_EQ(qSlice.q_ulKey & RCK_CLASS_MASK, RCK_TRANSLUCENT);
      EXPECT_LT(qSlice.q_fDepth, 0.0f);
    }
    ResetRay();
    EXPECT_EQ(ep.TestRay(), bShown);
    ResetRay();
    // The slice answers rays with the inherited unit sphere, as any editor primitive.
    EXPECT_EQ(ps.TestRay(), bShown);
    if (bShown) {
      EXPECT_NEAR(g_rq.rrq_fBestDistance, 9.5f, 1e-4f);
    }
  }
}

TEST_F(RenderableKindsTest, APieSliceDrawsBlendedInItsOwnColour) {
  SetEditorModels(TRUE);
  CPieSliceRenderable ps;
  PlaceAt(ps, {0, 0, -10});
  ps.re_fRMin = 0.5f;
  ps.re_fEndAngle = 90.0f;
  PrepareOnce(ps, TRUE);
  EXPECT_EQ(Sequence({"EnableBlend", "DisableBlend"}), "EnableBlend");
  EXPECT_EQ(DrawnAlpha(), 0x19);
}

// A box from -10 to 10 with a fade distance of 1: full strength within 9 of the centre on every axis,
// falling over the last unit; an axis only 1 long collapses to its middle.
TEST_F(RenderableKindsTest, HazeStrengthFallsOverTheFadeDistanceTowardsFacesEdgesAndCorners) {
  struct CCase {
    Box3f box;
    Vector3f vViewer;
    FLOAT fStrength;
  };
  const Box3f boxBig = {-10, -10, -10, 10, 10, 10};
  const CCase acs[] = {
      {boxBig, {0, 0, 0}, 1.0f},
      {boxBig, {9, -9, 9}, 1.0f},       // the shrunken box's corner
      {boxBig, {9.5f, 0, 0}, 0.5f},      // half way through the band at a face
      {boxBig, {0, -9.75f, 0}, 0.25f},
      {boxBig, {9.5f, 9.5f, 0}, 1.0f - std::sqrt(0.5f)}, // near an edge: 0.7071 from the shrunken box
      {boxBig, {9.9f, 9.9f, 9.9f}, 0.0f}, // near a corner: 1.559 from it
      {boxBig, {10, 0, 0}, 0.0f},
      {{-0.5f, -10, -10, 0.5f, 10, 10}, {0.25f, 0, 0}, 0.75f}, // thin X axis: only its middle is full
      {{NAN, -10, -10, 10, 10, 10}, {0, 0, 0}, 0.0f},
  };
  for (const CCase &cs : acs) {
    SCOPED_TRACE(testing::Message() << cs.vViewer.x << "," << cs.vViewer.y << "," << cs.vViewer.z);
    EXPECT_NEAR(renHazeStrength(cs.box, 1.0f, cs.vViewer), cs.fStrength, 1e-5f);
  }
}

// The viewer at the origin; the haze placed so that the viewer is 9.5 along its X axis.
TEST_F(RenderableKindsTest, HazeAppendsItsRecordToTheViewWithClampedValues) {
  ren_rs.rs_ulFlags |= RSF_HAZE;
  CHazeEffectRenderable hz;
  PlaceAt(hz, {-9.5f, 0, 0});
  hz.re_boxInfluence = {-10, -10, -10, 10, 10, 10};
  hz.re_fFadeDistance = 1.0f;
  hz.re_colHaze = 0x80102030;
  hz.re_fNear = 20.0f;
  hz.re_fFar = 5.0f;
  hz.re_fFarClip = 300.0f;

  CViewRenCmd *pvw = BeginView();
  hz.Prepare();
  ASSERT_EQ(pvw->vw_pacmdCommands->ssa_ctUsed, 1);
  EXPECT_EQ((*pvw->vw_pacmdCommands)[0]->rc_ulKey & RCK_CLASS_MASK, RCK_EFFECT);
  ASSERT_EQ(pvw->vw_ahlHazeLayers.ssa_ctUsed, 1);
  const CHazeLayer hl = pvw->vw_ahlHazeLayers[0];
  EndView(pvw, FALSE);
  EXPECT_EQ(hl.hl_iRed, 0x10);
  EXPECT_EQ(hl.hl_iGreen, 0x20);
  EXPECT_EQ(hl.hl_iBlue, 0x30);
  EXPECT_EQ(hl.hl_iAlpha, 0x80);
  EXPECT_EQ(hl.hl_fNear, 20.0f);
  EXPECT_EQ(hl.hl_fFar, 20.0f); // raised to the near distance
  EXPECT_EQ(hz.re_fFar, 20.0f); // and stored
  EXPECT_EQ(hl.hl_fFarClip, 300.0f);
  EXPECT_NEAR(hl.hl_fStrength, 0.5f, 1e-5f);
  EXPECT_NEAR(hl.hl_fSize, std::sqrt(1200.0f), 1e-3f); // the diagonal of a 20-unit cube
}

TEST_F(RenderableKindsTest, HazeGivesNothingOutsideItsBoxOrWhileHazeIsOffAndMendsItsDistances) {
  struct CCase {
    const char *strName;
    BOOL bHaze;
    Vector3f vPlace;
    INDEX ctCommands;
  };
  const CCase acs[] = {
      {"off", FALSE, {0, 0, 0}, 0},
      {"outside", TRUE, {-12, 0, 0}, 0},
      {"at the face", TRUE, {-10, 0, 0}, 1}, // queued, but of strength 0
  };
  for (const CCase &cs : acs) {
    SCOPED_TRACE(cs.strName);
    if (cs.bHaze) {
      ren_rs.rs_ulFlags |= RSF_HAZE;
    } else {
      ren_rs.rs_ulFlags &= ~ULONG(RSF_HAZE);
    }
    CHazeEffectRenderable hz;
    PlaceAt(hz, cs.vPlace);
    hz.re_boxInfluence = {-10, -10, -10, 10, 10, 10};
    hz.re_fFadeDistance = 0.0f;
    hz.re_fFar = NAN;
    CViewRenCmd *pvw = BeginView();
    hz.Prepare();
    EXPECT_EQ(pvw->vw_pacmdCommands->ssa_ctUsed, cs.ctCommands);
    EXPECT_EQ(pvw->vw_ahlHazeLayers.ssa_ctUsed, 0);
    EndView(pvw, FALSE);
    if (cs.ctCommands > 0) {
      EXPECT_EQ(hz.re_fFadeDistance, 0.001f);
      EXPECT_EQ(hz.re_fFar, 0.01f);
    }
  }
}

// Files name the kinds: each is made by its class name, and the background keeps its distance.
TEST_F(RenderableKindsTest, TheFurtherKindsAreMadeByNameAndTheBackgroundKeepsItsDistance) {
  for (const char *strClass : {"CSimpleBackgroundViewerRenderable", "CSimpleBackgroundViewer", "CJointRenderable",
                               "CModelRenderable", "CEditorModelRenderable", "CModelRenderableEnvelopeProvider"}) {
    SCOPED_TRACE(strClass);
    const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
    ASSERT_TRUE(mp.IsValid());
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CSimpleBackgroundViewerRenderable bv;
    bv.bv_fDistance = 750.0f;
    CKindsReadBack<CSimpleBackgroundViewerRenderable> rb;
    KindsRoundTrip(bv, bText, rb);
    ASSERT_NE(rb.rb_p, nullptr);
    EXPECT_EQ(rb.rb_p->bv_fDistance, 750.0f);
    EXPECT_FALSE(rb.rb_p->bv_bBusy);
  }
}

// The viewer at the origin looking down -Z; the background stands at (5, 0, 0) with a distance of 500.
TEST_F(RenderableKindsTest, ABackgroundCollectsItsViewBehindTheParentsOnce) {
  ren_rs.rs_ulFlags |= RSF_BACKGROUND;
  CSimpleBackgroundViewerRenderable bv;
  EXPECT_EQ(bv.bv_fDistance, 0.0f);
  Box3f box;
  EXPECT_EQ(bv.GetBoundingBox(box), (Box3f{-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f}));
  EXPECT_FALSE(bv.TestRay());
  bv.bv_fDistance = 500.0f;
  PlaceAt(bv, {5, 0, 0});
  bv.Initialize(); // in the world's domain: its own view would find it again
  CTestRenderable tr;
  tr.PlaceAt({5, 0, -100});
  tr.Initialize();

  CViewRenCmd *pvw = BeginView();
  bv.Prepare();
  EXPECT_FALSE(bv.bv_bBusy);
  EXPECT_EQ(pvw->vw_fDepthMin, 0.0f);
  EXPECT_EQ(pvw->vw_fDepthMax, 0.9f);
  EXPECT_EQ(pvw->vw_ulClearBuffers, ULONG(GFX_ALL_BUFFERS & ~GFX_COLOR_BUFFER));
  ASSERT_EQ(pvw->vw_pacmdCommands->ssa_ctUsed, 1);
  auto *pvwSub = dynamic_cast<CViewRenCmd *>((*pvw->vw_pacmdCommands)[0]);
  ASSERT_NE(pvwSub, nullptr);
  EXPECT_EQ(pvwSub->rc_ulKey, RCK_VIEW);
  EXPECT_EQ(pvwSub->rc_pvwView, pvw);
  EXPECT_EQ(pvwSub->vw_fDepthMin, 0.9f);
  EXPECT_EQ(pvwSub->vw_fDepthMax, 1.0f);
  EXPECT_EQ(pvwSub->vw_ulClearBuffers, 0u);
  EXPECT_NEAR(mthGetNearDistance(pvwSub->vw_mProjection), 0.01f, 1e-5f);
  // Read back through a projection whose planes lie 1e5 apart: only to a few parts in a thousand.
  EXPECT_NEAR(mthGetFarDistance(pvwSub->vw_mProjection), 1000.0f, 3.0f);
  EXPECT_EQ(pvwSub->vw_mView, Matrix34f::FromRotation(Matrix33f::Identity(), {-5, 0, 0}));
  // The test renderable once, and no second background view inside the first.
  ASSERT_EQ(pvwSub->vw_pacmdCommands->ssa_ctUsed, 1);
  EXPECT_EQ(dynamic_cast<CViewRenCmd *>((*pvwSub->vw_pacmdCommands)[0]), nullptr);
  EXPECT_EQ(tr.tr_ctPrepared, 1);
  EndView(pvw, FALSE);
}

// The camera of the background turns with the viewer's and with the background's own rotation.
TEST_F(RenderableKindsTest, ABackgroundsCameraCombinesTheViewersAndItsOwnRotation) {
  ren_rs.rs_ulFlags |= RSF_BACKGROUND;
  CSimpleBackgroundViewerRenderable bv;
  bv.bv_fDistance = 100.0f;
  // The viewer turned a quarter about Y: the view maps world -X to view -Z.
  const Matrix33f mTurn = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  PlaceAt(bv, {0, 7, 0});
  CViewRenCmd *pvw = BeginView(Matrix34f::FromRotation(mTurn, {0, 0, 0}));
  bv.Prepare();
  ASSERT_EQ(pvw->vw_pacmdCommands->ssa_ctUsed, 1);
  auto *pvwSub = static_cast<CViewRenCmd *>((*pvw->vw_pacmdCommands)[0]);
  // The camera: the viewer's rotation at the background's place; the view is its inverse.
  EXPECT_EQ(pvwSub->vw_mView, Matrix34f::FromRotation(mTurn, {0, -7, 0}));
  EndView(pvw, FALSE);
}

// Each of two backgrounds gets its view in the main one, and neither collects the other inside its view:
// otherwise the views would multiply with every further background.
TEST_F(RenderableKindsTest, BackgroundsDoNotNestInEachOthersViews) {
  ren_rs.rs_ulFlags |= RSF_BACKGROUND;
  CSimpleBackgroundViewerRenderable bvA, bvB;
  for (CSimpleBackgroundViewerRenderable *pbv : {&bvA, &bvB}) {
    pbv->bv_fDistance = 100.0f;
    pbv->Initialize();
  }
  CViewRenCmd *pvw = BeginView();
  pvw->Collect();
  ASSERT_EQ(pvw->vw_pacmdCommands->ssa_ctUsed, 2);
  for (CRenCmd *pcmd : *pvw->vw_pacmdCommands) {
    auto *pvwSub = dynamic_cast<CViewRenCmd *>(pcmd);
    ASSERT_NE(pvwSub, nullptr);
    EXPECT_EQ(pvwSub->vw_pacmdCommands->ssa_ctUsed, 0);
  }
  EndView(pvw, FALSE);
}

TEST_F(RenderableKindsTest, ABackgroundCollectsNothingWhenOffBusyInAModeOrWithoutDepth) {
  struct CCase {
    const char *strName;
    BOOL bFlag;
    INDEX iMode;
    BOOL bBusy;
    FLOAT fDistance;
  };
  const CCase acs[] = {
      {"backgrounds off", FALSE, -1, FALSE, 500.0f},
      {"a rendering mode", TRUE, 0, FALSE, 500.0f},
      {"busy", TRUE, -1, TRUE, 500.0f},
      {"distance 0: far plane at 0", TRUE, -1, FALSE, 0.0f},
      {"far plane at the near one", TRUE, -1, FALSE, 0.005f},
      {"negative distance", TRUE, -1, FALSE, -10.0f},
      {"distance not a number", TRUE, -1, FALSE, NAN},
      {"infinite distance", TRUE, -1, FALSE, INFINITY},
  };
  const INDEX iSavedMode = sha_iRenderingMode;
  for (const CCase &cs : acs) {
    SCOPED_TRACE(cs.strName);
    if (cs.bFlag) {
      ren_rs.rs_ulFlags |= RSF_BACKGROUND;
    } else {
      ren_rs.rs_ulFlags &= ~ULONG(RSF_BACKGROUND);
    }
    sha_iRenderingMode = cs.iMode;
    CSimpleBackgroundViewerRenderable bv;
    bv.bv_fDistance = cs.fDistance;
    bv.bv_bBusy = cs.bBusy;
    CViewRenCmd *pvw = BeginView();
    bv.Prepare();
    EXPECT_EQ(pvw->vw_pacmdCommands->ssa_ctUsed, 0);
    EXPECT_EQ(pvw->vw_fDepthMax, 1.0f);
    EXPECT_EQ(pvw->vw_ulClearBuffers, ULONG(GFX_ALL_BUFFERS));
    EXPECT_EQ(bv.bv_bBusy, cs.bBusy);
    EndView(pvw, FALSE);
  }
  sha_iRenderingMode = iSavedMode;
}

// A joint template is never looked into here: any address will do, and physics' entries are recorded.
alignas(16) char g_aubJoint[16];
CJointTemplate *FakeJoint() { return reinterpret_cast<CJointTemplate *>(g_aubJoint); }
std::vector<std::string> g_astrJointCalls;
// The colours and the farthest point of the shapes drawn since the last reset.
std::vector<COLOR> g_acolStreamed;
FLOAT g_fFarthest = 0.0f;

TEST_F(RenderableKindsTest, AJointDrawsItsTemplateOrAGreenSphereOnlyForTheEditor) {
  const CRenderCallOuts rcoSaved = renGetCallOuts();
  renGetCallOuts().rco_pfRenderJointTemplate = [](CJointTemplate *pjt, const QuatVect &qv, COLOR col) {
    g_astrJointCalls.push_back(std::string(pjt == FakeJoint() ? "Draw" : "DrawOther") + " " +
                               std::to_string(qv.v.x) + " " + std::to_string(col));
  };
  renGetCallOuts().rco_pfDeleteJointTemplate = [](CJointTemplate *pjt) {
    g_astrJointCalls.push_back(pjt == FakeJoint() ? "Delete" : "DeleteOther");
  };
  g_astrJointCalls.clear();
  gfxFunctionTable.gfxSetStream = [](INDEX iChannel, const void *p, GfxUsageType, SLONG sl, SLONG slStride) {
    if (iChannel == GFU_SSI_COL) {
      for (SLONG i = 0; i < sl / slStride; i++) g_acolStreamed.push_back(static_cast<const COLOR *>(p)[i]);
    } else if (iChannel == GFU_SSI_POS) {
      for (SLONG i = 0; i < sl / slStride; i++) {
        g_fFarthest = std::max(g_fFarthest, mthLength(static_cast<const Vector3f *>(p)[i]));
      }
    }
  };
  {
    CJointRenderable jr;
    EXPECT_EQ(jr.jr_pjtJointToRender, nullptr);
    Box3f box;
    EXPECT_EQ(jr.GetBoundingBox(box), (Box3f{-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f}));
    PlaceAt(jr, {0, 0, -10});

    SetEditorModels(FALSE);
    EXPECT_FALSE(PrepareOnce(jr).q_bAny);
    EXPECT_FALSE(jr.TestRay());

    SetEditorModels(TRUE);
    g_acolStreamed.clear();
    g_fFarthest = 0.0f;
    const CQueued q = PrepareOnce(jr, TRUE);
    ASSERT_TRUE(q.q_bAny);
    EXPECT_EQ(q.q_ulKey, RCK_OPAQUE);
    // Without a template: a small sphere in opaque green.
    EXPECT_EQ(Sequence({"EnableBlend", "DisableBlend", "EnableDepthWrite", "DisableDepthWrite"}),
              "EnableDepthWrite,DisableBlend");
    ASSERT_FALSE(g_acolStreamed.empty());
    // Shaded green: opaque, without red or blue.
    for (COLOR col : g_acolStreamed) {
      EXPECT_EQ(col & 0xFFFF00FFu, 0xFF000000u) << std::hex << col;
      EXPECT_NE(col & 0x0000FF00u, 0u) << std::hex << col;
    }
    EXPECT_NEAR(g_fFarthest, 0.1f, 1e-5f); // a sphere 0.2 across
    EXPECT_TRUE(g_astrJointCalls.empty());
    // Its ray test is a sphere of size 0.2: hit at 9.9.
    EXPECT_TRUE(jr.TestRay());
    EXPECT_NEAR(g_rq.rrq_fBestDistance, 9.9f, 1e-4f);

    jr.jr_pjtJointToRender = FakeJoint();
    PrepareOnce(jr, TRUE);
    EXPECT_EQ(CGfxRecorder::Count("Draw"), 0);
    ASSERT_EQ(g_astrJointCalls.size(), 1u);
    EXPECT_EQ(g_astrJointCalls[0], "Draw 0.000000 " + std::to_string(0x80FFFF00u));
    g_astrJointCalls.clear();
  }
  // The renderable owns its template.
  EXPECT_EQ(g_astrJointCalls, std::vector<std::string>{"Delete"});
  renGetCallOuts() = rcoSaved;
}

} // namespace
