#include "gui/panels/MenuPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/MasterAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/GuiDebugger.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IMenuPanel, IBasePanel, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuPanel2, CPanel, 1, MDO_CREATABLE)
  MD_MEMBER(mp_bAllowMasterAccess, "1").Type("BOOL")
  MD_MEMBER(mp_hmpiSubMenu, "2")
  MD_MEMBER(mp_hgnSelected, "3")
  MD_MEMBER(mp_hgnOpened, "4")
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuMouseRegulator, CMouseRegulator, 1, MDO_CREATABLE)
  MD_MEMBER(mmr_bMBDReceived, "1").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuKeyboardRegulator, CKeyboardRegulator, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuCommandRegulator, CCommandRegulator, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const DESC_MENU = "Desc.MenuPanel";
const char *const HANDLER_MENU = "CommandHandler.MenuPanel";

const IDENT &DefaultGroup() {
  static const IDENT s_id("SelectionGroup.Default");
  return s_id;
}
const IDENT &OpenedGroup() {
  static const IDENT s_id("SelectionGroup.OpenedMenuItem");
  return s_id;
}

// The open chain: its top menu and the three regulators that live exactly as long as it is recorded.
struct CMenuState {
  Handle<IMenuPanel> ms_hmpiTop;
  CMenuMouseRegulator *ms_pmmr = nullptr;
  CMenuKeyboardRegulator *ms_pmkr = nullptr;
  CMenuCommandRegulator *ms_pmcr = nullptr;
};
CMenuState &State() {
  static CMenuState s_ms;
  return s_ms;
}

CMenuPanel2 *PanelOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CMenuPanel2::mdGetStaticType()) ? static_cast<CMenuPanel2 *>(pgo) : nullptr;
}

IMenuPanel *InterfaceOf(CMenuPanel2 *pmp) {
  return pmp == nullptr ? nullptr : static_cast<IMenuPanel *>(CGuiObject::GetInterface(pmp));
}

CMenuPanel2 *TopPanel() { return PanelOf(State().ms_hmpiTop.Get()); }

CMenuPanel2 *SubMenuOf(CMenuPanel2 *pmp) { return pmp == nullptr ? nullptr : PanelOf(pmp->mp_hmpiSubMenu.Get()); }

// The innermost open menu: the end of the sub-menu chain from the top menu.
CMenuPanel2 *InnermostPanel() {
  CMenuPanel2 *pmp = TopPanel();
  for (INDEX i = 0; pmp != nullptr && i < 4096; i++) {
    CMenuPanel2 *pmpSub = SubMenuOf(pmp);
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
  CMenuPanel2 *pmpTop = TopPanel();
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
  CMenuPanel2 *pmpTop = TopPanel();
  if (pmpTop == nullptr || pgnOwner == pmpTop) return TRUE;
  CGuiNode *pgnMaster = pmpTop->GetMaster();
  if (pgnMaster != nullptr && pmpTop->mp_bAllowMasterAccess) {
    return pgnOwner == pgnMaster || guiIsNodeInHierarchy(pgnOwner, pgnMaster, TRUE);
  }
  return BelongsToMenus(pgnOwner);
}

void InstallRegulators() {
  CMenuState &ms = State();
  ms.ms_pmmr = memNew<CMenuMouseRegulator>();
  ms.ms_pmkr = memNew<CMenuKeyboardRegulator>();
  ms.ms_pmcr = memNew<CMenuCommandRegulator>();
  IEventController::AddRegulator(guiGetMouseController(), ms.ms_pmmr, 100, FALSE);
  IEventController::AddRegulator(guiGetKeyboardController(), ms.ms_pmkr, 100, FALSE);
  IEventController::AddRegulator(guiGetCommandController(), ms.ms_pmcr, 100, FALSE);
}

void RemoveRegulators() {
  CMenuState &ms = State();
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

void DestroyPanel(CMenuPanel2 *pmp) {
  if (pmp != nullptr && !CGuiObject::IsTerminating(pmp)) guiDestroyNode(pmp);
}

// ---- Messages of the entries and of the sub-menu ----

CMenuPanel2 *PanelOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CMenuPanel2::mdGetStaticType()) ? static_cast<CMenuPanel2 *>(pgo) : nullptr;
}

CGuiNode *NodeOf(CGuiObject *pgo) {
  return guiIsOfClass(pgo, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgo) : nullptr;
}

IDENT GroupArgument() {
  const CString strGroup = guiGetCmdArgString(0);
  if (!guiCmdArgsOK()) return IDENT();
  return strGroup.Length() == 0 ? IDENT() : IDENT(strGroup.ConstData());
}

void DeselectEntry(CGuiNode *pgn, IDENT idGroup) {
  ISelectionAugment *pisa = guiFindSelectionAugment(pgn);
  if (pisa != nullptr && ISelectionAugment::IsSelectedIn(pisa, idGroup)) ISelectionAugment::Deselect(pisa, idGroup);
}

