/*
 * Binds one owned action, a routed command or a message to an object, to a GUI node. Callers work
 * through ICommandAugment, whose methods resolve the CCommandAugment behind it and act on its
 * ca_patAction. Once locking is allowed, replacing the action runs UpdateLock at once and the idle
 * event runs it again later, so the node's lock follows what the action can do. Questions about a
 * command are asked with the command's own argument list pushed, and that list is popped again
 * before the answer is used.
 */
#include "gui/augments/CommandAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/InfoTips.h"
#include "gui/augments/LockerAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandTarget.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCommandAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ca_patAction, "1").Flags(SMF_OWNED)
  MD_MEMBER(ca_bLockingAllowed, "2").Type("BOOL")
  MD_MEMBER(ca_bEnabledInfoTips, "3").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(ICommandAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &CommandKind() {
  static const IDENT s_id("Augment.Command");
  return s_id;
}

const IDENT &InaccessibleGroup() {
  static const IDENT s_id("LockGroup.InaccessibleCommand");
  return s_id;
}

const char *const g_strDesc = "Desc.CommandAugment";

// The class test has to come before the static_cast, which checks nothing itself. A null interface
// and an object of another class both come out as null, which CA_RESOLVE then reports.
CCommandAugment *CommandOf(ICommandAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CCommandAugment::mdGetStaticType()) ? static_cast<CCommandAugment *>(pgo) : nullptr;
}

// Null without an action and for a message action, so callers also use it to tell whether a
// command is bound.
CCommandTarget *CommandTargetOf(CCommandAugment *pca) {
  return guiIsOfClass(pca->ca_patAction, CCommandTarget::mdGetStaticType())
             ? static_cast<CCommandTarget *>(pca->ca_patAction)
             : nullptr;
}

// Actions are made as their own class and freed as it.
void DeleteAction(CActionTarget *&pat) {
  if (pat == nullptr) return;
  if (guiIsOfClass(pat, CCommandTarget::mdGetStaticType())) memDelete(static_cast<CCommandTarget *>(pat));
  else if (guiIsOfClass(pat, CMessageTarget::mdGetStaticType())) memDelete(static_cast<CMessageTarget *>(pat));
  else memDelete(pat);
  // Cleared through the reference, so the owner is not left with a pointer to the freed action.
  pat = nullptr;
}

// A receiver that was destroyed is gone, also while its deletion is still pending.
BOOL IsReceiverAlive(CMessageTarget *pmt) {
  CGuiObject *pgo = pmt->ma_hgnTarget.Get();
  return pgo != nullptr && !CGuiObject::IsTerminating(pgo);
}

INDEX OnIdle(void *pContext, CGuiObject *) {
  static_cast<CCommandAugment *>(pContext)->UpdateLock();
  return TRUE;
}

// The text is built when the tip is created, so it shows the description and shortcut of that
// moment. FALSE means the message was not handled here.
INDEX OnCreateInfoTip(void *pContext, CGuiObject *) {
  CCommandAugment *pca = static_cast<CCommandAugment *>(pContext);
  if (!pca->ca_bEnabledInfoTips || pca->gna_pgnNode == nullptr) return FALSE;
  guiShowNodeInfoTip(pca->gna_pgnNode, pca->GetInfoTipText(), nullptr);
  return TRUE;
}

INDEX OnMouse(void *pContext, CGuiObject *, MouseEventType met, Vector2l &) {
  CCommandAugment *pca = static_cast<CCommandAugment *>(pContext);
  if (!pca->ca_bEnabledInfoTips || met != MET_REQUEST_INFOTIP || pca->gna_pgnNode == nullptr) return FALSE;
  // A tip is requested only when there is text for it. A message action gives an empty text, so
  // its node requests none from here.
  if (pca->GetInfoTipText().Length() == 0) return FALSE;
  guiRequestNodeInfoTip(pca->gna_pgnNode);
  return TRUE;
}

