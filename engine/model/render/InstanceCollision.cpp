/*
 * Answers collision queries and draws collision debug views for a model instance by passing one
 * mesh, the instance's stretch and the caller's placement to the mesh-level cld functions. The
 * triangle query and the debug views all find that mesh through mdlGetCollisionMeshOwner and do
 * nothing when it returns null.
 */
#include "engine/model/render/InstanceCollision.h"

#include "engine/model/render/CollisionDebugViews.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"

CMesh *mdlGetCollisionMeshOwner(CModelInstance *pmi, CString *pstrModel) {
  if (pmi == nullptr) return nullptr;
  CModelConfiguration *pmc = pmi->mi_pmcConfiguration.Get();
  // The count is tested before element 0 is read below. On these early returns *pstrModel keeps
  // whatever the caller had in it.
  if (pmc == nullptr || pmc->mc_amshMeshes.Count() == 0) return nullptr;
  // Physics asks every step: a configuration outside any file would send each call through the stock's
  // exhaustive owner search, so such a one is named by itself.
  if (pstrModel != nullptr) *pstrModel = pmc->IsInFile() || pmc->IsExposed() ? pmc->GetOwnerFileName() : pmc->GetName();
  // The first holder may be empty, so null can come back even after the name was written.
  return pmc->mc_amshMeshes[0].mshi_spMesh.Get();
}

void TransformCollisionVertices(CModelInstance *pmi, const Matrix34f &mPlacement, const Box3f &boxWorld,
                                CollisionTriangleCallback_t pfCallback, void *pUserData) {
  CString strModel;
  CMesh *pmsh = mdlGetCollisionMeshOwner(pmi, &strModel);
  if (pmsh == nullptr) return;
  cldTransformMeshCollisionVertices(pmsh, strModel, pmi->mi_vStretch, mPlacement, boxWorld, pfCallback, pUserData);
}

void mdlRenderCollisionMesh(CModelInstance *pmi, const Matrix34f &mPlacement, COLOR col) {
  // No name is requested here, which skips the file name lookup.
  CMesh *pmsh = mdlGetCollisionMeshOwner(pmi);
  if (pmsh == nullptr) return;
  cldRenderMeshCollision(pmsh, pmi->mi_vStretch, mPlacement, col);
}

void mdlRenderCollisionMeshNodes(CModelInstance *pmi, const Matrix34f &mPlacement) {
  CMesh *pmsh = mdlGetCollisionMeshOwner(pmi);
  if (pmsh == nullptr) return;
  cldRenderMeshCollisionNodes(pmsh, pmi->mi_vStretch, mPlacement);
}

void mdlRenderCollisionMeshTree(CModelInstance *pmi, const Matrix34f &mPlacement) {
  mdlRenderCollisionMeshNodes(pmi, mPlacement);
}
