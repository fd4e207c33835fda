/*
 * Arithmetic on 3x3, 3x4 and 4x4 matrices that keeps no state between calls. Most 3x4 operations
 * split the matrix into its rotation and translation, work on these with the 3x3 functions, and
 * join the results with FromRotation. The 4x4 products instead reduce to dot products of rows and
 * columns.
 */
#include "core/base/Matrix.h"

// Every function that writes an out matrix builds the result in a local first, so the out matrix may be the
// input itself.

Vector3f Matrix33f::GetColumn(INDEX iColumn) const {
  // There is no range check: an index other than 0 and 1 reads the last column.
  switch (iColumn) {
  case 0:
    return {m00, m10, m20};
  case 1:
    return {m01, m11, m21};
  default:
    return {m02, m12, m22};
  }
}

Vector3f Matrix33f::GetRow(INDEX iRow) const {
  switch (iRow) {
  case 0:
    return {m00, m01, m02};
  case 1:
    return {m10, m11, m12};
  default:
    return {m20, m21, m22};
  }
}

// The translation column keeps its values, so a placement can be turned without being moved.
void Matrix34f::SetRotation(const Matrix33f &m) {
  m00 = m.m00;
  m01 = m.m01;
  m02 = m.m02;
  m10 = m.m10;
  m11 = m.m11;
  m12 = m.m12;
  m20 = m.m20;
  m21 = m.m21;
  m22 = m.m22;
}

Vector4f Matrix44f::GetRow(INDEX iRow) const {
  switch (iRow) {
  case 0:
    return {m00, m01, m02, m03};
  case 1:
    return {m10, m11, m12, m13};
  case 2:
    return {m20, m21, m22, m23};
  default:
    return {m30, m31, m32, m33};
  }
}

// Elements are compared exactly, so matrices that differ by rounding are unequal, and one holding
// a NaN is unequal even to itself.
bool operator==(const Matrix33f &a, const Matrix33f &b) {
  return a.m00 == b.m00 && a.m01 == b.m01 && a.m02 == b.m02 && a.m10 == b.m10 && a.m11 == b.m11 &&
         a.m12 == b.m12 && a.m20 == b.m20 && a.m21 == b.m21 && a.m22 == b.m22;
}

bool operator==(const Matrix34f &a, const Matrix34f &b) {
  return a.GetRotation() == b.GetRotation() && a.GetTranslation() == b.GetTranslation();
}

bool operator==(const Matrix44f &a, const Matrix44f &b) {
  for (INDEX iRow = 0; iRow < 4; iRow++) {
    if (a.GetRow(iRow) != b.GetRow(iRow)) return false;
  }
  return true;
}

Matrix33f operator*(const Matrix33f &a, const Matrix33f &b) {
  return {
      a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20, a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21,
      a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22, a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20,
      a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21, a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22,
      a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20, a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21,
      a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22,
  };
}

// Expanding Ra · (Rb · p + tb) + ta shows that the new translation is b's translation mapped as a
// point through a, which is why the full 3x4 matrix multiplies it.
Matrix34f operator*(const Matrix34f &a, const Matrix34f &b) {
  return Matrix34f::FromRotation(a.GetRotation() * b.GetRotation(), a * b.GetTranslation());
}

Matrix44f operator*(const Matrix44f &a, const Matrix44f &b) {
  // b is transposed first so that GetRow, which has no column counterpart here, delivers b's
  // columns.
  const Matrix44f bt = {b.m00, b.m10, b.m20, b.m30, b.m01, b.m11, b.m21, b.m31,
                        b.m02, b.m12, b.m22, b.m32, b.m03, b.m13, b.m23, b.m33};
  const Vector4f aRows[4] = {a.GetRow(0), a.GetRow(1), a.GetRow(2), a.GetRow(3)};
  const Vector4f bColumns[4] = {bt.GetRow(0), bt.GetRow(1), bt.GetRow(2), bt.GetRow(3)};
  FLOAT af[16];
  // Results are filled row by row: i = 6 takes row 1 of a and column 2 of b, and af[6] becomes m12
  // of the product.
  for (INDEX i = 0; i < 16; i++)
    af[i] = mthDot(aRows[i / 4], bColumns[i % 4]);
  return {af[0], af[1], af[2],  af[3],  af[4],  af[5],  af[6],  af[7],
          af[8], af[9], af[10], af[11], af[12], af[13], af[14], af[15]};
}

