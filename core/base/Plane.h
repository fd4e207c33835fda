#pragma once
// A plane a·x + b·y + c·z + d = 0 with (a, b, c, d) = (x, y, z, w). With a unit normal n the signed distance
// of a point p is n · p + d, positive on the side the normal points to.

#include "core/base/Vector.h"

struct Plane4f {
  FLOAT x = 0.0f;
  FLOAT y = 0.0f;
  FLOAT z = 0.0f;
  FLOAT w = 0.0f;

  // The plane through a point with a given (unit) normal.
  static Plane4f FromNormalAndPoint(const Vector3f &vNormal, const Vector3f &vPoint) {
    return {vNormal.x, vNormal.y, vNormal.z, -mthDot(vNormal, vPoint)};
  }
  Vector3f GetNormal() const { return {x, y, z}; }
  FLOAT GetDistance(const Vector3f &v) const { return x * v.x + y * v.y + z * v.z + w; }
};

inline bool operator==(const Plane4f &p1, const Plane4f &p2) {
  return p1.x == p2.x && p1.y == p2.y && p1.z == p2.z && p1.w == p2.w;
}
inline bool operator!=(const Plane4f &p1, const Plane4f &p2) {
  return !(p1 == p2);
}
