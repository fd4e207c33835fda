#pragma once
// The parachute: one row that brakes the source body along the Y axis of its joint frame, asking for no
// velocity along it with an impulse between 0 and the coefficient times the square of the body's speed. It
// brakes one way only, harder the faster the body goes, and not at all at rest. It draws nothing, caches
// nothing and never wakes its bodies by itself.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CParachutingJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CParachutingJoint)
public:
  INDEX GetMaxEquations() override { return 1; }
  INDEX GetFixedEquations() override { return 1; }
  INDEX BuildEquations(CEquationSystem &eqs) override;

  FLOAT jo_fParachuteCoefficient = 0.0f; // the drag coefficient
};

class CParachutingJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CParachutingJointTemplate)
public:
  // A parachute with the template's coefficient.
  CJoint *CreateJoint() override;

  FLOAT jt_fParachuteCoefficient = 13.3f; // "1" "Parachute coeff"
};
