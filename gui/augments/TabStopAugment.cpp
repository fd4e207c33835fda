/*
 * Turns Tab, Shift+Tab and Escape into moves of the activation between nodes. On attach, the
 * augment hangs a router for the shared command handler on its node; a command then reaches one of
 * the Execute functions with the node as its context, and that function looks up the augment and
 * calls its method. ActivateRelative gathers the stops afresh at each command, so no order is
 * cached and nodes shown, hidden or locked in between are taken into account. The service start
 * registers the kind first and then creates the handler.
 */
#include "gui/augments/TabStopAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CTabStopAugment, CGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(ITabStopAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &TabStopKind() {
  static const IDENT s_id("Augment.TabStop");
  return s_id;
}

const IDENT &TabStopHandler() {
  static const IDENT s_id("CommandHandler.TabStopAugment");
  return s_id;
}

constexpr ULONG KEY_TAB = 99;
constexpr ULONG KEY_ESCAPE = 96;
// A single bit far above the key numbers, so it can be combined with a key without changing it:
// KEY_TAB | KEYBIT_SHIFT still has 99 in its low bits.
constexpr ULONG KEYBIT_SHIFT = 1UL << 29;

// The router hands each command its own node (it keeps no target of its own): the augment is looked up at
// every command, so a router left behind by a detached or destroyed augment finds none instead of a freed one.
CTabStopAugment *TabStopOf(void *pContext) {
  CGuiNode *pgn = static_cast<CGuiNode *>(pContext);
  CTabStopAugment *ptsa =
      pgn == nullptr ? nullptr : static_cast<CTabStopAugment *>(IGNAugment::GetAugment(guiFindTabStopAugment(pgn)));
  if (ptsa == nullptr) DBG_CODEGUARD_ONCE();
  return ptsa;
}

INDEX ExecuteActivateNext(void *pContext) {
  CTabStopAugment *ptsa = TabStopOf(pContext);
  return ptsa == nullptr ? 0 : ptsa->ActivateNextNode();
}
INDEX ExecuteActivatePrev(void *pContext) {
  CTabStopAugment *ptsa = TabStopOf(pContext);
  return ptsa == nullptr ? 0 : ptsa->ActivatePrevNode();
}
INDEX ExecuteCancelActiveState(void *pContext) {
  CTabStopAugment *ptsa = TabStopOf(pContext);
  return ptsa == nullptr ? 0 : ptsa->CancelActiveState();
}

// The handler goes with every stop of the GUI (which empties the handler registry) while the kind stays
// registered, so each start makes it again when it is missing.
void CreateTabStopHandler() {
  if (guiFindCommandHandler(TabStopHandler()) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(TabStopHandler());
  CCommandHandler::RegisterCommand(pch, "Command.ActivateNextNode", "Activate next node", &ExecuteActivateNext, nullptr);
  CCommandHandler::RegisterCommand(pch, "Command.ActivatePrevNode", "Activate prev node", &ExecuteActivatePrev, nullptr);
  CCommandHandler::RegisterCommand(pch, "Command.CancelActiveState", "Cancel node active state",
                                   &ExecuteCancelActiveState, nullptr);
  // A shortcut refers to its command by name, so these strings must match the ones registered
  // above. Tab and Shift+Tab share a key number and differ only in KEYBIT_SHIFT.
  CCommandHandler::BindShortcut(pch, "Command.ActivateNextNode", "", KEY_TAB, CAE_DIRECT_PRESSANDHELD, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.ActivatePrevNode", "", KEY_TAB | KEYBIT_SHIFT, CAE_DIRECT_PRESSANDHELD,
                                nullptr);
  CCommandHandler::BindShortcut(pch, "Command.CancelActiveState", "", KEY_ESCAPE, CAE_DIRECT_KEYPRESS, nullptr);
}

// The activation augment is part of the test because ActivateRelative calls Activate on the chosen
// stop without checking for null.
BOOL IsTabStop(CGuiNode *pgn) {
  return guiFindTabStopAugment(pgn) != nullptr && IActivationAugment::Find(pgn) != nullptr && !guiIsNodeLocked(pgn);
}

CGuiObject *CreateTabStopAugment() { return memNew<CTabStopAugment>(); }
IGuiObject *CreateTabStopInterface() { return memNew<ITabStopAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}

void StartTabStopAugment() {
  guiRegisterTabStopAugmentKind();
  // The kind's registration also takes CreateTabStopHandler as a callback. The lookup at the top
  // of that function keeps the handler from being made twice, whichever call comes first.
  CreateTabStopHandler();
}

} // namespace

SVC_DECLARE_SERVICE(TabStopAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartTabStopAugment, nullptr);

CTabStopAugment::CTabStopAugment() { goa_idIdentifier = TabStopKind(); }

void CTabStopAugment::OnAttachNode(CGuiNode *pgn) {
  // The existing router augment is looked up first, and guiGetCommandRouterAugment is asked only
  // when there is none. If that fails too, the node gets no router and the keys do not reach this
  // augment.
  ICommandRouterAugment *pica = guiFindCommandRouterAugment(pgn);
  if (pica == nullptr) pica = guiGetCommandRouterAugment(pgn);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pica->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, TabStopHandler(), TRUE);
}

