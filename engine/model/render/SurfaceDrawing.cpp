/*
 * Walks the posed render state from models to meshes to surfaces and hands each surface to the
 * shader system. For a surface it decides which streams the processor has to read, has them
 * locked, morphed and skinned, and then binds either the processed copies or the mesh's own
 * buffers as input arrays before the materials draw. The steps talk through the one shared render
 * state: the current surface, the temporary buffers and the handle lists of the current mesh. That
 * state holds only from mdlLockSurfaceStreams to mdlReleaseSurface, so the order of calls inside
 * the surface loop matters.
 */
#include "engine/model/render/SurfaceDrawing.h"

#include "core/base/PrimitiveDesc.h"
#include "core/base/Profiler.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/RenderMesh.h"
#include "engine/model/render/SurfaceVertices.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderFog.h"
#include "engine/render/ShaderInputs.h"
#include "engine/render/ShaderModifiers.h"
#include "engine/render/ShaderPreset.h"

namespace {

constexpr COLOR PLACEHOLDER_COLOR = 0xFF00FF00;

BOOL HasTangentBuffer(const CRenderMeshSurface *prms) { return prms->rms_rmepTangents.rmep_ubIndex != RMEP_NO_BUFFER; }

// The weight maps the processor or the vertex program must skin: none unless the model was posed this call.
INDEX SkinnedBones(const RenderModelEntry &rme, const RenderSurfaceEntry &rse) {
  // The weight-map count serves as the bone count, since each weight map has one matrix in the
  // palette, starting at rse_iFirstWeightMap.
  return rme.rme_bAnimated && rme.rme_ctBones > 0 ? rse.rse_ctWeightMaps : 0;
}

// The limit must be greater than the bone count, not equal to it: 31 bones under a limit of 32
// skin in the vertex program, 32 bones do not. SkinSurface makes the same test for itself; if the
// two disagreed, a surface would be skinned twice or not at all.
BOOL HardwareSkins(INDEX ctBones, INDEX ctLimit) {
  return mdlGetRenderSettings().mrss_bHardwareSkinning && ctLimit > ctBones;
}

// An index past the list gives 0, which the callers take as "no buffer" and leave the slot empty.
ULONG ListedHandle(const CStaticStackArray<ULONG> &aul, UBYTE ubIndex) {
  return INDEX(ubIndex) < aul.Count() ? aul[ubIndex] : 0;
}

// A mesh stream as an input array; a stream without a buffer leaves the slot empty, since handle 0 names
// memory to the shader system and there is none.
void SetMeshStream(INDEX iSlot, const CRenderMeshElementPath &rmep, INDEX ctElements, IDENT idName) {
  if (!rmep.IsUsed() || !rmep.HasBuffer()) return;
  // The path's buffer index counts into the list that mdlCollectMeshBuffers filled for the current
  // mesh, so that call has to come first.
  const ULONG ulBuffer = ListedHandle(mdlGetRenderState().mrs_aulVertexBuffers, rmep.rmep_ubIndex);
  const INDEX iFormat = rmep.GetFormat();
  const INDEX ctBytes = mdlGetElementSize(iFormat);
  if (ulBuffer == 0 || ctBytes == 0) return;
  shaSetInputArray(iSlot, ulBuffer, mdlGetElementUsage(iFormat), SLONG(rmep.rmep_ulOffset),
                   SLONG(ctElements * ctBytes), SLONG(ctBytes), idName);
}

// A processed stream: its temporary buffer, or its scratch memory when no buffer could be made for it.
void SetProcessedStream(INDEX iSlot, INDEX iTemp, const void *pData, GfxUsageType eFormat, INDEX ctVertices,
                        INDEX ctBytes) {
  const SLONG slSize = SLONG(ctVertices * ctBytes);
  // The callers have already ruled out -1 (stream not processed), so 0 here means that no buffer
  // could be made. The scratch memory is then passed by address and must stay untouched until the
  // surface is drawn.
  if (iTemp != 0) {
    shaSetInputArray(iSlot, ULONG(iTemp), eFormat, SLONG(0), slSize, SLONG(ctBytes), IDENT());
  } else {
    shaSetInputArray(iSlot, 0, eFormat, pData, slSize, SLONG(ctBytes), IDENT());
  }
}

// Callers push a null list as well, so that every push is matched by exactly one pop whatever
// lists exist.
void PushModifiers(CShaderModifierList *psml) { shaPushInputs(psml); }
void PopModifiers() { shaPopInputs(); }

} // namespace