void SelectEntryIn(CGuiNode *pgn, IDENT idGroup) {
  ISelectionAugment *pisa = guiFindSelectionAugment(pgn);
  if (pisa != nullptr && !ISelectionAugment::IsSelectedIn(pisa, idGroup)) ISelectionAugment::Select(pisa, idGroup);
}

INDEX OnEntrySelected(void *pContext, CGuiObject *pgoSender) {
  CMenuPanel2 *pmp = PanelOfContext(pContext);
  CGuiNode *pgnEntry = NodeOf(pgoSender);
  const IDENT idGroup = GroupArgument();
  if (pmp == nullptr || pgnEntry == nullptr || idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const Handle<CGuiNode> hgnEntry(pgnEntry);
  if (SubMenuOf(pmp) != nullptr && pmp->mp_hgnOpened.Get() != nullptr && pmp->mp_hgnOpened.Get() != pgnEntry) {
    pmp->CloseSubMenu(TRUE);
  }
  pgnEntry = hgnEntry.Get();
  if (pgnEntry == nullptr) return 1;
  if (idGroup == DefaultGroup()) {
    CGuiNode *pgnOld = pmp->mp_hgnSelected.Get();
    if (pgnOld != nullptr && pgnOld != pgnEntry) DeselectEntry(pgnOld, DefaultGroup());
    pmp->mp_hgnSelected = hgnEntry.Get();
  } else if (idGroup == OpenedGroup()) {
    if (pmp->mp_hgnOpened.Get() != nullptr) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    pmp->mp_hgnOpened = pgnEntry;
  }
  return 1;
}

INDEX OnEntryDeselected(void *pContext, CGuiObject *pgoSender) {
  CMenuPanel2 *pmp = PanelOfContext(pContext);
  CGuiNode *pgnEntry = NodeOf(pgoSender);
  const IDENT idGroup = GroupArgument();
  if (pmp == nullptr || pgnEntry == nullptr || idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  Handle<CGuiNode> *phgn = idGroup == DefaultGroup() ? &pmp->mp_hgnSelected
                           : idGroup == OpenedGroup() ? &pmp->mp_hgnOpened
                                                      : nullptr;
  if (phgn == nullptr) return 1;
  if (phgn->Get() != pgnEntry) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  *phgn = nullptr;
  return 1;
}

INDEX OnEntryGoalAchieved(void *pContext, CGuiObject *) {
  CMenuPanel2 *pmp = PanelOfContext(pContext);
  if (pmp == nullptr) return 0;
  pmp->GoalAchieved();
  return 1;
}

INDEX OnEntrySpawnSubMenu(void *pContext, CGuiObject *pgoSender) {
  CMenuPanel2 *pmp = PanelOfContext(pContext);
  CGuiNode *pgnEntry = NodeOf(pgoSender);
  if (pmp == nullptr || pgnEntry == nullptr || guiGetCmdArgCount() < 4) {
    guiCmdArgsOK();
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const CMetaPointer mpFiller = guiGetCmdArgMetaPointer(0);
  const CMetaPointer mpBox = guiGetCmdArgMetaPointer(1);
  const INDEX iDirection = guiGetCmdArgINDEX(2);
  const INDEX iSelectFirst = guiGetCmdArgINDEX(3);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Only a filler counts as a filler; anything else opens an unfilled menu.
  CMenuFiller *pmf = nullptr;
  if (mpFiller.IsValid() && mdtIsDerivedFrom(mpFiller.mp_pdtDataType, CMenuFiller::mdGetStaticType())) {
    pmf = static_cast<CMenuFiller *>(mpFiller.mp_pObject);
  }
  const CMetaPointer mpBoxType("Box2l", nullptr);
  if (!mpBox.IsValid() || mpBox.mp_pdtDataType != mpBoxType.mp_pdtDataType || iDirection < GNS_LEFT ||
      iDirection > GNS_BOTTOM) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (pmp->mp_hgnOpened.Get() == pgnEntry) return 1;
  const Box2l boxAnchor = *static_cast<const Box2l *>(mpBox.mp_pObject);
  const Handle<CGuiNode> hgnEntry(pgnEntry);
  if (SubMenuOf(pmp) != nullptr) pmp->CloseSubMenu(TRUE);
  if (hgnEntry.Get() != nullptr) SelectEntryIn(hgnEntry.Get(), OpenedGroup());
  pmp->SelectEntry(nullptr);
  pmp->OpenSubMenu(pmf, boxAnchor, GNodeSide(iDirection), iSelectFirst != 0);
  return 1;
}

// The sub-menu ended without being closed by its parent (destroyed from outside): as when the parent closes
// it, the parent forgets it and the entry that opened it (highlighted again), so that this entry or another
// can open one again.
INDEX OnSubMenuTerminate(void *pContext, CGuiObject *) {
  CMenuPanel2 *pmp = PanelOfContext(pContext);
  if (pmp == nullptr) return 1;
  pmp->mp_hmpiSubMenu = nullptr;
  CGuiNode *pgnOpened = pmp->mp_hgnOpened.Get();
  if (pgnOpened != nullptr && !CGuiObject::IsTerminating(pmp) && !CGuiObject::IsTerminating(pgnOpened)) {
    if (pmp->mp_hgnSelected.Get() != pgnOpened) pmp->SelectEntry(pgnOpened);
    DeselectEntry(pgnOpened, OpenedGroup());
  }
  pmp->mp_hgnOpened = nullptr;
  return 1;
}

INDEX OnSubMenuCloseRequest(void *pContext, CGuiObject *pgoSender) {
  CMenuPanel2 *pmp = PanelOfContext(pContext);
  if (pmp == nullptr || pgoSender == nullptr || SubMenuOf(pmp) != pgoSender) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  pmp->CloseSubMenu(TRUE);
  return 1;
}

INDEX OnSubMenuColapseHierarchy(void *pContext, CGuiObject *) {
  CMenuPanel2 *pmp = PanelOfContext(pContext);
  if (pmp == nullptr) return 0;
  pmp->ColapseHierarchyFromSubMenu();
  return 1;
}

struct CSubMenuEvent {
  const char *sme_strEvent;
  FSimpleICE sme_pf;
};
const CSubMenuEvent SUBMENU_EVENTS[] = {
    {"Event.Terminate", &OnSubMenuTerminate},
    {"Message.DestroyMenuRequest", &OnSubMenuCloseRequest},
    {"Message.ColapseMenuRequest", &OnSubMenuCloseRequest},
    {"Message.ColapseMenuHierarchy", &OnSubMenuColapseHierarchy},
};

// ---- Commands ----

CMenuPanel2 *CommandPanel(void *pContext) {
  CMenuPanel2 *pmp = PanelOfContext(pContext);
  if (pmp == nullptr) DBG_CODEGUARD_ONCE();
  return pmp;
}

template <void (CMenuPanel2::*pfOperation)()> INDEX CmdOnPanel(void *pContext) {
  if (CMenuPanel2 *pmp = CommandPanel(pContext)) (pmp->*pfOperation)();
  return 1;
}
INDEX CmdExecute(void *pContext) {
  CMenuPanel2 *pmp = CommandPanel(pContext);
  CGuiNode *pgnSelected = pmp == nullptr ? nullptr : pmp->mp_hgnSelected.Get();
  if (pgnSelected != nullptr) guiSendMessage(pgnSelected, IDENT("Message.Execute"));
  return 1;
}
INDEX CmdColapse(void *pContext) {
  CMenuPanel2 *pmp = CommandPanel(pContext);
  return pmp == nullptr ? 0 : INDEX(pmp->Colapse());
}

constexpr ULONG KEY_ESCAPE = 96, KEY_ENTER = 101, KEY_UP = 128, KEY_DOWN = 129, KEY_LEFT = 130, KEY_HOME = 134,
                KEY_END = 135, KEY_NUMENTER = 165;

void CreateMenuCommandHandler() {
  if (guiFindCommandHandler(IDENT(HANDLER_MENU)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_MENU));
  struct CCommandRow {
    const char *cr_strCommand, *cr_strDescription;
    FCommandFunction cr_pf;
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
    CCommandHandler::RegisterCommand(pch, cr.cr_strCommand, cr.cr_strDescription, cr.cr_pf, nullptr);
    for (ULONG ulKey : cr.cr_aulKeys) {
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, cr.cr_strCommand, "", ulKey, cr.cr_cae, nullptr);
    }
  }
}

void RegisterMenuBorder() {
  if (guiGetBorder(IDENT("Border.MenuPanel")) != nullptr) return;
  CGuiBorder *pgb = guiRegisterBorder(IDENT("Border.MenuPanel"));
  if (pgb == nullptr) return;
  CGuiBorder::AddLines(pgb, 0xFFD4D0C8, 0xFFD4D0C8, 0xFF404040, 0xFF404040);
  CGuiBorder::AddLines(pgb, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080, 0xFF808080);
}

void ClassInitMenuPanel() {
  CreateMenuCommandHandler();
  RegisterMenuBorder();
}

CGuiObject *CreateMenuPanel() { return memNew<CMenuPanel2>(); }
IGuiObject *CreateMenuPanelInterface() { return memNew<IMenuPanel>(); }

void DecorateMenuPanel(IDENT, IGuiObject *pgoi) {
  CMenuPanel2 *pmp = PanelOf(pgoi);
  if (pmp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IWindowAugment *piwa = IWindowAugment::Attach(pmp);
  if (piwa != nullptr) {
    piwa->OpenWindow(SWF_SHOW | SWF_NOCAPTION, "Menu", TRUE);
    if (piwa->GetWindow() != nullptr) piwa->CreateCanvas();
  }
  IActivationAugment *piaa = IActivationAugment::Attach(pmp);
  if (piaa != nullptr) {
    const IDENT idGroup("ActivationGroup.ActiveMenu");
    piaa->JoinGroup(idGroup, TRUE);
    piaa->SetAutoActivate(idGroup, TRUE);
  }
  ICommandRouterAugment *picra = guiGetCommandRouterAugment(pmp);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 3000, FALSE, IDENT(HANDLER_MENU), TRUE);
  IHoverAugment::Attach(pmp);
  IGuiNode *pin = guiGetNodeInterface(pmp);
  IBorderDecorator::Attach(pin, IDENT("Border.MenuPanel"), FALSE, IDENT());
  IScrollDecorator::Attach(pin, SB_ONDEMAND, SB_ONDEMAND, IDENT());
  IAcceleratorAugment::Attach(pmp);
  guiAttachMasterAugment(pmp);
  guiGetCursorAugment(pmp, IDENT("Cursor.Arrow"));
}

// A kind registered in an earlier run of the GUI does not run its class init again, while the GUI's stop
// dropped the command handlers: the start makes what is missing itself.
void StartMenuPanel() {
  guiRegisterMenuPanelKind();
  ClassInitMenuPanel();
}

// A box of the size at the corner, shifted into the bounds by its overflow along one axis or both, then cut
// by them.
Box2l FitBox(Vector2l vCorner, SLONG slW, SLONG slH, const Box2l &boxBounds, BOOL bShiftX, BOOL bShiftY) {
  Box2l box{vCorner.x, vCorner.y, vCorner.x + slW, vCorner.y + slH};
  const SLONG slOverLeft = std::max<SLONG>(0, boxBounds.x0 - box.x0);
  const SLONG slOverRight = std::max<SLONG>(0, box.x1 - boxBounds.x1);
  const SLONG slOverTop = std::max<SLONG>(0, boxBounds.y0 - box.y0);
  const SLONG slOverBottom = std::max<SLONG>(0, box.y1 - boxBounds.y1);
  if (bShiftX) {
    box.x0 += slOverLeft - slOverRight;
    box.x1 += slOverLeft - slOverRight;
  }
  if (bShiftY) {
    box.y0 += slOverTop - slOverBottom;
    box.y1 += slOverTop - slOverBottom;
  }
  box.x0 = std::clamp(box.x0, boxBounds.x0, boxBounds.x1);
  box.x1 = std::clamp(box.x1, boxBounds.x0, boxBounds.x1);
  box.y0 = std::clamp(box.y0, boxBounds.y0, boxBounds.y1);
  box.y1 = std::clamp(box.y1, boxBounds.y0, boxBounds.y1);
  return box;
}

} // namespace

SVC_DECLARE_SERVICE(MenuPanel, EngineGUI, 1, 100, SST_AUTOMATIC, StartMenuPanel, nullptr);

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
  DestroyPanel(TopPanel());
  return 0;
}

