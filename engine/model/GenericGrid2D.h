#pragma once
// A sparse quadtree over a square of the plane, centred on the origin: level L is a grid of 2^L x 2^L cells.
// Each registered box (an entry) gets the level at which it touches at most 2 x 2 cells and is linked into
// every cell it touches there; a query returns every entry linked into a quadtree node that the query box
// touches. The grid knows nothing of the objects: it stores and returns entry indices, which stay an
// entry's for its whole life, so that callers can index arrays of their own with them.
//
//   CGenericGrid2D gg;
//   gg.Initialize(12, 4096.0f);
//   const INDEX iEntry = gg.AddEntry(Box2f{-5.0f, -5.0f, 5.0f, 5.0f});
//   CStaticStackArray<INDEX> aiFound;
//   gg.Query(aiFound, Box2f{0.0f, 0.0f, 1.0f, 1.0f});   // aiFound holds iEntry
//
// A query may return entries whose own boxes don't touch the query box but share a cell with it: callers
// test the boxes themselves where that matters. Boxes are clamped into the square, so far-away objects land
// in the border cells; a box with a coordinate that is no number is linked at the root, never lost.
//
// Everything lives in flat arrays indexed by INDEX (-1 for none), each with a stack of free indices, so
// nodes, links and entries are recycled without freeing memory and the whole structure saves and loads
// member by member. A loaded grid is checked whole, and a read of an inconsistent one fails.
//
// One caller at a time: Query marks the entries it has found in the grid itself.

#include "core/base/Box.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CDataType;

// A quadtree node. Child slot = (x half) + 2 x (y half): 0 low x and low y, 1 high x, 2 high y, 3 both high.
struct CGridNode2D {
  MD_DECLARE_STRUCT(CGridNode2D)
public:
  INDEX gn_aiChild[4] = {-1, -1, -1, -1};
  INDEX gn_iFirstLink = -1; // the node's list of entries
};

// One entry's membership in one node; gl_iEntry is -1 in a free link.
struct CGridLink2D {
  MD_DECLARE_STRUCT(CGridLink2D)
public:
  INDEX gl_iEntry = -1;
  INDEX gl_iNextLink = -1;
};

// One registered box: the rectangle of cells it is linked into and their level. A free entry is the empty
// rectangle (0, -1, 0, -1) at no level (-1).
struct CGridEntry2D {
  MD_DECLARE_STRUCT(CGridEntry2D)
public:
  INDEX ge_ix0 = 0;
  INDEX ge_ix1 = -1;
  INDEX ge_iy0 = 0;
  INDEX ge_iy1 = -1;
  INDEX ge_iSubLevel = -1;
};

// 2^30 cells a side still fit a signed 32-bit cell number.
inline constexpr INDEX GRID_MAX_LEVELS = 30;

class CGenericGrid2D {
  MD_DECLARE_CLASS_COMMON_(CGenericGrid2D)
public:
  // No root yet: queries find nothing and nothing can be added until Initialize.
  CGenericGrid2D();
  CGenericGrid2D(const CGenericGrid2D &) = default;
  CGenericGrid2D &operator=(const CGenericGrid2D &) = default;
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }
  virtual ~CGenericGrid2D();

  // Discards every entry and makes the root of an empty grid of that many levels below the root (0 to 30)
  // over a square of that side. Levels out of range are clamped, and a side that is not a positive finite
  // number keeps 4096, each with a report.
  void Initialize(INDEX ctLevels, FLOAT fWorldSize);
  // Registers a box; returns the entry's index, or -1 (with a report) when the grid has not been
  // initialised.
  INDEX AddEntry(const Box2f &box);
  // Re-registers an entry for a new box, relinking only the cells that changed when the level stays.
  // An index that is not a live entry is refused with a report.
  void MoveEntry(INDEX iEntry, const Box2f &box);
  // Unregisters and frees an entry; its index is handed out again later. An index that is not a live entry
  // is refused with a report.
  void RemoveEntry(INDEX iEntry);
  // Appends the entries found for a box, each once, in depth-first order.
  void Query(CStaticStackArray<INDEX> &aiResult, const Box2f &box);

  // Whether the index names an entry that is registered now.
  BOOL IsLiveEntry(INDEX iEntry) const;
  // The cells and the level that a box gets, as an entry would hold them.
  CGridEntry2D GetCellRange(const Box2f &box) const;
  // What is wrong with the grid's arrays, or the empty text when they form a consistent grid: levels 0 to
  // 30, a positive finite size, indices in range, no node or link reached twice, free stacks naming only
  // free items, every link in a cell of its entry's range at the entry's level and no entry linked twice
  // into one cell. The metadata runs it after reading a grid and fails the read with it.
  CString FindInconsistency() const;

  CStaticArray<CGridNode2D> gg_agnNodes; // node 0 is the root, covering the whole square
  CStaticStackArray<INDEX> gg_aiFreeNodes;
  CStaticArray<CGridLink2D> gg_aglLinks;
  CStaticStackArray<INDEX> gg_aiFreeLinks;
  CStaticArray<CGridEntry2D> gg_aglEntries;
  CStaticStackArray<INDEX> gg_aiFreeEntries;
  INDEX gg_iGridLevels = 12;
  FLOAT gg_fGridWorldSize = 4096.0f;
  CStaticArray<UBYTE> gg_aubQueryMarks; // not saved: 1 while an entry is in the running query's result

private:
  INDEX AllocateNode();
  INDEX AllocateLink();
  INDEX AllocateEntry();
  void AddLink(INDEX iEntry, INDEX iNode);
  void AddToCell(INDEX iEntry, INDEX ix, INDEX iy, INDEX iLevel);
  void RemoveFromCell(INDEX iEntry, INDEX ix, INDEX iy, INDEX iLevel);
  void QueryNode(CStaticStackArray<INDEX> &aiResult, INDEX iNode, const Box2f &boxNode, const Box2f &box);
};
