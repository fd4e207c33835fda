// Mechanisms: where a part stands, finding parts and their parents, which mechanisms ignore each other (and
// keep ignoring each other after a read), what a mechanism takes with it when it goes, and the motion handler
// that poses a model's bones from the parts' bodies with its 0.2-second blend.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/model/AnimClock.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Mechanism.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Two mechanisms in one file, as a world holds them.
struct CTestMechanismPair {
  MD_DECLARE_STRUCT(CTestMechanismPair)
public:
  ~CTestMechanismPair() {
    memDeleteObject(tmp_pmchA);
    memDeleteObject(tmp_pmchB);
  }
  CMechanism *tmp_pmchA = nullptr;
  CMechanism *tmp_pmchB = nullptr;
};

MD_MODULE("PhysicsTest");

MD_BEGIN_CLASS(CTestMechanismPair, void, 1, MDO_CREATABLE)
  MD_MEMBER(tmp_pmchA, "1").Flags(SMF_OWNED)
  MD_MEMBER(tmp_pmchB, "2").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

constexpr FLOAT SIN45 = 0.70710678f;

QuatVect Placement(const Vector3f &v, const Quaternion4f &q = Quaternion4f::Identity()) { return {q, v}; }

CMechanismPart Part(const char *strName, INDEX iParent) {
  CMechanismPart mp;
  mp.mp_idPartName = IDENT(strName);
  mp.mp_iParent = iParent;
  return mp;
}

CDynamicBody *NewBodyAt(const QuatVect &qv) {
  CDynamicBody *pbo = memNew<CDynamicBody>();
  pbo->as_qvRelPlacement = qv;
  pbo->as_qvAbsPlacement = qv;
  return pbo;
}

void ExpectVector(const Vector3f &v, const Vector3f &vExpected, FLOAT fTolerance = 0.0f) {
  EXPECT_NEAR(v.x, vExpected.x, fTolerance);
  EXPECT_NEAR(v.y, vExpected.y, fTolerance);
  EXPECT_NEAR(v.z, vExpected.z, fTolerance);
}

void ExpectRotation(const Quaternion4f &q, const Quaternion4f &qExpected, FLOAT fTolerance = 0.0f) {
  EXPECT_NEAR(q.x, qExpected.x, fTolerance);
  EXPECT_NEAR(q.y, qExpected.y, fTolerance);
  EXPECT_NEAR(q.z, qExpected.z, fTolerance);
  EXPECT_NEAR(q.w, qExpected.w, fTolerance);
}

// The renderable's own instance (made for it when the models are linked), which it deletes.
CModelInstance *InstanceOf(CModelRenderable *pmr) {
  if (pmr->mr_pmiModelInstance == nullptr) pmr->mr_pmiModelInstance = mdlNewModelInstance();
  return pmr->mr_pmiModelInstance;
}

Time Seconds(DOUBLE dSeconds) { return Time{SQUAD(dSeconds * 4294967296.0)}; }

class MechanismTest : public PhysicsWorldFixture {
protected:
  void TearDown() override {
    aniSetAnimationTime(Time{0});
    PhysicsWorldFixture::TearDown();
  }
};

} // namespace

TEST_F(MechanismTest, NewMechanismsAndHandlersStartEmpty) {
  const CMetaPointer mp = mdtNewObject("CMechanism");
  ASSERT_NE(mp.mp_pObject, nullptr);
  const CMechanism &mch = *static_cast<const CMechanism *>(mp.mp_pObject);
  EXPECT_EQ(mch.mch_aptMechanismParts.ssa_ctGrowStep, 1);
  EXPECT_EQ(mch.mch_aubIntercollisionTable.ssa_ctGrowStep, 16);
  EXPECT_EQ(mch.mch_cmechIgnoreList.ssa_ctGrowStep, 16);
  EXPECT_EQ(mch.mch_qvRenderableOrg, QuatVect::Identity());
  EXPECT_EQ(mch.mch_vVelocity, Vector3f(0, 0, 0));
  EXPECT_EQ(mch.mch_fMass, 0.0f);
  EXPECT_TRUE(mch.mch_hre.IsNull());
  EXPECT_TRUE(mch.mch_hmchParentMechanism.IsNull());
  EXPECT_EQ(mch.mch_pmmhMotionHandler, nullptr);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);

  const CMechanismPart mpNew;
  EXPECT_EQ(mpNew.mp_iParent, -1);
  EXPECT_EQ(mpNew.mp_qvAspectOffset, QuatVect::Identity());
  const CMechanismPartMassProperties mpmp;
  EXPECT_EQ(mpmp.mpmp_afShapeMass.ssa_ctGrowStep, 16);
  EXPECT_EQ(mpmp.mpmp_pmpTemplate, nullptr);

  CMechanismMotionHandler mmh;
  EXPECT_EQ(mmh.mmh_pmchMechanism, nullptr);
  EXPECT_EQ(mmh.mmh_timStartTime.value, 0);
  EXPECT_FALSE(mmh.mmh_bEvaluatingAnim);
}

