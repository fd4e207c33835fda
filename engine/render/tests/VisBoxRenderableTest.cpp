// Visibility boxes over frames, with the occlusion answers scripted on the recording table: hidden until a
// query shows enough pixels or the viewer enters, hidden again after a frame in which none of the collected
// members was drawn, culled boxes that visit no member, nested boxes, the switches that turn the test off,
// the box's own drawing and ray test.

#include "engine/render/VisBoxRenderable.h"

#include <string>

#include "engine/gfx/SimpleShaders.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderingDomain.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

void PlaceAt(CRenderable &re, const Vector3f &v) {
  re.as_qvRelPlacement = {Quaternion4f::Identity(), v};
  re.as_qvAbsPlacement = re.as_qvRelPlacement;
}

class CVisBox : public CVisBoxRenderable {
public:
  CVisBox(FLOAT fSize, const Vector3f &v) {
    re_vSize = {fSize, fSize, fSize};
    PlaceAt(*this, v);
  }
};

// What one frame left behind.
struct CFrame {
  INDEX ctGroupCommands = 0;
  ULONG ulKey = 0;   // of the first group command, after execution
  FLOAT fDepth = 0;  // of the first group command
  ULONG ulQuery = 0; // its occlusion identity
  ULONG ulInnerKey = 0;
  FLOAT fInnerDepth = 0; // of the second group command
  INDEX ctQueries = 0;   // occlusion queries begun
  BOOL bBoxQueued = FALSE;
};

class VisBoxRenderableTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    gfx_ulAPIFlags = GFX_OCCLUSION_QUERIES;
    gfxInitOcclusionQueries();
    vb_rsSaved = ren_rs;
    vb_bSavedGroups = ren_bVisibilityGroups;
    vb_pwo = memNew<CWorld>();
    wldSetCurrentWorld(vb_pwo);
  }
  void TearDown() override {
    wldSetCurrentWorld(nullptr);
    vb_pwo = nullptr;
    ren_rs = vb_rsSaved;
    ren_bVisibilityGroups = vb_bSavedGroups;
    renGetCallOuts().rco_pfRayQueryState = nullptr;
    CRenderRecorderFixture::TearDown();
  }

  // Collects and executes one view of the world from the origin looking down -Z (near 1).
  CFrame Frame() {
    CGfxRecorder::gr_aCalls.clear();
    CViewRenCmd *pvw = BeginView();
    pvw->Collect();
    renCurrentView = nullptr;
    pvw->Execute();
    CFrame f;
    for (CRenCmd *pcmd : *pvw->vw_pacmdCommands) {
      if ((pcmd->rc_ulKey & RCK_CLASS_MASK) == RCK_TRANSLUCENT) f.bBoxQueued = TRUE;
      auto *pvgc = dynamic_cast<CVisGroupRenCmd *>(pcmd);
      if (pvgc == nullptr) continue;
      if (f.ctGroupCommands == 0) {
        f.ulKey = pvgc->rc_ulKey;
        f.fDepth = pvgc->rc_fDepth;
        f.ulQuery = pvgc->GetQueryID();
      } else {
        f.ulInnerKey = pvgc->rc_ulKey;
        f.fInnerDepth = pvgc->rc_fDepth;
      }
      f.ctGroupCommands++;
    }
    f.ctQueries = CGfxRecorder::Count("BeginOcclusionQuery");
    EndView(pvw, FALSE);
    // The frame's upkeep, as the swap runs it.
    gfxUpdateOcclusionQueries();
    return f;
  }
  static ULONG Class(ULONG ulKey) { return ulKey & RCK_CLASS_MASK; }

  CRenderingSettings vb_rsSaved;
  BOOL vb_bSavedGroups = TRUE;
  Ptr<CWorld> vb_pwo;
};

