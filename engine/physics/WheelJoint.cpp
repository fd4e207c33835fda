/*
 * Turns the wheel's state into four to ten solver rows a step. BuildEquations takes the axes,
 * angles and anchor error from BuildAxisEquations, reshapes the height row into a spring, then
 * lets the steering and drive limits append theirs. It also stores the axes that RenderDebug draws
 * and the active bits that ReadSolution and WriteSolution go by. SetTargetPlacement changes only
 * the two limits, so the rows follow at the next build.
 */
#include "engine/physics/WheelJoint.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Draw2D.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/TwoLimitDrawing.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CWheelJoint, CJoint, 13, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_jolSteerLimit, "10")
  MD_MEMBER(jo_jolDriveLimit, "11")
  MD_MEMBER(jo_avAxes, "8")
  MD_MEMBER(jo_fc, "12")
  MD_MEMBER(jo_fk, "13")
  MD_MEMBER(jo_fSpringOffset, "14")
  MD_MEMBER(jo_bFixedSuspension, "15").Type("BOOL")
  MD_MEMBER(jo_afSolution, "16")
  MD_MEMBER(jo_uwActiveEquation, "17")
MD_END_CLASS();

MD_BEGIN_CLASS(CWheelJointTemplate, CJointTemplate, 6, MDO_CREATABLE)
  MD_MEMBER(jt_fLimitLo_Steer, "1").Label("Steer Low")
  MD_MEMBER(jt_fLimitHi_Steer, "2").Label("Steer High")
  MD_MEMBER(jt_fLimitLo_Drive, "3").Label("Drive Low")
  MD_MEMBER(jt_fLimitHi_Drive, "4").Label("Drive High")
  MD_MEMBER(jt_fc, "6").Label("Suspension spring constant")
  MD_MEMBER(jt_fk, "7").Label("Suspension damping constant")
  MD_MEMBER(jt_fSpringOffset, "8").Label("Spring offset")
  MD_MEMBER(jt_bFixedSuspension, "9").Label("Fixed suspension").Type("BOOL")
  MD_DISPLAY_NAME("Wheel joint")
MD_END_CLASS();

namespace {

// The anchor is corrected by this share of its error each step, whatever the global setting.
constexpr FLOAT PHY_WHEEL_ANCHOR_SP = 0.98f;
// Bits 0 to 3, one for each row that a successful build always has.
constexpr UWORD PHY_WHEEL_FIXED_BITS = 0xF;
// Each wheel stop starts at +-185 degrees: a little more than a full turn, so it never stops a rolling wheel.
constexpr FLOAT PHY_WHEEL_STOP = 3.2288592f;
// What a target placement sets on both motors.
constexpr FLOAT PHY_WHEEL_DRIVE_VELOCITY = 1.5707964f;
constexpr FLOAT PHY_WHEEL_DRIVE_FMAX = 2000.0f;

// Takes radians, and clears the motor's force and speed too, so that a limit starts as bare stops
// until something drives it.
void SetWheelStops(CJointLimit &jol, FLOAT fLo, FLOAT fHi) {
  jol.jol_fLoStop = fLo;
  jol.jol_fHiStop = fHi;
  jol.jol_fFmax = 0.0f;
  jol.jol_fVelocity = 0.0f;
}

} // namespace

CWheelJoint::CWheelJoint() {
  SetWheelStops(jo_jolSteerLimit, -PHY_WHEEL_STOP, PHY_WHEEL_STOP);
  SetWheelStops(jo_jolDriveLimit, -PHY_WHEEL_STOP, PHY_WHEEL_STOP);
}

INDEX CWheelJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r = eqs.eqs_iEquation;
  const FLOAT h = eqs.eqs_fStep;
  const FLOAT k = PHY_WHEEL_ANCHOR_SP / h;
  const CTwoAxisState tas = BuildAxisEquations(eqs, k);

  eqs.eqs_vCsp.SetVector3(r, Vector3f{phy_fBallCsp, phy_fBallCsp, phy_fBallCsp});
  if (!jo_bFixedSuspension) {
    // The spring and the damper as a soft row: its softness and the share of the height error it corrects.
    const FLOAT c = 1.0f / (h * jo_fc + jo_fk);
    // With the default constants and a step of 0.01, c = 1 / (100 + 5000) = 0.000196 and ks =
    // 1.96, against 98 for the rigid rows. An anchor error of 0.3 then gives (0.3 - 0.2) * 1.96 =
    // 0.196 on the right-hand side.
    const FLOAT ks = c * jo_fc;
    eqs.eqs_vCfm[r + 1] = c;
    eqs.eqs_vRhs[r + 1] = (tas.tas_vAnchorError.y - jo_fSpringOffset) * ks;
  }
  jo_avAxes[0] = tas.tas_vCarrierAxis;
  jo_avAxes[1] = tas.tas_vTurningAxis;
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | PHY_WHEEL_FIXED_BITS);

  // Limit rows are packed behind the four fixed ones, while their bits keep their places: when
  // steering adds no row, the drive's first row is r + 4, but its bits still start at 7.
  INDEX iRow = r + 4;
  jo_jolSteerLimit.AddAngularEquations(eqs, jo_avAxes[0], tas.tas_fCarrierAngle, 0, jo_pboDst, iRow,
                                       jo_uwActiveEquation, 4);
  jo_jolDriveLimit.AddAngularEquations(eqs, jo_avAxes[1], tas.tas_fTurningAngle, 0, jo_pboDst, iRow,
                                       jo_uwActiveEquation, 7);
  return iRow - r;
}