INDEX mdlGetHardwareBoneLimit(const CShaderPreset *pspMaterial) {
  CShader *pshForced = shaGetForcedShader();
  // Without a material the limit is 0, which no bone count is below, so a posed surface is skinned
  // on the processor.
  if (pshForced == nullptr) return pspMaterial != nullptr ? pspMaterial->mtr_iMaxBoneMatrices : 0;
  // The record starts from the defaults every caller presets; only the bone count is read back.
  CShaderState ss;
  GetShaderState(pshForced, shaGetForcedShaderArgs(), ss);
  return ss.ss_ctMaxBoneMatrices;
}

void mdlCollectMeshBuffers(INDEX iMeshEntry) {
  ModelRenderState &mrs = mdlGetRenderState();
  mdlClearMeshBuffers();
  CRenderMesh *prm = mrs.mrs_armheMeshes[iMeshEntry].rmhe_prmMesh;
  if (prm == nullptr) return;
  for (INDEX i = 0; i < prm->rm_avbVertexBuffers.Count(); i++) {
    CVertexBuffer *pvb = mshGetVertexBuffer(prm, i);
    // A missing buffer still takes a place in the list; skipping it would shift the later handles
    // away from the indices stored in the element paths.
    mrs.mrs_aulVertexBuffers.Push(pvb != nullptr ? pvb->vb_ulBuffer : 0);
  }
  for (INDEX i = 0; i < prm->rm_avbIndexBuffers.Count(); i++) {
    CVertexBuffer *pvb = mshGetIndexBuffer(prm, i);
    mrs.mrs_aulIndexBuffers.Push(pvb != nullptr ? pvb->vb_ulBuffer : 0);
  }
}

void mdlClearMeshBuffers() {
  ModelRenderState &mrs = mdlGetRenderState();
  mdlSetListCount(mrs.mrs_aulVertexBuffers, 0);
  mdlSetListCount(mrs.mrs_aulIndexBuffers, 0);
}

void mdlRenderModelEntries() {
  ModelRenderState &mrs = mdlGetRenderState();
  // Entry 0 is not drawn; the top model is entry 1.
  for (INDEX i = 1; i < mrs.mrs_armeModels.Count(); i++) mdlRenderModelEntry(i);
  // The box stands in for the whole call, not for one model: a single listed mesh or edit mesh in
  // any entry suppresses it, and so does a forced shader.
  if (mrs.mrs_ctMissingMeshes <= 0 || mrs.mrs_armheMeshes.Count() > 0 || mrs.mrs_aremeEditMeshes.Count() > 0 ||
      shaGetForcedShader() != nullptr) {
    return;
  }
  // In the top model's space, where a ray test finds it too, rather than wherever the last entry left the
  // model matrix.
  if (mrs.mrs_armeModels.Count() > 1) gfxSetModelMatrix(mrs.mrs_armeModels[1].rme_mPlacement);
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxDisableBlend();
  CPrimitiveDesc pd;
  pd.pd_prtType = PRT_BOX;
  renDrawPrimitive(pd, PLACEHOLDER_COLOR, FALSE);
}

