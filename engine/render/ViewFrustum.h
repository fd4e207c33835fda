#pragma once
// The frustum of the view being collected: six planes in the view's own space, kept for the whole rendering
// module, and the test of an oriented box against them. A view sets them when it becomes current, and so
// does the depth pass for its own projection. Main thread only.

#include "core/base/Matrix.h"
#include "core/base/Plane.h"

// A box of any orientation: the rotation columns of the matrix are its axes, the translation its centre;
// the half sizes are measured along those axes.
struct COrientedBox {
  Matrix34f ob_mAxes = Matrix34f::Identity();
  Vector3f ob_vHalfSize;
};

// The planes near, left, right, far, top and bottom, each with a unit normal pointing into the frustum.
inline constexpr INDEX REN_FRUSTUM_PLANES = 6;
extern Plane4f renFrustumPlanes[REN_FRUSTUM_PLANES];
// What takes world space into the space of the planes.
extern Matrix34f renFrustumViewMatrix;

// Sets the six planes from a projection (or view-projection) matrix: rows 3 + 2, 3 + 0, 3 - 0, 3 - 2,
// 3 - 1 and 3 + 1, each divided by the length of its normal. A plane whose normal has no length (a broken
// matrix) is left as it comes, so the tests below treat it as crossing rather than dividing by zero.
void renSetFrustumPlanes(const Matrix44f &mProjection);
// -1 as soon as the box lies wholly outside one plane, 1 when it lies inside all six, else 0 (crossing).
// A box with NaN in it crosses: it is neither proven outside nor inside.
INDEX renTestBoxInFrustum(const COrientedBox &ob);
