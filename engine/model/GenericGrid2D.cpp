#include "engine/model/GenericGrid2D.h"

#include "core/base/Console.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"

#include <cmath>
#include <vector>

MD_MODULE("Engine");

namespace {

void GridLoaded(CDataType *, void *pObject) {
  if (pObject == nullptr) return;
  const CString strFault = static_cast<const CGenericGrid2D *>(pObject)->FindInconsistency();
  if (!strFault.IsEmpty()) mdReadErrorF("Inconsistent grid: %1", strFault);
}

} // namespace

MD_BEGIN_CLASS(CGridNode2D, void, 1, MDO_CREATABLE)
  MD_MEMBER(gn_aiChild, "1")
  MD_MEMBER(gn_iFirstLink, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CGridLink2D, void, 1, MDO_CREATABLE)
  MD_MEMBER(gl_iEntry, "1")
  MD_MEMBER(gl_iNextLink, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CGridEntry2D, void, 1, MDO_CREATABLE)
  MD_MEMBER(ge_ix0, "1")
  MD_MEMBER(ge_ix1, "2")
  MD_MEMBER(ge_iy0, "3")
  MD_MEMBER(ge_iy1, "4")
  MD_MEMBER(ge_iSubLevel, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CGenericGrid2D, void, 2, MDO_CREATABLE)
  MD_MEMBER(gg_agnNodes, "1")
  MD_MEMBER(gg_aiFreeNodes, "2")
  MD_MEMBER(gg_aglLinks, "3")
  MD_MEMBER(gg_aiFreeLinks, "4")
  MD_MEMBER(gg_aglEntries, "5")
  MD_MEMBER(gg_aiFreeEntries, "6")
  MD_MEMBER(gg_iGridLevels, "7")
  MD_MEMBER(gg_fGridWorldSize, "8")
  MD_OPERATION(DTFN_POSTLOAD, &GridLoaded)
MD_END_CLASS();

