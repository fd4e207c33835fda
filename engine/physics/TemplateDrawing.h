#pragma once
// What the editor's drawing and picking of body and joint templates share: a primitive shape at a placement.

#include "core/base/PrimitiveDesc.h"
#include "core/base/Quaternion.h"

// Makes the placement the model matrix, switches translucent blending on and draws the shape in the colour.
void phyRenderTemplatePrimitive(const QuatVect &qvPlacement, const CPrimitiveDesc &pd, COLOR col);
// Tests a world-space picking ray, taken into the placement's frame, against the shape; an accepted hit
// shortens the ray query (RayQuery.h).
BOOL phyHitTestTemplatePrimitive(const QuatVect &qvPlacement, const Ray3f &ray, const CPrimitiveDesc &pd);
// A primitive of a type and sizes.
CPrimitiveDesc phyPrimitive(PrimitiveType prt, FLOAT fSizeX, FLOAT fSizeY, FLOAT fSizeZ);
