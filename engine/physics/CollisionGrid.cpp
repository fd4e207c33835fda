/*
 * Keeps hulls findable by position through a quadtree of cells whose nodes and links are array
 * indices, not pointers. Adding or moving a hull turns its bounding box into a level and a small
 * range of cells, walks from node 0 to each cell and puts a link there; the range is also kept in
 * the hull, so removal can find the same cells after the hull has moved. Box queries descend the
 * same tree and mark hulls to report each once. After loading, the stored indices are checked
 * before use, and a faulty structure is replaced by an empty root.
 */
#include "engine/physics/CollisionGrid.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Profiler.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/physics/Hull.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CGridNode, void, 1, MDO_CREATABLE)
  MD_MEMBER(gnd_aiChild, "1")
  MD_MEMBER(gnd_iFirstLink, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CGridLink, void, 1, MDO_CREATABLE)
  MD_MEMBER(glnk_pHull, "1")
  MD_MEMBER(glnk_iNextLink, "2")
MD_END_CLASS();

// Arrays and free stacks are stored with their raw indices, so the four only make sense together:
// a loaded grid goes through OnAfterRead, which checks them against each other.
MD_BEGIN_CLASS(CCollisionGrid, void, 2, MDO_CREATABLE)
  MD_MEMBER(cgd_agndNodes, "1")
  MD_MEMBER(cgd_aNodesFreeIndices, "2")
  MD_MEMBER(cgd_aglnkLinks, "3")
  MD_MEMBER(cgd_aLinksFreeIndices, "4")
  MD_MEMBER(cgd_iGridLevels, "5")
  MD_MEMBER(cgd_fGridWorldSize, "6")
  MD_HOOK(DTFN_POSTLOAD, OnAfterRead)
MD_END_CLASS();

namespace {

constexpr INDEX CLD_GROW_STEP = 16;

// How many entries a full array grows by: 16 while it is small, then half its size, so that registering many
// hulls at once copies the arrays a few times rather than once every 16 entries.
INDEX GrowCount(INDEX ctOld) { return std::max(CLD_GROW_STEP, ctOld / 2); }

INDEX Clamp(INDEX i, INDEX iMin, INDEX iMax) { return std::min(std::max(i, iMin), iMax); }

// The Y coordinates count too, although cells are chosen from X and Z alone: one infinite or NaN
// height sends the box to the root.
BOOL IsFiniteBox(const Box3f &box) {
  return std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.z0) && std::isfinite(box.x1) &&
         std::isfinite(box.y1) && std::isfinite(box.z1);
}

// Compares columns and rows only, so the cell and the range must be of the same level.
BOOL InRange(const CGridRange &gr, INDEX ix, INDEX iy) {
  return ix >= gr.gr_ix0 && ix <= gr.gr_ix1 && iy >= gr.gr_iy0 && iy <= gr.gr_iy1;
}

// Picks the child to take at one step down, from one bit of the column and one of the row, highest
// bit first. Cell (5, 3) of level 3 has column bits 101 and row bits 011, so the path is child 1,
// then 2, then 3. The walks that build cells from children do the reverse: (1, 0), (2, 1), (5, 3).
INDEX ChildOnPath(INDEX ix, INDEX iy, INDEX iBit) { return 2 * ((iy >> iBit) & 1) + ((ix >> iBit) & 1); }

// Zero is usable: the grid is then the root alone and each hull is listed there.
BOOL LevelsUsable(INDEX ctLevels) { return ctLevels >= 0 && ctLevels <= CLD_MAX_GRID_LEVELS; }
// A size so small that its halves underflow would make every cell coordinate 0/0.
BOOL SizeUsable(FLOAT fSize) { return std::isfinite(fSize) && fSize >= 1e-3f; }

// One node met on a walk of the tree: its cell at its level.
struct CCellVisit {
  INDEX cv_iNode;
  INDEX cv_iLevel;
  // Column and row, each from 0 to 2^level - 1; a child's are twice the parent's plus its own bit.
  INDEX cv_ix;
  INDEX cv_iy;
};

