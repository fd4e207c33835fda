/*
 * Describes model configurations and their parts to the metadata, checks what was loaded, and
 * derives the distances at which models fade and stop being drawn. After a load the checks come
 * first; a step shared with cloning then links the animation host to its owner and computes the
 * distances. These are gathered upwards, from mesh LODs to render meshes to the configuration, and
 * child configurations are computed recursively before they are merged. Material overrides feed
 * that computation, since translucent surfaces decide where fading begins. The rest handles
 * ownership of the parts and the replacement model.
 */
#include "engine/model/render/ModelConfiguration.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelEnvelopeProvider.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Shader.h"

#include <algorithm>
#include <cmath>
#include <vector>

MD_MODULE("Engine");

namespace {

// Start value for minimums, and also the distance that stands for no limit.
constexpr FLOAT FAR_AWAY = 3e38f;
// Start value for maximums; it lies below any usable distance, so the first one merged replaces
// it.
constexpr FLOAT NOT_SET = -3e38f;
// Children nest through their instances' configurations; data deeper than this is taken to be broken.
constexpr size_t MAX_CHILD_DEPTH = 64;

// The pointer comes untyped from the metadata; the cast holds because this function is registered
// for CMeshModifier alone.
CString DescribeModifier(CDataType *, void *pObject) {
  return static_cast<CMeshModifier *>(pObject)->Describe();
}

CString DescribeChild(CDataType *, void *pObject) {
  return static_cast<CModelConfigChild *>(pObject)->Describe();
}

bool IsFinite(const QuatVect &qv) {
  return mthIsFiniteVector(qv.v) && std::isfinite(qv.q.x) && std::isfinite(qv.q.y) && std::isfinite(qv.q.z) &&
         std::isfinite(qv.q.w);
}

// The mechanisms and the destructions are held as resources, their classes living in a higher area: what a
// file puts there must be of the class the member is for, known by its registered name. Another resource
// would be used as a holder, and the configuration itself there would hold itself and never be freed.
void ValidateHolder(const CSmartPointer &sp, const char *strMember, const char *strClass) {
  CSmartObject *pso = sp.GetRawObject();
  // An empty member is valid: a model need not have mechanisms or destructions.
  if (pso == nullptr) return;
  CDataType *pdtClass = mdtFindTypeByName(strClass);
  CDataType *pdt = pso->mdGetDataType();
  // A filled member passes only when both types are known; a class name that is not registered
  // counts as a mismatch.
  if (pdtClass != nullptr && pdt != nullptr && mdtIsDerivedFrom(pdt, pdtClass)) return;
  mdReadErrorF("CModelConfiguration, %1: a %2 where a %3 belongs.", strMember,
               CString(pdt != nullptr ? pdt->GetNameText() : "object of no class"), strClass);
}

// What the renderer and the culling would compute with garbage from: a box that is no box and placements that
// are no numbers. The reader's error names the file.
void ValidateConfiguration(const CModelConfiguration &mc) {
  ValidateHolder(mc.mc_pmthMechanisms, "mc_pmthMechanisms", "CMechanismTemplateHolder");
  ValidateHolder(mc.mc_pdhDestructions, "mc_pdhDestructions", "CDestructionHolder");
  const Box3f &box = mc.mc_boxBoundingBox;
  // Comparisons with a NaN are false, so the order test below would let such a box through; it
  // needs this test of its own.
  if (!renIsFiniteBox(box)) {
    mdReadError("CModelConfiguration, mc_boxBoundingBox: a coordinate is not a finite number.");
  }
  // Equal coordinates pass, so a flat box is accepted.
  if (box.x0 > box.x1 || box.y0 > box.y1 || box.z0 > box.z1) {
    mdReadErrorF("CModelConfiguration, mc_boxBoundingBox: the minimum (%1, %2, %3) lies above the maximum "
                 "(%4, %5, %6).",
                 box.x0, box.y0, box.z0, box.x1, box.y1, box.z1);
  }
  for (INDEX i = 0; i < mc.mc_cmiChildren.Count(); i++) {
    const CModelConfigChild &mcc = *mc.mc_cmiChildren[i];
    if (!IsFinite(mcc.mcc_qvTargetOffset)) {
      mdReadErrorF("CModelConfiguration, child %1 (\"%2\"), mcc_qvTargetOffset: not a finite placement.", i,
                   mcc.mcc_idName);
    }
    if (!mthIsFiniteVector(mcc.mcc_miChild.mi_vStretch)) {
      mdReadErrorF("CModelConfiguration, child %1 (\"%2\"), mi_vStretch: not a finite stretch.", i, mcc.mcc_idName);
    }
  }
}

// Runs after a clone and as the last step of a load, so both end with a linked host and fresh
// distances.
void ConfigurationFilledIn(CDataType *, void *pObject) {
  if (pObject == nullptr) return;
  // The untyped pointer stands for a CObject, so it is cast to that first; the second cast then
  // makes any address adjustment the class layout needs.
  CModelConfiguration *pmc = static_cast<CModelConfiguration *>(static_cast<CObject *>(pObject));
  // The owner link is not among the members described to the metadata, so it is set again here.
  // Without it the host's modifications would not reach the configuration.
  if (pmc->mc_pmahAnimHost != nullptr) pmc->mc_pmahAnimHost->mah_pmcOwner = pmc;
  mdlComputeFadeDistances(pmc);
}

void ConfigurationLoaded(CDataType *pdt, void *pObject) {
  if (pObject == nullptr) return;
  ValidateConfiguration(*static_cast<CModelConfiguration *>(static_cast<CObject *>(pObject)));
  ConfigurationFilledIn(pdt, pObject);
}

void InstanceLoaded(CDataType *, void *pObject) {
  if (pObject == nullptr) return;
  const CModelInstance &mi = *static_cast<CModelInstance *>(pObject);
  // A stretch of all zeros is finite and passes here; mdlAddModel refuses to add such an instance.
  if (!mthIsFiniteVector(mi.mi_vStretch)) mdReadError("CModelInstance, mi_vStretch: not a finite stretch.");
}

BOOL IsTranslucent(CShaderPreset *psp) {
  // A surface without a preset counts as opaque and so does not make its LOD fade.
  if (psp == nullptr) return FALSE;
  CShaderState ss;
  shaGetShaderPresetState(psp, ss);
  return !ss.ss_bOpaque;
}

// The range of one mesh LOD: from the distance where the next shorter LOD ends to its own maximum,
// and whether any of its surfaces is translucent.
struct FadeEntry {
  FLOAT fe_fStart;
  FLOAT fe_fMaxDistance;
  BOOL fe_bFading;
};

// Derives the cull and fade distances of one render mesh and stores them in it. With LODs ending
// at 10, 30 and 60, of which only the second has a translucent surface, the starts become 0, 10
// and 30, the cull distance 60, and fading runs from 10 to 30. A fade length of 20 then moves the
// end to 60, while the start stays at 10, the smaller of 10 and 40. The array afe is scratch space
// that the caller reuses between meshes.
void ComputeRenderMeshDistances(CModelConfiguration *pmc, INDEX iMesh, CRenderMesh &rm,
                                std::vector<FadeEntry> &afe) {
  afe.clear();
  for (CRenderMeshLOD &rml : rm.rm_aMeshLODs) {
    FadeEntry fe{0.0f, rml.rml_fMaxDistance, FALSE};
    for (CRenderMeshSection &rmsec : rml.rml_armsecSections) {
      for (CRenderMeshSurface &rms : rmsec.rmsec_amsrfSurfaces) {
        CShaderPreset *psp = mdlGetMeshModifierMaterial(pmc, iMesh, rml.rml_idName, rms.rms_idName);
        // Null means that no modifier matched or that the match has no material; the surface's own
        // preset decides in both cases.
        if (psp == nullptr) psp = mshGetSurfaceShaderPreset(&rms);
        if (IsTranslucent(psp)) fe.fe_bFading = TRUE;
      }
    }
    afe.push_back(fe);
  }
  for (FadeEntry &fe : afe) {
    for (const FadeEntry &feOther : afe) {
      // Comparing all pairs makes the result independent of the order of the LODs. LODs with the
      // same maximum do not count as shorter, so they share one start.
      if (feOther.fe_fMaxDistance < fe.fe_fMaxDistance) fe.fe_fStart = std::max(fe.fe_fStart, feOther.fe_fMaxDistance);
    }
  }
  rm.rm_fCullDistance = NOT_SET;
  rm.rm_fFadeOutStart = FAR_AWAY;
  rm.rm_fFadeOutEnd = NOT_SET;
  bool bAnyFading = false;
  for (const FadeEntry &fe : afe) {
    rm.rm_fCullDistance = std::max(rm.rm_fCullDistance, fe.fe_fMaxDistance);
    if (!fe.fe_bFading) continue;
    bAnyFading = true;
    rm.rm_fFadeOutStart = std::min(rm.rm_fFadeOutStart, fe.fe_fStart);
    rm.rm_fFadeOutEnd = std::max(rm.rm_fFadeOutEnd, fe.fe_fMaxDistance);
  }
  // Without translucent surfaces the fade range is empty and lies at the cull distance.
  if (!bAnyFading) {
    rm.rm_fFadeOutStart = rm.rm_fCullDistance;
    rm.rm_fFadeOutEnd = rm.rm_fCullDistance;
  }
  // An explicit fade length always ends at the cull distance and can only bring the start nearer.
  // With a cull distance of 100 and a length of 30, a start of 100 becomes 70; a length above 100
  // gives 0.
  if (rm.rm_fFadeLength > 0.0f && rm.rm_fCullDistance > 0.0f) {
    rm.rm_fFadeOutStart = std::max(0.0f, std::min(rm.rm_fFadeOutStart, rm.rm_fCullDistance - rm.rm_fFadeLength));
    rm.rm_fFadeOutEnd = rm.rm_fCullDistance;
  }
  // A mesh without LODs would otherwise keep -3e38 as its start, which would win the minimum in
  // ComputeDistances and pull the whole model's fade start to 0.
  if (afe.empty()) {
    rm.rm_fFadeOutStart = FAR_AWAY;
    rm.rm_fFadeOutEnd = FAR_AWAY;
  }
}

// The configurations being computed, outermost first: a child found on it would recurse without end.
void ComputeDistances(CModelConfiguration *pmc, std::vector<CModelConfiguration *> &apmcChain) {
  // The chain holds the current path, not everything visited. A configuration used by two siblings
  // is therefore computed twice and not mistaken for a cycle.
  apmcChain.push_back(pmc);
  pmc->mc_fFadeOutStart = FAR_AWAY;
  pmc->mc_fFadeOutEnd = NOT_SET;
  pmc->mc_fMaxDistance = NOT_SET;
  std::vector<FadeEntry> afe;
  for (INDEX iMesh = 0; iMesh < pmc->mc_amshMeshes.Count(); iMesh++) {
    // The mesh index passed on must be that of mc_amshMeshes, since the modifiers are looked up by
    // it; skipped meshes still use up their index.
    CRenderMesh *prm = mshGetRenderMesh(pmc->mc_amshMeshes[iMesh].mshi_spMesh.Get());
    if (prm == nullptr) continue;
    ComputeRenderMeshDistances(pmc, iMesh, *prm, afe);
    pmc->mc_fFadeOutStart = std::min(pmc->mc_fFadeOutStart, prm->rm_fFadeOutStart);
    pmc->mc_fFadeOutEnd = std::max(pmc->mc_fFadeOutEnd, prm->rm_fFadeOutEnd);
    pmc->mc_fMaxDistance = std::max(pmc->mc_fMaxDistance, prm->rm_fCullDistance);
  }
  for (INDEX iChild = 0; iChild < pmc->mc_cmiChildren.Count(); iChild++) {
    CModelConfigChild &mcc = *pmc->mc_cmiChildren[iChild];
    CModelConfiguration *pmcChild = mcc.mcc_miChild.mi_pmcConfiguration.Get();
    if (pmcChild == nullptr) continue;
    if (std::find(apmcChain.begin(), apmcChain.end(), pmcChild) != apmcChain.end()) {
      conWarning("Model '%1': child '%2' uses a model that contains it; its distances are left out.\n",
                 pmc->GetOwnerFileName(), mcc.mcc_idName);
      continue;
    }
    // The chain already includes this configuration, so at most 64 are being computed at once; a
    // child that would be the 65th is left out.
    if (apmcChain.size() >= MAX_CHILD_DEPTH) {
      conWarning("Model '%1': children nest deeper than %2 levels; child '%3' is left out of the distances.\n",
                 pmc->GetOwnerFileName(), INDEX(MAX_CHILD_DEPTH), mcc.mcc_idName);
      continue;
    }
    // The child must be finished before the merge below, which reads the distances this call
    // stores in it.
    ComputeDistances(pmcChild, apmcChain);
    pmc->mc_fFadeOutStart = std::min(pmc->mc_fFadeOutStart, pmcChild->mc_fFadeOutStart);
    pmc->mc_fFadeOutEnd = std::max(pmc->mc_fFadeOutEnd, pmcChild->mc_fFadeOutEnd);
    pmc->mc_fMaxDistance = std::max(pmc->mc_fMaxDistance, pmcChild->mc_fMaxDistance);
  }
  pmc->mc_fMaxDistance = std::max(pmc->mc_fMaxDistance, 0.0f);
  // Nothing gave a distance above 0: the maximum, raised from -3e38 to 0 by the line above, now
  // becomes unlimited, so an empty model is not treated as out of range at once.
  if (pmc->mc_fMaxDistance == 0.0f) pmc->mc_fMaxDistance = FAR_AWAY;
  // The maximum has to be final by now, as it is the upper bound of both clamps; std::clamp needs
  // an upper bound that is not below the lower one.
  pmc->mc_fFadeOutStart = std::clamp(pmc->mc_fFadeOutStart, 0.0f, pmc->mc_fMaxDistance);
  pmc->mc_fFadeOutEnd = std::clamp(pmc->mc_fFadeOutEnd, 0.0f, pmc->mc_fMaxDistance);
  // Left on the chain, this configuration would look like a cycle to a later sibling that uses it
  // as well.
  apmcChain.pop_back();
}

} // namespace

