// The linear and angular motion joints: their rows along world axes, the up row's switch, the offset that
// SetPlacements keeps, the templates, and the members as mechanism files hold them.

#include "core/io/Stream.h"
#include "core/meta/DataType.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/AngularMotionJoint.h"
#include "engine/physics/LinearMotionJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// The row tests share one pattern: a harness gets a row count and sometimes a first row, bodies
// are added, expected entries are recorded, and Check follows Build to compare them. Here no entry
// is recorded and neither joint has a body, so both must return 0 rows while their maximum stays
// 3.
TEST(MotionJointTest, WithoutBodiesNeitherKindBuilds) {
  CLinearMotionJoint joLinear;
  CAngularMotionJoint joAngular;
  // Three rows make the linear joint report the same maximum as the angular one, so one loop can
  // check both; left alone it would report 2.
  joLinear.jo_im = 3;
  for (CJoint *pjo : {static_cast<CJoint *>(&joLinear), static_cast<CJoint *>(&joAngular)}) {
    CJointHarness jh(4);
    EXPECT_EQ(jh.Build(*pjo), 0);
    jh.Check();
    EXPECT_EQ(pjo->GetMaxEquations(), 3);
    EXPECT_EQ(pjo->GetFixedEquations(), 0);
  }
}

TEST(MotionJointTest, TheLinearRowsFollowTheAxesAsStored) {
  // The axes are used as given, not normalised: driven along (0, 0, -2), resisting along (1, 0, 0) and, with
  // jo_im 3 only, along (0, 1, 0). Braking up to 4, accelerating up to 6, wanting 3 along the direction.
  struct Case {
    const char *strWhat;
    INDEX im;
    bool bDst;
    INDEX ctRows;
  };
  const Case aCases[] = {
      {"two rows against a body", 2, true, 2},
      {"three rows against a body", 3, true, 3},
      {"three rows against the world", 3, false, 3},
      {"two rows against the world", 2, false, 2},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(5, 0.01f, 1);
    CLinearMotionJoint jo;
    // The source is turned so that a joint rotating its axes with the body would fail: (0, 0, -2)
    // turned 45 degrees about Y is about (-1.41, 0, -1.41), while the row must hold the stored
    // axis.
    jo.jo_pboSrc = jh.AddBody(0, {Turn(45, 0, 1, 0), {1, 2, 3}});
    if (c.bDst) jo.jo_pboDst = jh.AddBody(1);
    jo.jo_vDirectionAxis = {0, 0, -2};
    jo.jo_vSideAxis = {1, 0, 0};
    jo.jo_vUpAxis = {0, 1, 0};
    jo.jo_fBreakForce = 4.0f;
    jo.jo_fAccelForce = 6.0f;
    jo.jo_fVelocity = 3.0f;
    jo.jo_im = c.im;
    const Vector3f avAxes[3] = {{0, 0, -2}, {1, 0, 0}, {0, 1, 0}};
    for (INDEX i = 0; i < c.ctRows; i++) {
      jh.ExpectColumns3(JHF_JSRC, 1 + i, 0, avAxes[i]);
      // The destination takes the negated axis, so a row measures the source's velocity relative
      // to it. Without a destination no entry is recorded for that side.
      if (c.bDst) jh.ExpectColumns3(JHF_JDST, 1 + i, 0, -avAxes[i]);
      jh.Expect(JHF_RHS, 1 + i, 0, i == 0 ? 3.0f : 0.0f);
      // The first row is the drive: it asks for speed 3 with a force from -4 to 6. The side and up
      // rows ask for 0 and have the braking force both ways, -4 to 4.
      jh.ExpectBounds(1 + i, -4.0f, i == 0 ? 6.0f : 4.0f);
    }
    EXPECT_EQ(jh.Build(jo), c.ctRows);
    EXPECT_EQ(jo.GetMaxEquations(), c.ctRows);
    jh.Check();
  }
}

