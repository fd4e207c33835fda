/*
 * Poses a flattened model tree. Each entry's bones get local poses from its animation queue or
 * from the rest pose, these are multiplied down the parent chain into skinning matrices, and the
 * models are then placed, children on their parents' posed bones. The steps share the global
 * render state and the cache entry it points to, and have to run in that order. When the cache
 * still fits the tree, evaluation and matrix building are skipped. The single-bone variant
 * otherwise cuts the tree to one chain and works in a scratch cache.
 */
#include "engine/model/render/ModelPosing.h"

#include "core/base/CodeGuard.h"
#include "core/base/ProfileScope.h"
#include "core/base/Quaternion.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/AnimQueue.h"
#include "engine/model/Skeleton.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelEntryList.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/ModelServices.h"

#include <cmath>
#include <utility>

namespace {

const char PROFILE_PRECACHE[] = "PrecacheModelData()";
const char PROFILE_PRECACHE_BONE[] = "PrecacheModelDataForBone()";

// Animation data may carry quaternions that drifted from unit length; a matrix built from such a quaternion
// would scale the bone and everything skinned to it.
Quaternion4f UnitQuaternion(const Quaternion4f &q) {
  const FLOAT fLength = std::sqrt(mthDot(q, q));
  // The negated comparison also catches NaN, for which > is false. A zero, infinite or NaN length
  // falls back to no rotation.
  if (!(fLength > 0.0f) || !std::isfinite(fLength)) return Quaternion4f::Identity();
  // A length within 0.0001 of 1 is accepted as it is, which spares the divisions and their
  // rounding.
  if (std::fabs(fLength - 1.0f) <= 1e-4f) return q;
  return {q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength};
}

// The rotation fills the first three columns and the position the last. The quaternion (0, 0,
// 0.7071, 0.7071) gives m00 = 0, m01 = -1 and m10 = 1, a quarter turn that takes x to y.
Matrix34f MatrixFromRotationAndPosition(const Quaternion4f &qIn, const Vector3f &v) {
  const Quaternion4f q = UnitQuaternion(qIn);
  const FLOAT x = q.x, y = q.y, z = q.z, w = q.w;
  return Matrix34f{1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),     v.x,
                   2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),     v.y,
                   2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y), v.z};
}

Matrix34f MatrixFromPlacement(const QuatVect &qv) {
  return MatrixFromRotationAndPosition(qv.q, qv.v);
}

void PutBonesAtRest(const RenderModelEntry &rme) {
  ModelRenderState &mrs = mdlGetRenderState();
  for (INDEX iBone = rme.rme_iFirstBone; iBone < rme.rme_iFirstBone + rme.rme_ctBones; iBone++) {
    RenderBoneEntry &rbe = mrs.mrs_arbeBones[iBone];
    // The rest pose is relative to the parent, like an evaluated pose, so mdlComputeBoneMatrices
    // treats both alike. Entries without a skeleton bone keep what they hold.
    if (rbe.rbe_psbBone == nullptr) continue;
    rbe.rbe_qRotation = rbe.rbe_psbBone->sb_qvRelPlacement.q;
    rbe.rbe_vPosition = rbe.rbe_psbBone->sb_qvRelPlacement.v;
  }
}

void SetCachedAnimated(INDEX iEntry, BOOL bAnimated) {
  CModelInstanceCache *pmic = mdlGetRenderState().mrs_pmicCache;
  // With no cache, or one with too few records, the flag lives only in the model entry.
  if (pmic == nullptr || iEntry >= pmic->mic_amcrRecords.Count()) return;
  pmic->mic_amcrRecords[iEntry].mcr_bAnimated = bAnimated;
}