BOOL CMenuKeyboardRegulator::AllowsNode(CGuiNode *pgn) {
  CMenuPanel2 *pmpTop = TopPanel();
  if (pmpTop == nullptr || pgn == pmpTop) return TRUE;
  return BelongsToMenus(pgn);
}

BOOL CMenuCommandRegulator::AllowsCommands(CCommandRouter *pcr) { return AllowsRouter(pcr); }
BOOL CMenuCommandRegulator::AllowsKeys(CCommandRouter *pcr) { return AllowsRouter(pcr); }

// ---- The panel ----

CMenuPanel2::CMenuPanel2() { mp_ahgnEntries.ssa_ctGrowStep = 16; }

CGuiNode *CMenuPanel2::GetMaster() { return guiGetNodeMaster(this); }

void CMenuPanel2::OnPreTerminate() {
  if (SubMenuOf(this) != nullptr) CloseSubMenu(FALSE);
  if (TopPanel() == this) {
    State().ms_hmpiTop = nullptr;
    RemoveRegulators();
  }
  CPanel::OnPreTerminate();
}

Vector2l CMenuPanel2::CalculateLogicalSize(const Box2l &boxClient) {
  return guiCalculateLogicalSizeFromChildren(this, boxClient);
}

INDEX CMenuPanel2::GetPriority() {
  const INDEX iOwn = 100000 + 50000;
  CGuiNode *pgnMaster = GetMaster();
  if (pgnMaster == nullptr) return iOwn;
  return std::max(iOwn, guiBoostNodePriority(pgnMaster) + 10);
}

BOOL CMenuPanel2::OnActivate() {
  if (SubMenuOf(this) != nullptr) CloseSubMenu(FALSE);
  return CPanel::OnActivate();
}

void CMenuPanel2::RegisterEntry(CGuiNode *pgnEntry) {
  if (pgnEntry == nullptr || guiGetParent(pgnEntry) != this) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (INDEX i = 0; i < mp_ahgnEntries.Count(); i++) {
    if (mp_ahgnEntries[i].Get() == pgnEntry) {
      DBG_CODEGUARD_ONCE();
      return;
    }
  }
  mp_ahgnEntries.Push(Handle<CGuiNode>(pgnEntry));
  guiSubscribeEvent(pgnEntry, IDENT("Message.NodeSelected"), this, &OnEntrySelected, DESC_MENU);
  guiSubscribeEvent(pgnEntry, IDENT("Message.NodeDeselected"), this, &OnEntryDeselected, DESC_MENU);
  guiSubscribeEvent(pgnEntry, IDENT("Message.GoalAchieved"), this, &OnEntryGoalAchieved, DESC_MENU);
  guiSubscribeEvent(pgnEntry, IDENT("Message.SpawnSubMenu"), this, &OnEntrySpawnSubMenu, DESC_MENU);
}

void CMenuPanel2::SelectEntry(CGuiNode *pgnEntry) {
  CGuiNode *pgnOld = mp_hgnSelected.Get();
  if (pgnOld == pgnEntry) return;
  if (pgnOld != nullptr) DeselectEntry(pgnOld, DefaultGroup());
  if (pgnEntry != nullptr) SelectEntryIn(pgnEntry, DefaultGroup());
}

