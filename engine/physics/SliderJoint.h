#pragma once
// The slider: the source body keeps its orientation relative to the destination body (or the world) and may
// only move along one axis, X of the destination's joint frame, within stops and driven by a motor.
//
// Equation bits: 0-2 the orientation lock, 3-4 the position lock across the axis, 5 the stop, 6 the motor.
// Only the five lock equations keep their impulses from one step to the next.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CSliderJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CSliderJoint)
public:
  INDEX GetMaxEquations() override { return 7; }
  INDEX GetFixedEquations() override { return 5; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  // The travel as a yellow rod between the stops, the joint as a green ball, the stops as squares.
  void RenderDebug() override;
  // Always: nothing tells a resting slider from a driven one.
  void WakeIfDriven() override;
  void ReadSolution(const VectorXf &vSolution, INDEX iFirst) override;
  void WriteSolution(VectorXf &vSolution, INDEX iFirst) override;

  CJointLimit jo_jolAxisLimit;
  FLOAT jo_afSolution[7] = {0, 0, 0, 0, 0, 0, 0};
  UWORD jo_uwActiveEquation = 0;
};

class CSliderJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CSliderJointTemplate)
public:
  // A slider with the template's travel.
  CJoint *CreateJoint() override;
  // The slider's drawing at the template's frame, the rod in the colour given.
  void Render(const QuatVect &qvPlacement, COLOR col) override;

  FLOAT jt_fLoLimit = -1.0f;
  FLOAT jt_fHiLimit = 1.0f;
};

// The drawing the slider and its template share, at a frame whose X axis is the sliding axis.
void phyRenderSlider(const QuatVect &qvFrame, FLOAT fLo, FLOAT fHi, COLOR colRod);
