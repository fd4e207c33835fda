// The ray query and the ray check through the collision grid: the nearest hit, ties, rays from outside the
// square and straight down, the filters, the listeners, and what a check without a reset keeps.

#include "core/base/CodeGuard.h"
#include "engine/physics/CollisionDomain.h"
#include "engine/physics/RayQuery.h"
#include "engine/physics/tests/PhysicsTestSupport.h"
#include "engine/render/RenderableKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class RayQueryTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    dbgRearmCodeGuards();
    cldResetRay();
  }
  void TearDown() override {
    cldResetRay();
    cldSetMechanismIgnoreTest(nullptr);
    for (CTestHull *pth : rq_apth) memDeleteObject(pth);
    PhysicsWorldFixture::TearDown();
  }
  // A registered sphere of a radius at a position; its grid box is the sphere's.
  CTestHull *Sphere(const Vector3f &vPos, FLOAT fRadius) {
    CTestHull *pth = memNew<CTestHull>();
    rq_apth.push_back(pth);
    pth->as_qvRelPlacement.v = vPos;
    pth->th_vHalfSize = {fRadius, fRadius, fRadius};
    pth->th_fRayRadius = fRadius;
    pth->Initialize();
    return pth;
  }
  static void Cast(const Vector3f &vOrigin, const Vector3f &vDir, FLOAT fLength) {
    cldResetRay();
    cldSetRay(vOrigin.x, vOrigin.y, vOrigin.z, vDir.x, vDir.y, vDir.z);
    cldSetRayDistance(fLength);
  }

  std::vector<CTestHull *> rq_apth;
};

TEST_F(RayQueryTest, TheNearestSphereIsHitWithItsNormal) {
  struct Case {
    const char *strWhat;
    Vector3f vOrigin, vDir;
    FLOAT fDistance; // of the hit on the sphere at the expected position
    Vector3f vNormal;
    INDEX iHull;
  };
  // Spheres of radius 1 at X = 10, 20 and 30 on the line Y = 0, Z = 5.
  const Case acases[] = {
      {"along +X", {0, 0, 5}, {1, 0, 0}, 9, {-1, 0, 0}, 0},
      {"along -X", {40, 0, 5}, {-1, 0, 0}, 9, {1, 0, 0}, 2},
      {"from outside the square", {-3000, 0, 5}, {1, 0, 0}, 3009, {-1, 0, 0}, 0},
      {"straight down", {20, 50, 5}, {0, -1, 0}, 49, {0, 1, 0}, 1},
  };
  Sphere({10, 0, 5}, 1);
  Sphere({20, 0, 5}, 1);
  Sphere({30, 0, 5}, 1);
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    Cast(c.vOrigin, c.vDir, 5000);
    EXPECT_TRUE(cldCheckRay());
    EXPECT_EQ(cldGetRayHitHull(), rq_apth[c.iHull]);
    EXPECT_NEAR(cldGetRayHitDistance(), c.fDistance, 1e-3f);
    Vector3f vNormal;
    cldGetRayHitNormal(&vNormal);
    EXPECT_NEAR(vNormal.x, c.vNormal.x, 1e-4f);
    EXPECT_NEAR(vNormal.y, c.vNormal.y, 1e-4f);
    EXPECT_NEAR(vNormal.z, c.vNormal.z, 1e-4f);
    for (CTestHull *pth : rq_apth) EXPECT_FALSE(pth->hu_bHullTested);
  }
}

TEST_F(RayQueryTest, AMissKeepsTheLengthAndTheResetNormal) {
  Sphere({10, 0, 5}, 1);
  Cast({0, 0, 0}, {1, 0, 0}, 100);
  EXPECT_FALSE(cldCheckRay());
  EXPECT_EQ(cldGetRayHitHull(), nullptr);
  EXPECT_EQ(cldGetRayHitDistance(), 100.0f);
  Vector3f vNormal;
  cldGetRayHitNormal(&vNormal);
  EXPECT_EQ(vNormal, Vector3f(0, 1, 0));
  // A sphere beyond the ray's length is not hit either.
  Cast({0, 0, 5}, {1, 0, 0}, 8.5f);
  EXPECT_FALSE(cldCheckRay());
}

TEST_F(RayQueryTest, WhatIsSetOutsideACheckIsClearedByTheNextReset) {
  // A hull's own test writes the normal without a check around it; the filters are set before a check that
  // may never come. The next query starts from the reset values all the same.
  cldResetRay();
  cldSetRayHitNormal({0, -1, 0});
  cldSetRayTestFluids(TRUE);
  cldResetRay();
  Vector3f vNormal;
  cldGetRayHitNormal(&vNormal);
  EXPECT_EQ(vNormal, Vector3f(0, 1, 0));
  EXPECT_FALSE(cldGetRayTestFluids());
}

TEST_F(RayQueryTest, ATieKeepsTheFirstTestedHull) {
  CTestHull *pthOlder = Sphere({10, 0, 5}, 1);
  CTestHull *pthNewer = Sphere({10, 0, 5}, 1);
  Cast({0, 0, 5}, {1, 0, 0}, 100);
  EXPECT_TRUE(cldCheckRay());
  // Both sit in the same cells; a cell lists its newest hull first.
  EXPECT_EQ(cldGetRayHitHull(), pthNewer);
  EXPECT_EQ(pthOlder->th_ctRayTests, 1);
}