void CMenuPanel2::Spawn(const Box2l &boxAnchorIn, GNodeSide gnsDirection) {
  // Hierarchy: a panel of the open chain keeps it; anything else replaces it.
  CMenuState &ms = State();
  CMenuPanel2 *pmpTop = TopPanel();
  if (pmpTop != nullptr) {
    BOOL bInChain = FALSE;
    for (CMenuPanel2 *pmp = pmpTop; pmp != nullptr && !bInChain; pmp = SubMenuOf(pmp)) bInChain = pmp == this;
    if (!bInChain) DestroyPanel(pmpTop);
  }
  if (TopPanel() == nullptr) {
    ms.ms_hmpiTop = InterfaceOf(this);
    InstallRegulators();
  }
  if (gnsDirection < GNS_LEFT || gnsDirection > GNS_BOTTOM) {
    // An unknown side would leave the menu a degenerate box: it opens below instead.
    DBG_CODEGUARD_ONCE();
    gnsDirection = GNS_BOTTOM;
  }

  // Anchor, in the parent's client coordinates.
  Box2l boxAnchor = boxAnchorIn;
  CGuiNode *pgnParent = guiGetParent(this);
  if (pgnParent != nullptr) {
    const Vector2l vCorner = guiRootToClient(pgnParent, Vector2l{boxAnchor.x0, boxAnchor.y0});
    boxAnchor = Box2l{vCorner.x, vCorner.y, vCorner.x + boxAnchorIn.GetWidth(), vCorner.y + boxAnchorIn.GetHeight()};
  }

  // Entries in a column, as wide as the widest (at least the anchor).
  IMenuPanel *pimp = InterfaceOf(this);
  if (mp_ahgnEntries.Count() == 0 && pimp != nullptr) pimp->AddItem("(empty)", IDENT(), nullptr, IDENT());
  SLONG slWidth = boxAnchor.GetWidth(), slY = 0;
  for (INDEX i = 0; i < mp_ahgnEntries.Count(); i++) {
    CGuiNode *pgnEntry = mp_ahgnEntries[i].Get();
    if (pgnEntry == nullptr) continue;
    Vector2l vSize = pgnEntry->GetPreferredSize();
    if (vSize.x == -1) vSize.x = 120;
    if (vSize.y == -1) vSize.y = 17;
    guiSetRelativeRect(pgnEntry, CGNodeRect(CGNCFixed(0), CGNCFixed(slY), CGNCGlued(0), CGNCFixed(slY + vSize.y)));
    slY += vSize.y;
    slWidth = std::max(slWidth, vSize.x);
  }
  // The size of the frame around the client area is measured from the provisional box, where the entries
  // overflowed and the scroll bars were on: a second pass measures it with the entries fitting.
  for (INDEX iPass = 0; iPass < 2; iPass++) {
    guiSetNodeClientSize(this, Vector2l{slWidth, slY});
    guiRecalculateNode(this);
  }

  // Beside the anchor on the side asked for, else on the other side.
  const Box2l boxOuter = guiGetAbsoluteBox(this);
  const SLONG W = boxOuter.GetWidth(), H = boxOuter.GetHeight();
  const Box2l boxBounds = pgnParent != nullptr ? guiGetAbsoluteBox(pgnParent) : Box2l{0, 0, W, H};
  const BOOL bHorizontal = gnsDirection == GNS_LEFT || gnsDirection == GNS_RIGHT;
  const Vector2l vLeft{boxAnchor.x0 - W, boxAnchor.y0}, vRight{boxAnchor.x1, boxAnchor.y0};
  const Vector2l vAbove{boxAnchor.x0, boxAnchor.y0 - H}, vBelow{boxAnchor.x0, boxAnchor.y1};
  Vector2l vPrimary, vAlternative;
  switch (gnsDirection) {
  case GNS_LEFT: vPrimary = vLeft, vAlternative = vRight; break;
  case GNS_TOP: vPrimary = vAbove, vAlternative = vBelow; break;
  case GNS_RIGHT: vPrimary = vRight, vAlternative = vLeft; break;
  default: vPrimary = vBelow, vAlternative = vAbove; break;
  }
  // The primary box moves only across its opening direction; the alternative on both axes.
  const Box2l boxPrimary = FitBox(vPrimary, W, H, boxBounds, !bHorizontal, bHorizontal);
  const Box2l boxAlternative = FitBox(vAlternative, W, H, boxBounds, TRUE, TRUE);
  const BOOL bFits = bHorizontal ? boxPrimary.GetWidth() == W : boxPrimary.GetHeight() == H;
  guiSetRelativeBox(this, bFits ? boxPrimary : boxAlternative);
  if (pimp != nullptr) pimp->Activate();
}

