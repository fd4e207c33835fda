/*
 * Keeps per-group locks on nodes and spreads them through the node tree. The free functions and
 * the interface find or attach a node's augment and end in LockInGroup or UnlockInGroup, which
 * change one flag, keep the matching count in step and recurse into the children with the parent
 * flag. While a node is locked it listens for children coming and going, so that the locks follow
 * the tree. The sum of the two counts decides when the node as a whole turns locked or free, and
 * only then do the general messages and the repaint go out.
 */
#include "gui/augments/LockerAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CLockGroup, void, 1, MDO_CREATABLE)
  MD_MEMBER(lg_idGroup, "1")
  MD_MEMBER(lg_bLocked, "2").Type("BOOL")
  MD_MEMBER(lg_bParentLocked, "3").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(CLockerAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(la_ctLockCount, "1")
  MD_MEMBER(la_ctParentLockCount, "2")
  MD_MEMBER(la_algGroups, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(ILockerAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &LockerKind() {
  static const IDENT s_id("Augment.Locker");
  return s_id;
}
const char *const DESC = "Desc.LockerAugment";

CLockerAugment *AugmentOf(ILockerAugment *pi) {
  // Gives null for a null interface as well as for one whose object is not a locker augment, so
  // callers check just the result.
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CLockerAugment::mdGetStaticType()) ? static_cast<CLockerAugment *>(pgo) : nullptr;
}

// The node's augment; attached when missing and asked for.
CLockerAugment *LockerOf(CGuiNode *pgn, BOOL bAttach) {
  ILockerAugment *pi = ILockerAugment::Find(pgn);
  if (pi == nullptr && bAttach) pi = ILockerAugment::Attach(pgn);
  return AugmentOf(pi);
}

void SendGroupMessage(CGuiNode *pgn, const char *strMessage, IDENT idGroup) {
  if (pgn == nullptr) return;
  // The group name travels in an argument frame of its own, which keeps a message sent from inside
  // another handler from disturbing that handler's arguments. Each push needs its pop.
  guiPushCmdArgs();
  guiAddCmdArgString(idGroup.ConstData());
  guiSendMessage(pgn, IDENT(strMessage));
  guiPopCmdArgs();
}

INDEX OnChildAddedHandler(void *pvAugment, CGuiObject *) {
  return static_cast<CLockerAugment *>(pvAugment)->OnChildAdded();
}
INDEX OnChildRemovedHandler(void *pvAugment, CGuiObject *) {
  return static_cast<CLockerAugment *>(pvAugment)->OnChildRemoved();
}

// The message's argument as a node; null when missing.
CGuiNode *NodeArgument(INDEX i) {
  // The depth is tested first because without a frame there are no arguments to count.
  if (guiGetCmdArgDepth() == 0 || guiGetCmdArgCount() <= i) return nullptr;
  return guiCastToNode(guiGetCmdArgMetaPointer(i));
}

// Every group the node is locked in, by its own lock or from above, reaches the child as a parent lock; or
// is taken back from a child that leaves.
void PassLocksToChild(CLockerAugment &la, CGuiNode *pgnChild, BOOL bLock) {
  for (INDEX i = 0; i < la.la_algGroups.Count(); i++) {
    // Taken as a copy: locking the child sends messages, and a handler may lock this node in a new
    // group and so grow the array.
    const CLockGroup lg = la.la_algGroups[i];
    if (!lg.lg_bLocked && !lg.lg_bParentLocked) continue;
    CLockerAugment *pla = LockerOf(pgnChild, TRUE);
    if (pla == nullptr) continue;
    if (bLock) {
      pla->LockInGroup(lg.lg_idGroup, TRUE);
    } else {
      pla->UnlockInGroup(lg.lg_idGroup, TRUE);
    }
  }
}

CGuiObject *CreateLockerAugment() { return memNew<CLockerAugment>(); }
IGuiObject *CreateLockerInterface() { return memNew<ILockerAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartLockerAugment() {
  guiRegisterLockerAugmentKind();
  // Installs guiIsNodeLocked as the lock reader. StopLockerAugment resets it to null, so the
  // pointer does not stay in use after the service has ended.
  guiSetNodeLockReader(&guiIsNodeLocked);
}

void StopLockerAugment() { guiSetNodeLockReader(nullptr); }

} // namespace

CLockerAugment::CLockerAugment() {
  goa_idIdentifier = LockerKind();
  la_algGroups.ssa_ctGrowStep = 1;
}

void CLockerAugment::LockInGroup(IDENT idGroup, BOOL bByParent) {
  INDEX iGroup = 0;
  while (iGroup < la_algGroups.Count() && la_algGroups[iGroup].lg_idGroup != idGroup) iGroup++;
  if (iGroup == la_algGroups.Count()) {
    CLockGroup lg;
    lg.lg_idGroup = idGroup;
    la_algGroups.Push(lg);
  }
  // Indexed, not held by reference: messages below may lock this node in further groups and grow the array.
  BOOL &bFlag = bByParent ? la_algGroups[iGroup].lg_bParentLocked : la_algGroups[iGroup].lg_bLocked;
  if (bFlag) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  bFlag = TRUE;
  (bByParent ? la_ctParentLockCount : la_ctLockCount)++;
  CGuiNode *pgn = gna_pgnNode;
  SendGroupMessage(pgn, bByParent ? "Message.NodeLockedByParentInGroup" : "Message.NodeLockedInGroup", idGroup);
  const BOOL bOtherSet =
      bByParent ? la_algGroups[iGroup].lg_bLocked : la_algGroups[iGroup].lg_bParentLocked;
  // If the other flag is set, the children already hold their parent lock in this group, and a
  // second one would be refused and reported. Example: a node with its own lock in a group that
  // then gets the parent lock goes from counts 1 and 0 to 1 and 1, and its children are left
  // alone.
  if (!bOtherSet && pgn != nullptr) {
    // The loop runs over a copy of the child list, since handlers of the messages sent below may
    // add or remove children.
    const CChildListCopy clc(pgn);
    for (INDEX i = 0; i < clc.Count(); i++) {
      CLockerAugment *pla = LockerOf(clc.Get(i), TRUE);
      if (pla != nullptr) pla->LockInGroup(idGroup, TRUE);
    }
  }
  // A sum of 1 means the node has just gone from free to locked. A lock in a second group makes it
  // 2, so the handlers are not subscribed twice.
  if (la_ctLockCount + la_ctParentLockCount == 1 && pgn != nullptr) {
    guiSubscribeEvent(pgn, IDENT("Message.ChildAdded"), this, &OnChildAddedHandler, DESC);
    guiSubscribeEvent(pgn, IDENT("Message.ChildRemoved"), this, &OnChildRemovedHandler, DESC);
    guiSendMessage(pgn, IDENT("Message.NodeLocked"));
    guiQueueRepaint(pgn);
  }
}

// Mirrors LockInGroup. The entry stays in the array with its flags cleared, ready for the next
// lock in that group. Example: with counts 1 and 1 in one group, lifting the own lock gives 0 and
// 1 and the children stay locked; lifting the parent lock gives 0 and 0, which frees the children
// and announces the node as unlocked.
void CLockerAugment::UnlockInGroup(IDENT idGroup, BOOL bByParent) {
  INDEX iGroup = 0;
  while (iGroup < la_algGroups.Count() && la_algGroups[iGroup].lg_idGroup != idGroup) iGroup++;
  if (iGroup == la_algGroups.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  BOOL &bFlag = bByParent ? la_algGroups[iGroup].lg_bParentLocked : la_algGroups[iGroup].lg_bLocked;
  if (!bFlag) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  bFlag = FALSE;
  (bByParent ? la_ctParentLockCount : la_ctLockCount)--;
  CGuiNode *pgn = gna_pgnNode;
  SendGroupMessage(pgn, bByParent ? "Message.NodeUnlockedByParentInGroup" : "Message.NodeUnlockedInGroup", idGroup);
  const BOOL bOtherSet =
      bByParent ? la_algGroups[iGroup].lg_bLocked : la_algGroups[iGroup].lg_bParentLocked;
  if (!bOtherSet && pgn != nullptr) {
    const CChildListCopy clc(pgn);
    for (INDEX i = 0; i < clc.Count(); i++) {
      // Nothing is attached here: a child without an augment holds no lock that could be lifted.
      CLockerAugment *pla = LockerOf(clc.Get(i), FALSE);
      if (pla != nullptr) pla->UnlockInGroup(idGroup, TRUE);
    }
  }
  if (la_ctLockCount + la_ctParentLockCount == 0 && pgn != nullptr) {
    guiUnsubscribeEvent(pgn, IDENT("Message.ChildAdded"), this, &OnChildAddedHandler);
    guiUnsubscribeEvent(pgn, IDENT("Message.ChildRemoved"), this, &OnChildRemovedHandler);
    guiSendMessage(pgn, IDENT("Message.NodeUnlocked"));
    guiQueueRepaint(pgn);
  }
}

BOOL CLockerAugment::OnChildAdded() {
  CGuiNode *pgnParent = NodeArgument(0);
  if (pgnParent == nullptr || pgnParent != gna_pgnNode) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CGuiNode *pgnChild = NodeArgument(1);
  if (pgnChild == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  PassLocksToChild(*this, pgnChild, TRUE);
  return TRUE;
}

BOOL CLockerAugment::OnChildRemoved() {
  // A node that is itself terminated takes no locks back from its children, and this is not
  // reported.
  if (gna_pgnNode == nullptr || guiIsTerminated(gna_pgnNode)) return FALSE;
  if (NodeArgument(0) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CGuiNode *pgnChild = NodeArgument(1);
  if (pgnChild == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  PassLocksToChild(*this, pgnChild, FALSE);
  return TRUE;
}

ILockerAugment *ILockerAugment::Find(CGuiNode *pgn) {
  return static_cast<ILockerAugment *>(guiFindAugmentOfKind(pgn, LockerKind(), ILockerAugment::mdGetStaticType()));
}

ILockerAugment *ILockerAugment::Attach(CGuiNode *pgn) {
  // Registering here lets a node be locked even before the service has started; once the kind
  // exists the call does nothing.
  guiRegisterLockerAugmentKind();
  ILockerAugment *pi =
      static_cast<ILockerAugment *>(guiCreateAugmentOfKind(pgn, LockerKind(), ILockerAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  guiCompleteObject(pi);
  return pi;
}

BOOL ILockerAugment::Lock(IDENT idGroup) {
  CLockerAugment *pla = AugmentOf(this);
  if (pla == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  pla->LockInGroup(idGroup, FALSE);
  return TRUE;
}

BOOL ILockerAugment::Unlock(IDENT idGroup) {
  CLockerAugment *pla = AugmentOf(this);
  if (pla == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  pla->UnlockInGroup(idGroup, FALSE);
  return TRUE;
}

BOOL ILockerAugment::IsLocked() {
  CLockerAugment *pla = AugmentOf(this);
  if (pla == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pla->la_ctLockCount + pla->la_ctParentLockCount > 0;
}

BOOL ILockerAugment::IsLockedInGroup(IDENT idGroup) {
  CLockerAugment *pla = AugmentOf(this);
  if (pla == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  for (INDEX i = 0; i < pla->la_algGroups.Count(); i++) {
    // Finding the entry is not enough, because entries outlive their locks; the own flag decides.
    if (pla->la_algGroups[i].lg_idGroup == idGroup) return pla->la_algGroups[i].lg_bLocked;
  }
  return FALSE;
}

void guiRegisterLockerAugmentKind() {
  if (guiFindObjectKind(LockerKind()) != nullptr) return;
  guiRegisterObjectKind(LockerKind(), IDENT("Augment.Base"), &CreateLockerAugment, &CreateLockerInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

void guiLockNode(CGuiNode *pgn, IDENT idGroup) {
  ILockerAugment *pi = ILockerAugment::Find(pgn);
  if (pi == nullptr) pi = ILockerAugment::Attach(pgn);
  if (pi != nullptr) pi->Lock(idGroup);
}

void guiUnlockNode(CGuiNode *pgn, IDENT idGroup) {
  ILockerAugment *pi = ILockerAugment::Find(pgn);
  if (pi != nullptr) pi->Unlock(idGroup);
}

BOOL guiIsNodeLocked(CGuiNode *pgn) {
  ILockerAugment *pi = ILockerAugment::Find(pgn);
  return pi != nullptr && pi->IsLocked();
}

BOOL guiIsNodeLockedInGroup(CGuiNode *pgn, IDENT idGroup) {
  ILockerAugment *pi = ILockerAugment::Find(pgn);
  return pi != nullptr && pi->IsLockedInGroup(idGroup);
}

void guiDisableNode(CGuiNode *pgn) { guiLockNode(pgn, IDENT("LockGroup.DisableState")); }
void guiEnableNode(CGuiNode *pgn) { guiUnlockNode(pgn, IDENT("LockGroup.DisableState")); }
// Asks for the node's own lock only. After guiDisableNode on a panel, a button inside it still
// counts as enabled here, while guiIsNodeLocked is true for both.
BOOL guiIsNodeEnabled(CGuiNode *pgn) { return !guiIsNodeLockedInGroup(pgn, IDENT("LockGroup.DisableState")); }

SVC_DECLARE_SERVICE(LockerAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartLockerAugment, StopLockerAugment);
