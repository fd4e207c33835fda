#pragma once
// Projection matrices (4x4, row by row) for a clip space with −w ≤ x, y, z ≤ w, the view looking down −Z, and
// the frustum planes that such a matrix bounds.

#include "core/base/Matrix.h"
#include "core/base/Plane.h"

void mthOrthoProjection(Matrix44f &mOut, FLOAT fLeft, FLOAT fRight, FLOAT fTop, FLOAT fBottom, FLOAT fNear,
                        FLOAT fFar);
// A symmetric orthographic view of a given width; its height is the width over the aspect ratio.
void mthOrthoProjectionFromWidth(Matrix44f &mOut, FLOAT fWidth, FLOAT fAspect, FLOAT fNear, FLOAT fFar);
void mthFrustumProjection(Matrix44f &mOut, FLOAT fLeft, FLOAT fRight, FLOAT fTop, FLOAT fBottom, FLOAT fNear,
                          FLOAT fFar);
// A symmetric perspective view; the field of view is horizontal.
void mthPerspectiveProjection(Matrix44f &mOut, FLOAT fFieldOfView, FLOAT fAspect, FLOAT fNear, FLOAT fFar);
// The width that a field of view spans at a distance.
FLOAT mthViewSizeAtDistance(FLOAT fFieldOfView, FLOAT fDistance);
// The matrix with its depth row replaced for a new near and far distance; works for perspective and
// orthographic matrices alike.
void mthSetProjectionDepthRange(Matrix44f &mOut, const Matrix44f &m, FLOAT fNear, FLOAT fFar);

// The planes of the frustum, each normalised to a unit normal that points into the frustum.
Plane4f mthGetNearPlane(const Matrix44f &m);
Plane4f mthGetFarPlane(const Matrix44f &m);
Plane4f mthGetLeftPlane(const Matrix44f &m);
Plane4f mthGetRightPlane(const Matrix44f &m);
Plane4f mthGetTopPlane(const Matrix44f &m);
Plane4f mthGetBottomPlane(const Matrix44f &m);
FLOAT mthGetNearDistance(const Matrix44f &m);
FLOAT mthGetFarDistance(const Matrix44f &m);

// Projects a point to pixel coordinates of a view of the given size; FALSE when the point lies outside the
// clip volume (behind the near plane included).
BOOL mthProjectToScreen(const Matrix34f &mView, const Matrix44f &mProjection, const Vector3f &vPoint,
                        INDEX iWidth, INDEX iHeight, SLONG &slX, SLONG &slY);
