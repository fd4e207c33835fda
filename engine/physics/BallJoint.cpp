/*
 * Fills equation rows for the ball and fixed joints and carries their solved values between the
 * solver's vector and the joint. BuildEquations returns the number of rows filled, or 0 when
 * CanBuild refuses, and marks them in jo_uwActiveEquation. ReadSolution and WriteSolution pass
 * that mask on, and it is empty in a new joint until the first build.
 */
#include "engine/physics/BallJoint.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/PhysicsSettings.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CBallJoint, CJoint, 5, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_afSolution, "3")
  MD_MEMBER(jo_uwActiveEquation, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CFixedJoint, CJoint, 4, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_uwActiveEquation, "3")
  MD_MEMBER(jo_afSolution, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CBallJointTemplate, CJointTemplate, 4, MDO_CREATABLE)
  MD_DISPLAY_NAME("Ball joint")
MD_END_CLASS();

MD_BEGIN_CLASS(CFixedJointTemplate, CJointTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Fixed joint")
MD_END_CLASS();

INDEX CBallJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  BuildAnchorEquations(eqs);
  eqs.eqs_vCsp.SetVector3(eqs.eqs_iEquation, Vector3f{phy_fBallCsp, phy_fBallCsp, phy_fBallCsp});
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | 0x7);
  return 3;
}

void CBallJoint::ReadSolution(const VectorXf &vSolution, INDEX iFirst) {
  ReadSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 3);
}

void CBallJoint::WriteSolution(VectorXf &vSolution, INDEX iFirst) {
  WriteSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 3);
}

INDEX CFixedJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r = eqs.eqs_iEquation;
  // Dividing by the step turns an angle error into a speed: if phy_fGlobalSp were 0.2 and the step
  // 0.02, k would be 10.
  const FLOAT k = phy_fGlobalSp / eqs.eqs_fStep;
  BuildAnchorEquations(eqs);

  eqs.eqs_mJacobianSrc.SetBlock33(r + 3, 3, Matrix33f::Identity());
  // Without a destination body the source is held against the world, so only its own block is
  // filled.
  if (jo_pboDst != nullptr) eqs.eqs_mJacobianDst.SetBlock33(r + 3, 3, Matrix33f::Identity() * -1.0f);

  // The error rotation between the two frames in the world, taken the short way round.
  const Quaternion4f qS = eqs.GetBodyPlacement(jo_pboSrc).q * jo_qvPosInSrc.q;
  const Quaternion4f qD = eqs.GetBodyPlacement(jo_pboDst).q * jo_qvPosInDst.q;
  Quaternion4f qE = mthConjugate(qS) * qD;
  const FLOAT fLength2 = mthDot(qE, qE);
  // The negated test also catches NaN; the identity stands for no error.
  if (!(fLength2 > 0.0f)) {
    qE = Quaternion4f::Identity();
  } else {
    const FLOAT fInverse = 1.0f / std::sqrt(fLength2);
    qE = {qE.x * fInverse, qE.y * fInverse, qE.z * fInverse, qE.w * fInverse};
  }
  // q and -q are the same rotation, and a positive w marks the shorter turn. Only x, y and z are
  // read below, so w can keep its sign.
  if (qE.w < 0.0f) qE = {-qE.x, -qE.y, -qE.z, qE.w};
  // The vector part is the axis times sin(angle / 2), so its double is close to a small angle: 0.2
  // rad gives 0.1997. It is in the source frame's axes, and qS turns it into world axes.
  const Vector3f vError = mthRotateVector(qS, Vector3f{qE.x, qE.y, qE.z} * (2.0f * k));
  eqs.eqs_vRhs.SetVector3(r + 3, vError);
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | 0x3F);
  return 6;
}

void CFixedJoint::ReadSolution(const VectorXf &vSolution, INDEX iFirst) {
  ReadSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 6);
}

void CFixedJoint::WriteSolution(VectorXf &vSolution, INDEX iFirst) {
  WriteSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 6);
}

CJoint *CBallJointTemplate::CreateJoint() { return memNew<CBallJoint>(); }
CJoint *CFixedJointTemplate::CreateJoint() { return memNew<CFixedJoint>(); }
