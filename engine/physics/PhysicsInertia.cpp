/*
 * Computes the moments of inertia of a sphere, a box and a cylinder in closed form, and picks the
 * matching form for a primitive description. The three overloads differ only in how many FLOATs
 * they take, so a dropped or added argument silently selects another shape.
 */
#include "engine/physics/PhysicsInertia.h"

namespace {
// One twelfth, rounded once to a FLOAT as the moments are defined with it.
constexpr FLOAT PHY_ONE_TWELFTH = 1.0f / 12.0f;
} // namespace

Vector3f &phyComputeInertia(Vector3f &vOut, FLOAT fMass, FLOAT fRadius) {
  const FLOAT f = 0.4f * fMass * fRadius * fRadius;
  vOut = {f, f, f};
  return vOut;
}

Vector3f &phyComputeInertia(Vector3f &vOut, FLOAT fMass, FLOAT fSizeX, FLOAT fSizeY, FLOAT fSizeZ) {
  const FLOAT fX2 = fSizeX * fSizeX;
  const FLOAT fY2 = fSizeY * fSizeY;
  const FLOAT fZ2 = fSizeZ * fSizeZ;
  vOut = {fMass * (fY2 + fZ2) * PHY_ONE_TWELFTH, fMass * (fX2 + fZ2) * PHY_ONE_TWELFTH,
          fMass * (fX2 + fY2) * PHY_ONE_TWELFTH};
  return vOut;
}

Vector3f &phyComputeInertia(Vector3f &vOut, FLOAT fMass, FLOAT fRadius, FLOAT fHeight) {
  const FLOAT fAcross = (0.25f * fRadius * fRadius + PHY_ONE_TWELFTH * fHeight * fHeight) * fMass;
  vOut = {fAcross, 0.5f * fMass * fRadius * fRadius, fAcross};
  return vOut;
}

BOOL phyComputePrimitiveInertia(Vector3f &vOut, const CPrimitiveDesc &pd, FLOAT fMass) {
  switch (pd.pd_prtType) {
  case PRT_SPHERE:
    // Size X is a diameter: mass 10 and size X 2 give radius 1, hence 0.4 * 10 * 1 * 1 = 4 on each
    // axis.
    phyComputeInertia(vOut, fMass, pd.pd_fSizeX * 0.5f);
    return TRUE;
  case PRT_BOX:
    phyComputeInertia(vOut, fMass, pd.pd_fSizeX, pd.pd_fSizeY, pd.pd_fSizeZ);
    return TRUE;
  case PRT_CAPSULE:
  case PRT_CYLINDER:
    phyComputeInertia(vOut, fMass, pd.pd_fSizeX * 0.5f, pd.pd_fSizeY);
    return TRUE;
  default:
    return FALSE;
  }
}
