// The regulators of an open menu chain: while menus are open, mouse input outside them only closes them,
// and keys and commands stay inside them (and the master when a menu lets input reach it).

#include "gui/panels/MenuPanel.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/augments/MasterAugment.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiDebugger.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuPanelInternal.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMenuMouseRegulator, CMouseRegulator, 1, MDO_CREATABLE)
  MD_MEMBER(mmr_bMBDReceived, "1").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuKeyboardRegulator, CKeyboardRegulator, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuCommandRegulator, CCommandRegulator, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The innermost open menu: the end of the sub-menu chain from the top menu.
CMenuPanel2 *InnermostPanel() {
  CMenuPanel2 *pmp = mnuTopPanel();
  for (INDEX i = 0; pmp != nullptr && i < 4096; i++) {
    CMenuPanel2 *pmpSub = mnuSubMenuOf(pmp);
    if (pmpSub == nullptr) return pmp;
    pmp = pmpSub;
  }
  return pmp;
}

BOOL IsButtonPress(MouseEventType met) {
  return met == MET_LMOUSE_DOWN || met == MET_LMOUSE_DOWN2X || met == MET_RMOUSE_DOWN || met == MET_RMOUSE_DOWN2X ||
         met == MET_MMOUSE_DOWN || met == MET_MMOUSE_DOWN2X;
}

// A node belongs to the open menus: the top menu, or what lies under its master when the top menu lets input
// reach the master, else what lies under the top menu (the sub-menus have their parent menu as master).
BOOL BelongsToMenus(CGuiNode *pgn) {
  CMenuPanel2 *pmpTop = mnuTopPanel();
  if (pmpTop == nullptr) return TRUE;
  if (pgn == nullptr) return FALSE;
  if (pgn == pmpTop) return TRUE;
  CGuiNode *pgnMaster = pmpTop->GetMaster();
  if (pgnMaster != nullptr && pmpTop->mp_bAllowMasterAccess) return guiIsNodeInHierarchy(pgn, pgnMaster, TRUE);
  return guiIsNodeInHierarchy(pgn, pmpTop, TRUE);
}

BOOL AllowsRouter(CCommandRouter *pcr) {
  if (pcr != nullptr && pcr == guiGetSuperCommandRouter()) return TRUE;
  // The developer commands work inside modal runs and menus while a developer has switched them in.
  if (pcr != nullptr && pcr == guiGetDebugCommandRouter()) return TRUE;
  CGuiNode *pgnOwner = pcr == nullptr ? nullptr : CCommandRouter::GetOwnerNode(pcr);
  if (pgnOwner == nullptr) return FALSE;
  CMenuPanel2 *pmpTop = mnuTopPanel();
  if (pmpTop == nullptr || pgnOwner == pmpTop) return TRUE;
  CGuiNode *pgnMaster = pmpTop->GetMaster();
  if (pgnMaster != nullptr && pmpTop->mp_bAllowMasterAccess) {
    return pgnOwner == pgnMaster || guiIsNodeInHierarchy(pgnOwner, pgnMaster, TRUE);
  }
  return BelongsToMenus(pgnOwner);
}

} // namespace

void mnuInstallRegulators() {
  CMenuState &ms = mnuState();
  ms.ms_pmmr = memNew<CMenuMouseRegulator>();
  ms.ms_pmkr = memNew<CMenuKeyboardRegulator>();
  ms.ms_pmcr = memNew<CMenuCommandRegulator>();
  IEventController::AddRegulator(guiGetMouseController(), ms.ms_pmmr, 100, FALSE);
  IEventController::AddRegulator(guiGetKeyboardController(), ms.ms_pmkr, 100, FALSE);
  IEventController::AddRegulator(guiGetCommandController(), ms.ms_pmcr, 100, FALSE);
}

void mnuRemoveRegulators() {
  CMenuState &ms = mnuState();
  if (ms.ms_pmmr != nullptr) IEventController::RemoveRegulator(guiGetMouseController(), ms.ms_pmmr);
  if (ms.ms_pmkr != nullptr) IEventController::RemoveRegulator(guiGetKeyboardController(), ms.ms_pmkr);
  if (ms.ms_pmcr != nullptr) IEventController::RemoveRegulator(guiGetCommandController(), ms.ms_pmcr);
  memDelete(ms.ms_pmmr);
  memDelete(ms.ms_pmkr);
  memDelete(ms.ms_pmcr);
  ms.ms_pmmr = nullptr;
  ms.ms_pmkr = nullptr;
  ms.ms_pmcr = nullptr;
}

// ---- Regulators ----

INDEX CMenuMouseRegulator::PreMouse(MouseEventType met) {
  if (IsButtonPress(met)) mmr_bMBDReceived = TRUE;
  return 0;
}

BOOL CMenuMouseRegulator::AllowsNode(CGuiNode *pgn, MouseEventType met) {
  // A press reaches whatever lies under the mouse; the post pass then decides whether the menus close.
  if (IsButtonPress(met)) return TRUE;
  return BelongsToMenus(pgn);
}

INDEX CMenuMouseRegulator::PostMouse(MouseEventType met) {
  if (!IsButtonPress(met) || !mmr_bMBDReceived) return 0;
  mmr_bMBDReceived = FALSE;
  CStaticStackArray<CGuiNode *> apgn;
  guiGetNodesUnderPoint(apgn, guiGetMousePosition());
  for (INDEX i = 0; i < apgn.Count(); i++) {
    if (guiGetMenuPanel(apgn[i]) != nullptr) return 0;
  }
  // This regulator goes with the top menu: nothing of it is touched from here on.
  CMenuPanel2 *pmpInner = InnermostPanel();
  if (pmpInner != nullptr) guiSendMessage(pmpInner, IDENT("Message.ColapseMenuHierarchy"));
  mnuDestroyPanel(mnuTopPanel());
  return 0;
}

BOOL CMenuKeyboardRegulator::AllowsNode(CGuiNode *pgn) {
  CMenuPanel2 *pmpTop = mnuTopPanel();
  if (pmpTop == nullptr || pgn == pmpTop) return TRUE;
  return BelongsToMenus(pgn);
}

BOOL CMenuCommandRegulator::AllowsCommands(CCommandRouter *pcr) { return AllowsRouter(pcr); }
BOOL CMenuCommandRegulator::AllowsKeys(CCommandRouter *pcr) { return AllowsRouter(pcr); }
