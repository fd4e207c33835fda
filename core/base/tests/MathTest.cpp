// Vectors, matrices, boxes and projections against values worked out by hand.

#include "core/base/Box.h"
#include "core/base/MathFunctions.h"
#include "core/base/Projection.h"
#include "core/base/tests/ExpectNear.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Only the near and far distances and the sine and cosine are checked with this tolerance. Tests
// whose inputs and results are small whole numbers or simple fractions compare with EXPECT_EQ
// instead, because a FLOAT holds those values exactly.
constexpr FLOAT MATH_EPS = 1e-6f;

// 90 degrees about Z: X goes to Y, Y to −X.
const Matrix33f mRotZ90 = {0, -1, 0, 1, 0, 0, 0, 0, 1};

} // namespace

TEST(MathTest, VectorProducts) {
  const Vector3f v1 = {1, 2, 3}, v2 = {4, 5, 6};
  // By hand: 1·4 + 2·5 + 3·6 = 32, and the cross product below is (2·6 − 3·5, 3·4 − 1·6, 1·5 −
  // 2·4) = (−3, 6, −3).
  EXPECT_EQ(32.0f, mthDot(v1, v2));
  EXPECT_EQ((Vector3f{-3, 6, -3}), mthCross(v1, v2));
  // Right-handed: X × Y = Z.
  EXPECT_EQ((Vector3f{0, 0, 1}), mthCross(Vector3f{1, 0, 0}, Vector3f{0, 1, 0}));
  EXPECT_EQ(5.0f, mthLength(Vector3f{3, 4, 0}));
}

TEST(MathTest, SafeNormalisationKeepsAZeroVectorZero) {
  ExpectNear(Vector3f{0.6f, 0.8f, 0}, mthSafeNormalize(Vector3f{3, 4, 0}));
  // Dividing a zero vector by its own length would give NaN in every component, so the zero length
  // has to be handled apart.
  const Vector3f vZero = mthSafeNormalize(Vector3f{});
  EXPECT_EQ((Vector3f{0, 0, 0}), vZero);
  EXPECT_TRUE(mthIsFiniteVector(vZero));
  EXPECT_FALSE(mthIsFiniteVector(Vector3f{0, NAN, 0}));
  // MTH_INFINITY is a large finite number, not the IEEE infinity, which is why the next test
  // counts it as finite.
  EXPECT_EQ(3e38f, MTH_INFINITY);
}

TEST(MathTest, AVectorIsFiniteOnlyWhenAllThreeComponentsAre) {
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const FLOAT fMax = std::numeric_limits<FLOAT>::max();
  struct Case {
    Vector3f v;
    BOOL bFinite;
  };
  // The bad value sits in x, then y, then z, so a check that skips one component fails on at least
  // one row.
  const Case cases[] = {
      {{1, -2, 3}, TRUE},    {{fMax, -fMax, MTH_INFINITY}, TRUE},
      {{fInf, 0, 0}, FALSE}, {{0, -fInf, 0}, FALSE},
      {{0, 0, NAN}, FALSE},  {{NAN, NAN, NAN}, FALSE},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mthIsFiniteVector(c.v), c.bFinite) << c.v.x << " " << c.v.y << " " << c.v.z;
}