MD_BEGIN_CLASS(CMeshModifier, void, 2, MDO_CREATABLE)
  MD_MEMBER(mm_idSurface, "1").Label("Surface")
  MD_MEMBER(mm_idMeshLOD, "4").Label("MeshLOD")
  MD_MEMBER(mm_ulPlatforms, "5").Label("Platforms")
  MD_MEMBER(mm_pmtrMaterial, "3").Label("Material").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_OPERATION(DTFN_DESCRIBE, &DescribeModifier)
MD_END_CLASS();

MD_BEGIN_CLASS(CMeshModifierList, void, 1, MDO_CREATABLE)
  MD_MEMBER(mml_ammModifiers, "1").Label("Modifiers").Flags(SMF_RESIZE | SMF_REARRANGE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMeshInstance, void, 2, MDO_CREATABLE)
  MD_MEMBER(mshi_spMesh, "1").Label("Mesh").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(mshi_pmmlModifiers, "2").Label("Modifier list").Flags(SMF_OWNED | SMF_DELETE | SMF_NEW)
MD_END_CLASS();

MD_BEGIN_CLASS(CModelConfigChild, void, 2, MDO_CREATABLE)
  MD_MEMBER(mcc_idName, "1").Label("Name")
  MD_MEMBER(mcc_bHidden, "5").Label("Hidden").Type("BOOL")
  MD_MEMBER(mcc_idTargetBone, "2").Label("Target bone")
  MD_MEMBER(mcc_qvTargetOffset, "3").Label("Target offset")
  MD_MEMBER(mcc_miChild, "4").Label("Model instance")
  MD_OPERATION(DTFN_DESCRIBE, &DescribeChild)
