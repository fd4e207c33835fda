#pragma once
// Two joint kinds without limits or drives. The ball keeps the source body's anchor on the destination's
// (or the world's) and leaves every rotation free: three equations. The fixed joint also locks the relative
// rotation of the two joint frames: six equations. Both keep the impulses of all their equations from one
// step to the next.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CBallJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CBallJoint)
public:
  INDEX GetMaxEquations() override { return 3; }
  INDEX GetFixedEquations() override { return 3; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  void ReadSolution(const VectorXf &vSolution, INDEX iFirst) override;
  void WriteSolution(VectorXf &vSolution, INDEX iFirst) override;

  FLOAT jo_afSolution[3] = {0, 0, 0};
  UWORD jo_uwActiveEquation = 0;
};

class CFixedJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CFixedJoint)
public:
  INDEX GetMaxEquations() override { return 6; }
  INDEX GetFixedEquations() override { return 6; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  void ReadSolution(const VectorXf &vSolution, INDEX iFirst) override;
  void WriteSolution(VectorXf &vSolution, INDEX iFirst) override;

  UWORD jo_uwActiveEquation = 0;
  FLOAT jo_afSolution[6] = {0, 0, 0, 0, 0, 0};
};

class CBallJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CBallJointTemplate)
public:
  CJoint *CreateJoint() override;
  Box3f &GetBox(Box3f &boxOut) override { return GetSphereBox(boxOut); }
};

class CFixedJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CFixedJointTemplate)
public:
  CJoint *CreateJoint() override;
};
