/*
 * Grows a box around points or other boxes, and bounds a transformed box from its centre and half
 * extents.
 */
#include "core/base/Box.h"

#include <algorithm>

void Box3f::Include(const Vector3f &v) {
  x0 = std::min(x0, v.x);
  y0 = std::min(y0, v.y);
  z0 = std::min(z0, v.z);
  x1 = std::max(x1, v.x);
  y1 = std::max(y1, v.y);
  z1 = std::max(z1, v.z);
}

void Box3f::Include(const Box3f &box) {
  // An empty box's corners are the infinities; taking them in would fill the whole space.
  if (box.IsEmpty()) return;
  Include(box.GetMin());
  Include(box.GetMax());
}

void mthTransformBox(Box3f &boxOut, const Matrix34f &m, const Box3f &box) {
  const Vector3f vCenter = m * box.GetCenter();
  const Vector3f vHalf = box.GetSize() * 0.5f;
  // With signs dropped the contributions cannot cancel: a quarter turn about z takes half extents
  // (1, 2, 3) to (2, 1, 3), not (-2, 1, 3).
  const Matrix33f mAbs = {std::fabs(m.m00), std::fabs(m.m01), std::fabs(m.m02),
                          std::fabs(m.m10), std::fabs(m.m11), std::fabs(m.m12),
                          std::fabs(m.m20), std::fabs(m.m21), std::fabs(m.m22)};
  const Vector3f vHalfOut = mAbs * vHalf;
  // Written last, so boxOut may be the same object as box.
  boxOut = Box3f::FromCorners(vCenter - vHalfOut, vCenter + vHalfOut);
}