MD_END_CLASS();

MD_BEGIN_CLASS(CCustomModelData, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CEditModelConfig, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CModelAnimHost, CAnimHost, 1, MDO_CREATABLE)
MD_END_CLASS();

// The three distances are described like stored members, yet both operations at the end compute
// them again, so values that come from a file or a copied configuration are replaced.
MD_BEGIN_CLASS(CModelConfiguration, CResource, 12, MDO_CREATABLE)
  MD_MEMBER(mc_psklSkeletion, "2").Label("Skeleton").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(mc_amshMeshes, "3").Label("Meshes").Flags(SMF_NEW | SMF_RESIZE | SMF_REARRANGE)
  MD_MEMBER(mc_pmahAnimHost, "9").Label("Anim host").Flags(SMF_OWNED)
  MD_MEMBER(mc_pmthMechanisms, "10").Label("Meshanisms").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(mc_pdhDestructions, "14").Label("Destructions").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(mc_cmiChildren, "8").Label("Children").Flags(SMF_OWNED | SMF_RESIZE | SMF_REARRANGE)
  MD_MEMBER(mc_pcmdCustomData, "16").Label("Schemes").Flags(SMF_OWNED | SMF_NEW | SMF_NONE)
  MD_MEMBER(mc_boxBoundingBox, "1")
  MD_MEMBER(mc_fFadeOutStart, "6")
  MD_MEMBER(mc_fFadeOutEnd, "7")
  MD_MEMBER(mc_fMaxDistance, "12")
  MD_MEMBER(mc_pemcEdit, "13").Label("Edit").Flags(SMF_EDIT | SMF_OWNED)
  MD_OPERATION(DTFN_POSTLOAD, &ConfigurationLoaded)
  MD_OPERATION(DTFN_POSTCLONE, &ConfigurationFilledIn)
