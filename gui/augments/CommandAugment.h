#pragma once
// The command augment ("Augment.Command") binds an action to a node: a command routed through the command
// routers to whichever handler accepts it, or a message sent to an object, each with an argument list.
// Buttons, menu entries and message boxes execute their node's action through it. With locking allowed the
// node is locked in "LockGroup.InaccessibleCommand" while the action cannot run (no reachable handler accepts
// the command, or the message's receiver is gone), checked again at every idle pass that reaches the node;
// with info tips enabled the node's tip shows the command's description and shortcut.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CActionTarget;
class CCmdArgList;
class CGuiNode;
class CGuiObject;

class CCommandAugment : public CGNAugment {
  MD_DECLARE_CLASS(CCommandAugment)
public:
  CActionTarget *ca_patAction = nullptr; // owned
  BOOL ca_bLockingAllowed = FALSE;
  BOOL ca_bEnabledInfoTips = FALSE;

  CCommandAugment();
  ~CCommandAugment() override;
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;

  // Locks the node while the action cannot run and unlocks it when it can again.
  void UpdateLock();
  // The shortcut of a bound command (0 for none or another action).
  ULONG GetShortcutKey();
  // The long form joins the texts: "Ctrl+Shift+K" with an empty modifier text.
  void GetShortcutText(CString &strKey, CString &strModifiers, BOOL bShort);
  // "Description (Ctrl+S)", the description alone without a shortcut; empty for anything but a command.
  CString GetInfoTipText();
};

class ICommandAugment : public IGNAugment {
  MD_DECLARE_CLASS(ICommandAugment)
public:
  // Null (reported) for a null node or one that has a command augment already.
  static ICommandAugment *Attach(CGuiNode *pgn);
  static ICommandAugment *Find(CGuiNode *pgn);

  // Replaces the action; the argument list is copied (null: no arguments).
  void SetCommand(IDENT idCommand, const CCmdArgList *pcalArgs);
  void SetMessage(IDENT idMessage, const CCmdArgList *pcalArgs, CGuiObject *pgoTarget);
  // Now, or scheduled for after the current event; FALSE without an action, when no handler executed the
  // command, or when the message's receiver is gone.
  BOOL Execute(BOOL bNow);
  // Turns locking on for good (a second call is reported) and checks the action at once.
  void AllowLocking();
  void EnableInfoTips(BOOL bEnable);
  void GetShortcutText(CString &strKey, CString &strModifiers, BOOL bShort);
};

// Registers the kind (once).
void guiRegisterCommandAugmentKind();
