// Moving through a menu and closing it: the highlight walks the entries that can take it, wrapping; Escape
// closes the innermost menu, Arrow Left collapses a sub-menu, a chosen entry collapses the whole chain. The
// keys are the commands of "CommandHandler.MenuPanel".

#include "gui/panels/MenuPanel.h"

#include "core/base/CodeGuard.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuPanelInternal.h"

namespace {

// Moves the highlight of a menu panel, closes panels, and offers both as commands with keys. A
// command turns its context into a panel and calls one of the panel's methods. The navigation
// methods read the entry list and the current highlight and change it through SelectEntry alone.
// The closing methods send a message first; its handling may destroy the panel, so those that
// carry on afterwards look the panel up again through a handle.
INDEX IndexOfEntry(const CMenuPanel2 *pmp, CGuiNode *pgn) {
  if (pgn == nullptr) return -1;
  for (INDEX i = 0; i < pmp->mp_ahgnEntries.Count(); i++) {
    if (pmp->mp_ahgnEntries[i].Get() == pgn) return i;
  }
  return -1;
}

} // namespace

void CMenuPanel2::GotoFirst() {
  for (INDEX i = 0; i < mp_ahgnEntries.Count(); i++) {
    if (mnuIsSelectable(mp_ahgnEntries[i])) return SelectEntry(mp_ahgnEntries[i].Get());
  }
}

void CMenuPanel2::GotoLast() {
  // On an empty list the count starts at -1, so the body is not entered; this needs a signed
  // INDEX.
  for (INDEX i = mp_ahgnEntries.Count() - 1; i >= 0; i--) {
    if (mnuIsSelectable(mp_ahgnEntries[i])) return SelectEntry(mp_ahgnEntries[i].Get());
  }
}

void CMenuPanel2::GotoNext() {
  const INDEX ct = mp_ahgnEntries.Count();
  if (ct == 0) return;
  // The result is -1 when nothing is highlighted. No index equals it, so the walk then tries all
  // ct entries instead of stopping early.
  const INDEX iSelected = IndexOfEntry(this, mp_hgnSelected.Get());
  // Every entry is passed at most once: the walk stops on coming back to the highlighted one.
  INDEX i = iSelected < 0 || iSelected == ct - 1 ? 0 : iSelected + 1;
  // With 4 entries and index 3 highlighted, the walk tries 0, 1 and 2, then returns at 3 and
  // leaves the highlight as it was.
  for (INDEX iStep = 0; iStep < ct; iStep++, i = (i + 1) % ct) {
    if (i == iSelected) return;
    if (mnuIsSelectable(mp_ahgnEntries[i])) return SelectEntry(mp_ahgnEntries[i].Get());
  }
}

void CMenuPanel2::GotoPrev() {
  const INDEX ct = mp_ahgnEntries.Count();
  if (ct == 0) return;
  const INDEX iSelected = IndexOfEntry(this, mp_hgnSelected.Get());
  // One test covers both no highlight (-1) and the first entry (0): either way the walk begins at
  // the last entry.
  INDEX i = iSelected <= 0 ? ct - 1 : iSelected - 1;
  // Adding ct before the modulo keeps the index from going negative: with ct 4, index 0 gives (0 +
  // 3) % 4 = 3.
  for (INDEX iStep = 0; iStep < ct; iStep++, i = (i + ct - 1) % ct) {
    if (i == iSelected) return;
    if (mnuIsSelectable(mp_ahgnEntries[i])) return SelectEntry(mp_ahgnEntries[i].Get());
  }
}

void CMenuPanel2::Cancel() {
  // The handle is taken before the message because a receiver may destroy this panel; from then on
  // only the handle tells whether the object still exists.
  const Handle<CGuiNode> hgnSelf(this);
  // A nonzero answer means that the request was dealt with elsewhere, so neither the panel nor the
  // activation is touched here.
  if (guiSendMessage(this, IDENT("Message.DestroyMenuRequest")) != 0) return;
  CGuiNode *pgnSelf = hgnSelf.Get();
  if (pgnSelf == nullptr || CGuiObject::IsTerminating(pgnSelf)) return;
  guiDestroyNode(pgnSelf);
  guiRestoreActivation(TRUE);
}

BOOL CMenuPanel2::Colapse() { return guiSendMessage(this, IDENT("Message.ColapseMenuRequest")) != 0; }

// Unlike Cancel, this ignores the answer to the message and restores the activation even when the
// panel is already gone.
void CMenuPanel2::GoalAchieved() {
  const Handle<CGuiNode> hgnSelf(this);
  guiSendMessage(this, IDENT("Message.ColapseMenuHierarchy"));
  CGuiNode *pgnSelf = hgnSelf.Get();
  if (pgnSelf != nullptr && !CGuiObject::IsTerminating(pgnSelf)) guiDestroyNode(pgnSelf);
  guiRestoreActivation(TRUE);
}

