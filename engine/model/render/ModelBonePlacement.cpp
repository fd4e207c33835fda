/*
 * Finds where a named bone of a model instance lies by filling the shared render state for that
 * bone, reading the result and emptying the state again; the output is the identity whenever FALSE
 * is returned.
 */
#include "core/base/CodeGuard.h"
#include "engine/model/render/ModelEntryList.h"
#include "engine/model/render/ModelInstance.h"
#include "engine/model/render/ModelPosing.h"
#include "engine/model/render/ModelRayTest.h"
#include "engine/model/render/ModelRenderState.h"

// Bones are placed through the render state with only the chain from the root to the bone posed.
BOOL mdlGetBonePlacement(CModelInstance *pmi, IDENT idBone, Matrix34f &mPlacement) {
  mPlacement = Matrix34f::Identity();
  if (pmi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (!mdlBeginRenderStateUse("mdlGetBonePlacement")) return FALSE;
  PrecacheModelDataForBone(pmi, idBone, Matrix34f::Identity(), 0.0f);
  const INDEX iBone = mdlFindBone(idBone);
  BOOL bFound = FALSE;
  if (iBone >= 0) {
    const ModelRenderState &mrs = mdlGetRenderState();
    Matrix34f mBone;
    mdlGetBoneAbsMatrix(iBone, mBone);
    mPlacement = mrs.mrs_armeModels[mrs.mrs_arbeBones[iBone].rbe_iModelEntry].rme_mPlacement * mBone;
    bFound = TRUE;
  }
  // Reached after a failed lookup too, so a successful begin is paired with its end.
  mdlEmptyRenderState();
  mdlEndRenderStateUse();
  return bFound;
}