TEST_F(MechanismTest, APartStandsWhereItsBodyOrElseItsHullStands) {
  // A quarter turn about y.
  const Quaternion4f qTurn{0.0f, SIN45, 0.0f, SIN45};
  struct Case {
    const char *strName;
    BOOL bBody, bHull;
    QuatVect qvBody, qvHull, qvOffset;
    QuatVect qvExpected;
  } aCases[] = {
      // The offset's inverse is applied in the body's frame: R(turn) (0, -1, 0) is (0, -1, 0).
      {"body", TRUE, TRUE, Placement({1, 2, 3}, qTurn), Placement({9, 9, 9}), Placement({0, 1, 0}),
       Placement({1, 1, 3}, qTurn)},
      {"hull only", FALSE, TRUE, {}, Placement({5, 0, 0}), Placement({0, 0, 2}), Placement({5, 0, -2})},
      {"neither", FALSE, FALSE, {}, {}, Placement({0, 1, 0}), Placement({0, -1, 0})},
      {"a rotation of length 0 is the identity", TRUE, FALSE, Placement({1, 0, 0}, {0, 0, 0, 0}),
       {}, QuatVect::Identity(), Placement({1, 0, 0})},
      {"a long rotation is normalised", TRUE, FALSE, Placement({0, 0, 0}, {0, 0, 0, 2}), {},
       QuatVect::Identity(), QuatVect::Identity()},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    CMechanismPart mp = Part("Part", -1);
    mp.mp_qvAspectOffset = c.qvOffset;
    CDynamicBody bo;
    bo.as_qvAbsPlacement = c.qvBody;
    CTestHull hu;
    hu.as_qvAbsPlacement = c.qvHull;
    if (c.bBody) mp.mp_pboBody = &bo;
    if (c.bHull) mp.mp_phuHull = &hu;
    const QuatVect qv = CMechanism::GetPartPlacement(mp);
    ExpectVector(qv.v, c.qvExpected.v, 1e-6f);
    ExpectRotation(qv.q, c.qvExpected.q, 1e-6f);
  }
}

TEST_F(MechanismTest, PartsAreFoundByNameAndParentsOnlyInsideTheArray) {
  CMechanism mch;
  mch.mch_aptMechanismParts.Push(Part("Root", -1));
  mch.mch_aptMechanismParts.Push(Part("Arm", 0));
  mch.mch_aptMechanismParts.Push(Part("Arm", 1));
  mch.mch_aptMechanismParts.Push(Part("Stray", 7));
  mch.mch_aptMechanismParts.Push(Part("Lost", -2));
  CStaticStackArray<CMechanismPart> &amp = mch.mch_aptMechanismParts;
  EXPECT_EQ(mch.FindPart(IDENT("Arm")), &amp[1]);
  EXPECT_EQ(mch.FindPart(IDENT("Leg")), nullptr);
  struct Case {
    INDEX iPart;
    INDEX iExpectedParent; // -1 for none
  } aCases[] = {{0, -1}, {1, 0}, {2, 1}, {3, -1}, {4, -1}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.iPart);
    CMechanismPart *pmpParent = mch.GetParentPart(amp[c.iPart]);
    EXPECT_EQ(pmpParent, c.iExpectedParent < 0 ? nullptr : &amp[c.iExpectedParent]);
  }
  // mp_iParent equal to the count (5 parts) names no part.
  amp[3].mp_iParent = 5;
  EXPECT_EQ(mch.GetParentPart(amp[3]), nullptr);
}

