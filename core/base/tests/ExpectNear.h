/*
 * Each overload ends in scalar EXPECT_NEAR checks, and the matrix ones work row by row. A mismatch
 * does not stop the test, so every differing component is reported, but at a place in this header;
 * callers with several checks need SCOPED_TRACE to tell them apart.
 */
#pragma once
// Checks that a vector, matrix, plane or quaternion equals the expected one component by component, within a
// tolerance.

#include "core/base/Matrix.h"
#include "core/base/Plane.h"
#include "core/base/Quaternion.h"
#include "core/base/Vector.h"

#include <gtest/gtest.h>

// Absolute, not relative: near 100 neighbouring floats lie about 8e-6 apart, so there only equal
// values pass.
inline constexpr FLOAT EXPECT_NEAR_EPS = 1e-6f;

inline void ExpectNear(const Vector3f &vExpected, const Vector3f &v, FLOAT fEps = EXPECT_NEAR_EPS) {
  EXPECT_NEAR(vExpected.x, v.x, fEps);
  EXPECT_NEAR(vExpected.y, v.y, fEps);
  EXPECT_NEAR(vExpected.z, v.z, fEps);
}

inline void ExpectNear(const Matrix33f &mExpected, const Matrix33f &m, FLOAT fEps = EXPECT_NEAR_EPS) {
  for (INDEX i = 0; i < 3; i++)
    ExpectNear(mExpected.GetRow(i), m.GetRow(i), fEps);
}

inline void ExpectNear(const Matrix44f &mExpected, const Matrix44f &m, FLOAT fEps = EXPECT_NEAR_EPS) {
  for (INDEX i = 0; i < 4; i++) {
    const Vector4f vE = mExpected.GetRow(i), v = m.GetRow(i);
    EXPECT_NEAR(vE.x, v.x, fEps) << "row " << i;
    EXPECT_NEAR(vE.y, v.y, fEps) << "row " << i;
    EXPECT_NEAR(vE.z, v.z, fEps) << "row " << i;
    EXPECT_NEAR(vE.w, v.w, fEps) << "row " << i;
  }
}

inline void ExpectNear(const Plane4f &plExpected, const Plane4f &pl) {
  EXPECT_NEAR(plExpected.x, pl.x, EXPECT_NEAR_EPS);
  EXPECT_NEAR(plExpected.y, pl.y, EXPECT_NEAR_EPS);
  EXPECT_NEAR(plExpected.z, pl.z, EXPECT_NEAR_EPS);
  EXPECT_NEAR(plExpected.w, pl.w, EXPECT_NEAR_EPS);
}

// Compares components, not rotations: q and -q turn alike but fail here.
inline void ExpectNear(const Quaternion4f &qExpected, const Quaternion4f &q) {
  EXPECT_NEAR(qExpected.x, q.x, EXPECT_NEAR_EPS);
  EXPECT_NEAR(qExpected.y, q.y, EXPECT_NEAR_EPS);
  EXPECT_NEAR(qExpected.z, q.z, EXPECT_NEAR_EPS);
  EXPECT_NEAR(qExpected.w, q.w, EXPECT_NEAR_EPS);
}
