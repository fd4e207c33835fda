// Bodies: the three kinds, joining and leaving the domain's lists, the wake-up over joints, the velocity
// threshold, the mass setters, and destruction with joints and hulls.

#include "core/base/CodeGuard.h"
#include "core/testing/LogWatch.h"
#include "engine/physics/BallJoint.h"
#include "engine/physics/Body.h"
#include "engine/physics/PhysicsDomain.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class BodyTest : public PhysicsWorldFixture {
protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    CTestHull::s_astrJournal.clear();
    dbgRearmCodeGuards();
  }
  void TearDown() override {
    // Joints first: a body's destruction would detach them.
    for (CJoint *pjo : bt_apjo) memDeleteObject(pjo);
    for (CBody *pbo : bt_apbo) memDeleteObject(pbo);
    for (CAspect *pas : bt_apasOther) memDeleteObject(pas);
    PhysicsWorldFixture::TearDown();
  }
  template <class T = CDynamicBody> CBody *NewBody() {
    CBody *pbo = memNew<T>();
    bt_apbo.push_back(pbo);
    return pbo;
  }
  // A joint linked at the front of both bodies' lists, as a loaded mechanism has it.
  CJoint *Join(CBody *pboSrc, CBody *pboDst) {
    CJoint *pjo = memNew<CBallJoint>();
    bt_apjo.push_back(pjo);
    pjo->jo_pboSrc = pboSrc;
    pjo->jo_pboDst = pboDst;
    pjo->jo_ulFlags |= JOF_ENABLED;
    if (pboSrc != nullptr) {
      pjo->jo_pjoNextInSrc = pboSrc->bo_pjoFirst;
      pboSrc->bo_pjoFirst = pjo;
    }
    if (pboDst != nullptr) {
      pjo->jo_pjoNextInDst = pboDst->bo_pjoFirst;
      pboDst->bo_pjoFirst = pjo;
    }
    return pjo;
  }
  CTestHull *NewHull(const char *strName, CAspect *pasParent, CBody *pboBody) {
    CTestHull *pth = memNew<CTestHull>();
    pth->th_strName = strName;
    pth->hu_pboBody = pboBody;
    pth->as_pasParent = pasParent;
    pth->as_pasNextSibling = pasParent->as_pasFirstChild;
    pasParent->as_pasFirstChild = pth;
    bt_apasOther.push_back(pth);
    return pth;
  }
  // Forgets a body that the test destroyed itself.
  void Destroy(CBody *pbo) {
    bt_apbo.erase(std::find(bt_apbo.begin(), bt_apbo.end(), pbo));
    memDeleteObject(pbo);
  }
  std::vector<CBody *> Active() const {
    std::vector<CBody *> apbo;
    for (INDEX i = 0; i < pw_pwo->wo_ppdPhysics->pd_cboActiveBodies.Count(); i++)
      apbo.push_back(pw_pwo->wo_ppdPhysics->pd_cboActiveBodies[i]);
    return apbo;
  }
  static BOOL IsListed(const CDynamicContainer<CBody> &cbo, const CBody *pbo) { return cbo.GetIndex(pbo) >= 0; }

  std::vector<CBody *> bt_apbo;
  std::vector<CJoint *> bt_apjo;
  std::vector<CAspect *> bt_apasOther;
};

void ExpectMatrix(const Matrix33f &m, const Matrix33f &mExpected) {
  for (INDEX i = 0; i < 3; i++) {
    const Vector3f v = m.GetRow(i), vExpected = mExpected.GetRow(i);
    EXPECT_FLOAT_EQ(v.x, vExpected.x) << "row " << i;
    EXPECT_FLOAT_EQ(v.y, vExpected.y) << "row " << i;
    EXPECT_FLOAT_EQ(v.z, vExpected.z) << "row " << i;
  }
}

Matrix33f Diagonal(FLOAT fX, FLOAT fY, FLOAT fZ) { return {fX, 0, 0, 0, fY, 0, 0, 0, fZ}; }