TEST_F(MechanismTest, MechanismsIgnoreTheirParentAndWhatTheShorterListHolds) {
  CMechanism *pmchA = memNew<CMechanism>();
  CMechanism *pmchB = memNew<CMechanism>();
  CMechanism *pmchC = memNew<CMechanism>();
  EXPECT_FALSE(CMechanism::IgnoresCollisionWith(pmchA, pmchB));
  EXPECT_FALSE(CMechanism::IgnoresCollisionWith(pmchA, nullptr));
  // The parent handle, either way round.
  pmchB->mch_hmchParentMechanism = pmchA;
  EXPECT_TRUE(CMechanism::IgnoresCollisionWith(pmchA, pmchB));
  EXPECT_TRUE(CMechanism::IgnoresCollisionWith(pmchB, pmchA));
  EXPECT_FALSE(CMechanism::IgnoresCollisionWith(pmchB, pmchC));
  pmchB->mch_hmchParentMechanism = Handle<CMechanism>();
  // Lists set by hand, not mutual, show which list is searched: the shorter, the first one's when equal.
  pmchA->mch_cmechIgnoreList.Add(pmchB);
  EXPECT_FALSE(CMechanism::IgnoresCollisionWith(pmchA, pmchB)) << "B's empty list is the shorter";
  pmchB->mch_cmechIgnoreList.Add(pmchC);
  EXPECT_TRUE(CMechanism::IgnoresCollisionWith(pmchA, pmchB)) << "equal lengths: A's list";
  EXPECT_FALSE(CMechanism::IgnoresCollisionWith(pmchB, pmchA)) << "equal lengths: B's list";
  pmchA->mch_cmechIgnoreList.Clear();
  pmchB->mch_cmechIgnoreList.Clear();

  // Listed mutually, they ignore each other; the one that goes leaves the other's list.
  pmchA->AddIgnoredMechanism(pmchB);
  pmchA->AddIgnoredMechanism(pmchC);
  pmchA->AddIgnoredMechanism(pmchB);
  EXPECT_EQ(pmchA->mch_cmechIgnoreList.Count(), 2);
  EXPECT_TRUE(CMechanism::IgnoresCollisionWith(pmchB, pmchA));
  EXPECT_TRUE(CMechanism::IgnoresCollisionWith(pmchC, pmchA));
  EXPECT_FALSE(CMechanism::IgnoresCollisionWith(pmchB, pmchC));
  memDeleteObject(pmchA);
  EXPECT_EQ(pmchB->mch_cmechIgnoreList.Count(), 0);
  EXPECT_EQ(pmchC->mch_cmechIgnoreList.Count(), 0);
  memDeleteObject(pmchB);
  memDeleteObject(pmchC);
}