// Checks one free stack against the entries in use: every index in range, not in use, listed once, and
// together with the ones in use accounting for every entry. The root is never free.
CString FreeStackFault(const CStaticStackArray<INDEX> &aiFree, std::vector<bool> &abSeen, const char *strWhat) {
  for (INDEX i = 0; i < aiFree.Count(); i++) {
    const INDEX iFree = aiFree[i];
    if (iFree < 0 || iFree >= INDEX(abSeen.size())) {
      return strPrintF("free %1 index %2 is out of range", strWhat, iFree);
    }
    if (abSeen[size_t(iFree)]) return strPrintF("free %1 %2 is in use or listed twice", strWhat, iFree);
    // Marking the free entry as seen makes a second listing fail above, and leaves unmarked only
    // the entries that nobody accounts for.
    abSeen[size_t(iFree)] = true;
  }
  for (size_t i = 0; i < abSeen.size(); i++) {
    if (!abSeen[i]) return strPrintF("%1 %2 is neither in use nor free", strWhat, INDEX(i));
  }
  return CString();
}

// The box query's state: one query at a time, as the hulls' marks allow.
struct CBoxQuery {
  // The caller's array, borrowed for the length of the query.
  CStaticStackArray<CHull *> *bq_paphuOut;
  FLOAT bq_fX0, bq_fZ0, bq_fX1, bq_fZ1;
};

} // namespace

// The hulls are not told: they keep their old ranges, so whoever restarts a grid in use must
// register them again. Removing such a hull before that does no harm, as its links, and any path
// below the root, are no longer found.
void CCollisionGrid::Initialize(INDEX ctLevels, FLOAT fWorldSize) {
  if (!LevelsUsable(ctLevels)) {
    conWarning("Collision grid: %1 levels are out of range; using %2.\n", ctLevels, CLD_DEFAULT_LEVELS);
    ctLevels = CLD_DEFAULT_LEVELS;
  }
  if (!SizeUsable(fWorldSize)) {
    conWarning("Collision grid: world size %1 is not usable; using %2.\n", fWorldSize, CLD_DEFAULT_WORLD_SIZE);
    fWorldSize = CLD_DEFAULT_WORLD_SIZE;
  }
  cgd_iGridLevels = ctLevels;
  cgd_fGridWorldSize = fWorldSize;
  cgd_agndNodes.Clear();
  cgd_aglnkLinks.Clear();
  cgd_aNodesFreeIndices.Clear();
  cgd_aLinksFreeIndices.Clear();
  // With the arrays and both free stacks empty, the first allocation pushes indices 15 down to 0
  // and takes 0. The walks all start from node 0, so the stacks have to be emptied before this.
  const INDEX iRoot = AllocateNode();
  if (iRoot != 0) DBG_CODEGUARD_ONCE();
}