TEST(MathTest, MatrixProductsApplyTheRightOneFirst) {
  const Matrix33f mA = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  const Matrix33f mSwapXY = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  // Multiplying on the right by a permutation swaps the first two columns.
  EXPECT_EQ((Matrix33f{2, 1, 3, 5, 4, 6, 8, 7, 10}), mA * mSwapXY);
  // Matrices are written row by row and multiply a column vector: 1 + 4 + 9 = 14, 4 + 10 + 18 =
  // 32, 7 + 16 + 30 = 53.
  EXPECT_EQ((Vector3f{14, 32, 53}), (mA * Vector3f{1, 2, 3}));

  const Matrix34f mMove = Matrix34f::FromRotation(Matrix33f::Identity(), Vector3f{1, 0, 0});
  const Matrix34f mTurn = Matrix34f::FromRotation(mRotZ90, Vector3f{});
  // Turn first, then move: X goes to Y, then to (1, 1, 0).
  EXPECT_EQ((Vector3f{1, 1, 0}), ((mMove * mTurn) * Vector3f{1, 0, 0}));
  // Move first, then turn: X goes to (2, 0, 0), then to (0, 2, 0).
  EXPECT_EQ((Vector3f{0, 2, 0}), ((mTurn * mMove) * Vector3f{1, 0, 0}));
  // Only the rotation part acts on a direction: the same matrix that takes the point X to (1, 1,
  // 0) takes the direction X to (0, 1, 0).
  EXPECT_EQ((Vector3f{0, 1, 0}), (mthRotateVector(mMove * mTurn, Vector3f{1, 0, 0})));

  // Widening to 4×4 must agree with the 3×4 product whether it happens before or after
  // multiplying. With w = 1 the translation takes part and w stays 1.
  const Matrix44f m44 = Matrix44f::FromMatrix34(mMove * mTurn);
  EXPECT_EQ((Matrix44f::FromMatrix34(mMove) * Matrix44f::FromMatrix34(mTurn)), m44);
  EXPECT_EQ((Vector4f{1, 1, 0, 1}), (m44 * Vector4f{1, 0, 0, 1}));
}

TEST(MathTest, Inverse33ByCofactors) {
  struct Case {
    Matrix33f m;
    Matrix33f mInverse;
  };
  const Case cases[] = {
      {{2, 0, 0, 0, 4, 0, 0, 0, 8}, {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}},
      {{1, 2, 0, 0, 1, 0, 0, 0, 1}, {1, -2, 0, 0, 1, 0, 0, 0, 1}},
      // Determinant 1, so the inverse is the adjugate.
      {{1, 2, 3, 0, 1, 4, 5, 6, 0}, {-24, 18, 5, 20, -15, -4, -5, 4, 1}},
      // Two equal rows: singular, the zero matrix.
      {{1, 2, 3, 1, 2, 3, 0, 0, 1}, {}},
      {{}, {}},
  };
  for (const Case &c : cases) {
    // Starting from the identity shows that the singular cases really write the zero matrix and
    // don't just leave the output untouched.
    Matrix33f mOut = Matrix33f::Identity();
    mthInvertMatrix33(mOut, c.m);
    ExpectNear(c.mInverse, mOut);
  }
  // The out matrix may be the input.
  Matrix33f m = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  // Each cofactor needs elements of the original matrix, so a result written straight into the
  // input would spoil the cofactors still to come.
  mthInvertMatrix33(m, m);
  ExpectNear(Matrix33f{-24, 18, 5, 20, -15, -4, -5, 4, 1}, m);
}

TEST(MathTest, Inverse34AndPlacementInverse) {
  const Matrix34f m = Matrix34f::FromRotation(Matrix33f{1, 2, 3, 0, 1, 4, 5, 6, 0}, Vector3f{1, 1, 1});
  Matrix34f mInv;
  mthMatrix34Inverse(mInv, m);
  // −(R⁻¹ · (1, 1, 1)) = −(−1, 1, 0).
  EXPECT_EQ(Matrix34f::FromRotation(Matrix33f{-24, 18, 5, 20, -15, -4, -5, 4, 1}, Vector3f{1, -1, 0}), mInv);

  const Matrix34f mRigid = Matrix34f::FromRotation(mRotZ90, Vector3f{1, 2, 3});
  Matrix34f mRigidInv;
  // For a pure rotation the transpose is the inverse. The new translation is −(Rᵀ · (1, 2, 3)) =
  // −(2, −1, 3) = (−2, 1, −3).
  mthInvertPlacement(mRigidInv, mRigid);
  EXPECT_EQ(Matrix34f::FromRotation(Matrix33f{0, 1, 0, -1, 0, 0, 0, 0, 1}, Vector3f{-2, 1, -3}), mRigidInv);
  EXPECT_EQ(Matrix34f::Identity(), mRigidInv * mRigid);

  Matrix34f mTransposed;
  // Unlike the inverse above, this leaves the translation at (1, 2, 3), so the result does not
  // undo mRigid.
  mthTransposeRotation34(mTransposed, mRigid);
  EXPECT_EQ(Matrix34f::FromRotation(Matrix33f{0, 1, 0, -1, 0, 0, 0, 0, 1}, Vector3f{1, 2, 3}), mTransposed);
}

