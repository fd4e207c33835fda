#include "engine/physics/TwoAxisJoint.h"

#include "engine/physics/EquationSystem.h"

#include <cmath>

namespace {

constexpr FLOAT PHY_FULL_TURN = 6.2831855f;

Matrix33f MatrixOf(const Quaternion4f &q) {
  Matrix33f m;
  mthMatrixFromQuaternion(m, q);
  return m;
}

// Rᵀ v: a world vector in the frame of a rotation.
Vector3f IntoFrame(const Matrix33f &m, const Vector3f &v) {
  return {m.m00 * v.x + m.m10 * v.y + m.m20 * v.z, m.m01 * v.x + m.m11 * v.y + m.m21 * v.z,
          m.m02 * v.x + m.m12 * v.y + m.m22 * v.z};
}

} // namespace

FLOAT phyWrapAngle(FLOAT fAngle) {
  FLOAT f = std::fmod(fAngle, PHY_FULL_TURN);
  if (f < 0.0f) f += PHY_FULL_TURN;
  if (f >= PHY_FULL_TURN) f = 0.0f;
  return f;
}

CTwoAxisState CTwoAxisJoint::BuildAxisEquations(CEquationSystem &eqs, FLOAT k) const {
  const INDEX r = eqs.eqs_iEquation;
  const QuatVect qvS = eqs.GetBodyPlacement(jo_pboSrc);
  const QuatVect qvD = eqs.GetBodyPlacement(jo_pboDst);
  const bool bDst = jo_pboDst != nullptr;
  CTwoAxisState tas;

  // The shared anchor rows correct by the global setting; these kinds replace that by their own factor.
  BuildAnchorEquations(eqs);
  const Vector3f vA = qvS.v + mthRotateVector(qvS.q, jo_qvPosInSrc.v);
  const Vector3f vB = qvD.v + mthRotateVector(qvD.q, jo_qvPosInDst.v);
  tas.tas_vAnchorError = vB - vA;
  eqs.eqs_vRhs.SetVector3(r, tas.tas_vAnchorError * k);

  const Matrix33f mS = MatrixOf(qvS.q * jo_qvPosInSrc.q);
  const Matrix33f mD = MatrixOf(qvD.q * jo_qvPosInDst.q);
  const Vector3f u = mS.GetColumn(0);
  const Vector3f s = mD.GetColumn(1);
  tas.tas_vCarrierAxis = s;
  tas.tas_vTurningAxis = u;

  const Vector3f n = mthCross(u, s);
  // Parallel axes leave no direction to turn about: zero columns rather than a division by zero.
  const Vector3f vNormal = mthSafeNormalize(n);
  eqs.eqs_mJacobianSrc.SetVector3(r + 3, 3, vNormal);
  if (bDst) eqs.eqs_mJacobianDst.SetVector3(r + 3, 3, -vNormal);
  eqs.eqs_vRhs[r + 3] = -k * mthDot(u, s);

  const Vector3f uInD = IntoFrame(mD, u);
  tas.tas_fCarrierAngle = phyWrapAngle(-std::atan2(uInD.z, uInD.x));
  const Vector3f sInS = IntoFrame(mS, s);
  tas.tas_fTurningAngle = phyWrapAngle(-std::atan2(sInS.z, sInS.y));
  return tas;
}
