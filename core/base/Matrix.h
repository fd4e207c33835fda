#pragma once
// Matrices, stored row by row. A Matrix34f is a 3x3 rotation (and scale) with the translation as a fourth
// column: a point maps as p' = R · p + t. The columns of a rotation are the images of the X, Y and Z axes.
// A product A · B applies B first. The member order is the stored layout that the metadata registers.

#include "core/base/Vector.h"

struct Matrix33f {
  FLOAT m00 = 0.0f, m01 = 0.0f, m02 = 0.0f;
  FLOAT m10 = 0.0f, m11 = 0.0f, m12 = 0.0f;
  FLOAT m20 = 0.0f, m21 = 0.0f, m22 = 0.0f;

  static constexpr Matrix33f Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
  // From three columns.
  static constexpr Matrix33f FromColumns(const Vector3f &vX, const Vector3f &vY, const Vector3f &vZ) {
    return {vX.x, vY.x, vZ.x, vX.y, vY.y, vZ.y, vX.z, vY.z, vZ.z};
  }
  Vector3f GetColumn(INDEX iColumn) const;
  Vector3f GetRow(INDEX iRow) const;
};

struct Matrix34f {
  FLOAT m00 = 0.0f, m01 = 0.0f, m02 = 0.0f, m03 = 0.0f;
  FLOAT m10 = 0.0f, m11 = 0.0f, m12 = 0.0f, m13 = 0.0f;
  FLOAT m20 = 0.0f, m21 = 0.0f, m22 = 0.0f, m23 = 0.0f;

  static constexpr Matrix34f Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; }
  // A rotation and a translation.
  static constexpr Matrix34f FromRotation(const Matrix33f &m, const Vector3f &vTranslation) {
    return {m.m00, m.m01,          m.m02, vTranslation.x, m.m10, m.m11,
            m.m12, vTranslation.y, m.m20, m.m21,          m.m22, vTranslation.z};
  }
  Matrix33f GetRotation() const { return {m00, m01, m02, m10, m11, m12, m20, m21, m22}; }
  Vector3f GetTranslation() const { return {m03, m13, m23}; }
  void SetRotation(const Matrix33f &m);
  void SetTranslation(const Vector3f &v) {
    m03 = v.x;
    m13 = v.y;
    m23 = v.z;
  }
};

struct Matrix44f {
  FLOAT m00 = 0.0f, m01 = 0.0f, m02 = 0.0f, m03 = 0.0f;
  FLOAT m10 = 0.0f, m11 = 0.0f, m12 = 0.0f, m13 = 0.0f;
  FLOAT m20 = 0.0f, m21 = 0.0f, m22 = 0.0f, m23 = 0.0f;
  FLOAT m30 = 0.0f, m31 = 0.0f, m32 = 0.0f, m33 = 0.0f;

  static constexpr Matrix44f Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
  // A 3x4 matrix with the row (0, 0, 0, 1) below it.
  static constexpr Matrix44f FromMatrix34(const Matrix34f &m) {
    return {m.m00, m.m01, m.m02, m.m03, m.m10, m.m11, m.m12, m.m13, m.m20, m.m21, m.m22, m.m23, 0, 0, 0, 1};
  }
  Vector4f GetRow(INDEX iRow) const;
};

bool operator==(const Matrix33f &m1, const Matrix33f &m2);
bool operator==(const Matrix34f &m1, const Matrix34f &m2);
bool operator==(const Matrix44f &m1, const Matrix44f &m2);
inline bool operator!=(const Matrix33f &m1, const Matrix33f &m2) {
  return !(m1 == m2);
}
inline bool operator!=(const Matrix34f &m1, const Matrix34f &m2) {
  return !(m1 == m2);
}
inline bool operator!=(const Matrix44f &m1, const Matrix44f &m2) {
  return !(m1 == m2);
}

// Products: matrix by matrix (the right one applied first) and matrix by column vector. A Matrix34f times a
// vector transforms it as a point (rotation plus translation).
Matrix33f operator*(const Matrix33f &m1, const Matrix33f &m2);
Matrix34f operator*(const Matrix34f &m1, const Matrix34f &m2);
Matrix44f operator*(const Matrix44f &m1, const Matrix44f &m2);
Matrix33f operator*(const Matrix33f &m, FLOAT f);
Vector3f operator*(const Matrix33f &m, const Vector3f &v);
Vector3f operator*(const Matrix34f &m, const Vector3f &v);
Vector4f operator*(const Matrix44f &m, const Vector4f &v);
// A direction through a 3x4 matrix: the rotation part only.
Vector3f mthRotateVector(const Matrix34f &m, const Vector3f &v);

FLOAT mthDeterminant(const Matrix33f &m);
// Inverse by cofactors over the determinant (expanded along the first row); a singular matrix (determinant
// exactly 0) gives the zero matrix.
void mthInvertMatrix33(Matrix33f &mOut, const Matrix33f &m);
// General inverse: the rotation part through mthInvertMatrix33, the translation −(R⁻¹ · t).
void mthMatrix34Inverse(Matrix34f &mOut, const Matrix34f &m);
// Inverse of a rigid transform: the transposed rotation and −(Rᵀ · t).
void mthInvertPlacement(Matrix34f &mOut, const Matrix34f &m);
void mthTransposeMatrix33(Matrix33f &mOut, const Matrix33f &m);
// The rotation part transposed, the translation column kept.
void mthTransposeRotation34(Matrix34f &mOut, const Matrix34f &m);
// The matrix M with M · w = v × w.
void mthCrossProductMatrix(Matrix33f &mOut, const Vector3f &v);
