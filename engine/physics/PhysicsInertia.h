#pragma once
// The principal moments of inertia of solid primitive shapes about their own X, Y and Z axes through the
// centre. A cylinder's axis is Y, like the axis of the primitive shapes.

#include "core/base/PrimitiveDesc.h"
#include "core/base/Vector.h"

// A solid sphere of a mass and a radius.
Vector3f &phyComputeInertia(Vector3f &vOut, FLOAT fMass, FLOAT fRadius);
// A solid box of a mass and full edge lengths along X, Y and Z.
Vector3f &phyComputeInertia(Vector3f &vOut, FLOAT fMass, FLOAT fSizeX, FLOAT fSizeY, FLOAT fSizeZ);
// A solid cylinder of a mass, a radius and a height along Y (the forms differ by their count of sizes).
Vector3f &phyComputeInertia(Vector3f &vOut, FLOAT fMass, FLOAT fRadius, FLOAT fHeight);

// The inertia of a primitive description by the mapping every caller shares: a sphere by half its size X, a
// box by its three sizes, a capsule or a cylinder as the cylinder of radius size X / 2 and height size Y (a
// capsule's rounded ends are left out). Cones and ellipsoids have no form: FALSE, and vOut is left as it was.
BOOL phyComputePrimitiveInertia(Vector3f &vOut, const CPrimitiveDesc &pd, FLOAT fMass);