// The message goes out before anything is closed here. The sub-menu is then closed without
// reactivating this panel, which is about to be destroyed itself. Restoring the activation is not
// done here; GoalAchieved does that.
void CMenuPanel2::ColapseHierarchyFromSubMenu() {
  const Handle<CGuiNode> hgnSelf(this);
  guiSendMessage(this, IDENT("Message.ColapseMenuHierarchy"));
  CGuiNode *pgnSelf = hgnSelf.Get();
  if (pgnSelf == nullptr || CGuiObject::IsTerminating(pgnSelf)) return;
  if (mnuSubMenuOf(this) != nullptr) CloseSubMenu(FALSE);
  guiDestroyNode(this);
}

namespace {

// ---- Commands ----

CMenuPanel2 *CommandPanel(void *pContext) {
  CMenuPanel2 *pmp = mnuPanelOfContext(pContext);
  if (pmp == nullptr) DBG_CODEGUARD_ONCE();
  return pmp;
}

// The method is a template argument, so each instance is a plain function that fits the command
// table. It returns 1 even when there was no panel or the highlight did not move.
template <void (CMenuPanel2::*pfOperation)()> INDEX CmdOnPanel(void *pContext) {
  if (CMenuPanel2 *pmp = CommandPanel(pContext)) (pmp->*pfOperation)();
  return 1;
}
INDEX CmdExecute(void *pContext) {
  CMenuPanel2 *pmp = CommandPanel(pContext);
  // A missing panel and a missing highlight both end as null here, and the command then does
  // nothing but still returns 1.
  CGuiNode *pgnSelected = pmp == nullptr ? nullptr : pmp->mp_hgnSelected.Get();
  if (pgnSelected != nullptr) guiSendMessage(pgnSelected, IDENT("Message.Execute"));
  return 1;
}
// This command passes on whether the collapse request was answered, so it can return 0, as it also
// does without a panel.
INDEX CmdColapse(void *pContext) {
  CMenuPanel2 *pmp = CommandPanel(pContext);
  return pmp == nullptr ? 0 : INDEX(pmp->Colapse());
}

constexpr ULONG KEY_ESCAPE = 96, KEY_ENTER = 101, KEY_UP = 128, KEY_DOWN = 129, KEY_LEFT = 130, KEY_HOME = 134,
                KEY_END = 135, KEY_NUMENTER = 165;

} // namespace

void mnuCreateCommandHandler() {
  // An existing handler is left as it is, so repeated calls do not register the commands twice.
  if (guiFindCommandHandler(IDENT(HANDLER_MENU)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_MENU));
  struct CCommandRow {
    const char *cr_strCommand, *cr_strDescription;
    FCommandFunction cr_pf;
    // A 0 marks an unused slot. The execute command fills both slots and gets two shortcuts; the
    // other commands get one.
    ULONG cr_aulKeys[2];
    CommandActivationEvent cr_cae;
  };
  const CommandActivationEvent caePress = CAE_DIRECT_KEYPRESS, caeHeld = CAE_DIRECT_PRESSANDHELD;
  const CCommandRow acr[] = {
      {"Command.GotoFirstMenuItem", "Goto first menu item", &CmdOnPanel<&CMenuPanel2::GotoFirst>, {KEY_HOME, 0},
       caePress},
      {"Command.GotoLastMenuItem", "Goto last menu item", &CmdOnPanel<&CMenuPanel2::GotoLast>, {KEY_END, 0}, caePress},
      {"Command.GotoNextMenuItem", "Goto next menu item", &CmdOnPanel<&CMenuPanel2::GotoNext>, {KEY_DOWN, 0}, caeHeld},
      {"Command.GotoPrevMenuItem", "Goto prev menu item", &CmdOnPanel<&CMenuPanel2::GotoPrev>, {KEY_UP, 0}, caeHeld},
      {"Command.ExecuteMenuItem", "Execute active menu item", &CmdExecute, {KEY_ENTER, KEY_NUMENTER}, caePress},
      {"Command.CancelMenuPanel", "Close active menu panel", &CmdOnPanel<&CMenuPanel2::Cancel>, {KEY_ESCAPE, 0},
       caeHeld},
      {"Command.ColapseMenuPanel", "Colapse menu panel", &CmdColapse, {KEY_LEFT, 0}, caeHeld},
  };
  for (const CCommandRow &cr : acr) {
    // The command is registered before its keys are bound, because the shortcuts refer to it by
    // name.
    CCommandHandler::RegisterCommand(pch, cr.cr_strCommand, cr.cr_strDescription, cr.cr_pf, nullptr);
    for (ULONG ulKey : cr.cr_aulKeys) {
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, cr.cr_strCommand, "", ulKey, cr.cr_cae, nullptr);
    }
  }
}