MD_END_CLASS();

MD_BEGIN_CLASS(CModelAnimQueue, CAnimQueue, 2, MDO_CREATABLE)
  MD_MEMBER(maq_pmiModel, "2").Flags(SMF_TEMPORARY)
MD_END_CLASS();

MD_BEGIN_CLASS(CModelInstance, void, 5, MDO_CREATABLE)
  MD_MEMBER(mi_vStretch, "1").Label("Stretch")
  MD_MEMBER(mi_aqAnimQueue, "2")
  MD_MEMBER(mi_pmcConfiguration, "3").Label("Model").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(mi_psmlModifiers, "4").Label("Shader modifiers").Flags(SMF_OWNED)
  MD_MEMBER(mi_pmepEnvProvider, "5").Flags(SMF_OWNED)
  MD_MEMBER(mi_pmmMutator, "6").Flags(SMF_OWNED)
  MD_MEMBER(mi_pmicCache, "7").Flags(SMF_OWNED | SMF_TEMPORARY)
  MD_OPERATION(DTFN_POSTLOAD, &InstanceLoaded)
MD_END_CLASS();

// A modifier for every surface of LOD0 gives "LOD0:<any>".
CString CMeshModifier::Describe() const {
  const CString strLOD = mm_idMeshLOD.IsEmpty() ? CString("<any>") : CString(mm_idMeshLOD.ConstData());
  const CString strSurface = mm_idSurface.IsEmpty() ? CString("<any>") : CString(mm_idSurface.ConstData());
  return strPrintF("%1:%2", strLOD, strSurface);
}

