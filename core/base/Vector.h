#pragma once
// Vectors: plain aggregates of two, three or four components, copied by value. Geometry treats them as column
// vectors (a matrix transforms a point as p' = M · p). The member order is the stored layout that the
// metadata registers, so it must not change.

#include "core/base/Types.h"

#include <cmath>

// The engine's "infinity": the largest round float it uses as a bound (bits 0x7F61B1E6). Safe normalisation
// caps the inverse length at it, so a zero vector stays zero instead of turning into NaNs.
inline constexpr FLOAT MTH_INFINITY = 3e38f;

struct Vector2l {
  SLONG x = 0;
  SLONG y = 0;
};

inline bool operator==(const Vector2l &v1, const Vector2l &v2) {
  return v1.x == v2.x && v1.y == v2.y;
}
inline bool operator!=(const Vector2l &v1, const Vector2l &v2) {
  return !(v1 == v2);
}
inline Vector2l operator+(const Vector2l &v1, const Vector2l &v2) {
  return {v1.x + v2.x, v1.y + v2.y};
}
inline Vector2l operator-(const Vector2l &v1, const Vector2l &v2) {
  return {v1.x - v2.x, v1.y - v2.y};
}

struct Vector2f {
  FLOAT x = 0.0f;
  FLOAT y = 0.0f;

  Vector2f &operator+=(const Vector2f &v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  Vector2f &operator-=(const Vector2f &v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  Vector2f &operator*=(FLOAT f) {
    x *= f;
    y *= f;
    return *this;
  }
};

inline bool operator==(const Vector2f &v1, const Vector2f &v2) {
  return v1.x == v2.x && v1.y == v2.y;
}
inline bool operator!=(const Vector2f &v1, const Vector2f &v2) {
  return !(v1 == v2);
}
inline Vector2f operator+(const Vector2f &v1, const Vector2f &v2) {
  return {v1.x + v2.x, v1.y + v2.y};
}
inline Vector2f operator-(const Vector2f &v1, const Vector2f &v2) {
  return {v1.x - v2.x, v1.y - v2.y};
}
inline Vector2f operator-(const Vector2f &v) {
  return {-v.x, -v.y};
}
inline Vector2f operator*(const Vector2f &v, FLOAT f) {
  return {v.x * f, v.y * f};
}
inline Vector2f operator*(FLOAT f, const Vector2f &v) {
  return {v.x * f, v.y * f};
}
inline Vector2f operator/(const Vector2f &v, FLOAT f) {
  return {v.x / f, v.y / f};
}
inline FLOAT mthDot(const Vector2f &v1, const Vector2f &v2) {
  return v1.x * v2.x + v1.y * v2.y;
}
inline FLOAT mthLength(const Vector2f &v) {
  return std::sqrt(mthDot(v, v));
}

struct Vector3f {
  FLOAT x = 0.0f;
  FLOAT y = 0.0f;
  FLOAT z = 0.0f;

  Vector3f &operator+=(const Vector3f &v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  Vector3f &operator-=(const Vector3f &v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  Vector3f &operator*=(FLOAT f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
};

inline bool operator==(const Vector3f &v1, const Vector3f &v2) {
  return v1.x == v2.x && v1.y == v2.y && v1.z == v2.z;
}
inline bool operator!=(const Vector3f &v1, const Vector3f &v2) {
  return !(v1 == v2);
}
inline Vector3f operator+(const Vector3f &v1, const Vector3f &v2) {
  return {v1.x + v2.x, v1.y + v2.y, v1.z + v2.z};
}
inline Vector3f operator-(const Vector3f &v1, const Vector3f &v2) {
  return {v1.x - v2.x, v1.y - v2.y, v1.z - v2.z};
}
inline Vector3f operator-(const Vector3f &v) {
  return {-v.x, -v.y, -v.z};
}
inline Vector3f operator*(const Vector3f &v, FLOAT f) {
  return {v.x * f, v.y * f, v.z * f};
}
inline Vector3f operator*(FLOAT f, const Vector3f &v) {
  return {v.x * f, v.y * f, v.z * f};
}
inline Vector3f operator/(const Vector3f &v, FLOAT f) {
  return {v.x / f, v.y / f, v.z / f};
}

inline FLOAT mthDot(const Vector3f &v1, const Vector3f &v2) {
  return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z;
}
inline Vector3f mthCross(const Vector3f &v1, const Vector3f &v2) {
  return {v1.y * v2.z - v1.z * v2.y, v1.z * v2.x - v1.x * v2.z, v1.x * v2.y - v1.y * v2.x};
}
inline FLOAT mthLength(const Vector3f &v) {
  return std::sqrt(mthDot(v, v));
}
// The vector times min(1 / length, MTH_INFINITY): a zero vector stays zero.
inline Vector3f mthSafeNormalize(const Vector3f &v) {
  const FLOAT fLength = mthLength(v);
  const FLOAT fInverse = fLength > 1.0f / MTH_INFINITY ? 1.0f / fLength : MTH_INFINITY;
  return v * fInverse;
}
// Whether every component is a finite number.
inline BOOL mthIsFiniteVector(const Vector3f &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Vector4f {
  FLOAT x = 0.0f;
  FLOAT y = 0.0f;
  FLOAT z = 0.0f;
  FLOAT w = 0.0f;
};

inline bool operator==(const Vector4f &v1, const Vector4f &v2) {
  return v1.x == v2.x && v1.y == v2.y && v1.z == v2.z && v1.w == v2.w;
}
inline bool operator!=(const Vector4f &v1, const Vector4f &v2) {
  return !(v1 == v2);
}
inline Vector4f operator+(const Vector4f &v1, const Vector4f &v2) {
  return {v1.x + v2.x, v1.y + v2.y, v1.z + v2.z, v1.w + v2.w};
}
inline Vector4f operator-(const Vector4f &v1, const Vector4f &v2) {
  return {v1.x - v2.x, v1.y - v2.y, v1.z - v2.z, v1.w - v2.w};
}
inline Vector4f operator*(const Vector4f &v, FLOAT f) {
  return {v.x * f, v.y * f, v.z * f, v.w * f};
}
inline FLOAT mthDot(const Vector4f &v1, const Vector4f &v2) {
  return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z + v1.w * v2.w;
}
