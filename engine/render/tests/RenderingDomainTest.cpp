// The rendering domain on real grids: which visibility group holds a renderable (containment with its
// tolerance, the smallest group, staying while it fits), groups taking in and giving back renderables,
// high-priority renderables, entering and leaving twice, the depth pass, the frustum test and the lifetime
// rules between renderables, groups, domains and worlds.

#include "engine/render/RenderingDomain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/render/RenderSettings.h"
#include "engine/render/VisBoxRenderable.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/world/World.h"

namespace {

QuatVect DomainAt(const Vector3f &v, FLOAT fYawRadians = 0.0f) {
  Quaternion4f q = Quaternion4f::Identity();
  if (fYawRadians != 0.0f) q = {0.0f, std::sin(fYawRadians / 2), 0.0f, std::cos(fYawRadians / 2)};
  return {q, v};
}

void Place(CRenderable &re, const QuatVect &qv) {
  re.as_qvRelPlacement = qv;
  re.as_qvAbsPlacement = qv;
}

// Moves an entered renderable the way the aspect tree does.
void Move(CRenderable &re, const QuatVect &qv) {
  const QuatVect qvOld = re.as_qvAbsPlacement;
  Place(re, qv);
  re.OnPlacementChanged(&qvOld, &re.as_qvAbsPlacement);
}

// A test renderable with a cube of the given half size.
class CCube : public CTestRenderable {
public:
  explicit CCube(FLOAT fHalf = 0.5f, const QuatVect &qv = DomainAt({0, 0, 0})) {
    tr_box = {-fHalf, -fHalf, -fHalf, fHalf, fHalf, fHalf};
    Place(*this, qv);
  }
  // Notes its depth-pass drawing and the current renderable at the time.
  void RenderShadowCaster() override {
    CGfxRecorder::Record("ShadowCaster", this);
    c_bWasCurrent = renGetCurrentRenderable() == this;
  }
  BOOL c_bWasCurrent = FALSE;
};

class CBox : public CVisBoxRenderable {
public:
  explicit CBox(FLOAT fSize, const QuatVect &qv = DomainAt({0, 0, 0})) {
    re_vSize = {fSize, fSize, fSize};
    Place(*this, qv);
  }
};

class RenderingDomainTest : public CRenderRecorderFixture {
protected:
  void SetUp() override {
    CRenderRecorderFixture::SetUp();
    rd_pwo = memNew<CWorld>();
    wldSetCurrentWorld(rd_pwo);
  }
  void TearDown() override {
    wldSetCurrentWorld(nullptr);
    rd_pwo = nullptr;
    CRenderRecorderFixture::TearDown();
  }
  CRenderingDomain &Domain() { return *rd_pwo->wo_prdRendering; }
  BOOL IsRoot(CRenderable &re) { return Domain().rd_creRootRenderables.GetIndex(&re) >= 0; }

  // What the domain promises of every renderable it holds; empty when all holds.
  std::string Inconsistency() {
    CRenderingDomain &rd = Domain();
    for (CRenderable *pre : rd.rd_creRenderables) {
      if (!(pre->as_ulFlags & ASF_ADDEDTODOMAIN)) return "not marked";
      if (pre->as_ulFlags & ASF_HIGHPRIORITY) {
        if (rd.rd_creHiPriRenderables.GetIndex(pre) < 0 || pre->re_iEntry != -1 || IsRoot(*pre)) {
          return "high priority misplaced";
        }
        continue;
      }
      CRenderableGrid *prg = (pre->as_ulFlags & ASF_VISGROUP) ? rd.rd_prgVisGroups : rd.rd_prgRenderables;
      if (pre->re_iEntry < 0 || prg->rg_creRenderables[pre->re_iEntry] != pre) return "not in its grid";
      const auto *pvg = dynamic_cast<CVisGroupRenderable *>(pre->re_preVisGroup);
      const BOOL bMember = pvg != nullptr && pvg->re_creMembers.GetIndex(pre) >= 0;
      if (IsRoot(*pre) == bMember) return "in both or neither of the root list and a group";
      INDEX ctUp = 0;
      for (CRenderable *pvgUp = pre->re_preVisGroup; pvgUp != nullptr; pvgUp = pvgUp->re_preVisGroup) {
        if (pvgUp == pre || ++ctUp > REN_MAX_GROUP_DEPTH) return "groups form a loop";
      }
    }
    return "";
  }