CMeshInstance::CMeshInstance(const CMeshInstance &mshi) : mshi_spMesh(mshi.mshi_spMesh) {
  // The mesh is shared but the list is copied, because each instance deletes its own list; a
  // shared one would be deleted twice.
  if (mshi.mshi_pmmlModifiers != nullptr) mshi_pmmlModifiers = memNew<CMeshModifierList>(*mshi.mshi_pmmlModifiers);
}

CMeshInstance &CMeshInstance::operator=(const CMeshInstance &mshi) {
  if (this == &mshi) return *this;
  // The copy is complete before anything of this instance is given up.
  CMeshInstance mshiCopy(mshi);
  // The cast picks the move assignment, which takes the list out of the copy. Without it this
  // operator would call itself without end.
  return *this = static_cast<CMeshInstance &&>(mshiCopy);
}

CMeshInstance::CMeshInstance(CMeshInstance &&mshi) noexcept
    : mshi_spMesh(static_cast<Ptr<CMesh> &&>(mshi.mshi_spMesh)), mshi_pmmlModifiers(mshi.mshi_pmmlModifiers) {
  // The source gives up the list; otherwise both destructors would delete it.
  mshi.mshi_pmmlModifiers = nullptr;
}

CMeshInstance &CMeshInstance::operator=(CMeshInstance &&mshi) noexcept {
  // A self-move would otherwise delete the list and then clear the pointer, losing the modifiers.
  if (this == &mshi) return *this;
  memDelete(mshi_pmmlModifiers);
  mshi_spMesh = static_cast<Ptr<CMesh> &&>(mshi.mshi_spMesh);
  mshi_pmmlModifiers = mshi.mshi_pmmlModifiers;
  mshi.mshi_pmmlModifiers = nullptr;
  return *this;
}

