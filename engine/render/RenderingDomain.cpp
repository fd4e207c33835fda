#include "engine/render/RenderingDomain.h"

#include <cmath>

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/render/Culling.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/LightGrid.h"
#include "engine/render/LightSource.h"
#include "engine/render/RenderGlobals.h"
#include "engine/render/Renderable.h"
#include "engine/render/Shader.h"
#include "engine/world/World.h"

MD_MODULE("Engine");

// The lists hold pointers only: neither a metadata delete nor a clone of the domain may reach the
// renderables through them, so they are not marked as owned, and none is copied.
MD_BEGIN_CLASS(CRenderingDomain, void, 9, MDO_CREATABLE)
  MD_MEMBER(rd_creRenderables, "1").Flags(SMF_DONTCOPY)
  MD_MEMBER(rd_prgVisGroups, "6").Flags(SMF_OWNED | SMF_DONTCOPY)
  MD_MEMBER(rd_prgRenderables, "7").Flags(SMF_OWNED | SMF_DONTCOPY)
  MD_MEMBER(rd_creHiPriRenderables, "9").Flags(SMF_DONTCOPY)
  MD_MEMBER(rd_creRootRenderables, "8").Flags(SMF_DONTCOPY)
  MD_MEMBER(rd_cliLights, "3").Flags(SMF_DONTCOPY)
  MD_MEMBER(rd_plgLightGrid, "5").Flags(SMF_OWNED | SMF_DONTCOPY)
MD_END_CLASS();

