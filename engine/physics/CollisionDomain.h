#pragma once
// The collision domain: every world's list of its hulls, the list of the active ones and the collision grid in
// which every hull is registered. The lists hold pointers only: hulls belong to their entities' aspect trees,
// and destroying the domain frees the lists and the grid without touching the hulls (they forget the domain).

#include "core/base/Box.h"
#include "core/base/DynamicContainer.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CCollisionGrid;
class CHull;
struct QuatVect;

class CCollisionDomain {
  MD_DECLARE_STRUCT(CCollisionDomain)
public:
  // Both lists empty and a grid of 12 levels over 4096 units; the world initialises the grid afterwards.
  CCollisionDomain();
  ~CCollisionDomain();
  CCollisionDomain(const CCollisionDomain &) = delete;
  CCollisionDomain &operator=(const CCollisionDomain &) = delete;

  // Into the hull list and the grid, unless ASF_ADDEDTODOMAIN says it is there already.
  void AddHull(CHull *phu);
  // Out of the hull list (the last one fills its place) and the grid, if ASF_ADDEDTODOMAIN is set.
  void RemoveHull(CHull *phu);
  // Moves the grid registration to the hull's current box; only a registered hull moves. The placements are
  // not used.
  void UpdateHull(CHull *phu, const QuatVect *pqvOld, const QuatVect *pqvNew);
  // Onto the active list unless it is there.
  void ActivateHull(CHull *phu);
  // Off the active list (the last one fills its place); while collisions are processed its entry becomes null
  // instead, keeping the list's length.
  void DeactivateHull(CHull *phu);
  // After a read: a domain without a grid gets one; a grid whose structure or links do not agree with the
  // hulls' own registrations (a damaged file) is said so in the log and rebuilt from the hulls. Afterwards
  // every hull is registered here once, knows the domain (and leaves it when it goes), and the active list
  // holds only hulls of the domain, once each.
  void OnAfterRead();

  CDynamicContainer<CHull> cd_chuHulls;       // "1"
  CCollisionGrid *cd_pcgCollisionGrid = nullptr; // "2"; owned
  CDynamicContainer<CHull> cd_chuActiveHulls; // "3"
  BOOL cd_bProcessingCollisions = FALSE;      // "4"
};

// The collision domain of the current world; null without a current world (or a world without one).
CCollisionDomain *cldGetCurrentDomain();
// The hulls near a box on the current world's grid (appended, each once); nothing without a world, domain or
// grid.
void cldGetHullsNearBox(CStaticStackArray<CHull *> &aphuOut, const Box3f *pbox);

extern BOOL cld_bUseCollisionGrid;
