#pragma once
// Rotation quaternions and placements. A quaternion stores x, y, z and then the real part w; (0, 0, 0, 1) is
// the identity. A placement (QuatVect) is a rotation followed by a position; it maps a point p to R(q) · p +
// v.

#include "core/base/Matrix.h"

struct Quaternion4f {
  FLOAT x = 0.0f;
  FLOAT y = 0.0f;
  FLOAT z = 0.0f;
  FLOAT w = 0.0f;

  static constexpr Quaternion4f Identity() { return {0, 0, 0, 1}; }
};

inline bool operator==(const Quaternion4f &q1, const Quaternion4f &q2) {
  return q1.x == q2.x && q1.y == q2.y && q1.z == q2.z && q1.w == q2.w;
}
inline bool operator!=(const Quaternion4f &q1, const Quaternion4f &q2) {
  return !(q1 == q2);
}
// The Hamilton product: the rotation q2 followed by q1.
inline Quaternion4f operator*(const Quaternion4f &q1, const Quaternion4f &q2) {
  return {
      q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y,
      q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x,
      q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w,
      q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z,
  };
}
// The conjugate: the inverse rotation of a unit quaternion.
inline Quaternion4f mthConjugate(const Quaternion4f &q) {
  return {-q.x, -q.y, -q.z, q.w};
}
inline FLOAT mthDot(const Quaternion4f &q1, const Quaternion4f &q2) {
  return q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
}

// The rotation matrix of a unit quaternion.
void mthMatrixFromQuaternion(Matrix33f &mOut, const Quaternion4f &q);
// A vector turned by a unit quaternion.
Vector3f mthRotateVector(const Quaternion4f &q, const Vector3f &v);

struct QuatVect {
  Quaternion4f q;
  Vector3f v;

  static constexpr QuatVect Identity() { return {Quaternion4f::Identity(), Vector3f{}}; }
};

inline bool operator==(const QuatVect &qv1, const QuatVect &qv2) {
  return qv1.q == qv2.q && qv1.v == qv2.v;
}
inline bool operator!=(const QuatVect &qv1, const QuatVect &qv2) {
  return !(qv1 == qv2);
}
// Composition: qv2 applied first, then qv1; (q1 · q2, v1 + R(q1) · v2).
QuatVect operator*(const QuatVect &qv1, const QuatVect &qv2);
// A point through a placement: R(q) · p + v.
Vector3f operator*(const QuatVect &qv, const Vector3f &p);
// The inverse of a placement with a unit rotation.
QuatVect mthInvertPlacement(const QuatVect &qv);
// The 3x4 matrix of a placement: the rotated axes in columns 0 to 2, the position in column 3.
void mthMatrixFromPlacement(Matrix34f &mOut, const QuatVect &qv);