void EvaluateBones(const RenderModelEntry &rme) {
  ModelRenderState &mrs = mdlGetRenderState();
  CEvaluationQuery &eq = mrs.mrs_eqBones;
  // The query is shared by all models. Rows left from the previous one would shift the row numbers
  // by which the results are read back below.
  eq.Clear();
  // An entry that mdlReduceToBoneChain left without bones still has its old lookup rows. The
  // smaller count is then 0, so those outdated indices are not used.
  const INDEX ctRows = rme.rme_ctBones < rme.rme_ctBoneLookups ? rme.rme_ctBones : rme.rme_ctBoneLookups;
  for (INDEX iRow = 0; iRow < ctRows; iRow++) {
    const BoneLookup &bl = rme.rme_pblBoneLookups[iRow];
    const INDEX iBone = rme.rme_iFirstBone + bl.bl_iBoneIndex;
    const SkeletonBone *psb = mrs.mrs_arbeBones[iBone].rbe_psbBone;
    CPositionEval pe;
    // The result starts at the rest pose too, so a row that the evaluation leaves alone comes out
    // at rest.
    pe.er_vDefault = pe.er_vTemporary = pe.er_vResult = psb->sb_qvRelPlacement.v;
    CRotationEval re;
    re.er_vDefault = re.er_vTemporary = re.er_vResult = psb->sb_qvRelPlacement.q;
    eq.eq_aidEnvelopes.Push(bl.bl_idBoneName);
    eq.eq_apePositions.Push(pe);
    eq.eq_areRotations.Push(re);
    eq.eq_afPosLengths.Push(psb->sb_fOffsetLength);
  }
  aniEvaluate(eq);
  for (INDEX iRow = 0; iRow < ctRows; iRow++) {
    RenderBoneEntry &rbe = mrs.mrs_arbeBones[rme.rme_iFirstBone + rme.rme_pblBoneLookups[iRow].bl_iBoneIndex];
    rbe.rbe_vPosition = eq.eq_apePositions[iRow].er_vResult;
    rbe.rbe_qRotation = eq.eq_areRotations[iRow].er_vResult;
  }
}

void EvaluateMorphs(const RenderModelEntry &rme) {
  ModelRenderState &mrs = mdlGetRenderState();
  for (INDEX iMesh = rme.rme_iFirstMesh; iMesh < rme.rme_iFirstMesh + rme.rme_ctMeshes; iMesh++) {
    const RenderMeshEntry &rmhe = mrs.mrs_armheMeshes[iMesh];
    for (INDEX iSurface = rmhe.rmhe_iFirstSurface; iSurface < rmhe.rmhe_iFirstSurface + rmhe.rmhe_ctSurfaces;
         iSurface++) {
      RenderSurfaceEntry &rse = mrs.mrs_arseSurfaces[iSurface];
      for (INDEX iMorph = rse.rse_iFirstMorph; iMorph < rse.rse_iFirstMorph + rse.rse_ctMorphs; iMorph++) {
        RenderMorphEntry &rmoe = mrs.mrs_armoeMorphs[iMorph];
        // The current factor serves both as the default and as the preset output, so it survives
        // if the call writes nothing.
        FLOAT fFactor = rmoe.rmoe_fFactor;
        aniEvaluateStrength(rmoe.rmoe_fFactor, rmoe.rmoe_idMorphMap, fFactor);
        rmoe.rmoe_fFactor = fFactor;
        // One morph is enough to mark the surface, and the flag is only raised here: factors 0,
        // 0.0005 and 0.2 set it at the third.
        if (fFactor >= 0.001f) rse.rse_bMorphsActive = TRUE;
      }
    }
  }
}

// Whether the cache still holds the matrices of this tree at this clock and queue age.
BOOL CanReuse(CModelInstanceCache *pmic, CModelInstance *pmi) {
  ModelRenderState &mrs = mdlGetRenderState();
  if (!mdlIsCacheValid(pmic)) return FALSE;
  const INDEX ctModels = mrs.mrs_armeModels.Count();
  if (pmic->mic_amcrRecords.Count() != ctModels) return FALSE;
  // Equal keys give equal bone counts; the check keeps a stale cache from being read past its end.
  if (pmic->mic_amBoneTransform.Count() != mrs.mrs_arbeBones.Count()) return FALSE;
  for (INDEX i = 1; i < ctModels; i++) {
    // The key is the address of the skeleton level of detail, so a different level at any entry
    // refuses the cache. Entry 0 is the root, which has no skeleton, and is left out.
    if (pmic->mic_amcrRecords[i].mcr_ulKey != std::uintptr_t(mrs.mrs_armeModels[i].rme_pslodSkeleton)) return FALSE;
  }
  // Morph factors are kept in the render state and not in the cache, so a tree with morphs is
  // evaluated on every call.
  if (mrs.mrs_armoeMorphs.Count() > 0) return FALSE;
  return pmic->mic_ulQueueAge == pmi->mi_aqAnimQueue.GetAge();
}

