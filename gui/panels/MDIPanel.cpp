/*
 * Implements the panel that holds the open documents, with its commands, its keyboard browsing and
 * the handle to the application's one panel. The service start registers the kind and makes the
 * command handler; a new panel gets its augments and a route to that handler. Commands arrive with
 * the panel as context, and the arranging ones pass on to its shift manager augment. Browse takes
 * the document order into program-wide state and captures mouse and keyboard, after which
 * OnKeyboard drives BrowseStep until EndBrowse clears that state. Closing all documents and
 * answering a close message both ask the same hook first.
 */
#include "gui/panels/MDIPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/platform/SystemWindow.h"
#include "core/resources/Handle.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ScheduledActions.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IMDIPanel, IBasePanel, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMDIPanel2, CPanel, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const HANDLER_MDI = "CommandHandler.MDIPanel";

constexpr INDEX KEY_ESCAPE = 0x60, KEY_TAB = 0x63, KEY_LCONTROL = 0x72, KEY_RCONTROL = 0x73;
// Both masks serve twice: combined with KEY_TAB they make the shortcuts, and OnKeyboard compares
// them for equality with the whole modifier state. A further modifier in that state therefore
// matches neither, and Tab then makes no step.
constexpr ULONG MOD_CTRL_ONLY = 0x80000000, MOD_CTRL_SHIFT = 0xA0000000;

// One browse at a time in the whole program: the documents in the order they had when it began, and the one
// browsed to last.
struct CBrowseState {
  // Handles, because a document may be destroyed while the browse runs; its slot then reads as
  // null but stays, so the positions of the others do not shift.
  CStaticStackArray<Handle<IBasePanel>> bs_ahidpList;
  Handle<IBasePanel> bs_hidpAnchor;
};
CBrowseState &Browsing() {
  static CBrowseState s_bs;
  return s_bs;
}

Handle<IMDIPanel> &ApplicationPanel() {
  static Handle<IMDIPanel> s_h;
  return s_h;
}

// Returned by reference, so the same function serves to read the hook and to set it. Null means
// that nobody has to be asked.
FAllowCloseAllDocuments &AllowCloseHook() {
  static FAllowCloseAllDocuments s_pf = nullptr;
  return s_pf;
}

CMDIPanel2 *PanelOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CMDIPanel2::mdGetStaticType()) ? static_cast<CMDIPanel2 *>(pgo) : nullptr;
}