TEST_F(VisBoxRenderableTest, AHiddenBoxShowsItsMembersAgainFromThePassThreshold) {
  CVisBox box(4.0f, {0, 0, -10});
  CTestRenderable member;
  PlaceAt(member, {0, 0, -10});
  box.Initialize();
  member.Initialize();
  ASSERT_EQ(member.re_preVisGroup, &box);

  // No answer yet: visible, the member is prepared and drawn.
  CFrame f = Frame();
  EXPECT_EQ(Class(f.ulKey), RCK_GROUP_VISIBLE);
  EXPECT_EQ(f.ulKey & (RCF_MEMBER_COLLECTED | RCF_MEMBER_DRAWN), RCF_MEMBER_COLLECTED | RCF_MEMBER_DRAWN);
  EXPECT_EQ(member.tr_ctPrepared, 1);
  EXPECT_EQ(member.tr_ctRendered, 1);
  EXPECT_EQ(f.ctQueries, 0);

  // Told that nothing of it shows: hidden, the member is not visited, the box's faces are asked about.
  gfxAddOcclusionResult(f.ulQuery, FALSE, 0.0f, 0);
  f = Frame();
  EXPECT_EQ(Class(f.ulKey), RCK_GROUP_OCCLUDED);
  EXPECT_EQ(f.fDepth, 0.0f);
  EXPECT_EQ(member.tr_ctPrepared, 1);
  EXPECT_EQ(f.ctQueries, 1);

  // The faces showed 7 pixels, below the threshold of 8: still hidden, asked again.
  ren_ctOcclusionPassThreshold = 8;
  CGfxRecorder::gr_gaAnswers.ga_ulQueryPixels = 7;
  f = Frame();
  EXPECT_EQ(Class(f.ulKey), RCK_GROUP_OCCLUDED);
  EXPECT_EQ(member.tr_ctPrepared, 1);
  EXPECT_EQ(f.ctQueries, 1);

  // Now 8 pixels: they pass.
  CGfxRecorder::gr_gaAnswers.ga_ulQueryPixels = 8;
  f = Frame();
  EXPECT_EQ(Class(f.ulKey), RCK_GROUP_VISIBLE);
  EXPECT_EQ(member.tr_ctPrepared, 2);
}

TEST_F(VisBoxRenderableTest, NearTheBoxNoQueryIsMadeAndTheNextFrameShowsIt) {
  // Near distance 1, grown by 0.1 more: the viewer is inside the grown box while the nearest face is within
  // 1.1 of it.
  struct Case {
    const char *strName;
    FLOAT fZ; // centre of a box of size 4
    INDEX ctQueries;
  };
  const Case cases[] = {
      {"viewer inside", 0.0f, 0},
      {"face at 1.0", -3.0f, 0},
      {"face at 1.05", -3.05f, 0},
      {"face at 2.2", -4.2f, 1},
  };
  for (const Case &c : cases) {
    CVisBox box(4.0f, {0, 0, c.fZ});
    CTestRenderable member;
    PlaceAt(member, {0, 0, c.fZ});
    box.Initialize();
    member.Initialize();
    CFrame f = Frame();
    gfxAddOcclusionResult(f.ulQuery, FALSE, 0.0f, 0);
    CGfxRecorder::gr_gaAnswers.ga_ulQueryPixels = 0;
    f = Frame();
    EXPECT_EQ(Class(f.ulKey), RCK_GROUP_OCCLUDED) << c.strName;
    EXPECT_EQ(f.ctQueries, c.ctQueries) << c.strName;
    f = Frame();
    EXPECT_EQ(Class(f.ulKey), c.ctQueries == 0 ? RCK_GROUP_VISIBLE : RCK_GROUP_OCCLUDED) << c.strName;
    gfxReleaseOcclusionQueries();
    gfxInitOcclusionQueries();
  }
}

TEST_F(VisBoxRenderableTest, AVisibleBoxWhoseMembersWereAllHiddenIsHiddenNextFrame) {
  // A translucent member under ren_bOpaqueOnly is collected but never drawn.
  for (const BOOL bDrawn : {TRUE, FALSE}) {
    CVisBox box(4.0f, {0, 0, -10});
    CTestRenderable member;
    member.tr_ulKey = RCK_TRANSLUCENT;
    PlaceAt(member, {0, 0, -10});
    box.Initialize();
    member.Initialize();
    ren_bOpaqueOnly = !bDrawn;
    CFrame f = Frame();
    EXPECT_EQ(Class(f.ulKey), RCK_GROUP_VISIBLE);
    EXPECT_EQ((f.ulKey & RCF_MEMBER_DRAWN) != 0, bDrawn);
    f = Frame();
    EXPECT_EQ(Class(f.ulKey), bDrawn ? RCK_GROUP_VISIBLE : RCK_GROUP_OCCLUDED) << bDrawn;
    ren_bOpaqueOnly = FALSE;
    gfxReleaseOcclusionQueries();
    gfxInitOcclusionQueries();
  }
}

