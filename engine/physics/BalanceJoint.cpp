/*
 * Turns the bodies towards a desired relative rotation through three angular rows. The template
 * supplies force and speed, SetTargetPlacement changes the goal, and each build hands the current
 * rotations and that goal to phyWriteOrientationDrive. A joint made without the template has zero
 * force and builds nothing until one is set.
 */
#include "engine/physics/BalanceJoint.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/JointRotation.h"
#include "engine/physics/PhysicsSettings.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CBalanceJoint, CJoint, 2, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_vOffset, "3")
  MD_MEMBER(jo_qDesiredDstInSrc, "4")
  MD_MEMBER(jo_fMotorForce, "5")
  MD_MEMBER(jo_fMotorVelocity, "6")
MD_END_CLASS();

MD_BEGIN_CLASS(CBalanceJointTemplate, CJointTemplate, 2, MDO_CREATABLE)
  MD_MEMBER(jt_fMotorForce, "1").Label("Motor force")
  MD_MEMBER(jt_fMotorVelocity, "2").Label("Motor velocity")
  MD_DISPLAY_NAME("Balance joint")
MD_END_CLASS();

INDEX CBalanceJoint::BuildEquations(CEquationSystem &eqs) {
  if (jo_pboSrc == nullptr && jo_pboDst == nullptr) return 0;
  // Also false for a force that is not a number.
  if (!(jo_fMotorForce > 0.0f)) return 0;
  // This comes after the force test, so an unpowered joint that lacks a source body or room causes
  // no code-guard report.
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r = eqs.eqs_iEquation;
  const Quaternion4f qS = eqs.GetBodyPlacement(jo_pboSrc).q;
  const Quaternion4f qD = eqs.GetBodyPlacement(jo_pboDst).q;
  // The stored velocity is doubled on the way in: the template's default of 1000 is passed as
  // 2000.
  phyWriteOrientationDrive(eqs, r, jo_pboDst != nullptr, qS, qD, jo_qDesiredDstInSrc, 2.0f * jo_fMotorVelocity,
                           jo_fMotorForce);
  eqs.eqs_vCsp.SetVector3(r, Vector3f{phy_fBallCsp, phy_fBallCsp, phy_fBallCsp});
  return 3;
}

// The target's position is ignored. Writing jo_qDesiredDstInSrc directly would skip the wake-up
// done here.
void CBalanceJoint::SetTargetPlacement(const QuatVect &qvTarget) {
  jo_qDesiredDstInSrc = qvTarget.q;
  WakeBodies();
}

CJoint *CBalanceJointTemplate::CreateJoint() {
  CBalanceJoint *pjo = memNew<CBalanceJoint>();
  pjo->jo_fMotorForce = jt_fMotorForce;
  pjo->jo_fMotorVelocity = jt_fMotorVelocity;
  return pjo;
}