TEST_F(MechanismTest, IgnoreListsAreMutualAfterARead) {
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CTestMechanismPair tmp;
    tmp.tmp_pmchA = memNew<CMechanism>();
    tmp.tmp_pmchB = memNew<CMechanism>();
    tmp.tmp_pmchA->mch_idMechanismName = IDENT("A");
    // Only A lists B, twice, and itself; the file says no more.
    tmp.tmp_pmchA->mch_cmechIgnoreList.Add(tmp.tmp_pmchB);
    tmp.tmp_pmchA->mch_cmechIgnoreList.Add(tmp.tmp_pmchB);
    tmp.tmp_pmchA->mch_cmechIgnoreList.Add(tmp.tmp_pmchA);
    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, CTestMechanismPair::mdGetStaticType(), &tmp);
    md_bSaveAsText = FALSE;
    tmp.tmp_pmchA->mch_cmechIgnoreList.Clear();
    strm.SetPos(0);
    CMetaPointer mp;
    try {
      mp = mdReadMetaStream(strm);
    } catch (const CException &ex) {
      FAIL() << ex.GetMessage();
    }
    CTestMechanismPair *ptmp = static_cast<CTestMechanismPair *>(mp.mp_pObject);
    ASSERT_NE(ptmp, nullptr);
    CMechanism *pmchA = ptmp->tmp_pmchA, *pmchB = ptmp->tmp_pmchB;
    ASSERT_STREQ(pmchA->mch_idMechanismName.ConstData(), "A");
    ASSERT_EQ(pmchA->mch_cmechIgnoreList.Count(), 1);
    EXPECT_EQ(pmchA->mch_cmechIgnoreList[0], pmchB);
    ASSERT_EQ(pmchB->mch_cmechIgnoreList.Count(), 1);
    EXPECT_EQ(pmchB->mch_cmechIgnoreList[0], pmchA);
    // So deleting A first leaves nothing of it in B's list.
    memDeleteObject(ptmp->tmp_pmchA);
    ptmp->tmp_pmchA = nullptr;
    EXPECT_EQ(pmchB->mch_cmechIgnoreList.Count(), 0);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST_F(MechanismTest, AMechanismTakesItsPartsRenderableLinkAndHandlerWithIt) {
  const ULONG ctBodiesBefore = memStatsOf<CDynamicBody>()->as_ctObjects;
  const ULONG ctHullsBefore = memStatsOf<CTestHull>()->as_ctObjects;
  const ULONG ctJointsBefore = memStatsOf<CHingeJoint>()->as_ctObjects;
  const ULONG ctParametersBefore = memStatsOf<CMechanismPartParametersWheel>()->as_ctObjects;
  const ULONG ctHandlersBefore = memStatsOf<CMechanismMotionHandler>()->as_ctObjects;

  CModelRenderable *pmr = memNew<CModelRenderable>();
  CDynamicBody *pboCarrier = NewBodyAt(QuatVect::Identity());
  pmr->SetParent(pboCarrier);
  CModelInstance *pmi = InstanceOf(pmr);

  CMechanism *pmch = memNew<CMechanism>();
  pmch->mch_hre.SetHandle(hdlGetHandle(reinterpret_cast<CObject *>(pmr)));
  // Part 0: its main hull hangs below its body, so the body's tree takes it.
  CMechanismPart mpRoot = Part("Root", -1);
  mpRoot.mp_pboBody = NewBodyAt(QuatVect::Identity());
  mpRoot.mp_phuHull = memNew<CTestHull>();
  mpRoot.mp_phuHull->SetParent(mpRoot.mp_pboBody);
  // Part 1: a body, a separate hull, a joint to part 0's body and parameters.
  CMechanismPart mpWheel = Part("Wheel", 0);
  mpWheel.mp_pboBody = NewBodyAt(Placement({1, 0, 0}));
  mpWheel.mp_phuHull = memNew<CTestHull>();
  CHingeJoint *pjo = memNew<CHingeJoint>();
  pjo->jo_pboSrc = mpRoot.mp_pboBody;
  pjo->jo_pboDst = mpWheel.mp_pboBody;
  mpWheel.mp_pjoJoint = pjo;
  mpWheel.mp_pmppParameters = memNew<CMechanismPartParametersWheel>();
  pmch->mch_aptMechanismParts.Push(mpRoot);
  pmch->mch_aptMechanismParts.Push(mpWheel);
  CMechanismMotionHandler *pmmh = memNew<CMechanismMotionHandler>();
  pmmh->mmh_pmchMechanism = pmch;
  pmch->mch_pmmhMotionHandler = pmmh;
  CModelInstance::GetAnimQueue(pmi)->AddMotionHandler(pmmh);
  cldSetRayIgnoredMechanism(pmch);

  memDeleteObject(pmch);
  EXPECT_EQ(pmr->as_pasParent, nullptr);
  EXPECT_EQ(pboCarrier->as_pasFirstChild, nullptr);
  EXPECT_EQ(CModelInstance::GetAnimQueue(pmi)->aq_paqi->aq_amhMotionHandlers.Count(), 0);
  EXPECT_EQ(cldRayQueryState().rcs_pmchIgnored, nullptr);
  EXPECT_EQ(memStatsOf<CDynamicBody>()->as_ctObjects, ctBodiesBefore + 1) << "only the carrier is left";
  EXPECT_EQ(memStatsOf<CTestHull>()->as_ctObjects, ctHullsBefore);
  EXPECT_EQ(memStatsOf<CHingeJoint>()->as_ctObjects, ctJointsBefore);
  EXPECT_EQ(memStatsOf<CMechanismPartParametersWheel>()->as_ctObjects, ctParametersBefore);
  EXPECT_EQ(memStatsOf<CMechanismMotionHandler>()->as_ctObjects, ctHandlersBefore);
  memDeleteObject(pmr);
  memDeleteObject(pboCarrier);
}