TEST(MathTest, CrossProductMatrix) {
  Matrix33f m;
  // Multiplying by this matrix equals taking the cross product with (1, 2, 3) on the left, hence
  // the same (−3, 6, −3) as in VectorProducts.
  mthCrossProductMatrix(m, Vector3f{1, 2, 3});
  EXPECT_EQ((Matrix33f{0, -3, 2, 3, 0, -1, -2, 1, 0}), m);
  EXPECT_EQ((Vector3f{-3, 6, -3}), (m * Vector3f{4, 5, 6}));
}

TEST(MathTest, TransformBoxHoldsTheTurnedBox) {
  const Box3f box = Box3f::FromCorners(Vector3f{-1, -2, -3}, Vector3f{1, 2, 3});
  Box3f boxOut;
  // Transforming just the two corners would not do: (−1, −2, −3) goes to (12, −1, −3) and (1, 2,
  // 3) to (8, 1, 3), which leaves the minimum x above the maximum.
  mthTransformBox(boxOut, Matrix34f::FromRotation(mRotZ90, Vector3f{10, 0, 0}), box);
  // The half extents (1, 2, 3) turn into (2, 1, 3) about the moved centre (10, 0, 0).
  EXPECT_EQ(Box3f::FromCorners(Vector3f{8, -1, -3}, Vector3f{12, 1, 3}), boxOut);
}

TEST(MathTest, EmptyBoxGrowsAroundPoints) {
  Box3f box = Box3f::Empty();
  EXPECT_TRUE(box.IsEmpty());
  // An empty box must stay empty here, so that the first point included afterwards sets both
  // corners by itself.
  box.Include(Box3f::Empty());
  EXPECT_TRUE(box.IsEmpty());
  box.Include(Vector3f{1, 2, 3});
  box.Include(Vector3f{-1, 5, 0});
  EXPECT_EQ(Box3f::FromCorners(Vector3f{-1, 2, 0}, Vector3f{1, 5, 3}), box);
  // Taking in an empty box changes nothing.
  box.Include(Box3f::Empty());
  EXPECT_EQ(Box3f::FromCorners(Vector3f{-1, 2, 0}, Vector3f{1, 5, 3}), box);
}

TEST(MathTest, ProjectionMatrices) {
  Matrix44f m;
  // The arguments after the matrix run left, right, top, bottom, near, far. The eye looks down −Z,
  // and depth maps to −1 at the near plane and 1 at the far one: −(−1) − 2 = −1 and −(−3) − 2 = 1.
  mthOrthoProjection(m, -1, 1, 1, -1, 1, 3);
  ExpectNear(Matrix44f{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -2, 0, 0, 0, 1}, m);
  // An off-centre box adds offsets: x scales by 2 / 4 = 0.5 and shifts by −(4 + 0) / 4 = −1, so x
  // = 0 lands on −1 and x = 4 on 1.
  mthOrthoProjection(m, 0, 4, 2, 0, 1, 3);
  ExpectNear(Matrix44f{0.5f, 0, 0, -1, 0, 1, 0, -1, 0, 0, -1, -2, 0, 0, 0, 1}, m);
  mthOrthoProjectionFromWidth(m, 4, 2, 1, 3);
  ExpectNear(Matrix44f{0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -2, 0, 0, 0, 1}, m);

  // The last row makes w = −z, and the depth limits hold after dividing by it: at z = −1, (2 − 3)
  // / 1 = −1; at z = −3, (6 − 3) / 3 = 1.
  mthFrustumProjection(m, -1, 1, 1, -1, 1, 3);
  ExpectNear(Matrix44f{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0}, m);
  mthFrustumProjection(m, 0, 2, 2, 0, 1, 3);
  ExpectNear(Matrix44f{1, 0, 1, 0, 0, 1, 1, 0, 0, 0, -2, -3, 0, 0, -1, 0}, m);
  // 90 degrees wide at aspect 2: half width 1 and half height 0.5 at the near distance 1.
  mthPerspectiveProjection(m, MTH_PI / 2, 2, 1, 3);
  ExpectNear(Matrix44f{1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0}, m);
  // The full extent seen at distance 10 is 2 · 10 · tan(45°) = 20.
  EXPECT_NEAR(20.0f, mthViewSizeAtDistance(MTH_PI / 2, 10), 1e-5f);
}

