/*
 * Steers the source body by writing up to twelve solver rows per build: those of the heading,
 * banking and pitch limits first, then one linear drive row each for right, up and front. The
 * angles are taken afresh from the body's placement and the joint frame, and are measured against
 * the world. Each limit moves the shared row index past the rows it wrote, so the drive rows start
 * wherever the limits ended. jo_uwActiveEquation marks the rows by fixed bits, not by their
 * position in the system.
 */
#include "engine/physics/AircraftJoint.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/TwoAxisJoint.h"

#include <algorithm>
#include <cmath>

MD_MODULE("Engine");

// The registered base is CJoint although the class derives from CAnchoredJoint, so the two anchor
// placements are listed here with the joint's own members.
MD_BEGIN_CLASS(CAircraftJoint, CJoint, 9, MDO_CREATABLE)
  MD_MEMBER(jo_qvPosInSrc, "1")
  MD_MEMBER(jo_qvPosInDst, "2")
  MD_MEMBER(jo_jolHeadingLimit, "3")
  MD_MEMBER(jo_jolBankingLimit, "4")
  MD_MEMBER(jo_jolPitchLimit, "5")
  MD_MEMBER(jo_vHeadingAxis, "6")
  MD_MEMBER(jo_vBankingAxis, "7")
  MD_MEMBER(jo_vPitchAxis, "8")
  MD_MEMBER(jo_fUpAxisDeccelForce, "9")
  MD_MEMBER(jo_fUpAxisAccelForce, "10")
  MD_MEMBER(jo_fUpAxisVel, "11")
  MD_MEMBER(jo_fFrontAxisDeccelForce, "12")
  MD_MEMBER(jo_fFrontAxisAccelForce, "13")
  MD_MEMBER(jo_fFrontAxisVel, "14")
  MD_MEMBER(jo_vFrontAxis, "15")
  MD_MEMBER(jo_vRightAxis, "16")
  MD_MEMBER(jo_vUpAxis, "17")
  MD_MEMBER(jo_fRightAxisDeccelForce, "18")
  MD_MEMBER(jo_fRightAxisAccelForce, "19")
  MD_MEMBER(jo_fRightAxisVel, "20")
  MD_MEMBER(jo_afSolution, "21")
  MD_MEMBER(jo_uwActiveEquation, "22")
MD_END_CLASS();

MD_BEGIN_CLASS(CAircraftJointTemplate, CJointTemplate, 2, MDO_CREATABLE)
  MD_DISPLAY_NAME("Aircraft joint")
MD_END_CLASS();

namespace {

// Each limit starts at +-185 degrees: wider than a full turn, so only its motor (or joint friction) acts.
constexpr FLOAT PHY_AIRCRAFT_STOP = 3.2288592f;
// A wanted velocity no larger than this is no drive.
constexpr FLOAT PHY_AIRCRAFT_IDLE_VELOCITY = 0.0001f;

// One drive row along a world direction, on the source body only.
void WriteDriveRow(CEquationSystem &eqs, INDEX r, const Vector3f &vAxis, FLOAT fDeccel, FLOAT fAccel, FLOAT fVel) {
  // Only the source body's linear columns are written, so the push has no counterpart on the
  // destination body and brings no torque.
  eqs.eqs_mJacobianSrc.SetVector3(r, 0, vAxis);
  // Both forces are magnitudes: a deceleration of 50 and an acceleration of 200 bound the row to
  // -50..200, while two zeros, the defaults, leave it no force at all.
  eqs.eqs_vLow[r] = -fDeccel;
  eqs.eqs_vHigh[r] = fAccel;
  eqs.eqs_vRhs[r] = fVel;
  eqs.eqs_vCsp[r] = 0.0f;
}

} // namespace

