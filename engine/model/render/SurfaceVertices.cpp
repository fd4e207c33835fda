/*
 * Gives the processor read access to a surface's streams and works out its morphed and skinned
 * positions, normals and tangents. Locking makes the surface current and fills the input pointers
 * in the shared render state; processing starts the output pointers at those inputs, and morphing
 * and then skinning redirect them to scratch arrays, so the mesh's own data is never written.
 * Outputs that moved are copied into temporary buffers for drawing. The calls must run as lock,
 * process, unlock, draw, release, and the unlock needs the same channels as the lock.
 */
#include "engine/model/render/SurfaceVertices.h"

#include "core/base/ProfileScope.h"
#include "engine/gfx/GfxTables.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/RenderMesh.h"
#include "engine/render/ObjectLighting.h"

#include <algorithm>
#include <cmath>

namespace {

// 1/255, which turns a weight byte into a fraction: 255 gives 1 and 51 gives 0.2.
constexpr FLOAT BYTE_TO_WEIGHT = 0.003921569f;
// Morphs weaker than a thousandth are skipped as having no visible effect.
constexpr FLOAT MIN_MORPH_FACTOR = 0.001f;

ULONG BufferHandle(CVertexBuffer *pvb) { return pvb != nullptr ? pvb->vb_ulBuffer : 0; }

const void *LockElement(CVertexBuffer *pvb, const CRenderMeshElementPath *prmep, INDEX ctElements) {
  const ULONG ulHandle = BufferHandle(pvb);
  const INDEX ctBytes = mshGetElementSize(prmep->GetFormat()) * ctElements;
  // No buffer, an element size of 0 or a count of 0 all end in null, which the callers read as
  // "stream not available".
  if (ulHandle == 0 || ctBytes <= 0) return nullptr;
  return gfxLockVertexBuffer(ulHandle, GFX_READONLY, ctBytes, SLONG(prmep->rmep_ulOffset));
}

// Locked only when the path names a stream stored in a buffer.
template <class T> const T *LockVertices(const CRenderMeshElementPath &rmep, CRenderMesh *prm, INDEX ct) {
  if (!rmep.IsUsed() || !rmep.HasBuffer()) return nullptr;
  return static_cast<const T *>(mdlLockVertexElement(&rmep, prm, ct));
}

void UnlockVertices(const CRenderMeshElementPath &rmep, CRenderMesh *prm, const void *pLocked) {
  // Null means that the lock never happened, so there is nothing to give back.
  if (pLocked == nullptr) return;
  gfxUnlockVertexBuffer(BufferHandle(mshGetVertexBuffer(prm, rmep.rmep_ubIndex)));
}

// The mesh is found through the current surface entry, so mrs_prseSurface must be set before this
// is called; a mesh index outside the list gives null.
CRenderMesh *CurrentRenderMesh(const ModelRenderState &mrs) {
  if (mrs.mrs_prseSurface == nullptr) return nullptr;
  const INDEX iMesh = mrs.mrs_prseSurface->rse_iMeshEntry;
  if (iMesh < 0 || iMesh >= mrs.mrs_armheMeshes.Count()) return nullptr;
  return mrs.mrs_armheMeshes[iMesh].rmhe_prmMesh;
}

// The pointer holds until the list is resized again. Morphing and skinning have separate lists, so
// skinning can read the morphed values while it writes its own.
template <class T> T *SizeScratch(CStaticStackArray<T> &a, INDEX ct) {
  mdlSetListCount(a, ct);
  return a.begin();
}

// One Newton step on the bit-pattern estimate, as object lighting does, instead of a square root.
Vector3f Renormalise(const Vector3f &v) { return v * renFastInverseSqrt(mthDot(v, v)); }

Vector3f Xyz(const Vector4f &v) { return {v.x, v.y, v.z}; }

// The temporary buffer of one processed stream, when the processing moved it away from the mesh's data.
INDEX MakeTempBuffer(const void *pOutput, const void *pLocked, INDEX ctVertices, INDEX ctElementBytes) {
  // -1 tells the drawing to use the mesh's stream, both when nothing was locked and when no step
  // changed it. It is kept apart from 0, which says that no buffer could be made and the scratch
  // memory is to be used.
  if (pOutput == nullptr || pOutput == pLocked) return -1;
  return INDEX(gfxCreateVertexBuffer(SLONG(ctVertices * ctElementBytes), GFX_SYSTEM, pOutput));
}

} // namespace

