// Collision hulls in their domain: joining and leaving it, following their placement, the active list, waking
// the bodies around them, forgetting a body they are taken from, and the debug colours.

#include "core/base/CodeGuard.h"
#include "engine/physics/Body.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class HullTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    CTestHull::s_astrJournal.clear();
    dbgRearmCodeGuards();
  }
  void TearDown() override {
    for (CAspect *pas : ht_apas) memDeleteObject(pas);
    PhysicsWorldFixture::TearDown();
  }
  template <class T> T *Keep(T *p) {
    ht_apas.insert(ht_apas.begin(), p); // children are created after their parents and deleted first
    return p;
  }
  // A hull at a world position, below a parent if one is given (it keeps its place in the world).
  CTestHull *NewHull(const char *strName, const Vector3f &vPos, CAspect *pasParent = nullptr) {
    CTestHull *pth = Keep(memNew<CTestHull>());
    pth->th_strName = strName;
    pth->as_qvRelPlacement.v = vPos;
    if (pasParent != nullptr) pth->SetParent(pasParent);
    return pth;
  }
  CCollisionDomain *Collision() { return pw_pwo->wo_pcdCollision; }
  // The cells of the hull's registration hold it; none when it is unregistered.
  INDEX CountLinks(const CHull *phu) {
    const CCollisionGrid &cg = *Collision()->cd_pcgCollisionGrid;
    INDEX ct = 0;
    for (const CGridLink &glnk : cg.cgd_aglnkLinks) ct += glnk.glnk_pHull == phu;
    return ct;
  }

  std::vector<CAspect *> ht_apas;
};

TEST_F(HullTest, InitializeRegistersAHullOnceAndDestructionLeavesTheDomainItJoined) {
  ASSERT_NE(Collision(), nullptr);
  CTestHull *pth = NewHull("a", {10, 0, 10});
  pth->Initialize();
  pth->Initialize();
  EXPECT_TRUE(pth->as_ulFlags & ASF_ADDEDTODOMAIN);
  EXPECT_EQ(Collision()->cd_chuHulls.Count(), 1);
  EXPECT_EQ(CountLinks(pth), 4); // 9.5 to 10.5 on both axes: two cells of one unit each way
  // Another world becomes current before the hull goes: it still leaves the first one.
  Ptr<CWorld> pwoOther = memNew<CWorld>();
  wldSetCurrentWorld(pwoOther);
  ht_apas.erase(ht_apas.begin());
  memDeleteObject(pth);
  EXPECT_EQ(Collision()->cd_chuHulls.Count(), 0);
  EXPECT_EQ(CountLinks(pth), 0);
  EXPECT_EQ(pwoOther->wo_pcdCollision->cd_chuHulls.Count(), 0);
  wldSetCurrentWorld(pw_pwo);
}

TEST_F(HullTest, ActivatingAgainReRegistersWithoutADoubleEntry) {
  CTestHull *pth = NewHull("a", {0, 0, 0});
  pth->as_ulFlags |= ASF_ACTIVE;
  pth->Activate(pth->mdGetDataType(), pth);
  pth->Activate(pth->mdGetDataType(), pth);
  EXPECT_EQ(Collision()->cd_chuHulls.Count(), 1);
  EXPECT_EQ(Collision()->cd_chuActiveHulls.Count(), 1);
  EXPECT_EQ(CountLinks(pth), 4);
}

TEST_F(HullTest, WithoutACurrentWorldTheDomainStepsAreSkipped) {
  wldSetCurrentWorld(nullptr);
  CTestHull *pth = NewHull("a", {0, 0, 0});
  pth->as_ulFlags |= ASF_ACTIVE;
  pth->Activate(pth->mdGetDataType(), pth);
  EXPECT_FALSE(pth->as_ulFlags & ASF_ACTIVE);
  pth->Initialize();
  EXPECT_FALSE(pth->as_ulFlags & ASF_ADDEDTODOMAIN);
  pth->WakeUp();
  pth->WakeUpNeighbours();
  pth->Deactivate();
  wldSetCurrentWorld(pw_pwo);
  EXPECT_EQ(Collision()->cd_chuHulls.Count(), 0);
  EXPECT_EQ(Collision()->cd_chuActiveHulls.Count(), 0);
}