void CWheelJoint::RenderDebug() {
  // The lines start at the source body's frame; without a source there is nothing to draw from.
  if (jo_pboSrc == nullptr) {
    if (jo_pboDst != nullptr) DBG_CODEGUARD_ONCE();
    return;
  }
  QuatVect qvInSrc, qvInDst;
  GetPlacements(qvInSrc, qvInDst);
  const QuatVect qvSrc = jo_pboSrc->as_qvRelPlacement * qvInSrc;
  // Without a destination body its joint frame is already a world placement, so it is used as it
  // stands.
  const QuatVect qvDst = jo_pboDst != nullptr ? jo_pboDst->as_qvRelPlacement * qvInDst : qvInDst;
  gfuDrawLine(qvDst.v, qvDst.v + jo_avAxes[0], 0xFFFFFF00UL, GFU_LINE_SOLID);
  gfuDrawLine(qvSrc.v, qvSrc.v + jo_avAxes[1], 0xFF00FFFFUL, GFU_LINE_SOLID);
}

// Only the target's rotation counts; its position is ignored. Both motors turn at a quarter turn
// per second, and the bodies are woken last, once both limits hold their new targets.
void CWheelJoint::SetTargetPlacement(const QuatVect &qvTarget) {
  const Vector3f vAngles = mthEulerFromQuaternion(qvTarget.q);
  const Vector3f vInverse = mthEulerFromQuaternion(mthConjugate(qvTarget.q));
  jo_jolSteerLimit.SetDesiredPosition(vAngles.x);
  jo_jolSteerLimit.SetVelocity(PHY_WHEEL_DRIVE_VELOCITY);
  jo_jolSteerLimit.SetFmax(PHY_WHEEL_DRIVE_FMAX);
  jo_jolDriveLimit.SetDesiredPosition(vInverse.y);
  jo_jolDriveLimit.SetVelocity(PHY_WHEEL_DRIVE_VELOCITY);
  jo_jolDriveLimit.SetFmax(PHY_WHEEL_DRIVE_FMAX);
  WakeBodies();
}

// One limit with a changed position or a newly set velocity is enough to wake the bodies; both
// must rest to leave them alone.
void CWheelJoint::WakeIfDriven() {
  const auto IsResting = [](const CJointLimit &jol) { return jol.IsSamePosition() && !jol.jol_bAngVelocityUpdated; };
  if (IsResting(jo_jolSteerLimit) && IsResting(jo_jolDriveLimit)) return;
  WakeDrivenBodies();
}

// The 0 and 4 confine the exchange to the fixed rows, so the last six places of jo_afSolution stay
// unused here.
void CWheelJoint::ReadSolution(const VectorXf &vSolution, INDEX iFirst) {
  ReadSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 4);
}

void CWheelJoint::WriteSolution(VectorXf &vSolution, INDEX iFirst) {
  WriteSolutionBits(vSolution, iFirst, jo_afSolution, jo_uwActiveEquation, 0, 4);
}

// ---------------------------------------------------------------------------------------------------------
// The template.

CJoint *CWheelJointTemplate::CreateJoint() {
  CWheelJoint *pjo = memNew<CWheelJoint>();
  // Template limits are in degrees, joint stops in radians: the default 185 becomes 3.2288592, the
  // stop the constructor sets.
  SetWheelStops(pjo->jo_jolSteerLimit, jt_fLimitLo_Steer * PHY_DEGREES_TO_RADIANS,
                jt_fLimitHi_Steer * PHY_DEGREES_TO_RADIANS);
  SetWheelStops(pjo->jo_jolDriveLimit, jt_fLimitLo_Drive * PHY_DEGREES_TO_RADIANS,
                jt_fLimitHi_Drive * PHY_DEGREES_TO_RADIANS);
  pjo->jo_fc = jt_fc;
  pjo->jo_fk = jt_fk;
  pjo->jo_fSpringOffset = jt_fSpringOffset;
  pjo->jo_bFixedSuspension = jt_bFixedSuspension;
  return pjo;
}

void CWheelJointTemplate::Render(const QuatVect &qvPlacement, COLOR col) {
  // The limits stay in degrees, as the drawing expects, with steering first so that it is drawn
  // about Y.
  phyRenderTwoLimitTemplate(qvPlacement * jt_qvRelPlacement, col, jt_fLimitLo_Steer, jt_fLimitHi_Steer,
                            jt_fLimitLo_Drive, jt_fLimitHi_Drive);
}
