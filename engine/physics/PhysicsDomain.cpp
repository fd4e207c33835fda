#include "engine/physics/PhysicsDomain.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/physics/Body.h"
#include "engine/world/World.h"

MD_MODULE("Engine");

// The lists are stored as they always were, but they are registered as plain references: deleting or copying
// a domain through the metadata must never delete or copy the bodies, which belong to their entities.
MD_BEGIN_CLASS(CPhysicsDomain, void, 2, MDO_CREATABLE)
  MD_MEMBER(pd_cboBodies, "1")
  MD_MEMBER(pd_cboActiveBodies, "2")
MD_END_CLASS();

namespace {

// Every world gets its physics domain with its other domains.
const bool phy_bDomainMakerInstalled = [] {
  CWorldDomainMaker<CPhysicsDomain> &dm = wldGetDomainMakers().wdm_Physics;
  dm.dm_pfCreate = []() -> CPhysicsDomain * { return memNew<CPhysicsDomain>(); };
  dm.dm_pfDelete = [](CPhysicsDomain *ppd) { memDelete(ppd); };
  return true;
}();

void RemoveIfListed(CDynamicContainer<CBody> &cbo, CBody *pbo) {
  if (cbo.GetIndex(pbo) >= 0) cbo.Remove(pbo);
}

void ForgetDomain(CDynamicContainer<CBody> &cbo, const CPhysicsDomain *ppd) {
  for (INDEX i = 0; i < cbo.Count(); i++) {
    CBody *pbo = cbo[i];
    if (pbo != nullptr && pbo->bo_ppdDomain == ppd) pbo->bo_ppdDomain = nullptr;
  }
}

} // namespace

CPhysicsDomain::~CPhysicsDomain() {
  ForgetDomain(pd_cboBodies, this);
  ForgetDomain(pd_cboActiveBodies, this);
  pd_cboBodies.Clear();
  pd_cboActiveBodies.Clear();
}

void CPhysicsDomain::AddBody(CBody *pbo) {
  if (pd_cboBodies.GetIndex(pbo) < 0) pd_cboBodies.Add(pbo);
}

void CPhysicsDomain::RemoveBody(CBody *pbo) { RemoveIfListed(pd_cboBodies, pbo); }

void CPhysicsDomain::AddActiveBody(CBody *pbo) { pd_cboActiveBodies.Add(pbo); }

void CPhysicsDomain::RemoveActiveBody(CBody *pbo) { RemoveIfListed(pd_cboActiveBodies, pbo); }

BOOL CPhysicsDomain::IsActiveBody(const CBody *pbo) const { return pd_cboActiveBodies.GetIndex(pbo) >= 0; }

CPhysicsDomain *phyGetCurrentDomain() {
  CWorld *pwo = wldGetCurrentWorld();
  return pwo != nullptr ? pwo->wo_ppdPhysics : nullptr;
}
