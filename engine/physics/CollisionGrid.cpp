#include "engine/physics/CollisionGrid.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Profiler.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/Hull.h"

#include <algorithm>
#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CGridNode, void, 1, MDO_CREATABLE)
  MD_MEMBER(gnd_aiChild, "1")
  MD_MEMBER(gnd_iFirstLink, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CGridLink, void, 1, MDO_CREATABLE)
  MD_MEMBER(glnk_pHull, "1")
  MD_MEMBER(glnk_iNextLink, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CCollisionGrid, void, 2, MDO_CREATABLE)
  MD_MEMBER(cgd_agndNodes, "1")
  MD_MEMBER(cgd_aNodesFreeIndices, "2")
  MD_MEMBER(cgd_aglnkLinks, "3")
  MD_MEMBER(cgd_aLinksFreeIndices, "4")
  MD_MEMBER(cgd_iGridLevels, "5")
  MD_MEMBER(cgd_fGridWorldSize, "6")
MD_END_CLASS();

namespace {

constexpr INDEX CLD_GROW_STEP = 16;
constexpr INDEX CLD_DEFAULT_LEVELS = 12;
constexpr FLOAT CLD_DEFAULT_WORLD_SIZE = 4096.0f;

// How many entries a full array grows by: 16 while it is small, then half its size, so that registering many
// hulls at once copies the arrays a few times rather than once every 16 entries.
INDEX GrowCount(INDEX ctOld) { return std::max(CLD_GROW_STEP, ctOld / 2); }

INDEX Clamp(INDEX i, INDEX iMin, INDEX iMax) { return std::min(std::max(i, iMin), iMax); }

BOOL IsFiniteBox(const Box3f &box) {
  return std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.z0) && std::isfinite(box.x1) &&
         std::isfinite(box.y1) && std::isfinite(box.z1);
}

BOOL InRange(const CGridRange &gr, INDEX ix, INDEX iy) {
  return ix >= gr.gr_ix0 && ix <= gr.gr_ix1 && iy >= gr.gr_iy0 && iy <= gr.gr_iy1;
}

INDEX ChildOnPath(INDEX ix, INDEX iy, INDEX iBit) { return 2 * ((iy >> iBit) & 1) + ((ix >> iBit) & 1); }

// The box query's state: one query at a time, as the hulls' marks allow.
struct CBoxQuery {
  CStaticStackArray<CHull *> *bq_paphuOut;
  FLOAT bq_fX0, bq_fZ0, bq_fX1, bq_fZ1;
};

} // namespace

void CCollisionGrid::Initialize(INDEX ctLevels, FLOAT fWorldSize) {
  if (ctLevels < 0 || ctLevels > CLD_MAX_GRID_LEVELS) {
    conWarning("Collision grid: %1 levels are out of range; using %2.\n", ctLevels, CLD_DEFAULT_LEVELS);
    ctLevels = CLD_DEFAULT_LEVELS;
  }
  if (!std::isfinite(fWorldSize) || !(fWorldSize > 0.0f)) {
    conWarning("Collision grid: world size %1 is not usable; using %2.\n", fWorldSize, CLD_DEFAULT_WORLD_SIZE);
    fWorldSize = CLD_DEFAULT_WORLD_SIZE;
  }
  cgd_iGridLevels = ctLevels;
  cgd_fGridWorldSize = fWorldSize;
  cgd_agndNodes.Clear();
  cgd_aglnkLinks.Clear();
  cgd_aNodesFreeIndices.Clear();
  cgd_aLinksFreeIndices.Clear();
  const INDEX iRoot = AllocateNode();
  if (iRoot != 0) DBG_CODEGUARD_ONCE();
}

Box2f CCollisionGrid::GetSquare() const {
  const FLOAT fHalf = cgd_fGridWorldSize * 0.5f;
  return {-fHalf, -fHalf, fHalf, fHalf};
}

