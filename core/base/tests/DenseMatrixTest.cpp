// The solver's dense matrix and vector: element placement and the placement rows.

#include "core/base/DenseMatrix.h"

#include <gtest/gtest.h>

TEST(DenseMatrixTest, NewElementsAreZeroAndRowMajor) {
  MatrixXf m(4, 6);
  EXPECT_EQ(4, m.Rows());
  EXPECT_EQ(6, m.Columns());
  EXPECT_EQ(0.0f, m.At(3, 5));
  m.SetVector3(1, 2, Vector3f{1, 2, 3});
  EXPECT_EQ(1.0f, m.At(1, 2));
  EXPECT_EQ(3.0f, m.At(1, 4));
  m.SetBlock33(1, 3, Matrix33f{1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Block row i goes into matrix row 1 + i, from column 3.
  EXPECT_EQ(1.0f, m.At(1, 3));
  EXPECT_EQ(6.0f, m.At(2, 5));
  EXPECT_EQ(7.0f, m.At(3, 3));
  EXPECT_EQ(1.0f, m.At(1, 2)); // left of the block: unchanged
}

TEST(DenseMatrixTest, PlacementRows) {
  MatrixXf m(2, 7);
  const FLOAT afRow[7] = {1, 2, 3, 0.5f, -0.5f, 0.5f, 0.5f};
  for (INDEX i = 0; i < 7; i++)
    m.At(1, i) = afRow[i];
  // Position in columns 0-2, the quaternion in columns 3-6.
  EXPECT_EQ((QuatVect{{0.5f, -0.5f, 0.5f, 0.5f}, {1, 2, 3}}), m.GetPlacement(1));
  struct Case {
    INDEX ctRows, ctColumns, iRow;
  };
  const Case cases[] = {{2, 7, -1}, {2, 7, 2}, {2, 6, 1}, {0, 0, 0}};
  for (const Case &c : cases) {
    MatrixXf mOther(c.ctRows, c.ctColumns);
    EXPECT_EQ(QuatVect::Identity(), mOther.GetPlacement(c.iRow))
        << c.ctRows << "x" << c.ctColumns << " row " << c.iRow;
  }
}

TEST(DenseMatrixTest, VectorTriples) {
  VectorXf v(12);
  v.SetVector3(6, Vector3f{4, 5, 6});
  EXPECT_EQ((Vector3f{4, 5, 6}), v.GetVector3(6));
  EXPECT_EQ(5.0f, v[7]);
  EXPECT_EQ((Vector3f{}), v.GetVector3(9));
  v.Resize(3);
  EXPECT_EQ(3, v.Count());
  EXPECT_EQ((Vector3f{}), v.GetVector3(0));
}