CAircraftJoint::CAircraftJoint() {
  for (CJointLimit *pjol : {&jo_jolHeadingLimit, &jo_jolBankingLimit, &jo_jolPitchLimit}) {
    pjol->jol_fLoStop = -PHY_AIRCRAFT_STOP;
    pjol->jol_fHiStop = PHY_AIRCRAFT_STOP;
  }
}

INDEX CAircraftJoint::BuildEquations(CEquationSystem &eqs) {
  if (!CanBuild(eqs, GetMaxEquations())) return 0;
  const INDEX r0 = eqs.eqs_iEquation;
  Matrix33f m;
  mthMatrixFromQuaternion(m, eqs.GetBodyPlacement(jo_pboSrc).q * jo_qvPosInSrc.q);
  jo_vHeadingAxis = {0.0f, 1.0f, 0.0f};
  jo_vBankingAxis = m.GetColumn(2);
  jo_vPitchAxis = m.GetColumn(0);

  // Heading is the direction of the frame's X axis in the horizontal plane: a turn of 30 degrees
  // about world up gives m00 = 0.866 and m20 = -0.5, hence +30. Banking is that axis's rise above
  // the plane, and the root is never negative, so it stays within +-90 degrees.
  const FLOAT fHeading = phyWrapAngle(-std::atan2(m.m20, m.m00));
  const FLOAT fBanking = std::atan2(m.m10, std::sqrt(m.m00 * m.m00 + m.m20 * m.m20));
  // Rounding may carry |m12| a hair past 1 when the frame's Z axis stands straight up or down.
  const FLOAT fPitch = std::asin(std::clamp(-m.m12, -1.0f, 1.0f));

  INDEX r = r0;
  jo_jolHeadingLimit.AddAngularEquations(eqs, jo_vHeadingAxis, fHeading, 0, jo_pboDst, r, jo_uwActiveEquation, 0);
  jo_jolBankingLimit.AddAngularEquations(eqs, jo_vBankingAxis, fBanking, 0, jo_pboDst, r, jo_uwActiveEquation, 3);
  jo_jolPitchLimit.AddAngularEquations(eqs, jo_vPitchAxis, fPitch, 0, jo_pboDst, r, jo_uwActiveEquation, 6);

  WriteDriveRow(eqs, r, jo_vRightAxis, jo_fRightAxisDeccelForce, jo_fRightAxisAccelForce, jo_fRightAxisVel);
  WriteDriveRow(eqs, r + 1, jo_vUpAxis, jo_fUpAxisDeccelForce, jo_fUpAxisAccelForce, jo_fUpAxisVel);
  WriteDriveRow(eqs, r + 2, jo_vFrontAxis, jo_fFrontAxisDeccelForce, jo_fFrontAxisAccelForce, jo_fFrontAxisVel);
  // Bits 9 to 11 are set on each build, whatever the limits wrote. If the limits added one row,
  // the drives take r0 + 1 to r0 + 3 and the result is 4.
  jo_uwActiveEquation = UWORD(jo_uwActiveEquation | (7u << 9));
  return r + 3 - r0;
}

void CAircraftJoint::WakeIfDriven() {
  const auto IsResting = [](const CJointLimit &jol) { return jol.IsSamePosition() && !jol.jol_bAngVelocityUpdated; };
  // A speed of exactly 0.0001 is still idle, and the negated comparison makes one that is not a
  // number idle too.
  const auto IsIdle = [](FLOAT fVel) { return !(std::fabs(fVel) > PHY_AIRCRAFT_IDLE_VELOCITY); };
  const bool bLimitsResting =
      IsResting(jo_jolHeadingLimit) && IsResting(jo_jolBankingLimit) && IsResting(jo_jolPitchLimit);
  const bool bIdle = IsIdle(jo_fUpAxisVel) && IsIdle(jo_fFrontAxisVel) && IsIdle(jo_fRightAxisVel);
  if (bLimitsResting && bIdle) return;
  WakeDrivenBodies();
}

CJoint *CAircraftJointTemplate::CreateJoint() { return memNew<CAircraftJoint>(); }
