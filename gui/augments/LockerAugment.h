#pragma once
// The locker augment ("Augment.Locker") locks a node and through it the node's whole subtree, per named lock
// group ("LockGroup.DisableState" disables a node, "LockGroup.InaccessibleCommand" marks a command that cannot
// run), so that independent reasons for a lock overlap and are lifted one by one. A locked node takes no mouse
// or keyboard input, no activation and no accelerators, and controls paint it disabled.
//
// A node's lock in a group reaches every descendant as a lock by parent; children added later get it, children
// taken away lose it. Locks in one group do not nest: a node holds at most one own and one parent lock in it.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

struct CLockGroup {
  MD_DECLARE_STRUCT(CLockGroup)
public:
  IDENT lg_idGroup;
  BOOL lg_bLocked = FALSE;       // the node itself is locked in the group
  BOOL lg_bParentLocked = FALSE; // an ancestor's lock in the group reaches it
};

class CLockerAugment : public CGNAugment {
  MD_DECLARE_CLASS(CLockerAugment)
public:
  INDEX la_ctLockCount = 0;       // entries with an own lock
  INDEX la_ctParentLockCount = 0; // entries with a parent lock
  CStaticStackArray<CLockGroup> la_algGroups; // every group the node was ever locked in, in order of first use

  CLockerAugment();
  // Sets the own or the parent lock of the group and passes a new lock down the subtree; refused (reported)
  // when that lock is set already.
  void LockInGroup(IDENT idGroup, BOOL bByParent);
  // Clears it and frees the subtree when the node is free in the group; refused (reported) when it is not set.
  void UnlockInGroup(IDENT idGroup, BOOL bByParent);
  // A child arrives under or leaves the locked node: it takes or loses the node's locks as parent locks.
  BOOL OnChildAdded();
  BOOL OnChildRemoved();
};

class ILockerAugment : public IGNAugment {
  MD_DECLARE_CLASS(ILockerAugment)
public:
  static ILockerAugment *Find(CGuiNode *pgn);
  // Null (reported) for a null node or one that has a locker augment already.
  static ILockerAugment *Attach(CGuiNode *pgn);
  BOOL Lock(IDENT idGroup);
  BOOL Unlock(IDENT idGroup);
  // Any own or parent lock in any group.
  BOOL IsLocked();
  // The node's own lock in the group; a lock by parent does not count.
  BOOL IsLockedInGroup(IDENT idGroup);
};

void guiRegisterLockerAugmentKind();
// The node's augment is attached when missing.
void guiLockNode(CGuiNode *pgn, IDENT idGroup);
// Nothing without an augment.
void guiUnlockNode(CGuiNode *pgn, IDENT idGroup);
BOOL guiIsNodeLocked(CGuiNode *pgn);
BOOL guiIsNodeLockedInGroup(CGuiNode *pgn, IDENT idGroup);
// The same on the group "LockGroup.DisableState".
void guiDisableNode(CGuiNode *pgn);
void guiEnableNode(CGuiNode *pgn);
BOOL guiIsNodeEnabled(CGuiNode *pgn);
