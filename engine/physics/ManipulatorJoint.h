#pragma once
// The manipulator: a grip on the source body dragged towards a target frame on the destination body (or a
// fixed world placement without one), as a hand would drag it. Three linear rows pull the two anchors together
// with a capped correction speed and force; when a torque is allowed, three angular rows turn the frames into
// line with a capped angular speed and torque. Upwards the pull is bounded far more tightly than downwards,
// so a grabbed body is not flung up. It draws nothing, keeps no impulses and never wakes its bodies itself.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CManipulatorJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CManipulatorJoint)
public:
  INDEX GetMaxEquations() override { return 6; }
  // Six although a joint without torque writes only three: solvers size by the larger count.
  INDEX GetFixedEquations() override { return 6; }
  // 3 without torque, 6 with it; 0 without a source body or without room for six rows.
  INDEX BuildEquations(CEquationSystem &eqs) override;

  FLOAT jo_fMaxLinVel = 0.0f; // cap on the length of the linear correction velocity
  FLOAT jo_fMaxAngVel = 0.0f; // cap on the length of the angular correction velocity
  FLOAT jo_fMaxForce = 0.0f;  // force scale F: X and Z within +-100 F, Y within -F .. 0.1 F
  FLOAT jo_fMaxTorque = 0.0f; // torque bound; at most 1e-5 in size switches the angular rows off
};

class CManipulatorJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CManipulatorJointTemplate)
public:
  // A manipulator with the template's four caps.
  CJoint *CreateJoint() override;

  FLOAT jt_fMaxLinVel = 10.0f;
  FLOAT jt_fMaxAngVel = 6.2831855f;
  FLOAT jt_fMaxForce = 3e38f;
  FLOAT jt_fMaxTorque = 3e38f;
};

