#pragma once
// Two queries that reuse the model render state without drawing: whether the collision system's current ray
// query hits a model instance nearer than anything found so far (against its posed, morphed and skinned
// triangles), and where a named bone of an instance is in the instance's own space.
//
//   if (mdlCastRay(pmi, mPlacement, FALSE)) { const CModelRayHit &mrh = mdlGetRayHit(); ... }
//   Matrix34f m; if (mdlGetBonePlacement(pmi, IDENT("Head"), m)) { ... }
//
// The ray query is reached through rendering's call-out table; without a running query nothing is hit. Both
// queries refuse to run while another model call uses the render state.

#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"

class CModelInstance;
class CRenderMesh;
struct CRenderMeshLOD;
struct CRenderMeshSurface;

// The nearest hit of the current query; the triangle is -1 and the pointers null when there is none (or the
// hit was on an edit mesh).
struct CModelRayHit {
  INDEX mrh_iTriangle = -1;
  CRenderMeshSurface *mrh_prmsSurface = nullptr;
  CRenderMeshLOD *mrh_prmlLOD = nullptr;
  CRenderMesh *mrh_prmMesh = nullptr;
  CModelInstance *mrh_pmiModel = nullptr;
};

// TRUE when a triangle of the model lies on the query's ray nearer than the best hit so far, which it then
// becomes. mPlacement is a rotation and a translation; bSkipBoxTest skips the configuration's box.
BOOL mdlCastRay(CModelInstance *pmi, const Matrix34f &mPlacement, BOOL bSkipBoxTest);
// The same test under the name the world's renderables use.
inline BOOL mdlTestRay(CModelInstance *pmi, const Matrix34f &mPlacement, BOOL bSkipBoxTest) {
  return mdlCastRay(pmi, mPlacement, bSkipBoxTest);
}
const CModelRayHit &mdlGetRayHit();
// Forgets the hit; the collision system calls it when it starts a new query.
void mdlClearRayHit();

// The placement of the bone in the instance's space, stretch included; FALSE and the identity when the model
// has no bone of that name.
BOOL mdlGetBonePlacement(CModelInstance *pmi, IDENT idBone, Matrix34f &mPlacement);
