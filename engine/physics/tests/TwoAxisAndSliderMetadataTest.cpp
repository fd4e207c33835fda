// Wheels, turrets, sliders and their templates as mechanism files know them: the members by their persistent
// IDs and editor labels, the format of each class, and a copy through the metadata that keeps every member.

#include "core/meta/DataType.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/TurretJoint.h"
#include "engine/physics/WheelJoint.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each row is looked up by member name in the type record of its class, and the ID and label found
// there are compared as text. Renaming a member, renumbering it or changing its label fails here,
// and a member added later is checked only once it has a row of its own.
TEST(TwoAxisAndSliderMetadataTest, MembersCarryTheirPersistentIDsAndLabels) {
  // Each test in this file registers the types itself, so it can run alone or in any order. In one
  // process the call is therefore made several times.
  phytRegisterMetadata();
  struct Case {
    CDataType *pdt;
    const char *strMember, *strID, *strLabel;
  };
  // An ID counts only within its class: "1" stands under all six. The numbers need not be
  // consecutive: the wheel goes from 2 to 8 and from 8 to 10, and its template has no 5, so a
  // position in this list is not an ID. The joints' own members have empty labels, while those of
  // the templates carry the text shown.
  const Case aCases[] = {
      {CWheelJoint::mdGetStaticType(), "jo_qvPosInSrc", "1", ""},
      {CWheelJoint::mdGetStaticType(), "jo_qvPosInDst", "2", ""},
      {CWheelJoint::mdGetStaticType(), "jo_avAxes", "8", ""},
      {CWheelJoint::mdGetStaticType(), "jo_jolSteerLimit", "10", ""},
      {CWheelJoint::mdGetStaticType(), "jo_jolDriveLimit", "11", ""},
      {CWheelJoint::mdGetStaticType(), "jo_fc", "12", ""},
      {CWheelJoint::mdGetStaticType(), "jo_fk", "13", ""},
      {CWheelJoint::mdGetStaticType(), "jo_fSpringOffset", "14", ""},
      {CWheelJoint::mdGetStaticType(), "jo_bFixedSuspension", "15", ""},
      {CWheelJoint::mdGetStaticType(), "jo_afSolution", "16", ""},
      {CWheelJoint::mdGetStaticType(), "jo_uwActiveEquation", "17", ""},
      {CWheelJointTemplate::mdGetStaticType(), "jt_fLimitLo_Steer", "1", "Steer Low"},
      {CWheelJointTemplate::mdGetStaticType(), "jt_fLimitHi_Steer", "2", "Steer High"},
      {CWheelJointTemplate::mdGetStaticType(), "jt_fLimitLo_Drive", "3", "Drive Low"},
      {CWheelJointTemplate::mdGetStaticType(), "jt_fLimitHi_Drive", "4", "Drive High"},
      {CWheelJointTemplate::mdGetStaticType(), "jt_fc", "6", "Suspension spring constant"},
      {CWheelJointTemplate::mdGetStaticType(), "jt_fk", "7", "Suspension damping constant"},
      {CWheelJointTemplate::mdGetStaticType(), "jt_fSpringOffset", "8", "Spring offset"},
      {CWheelJointTemplate::mdGetStaticType(), "jt_bFixedSuspension", "9", "Fixed suspension"},
      {CTurretJoint::mdGetStaticType(), "jo_qvPosInSrc", "1", ""},
      {CTurretJoint::mdGetStaticType(), "jo_qvPosInDst", "2", ""},
      {CTurretJoint::mdGetStaticType(), "jo_jolAxisLimit", "3", ""},
      {CTurretJoint::mdGetStaticType(), "jo_afSolution", "4", ""},
      {CTurretJoint::mdGetStaticType(), "jo_uwActiveEquation", "5", ""},
      {CTurretJointTemplate::mdGetStaticType(), "jt_fLimitLo_H", "1", "Limit Low H"},
      {CTurretJointTemplate::mdGetStaticType(), "jt_fLimitHi_H", "2", "Limit High H"},
      {CTurretJointTemplate::mdGetStaticType(), "jt_fLimitLo_P", "3", "Limit Low P"},
      {CTurretJointTemplate::mdGetStaticType(), "jt_fLimitHi_P", "4", "Limit High P"},
      {CSliderJoint::mdGetStaticType(), "jo_qvPosInSrc", "1", ""},
      {CSliderJoint::mdGetStaticType(), "jo_qvPosInDst", "2", ""},
      {CSliderJoint::mdGetStaticType(), "jo_jolAxisLimit", "3", ""},
      {CSliderJoint::mdGetStaticType(), "jo_afSolution", "4", ""},
      {CSliderJoint::mdGetStaticType(), "jo_uwActiveEquation", "5", ""},
      {CSliderJointTemplate::mdGetStaticType(), "jt_fLoLimit", "1", "Low Limit"},
      {CSliderJointTemplate::mdGetStaticType(), "jt_fHiLimit", "2", "High Limit"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strMember);
    // FindMember belongs to the struct kind of type record, hence the cast. It is unchecked, so a
    // row may name nothing but a struct type.
    const CDataType_StructMember *psm = static_cast<CDataType_Struct *>(c.pdt)->FindMember(c.strMember);
    // Stops the whole test rather than this row, because the next two lines read through the
    // pointer.
    ASSERT_NE(psm, nullptr);
    EXPECT_STREQ(psm->sm_idID.ConstData(), c.strID);
    EXPECT_STREQ(psm->GetLabel(), c.strLabel);
  }
}