TEST_F(HullTest, APlacementChangeMovesOnlyARegisteredHull) {
  CTestHull *pth = NewHull("a", {0.5f, 0, 0.5f});
  pth->th_vHalfSize = {0.25f, 0.25f, 0.25f};
  // Before it joins, a move must leave no link behind.
  QuatVect qvOld = pth->as_qvAbsPlacement;
  pth->as_qvAbsPlacement.v = {5.5f, 0, 0.5f};
  pth->OnPlacementChanged(&qvOld, &pth->as_qvAbsPlacement);
  EXPECT_EQ(CountLinks(pth), 0);
  pth->as_qvRelPlacement = pth->as_qvAbsPlacement;
  pth->Initialize();
  EXPECT_EQ(pth->hu_ix0, 2053);
  qvOld = pth->as_qvAbsPlacement;
  pth->as_qvAbsPlacement.v = {-3.5f, 0, 0.5f};
  pth->OnPlacementChanged(&qvOld, &pth->as_qvAbsPlacement);
  EXPECT_EQ(pth->hu_ix0, 2044);
  EXPECT_EQ(CountLinks(pth), 1);
}

TEST_F(HullTest, TouchingBoxesWakeEachOthersBodies) {
  struct Case {
    const char *strWhat;
    FLOAT fOtherX;
    BOOL bWakes;
  };
  // The hull's box is [-0.5, 0.5] on every axis; the other's the same about its X.
  const Case acases[] = {
      {"overlapping", 0.75f, TRUE},
      {"touching", 1.0f, TRUE},
      {"apart", 1.25f, FALSE},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    CBody *pboA = Keep<CBody>(memNew<CDynamicBody>());
    CBody *pboB = Keep<CBody>(memNew<CDynamicBody>());
    pboB->as_qvRelPlacement.v = {c.fOtherX, 0, 0};
    pboA->Initialize();
    pboB->Initialize();
    CTestHull *pthA = NewHull("a", {0, 0, 0}, pboA);
    CTestHull *pthB = NewHull("b", {c.fOtherX, 0, 0}, pboB);
    pthA->SetBody(pboA);
    pthB->SetBody(pboB);
    pthA->Initialize();
    pthB->Initialize();
    // A body wakes as it is initialised; both sleep before the test.
    pboA->Deactivate();
    pboB->Deactivate();
    ASSERT_FALSE(pboB->as_ulFlags & ASF_ACTIVE);
    pthA->WakeUpNeighbours();
    EXPECT_EQ(BOOL((pboB->as_ulFlags & ASF_ACTIVE) != 0), c.bWakes);
    // The hull's own body is among the hulls near it.
    EXPECT_TRUE(pboA->as_ulFlags & ASF_ACTIVE);
    // The next case's hulls find these too; without a body they wake nothing.
    pthA->SetBody(nullptr);
    pthB->SetBody(nullptr);
  }
}

TEST_F(HullTest, AHullTakenFromItsBodyForgetsItAndSetBodyRestoresIt) {
  CBody *pbo = Keep<CBody>(memNew<CDynamicBody>());
  CTestHull *pthA = NewHull("a", {0, 0, 0}, pbo);
  CTestHull *pthB = NewHull("b", {0, 0, 0}, pbo);
  pthA->SetBody(pbo);
  pthB->SetBody(pbo);
  // Under another hull of the same body, it still forgets the body.
  pthA->SetParent(pthB);
  EXPECT_EQ(pthA->hu_pboBody, nullptr);
  pthB->SetBody(pbo);
  EXPECT_EQ(pthA->hu_pboBody, pbo);
  // Taken from the body to a hull without one: B forgets the body, A (still under B) is not told.
  CTestHull *pthC = NewHull("c", {0, 0, 0});
  pthB->SetParent(pthC);
  EXPECT_EQ(pthB->hu_pboBody, nullptr); // its old parent was the body
  EXPECT_EQ(pthA->hu_pboBody, pbo);     // A's parent did not change
  pthC->SetBody(pbo);
  EXPECT_EQ(pthB->hu_pboBody, pbo);
}

TEST_F(HullTest, WakingAnActiveHullLeavesItsChildrenAlone) {
  CTestHull *pthParent = NewHull("parent", {0, 0, 0});
  CTestHull *pthChild = NewHull("child", {0, 0, 0}, pthParent);
  pthParent->Initialize();
  pthChild->Initialize();
  pthParent->WakeUp();
  EXPECT_TRUE(pthChild->as_ulFlags & ASF_ACTIVE);
  EXPECT_EQ(Collision()->cd_chuActiveHulls.Count(), 2);
  pthChild->Deactivate();
  CTestHull::s_astrJournal.clear();
  pthParent->WakeUp();
  EXPECT_EQ(CTestHull::s_astrJournal, std::vector<std::string>{"parent.WakeUp"});
  EXPECT_FALSE(pthChild->as_ulFlags & ASF_ACTIVE);
}