  Ptr<CWorld> rd_pwo;
};

TEST_F(RenderingDomainTest, ARenderableIsInsideAGroupUpToTheTolerance) {
  // The group is the cube from -1 to 1; the tolerance lets a renderable stick out by 0.01.
  struct Case {
    const char *strName;
    FLOAT fHalf;
    QuatVect qv;
    BOOL bInside;
  };
  const FLOAT fQuarter = std::numbers::pi_v<FLOAT> / 4;
  const Case cases[] = {
      {"small, centred", 0.5f, DomainAt({0, 0, 0}), TRUE},
      {"exactly as large", 1.0f, DomainAt({0, 0, 0}), TRUE},
      {"out by 0.009", 1.0f, DomainAt({0.009f, 0, 0}), TRUE},
      {"out by 0.02", 1.0f, DomainAt({0.02f, 0, 0}), FALSE},
      // Turned by 45 degrees a cube of half size h reaches h · √2 along the group's axes.
      {"turned, 0.5 reaches 0.707", 0.5f, DomainAt({0, 0, 0}, fQuarter), TRUE},
      {"turned, 0.8 reaches 1.131", 0.8f, DomainAt({0, 0, 0}, fQuarter), FALSE},
      {"NaN box", NAN, DomainAt({0, 0, 0}), FALSE},
  };
  for (const Case &c : cases) {
    CBox box(2.0f);
    box.Initialize();
    CCube cube(c.fHalf, c.qv);
    cube.Initialize();
    EXPECT_EQ(cube.re_preVisGroup, c.bInside ? &box : nullptr) << c.strName;
    EXPECT_EQ(IsRoot(cube), !c.bInside) << c.strName;
    EXPECT_EQ(Inconsistency(), "") << c.strName;
  }
  EXPECT_EQ(Domain().rd_creRenderables.Count(), 0);
}

TEST_F(RenderingDomainTest, TheGroupWithTheShortestDiagonalWinsAndOfEqualOnesTheFirstFound) {
  CBox big(10.0f), small(4.0f);
  small.Initialize();
  big.Initialize();
  CCube cube;
  cube.Initialize();
  EXPECT_EQ(cube.re_preVisGroup, &small);
  // The small group lies in the big one; the big one is a root.
  EXPECT_EQ(small.re_preVisGroup, &big);
  EXPECT_TRUE(IsRoot(big));

  // Two equal groups: the renderable goes to the one the grid returns first.
  CBox twinA(3.0f, DomainAt({20, 0, 0})), twinB(3.0f, DomainAt({20, 0, 0}));
  twinA.Initialize();
  twinB.Initialize();
  CCube near(0.5f, DomainAt({20, 0, 0}));
  CDynamicContainer<CRenderable> creFound;
  Domain().rd_prgVisGroups->CollectInBox(creFound, renGetWorldBox(&near));
  CRenderable *preFirst = nullptr;
  for (CRenderable *pre : creFound) {
    if (pre == &twinA || pre == &twinB) {
      preFirst = pre;
      break;
    }
  }
  ASSERT_NE(preFirst, nullptr);
  near.Initialize();
  EXPECT_EQ(near.re_preVisGroup, preFirst);
  EXPECT_EQ(Inconsistency(), "");
}

TEST_F(RenderingDomainTest, AMovedRenderableStaysInItsGroupWhileItFits) {
  CBox big(10.0f), small(2.0f, DomainAt({3, 0, 0}));
  big.Initialize();
  small.Initialize();
  CCube cube;
  cube.Initialize();
  ASSERT_EQ(cube.re_preVisGroup, &big);
  struct Step {
    Vector3f vTo;
    CRenderable *preGroup;
  };
  const Step steps[] = {
      {{3, 0, 0}, &big},    // fits the smaller group too, but still fits its own
      {{20, 0, 0}, nullptr}, // out of every group: a root
      {{3, 0, 0}, &small},  // chosen anew: the smaller group
      {{-3, 0, 0}, &big},   // left the small group; the big one holds it
  };
  for (const Step &s : steps) {
    Move(cube, DomainAt(s.vTo));
    EXPECT_EQ(cube.re_preVisGroup, s.preGroup) << s.vTo.x;
    EXPECT_EQ(Inconsistency(), "") << s.vTo.x;
  }
}

TEST_F(RenderingDomainTest, AMovedGroupTakesInWhatItNowHoldsAndLetsGoWhatItLeft) {
  CCube here, there(0.5f, DomainAt({30, 0, 0}));
  here.Initialize();
  there.Initialize();
  CBox box(4.0f);
  box.Initialize();
  EXPECT_EQ(here.re_preVisGroup, &box);
  Move(box, DomainAt({30, 0, 0}));
  EXPECT_EQ(here.re_preVisGroup, nullptr);
  EXPECT_EQ(there.re_preVisGroup, &box);
  EXPECT_EQ(Inconsistency(), "");
}

TEST_F(RenderingDomainTest, GroupsTakeInEnclosedRootsAndGiveThemBack) {
  CCube inside, outside(0.5f, DomainAt({50, 0, 0}));
  inside.Initialize();
  outside.Initialize();
  {
    CBox box(4.0f);
    box.Initialize();
    EXPECT_EQ(inside.re_preVisGroup, &box);
    EXPECT_FALSE(IsRoot(inside));
    EXPECT_TRUE(IsRoot(outside));
    EXPECT_EQ(box.re_creMembers.Count(), 1);
  }
  EXPECT_EQ(inside.re_preVisGroup, nullptr);
  EXPECT_TRUE(IsRoot(inside));

  // With an enclosing group the renderable goes back to that one.
  CBox outer(20.0f);
  {
    CBox inner(4.0f);
    inner.Initialize();
    outer.Initialize();
    EXPECT_EQ(inside.re_preVisGroup, &inner);
    EXPECT_EQ(inner.re_preVisGroup, &outer);
  }
  EXPECT_EQ(inside.re_preVisGroup, &outer);
  // A group added later inside the one that holds a renderable does not take it: it still fits its own.
  CBox later(4.0f);
  later.Initialize();
  EXPECT_EQ(inside.re_preVisGroup, &outer);
  EXPECT_EQ(later.re_preVisGroup, &outer);
  EXPECT_EQ(Inconsistency(), "");
}

TEST_F(RenderingDomainTest, ReactivatingAGroupKeepsItsMembersListed) {
  CCube cube;
  cube.Initialize();
  CBox box(4.0f);
  box.Initialize();
  box.Activate(nullptr, nullptr);
  // The members were given back and taken in again: listed where their link says.
  EXPECT_EQ(cube.re_preVisGroup, &box);
  EXPECT_EQ(box.re_creMembers.Count(), 1);
  EXPECT_EQ(Domain().rd_creRenderables.Count(), 2);
  EXPECT_EQ(Inconsistency(), "");
}

TEST_F(RenderingDomainTest, LinksReadFromAFileAreChosenAnew) {
  // A renderable and a group as a file may bring them: a stale group link, grid entry and member list.
  CCube cube, stray(0.5f, DomainAt({40, 0, 0}));
  CBox box(4.0f);
  cube.re_preVisGroup = &box;
  cube.re_iEntry = 5;
  box.re_creMembers.Add(&cube);
  box.re_creMembers.Add(&stray);
  cube.Initialize();
  EXPECT_EQ(cube.re_preVisGroup, nullptr);
  stray.Initialize();
  box.Initialize();
  EXPECT_EQ(cube.re_preVisGroup, &box);
  ASSERT_EQ(box.re_creMembers.Count(), 1);
  EXPECT_EQ(box.re_creMembers[0], &cube);
  EXPECT_EQ(Inconsistency(), "");
}

TEST_F(RenderingDomainTest, HighPriorityRenderablesAreInNoGridAndNoGroup) {
  CBox box(10.0f);
  box.Initialize();
  CCube cube;
  cube.as_ulFlags |= ASF_HIGHPRIORITY;
  cube.Initialize();
  EXPECT_EQ(cube.re_iEntry, -1);
  EXPECT_EQ(cube.re_preVisGroup, nullptr);
  EXPECT_EQ(Domain().rd_creHiPriRenderables.Count(), 1);
  EXPECT_FALSE(IsRoot(cube));
  Move(cube, DomainAt({1, 0, 0}));
  EXPECT_EQ(cube.re_iEntry, -1);
  EXPECT_EQ(box.re_creMembers.Count(), 0);
  EXPECT_EQ(Inconsistency(), "");
}

TEST_F(RenderingDomainTest, EnteringOrLeavingTwiceChangesNothingTheSecondTime) {
  CCube cube;
  cube.Initialize();
  Domain().AddRenderable(&cube);
  EXPECT_EQ(Domain().rd_creRenderables.Count(), 1);
  EXPECT_EQ(Domain().rd_creRootRenderables.Count(), 1);
  Domain().RemoveRenderable(&cube);
  Domain().RemoveRenderable(&cube);
  EXPECT_EQ(Domain().rd_creRenderables.Count(), 0);
  EXPECT_EQ(Domain().rd_creRootRenderables.Count(), 0);
  EXPECT_EQ(cube.re_iEntry, -1);
  EXPECT_EQ(cube.as_ulFlags & ASF_ADDEDTODOMAIN, 0u);
}

TEST_F(RenderingDomainTest, EqualGroupsNeverHoldOneAnother) {
  // Each contains the others; without care they would end up inside one another in a ring and none would
  // be prepared (or preparing would never end).
  CBox a(2.0f), b(2.0f), c(2.0f);
  a.Initialize();
  b.Initialize();
  c.Initialize();
  EXPECT_EQ(Inconsistency(), "");
  INDEX ctRoots = 0;
  for (CBox *p : {&a, &b, &c}) ctRoots += IsRoot(*p) ? 1 : 0;
  EXPECT_EQ(ctRoots, 1);
}

TEST_F(RenderingDomainTest, TheDepthPassDrawsEveryRenderableWhoseBoxMeetsItsFrustum) {
  renPassViewMatrix = Matrix34f::Identity();
  renPassProjectionMatrix = rtRightAngleProjection(1.0f, 100.0f);
  CBox box(10.0f, DomainAt({0, 0, -10}));
  box.Initialize();
  CCube inGroup(0.5f, DomainAt({0, 0, -10})), behind(0.5f, DomainAt({0, 0, 10})), aside(0.5f, DomainAt({30, 0, -10}));
  CCube hiPri(0.5f, DomainAt({0, 0, -20}));
  hiPri.as_ulFlags |= ASF_HIGHPRIORITY;
  for (CCube *p : {&inGroup, &behind, &aside, &hiPri}) p->Initialize();
  ASSERT_EQ(inGroup.re_preVisGroup, &box);
  CGfxRecorder::gr_aCalls.clear();
  renRenderShadowCasters();
  std::vector<const void *> apDrawn;
  for (const CGfxCall &gc : CGfxRecorder::gr_aCalls) {
    if (gc.gc_strName == "ShadowCaster") apDrawn.push_back(gc.gc_pObject);
  }
  EXPECT_EQ(apDrawn.size(), 2u);
  EXPECT_NE(std::find(apDrawn.begin(), apDrawn.end(), &inGroup), apDrawn.end());
  EXPECT_NE(std::find(apDrawn.begin(), apDrawn.end(), &hiPri), apDrawn.end());
  EXPECT_TRUE(inGroup.c_bWasCurrent);
  EXPECT_EQ(renGetCurrentRenderable(), nullptr);
  renPassProjectionMatrix = Matrix44f::Identity();
}

TEST_F(RenderingDomainTest, TheFrustumTellsOutsideCrossingAndInside) {
  // 90 degrees across, near 1, far 100, looking down -Z: |x| and |y| up to -z are inside.
  renSetFrustumPlanes(rtRightAngleProjection(1.0f, 100.0f));
  struct Case {
    Vector3f vCentre;
    FLOAT fHalf;
    INDEX iExpected;
  };
  const Case cases[] = {
      {{0, 0, -10}, 1.0f, 1},   {{0, 0, 10}, 1.0f, -1},   {{0, 0, -1}, 0.5f, 0}, {{20, 0, -10}, 1.0f, -1},
      {{10, 0, -10}, 1.0f, 0},  {{0, -10, -10}, 1.0f, 0}, {{0, 0, -150}, 1.0f, -1}, {{0, 0, -100}, 1.0f, 0},
  };
  for (const Case &c : cases) {
    COrientedBox ob;
    ob.ob_mAxes = Matrix34f::FromRotation(Matrix34f::Identity().GetRotation(), c.vCentre);
    ob.ob_vHalfSize = {c.fHalf, c.fHalf, c.fHalf};
    EXPECT_EQ(renTestBoxInFrustum(ob), c.iExpected) << c.vCentre.x << " " << c.vCentre.y << " " << c.vCentre.z;
  }
}

TEST_F(RenderingDomainTest, RenderablesLeaveTheDomainTheyEnteredWhateverWorldIsCurrent) {
  auto *pcube = new CCube;
  pcube->Initialize();
  Ptr<CWorld> pwoOther = memNew<CWorld>();
  wldSetCurrentWorld(pwoOther);
  delete pcube;
  EXPECT_EQ(Domain().rd_creRenderables.Count(), 0);
  EXPECT_EQ(Domain().rd_creRootRenderables.Count(), 0);

  // Without a current world nothing is entered and a move changes nothing.
  wldSetCurrentWorld(nullptr);
  CCube loose;
  loose.Initialize();
  Move(loose, DomainAt({1, 0, 0}));
  EXPECT_EQ(loose.re_prdDomain, nullptr);
  EXPECT_EQ(loose.as_ulFlags & ASF_ADDEDTODOMAIN, 0u);
  wldSetCurrentWorld(rd_pwo);
}

TEST_F(RenderingDomainTest, AWorldDestroyedFirstLeavesItsRenderablesAndGroupsUnlinked) {
  CBox box(4.0f);
  CCube cube;
  box.Initialize();
  cube.Initialize();
  ASSERT_EQ(cube.re_preVisGroup, &box);
  wldSetCurrentWorld(nullptr);
  rd_pwo = nullptr;
  EXPECT_EQ(cube.re_preVisGroup, nullptr);
  EXPECT_EQ(cube.re_iEntry, -1);
  EXPECT_EQ(box.re_creMembers.Count(), 0);
  // Both are destroyed after their domain: nothing is touched that is gone.
  rd_pwo = memNew<CWorld>();
  wldSetCurrentWorld(rd_pwo);
}

TEST_F(RenderingDomainTest, NewGridSettingsKeepEveryRenderableFindable) {
  CCube cube(0.5f, DomainAt({100, 0, 100}));
  cube.Initialize();
  CBox box(4.0f, DomainAt({100, 0, 100}));
  box.Initialize();
  rd_pwo->wo_iGridSubdivision = 6;
  rd_pwo->wo_fGridWorldSize = 1024.0f;
  rd_pwo->ApplyGridParameters();
  EXPECT_EQ(Domain().rd_prgRenderables->gg_iGridLevels, 6);
  CDynamicContainer<CRenderable> creFound;
  Domain().rd_prgRenderables->CollectInBox(creFound, renGetWorldBox(&cube));
  EXPECT_GE(creFound.GetIndex(&cube), 0);
  EXPECT_EQ(Inconsistency(), "");
  // The group still finds what moves into it.
  Move(cube, DomainAt({101, 0, 100}));
  EXPECT_EQ(cube.re_preVisGroup, &box);
}

TEST_F(RenderingDomainTest, TheDomainNeverDeletesItsRenderablesThroughTheMetadata) {
  const CDataType *pdt = CRenderingDomain::mdGetStaticType();
  ASSERT_NE(pdt, nullptr);
  const CDataType_Struct *pds = pdt->AsStruct();
  ASSERT_NE(pds, nullptr);
  for (const char *strName : {"rd_creRenderables", "rd_creHiPriRenderables", "rd_creRootRenderables"}) {
    const CDataType_StructMember *psm = pds->FindMember(strName);
    ASSERT_NE(psm, nullptr) << strName;
    EXPECT_EQ(psm->sm_ulFlags & SMF_OWNED, 0u) << strName;
    EXPECT_NE(psm->sm_ulFlags & SMF_DONTCOPY, 0u) << strName;
  }
}

} // namespace