INDEX mdlGetElementSize(INDEX iFormat) { return mshGetElementSize(iFormat); }

GfxUsageType mdlGetElementUsage(INDEX iFormat) {
  if (iFormat < 0 || iFormat >= RMEF_COUNT) return GfxUsageType(0);
  // The element formats run in the same order as the usage types from GFX_UBYTE4N on, so format 2
  // becomes GFX_UBYTE4N + 2. A format added to one enumeration needs the same place in the other.
  return GfxUsageType(GFX_UBYTE4N + iFormat);
}

const void *mdlLockVertexElement(const CRenderMeshElementPath *prmep, CRenderMesh *prm, INDEX ctElements) {
  if (prmep == nullptr || prm == nullptr) return nullptr;
  return LockElement(mshGetVertexBuffer(prm, prmep->rmep_ubIndex), prmep, ctElements);
}

// Differs from the vertex lock only in the list that rmep_ubIndex counts into, so a path must go
// to the function that matches its kind.
const void *mdlLockIndexElement(const CRenderMeshElementPath *prmep, CRenderMesh *prm, INDEX ctElements) {
  if (prmep == nullptr || prm == nullptr) return nullptr;
  return LockElement(mshGetIndexBuffer(prm, prmep->rmep_ubIndex), prmep, ctElements);
}