// For command contexts, which arrive untyped. The first cast cannot be checked: the pointer must
// have been a CGuiObject pointer when it became a void pointer. Only then can the class test tell
// an MDI panel from another object.
CMDIPanel2 *PanelOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  if (!guiIsOfClass(pgo, CMDIPanel2::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<CMDIPanel2 *>(pgo);
}

// Passes null through, so a command can chain it onto PanelOfContext and test one result for both
// a wrong context and a missing augment.
IShiftManagerAugment *ManagerOf(CMDIPanel2 *pmdi) {
  return pmdi == nullptr ? nullptr : IShiftManagerAugment::Find(pmdi);
}

// A panel without a shift manager counts as having no clients, which disables the commands that
// depend on EnabledWithClients.
INDEX ClientCount(CMDIPanel2 *pmdi) {
  IShiftManagerAugment *pism = ManagerOf(pmdi);
  return pism == nullptr ? 0 : pism->GetClientCount();
}

CGuiNode *NodeOf(IBasePanel *pidp) { return pidp == nullptr ? nullptr : pidp->GetNode(); }

// ---- Commands ----

INDEX CmdBrowseNext(void *pContext) {
  CMDIPanel2 *pmdi = PanelOfContext(pContext);
  return pmdi != nullptr && pmdi->Browse(1);
}
INDEX CmdBrowsePrev(void *pContext) {
  CMDIPanel2 *pmdi = PanelOfContext(pContext);
  return pmdi != nullptr && pmdi->Browse(0);
}
// A command function has no parameter besides the context, so the orientation is compiled in:
// CmdTile<0> serves the horizontal command and CmdTile<1> the vertical one.
template <INDEX iOrientation> INDEX CmdTile(void *pContext) {
  if (CMDIPanel2 *pmdi = PanelOfContext(pContext)) pmdi->TileDocuments(iOrientation);
  return 1;
}
INDEX CmdCascade(void *pContext) {
  if (IShiftManagerAugment *pism = ManagerOf(PanelOfContext(pContext))) pism->Cascade();
  return 1;
}
INDEX CmdMaximize(void *pContext) {
  IShiftManagerAugment *pism = ManagerOf(PanelOfContext(pContext));
  CGuiNode *pgn = pism == nullptr ? nullptr : pism->GetLastActiveClient();
  if (pgn != nullptr) pism->MaximizeClient(pgn);
  return 1;
}
INDEX CmdRestore(void *pContext) {
  IShiftManagerAugment *pism = ManagerOf(PanelOfContext(pContext));
  if (pism == nullptr) return 1;
  // The last active client is the maximized one as a rule; when it is not, restoring it would change nothing
  // and leave the command enabled, so the maximized one is restored.
  CGuiNode *pgn = pism->GetLastActiveClient();
  CGuiNode *pgnMaximized = pism->GetMaximizedClient();
  if (pgn != pgnMaximized) pgn = pgnMaximized;
  if (pgn != nullptr) pism->RestoreClient(pgn);
  return 1;
}
INDEX CmdCloseAll(void *pContext) {
  if (CMDIPanel2 *pmdi = PanelOfContext(pContext)) pmdi->CloseAllDocuments();
  return 1;
}
// Takes the document as its one argument, either as something guiCastToNode accepts or as a node
// interface. A missing or empty argument, or one that leads to no node, is reported and gives 0,
// and no client is activated.
INDEX CmdActivateDocument(void *pContext) {
  IShiftManagerAugment *pism = ManagerOf(PanelOfContext(pContext));
  if (guiGetCmdArgCount() < 1) {
    guiCmdArgsOK();
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const CMetaPointer mpDocument = guiGetCmdArgMetaPointer(0);
  if (!guiCmdArgsOK() || mpDocument.mp_pdtDataType == nullptr || mpDocument.mp_pObject == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  CGuiNode *pgn = guiCastToNode(mpDocument);
  if (pgn == nullptr) {
    // The window menu passes the document panel's interface.
    IGuiObject *pgoi = nullptr;
    // The type is tested first because a cast from a void pointer checks nothing. The address is
    // taken as that of a CObject, so the cast goes through that class and lets the compiler adjust
    // it for IGuiObject.
    if (mdtIsDerivedFrom(mpDocument.mp_pdtDataType, IGuiNode::mdGetStaticType())) {
      pgoi = static_cast<IGuiObject *>(static_cast<CObject *>(mpDocument.mp_pObject));
    }
    pgn = pgoi == nullptr ? nullptr : static_cast<IGuiNode *>(pgoi)->GetNode();
  }
  if (pism == nullptr || pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  pism->ActivateClient(pgn);
  return 1;
}
INDEX CmdOpenDocumentPicker(void *) {
  guiScheduleCommand(IDENT("Command.BrowseAnyDocument"), nullptr, SAO_AFTER);
  return 1;
}

INDEX EnabledWithClients(void *pContext) { return ClientCount(PanelOfContext(pContext)) > 0; }
// Complements EnabledToRestore: with clients present, one of the two commands is enabled,
// depending on whether a client is maximized; with no clients or no manager, both are disabled.
INDEX EnabledToMaximize(void *pContext) {
  IShiftManagerAugment *pism = ManagerOf(PanelOfContext(pContext));
  return pism != nullptr && pism->GetClientCount() > 0 && pism->GetMaximizedClient() == nullptr;
}
INDEX EnabledToRestore(void *pContext) {
  IShiftManagerAugment *pism = ManagerOf(PanelOfContext(pContext));
  return pism != nullptr && pism->GetClientCount() > 0 && pism->GetMaximizedClient() != nullptr;
}
INDEX EnabledAlways(void *) { return 1; }

// Runs both as the kind's class init and at service start. The test for an existing handler makes
// the later call do nothing, so commands and shortcuts are not registered twice.
void CreateMDICommandHandler() {
  if (guiFindCommandHandler(IDENT(HANDLER_MDI)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_MDI));
  struct CCommandRow {
    const char *cr_strCommand, *cr_strDescription;
    FCommandFunction cr_pfExecute, cr_pfEnabled;
  };
  const CCommandRow acr[] = {
      {"Command.BrowseToNextDocument", "Browse to next document", &CmdBrowseNext, &EnabledWithClients},
      {"Command.BrowseToPrevDocument", "Browse to previous document", &CmdBrowsePrev, &EnabledWithClients},
      {"Command.TileDocumentsHorizontally", "Arrange documents as non-overlapping tiles", &CmdTile<0>,
       &EnabledWithClients},
      {"Command.TileDocumentsVertically", "Arrange documents as non-overlapping tiles", &CmdTile<1>,
       &EnabledWithClients},
      {"Command.CascadeDocuments", "Arrange documents so they overlap", &CmdCascade, &EnabledWithClients},
      {"Command.MaximizeDocument", "Enlarges document to full size", &CmdMaximize, &EnabledToMaximize},
      {"Command.RestoreDocument", "Restores document to normal size", &CmdRestore, &EnabledToRestore},
      {"Command.CloseAllDocuments", "Closes all open documents", &CmdCloseAll, &EnabledWithClients},
      {"Command.ActivateDocument", "Activate document", &CmdActivateDocument, &EnabledWithClients},
      {"Command.OpenDocumentPicker", "Open document...", &CmdOpenDocumentPicker, &EnabledAlways},
  };
  for (const CCommandRow &cr : acr) {
    CCommandHandler::RegisterCommand(pch, cr.cr_strCommand, cr.cr_strDescription, cr.cr_pfExecute,
                                     cr.cr_pfEnabled);
  }
  // The shortcuts begin a browse. While it runs, the panel holds the keyboard capture and takes
  // Tab in OnKeyboard; running the command again would only return 0, since Browse refuses when a
  // capture is held.
  CCommandHandler::BindShortcut(pch, "Command.BrowseToNextDocument", "", MOD_CTRL_ONLY | KEY_TAB,
                                CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.BrowseToPrevDocument", "", MOD_CTRL_SHIFT | KEY_TAB,
                                CAE_DIRECT_KEYPRESS, nullptr);
}

CGuiObject *CreateMDIPanel() { return memNew<CMDIPanel2>(); }
IGuiObject *CreateMDIPanelInterface() { return memNew<IMDIPanel>(); }

// Makes one menu entry that opens on the right button. The double-click event is bound too, so the
// second of two quick presses opens the menu as well. The entry is added first because the later
// calls name it by its identifier.
void AddContextMenu(IMenuAugment *pima, const char *strEntry, ULONG ulKeyStates, const char *strContextMenu) {
  const IDENT idEntry(strEntry);
  pima->AddMenuEntry(idEntry);
  pima->EnableAutoSpawn(idEntry);
  pima->AddAutoSpawnEvent(ulKeyStates, MET_RMOUSE_DOWN, idEntry);
  pima->AddAutoSpawnEvent(ulKeyStates, MET_RMOUSE_DOWN2X, idEntry);
  const CContextMenuFiller cmf{IDENT(strContextMenu)};
  pima->SetMenuFiller(&cmf, idEntry);
}

void SetUpMDIPanel(IDENT, IGuiObject *pgoi) {
  CMDIPanel2 *pmdi = PanelOf(pgoi);
  if (pmdi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A child window that the system paints: no canvas of its own.
  if (IWindowAugment *piwa = IWindowAugment::Attach(pmdi)) {
    piwa->OpenWindow(SWF_SHOW | SWF_NOCAPTION | SWF_SYSTEMPAINTED, "MDI", TRUE);
  }
  if (IActivationAugment *piaa = IActivationAugment::Attach(pmdi)) {
    const IDENT idGroup("ActivationGroup.ActiveMDIPanel");
    piaa->JoinGroup(idGroup, TRUE);
    piaa->SetAutoActivate(idGroup, FALSE);
    piaa->SetAutoDeactivate(idGroup, FALSE);
  }
  ICaptionAugment::Attach(pmdi, "MDI");
  IHoverAugment::Attach(pmdi);
  if (IShiftManagerAugment *pism = IShiftManagerAugment::Attach(pmdi)) {
    pism->SetForceSystemEvents(TRUE);
    pism->SetForbidenDecorators(TRUE);
  }
  if (ICommandRouterAugment *picra = guiGetCommandRouterAugment(pmdi)) {
    // The route names the handler by identifier, so this must stay the name under which
    // CreateMDICommandHandler makes it; with another name the panel's commands would not be found
    // through this route.
    picra->AddRouter(guiGetGlobalCommandRouter(), 900, FALSE, IDENT(HANDLER_MDI), TRUE);
  }
  if (IMenuAugment *pima = guiAttachMenuAugment(pmdi, IDENT())) {
    // Both entries answer the same mouse events and differ in the key state: 0 for the first, and
    // for the second 0x20000000, the bit that MOD_CTRL_SHIFT has beyond MOD_CTRL_ONLY.
    AddContextMenu(pima, "Menu.Default", 0, "Menu_File");
    AddContextMenu(pima, "Menu.Additional", 0x20000000, "Menu_File_Recent");
  }
}

// A kind registered in an earlier run of the GUI does not run its class init again, while the GUI's stop
// dropped the command handlers: the start makes what is missing itself.
void StartMDIPanel() {
  guiRegisterMDIPanelKind();
  CreateMDICommandHandler();
}

} // namespace

SVC_DECLARE_SERVICE(MDIPanel, EngineGUI, 1, 100, SST_AUTOMATIC, StartMDIPanel, nullptr);

// ---- The panel ----

INDEX CMDIPanel2::HandleMessage(IDENT idMessage) {
  if (idMessage != IDENT("Message.AllowClose")) return CPanel::HandleMessage(idMessage);
  const CMetaPointer mpNode = guiGetCmdArgMetaPointer(0);
  const CMetaPointer mpAllow = guiGetCmdArgMetaPointer(1);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (guiCastToNode(mpNode) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (mpAllow.mp_pdtDataType == nullptr || mpAllow.mp_pObject == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // The BOOL type is looked up once and compared before the write below, since the cast from a
  // void pointer would accept a pointer to anything and the write could then hit foreign memory.
  static const CMetaPointer s_mpBool("BOOL", nullptr);
  if (mpAllow.mp_pdtDataType != s_mpBool.mp_pdtDataType) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  BOOL &bAllow = *static_cast<BOOL *>(mpAllow.mp_pObject);
  // Another node refused already: the documents stay, and asking to save them would be for nothing.
  if (bAllow && !guiAskToCloseAllDocuments()) bAllow = FALSE;
  return 1;
}

BOOL CMDIPanel2::OnMouse(MouseEventType met, Vector2l &vPoint) {
  // The call names CGuiNode, so it bypasses an override of OnMouse in CPanel, should there be one.
  if (met != MET_LMOUSE_DOWN2X) return CGuiNode::OnMouse(met, vPoint);
  guiScheduleCommand(IDENT("Command.BrowseAnyDocument"), nullptr, SAO_AFTER);
  return TRUE;
}

// Acts only while this panel holds the keyboard capture, which is the mark of a running browse.
// Releasing either Ctrl key ends the browse, and so does Escape in an event of whatever type.
// Neither puts the old order back: the document browsed to last stays in front.
BOOL CMDIPanel2::OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX /*iRepeat*/) {
  if (guiGetKeyboardCapture() != this) return FALSE;
  if (iKey == KEY_ESCAPE || (ket == KET_DIRECT_KEY_RELEASE && (iKey == KEY_LCONTROL || iKey == KEY_RCONTROL))) {
    EndBrowse();
  } else if (ket == KET_DIRECT_KEY_PRESS && iKey == KEY_TAB) {
    const ULONG ulModifiers = guiGetKeyModifierState();
    if (ulModifiers == MOD_CTRL_ONLY) BrowseStep(1);
    if (ulModifiers == MOD_CTRL_SHIFT) BrowseStep(0);
  }
  // Whatever else is pressed while browsing goes nowhere else.
  return TRUE;
}

// Appends to apidp without clearing it. A panel is taken when it is a direct child, a client of
// the shift manager, a document node and has an IBasePanel interface. The result follows the order
// of the children, not that of the clients: with clients A, B and children B, T, A, where T is no
// client, it gives B, A. Browse relies on this order.
void CMDIPanel2::GetDocumentPanels(CStaticStackArray<IBasePanel *> &apidp) {
  IShiftManagerAugment *pism = ManagerOf(this);
  if (pism == nullptr) return;
  CStaticStackArray<CGuiNode *> apgnClients, apgnChildren;
  pism->GetClients(apgnClients);
  guiGetChildren(this, apgnChildren);
  for (INDEX i = 0; i < apgnChildren.Count(); i++) {
    CGuiNode *pgn = apgnChildren[i];
    BOOL bClient = FALSE;
    for (INDEX j = 0; j < apgnClients.Count() && !bClient; j++) bClient = apgnClients[j] == pgn;
    if (!bClient || !guiIsDocumentNode(pgn)) continue;
    IGuiObject *pgoi = CGuiObject::GetInterface(pgn);
    if (guiIsOfClass(pgoi, IBasePanel::mdGetStaticType())) apidp.Push(static_cast<IBasePanel *>(pgoi));
  }
}

BOOL CMDIPanel2::Browse(INDEX iDirection) {
  // A capture held by anyone, this panel included, stops a new browse before the shared state is
  // touched, so a running browse keeps its list.
  if (guiIsMouseCaptured() || guiIsKeyboardCaptured()) return FALSE;
  CBrowseState &bs = Browsing();
  bs.bs_ahidpList.Clear();
  // A browse that ended without the panel hearing of it (a capture taken away) may have left its anchor: every
  // browse starts from the front document.
  bs.bs_hidpAnchor = nullptr;
  CStaticStackArray<IBasePanel *> apidp;
  GetDocumentPanels(apidp);
  // Returns before anything is captured: BrowseStep needs two documents, and a capture without a
  // browse would swallow the keyboard.
  if (apidp.Count() < 2) return FALSE;
  // The order is taken once for the whole browse because each step changes the order of the
  // children. With A, B, C the first step forward brings B to the front; a list read again would
  // begin with B, and the positions that the steps count by would have shifted.
  for (INDEX i = 0; i < apidp.Count(); i++) bs.bs_ahidpList.Push(Handle<IBasePanel>(apidp[i]));
  guiCaptureMouse(this, TRUE);
  guiCaptureKeyboard(this);
  BrowseStep(iDirection);
  return TRUE;
}

// Moves one place through the recorded list, forward for direction 1 and backward for another
// value, brings that document to the front and activates it. The others are then lined up again
// behind it in the recorded order, so that documents passed on the way do not stay on top.
void CMDIPanel2::BrowseStep(INDEX iDirection) {
  CBrowseState &bs = Browsing();
  const INDEX ct = bs.bs_ahidpList.Count();
  if (ct <= 1) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IBasePanel *pidpAnchor = bs.bs_hidpAnchor.Get();
  INDEX iAnchor = 0;
  // A null anchor, as Browse leaves it, skips the search and keeps index 0, the document that was
  // in front at the start.
  for (INDEX i = 0; i < ct && pidpAnchor != nullptr; i++) {
    if (bs.bs_ahidpList[i].Get() == pidpAnchor) {
      iAnchor = i;
      break;
    }
  }
  // Adding ct keeps the dividend from going negative, since % in C++ keeps the sign. With three
  // documents and anchor 0, forward gives (0 + 1 + 3) % 3 = 1 and backward (0 - 1 + 3) % 3 = 2,
  // the last one.
  const INDEX iTarget = (iAnchor + (iDirection == 1 ? 1 : -1) + ct) % ct;
  IBasePanel *pidpTarget = bs.bs_ahidpList[iTarget].Get();
  bs.bs_hidpAnchor = pidpTarget;
  CGuiNode *pgnTarget = NodeOf(pidpTarget);
  // A document closed during the browse is passed over where it stood.
  if (pgnTarget != nullptr) {
    guiMoveNodeInOrder(pgnTarget, GUI_ORDER_FRONT);
    if (IActivationAugment *piaa = IActivationAugment::Find(pgnTarget)) piaa->Activate(IDENT());
  }
  CGuiNode *pgnPlaced = nullptr;
  // Works from the end of the list: the last document goes to the back, and each earlier one is
  // placed against the one placed before it. With A, B, C, D and target B, D goes to the back, C
  // is placed against D and A against C.
  for (INDEX i = ct - 1; i >= 0; i--) {
    if (i == iTarget) continue;
    CGuiNode *pgn = NodeOf(bs.bs_ahidpList[i].Get());
    // A document that is gone or now has another parent is left out and does not become pgnPlaced,
    // so the next one is placed against a node that is still a child of this panel.
    if (pgn == nullptr || guiGetParent(pgn) != this) continue;
    guiMoveNodeInOrder(pgn, pgnPlaced == nullptr ? GUI_ORDER_BACK : pgnPlaced);
    pgnPlaced = pgn;
  }
}

void CMDIPanel2::EndBrowse() {
  // Each capture is tested by itself, since one may have been taken away while the other is still
  // held, and a capture that belongs to another node must not be released here.
  if (guiGetMouseCapture() == this) guiReleaseMouseCapture();
  if (guiGetKeyboardCapture() == this) guiReleaseKeyboardCapture();
  CBrowseState &bs = Browsing();
  bs.bs_hidpAnchor = nullptr;
  bs.bs_ahidpList.Clear();
}

// Hands the manager only the document panels, in child order, not its whole client list. With no
// documents the manager is not called.
void CMDIPanel2::TileDocuments(INDEX iOrientation) {
  CStaticStackArray<IBasePanel *> apidp;
  GetDocumentPanels(apidp);
  CStaticStackArray<CGuiNode *> apgn;
  for (INDEX i = 0; i < apidp.Count(); i++) {
    if (CGuiNode *pgn = NodeOf(apidp[i])) apgn.Push(pgn);
  }
  IShiftManagerAugment *pism = ManagerOf(this);
  if (apgn.Count() > 0 && pism != nullptr) pism->Tile(apgn, iOrientation);
}

void CMDIPanel2::CloseAllDocuments() {
  // The question is asked once for all documents, before the first is destroyed; a refusal leaves
  // every one of them open.
  if (!guiAskToCloseAllDocuments()) return;
  CStaticStackArray<IBasePanel *> apidp;
  GetDocumentPanels(apidp);
  // Destroying one document may take others with it: each is looked up again before it goes.
  CStaticStackArray<Handle<IBasePanel>> ahidp;
  for (INDEX i = 0; i < apidp.Count(); i++) ahidp.Push(Handle<IBasePanel>(apidp[i]));
  // Goes from last to first, so the document at the front of the order is the last to be
  // destroyed.
  for (INDEX i = ahidp.Count() - 1; i >= 0; i--) {
    IBasePanel *pidp = ahidp[i].Get();
    if (pidp != nullptr && !CGuiObject::IsTerminating(IGuiObject::GetObject(pidp))) guiDestroyObject(pidp);
  }
}

// ---- The interface ----

#define MDI_RESOLVE(pmdi)                                                                                      \
  CMDIPanel2 *pmdi = PanelOf(this);                                                                            \
  if (pmdi == nullptr) {                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return;                                                                                                    \
  }

void IMDIPanel::GetDocumentPanels(CStaticStackArray<IBasePanel *> &apidp) {
  // The macro declares pmdi and, when no MDI panel stands behind the interface, reports it and
  // returns from this method with apidp untouched. Its bare return fits only methods that return
  // void.
  MDI_RESOLVE(pmdi);
  pmdi->GetDocumentPanels(apidp);
}

void IMDIPanel::SuspendDocumentEditors() {
  MDI_RESOLVE(pmdi);
  CStaticStackArray<IBasePanel *> apidp;
  pmdi->GetDocumentPanels(apidp);
  for (INDEX i = 0; i < apidp.Count(); i++) guiSuspendDocumentEditor(apidp[i]->GetNode());
}

void IMDIPanel::ResumeDocumentEditors() {
  MDI_RESOLVE(pmdi);
  CStaticStackArray<IBasePanel *> apidp;
  // The list is read again and not kept from SuspendDocumentEditors, so the call reaches the
  // documents present now, whatever was open at the suspend.
  pmdi->GetDocumentPanels(apidp);
  for (INDEX i = 0; i < apidp.Count(); i++) guiResumeDocumentEditor(apidp[i]->GetNode());
}

// Returns the previous hook so that a caller can put it back later; passing null removes the hook,
// and closing is then allowed without a question.
FAllowCloseAllDocuments guiSetAllowCloseAllDocumentsHook(FAllowCloseAllDocuments pfHook) {
  FAllowCloseAllDocuments pfOld = AllowCloseHook();
  AllowCloseHook() = pfHook;
  return pfOld;
}

BOOL guiAskToCloseAllDocuments() {
  FAllowCloseAllDocuments pf = AllowCloseHook();
  return pf == nullptr ? TRUE : pf();
}

// The handle may still lead to a panel that is being destroyed; such a panel counts as none, so
// callers have to expect null while the GUI shuts down.
IMDIPanel *guiGetMDIPanel() {
  IMDIPanel *pimdi = ApplicationPanel().Get();
  CMDIPanel2 *pmdi = PanelOf(pimdi);
  if (pmdi == nullptr || CGuiObject::IsTerminating(pmdi)) return nullptr;
  return pimdi;
}

// Null is accepted and clears the application's panel. An interface without an MDI panel behind it
// is reported, and the panel set before stays.
void guiSetMDIPanel(IMDIPanel *pimdi) {
  if (pimdi != nullptr && PanelOf(pimdi) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ApplicationPanel() = pimdi;
}

// Both halves of the new object are checked, the panel and its interface, since the casts below
// rely on them. On a mismatch the object is destroyed and the caller gets null. The new panel does
// not become the application's panel by itself; that takes guiSetMDIPanel.
IMDIPanel *guiCreateMDIPanel(IGuiNode *pinParent, const CGNodeRect &rc, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Panel.MDI"));
  CMDIPanel2 *pmdi = PanelOf(pgoi);
  if (pmdi == nullptr || !guiIsOfClass(pgoi, IMDIPanel::mdGetStaticType())) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IMDIPanel *pimdi = static_cast<IMDIPanel *>(pgoi);
  guiInitializeObject(pimdi);
  guiPreInitializeNode(pmdi);
  // Parent, identifier and rectangle are set after pre-initialization and before
  // guiInitializeNode, which therefore runs on a node already in its place.
  guiSetParent(pmdi, pinParent == nullptr ? nullptr : pinParent->GetNode());
  guiSetNodeIdent(pmdi, idIdentifier);
  guiSetRelativeRect(pmdi, rc);
  guiInitializeNode(pmdi);
  guiCompleteObject(pimdi);
  return pimdi;
}

void guiRegisterMDIPanelKind() {
  guiRegisterObjectKind(IDENT("Panel.MDI"), IDENT("Panel.Base"), &CreateMDIPanel, &CreateMDIPanelInterface,
                        &SetUpMDIPanel, nullptr, &CreateMDICommandHandler);
}
