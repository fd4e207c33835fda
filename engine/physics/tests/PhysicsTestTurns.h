#pragma once
// The turns the physics tests place bodies and joints with.

#include "core/base/MathFunctions.h"
#include "core/base/Rotation.h"

#include <cmath>

// A turn by an angle in degrees about a unit axis, worked out in double precision.
inline Quaternion4f Turn(FLOAT fDegrees, FLOAT fX, FLOAT fY, FLOAT fZ) {
  const double dHalf = double(fDegrees) * 3.14159265358979323846 / 360.0;
  const FLOAT fS = FLOAT(std::sin(dHalf));
  return {fX * fS, fY * fS, fZ * fS, FLOAT(std::cos(dHalf))};
}

// The same turn with its angle in radians.
inline Quaternion4f TurnRadians(FLOAT fRadians, FLOAT fX, FLOAT fY, FLOAT fZ) {
  return Turn(FLOAT(double(fRadians) * 180.0 / 3.14159265358979323846), fX, fY, fZ);
}
