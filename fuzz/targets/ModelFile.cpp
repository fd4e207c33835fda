// A metadata file read as a model configuration: what the read accepts derives its distances, describes
// itself as a statistics row and lists its sources, is finalised for each platform, and serves an instance:
// its box, its envelope provider over every bone, cache entries from a pool started for the run, drawing on
// the dummy graphics API and rays cast at it. The checks after the load refuse what the renderer could not use; anything they
// let through must survive all of this.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxTables.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelEnvelopeProvider.h"
#include "engine/model/render/ModelRayTest.h"
#include "engine/model/render/ModelRenderState.h"
#include "engine/model/render/ModelRenderer.h"
#include "engine/model/render/ShadowImage.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/RenderSettings.h"
#include "fuzz/FuzzTarget.h"

namespace {

void DriveProvider(CModelInstance &mi) {
  CModelEnvelopeProvider *pmep = CModelInstance::GetEnvelopeProvider(&mi);
  CStaticStackArray<CEnvelopeTarget> aet;
  pmep->GetEnvelopeTargets(aet);
  aet.Push(CEnvelopeTarget()); // and a name that no bone has
  for (const CEnvelopeTarget &et : aet) {
    CStaticStackArray<CChannelDefault> acd;
    pmep->GetChannelDefaults(et.et_idTargetName, acd);
    pmep->GetEnvelopeBox(et.et_idTargetName);
    pmep->ConvertEnvelopeMatrix(et.et_idTargetName, pmep->GetEnvelopeMatrix(et.et_idTargetName));
    pmep->GetParentTargetName(et.et_idTargetName);
  }
}

void DriveCache(CModelInstance &mi) {
  mdlStartModelCache();
  CModelInstanceCache *pmic = mdlAcquireCache(&mi);
  mdlTouchCache(pmic);
  mdlIsCacheValid(pmic);
  mdlTrimCache(0);
  mdlAcquireCache(&mi);
  mdlEndModelCache();
}

// Draws the instance on the dummy API's recording tables: near and far, mirrored, with its skeletons shown
// and its shadow asked for, under the renderable's overrides.
void DriveRenderer(CModelInstance &mi) {
  const GfxFunctionTable gftSaved = gfxFunctionTable;
  const ULONG ulSavedFlags = ren_rs.rs_ulFlags;
  gfxSetDummyAPI(GFX_API_NULL);
  ren_rs.rs_ulFlags |= RSF_SKELETON;
  mdlStartModelCache();
  const Vector3f vStretch = mi.mi_vStretch;
  for (FLOAT fDistance : {0.0f, 50.0f, 1e6f}) {
    mdlSetFadeLengthOverride(5.0f);
    mdlSetCullDistanceOverride(100.0f);
    RenderModel(&mi, Matrix34f::Identity(), fDistance, TRUE);
    mi.mi_vStretch = {-vStretch.x, vStretch.y, vStretch.z};
  }
  mi.mi_vStretch = vStretch;
  mdlEndModelCache();
  ren_rs.rs_ulFlags = ulSavedFlags;
  gfxFunctionTable = gftSaved;
}

CRenderRayQuery fuz_rrqQuery;
CRenderRayQuery *FuzzRayQuery() { return &fuz_rrqQuery; }

// Rays down onto the model and slanting through it, with and without the box test, under a mirroring stretch
// too.
void DriveRayTest(CModelInstance &mi) {
  CRenderCallOuts &rco = renGetCallOuts();
  CRenderRayQuery *(*pfSaved)() = rco.rco_pfRayQueryState;
  rco.rco_pfRayQueryState = &FuzzRayQuery;
  const Vector3f avDirections[] = {{0.0f, 0.0f, -1.0f}, {0.5f, 0.25f, 0.125f}};
  const Vector3f vStretch = mi.mi_vStretch;
  for (const Vector3f &v : avDirections) {
    for (BOOL bSkipBox : {FALSE, TRUE}) {
      fuz_rrqQuery = CRenderRayQuery{Vector3f{0.1f - 50 * v.x, 0.2f - 50 * v.y, 0.3f - 50 * v.z}, v, 0.0f, 3e38f};
      mdlCastRay(&mi, Matrix34f::Identity(), bSkipBox);
      mi.mi_vStretch = Vector3f{-vStretch.x, vStretch.y, vStretch.z};
    }
  }
  mi.mi_vStretch = vStretch;
  rco.rco_pfRayQueryState = pfSaved;
}

// The instance itself stands in for a solid model hull under the shadow, so that every technique's
// projection walks the loaded collision mesh; the blob's ray hits halfway down its length.
CModelInstance *fuz_pmiReceiver = nullptr;

void DriveShadows(CModelInstance &mi) {
  const GfxFunctionTable gftSaved = gfxFunctionTable;
  const GfxAPI eSavedAPI = gfx_iCurrentAPI;
  const INDEX iSavedQuality = ren_iDynamicShadowQuality;
  CRenderCallOuts &rco = renGetCallOuts();
  const CRenderCallOuts rcoSaved = rco;
  gfxSetDummyAPI(GFX_API_D3D);
  gfx_iCurrentAPI = GFX_API_D3D;
  fuz_pmiReceiver = &mi;
  rco.rco_pfGetHullsNearBox = [](CStaticStackArray<CHull *> &aphu, const Box3f &) {
    aphu.Push(reinterpret_cast<CHull *>(fuz_pmiReceiver));
  };
  rco.rco_pfGetModelHullInfo = [](CHull *phu, IDENT &idCategory, CModelInstance *&pmi, QuatVect &qv) -> BOOL {
    idCategory = IDENT("solid");
    pmi = reinterpret_cast<CModelInstance *>(phu);
    qv = QuatVect::Identity();
    return TRUE;
  };
  rco.rco_pfCastShadowRay = [](const Vector3f &vOrigin, const Vector3f &vDirection, FLOAT fLength, CEntity *,
                               IDENT, Vector3f &vHit, Vector3f &vNormal) -> BOOL {
    vHit = vOrigin + vDirection * (fLength / 2.0f);
    vNormal = Vector3f{0.0f, 1.0f, 0.0f};
    return TRUE;
  };
  mdlStartModelCache();
  mdlStartModelShadow();
  for (INDEX iQuality : {1, 2, 3}) {
    ren_iDynamicShadowQuality = iQuality;
    RenderModel(&mi, Matrix34f::Identity(), 1.0f, TRUE);
  }
  mdlStopModelShadow();
  mdlEndModelCache();
  rco = rcoSaved;
  ren_iDynamicShadowQuality = iSavedQuality;
  gfx_iCurrentAPI = eSavedAPI;
  gfxFunctionTable = gftSaved;
}

void DriveConfiguration(CModelConfiguration *pmcRead) {
  // The instance and this reference keep the configuration; the last of them deletes it.
  Ptr<CModelConfiguration> pmc = pmcRead;
  mdlComputeFadeDistances(pmc);
  pmc->GetStatistics();
  CStaticStackArray<CString> astrFiles;
  pmc->GetSourceFiles(astrFiles, FALSE);
  for (INDEX iMesh = -1; iMesh <= pmc->mc_amshMeshes.Count(); iMesh++) {
    mdlGetMeshModifierMaterial(pmc, iMesh, IDENT(), IDENT());
  }
  CModelInstance *pmi = mdlNewModelInstance();
  pmi->mi_pmcConfiguration = pmc;
  CModelInstance::GetBoundingBox(pmi);
  DriveProvider(*pmi);
  DriveCache(*pmi);
  DriveRenderer(*pmi);
  DriveRayTest(*pmi);
  DriveShadows(*pmi);
  for (INDEX i = 0; i < pmc->mc_cmiChildren.Count(); i++) {
    CModelInstance &miChild = pmc->mc_cmiChildren[i]->mcc_miChild;
    CModelInstance::GetBoundingBox(&miChild);
    DriveProvider(miChild);
  }
  pmc->Finalize(PLA_XBOX, FALSE);
  pmc->Finalize(PLA_PC, FALSE);
  mdlComputeFadeDistances(pmc);
  mdlDeleteModelInstance(pmi);
}

} // namespace

TELMORA_FUZZ_TARGET(model_file) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mdtIsDerivedFrom(mpActual.mp_pdtDataType, CModelConfiguration::mdGetStaticType())) {
    DriveConfiguration(static_cast<CModelConfiguration *>(static_cast<CObject *>(mpActual.mp_pObject)));
    return;
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
