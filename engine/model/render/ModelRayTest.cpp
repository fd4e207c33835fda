/*
 * Finds whether a ray hits a posed model by moving the ray into each model's space instead of
 * moving triangles into the world. mdlCastRay takes the running query from rendering's call-outs,
 * rejects early by bounding box, then claims and fills the shared render state and walks its
 * entries, meshes, surfaces and triangles. An accepted hit lowers the query's best distance, so a
 * later triangle succeeds only when it is nearer still. Details of a triangle hit go into a
 * module-wide record that outlives the cast.
 */
#include "engine/model/render/ModelRayTest.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Geometry.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelEntryList.h"
#include "engine/model/render/ModelPosing.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/SurfaceDrawing.h"
#include "engine/model/render/SurfaceVertices.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderMath.h"

#include <cmath>

namespace {

// Kept from one cast to the next, so a cast that misses leaves the earlier hit standing. It points
// at mesh data and the instance, not at render state entries, so emptying the state does not
// invalidate it.
CModelRayHit g_mrhHit;
// The model entries from one entry up to the root; kept for its storage.
CStaticStackArray<RenderModelEntry *> g_armeChain;

// The channels the ray test reads: indices, positions, bone weights and bone indices.
constexpr ULONG RAY_CHANNELS = MLC_INDICES | MLC_POSITIONS | MLC_BONEWEIGHTS | MLC_BONEINDICES;

// A stretch that flattens an axis leaves nothing a ray could hit in a finite place.
BOOL IsUsableStretch(const Vector3f &v) {
  // Negative stretches pass, since a mirrored model can still be divided through. NaN would pass
  // the comparisons with zero, so the finite checks are what stop it.
  return v.x != 0.0f && v.y != 0.0f && v.z != 0.0f && std::isfinite(v.x) && std::isfinite(v.y) &&
         std::isfinite(v.z);
}

// The ray in the space that the rigid placement maps from, then divided by the stretch.
Ray3f IntoSpace(const Ray3f &ray, const Matrix34f &m, const Vector3f &vStretch) {
  // Multiplying by the transposed 3x3 part undoes the rotation only while m holds no scale; that
  // is why the stretch comes as a separate argument.
  const Vector3f vRel = ray.pos - m.GetTranslation();
  const Vector3f vPos{m.m00 * vRel.x + m.m10 * vRel.y + m.m20 * vRel.z,
                      m.m01 * vRel.x + m.m11 * vRel.y + m.m21 * vRel.z,
                      m.m02 * vRel.x + m.m12 * vRel.y + m.m22 * vRel.z};
  const Vector3f &d = ray.dir;
  const Vector3f vDir{m.m00 * d.x + m.m10 * d.y + m.m20 * d.z, m.m01 * d.x + m.m11 * d.y + m.m21 * d.z,
                      m.m02 * d.x + m.m12 * d.y + m.m22 * d.z};
  // The direction is not normalized again, so a distance along the ray means the same in every
  // space. With stretch 2, position 6 and direction 1 become 3 and 0.5; a plane at local 5 is
  // reached at distance 4, just as its outer place 10 is from 6.
  return Ray3f{Vector3f{vPos.x / vStretch.x, vPos.y / vStretch.y, vPos.z / vStretch.z},
               Vector3f{vDir.x / vStretch.x, vDir.y / vStretch.y, vDir.z / vStretch.z}};
}

// A hit counts beyond the query's minimum and nearer than its best so far.
BOOL AcceptHit(CRenderRayQuery &rrq, FLOAT fDistance) {
  // Both bounds are strict, so of two hits at the same distance the first one found stays. Written
  // as a negated condition, the test also turns away a NaN distance.
  if (!(fDistance > rrq.rrq_fMinDistance && fDistance < rrq.rrq_fBestDistance)) return FALSE;
  rrq.rrq_fBestDistance = fDistance;
  return TRUE;
}

// Tests the triangles of the surface currently locked and processed in the render state.
// iHitTriangle is written only on a hit and ends as the nearest accepted triangle, because each
// acceptance tightens the limit for the next.
BOOL TestRaySurface(CRenderRayQuery &rrq, const Ray3f &ray, INDEX &iHitTriangle) {
  const ModelRenderState &mrs = mdlGetRenderState();
  const Vector3f *pvPositions = mdlGetOutputPositions();
  if (pvPositions == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const ULONG *pulIndices = mdlGetLockedIndices32();
  const UWORD *puwIndices = mdlGetLockedIndices16();
  if (pulIndices == nullptr && puwIndices == nullptr) return FALSE;
  const INDEX ctTriangles = mrs.mrs_prmsSurface != nullptr ? mrs.mrs_prmsSurface->rms_ctTriangles : 0;
  const INDEX ctVertices = mrs.mrs_ctVertices;
  BOOL bHit = FALSE;
  for (INDEX iTriangle = 0; iTriangle < ctTriangles; iTriangle++) {
    INDEX ai[3];
    for (INDEX iCorner = 0; iCorner < 3; iCorner++) {
      const INDEX i = iTriangle * 3 + iCorner;
      // Three consecutive indices make a triangle, so triangle 2 reads indices 6, 7 and 8. The
      // 32-bit list is preferred when it is present.
      ai[iCorner] = pulIndices != nullptr ? INDEX(pulIndices[i]) : INDEX(puwIndices[i]);
    }
    // Validated meshes never fail this; it keeps a stale surface from reading past its vertices.
    if (ai[0] >= ctVertices || ai[1] >= ctVertices || ai[2] >= ctVertices) continue;
    const FLOAT fDistance = mthIntersectRayTriangle(ray, pvPositions[ai[0]], pvPositions[ai[1]], pvPositions[ai[2]]);
    if (AcceptHit(rrq, fDistance)) {
      iHitTriangle = iTriangle;
      bHit = TRUE;
    }
  }
  return bHit;
}

// The ray in the entry's own space, moved down the chain of models it hangs on; FALSE when a model on the
// way cannot be entered.
BOOL RayForEntry(INDEX iEntry, const Ray3f &rayTop, Ray3f &ray) {
  ModelRenderState &mrs = mdlGetRenderState();
  g_armeChain.ssa_ctUsed = 0;
  // Climbs parent links until the root's -1. The count limit ends the loop even if the links ever
  // formed a circle.
  for (INDEX i = iEntry; i >= 0 && g_armeChain.Count() <= mrs.mrs_armeModels.Count();
       i = mrs.mrs_armeModels[i].rme_iParentEntry) {
    g_armeChain.Push(&mrs.mrs_armeModels[i]);
  }
  ray = rayTop;
  // The chain was collected from the entry upwards, so it is walked backwards: each step needs the
  // ray already in the parent's space.
  for (INDEX i = g_armeChain.Count() - 1; i >= 0; i--) {
    const RenderModelEntry &rme = *g_armeChain[i];
    // The root and the top model have no child configuration. They need no step here, because
    // mdlCastRay has already brought the ray into the top model's space.
    if (rme.rme_pmccChild == nullptr) continue;
    if (!IsUsableStretch(rme.rme_pmiModel->mi_vStretch)) return FALSE;
    Matrix34f mBone;
    // A child without a parent bone hangs on bone 0, the root bone.
    mdlGetBoneAbsMatrix(rme.rme_iParentBone < 0 ? 0 : rme.rme_iParentBone, mBone);
    const Matrix34f mOffset = renPlacementMatrix(rme.rme_pmccChild->mcc_qvTargetOffset);
    ray = IntoSpace(ray, mBone * mOffset, rme.rme_pmiModel->mi_vStretch);
  }
  return TRUE;
}

// Tests one model's render meshes, then its edit meshes, with the ray in that model's own space.
// Returns FALSE without testing anything when the ray cannot be brought there.
BOOL TestRayModelEntry(CRenderRayQuery &rrq, INDEX iEntry, const Ray3f &rayTop) {
  ModelRenderState &mrs = mdlGetRenderState();
  Ray3f ray;
  if (!RayForEntry(iEntry, rayTop, ray)) return FALSE;
  BOOL bResult = FALSE;
  // Copied rather than referenced, so the loop bounds hold even if the list's storage moves.
  const RenderModelEntry rme = mrs.mrs_armeModels[iEntry];
  for (INDEX iMesh = rme.rme_iFirstMesh; iMesh < rme.rme_iFirstMesh + rme.rme_ctMeshes; iMesh++) {
    const RenderMeshEntry rmhe = mrs.mrs_armheMeshes[iMesh];
    mdlCollectMeshBuffers(iMesh);
    for (INDEX iSurface = rmhe.rmhe_iFirstSurface; iSurface < rmhe.rmhe_iFirstSurface + rmhe.rmhe_ctSurfaces;
         iSurface++) {
      mdlLockSurfaceStreams(iSurface, RAY_CHANNELS);
      // The test reads the processed positions through the render state, so it has to stand
      // between this call and the release of the surface.
      mdlProcessSurfaceVertices();
      INDEX iTriangle = -1;
      if (TestRaySurface(rrq, ray, iTriangle)) {
        g_mrhHit.mrh_iTriangle = iTriangle;
        g_mrhHit.mrh_prmsSurface = mrs.mrs_arseSurfaces[iSurface].rse_prmsSurface;
        g_mrhHit.mrh_prmlLOD = rmhe.rmhe_prmlLOD;
        g_mrhHit.mrh_prmMesh = rmhe.rmhe_prmMesh;
        g_mrhHit.mrh_pmiModel = rme.rme_pmiModel;
        bResult = TRUE;
      }
      mdlUnlockSurfaceStreams(RAY_CHANNELS);
      mdlReleaseSurface();
    }
    mdlClearMeshBuffers();
  }
  for (INDEX iEdit = rme.rme_iFirstEditMesh; iEdit < rme.rme_iFirstEditMesh + rme.rme_ctEditMeshes; iEdit++) {
    if (mshEditMeshRequest(mrs.mrs_aremeEditMeshes[iEdit].reme_pmshMesh, &ray) != 0) {
      // An edit mesh has no render surface or triangle to name, so the record is emptied rather
      // than left describing an earlier triangle.
      mdlClearRayHit();
      bResult = TRUE;
    }
  }
  return bResult;
}

BOOL TestRayModelEntries(CRenderRayQuery &rrq, const Ray3f &ray) {
  ModelRenderState &mrs = mdlGetRenderState();
  BOOL bResult = FALSE;
  // Entry 0 only stands for the placement, so the loop starts at 1. The |= does not stop at the
  // first hit: a later model may be nearer.
  for (INDEX i = 1; i < mrs.mrs_armeModels.Count(); i++) bResult |= TestRayModelEntry(rrq, i, ray);
  // A model that could draw nothing is drawn as a placeholder box in the top model's space; rays hit it there.
  if (mrs.mrs_ctMissingMeshes > 0 && mrs.mrs_armheMeshes.Count() == 0 && mrs.mrs_aremeEditMeshes.Count() == 0) {
    const Box1f box = mthIntersectRayBox(ray, Box3f{-1, -1, -1, 1, 1, 1});
    if (!mthIsEmptyInterval(box) && AcceptHit(rrq, box.x0)) bResult = TRUE;
  }
  return bResult;
}

} // namespace

const CModelRayHit &mdlGetRayHit() {
  return g_mrhHit;
}

void mdlClearRayHit() {
  g_mrhHit = CModelRayHit();
}

// The checks that can fail come before the render state is claimed, so a refused cast has nothing
// to undo. The query's best distance is both input and output.
BOOL mdlCastRay(CModelInstance *pmi, const Matrix34f &mPlacement, BOOL bSkipBoxTest) {
  CRenderRayQuery *prrq = renGetCallOuts().rco_pfRayQueryState != nullptr ? renGetCallOuts().rco_pfRayQueryState()
                                                                          : nullptr;
  if (prrq == nullptr) return FALSE;
  CModelConfiguration *pmc = pmi != nullptr ? pmi->mi_pmcConfiguration.Get() : nullptr;
  if (pmc == nullptr || !IsUsableStretch(pmi->mi_vStretch)) return FALSE;
  const Ray3f ray = IntoSpace(Ray3f{prrq->rrq_vOrigin, prrq->rrq_vDirection}, mPlacement, pmi->mi_vStretch);
  if (!bSkipBoxTest) {
    const Box1f box = mthIntersectRayBox(ray, pmc->mc_boxBoundingBox);
    // An interval with its start past its end means the ray misses the box. With a best distance
    // of 10, a box entered at 12 cannot hold anything nearer, so the costly posing is skipped.
    if (box.x0 > box.x1 || box.x0 > prrq->rrq_fBestDistance) return FALSE;
  }
  if (!mdlBeginRenderStateUse("mdlCastRay")) return FALSE;
  ModelRenderSettings mrssSaved;
  mdlSaveRenderSettings(mrssSaved);
  ModelRenderSettings &mrss = mdlGetRenderSettings();
  // The triangles are tested on the processor, so skinning must not be left to the vertex program.
  // One weight per vertex instead of the default four keeps that work small.
  mrss.mrss_ctMaxWeights = 1;
  mrss.mrss_bHardwareSkinning = FALSE;
  mrss.mrss_ulLockMask = MLC_ALL;
  // Posing comes first, since the bone palette is built from the posed bones.
  PrecacheModelData(pmi, mPlacement, 0.0f);
  mdlFillBonePalette();
  const BOOL bResult = TestRayModelEntries(*prrq, ray);
  // The state is emptied and the caller's settings are back before the claim is dropped, so the
  // next call starts from a neutral state.
  mdlEmptyRenderState();
  mdlRestoreRenderSettings(mrssSaved);
  mdlEndRenderStateUse();
  return bResult;
}
