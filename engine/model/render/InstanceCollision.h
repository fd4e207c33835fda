#pragma once
// The collision data of a placed model instance: its triangles inside a world box and its two debug views.
// Only the first mesh of the instance's configuration takes part (the one that carries the model's collision);
// the instance's stretch scales the placement's columns. An instance without a configuration, meshes or a
// first mesh gives nothing, silently. Main thread only, as the mesh-level forms.
//
//   TransformCollisionVertices(pmi, mPlacement, boxWorld, &OnTriangle, pMine);
//   mdlRenderCollisionMesh(pmi, mPlacement, col);
//   mdlRenderCollisionMeshNodes(pmi, mPlacement);

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "engine/model/render/CollisionTriangles.h"

class CMesh;
class CModelInstance;

// The mesh whose collision the instance offers (the first of its configuration), and the name its warnings
// give (the configuration's file); null when there is none.
CMesh *mdlGetCollisionMeshOwner(CModelInstance *pmi, CString *pstrModel = nullptr);

void TransformCollisionVertices(CModelInstance *pmi, const Matrix34f &mPlacement, const Box3f &boxWorld,
                                CollisionTriangleCallback_t pfCallback, void *pUserData);
void mdlRenderCollisionMesh(CModelInstance *pmi, const Matrix34f &mPlacement, COLOR col);
void mdlRenderCollisionMeshNodes(CModelInstance *pmi, const Matrix34f &mPlacement);
// The same view under the name the hulls' debug drawing uses.
void mdlRenderCollisionMeshTree(CModelInstance *pmi, const Matrix34f &mPlacement);
