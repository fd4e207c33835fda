// Hovercraft, aircraft and parachuting joints and their templates as mechanism files know them: the members
// by their persistent IDs and editor labels, the format of each class, and a copy through the metadata that
// keeps every member.

#include "core/meta/DataType.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/AircraftJoint.h"
#include "engine/physics/HovercraftJoint.h"
#include "engine/physics/ParachutingJoint.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The check goes from a member's name to its ID and label, one row at a time. The ID is compared
// as text, so "1" and "10" are simply different strings.
TEST(VehicleJointMetadataTest, MembersCarryTheirPersistentIDsAndLabels) {
  phytRegisterMetadata();
  struct Case {
    CDataType *pdt;
    const char *strMember;
    const char *strID;
    const char *strLabel;
  };
  // Short names for the table's first column. The aircraft template has none because no row of
  // this table concerns it; its format and its creation by name are checked in the next test.
  CDataType *pdtH = CHovercraftJoint::mdGetStaticType();
  CDataType *pdtA = CAircraftJoint::mdGetStaticType();
  CDataType *pdtP = CParachutingJoint::mdGetStaticType();
  CDataType *pdtHT = CHovercraftJointTemplate::mdGetStaticType();
  CDataType *pdtPT = CParachutingJointTemplate::mdGetStaticType();
  // The same name may carry different IDs in different classes: jo_afSolution is "35" in the
  // hovercraft and "21" in the aircraft, jo_vHeadingAxis "5" and "6". The hovercraft's numbers
  // have gaps, for instance from 6 to 9 and from 16 to 21, while the aircraft's run from 1 to 22
  // without one. A row copied from one joint to another therefore needs its ID looked at again.
  const Case aCases[] = {
      {pdtH, "jo_qvPosInSrc", "1", ""},
      {pdtH, "jo_qvPosInDst", "2", ""},
      {pdtH, "jo_jolHeadingLimit", "3", ""},
      {pdtH, "jo_jolBankingLimit", "4", ""},
      {pdtH, "jo_vHeadingAxis", "5", ""},
      {pdtH, "jo_vBankingAxis", "6", ""},
      {pdtH, "jo_fPropulsionJetVel", "9", ""},
      {pdtH, "jo_fMaxPropulsionJetForce", "10", ""},
      {pdtH, "jo_fMaxFrontHeight", "12", ""},
      {pdtH, "jo_fJetFrontOffset", "13", ""},
      {pdtH, "jo_fMaxRearHeight", "15", ""},
      {pdtH, "jo_fJetRearOffset", "16", ""},
      {pdtH, "jo_fMaxSideJetForce", "21", ""},
      {pdtH, "jo_fSideJetVel", "22", ""},
      {pdtH, "jo_fc", "24", ""},
      {pdtH, "jo_fk", "25", ""},
      {pdtH, "jo_bTouchingGround", "26", ""},
      {pdtH, "jo_bPropulsionVelUpdated", "27", ""},
      {pdtH, "jo_bSideJetVelUpdated", "28", ""},
      {pdtH, "jo_idCategory", "29", ""},
      {pdtH, "jo_fMaxSlopeAngle", "30", ""},
      {pdtH, "jo_fFrontJetHitDist", "33", ""},
      {pdtH, "jo_fRearJetHitDist", "34", ""},
      {pdtH, "jo_afSolution", "35", ""},
      {pdtH, "jo_uwActiveEquation", "36", ""},
      {pdtHT, "jt_fMaxHeightFront", "2", "Front jet max height"},
      {pdtHT, "jt_fJetFrontOffset", "3", "Front jet offset"},
      {pdtHT, "jt_fMaxHeightRear", "5", "Rear jet max height"},
      {pdtHT, "jt_fJetRearOffset", "6", "Rear jet offset"},
      {pdtHT, "jt_fMaxSlopeAngle", "7", "Max slope angle"},
      {pdtA, "jo_qvPosInSrc", "1", ""},
      {pdtA, "jo_qvPosInDst", "2", ""},
      {pdtA, "jo_jolHeadingLimit", "3", ""},
      {pdtA, "jo_jolBankingLimit", "4", ""},
      {pdtA, "jo_jolPitchLimit", "5", ""},
      {pdtA, "jo_vHeadingAxis", "6", ""},
      {pdtA, "jo_vBankingAxis", "7", ""},
      {pdtA, "jo_vPitchAxis", "8", ""},
      {pdtA, "jo_fUpAxisDeccelForce", "9", ""},
      {pdtA, "jo_fUpAxisAccelForce", "10", ""},
      {pdtA, "jo_fUpAxisVel", "11", ""},
      {pdtA, "jo_fFrontAxisDeccelForce", "12", ""},
      {pdtA, "jo_fFrontAxisAccelForce", "13", ""},
      {pdtA, "jo_fFrontAxisVel", "14", ""},
      {pdtA, "jo_vFrontAxis", "15", ""},
      {pdtA, "jo_vRightAxis", "16", ""},
      {pdtA, "jo_vUpAxis", "17", ""},
      {pdtA, "jo_fRightAxisDeccelForce", "18", ""},
      {pdtA, "jo_fRightAxisAccelForce", "19", ""},
      {pdtA, "jo_fRightAxisVel", "20", ""},
      {pdtA, "jo_afSolution", "21", ""},
      {pdtA, "jo_uwActiveEquation", "22", ""},
      {pdtP, "jo_qvPosInSrc", "1", ""},
      {pdtP, "jo_qvPosInDst", "2", ""},
      {pdtP, "jo_fParachuteCoefficient", "3", ""},
      {pdtPT, "jt_fParachuteCoefficient", "1", "Parachute coeff"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strMember);
    // The table holds plain type records, while the member lookup needs the struct kind. The cast
    // does not check this, so each row has to name a struct type.
    const CDataType_StructMember *psm = static_cast<CDataType_Struct *>(c.pdt)->FindMember(c.strMember);
    // A name that is not found ends the test here, before the pointer is read; the trace tells
    // which member it was.
    ASSERT_NE(psm, nullptr);
    EXPECT_STREQ(psm->sm_idID.ConstData(), c.strID);
    EXPECT_STREQ(psm->GetLabel(), c.strLabel);
  }
}