TEST_F(BodyTest, EachKindStartsAndAnswersAsItsTableSays) {
  struct Case {
    const char *strKind;
    CBody *pbo;
    Vector3f vI;
    INDEX iDof;
    ULONG ulFlags;
    BOOL bCanRotate;
    // With mass 4 and moments (2, 4, 8):
    Matrix33f mInertia, mInverseInertia, mInverseMass;
  };
  const Matrix33f mZero;
  const Case aCases[] = {
      {"kinematic", NewBody<CKinematicBody>(), {0, 0, 0}, 6, ASF_NOGRAVITY | ASF_KINEMATIC, TRUE,
       Matrix33f::Identity(), mZero, mZero},
      {"hybrid", NewBody<CHybridBody>(), {1, 1, 1}, 3, 0, FALSE, mZero, mZero, Diagonal(0.25f, 0.25f, 0.25f)},
      {"dynamic", NewBody<CDynamicBody>(), {1, 1, 1}, 6, 0, TRUE, Diagonal(2, 4, 8), Diagonal(0.5f, 0.25f, 0.125f),
       Diagonal(0.25f, 0.25f, 0.25f)},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strKind);
    CBody &bo = *c.pbo;
    EXPECT_EQ(bo.bo_fMass, 1.0f);
    EXPECT_EQ(bo.bo_vI, c.vI);
    EXPECT_EQ(bo.GetDof(), c.iDof);
    EXPECT_EQ(bo.as_ulFlags, c.ulFlags);
    EXPECT_EQ(bo.bo_pjoFirst, nullptr);
    EXPECT_EQ(bo.bo_iSolverIndex, -1);
    EXPECT_EQ(bo.bo_fFrictionMultiplier, 1.0f);
    EXPECT_EQ(bo.bo_fBounceMultiplier, 1.0f);
    EXPECT_EQ(bo.bo_tmLastMove, Time{0});
    EXPECT_EQ(bo.CanRotate(), c.bCanRotate);
    EXPECT_TRUE(bo.IsMovable());

    bo.bo_fMass = 4.0f;
    bo.bo_vI = {2, 4, 8};
    EXPECT_EQ(bo.GetMass(), 4.0f);
    Matrix33f m;
    bo.GetInertiaTensor(m);
    ExpectMatrix(m, c.mInertia);
    bo.GetInverseInertiaTensor(m);
    ExpectMatrix(m, c.mInverseInertia);
    bo.GetInverseMassMatrix(m);
    ExpectMatrix(m, c.mInverseMass);
  }
}

