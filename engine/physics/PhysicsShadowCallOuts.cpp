// Fills the rendering's call-outs through which the model shadows reach collision: the blob shadow's ray
// down to the ground, and the model hulls that receive a projected shadow.

#include "engine/physics/CollisionDomain.h"
#include "engine/physics/HullKinds.h"
#include "engine/physics/RayQuery.h"
#include "engine/render/RenderCallOuts.h"

namespace {

BOOL CastShadowRay(const Vector3f &vOrigin, const Vector3f &vDirection, FLOAT fLength, CEntity *penIgnored,
                   IDENT idCategory, Vector3f &vHitPoint, Vector3f &vHitNormal) {
  cldResetQuery();
  cldSetQueryRay(vOrigin.x, vOrigin.y, vOrigin.z, vDirection.x, vDirection.y, vDirection.z);
  cldSetQueryRayLength(fLength);
  cldSetQueryIgnoredOwner(penIgnored);
  cldSetQueryCategory(idCategory);
  if (!cldCheckRay()) return FALSE;
  cldGetQueryHitPoint(&vHitPoint);
  cldGetQueryHitNormal(&vHitNormal);
  return TRUE;
}

BOOL GetModelHullInfo(CHull *phu, IDENT &idCategory, CModelInstance *&pmiModel, QuatVect &qvAbsPlacement) {
  CModelHull *pmhu = dynamic_cast<CModelHull *>(phu);
  if (pmhu == nullptr) return FALSE;
  idCategory = pmhu->hu_idCategory;
  pmiModel = pmhu->hu_pmiModel;
  qvAbsPlacement = pmhu->as_qvAbsPlacement;
  return TRUE;
}

const bool phy_bShadowRenderCallOuts = [] {
  CRenderCallOuts &rco = renGetCallOuts();
  rco.rco_pfCastShadowRay = &CastShadowRay;
  rco.rco_pfGetHullsNearBox = [](CStaticStackArray<CHull *> &aphuOut, const Box3f &box) {
    cldGetHullsNearBox(aphuOut, &box);
  };
  rco.rco_pfGetModelHullInfo = &GetModelHullInfo;
  return true;
}();

} // namespace
