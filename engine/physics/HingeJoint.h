#pragma once
// The hinge: the source and the destination body (or the world) share an anchor point and turn relative to
// each other about one axis only, the Y axis of the joint frame. Five fixed equations keep the anchors
// together and the axes parallel; the axis limit adds joint friction, a stop and a motor. The hinge can be
// driven to the angle of a target placement.
//
// Equation bits: 0-2 the anchors, 3-4 the axes, 5-7 the limit (friction, stop, motor). Only the five fixed
// equations keep their impulses from one step to the next.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

// The drive's velocity and force bound that a target placement sets.
inline constexpr FLOAT PHY_HINGE_DRIVE_VELOCITY = 300.0f;
inline constexpr FLOAT PHY_HINGE_DRIVE_FMAX = 100000.0f;
inline constexpr FLOAT PHY_DEGREES_TO_RADIANS = 0.017453292f;

class CHingeJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CHingeJoint)
public:
  CHingeJoint();
  INDEX GetMaxEquations() override { return 8; }
  INDEX GetFixedEquations() override { return 5; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  void SetTargetPlacement(const QuatVect &qvTarget) override;
  void WakeIfDriven() override;
  void ReadSolution(const VectorXf &vSolution, INDEX iFirst) override;
  void WriteSolution(VectorXf &vSolution, INDEX iFirst) override;

  // The angle in [0, 2 pi) that the limit sees for a rotation of the destination relative to the source.
  FLOAT GetHingeAngle(const Quaternion4f &qRelative) const;

  CJointLimit jo_jolAxisLimit;
  FLOAT jo_afSolution[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  UWORD jo_uwActiveEquation = 0;
};

class CHingeJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CHingeJointTemplate)
public:
  // A hinge with the template's stops in radians.
  CJoint *CreateJoint() override;
  // The axis, the zero-angle plate, the allowed range and the two stops, seen through everything.
  void Render(const QuatVect &qvPlacement, COLOR col) override;

  FLOAT jt_fLoLimit = -185.0f; // "1" "Low Limit", degrees
  FLOAT jt_fHiLimit = 185.0f;  // "2" "High Limit", degrees
};
