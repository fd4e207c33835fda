#include "engine/render/LightGrid.h"

#include "core/base/Matrix.h"
#include "core/base/Quaternion.h"
#include "core/meta/Registration.h"
#include "engine/render/LightSource.h"
#include "engine/render/RenderableGrid.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CLightGrid, CGenericGrid2D, 2, MDO_CREATABLE)
  MD_MEMBER(lg_clsLights, "1").Flags(SMF_NONE)
MD_END_CLASS();

namespace {

constexpr INDEX LIGHT_GRID_LEVELS = 12;
constexpr FLOAT LIGHT_GRID_SIZE = 4096.0f;
constexpr INDEX LIGHT_GRID_GROW_STEP = 16;

// Whether the light's entry index is one that this grid gave it.
BOOL HoldsEntry(const CDynamicContainer<CLightSource> &cli, CLightSource *pls) {
  const INDEX iEntry = pls->ls_iEntry;
  return iEntry >= 0 && iEntry < cli.Count() && cli[iEntry] == pls;
}

} // namespace

Box3f renGetLightWorldBox(CLightSource *pls) {
  Box3f boxLocal;
  pls->GetBoundingBox(boxLocal);
  Matrix34f m;
  mthMatrixFromPlacement(m, pls->as_qvAbsPlacement);
  Box3f boxWorld;
  mthTransformBox(boxWorld, m, boxLocal);
  return boxWorld;
}

CLightGrid::CLightGrid() {
  lg_clsLights.ssa_ctGrowStep = LIGHT_GRID_GROW_STEP;
  lg_aiFound.ssa_ctGrowStep = LIGHT_GRID_GROW_STEP;
  Initialize(LIGHT_GRID_LEVELS, LIGHT_GRID_SIZE);
}

CLightGrid::~CLightGrid() { lg_clsLights.Clear(); }

void CLightGrid::AddLight(CLightSource *pls) {
  const INDEX iEntry = AddEntry(renGetGridRectangle(renGetLightWorldBox(pls)));
  pls->ls_iEntry = iEntry;
  if (iEntry < 0) return;
  if (lg_clsLights.Count() <= iEntry) {
    const INDEX ctOld = lg_clsLights.Count();
    const INDEX ctNew = iEntry + 1;
    // Grown by whole steps, so that entries added one by one do not reallocate each time.
    if (lg_clsLights.ssa_ctAllocated < ctNew) {
      lg_clsLights.Resize((ctNew + LIGHT_GRID_GROW_STEP - 1) / LIGHT_GRID_GROW_STEP * LIGHT_GRID_GROW_STEP);
    }
    lg_clsLights.ssa_ctUsed = ctNew;
    for (INDEX i = ctOld; i < ctNew; i++) lg_clsLights[i] = nullptr;
  }
  lg_clsLights[iEntry] = pls;
}

void CLightGrid::MoveLight(CLightSource *pls) {
  // A light with an index this grid did not give it (read from a file, or dropped) is entered afresh.
  if (!HoldsEntry(lg_clsLights, pls)) {
    AddLight(pls);
    return;
  }
  MoveEntry(pls->ls_iEntry, renGetGridRectangle(renGetLightWorldBox(pls)));
}

void CLightGrid::RemoveLight(CLightSource *pls) {
  if (pls->ls_iEntry == -1) return;
  const BOOL bHeld = HoldsEntry(lg_clsLights, pls);
  const INDEX iEntry = pls->ls_iEntry;
  pls->ls_iEntry = -1;
  // A stale index frees nothing: the entry may be another light's.
  if (!bHeld) return;
  RemoveEntry(iEntry);
  lg_clsLights[iEntry] = nullptr;
}

INDEX CLightGrid::GetLightsInBox(CDynamicContainer<CLightSource> &cliOut, const Box3f &box) {
  lg_aiFound.ssa_ctUsed = 0;
  Query(lg_aiFound, renGetGridRectangle(box));
  INDEX ctAppended = 0;
  for (INDEX iEntry : lg_aiFound) {
    if (iEntry < 0 || iEntry >= lg_clsLights.Count()) continue;
    CLightSource *pls = lg_clsLights[iEntry];
    if (pls == nullptr) continue;
    cliOut.Add(pls);
    ctAppended++;
  }
  return ctAppended;
}

void CLightGrid::Rebuild(INDEX ctLevels, FLOAT fWorldSize) {
  CDynamicContainer<CLightSource> cliKept;
  for (CLightSource *pls : lg_clsLights) {
    if (pls != nullptr) cliKept.Add(pls);
  }
  Initialize(ctLevels, fWorldSize);
  lg_clsLights.ssa_ctUsed = 0;
  for (CLightSource *pls : cliKept) AddLight(pls);
}
