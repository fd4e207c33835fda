/*
 * Drives the angular velocity of the source body relative to the destination towards a set spin,
 * using three rows, one per world axis. No placement is read, so an angle lost under load is not
 * won back. With a speed of zero the rows still act, as a brake limited by the torque.
 */
#include "engine/physics/AngularMotionJoint.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/PhysicsSettings.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CAngularMotionJoint, CJoint, 1, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_fAngVelocity, "3")
  MD_MEMBER(jo_fTorque, "4")
  MD_MEMBER(jo_vRotAxis, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CAngularMotionJointTemplate, CJointTemplate, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Angular motion joint")
MD_END_CLASS();

INDEX CAngularMotionJoint::BuildEquations(CEquationSystem &eqs) {
  // CanBuild is not used here: a joint with only a destination body still writes its rows.
  if (jo_pboSrc == nullptr && jo_pboDst == nullptr) return 0;
  if (!eqs.HasRoom(GetMaxEquations())) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const INDEX r = eqs.eqs_iEquation;
  eqs.eqs_mJacobianSrc.SetBlock33(r, 3, Matrix33f::Identity());
  if (jo_pboDst != nullptr) eqs.eqs_mJacobianDst.SetBlock33(r, 3, Matrix33f::Identity() * -1.0f);
  // A zero axis asks for no turn: its length's inverse is capped, and times zero gives zero.
  FLOAT fInverse = 1.0f / mthLength(jo_vRotAxis);
  if (!(fInverse <= PHY_UNBOUNDED)) fInverse = PHY_UNBOUNDED;
  const Vector3f u = jo_vRotAxis * fInverse;
  // The axis gives only the direction: (0, 2, 0) with a speed of 3 becomes (0, 3, 0). The torque
  // below bounds each row separately, not the length of the whole torque vector.
  eqs.eqs_vRhs.SetVector3(r, u * jo_fAngVelocity);
  eqs.eqs_vLow.SetVector3(r, Vector3f{-jo_fTorque, -jo_fTorque, -jo_fTorque});
  eqs.eqs_vHigh.SetVector3(r, Vector3f{jo_fTorque, jo_fTorque, jo_fTorque});
  eqs.eqs_vCsp.SetVector3(r, Vector3f{phy_fBallCsp, phy_fBallCsp, phy_fBallCsp});
  return 3;
}

CJoint *CAngularMotionJointTemplate::CreateJoint() { return memNew<CAngularMotionJoint>(); }