namespace {

constexpr INDEX GRID_DEFAULT_LEVELS = 12;
constexpr FLOAT GRID_DEFAULT_SIZE = 4096.0f;
// Slightly below log2(10): the product with -log10(extent) is slightly below -log2(extent), so an extent of
// exactly 2^-L gets level L - 1, whose cells are at least as wide as the box.
constexpr double LOG2_OF_10_BELOW = 3.321928094887;

// Pops an index off a free stack, first growing the array by the stack's step (the new elements in their
// "new" state) and pushing the new indices highest first, so that the lowest is handed out first.
template <class T> INDEX PopFree(CStaticArray<T> &a, CStaticStackArray<INDEX> &aiFree) {
  if (aiFree.Count() == 0) {
    const INDEX ctOld = a.Count();
    const INDEX ctGrow = aiFree.ssa_ctGrowStep > 0 ? aiFree.ssa_ctGrowStep : 16;
    a.Resize(ctOld + ctGrow);
    for (INDEX i = ctOld + ctGrow - 1; i >= ctOld; i--) aiFree.Push(i);
  }
  const INDEX iLast = aiFree.Count() - 1;
  const INDEX iPopped = aiFree[iLast];
  aiFree.Delete(iLast);
  return iPopped;
}

// Empties a stack and keeps its storage, for the next fill.
void EmptyKeepingStorage(CStaticStackArray<INDEX> &ai) { ai.ssa_ctUsed = 0; }

bool ContainsCell(const CGridEntry2D &ge, INDEX ix, INDEX iy) {
  return ix >= ge.ge_ix0 && ix <= ge.ge_ix1 && iy >= ge.ge_iy0 && iy <= ge.ge_iy1;
}

bool IsNewEntry(const CGridEntry2D &ge) {
  return ge.ge_ix0 == 0 && ge.ge_ix1 == -1 && ge.ge_iy0 == 0 && ge.ge_iy1 == -1 && ge.ge_iSubLevel == -1;
}

bool IsNewNode(const CGridNode2D &gn) {
  return gn.gn_aiChild[0] == -1 && gn.gn_aiChild[1] == -1 && gn.gn_aiChild[2] == -1 && gn.gn_aiChild[3] == -1 &&
         gn.gn_iFirstLink == -1;
}

// The child slot that the path of cell (ix, iy) at that level takes at the given step from the root.
INDEX SlotOnPath(INDEX ix, INDEX iy, INDEX iLevel, INDEX iStep) {
  const INDEX iBit = iLevel - 1 - iStep;
  return ((ix >> iBit) & 1) + 2 * ((iy >> iBit) & 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

CGenericGrid2D::CGenericGrid2D() = default;

CGenericGrid2D::~CGenericGrid2D() {
  gg_aubQueryMarks.Clear();
  gg_aiFreeEntries.Clear();
  gg_aglEntries.Clear();
  gg_aiFreeLinks.Clear();
  gg_aglLinks.Clear();
  gg_aiFreeNodes.Clear();
  gg_agnNodes.Clear();
}

void CGenericGrid2D::Initialize(INDEX ctLevels, FLOAT fWorldSize) {
  if (ctLevels < 0 || ctLevels > GRID_MAX_LEVELS) {
    const INDEX ctClamped = ctLevels < 0 ? 0 : GRID_MAX_LEVELS;
    conInfo("Grid levels %1 are outside 0 to %2: %3 are used.\n", ctLevels, GRID_MAX_LEVELS, ctClamped);
    ctLevels = ctClamped;
  }
  if (!(std::isfinite(fWorldSize) && fWorldSize > 0.0f)) {
    conInfo("Grid size %1 is not a positive number: %2 is used.\n", fWorldSize, GRID_DEFAULT_SIZE);
    fWorldSize = GRID_DEFAULT_SIZE;
  }
  gg_iGridLevels = ctLevels;
  gg_fGridWorldSize = fWorldSize;
  gg_agnNodes.Clear();
  gg_aglLinks.Clear();
  gg_aglEntries.Clear();
  gg_aubQueryMarks.Clear();
  EmptyKeepingStorage(gg_aiFreeNodes);
  EmptyKeepingStorage(gg_aiFreeLinks);
  EmptyKeepingStorage(gg_aiFreeEntries);
  AllocateNode();
}

CGridEntry2D CGenericGrid2D::GetCellRange(const Box2f &box) const {
  CGridEntry2D ge;
  // A coordinate that is no number has no place: the root holds such a box, where every query finds it.
  if (std::isnan(box.x0) || std::isnan(box.y0) || std::isnan(box.x1) || std::isnan(box.y1)) {
    ge.ge_ix0 = ge.ge_ix1 = ge.ge_iy0 = ge.ge_iy1 = ge.ge_iSubLevel = 0;
    return ge;
  }
  const FLOAT fSize = gg_fGridWorldSize;
  const FLOAT fHalf = fSize * 0.5f;
  auto Map = [fSize, fHalf](FLOAT f) {
    f = f < -fHalf ? -fHalf : (f > fHalf ? fHalf : f);
    return (f + fHalf) / fSize;
  };
  // A box given with a minimum above its maximum is taken with its corners in order, so that it is linked
  // somewhere rather than into no cell at all.
  const FLOAT fS0 = Map(std::fmin(box.x0, box.x1)), fS1 = Map(std::fmax(box.x0, box.x1));
  const FLOAT fT0 = Map(std::fmin(box.y0, box.y1)), fT1 = Map(std::fmax(box.y0, box.y1));
  FLOAT fExtent = std::fmax(fS1 - fS0, fT1 - fT0);
  const FLOAT fMinExtent = std::ldexp(1.0f, -gg_iGridLevels);
  if (fExtent < fMinExtent) fExtent = fMinExtent;
  double dLevel = std::floor(-std::log10(double(fExtent)) * LOG2_OF_10_BELOW);
  if (dLevel < 0.0) dLevel = 0.0;
  if (dLevel > double(gg_iGridLevels)) dLevel = double(gg_iGridLevels);
  const INDEX iLevel = INDEX(dLevel);
  const INDEX n = INDEX(1) << iLevel;
  auto Cell = [n](FLOAT f) {
    const FLOAT fCell = std::floor(FLOAT(n) * f);
    return fCell < 0.0f ? 0 : (fCell > FLOAT(n - 1) ? n - 1 : INDEX(fCell));
  };
  ge.ge_ix0 = Cell(fS0);
  ge.ge_ix1 = Cell(fS1);
  ge.ge_iy0 = Cell(fT0);
  ge.ge_iy1 = Cell(fT1);
  ge.ge_iSubLevel = iLevel;
  return ge;
}

INDEX CGenericGrid2D::AllocateNode() {
  const INDEX iNode = PopFree(gg_agnNodes, gg_aiFreeNodes);
  gg_agnNodes[iNode] = CGridNode2D();
  return iNode;
}

INDEX CGenericGrid2D::AllocateLink() { return PopFree(gg_aglLinks, gg_aiFreeLinks); }

INDEX CGenericGrid2D::AllocateEntry() { return PopFree(gg_aglEntries, gg_aiFreeEntries); }

void CGenericGrid2D::AddLink(INDEX iEntry, INDEX iNode) {
  const INDEX iLink = AllocateLink();
  CGridLink2D &gl = gg_aglLinks[iLink];
  gl.gl_iEntry = iEntry;
  gl.gl_iNextLink = gg_agnNodes[iNode].gn_iFirstLink;
  gg_agnNodes[iNode].gn_iFirstLink = iLink;
}

void CGenericGrid2D::AddToCell(INDEX iEntry, INDEX ix, INDEX iy, INDEX iLevel) {
  INDEX iNode = 0;
  for (INDEX iStep = 0; iStep < iLevel; iStep++) {
    const INDEX iSlot = SlotOnPath(ix, iy, iLevel, iStep);
    INDEX iChild = gg_agnNodes[iNode].gn_aiChild[iSlot];
    if (iChild == -1) {
      // Allocating may move the node array: the parent is found again by its index.
      iChild = AllocateNode();
      gg_agnNodes[iNode].gn_aiChild[iSlot] = iChild;
    }
    iNode = iChild;
  }
  AddLink(iEntry, iNode);
}

void CGenericGrid2D::RemoveFromCell(INDEX iEntry, INDEX ix, INDEX iy, INDEX iLevel) {
  // The path from the root: the node reached after each step and the slot the step took.
  INDEX aiNodes[GRID_MAX_LEVELS + 1];
  INDEX aiSlots[GRID_MAX_LEVELS + 1];
  aiNodes[0] = 0;
  for (INDEX iStep = 0; iStep < iLevel; iStep++) {
    const INDEX iSlot = SlotOnPath(ix, iy, iLevel, iStep);
    const INDEX iChild = gg_agnNodes[aiNodes[iStep]].gn_aiChild[iSlot];
    if (iChild == -1) return;
    aiSlots[iStep + 1] = iSlot;
    aiNodes[iStep + 1] = iChild;
  }
  CGridNode2D &gnCell = gg_agnNodes[aiNodes[iLevel]];
  for (INDEX *piLink = &gnCell.gn_iFirstLink; *piLink != -1; piLink = &gg_aglLinks[*piLink].gl_iNextLink) {
    const INDEX iLink = *piLink;
    CGridLink2D &gl = gg_aglLinks[iLink];
    if (gl.gl_iEntry != iEntry) continue;
    *piLink = gl.gl_iNextLink;
    gl.gl_iEntry = -1;
    gg_aiFreeLinks.Push(iLink);
    break;
  }
  for (INDEX iDepth = iLevel; iDepth > 0; iDepth--) {
    const INDEX iNode = aiNodes[iDepth];
    if (!IsNewNode(gg_agnNodes[iNode])) break;
    gg_aiFreeNodes.Push(iNode);
    gg_agnNodes[aiNodes[iDepth - 1]].gn_aiChild[aiSlots[iDepth]] = -1;
  }
}

INDEX CGenericGrid2D::AddEntry(const Box2f &box) {
  if (gg_agnNodes.Count() == 0) {
    conInfo("A box can't be added to a grid that has not been initialised.\n");
    return -1;
  }
  const INDEX iEntry = AllocateEntry();
  const CGridEntry2D ge = GetCellRange(box);
  gg_aglEntries[iEntry] = ge;
  for (INDEX ix = ge.ge_ix0; ix <= ge.ge_ix1; ix++) {
    for (INDEX iy = ge.ge_iy0; iy <= ge.ge_iy1; iy++) AddToCell(iEntry, ix, iy, ge.ge_iSubLevel);
  }
  return iEntry;
}

BOOL CGenericGrid2D::IsLiveEntry(INDEX iEntry) const {
  return iEntry >= 0 && iEntry < gg_aglEntries.Count() && gg_aglEntries[iEntry].ge_iSubLevel >= 0;
}

void CGenericGrid2D::MoveEntry(INDEX iEntry, const Box2f &box) {
  if (!IsLiveEntry(iEntry)) {
    conInfo("Grid entry %1 can't be moved: it is not registered.\n", iEntry);
    return;
  }
  const CGridEntry2D geOld = gg_aglEntries[iEntry];
  const CGridEntry2D geNew = GetCellRange(box);
  gg_aglEntries[iEntry] = geNew;
  const bool bSameLevel = geOld.ge_iSubLevel == geNew.ge_iSubLevel;
  for (INDEX ix = geNew.ge_ix0; ix <= geNew.ge_ix1; ix++) {
    for (INDEX iy = geNew.ge_iy0; iy <= geNew.ge_iy1; iy++) {
      if (!bSameLevel || !ContainsCell(geOld, ix, iy)) AddToCell(iEntry, ix, iy, geNew.ge_iSubLevel);
    }
  }
  for (INDEX ix = geOld.ge_ix0; ix <= geOld.ge_ix1; ix++) {
    for (INDEX iy = geOld.ge_iy0; iy <= geOld.ge_iy1; iy++) {
      if (!bSameLevel || !ContainsCell(geNew, ix, iy)) RemoveFromCell(iEntry, ix, iy, geOld.ge_iSubLevel);
    }
  }
}

void CGenericGrid2D::RemoveEntry(INDEX iEntry) {
  if (!IsLiveEntry(iEntry)) {
    conInfo("Grid entry %1 can't be removed: it is not registered.\n", iEntry);
    return;
  }
  const CGridEntry2D ge = gg_aglEntries[iEntry];
  for (INDEX ix = ge.ge_ix0; ix <= ge.ge_ix1; ix++) {
    for (INDEX iy = ge.ge_iy0; iy <= ge.ge_iy1; iy++) RemoveFromCell(iEntry, ix, iy, ge.ge_iSubLevel);
  }
  gg_aglEntries[iEntry] = CGridEntry2D();
  gg_aiFreeEntries.Push(iEntry);
}

void CGenericGrid2D::Query(CStaticStackArray<INDEX> &aiResult, const Box2f &box) {
  if (gg_agnNodes.Count() == 0) return;
  if (gg_aubQueryMarks.Count() < gg_aglEntries.Count()) gg_aubQueryMarks.Resize(gg_aglEntries.Count());
  const INDEX iFirstFound = aiResult.Count();
  const FLOAT fHalf = gg_fGridWorldSize * 0.5f;
  QueryNode(aiResult, 0, Box2f{-fHalf, -fHalf, fHalf, fHalf}, box);
  // Only what this query added was marked; the list may hold other numbers from before.
  for (INDEX i = iFirstFound; i < aiResult.Count(); i++) gg_aubQueryMarks[aiResult[i]] = 0;
}

void CGenericGrid2D::QueryNode(CStaticStackArray<INDEX> &aiResult, INDEX iNode, const Box2f &boxNode,
                               const Box2f &box) {
  const CGridNode2D &gn = gg_agnNodes[iNode];
  for (INDEX iLink = gn.gn_iFirstLink; iLink != -1; iLink = gg_aglLinks[iLink].gl_iNextLink) {
    const INDEX iEntry = gg_aglLinks[iLink].gl_iEntry;
    if (gg_aubQueryMarks[iEntry] != 0) continue;
    gg_aubQueryMarks[iEntry] = 1;
    aiResult.Push(iEntry);
  }
  const FLOAT fCX = (boxNode.x0 + boxNode.x1) * 0.5f;
  const FLOAT fCY = (boxNode.y0 + boxNode.y1) * 0.5f;
  // A query that touches a centre line reaches the halves on both sides of it.
  const bool abReachesX[2] = {box.x0 <= fCX, box.x1 >= fCX};
  const bool abReachesY[2] = {box.y0 <= fCY, box.y1 >= fCY};
  for (INDEX iSlot = 0; iSlot < 4; iSlot++) {
    const INDEX iChild = gn.gn_aiChild[iSlot];
    const INDEX iHalfX = iSlot & 1, iHalfY = iSlot >> 1;
    if (iChild == -1 || !abReachesX[iHalfX] || !abReachesY[iHalfY]) continue;
    const Box2f boxChild{iHalfX == 0 ? boxNode.x0 : fCX, iHalfY == 0 ? boxNode.y0 : fCY,
                         iHalfX == 0 ? fCX : boxNode.x1, iHalfY == 0 ? fCY : boxNode.y1};
    QueryNode(aiResult, iChild, boxChild, box);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The check of a loaded grid. Everything a later operation follows (child, link and entry indices, free
// stacks) is checked before the grid is used, since a broken index would be followed blindly.

CString CGenericGrid2D::FindInconsistency() const {
  if (gg_iGridLevels < 0 || gg_iGridLevels > GRID_MAX_LEVELS) {
    return strPrintF("%1 levels are outside 0 to %2.", gg_iGridLevels, GRID_MAX_LEVELS);
  }
  if (!(std::isfinite(gg_fGridWorldSize) && gg_fGridWorldSize > 0.0f)) {
    return strPrintF("The size %1 is not a positive number.", gg_fGridWorldSize);
  }
  const INDEX ctNodes = gg_agnNodes.Count(), ctLinks = gg_aglLinks.Count(), ctEntries = gg_aglEntries.Count();
  // A grid without a root has never been initialised and holds nothing.
  if (ctNodes == 0) {
    if (ctLinks != 0 || ctEntries != 0 || gg_aiFreeNodes.Count() != 0 || gg_aiFreeLinks.Count() != 0 ||
        gg_aiFreeEntries.Count() != 0) {
      return "It has links, entries or free items but no root node.";
    }
    return CString();
  }

  // Free stacks: indices in range, each once.
  auto MarkFree = [](const CStaticStackArray<INDEX> &aiFree, INDEX ct, std::vector<UBYTE> &abFree,
                     const char *strWhat) -> CString {
    abFree.assign(size_t(ct), 0);
    for (INDEX i : aiFree) {
      if (i < 0 || i >= ct) return strPrintF("A free %1 index %2 is out of range.", strWhat, i);
      if (abFree[size_t(i)] != 0) return strPrintF("The free %1 %2 is listed twice.", strWhat, i);
      abFree[size_t(i)] = 1;
    }
    return CString();
  };
  std::vector<UBYTE> abFreeNode, abFreeLink, abFreeEntry;
  CString strFault = MarkFree(gg_aiFreeNodes, ctNodes, abFreeNode, "node");
  if (strFault.IsEmpty()) strFault = MarkFree(gg_aiFreeLinks, ctLinks, abFreeLink, "link");
  if (strFault.IsEmpty()) strFault = MarkFree(gg_aiFreeEntries, ctEntries, abFreeEntry, "entry");
  if (!strFault.IsEmpty()) return strFault;
  if (abFreeNode[0] != 0) return "The root node is listed as free.";

  // Entries: a free one is empty; a live one's range lies inside its level.
  for (INDEX i = 0; i < ctEntries; i++) {
    const CGridEntry2D &ge = gg_aglEntries[i];
    if (ge.ge_iSubLevel == -1 && IsNewEntry(ge)) continue;
    if (abFreeEntry[size_t(i)] != 0) return strPrintF("The free entry %1 is in use.", i);
    if (ge.ge_iSubLevel < 0 || ge.ge_iSubLevel > gg_iGridLevels) {
      return strPrintF("Entry %1 is at level %2, outside 0 to %3.", i, ge.ge_iSubLevel, gg_iGridLevels);
    }
    const INDEX n = INDEX(1) << ge.ge_iSubLevel;
    if (ge.ge_ix0 < 0 || ge.ge_ix0 > ge.ge_ix1 || ge.ge_ix1 >= n || ge.ge_iy0 < 0 || ge.ge_iy0 > ge.ge_iy1 ||
        ge.ge_iy1 >= n) {
      return strPrintF("Entry %1 has cells outside its level.", i);
    }
  }

  // Nodes from the root, with the level and cell of each, and the links of each node.
  struct CNodeAt {
    INDEX iNode, iLevel, ix, iy;
  };
  std::vector<UBYTE> abNodeReached(size_t(ctNodes), 0), abLinkReached(size_t(ctLinks), 0);
  // The node in which each entry was last seen: an entry linked twice into one cell would keep a link there
  // when it is removed, and the next query would return an entry that is gone.
  std::vector<INDEX> aiSeenInNode(size_t(ctEntries), -1);
  std::vector<CNodeAt> aToVisit = {{0, 0, 0, 0}};
  abNodeReached[0] = 1;
  while (!aToVisit.empty()) {
    const CNodeAt na = aToVisit.back();
    aToVisit.pop_back();
    const CGridNode2D &gn = gg_agnNodes[na.iNode];
    for (INDEX iLink = gn.gn_iFirstLink; iLink != -1; iLink = gg_aglLinks[iLink].gl_iNextLink) {
      if (iLink < 0 || iLink >= ctLinks) return strPrintF("Node %1 lists the link %2, out of range.", na.iNode, iLink);
      if (abLinkReached[size_t(iLink)] != 0) return strPrintF("The link %1 is reached twice.", iLink);
      if (abFreeLink[size_t(iLink)] != 0) return strPrintF("The free link %1 is in use.", iLink);
      abLinkReached[size_t(iLink)] = 1;
      const INDEX iEntry = gg_aglLinks[iLink].gl_iEntry;
      if (iEntry < 0 || iEntry >= ctEntries || gg_aglEntries[iEntry].ge_iSubLevel < 0) {
        return strPrintF("The link %1 names %2, which is no live entry.", iLink, iEntry);
      }
      const CGridEntry2D &ge = gg_aglEntries[iEntry];
      if (ge.ge_iSubLevel != na.iLevel || !ContainsCell(ge, na.ix, na.iy)) {
        return strPrintF("The link %1 of entry %2 is in a cell outside the entry's range.", iLink, iEntry);
      }
      if (aiSeenInNode[size_t(iEntry)] == na.iNode) {
        return strPrintF("Entry %1 is linked twice into node %2.", iEntry, na.iNode);
      }
      aiSeenInNode[size_t(iEntry)] = na.iNode;
    }
    for (INDEX iSlot = 0; iSlot < 4; iSlot++) {
      const INDEX iChild = gn.gn_aiChild[iSlot];
      if (iChild == -1) continue;
      if (iChild < 0 || iChild >= ctNodes) return strPrintF("Node %1 has the child %2, out of range.", na.iNode, iChild);
      if (abNodeReached[size_t(iChild)] != 0) return strPrintF("The node %1 is reached twice.", iChild);
      if (abFreeNode[size_t(iChild)] != 0) return strPrintF("The free node %1 is in use.", iChild);
      if (na.iLevel + 1 > gg_iGridLevels) return strPrintF("Node %1 lies below the deepest level.", iChild);
      abNodeReached[size_t(iChild)] = 1;
      aToVisit.push_back({iChild, na.iLevel + 1, na.ix * 2 + (iSlot & 1), na.iy * 2 + (iSlot >> 1)});
    }
  }
  // A link on the free stack is free.
  for (INDEX iLink : gg_aiFreeLinks) {
    if (gg_aglLinks[iLink].gl_iEntry != -1) return strPrintF("The free link %1 names an entry.", iLink);
  }
  return CString();
}
