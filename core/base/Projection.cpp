/*
 * Builds clip-space projection matrices and reads frustum planes and distances back out of them.
 * The width and field-of-view forms reduce to symmetric bounds and go through the general
 * orthographic or frustum builder. The plane getters combine the matrix's w row with one other
 * row, and the near and far distances come from those planes.
 */
#include "core/base/Projection.h"

namespace {

// Dividing w along with the normal keeps the same plane and turns w into a distance. A zero normal
// is returned undivided.
Plane4f NormalizedPlane(const Vector4f &v) {
  const FLOAT fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (fLength == 0.0f) return {v.x, v.y, v.z, v.w};
  return {v.x / fLength, v.y / fLength, v.z / fLength, v.w / fLength};
}

} // namespace

// Nothing checks the bounds: the two values of each pair must differ, or the scale divides by
// zero.
void mthOrthoProjection(Matrix44f &mOut, FLOAT l, FLOAT r, FLOAT t, FLOAT b, FLOAT n, FLOAT f) {
  mOut = Matrix44f{};
  mOut.m00 = 2 / (r - l);
  mOut.m03 = -(r + l) / (r - l);
  mOut.m11 = 2 / (t - b);
  mOut.m13 = -(t + b) / (t - b);
  mOut.m22 = -2 / (f - n);
  mOut.m23 = -(f + n) / (f - n);
  mOut.m33 = 1;
}

void mthOrthoProjectionFromWidth(Matrix44f &mOut, FLOAT fWidth, FLOAT fAspect, FLOAT fNear, FLOAT fFar) {
  const FLOAT fHalf = fWidth / 2;
  const FLOAT fHalfHeight = fHalf / fAspect;
  mthOrthoProjection(mOut, -fHalf, fHalf, fHalfHeight, -fHalfHeight, fNear, fFar);
}

void mthFrustumProjection(Matrix44f &mOut, FLOAT l, FLOAT r, FLOAT t, FLOAT b, FLOAT n, FLOAT f) {
  mOut = Matrix44f{};
  mOut.m00 = 2 * n / (r - l);
  mOut.m02 = (r + l) / (r - l);
  mOut.m11 = 2 * n / (t - b);
  mOut.m12 = (t + b) / (t - b);
  mOut.m22 = -(f + n) / (f - n);
  mOut.m23 = -2 * f * n / (f - n);
  // Clip w becomes −z, the distance in front of the eye, so the later division by w shrinks far
  // points.
  mOut.m32 = -1;
}

void mthPerspectiveProjection(Matrix44f &mOut, FLOAT fFieldOfView, FLOAT fAspect, FLOAT fNear, FLOAT fFar) {
  const FLOAT fHalfWidth = std::tan(fFieldOfView / 2) * fNear;
  const FLOAT fHalfHeight = fHalfWidth / fAspect;
  mthFrustumProjection(mOut, -fHalfWidth, fHalfWidth, fHalfHeight, -fHalfHeight, fNear, fFar);
}

FLOAT mthViewSizeAtDistance(FLOAT fFieldOfView, FLOAT fDistance) {
  return 2 * std::tan(fFieldOfView / 2) * fDistance;
}

// Depth is rebuilt from row 3, which tells the two kinds apart: m32 = −1, m33 = 0 for perspective,
// 0 and 1 for orthographic. Perspective with p = 1, q = 3 gives m22 = −2, m23 = −3, so z = −1 maps
// to −1 and z = −3 to 3 / 3 = 1.
void mthSetProjectionDepthRange(Matrix44f &mOut, const Matrix44f &m, FLOAT p, FLOAT q) {
  Matrix44f mResult = m;
  mResult.m20 = 0;
  mResult.m21 = 0;
  mResult.m22 = -(2 * m.m33 - (p + q) * m.m32) / (q - p);
  mResult.m23 = -((p + q) * m.m33 - 2 * p * q * m.m32) / (q - p);
  mOut = mResult;
}

// −w ≤ z rearranges to row 3 + row 2 ≥ 0; upper limits subtract the row instead.
Plane4f mthGetNearPlane(const Matrix44f &m) {
  return NormalizedPlane(m.GetRow(3) + m.GetRow(2));
}
Plane4f mthGetFarPlane(const Matrix44f &m) {
  return NormalizedPlane(m.GetRow(3) - m.GetRow(2));
}
Plane4f mthGetLeftPlane(const Matrix44f &m) {
  return NormalizedPlane(m.GetRow(3) + m.GetRow(0));
}
Plane4f mthGetRightPlane(const Matrix44f &m) {
  return NormalizedPlane(m.GetRow(3) - m.GetRow(0));
}
Plane4f mthGetTopPlane(const Matrix44f &m) {
  return NormalizedPlane(m.GetRow(3) - m.GetRow(1));
}
Plane4f mthGetBottomPlane(const Matrix44f &m) {
  return NormalizedPlane(m.GetRow(3) + m.GetRow(1));
}
FLOAT mthGetNearDistance(const Matrix44f &m) {
  // The near plane of the matrices built here normalises to (0, 0, −1, −n), hence the sign change;
  // the far one is (0, 0, 1, f).
  return -mthGetNearPlane(m).w;
}
FLOAT mthGetFarDistance(const Matrix44f &m) {
  return mthGetFarPlane(m).w;
}

BOOL mthProjectToScreen(const Matrix34f &mView, const Matrix44f &mProjection, const Vector3f &vPoint,
                        INDEX iWidth, INDEX iHeight, SLONG &slX, SLONG &slY) {
  const Vector3f vView = mView * vPoint;
  const Vector4f vClip = mProjection * Vector4f{vView.x, vView.y, vView.z, 1.0f};
  const FLOAT w = vClip.w;
  if (vClip.x < -w || vClip.x > w || vClip.y < -w || vClip.y > w || vClip.z < -w || vClip.z > w) return FALSE;
  // A point in the eye's plane (w = 0) has no screen position; it would divide by zero.
  if (w <= 0.0f) return FALSE;
  // Y is flipped because pixel rows grow downwards. With a width of 640, x / w = 0 gives 320 and x
  // / w = 1 gives 640, one past the last column.
  slX = SLONG(std::lrint((vClip.x / w + 1) * iWidth * 0.5f));
  slY = SLONG(std::lrint((1 - vClip.y / w) * iHeight * 0.5f));
  return TRUE;
}
