#pragma once
// Solid, shaded debug shapes for editors, primitive renderables and the physics and culling debug views: a
// box, an ellipsoid (a sphere has equal radii), a cylinder, a cone and a capsule, each tessellated on the fly
// into fixed-size arrays and sent with one draw call through the graphics function table. A fixed shading by
// longitude keeps the shapes readable without lights.
//
// Shapes are drawn in the current model space, centred on its origin; the cylinder, cone and capsule stand
// along Y. The caller sets the model matrix and blending first:
//
//   gfxSetModelMatrix(mPlacement);
//   gfuSetBlendType(GFU_BT_OPAQUE);
//   renDrawPrimitive(pd, 0xFF00FF00, FALSE);
//
// Every shape leaves face culling at GFX_BACK, whatever it was before. Main thread only.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/PrimitiveDesc.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

// The colour in which a primitive of an unknown type is drawn, as a unit ellipsoid.
inline constexpr COLOR REN_UNKNOWN_PRIMITIVE_COLOR = 0xFFC87878UL;

// Fills the sine and cosine table of the sixteen longitudes (multiples of pi/8) once; the drawers call it.
void renInitSinCosTable();

// Six quads from -size/2 to +size/2 on each axis; faces across X are darker than those across Z and lighter
// than those across Y.
void renDrawBox(FLOAT fSizeX, FLOAT fSizeY, FLOAT fSizeZ, COLOR col, BOOL bDoubleSided);
// 256 triangles: four latitude bands per hemisphere by sixteen longitudes.
void renDrawEllipsoid(FLOAT fRadiusX, FLOAT fRadiusY, FLOAT fRadiusZ, COLOR col, BOOL bDoubleSided);
// 64 triangles: the shaded side and two flat caps.
void renDrawCylinder(FLOAT fRadius, FLOAT fHeight, COLOR col, BOOL bDoubleSided);
// 32 triangles: the shaded side up to the apex and the flat base.
void renDrawCone(FLOAT fRadius, FLOAT fHeight, COLOR col, BOOL bDoubleSided);
// 288 triangles; the height is the whole length, caps included. A height below the diameter makes the caps
// overlap, drawn as computed.
void renDrawCapsule(FLOAT fRadius, FLOAT fHeight, COLOR col, BOOL bDoubleSided);
// The shape of a description, every size a full extent; an unknown type draws a unit ellipsoid in
// REN_UNKNOWN_PRIMITIVE_COLOR whatever the colour given.
void renDrawPrimitive(const CPrimitiveDesc &pd, COLOR col, BOOL bDoubleSided);

// An axis-aligned box filled in one colour and/or drawn as its twelve edges in another; a colour word of 0
// skips that part (a colour of alpha 0 still draws). Blending, depth and culling are the caller's.
void renDrawAlignedBox(const Box3f &box, COLOR colFill, COLOR colWire);
// A box filled in a placement from the unit cube that the graphics start-up makes; the model matrix becomes
// the placement scaled to the box and stays set. A colour of 0 keeps the simple shader's current colour.
void renDrawPlacedBox(const Matrix34f &mPlacement, const Box3f &box, COLOR col);

// Names other modules use for the same drawers.
inline void renDrawBoxEdges(const Box3f &box, COLOR colWire) {
  renDrawAlignedBox(box, 0, colWire);
}
// The six faces for an occlusion query, in the simple shader's current colour.
inline void renDrawBoxFaces(const Matrix34f &mPlacement, const Vector3f &vMin, const Vector3f &vMax) {
  renDrawPlacedBox(mPlacement, Box3f::FromCorners(vMin, vMax), 0);
}