TEST(MathTest, DepthRangeReplacesTheDepthRow) {
  Matrix44f mFrustum, mOut, mExpected;
  mthFrustumProjection(mFrustum, -1, 1, 1, -1, 1, 3);
  // With the new row, z = −2 gives (4 − 6) / 2 = −1 and z = −6 gives (12 − 6) / 6 = 1. The other
  // rows must come through unchanged.
  mthSetProjectionDepthRange(mOut, mFrustum, 2, 6);
  mExpected = mFrustum;
  mExpected.m22 = -2; // −(6 + 2) / (6 − 2)
  mExpected.m23 = -6; // −2 · 6 · 2 / (6 − 2)
  ExpectNear(mExpected, mOut);

  Matrix44f mOrtho;
  mthOrthoProjection(mOrtho, -1, 1, 1, -1, 1, 3);
  // The same call must also serve a parallel projection, whose depth row follows another formula
  // because w stays 1: z = −2 gives 1 − 2 = −1 and z = −6 gives 3 − 2 = 1.
  mthSetProjectionDepthRange(mOut, mOrtho, 2, 6);
  mExpected = mOrtho;
  mExpected.m22 = -0.5f; // −2 / (6 − 2)
  mExpected.m23 = -2;    // −(6 + 2) / (6 − 2)
  ExpectNear(mExpected, mOut);
}

TEST(MathTest, FrustumPlanesPointInwards) {
  Matrix44f m;
  mthFrustumProjection(m, -1, 1, 1, -1, 1, 3);
  // The side planes pass through the eye at 45 degrees. The left one holds (−1, 0, −1), so its
  // inward normal is (1, 0, −1) scaled to unit length.
  const FLOAT r = 1 / std::sqrt(2.0f);
  ExpectNear(Plane4f{0, 0, -1, -1}, mthGetNearPlane(m));
  ExpectNear(Plane4f{0, 0, 1, 3}, mthGetFarPlane(m));
  ExpectNear(Plane4f{r, 0, -r, 0}, mthGetLeftPlane(m));
  ExpectNear(Plane4f{-r, 0, -r, 0}, mthGetRightPlane(m));
  ExpectNear(Plane4f{0, -r, -r, 0}, mthGetTopPlane(m));
  ExpectNear(Plane4f{0, r, -r, 0}, mthGetBottomPlane(m));
  // Both distances can be recovered from the depth row alone: −3 / (−2 − 1) = 1 and −3 / (−2 + 1)
  // = 3.
  EXPECT_NEAR(1.0f, mthGetNearDistance(m), MATH_EPS);
  EXPECT_NEAR(3.0f, mthGetFarDistance(m), MATH_EPS);
  // A point inside is on the positive side of all six.
  const Vector3f vInside = {0.2f, -0.3f, -2};
  EXPECT_GT(mthGetNearPlane(m).GetDistance(vInside), 0);
  EXPECT_GT(mthGetFarPlane(m).GetDistance(vInside), 0);
  EXPECT_GT(mthGetLeftPlane(m).GetDistance(vInside), 0);
  EXPECT_GT(mthGetRightPlane(m).GetDistance(vInside), 0);
  EXPECT_GT(mthGetTopPlane(m).GetDistance(vInside), 0);
  EXPECT_GT(mthGetBottomPlane(m).GetDistance(vInside), 0);
}