CMeshInstance::~CMeshInstance() { memDelete(mshi_pmmlModifiers); }

CString CModelConfigChild::Describe() const {
  if (mcc_bHidden) return strPrintF("%1 (hidden)", mcc_idName);
  return mcc_idName.ConstData();
}

CCustomModelData::~CCustomModelData() = default;

CEditModelConfig::~CEditModelConfig() = default;

void CModelAnimHost::OnModified(INDEX ctModifications) {
  // A host that has not been linked to a configuration drops the count.
  if (mah_pmcOwner != nullptr) mah_pmcOwner->AddModification(ctModifications);
}

CResource *CModelAnimHost::GetOwnerResource() { return mah_pmcOwner; }

CModelConfiguration::CModelConfiguration() {
  // Creating and linking the host here lets code use a new configuration without a load; a load or
  // a clone sets the link again.
  mc_pmahAnimHost = memNew<CModelAnimHost>();
  mc_pmahAnimHost->mah_pmcOwner = this;
}

CModelConfiguration::~CModelConfiguration() {
  // The host points back to this configuration, so it goes first, while the other members are
  // still intact.
  memDelete(mc_pmahAnimHost);
  mc_pmahAnimHost = nullptr;
  // Assigning null to a smart pointer gives up its reference here, at a fixed point of the
  // teardown, and not after the body has ended.
  mc_pmthMechanisms = nullptr;
  mc_pdhDestructions = nullptr;
  // No editor is installed here: the editing data goes with the configuration.
  if (mc_pemcEdit != nullptr) memDeleteObject(mc_pemcEdit);
  mc_pemcEdit = nullptr;
  if (mc_pcmdCustomData != nullptr) memDeleteObject(mc_pcmdCustomData);
  mc_pcmdCustomData = nullptr;
  // The container holds plain pointers to owned children, so they are deleted before the list lets
  // go of them.
  for (INDEX i = 0; i < mc_cmiChildren.Count(); i++) memDelete(mc_cmiChildren[i]);
  mc_cmiChildren.Clear();
  mc_amshMeshes.Clear();
  mc_psklSkeletion = nullptr;
}

// All mesh sources go into one string, pushed as a single entry, and not one entry for each mesh.
// A model whose meshes are all null adds no such entry.
void CModelConfiguration::GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL bFlag) {
  CString strMeshes;
  const INDEX ctMeshes = mc_amshMeshes.Count();
  for (INDEX i = 0; i < ctMeshes; i++) {
    CMesh *pmsh = mc_amshMeshes[i].mshi_spMesh.Get();
    if (pmsh == nullptr) continue;
    std::string strSource = mshGetEditMeshSourceFile(pmsh).ConstData();
    const size_t iDot = strSource.find_last_of('.');
    const size_t iSlash = strSource.find_last_of("/\\");
    // The extension is cut only when the last dot lies in the file name: "a/gun.v2.x" becomes
    // "a/gun.v2", while "a.b/gun" has its dot in the folder and stays whole.
    if (iDot != std::string::npos && (iSlash == std::string::npos || iDot > iSlash)) strSource.erase(iDot);
    strMeshes += strPrintF("\"%1.lwo\"", strSource.c_str());
    if (i != ctMeshes - 1) strMeshes += " ";
  }
  if (strMeshes != "") astrFiles.Push(strMeshes);
  CResource::GetSourceFiles(astrFiles, bFlag);
}