CGuiObject *CreateCommandAugment() { return memNew<CCommandAugment>(); }
IGuiObject *CreateCommandInterface() { return memNew<ICommandAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartCommandAugment() { guiRegisterCommandAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(CommandAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartCommandAugment, nullptr);

CCommandAugment::CCommandAugment() { goa_idIdentifier = CommandKind(); }

CCommandAugment::~CCommandAugment() {
  DeleteAction(ca_patAction);
}

// Both subscriptions last as long as the attachment and answer FALSE while tips are off, so
// EnableInfoTips only has to set a flag.
void CCommandAugment::OnAttachNode(CGuiNode *pgn) {
  guiSubscribeEvent(pgn, IDENT("Message.CreateInfoTip"), this, &OnCreateInfoTip, g_strDesc);
  guiSubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnMouse, g_strDesc);
}

// Each unsubscription repeats the event, context and callback that were used to subscribe.
void CCommandAugment::OnDetachNode(CGuiNode *pgn) {
  // AllowLocking is what subscribes to the idle event, so its flag decides whether there is an
  // idle subscription and a lock to take back.
  if (ca_bLockingAllowed) {
    guiUnsubscribeEvent(pgn, IDENT("Event.Idle"), this, &OnIdle);
    // Only the node's own lock: one it has through its parent is the parent's.
    if (guiIsNodeLockedInGroup(pgn, InaccessibleGroup())) guiUnlockNode(pgn, InaccessibleGroup());
  }
  guiUnsubscribeEvent(pgn, IDENT("Message.CreateInfoTip"), this, &OnCreateInfoTip);
  guiUnsubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnMouse);
}

// Compares what the action can do now with the lock the node has, and acts only on a difference. A
// command that becomes disabled locks the node at one idle pass; the next pass finds it
// unavailable and already locked and does nothing. Without an action or a node it returns early
// and leaves the lock as it is.
void CCommandAugment::UpdateLock() {
  CGuiNode *pgn = gna_pgnNode;
  if (ca_patAction == nullptr || pgn == nullptr) return;
  // Starts as FALSE, so an action that is neither a command nor a message counts as unavailable.
  BOOL bAvailable = FALSE;
  if (CCommandTarget *pct = CommandTargetOf(this)) {
    guiPushCmdArgList(pct->ca_pcalArgList);
    // Only the answer 1 counts as enabled; any other value locks the node.
    bAvailable = guiIsCommandEnabled(pct->ca_idCommand) == 1;
    guiPopCmdArgs();
  } else if (guiIsOfClass(ca_patAction, CMessageTarget::mdGetStaticType())) {
    bAvailable = IsReceiverAlive(static_cast<CMessageTarget *>(ca_patAction));
  }
  const BOOL bLocked = guiIsNodeLockedInGroup(pgn, InaccessibleGroup());
  if (bAvailable && bLocked) guiUnlockNode(pgn, InaccessibleGroup());
  else if (!bAvailable && !bLocked) guiLockNode(pgn, InaccessibleGroup());
}

ULONG CCommandAugment::GetShortcutKey() {
  CCommandTarget *pct = CommandTargetOf(this);
  if (pct == nullptr) return 0;
  guiPushCmdArgList(pct->ca_pcalArgList);
  // Kept in a local so that the argument list can be popped before returning.
  const ULONG ulKey = guiGetCommandShortcut(pct->ca_idCommand);
  guiPopCmdArgs();
  return ulKey;
}

void CCommandAugment::GetShortcutText(CString &strKey, CString &strModifiers, BOOL bShort) {
  // Without a command both strings stay as the caller passed them, so they should come in empty.
  if (CommandTargetOf(this) == nullptr) return;
  guiGetKeyCodeText(GetShortcutKey(), strKey, strModifiers, bShort);
  // With either part empty there is nothing to join: a key text "F5" without modifiers stays "F5".
  if (!bShort && strKey.Length() > 0 && strModifiers.Length() > 0) {
    CString strJoined;
    // Formatted into a separate string because strKey is itself one of the arguments.
    strJoined.PrintF("%1+%2", strModifiers, strKey);
    strKey = strJoined;
    strModifiers = "";
  }
}

CString CCommandAugment::GetInfoTipText() {
  CCommandTarget *pct = CommandTargetOf(this);
  if (pct == nullptr) return CString();
  CString strDescription;
  guiPushCmdArgList(pct->ca_pcalArgList);
  guiGetCommandTooltip(pct->ca_idCommand, strDescription);
  // Popped before GetShortcutText runs, which pushes the same list again for its own query.
  guiPopCmdArgs();
  CString strKey, strModifiers;
  // The long form moves the modifiers into strKey, so only strKey is looked at below. With the
  // description "Save", key "S" and modifier "Ctrl", strKey becomes "Ctrl+S" and the result is
  // "Save (Ctrl+S)".
  GetShortcutText(strKey, strModifiers, FALSE);
  if (strKey.Length() == 0) return strDescription;
  CString strText;
  strText.PrintF("%1 (%2)", strDescription, strKey);
  return strText;
}