TEST_F(MechanismTest, AJointWhoseListLeadsBackToItselfLeavesItsBodiesClean) {
  // As a damaged file may have it: the joint is first in the destination body's list and its link in that
  // list names itself.
  CMechanism *pmch = memNew<CMechanism>();
  CMechanismPart mpRoot = Part("Root", -1);
  mpRoot.mp_pboBody = NewBodyAt(QuatVect::Identity());
  CMechanismPart mpArm = Part("Arm", 0);
  mpArm.mp_pboBody = NewBodyAt(Placement({0, 1, 0}));
  CHingeJoint *pjo = memNew<CHingeJoint>();
  pjo->jo_pboSrc = mpRoot.mp_pboBody;
  pjo->jo_pboDst = mpArm.mp_pboBody;
  mpRoot.mp_pboBody->bo_pjoFirst = pjo;
  mpArm.mp_pboBody->bo_pjoFirst = pjo;
  pjo->jo_pjoNextInDst = pjo;
  mpArm.mp_pjoJoint = pjo;
  pmch->mch_aptMechanismParts.Push(mpRoot);
  pmch->mch_aptMechanismParts.Push(mpArm);
  CBody *pboArm = mpArm.mp_pboBody;
  // The joint goes first; the body it leaves must not keep it.
  memDeleteObject(pjo);
  pmch->mch_aptMechanismParts[1].mp_pjoJoint = nullptr;
  EXPECT_EQ(pboArm->bo_pjoFirst, nullptr);
  memDeleteObject(pmch);
}

TEST_F(MechanismTest, ABodyHungBelowAPartLosesAJointThatDoesNotNameIt) {
  // As a damaged file may have it: a third body hangs below the root's body, and its list starts with the
  // arm's joint, which joins the root and the arm only. The joint goes before the root's tree does; the
  // hung body must not keep it (the sanitiser catches a detach of the freed joint).
  CMechanism *pmch = memNew<CMechanism>();
  CMechanismPart mpRoot = Part("Root", -1);
  mpRoot.mp_pboBody = NewBodyAt(QuatVect::Identity());
  CMechanismPart mpArm = Part("Arm", 0);
  mpArm.mp_pboBody = NewBodyAt(Placement({0, 1, 0}));
  CDynamicBody *pboHung = NewBodyAt(Placement({0, 2, 0}));
  pboHung->SetParent(mpRoot.mp_pboBody);
  CHingeJoint *pjo = memNew<CHingeJoint>();
  pjo->jo_pboSrc = mpRoot.mp_pboBody;
  pjo->jo_pboDst = mpArm.mp_pboBody;
  mpRoot.mp_pboBody->bo_pjoFirst = pjo;
  mpArm.mp_pboBody->bo_pjoFirst = pjo;
  pboHung->bo_pjoFirst = pjo;
  mpArm.mp_pjoJoint = pjo;
  pmch->mch_aptMechanismParts.Push(mpRoot);
  pmch->mch_aptMechanismParts.Push(mpArm);
  // What a read does when it has made the mechanism.
  mdtNotifyPostLoad(CMechanism::mdGetStaticType(), pmch);
  EXPECT_EQ(pboHung->bo_pjoFirst, nullptr);
  // The joint's own bodies keep it.
  EXPECT_EQ(pmch->mch_aptMechanismParts[0].mp_pboBody->bo_pjoFirst, pjo);
  EXPECT_EQ(pjo->jo_pboDst, pmch->mch_aptMechanismParts[1].mp_pboBody);
  // The same mending before the parts go.
  pboHung->bo_pjoFirst = pjo;
  memDeleteObject(pmch);
}

