#pragma once
// The balance joint: an orientation motor that turns the destination body relative to the source body (or
// to the world) towards a desired relative rotation, with a bounded torque and a bounded angular speed. It
// does not hold the bodies together: three angular equations, written only while its motor force is
// positive. The joint frames are kept for the mechanism but take no part in the equations.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CBalanceJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CBalanceJoint)
public:
  INDEX GetMaxEquations() override { return 3; }
  INDEX GetFixedEquations() override { return 3; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  // Takes the target's rotation as the desired one and wakes the bodies.
  void SetTargetPlacement(const QuatVect &qvTarget) override;

  Vector3f jo_vOffset;                                           // kept for the mechanism data only
  Quaternion4f jo_qDesiredDstInSrc = Quaternion4f::Identity();
  FLOAT jo_fMotorForce = 0.0f;    // the torque bound of each equation; no equations while not positive
  FLOAT jo_fMotorVelocity = 0.0f; // half the largest angular speed asked for
};

class CBalanceJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CBalanceJointTemplate)
public:
  CJoint *CreateJoint() override;

  FLOAT jt_fMotorForce = 10000.0f;   // "1" "Motor force"
  FLOAT jt_fMotorVelocity = 1000.0f; // "2" "Motor velocity"
};