TEST_F(BodyTest, SetMassFollowsTheShapeOnlyForADynamicBody) {
  CPrimitiveDesc pdBox;
  pdBox.pd_prtType = PRT_BOX;
  pdBox.pd_fSizeX = 1.0f;
  pdBox.pd_fSizeY = 2.0f;
  pdBox.pd_fSizeZ = 3.0f;
  CPrimitiveDesc pdCone = pdBox;
  pdCone.pd_prtType = PRT_CONE;
  CPrimitiveDesc pdEllipsoid = pdBox;
  pdEllipsoid.pd_prtType = PRT_ELIPSOID;
  struct Case {
    const char *strWhat;
    CBody *pbo;
    const CPrimitiveDesc *ppd;
    Vector3f vI; // moments afterwards, from (5, 5, 5)
  };
  const Case aCases[] = {
      {"kinematic", NewBody<CKinematicBody>(), &pdBox, {0, 0, 0}},
      {"hybrid", NewBody<CHybridBody>(), &pdBox, {5, 5, 5}},
      // 12 * (b^2 + c^2) / 12 and so on for the sides 1, 2, 3.
      {"dynamic box", NewBody<CDynamicBody>(), &pdBox, {13, 10, 5}},
      {"dynamic cone", NewBody<CDynamicBody>(), &pdCone, {5, 5, 5}},
      {"dynamic ellipsoid", NewBody<CDynamicBody>(), &pdEllipsoid, {5, 5, 5}},
      {"dynamic without a shape", NewBody<CDynamicBody>(), nullptr, {5, 5, 5}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    c.pbo->bo_vI = {5, 5, 5};
    c.pbo->SetMass(c.ppd, 12.0f);
    EXPECT_EQ(c.pbo->bo_fMass, 12.0f);
    EXPECT_NEAR(c.pbo->bo_vI.x, c.vI.x, 1e-4f);
    EXPECT_NEAR(c.pbo->bo_vI.y, c.vI.y, 1e-4f);
    EXPECT_NEAR(c.pbo->bo_vI.z, c.vI.z, 1e-4f);
  }
}

TEST_F(BodyTest, InitialisingJoinsBothListsOnce) {
  CBody *pbo = NewBody();
  pbo->Initialize();
  EXPECT_TRUE(pbo->as_ulFlags & ASF_INITIALIZED);
  EXPECT_TRUE(pbo->as_ulFlags & ASF_ACTIVE);
  EXPECT_EQ(Domain()->pd_cboBodies.Count(), 1);
  EXPECT_EQ(Active(), std::vector<CBody *>{pbo});
  // Activation clears the wake-up mark and initialises again: still one entry in each list.
  pbo->Activate(CDynamicBody::mdGetStaticType(), pbo);
  EXPECT_EQ(Domain()->pd_cboBodies.Count(), 1);
  EXPECT_EQ(Active(), std::vector<CBody *>{pbo});
  EXPECT_TRUE(pbo->as_ulFlags & ASF_ACTIVE);
}

TEST_F(BodyTest, ActivationTakesTheActiveFlagFromTheDomain) {
  CBody *pbo = NewBody();
  // Loaded as active, but not in the active list (and not reached by a wake-up): activation wakes it.
  pbo->as_ulFlags |= ULONG(ASF_ACTIVE) | ULONG(ASF_CLUSTERACTIVATED);
  pbo->Activate(CDynamicBody::mdGetStaticType(), pbo);
  EXPECT_EQ(Active(), std::vector<CBody *>{pbo});
  EXPECT_TRUE(pbo->as_ulFlags & ASF_ACTIVE);

  // Without a current world the flag is cleared and the body is not initialised.
  CBody *pboLoose = NewBody();
  pboLoose->as_ulFlags |= ASF_ACTIVE;
  wldSetCurrentWorld(nullptr);
  pboLoose->Activate(CDynamicBody::mdGetStaticType(), pboLoose);
  EXPECT_FALSE(pboLoose->as_ulFlags & ASF_ACTIVE);
  EXPECT_FALSE(pboLoose->as_ulFlags & ASF_INITIALIZED);
}

TEST_F(BodyTest, AWakeUpOverARingOfThreeJoinedBodiesAppendsEachOnce) {
  CBody *pboA = NewBody();
  CBody *pboB = NewBody();
  CBody *pboC = NewBody();
  Join(pboA, pboB);
  Join(pboB, pboC);
  Join(pboC, pboA);
  // A's list is (CA, AB): A wakes C first, C's list (CA, BC) wakes B, and each appends itself after the
  // bodies it woke.
  pboA->WakeUp();
  EXPECT_EQ(Active(), (std::vector<CBody *>{pboB, pboC, pboA}));
  for (CBody *pbo : {pboA, pboB, pboC}) {
    EXPECT_TRUE(pbo->as_ulFlags & ASF_ACTIVE);
    EXPECT_TRUE(pbo->as_ulFlags & ASF_CLUSTERACTIVATED);
  }
  // A second wake-up of the marked cluster changes nothing.
  pboB->WakeUp();
  EXPECT_EQ(Active().size(), 3u);
}

TEST_F(BodyTest, AMarkedBodyIgnoresAWakeUpChildrenIncluded) {
  CBody *pbo = NewBody();
  CTestHull *pth = NewHull("hull", pbo, pbo);
  pbo->as_ulFlags |= ASF_CLUSTERACTIVATED;
  pbo->WakeUp();
  EXPECT_TRUE(Active().empty());
  EXPECT_FALSE(pbo->as_ulFlags & ASF_ACTIVE);
  EXPECT_TRUE(CTestHull::s_astrJournal.empty());

  // Unmarked, the same body wakes and passes the wake-up on to its hull.
  pbo->as_ulFlags &= ~ULONG(ASF_CLUSTERACTIVATED);
  pbo->WakeUp();
  EXPECT_EQ(Active(), std::vector<CBody *>{pbo});
  EXPECT_EQ(CTestHull::s_astrJournal, std::vector<std::string>{"hull.WakeUp"});
  (void)pth;
}

TEST_F(BodyTest, SleepLeavesTheActiveListAndClearsTheMark) {
  CBody *pbo = NewBody();
  pbo->Initialize();
  pbo->Deactivate();
  EXPECT_TRUE(Active().empty());
  EXPECT_EQ(Domain()->pd_cboBodies.Count(), 1);
  EXPECT_EQ(pbo->as_ulFlags & (ULONG(ASF_ACTIVE) | ULONG(ASF_CLUSTERACTIVATED) | ULONG(ASF_JUSTSLEPT)), ULONG(ASF_JUSTSLEPT));
  // The next wake-up appends it again.
  pbo->WakeUp();
  EXPECT_EQ(Active(), std::vector<CBody *>{pbo});
}

TEST_F(BodyTest, VelocityChangesBelowTheThresholdAreIgnored) {
  struct Case {
    const char *strWhat;
    Vector3f vNew;
    bool bTaken;
  };
  // From (1, 0, 0): a change of 0.003 squares to 9e-6, below 0.00316^2 = 9.9856e-6; 0.0032 to 1.024e-5.
  const Case aCases[] = {
      {"same", {1.0f, 0.0f, 0.0f}, false},
      {"0.003 along X", {1.003f, 0.0f, 0.0f}, false},
      {"0.003 along Y", {1.0f, 0.003f, 0.0f}, false},
      {"0.0032 along Z", {1.0f, 0.0f, 0.0032f}, true},
      {"reversed", {-1.0f, 0.0f, 0.0f}, true},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    for (bool bAngular : {false, true}) {
      CBody *pbo = NewBody();
      pbo->bo_vVelocity = {1, 0, 0};
      pbo->bo_vAngVelocity = {1, 0, 0};
      if (bAngular) {
        pbo->SetAngularVelocity(c.vNew);
      } else {
        pbo->SetVelocity(c.vNew);
      }
      const Vector3f vStored = bAngular ? pbo->bo_vAngVelocity : pbo->bo_vVelocity;
      EXPECT_EQ(vStored, c.bTaken ? c.vNew : (Vector3f{1, 0, 0}));
      EXPECT_EQ(Domain()->IsActiveBody(pbo), c.bTaken ? TRUE : FALSE);
    }
  }
}

TEST_F(BodyTest, AHybridBodyDoesNotTurn) {
  CBody *pbo = NewBody<CHybridBody>();
  pbo->bo_vAngVelocity = {1, 2, 3};
  pbo->SetAngularVelocity({4, 5, 6});
  EXPECT_EQ(pbo->bo_vAngVelocity, (Vector3f{1, 2, 3}));
  EXPECT_TRUE(Active().empty());
  Vector3f v{9, 9, 9};
  EXPECT_EQ(*pbo->GetAngularVelocity(&v), Vector3f{});
  pbo->SetVelocity({0, 1, 0});
  EXPECT_EQ(*pbo->GetVelocity(&v), (Vector3f{0, 1, 0}));
}

TEST_F(BodyTest, ForcesAndTorquesAccumulateAndWake) {
  CBody *pbo = NewBody();
  pbo->SetForce({1, 2, 3});
  EXPECT_EQ(Active(), std::vector<CBody *>{pbo});
  pbo->Deactivate();
  pbo->AddForce({1, 1, 1});
  EXPECT_EQ(Active(), std::vector<CBody *>{pbo});
  pbo->SetTorque({0, 0, 1});
  pbo->AddTorque({0, 0, 2});
  Vector3f v;
  EXPECT_EQ(*pbo->GetForce(&v), (Vector3f{2, 3, 4}));
  EXPECT_EQ(*pbo->GetTorque(&v), (Vector3f{0, 0, 3}));
  EXPECT_EQ(Active().size(), 1u);
}

TEST_F(BodyTest, MovingABodyWakesIt) {
  CBody *pbo = NewBody();
  const QuatVect qvOld = QuatVect::Identity();
  const QuatVect qvNew{Quaternion4f::Identity(), Vector3f{0, 1, 0}};
  pbo->OnPlacementChanged(&qvOld, &qvNew);
  EXPECT_EQ(Active(), std::vector<CBody *>{pbo});
}

TEST_F(BodyTest, DestroyingABodyWakesTheFarEndsAndReleasesItsHulls) {
  CBody *pboA = NewBody();
  CBody *pboB = NewBody();
  CBody *pboC = NewBody();
  CJoint *pjoAB = Join(pboA, pboB);
  CJoint *pjoCA = Join(pboC, pboA);
  CJoint *pjoBC = Join(pboB, pboC);
  CTestHull *pthOuter = NewHull("outer", pboA, pboA);
  CTestHull *pthInner = NewHull("inner", pthOuter, pboA);
  pboA->Initialize();
  for (CBody *pbo : {pboA, pboB, pboC}) pbo->Deactivate();
  ASSERT_TRUE(Active().empty());
  CTestHull::s_astrJournal.clear();

  Destroy(pboA);
  // B and C were woken; A left both lists.
  EXPECT_TRUE(Domain()->IsActiveBody(pboB));
  EXPECT_TRUE(Domain()->IsActiveBody(pboC));
  EXPECT_FALSE(IsListed(Domain()->pd_cboBodies, pboA));
  EXPECT_FALSE(IsListed(Domain()->pd_cboActiveBodies, pboA));
  // The two joints of A are unlinked and the lists of B and C hold only the joint between them.
  for (CJoint *pjo : {pjoAB, pjoCA}) {
    EXPECT_EQ(pjo->jo_pboSrc, nullptr);
    EXPECT_EQ(pjo->jo_pboDst, nullptr);
    EXPECT_FALSE(pjo->jo_ulFlags & JOF_ENABLED);
  }
  EXPECT_EQ(pboB->bo_pjoFirst, pjoBC);
  EXPECT_EQ(pjoBC->jo_pjoNextInSrc, nullptr);
  EXPECT_EQ(pboC->bo_pjoFirst, pjoBC);
  EXPECT_EQ(pjoBC->jo_pjoNextInDst, nullptr);
  // The hulls below forgot the body, the inner one through the outer one.
  EXPECT_EQ(pthOuter->hu_pboBody, nullptr);
  EXPECT_EQ(pthInner->hu_pboBody, nullptr);
  std::vector<std::string> astrReleases;
  for (const std::string &str : CTestHull::s_astrJournal) {
    if (str.find(".SetBody") != std::string::npos) astrReleases.push_back(str);
  }
  EXPECT_EQ(astrReleases, (std::vector<std::string>{"outer.SetBody(null)", "inner.SetBody(null)"}));
}

TEST_F(BodyTest, ABodyLeavesTheDomainItJoinedWhicheverWorldIsCurrent) {
  CBody *pbo = NewBody();
  pbo->Initialize();
  CPhysicsDomain *ppdFirst = Domain();
  Ptr<CWorld> pwoOther = memNew<CWorld>();
  wldSetCurrentWorld(pwoOther);
  pbo->Deactivate();
  EXPECT_FALSE(ppdFirst->IsActiveBody(pbo));
  EXPECT_TRUE(IsListed(ppdFirst->pd_cboBodies, pbo));

  wldSetCurrentWorld(nullptr);
  Destroy(pbo);
  EXPECT_EQ(ppdFirst->pd_cboBodies.Count(), 0);
  EXPECT_EQ(pwoOther->wo_ppdPhysics->pd_cboBodies.Count(), 0);
  wldSetCurrentWorld(pw_pwo);
}

TEST_F(BodyTest, WithoutACurrentWorldTheDomainStepIsSkipped) {
  wldSetCurrentWorld(nullptr);
  CBody *pbo = NewBody();
  pbo->Initialize();
  EXPECT_TRUE(pbo->as_ulFlags & ASF_INITIALIZED);
  EXPECT_FALSE(pbo->as_ulFlags & ASF_ACTIVE);
  EXPECT_EQ(pbo->bo_ppdDomain, nullptr);
  pbo->Deactivate();
  EXPECT_FALSE(pbo->as_ulFlags & ASF_JUSTSLEPT);
  wldSetCurrentWorld(pw_pwo);
  EXPECT_EQ(Domain()->pd_cboBodies.Count(), 0);
  EXPECT_TRUE(Active().empty());
}

TEST_F(BodyTest, ADamagedJointListNeitherHangsNorLoops) {
  CBody *pboA = NewBody();
  CBody *pboB = NewBody();
  CBody *pboC = NewBody();
  CJoint *pjoAB = Join(pboA, pboB);
  CJoint *pjoAC = Join(pboA, pboC);
  // A's list (AC, AB) is closed into a loop.
  pjoAB->jo_pjoNextInSrc = pjoAC;
  pboA->WakeUp();
  EXPECT_EQ(Active(), (std::vector<CBody *>{pboC, pboB, pboA}));

  CBody *pboD = NewBody();
  EXPECT_EQ(pjoAB->FindPreviousInList(pboA), pjoAC);
  EXPECT_EQ(pjoAB->FindPreviousInList(pboD), nullptr);
  Join(pboD, nullptr)->FindPreviousInList(pboA);

  // Destruction detaches both joints and stops where the loop leads back to a detached one.
  Destroy(pboA);
  EXPECT_EQ(pjoAB->jo_pboSrc, nullptr);
  EXPECT_EQ(pjoAC->jo_pboSrc, nullptr);
  EXPECT_EQ(pboB->bo_pjoFirst, nullptr);
  EXPECT_EQ(pboC->bo_pjoFirst, nullptr);
}

TEST_F(BodyTest, AListThatNamesAJointOfOtherBodiesStopsThere) {
  CBody *pboA = NewBody();
  CBody *pboB = NewBody();
  CBody *pboC = NewBody();
  CJoint *pjoBC = Join(pboB, pboC);
  pboA->bo_pjoFirst = pjoBC;
  pboA->WakeUp();
  EXPECT_TRUE(pboA->as_ulFlags & ASF_ACTIVE);
  Destroy(pboA);
  // The stranger joint was detached (waking its bodies); the loop ended although A was never in its lists.
  EXPECT_EQ(pjoBC->jo_pboSrc, nullptr);
  EXPECT_EQ(pboB->bo_pjoFirst, nullptr);
  EXPECT_EQ(pboC->bo_pjoFirst, nullptr);
}

TEST_F(BodyTest, HullsInALoopingSiblingListAreReleasedOnceEach) {
  CBody *pbo = NewBody();
  CTestHull *pthFirst = NewHull("first", pbo, pbo);
  CTestHull *pthSecond = NewHull("second", pbo, pbo);
  // The list (second, first) is closed into a loop, as a damaged file may have it.
  pthFirst->as_pasNextSibling = pthSecond;
  CTestHull::s_astrJournal.clear();
  Destroy(pbo);
  EXPECT_EQ(CTestHull::s_astrJournal, (std::vector<std::string>{"second.SetBody(null)", "first.SetBody(null)"}));
  EXPECT_EQ(pthFirst->hu_pboBody, nullptr);
  EXPECT_EQ(pthSecond->hu_pboBody, nullptr);
}

TEST_F(BodyTest, AWakeUpWakesAChainOfAnyLengthWhole) {
  // A chain of bodies joined one to the next: each wake-up passes on to the next body before it appends its
  // own, so the last body is listed first and the first body last.
  const INDEX ctBodies = 1500;
  std::vector<CBody *> apbo;
  for (INDEX i = 0; i < ctBodies; i++) apbo.push_back(NewBody());
  for (INDEX i = 0; i + 1 < ctBodies; i++) Join(apbo[i], apbo[i + 1]);
  CLogWatch lw;
  apbo[0]->WakeUp();
  const std::vector<CBody *> apboActive = Active();
  ASSERT_EQ(INDEX(apboActive.size()), ctBodies);
  for (INDEX i = 0; i < ctBodies; i++) {
    EXPECT_EQ(apboActive[size_t(i)], apbo[ctBodies - 1 - i]) << i;
    EXPECT_TRUE(apbo[i]->as_ulFlags & ASF_ACTIVE) << i;
  }
  for (const std::string &str : lw.Texts()) EXPECT_EQ(str.find("Code guard was activated"), std::string::npos);
}

} // namespace