void CMenuPanel2::OpenSubMenu(CMenuFiller *pmf, const Box2l &boxAnchor, GNodeSide gnsDirection, BOOL bSelectFirst) {
  if (SubMenuOf(this) != nullptr) CloseSubMenu(FALSE);
  const Box2l boxOwn = guiGetAbsoluteBox(this);
  CGuiNode *pgnParent = guiGetParent(this);
  IMenuPanel *pimpSub =
      guiCreateMenuPanel(guiGetNodeInterface(pgnParent),
                         CGNodeRect(boxOwn.x1, boxOwn.y0, boxOwn.x1 + 100, boxOwn.y1), this, IDENT());
  CMenuPanel2 *pmpSub = PanelOf(pimpSub);
  if (pmpSub == nullptr) return;
  mp_hmpiSubMenu = pimpSub;
  for (const CSubMenuEvent &sme : SUBMENU_EVENTS) {
    guiSubscribeEvent(pmpSub, IDENT(sme.sme_strEvent), this, sme.sme_pf, DESC_MENU);
  }
  if (pmf != nullptr) pmf->Fill(pimpSub);
  pmpSub->Spawn(boxAnchor, gnsDirection);
  if (bSelectFirst && SubMenuOf(this) == pmpSub) pmpSub->GotoFirst();
}

void CMenuPanel2::CloseSubMenu(BOOL bReactivate) {
  CMenuPanel2 *pmpSub = SubMenuOf(this);
  if (pmpSub == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (const CSubMenuEvent &sme : SUBMENU_EVENTS) {
    guiUnsubscribeEvent(pmpSub, IDENT(sme.sme_strEvent), this, sme.sme_pf);
  }
  mp_hmpiSubMenu = nullptr;
  DestroyPanel(pmpSub);
  CGuiNode *pgnOpened = mp_hgnOpened.Get();
  if (pgnOpened != nullptr) {
    if (mp_hgnSelected.Get() != pgnOpened) SelectEntry(pgnOpened);
    DeselectEntry(pgnOpened, OpenedGroup());
    mp_hgnOpened = nullptr;
  }
  if (bReactivate) {
    if (IMenuPanel *pimp = InterfaceOf(this)) pimp->Activate();
  }
}

namespace {

BOOL IsSelectable(const Handle<CGuiNode> &hgn) {
  CGuiNode *pgn = hgn.Get();
  return pgn != nullptr && guiFindSelectionAugment(pgn) != nullptr;
}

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
    if (IsSelectable(mp_ahgnEntries[i])) return SelectEntry(mp_ahgnEntries[i].Get());
  }
}

void CMenuPanel2::GotoLast() {
  for (INDEX i = mp_ahgnEntries.Count() - 1; i >= 0; i--) {
    if (IsSelectable(mp_ahgnEntries[i])) return SelectEntry(mp_ahgnEntries[i].Get());
  }
}

void CMenuPanel2::GotoNext() {
  const INDEX ct = mp_ahgnEntries.Count();
  if (ct == 0) return;
  const INDEX iSelected = IndexOfEntry(this, mp_hgnSelected.Get());
  // Every entry is passed at most once: the walk stops on coming back to the highlighted one.
  INDEX i = iSelected < 0 || iSelected == ct - 1 ? 0 : iSelected + 1;
  for (INDEX iStep = 0; iStep < ct; iStep++, i = (i + 1) % ct) {
    if (i == iSelected) return;
    if (IsSelectable(mp_ahgnEntries[i])) return SelectEntry(mp_ahgnEntries[i].Get());
  }
}