TEST_F(HullTest, DeactivatingWhileCollisionsAreProcessedLeavesANullEntry) {
  CTestHull *pthA = NewHull("a", {0, 0, 0});
  CTestHull *pthB = NewHull("b", {0, 0, 0});
  pthA->WakeUp();
  pthB->WakeUp();
  Collision()->cd_bProcessingCollisions = TRUE;
  pthA->Deactivate();
  ASSERT_EQ(Collision()->cd_chuActiveHulls.Count(), 2);
  EXPECT_EQ(Collision()->cd_chuActiveHulls[0], nullptr);
  Collision()->cd_bProcessingCollisions = FALSE;
  pthB->Deactivate();
  EXPECT_EQ(Collision()->cd_chuActiveHulls.Count(), 1);
  EXPECT_EQ(Collision()->cd_chuActiveHulls[0], nullptr);
}

TEST_F(HullTest, TheDebugColourFollowsTheBodyAndShowsRedOnce) {
  CBody *pbo = Keep<CBody>(memNew<CDynamicBody>());
  CTestHull *pth = NewHull("a", {0, 0, 0});
  struct Case {
    const char *strWhat;
    BOOL bBody;
    ULONG ulBodyFlags;
    ULONG ulHullFlags;
    COLOR colFirst;
    COLOR colSecond;
  };
  const Case acases[] = {
      {"active body", TRUE, ASF_ACTIVE, 0, 0xC0FFFF00, 0xC0FFFF00},
      {"body that just slept", TRUE, ASF_JUSTSLEPT, 0, 0xC0FF0000, 0xC03F3F3F},
      {"sleeping body", TRUE, 0, 0, 0xC03F3F3F, 0xC03F3F3F},
      {"no body, tested", FALSE, 0, ASF_WASTESTED, 0xC0FF7FFF, 0xC000007F},
      {"no body", FALSE, 0, 0, 0xC000007F, 0xC000007F},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    pth->hu_pboBody = c.bBody ? pbo : nullptr;
    pbo->as_ulFlags = c.ulBodyFlags;
    pth->as_ulFlags = c.ulHullFlags;
    EXPECT_EQ(pth->GetDebugColor(0xC0), c.colFirst);
    EXPECT_EQ(pth->GetDebugColor(0xC0), c.colSecond);
  }
  pth->hu_pboBody = pbo;
  pbo->as_ulFlags = ASF_JUSTSLEPT;
  EXPECT_EQ(pth->GetDebugColor(0x40), 0x40FF0000u);
  pbo->as_ulFlags = 0;
  pth->hu_pboBody = nullptr;
}

TEST_F(HullTest, ANewHullAndTemplateStartUnregistered) {
  CTestHull *pth = NewHull("a", {0, 0, 0});
  EXPECT_EQ(pth->hu_ix0, 0);
  EXPECT_EQ(pth->hu_ix1, -1);
  EXPECT_EQ(pth->hu_iy0, 0);
  EXPECT_EQ(pth->hu_iy1, -1);
  EXPECT_EQ(pth->hu_iSubLevel, -1);
  EXPECT_EQ(pth->hu_iPartIndex, -1);
  EXPECT_TRUE(pth->hu_idCategory.IsEmpty());
  Box3f box;
  pth->GetLocalBox(&box);
  EXPECT_EQ(box, Box3f::FromCorners({-1, -1, -1}, {1, 1, 1}));
}

} // namespace

namespace {

TEST_F(HullTest, LeavingTheHullListMovesTheLastHullIntoThePlace) {
  CTestHull *apth[3];
  for (INDEX i = 0; i < 3; i++) {
    apth[i] = NewHull("h", {FLOAT(i) * 10, 0, 0});
    apth[i]->Initialize();
  }
  ht_apas.erase(std::find(ht_apas.begin(), ht_apas.end(), apth[0]));
  memDeleteObject(apth[0]);
  ASSERT_EQ(Collision()->cd_chuHulls.Count(), 2);
  EXPECT_EQ(Collision()->cd_chuHulls[0], apth[2]);
  EXPECT_EQ(Collision()->cd_chuHulls[1], apth[1]);
  // The moved hull leaves from its new place.
  Collision()->RemoveHull(apth[2]);
  ASSERT_EQ(Collision()->cd_chuHulls.Count(), 1);
  EXPECT_EQ(Collision()->cd_chuHulls[0], apth[1]);
  EXPECT_EQ(CountLinks(apth[2]), 0);
}

} // namespace