INDEX CCollisionGrid::AllocateNode() {
  if (cgd_aNodesFreeIndices.Count() == 0) {
    const INDEX ctOld = cgd_agndNodes.Count();
    const INDEX ctGrow = GrowCount(ctOld);
    cgd_agndNodes.Resize(ctOld + ctGrow);
    // Pushed from the highest down, so that the lowest new index is taken first.
    for (INDEX i = ctOld + ctGrow - 1; i >= ctOld; i--) {
      cgd_agndNodes[i] = CGridNode();
      cgd_aNodesFreeIndices.Push(i);
    }
  }
  const INDEX iNode = cgd_aNodesFreeIndices[cgd_aNodesFreeIndices.Count() - 1];
  cgd_aNodesFreeIndices.Resize(cgd_aNodesFreeIndices.Count() - 1);
  cgd_agndNodes[iNode] = CGridNode();
  return iNode;
}

INDEX CCollisionGrid::AllocateLink() {
  if (cgd_aLinksFreeIndices.Count() == 0) {
    const INDEX ctOld = cgd_aglnkLinks.Count();
    const INDEX ctGrow = GrowCount(ctOld);
    cgd_aglnkLinks.Resize(ctOld + ctGrow);
    for (INDEX i = ctOld + ctGrow - 1; i >= ctOld; i--) {
      cgd_aglnkLinks[i] = CGridLink();
      cgd_aLinksFreeIndices.Push(i);
    }
  }
  const INDEX iLink = cgd_aLinksFreeIndices[cgd_aLinksFreeIndices.Count() - 1];
  cgd_aLinksFreeIndices.Resize(cgd_aLinksFreeIndices.Count() - 1);
  cgd_aglnkLinks[iLink] = CGridLink();
  return iLink;
}

CGridRange CCollisionGrid::GetRange(const Box3f &box) const {
  CGridRange gr;
  if (!IsFiniteBox(box)) {
    // Nothing sensible can be said of such a box's cells; the root is where every query looks.
    DBG_CODEGUARD_ONCE();
    gr.gr_ix0 = gr.gr_ix1 = gr.gr_iy0 = gr.gr_iy1 = gr.gr_iLevel = 0;
    return gr;
  }
  const Box2f sq = GetSquare();
  const FLOAT x0 = std::clamp(box.x0, sq.x0, sq.x1);
  const FLOAT x1 = std::clamp(box.x1, sq.x0, sq.x1);
  const FLOAT z0 = std::clamp(box.z0, sq.y0, sq.y1);
  const FLOAT z1 = std::clamp(box.z1, sq.y0, sq.y1);
  const FLOAT fSide = sq.x1 - sq.x0;
  const FLOAT s0 = (x0 - sq.x0) / fSide;
  const FLOAT s1 = (x1 - sq.x0) / fSide;
  const FLOAT t0 = (z0 - sq.y0) / fSide;
  const FLOAT t1 = (z1 - sq.y0) / fSide;
  const FLOAT e = std::max({s1 - s0, t1 - t0, std::ldexp(1.0f, -cgd_iGridLevels)});
  const INDEX iLevel = Clamp(INDEX(std::floor(-std::log2(e))), 0, cgd_iGridLevels);
  const INDEX n = INDEX(1) << iLevel;
  const FLOAT fN = FLOAT(n);
  gr.gr_ix0 = Clamp(INDEX(std::floor(fN * s0)), 0, n - 1);
  gr.gr_ix1 = Clamp(INDEX(std::floor(fN * s1)), 0, n - 1);
  gr.gr_iy0 = Clamp(INDEX(std::floor(fN * t0)), 0, n - 1);
  gr.gr_iy1 = Clamp(INDEX(std::floor(fN * t1)), 0, n - 1);
  gr.gr_iLevel = iLevel;
  return gr;
}

INDEX CCollisionGrid::FindCell(INDEX ix, INDEX iy, INDEX iLevel) const {
  if (cgd_agndNodes.Count() == 0) return -1;
  INDEX iNode = 0;
  for (INDEX iBit = iLevel - 1; iBit >= 0; iBit--) {
    iNode = cgd_agndNodes[iNode].gnd_aiChild[ChildOnPath(ix, iy, iBit)];
    if (iNode < 0) return -1;
  }
  return iNode;
}

