#pragma once
// Debug views of a placed mesh's collision data, for the physics' model hulls: the collision triangles as
// translucent, colour-coded triangles lifted a little off the model, and the split tree as node boxes and
// split planes. The model instance's views find the first mesh of its configuration and pass it here with
// their stretch and placement. The console settings of CollisionMesh.h choose planes and a single node.
// Main thread only (graphics front end and shared work buffers).

#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

class CMesh;

// Colours of the triangle view: a surface without material attributes, and a surface byte past the surfaces.
inline constexpr COLOR CLD_NO_MATERIAL_COLOR = 0x8000FFFFUL;
inline constexpr COLOR CLD_BAD_SURFACE_COLOR = 0x808C2717UL;

// The triangles of every tree entry (of one node in single-node mode), in the colour given where the surface
// has material attributes. Nothing without per-triangle edge flags or vertices.
void cldRenderMeshCollision(CMesh *pmsh, const Vector3f &vStretch, const Matrix34f &mPlacement, COLOR col);
// The node boxes (single-node mode) and split planes of the tree.
void cldRenderMeshCollisionNodes(CMesh *pmsh, const Vector3f &vStretch, const Matrix34f &mPlacement);
// One quad in the current model space, filled (the fill colour takes the alpha byte unless it is -1, both
// sides) and outlined.
void renDrawSplitPlaneQuad(const Vector3f &p0, const Vector3f &p1, const Vector3f &p2, const Vector3f &p3,
                           COLOR colFill, BOOL bFill, BOOL bOutline, INDEX iFillAlpha, COLOR colOutline);
// The alpha byte that node i's fill takes: 0x40 + 4 i, wrapped at 256.
INDEX cldGetNodeFillAlpha(INDEX iNode);
// How far the triangle view lifts the triangles along y in mesh space for a stretch on y: 0.01 scaled
// down by a stretch of at least 1 and by one below 1.
FLOAT cldGetCollisionLift(FLOAT fStretchY);