// Walks the tree from the root, marking nodes and links as in use, then lets FreeStackFault
// compare those marks with the free stacks. Indices are tested before they are followed, so
// damaged data cannot lead the walk outside the arrays.
CString CCollisionGrid::FindFault() const {
  if (!LevelsUsable(cgd_iGridLevels)) return strPrintF("%1 levels are out of range", cgd_iGridLevels);
  if (!SizeUsable(cgd_fGridWorldSize)) return strPrintF("world size %1 is not usable", cgd_fGridWorldSize);
  const INDEX ctNodes = cgd_agndNodes.Count();
  const INDEX ctLinks = cgd_aglnkLinks.Count();
  if (ctNodes == 0) {
    // Never initialised: nothing may be listed anywhere.
    if (ctLinks > 0 || cgd_aNodesFreeIndices.Count() > 0 || cgd_aLinksFreeIndices.Count() > 0) {
      return "links or free entries without a root";
    }
    return CString();
  }
  std::vector<bool> abNodeSeen(size_t(ctNodes), false);
  std::vector<bool> abLinkSeen(size_t(ctLinks), false);
  // Each node is taken at most once, so the walk ends after ctNodes steps whatever the indices say.
  std::vector<CCellVisit> acvToVisit = {{0, 0, 0, 0}};
  abNodeSeen[0] = true;
  while (!acvToVisit.empty()) {
    const CCellVisit cv = acvToVisit.back();
    acvToVisit.pop_back();
    const CGridNode &gnd = cgd_agndNodes[cv.cv_iNode];
    BOOL bHasSomething = FALSE;
    for (INDEX iLink = gnd.gnd_iFirstLink; iLink != -1; iLink = cgd_aglnkLinks[iLink].glnk_iNextLink) {
      if (iLink < 0 || iLink >= ctLinks) {
        return strPrintF("link index %1 of node %2 is out of range", iLink, cv.cv_iNode);
      }
      // This also ends a looping list, since its first repeated link is already marked.
      if (abLinkSeen[size_t(iLink)]) return strPrintF("link %1 is reached twice", iLink);
      abLinkSeen[size_t(iLink)] = true;
      if (cgd_aglnkLinks[iLink].glnk_pHull == nullptr) return strPrintF("link %1 is in use but holds no hull", iLink);
      bHasSomething = TRUE;
    }
    for (INDEX c = 0; c < 4; c++) {
      const INDEX iChild = gnd.gnd_aiChild[c];
      if (iChild == -1) continue;
      if (iChild < 0 || iChild >= ctNodes) {
        return strPrintF("child index %1 of node %2 is out of range", iChild, cv.cv_iNode);
      }
      if (abNodeSeen[size_t(iChild)]) return strPrintF("node %1 is reached twice", iChild);
      // A node at the deepest level may list hulls but have no children; with 12 levels, a child
      // below level 12 is refused.
      if (cv.cv_iLevel >= cgd_iGridLevels) return strPrintF("the tree is deeper than its %1 levels", cgd_iGridLevels);
      abNodeSeen[size_t(iChild)] = true;
      acvToVisit.push_back({iChild, cv.cv_iLevel + 1, 2 * cv.cv_ix + (c & 1), 2 * cv.cv_iy + (c >> 1)});
      bHasSomething = TRUE;
    }
    // RemoveFromCell gives emptied nodes back, so an empty one in the tree was not left by normal
    // use. The root is exempt because it stays even when no hull is registered.
    if (cv.cv_iNode != 0 && !bHasSomething) return strPrintF("node %1 is empty but in use", cv.cv_iNode);
  }
  CString strFault = FreeStackFault(cgd_aNodesFreeIndices, abNodeSeen, "node");
  if (strFault.IsEmpty()) strFault = FreeStackFault(cgd_aLinksFreeIndices, abLinkSeen, "link");
  return strFault;
}

