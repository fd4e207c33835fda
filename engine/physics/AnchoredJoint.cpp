/*
 * Holds the two joint frames and supplies the steps that derived joints use in their builds.
 * CanBuild has to succeed before BuildAnchorEquations runs, because the latter checks neither the
 * source body nor the room left. Neither moves eqs_iEquation.
 */
#include "engine/physics/AnchoredJoint.h"

#include "core/base/CodeGuard.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/PhysicsSettings.h"

void CAnchoredJoint::SetPlacements(const QuatVect &qvInSrc, const QuatVect &qvInDst) {
  jo_qvPosInSrc = qvInSrc;
  jo_qvPosInDst = qvInDst;
}

void CAnchoredJoint::GetPlacements(QuatVect &qvInSrc, QuatVect &qvInDst) {
  qvInSrc = jo_qvPosInSrc;
  qvInDst = jo_qvPosInDst;
}

QuatVect &CAnchoredJoint::GetPlacementInSrc(QuatVect &qvOut) {
  qvOut = jo_qvPosInSrc;
  return qvOut;
}

// ctMaxRows is the most the joint could write, so a nearly full system turns it away even if this
// step would need fewer rows. A joint with no bodies is refused silently.
BOOL CAnchoredJoint::CanBuild(const CEquationSystem &eqs, INDEX ctMaxRows) const {
  if (jo_pboSrc == nullptr && jo_pboDst == nullptr) return FALSE;
  // The equations are written from the source body's side: a joint with only a destination (a damaged
  // mechanism) has no source placement to start from and builds nothing.
  if (jo_pboSrc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (!eqs.HasRoom(ctMaxRows)) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return TRUE;
}

// Each row asks the source anchor's velocity, less the destination anchor's, to close the gap at
// rate k. If phy_fGlobalSp were 0.2 and the step 0.02, k would be 10 and a gap of 0.1 would ask
// for a speed of 1.
void CAnchoredJoint::BuildAnchorEquations(CEquationSystem &eqs) const {
  const INDEX r = eqs.eqs_iEquation;
  const FLOAT k = phy_fGlobalSp / eqs.eqs_fStep;
  const QuatVect qvS = eqs.GetBodyPlacement(jo_pboSrc);
  const QuatVect qvD = eqs.GetBodyPlacement(jo_pboDst);
  const Vector3f a0 = mthRotateVector(qvS.q, jo_qvPosInSrc.v);
  const Vector3f a1 = mthRotateVector(qvD.q, jo_qvPosInDst.v);
  const Vector3f wS = qvS.v + a0;
  const Vector3f wD = qvD.v + a1;

  Matrix33f mCross;
  mthCrossProductMatrix(mCross, a0);
  eqs.eqs_mJacobianSrc.SetBlock33(r, 0, Matrix33f::Identity());
  // An anchor moves at v + w x a0, which equals v - a0 x w, hence the minus sign; the
  // destination's block has the opposite one.
  eqs.eqs_mJacobianSrc.SetBlock33(r, 3, mCross * -1.0f);
  if (jo_pboDst != nullptr) {
    mthCrossProductMatrix(mCross, a1);
    eqs.eqs_mJacobianDst.SetBlock33(r, 0, Matrix33f::Identity() * -1.0f);
    eqs.eqs_mJacobianDst.SetBlock33(r, 3, mCross);
  }
  const Vector3f vRhs = (wD - wS) * k;
  eqs.eqs_vRhs.SetVector3(r, vRhs);
}