void mdlRenderModelEntry(INDEX iEntry) {
  ModelRenderState &mrs = mdlGetRenderState();
  RenderModelEntry &rme = mrs.mrs_armeModels[iEntry];
  gfxSetModelMatrix(rme.rme_mPlacement);
  // The loop below works from the local rme, because mdlReleaseSurface clears this pointer after
  // each surface and mdlLockSurfaceStreams sets it again for the next.
  mrs.mrs_prmeModel = &rme;
  CModelInstance *pmi = rme.rme_pmiModel;
  PushModifiers(pmi != nullptr ? pmi->mi_psmlModifiers : nullptr);

  for (INDEX iMesh = rme.rme_iFirstMesh; iMesh < rme.rme_iFirstMesh + rme.rme_ctMeshes; iMesh++) {
    const RenderMeshEntry &rmhe = mrs.mrs_armheMeshes[iMesh];
    shaSetFadeFactor(rmhe.rmhe_fFadeFactor);
    mdlCollectMeshBuffers(iMesh);
    PushModifiers(rmhe.rmhe_prmMesh != nullptr ? rmhe.rmhe_prmMesh->rm_psmlModifiers : nullptr);
    PushModifiers(rmhe.rmhe_prmlLOD != nullptr ? rmhe.rmhe_prmlLOD->rml_psmlModifiers : nullptr);
    sha_ctMeshSurfaces = rmhe.rmhe_ctSurfaces;

    for (INDEX iSurface = rmhe.rmhe_iFirstSurface; iSurface < rmhe.rmhe_iFirstSurface + rmhe.rmhe_ctSurfaces;
         iSurface++) {
      const RenderSurfaceEntry &rse = mrs.mrs_arseSurfaces[iSurface];
      const CRenderMeshSurface *prms = rse.rse_prmsSurface;
      if (prms == nullptr) continue;
      const BOOL bMorphing = rme.rme_bAnimated && rse.rse_bMorphsActive;
      const BOOL bTangents = HasTangentBuffer(prms);
      // Stays 0 for a surface that is neither morphed nor skinned on the processor; nothing is
      // locked then and it draws straight from the mesh buffers.
      ULONG ulChannels = 0;
      if (bMorphing) ulChannels = MLC_POSITIONS | MLC_NORMALS | (bTangents ? ULONG(MLC_TANGENTS) : 0UL);
      const INDEX ctLimit = mdlGetHardwareBoneLimit(rse.rse_pspMaterial);
      const INDEX ctBones = SkinnedBones(rme, rse);
      // Weights and indices are read here only for skinning on the processor. With 40 bones and a
      // limit of 32 they are added; with a limit of 64 the vertex program skins and only morphing
      // can still ask for streams.
      if (ctBones > 0 && !HardwareSkins(ctBones, ctLimit)) ulChannels |= MLC_POSITIONS | MLC_NORMALS | MLC_BONEWEIGHTS | MLC_BONEINDICES | (bTangents ? ULONG(MLC_TANGENTS) : 0UL);
      // The order is fixed. Locking makes the surface current, the bone limit must be in place
      // before SkinSurface reads it, the unlock comes after the results are in scratch or
      // temporary buffers, and the release deletes what the draw has just used.
      mdlLockSurfaceStreams(iSurface, ulChannels);
      mrs.mrs_ctHardwareBones = ctLimit;
      mdlProcessSurfaceVertices();
      mdlUnlockSurfaceStreams(ulChannels);
      mdlDrawSurface();
      mdlReleaseSurface();
    }

    // One pop for the mesh LOD's list and one for the render mesh's; the instance's list stays
    // until the edit meshes are done.
    PopModifiers();
    PopModifiers();
    mdlClearMeshBuffers();
  }

  for (INDEX i = rme.rme_iFirstEditMesh; i < rme.rme_iFirstEditMesh + rme.rme_ctEditMeshes; i++) {
    const RenderEditMeshEntry &reme = mrs.mrs_aremeEditMeshes[i];
    mshEditMeshCommand(reme.reme_pmshMesh, ULONG(reme.reme_fDistance));
  }

  PopModifiers();
  // Puts the factor back so that the last mesh's fade does not carry over to later drawing.
  shaSetFadeFactor(1.0f);
  mrs.mrs_prmeModel = nullptr;
}

