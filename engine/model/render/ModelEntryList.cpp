/*
 * Flattens a tree of model instances into the lists of the shared render state: models, bones,
 * meshes, surfaces, weight maps and morphs. A root entry with one bone has to be pushed first,
 * since each added model needs an existing parent. Adding a model appends its entry, its bones and
 * its meshes, then its children by recursion, so parents stand before their children. Entries
 * refer to one another by index, and a first index with a count marks the range that belongs to an
 * entry.
 */
#include "engine/model/render/ModelEntryList.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "engine/model/Skeleton.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/Mesh.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/ModelServices.h"

#include <cmath>

namespace {

// Not a number when any component is not finite, so that the caller's check refuses it.
FLOAT LargestStretch(const Vector3f &v) {
  // fmax ignores a NaN when its other operand is a number, so without this test (NaN, 1, 1) would
  // pass as 1.
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return std::nanf("");
  // Signs are dropped so that mirrored models work: (1, -2, 0.5) gives 2.
  return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
}

// The number of model entries from the entry up to the root, and whether the configuration is among them.
INDEX ChainDepth(INDEX iEntry, const CModelConfiguration *pmc, BOOL &bOnChain) {
  ModelRenderState &mrs = mdlGetRenderState();
  bOnChain = FALSE;
  INDEX ctDepth = 0;
  // The walk ends at entry 0, the root, which is not counted; a model added directly to the root
  // has depth 0.
  for (INDEX i = iEntry; i > 0 && i < mrs.mrs_armeModels.Count(); i = mrs.mrs_armeModels[i].rme_iParentEntry) {
    const CModelInstance *pmi = mrs.mrs_armeModels[i].rme_pmiModel;
    if (pmc != nullptr && pmi != nullptr && pmi->mi_pmcConfiguration.Get() == pmc) bOnChain = TRUE;
    ctDepth++;
    // Ends the walk even if the parent links were to form a loop.
    if (ctDepth > MDL_MAX_MODEL_DEPTH) break;
  }
  return ctDepth;
}

// The model's skeleton LOD for the distance; null without a usable skeleton.
CSkeletonLOD *ChooseSkeletonLOD(CModelConfiguration *pmc, FLOAT fDistance) {
  if (pmc == nullptr) return nullptr;
  CSkeleton *pskl = pmc->mc_psklSkeletion.Get();
  // A skeleton being edited is treated as missing, so the model is added without bones.
  if (pskl == nullptr || sklIsBeingEdited(pskl)) return nullptr;
  const INDEX iLOD = sklFindLOD(pskl, fDistance);
  if (iLOD < 0) return nullptr;
  return sklGetLOD(pskl, iLOD);
}

// A bone whose parent is missing from the LOD, or comes only after it, would leave the lookup table pointing
// past the model's bones or be posed before its parent; it hangs on the model's own parent bone instead.
void AppendBones(INDEX iEntry, CSkeletonLOD *pslod, INDEX iParentBone) {
  ModelRenderState &mrs = mdlGetRenderState();
  // The entry must have been pushed just before, with no bones added since: bone n of the LOD then
  // lands at this index plus n.
  const INDEX iFirstBone = mrs.mrs_armeModels[iEntry].rme_iFirstBone;
  const INDEX ctBones = pslod->slod_asbBones.Count();
  for (INDEX iBone = 0; iBone < ctBones; iBone++) {
    SkeletonBone &sb = pslod->slod_asbBones[iBone];
    INDEX iParent = iParentBone;
    if (!sb.sb_idParent.IsEmpty()) {
      const INDEX iLODParent = mdlFindLODBone(pslod, sb.sb_idParent);
      if (iLODParent >= 0 && iLODParent < iBone) {
        // With the first bone at 10, a parent at place 2 in the LOD becomes 12 in the render
        // state.
        iParent = iFirstBone + iLODParent;
      } else {
        static BOOL bReported = FALSE;
        if (!bReported) {
          bReported = TRUE;
          conWarning("Skeleton bone '%1' names the parent '%2', which does not come before it in its level of "
                     "detail; the bone hangs on the model's own frame.\n",
                     sb.sb_idName.ConstData(), sb.sb_idParent.ConstData());
        }
      }
    }
    RenderBoneEntry rbe;
    rbe.rbe_iModelEntry = iEntry;
    rbe.rbe_iParentBone = iParent;
    rbe.rbe_qRotation = sb.sb_qvRelPlacement.q;
    rbe.rbe_vPosition = sb.sb_qvRelPlacement.v;
    rbe.rbe_psbBone = &sb;
    mrs.mrs_arbeBones.Push(rbe);
    mrs.mrs_armeModels[iEntry].rme_ctBones++;
  }
}

// Picks the preset a surface is drawn with. The master surface's preset takes the place of the
// surface's own, and the first modifier matching both names takes the place of either.
CShaderPreset *SurfaceMaterial(CMeshInstance &mshi, CRenderMeshLOD *prml, CRenderMeshSurface &rms) {
  CShaderPreset *psp = rms.rms_prmsMasterSurface != nullptr ? rms.rms_prmsMasterSurface->rms_pspShaderPreset.Get()
                                                            : rms.rms_pspShaderPreset.Get();
  if (mshi.mshi_pmmlModifiers == nullptr) return psp;
  for (CMeshModifier &mm : mshi.mshi_pmmlModifiers->mml_ammModifiers) {
    const BOOL bLOD = mm.mm_idMeshLOD.IsEmpty() || mm.mm_idMeshLOD == prml->rml_idName;
    const BOOL bSurface = mm.mm_idSurface.IsEmpty() || mm.mm_idSurface == rms.rms_idName;
    if (bLOD && bSurface) return mm.mm_pmtrMaterial.Get();
  }
  return psp;
}

void AppendSurface(INDEX iMeshEntry, CMeshInstance &mshi, CRenderMeshLOD *prml, CRenderMeshSurface &rms) {
  ModelRenderState &mrs = mdlGetRenderState();
  RenderSurfaceEntry rse;
  rse.rse_iMeshEntry = iMeshEntry;
  rse.rse_iFirstWeightMap = mrs.mrs_arweWeightMaps.Count();
  rse.rse_iFirstMorph = mrs.mrs_armoeMorphs.Count();
  rse.rse_prmsSurface = &rms;
  rse.rse_pspMaterial = SurfaceMaterial(mshi, prml, rms);
  // The index this surface will get when it is pushed at the end. It holds because nothing in
  // between pushes another surface.
  const INDEX iSurfaceEntry = mrs.mrs_arseSurfaces.Count();
  if (mdl_bAllowAnimations) {
    for (IDENT idMap : rms.rms_aidWeightMaps) {
      RenderWeightMapEntry rwe;
      rwe.rwe_iSurfaceEntry = iSurfaceEntry;
      // A map whose bone is not found still gets an entry, with -1, so the entries stay in step
      // with the surface's list of maps.
      rwe.rwe_iBone = mdlFindBone(idMap);
      mrs.mrs_arweWeightMaps.Push(rwe);
      rse.rse_ctWeightMaps++;
    }
    for (INDEX iMorph = 0; iMorph < rms.rms_asmmMorphs.Count(); iMorph++) {
      CSurfaceMorphMap &smm = rms.rms_asmmMorphs[iMorph];
      RenderMorphEntry rmoe;
      rmoe.rmoe_idMorphMap = smm.smm_idMorphMap;
      rmoe.rmoe_fFactor = 0.0f;
      rmoe.rmoe_psmmMorphMap = &smm;
      mrs.mrs_armoeMorphs.Push(rmoe);
      rse.rse_ctMorphs++;
    }
  }
  // Pushed last, when the counts of weight maps and morphs are complete.
  mrs.mrs_arseSurfaces.Push(rse);
  mrs.mrs_armheMeshes[iMeshEntry].rmhe_ctSurfaces++;
}

// The first LOD whose maximum distance lies beyond the distance, else the last; null without LODs.
CRenderMeshLOD *ChooseMeshLOD(CRenderMesh *prm, FLOAT fDistance) {
  const INDEX ctLODs = prm->rm_aMeshLODs.Count();
  if (ctLODs == 0) return nullptr;
  for (INDEX i = 0; i < ctLODs; i++) {
    // A LOD ends just before its maximum: with LODs at 10 and 30, distance 10 already takes the
    // second, and so does 50, as the last one.
    if (prm->rm_aMeshLODs[i].rml_fMaxDistance > fDistance) return &prm->rm_aMeshLODs[i];
  }
  return &prm->rm_aMeshLODs[ctLODs - 1];
}

void AppendMesh(INDEX iEntry, CMeshInstance &mshi, CMesh *pmsh, FLOAT fDistance, FLOAT fFadeDistance) {
  ModelRenderState &mrs = mdlGetRenderState();
  // Meshes under edit go to a list of their own, without culling, fading or a choice of LOD.
  if (mshEditMeshQuery(pmsh)) {
    RenderEditMeshEntry reme;
    reme.reme_iModelEntry = iEntry;
    reme.reme_fDistance = fDistance;
    reme.reme_pmshMesh = pmsh;
    mrs.mrs_aremeEditMeshes.Push(reme);
    mrs.mrs_armeModels[iEntry].rme_ctEditMeshes++;
    return;
  }
  CRenderMesh *prm = pmsh->msh_prmRender;
  if (prm == nullptr) {
    mrs.mrs_ctMissingMeshes++;
    return;
  }
  FLOAT fCull = prm->rm_fCullDistance;
  const FLOAT fCullOverride = mdlGetCullDistanceOverride();
  // The override can only shorten the distance, and a negative one is ignored: 50 turns 80 into 50
  // but leaves 30 alone.
  if (fCullOverride >= 0.0f && fCullOverride < fCull) fCull = fCullOverride;
  // Written as a negation so that a distance that is not a number is refused too.
  if (!(fFadeDistance < fCull)) return;
  const FLOAT fLengthOverride = mdlGetFadeLengthOverride();
  const FLOAT fFadeLength = fLengthOverride >= 0.0f ? fLengthOverride : prm->rm_fFadeLength;
  FLOAT fFade = 1.0f;
  // Falls evenly from 1 to 0 over the fade length: with a cull distance of 100 and a length of 20,
  // distance 90 gives 0.5.
  if (fFadeLength > 0.0f && fFadeDistance > fCull - fFadeLength) fFade = (fCull - fFadeDistance) / fFadeLength;

  CRenderMeshLOD *prml = ChooseMeshLOD(prm, fDistance);
  if (prml == nullptr) return;
  RenderMeshEntry rmhe;
  rmhe.rmhe_iModelEntry = iEntry;
  rmhe.rmhe_iFirstSurface = mrs.mrs_arseSurfaces.Count();
  rmhe.rmhe_fFadeFactor = fFade;
  rmhe.rmhe_prmMesh = prm;
  rmhe.rmhe_prmlLOD = prml;
  const INDEX iMeshEntry = mrs.mrs_armheMeshes.Count();
  // The mesh entry must exist before its surfaces, because AppendSurface raises the surface count
  // in it.
  mrs.mrs_armheMeshes.Push(rmhe);
  mrs.mrs_armeModels[iEntry].rme_ctMeshes++;
  for (INDEX iSection = 0; iSection < prml->rml_armsecSections.Count(); iSection++) {
    CRenderMeshSection &rmsec = prml->rml_armsecSections[iSection];
    for (INDEX iSurface = 0; iSurface < rmsec.rmsec_amsrfSurfaces.Count(); iSurface++) {
      AppendSurface(iMeshEntry, mshi, prml, rmsec.rmsec_amsrfSurfaces[iSurface]);
    }
  }
}

void AppendChildren(CDynamicContainer<CModelConfigChild> &cmi, INDEX iEntry, FLOAT fDistance, FLOAT fFadeDistance) {
  // The container is copied by index: a child's own children never change this one.
  for (INDEX i = 0; i < cmi.Count(); i++) {
    CModelConfigChild *pmcc = cmi[i];
    if (pmcc == nullptr || pmcc->mcc_bHidden) continue;
    if (pmcc->mcc_miChild.mi_pmcConfiguration.Get() == nullptr) continue;
    // The result is not needed: a refused child is left out with its own children, and its
    // siblings are still added.
    mdlAddModel(&pmcc->mcc_miChild, pmcc, iEntry, fDistance, fFadeDistance);
  }
}

} // namespace