TEST(MathTest, ProjectToScreen) {
  Matrix44f mProjection;
  mthFrustumProjection(mProjection, -1, 1, 1, -1, 1, 3);
  struct Case {
    Matrix34f mView;
    Vector3f vPoint;
    BOOL bVisible;
    SLONG slX, slY;
  };
  const Matrix34f mIdentity = Matrix34f::Identity();
  const Matrix34f mBack = Matrix34f::FromRotation(Matrix33f::Identity(), Vector3f{0, 0, -2});
  // For (1, 0.5, −2), w is 2, so the pixel is (0.5 + 1) / 2 · 640 = 480 across and (1 − 0.25) / 2
  // · 480 = 180 down. At the eye w is 0, so that point has to be refused without relying on the
  // division.
  const Case cases[] = {
      {mIdentity, {0, 0, -2}, TRUE, 320, 240},    // the centre of the view
      {mBack, {0, 0, 0}, TRUE, 320, 240},         // the same through the view matrix
      {mIdentity, {1, 0.5f, -2}, TRUE, 480, 180}, // x/w = 0.5, y/w = 0.25; y grows downwards
      {mIdentity, {0, 0, -0.5f}, FALSE, 0, 0},    // before the near plane
      {mIdentity, {0, 0, 5}, FALSE, 0, 0},        // behind the eye
      {mIdentity, {0, 0, -4}, FALSE, 0, 0},       // past the far plane
      {mIdentity, {0, 0, 0}, FALSE, 0, 0},        // the eye itself
  };
  for (const Case &c : cases) {
    SLONG slX = 0, slY = 0;
    EXPECT_EQ(c.bVisible, mthProjectToScreen(c.mView, mProjection, c.vPoint, 640, 480, slX, slY));
    // The coordinates of a hidden point are not pinned down, so callers must look at the result
    // before using them.
    if (!c.bVisible) continue;
    EXPECT_EQ(c.slX, slX);
    EXPECT_EQ(c.slY, slY);
  }
}

TEST(MathTest, ScriptFunctions) {
  struct Case {
    const char *strName;
    FLOAT fResult;
    FLOAT fExpected;
  };
  // Angles wrap into the range from −π up to but not including π, so both ends give −π. The fades
  // of mthCalcRatio are fractions of the range: 0.2 of 10 is 2, so 1 gives 1 / 2 and 9.5 gives 0.5
  // / 2. Rounding sends halves upwards, −2.5 to −2, while truncation goes towards zero. The
  // remainder keeps the sign of the dividend.
  const Case cases[] = {
      {"mthWrapAngle(3π/2)", mthWrapAngle(3 * MTH_PI / 2), -MTH_PI / 2},
      {"mthWrapAngle(π)", mthWrapAngle(MTH_PI), -MTH_PI},
      {"mthWrapAngle(-π)", mthWrapAngle(-MTH_PI), -MTH_PI},
      {"mthWrapAngle(-3π/2)", mthWrapAngle(-3 * MTH_PI / 2), MTH_PI / 2},
      {"mthCalcRatio(5)", mthCalcRatio(5, 0, 10, 0.2f, 0.2f), 1},
      {"mthCalcRatio(1)", mthCalcRatio(1, 0, 10, 0.2f, 0.2f), 0.5f},
      {"mthCalcRatio(9.5)", mthCalcRatio(9.5f, 0, 10, 0.2f, 0.2f), 0.25f},
      {"mthCalcRatio(-1)", mthCalcRatio(-1, 0, 10, 0.2f, 0.2f), 0},
      {"mthCalcRatio(11)", mthCalcRatio(11, 0, 10, 0.2f, 0.2f), 0},
      {"mthCalcRatio without fades", mthCalcRatio(0, 0, 10, 0, 0), 1},
      {"mthStepUpF", mthStepUpF(5, 0, 10), 0.5f},
      {"mthStepUpF low", mthStepUpF(0, 0, 10), 0},
      {"mthStepUpF high", mthStepUpF(12, 0, 10), 1},
      {"mthStepDownF", mthStepDownF(2.5f, 0, 10), 0.75f},
      {"mthStepDownF low", mthStepDownF(-1, 0, 10), 1},
      {"mthStepF(0)", mthStepF(0), 1},
      {"mthStepF(-1)", mthStepF(-1), 0},
      {"mthRoundF(2.5)", mthRoundF(2.5f), 3},
      {"mthRoundF(-2.5)", mthRoundF(-2.5f), -2},
      {"mthTruncF(-2.7)", mthTruncF(-2.7f), -2},
      {"mthFloorF(-2.5)", mthFloorF(-2.5f), -3},
      {"mthCeilF(2.1)", mthCeilF(2.1f), 3},
      {"mthClampF", mthClampF(5, 0, 3), 3},
      {"mthClampUpF", mthClampUpF(5, 3), 3},
      {"mthClampDnF", mthClampDnF(1, 3), 3},
      {"mthSafeSqrtF(-4)", mthSafeSqrtF(-4), 0},
      {"mthSafeSqrtF(9)", mthSafeSqrtF(9), 3},
      {"mthLogAF(2, 8)", mthLogAF(2, 8), 3},
      {"mthLog2F(1024)", mthLog2F(1024), 10},
      {"mthPow2F(10)", mthPow2F(10), 1024},
      {"mthPow10F(3)", mthPow10F(3), 1000},
      {"mthPowAF(3, 4)", mthPowAF(3, 4), 81},
      {"mthDegToRad(180)", mthDegToRad(180), MTH_PI},
      {"mthRadToDeg(π)", mthRadToDeg(MTH_PI), 180},
      {"mthFmodF(-7, 3)", mthFmodF(-7, 3), -1},
      {"mthSgnF(-3)", mthSgnF(-3), -1},
      {"mthSgnF(2)", mthSgnF(2), 1},
      {"mthAbsF(-2)", mthAbsF(-2), 2},
  };
  // The tolerance is absolute and so tightest for large results: just below 1024, neighbouring
  // FLOAT values are about 6e-5 apart, which leaves room for one step.
  for (const Case &c : cases)
    EXPECT_NEAR(c.fExpected, c.fResult, 1e-4f) << c.strName;
}