void mdlDrawSurface() {
  ModelRenderState &mrs = mdlGetRenderState();
  const RenderSurfaceEntry *prse = mrs.mrs_prseSurface;
  const CRenderMeshSurface *prms = mrs.mrs_prmsSurface;
  const RenderModelEntry *prme = mrs.mrs_prmeModel;
  if (prse == nullptr || prms == nullptr || prme == nullptr) return;
  const INDEX ctVertices = mrs.mrs_ctVertices;
  const INDEX ctTriangles = mrs.mrs_ctTriangles;

  shaClearInputArrays();
  shaSetPrimitives(GFX_TRIANGLES, ctTriangles);
  const CRenderMeshElementPath &rmepIndices = prms->rms_rmepIndices;
  if (rmepIndices.IsUsed() && rmepIndices.HasBuffer()) {
    const ULONG ulIB = ListedHandle(mrs.mrs_aulIndexBuffers, rmepIndices.rmep_ubIndex);
    const INDEX ctBytes = mdlGetElementSize(rmepIndices.GetFormat());
    if (ulIB != 0 && ctBytes != 0) {
      // Three indices per triangle: 200 triangles with 2-byte indices make 1200 bytes.
      shaSetInputArray(SHA_INDEX, ulIB, mdlGetElementUsage(rmepIndices.GetFormat()), SLONG(rmepIndices.rmep_ulOffset),
                       SLONG(ctBytes * ctTriangles * 3), SLONG(ctBytes), IDENT());
    }
  }
  // Each stream chooses for itself: -1 means that processing left it alone and the mesh's own
  // buffer is bound, so a surface may mix processed positions with untouched texture coordinates.
  if (mrs.mrs_iTempPositions != -1) {
    SetProcessedStream(SHA_POSITION, mrs.mrs_iTempPositions, mrs.mrs_pvOutPositions, GFX_FLOAT3, ctVertices, 12);
  } else {
    SetMeshStream(SHA_POSITION, prms->rms_rmepPositions, ctVertices, IDENT());
  }
  if (mrs.mrs_iTempNormals != -1) {
    SetProcessedStream(SHA_NORMAL, mrs.mrs_iTempNormals, mrs.mrs_pvOutNormals, GFX_FLOAT3, ctVertices, 12);
  } else {
    SetMeshStream(SHA_NORMAL, prms->rms_rmepNormals, ctVertices, IDENT());
  }
  if (mrs.mrs_iTempTangents != -1) {
    SetProcessedStream(SHA_TANGENT, mrs.mrs_iTempTangents, mrs.mrs_pvOutTangents, GFX_FLOAT4, ctVertices, 16);
  } else {
    SetMeshStream(SHA_TANGENT, prms->rms_rmepTangents, ctVertices, IDENT());
  }
  const INDEX ctUVMaps = std::min(prms->rms_ctUVMaps, RMS_MAX_MAPS);
  for (INDEX i = 0; i < ctUVMaps; i++) {
    SetMeshStream(SHA_TEXCOORD0 + i, prms->rms_armepUVMaps[i], ctVertices, prms->rms_aidUVMapIDs[i]);
  }
  const INDEX ctColorMaps = std::min(prms->rms_ctColorMaps, RMS_MAX_MAPS);
  for (INDEX i = 0; i < ctColorMaps; i++) {
    SetMeshStream(SHA_COLOR0 + i, prms->rms_armepColorMaps[i], ctVertices, prms->rms_aidColorMapIDs[i]);
  }
  // Bound whenever the surface has weight maps, even if the processor has skinned it; the bone
  // matrices below are set only when the vertex program is to skin.
  if (prse->rse_ctWeightMaps > 0) {
    SetMeshStream(SHA_WEIGHTS, prms->rms_rmepBoneWeights, ctVertices, IDENT());
    SetMeshStream(SHA_INDICES, prms->rms_rmepBoneIndices, ctVertices, IDENT());
  }
  // Nothing to draw from without positions.
  if (!shaIsInputArrayPresent(SHA_POSITION)) return;

  const INDEX ctBones = SkinnedBones(*prme, *prse);
  const BOOL bBoneMatrices = ctBones > 0 && HardwareSkins(ctBones, mrs.mrs_ctHardwareBones);
  if (bBoneMatrices) {
    // The palette is passed from this surface's first matrix on, because the bone indices in the
    // mesh count from 0 within the surface.
    shaSetBoneMatrices(&mrs.mrs_amBonePalette[prse->rse_iFirstWeightMap], ctBones,
                       mdlGetRenderSettings().mrss_ctMaxWeights);
  }
  PushModifiers(mshGetSurfaceModifiers(prms));
  mdlRenderSurfaceMaterials();
  PopModifiers();
  // Taken back after the materials have drawn, so that the next surface does not inherit this
  // palette.
  if (bBoneMatrices) shaSetBoneMatrices(nullptr, 0, 2);
}

void mdlRenderSurfaceMaterials() {
  ModelRenderState &mrs = mdlGetRenderState();
  const RenderSurfaceEntry *prse = mrs.mrs_prseSurface;
  const RenderModelEntry *prme = mrs.mrs_prmeModel;
  CShaderPreset *pspSurface = prse != nullptr ? prse->rse_pspMaterial : nullptr;
  CModelInstance *pmi = prme != nullptr ? prme->rme_pmiModel : nullptr;
  CModelMutator *pmm = pmi != nullptr ? pmi->mi_pmmMutator : nullptr;
  CShaderPreset *pspMutator = pmm != nullptr ? static_cast<CShaderPreset *>(pmm->mm_pmtrMaterial) : nullptr;
  INDEX ctPasses = 0;
  // When combining, the surface's own material draws first and the mutator's after it; otherwise a
  // mutator material replaces the surface's.
  if (pspMutator != nullptr && pmm->mm_bCombineMaterials) {
    ctPasses = PrepareShaderParams(pspSurface) + PrepareShaderParams(pspMutator);
  } else if (pspMutator != nullptr) {
    ctPasses = PrepareShaderParams(pspMutator);
  } else {
    ctPasses = PrepareShaderParams(pspSurface);
  }
  if (prf_bShowProfiler) {
    // Work is counted per pass: 500 triangles drawn in 2 passes add 1000.
    prfAddSample(FLOAT(mrs.mrs_ctTriangles * ctPasses), "surfaces:triangles", 1);
    prfAddSample(FLOAT(mrs.mrs_ctVertices * ctPasses), "shaders:vertices", ctPasses);
  }
}