ICommandAugment *ICommandAugment::Attach(CGuiNode *pgn) {
  // Registers the kind itself, so attaching does not depend on the service having started.
  guiRegisterCommandAugmentKind();
  ICommandAugment *pi =
      static_cast<ICommandAugment *>(guiCreateAugmentOfKind(pgn, CommandKind(), ICommandAugment::mdGetStaticType()));
  // Only an augment that was really created is completed; a refused one goes back to the caller as
  // null.
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

ICommandAugment *ICommandAugment::Find(CGuiNode *pgn) {
  return static_cast<ICommandAugment *>(guiFindAugmentOfKind(pgn, CommandKind(), ICommandAugment::mdGetStaticType()));
}

// Declares pca in the calling method and may return from that method, so it has to stand at the
// top of the body and cannot be wrapped in a block of its own. Void methods pass an empty result.
#define CA_RESOLVE(pca, result)                                                                                \
  CCommandAugment *pca = CommandOf(this);                                                                      \
  if (pca == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void ICommandAugment::SetCommand(IDENT idCommand, const CCmdArgList *pcalArgs) {
  CA_RESOLVE(pca, );
  DeleteAction(pca->ca_patAction);
  CCommandTarget *pct = memNew<CCommandTarget>();
  pct->Set(idCommand, pcalArgs);
  pca->ca_patAction = pct;
  // Until this runs the lock still reflects the previous action, so it is checked here instead of
  // waiting for the next idle pass.
  if (pca->ca_bLockingAllowed) pca->UpdateLock();
}

// Replaces the action as SetCommand does, but from then on availability depends on the receiver
// being alive, not on the command routers.
void ICommandAugment::SetMessage(IDENT idMessage, const CCmdArgList *pcalArgs, CGuiObject *pgoTarget) {
  CA_RESOLVE(pca, );
  DeleteAction(pca->ca_patAction);
  CMessageTarget *pmt = memNew<CMessageTarget>();
  pmt->Set(idMessage, pgoTarget, pcalArgs);
  pca->ca_patAction = pmt;
  if (pca->ca_bLockingAllowed) pca->UpdateLock();
}

BOOL ICommandAugment::Execute(BOOL bNow) {
  CA_RESOLVE(pca, FALSE);
  if (pca->ca_patAction == nullptr) return FALSE;
  // Tested before the call, so a message to a destroyed receiver fails here instead of being sent
  // or scheduled.
  if (guiIsOfClass(pca->ca_patAction, CMessageTarget::mdGetStaticType()) &&
      !IsReceiverAlive(static_cast<CMessageTarget *>(pca->ca_patAction))) {
    return FALSE;
  }
  return pca->ca_patAction->Execute(bNow) != 0;
}

void ICommandAugment::AllowLocking() {
  CA_RESOLVE(pca, );
  // The early return keeps the idle event from being subscribed a second time for the same node.
  if (pca->ca_bLockingAllowed) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // OnDetachNode reads this flag to know whether it must drop the idle subscription and the lock.
  pca->ca_bLockingAllowed = TRUE;
  if (pca->gna_pgnNode != nullptr) guiSubscribeEvent(pca->gna_pgnNode, IDENT("Event.Idle"), pca, &OnIdle, g_strDesc);
  pca->UpdateLock();
}

void ICommandAugment::EnableInfoTips(BOOL bEnable) {
  CA_RESOLVE(pca, );
  pca->ca_bEnabledInfoTips = bEnable;
}

void ICommandAugment::GetShortcutText(CString &strKey, CString &strModifiers, BOOL bShort) {
  CA_RESOLVE(pca, );
  pca->GetShortcutText(strKey, strModifiers, bShort);
}

void guiRegisterCommandAugmentKind() {
  // Reached from the service start and from every Attach, so a kind that is already known is left
  // alone.
  if (guiFindObjectKind(CommandKind()) != nullptr) return;
  guiRegisterObjectKind(CommandKind(), IDENT("Augment.Base"), &CreateCommandAugment, &CreateCommandInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
