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

// A turn by an angle in degrees about a unit axis, as the engine's own rotation arithmetic makes it.
inline Quaternion4f TurnByAxisAngle(FLOAT fDegrees, FLOAT fX, FLOAT fY, FLOAT fZ) {
  Quaternion4f q;
  mthQuaternionFromAxisAngle(q, fX, fY, fZ, fDegrees * MTH_PI / 180.0f);
  return q;
}