TEST(MotionJointTest, WithoutABrakingForceTheSideRowExertsNothing) {
  CJointHarness jh(2);
  CLinearMotionJoint jo;
  jo.jo_pboSrc = jh.AddBody(0);
  jo.jo_vDirectionAxis = {0, 0, 1};
  jo.jo_vSideAxis = {1, 0, 0};
  jo.jo_fAccelForce = 10.0f;
  // The wanted speed is negative, yet the force bounds do not swap with its sign: the drive row
  // still runs from 0, the missing braking force, up to the accelerating force of 10.
  jo.jo_fVelocity = -2.0f;
  jh.ExpectColumns3(JHF_JSRC, 0, 0, {0, 0, 1});
  jh.ExpectColumns3(JHF_JSRC, 1, 0, {1, 0, 0});
  jh.ExpectRows3(JHF_RHS, 0, {-2.0f, 0, 0});
  jh.ExpectBounds(0, 0.0f, 10.0f);
  jh.ExpectBounds(1, 0.0f, 0.0f);
  EXPECT_EQ(jh.Build(jo), 2);
  jh.Check();
}

TEST(MotionJointTest, AnEquationCountOtherThanTwoOrThreeCountsAsTwo) {
  // A file may hold any count: the joint never asks for more rows than it writes, nor for a negative number.
  for (INDEX im : {INDEX(0), INDEX(1), INDEX(-3), INDEX(4), INDEX(1000000), INDEX(INT_MIN), INDEX(INT_MAX)}) {
    SCOPED_TRACE(im);
    // The system has just two rows although the up axis is set: a joint that took 4 or INT_MAX as
    // leave for a third row would find no room for it.
    CJointHarness jh(2);
    CLinearMotionJoint jo;
    jo.jo_pboSrc = jh.AddBody(0);
    jo.jo_vDirectionAxis = {0, 0, 1};
    jo.jo_vSideAxis = {1, 0, 0};
    jo.jo_vUpAxis = {0, 1, 0};
    jo.jo_im = im;
    EXPECT_EQ(jo.GetMaxEquations(), 2);
    jh.ExpectColumns3(JHF_JSRC, 0, 0, {0, 0, 1});
    jh.ExpectColumns3(JHF_JSRC, 1, 0, {1, 0, 0});
    jh.ExpectRows3(JHF_RHS, 0, {0, 0, 0});
    jh.ExpectBounds(0, 0.0f, 0.0f);
    jh.ExpectBounds(1, 0.0f, 0.0f);
    EXPECT_EQ(jh.Build(jo), 2);
    jh.Check();
  }
}

