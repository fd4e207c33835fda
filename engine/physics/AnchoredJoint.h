#pragma once
// What the joint kinds that hold two anchor points together share: the two joint frames, and the three
// equations that keep the source body's anchor on the destination body's (or the world's).

#include "engine/physics/Joint.h"

class CAnchoredJoint : public CJoint {
public:
  void SetPlacements(const QuatVect &qvInSrc, const QuatVect &qvInDst) override;
  void GetPlacements(QuatVect &qvInSrc, QuatVect &qvInDst) override;
  QuatVect &GetPlacementInSrc(QuatVect &qvOut) override;

  QuatVect jo_qvPosInSrc = QuatVect::Identity(); // the joint frame relative to the source body
  QuatVect jo_qvPosInDst = QuatVect::Identity(); // relative to the destination body, or to the world

protected:
  // The checks before a build: FALSE (nothing to build) without bodies, with a destination but no source
  // (not supported; reported once per kind), or when the rows do not fit the system (reported).
  BOOL CanBuild(const CEquationSystem &eqs, INDEX ctMaxRows) const;
  // The three anchor rows from eqs_iEquation: Jacobians and right-hand sides, no softness.
  void BuildAnchorEquations(CEquationSystem &eqs) const;
};
