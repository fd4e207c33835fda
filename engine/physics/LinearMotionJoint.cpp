/*
 * Drives a body along one world axis and holds it back along one or two others. The template
 * creates the joint with starting axes, the controlling code fills in velocity and forces, and
 * BuildEquations turns them into linear rows on each call. The row count always comes from
 * GetMaxEquations, so the room checked and the rows written agree.
 */
#include "engine/physics/LinearMotionJoint.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"

MD_MODULE("Engine");

// Registered on CJoint although the C++ class derives from CAnchoredJoint, so the two anchor
// placements are listed here as well.
MD_BEGIN_CLASS(CLinearMotionJoint, CJoint, 2, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_vOffset, "3")
  MD_MEMBER(jo_vDirectionAxis, "4")
  MD_MEMBER(jo_vSideAxis, "5")
  MD_MEMBER(jo_vUpAxis, "10")
  MD_MEMBER(jo_fBreakForce, "6")
  MD_MEMBER(jo_fAccelForce, "7")
  MD_MEMBER(jo_fVelocity, "8")
  MD_MEMBER(jo_im, "9")
MD_END_CLASS();

MD_BEGIN_CLASS(CLinearMotionJointTemplate, CJointTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Linear motion joint")
MD_END_CLASS();

namespace {

// One linear row along a world axis: the source along it, the destination (when there is one) against it.
void WriteLinearRow(CEquationSystem &eqs, INDEX iRow, const Vector3f &vAxis, bool bDst, FLOAT fLow, FLOAT fHigh,
                    FLOAT fRhs) {
  // Only the three linear columns are written, so the axis enters without any lever arm.
  eqs.eqs_mJacobianSrc.SetVector3(iRow, 0, vAxis);
  if (bDst) eqs.eqs_mJacobianDst.SetVector3(iRow, 0, -vAxis);
  eqs.eqs_vLow[iRow] = fLow;
  eqs.eqs_vHigh[iRow] = fHigh;
  eqs.eqs_vRhs[iRow] = fRhs;
}

} // namespace

void CLinearMotionJoint::SetPlacements(const QuatVect &qvInSrc, const QuatVect &qvInDst) {
  CAnchoredJoint::SetPlacements(qvInSrc, qvInDst);
  // Without a source body there is nothing to measure from, and jo_vOffset keeps its earlier
  // value.
  if (jo_pboSrc == nullptr) return;
  const QuatVect &qvS = jo_pboSrc->as_qvAbsPlacement;
  if (jo_pboDst == nullptr) {
    jo_vOffset = qvS.v;
    return;
  }
  // The transpose of the source's rotation is the rotation by its conjugate.
  jo_vOffset = mthRotateVector(mthConjugate(qvS.q), qvS.v - jo_pboDst->as_qvAbsPlacement.v);
}

INDEX CLinearMotionJoint::GetMaxEquations() {
  if (jo_im == 3) return 3;
  if (jo_im != 2) {
    conPrintOnce(CMT_WARNING, "A linear motion joint asks for neither 2 nor 3 equations; it builds 2.\n");
  }
  return 2;
}

INDEX CLinearMotionJoint::BuildEquations(CEquationSystem &eqs) {
  if (jo_pboSrc == nullptr && jo_pboDst == nullptr) return 0;
  const INDEX ct = GetMaxEquations();
  // Room for the whole set is checked before the first write, so the joint never leaves a partial
  // set of rows.
  if (!eqs.HasRoom(ct)) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const INDEX r = eqs.eqs_iEquation;
  const bool bDst = jo_pboDst != nullptr;
  // The driven row brakes with up to the braking force and accelerates with up to the accelerating one.
  WriteLinearRow(eqs, r, jo_vDirectionAxis, bDst, -jo_fBreakForce, jo_fAccelForce, jo_fVelocity);
  // A wanted speed of 0 with equal bounds acts like friction. With a braking force of 500 and an
  // accelerating force of 200, the driven row may use -500 to 200 and this one -500 to 500.
  WriteLinearRow(eqs, r + 1, jo_vSideAxis, bDst, -jo_fBreakForce, jo_fBreakForce, 0.0f);
  if (ct != 3) return 2;
  WriteLinearRow(eqs, r + 2, jo_vUpAxis, bDst, -jo_fBreakForce, jo_fBreakForce, 0.0f);
  return 3;
}

CJoint *CLinearMotionJointTemplate::CreateJoint() {
  CLinearMotionJoint *pjo = memNew<CLinearMotionJoint>();
  // Forces and velocity stay at 0, which makes every row's bounds 0, so the new joint exerts no
  // force until they are set. The up axis is not set here; set it before raising jo_im to 3.
  pjo->jo_vDirectionAxis = {0, 0, -1};
  pjo->jo_vSideAxis = {1, 0, 0};
  pjo->jo_im = 2;
  return pjo;
}