// Pushes entry 0 and bone 0, which the other functions rely on: ChainDepth stops at the entry and
// mdlFindBone skips the bone. The lists must be empty at this point, or the indices would be
// different.
void mdlBeginRenderState(const Matrix34f &mPlacement) {
  ModelRenderState &mrs = mdlGetRenderState();
  RenderModelEntry rme;
  rme.rme_iParentBone = -1;
  rme.rme_iParentEntry = -1;
  rme.rme_iFirstMesh = -1;
  rme.rme_iFirstEditMesh = -1;
  rme.rme_iFirstBone = 0;
  rme.rme_ctBones = 1;
  rme.rme_mPlacement = mPlacement;
  mrs.mrs_armeModels.Push(rme);
  mrs.mrs_arbeBones.Push(RenderBoneEntry());
}

// Returns the index of the new entry, or -1. Every refusal comes before the first push, so a
// refused model leaves the lists as they were.
INDEX mdlAddModel(CModelInstance *pmi, CModelConfigChild *pmcc, INDEX iParent, FLOAT fDistance,
                  FLOAT fFadeDistance) {
  ModelRenderState &mrs = mdlGetRenderState();
  if (pmi == nullptr || iParent < 0 || iParent >= mrs.mrs_armeModels.Count()) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  // A stretch without size would make every distance infinite or not a number.
  const FLOAT fStretch = LargestStretch(pmi->mi_vStretch);
  if (!(fStretch > 0.0f) || !std::isfinite(fStretch)) return -1;
  // A model twice as large is treated as half as far away: distance 100 with stretch 2 becomes 50.
  // Children receive the reduced value, so nested stretches multiply.
  const FLOAT fD = fDistance / fStretch;
  const FLOAT fF = fFadeDistance / fStretch;

  CModelConfiguration *pmc = pmi->mi_pmcConfiguration.Get();
  BOOL bOnChain = FALSE;
  // Counted from the parent, since the new model has no entry yet.
  const INDEX ctDepth = ChainDepth(iParent, pmc, bOnChain);
  if (bOnChain) {
    static BOOL bReported = FALSE;
    if (!bReported) {
      bReported = TRUE;
      conWarning("A model contains itself as a child; the inner copy is not drawn.\n");
    }
    return -1;
  }
  if (ctDepth >= MDL_MAX_MODEL_DEPTH) {
    static BOOL bReported = FALSE;
    if (!bReported) {
      bReported = TRUE;
      conWarning("Child models nest deeper than %1 levels; the deeper ones are not drawn.\n", MDL_MAX_MODEL_DEPTH);
    }
    return -1;
  }

  CSkeletonLOD *pslod = ChooseSkeletonLOD(pmc, fD);
  const IDENT idTarget = pmcc != nullptr ? pmcc->mcc_idTargetBone : IDENT();
  INDEX iParentBone = 0;
  if (iParent != 0 && !idTarget.IsEmpty()) {
    const RenderModelEntry &rmeParent = mrs.mrs_armeModels[iParent];
    if (rmeParent.rme_pslodSkeleton == nullptr) return -1;
    const INDEX iBone = mdlFindLODBone(rmeParent.rme_pslodSkeleton, idTarget);
    // The bone may be missing from the LOD the parent uses at this distance; the child is then not
    // drawn.
    if (iBone < 0) return -1;
    iParentBone = rmeParent.rme_iFirstBone + iBone;
  }

  RenderModelEntry rme;
  rme.rme_iParentBone = iParentBone;
  rme.rme_iParentEntry = iParent;
  rme.rme_pmiModel = pmi;
  rme.rme_pmccChild = pmcc;
  rme.rme_pslodSkeleton = pslod;
  if (pslod != nullptr) {
    rme.rme_ctBoneLookups = pslod->slod_ablBoneLookupTable.Count();
    // An empty table has no first element whose address could be taken.
    rme.rme_pblBoneLookups = rme.rme_ctBoneLookups > 0 ? &pslod->slod_ablBoneLookupTable[0] : nullptr;
  }
  // The current counts become the first indices, so they must be read before any mesh or bone of
  // this model is appended.
  rme.rme_iFirstMesh = mrs.mrs_armheMeshes.Count();
  rme.rme_iFirstEditMesh = mrs.mrs_aremeEditMeshes.Count();
  rme.rme_iFirstBone = mrs.mrs_arbeBones.Count();
  const INDEX iEntry = mrs.mrs_armeModels.Count();
  mrs.mrs_armeModels.Push(rme);

  // Bones go before meshes because AppendSurface looks up weight maps by bone name among the bones
  // already pushed.
  if (pslod != nullptr) AppendBones(iEntry, pslod, iParentBone);
  // An instance without a configuration keeps its entry but gets no meshes or children, not even
  // those of its mutator.
  if (pmc == nullptr) return iEntry;

  for (INDEX iMesh = 0; iMesh < pmc->mc_amshMeshes.Count(); iMesh++) {
    CMeshInstance &mshi = pmc->mc_amshMeshes[iMesh];
    CMesh *pmsh = mshi.mshi_spMesh.Get();
    if (pmsh == nullptr) continue;
    AppendMesh(iEntry, mshi, pmsh, fD, fF);
  }

  if (pmi->mi_pmmMutator != nullptr) AppendChildren(pmi->mi_pmmMutator->mm_cmiChildren, iEntry, fD, fF);
  AppendChildren(pmc->mc_cmiChildren, iEntry, fD, fD);
  return iEntry;
}

// The index counts within the LOD; add the model's first bone to get an index into the render
// state.
INDEX mdlFindLODBone(CSkeletonLOD *pslod, IDENT idBone) {
  if (pslod == nullptr) return -1;
  for (INDEX i = 0; i < pslod->slod_asbBones.Count(); i++) {
    if (pslod->slod_asbBones[i].sb_idName == idBone) return i;
  }
  return -1;
}

// The index counts over the bones of all models added so far, and the earliest bone with the name
// wins.
INDEX mdlFindBone(IDENT idBone) {
  ModelRenderState &mrs = mdlGetRenderState();
  for (INDEX i = 1; i < mrs.mrs_arbeBones.Count(); i++) {
    const SkeletonBone *psb = mrs.mrs_arbeBones[i].rbe_psbBone;
    if (psb != nullptr && psb->sb_idName == idBone) return i;
  }
  return -1;
}