void CModelConfiguration::Finalize(EPlatform ePlatform, BOOL) {
  for (CMeshInstance &mshi : mc_amshMeshes) {
    if (mshi.mshi_pmmlModifiers == nullptr) continue;
    CStaticStackArray<CMeshModifier> &amm = mshi.mshi_pmmlModifiers->mml_ammModifiers;
    // Going backwards means that a deletion cannot make the loop skip an entry it has not looked
    // at yet.
    for (INDEX i = amm.Count() - 1; i >= 0; i--) {
      // The mask and the platform need one bit in common: a mask of 6 is kept for platform 2 and
      // dropped for platform 1. The default of -1 has all bits set.
      if ((ULONG(amm[i].mm_ulPlatforms) & ULONG(ePlatform)) == 0) amm.Delete(i);
    }
  }
}

CShaderPreset *mdlGetMeshModifierMaterial(CModelConfiguration *pmc, INDEX iMesh, IDENT idMeshLOD, IDENT idSurface) {
  if (pmc == nullptr || iMesh < 0 || iMesh >= pmc->mc_amshMeshes.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  const CMeshModifierList *pmml = pmc->mc_amshMeshes[iMesh].mshi_pmmlModifiers;
  if (pmml == nullptr) return nullptr;
  // The order of the list is the priority. A modifier with both names empty matches everything and
  // hides those after it, so specific ones must come first.
  for (const CMeshModifier &mm : pmml->mml_ammModifiers) {
    if (!mm.mm_idMeshLOD.IsEmpty() && mm.mm_idMeshLOD != idMeshLOD) continue;
    if (!mm.mm_idSurface.IsEmpty() && mm.mm_idSurface != idSurface) continue;
    return mm.mm_pmtrMaterial.Get();
  }
  return nullptr;
}

void mdlComputeFadeDistances(CModelConfiguration *pmc) {
  if (pmc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Each outer call starts with an empty chain, so cycles are judged from this configuration
  // downwards.
  std::vector<CModelConfiguration *> apmcChain;
  ComputeDistances(pmc, apmcChain);
}

CResource *mdlCreateReplacementModel() {
  CModelConfiguration *pmc = memNew<CModelConfiguration>();
  CResource *prsMesh = resCreateReplacement(IDENT("CMesh"));
  // The configuration is still usable without a mesh, so the result is not null just because no
  // replacement mesh could be made.
  if (prsMesh == nullptr) return pmc;
  // The creator returns a plain resource, which may be of another class; the static cast below is
  // valid only after this test.
  if (mdtIsDerivedFrom(prsMesh->mdGetDataType(), CMesh::mdGetStaticType())) {
    pmc->mc_amshMeshes.New(1);
    pmc->mc_amshMeshes[0].mshi_spMesh = static_cast<CMesh *>(prsMesh);
  } else {
    // Not kept: let it go through its count.
    CSmartObject::AddRef(prsMesh);
    CSmartObject::Release(prsMesh);
  }
  return pmc;
}

void mdlRegisterModelType() {
  resRegisterResourceType("CModelConfiguration", "Models", "*.mdl", "CModelConfiguration", "Model");
  resRegisterReplacementCreator(IDENT("CModelConfiguration"), &mdlCreateReplacementModel);
}

void mdlUnregisterModelType() {
  // These arguments repeat those of the registration; a change to one must be made to the other.
  resUnregisterResourceType("CModelConfiguration", "Models", "*.mdl", "CModelConfiguration", "Model");
  resUnregisterReplacementCreator(IDENT("CModelConfiguration"), &mdlCreateReplacementModel);
}