TEST_F(VisBoxRenderableTest, ACulledBoxVisitsNoneOfItsMembers) {
  struct Case {
    const char *strName;
    Vector3f vAt;
    FLOAT fCullDistance;
  };
  const Case cases[] = {
      {"beyond its cull distance", {0, 0, -10}, 5.0f},
      {"behind the viewer", {0, 0, 10}, 3e38f},
  };
  for (const Case &c : cases) {
    CVisBox box(4.0f, c.vAt);
    box.re_fCullDistance = c.fCullDistance;
    CTestRenderable member;
    PlaceAt(member, c.vAt);
    box.Initialize();
    member.Initialize();
    const CFrame f = Frame();
    EXPECT_EQ(f.ctGroupCommands, 0) << c.strName;
    EXPECT_EQ(member.tr_ctPrepared, 0) << c.strName;
  }
}

TEST_F(VisBoxRenderableTest, SwitchesThatLetEveryMemberThrough) {
  struct Case {
    const char *strName;
    BOOL bGroups;
    BOOL bOcclusion;
    ULONG ulAPIFlags;
    INDEX ctGroupCommands;
  };
  const Case cases[] = {
      {"groups off", FALSE, TRUE, GFX_OCCLUSION_QUERIES, 0},
      {"occlusion culling off", TRUE, FALSE, GFX_OCCLUSION_QUERIES, 1},
      {"no query support", TRUE, TRUE, 0, 1},
  };
  for (const Case &c : cases) {
    CVisBox box(4.0f, {0, 0, -10});
    CTestRenderable member;
    PlaceAt(member, {0, 0, -10});
    box.Initialize();
    member.Initialize();
    CFrame f = Frame();
    // Even a box that was found hidden passes its members on.
    gfxAddOcclusionResult(f.ulQuery, FALSE, 0.0f, 0);
    ren_bVisibilityGroups = c.bGroups;
    ren_bOcclusionCulling = c.bOcclusion;
    gfx_ulAPIFlags = c.ulAPIFlags;
    f = Frame();
    EXPECT_EQ(f.ctGroupCommands, c.ctGroupCommands) << c.strName;
    if (c.ctGroupCommands > 0) {
      EXPECT_EQ(Class(f.ulKey), RCK_GROUP_VISIBLE) << c.strName;
    }
    EXPECT_EQ(member.tr_ctPrepared, 2) << c.strName;
    EXPECT_EQ(f.ctQueries, 0) << c.strName;
    ren_bVisibilityGroups = TRUE;
    ren_bOcclusionCulling = TRUE;
    gfx_ulAPIFlags = GFX_OCCLUSION_QUERIES;
    gfxReleaseOcclusionQueries();
    gfxInitOcclusionQueries();
  }
}

TEST_F(VisBoxRenderableTest, InvisibleGroupsAndMembersAreSkipped) {
  CVisBox box(4.0f, {0, 0, -10});
  CTestRenderable member, hidden;
  PlaceAt(member, {0, 0, -10});
  PlaceAt(hidden, {0, 0, -10});
  hidden.as_ulFlags |= ASF_INVISIBLE;
  box.Initialize();
  member.Initialize();
  hidden.Initialize();
  Frame();
  EXPECT_EQ(member.tr_ctPrepared, 1);
  EXPECT_EQ(hidden.tr_ctPrepared, 0);
  box.as_ulFlags |= ASF_INVISIBLE;
  const CFrame f = Frame();
  EXPECT_EQ(f.ctGroupCommands, 0);
  EXPECT_EQ(member.tr_ctPrepared, 1);
}