TEST_F(RayQueryTest, AHullInFourCellsIsTestedOnceAndAStraightRayOnlyReachesItsOwnCells) {
  CTestHull *pthFour = Sphere({1, 0, 1}, 0.5f); // 0.5 to 1.5: two cells each way at level 12
  CTestHull *pthBeside = Sphere({3.5f, 0, 1.25f}, 0.25f);
  Cast({1.25f, 50, 1.25f}, {0, -1, 0}, 100);
  EXPECT_TRUE(cldCheckRay());
  EXPECT_EQ(cldGetRayHitHull(), pthFour);
  EXPECT_EQ(pthFour->th_ctRayTests, 1);
  EXPECT_EQ(pthBeside->th_ctRayTests, 0);
}

TEST_F(RayQueryTest, NodesBehindTheNearestHitAreNotVisited) {
  Sphere({10, 0, 0.5f}, 0.25f);
  CTestHull *pthFar = Sphere({1000, 0, 0.5f}, 0.25f);
  Cast({0, 0, 0.5f}, {1, 0, 0}, 5000);
  EXPECT_TRUE(cldCheckRay());
  EXPECT_EQ(pthFar->th_ctRayTests, 0);
}

TEST_F(RayQueryTest, IgnoredOwnersAndMechanismsAreSkipped) {
  // Only their addresses are compared.
  int aiStandIns[4] = {};
  CEntity *penOwner = reinterpret_cast<CEntity *>(&aiStandIns[0]);
  CMechanism *pmchA = reinterpret_cast<CMechanism *>(&aiStandIns[1]);
  CMechanism *pmchB = reinterpret_cast<CMechanism *>(&aiStandIns[2]);
  CMechanism *pmchC = reinterpret_cast<CMechanism *>(&aiStandIns[3]);
  CTestHull *pthOwned = Sphere({10, 0, 5}, 1);
  CTestHull *pthOfA = Sphere({20, 0, 5}, 1);
  CTestHull *pthOfB = Sphere({30, 0, 5}, 1);
  CTestHull *pthOfC = Sphere({40, 0, 5}, 1);
  CTestHull *pthFree = Sphere({50, 0, 5}, 1);
  pthOwned->as_penOwner = penOwner;
  pthOfA->hu_pmchMechanism = pmchA;
  pthOfB->hu_pmchMechanism = pmchB;
  pthOfC->hu_pmchMechanism = pmchC;
  // A ignores collisions with B only.
  static CMechanism *s_pmchA, *s_pmchB;
  s_pmchA = pmchA;
  s_pmchB = pmchB;
  cldSetMechanismIgnoreTest([](CMechanism *pmch1, CMechanism *pmch2) -> BOOL { return pmch1 == s_pmchA && pmch2 == s_pmchB; });
  struct Case {
    const char *strWhat;
    BOOL bIgnoreOwner;
    CMechanism *pmchIgnored;
    CTestHull *pthExpected;
  };
  const Case acases[] = {
      {"no filter", FALSE, nullptr, pthOwned},
      {"the owner", TRUE, nullptr, pthOfA},
      {"the owner and mechanism A, which ignores B", TRUE, pmchA, pthOfC},
      {"mechanism C: hulls of no mechanism still count", FALSE, pmchC, pthOwned},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    Cast({0, 0, 5}, {1, 0, 0}, 100);
    cldSetRayIgnoredEntity(c.bIgnoreOwner ? penOwner : nullptr);
    cldSetRayIgnoredMechanism(c.pmchIgnored);
    EXPECT_TRUE(cldCheckRay());
    EXPECT_EQ(cldGetRayHitHull(), c.pthExpected);
  }
  (void)pthFree;
  for (CTestHull *pth : rq_apth) pth->hu_pmchMechanism = nullptr;
}

TEST_F(RayQueryTest, TheThickCategoryKeepsTheFirstCategorySet) {
  Cast({0, 0, 0}, {1, 0, 0}, 10);
  cldCheckRay(); // registers the check's state, so that the next reset clears it
  cldResetRay();
  EXPECT_TRUE(cldRayQueryState().rcs_idCategory.IsEmpty());
  cldSetRayCategory(IDENT("solid"));
  cldSetRayCategory(IDENT("water"));
  EXPECT_EQ(cldRayQueryState().rcs_idCategory, IDENT("water"));
  EXPECT_EQ(cldRayQueryState().rcs_idThickCategory, IDENT("solid"));
  // An empty table blocks nothing.
  EXPECT_FALSE(cldCategoryBlocks(IDENT("solid"), IDENT("water")));
}

