#pragma once
// Aspects: the things an entity has in the world (something drawn, a light, a body, a hull, a sound source).
// They form placement trees: each carries its placement relative to its parent and a cached absolute one, and
// moving an aspect carries its subtree along. CAspect owns the tree links and the placement arithmetic and
// declares the operations through which the world, its domains and the metadata drive every kind of aspect.
//
// The virtual operations keep this order, which every derived class shares and appends to: mdGetDataType,
// Activate, UpdatePlacement, the destructor, SetParent, Initialize, OnParentChange, OnPlacementChanged,
// OnPlacementSet, GetVelocity, GetAngularVelocity, WakeUp, Deactivate, WakeUpNeighbours. CAspect has no
// metadata base class (it is not a CObject); delete an aspect with memDeleteObject or aspDeleteAspectTree.
//
// Trees read from files may be broken (a parent chain or a child list that loops, or one deeper than the
// stack allows): the walks here stop at a loop or past ASP_MAX_TREE_DEPTH with a code-guard report instead of
// running forever or exhausting the stack.

#include "core/base/Quaternion.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CDataType;
class CEntity;

enum AspectFlags : ULONG {
  ASF_INITIALIZED = 1,   // initialised; takes part in placement propagation
  ASF_ACTIVE = 2,        // simulated, or registered in its domain
  ASF_ADDEDTODOMAIN = 4, // registered in a spatial domain (rendering, collision)
  // Derived classes define their own bits from 0x10000 upward in the same word.
};
MD_DECLARE_ENUM(AspectFlags);

// How deep the recursive walks of a tree (moves, wake-ups, deletion) may go before they stop.
inline constexpr INDEX ASP_MAX_TREE_DEPTH = 1000;

class CAspect {
  MD_DECLARE_CLASS_COMMON_(CAspect)

public:
  CAspect() = default;
  CAspect(const CAspect &) = delete;
  CAspect &operator=(const CAspect &) = delete;

  // The description of the most-derived class.
  virtual CDataType *mdGetDataType() const = 0;
  // Joins the aspect to its domain (derived classes); here: clears ASF_ADDEDTODOMAIN and initialises. The
  // arguments are the aspect's data type and object, which only derived classes pass on.
  virtual void Activate(CDataType *pdt, void *pObject);
  // Recomputes the absolute placement from the chain; the arguments are ignored.
  virtual void UpdatePlacement(CDataType *pdt, void *pObject);
  // Leaves the parent; the children become roots where they are (they are not deleted).
  virtual ~CAspect();
  // Moves the aspect under another parent (null: makes it a root), keeping its place in the world. Refuses
  // (code guard, links unchanged) the aspect itself or one of its descendants.
  virtual void SetParent(CAspect *pasNewParent);
  // Sets ASF_INITIALIZED and the absolute placement from the chain.
  virtual void Initialize();
  // Told at the start of SetParent, before any link changes.
  virtual void OnParentChange(CAspect *pasOldParent, CAspect *pasNewParent);
  // Carries the children along after the aspect's own absolute placement has been set by whoever moved it.
  virtual void OnPlacementChanged(const QuatVect *pqvOld, const QuatVect *pqvNew);
  // A sweep of the subtree from one placement towards another: an aspect that collides lowers the free
  // fraction of the way (in and out) and stores what it hit. Here: passes it on to the initialised children.
  virtual void OnPlacementSet(const QuatVect *pqvFrom, const QuatVect *pqvTo, FLOAT *pfFraction, void **ppHit);
  // The parent's velocity (zero for a root) into the out vector; returns it.
  virtual Vector3f *GetVelocity(Vector3f *pvOut);
  virtual Vector3f *GetAngularVelocity(Vector3f *pvOut);
  // Each passes the call on to every child (a child may leave the list during its own call).
  virtual void WakeUp();
  virtual void Deactivate();
  virtual void WakeUpNeighbours();

  // The absolute placement composed from the relative placements up to the root; the ancestors' cached
  // placements are not used. A looping parent chain is followed once round and reported.
  QuatVect GetAbsolutePlacementFromChain() const;
  // Whether the aspect is pasAncestor or lies below it (false for null).
  BOOL IsDescendantOf(const CAspect *pasAncestor) const;

  CAspect *as_pasParent = nullptr;      // "1"; null for a root
  CAspect *as_pasFirstChild = nullptr;  // "2"; the newest child
  CAspect *as_pasNextSibling = nullptr; // "3"
  QuatVect as_qvRelPlacement = QuatVect::Identity(); // "4"; for a root its placement in the world
  QuatVect as_qvAbsPlacement = QuatVect::Identity(); // "7"; cached
  CEntity *as_penOwner = nullptr;       // "5"; may be null
  ULONG as_ulFlags = 0;                 // "6"; AspectFlags and the derived classes' bits
};

// Deletes an aspect through its most-derived class's statistics (null does nothing).
void memDeleteObject(CAspect *pas);
// Deletes an aspect with every descendant that has the same owner entity as it (null counts as an owner);
// a descendant with another owner survives as a root where it was, with its own subtree.
void aspDeleteAspectTree(CAspect *pas);