// On reuse mdlAnimateModel does not run, so the flags it would set are taken from the records.
// Local rotations and positions are not restored; only the cached matrices describe the pose then.
void TakeCachedFlags(CModelInstanceCache *pmic) {
  ModelRenderState &mrs = mdlGetRenderState();
  for (INDEX i = 1; i < mrs.mrs_armeModels.Count(); i++) {
    mrs.mrs_armeModels[i].rme_bAnimated = pmic->mic_amcrRecords[i].mcr_bAnimated;
  }
}

void SizeCache(CModelInstanceCache *pmic) {
  ModelRenderState &mrs = mdlGetRenderState();
  mdlSetListCount(pmic->mic_amcrRecords, mrs.mrs_armeModels.Count());
  mdlSetListCount(pmic->mic_amBoneTransform, mrs.mrs_arbeBones.Count());
  // The loops over entries and bones start at 1, so the root's slots are filled here. The identity
  // lets bones attached to the root bone multiply by their parent like any others.
  pmic->mic_amcrRecords[0] = CModelCacheRecord{FALSE, 0};
  pmic->mic_amBoneTransform[0] = Matrix34f::Identity();
}

} // namespace

void mdlAnimateModel(INDEX iEntry) {
  ModelRenderState &mrs = mdlGetRenderState();
  if (iEntry <= 0 || iEntry >= mrs.mrs_armeModels.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  RenderModelEntry &rme = mrs.mrs_armeModels[iEntry];
  CModelInstance *pmi = rme.rme_pmiModel;
  // This path leaves before aniBeginEvaluation, so there is no evaluation to end.
  if (!mdl_bAllowAnimations || pmi == nullptr || pmi->mi_pmcConfiguration.Get() == nullptr) {
    PutBonesAtRest(rme);
    rme.rme_bAnimated = FALSE;
    SetCachedAnimated(iEntry, FALSE);
    return;
  }
  const BOOL bAnimated = aniBeginEvaluation(&pmi->mi_aqAnimQueue);
  if (bAnimated) {
    EvaluateBones(rme);
    if (mrs.mrs_armoeMorphs.Count() > 0) EvaluateMorphs(rme);
  } else {
    PutBonesAtRest(rme);
  }
  rme.rme_bAnimated = bAnimated;
  SetCachedAnimated(iEntry, bAnimated);
  // Ends the evaluation for both outcomes, including the one where aniBeginEvaluation returned
  // FALSE.
  aniEndEvaluation();
}

void mdlAnimateAllModels() {
  for (INDEX i = 1; i < mdlGetRenderState().mrs_armeModels.Count(); i++) mdlAnimateModel(i);
}

void mdlComputeBoneMatrices() {
  ModelRenderState &mrs = mdlGetRenderState();
  CModelInstanceCache *pmic = mrs.mrs_pmicCache;
  // The matrices are written straight into the cache, so SizeCache must have run for the current
  // bone list.
  if (pmic == nullptr || pmic->mic_amBoneTransform.Count() < mrs.mrs_arbeBones.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<Matrix34f> &am = pmic->mic_amBoneTransform;
  for (INDEX iEntry = 1; iEntry < mrs.mrs_armeModels.Count(); iEntry++) {
    const RenderModelEntry &rme = mrs.mrs_armeModels[iEntry];
    for (INDEX iBone = rme.rme_iFirstBone; iBone < rme.rme_iFirstBone + rme.rme_ctBones; iBone++) {
      const RenderBoneEntry &rbe = mrs.mrs_arbeBones[iBone];
      const Matrix34f mL = MatrixFromRotationAndPosition(rbe.rbe_qRotation, rbe.rbe_vPosition);
      const BOOL bSkeletonRoot = rbe.rbe_psbBone != nullptr && rbe.rbe_psbBone->sb_idParent.IsEmpty();
      // A child model's skeleton roots stand in the child's own frame, which its placement already holds.
      if (rbe.rbe_iParentBone < 0 || rbe.rbe_iParentBone >= iBone || (bSkeletonRoot && rme.rme_pmccChild != nullptr)) {
        // A parent index that is not below the bone's own also ends up here, because that parent's
        // matrix would not be computed yet.
        am[iBone] = mL;
      } else {
        am[iBone] = am[rbe.rbe_iParentBone] * mL;
      }
    }
  }
  // This needs a pass of its own: children multiply by their parent's posed matrix, and an inverse
  // rest placement already folded into it would spoil every bone below. A bone resting at x = 2
  // and posed at x = 5 ends with a shift of 3.
  for (INDEX iBone = 1; iBone < mrs.mrs_arbeBones.Count(); iBone++) {
    const SkeletonBone *psb = mrs.mrs_arbeBones[iBone].rbe_psbBone;
    if (psb != nullptr) am[iBone] = am[iBone] * psb->sb_mInvAbsPlacement;
  }
}

void mdlGetBoneAbsMatrix(INDEX iBone, Matrix34f &m) {
  ModelRenderState &mrs = mdlGetRenderState();
  CModelInstanceCache *pmic = mrs.mrs_pmicCache;
  // PrecacheModelData takes no cache for a tree without bones or morphs, yet the root bone can
  // still be asked for, so this case is answered without a report.
  if (iBone == 0 && (pmic == nullptr || pmic->mic_amBoneTransform.Count() == 0)) {
    m = Matrix34f::Identity();
    return;
  }
  if (pmic == nullptr || iBone < 0 || iBone >= mrs.mrs_arbeBones.Count() ||
      iBone >= pmic->mic_amBoneTransform.Count()) {
    DBG_CODEGUARD_ONCE();
    m = Matrix34f::Identity();
    return;
  }
  const Matrix34f &mS = pmic->mic_amBoneTransform[iBone];
  const SkeletonBone *psb = mrs.mrs_arbeBones[iBone].rbe_psbBone;
  if (psb == nullptr) {
    m = mS;
    return;
  }
  // Undoes the last pass of mdlComputeBoneMatrices: the stored matrix is posed * inverse rest, so
  // multiplying by the rest placement gives the posed one back. A stored shift of 3 and a rest at
  // x = 2 give x = 5.
  Matrix34f mAbs;
  mthInvertPlacement(mAbs, psb->sb_mInvAbsPlacement);
  m = mS * mAbs;
}

void mdlComputeModelPlacements() {
  ModelRenderState &mrs = mdlGetRenderState();
  for (INDEX iEntry = 1; iEntry < mrs.mrs_armeModels.Count(); iEntry++) {
    RenderModelEntry &rme = mrs.mrs_armeModels[iEntry];
    // Relies on parents standing before their children in the list. The parent's placement already
    // includes its stretch, so children inherit it.
    const Matrix34f mP = mrs.mrs_armeModels[rme.rme_iParentEntry].rme_mPlacement;
    Matrix34f m = mP;
    if (rme.rme_pmccChild != nullptr) {
      const Matrix34f mO = MatrixFromPlacement(rme.rme_pmccChild->mcc_qvTargetOffset);
      // Bone 0 is the root and a negative index means no bone; in both cases the child hangs on
      // the parent model's placement itself.
      if (rme.rme_iParentBone <= 0) {
        m = mP * mO;
      } else {
        Matrix34f mB;
        mdlGetBoneAbsMatrix(rme.rme_iParentBone, mB);
        m = mP * mB * mO;
      }
    }
    // Scaling the columns stretches along the model's own axes before rotation. The last column is
    // left alone, so the model's origin does not move.
    const Vector3f &v = rme.rme_pmiModel->mi_vStretch;
    m.m00 *= v.x;
    m.m10 *= v.x;
    m.m20 *= v.x;
    m.m01 *= v.y;
    m.m11 *= v.y;
    m.m21 *= v.y;
    m.m02 *= v.z;
    m.m12 *= v.z;
    m.m22 *= v.z;
    rme.rme_mPlacement = m;
  }
}

// Keeps only the bone and its ancestors and renumbers them from the root down. With bones 0, 1
// (parent 0), 2 (parent 1) and 3 (parent 1), reducing to bone 3 keeps 0, 1 and 3 as 0, 1 and 2 and
// drops bone 2. Earlier bone indices are invalid afterwards.
void mdlReduceToBoneChain(INDEX iBone) {
  ModelRenderState &mrs = mdlGetRenderState();
  const INDEX ctBones = mrs.mrs_arbeBones.Count();
  const INDEX ctModels = mrs.mrs_armeModels.Count();
  if (iBone < 0 || iBone >= ctBones) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The chain, from the bone up; parents always come before their children, so it ends within the list.
  CStaticStackArray<INDEX> &aiNew = mrs.mrs_aiChainIndex;
  mdlSetListCount(aiNew, ctBones);
  for (INDEX i = 0; i < ctBones; i++) aiNew[i] = -1;
  CStaticStackArray<INDEX> &actChain = mrs.mrs_actChainBones;
  mdlSetListCount(actChain, ctModels);
  for (INDEX i = 0; i < ctModels; i++) actChain[i] = 0;
  INDEX ctChain = 0;
  for (INDEX i = iBone; i >= 0 && ctChain <= ctBones; i = mrs.mrs_arbeBones[i].rbe_iParentBone) {
    aiNew[i] = ctChain++; // counted from the bone's end for now
    actChain[mrs.mrs_arbeBones[i].rbe_iModelEntry]++;
    // A parent index that does not go down would make the walk run in circles, so the chain ends
    // there.
    if (mrs.mrs_arbeBones[i].rbe_iParentBone >= i) break;
  }
  CStaticStackArray<RenderBoneEntry> &arbeChain = mrs.mrs_arbeChain;
  mdlSetListCount(arbeChain, ctChain);
  for (INDEX i = 0; i < ctBones; i++) {
    if (aiNew[i] < 0) continue;
    // Turns the count from the bone's end into one from the root: in a chain of three, 0, 1, 2
    // become 2, 1, 0. Each parent is then simply the index before, and the root gets -1.
    aiNew[i] = ctChain - 1 - aiNew[i];
    RenderBoneEntry rbe = mrs.mrs_arbeBones[i];
    rbe.rbe_iParentBone = aiNew[i] - 1;
    arbeChain[aiNew[i]] = rbe;
  }

  // The lookup rows of the chain's bones, each entry's rows relative to its new first bone.
  CStaticStackArray<BoneLookup> &ablNew = mrs.mrs_ablChainLookups;
  CStaticStackArray<INDEX> &aiFirstRow = mrs.mrs_aiChainFirstRow;
  ablNew.ssa_ctUsed = 0;
  mdlSetListCount(aiFirstRow, ctModels + 1);
  INDEX ctBefore = 0;
  for (INDEX iEntry = 0; iEntry < ctModels; iEntry++) {
    const RenderModelEntry &rme = mrs.mrs_armeModels[iEntry];
    aiFirstRow[iEntry] = ablNew.Count();
    for (INDEX iRow = 0; iRow < rme.rme_ctBoneLookups; iRow++) {
      const INDEX iOld = rme.rme_iFirstBone + rme.rme_pblBoneLookups[iRow].bl_iBoneIndex;
      if (iOld < 0 || iOld >= ctBones || aiNew[iOld] < 0) continue;
      BoneLookup bl;
      bl.bl_idBoneName = rme.rme_pblBoneLookups[iRow].bl_idBoneName;
      // Rows count from their entry's first bone, and ctBefore is the number of chain bones in
      // earlier entries: new index 2 with one bone before it becomes row index 1.
      bl.bl_iBoneIndex = aiNew[iOld] - ctBefore;
      ablNew.Push(bl);
    }
    ctBefore += actChain[iEntry];
  }
  // The extra last element closes the table, so each entry's row count is the difference to the
  // next element.
  aiFirstRow[ctModels] = ablNew.Count();

  ctBefore = 0;
  for (INDEX iEntry = 0; iEntry < ctModels; iEntry++) {
    RenderModelEntry &rme = mrs.mrs_armeModels[iEntry];
    rme.rme_iFirstBone = ctBefore;
    rme.rme_ctBones = actChain[iEntry];
    // A child attached to a dropped bone gets -1, which mdlComputeModelPlacements takes as no
    // bone.
    if (rme.rme_iParentBone >= 0) rme.rme_iParentBone = rme.rme_iParentBone < ctBones ? aiNew[rme.rme_iParentBone] : -1;
    // With no meshes left, EvaluateMorphs finds nothing to do for a reduced tree.
    rme.rme_ctMeshes = 0;
    rme.rme_ctEditMeshes = 0;
    if (iEntry > 0 && actChain[iEntry] > 0) {
      rme.rme_ctBoneLookups = aiFirstRow[iEntry + 1] - aiFirstRow[iEntry];
      rme.rme_pblBoneLookups = rme.rme_ctBoneLookups > 0 ? ablNew.begin() + aiFirstRow[iEntry] : nullptr;
    }
    ctBefore += actChain[iEntry];
  }

  std::swap(mrs.mrs_arbeBones, arbeChain);
  // The row pointers set above point into ablNew's storage, so they depend on the swap handing
  // over that storage and not copying the elements.
  std::swap(mrs.mrs_ablReducedLookups, ablNew);
  arbeChain.ssa_ctUsed = 0;
  ablNew.ssa_ctUsed = 0;
  aiNew.ssa_ctUsed = 0;
  actChain.ssa_ctUsed = 0;
  aiFirstRow.ssa_ctUsed = 0;
}

void mdlFillBonePalette() {
  ModelRenderState &mrs = mdlGetRenderState();
  CModelInstanceCache *pmic = mrs.mrs_pmicCache;
  const INDEX ctMaps = mrs.mrs_arweWeightMaps.Count();
  mdlSetListCount(mrs.mrs_amBonePalette, ctMaps);
  for (INDEX i = 0; i < ctMaps; i++) {
    const INDEX iBone = mrs.mrs_arweWeightMaps[i].rwe_iBone;
    // A weight map without a usable matrix gets the identity, so the palette keeps one slot per
    // weight map, in the same order.
    const BOOL bKnown = pmic != nullptr && iBone >= 0 && iBone < pmic->mic_amBoneTransform.Count();
    mrs.mrs_amBonePalette[i] = bKnown ? pmic->mic_amBoneTransform[iBone] : Matrix34f::Identity();
  }
}

void PrecacheModelData(CModelInstance *pmi, const Matrix34f &mPlacement, FLOAT fDistance) {
  CProfileScope ps(PROFILE_PRECACHE);
  ModelRenderState &mrs = mdlGetRenderState();
  mdlBeginRenderState(mPlacement);
  // A negative mdlCurrentFadeDistance means that no override is set, and the call's own distance
  // is used for fading.
  const FLOAT fFade = mdlCurrentFadeDistance >= 0.0f ? mdlCurrentFadeDistance : fDistance;
  mdlAddModel(pmi, nullptr, 0, fDistance, fFade);
  // The root bone is always in the list, so only a count above 1 means that there is something to
  // pose.
  if (mrs.mrs_arbeBones.Count() > 1 || mrs.mrs_armoeMorphs.Count() > 0) {
    CModelInstanceCache *pmic = mdlAcquireCache(pmi);
    mrs.mrs_pmicCache = pmic;
    if (CanReuse(pmic, pmi)) {
      TakeCachedFlags(pmic);
    } else {
      SizeCache(pmic);
      // SizeCache sets only the first record. The keys and the queue age written here are what
      // CanReuse compares on the next call.
      for (INDEX i = 1; i < mrs.mrs_armeModels.Count(); i++) {
        pmic->mic_amcrRecords[i].mcr_ulKey = std::uintptr_t(mrs.mrs_armeModels[i].rme_pslodSkeleton);
      }
      pmic->mic_ulQueueAge = pmi->mi_aqAnimQueue.GetAge();
      mdlAnimateAllModels();
      mdlComputeBoneMatrices();
    }
    mdlTouchCache(pmic);
  }
  // Placements are not cached, and trees without bones need them as well, so this runs on every
  // path.
  mdlComputeModelPlacements();
}

void PrecacheModelDataForBone(CModelInstance *pmi, IDENT idBone, const Matrix34f &mPlacement, FLOAT fDistance) {
  CProfileScope ps(PROFILE_PRECACHE_BONE);
  ModelRenderState &mrs = mdlGetRenderState();
  mdlBeginRenderState(mPlacement);
  mdlAddModel(pmi, nullptr, 0, fDistance, fDistance);
  const INDEX iBone = mdlFindBone(idBone);
  // For an unknown bone the tree stays listed, but its models are not placed.
  if (iBone < 0) return;
  CModelInstanceCache *pmic = mdlAcquireCache(pmi);
  // Has to come before the reduction, because the cache describes the full tree and its counts
  // would not match a single chain.
  if (CanReuse(pmic, pmi)) {
    mrs.mrs_pmicCache = pmic;
    TakeCachedFlags(pmic);
  } else {
    mdlReduceToBoneChain(iBone);
    // The cut-down matrices go into the scratch cache, so the instance's own entry is not
    // overwritten with a partial tree. The bone list stays complete on reuse and is renumbered
    // here, so the bone has to be found again by name afterwards.
    CModelInstanceCache *pmicScratch = mdlGetScratchCache();
    mrs.mrs_pmicCache = pmicScratch;
    SizeCache(pmicScratch);
    mdlAnimateAllModels();
    mdlComputeBoneMatrices();
  }
  mdlComputeModelPlacements();
}
