#pragma once
// The physics domain: the registry of one world's bodies. It lists every body initialised in the world and,
// among them, the awake ones, which are what a solver steps. The bodies keep both lists themselves; the
// domain offers the list operations and never owns, deletes or copies a body.

#include "core/base/DynamicContainer.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CBody;

class CPhysicsDomain {
  MD_DECLARE_STRUCT(CPhysicsDomain)
public:
  CPhysicsDomain() = default;
  CPhysicsDomain(const CPhysicsDomain &) = delete;
  CPhysicsDomain &operator=(const CPhysicsDomain &) = delete;
  // Frees the lists; a body still listed forgets the domain, so that it never leaves a deleted one.
  ~CPhysicsDomain();

  // Appends a body to the list of all bodies unless it is there already.
  void AddBody(CBody *pbo);
  // Takes a body off the list of all bodies (the last one fills its place); an absent body changes nothing.
  void RemoveBody(CBody *pbo);
  // Appends a body to the active list without a search: a body appends itself only as it becomes active.
  void AddActiveBody(CBody *pbo);
  // Takes a body off the active list (the last one fills its place); an absent body changes nothing.
  void RemoveActiveBody(CBody *pbo);
  BOOL IsActiveBody(const CBody *pbo) const;

  CDynamicContainer<CBody> pd_cboBodies;       // "1"; every initialised body, once each
  CDynamicContainer<CBody> pd_cboActiveBodies; // "2"; the awake bodies
};

// The physics domain of the current world; null without a current world (or a world without one).
CPhysicsDomain *phyGetCurrentDomain();