// Besides the format number, each class is made from its name as a string, which needs no C++ type
// at the point of creation.
TEST(VehicleJointMetadataTest, EachClassHasTheFormatItsFilesCarryAndIsMadeByName) {
  phytRegisterMetadata();
  struct Case {
    const char *strClass;
    CDataType *pdt;
    INDEX iFormat;
  };
  // The name and the type record are given separately, so that the lookup by name can be checked
  // against the record the class itself returns.
  const Case aCases[] = {
      {"CHovercraftJoint", CHovercraftJoint::mdGetStaticType(), 12},
      {"CHovercraftJointTemplate", CHovercraftJointTemplate::mdGetStaticType(), 8},
      {"CAircraftJoint", CAircraftJoint::mdGetStaticType(), 9},
      {"CAircraftJointTemplate", CAircraftJointTemplate::mdGetStaticType(), 2},
      {"CParachutingJoint", CParachutingJoint::mdGetStaticType(), 1},
      {"CParachutingJointTemplate", CParachutingJointTemplate::mdGetStaticType(), 2},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strClass);
    // A wrong format is reported without leaving the loop, so the creation by name is still tried
    // for that class.
    EXPECT_EQ(c.pdt->dt_iFormat, c.iFormat);
    const CMetaPointer mp = mdtNewObject(CTypePtr(c.strClass));
    ASSERT_TRUE(mp.IsValid());
    // Compares addresses: the name has to lead to the very same type record, not merely to one
    // with equal contents.
    EXPECT_EQ(mp.mp_pdtDataType, c.pdt);
    // The object was made for this pass of the loop and is released in it, through the type it was
    // created with.
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

// One joint of each kind is filled with marked values, cloned through its type record and
// compared. The values are samples spread over the kinds of member: placements, limits, vectors,
// flags, an identifier, arrays and single floats.
TEST(VehicleJointMetadataTest, ACopyThroughTheMetadataKeepsEveryMember) {
  phytRegisterMetadata();
  CHovercraftJoint joH;
  // Both placements differ in rotation and in position, so one copied into the other's place would
  // be noticed.
  joH.SetPlacements({{0, 1, 0, 0}, {1, 2, 3}}, {{0, 0, 1, 0}, {4, 5, 6}});
  joH.jo_jolBankingLimit.jol_fFmax = 8.0f;
  joH.jo_fJetRearOffset = 2.5f;
  joH.jo_bSideJetVelUpdated = TRUE;
  joH.jo_idCategory = IDENT("Jets");
  joH.jo_fRearJetHitDist = 0.25f;
  joH.jo_afSolution[9] = 3.0f;
  // 0x109 sets bits 0, 3 and 8. The value does not fit into eight bits: a copy of the low byte
  // alone would come out as 0x09.
  joH.jo_uwActiveEquation = 0x109;
  CMetaPointer mpH;
  objCloneObject(mpH, CHovercraftJoint::mdGetStaticType(), &joH);
  // The reference below is formed from this pointer, so a failed clone has to end the test first.
  ASSERT_TRUE(mpH.IsValid());
  const CHovercraftJoint &joHCopy = *static_cast<CHovercraftJoint *>(mpH.mp_pObject);
  EXPECT_EQ(joHCopy.jo_qvPosInSrc, joH.jo_qvPosInSrc);
  EXPECT_EQ(joHCopy.jo_qvPosInDst, joH.jo_qvPosInDst);
  EXPECT_EQ(joHCopy.jo_jolBankingLimit.jol_fFmax, 8.0f);
  EXPECT_EQ(joHCopy.jo_fJetRearOffset, 2.5f);
  EXPECT_EQ(joHCopy.jo_bSideJetVelUpdated, TRUE);
  EXPECT_EQ(joHCopy.jo_idCategory, IDENT("Jets"));
  EXPECT_EQ(joHCopy.jo_fRearJetHitDist, 0.25f);
  EXPECT_EQ(joHCopy.jo_afSolution[9], 3.0f);
  EXPECT_EQ(joHCopy.jo_uwActiveEquation, 0x109);
  // Ends the life of the clone, and with it the use of joHCopy; joH itself is a local and is not
  // touched.
  mdtDeleteValue(mpH.mp_pdtDataType, mpH.mp_pObject);

  CAircraftJoint joA;
  // The pitch limit is the one the hovercraft does not have, and the up axis likewise appears in
  // the aircraft alone.
  joA.jo_jolPitchLimit.jol_fLoStop = -0.5f;
  joA.jo_vUpAxis = {0, 0, 1};
  joA.jo_fRightAxisVel = 4.0f;
  // Index 11 lies beyond the slot 9 marked in the hovercraft, so the longer solution of this joint
  // is covered as well.
  joA.jo_afSolution[11] = 6.0f;
  CMetaPointer mpA;
  objCloneObject(mpA, CAircraftJoint::mdGetStaticType(), &joA);
  ASSERT_TRUE(mpA.IsValid());
  const CAircraftJoint &joACopy = *static_cast<CAircraftJoint *>(mpA.mp_pObject);
  EXPECT_EQ(joACopy.jo_jolPitchLimit.jol_fLoStop, -0.5f);
  EXPECT_EQ(joACopy.jo_vUpAxis, (Vector3f{0, 0, 1}));
  EXPECT_EQ(joACopy.jo_fRightAxisVel, 4.0f);
  EXPECT_EQ(joACopy.jo_afSolution[11], 6.0f);
  mdtDeleteValue(mpA.mp_pdtDataType, mpA.mp_pObject);

  CParachutingJoint joP;
  // A half turn about X with a position for the source; the destination stays at the identity and
  // is not compared below.
  joP.SetPlacements({{1, 0, 0, 0}, {7, 8, 9}}, QuatVect::Identity());
  joP.jo_fParachuteCoefficient = 13.3f;
  CMetaPointer mpP;
  objCloneObject(mpP, CParachutingJoint::mdGetStaticType(), &joP);
  ASSERT_TRUE(mpP.IsValid());
  const CParachutingJoint &joPCopy = *static_cast<CParachutingJoint *>(mpP.mp_pObject);
  EXPECT_EQ(joPCopy.jo_qvPosInSrc, joP.jo_qvPosInSrc);
  // 13.3 has no exact float value, yet the exact comparison holds because both sides start from
  // the same float literal and a copy must not change a bit. Without the f suffix the literal
  // would be a double and the two would differ.
  EXPECT_EQ(joPCopy.jo_fParachuteCoefficient, 13.3f);
  mdtDeleteValue(mpP.mp_pdtDataType, mpP.mp_pObject);
}

} // namespace
