#pragma once
// A ray: an origin and a direction (not necessarily of unit length); its points are pos + t · dir.

#include "core/base/Vector.h"

struct Ray3f {
  Vector3f pos;
  Vector3f dir;

  Vector3f GetPoint(FLOAT t) const { return pos + dir * t; }
};
