#pragma once
// The collision triangles of a placed mesh inside a world box, handed one by one to a callback: what the
// physics' model hulls ask of a model instance. The model instance's call finds the first mesh of its
// configuration and passes it here with its stretch and placement:
//
//   cldTransformMeshCollisionVertices(pmsh, strModelFile, mi_vStretch, mPlacement, boxWorld, &OnTriangle, pMine);
//
// Nothing is animated (no LOD, skeleton or bones): the positions are the collision mesh's own. Problems are
// warnings through the repeat-suppressing log; nothing throws. Main thread only and not re-entrant: the query
// marks the mesh's data and the triangle list is shared.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

class CMaterialAttributes;
class CMesh;

// Corners in world space (valid during the call only), their vertex indices in the same order, the
// surface's double-sidedness and material (may be null), the triangle's eEdgeVertexFlags byte (0xFF when
// the mesh has none), the caller's data.
using CollisionTriangleCallback_t = void (*)(const Vector3f *pv0, const Vector3f *pv1, const Vector3f *pv2,
                                             INDEX iVertex0, INDEX iVertex1, INDEX iVertex2, BOOL bDoubleSided,
                                             CMaterialAttributes *pma, UBYTE ubEdgeFlags, void *pUserData);

// strModel names the model in the warnings (its configuration's file). The placement maps mesh space to the
// world (world = R · p + t) before the stretch, which scales its columns; a stretch with an odd number of
// negative components mirrors the triangles, which then come with corners 0, 2, 1 so that they keep facing
// outwards.
void cldTransformMeshCollisionVertices(CMesh *pmsh, const CString &strModel, const Vector3f &vStretch,
                                       const Matrix34f &mPlacement, const Box3f &boxWorld,
                                       CollisionTriangleCallback_t pfCallback, void *pUserData);

// The placement with its columns scaled by the stretch, and whether that mirrors (the sign bits decide, so
// -0 counts as negative).
Matrix34f cldStretchedPlacement(const Matrix34f &mPlacement, const Vector3f &vStretch);
BOOL cldIsMirrored(const Vector3f &vStretch);