void CMenuPanel2::GotoPrev() {
  const INDEX ct = mp_ahgnEntries.Count();
  if (ct == 0) return;
  const INDEX iSelected = IndexOfEntry(this, mp_hgnSelected.Get());
  INDEX i = iSelected <= 0 ? ct - 1 : iSelected - 1;
  for (INDEX iStep = 0; iStep < ct; iStep++, i = (i + ct - 1) % ct) {
    if (i == iSelected) return;
    if (IsSelectable(mp_ahgnEntries[i])) return SelectEntry(mp_ahgnEntries[i].Get());
  }
}

void CMenuPanel2::Cancel() {
  const Handle<CGuiNode> hgnSelf(this);
  if (guiSendMessage(this, IDENT("Message.DestroyMenuRequest")) != 0) return;
  CGuiNode *pgnSelf = hgnSelf.Get();
  if (pgnSelf == nullptr || CGuiObject::IsTerminating(pgnSelf)) return;
  guiDestroyNode(pgnSelf);
  guiRestoreActivation(TRUE);
}

BOOL CMenuPanel2::Colapse() { return guiSendMessage(this, IDENT("Message.ColapseMenuRequest")) != 0; }

void CMenuPanel2::GoalAchieved() {
  const Handle<CGuiNode> hgnSelf(this);
  guiSendMessage(this, IDENT("Message.ColapseMenuHierarchy"));
  CGuiNode *pgnSelf = hgnSelf.Get();
  if (pgnSelf != nullptr && !CGuiObject::IsTerminating(pgnSelf)) guiDestroyNode(pgnSelf);
  guiRestoreActivation(TRUE);
}

void CMenuPanel2::ColapseHierarchyFromSubMenu() {
  const Handle<CGuiNode> hgnSelf(this);
  guiSendMessage(this, IDENT("Message.ColapseMenuHierarchy"));
  CGuiNode *pgnSelf = hgnSelf.Get();
  if (pgnSelf == nullptr || CGuiObject::IsTerminating(pgnSelf)) return;
  if (SubMenuOf(this) != nullptr) CloseSubMenu(FALSE);
  guiDestroyNode(this);
}

// ---- The interface ----

#define MP_RESOLVE(pmp, result)                                                                                \
  CMenuPanel2 *pmp = PanelOf(this);                                                                            \
  if (pmp == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void IMenuPanel::Spawn(const Box2l &boxAnchor, GNodeSide gnsDirection) {
  MP_RESOLVE(pmp, );
  pmp->Spawn(boxAnchor, gnsDirection);
}

void IMenuPanel::Popup(const Box2l &boxAnchor, INDEX iPlacement) {
  Spawn(boxAnchor, iPlacement == GNS_BOTTOM ? GNS_BOTTOM : GNS_TOP);
}

namespace {

// The whole parent: the layout of the spawn replaces it.
CGNodeRect EntryRect() { return CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)); }

template <class I> I *Registered(CMenuPanel2 *pmp, I *pi) {
  if (pi != nullptr) pmp->RegisterEntry(pi->GetNode());
  return pi;
}

} // namespace

IMenuItem *IMenuPanel::AddItem(const CString &strCaption, IDENT idCommand, const CCmdArgList *pcalArgs,
                               IDENT idIcon) {
  MP_RESOLVE(pmp, nullptr);
  IMenuItem *pimi = guiCreateMenuItem(pmp, EntryRect(), IDENT());
  if (pimi == nullptr) return nullptr;
  pimi->SetIcon(idIcon);
  pimi->SetCaption(strCaption);
  pimi->SetCommand(idCommand, pcalArgs);
  pimi->UseLongShortcuts(TRUE);
  return Registered(pmp, pimi);
}

IMenuItem *IMenuPanel::AddMessageItem(const CString &strCaption, CGuiObject *pgoTarget, IDENT idMessage,
                                      const CCmdArgList *pcalArgs, IDENT idIcon) {
  MP_RESOLVE(pmp, nullptr);
  IMenuItem *pimi = guiCreateMenuItem(pmp, EntryRect(), IDENT());
  if (pimi == nullptr) return nullptr;
  pimi->SetIcon(idIcon);
  pimi->SetCaption(strCaption);
  pimi->SetMessage(pgoTarget, idMessage, pcalArgs);
  pimi->UseLongShortcuts(TRUE);
  return Registered(pmp, pimi);
}

IMenuCheck *IMenuPanel::AddCheck(const CString &strCaption) {
  MP_RESOLVE(pmp, nullptr);
  IMenuCheck *pimc = guiCreateMenuCheck(pmp, EntryRect(), IDENT());
  if (pimc == nullptr) return nullptr;
  pimc->SetCaption(strCaption);
  pimc->UseLongShortcuts(TRUE);
  return Registered(pmp, pimc);
}

IMenuSpawner *IMenuPanel::AddSubMenu(const CString &strCaption, const CMenuFiller *pmf) {
  MP_RESOLVE(pmp, nullptr);
  IMenuSpawner *pims = guiCreateMenuSpawner(pmp, EntryRect(), pmf, IDENT());
  if (pims == nullptr) return nullptr;
  pims->SetCaption(strCaption);
  pims->EnableAutoSpawn(TRUE);
  return Registered(pmp, pims);
}