// Compares in both directions: each link must fit its hull's stored range, and each hull must be
// met in as many cells as that range has. FindFault must have passed first, as the indices are
// followed here without range checks and the shift by level relies on the checked level count.
CString CCollisionGrid::FindRegistrationFault(const CDynamicContainer<CHull> &chuHulls) const {
  // For each hull of the domain: the cells of its range still to be met.
  std::unordered_map<const CHull *, INDEX> mapToMeet;
  for (INDEX i = 0; i < chuHulls.Count(); i++) {
    const CHull *phu = chuHulls[i];
    if (phu == nullptr) continue;
    if (mapToMeet.count(phu) > 0) return strPrintF("hull %1 of the domain is listed twice", i);
    const INDEX iLevel = phu->hu_iSubLevel;
    if (iLevel < 0 || iLevel > cgd_iGridLevels) return strPrintF("hull %1 has level %2", i, iLevel);
    const INDEX n = INDEX(1) << iLevel;
    // Both ends inside the square first: only then is the width below free of overflow. A hull spans at most
    // two cells each way at its level.
    const BOOL bInSquare = phu->hu_ix0 >= 0 && phu->hu_ix1 < n && phu->hu_iy0 >= 0 && phu->hu_iy1 < n;
    if (!bInSquare || phu->hu_ix0 > phu->hu_ix1 || phu->hu_ix1 - phu->hu_ix0 > 1 || phu->hu_iy0 > phu->hu_iy1 ||
        phu->hu_iy1 - phu->hu_iy0 > 1) {
      return strPrintF("hull %1 has cells that are not a range of its level", i);
    }
    // Columns times rows, from 1 to 4; a hull over columns 134 to 135 in a single row has 2 cells
    // to be met.
    mapToMeet[phu] = (phu->hu_ix1 - phu->hu_ix0 + 1) * (phu->hu_iy1 - phu->hu_iy0 + 1);
  }
  if (cgd_agndNodes.Count() == 0) return mapToMeet.empty() ? CString() : CString("the hulls have no cells");
  // The structure is sound (FindFault), so this walk meets every node once.
  std::set<std::tuple<const CHull *, INDEX, INDEX>> setMet;
  std::vector<CCellVisit> acvToVisit = {{0, 0, 0, 0}};
  while (!acvToVisit.empty()) {
    const CCellVisit cv = acvToVisit.back();
    acvToVisit.pop_back();
    const CGridNode &gnd = cgd_agndNodes[cv.cv_iNode];
    for (INDEX iLink = gnd.gnd_iFirstLink; iLink >= 0; iLink = cgd_aglnkLinks[iLink].glnk_iNextLink) {
      const CHull *phu = cgd_aglnkLinks[iLink].glnk_pHull;
      const auto it = mapToMeet.find(phu);
      if (it == mapToMeet.end()) return strPrintF("link %1 lists a hull that is not in the domain", iLink);
      const BOOL bInRange = cv.cv_iLevel == phu->hu_iSubLevel && cv.cv_ix >= phu->hu_ix0 && cv.cv_ix <= phu->hu_ix1 &&
                            cv.cv_iy >= phu->hu_iy0 && cv.cv_iy <= phu->hu_iy1;
      if (!bInRange) return strPrintF("link %1 lists a hull outside its cells", iLink);
      // Without this, a hull linked twice in one cell and missing from another would still count
      // down to zero. The level needs no place in the key, as the test above has tied it to the
      // hull's own.
      if (!setMet.insert({phu, cv.cv_ix, cv.cv_iy}).second) {
        return strPrintF("link %1 lists a hull twice in a cell", iLink);
      }
      it->second--;
    }
    for (INDEX c = 0; c < 4; c++) {
      const INDEX iChild = gnd.gnd_aiChild[c];
      if (iChild >= 0) {
        acvToVisit.push_back({iChild, cv.cv_iLevel + 1, 2 * cv.cv_ix + (c & 1), 2 * cv.cv_iy + (c >> 1)});
      }
    }
  }
  for (INDEX i = 0; i < chuHulls.Count(); i++) {
    const CHull *phu = chuHulls[i];
    if (phu != nullptr && mapToMeet[phu] != 0) return strPrintF("hull %1 is missing from some of its cells", i);
  }
  return CString();
}

// Unusable values are replaced before the call, so that Initialize does not warn again about what
// OnAfterRead has already reported.
void CCollisionGrid::DropContent() {
  Initialize(LevelsUsable(cgd_iGridLevels) ? cgd_iGridLevels : CLD_DEFAULT_LEVELS,
             SizeUsable(cgd_fGridWorldSize) ? cgd_fGridWorldSize : CLD_DEFAULT_WORLD_SIZE);
}

// A grid with no nodes at all passes the check unless links or free entries are listed; AddToCell
// makes its root when the first hull comes.
void CCollisionGrid::OnAfterRead() {
  const CString strFault = FindFault();
  if (strFault.IsEmpty()) return;
  conWarning("Collision grid: %1; its content is dropped.\n", strFault);
  DropContent();
  cgd_bContentDropped = TRUE;
}