// The format number belongs to the single class, not to a joint and its template together: the
// wheel stands at 13 while its template stands at 6.
TEST(TwoAxisAndSliderMetadataTest, EachClassHasTheFormatItsFilesCarry) {
  phytRegisterMetadata();
  struct Case {
    CDataType *pdt;
    INDEX iFormat;
  };
  const Case aCases[] = {
      {CWheelJoint::mdGetStaticType(), 13},  {CWheelJointTemplate::mdGetStaticType(), 6},
      {CTurretJoint::mdGetStaticType(), 2},  {CTurretJointTemplate::mdGetStaticType(), 1},
      {CSliderJoint::mdGetStaticType(), 7},  {CSliderJointTemplate::mdGetStaticType(), 2},
  };
  // The class name goes into the message because no trace is set here. A mismatch does not end the
  // loop, so one run reports every class that differs.
  for (const Case &c : aCases) EXPECT_EQ(c.pdt->dt_iFormat, c.iFormat) << c.pdt->GetName().ConstData();
}

// The wheel gets a value in each of the eleven members listed in the first test. The turret and
// the slider are sampled, mainly in their limits and solution arrays.
TEST(TwoAxisAndSliderMetadataTest, ACopyThroughTheMetadataKeepsEveryMember) {
  phytRegisterMetadata();
  CWheelJoint joWheel;
  // Two different half turns and two different positions, so exchanged placements would not
  // compare equal.
  joWheel.SetPlacements({{0, 1, 0, 0}, {1, 2, 3}}, {{0, 0, 1, 0}, {4, 5, 6}});
  // The two limits are marked in different fields, a stop in one and a velocity in the other, so a
  // copy that mixed them up would show.
  joWheel.jo_jolSteerLimit.jol_fHiStop = 0.5f;
  joWheel.jo_jolDriveLimit.jol_fVelocity = 2.5f;
  joWheel.jo_avAxes[1] = {0, 0, 1};
  // Three different values for three neighbouring floats: one read from another's place would fail
  // its comparison.
  joWheel.jo_fc = 1.0f;
  joWheel.jo_fk = 2.0f;
  joWheel.jo_fSpringOffset = 3.0f;
  joWheel.jo_bFixedSuspension = TRUE;
  joWheel.jo_afSolution[3] = 7.0f;
  joWheel.jo_uwActiveEquation = 0x2A;
  CMetaPointer mpWheel;
  // The clone is given just a type record and an address, so what it copies depends on what the
  // metadata says of the class. The result comes back as a type and object pair.
  objCloneObject(mpWheel, CWheelJoint::mdGetStaticType(), &joWheel);
  ASSERT_TRUE(mpWheel.IsValid());
  const CWheelJoint &joWheelCopy = *static_cast<CWheelJoint *>(mpWheel.mp_pObject);
  // The placements are compared with the source object, not with literals, so the check holds
  // whatever form SetPlacements stores them in.
  EXPECT_EQ(joWheelCopy.jo_qvPosInSrc, joWheel.jo_qvPosInSrc);
  EXPECT_EQ(joWheelCopy.jo_qvPosInDst, joWheel.jo_qvPosInDst);
  EXPECT_EQ(joWheelCopy.jo_jolSteerLimit.jol_fHiStop, 0.5f);
  EXPECT_EQ(joWheelCopy.jo_jolDriveLimit.jol_fVelocity, 2.5f);
  // The outer parentheses keep the preprocessor from taking the commas inside the braces as
  // separators of macro arguments.
  EXPECT_EQ(joWheelCopy.jo_avAxes[1], (Vector3f{0, 0, 1}));
  EXPECT_EQ(joWheelCopy.jo_fc, 1.0f);
  EXPECT_EQ(joWheelCopy.jo_fk, 2.0f);
  EXPECT_EQ(joWheelCopy.jo_fSpringOffset, 3.0f);
  EXPECT_EQ(joWheelCopy.jo_bFixedSuspension, TRUE);
  EXPECT_EQ(joWheelCopy.jo_afSolution[3], 7.0f);
  EXPECT_EQ(joWheelCopy.jo_uwActiveEquation, 0x2A);
  // The copy belongs to the test and is released through its own type record. joWheelCopy refers
  // into it and must not be used after this line.
  mdtDeleteValue(mpWheel.mp_pdtDataType, mpWheel.mp_pObject);

  CTurretJoint joTurret;
  // The second element of the limit array and a late slot of the solution show that the copy goes
  // past the first element of an array.
  joTurret.jo_jolAxisLimit[1].jol_fLoStop = -0.25f;
  joTurret.jo_afSolution[9] = 4.0f;
  CMetaPointer mpTurret;
  objCloneObject(mpTurret, CTurretJoint::mdGetStaticType(), &joTurret);
  ASSERT_TRUE(mpTurret.IsValid());
  const CTurretJoint &joTurretCopy = *static_cast<CTurretJoint *>(mpTurret.mp_pObject);
  EXPECT_EQ(joTurretCopy.jo_jolAxisLimit[1].jol_fLoStop, -0.25f);
  EXPECT_EQ(joTurretCopy.jo_afSolution[9], 4.0f);
  mdtDeleteValue(mpTurret.mp_pdtDataType, mpTurret.mp_pObject);

  CSliderJoint joSlider;
  // Here jo_jolAxisLimit is a single limit, where the turret has an array under the same name.
  joSlider.jo_jolAxisLimit.jol_fFmax = 9.0f;
  joSlider.jo_afSolution[6] = 5.0f;
  // 0x41 sets bits 0 and 6, so both ends of the mask's low seven bits have to come through.
  joSlider.jo_uwActiveEquation = 0x41;
  CMetaPointer mpSlider;
  objCloneObject(mpSlider, CSliderJoint::mdGetStaticType(), &joSlider);
  ASSERT_TRUE(mpSlider.IsValid());
  const CSliderJoint &joSliderCopy = *static_cast<CSliderJoint *>(mpSlider.mp_pObject);
  EXPECT_EQ(joSliderCopy.jo_jolAxisLimit.jol_fFmax, 9.0f);
  EXPECT_EQ(joSliderCopy.jo_afSolution[6], 5.0f);
  EXPECT_EQ(joSliderCopy.jo_uwActiveEquation, 0x41);
  mdtDeleteValue(mpSlider.mp_pdtDataType, mpSlider.mp_pObject);
}

} // namespace
