/*
 * Turns relative orientations into drive velocities, solver rows and the angles a swing and twist
 * limit works with. The row writer takes its speed from the drive velocity function, which brings
 * both the relative rotation and its error to unit length before reading an angle. The split and
 * the ellipse direction stand apart from that path. Nothing is kept between calls.
 */
#include "engine/physics/JointRotation.h"

#include "core/base/Matrix.h"
#include "engine/physics/EquationSystem.h"

#include <algorithm>
#include <cmath>

namespace {

// Of the rotation error, the share corrected in one step.
constexpr FLOAT PHY_DRIVE_SPEED_FACTOR = 0.8f;
// An error axis at most this long asks for no speed: its direction is not known well enough.
constexpr FLOAT PHY_DRIVE_MIN_AXIS = 1e-5f;

} // namespace

Quaternion4f phyNormalizeOrIdentity(const Quaternion4f &q) {
  const FLOAT fLength2 = mthDot(q, q);
  if (!(fLength2 > 0.0f)) return Quaternion4f::Identity();
  const FLOAT fInverse = 1.0f / std::sqrt(fLength2);
  return {q.x * fInverse, q.y * fInverse, q.z * fInverse, q.w * fInverse};
}

Vector3f phyOrientationDriveVelocity(const Quaternion4f &qSrc, const Quaternion4f &qDst,
                                     const Quaternion4f &qDesired, FLOAT fStep, FLOAT fMaxSpeed) {
  const Quaternion4f qCurrent = phyNormalizeOrIdentity(mthConjugate(qSrc) * qDst);
  Quaternion4f qError = phyNormalizeOrIdentity(qDesired * mthConjugate(qCurrent));
  // q and -q are the same rotation, so an error of 270 degrees (w = -0.707) becomes 90 degrees the
  // other way. Flipping the vector part is enough because w is not read again.
  if (qError.w < 0.0f) qError = {-qError.x, -qError.y, -qError.z, qError.w};
  const Vector3f vAxis{qError.x, qError.y, qError.z};
  const FLOAT s = mthLength(vAxis);
  if (!(s > PHY_DRIVE_MIN_AXIS)) return Vector3f{};
  // Rounding can leave s just above 1, where asin would give NaN.
  const FLOAT fAngle = 2.0f * std::asin(std::clamp(s, -1.0f, 1.0f));
  const FLOAT fSpeed = std::min(PHY_DRIVE_SPEED_FACTOR * fAngle / fStep, fMaxSpeed);
  return vAxis * (fSpeed / s);
}

void phyWriteOrientationDrive(CEquationSystem &eqs, INDEX iRow, BOOL bDst, const Quaternion4f &qSrc,
                              const Quaternion4f &qDst, const Quaternion4f &qDesired, FLOAT fMaxSpeed,
                              FLOAT fForce) {
  eqs.eqs_mJacobianSrc.SetBlock33(iRow, 3, Matrix33f::Identity());
  if (bDst) eqs.eqs_mJacobianDst.SetBlock33(iRow, 3, Matrix33f::Identity() * -1.0f);
  const Vector3f w = phyOrientationDriveVelocity(qSrc, qDst, qDesired, eqs.eqs_fStep, fMaxSpeed);
  // The rows measure source minus destination, while w turns the destination relative to the
  // source, hence the minus sign.
  eqs.eqs_vRhs.SetVector3(iRow, -mthRotateVector(qSrc, w));
  eqs.eqs_vLow.SetVector3(iRow, Vector3f{-fForce, -fForce, -fForce});
  eqs.eqs_vHigh.SetVector3(iRow, Vector3f{fForce, fForce, fForce});
}

void phySwingTwistFromQuaternion(const Quaternion4f &t, FLOAT &fTwist, FLOAT &fSwingX, FLOAT &fSwingY) {
  fTwist = 2.0f * std::atan2(t.z, t.w);
  const FLOAT fTheta = std::atan2(std::sqrt(t.x * t.x + t.y * t.y), std::sqrt(t.z * t.z + t.w * t.w));
  // The swing's rotation vector is its quaternion's vector part scaled by angle / sin(angle / 2).
  const FLOAT f = std::fabs(fTheta) >= 1e-5f ? 2.0f * fTheta / std::sin(fTheta) : 2.0f;
  // With t as swing * twist, turning (t.x, t.y) by half the twist leaves the swing's own vector
  // part. For t = (0.7071, 0, 0, 0.7071) the twist is 0, f is 2.221 and fSwingX is 1.571, a
  // quarter turn.
  const FLOAT fCos = std::cos(fTwist * 0.5f);
  const FLOAT fSin = std::sin(fTwist * 0.5f);
  fSwingX = f * (fCos * t.x - fSin * t.y);
  fSwingY = f * (fCos * t.y + fSin * t.x);
}

Vector2f phyEllipseOutwardDirection(FLOAT fX, FLOAT fY, FLOAT fA, FLOAT fB) {
  // This is the ellipse's gradient scaled by a² / 4, so it is not of unit length: half-axes 2 and
  // 1 at (1, 1) give (0.5, 2).
  if (std::fabs(1.5f * fX) >= 1e-6f) return {fX * 0.5f, fY * fA * fA / (2.0f * fB * fB)};
  if (fY > 0.0f) return {0.0f, 1.0f};
  if (fY < 0.0f) return {0.0f, -1.0f};
  return {0.0f, fY};
}