Box2f CCollisionGrid::GetSquare() const {
  const FLOAT fHalf = cgd_fGridWorldSize * 0.5f;
  return {-fHalf, -fHalf, fHalf, fHalf};
}

// Takes the index on top of the free stack, growing the array first when the stack is empty: from
// 0 to 16 entries, then 32, 48, 72. Growing may move the nodes, so references to them must not be
// held across this call.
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
  // Reset on taking, because a free entry read from a file may hold anything: FindFault checks
  // that it is accounted for, not what is in it.
  cgd_agndNodes[iNode] = CGridNode();
  return iNode;
}

// Works as AllocateNode does, on the link array; references to links do not outlast it either.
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

// Takes the deepest level whose cells are no smaller than the box's longer side, so the box
// touches at most two columns and two rows. With 4096 units and 12 levels, X from 105 to 115 and Z
// from 0 to 5 give 10 / 4096, whose negated log2 is about 8.7: level 8, cells of 16 units, columns
// 134 to 135, row 128.
CGridRange CCollisionGrid::GetRange(const Box3f &box) const {
  CGridRange gr;
  if (!IsFiniteBox(box)) {
    // Nothing sensible can be said of such a box's cells; the root is where every query looks.
    DBG_CODEGUARD_ONCE();
    gr.gr_ix0 = gr.gr_ix1 = gr.gr_iy0 = gr.gr_iy1 = gr.gr_iLevel = 0;
    return gr;
  }
  const Box2f sq = GetSquare();
  // A box beyond the square is pressed onto its edge and so lands in the border cells, where
  // VisitBoxNode also leads queries from outside.
  const FLOAT x0 = std::clamp(box.x0, sq.x0, sq.x1);
  const FLOAT x1 = std::clamp(box.x1, sq.x0, sq.x1);
  const FLOAT z0 = std::clamp(box.z0, sq.y0, sq.y1);
  const FLOAT z1 = std::clamp(box.z1, sq.y0, sq.y1);
  const FLOAT fSide = sq.x1 - sq.x0;
  const FLOAT s0 = (x0 - sq.x0) / fSide;
  const FLOAT s1 = (x1 - sq.x0) / fSide;
  const FLOAT t0 = (z0 - sq.y0) / fSide;
  const FLOAT t1 = (z1 - sq.y0) / fSide;
  // The level count is checked where it is set; the shift below must never see more all the same.
  const INDEX ctLevels = Clamp(cgd_iGridLevels, 0, CLD_MAX_GRID_LEVELS);
  // The smallest cell's share of the side is the lower bound, which keeps the logarithm away from
  // zero for a box without extent and sends it to the deepest level.
  const FLOAT e = std::max({s1 - s0, t1 - t0, std::ldexp(1.0f, -ctLevels)});
  const INDEX iLevel = Clamp(INDEX(std::floor(-std::log2(e))), 0, ctLevels);
  const INDEX n = INDEX(1) << iLevel;
  const FLOAT fN = FLOAT(n);
  gr.gr_ix0 = Clamp(INDEX(std::floor(fN * s0)), 0, n - 1);
  // A box that reaches the far edge has a share of exactly 1, which would give column n; the clamp
  // puts it in the last column, n - 1.
  gr.gr_ix1 = Clamp(INDEX(std::floor(fN * s1)), 0, n - 1);
  gr.gr_iy0 = Clamp(INDEX(std::floor(fN * t0)), 0, n - 1);
  gr.gr_iy1 = Clamp(INDEX(std::floor(fN * t1)), 0, n - 1);
  gr.gr_iLevel = iLevel;
  return gr;
}

