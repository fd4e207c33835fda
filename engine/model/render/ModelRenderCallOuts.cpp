// Fills the rendering's call-outs for model instances: what its model renderable asks of an instance and of
// the instance's configuration. The model renderer and the model ray test fill their own entries below.

#include "core/resources/Resource.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelEnvelopeProvider.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/render/RenderCallOuts.h"

namespace {

// Returns FALSE for a null instance or one without a configuration. In the second case the stretch
// has already been written, so a caller must go by the result and not by the fields.
BOOL GetModelInfo(CModelInstance *pmi, CRenderModelInfo &rmi) {
  if (pmi == nullptr) return FALSE;
  rmi.rmi_vStretch = pmi->mi_vStretch;
  CModelConfiguration *pmc = pmi->mi_pmcConfiguration.Get();
  if (pmc == nullptr) return FALSE;
  rmi.rmi_fMaxDistance = pmc->mc_fMaxDistance;
  rmi.rmi_fFadeOutStart = pmc->mc_fFadeOutStart;
  rmi.rmi_boxBounds = CModelInstance::GetBoundingBox(pmi);
  rmi.rmi_strFileName = pmc->GetFileName();
  return TRUE;
}

// Initializing this constant runs the lambda during static initialization, which enters the
// functions into the table without any explicit call.
const bool mdl_bRenderCallOuts = [] {
  CRenderCallOuts &rco = renGetCallOuts();
  rco.rco_pfNewModelInstance = &mdlNewModelInstance;
  rco.rco_pfDeleteModelInstance = &mdlDeleteModelInstance;
  rco.rco_pfGetModelInfo = &GetModelInfo;
  rco.rco_pfBakeModifiers = [](CModelInstance *pmi, const Matrix34f &mPlacement) {
    // Flattens the matrix row by row, so the translation lands at indices 3, 7 and 11. The array
    // lives only for the duration of the call.
    const FLOAT afPlacement[12] = {mPlacement.m00, mPlacement.m01, mPlacement.m02, mPlacement.m03,
                                   mPlacement.m10, mPlacement.m11, mPlacement.m12, mPlacement.m13,
                                   mPlacement.m20, mPlacement.m21, mPlacement.m22, mPlacement.m23};
    CModelInstance::BakeModifiers(pmi, afPlacement);
  };
  rco.rco_pfRemoveMotionHandler = [](CModelInstance *pmi, CMotionHandler *pmh) {
    // An instance without an animation queue has no handler to remove, so the request passes
    // silently.
    if (CModelAnimQueue *paq = CModelInstance::GetAnimQueue(pmi)) paq->RemoveMotionHandler(pmh);
  };
  // The spelled-out return type gives the lambda the signature the table entry expects.
  rco.rco_pfGetEnvelopeProvider = [](CModelInstance *pmi) -> CEnvelopeProvider * {
    return CModelInstance::GetEnvelopeProvider(pmi);
  };
  return true;
}();

} // namespace
