#pragma once
// The cone joint: a ball and socket with three further restrictions, for ragdolls. A twist limit about the
// joint axis; an elliptical swing cone that keeps the source body's z axis, seen from the destination joint
// frame, inside the cone; and an orientation drive that either resists any relative rotation with a bounded
// torque or turns the destination body towards a wanted rotation.
//
// Equation bits: 0-2 the anchors, 3-5 the orientation drive or stiffness, 6-8 the twist limit (friction,
// stop, motor), 9 the swing limit, 10 the swing limit's joint friction. Bits 3-5, 9 and 10 are only ever
// set: they tell which equations were added at least once. Only the anchor rows are warm-started.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CConeJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CConeJoint)
public:
  INDEX GetMaxEquations() override { return 11; }
  INDEX GetFixedEquations() override { return 3; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  // Takes the target's rotation as the wanted one and wakes the bodies.
  void SetTargetPlacement(const QuatVect &qvTarget) override;
  void ReadSolution(const VectorXf &vSolution, INDEX iFirst) override;
  void WriteSolution(VectorXf &vSolution, INDEX iFirst) override;

  CJointLimit jo_jolTwistLimit;           // radians
  Vector3f jo_avAxes[3] = {{}, {}, {}};   // of the last build: the twist axis, the swing-limit axis, unused
  FLOAT jo_fSwingX = 0.0f;                // the cone's half-angle for the swing's x part, radians
  FLOAT jo_fSwingY = 0.0f;                // for its y part
  // The wanted rotation of the destination relative to the source; all zero for none.
  Quaternion4f jo_qDesiredDstInSrc = {0, 0, 0, 0};
  FLOAT jo_fStiffnessTorque = 0.0f;       // 0: off
  FLOAT jo_fMotorForce = 0.0f;
  FLOAT jo_fMotorVelocity = 0.0f;         // radians per second
  FLOAT jo_afSolution[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  UWORD jo_uwActiveEquation = 0;
};

// The settings in degrees (but the torques and the velocity).
class CConeJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CConeJointTemplate)
public:
  CJoint *CreateJoint() override;
  // A marker sphere in the colour given, the swing cone, two crossed bars along the axis and the twist
  // range at their end, seen through everything.
  void Render(const QuatVect &qvPlacement, COLOR col) override;
  Box3f &GetBox(Box3f &boxOut) override { return GetSphereBox(boxOut); }

  FLOAT jt_fSwingX = 30.0f;          // "9" "Swing P"
  FLOAT jt_fSwingY = 30.0f;          // "10" "Swing H"
  FLOAT jt_fTwistLimit_Lo = -30.0f;  // "11" "Twist Lo"
  FLOAT jt_fTwistLimit_Hi = 30.0f;   // "12" "Twist Hi"
  FLOAT jt_fStiffnessTorque = 0.0f;  // "15" "Stiffness torque"
  FLOAT jt_fMotorForce = 0.0f;       // "13" "Motor force"
  FLOAT jt_fMotorVelocity = 0.0f;    // "14" "Motor velocity"
};

// The steps of the swing cone's rim.
inline constexpr INDEX PHY_SWING_CONE_STEPS = 45;

// The rim direction of the swing cone (half-angles in radians) at an angle around it: the x axis turned
// by the rotation vector (0, -fSwingY sin, fSwingX cos).
Vector3f phySwingConeDirection(FLOAT fSwingX, FLOAT fSwingY, FLOAT fAngle);
// The colour of the cone's face at an angle around it: yellowish, brightest at a quarter turn.
COLOR phySwingConeFaceColor(FLOAT fAngle);
// Draws the swing cone in the current model space: apex at the origin, opening along x, its rim at fLength
// in PHY_SWING_CONE_STEPS steps of 8 degrees, each a yellow rim line and a translucent face.
void phyDrawSwingCone(FLOAT fSwingX, FLOAT fSwingY, FLOAT fLength);