// Level 0 takes no steps and gives the root, whatever the column and row.
INDEX CCollisionGrid::FindCell(INDEX ix, INDEX iy, INDEX iLevel) const {
  if (cgd_agndNodes.Count() == 0 || iLevel < 0 || iLevel > cgd_iGridLevels) return -1;
  INDEX iNode = 0;
  for (INDEX iBit = iLevel - 1; iBit >= 0; iBit--) {
    iNode = cgd_agndNodes[iNode].gnd_aiChild[ChildOnPath(ix, iy, iBit)];
    if (iNode < 0 || iNode >= cgd_agndNodes.Count()) return -1;
  }
  return iNode;
}

// Creates the missing nodes on the way down and puts the new link at the head of the cell's list.
// It does not look whether the hull is listed there already; callers must not add it to the same
// cell twice.
void CCollisionGrid::AddToCell(CHull *phu, INDEX ix, INDEX iy, INDEX iLevel) {
  if (cgd_agndNodes.Count() == 0) Initialize(cgd_iGridLevels, cgd_fGridWorldSize);
  INDEX iNode = 0;
  for (INDEX iBit = iLevel - 1; iBit >= 0; iBit--) {
    const INDEX iChild = ChildOnPath(ix, iy, iBit);
    INDEX iNext = cgd_agndNodes[iNode].gnd_aiChild[iChild];
    if (iNext < 0 || iNext >= cgd_agndNodes.Count()) {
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
  // VisitBoxNode passes over marked hulls, so a mark left set would hide this one from queries.
  phu->hu_bHullTested = FALSE;
}

// Undoes AddToCell: follows the path, unlinks the hull and frees the nodes that became empty. A
// path that breaks off means that the hull is not listed there, and nothing changes.
void CCollisionGrid::RemoveFromCell(CHull *phu, INDEX ix, INDEX iy, INDEX iLevel) {
  if (cgd_agndNodes.Count() == 0 || iLevel < 0 || iLevel > cgd_iGridLevels || iLevel > CLD_MAX_GRID_LEVELS) return;
  struct CStep {
    INDEX st_iParent;
    INDEX st_iChild;
  };
  // One step for each level below the root; the level test above keeps the path within this array.
  CStep astPath[CLD_MAX_GRID_LEVELS];
  INDEX ctSteps = 0;
  INDEX iNode = 0;
  for (INDEX iBit = iLevel - 1; iBit >= 0; iBit--) {
    const INDEX iChild = ChildOnPath(ix, iy, iBit);
    const INDEX iNext = cgd_agndNodes[iNode].gnd_aiChild[iChild];
    if (iNext < 0 || iNext >= cgd_agndNodes.Count()) return;
    astPath[ctSteps++] = {iNode, iChild};
    iNode = iNext;
  }
  // Unlink the hull's first link in the cell's list.
  INDEX *piPrev = &cgd_agndNodes[iNode].gnd_iFirstLink;
  // Bounded by the link count, so that a list that loops (never made here) cannot hold the walk.
  INDEX ctLinksWalked = 0;
  // The pointer goes from slot to slot, first the node's and then each link's next index, so the
  // head of the list is unlinked in the same way as a later link.
  while (*piPrev >= 0 && *piPrev < cgd_aglnkLinks.Count() && cgd_aglnkLinks[*piPrev].glnk_pHull != phu &&
         ctLinksWalked++ < cgd_aglnkLinks.Count()) {
    piPrev = &cgd_aglnkLinks[*piPrev].glnk_iNextLink;
  }
  // The walk may also have stopped at the end of the list or at its bound, so the match is tested
  // again.
  if (*piPrev >= 0 && *piPrev < cgd_aglnkLinks.Count() && cgd_aglnkLinks[*piPrev].glnk_pHull == phu) {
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
    // A node still in use keeps its ancestors in use as well, so nothing further up can be freed.
    if (!bEmpty) break;
    cgd_aNodesFreeIndices.Push(iChildNode);
    // Clearing the parent's slot is what lets the next round find the parent empty in its turn.
    gndParent.gnd_aiChild[astPath[iStep].st_iChild] = -1;
  }
}

// Cells inside the skip range are left out; it must be of the same level, as InRange does not
// compare levels. A range whose end lies before its start has no cells.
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

// Uses the range stored at registration, not the current box, which may already reach other cells.
void CCollisionGrid::RemoveHull(CHull *phu) {
  if (phu == nullptr) return;
  const CGridRange gr{phu->hu_ix0, phu->hu_ix1, phu->hu_iy0, phu->hu_iy1, phu->hu_iSubLevel};
  RemoveFromRange(phu, gr, nullptr);
  // Leaves an empty range, so a second removal visits no cell and a later UpdateHull registers the
  // hull afresh.
  phu->SetGridCells(0, -1, 0, -1, -1);
}

void CCollisionGrid::UpdateHull(CHull *phu) {
  if (phu == nullptr) return;
  Box3f box;
  phu->GetBoundingBox(&box);
  const CGridRange grNew = GetRange(box);
  const CGridRange grOld{phu->hu_ix0, phu->hu_ix1, phu->hu_iy0, phu->hu_iy1, phu->hu_iSubLevel};
  // At the same level only the difference is touched: going from column 134 to columns 134 to 135
  // in one row adds a link in 135 and removes none. Between levels the same numbers mean other
  // squares, so the whole range is replaced. Adding first keeps shared path nodes from being freed
  // and taken again.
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

// Lists the node's hulls, then descends into the quarters that the box reaches. Hulls are not
// tested against the box itself, so the result is a coarse one: whatever the root lists is
// reported by every query that gets here.
void VisitBoxNode(const CCollisionGrid &cg, CBoxQuery &bq, INDEX iNode, const Box2f &sq, INDEX iDepth) {
  if (iNode < 0 || iNode >= cg.cgd_agndNodes.Count()) return;
  if (iDepth > cg.cgd_iGridLevels) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CGridNode &gnd = cg.cgd_agndNodes[iNode];
  // Bounded by the link count, so that a list that loops (never made here) cannot hold the walk.
  INDEX ctSteps = 0;
  for (INDEX iLink = gnd.gnd_iFirstLink; iLink >= 0 && iLink < cg.cgd_aglnkLinks.Count() &&
                                         ctSteps++ < cg.cgd_aglnkLinks.Count();
       iLink = cg.cgd_aglnkLinks[iLink].glnk_iNextLink) {
    CHull *phu = cg.cgd_aglnkLinks[iLink].glnk_pHull;
    // A hull may be linked in up to four cells; the mark lets only the first of them report it.
    if (phu == nullptr || phu->hu_bHullTested) continue;
    bq.bq_paphuOut->Push(phu);
    phu->hu_bHullTested = TRUE;
  }
  const FLOAT mx = (sq.x0 + sq.x1) * 0.5f;
  const FLOAT mz = (sq.y0 + sq.y1) * 0.5f;
  // Only the middle lines are compared, both ends inclusive: a box touching one enters both
  // halves, and a box outside the square still reaches the border cells. At the root of a 4096
  // grid the middle is 0, so X from 10 to 20 takes the right half alone; there the middle is 1024,
  // so it goes left.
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
  // Read once, so that the section is closed exactly when it was opened, even if the setting
  // changes in between.
  const BOOL bProfile = prf_bShowProfiler;
  if (bProfile) prfBeginSection("GetCollisionHullsNearBox()", 0);
  CBoxQuery bq{&aphuOut, pbox->x0, pbox->z0, pbox->x1, pbox->z1};
  VisitBoxNode(*this, bq, 0, GetSquare(), 0);
  // Clears the marks for the next query, which would otherwise skip these hulls. The output array
  // is the only record of which hulls were marked, so it must not be trimmed before this loop.
  for (CHull *phu : aphuOut) {
    if (phu != nullptr) phu->hu_bHullTested = FALSE;
  }
  if (bProfile) prfEndSection();
}
