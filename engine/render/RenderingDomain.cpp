#include "engine/render/RenderingDomain.h"

#include "core/base/Memory.h"
#include "engine/render/Renderable.h"
#include "engine/world/World.h"

namespace {

void RemoveIfListed(CDynamicContainer<CRenderable> &cre, CRenderable *pre) {
  if (cre.GetIndex(pre) >= 0) cre.Remove(pre);
}

CRenderingDomain *CreateDomain() { return memNew<CRenderingDomain>(); }
void DeleteDomain(CRenderingDomain *prd) { memDelete(prd); }

// The world makes its rendering domain through this entry, filled before the entry point.
const bool _bMakerInstalled = [] {
  CWorldDomainMaker<CRenderingDomain> &dm = wldGetDomainMakers().wdm_Rendering;
  dm.dm_pfCreate = &CreateDomain;
  dm.dm_pfDelete = &DeleteDomain;
  return true;
}();

} // namespace

CRenderingDomain::~CRenderingDomain() {
  for (CRenderable *pre : rd_creRenderables) {
    pre->as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
    pre->re_prdDomain = nullptr;
  }
}

void CRenderingDomain::AddRenderable(CRenderable *pre) {
  if (pre == nullptr || (pre->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  rd_creRenderables.Add(pre);
  if (pre->as_ulFlags & ASF_HIGHPRIORITY) {
    rd_creHiPriRenderables.Add(pre);
  } else {
    rd_creRootRenderables.Add(pre);
  }
  pre->as_ulFlags |= ASF_ADDEDTODOMAIN;
  pre->re_prdDomain = this;
}

void CRenderingDomain::RemoveRenderable(CRenderable *pre) {
  if (pre == nullptr || !(pre->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  RemoveIfListed(rd_creRenderables, pre);
  // The flag may have changed since the renderable entered, so both lists are searched.
  RemoveIfListed(rd_creHiPriRenderables, pre);
  RemoveIfListed(rd_creRootRenderables, pre);
  pre->as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
  pre->re_prdDomain = nullptr;
}

void CRenderingDomain::MoveRenderable(CRenderable *pre, const QuatVect *pqvNew, const QuatVect *pqvOld) {
  // Without grids and groups a move changes no list.
  (void)pre;
  (void)pqvNew;
  (void)pqvOld;
}

CRenderingDomain *renGetCurrentDomain() {
  CWorld *pwo = wldGetCurrentWorld();
  return pwo != nullptr ? pwo->wo_prdRendering : nullptr;
}
