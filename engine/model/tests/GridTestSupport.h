#pragma once
// What the grid tests share: a copy of a grid's arrays to compare before and after an operation, and the
// structural rules every grid keeps between operations.

#include "engine/model/GenericGrid2D.h"

#include <string>
#include <tuple>
#include <vector>

struct CGridSnapshot {
  std::vector<std::tuple<INDEX, INDEX, INDEX, INDEX, INDEX>> gs_aNodes;
  std::vector<std::pair<INDEX, INDEX>> gs_aLinks;
  std::vector<std::tuple<INDEX, INDEX, INDEX, INDEX, INDEX>> gs_aEntries;
  std::vector<INDEX> gs_aiFreeNodes, gs_aiFreeLinks, gs_aiFreeEntries;
  INDEX gs_ctLevels = 0;
  FLOAT gs_fSize = 0.0f;

  explicit CGridSnapshot(const CGenericGrid2D &gg) {
    for (const CGridNode2D &gn : gg.gg_agnNodes) {
      gs_aNodes.emplace_back(gn.gn_aiChild[0], gn.gn_aiChild[1], gn.gn_aiChild[2], gn.gn_aiChild[3],
                             gn.gn_iFirstLink);
    }
    for (const CGridLink2D &gl : gg.gg_aglLinks) gs_aLinks.emplace_back(gl.gl_iEntry, gl.gl_iNextLink);
    for (const CGridEntry2D &ge : gg.gg_aglEntries) {
      gs_aEntries.emplace_back(ge.ge_ix0, ge.ge_ix1, ge.ge_iy0, ge.ge_iy1, ge.ge_iSubLevel);
    }
    gs_aiFreeNodes.assign(gg.gg_aiFreeNodes.begin(), gg.gg_aiFreeNodes.end());
    gs_aiFreeLinks.assign(gg.gg_aiFreeLinks.begin(), gg.gg_aiFreeLinks.end());
    gs_aiFreeEntries.assign(gg.gg_aiFreeEntries.begin(), gg.gg_aiFreeEntries.end());
    gs_ctLevels = gg.gg_iGridLevels;
    gs_fSize = gg.gg_fGridWorldSize;
  }
  bool operator==(const CGridSnapshot &gs) const {
    return gs_aNodes == gs.gs_aNodes && gs_aLinks == gs.gs_aLinks && gs_aEntries == gs.gs_aEntries &&
           gs_aiFreeNodes == gs.gs_aiFreeNodes && gs_aiFreeLinks == gs.gs_aiFreeLinks &&
           gs_aiFreeEntries == gs.gs_aiFreeEntries && gs_ctLevels == gs.gs_ctLevels && gs_fSize == gs.gs_fSize;
  }
};

// The node of a cell, or -1 when its path is not there.
inline INDEX gtstNodeOfCell(const CGenericGrid2D &gg, INDEX ix, INDEX iy, INDEX iLevel) {
  INDEX iNode = 0;
  for (INDEX iBit = iLevel - 1; iBit >= 0 && iNode != -1; iBit--) {
    iNode = gg.gg_agnNodes[iNode].gn_aiChild[((ix >> iBit) & 1) + 2 * ((iy >> iBit) & 1)];
  }
  return iNode;
}

// The entries linked into a node, in list order.
inline std::vector<INDEX> gtstEntriesOfNode(const CGenericGrid2D &gg, INDEX iNode) {
  std::vector<INDEX> ai;
  for (INDEX iLink = gg.gg_agnNodes[iNode].gn_iFirstLink; iLink != -1; iLink = gg.gg_aglLinks[iLink].gl_iNextLink) {
    ai.push_back(gg.gg_aglLinks[iLink].gl_iEntry);
  }
  return ai;
}

// What is wrong with a grid between operations: the load check's rules, an empty node other than the root,
// or links that don't match its entries' cells one for one; "" when nothing is.
inline std::string gtstGridFault(const CGenericGrid2D &gg) {
  const CString strFault = gg.FindInconsistency();
  if (!strFault.IsEmpty()) return strFault.ConstData();
  if (gg.gg_agnNodes.Count() == 0) return "";
  INDEX ctLinks = 0, ctNodes = 0;
  std::vector<INDEX> aiToVisit = {0};
  while (!aiToVisit.empty()) {
    const INDEX iNode = aiToVisit.back();
    aiToVisit.pop_back();
    ctNodes++;
    const CGridNode2D &gn = gg.gg_agnNodes[iNode];
    bool bEmpty = gn.gn_iFirstLink == -1;
    ctLinks += INDEX(gtstEntriesOfNode(gg, iNode).size());
    for (INDEX iChild : gn.gn_aiChild) {
      if (iChild == -1) continue;
      bEmpty = false;
      aiToVisit.push_back(iChild);
    }
    if (bEmpty && iNode != 0) return "node " + std::to_string(iNode) + " is empty";
  }
  INDEX ctCells = 0, ctLive = 0;
  for (const CGridEntry2D &ge : gg.gg_aglEntries) {
    if (ge.ge_iSubLevel < 0) continue;
    ctLive++;
    ctCells += (ge.ge_ix1 - ge.ge_ix0 + 1) * (ge.ge_iy1 - ge.ge_iy0 + 1);
  }
  if (ctCells != ctLinks) {
    return std::to_string(ctLinks) + " links for " + std::to_string(ctCells) + " cells of the entries";
  }
  if (gg.gg_aglLinks.Count() - gg.gg_aiFreeLinks.Count() != ctLinks) return "links are neither used nor free";
  if (gg.gg_agnNodes.Count() - gg.gg_aiFreeNodes.Count() != ctNodes) return "nodes are neither used nor free";
  if (gg.gg_aglEntries.Count() - gg.gg_aiFreeEntries.Count() != ctLive) return "entries are neither live nor free";
  return "";
}
