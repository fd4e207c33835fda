#pragma once
// The collision grid: a quadtree over a square of the X-Z plane centred on the origin (Y is up). Each hull is
// stored at the level whose cells are at least as large as its box, in every cell of that level that the box
// touches (at most two by two). Nodes and links live in two arrays with free stacks, so that registering and
// moving a hull allocates nothing once the arrays have grown (they grow 16 entries at a time).
//
// Child i of a node covers the quarter with X in the upper half when bit 0 of i is set and Z in the upper
// half when bit 1 is set. Main thread only; a box query marks hulls (hu_bHullTested) while it runs, so no
// query may start inside another.

#include "core/base/Box.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CHull;
template <class Type> class CDynamicContainer;

struct CGridNode {
  MD_DECLARE_STRUCT(CGridNode)
public:
  INDEX gnd_aiChild[4] = {-1, -1, -1, -1}; // "1"; -1 for none
  INDEX gnd_iFirstLink = -1;               // "2"; -1 when the node lists no hull
};

struct CGridLink {
  MD_DECLARE_STRUCT(CGridLink)
public:
  CHull *glnk_pHull = nullptr; // "1"; null in a free link
  INDEX glnk_iNextLink = -1;   // "2"; -1 at the end
};

// A hull's registration: columns x0..x1 (from X) and rows y0..y1 (from Z) at a level.
struct CGridRange {
  INDEX gr_ix0 = 0;
  INDEX gr_ix1 = -1;
  INDEX gr_iy0 = 0;
  INDEX gr_iy1 = -1;
  INDEX gr_iLevel = -1;
};

// The deepest grid a world may ask for: 2^levels cells must fit an INDEX with room to spare.
inline constexpr INDEX CLD_MAX_GRID_LEVELS = 24;
// A new domain's grid, and what an unusable stored level count or size is replaced by.
inline constexpr INDEX CLD_DEFAULT_LEVELS = 12;
inline constexpr FLOAT CLD_DEFAULT_WORLD_SIZE = 4096.0f;

class CCollisionGrid {
  MD_DECLARE_STRUCT(CCollisionGrid)
public:
  CCollisionGrid() = default;
  CCollisionGrid(const CCollisionGrid &) = delete;
  CCollisionGrid &operator=(const CCollisionGrid &) = delete;

  // Frees every node and link and starts again with the root alone. A level count outside 0 to
  // CLD_MAX_GRID_LEVELS, or a size that is not a positive finite number, is replaced by the default with a
  // warning (both come from world files).
  void Initialize(INDEX ctLevels, FLOAT fWorldSize);
  void AddHull(CHull *phu);
  void RemoveHull(CHull *phu);
  // Moves the registration to the cells of the hull's current box, adding new cells before removing old ones.
  void UpdateHull(CHull *phu);
  // Appends every hull registered in a cell that the box's X-Z rectangle reaches, each once.
  void GetCollisionHullsNearBox(CStaticStackArray<CHull *> &aphuOut, const Box3f *pbox);

  // The cells of a box. A box with a coordinate that is not finite goes to the root.
  CGridRange GetRange(const Box3f &box) const;
  // The node of a cell, or -1 when the path to it does not exist.
  INDEX FindCell(INDEX ix, INDEX iy, INDEX iLevel) const;
  // The square that node 0 covers: (x0, z0) to (x1, z1) in a Box2f's (x0, y0, x1, y1).
  Box2f GetSquare() const;

  // A grid read from a file may hold anything. The first thing wrong with its structure, "" when there is
  // none: the level count and size usable, every child and link index in range, the tree no deeper than
  // the levels, no node or link reached twice (so no loop), every node and link either in use or on its
  // free stack exactly once, and every link in use holding a hull.
  CString FindFault() const;
  // With a sound structure: the first way in which the links differ from the registrations that the hulls
  // keep (a hull listed in every cell of its range once and nowhere else, every listed hull one of these, each
  // of them once), "" when they agree.
  CString FindRegistrationFault(const CDynamicContainer<CHull> &chuHulls) const;
  // Leaves the root alone, with the level count and size kept where they are usable (else the defaults).
  void DropContent();
  // After a read: a grid with a fault says so in the log and drops its content (cgd_bContentDropped tells its
  // domain to register the hulls again).
  void OnAfterRead();

  CStaticArray<CGridNode> cgd_agndNodes;           // "1"; node 0 is the root
  CStaticStackArray<INDEX> cgd_aNodesFreeIndices;  // "2"
  CStaticArray<CGridLink> cgd_aglnkLinks;          // "3"
  CStaticStackArray<INDEX> cgd_aLinksFreeIndices;  // "4"
  INDEX cgd_iGridLevels = 12;                      // "5"; level L has 2^L by 2^L cells
  FLOAT cgd_fGridWorldSize = 4096.0f;              // "6"; side of the square
  BOOL cgd_bContentDropped = FALSE;                // not stored

private:
  INDEX AllocateNode();
  INDEX AllocateLink();
  void AddToCell(CHull *phu, INDEX ix, INDEX iy, INDEX iLevel);
  void RemoveFromCell(CHull *phu, INDEX ix, INDEX iy, INDEX iLevel);
  void AddToRange(CHull *phu, const CGridRange &gr, const CGridRange *pgrSkip);
  void RemoveFromRange(CHull *phu, const CGridRange &gr, const CGridRange *pgrSkip);
};