Matrix33f operator*(const Matrix33f &m, FLOAT f) {
  return {m.m00 * f, m.m01 * f, m.m02 * f, m.m10 * f, m.m11 * f, m.m12 * f, m.m20 * f, m.m21 * f, m.m22 * f};
}

Vector3f operator*(const Matrix33f &m, const Vector3f &v) {
  return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z,
          m.m20 * v.x + m.m21 * v.y + m.m22 * v.z};
}

Vector3f operator*(const Matrix34f &m, const Vector3f &v) {
  return mthRotateVector(m, v) + m.GetTranslation();
}

Vector4f operator*(const Matrix44f &m, const Vector4f &v) {
  return {mthDot(m.GetRow(0), v), mthDot(m.GetRow(1), v), mthDot(m.GetRow(2), v), mthDot(m.GetRow(3), v)};
}

Vector3f mthRotateVector(const Matrix34f &m, const Vector3f &v) {
  return m.GetRotation() * v;
}

FLOAT mthDeterminant(const Matrix33f &m) {
  return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) +
         m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
}

void mthInvertMatrix33(Matrix33f &mOut, const Matrix33f &m) {
  const FLOAT fDet = mthDeterminant(m);
  // Only an exact zero is caught. A nearly singular matrix goes on to the division and can give
  // very large elements, so callers that need a usable inverse must judge the determinant
  // themselves.
  if (fDet == 0.0f) {
    mOut = Matrix33f{};
    return;
  }
  // The adjugate (transposed cofactors) over the determinant.
  const Matrix33f mAdj = {
      m.m11 * m.m22 - m.m12 * m.m21, m.m02 * m.m21 - m.m01 * m.m22, m.m01 * m.m12 - m.m02 * m.m11,
      m.m12 * m.m20 - m.m10 * m.m22, m.m00 * m.m22 - m.m02 * m.m20, m.m02 * m.m10 - m.m00 * m.m12,
      m.m10 * m.m21 - m.m11 * m.m20, m.m01 * m.m20 - m.m00 * m.m21, m.m00 * m.m11 - m.m01 * m.m10,
  };
  // For a diagonal of 2, 4 and 5 the determinant is 40 and the first cofactor 20, which gives 20 /
  // 40 = 0.5.
  mOut = Matrix33f{mAdj.m00 / fDet, mAdj.m01 / fDet, mAdj.m02 / fDet, mAdj.m10 / fDet, mAdj.m11 / fDet,
                   mAdj.m12 / fDet, mAdj.m20 / fDet, mAdj.m21 / fDet, mAdj.m22 / fDet};
}

// Solving p' = R · p + t for p gives R⁻¹ · p' − R⁻¹ · t. With a singular rotation part and a
// finite translation the result is all zero and maps every finite point to the origin.
void mthMatrix34Inverse(Matrix34f &mOut, const Matrix34f &m) {
  Matrix33f mInv;
  mthInvertMatrix33(mInv, m.GetRotation());
  mOut = Matrix34f::FromRotation(mInv, -(mInv * m.GetTranslation()));
}

// Needs a rotation part with orthonormal columns, as only then is the transpose the inverse. A
// uniform scale of 2 would stay 2 instead of becoming 0.5; mthMatrix34Inverse handles scaled
// matrices.
void mthInvertPlacement(Matrix34f &mOut, const Matrix34f &m) {
  Matrix33f mT;
  mthTransposeMatrix33(mT, m.GetRotation());
  mOut = Matrix34f::FromRotation(mT, -(mT * m.GetTranslation()));
}

void mthTransposeMatrix33(Matrix33f &mOut, const Matrix33f &m) {
  mOut = Matrix33f{m.m00, m.m10, m.m20, m.m01, m.m11, m.m21, m.m02, m.m12, m.m22};
}

// Because the translation is neither rotated nor negated, the result is in general not the inverse
// placement; mthInvertPlacement gives that.
void mthTransposeRotation34(Matrix34f &mOut, const Matrix34f &m) {
  Matrix33f mT;
  mthTransposeMatrix33(mT, m.GetRotation());
  mOut = Matrix34f::FromRotation(mT, m.GetTranslation());
}

// The first row times w gives v.y · w.z − v.z · w.y, the x of the cross product. With v = (0, 0,
// 1) and w = (1, 0, 0) the product is (0, 1, 0). Transposing the matrix negates it, which swaps
// the order of the cross product.
void mthCrossProductMatrix(Matrix33f &mOut, const Vector3f &v) {
  mOut = Matrix33f{0, -v.z, v.y, v.z, 0, -v.x, -v.y, v.x, 0};
}