namespace {

// A renderable with a stretched model, a mechanism with a root and an arm, and a pose of three bones (root,
// arm and one without a part) handed to the motion handler.
class MotionHandlerTest : public MechanismTest {
public:
  void SetUp() override {
    MechanismTest::SetUp();
    Build();
  }
  void TearDown() override {
    Destroy();
    MechanismTest::TearDown();
  }
  void Build() {
    mht_pmr = memNew<CModelRenderable>();
    mht_pmr->as_qvAbsPlacement = Placement({0, 0, 1});
    mht_pmi = InstanceOf(mht_pmr);
    mht_pmch = memNew<CMechanism>();
    mht_pmch->mch_hre.SetHandle(hdlGetHandle(reinterpret_cast<CObject *>(mht_pmr)));
    mht_pmch->mch_qvRenderableOrg = Placement({0, 0, 1});
    CMechanismPart mpRoot = Part("Root", -1);
    mpRoot.mp_pboBody = NewBodyAt(Placement({0, 0, 4}));
    CMechanismPart mpArm = Part("Arm", 0);
    mpArm.mp_pboBody = NewBodyAt(Placement({0, 2, 4}));
    mht_pmch->mch_aptMechanismParts.Push(mpRoot);
    mht_pmch->mch_aptMechanismParts.Push(mpArm);
    mht_mmh.mmh_pmchMechanism = mht_pmch;
    mht_mmh.mmh_timStartTime = Seconds(10.0);
    mht_mmh.mmh_bEvaluatingAnim = FALSE;
    mht_eq.Clear();
    for (const char *strBone : {"Root", "Arm", "Tail"}) {
      mht_eq.eq_aidEnvelopes.Push(IDENT(strBone));
      CPositionEval pe;
      pe.er_vResult = {1, 1, 1};
      mht_eq.eq_apePositions.Push(pe);
      mht_eq.eq_areRotations.Push(CRotationEval());
      mht_eq.eq_afPosLengths.Push(1.0f);
    }
  }
  void Destroy() {
    memDeleteObject(mht_pmch);
    memDeleteObject(mht_pmr);
  }
  Vector3f &Position(INDEX iBone) { return mht_eq.eq_apePositions[iBone].er_vResult; }
  Quaternion4f &Rotation(INDEX iBone) { return mht_eq.eq_areRotations[iBone].er_vResult; }
  CAspect *Body(INDEX iPart) { return mht_pmch->mch_aptMechanismParts[iPart].mp_pboBody; }

  CModelRenderable *mht_pmr = nullptr;
  CModelInstance *mht_pmi = nullptr;
  CMechanism *mht_pmch = nullptr;
  CMechanismMotionHandler mht_mmh;
  CEvaluationQuery mht_eq;
};

} // namespace

TEST_F(MotionHandlerTest, WithoutWhatItNeedsTheHandlerChangesNothing) {
  aniSetAnimationTime(Seconds(11.0));
  struct Case {
    const char *strName;
    void (*pfBreak)(MotionHandlerTest &t);
  } aCases[] = {
      {"no mechanism", [](MotionHandlerTest &t) { t.mht_mmh.mmh_pmchMechanism = nullptr; }},
      {"the animation is evaluating", [](MotionHandlerTest &t) { t.mht_mmh.mmh_bEvaluatingAnim = TRUE; }},
      {"a position too few", [](MotionHandlerTest &t) { t.mht_eq.eq_apePositions.Delete(0); }},
      {"a rotation too many", [](MotionHandlerTest &t) { t.mht_eq.eq_areRotations.Push(CRotationEval()); }},
      {"no lengths", [](MotionHandlerTest &t) { t.mht_eq.eq_afPosLengths.Clear(); }},
      {"no renderable", [](MotionHandlerTest &t) { t.mht_pmch->mch_hre = Handle<CModelRenderable>(); }},
      {"every part disabled or out of the tree",
       [](MotionHandlerTest &t) {
         t.mht_pmch->mch_aptMechanismParts[0].mp_bDisableMotionHandler = TRUE;
         t.mht_pmch->mch_aptMechanismParts[1].mp_iParent = 2; // the number of parts
       }},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    Destroy();
    Build();
    aniSetAnimationTime(Seconds(11.0));
    c.pfBreak(*this);
    EXPECT_EQ(mht_mmh.Evaluate(mht_eq), 0);
    for (INDEX i = 0; i < mht_eq.eq_apePositions.Count(); i++) ExpectVector(Position(i), {1, 1, 1});
  }
}

TEST_F(MotionHandlerTest, AfterTheBlendBonesFollowTheBodiesExactly) {
  for (DOUBLE dAfter : {0.2, 0.5, 30.0}) {
    SCOPED_TRACE(dAfter);
    aniSetAnimationTime(Seconds(10.0 + dAfter));
    for (INDEX i = 0; i < 3; i++) Position(i) = {1, 1, 1};
    EXPECT_EQ(mht_mmh.Evaluate(mht_eq), 1);
    // The root relative to the renderable at (0, 0, 1); the arm relative to the root.
    ExpectVector(Position(0), {0, 0, 3});
    ExpectVector(Position(1), {0, 2, 0});
    ExpectVector(Position(2), {1, 1, 1}); // a bone without a part
  }
  // A disabled part's bone keeps its animated pose.
  mht_pmch->mch_aptMechanismParts[1].mp_bDisableMotionHandler = TRUE;
  Position(1) = {1, 1, 1};
  mht_mmh.Evaluate(mht_eq);
  ExpectVector(Position(1), {1, 1, 1});
}

