/*
 * Turns a template's coefficient into a joint, and that joint into one row of the equation system
 * at each build. The row is written at the system's current equation index, which is not advanced
 * here; the returned count tells the caller how many rows were filled.
 */
#include "engine/physics/ParachutingJoint.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CParachutingJoint, CJoint, 1, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_fParachuteCoefficient, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CParachutingJointTemplate, CJointTemplate, 2, MDO_CREATABLE)
  MD_MEMBER(jt_fParachuteCoefficient, "1").Label("Parachute coeff")
  MD_DISPLAY_NAME("Parachuting joint")
MD_END_CLASS();

namespace {

// The linear velocity of a body in the system; zero (reported) for a body whose entries are not there.
Vector3f LinearVelocityOf(const CEquationSystem &eqs, const CBody *pbo) {
  const INDEX i = pbo->bo_iSolverIndex;
  const INDEX ct = eqs.eqs_vBodyVelocities.Count();
  // The count test is needed because -3 / 6 truncates to 0, which would let index 0 through on an
  // empty vector. With 12 entries the highest index allowed is 1, which reads entries 6 to 8.
  if (i < 0 || ct < 3 || i > (ct - 3) / 6) {
    DBG_CODEGUARD_ONCE();
    return {};
  }
  return eqs.eqs_vBodyVelocities.GetVector3(6 * i);
}

} // namespace

INDEX CParachutingJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r = eqs.eqs_iEquation;
  Matrix33f m;
  mthMatrixFromQuaternion(m, eqs.GetBodyPlacement(jo_pboSrc).q * jo_qvPosInSrc.q);
  // Column 1 is the joint frame's Y axis, turned by the body's placement in the system.
  const Vector3f n = m.GetColumn(1);
  const Vector3f v = LinearVelocityOf(eqs, jo_pboSrc);
  const FLOAT s2 = v.x * v.x + v.y * v.y + v.z * v.z;

  eqs.eqs_mJacobianSrc.SetVector3(r, 0, mthSafeNormalize(n));
  eqs.eqs_vLow[r] = 0.0f;
  // The whole speed counts, not just its part along the axis: coefficient 13.3 at speed 2 gives a
  // limit of 53.2.
  eqs.eqs_vHigh[r] = jo_fParachuteCoefficient * s2;
  eqs.eqs_vRhs[r] = 0.0f;
  eqs.eqs_vCsp[r] = 0.0f;
  return 1;
}

// Only the coefficient is set; the rest of the joint stays as constructed.
CJoint *CParachutingJointTemplate::CreateJoint() {
  CParachutingJoint *pjo = memNew<CParachutingJoint>();
  pjo->jo_fParachuteCoefficient = jt_fParachuteCoefficient;
  return pjo;
}