IMenuSection *IMenuPanel::AddSection(const CString &strCaption) {
  MP_RESOLVE(pmp, nullptr);
  IMenuSection *pims = guiCreateMenuSection(pmp, EntryRect(), IDENT());
  if (pims == nullptr) return nullptr;
  pims->SetCaption(strCaption);
  return Registered(pmp, pims);
}

IMenuSeparator *IMenuPanel::AddSeparator() {
  MP_RESOLVE(pmp, nullptr);
  return Registered(pmp, guiCreateMenuSeparator(pmp, EntryRect(), IDENT()));
}

void IMenuPanel::SelectItem(CGuiNode *pgnEntry) {
  MP_RESOLVE(pmp, );
  pmp->SelectEntry(pgnEntry);
}

void IMenuPanel::GotoNextItem() {
  MP_RESOLVE(pmp, );
  pmp->GotoNext();
}

void IMenuPanel::AllowMasterAccess(BOOL bAllow) {
  MP_RESOLVE(pmp, );
  pmp->mp_bAllowMasterAccess = bAllow;
}

void IMenuPanel::GetEntries(CStaticStackArray<CGuiNode *> &apgn) {
  MP_RESOLVE(pmp, );
  for (INDEX i = 0; i < pmp->mp_ahgnEntries.Count(); i++) {
    if (CGuiNode *pgn = pmp->mp_ahgnEntries[i].Get()) apgn.Push(pgn);
  }
}

CGuiNode *IMenuPanel::GetSelectedEntry() {
  MP_RESOLVE(pmp, nullptr);
  return pmp->mp_hgnSelected.Get();
}

IMenuPanel *IMenuPanel::GetSubMenu() {
  MP_RESOLVE(pmp, nullptr);
  return InterfaceOf(SubMenuOf(pmp));
}

IMenuPanel *guiCreateMenuPanel(IGuiNode *pinParent, const CGNodeRect &rc, CGuiNode *pgnMaster, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Panel.Menu"));
  CMenuPanel2 *pmp = PanelOf(pgoi);
  if (pmp == nullptr || !guiIsOfClass(pgoi, IMenuPanel::mdGetStaticType())) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IMenuPanel *pimp = static_cast<IMenuPanel *>(pgoi);
  guiInitializeObject(pimp);
  guiPreInitializeNode(pmp);
  guiSetParent(pmp, pinParent == nullptr ? nullptr : pinParent->GetNode());
  guiSetNodeIdent(pmp, idIdentifier);
  guiSetRelativeRect(pmp, rc);
  IMasterAugment::SetMaster(guiFindMasterAugment(pmp), pgnMaster);
  guiInitializeNode(pmp);
  guiCompleteObject(pimp);
  return pimp;
}

IMenuPanel *guiSpawnMenu(IGuiNode *pinParent, CMenuFiller *pmf, CGuiNode *pgnMaster, const Box2l &boxAnchor,
                         GNodeSide gnsDirection, BOOL bSelectFirst) {
  IMenuPanel *pimp = guiCreateMenuPanel(pinParent, CGNodeRect(0, 0, 10, 10), pgnMaster, IDENT());
  if (pimp == nullptr) return nullptr;
  const Handle<IMenuPanel> hmpi(pimp);
  if (pmf != nullptr) pmf->Fill(pimp);
  if ((pimp = hmpi.Get()) == nullptr) return nullptr;
  pimp->Spawn(boxAnchor, gnsDirection);
  if ((pimp = hmpi.Get()) == nullptr) return nullptr;
  if (bSelectFirst) pimp->GotoNextItem();
  return pimp;
}

IMenuPanel *guiSpawnMenuPanel(IGuiNode *pinParent, CMenuFiller *pmf, CGuiNode *pgnMaster, const Box2l &boxAnchor,
                              INDEX iPlacement, BOOL bSelectFirst) {
  return guiSpawnMenu(pinParent, pmf, pgnMaster, boxAnchor, iPlacement == GNS_BOTTOM ? GNS_BOTTOM : GNS_TOP,
                      bSelectFirst);
}

IMenuPanel *guiGetTopMenu() { return InterfaceOf(TopPanel()); }

CMenuPanel2 *guiGetMenuPanel(CGuiNode *pgn) {
  return guiIsOfClass(pgn, CMenuPanel2::mdGetStaticType()) ? static_cast<CMenuPanel2 *>(pgn) : nullptr;
}

void guiRegisterMenuPanelKind() {
  guiRegisterObjectKind(IDENT("Panel.Menu"), IDENT("Panel.Base"), &CreateMenuPanel, &CreateMenuPanelInterface,
                        &DecorateMenuPanel, nullptr, &ClassInitMenuPanel);
}
