#pragma once
// The turret: the source body (the turret) turns relative to the destination body that carries it (or the
// world) about the heading axis, Y of the destination's joint frame, and the pitch axis, X of the source's
// joint frame. The anchors are held together and the pitch axis across the heading axis; each angle has a
// limit with friction, stops and a motor, driven only through the limits' members. It takes no target
// placement, keeps no impulses and draws nothing for debugging.
//
// Equation bits: 0-2 the anchor along world X, Y, Z; 3 the pitch axis across the heading axis; 4-6 the
// heading limit and 7-9 the pitch limit (friction, stop, motor).

#include "engine/physics/JointTemplate.h"
#include "engine/physics/TwoAxisJoint.h"

class CTurretJoint : public CTwoAxisJoint {
  MD_DECLARE_CLASS(CTurretJoint)
public:
  // Both limits stop at 0 and 0 until a template configures them.
  CTurretJoint();
  INDEX GetMaxEquations() override { return 10; }
  INDEX GetFixedEquations() override { return 4; }
  INDEX BuildEquations(CEquationSystem &eqs) override;

  CJointLimit jo_jolAxisLimit[2]; // [0] heading, [1] pitch; radians
  FLOAT jo_afSolution[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  UWORD jo_uwActiveEquation = 0;
};

class CTurretJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CTurretJointTemplate)
public:
  // A turret with the template's limits in radians.
  CJoint *CreateJoint() override;
  // The two ranges around the joint: heading green, pitch red.
  void Render(const QuatVect &qvPlacement, COLOR col) override;
  Box3f &GetBox(Box3f &boxOut) override { return GetSphereBox(boxOut); }

  FLOAT jt_fLimitLo_H = -185.0f; // degrees
  FLOAT jt_fLimitHi_H = 185.0f;
  FLOAT jt_fLimitLo_P = -10.0f;
  FLOAT jt_fLimitHi_P = 10.0f;
};
