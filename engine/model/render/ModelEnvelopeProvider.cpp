/*
 * Presents one model instance's skeleton as a set of envelopes. Names, rest values and lengths are
 * read from the skeleton, posed placements come from mdlGetBonePlacement, and the box and glyph
 * are sized from the bone length. The only state is the pointer to the instance, so each answer
 * follows the configuration the instance holds at that moment. Targets, boxes and glyphs use the
 * finest level of detail, while the channel defaults go through the skeleton's whole list of
 * levels.
 */
#include "engine/model/render/ModelEnvelopeProvider.h"

#include "core/base/CodeGuard.h"
#include "core/base/Rotation.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/model/render/ModelConfiguration.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CModelEnvelopeProvider, CEnvelopeProvider, 1, MDO_CREATABLE)
  MD_MEMBER(maq_pmiModel, "1").Flags(SMF_TEMPORARY)
MD_END_CLASS();

namespace {

// The box's half width per unit of bone length, as the single-precision value of 1/18.
constexpr FLOAT BONE_BOX_WIDTH = 0.0555556f;

// The configuration of the instance served; reported when there is none.
CModelConfiguration *ServedConfiguration(CModelInstance *pmi) {
  CModelConfiguration *pmc = pmi != nullptr ? pmi->mi_pmcConfiguration.Get() : nullptr;
  if (pmc == nullptr) DBG_CODEGUARD_ONCE();
  return pmc;
}

// The finest LOD of the configuration's skeleton; null without a skeleton or LODs.
CSkeletonLOD *FinestLOD(CModelConfiguration *pmc) {
  CSkeleton *pskl = pmc->mc_psklSkeletion.Get();
  if (pskl == nullptr) return nullptr;
  const INDEX iLOD = sklFindLOD(pskl, 0.0f);
  if (iLOD < 0) return nullptr;
  return sklGetLOD(pskl, iLOD);
}

// Null stands both for a skeleton without levels and for a name the finest level lacks, so callers
// need only one test.
SkeletonBone *FinestBone(CModelConfiguration *pmc, IDENT idBone) {
  CSkeletonLOD *pslod = FinestLOD(pmc);
  return pslod != nullptr ? sklFindBone(pslod, idBone) : nullptr;
}

} // namespace

CAnimHost *CModelEnvelopeProvider::GetAnimHost() {
  // Reads the instance directly and not through ServedConfiguration, so a missing instance or
  // configuration gives null here without a report.
  CModelConfiguration *pmc = maq_pmiModel != nullptr ? maq_pmiModel->mi_pmcConfiguration.Get() : nullptr;
  return pmc != nullptr ? pmc->mc_pmahAnimHost : nullptr;
}

CAnimQueue *CModelEnvelopeProvider::GetAnimQueue() {
  return maq_pmiModel != nullptr ? &maq_pmiModel->mi_aqAnimQueue : nullptr;
}

void CModelEnvelopeProvider::GetEnvelopeTargets(CStaticStackArray<CEnvelopeTarget> &aetTargets) {
  CModelConfiguration *pmc = ServedConfiguration(maq_pmiModel);
  if (pmc == nullptr) return;
  CSkeletonLOD *pslod = FinestLOD(pmc);
  if (pslod == nullptr) return;
  // Targets are appended; entries already in the list stay in front of them.
  for (const SkeletonBone &sb : pslod->slod_asbBones) {
    CEnvelopeTarget et;
    et.et_idTargetName = sb.sb_idName;
    et.et_idParentTargetName = sb.sb_idParent;
    aetTargets.Push(et);
  }
}