void CCollisionGrid::AddToCell(CHull *phu, INDEX ix, INDEX iy, INDEX iLevel) {
  if (cgd_agndNodes.Count() == 0) Initialize(cgd_iGridLevels, cgd_fGridWorldSize);
  INDEX iNode = 0;
  for (INDEX iBit = iLevel - 1; iBit >= 0; iBit--) {
    const INDEX iChild = ChildOnPath(ix, iy, iBit);
    INDEX iNext = cgd_agndNodes[iNode].gnd_aiChild[iChild];
    if (iNext < 0) {
      // Allocation may move the array: read the parent again afterwards.
      iNext = AllocateNode();
      cgd_agndNodes[iNode].gnd_aiChild[iChild] = iNext;
    }
    iNode = iNext;
  }
  const INDEX iLink = AllocateLink();
  CGridLink &glnk = cgd_aglnkLinks[iLink];
  glnk.glnk_iNextLink = cgd_agndNodes[iNode].gnd_iFirstLink;
  glnk.glnk_pHull = phu;
  cgd_agndNodes[iNode].gnd_iFirstLink = iLink;
  phu->hu_bHullTested = FALSE;
}

void CCollisionGrid::RemoveFromCell(CHull *phu, INDEX ix, INDEX iy, INDEX iLevel) {
  if (cgd_agndNodes.Count() == 0 || iLevel < 0 || iLevel > cgd_iGridLevels) return;
  struct CStep {
    INDEX st_iParent;
    INDEX st_iChild;
  };
  CStep astPath[CLD_MAX_GRID_LEVELS];
  INDEX ctSteps = 0;
  INDEX iNode = 0;
  for (INDEX iBit = iLevel - 1; iBit >= 0; iBit--) {
    const INDEX iChild = ChildOnPath(ix, iy, iBit);
    const INDEX iNext = cgd_agndNodes[iNode].gnd_aiChild[iChild];
    if (iNext < 0) return;
    astPath[ctSteps++] = {iNode, iChild};
    iNode = iNext;
  }
  // Unlink the hull's first link in the cell's list.
  INDEX *piPrev = &cgd_agndNodes[iNode].gnd_iFirstLink;
  while (*piPrev >= 0 && cgd_aglnkLinks[*piPrev].glnk_pHull != phu) piPrev = &cgd_aglnkLinks[*piPrev].glnk_iNextLink;
  if (*piPrev >= 0) {
    const INDEX iLink = *piPrev;
    *piPrev = cgd_aglnkLinks[iLink].glnk_iNextLink;
    cgd_aglnkLinks[iLink] = CGridLink();
    cgd_aLinksFreeIndices.Push(iLink);
  }
  // Return the emptied nodes of the path, deepest first; the root stays.
  for (INDEX iStep = ctSteps - 1; iStep >= 0; iStep--) {
    CGridNode &gndParent = cgd_agndNodes[astPath[iStep].st_iParent];
    const INDEX iChildNode = gndParent.gnd_aiChild[astPath[iStep].st_iChild];
    const CGridNode &gnd = cgd_agndNodes[iChildNode];
    const BOOL bEmpty = gnd.gnd_iFirstLink < 0 && gnd.gnd_aiChild[0] < 0 && gnd.gnd_aiChild[1] < 0 &&
                        gnd.gnd_aiChild[2] < 0 && gnd.gnd_aiChild[3] < 0;
    if (!bEmpty) break;
    cgd_aNodesFreeIndices.Push(iChildNode);
    gndParent.gnd_aiChild[astPath[iStep].st_iChild] = -1;
  }
}

void CCollisionGrid::AddToRange(CHull *phu, const CGridRange &gr, const CGridRange *pgrSkip) {
  for (INDEX ix = gr.gr_ix0; ix <= gr.gr_ix1; ix++) {
    for (INDEX iy = gr.gr_iy0; iy <= gr.gr_iy1; iy++) {
      if (pgrSkip == nullptr || !InRange(*pgrSkip, ix, iy)) AddToCell(phu, ix, iy, gr.gr_iLevel);
    }
  }
}

void CCollisionGrid::RemoveFromRange(CHull *phu, const CGridRange &gr, const CGridRange *pgrSkip) {
  for (INDEX ix = gr.gr_ix0; ix <= gr.gr_ix1; ix++) {
    for (INDEX iy = gr.gr_iy0; iy <= gr.gr_iy1; iy++) {
      if (pgrSkip == nullptr || !InRange(*pgrSkip, ix, iy)) RemoveFromCell(phu, ix, iy, gr.gr_iLevel);
    }
  }
}

