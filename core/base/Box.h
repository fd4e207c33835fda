#pragma once
// Axis-aligned boxes: the minimum corner, then the maximum corner. A box whose minimum exceeds its maximum on
// some axis holds nothing; Box3f::Empty() is the start value for growing a box around points.

#include "core/base/Matrix.h"

struct Box1f {
  FLOAT x0 = 0.0f;
  FLOAT x1 = 0.0f;
};

struct Box2l {
  SLONG x0 = 0;
  SLONG y0 = 0;
  SLONG x1 = 0;
  SLONG y1 = 0;

  Vector2l GetMin() const { return {x0, y0}; }
  Vector2l GetMax() const { return {x1, y1}; }
  SLONG GetWidth() const { return x1 - x0; }
  SLONG GetHeight() const { return y1 - y0; }
};

inline bool operator==(const Box2l &b1, const Box2l &b2) {
  return b1.x0 == b2.x0 && b1.y0 == b2.y0 && b1.x1 == b2.x1 && b1.y1 == b2.y1;
}
inline bool operator!=(const Box2l &b1, const Box2l &b2) {
  return !(b1 == b2);
}

struct Box2f {
  FLOAT x0 = 0.0f;
  FLOAT y0 = 0.0f;
  FLOAT x1 = 0.0f;
  FLOAT y1 = 0.0f;

  Vector2f GetMin() const { return {x0, y0}; }
  Vector2f GetMax() const { return {x1, y1}; }
  Vector2f GetSize() const { return {x1 - x0, y1 - y0}; }
};

inline bool operator==(const Box2f &b1, const Box2f &b2) {
  return b1.x0 == b2.x0 && b1.y0 == b2.y0 && b1.x1 == b2.x1 && b1.y1 == b2.y1;
}
inline bool operator!=(const Box2f &b1, const Box2f &b2) {
  return !(b1 == b2);
}

struct Box3f {
  FLOAT x0 = 0.0f;
  FLOAT y0 = 0.0f;
  FLOAT z0 = 0.0f;
  FLOAT x1 = 0.0f;
  FLOAT y1 = 0.0f;
  FLOAT z1 = 0.0f;

  // Minimum +MTH_INFINITY and maximum −MTH_INFINITY on every axis.
  static constexpr Box3f Empty() {
    return {MTH_INFINITY, MTH_INFINITY, MTH_INFINITY, -MTH_INFINITY, -MTH_INFINITY, -MTH_INFINITY};
  }
  static constexpr Box3f FromCorners(const Vector3f &vMin, const Vector3f &vMax) {
    return {vMin.x, vMin.y, vMin.z, vMax.x, vMax.y, vMax.z};
  }
  Vector3f GetMin() const { return {x0, y0, z0}; }
  Vector3f GetMax() const { return {x1, y1, z1}; }
  Vector3f GetCenter() const { return (GetMin() + GetMax()) * 0.5f; }
  Vector3f GetSize() const { return GetMax() - GetMin(); }
  bool IsEmpty() const { return x0 > x1 || y0 > y1 || z0 > z1; }
  // Grows the box to hold a point or another box.
  void Include(const Vector3f &v);
  void Include(const Box3f &box);
};

inline bool operator==(const Box3f &b1, const Box3f &b2) {
  return b1.GetMin() == b2.GetMin() && b1.GetMax() == b2.GetMax();
}
inline bool operator!=(const Box3f &b1, const Box3f &b2) {
  return !(b1 == b2);
}

// The axis-aligned box that holds a box transformed by a matrix: the centre transformed, the half extents
// h'ᵢ = Σⱼ |rᵢⱼ| · hⱼ.
void mthTransformBox(Box3f &boxOut, const Matrix34f &m, const Box3f &box);