TEST_F(VisBoxRenderableTest, ANestedBoxSortsAfterItsParentAndMarksItDrawn) {
  CVisBox outer(10.0f, {0, 0, -10}), inner(4.0f, {0, 0, -10});
  CTestRenderable member;
  PlaceAt(member, {0, 0, -10});
  outer.Initialize();
  inner.Initialize();
  member.Initialize();
  ASSERT_EQ(inner.re_preVisGroup, &outer);
  ASSERT_EQ(member.re_preVisGroup, &inner);
  const CFrame f = Frame();
  ASSERT_EQ(f.ctGroupCommands, 2);
  EXPECT_EQ(f.fDepth, 0.0f);
  EXPECT_EQ(f.fInnerDepth, 1.0f);
  EXPECT_EQ(f.ulKey, RCK_GROUP_VISIBLE | RCF_MEMBER_COLLECTED | RCF_MEMBER_DRAWN);
  EXPECT_EQ(Class(f.ulInnerKey), RCK_GROUP_VISIBLE);
}

TEST_F(VisBoxRenderableTest, TheBoxItselfIsShownAndHitOnlyWithTheVisibilityFlag) {
  CVisBox box(2.0f, {0, 0, -10});
  box.Initialize();
  static CRenderRayQuery s_rrq;
  renGetCallOuts().rco_pfRayQueryState = [] { return &s_rrq; };
  for (const BOOL bFlag : {FALSE, TRUE}) {
    ren_rs.rs_ulFlags = bFlag ? RSF_DEFAULT | RSF_VISIBILITY : RSF_DEFAULT;
    EXPECT_EQ(Frame().bBoxQueued, bFlag);
    // A ray from the origin down -Z enters the box at its face z = -9.
    s_rrq = CRenderRayQuery{{0, 0, 0}, {0, 0, -1}, 0.0f, 3e38f};
    EXPECT_EQ(box.TestRay(), bFlag);
    EXPECT_FLOAT_EQ(s_rrq.rrq_fBestDistance, bFlag ? 9.0f : 3e38f);
    // A nearer hit already found wins.
    s_rrq.rrq_fBestDistance = 5.0f;
    EXPECT_FALSE(box.TestRay());
  }
}

TEST_F(VisBoxRenderableTest, OccludeesShowWhatTheBoxDecided) {
  struct Case {
    const char *strName;
    BOOL bHidden;     // scripted hidden before the frame
    BOOL bOcclusionTest;
    COLOR colExpected;
  };
  const Case cases[] = {
      {"judged hidden", TRUE, TRUE, REN_VISBOX_HIDDEN},
      {"visible, a member drawn", FALSE, TRUE, REN_VISBOX_TESTED},
      {"visible, not testing", FALSE, FALSE, REN_VISBOX_UNTESTED},
  };
  // What the simple shader holds for a colour, as the recorded draw reports it.
  auto held = [](COLOR col) {
    gfuSetSimpleShaderColor(col);
    return SQUAD(gfx_grsRenderState.grs_colColor);
  };
  for (const Case &c : cases) {
    CVisBox box(4.0f, {0, 0, -10});
    box.re_bOcclusionTest = c.bOcclusionTest;
    CTestRenderable member;
    PlaceAt(member, {0, 0, -10});
    box.Initialize();
    member.Initialize();
    CFrame f = Frame();
    if (c.bHidden) gfxAddOcclusionResult(f.ulQuery, FALSE, 0.0f, 0);
    ren_bShowOccludees = TRUE;
    f = Frame();
    ren_bShowOccludees = FALSE;
    SQUAD sqLast = -1;
    for (const CGfxCall &gc : CGfxRecorder::gr_aCalls) {
      if (gc.gc_strName == "Draw" && gc.gc_asqArgs[0] == GFX_LINES) sqLast = gc.gc_asqArgs[2];
    }
    EXPECT_EQ(sqLast, held(c.colExpected)) << c.strName;
    gfxReleaseOcclusionQueries();
    gfxInitOcclusionQueries();
  }
}

} // namespace
