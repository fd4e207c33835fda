#pragma once
// What the menu panel's units share among themselves, and with the toolbar whose items open menus, and nobody
// else uses: the open chain, the selection groups of the entries, and the panel behind an interface.

#include "core/base/Ident.h"
#include "core/resources/Handle.h"
#include "core/base/CodeGuard.h"
#include "gui/panels/MenuPanel.h"

inline constexpr const char *DESC_MENU = "Desc.MenuPanel";
inline constexpr const char *HANDLER_MENU = "CommandHandler.MenuPanel";

// "SelectionGroup.Default" (the highlighted entry) and "SelectionGroup.OpenedMenuItem" (the entry whose
// sub-menu is open).
const IDENT &mnuDefaultGroup();
const IDENT &mnuOpenedGroup();

// The open chain: its top menu and the three regulators that live exactly as long as it is recorded.
struct CMenuState {
  Handle<IMenuPanel> ms_hmpiTop;
  CMenuMouseRegulator *ms_pmmr = nullptr;
  CMenuKeyboardRegulator *ms_pmkr = nullptr;
  CMenuCommandRegulator *ms_pmcr = nullptr;
};
CMenuState &mnuState();

CMenuPanel2 *mnuPanelOf(IGuiObject *pgoi);
IMenuPanel *mnuInterfaceOf(CMenuPanel2 *pmp);
CMenuPanel2 *mnuTopPanel();
CMenuPanel2 *mnuSubMenuOf(CMenuPanel2 *pmp);
// Destroys a panel that is not on its way out already.
void mnuDestroyPanel(CMenuPanel2 *pmp);
// The panel a callback was registered with, null when its context is none.
CMenuPanel2 *mnuPanelOfContext(void *pContext);
void mnuDeselectEntry(CGuiNode *pgn, IDENT idGroup);
void mnuSelectEntryIn(CGuiNode *pgn, IDENT idGroup);
// Whether the entry is still there and has a selection augment.
BOOL mnuIsSelectable(const Handle<CGuiNode> &hgn);
// The sender of a selection message as a node; null for one that is none.
CGuiNode *mnuNodeOf(CGuiObject *pgo);
// The selection group that a selection message names in its first argument; empty without one.
IDENT mnuGroupArgument();

// The regulators of the open chain, put in when a chain opens and taken out when it ends.
void mnuInstallRegulators();
void mnuRemoveRegulators();

// The panel's listening to the sub-menu it opened.
void mnuSubscribeSubMenu(CMenuPanel2 *pmp, CMenuPanel2 *pmpSub);
void mnuUnsubscribeSubMenu(CMenuPanel2 *pmp, CMenuPanel2 *pmpSub);

// "CommandHandler.MenuPanel" with its commands and keys, when the registry lacks it.
void mnuCreateCommandHandler();

// The panel of an interface operation; a foreign interface is reported once per call site.
#define MP_RESOLVE(pmp, result)                                                                                \
  CMenuPanel2 *pmp = mnuPanelOf(this);                                                                         \
  if (pmp == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }
