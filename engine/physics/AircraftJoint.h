#pragma once
// The aircraft: three angle limits with motors hold or drive the heading, banking and pitch of the joint frame
// on the source body, and three linear rows drive the body along three world directions (right, up, front)
// towards wanted velocities, each between its own decelerating and accelerating force. The directions are
// used as stored; they do not turn with the body.
//
// Equation bits: 0-2 the heading limit (friction, stop, motor), 3-5 the banking limit, 6-8 the pitch limit,
// 9 the right row, 10 the up row, 11 the front row. The kind keeps no impulses from one step to the next.
//
// The velocities, forces, directions and the limits' motors belong to whatever pilots the aircraft.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CAircraftJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CAircraftJoint)
public:
  CAircraftJoint();
  INDEX GetMaxEquations() override { return 12; }
  INDEX GetFixedEquations() override { return 0; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  // Wakes the bodies while a limit is driven or a wanted velocity is more than 0.0001 in size.
  void WakeIfDriven() override;

  CJointLimit jo_jolHeadingLimit;
  CJointLimit jo_jolBankingLimit;
  CJointLimit jo_jolPitchLimit;
  Vector3f jo_vHeadingAxis; // world up, written by each build
  Vector3f jo_vBankingAxis; // the frame's world Z of the last build
  Vector3f jo_vPitchAxis;   // the frame's world X of the last build
  FLOAT jo_fUpAxisDeccelForce = 0.0f;
  FLOAT jo_fUpAxisAccelForce = 0.0f;
  FLOAT jo_fUpAxisVel = 0.0f;
  FLOAT jo_fFrontAxisDeccelForce = 0.0f;
  FLOAT jo_fFrontAxisAccelForce = 0.0f;
  FLOAT jo_fFrontAxisVel = 0.0f;
  Vector3f jo_vFrontAxis{0.0f, 0.0f, 1.0f};
  Vector3f jo_vRightAxis{1.0f, 0.0f, 0.0f};
  Vector3f jo_vUpAxis{0.0f, 1.0f, 0.0f};
  FLOAT jo_fRightAxisDeccelForce = 0.0f;
  FLOAT jo_fRightAxisAccelForce = 0.0f;
  FLOAT jo_fRightAxisVel = 0.0f;
  FLOAT jo_afSolution[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  UWORD jo_uwActiveEquation = 0;
};

class CAircraftJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CAircraftJointTemplate)
public:
  // An aircraft with the constructor's values.
  CJoint *CreateJoint() override;
  Box3f &GetBox(Box3f &boxOut) override { return GetSphereBox(boxOut); }
};
