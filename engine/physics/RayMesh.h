#pragma once
// The current ray query against a collision mesh placed in the world: the ray is taken into the mesh's space
// (a stretch per axis, possibly mirrored), clipped to the mesh box and walked front to back through the split
// tree, narrowing its range at each split; the triangles of the visited nodes are tested thin (one-sided) or
// thick (a sphere swept along the ray). Every accepted triangle shortens the query's hit distance.
//
// A mesh whose tree or indices point out of range is a miss with one log line; the shared mesh is never
// changed by a test.

#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

struct CCollisionMesh;
class CModelInstance;
class CRenderMesh;

// TRUE when a triangle of the mesh was accepted (the query's hit distance and hit normal then describe it).
// prm supplies the vertex buffer of a mesh that uses the rendering geometry; it may be null otherwise.
BOOL cldRayMeshTest(CCollisionMesh *pcm, CRenderMesh *prm, const Vector3f &vStretch, const Matrix34f &mPlacement);
// The same for a placed model instance: the collision mesh of its configuration's first mesh under the
// instance's stretch. FALSE without a configuration, a first mesh or a collision mesh.
BOOL cldRayMeshTest(CModelInstance *pmi, const Matrix34f &mPlacement);