// The bakers and lights lean on the clamp to turn broken numbers into a usable end of the range.
TEST(MathTest, AClampTakesTheLowEndForWhatIsNoNumber) {
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    FLOAT f, fLow, fHigh, fClamped;
  };
  // Every ordered comparison with NaN is false, so the low end has to be what a failed comparison
  // picks. A form like "f < low ? low : f" would let NaN through.
  const Case cases[] = {
      {0.25f, 0, 1, 0.25f}, {1, 0, 1, 1},    {1.5f, 0, 1, 1},  {-3, -1, 1, -1},         {NAN, 0, 1, 0},
      {NAN, 0.1f, 2, 0.1f}, {fInf, 0, 1, 1}, {-fInf, 0, 1, 0}, {fInf, 0, 3e38f, 3e38f},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mthClampF(c.f, c.fLow, c.fHigh), c.fClamped) << c.f;
  // A negative zero at a zero low end comes out as the low end itself.
  EXPECT_FALSE(std::signbit(mthClampF(-0.0f, 0.0f, 1.0f)));
}

TEST(MathTest, SignsOfZeroAndExtremes) {
  // Negative zero compares equal to zero, so the EXPECT_EQ below cannot tell them apart; only the
  // sign bit shows that the sign was kept.
  EXPECT_TRUE(std::signbit(mthSgnF(-0.0f)));
  EXPECT_EQ(0.0f, mthSgnF(-0.0f));
  // The NZ variants never return 0: the FLOAT one goes by the sign bit of a zero, and the integer
  // one counts 0 as positive.
  EXPECT_EQ(-1.0f, mthSgnNZF(-0.0f));
  EXPECT_EQ(1.0f, mthSgnNZF(0.0f));
  EXPECT_FALSE(std::signbit(mthAbsF(-0.0f)));
  EXPECT_EQ(0, mthSgnL(0));
  EXPECT_EQ(-1, mthSgnL(-5));
  EXPECT_EQ(1, mthSgnNZL(0));
  EXPECT_EQ(5, mthAbsL(-5));
  // The most negative value has no positive counterpart; it stays itself.
  EXPECT_EQ(INT_MIN, mthAbsL(INT_MIN));
  EXPECT_EQ(3, mthClampL(7, -2, 3));
  EXPECT_EQ(-2, mthClampL(-7, -2, 3));
  EXPECT_EQ(1, mthStepL(0));
  EXPECT_EQ(0, mthStepL(-1));
  FLOAT fSin = 0, fCos = 0;
  // MTH_PI / 2 is only close to the true quarter turn, so the cosine is compared with a tolerance
  // and not with exact zero.
  mthSinCosF(MTH_PI / 2, fSin, fCos);
  EXPECT_NEAR(1.0f, fSin, MATH_EPS);
  EXPECT_NEAR(0.0f, fCos, MATH_EPS);
}