TEST(MotionJointTest, SetPlacementsKeepsTheSourceOffsetInItsOwnAxes) {
  phytRegisterMetadata();
  CBody *pboS = memNew<CDynamicBody>();
  CBody *pboD = memNew<CDynamicBody>();
  // The source at (1, 2, 3) turned 90 degrees about Y, the destination at (1, 0, 0): the world difference
  // (0, 2, 3) in the source's axes is (-3, 2, 0). Without a destination it is the world position.
  pboS->as_qvAbsPlacement = {Turn(90, 0, 1, 0), {1, 2, 3}};
  pboD->as_qvAbsPlacement = {Turn(30, 1, 0, 0), {1, 0, 0}};
  // The frames have turns and shifts of their own to show that these do not enter the offset,
  // which comes from the bodies' positions and the source's turn alone.
  const QuatVect qvA{Turn(10, 0, 0, 1), {0.5f, 0, 0}};
  const QuatVect qvB{Turn(20, 0, 0, 1), {0, 0.5f, 0}};
  struct Case {
    const char *strWhat;
    CBody *pboSrc, *pboDst;
    Vector3f vOffset;
  };
  const Case aCases[] = {
      {"both bodies", pboS, pboD, {-3.0f, 2.0f, 0}},
      {"no destination", pboS, nullptr, {1.0f, 2.0f, 3.0f}},
      // Without a source only the frames are taken: the offset keeps what it held.
      {"no source", nullptr, pboD, {7.0f, 8.0f, 9.0f}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CLinearMotionJoint jo;
    EXPECT_EQ(jo.jo_vOffset, (Vector3f{0, 0, 0}));
    // A value unlike the default and unlike the other results shows whether SetPlacements wrote
    // the offset; with no source it must still read (7, 8, 9).
    jo.jo_vOffset = {7.0f, 8.0f, 9.0f};
    jo.jo_pboSrc = c.pboSrc;
    jo.jo_pboDst = c.pboDst;
    jo.SetPlacements(qvA, qvB);
    EXPECT_NEAR(jo.jo_vOffset.x, c.vOffset.x, 1e-5f);
    EXPECT_NEAR(jo.jo_vOffset.y, c.vOffset.y, 1e-5f);
    EXPECT_NEAR(jo.jo_vOffset.z, c.vOffset.z, 1e-5f);
    QuatVect qvSrc, qvDst;
    jo.GetPlacements(qvSrc, qvDst);
    EXPECT_EQ(qvSrc, qvA);
    EXPECT_EQ(qvDst, qvB);
    QuatVect qvIn;
    EXPECT_EQ(jo.GetPlacementInSrc(qvIn), qvA);
    // The cases share the two bodies, which are deleted once after the loop, so the joint lets go
    // of them before it is destroyed at the end of the pass.
    jo.jo_pboSrc = jo.jo_pboDst = nullptr;
  }
  memDeleteObject(pboS);
  memDeleteObject(pboD);
}

TEST(MotionJointTest, TheAngularRowsAskForTheSpeedAboutTheUnitAxis) {
  // The axis (0, 3, 4) is 5 long: a speed of 10 about it is (0, 6, 8). A zero axis asks for no turn however
  // fast the speed.
  struct Case {
    const char *strWhat;
    Vector3f vAxis;
    FLOAT fSpeed;
    bool bDst;
    Vector3f vRhs;
  };
  const Case aCases[] = {
      {"against a body", {0, 3, 4}, 10.0f, true, {0, 6.0f, 8.0f}},
      {"against the world", {0, 3, 4}, -10.0f, false, {0, -6.0f, -8.0f}},
      {"zero axis", {0, 0, 0}, 1e30f, true, {0, 0, 0}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(4, 0.01f, 1);
    phy_fBallCsp = 0.25f;
    CAngularMotionJoint jo;
    // The bodies are turned while the expected speeds follow the axis as given, so the axis is
    // read in world space.
    jo.jo_pboSrc = jh.AddBody(0, {Turn(90, 1, 0, 0), {1, 1, 1}});
    if (c.bDst) jo.jo_pboDst = jh.AddBody(1, {Turn(90, 0, 0, 1), {0, 0, 0}});
    jo.jo_vRotAxis = c.vAxis;
    jo.jo_fAngVelocity = c.fSpeed;
    jo.jo_fTorque = 2.0f;
    // The angular part takes the three columns from 3 on. Identity for the source and its negative
    // for the destination make the rows measure the difference of the two angular velocities about
    // the world axes.
    jh.ExpectBlock33(JHF_JSRC, 1, 3, Matrix33f::Identity());
    if (c.bDst) jh.ExpectBlock33(JHF_JDST, 1, 3, Matrix33f::Identity() * -1.0f);
    // For the zero axis the expected rows are plain zeros, so dividing the axis by its length,
    // which gives NaN, would fail here.
    jh.ExpectRows3(JHF_RHS, 1, c.vRhs);
    // The torque bounds each world axis separately and is not shared out along the rotation axis:
    // the X row gets -2 to 2 although its wanted speed is 0.
    jh.ExpectRows3(JHF_LOW, 1, {-2.0f, -2.0f, -2.0f});
    jh.ExpectRows3(JHF_HIGH, 1, {2.0f, 2.0f, 2.0f});
    jh.ExpectRows3(JHF_CSP, 1, {0.25f, 0.25f, 0.25f});
    EXPECT_EQ(jh.Build(jo), 3);
    jh.Check();
  }
}

TEST(MotionJointTest, TheTemplatesMakeJointsReadyToDrive) {
  phytRegisterMetadata();
  CLinearMotionJointTemplate jtLinear;
  CJoint *pjo = jtLinear.CreateJoint();
  ASSERT_NE(pjo, nullptr);
  ASSERT_EQ(pjo->mdGetDataType(), CLinearMotionJoint::mdGetStaticType());
  const CLinearMotionJoint &joLinear = *static_cast<CLinearMotionJoint *>(pjo);
  EXPECT_EQ(joLinear.jo_vDirectionAxis, (Vector3f{0, 0, -1}));
  EXPECT_EQ(joLinear.jo_vSideAxis, (Vector3f{1, 0, 0}));
  EXPECT_EQ(joLinear.jo_vUpAxis, (Vector3f{0, 0, 0}));
  EXPECT_EQ(joLinear.jo_im, 2);
  // Two members share this name. The one declared in the derived class is the braking force and
  // hides the one in CJoint, which starts at -1 and needs the qualifier below.
  EXPECT_EQ(joLinear.jo_fBreakForce, 0.0f);
  EXPECT_EQ(joLinear.CJoint::jo_fBreakForce, -1.0f);
  EXPECT_EQ(joLinear.jo_qvPosInSrc, QuatVect::Identity());
  memDeleteObject(pjo);

  CAngularMotionJointTemplate jtAngular;
  pjo = jtAngular.CreateJoint();
  ASSERT_NE(pjo, nullptr);
  ASSERT_EQ(pjo->mdGetDataType(), CAngularMotionJoint::mdGetStaticType());
  const CAngularMotionJoint &joAngular = *static_cast<CAngularMotionJoint *>(pjo);
  EXPECT_EQ(joAngular.jo_vRotAxis, (Vector3f{1, 0, 0}));
  EXPECT_EQ(joAngular.jo_fAngVelocity, 0.0f);
  EXPECT_EQ(joAngular.jo_fTorque, 0.0f);
  memDeleteObject(pjo);

  struct Case {
    CJointTemplate *pjt;
    const char *strDisplayName;
  };
  const Case aCases[] = {{&jtLinear, "Linear motion joint"}, {&jtAngular, "Angular motion joint"}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strDisplayName);
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(c.pjt->mdGetDataType());
    EXPECT_EQ(pdts->dst_idDisplayName, IDENT(c.strDisplayName));
    EXPECT_EQ(pdts->dt_iFormat, 1);
    Box3f box;
    EXPECT_EQ(c.pjt->GetBox(box), Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}));
  }
}

