#pragma once
// The wheel: the source body is the wheel, the destination the chassis (or the world). The anchors are held
// together, along world Y by a sprung, damped suspension unless it is fixed; the axle (X of the source's
// joint frame) stays perpendicular to the steering axis (Y of the destination's joint frame). The steering
// angle and the rolling angle each have a limit with friction, stops and a motor, and a target placement
// drives both.
//
// Equation bits: 0-2 the anchor along world X, Y (the suspension), Z; 3 the axle across the steering axis;
// 4-6 the steering limit and 7-9 the drive limit (friction, stop, motor). Only the four fixed equations keep
// their impulses from one step to the next.

#include "engine/physics/JointTemplate.h"
#include "engine/physics/TwoAxisJoint.h"

class CWheelJoint : public CTwoAxisJoint {
  MD_DECLARE_CLASS(CWheelJoint)
public:
  CWheelJoint();
  INDEX GetMaxEquations() override { return 10; }
  INDEX GetFixedEquations() override { return 4; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  // The axes of the last build from the anchors: the steering axis in yellow, the axle in cyan.
  void RenderDebug() override;
  // Drives the steering to the heading of the target's rotation and the rolling to the pitch of its inverse.
  void SetTargetPlacement(const QuatVect &qvTarget) override;
  void WakeIfDriven() override;
  void ReadSolution(const VectorXf &vSolution, INDEX iFirst) override;
  void WriteSolution(VectorXf &vSolution, INDEX iFirst) override;

  CJointLimit jo_jolSteerLimit; // radians
  CJointLimit jo_jolDriveLimit; // radians
  Vector3f jo_avAxes[2];        // the world steering axis and axle of the last build
  FLOAT jo_fc = 10000.0f;       // suspension spring constant
  FLOAT jo_fk = 5000.0f;        // suspension damping constant
  FLOAT jo_fSpringOffset = 0.2f; // rest height of the destination's anchor above the source's
  BOOL jo_bFixedSuspension = FALSE;
  FLOAT jo_afSolution[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  UWORD jo_uwActiveEquation = 0;
};

class CWheelJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CWheelJointTemplate)
public:
  // A wheel with the template's limits in radians and its suspension.
  CJoint *CreateJoint() override;
  // The two ranges around the joint: steering green, rolling red.
  void Render(const QuatVect &qvPlacement, COLOR col) override;
  Box3f &GetBox(Box3f &boxOut) override { return GetSphereBox(boxOut); }

  FLOAT jt_fLimitLo_Steer = -185.0f; // degrees
  FLOAT jt_fLimitHi_Steer = 185.0f;
  FLOAT jt_fLimitLo_Drive = -185.0f;
  FLOAT jt_fLimitHi_Drive = 185.0f;
  FLOAT jt_fc = 10000.0f;
  FLOAT jt_fk = 5000.0f;
  FLOAT jt_fSpringOffset = 0.2f;
  BOOL jt_bFixedSuspension = FALSE;
};