TEST_F(RayQueryTest, ASecondCheckWithoutAResetKeepsTheFirstHit) {
  CTestHull *pth = Sphere({10, 0, 5}, 1);
  Cast({0, 0, 5}, {1, 0, 0}, 100);
  ASSERT_TRUE(cldCheckRay());
  cldSetRay(0, 0, 5, -1, 0, 0);
  EXPECT_TRUE(cldCheckRay());
  EXPECT_EQ(cldGetRayHitHull(), pth);
  // The next reset clears the check's state.
  cldResetRay();
  EXPECT_EQ(cldGetRayHitHull(), nullptr);
  EXPECT_EQ(cldGetRayHitDistance(), 3e38f);
}

TEST_F(RayQueryTest, WithoutACurrentWorldACheckFindsNothing) {
  Sphere({10, 0, 5}, 1);
  wldSetCurrentWorld(nullptr);
  Cast({0, 0, 5}, {1, 0, 0}, 100);
  EXPECT_FALSE(cldCheckRay());
  wldSetCurrentWorld(pw_pwo);
}

TEST_F(RayQueryTest, DeletingTheHitHullClearsTheCheck) {
  CTestHull *pth = Sphere({10, 0, 5}, 1);
  Cast({0, 0, 5}, {1, 0, 0}, 100);
  ASSERT_TRUE(cldCheckRay());
  rq_apth.clear();
  memDeleteObject(pth);
  EXPECT_EQ(cldGetRayHitHull(), nullptr);
}

class CCountingListener : public CRayQueryListener {
public:
  void OnRayReset() override { cl_ctResets++; }
  INDEX cl_ctResets = 0;
};

TEST_F(RayQueryTest, AResetTellsEachListenerOnceAndUnlinksIt) {
  CCountingListener clA;
  {
    CCountingListener clGone;
    cldAddRayListener(&clA);
    cldAddRayListener(&clGone);
  } // a destroyed listener leaves the list
  EXPECT_EQ(cldCurrentRayQuery().rq_lListeners.Count(), 1);
  cldResetRay();
  cldResetRay();
  EXPECT_EQ(clA.cl_ctResets, 1);
  EXPECT_FALSE(clA.rql_lnNode.IsLinked());
}

// A listener that registers again while it is reset stays for the next query and is not reset twice.
class CRejoiningListener : public CRayQueryListener {
public:
  void OnRayReset() override {
    rl_ctResets++;
    cldAddRayListener(this);
  }
  INDEX rl_ctResets = 0;
};

TEST_F(RayQueryTest, AListenerThatRegistersAgainInItsResetStaysForTheNextQuery) {
  CRejoiningListener rlA;
  CCountingListener clB;
  cldAddRayListener(&rlA);
  cldAddRayListener(&clB);
  cldResetRay();
  EXPECT_EQ(rlA.rl_ctResets, 1);
  EXPECT_EQ(clB.cl_ctResets, 1);
  EXPECT_TRUE(rlA.rql_lnNode.IsLinked());
  EXPECT_EQ(cldCurrentRayQuery().rq_lListeners.Count(), 1);
  cldResetRay();
  EXPECT_EQ(rlA.rl_ctResets, 2);
  EXPECT_EQ(clB.cl_ctResets, 1);
  // It leaves the list when it goes.
}

TEST_F(RayQueryTest, TheQueryUnderTheCallersNames) {
  cldResetQuery();
  cldSetQueryRay(1, 2, 3, 0, 0, 1);
  cldSetQueryRayLength(4);
  FLOAT afRay[6];
  cldGetQueryRay(afRay);
  EXPECT_EQ(afRay[2], 3.0f);
  EXPECT_EQ(afRay[5], 1.0f);
  Vector3f vHit;
  EXPECT_EQ(*cldGetQueryHitPoint(&vHit), Vector3f(1, 2, 7));
}

// Renderables answer the same query through rendering's call-out: a sphere primitive (radius 0.5) 10 ahead
// shortens the collision ray to 9.5, behind a hull hit at 4 it is refused, and past a raised near distance
// it is refused too.
TEST_F(RayQueryTest, ARenderableTestedAgainstTheQueryShortensTheSameRay) {
  CPrimitiveRenderable pr;
  pr.as_qvRelPlacement = {Quaternion4f::Identity(), {0, 0, -10}};
  pr.as_qvAbsPlacement = pr.as_qvRelPlacement;

  Cast({0, 0, 0}, {0, 0, -1}, 100);
  EXPECT_TRUE(pr.TestRay());
  EXPECT_NEAR(cldGetRayHitDistance(), 9.5f, 1e-4f);

  Sphere({0, 0, -5}, 1);
  Cast({0, 0, 0}, {0, 0, -1}, 100);
  ASSERT_TRUE(cldCheckRay());
  EXPECT_NEAR(cldGetRayHitDistance(), 4.0f, 1e-4f);
  EXPECT_FALSE(pr.TestRay());
  EXPECT_NEAR(cldGetRayHitDistance(), 4.0f, 1e-4f);

  Cast({0, 0, 0}, {0, 0, -1}, 100);
  cldCurrentRayQuery().rq_fNearDistance = 9.7f;
  cldCurrentRayQuery().rq_fThickness = 0.1f; // hits must lie beyond 9.6
  EXPECT_FALSE(pr.TestRay());
  EXPECT_EQ(cldGetRayHitDistance(), 100.0f);
}

} // namespace
