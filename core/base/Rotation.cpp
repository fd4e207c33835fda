/*
 * Converts between Euler angles, quaternions, axis-angle pairs and matrices, and builds frames
 * around a given direction. Reading angles back goes through the quaternion's matrix and depends
 * on the element layout that the Euler matrix writes out, so the two must change together.
 */
#include "core/base/Rotation.h"

#include <algorithm>

void mthMatrixFromEuler(Matrix33f &mOut, FLOAT fHeading, FLOAT fPitch, FLOAT fBanking) {
  const FLOAT sh = std::sin(fHeading), ch = std::cos(fHeading);
  const FLOAT sp = std::sin(fPitch), cp = std::cos(fPitch);
  const FLOAT sb = std::sin(fBanking), cb = std::cos(fBanking);
  // clang-format off
  mOut = Matrix33f{
      ch * cb + sh * sp * sb, sh * sp * cb - ch * sb, sh * cp,
      cp * sb,                cp * cb,                -sp,
      ch * sp * sb - sh * cb, ch * sp * cb + sh * sb, ch * cp,
  };
  // clang-format on
}

void mthMatrixFromEuler(Matrix33f &mOut, const Vector3f &vAngles) {
  mthMatrixFromEuler(mOut, vAngles.x, vAngles.y, vAngles.z);
}

// Each factor turns about one axis by half-angle terms; the rightmost, banking, acts on a vector
// first.
void mthQuaternionFromEuler(Quaternion4f &qOut, FLOAT fHeading, FLOAT fPitch, FLOAT fBanking) {
  const Quaternion4f qH = {0, std::sin(fHeading / 2), 0, std::cos(fHeading / 2)};
  const Quaternion4f qP = {std::sin(fPitch / 2), 0, 0, std::cos(fPitch / 2)};
  const Quaternion4f qB = {0, 0, std::sin(fBanking / 2), std::cos(fBanking / 2)};
  qOut = (qH * qP) * qB;
}

void mthQuaternionFromEuler(Quaternion4f &qOut, const Vector3f &vAngles) {
  mthQuaternionFromEuler(qOut, vAngles.x, vAngles.y, vAngles.z);
}

void mthEulerFromQuaternion(FLOAT &fHeading, FLOAT &fPitch, FLOAT &fBanking, const Quaternion4f &q) {
  Matrix33f m;
  mthMatrixFromQuaternion(m, q);
  // m12 is −sin(pitch). Rounding can push it slightly past ±1, where asin would give NaN.
  const FLOAT fSinPitch = std::clamp(m.m12, -1.0f, 1.0f);
  fPitch = std::asin(-fSinPitch);
  // Looking straight up or down heading and banking turn about the same axis: keep it all in the heading.
  if (std::sqrt(1.0f - fSinPitch * fSinPitch) < 0.001f) {
    fBanking = 0.0f;
    // At +90 degrees m01 and m00 are the sine and cosine of heading − banking; at −90 degrees m01
    // is −sin(heading + banking), and dividing by −m12 corrects the sign.
    fHeading = std::atan2(m.m01 / -m.m12, m.m00);
    return;
  }
  // Both arguments carry the same factor cos(pitch), which is positive here and cancels out of the
  // angle.
  fHeading = std::atan2(m.m02, m.m22);
  fBanking = std::atan2(m.m10, m.m11);
}

Vector3f mthEulerFromQuaternion(const Quaternion4f &q) {
  Vector3f vAngles;
  mthEulerFromQuaternion(vAngles.x, vAngles.y, vAngles.z, q);
  return vAngles;
}

// An axis that is not of unit length gives a non-unit quaternion, whose matrix is no longer a pure
// rotation.
void mthQuaternionFromAxisAngle(Quaternion4f &qOut, FLOAT fAxisX, FLOAT fAxisY, FLOAT fAxisZ, FLOAT fAngle) {
  const FLOAT fSin = std::sin(fAngle / 2);
  qOut = Quaternion4f{fAxisX * fSin, fAxisY * fSin, fAxisZ * fSin, std::cos(fAngle / 2)};
}

void mthMatrixFromAxisAngle(Matrix33f &mOut, FLOAT fAxisX, FLOAT fAxisY, FLOAT fAxisZ, FLOAT fAngle) {
  Quaternion4f q;
  mthQuaternionFromAxisAngle(q, fAxisX, fAxisY, fAxisZ, fAngle);
  mthMatrixFromQuaternion(mOut, q);
}

void mthMatrixFromDirection(Matrix33f &mOut, const Vector3f &vDirection) {
  // The helper axis must not be parallel to the direction, or the cross product vanishes.
  // Direction (0, 0, 1) takes Y and gives the identity; (0, 1, 0) takes X.
  const Vector3f vAux = std::fabs(vDirection.y) < 0.5f ? Vector3f{0, 1, 0} : Vector3f{1, 0, 0};
  const Vector3f vX = mthSafeNormalize(mthCross(vAux, vDirection));
  const Vector3f vY = mthSafeNormalize(mthCross(vDirection, vX));
  mOut = Matrix33f::FromColumns(vX, vY, vDirection);
}

void mthMatrixFromDirectionY(Matrix33f &mOut, const Vector3f &vDirection) {
  const Vector3f vAux = std::fabs(vDirection.x) < 0.5f ? Vector3f{1, 0, 0} : Vector3f{0, 0, 1};
  const Vector3f vZ = mthSafeNormalize(mthCross(vAux, vDirection));
  const Vector3f vX = mthSafeNormalize(mthCross(vDirection, vZ));
  mOut = Matrix33f::FromColumns(vX, vDirection, vZ);
}

// vU must not be the same object as vNormal, which is read again after vU is written.
void mthPlaneSpace(const Vector3f &vNormal, Vector3f &vU, Vector3f &vW) {
  const Vector3f &n = vNormal;
  Vector3f u;
  // Using the larger part of the normal keeps u at least about 0.707 long for a unit normal. For
  // (0, 0, 1), u is (0, −1, 0) and w is (1, 0, 0).
  if (std::fabs(n.z) > 0.70710677f) {
    u = {0, -n.z, n.y};
  } else {
    u = {-n.y, n.x, 0};
  }
  // A zero normal has no plane; it gives zero vectors instead of NaNs.
  const FLOAT fLength = mthLength(u);
  vU = fLength > 0.0f ? u / fLength : Vector3f{};
  vW = mthCross(n, vU);
}