void CModelEnvelopeProvider::GetChannelDefaults(IDENT idTarget, CStaticStackArray<CChannelDefault> &acdDefaults) {
  CModelConfiguration *pmc = ServedConfiguration(maq_pmiModel);
  if (pmc == nullptr) return;
  static const char *const astrChannels[6] = {"Pos.X", "Pos.Y", "Pos.Z", "Rot.H", "Rot.P", "Rot.B"};
  // The list may hold entries already, so the six new ones are addressed from the count before the
  // pushes: with 4 present, Pos.X lands at index 4 and Rot.B at 9.
  const INDEX iFirst = acdDefaults.Count();
  for (const char *strChannel : astrChannels) {
    CChannelDefault cd;
    cd.cd_idName = IDENT(strChannel);
    cd.cd_fValue = 0.0f; // a bone that no LOD has keeps zeros, never what the storage held
    acdDefaults.Push(cd);
  }
  CSkeleton *pskl = pmc->mc_psklSkeletion.Get();
  if (pskl == nullptr) return;
  for (CSkeletonLOD &slod : pskl->skl_aslodSkeletonLODs) {
    const SkeletonBone *psb = sklFindBone(&slod, idTarget);
    if (psb == nullptr) continue;
    FLOAT fH = 0.0f, fP = 0.0f, fB = 0.0f;
    mthEulerFromQuaternion(fH, fP, fB, psb->sb_qvRelPlacement.q);
    // The order has to match astrChannels, because values and names are paired by index alone.
    const FLOAT afValues[6] = {psb->sb_qvRelPlacement.v.x, psb->sb_qvRelPlacement.v.y, psb->sb_qvRelPlacement.v.z,
                               fH, fP, fB};
    for (INDEX i = 0; i < 6; i++) acdDefaults[iFirst + i].cd_fValue = afValues[i];
  }
}

Matrix34f CModelEnvelopeProvider::GetEnvelopeMatrix(IDENT idTarget) {
  if (ServedConfiguration(maq_pmiModel) == nullptr) return Matrix34f();
  Matrix34f m;
  // A failed query leaves the identity in m, which would look like a real placement, so the zero
  // matrix is returned in its place.
  if (!mdlGetBonePlacement(maq_pmiModel, idTarget, m)) return Matrix34f();
  return m;
}

Matrix34f CModelEnvelopeProvider::ConvertEnvelopeMatrix(IDENT idTarget, const Matrix34f &m) {
  CModelConfiguration *pmc = ServedConfiguration(maq_pmiModel);
  if (pmc == nullptr) return m;
  CSkeletonLOD *pslod = FinestLOD(pmc);
  if (pslod == nullptr) return m;
  const SkeletonBone *psb = sklFindBone(pslod, idTarget);
  if (psb == nullptr || psb->sb_idParent.IsEmpty()) return m;
  if (sklFindBone(pslod, psb->sb_idParent) == nullptr) return m;
  Matrix34f mParent;
  if (!mdlGetBonePlacement(maq_pmiModel, psb->sb_idParent, mParent)) return m;
  Matrix34f mInverse;
  mthInvertPlacement(mInverse, mParent);
  // A posed placement is parent * local, so the parent's inverse in front leaves the local part: a
  // parent shifted by 2 on y and m shifted by 5 give a shift of 3.
  return mInverse * m;
}

Box3f CModelEnvelopeProvider::GetEnvelopeBox(IDENT idTarget) {
  CModelConfiguration *pmc = ServedConfiguration(maq_pmiModel);
  if (pmc == nullptr) return Box3f::Empty();
  const SkeletonBone *psb = FinestBone(pmc, idTarget);
  if (psb == nullptr) return Box3f::Empty();
  const FLOAT fL = psb->sb_fLength;
  // A bone of length 18 gets a half width of about 1, so its box runs from (-1, -1, -18) to (1, 1,
  // 0).
  const FLOAT fW = fL * BONE_BOX_WIDTH;
  return Box3f{-fW, -fW, -fL, fW, fW, 0.0f};
}

void CModelEnvelopeProvider::RenderEnvelopeBox(const Matrix34f &m, IDENT idTarget, BOOL bRender, BOOL bSelected) {
  CModelConfiguration *pmc = ServedConfiguration(maq_pmiModel);
  if (pmc == nullptr) return;
  const SkeletonBone *psb = FinestBone(pmc, idTarget);
  if (psb == nullptr) return;
  // Opaque (alpha in the top byte, then red, green, blue), chosen by (render, selected).
  static constexpr COLOR acolChoice[2][2] = {{0xFF000000, 0xFF003080}, {0xFFFF0000, 0xFFFFFFC0}};
  // Any nonzero flag is turned into 1 first, which keeps both indices inside the table.
  const COLOR col = acolChoice[bRender ? 1 : 0][bSelected ? 1 : 0];
  // The glyph is drawn in world space with the placement given: the model matrix goes back to the identity
  // and the products made from the old one are dropped.
  gfxSetModelMatrix(Matrix34f::Identity());
  mdlDrawBoneGlyph(m, psb->sb_fLength, col);
}