TEST(MotionJointTest, MechanismFilesFindTheMembersByTheirIDs) {
  phytRegisterMetadata();
  struct Case {
    CDataType *pdt;
    const char *strMember, *strID;
  };
  // IDs are strings numbered per class: "3" is the offset in the linear joint and the speed in the
  // angular one. Changing an ID would cut existing files off from the member.
  const Case aCases[] = {
      {CLinearMotionJoint::mdGetStaticType(), "jo_qvPosInSrc", "1"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_qvPosInDst", "2"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_vOffset", "3"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_vDirectionAxis", "4"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_vSideAxis", "5"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_fBreakForce", "6"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_fAccelForce", "7"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_fVelocity", "8"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_im", "9"},
      {CLinearMotionJoint::mdGetStaticType(), "jo_vUpAxis", "10"},
      {CAngularMotionJoint::mdGetStaticType(), "jo_qvPosInSrc", "1"},
      {CAngularMotionJoint::mdGetStaticType(), "jo_qvPosInDst", "2"},
      {CAngularMotionJoint::mdGetStaticType(), "jo_fAngVelocity", "3"},
      {CAngularMotionJoint::mdGetStaticType(), "jo_fTorque", "4"},
      {CAngularMotionJoint::mdGetStaticType(), "jo_vRotAxis", "5"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strMember);
    // For jo_fBreakForce the lookup by name must find the derived class's member, ID 6, and not
    // the member of the same name in CJoint.
    const CDataType_StructMember *psm = static_cast<CDataType_Struct *>(c.pdt)->FindMember(c.strMember);
    ASSERT_NE(psm, nullptr);
    EXPECT_STREQ(psm->sm_idID.ConstData(), c.strID);
    EXPECT_STREQ(psm->GetLabel(), "");
  }
  EXPECT_EQ(CLinearMotionJoint::mdGetStaticType()->dt_iFormat, 2);
  EXPECT_EQ(CAngularMotionJoint::mdGetStaticType()->dt_iFormat, 1);
  for (const char *strClass : {"CLinearMotionJoint", "CLinearMotionJointTemplate", "CAngularMotionJoint",
                               "CAngularMotionJointTemplate"}) {
    const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
    ASSERT_NE(mp.mp_pObject, nullptr) << strClass;
    EXPECT_EQ(mp.mp_pdtDataType, mdtFindTypeByName(strClass));
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

// Written and read back through the metadata in one of its two forms; the copy is deleted with the reader.
struct CReadBack {
  CMetaPointer rb_mp;
  ~CReadBack() {
    if (rb_mp.mp_pObject != nullptr) mdtDeleteValue(rb_mp.mp_pdtDataType, rb_mp.mp_pObject);
  }
  // Returns the copy, or null when nothing was read or its most derived type is not T. The copy
  // belongs to this struct and dies with it. A second call would overwrite rb_mp without deleting
  // the first copy, so each object gets its own CReadBack.
  template <class T> T *RoundTrip(T &obj, BOOL bText) {
    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, obj.mdGetDataType(), &obj);
    // The flag is global, so it is put back once the writing is done. It is FALSE while reading
    // either form, so the reader has to tell text from binary by the stream itself.
    md_bSaveAsText = FALSE;
    strm.SetPos(0);
    const CMetaPointer mp = mdReadMetaStream(strm);
    if (mp.mp_pObject == nullptr) return nullptr;
    // Stored before the type check, so that an object of the wrong type is still deleted by the
    // destructor.
    rb_mp = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
    if (rb_mp.mp_pdtDataType != T::mdGetStaticType()) return nullptr;
    return static_cast<T *>(rb_mp.mp_pObject);
  }
};

TEST(MotionJointTest, FilesKeepTheBrakingForceApartFromTheBreakingForce) {
  phytRegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CLinearMotionJoint jo;
    jo.CJoint::jo_fBreakForce = 9.0f;
    jo.jo_fBreakForce = 5.0f;
    jo.SetPlacements({Turn(30, 0, 1, 0), {1, 2, 3}}, {Turn(60, 1, 0, 0), {4, 5, 6}});
    jo.jo_vOffset = {0.5f, 0.25f, 0.125f};
    jo.jo_vDirectionAxis = {0, 0, -1};
    jo.jo_vSideAxis = {1, 0, 0};
    jo.jo_vUpAxis = {0, 1, 0};
    jo.jo_fAccelForce = 7.0f;
    jo.jo_fVelocity = -3.0f;
    jo.jo_im = 3;
    CReadBack rb;
    const CLinearMotionJoint *pjo = rb.RoundTrip(jo, bText);
    ASSERT_NE(pjo, nullptr);
    EXPECT_EQ(pjo->CJoint::jo_fBreakForce, 9.0f);
    EXPECT_EQ(pjo->jo_fBreakForce, 5.0f);
    // Compared exactly in both forms: the text must keep enough digits to restore the same floats.
    EXPECT_EQ(pjo->jo_qvPosInSrc, jo.jo_qvPosInSrc);
    EXPECT_EQ(pjo->jo_qvPosInDst, jo.jo_qvPosInDst);
    EXPECT_EQ(pjo->jo_vOffset, jo.jo_vOffset);
    EXPECT_EQ(pjo->jo_vDirectionAxis, jo.jo_vDirectionAxis);
    EXPECT_EQ(pjo->jo_vSideAxis, jo.jo_vSideAxis);
    EXPECT_EQ(pjo->jo_vUpAxis, jo.jo_vUpAxis);
    EXPECT_EQ(pjo->jo_fAccelForce, 7.0f);
    EXPECT_EQ(pjo->jo_fVelocity, -3.0f);
    EXPECT_EQ(pjo->jo_im, 3);

    CAngularMotionJoint joAngular;
    joAngular.jo_fAngVelocity = 2.5f;
    joAngular.jo_fTorque = 4.0f;
    joAngular.jo_vRotAxis = {0, 1, 1};
    CReadBack rbAngular;
    const CAngularMotionJoint *pjoAngular = rbAngular.RoundTrip(joAngular, bText);
    ASSERT_NE(pjoAngular, nullptr);
    EXPECT_EQ(pjoAngular->jo_fAngVelocity, 2.5f);
    EXPECT_EQ(pjoAngular->jo_fTorque, 4.0f);
    EXPECT_EQ(pjoAngular->jo_vRotAxis, (Vector3f{0, 1, 1}));
  }
}

} // namespace
