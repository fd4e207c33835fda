/*
 * Ties the entries of the generic 2D grid to renderables by a shared index: re_iEntry names the
 * entry, and the same slot of rg_creRenderables points back. Move and Remove act on an entry only
 * when both sides agree, so a stale index does not disturb another renderable's entry. Queries
 * yield entry indices, which the slots turn into renderables.
 */
#include "engine/render/RenderableGrid.h"

#include "core/base/Matrix.h"
#include "core/meta/Registration.h"
#include "engine/render/Renderable.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CRenderableGrid, CGenericGrid2D, 1, MDO_CREATABLE)
  MD_MEMBER(rg_creRenderables, "1").Flags(SMF_NONE)
MD_END_CLASS();

Box3f renGetWorldBox(CRenderable *pre) {
  Box3f boxLocal;
  pre->GetBoundingBox(boxLocal);
  Matrix34f m;
  mthMatrixFromPlacement(m, pre->as_qvAbsPlacement);
  Box3f boxWorld;
  mthTransformBox(boxWorld, m, boxLocal);
  return boxWorld;
}

Box2f renGetGridRectangle(const Box3f &box) { return Box2f{box.x0, box.z0, box.x1, box.z1}; }

void CRenderableGrid::Add(CRenderable *pre) {
  const INDEX iEntry = AddEntry(renGetGridRectangle(renGetWorldBox(pre)));
  pre->re_iEntry = iEntry;
  // A negative index means there is no entry; it stays in re_iEntry and no slot is written.
  if (iEntry < 0) return;
  if (rg_creRenderables.Count() <= iEntry) {
    const INDEX ctOld = rg_creRenderables.Count();
    // Slots grow in blocks of 16: entry 5 needs 16 of them, entry 16 needs 32. The new ones are
    // nulled because queries and Rebuild take null for a free slot.
    const INDEX ctNew = (iEntry / 16 + 1) * 16;
    rg_creRenderables.Resize(ctNew);
    rg_creRenderables.ssa_ctUsed = ctNew;
    for (INDEX i = ctOld; i < ctNew; i++) rg_creRenderables[i] = nullptr;
  }
  rg_creRenderables[iEntry] = pre;
}

void CRenderableGrid::Move(CRenderable *pre) {
  const INDEX iEntry = pre->re_iEntry;
  if (iEntry < 0 || iEntry >= rg_creRenderables.Count() || rg_creRenderables[iEntry] != pre) {
    Add(pre);
    return;
  }
  MoveEntry(iEntry, renGetGridRectangle(renGetWorldBox(pre)));
}

void CRenderableGrid::Remove(CRenderable *pre) {
  const INDEX iEntry = pre->re_iEntry;
  if (iEntry == -1) return;
  pre->re_iEntry = -1;
  // An entry index that is not this renderable's (an aspect read with a stale index) frees nothing.
  if (iEntry < 0 || iEntry >= rg_creRenderables.Count() || rg_creRenderables[iEntry] != pre) return;
  RemoveEntry(iEntry);
  rg_creRenderables[iEntry] = nullptr;
}

void CRenderableGrid::CollectInBox(CDynamicContainer<CRenderable> &creOut, const Box3f &box) {
  rg_aiFound.ssa_ctUsed = 0;
  Query(rg_aiFound, renGetGridRectangle(box));
  for (INDEX iEntry : rg_aiFound) {
    if (iEntry < 0 || iEntry >= rg_creRenderables.Count()) continue;
    CRenderable *pre = rg_creRenderables[iEntry];
    if (pre != nullptr) creOut.Add(pre);
  }
}

void CRenderableGrid::Rebuild(INDEX ctLevels, FLOAT fWorldSize) {
  CDynamicContainer<CRenderable> creKept;
  for (CRenderable *pre : rg_creRenderables) {
    if (pre != nullptr) creKept.Add(pre);
  }
  Initialize(ctLevels, fWorldSize);
  // With the count at 0, the next Add nulls the slots from the start, so no old pointer survives
  // under a new entry. This is why the renderables were first copied to creKept.
  rg_creRenderables.ssa_ctUsed = 0;
  for (CRenderable *pre : creKept) Add(pre);
}