namespace {

void RemoveIfListed(CDynamicContainer<CRenderable> &cre, CRenderable *pre) {
  if (cre.GetIndex(pre) >= 0) cre.Remove(pre);
}

CRenderingDomain *CreateDomain() { return memNew<CRenderingDomain>(); }
void DeleteDomain(CRenderingDomain *prd) { memDelete(prd); }
void ApplyDomainGrid(CRenderingDomain *prd, INDEX iSubdivision, FLOAT fWorldSize) {
  prd->ApplyGrid(iSubdivision, fWorldSize);
}

// The world makes its rendering domain through this entry, filled before the entry point.
const bool _bMakerInstalled = [] {
  CWorldDomainMaker<CRenderingDomain> &dm = wldGetDomainMakers().wdm_Rendering;
  dm.dm_pfCreate = &CreateDomain;
  dm.dm_pfDelete = &DeleteDomain;
  dm.dm_pfApplyGrid = &ApplyDomainGrid;
  return true;
}();

constexpr INDEX DEFAULT_GRID_LEVELS = 12;
constexpr FLOAT DEFAULT_GRID_SIZE = 4096.0f;

Vector3f AxisOf(const Matrix34f &m, INDEX i) {
  if (i == 0) return {m.m00, m.m10, m.m20};
  if (i == 1) return {m.m01, m.m11, m.m21};
  return {m.m02, m.m12, m.m22};
}

FLOAT HalfOf(const Vector3f &v, INDEX i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

FLOAT SquaredDiagonal(CRenderable *pre) {
  Box3f box;
  pre->GetBoundingBox(box);
  const Vector3f v = box.GetSize();
  return mthDot(v, v);
}

// Whether the group lies inside the renderable (the group's chain of groups reaches it), or the chain is so
// deep that one more level would pass the bound.
BOOL WouldNestTooDeep(CRenderable *pvgCandidate, CRenderable *pre) {
  INDEX iDepth = 0;
  for (CRenderable *pvg = pvgCandidate; pvg != nullptr; pvg = pvg->re_preVisGroup) {
    if (pvg == pre || ++iDepth >= REN_MAX_GROUP_DEPTH) return TRUE;
  }
  return FALSE;
}

} // namespace

COrientedBox renGetOrientedBox(CRenderable *pre) {
  Box3f box;
  pre->GetBoundingBox(box);
  Matrix34f m;
  mthMatrixFromPlacement(m, pre->as_qvAbsPlacement);
  COrientedBox ob;
  ob.ob_mAxes = Matrix34f::FromRotation(m.GetRotation(), m * box.GetCenter());
  ob.ob_vHalfSize = box.GetSize() * 0.5f;
  return ob;
}

BOOL renBoxContainsBox(const COrientedBox &obA, const COrientedBox &obB, FLOAT fTolerance) {
  const Vector3f vOffset = obB.ob_mAxes.GetTranslation() - obA.ob_mAxes.GetTranslation();
  for (INDEX i = 0; i < 3; i++) {
    const Vector3f a = AxisOf(obA.ob_mAxes, i);
    FLOAT fReach = std::fabs(mthDot(a, vOffset));
    for (INDEX j = 0; j < 3; j++) {
      fReach += std::fabs(mthDot(a, AxisOf(obB.ob_mAxes, j))) * HalfOf(obB.ob_vHalfSize, j);
    }
    // Written so that a NaN anywhere counts as not contained.
    if (!(fReach <= HalfOf(obA.ob_vHalfSize, i) + fTolerance)) return FALSE;
  }
  return TRUE;
}

CRenderingDomain::CRenderingDomain() {
  rd_prgVisGroups = memNew<CRenderableGrid>();
  rd_prgRenderables = memNew<CRenderableGrid>();
  rd_prgVisGroups->Initialize(DEFAULT_GRID_LEVELS, DEFAULT_GRID_SIZE);
  rd_prgRenderables->Initialize(DEFAULT_GRID_LEVELS, DEFAULT_GRID_SIZE);
  rd_plgLightGrid = memNew<CLightGrid>();
}

CRenderingDomain::~CRenderingDomain() {
  for (CRenderable *pre : rd_creRenderables) {
    pre->as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
    pre->re_prdDomain = nullptr;
    pre->re_iEntry = -1;
    pre->re_preVisGroup = nullptr;
    if (auto *pvg = dynamic_cast<CVisGroupRenderable *>(pre)) pvg->re_creMembers.Clear();
  }
  for (CLightSource *pls : rd_cliLights) {
    pls->as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
    pls->ls_prdDomain = nullptr;
    pls->ls_iEntry = -1;
  }
  memDelete(rd_prgVisGroups);
  memDelete(rd_prgRenderables);
  memDelete(rd_plgLightGrid);
}

namespace {

// A world read from a file applies its settings again: a grid that has them is not built anew.
template <class TGrid> void RebuildIfChanged(TGrid *pg, INDEX ctLevels, FLOAT fWorldSize) {
  if (pg == nullptr || (pg->gg_iGridLevels == ctLevels && pg->gg_fGridWorldSize == fWorldSize)) return;
  pg->Rebuild(ctLevels, fWorldSize);
}

} // namespace

void CRenderingDomain::ApplyGrid(INDEX ctLevels, FLOAT fWorldSize) {
  RebuildIfChanged(rd_prgVisGroups, ctLevels, fWorldSize);
  RebuildIfChanged(rd_prgRenderables, ctLevels, fWorldSize);
  RebuildIfChanged(rd_plgLightGrid, ctLevels, fWorldSize);
}

void CRenderingDomain::AddLight(CLightSource *pls) {
  if (pls == nullptr || (pls->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  pls->as_ulFlags |= ASF_ADDEDTODOMAIN;
  pls->ls_prdDomain = this;
  rd_cliLights.Add(pls);
  rd_plgLightGrid->AddLight(pls);
}

void CRenderingDomain::RemoveLight(CLightSource *pls) {
  if (pls == nullptr || !(pls->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  pls->as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
  pls->ls_prdDomain = nullptr;
  if (rd_cliLights.GetIndex(pls) >= 0) rd_cliLights.Remove(pls);
  rd_plgLightGrid->RemoveLight(pls);
}

void CRenderingDomain::MoveLight(CLightSource *pls, const QuatVect *pqvNew, const QuatVect *pqvOld) {
  (void)pqvNew;
  (void)pqvOld;
  if (pls == nullptr) return;
  rd_plgLightGrid->MoveLight(pls);
}

INDEX CRenderingDomain::GetLightsInBox(CDynamicContainer<CLightSource> &cliOut, const Box3f &box) {
  return rd_plgLightGrid->GetLightsInBox(cliOut, box);
}

void CRenderingDomain::AddRenderable(CRenderable *pre) {
  if (pre == nullptr || (pre->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  rd_creRenderables.Add(pre);
  pre->re_prdDomain = this;
  if (pre->as_ulFlags & ASF_HIGHPRIORITY) {
    rd_creHiPriRenderables.Add(pre);
    pre->as_ulFlags |= ASF_ADDEDTODOMAIN;
    return;
  }
  pre->re_preVisGroup = nullptr;
  rd_creRootRenderables.Add(pre);
  if (pre->as_ulFlags & ASF_VISGROUP) {
    // A group read from a file may bring a member list along; the domain chooses the members anew, and
    // keeping the old list would list each of them twice.
    if (auto *pvg = dynamic_cast<CVisGroupRenderable *>(pre)) pvg->re_creMembers.ssa_ctUsed = 0;
    rd_prgVisGroups->Add(pre);
    UpdateVisGroupsAround(pre);
  } else {
    rd_prgRenderables->Add(pre);
  }
  UpdateVisGroup(pre);
  pre->as_ulFlags |= ASF_ADDEDTODOMAIN;
}

void CRenderingDomain::RemoveRenderable(CRenderable *pre) {
  if (pre == nullptr || !(pre->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  RemoveIfListed(rd_creRenderables, pre);
  // The flags may have changed since the renderable entered, so every list it may be in is searched.
  RemoveIfListed(rd_creHiPriRenderables, pre);
  DetachFromGroup(pre);
  if (pre->as_ulFlags & ASF_VISGROUP) {
    rd_prgVisGroups->Remove(pre);
    pre->ReleaseMembers();
  } else {
    rd_prgRenderables->Remove(pre);
  }
  pre->as_ulFlags &= ~ULONG(ASF_ADDEDTODOMAIN);
  pre->re_prdDomain = nullptr;
}

void CRenderingDomain::MoveRenderable(CRenderable *pre, const QuatVect *pqvNew, const QuatVect *pqvOld) {
  (void)pqvNew;
  (void)pqvOld;
  if (pre == nullptr || !(pre->as_ulFlags & ASF_ADDEDTODOMAIN)) return;
  if (pre->as_ulFlags & ASF_HIGHPRIORITY) return;
  if (pre->as_ulFlags & ASF_VISGROUP) {
    rd_prgVisGroups->Move(pre);
    UpdateVisGroupsAround(pre);
  } else {
    rd_prgRenderables->Move(pre);
  }
  UpdateVisGroup(pre);
}

void CRenderingDomain::UpdateVisGroup(CRenderable *pre) {
  const COrientedBox obR = renGetOrientedBox(pre);
  CRenderable *pvgCurrent = pre->re_preVisGroup;
  if (pvgCurrent != nullptr && renBoxContainsBox(renGetOrientedBox(pvgCurrent), obR, REN_GROUP_TOLERANCE)) {
    return;
  }
  rd_creCandidates.ssa_ctUsed = 0;
  rd_prgVisGroups->CollectInBox(rd_creCandidates, renGetWorldBox(pre));
  CRenderable *pvgBest = nullptr;
  FLOAT fBestSize = 3e38f;
  for (CRenderable *pvg : rd_creCandidates) {
    // A group never enters one of its own members, nor anything inside it.
    if (pvg == pre || pvg->re_preVisGroup == pre) continue;
    const FLOAT fSize = SquaredDiagonal(pvg);
    if (!(fSize < fBestSize)) continue;
    if (!renBoxContainsBox(renGetOrientedBox(pvg), obR, REN_GROUP_TOLERANCE)) continue;
    if (WouldNestTooDeep(pvg, pre)) continue;
    pvgBest = pvg;
    fBestSize = fSize;
  }
  if (pvgBest == pvgCurrent) return;
  DetachFromGroup(pre);
  AttachToGroup(pre, pvgBest);
}

void CRenderingDomain::UpdateVisGroupsAround(CRenderable *pvg) {
  rd_creAround.ssa_ctUsed = 0;
  const Box3f boxWorld = renGetWorldBox(pvg);
  rd_prgRenderables->CollectInBox(rd_creAround, boxWorld);
  rd_prgVisGroups->CollectInBox(rd_creAround, boxWorld);
  // Members that the group left behind when it moved are no longer around it, but must leave it too.
  if (auto *pvgGroup = dynamic_cast<CVisGroupRenderable *>(pvg)) {
    for (CRenderable *pre : pvgGroup->re_creMembers) {
      if (rd_creAround.GetIndex(pre) < 0) rd_creAround.Add(pre);
    }
  }
  // Choosing a group changes no grid, so the list stays valid while it is walked.
  for (INDEX i = 0; i < rd_creAround.Count(); i++) UpdateVisGroup(rd_creAround[i]);
}

void CRenderingDomain::AttachToGroup(CRenderable *pre, CRenderable *pvg) {
  if (pvg != nullptr) {
    pvg->AddMember(pre);
  } else {
    rd_creRootRenderables.Add(pre);
  }
}

void CRenderingDomain::DetachFromGroup(CRenderable *pre) {
  if (pre->re_preVisGroup != nullptr) {
    pre->re_preVisGroup->RemoveMember(pre);
  } else {
    RemoveIfListed(rd_creRootRenderables, pre);
  }
}

CRenderingDomain *renGetCurrentDomain() {
  CWorld *pwo = wldGetCurrentWorld();
  return pwo != nullptr ? pwo->wo_prdRendering : nullptr;
}

void renRenderShadowCasters() {
  CRenderingDomain *prd = renGetCurrentDomain();
  if (prd == nullptr) return;
  renSetFrustumPlanes(renPassProjectionMatrix);
  renFrustumViewMatrix = renPassViewMatrix;
  // The depth shader reads no argument; its own set stands in while the default shader's set is missing,
  // since half a pair would force nothing and let every material draw itself into the depth target.
  CShaderArgs *psaDepth = shaDefaultShaderArgs;
  if (psaDepth == nullptr && renDepthShader.Get() != nullptr) psaDepth = renDepthShader->sh_psaDefault;
  shaSetForcedShader(renDepthShader, psaDepth);
  // The forced shader is cleared however the drawing ends.
  struct CUnforce {
    ~CUnforce() { shaSetForcedShader(nullptr, nullptr); }
  } unforce;
  for (INDEX i = 0; i < prd->rd_creRenderables.Count(); i++) {
    CRenderable *pre = prd->rd_creRenderables[i];
    COrientedBox ob = renGetOrientedBox(pre);
    ob.ob_mAxes = renPassViewMatrix * ob.ob_mAxes;
    if (renTestBoxInFrustum(ob) < 0) continue;
    CRenderable *prePrevious = renGetCurrentRenderable();
    renSetCurrentRenderable(pre);
    struct CRestore {
      CRenderable *r_pre;
      ~CRestore() { renSetCurrentRenderable(r_pre); }
    } restore{prePrevious};
    pre->RenderShadowCaster();
  }
}
