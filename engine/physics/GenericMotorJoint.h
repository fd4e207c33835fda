#pragma once
// The generic motor: drives the destination body relative to the source body along up to five axes of the
// joint frames, each with a limit of its own: a heading rotation about the destination frame's Y axis, a
// pitch rotation about the source frame's X axis and three translations along the destination frame's axes.
// An axis takes part only while its limit's force bound is positive; the joint has no fixed equations.
//
// Equation bits: heading 0-2 (friction, stop, motor), pitch 3-5, X 6-7 (stop, motor), Y 8-9, Z 10-11.
// Nothing is kept for warm starting.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CGenericMotorJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CGenericMotorJoint)
public:
  INDEX GetMaxEquations() override { return 12; }
  INDEX GetFixedEquations() override { return 0; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  // Wakes the bodies when the heading target has moved or the pitch is driven.
  void WakeIfDriven() override;

  // The angles in [0, 2 pi) that the heading and the pitch limit see for two world joint frames.
  static FLOAT GetHeading(const Quaternion4f &qSrcFrame, const Quaternion4f &qDstFrame);
  static FLOAT GetPitch(const Quaternion4f &qSrcFrame, const Quaternion4f &qDstFrame);

  CJointLimit jo_jolXAxisLimit;   // along the destination frame's X axis
  CJointLimit jo_jolYAxisLimit;
  CJointLimit jo_jolZAxisLimit;
  CJointLimit jo_jolHeadingLimit; // about the destination frame's Y axis, radians
  CJointLimit jo_jolPitchLimit;   // about the source frame's X axis, radians
  Vector3f jo_avAxes[2] = {{}, {}}; // of the last build: the heading axis, the pitch axis
  FLOAT jo_afSolution[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  UWORD jo_uwActiveEquation = 0;
};

// The stops of the five axes; heading and pitch in degrees.
class CGenericMotorJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CGenericMotorJointTemplate)
public:
  CJoint *CreateJoint() override;
  // A yellow box with a green arrow along the frame's Y axis and a red one along its X axis.
  void Render(const QuatVect &qvPlacement, COLOR col) override;
  // Picks against the box drawn, 0.1 across.
  BOOL HitTest(const QuatVect &qvPlacement, const Ray3f &ray) override;
  Box3f &GetBox(Box3f &boxOut) override { return GetSphereBox(boxOut); }

  FLOAT jt_fLo_H = -3e38f; // "1" "Heading Lo"
  FLOAT jt_fHi_H = 3e38f;  // "2" "Heading Hi"
  FLOAT jt_fLo_P = -3e38f; // "3" "Pitch Lo"
  FLOAT jt_fHi_P = 3e38f;  // "4" "Pitch Hi"
  FLOAT jt_fLo_X = -3e38f; // "5" "X Lo"
  FLOAT jt_fHi_X = 3e38f;  // "6" "X Hi"
  FLOAT jt_fLo_Y = -3e38f; // "7" "Y Lo"
  FLOAT jt_fHi_Y = 3e38f;  // "8" "Y Hi"
  FLOAT jt_fLo_Z = -3e38f; // "9" "Z Lo"
  FLOAT jt_fHi_Z = 3e38f;  // "10" "Z Hi"
};

// What the network updates of a generic motor carry, one entry per axis in the order heading, pitch, X, Y,
// Z. No operation of the joint reads it.
struct CGenericMotorJointValues {
  MD_DECLARE_STRUCT(CGenericMotorJointValues)
public:
  FLOAT jov_afForce[5] = {0, 0, 0, 0, 0};
  FLOAT jov_afVelocity[5] = {0, 0, 0, 0, 0};
  FLOAT jov_afPosition[5] = {0, 0, 0, 0, 0};
  UBYTE jov_ubNoDesiredPos = 0;
};