void CCollisionGrid::AddHull(CHull *phu) {
  if (phu == nullptr) return;
  Box3f box;
  phu->GetBoundingBox(&box);
  const CGridRange gr = GetRange(box);
  phu->SetGridCells(gr.gr_ix0, gr.gr_ix1, gr.gr_iy0, gr.gr_iy1, gr.gr_iLevel);
  AddToRange(phu, gr, nullptr);
}

void CCollisionGrid::RemoveHull(CHull *phu) {
  if (phu == nullptr) return;
  const CGridRange gr{phu->hu_ix0, phu->hu_ix1, phu->hu_iy0, phu->hu_iy1, phu->hu_iSubLevel};
  RemoveFromRange(phu, gr, nullptr);
  phu->SetGridCells(0, -1, 0, -1, -1);
}

void CCollisionGrid::UpdateHull(CHull *phu) {
  if (phu == nullptr) return;
  Box3f box;
  phu->GetBoundingBox(&box);
  const CGridRange grNew = GetRange(box);
  const CGridRange grOld{phu->hu_ix0, phu->hu_ix1, phu->hu_iy0, phu->hu_iy1, phu->hu_iSubLevel};
  if (grNew.gr_iLevel == grOld.gr_iLevel) {
    AddToRange(phu, grNew, &grOld);
    RemoveFromRange(phu, grOld, &grNew);
  } else {
    AddToRange(phu, grNew, nullptr);
    RemoveFromRange(phu, grOld, nullptr);
  }
  phu->SetGridCells(grNew.gr_ix0, grNew.gr_ix1, grNew.gr_iy0, grNew.gr_iy1, grNew.gr_iLevel);
}

namespace {

void VisitBoxNode(const CCollisionGrid &cg, CBoxQuery &bq, INDEX iNode, const Box2f &sq, INDEX iDepth) {
  if (iNode < 0 || iNode >= cg.cgd_agndNodes.Count()) return;
  if (iDepth > cg.cgd_iGridLevels) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CGridNode &gnd = cg.cgd_agndNodes[iNode];
  for (INDEX iLink = gnd.gnd_iFirstLink; iLink >= 0; iLink = cg.cgd_aglnkLinks[iLink].glnk_iNextLink) {
    CHull *phu = cg.cgd_aglnkLinks[iLink].glnk_pHull;
    if (phu == nullptr || phu->hu_bHullTested) continue;
    bq.bq_paphuOut->Push(phu);
    phu->hu_bHullTested = TRUE;
  }
  const FLOAT mx = (sq.x0 + sq.x1) * 0.5f;
  const FLOAT mz = (sq.y0 + sq.y1) * 0.5f;
  const BOOL bLeft = bq.bq_fX0 <= mx;
  const BOOL bRight = bq.bq_fX1 >= mx;
  const BOOL bLow = bq.bq_fZ0 <= mz;
  const BOOL bHigh = bq.bq_fZ1 >= mz;
  if (bLeft && bLow) VisitBoxNode(cg, bq, gnd.gnd_aiChild[0], {sq.x0, sq.y0, mx, mz}, iDepth + 1);
  if (bRight && bLow) VisitBoxNode(cg, bq, cg.cgd_agndNodes[iNode].gnd_aiChild[1], {mx, sq.y0, sq.x1, mz}, iDepth + 1);
  if (bLeft && bHigh) VisitBoxNode(cg, bq, cg.cgd_agndNodes[iNode].gnd_aiChild[2], {sq.x0, mz, mx, sq.y1}, iDepth + 1);
  if (bRight && bHigh) VisitBoxNode(cg, bq, cg.cgd_agndNodes[iNode].gnd_aiChild[3], {mx, mz, sq.x1, sq.y1}, iDepth + 1);
}

} // namespace

void CCollisionGrid::GetCollisionHullsNearBox(CStaticStackArray<CHull *> &aphuOut, const Box3f *pbox) {
  if (pbox == nullptr) return;
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection("GetCollisionHullsNearBox()", 0);
  CBoxQuery bq{&aphuOut, pbox->x0, pbox->z0, pbox->x1, pbox->z1};
  VisitBoxNode(*this, bq, 0, GetSquare(), 0);
  for (CHull *phu : aphuOut) {
    if (phu != nullptr) phu->hu_bHullTested = FALSE;
  }
  if (bProfile) prfEndSection();
}
