/*
 * Turns quaternions and placements into matrices and applies, composes and inverts them. Vectors
 * are rotated by way of the matrix, so each operation here relies on a unit quaternion.
 */
#include "core/base/Quaternion.h"

void mthMatrixFromQuaternion(Matrix33f &mOut, const Quaternion4f &q) {
  const FLOAT xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const FLOAT xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const FLOAT xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
  mOut = Matrix33f{
      1.0f - 2.0f * (yy + zz), 2.0f * (xy - zw),        2.0f * (xz + yw),
      2.0f * (xy + zw),        1.0f - 2.0f * (xx + zz), 2.0f * (yz - xw),
      2.0f * (xz - yw),        2.0f * (yz + xw),        1.0f - 2.0f * (xx + yy),
  };
}

// Builds the whole matrix per call; for many vectors, convert once and reuse it.
Vector3f mthRotateVector(const Quaternion4f &q, const Vector3f &v) {
  Matrix33f m;
  mthMatrixFromQuaternion(m, q);
  return m * v;
}

QuatVect operator*(const QuatVect &qv1, const QuatVect &qv2) {
  return {qv1.q * qv2.q, qv1.v + mthRotateVector(qv1.q, qv2.v)};
}

Vector3f operator*(const QuatVect &qv, const Vector3f &p) {
  return mthRotateVector(qv.q, p) + qv.v;
}

// Solving p' = R · p + v for p gives R⁻¹ · p' − R⁻¹ · v, so the position must be turned by the
// inverse too.
QuatVect mthInvertPlacement(const QuatVect &qv) {
  const Quaternion4f qInv = mthConjugate(qv.q);
  return {qInv, -mthRotateVector(qInv, qv.v)};
}

void mthMatrixFromPlacement(Matrix34f &mOut, const QuatVect &qv) {
  Matrix33f m;
  mthMatrixFromQuaternion(m, qv.q);
  mOut = Matrix34f::FromRotation(m, qv.v);
}
