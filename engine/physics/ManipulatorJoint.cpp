#include "engine/physics/ManipulatorJoint.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/PhysicsSettings.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CManipulatorJoint, CJoint, 1, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_fMaxLinVel, "3")
  MD_MEMBER(jo_fMaxAngVel, "4")
  MD_MEMBER(jo_fMaxForce, "5")
  MD_MEMBER(jo_fMaxTorque, "6")
MD_END_CLASS();

MD_BEGIN_CLASS(CManipulatorJointTemplate, CJointTemplate, 2, MDO_CREATABLE)
  MD_MEMBER(jt_fMaxLinVel, "1").Label("Max linear vel")
  MD_MEMBER(jt_fMaxAngVel, "2").Label("Max angular vel")
  MD_MEMBER(jt_fMaxForce, "3").Label("Max force")
  MD_MEMBER(jt_fMaxTorque, "4").Label("Max torque")
  MD_DISPLAY_NAME("Manipulator joint")
MD_END_CLASS();

namespace {

// A torque bound this small or smaller leaves the orientation free.
constexpr FLOAT PHY_MANIPULATOR_NO_TORQUE = 1e-5f;
// The vertical pull: up to F downwards but only a tenth of it upwards; sideways a hundred times F.
constexpr FLOAT PHY_MANIPULATOR_SIDE_FACTOR = 100.0f;
constexpr FLOAT PHY_MANIPULATOR_UP_FACTOR = 0.1f;

// The turn from frame a to frame b, normalised and taken the short way round (w >= 0).
Quaternion4f ErrorTurn(const Quaternion4f &qA, const Quaternion4f &qB) {
  Quaternion4f e = mthConjugate(qA) * qB;
  const FLOAT fLength2 = mthDot(e, e);
  if (!(fLength2 > 0.0f)) return Quaternion4f::Identity();
  const FLOAT fInverse = 1.0f / std::sqrt(fLength2);
  e = {e.x * fInverse, e.y * fInverse, e.z * fInverse, e.w * fInverse};
  if (e.w < 0.0f) e = {-e.x, -e.y, -e.z, e.w};
  return e;
}

// A vector shortened to a length when it is longer: scaled by 1/|v| (capped at 3e38) times the length, so a
// capped correction keeps its direction and a zero vector stays zero.
Vector3f CapLength(const Vector3f &v, FLOAT fCap) {
  const FLOAT fLength = mthLength(v);
  if (!(fLength > fCap)) return v;
  FLOAT fInverse = 1.0f / fLength;
  if (!(fInverse <= PHY_UNBOUNDED)) fInverse = PHY_UNBOUNDED;
  return v * (fInverse * fCap);
}

} // namespace

INDEX CManipulatorJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r = eqs.eqs_iEquation;
  const FLOAT k = phy_fGlobalSp / eqs.eqs_fStep;
  const bool bDst = jo_pboDst != nullptr;
  const QuatVect qvS = eqs.GetBodyPlacement(jo_pboSrc);
  const QuatVect qvD = eqs.GetBodyPlacement(jo_pboDst);

  // The anchors: the grip on the source, the target on the destination or in the world.
  const Vector3f rs = mthRotateVector(qvS.q, jo_qvPosInSrc.v);
  const Vector3f rd = mthRotateVector(qvD.q, jo_qvPosInDst.v);
  const Vector3f vA = qvS.v + rs;
  const Vector3f vB = qvD.v + rd;

  Matrix33f mCross;
  mthCrossProductMatrix(mCross, rs);
  eqs.eqs_mJacobianSrc.SetBlock33(r, 0, Matrix33f::Identity());
  eqs.eqs_mJacobianSrc.SetBlock33(r, 3, mCross * -1.0f);
  if (bDst) {
    mthCrossProductMatrix(mCross, rd);
    eqs.eqs_mJacobianDst.SetBlock33(r, 0, Matrix33f::Identity() * -1.0f);
    eqs.eqs_mJacobianDst.SetBlock33(r, 3, mCross);
  }
  eqs.eqs_vRhs.SetVector3(r, CapLength((vB - vA) * k, jo_fMaxLinVel));
  const FLOAT F = jo_fMaxForce;
  eqs.eqs_vLow.SetVector3(r, Vector3f{-PHY_MANIPULATOR_SIDE_FACTOR * F, -F, -PHY_MANIPULATOR_SIDE_FACTOR * F});
  eqs.eqs_vHigh.SetVector3(r, Vector3f{PHY_MANIPULATOR_SIDE_FACTOR * F, PHY_MANIPULATOR_UP_FACTOR * F,
                                       PHY_MANIPULATOR_SIDE_FACTOR * F});

  if (!(std::fabs(jo_fMaxTorque) > PHY_MANIPULATOR_NO_TORQUE)) return 3;

  eqs.eqs_mJacobianSrc.SetBlock33(r + 3, 3, Matrix33f::Identity());
  if (bDst) eqs.eqs_mJacobianDst.SetBlock33(r + 3, 3, Matrix33f::Identity() * -1.0f);
  const Quaternion4f e = ErrorTurn(qvS.q * jo_qvPosInSrc.q, qvD.q * jo_qvPosInDst.q);
  // The error is turned into the world by the source body's rotation alone, not by the grip frame's.
  const Vector3f vOmega = mthRotateVector(qvS.q, Vector3f{e.x, e.y, e.z} * (2.0f * k));
  eqs.eqs_vRhs.SetVector3(r + 3, CapLength(vOmega, jo_fMaxAngVel));
  const FLOAT T = jo_fMaxTorque;
  eqs.eqs_vLow.SetVector3(r + 3, Vector3f{-T, -T, -T});
  eqs.eqs_vHigh.SetVector3(r + 3, Vector3f{T, T, T});
  return 6;
}

CJoint *CManipulatorJointTemplate::CreateJoint() {
  CManipulatorJoint *pjo = memNew<CManipulatorJoint>();
  pjo->jo_fMaxLinVel = jt_fMaxLinVel;
  pjo->jo_fMaxAngVel = jt_fMaxAngVel;
  pjo->jo_fMaxForce = jt_fMaxForce;
  pjo->jo_fMaxTorque = jt_fMaxTorque;
  return pjo;
}