void mdlLockSurfaceStreams(INDEX iSurfaceEntry, ULONG ulChannels) {
  ModelRenderState &mrs = mdlGetRenderState();
  // A bad index is reported and leaves the current surface as it was.
  if (iSurfaceEntry < 0 || iSurfaceEntry >= mrs.mrs_arseSurfaces.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  RenderSurfaceEntry &rse = mrs.mrs_arseSurfaces[iSurfaceEntry];
  mrs.mrs_iSurface = iSurfaceEntry;
  // Has to be set before CurrentRenderMesh, which looks the mesh up through it.
  mrs.mrs_prseSurface = &rse;
  mrs.mrs_prmsSurface = rse.rse_prmsSurface;
  CRenderMesh *prm = CurrentRenderMesh(mrs);
  const INDEX iModel = mrs.mrs_armheMeshes[rse.rse_iMeshEntry].rmhe_iModelEntry;
  mrs.mrs_prmeModel = &mrs.mrs_armeModels[iModel];
  CRenderMeshSurface *prms = rse.rse_prmsSurface;
  // The surface is current by now even if it has no mesh; its counts then keep the zeros that
  // mdlReleaseSurface left.
  if (prms == nullptr || prm == nullptr) return;
  const INDEX ctVertices = prms->rms_ctVertices;
  const INDEX ctTriangles = prms->rms_ctTriangles;
  mrs.mrs_ctVertices = ctVertices;
  mrs.mrs_ctTriangles = ctTriangles;

  // The settings can rule out channels the caller asked for. mdlUnlockSurfaceStreams applies the
  // mask again, so it must not change between the two calls.
  const ULONG ulLock = ulChannels & mdlGetRenderSettings().mrss_ulLockMask;
  if ((ulLock & MLC_INDICES) && prms->rms_rmepIndices.IsUsed()) {
    const INDEX iFormat = prms->rms_rmepIndices.GetFormat();
    // Only 32-bit and 16-bit indices are locked. At most one of the two pointers below is set, and
    // the unlock tells from that whether there is an index lock to end.
    const void *pIndices = iFormat == RMEF_ULONG || iFormat == RMEF_UWORD
                               ? mdlLockIndexElement(&prms->rms_rmepIndices, prm, ctTriangles * 3)
                               : nullptr;
    if (iFormat == RMEF_ULONG) mrs.mrs_pulIndices32 = static_cast<const ULONG *>(pIndices);
    if (iFormat == RMEF_UWORD) mrs.mrs_puwIndices16 = static_cast<const UWORD *>(pIndices);
  }
  if (ulLock & MLC_POSITIONS) mrs.mrs_pvPositions = LockVertices<Vector3f>(prms->rms_rmepPositions, prm, ctVertices);
  if (ulLock & MLC_NORMALS) mrs.mrs_pvNormals = LockVertices<Vector3f>(prms->rms_rmepNormals, prm, ctVertices);
  if (ulLock & MLC_UVMAPS) {
    // Keeps a negative count out and limits the maps to the MRS_MAX_UVMAPS pointers the state is
    // meant to hold; the unlock loops over this stored count, not the surface's.
    mrs.mrs_ctUVMaps = std::clamp(prms->rms_ctUVMaps, INDEX(0), MRS_MAX_UVMAPS);
    for (INDEX i = 0; i < mrs.mrs_ctUVMaps; i++) {
      mrs.mrs_apvUVMaps[i] = LockVertices<Vector2f>(prms->rms_armepUVMaps[i], prm, ctVertices);
    }
  }
  if (ulLock & MLC_BONEWEIGHTS) {
    mrs.mrs_pubBoneWeights = LockVertices<UBYTE>(prms->rms_rmepBoneWeights, prm, ctVertices);
  }
  if (ulLock & MLC_BONEINDICES) {
    mrs.mrs_pubBoneIndices = LockVertices<UBYTE>(prms->rms_rmepBoneIndices, prm, ctVertices);
  }
  if (ulLock & MLC_TANGENTS) mrs.mrs_pvTangents = LockVertices<Vector4f>(prms->rms_rmepTangents, prm, ctVertices);
}

void mdlUnlockSurfaceStreams(ULONG ulChannels) {
  ModelRenderState &mrs = mdlGetRenderState();
  CRenderMesh *prm = CurrentRenderMesh(mrs);
  CRenderMeshSurface *prms = mrs.mrs_prmsSurface;
  const ULONG ulLock = ulChannels & mdlGetRenderSettings().mrss_ulLockMask;
  if (prm != nullptr && prms != nullptr) {
    if (ulLock & MLC_INDICES) {
      const void *pIndices = mrs.mrs_pulIndices32 != nullptr ? static_cast<const void *>(mrs.mrs_pulIndices32)
                                                             : static_cast<const void *>(mrs.mrs_puwIndices16);
      if (pIndices != nullptr) {
        gfxUnlockVertexBuffer(BufferHandle(mshGetIndexBuffer(prm, prms->rms_rmepIndices.rmep_ubIndex)));
      }
    }
    if (ulLock & MLC_POSITIONS) UnlockVertices(prms->rms_rmepPositions, prm, mrs.mrs_pvPositions);
    if (ulLock & MLC_NORMALS) UnlockVertices(prms->rms_rmepNormals, prm, mrs.mrs_pvNormals);
    if (ulLock & MLC_UVMAPS) {
      for (INDEX i = 0; i < mrs.mrs_ctUVMaps; i++) {
        UnlockVertices(prms->rms_armepUVMaps[i], prm, mrs.mrs_apvUVMaps[i]);
        mrs.mrs_apvUVMaps[i] = nullptr;
      }
      mrs.mrs_ctUVMaps = 0;
    }
    if (ulLock & MLC_BONEWEIGHTS) UnlockVertices(prms->rms_rmepBoneWeights, prm, mrs.mrs_pubBoneWeights);
    if (ulLock & MLC_BONEINDICES) UnlockVertices(prms->rms_rmepBoneIndices, prm, mrs.mrs_pubBoneIndices);
    if (ulLock & MLC_TANGENTS) UnlockVertices(prms->rms_rmepTangents, prm, mrs.mrs_pvTangents);
  }
  // Cleared in every case, even without a mesh. The lock writes only the channels it is asked for,
  // so an old pointer would otherwise pass for the next surface's data.
  mrs.mrs_pulIndices32 = nullptr;
  mrs.mrs_puwIndices16 = nullptr;
  mrs.mrs_pvPositions = nullptr;
  mrs.mrs_pvNormals = nullptr;
  mrs.mrs_pubBoneWeights = nullptr;
  mrs.mrs_pubBoneIndices = nullptr;
  mrs.mrs_pvTangents = nullptr;
}

void mdlProcessSurfaceVertices() {
  ModelRenderState &mrs = mdlGetRenderState();
  // Outputs start out equal to the inputs; a step that has nothing to do leaves them so, and that
  // equality later marks the stream as unprocessed.
  mrs.mrs_pvOutPositions = mrs.mrs_pvPositions;
  mrs.mrs_pvOutNormals = mrs.mrs_pvNormals;
  mrs.mrs_pvOutTangents = mrs.mrs_pvTangents;
  // Morphing goes first because its targets are given for the unposed mesh; the bones then carry
  // the morphed shape along.
  MorphSurface();
  SkinSurface();
  const INDEX ct = mrs.mrs_ctVertices;
  // Must run before the unlock, which clears the locked pointers: an untouched output would then
  // no longer match its input and would be taken for a processed one. The sizes are three floats
  // (12 bytes) for positions and normals and four (16) for tangents.
  mrs.mrs_iTempPositions = MakeTempBuffer(mrs.mrs_pvOutPositions, mrs.mrs_pvPositions, ct, 12);
  mrs.mrs_iTempNormals = MakeTempBuffer(mrs.mrs_pvOutNormals, mrs.mrs_pvNormals, ct, 12);
  mrs.mrs_iTempTangents = MakeTempBuffer(mrs.mrs_pvOutTangents, mrs.mrs_pvTangents, ct, 16);
}

void mdlReleaseSurface() {
  ModelRenderState &mrs = mdlGetRenderState();
  // Back to -1, the value by which mdlDrawSurface knows that a stream was not processed.
  for (INDEX *piTemp : {&mrs.mrs_iTempPositions, &mrs.mrs_iTempNormals, &mrs.mrs_iTempTangents}) {
    if (*piTemp != -1) gfxDeleteVertexBuffer(ULONG(*piTemp));
    *piTemp = -1;
  }
  mrs.mrs_iSurface = -1;
  mrs.mrs_prmsSurface = nullptr;
  mrs.mrs_prseSurface = nullptr;
  mrs.mrs_prmeModel = nullptr;
  mrs.mrs_ctVertices = 0;
  mrs.mrs_ctTriangles = 0;
  mrs.mrs_ctUVMaps = 0;
  // Returns to 0 with every release, so the bone limit has to be set anew for each surface before
  // it is processed.
  mrs.mrs_ctHardwareBones = 0;
  mrs.mrs_pvOutPositions = nullptr;
  mrs.mrs_pvOutNormals = nullptr;
  mrs.mrs_pvOutTangents = nullptr;
  // The scratch arrays may be emptied only after drawing, because a stream without a temporary
  // buffer is drawn from them.
  mdlSetListCount(mrs.mrs_avMorphPositions, 0);
  mdlSetListCount(mrs.mrs_avMorphNormals, 0);
  mdlSetListCount(mrs.mrs_avMorphTangents, 0);
  mdlSetListCount(mrs.mrs_avSkinPositions, 0);
  mdlSetListCount(mrs.mrs_avSkinNormals, 0);
  mdlSetListCount(mrs.mrs_avSkinTangents, 0);
}

// Copies each available stream to scratch, adds the active morphs one after another and brings
// normals and tangents back to unit length. Streams that were not locked stay null and are passed
// over.
void MorphSurface() {
  ModelRenderState &mrs = mdlGetRenderState();
  const RenderSurfaceEntry *prse = mrs.mrs_prseSurface;
  if (prse == nullptr || mrs.mrs_prmeModel == nullptr) return;
  if (!mrs.mrs_prmeModel->rme_bAnimated || !prse->rse_bMorphsActive) return;
  CProfileScope ps("MorphSurface()");
  const INDEX ctVertices = mrs.mrs_ctVertices;
  Vector3f *pvPositions = nullptr;
  Vector3f *pvNormals = nullptr;
  Vector4f *pvTangents = nullptr;
  if (mrs.mrs_pvOutPositions != nullptr) {
    pvPositions = SizeScratch(mrs.mrs_avMorphPositions, ctVertices);
    // The whole stream is copied because a morph map names only the vertices it moves; the others
    // must keep their values.
    std::copy_n(mrs.mrs_pvOutPositions, ctVertices, pvPositions);
    mrs.mrs_pvOutPositions = pvPositions;
  }
  if (mrs.mrs_pvOutNormals != nullptr) {
    pvNormals = SizeScratch(mrs.mrs_avMorphNormals, ctVertices);
    std::copy_n(mrs.mrs_pvOutNormals, ctVertices, pvNormals);
    mrs.mrs_pvOutNormals = pvNormals;
  }
  if (mrs.mrs_pvOutTangents != nullptr) {
    pvTangents = SizeScratch(mrs.mrs_avMorphTangents, ctVertices);
    std::copy_n(mrs.mrs_pvOutTangents, ctVertices, pvTangents);
    mrs.mrs_pvOutTangents = pvTangents;
  }

  for (INDEX iMorph = 0; iMorph < prse->rse_ctMorphs; iMorph++) {
    const RenderMorphEntry &rmoe = mrs.mrs_armoeMorphs[prse->rse_iFirstMorph + iMorph];
    const FLOAT f = rmoe.rmoe_fFactor;
    const CSurfaceMorphMap *psmm = rmoe.rmoe_psmmMorphMap;
    // Written as a negated comparison so that a factor that is not a number is skipped too.
    if (!(f >= MIN_MORPH_FACTOR) || psmm == nullptr) continue;
    const BOOL bRelative = psmm->smm_bRelative;
    const INDEX ctIndices = psmm->smm_aulIndices.Count();
    for (INDEX k = 0; k < ctIndices; k++) {
      // Entry k of the map's arrays belongs to vertex v of the surface.
      const ULONG v = psmm->smm_aulIndices[k];
      // The validator keeps these in range; a stray one must not write outside the scratch arrays.
      if (v >= ULONG(ctVertices)) continue;
      // A map may hold fewer targets than indices, or none for a stream, so each array is checked
      // against its own count.
      if (pvPositions != nullptr && k < psmm->smm_avPositions.Count()) {
        Vector3f &p = pvPositions[v];
        const Vector3f &t = psmm->smm_avPositions[k];
        // A relative target is an offset, an absolute one a place to move towards. From 2, with
        // target 6 and factor 0.25, the relative form gives 3.5 and the absolute one 3. Each morph
        // works on the result of the one before, so the order of absolute morphs matters.
        p = bRelative ? p + t * f : p + (t - p) * f;
      }
      if (pvNormals != nullptr && k < psmm->smm_avNormals.Count()) {
        Vector3f &n = pvNormals[v];
        const Vector3f &t = psmm->smm_avNormals[k];
        n = bRelative ? n + t * f : n + (t - n) * f;
      }
      if (pvTangents != nullptr && k < psmm->smm_avTangents.Count()) {
        Vector4f &g = pvTangents[v];
        const Vector4f &t = psmm->smm_avTangents[k];
        if (bRelative) {
          g = {g.x + f * t.x, g.y + f * t.y, g.z + f * t.z, g.w + f * t.w};
        } else {
          g = {g.x + f * (t.x - g.x), g.y + f * (t.y - g.y), g.z + f * (t.z - g.z), g.w + f * (t.w - g.w)};
        }
      }
    }
  }

  if (pvNormals != nullptr) {
    // Blending changes the length of a normal, so all are rescaled, including those no morph
    // touched.
    for (INDEX i = 0; i < ctVertices; i++) pvNormals[i] = Renormalise(pvNormals[i]);
  }
  if (pvTangents != nullptr) {
    for (INDEX i = 0; i < ctVertices; i++) {
      const Vector3f v = Renormalise(Xyz(pvTangents[i]));
      // The fourth component is only a sign, and blending can leave it in between: going from 1 to
      // -1 at factor 0.3 gives 0.4, which is set back to 1.
      pvTangents[i] = {v.x, v.y, v.z, std::signbit(pvTangents[i].w) ? -1.0f : 1.0f};
    }
  }
}

// Blends each vertex by its bone matrices into separate scratch arrays, reading the morphed values
// where there are any. It returns without a change when the model is not posed, the vertex program
// will skin, or the bone streams are not available.
void SkinSurface() {
  ModelRenderState &mrs = mdlGetRenderState();
  const RenderSurfaceEntry *prse = mrs.mrs_prseSurface;
  const RenderModelEntry *prme = mrs.mrs_prmeModel;
  if (prse == nullptr || prme == nullptr) return;
  const INDEX ctBones = prme->rme_bAnimated && prme->rme_ctBones > 0 ? prse->rse_ctWeightMaps : 0;
  const ModelRenderSettings &mrss = mdlGetRenderSettings();
  if (ctBones == 0) return;
  // Must stay the same test as HardwareSkins in the drawing code, which sets the bone matrices
  // exactly when this returns.
  if (mrss.mrss_bHardwareSkinning && mrs.mrs_ctHardwareBones > ctBones) return;
  CProfileScope ps("SkinSurface()");
  // Clamps the global setting itself, since the mesh stores four bytes per vertex and the arrays
  // below hold four entries.
  mdl_iMaxWeightsPerVertex = std::clamp(mdl_iMaxWeightsPerVertex, INDEX(1), INDEX(4));
  // The smaller limit wins: 4 here and 2 in the settings give 2 weights, and a settings value of 0
  // still gives 1.
  const INDEX ctWeights = std::max(INDEX(1), std::min(mdl_iMaxWeightsPerVertex, mrss.mrss_ctMaxWeights));
  const UBYTE *pubIndices = mrs.mrs_pubBoneIndices;
  const UBYTE *pubWeights = mrs.mrs_pubBoneWeights;
  // With one weight per vertex the weight stream is not needed, because that bone takes the full
  // weight of 1.
  if (pubIndices == nullptr || (ctWeights > 1 && pubWeights == nullptr)) return;
  const INDEX ctVertices = mrs.mrs_ctVertices;
  const INDEX iFirst = prse->rse_iFirstWeightMap;

  const Vector3f *pvInPositions = mrs.mrs_pvOutPositions;
  const Vector3f *pvInNormals = mrs.mrs_pvOutNormals;
  const Vector4f *pvInTangents = mrs.mrs_pvOutTangents;
  Vector3f *pvPositions = pvInPositions != nullptr ? SizeScratch(mrs.mrs_avSkinPositions, ctVertices) : nullptr;
  Vector3f *pvNormals = pvInNormals != nullptr ? SizeScratch(mrs.mrs_avSkinNormals, ctVertices) : nullptr;
  Vector4f *pvTangents = pvInTangents != nullptr ? SizeScratch(mrs.mrs_avSkinTangents, ctVertices) : nullptr;

  static const Matrix34f s_mIdentity = Matrix34f::Identity();
  for (INDEX v = 0; v < ctVertices; v++) {
    const Matrix34f *apm[4];
    FLOAT afWeights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    FLOAT fLeft = 1.0f;
    for (INDEX j = 0; j < ctWeights; j++) {
      // Always four bytes apart, however many weights are used.
      const INDEX iBone = pubIndices[v * 4 + j];
      // The mesh data keep bone indices below the weight-map count; a stray one skins by the identity
      // rather than reading past the palette.
      apm[j] = iBone < ctBones ? &mrs.mrs_amBonePalette[iFirst + iBone] : &s_mIdentity;
      // The last bone takes what is left, so the weights sum to 1 even when some are dropped.
      // Bytes 128, 64, 63, 0 cut to two weights give about 0.502 and 0.498; using the raw 0.251
      // would pull the vertex towards the model's origin.
      if (j < ctWeights - 1) {
        afWeights[j] = pubWeights[v * 4 + j] * BYTE_TO_WEIGHT;
        fLeft -= afWeights[j];
      } else {
        afWeights[j] = fLeft;
      }
    }
    if (pvPositions != nullptr) {
      Vector3f vSum{0, 0, 0};
      for (INDEX j = 0; j < ctWeights; j++) vSum += (*apm[j] * pvInPositions[v]) * afWeights[j];
      pvPositions[v] = vSum;
    }
    if (pvNormals != nullptr) {
      Vector3f vSum{0, 0, 0};
      // Normals and tangents are directions, so they are turned by the bone but not moved by its
      // translation.
      for (INDEX j = 0; j < ctWeights; j++) vSum += mthRotateVector(*apm[j], pvInNormals[v]) * afWeights[j];
      pvNormals[v] = vSum;
    }
    if (pvTangents != nullptr) {
      Vector3f vSum{0, 0, 0};
      for (INDEX j = 0; j < ctWeights; j++) vSum += mthRotateVector(*apm[j], Xyz(pvInTangents[v])) * afWeights[j];
      // The sign in w does not depend on the pose and is carried over as it is.
      pvTangents[v] = {vSum.x, vSum.y, vSum.z, pvInTangents[v].w};
    }
  }
  // Redirected only once all vertices are done; a stream that had no input keeps its null output.
  if (pvPositions != nullptr) mrs.mrs_pvOutPositions = pvPositions;
  if (pvNormals != nullptr) mrs.mrs_pvOutNormals = pvNormals;
  if (pvTangents != nullptr) mrs.mrs_pvOutTangents = pvTangents;
}