BOOL CTabStopAugment::ActivateNextNode() { return ActivateRelative(+1); }
BOOL CTabStopAugment::ActivatePrevNode() { return ActivateRelative(-1); }

// Moves the activation iStep places along the gathered stops, wrapping at both ends. The node must
// be active and must itself be in the list, since its position there is the starting point;
// otherwise nothing is activated.
BOOL CTabStopAugment::ActivateRelative(INDEX iStep) {
  CGuiNode *pgn = gna_pgnNode;
  IActivationAugment *piaa = IActivationAugment::Find(pgn);
  if (piaa == nullptr || !piaa->IsActive(IDENT())) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CStaticStackArray<CGuiNode *> apgn;
  CGuiNode *pgnScope = guiGetTabStopScope(pgn);
  // Without a scope the list stays empty, so the search below finds nothing and the call ends in
  // the same report as for a node that is not a stop.
  if (pgnScope != nullptr) guiCollectTabStops(pgnScope, apgn);
  INDEX iAt = -1;
  for (INDEX i = 0; i < apgn.Count() && iAt < 0; i++) {
    if (apgn[i] == pgn) iAt = i;
  }
  if (iAt < 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const INDEX ct = apgn.Count();
  // Adding ct first keeps the dividend from going negative. With 3 stops, a step of -1 from index
  // 0 gives (3 + 0 - 1) % 3 = 2, and +1 from index 2 gives 6 % 3 = 0. A lone stop comes back to
  // itself.
  CGuiNode *pgnNext = apgn[(ct + iAt + iStep) % ct];
  IActivationAugment::Find(pgnNext)->Activate(IDENT());
  return TRUE;
}

BOOL CTabStopAugment::CancelActiveState() {
  CGuiNode *pgn = gna_pgnNode;
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return TRUE;
  }
  // A control abandons an edit in progress first; then anything that wants the activation may take it.
  if (guiSendMessage(pgn, IDENT("Message.InputCanceled")) != 0) return TRUE;
  if (guiBroadcastMessage(nullptr, IDENT("Message.AutoActivate"), FALSE) != 0) return TRUE;
  IActivationAugment *piaa = IActivationAugment::Find(pgn);
  if (piaa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return TRUE;
  }
  // The node leaves its group and the history before the restore, so that the restore picks
  // another entry and not this node again.
  piaa->Deactivate(nullptr, IDENT());
  piaa->ForgetActivation(IDENT());
  guiRestoreActivation(TRUE);
  return TRUE;
}

CGuiNode *guiGetTabStopScope(CGuiNode *pgn) {
  CGuiNode *pgnParent = pgn == nullptr ? nullptr : guiGetParent(pgn);
  if (pgnParent == nullptr) return nullptr;
  IActivationAugment *piaa = IActivationAugment::Find(pgn);
  const IDENT idGroup = piaa == nullptr ? IDENT() : piaa->GetDefaultGroup();
  // Trails the walk by one step: when pgnUp runs off the root, pgnTop still holds the root, which
  // is then the scope.
  CGuiNode *pgnTop = pgnParent;
  for (CGuiNode *pgnUp = pgnParent; pgnUp != nullptr; pgnUp = guiGetParent(pgnUp)) {
    IActivationAugment *piaaUp = IActivationAugment::Find(pgnUp);
    // An ancestor without an activation augment does not end the walk; only one with a different
    // default group does.
    if (piaaUp != nullptr && piaaUp->GetDefaultGroup() != idGroup) return pgnUp;
    pgnTop = pgnUp;
  }
  return pgnTop;
}

// Works in two passes over the same children, first the stops, then the subtrees. With children A
// (a plain container holding stop A1), B and C (both stops), the order is B, C, A1. The array is
// only appended to, which the recursion relies on, so a caller wanting a fresh list must pass an
// empty one.
void guiCollectTabStops(CGuiNode *pgnScope, CStaticStackArray<CGuiNode *> &apgnStops) {
  if (pgnScope == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CGuiNode *> apgnChildren;
  guiGetVisibleChildren(pgnScope, apgnChildren);
  for (INDEX i = 0; i < apgnChildren.Count(); i++) {
    if (IsTabStop(apgnChildren[i])) apgnStops.Push(apgnChildren[i]);
  }
  for (INDEX i = 0; i < apgnChildren.Count(); i++) {
    // A locked child is not entered, which leaves out its whole subtree. A child that is merely no
    // stop itself is still searched.
    if (!guiIsNodeLocked(apgnChildren[i])) guiCollectTabStops(apgnChildren[i], apgnStops);
  }
}

ITabStopAugment *guiFindTabStopAugment(CGuiNode *pgn) {
  return static_cast<ITabStopAugment *>(guiFindAugmentOfKind(pgn, TabStopKind(), ITabStopAugment::mdGetStaticType()));
}

ITabStopAugment *guiAttachTabStopAugment(CGuiNode *pgn) {
  ITabStopAugment *pi =
      static_cast<ITabStopAugment *>(guiCreateAugmentOfKind(pgn, TabStopKind(), ITabStopAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterTabStopAugmentKind() {
  if (guiFindObjectKind(TabStopKind()) != nullptr) return;
  guiRegisterObjectKind(TabStopKind(), IDENT("Augment.Base"), &CreateTabStopAugment, &CreateTabStopInterface,
                        &InitializeNothing, nullptr, &CreateTabStopHandler);
}