TEST_F(MotionHandlerTest, AStretchedModelGetsShorterBones) {
  mht_pmi->mi_vStretch = {2, 2, 2};
  aniSetAnimationTime(Seconds(11.0));
  mht_mmh.Evaluate(mht_eq);
  ExpectVector(Position(0), {0, 0, 1.5f});
  ExpectVector(Position(1), {0, 1, 0});
  // A flattened axis has nothing to divide by.
  mht_pmi->mi_vStretch = {0, 4, 1};
  mht_mmh.Evaluate(mht_eq);
  ExpectVector(Position(1), {0, 0.5f, 0});
}

TEST_F(MotionHandlerTest, AtTheStartTimeTheAnimatedPoseStands) {
  aniSetAnimationTime(Seconds(10.0));
  const Quaternion4f qAnimated{0.0f, 0.0f, SIN45, SIN45};
  Rotation(0) = qAnimated;
  Rotation(1) = qAnimated;
  EXPECT_EQ(mht_mmh.Evaluate(mht_eq), 1);
  // The renderable stands where physics took over, so the root's carried pose is the animated one.
  ExpectVector(Position(0), {1, 1, 1});
  ExpectVector(Position(1), {1, 1, 1});
  ExpectRotation(Rotation(0), qAnimated, 1e-7f);
  ExpectRotation(Rotation(1), qAnimated);
  // Before the start time the blend has not begun either.
  aniSetAnimationTime(Seconds(9.0));
  mht_mmh.Evaluate(mht_eq);
  ExpectVector(Position(1), {1, 1, 1});
}

TEST_F(MotionHandlerTest, TheAnimatedRootIsCarriedOnAtTheRenderablesSpeed) {
  // 0.125 s after the start: the blend is at 0.625. The animated root (0, 0, 0) carried by (1, 0, 0) per
  // second from (0, 0, 1), seen from the renderable at (0, 0, 1): (0.125, 0, 0). The body's place seen from
  // the renderable: (0, 0, 3). Blended: 0.125 + (0 - 0.125) * 0.625 and 0 + 3 * 0.625.
  aniSetAnimationTime(Seconds(10.125));
  mht_pmch->mch_vVelocity = {1, 0, 0};
  Position(0) = {0, 0, 0};
  mht_mmh.Evaluate(mht_eq);
  ExpectVector(Position(0), {0.046875f, 0.0f, 1.875f});
}

TEST_F(MotionHandlerTest, RotationsBlendTheShortWayAndCloseOnesLinearly) {
  struct Case {
    const char *strName;
    Quaternion4f qBody;     // the arm body's rotation (the root's is the identity)
    Quaternion4f qExpected; // halfway from the animated identity
    FLOAT fExpectedLength;
  } aCases[] = {
      // A quarter turn about y written with both signs negative: halfway is an eighth turn the short way,
      // sin(22.5°) and cos(22.5°).
      {"opposite signs", {0.0f, -SIN45, 0.0f, -SIN45}, {0.0f, 0.38268343f, 0.0f, 0.92387953f}, 1.0f},
      // cos = 0.995 is past 0.99: the two are averaged and the result keeps its shorter length.
      {"close rotations", {0.0f, 0.09987492f, 0.0f, 0.995f}, {0.0f, 0.04993746f, 0.0f, 0.9975f}, 0.99874922f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    aniSetAnimationTime(Seconds(10.1));
    Body(1)->as_qvAbsPlacement.q = c.qBody;
    Rotation(1) = Quaternion4f::Identity();
    mht_mmh.Evaluate(mht_eq);
    ExpectRotation(Rotation(1), c.qExpected, 2e-6f);
    EXPECT_NEAR(std::sqrt(mthDot(Rotation(1), Rotation(1))), c.fExpectedLength, 2e-6f);
  }
}

TEST_F(MotionHandlerTest, TheBlendFactorRisesOverAFifthOfASecond) {
  struct Case {
    DOUBLE dAfter;
    FLOAT fExpected;
  } aCases[] = {{-1.0, 0.0f}, {0.0, 0.0f}, {0.0625, 0.3125f}, {0.125, 0.625f}, {0.2, 1.0f}, {7.0, 1.0f}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.dAfter);
    aniSetAnimationTime(Seconds(10.0 + c.dAfter));
    EXPECT_NEAR(mht_mmh.GetBlendFactor(), c.fExpected, 1e-7f);
  }
}
