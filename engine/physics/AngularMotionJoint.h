#pragma once
// The angular motion joint: a motor that drives the relative angular velocity of its bodies about a world
// axis with a bounded torque, holding no orientation. The controlling code sets the axis, speed and torque.
// It draws nothing, keeps no impulses and never wakes its bodies by itself.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CAngularMotionJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CAngularMotionJoint)
public:
  INDEX GetMaxEquations() override { return 3; }
  INDEX GetFixedEquations() override { return 0; }
  // Three angular rows asking for the angular speed about the axis; 0 without bodies or without room.
  INDEX BuildEquations(CEquationSystem &eqs) override;

  FLOAT jo_fAngVelocity = 0.0f;  // wanted angular speed about the axis
  FLOAT jo_fTorque = 0.0f;       // torque bound of each row
  Vector3f jo_vRotAxis{1, 0, 0}; // world rotation axis, of any length
};

class CAngularMotionJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CAngularMotionJointTemplate)
public:
  CJoint *CreateJoint() override;
};
