/*
 * Implements the document panel, the window that holds one document with its editors and views,
 * and the interface other code drives it through. Messages to the panel move it in and out of two
 * activation groups; entering the document group makes it current, wakes its editor, updates the
 * captions and switches on its command router, and leaving undoes this. Painting, input and idle
 * work run with the panel pushed as the current document, and stay blocked or reduced until
 * Initialize has succeeded. A service start installs the hooks for the GUI core, the panel kind,
 * the commands and the border.
 */
#include "editor/DocumentPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "editor/BaseEditor.h"
#include "editor/DocumentSaving.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/CloseAugments.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/ModalAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/ActionStockBar.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/Profiles.h"
#include "gui/core/ResourceMasks.h"
#include "gui/panels/ToolbarControl.h"

#include <string>

MD_MODULE("EngineGui");

// The names under which dcp_ulPanelFlags is described below. DCPF_CURRENT follows OnBecomeCurrent
// and OnCeaseCurrent, while DCPF_INITIALIZED is set once the document is ready for use.
MD_BEGIN_ENUM(DocumentPanelFlags)
  MD_VALUE(DCPF_CURRENT, "Current")
  MD_VALUE(DCPF_INITIALIZED, "Initialized")
MD_END_ENUM();

// The running editor, ei_pbeEditor, is not among the described members: the record describes which
// editor it is and its holder, while the destructor takes care of the editor object.
MD_BEGIN_CLASS(EditorInstance, void, 1, MDO_CREATABLE)
  MD_MEMBER(ei_idRegisteredEditor, "1")
  MD_MEMBER(ei_pbcEditorHolder, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CDocumentEditorList, void, 1, MDO_CREATABLE)
  MD_MEMBER(del_idDefaut, "1")
  MD_MEMBER(del_aidEditors, "2").Label("Editor list")
MD_END_CLASS();

// The two members marked SMF_OWNED are the ones whose objects the destructor deletes.
// dcp_pdeCurrent is not marked, and the destructor merely clears it.
MD_BEGIN_CLASS(CDocumentPanel, CPanel, 1, MDO_CREATABLE)
  MD_MEMBER(dcp_idDocumentType, "1")
  MD_MEMBER(dcp_ulPanelFlags, "2").Type("DocumentPanelFlags")
  MD_MEMBER(dcp_abcViews, "3")
  MD_MEMBER(dcp_pbcActiveView, "4")
  MD_MEMBER(dcp_pdeCurrent, "5")
  MD_MEMBER(dcp_adeEditors, "6").Flags(SMF_OWNED)
  MD_MEMBER(dcp_pcdhCustomData, "7").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(IDocumentPanel, IBasePanel, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The handler is created, added to the panel's router and switched on and off under this one name,
// so these uses must keep agreeing.
constexpr const char *HANDLER = "CommandHandler.DocumentPanel";
// Two groups, because a panel can lose the panel group and still be the active document.
// HandleMessage passes activation on from the first group to the second, but not deactivation.
constexpr const char *GROUP_PANEL = "ActivationGroup.ActivePanel";
constexpr const char *GROUP_DOCUMENT = "ActivationGroup.ActiveDocument";
constexpr const char *STOCK_BAR = "Ident.DocumentActionStockBar";
constexpr const char *CAPTION_MODIFIER = "CaptionModifier.ActiveDocument";
constexpr const char *READ_ONLY_MARK = " - [Read only]";

// Key codes: the key number in the low bits, Ctrl, Alt and Shift in bits 31, 30 and 29.
constexpr ULONG KC_CTRL = 0x80000000UL, KC_ALT = 0x40000000UL, KC_SHIFT = 0x20000000UL;
constexpr ULONG KC_E = 34, KC_Q = 32, KC_S = 49, KC_F4 = 84, KC_NUM0 = 144, KC_NUM1 = 145, KC_NUMSLASH = 161,
                KC_NUMSTAR = 162;

// Returns a reference, so the setter assigns through it and the query reads the same variable.
// Being local to the function, it is ready at the first call, whatever the order of static
// initialisation.
FAllowDocumentClose &AllowCloseHook() {
  static FAllowDocumentClose s_pf = nullptr;
  return s_pf;
}

// The context must point to a CGuiObject, as the cast from void * can't be checked. The class test
// then catches objects that are no document panel.
CDocumentPanel *PanelOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  if (!guiIsOfClass(pgo, CDocumentPanel::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<CDocumentPanel *>(pgo);
}

// Serves as the action, and in two rows also as the enabled test, of commands that this handler
// lists but does not carry out.
INDEX AnswerFalse(void *) { return FALSE; }

// An empty argument opens the editor list so that the user can choose; any other text is taken as
// the identifier of the editor to select.
INDEX CmdSwitchToEditor(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  if (pdcp == nullptr) return TRUE;
  const CString strName = guiGetCmdArgString(0);
  if (strName.Length() == 0) {
    pdcp->ShowEditorList();
  } else {
    pdcp->SelectEditor(IDENT(strName.ConstData()));
  }
  return TRUE;
}

INDEX CmdToggleEditorsList(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  return pdcp != nullptr && pdcp->ShowEditorList();
}

INDEX CmdExecuteSelectedData(void *pContext) {
  if (CDocumentPanel *pdcp = PanelOfContext(pContext)) pdcp->ExecuteSelectedData();
  return TRUE;
}

INDEX CmdCloseDocument(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  if (pdcp == nullptr) return TRUE;
  // Activation is restored only when the close went through. The panel is not touched after the
  // request, since it may be gone by then.
  if (guiRequestClose(pdcp, FALSE)) guiRestoreActivation(FALSE);
  return TRUE;
}

// Both save commands go through guiExecuteSaveDocument with the panel's interface; the last
// argument, TRUE in the command below, asks for a new name.
INDEX CmdSaveDocument(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  return pdcp != nullptr ? guiExecuteSaveDocument(guiGetDocumentPanel(pdcp), FALSE) : FALSE;
}

INDEX CmdSaveAsDocument(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  return pdcp != nullptr ? guiExecuteSaveDocument(guiGetDocumentPanel(pdcp), TRUE) : FALSE;
}

INDEX CmdToggleMaximizeView(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  IShiftManagerAugment *pism = pdcp != nullptr ? IShiftManagerAugment::Find(pdcp) : nullptr;
  if (pism != nullptr) pism->ToggleMaximize();
  return TRUE;
}

INDEX CmdActivateDefaultLayout(void *pContext) {
  if (CDocumentPanel *pdcp = PanelOfContext(pContext)) {
    pdcp->ActivateViewConfiguration(pdcp->GetDefaultViewConfiguration());
  }
  return TRUE;
}

INDEX CmdSaveAsDefaultLayout(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  return pdcp != nullptr && pdcp->SaveViewConfigurationAsDefault();
}

// The layout number of argument 0; FALSE, reported, when the arguments are bad.
BOOL LayoutArgument(INDEX &iLayout) {
  // guiCmdArgsOK is asked after the read because the read itself can find the argument missing or
  // of the wrong type. The callers then stop before using the number.
  iLayout = guiGetCmdArgINDEX(0);
  if (guiCmdArgsOK()) return TRUE;
  DBG_CODEGUARD_ONCE();
  return FALSE;
}

INDEX CmdActivateViewLayout(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  INDEX iLayout = -1;
  if (pdcp == nullptr || !LayoutArgument(iLayout)) return FALSE;
  pdcp->ActivateViewConfiguration(iLayout);
  return TRUE;
}

INDEX CmdSaveAsViewLayout(void *pContext) {
  CDocumentPanel *pdcp = PanelOfContext(pContext);
  INDEX iLayout = -1;
  if (pdcp == nullptr || !LayoutArgument(iLayout)) return FALSE;
  pdcp->SaveViewConfiguration(iLayout);
  return TRUE;
}

// Takes no argument: it saves under the number the panel holds in dcp_iViewConfiguration, where
// the numbered commands take theirs from argument 0.
INDEX CmdSaveCurrentLayout(void *pContext) {
  if (CDocumentPanel *pdcp = PanelOfContext(pContext)) pdcp->SaveViewConfiguration(pdcp->dcp_iViewConfiguration);
  return TRUE;
}

void CreateCommandHandler() {
  // Makes repeated calls harmless: the kind's class init and the service start both come here, and
  // the second finds the handler complete and adds no duplicate commands or shortcuts.
  if (guiFindCommandHandler(IDENT(HANDLER)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER));
  struct CCommandRow {
    const char *cr_strCommand, *cr_strDescription;
    FCommandFunction cr_pfExecute, cr_pfEnabled;
    ULONG cr_aulKeys[2];
  };
  // Each row has room for two shortcuts, and 0 marks an unused place. CloseDocument uses both:
  // Ctrl+F4 is 0x80000000 | 84, or 0x80000054, and Alt+Q is 0x40000000 | 32, or 0x40000020.
  const CCommandRow acr[] = {
      {"MaximizeDocument", "", &AnswerFalse, &AnswerFalse, {0, 0}},
      {"RestoreDocument", "", &AnswerFalse, &AnswerFalse, {0, 0}},
      {"ToggleMaximizePanel", "", &AnswerFalse, nullptr, {0, 0}},
      {"Command.SwitchToEditor", "Switch to another editor", &CmdSwitchToEditor, nullptr, {0, 0}},
      {"Command.ExecuteSelectedData", "Execute selected data", &CmdExecuteSelectedData, nullptr, {KC_E, 0}},
      {"ToggleEditorsList", "Choose current editor", &CmdToggleEditorsList, nullptr, {KC_SHIFT | KC_E, 0}},
      {"CloseDocument", "Close active document", &CmdCloseDocument, nullptr, {KC_CTRL | KC_F4, KC_ALT | KC_Q}},
      {"SaveDocument", "Save active document", &CmdSaveDocument, nullptr, {KC_CTRL | KC_S, 0}},
      {"SaveAsDocument", "Save active document with a new name", &CmdSaveAsDocument, nullptr,
       {KC_CTRL | KC_SHIFT | KC_S, 0}},
      {"ToggleMaximizeView", "", &CmdToggleMaximizeView, nullptr, {KC_NUM0, 0}},
      {"Command.ActivateDefaultLayout", "", &CmdActivateDefaultLayout, nullptr, {KC_NUMSLASH, 0}},
      {"Command.SaveAsDefaultLayout", "", &CmdSaveAsDefaultLayout, nullptr, {KC_CTRL | KC_NUMSLASH, 0}},
  };
  for (const CCommandRow &cr : acr) {
    CCommandHandler::RegisterCommand(pch, cr.cr_strCommand, cr.cr_strDescription, cr.cr_pfExecute,
                                     cr.cr_pfEnabled);
    for (ULONG ulKey : cr.cr_aulKeys) {
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, cr.cr_strCommand, "", ulKey, CAE_DIRECT_KEYPRESS, nullptr);
    }
  }
  for (INDEX i = 1; i <= 9; i++) {
    const CString strNumber(std::to_string(i).c_str());
    CCmdArgList cal;
    // The shortcut carries the layout number as an argument, because the command functions read
    // argument 0 and do not parse the number in the command's name.
    cal.cal_avarVariants.Push(CVariant::FromINDEX(i));
    // Relies on the codes of the number pad's digits 1 to 9 being consecutive: 9 gives 145 + 8 =
    // 153, and with Ctrl 0x80000099. Ctrl saves the layout and the bare key activates it.
    const ULONG ulNum = KC_NUM1 + ULONG(i - 1);
    const CString strSave = "Command.SaveAsViewLayout[" + strNumber + "]";
    const CString strActivate = "Command.ActivateViewLayout[" + strNumber + "]";
    const CString strSaveDesc = "Save current layout under number " + strNumber + ".";
    const CString strActivateDesc = "Activate view layout " + strNumber + ".";
    CCommandHandler::RegisterCommand(pch, strSave.ConstData(), strSaveDesc.ConstData(), &CmdSaveAsViewLayout,
                                     nullptr);
    CCommandHandler::BindShortcut(pch, strSave.ConstData(), "", KC_CTRL | ulNum, CAE_DIRECT_KEYPRESS, &cal);
    CCommandHandler::RegisterCommand(pch, strActivate.ConstData(), strActivateDesc.ConstData(),
                                     &CmdActivateViewLayout, nullptr);
    CCommandHandler::BindShortcut(pch, strActivate.ConstData(), "", ulNum, CAE_DIRECT_KEYPRESS, &cal);
  }
  CCommandHandler::RegisterCommand(pch, "Command.SaveCurrentLayout", "Save current view layout",
                                   &CmdSaveCurrentLayout, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.SaveCurrentLayout", "", KC_CTRL | KC_NUMSTAR, CAE_DIRECT_KEYPRESS,
                                nullptr);
}

// Packs red into the top byte and full opacity into the lowest: 212, 208, 200 gives 0xD4D0C8FF.
// The casts come before the shifts because a UBYTE would be promoted to int, where 212 << 24 does
// not fit in 32 bits.
COLOR Opaque(UBYTE ubR, UBYTE ubG, UBYTE ubB) {
  return (COLOR(ubR) << 24) | (COLOR(ubG) << 16) | (COLOR(ubB) << 8) | 0xFFu;
}

void RegisterBorder() {
  const IDENT idBorder("GBorders.DocumentPanel");
  // A border already registered under the name is kept as it is, so a repeated call does not
  // append its lines a second time.
  if (guiGetBorder(idBorder) != nullptr) return;
  CGuiBorder *pgb = guiRegisterBorder(idBorder);
  if (pgb == nullptr) return;
  const COLOR colFace = Opaque(212, 208, 200);
  const COLOR acolLight[4] = {colFace, Opaque(255, 255, 255), colFace, colFace};
  const COLOR acolDark[4] = {Opaque(64, 64, 64), Opaque(128, 128, 128), colFace, colFace};
  // Sides 0 and 1 take the light lines and sides 2 and 3 the dark ones, four lines a side and 16
  // in all. This gives the frame its raised look.
  for (INDEX iSide = 0; iSide < 4; iSide++) {
    const COLOR *pcol = iSide < 2 ? acolLight : acolDark;
    for (INDEX iLine = 0; iLine < 4; iLine++) CGuiBorder::AddLine(pgb, iSide, pcol[iLine]);
  }
}

// Must stay repeatable, since the kind registration names it as class init and the service start
// also calls it directly. Both steps check for their result first.
void ClassInit() {
  CreateCommandHandler();
  RegisterBorder();
}

CGuiObject *CreatePanel() { return memNew<CDocumentPanel>(); }
IGuiObject *CreatePanelInterface() { return memNew<IDocumentPanel>(); }
void InitializePanel(IDENT, IGuiObject *) {}

// A kind registered in an earlier run of the GUI does not run its class init again, while the GUI's stop
// dropped the command handlers and borders: the start makes what is missing itself.
void StartBaseDocument() {
  guiInstallDocumentHooks();
  guiRegisterDocumentPanelKind();
  ClassInit();
}
void StopBaseDocument() {}

// The node of the argument when it is one; reported otherwise.
CGuiNode *NodeArgument(INDEX i) {
  // The argument is read before guiCmdArgsOK is asked, and it is cast only if that read succeeded.
  // Callers must expect null.
  const CMetaPointer mp = guiGetCmdArgMetaPointer(i);
  CGuiNode *pgn = guiCmdArgsOK() ? guiCastToNode(mp) : nullptr;
  if (pgn == nullptr) DBG_CODEGUARD_ONCE();
  return pgn;
}

} // namespace

SVC_DECLARE_SERVICE(BaseDocument, EngineGUI, 1, 100, SST_AUTOMATIC, StartBaseDocument, StopBaseDocument);

// ---- Records ----

EditorInstance::~EditorInstance() {
  // The record owns its editor, so deleting a record from dcp_adeEditors ends the editor too. The
  // holder is left alone here.
  if (ei_pbeEditor != nullptr) memDeleteObject(ei_pbeEditor);
}

// One list for the whole process, made at the first call. Callers get a reference, so a change
// made by one is seen by the others.
CDocumentEditorList &guiGetDocumentEditorList() {
  static CDocumentEditorList s_del;
  return s_del;
}

// ---- The panel ----

CDocumentPanel::CDocumentPanel() {
  dcp_abcViews.ssa_ctGrowStep = 16;
  dcp_adeEditors.ssa_ctGrowStep = 16;
  // Registers this very panel with the callback, so a change of selection in the editor list
  // reaches the panel that owns the list.
  dcp_eclEditors.AddSelectionChangedCallback(this, &SwitchEditorCallback);
}

CDocumentPanel::~CDocumentPanel() {
  if (dcp_pcdhCustomData != nullptr) memDelete(dcp_pcdhCustomData);
  // Cleared before the records are deleted, so GetCurrentEditor answers null while the editors go
  // down and does not reach into a deleted record.
  dcp_pdeCurrent = nullptr;
  dcp_adeEditors.DeleteAll();
  dcp_abcViews.Clear();
}

IDENT CDocumentPanel::GetViewControlKind() { return IDENT("Control.View"); }

void CDocumentPanel::OnInitialize() {
  // The augments are attached one by one, and where Attach answers null only that augment's
  // settings are skipped. The canvas also waits for a window that was really opened.
  if (IWindowAugment *piwa = IWindowAugment::Attach(this)) {
    piwa->OpenWindow(SWF_SHOW | SWF_NOCAPTION, "Document", TRUE);
    if (piwa->GetWindow() != nullptr) piwa->CreateCanvas();
    piwa->SetBackColor(IDENT("Color.Back_Normal"));
  }
  if (IActivationAugment *piaa = IActivationAugment::Attach(this)) {
    // The panel activates itself automatically in the panel group only. In the document group
    // automatic activation and deactivation are off, because HandleMessage decides when the
    // document changes.
    piaa->JoinGroup(IDENT(GROUP_PANEL), TRUE);
    piaa->SetAutoActivate(IDENT(GROUP_PANEL), TRUE);
    const IDENT idDocument(GROUP_DOCUMENT);
    piaa->JoinGroup(idDocument, FALSE);
    piaa->SetAutoActivate(idDocument, FALSE);
    piaa->SetAutoDeactivate(idDocument, FALSE);
    piaa->SetPriorityBoost(idDocument, 10000);
  }
  guiAttachCloseAugment(this);
  if (ICommandRouterAugment *picra = guiGetCommandRouterAugment(this)) {
    // Adds the document commands to this panel's router. HandleMessage switches that router on and
    // off with the document group, so the shortcuts go with the active document.
    picra->AddRouter(guiGetGlobalCommandRouter(), 999, FALSE, IDENT(HANDLER), FALSE);
  }
  ICaptionAugment::Attach(this, "Document");
  IHoverAugment::Attach(this);
  if (IShiftManagerAugment *pism = IShiftManagerAugment::Attach(this)) {
    pism->SetManualPlacements(TRUE);
    pism->SetAutoMaximize(FALSE);
  }
  guiAttachShiftClientAugment(this);
  IGuiNode *pin = guiGetNodeInterface(this);
  IBorderDecorator::Attach(pin, IDENT("GBorders.DocumentPanel"), TRUE, IDENT());
  if (ITitleBarDecorator *pitb = ITitleBarDecorator::Attach(pin, IDENT())) {
    // The title bar follows the document group, not the panel group, so it goes with the active
    // document even while the panel group is elsewhere.
    pitb->SetActivationGroup(IDENT(GROUP_DOCUMENT));
  }
  guiGetCursorAugment(this, IDENT("Cursor.Arrow"));
}

// Branches that return have dealt with the message. The rest reach CPanel at the end: maximise,
// restore, Event.PreTerminate, messages for other groups, and an automatic activation whose
// conditions fail.
INDEX CDocumentPanel::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.ShiftClientAdded")) {
    CGuiNode *pgn = NodeArgument(0);
    if (pgn == nullptr) return FALSE;
    OnViewJoined(pgn);
    return TRUE;
  }
  if (idMessage == IDENT("Message.ShiftClientRemoved")) {
    if (CGuiNode *pgn = NodeArgument(0)) OnViewLeft(pgn);
    return TRUE;
  }
  if (idMessage == IDENT("Message.AllowClose")) {
    // Argument 0 is the node that wants to close and argument 1 points to the BOOL that collects
    // the answer. A question about another node is not this panel's to answer and gets FALSE.
    const CMetaPointer mpNode = guiGetCmdArgMetaPointer(0);
    const CMetaPointer mpAllow = guiGetCmdArgMetaPointer(1);
    CGuiNode *pgn = guiCmdArgsOK() ? guiCastToNode(mpNode) : nullptr;
    if (pgn == nullptr) {
      DBG_CODEGUARD_ONCE();
      return FALSE;
    }
    if (pgn != this) return FALSE;
    // The type descriptor of BOOL is looked up once and kept. The comparison must come before the
    // write below, which would otherwise go through a pointer to something else.
    static const CMetaPointer s_mpBool("BOOL", nullptr);
    if (mpAllow.mp_pObject == nullptr || mpAllow.mp_pdtDataType == nullptr ||
        mpAllow.mp_pdtDataType != s_mpBool.mp_pdtDataType) {
      DBG_CODEGUARD_ONCE();
      return FALSE;
    }
    BOOL &bAllow = *static_cast<BOOL *>(mpAllow.mp_pObject);
    IDocumentPanel *pidp = guiGetDocumentPanel(this);
    // The answer is only ever lowered to FALSE. A refusal already stored by someone else stands
    // when this document has no objection.
    if (!guiAllowDocumentClose(pidp)) bAllow = FALSE;
    return TRUE;
  }
  if (idMessage == IDENT("Message.NodeActivatedInGroup")) {
    const IDENT idGroup(guiGetCmdArgString(0).ConstData());
    if (idGroup == IDENT(GROUP_PANEL)) {
      // Activating the panel makes its document the active one. That activation comes back as a
      // message for the document group, handled in the next branch.
      if (IActivationAugment *piaa = IActivationAugment::Find(this)) piaa->Activate(IDENT(GROUP_DOCUMENT));
      return TRUE;
    }
    if (idGroup == IDENT(GROUP_DOCUMENT)) {
      // The document becomes current and its editor primary before the router is switched on, so
      // the commands find the panel ready.
      OnDocumentActivated();
      if (ICommandRouterAugment *picra = guiFindCommandRouterAugment(this)) picra->ActivateRouter(IDENT(HANDLER));
      return TRUE;
    }
  } else if (idMessage == IDENT("Message.NodePreDeactivatedInGroup")) {
    const IDENT idGroup(guiGetCmdArgString(0).ConstData());
    // Losing the panel group alone changes nothing, so the document stays active while the user
    // works in some other panel.
    if (idGroup == IDENT(GROUP_PANEL)) return TRUE;
    if (idGroup == IDENT(GROUP_DOCUMENT)) {
      OnDocumentDeactivated();
      if (ICommandRouterAugment *picra = guiFindCommandRouterAugment(this)) {
        picra->DeactivateRouter(IDENT(HANDLER));
      }
      return TRUE;
    }
  } else if (idMessage == IDENT("Message.AutoActivate")) {
    // Takes the panel group back for the document that is still active, but not while a modal
    // window is open, which would lose the activation to it.
    if (guiIsNodeActive(this, IDENT(GROUP_DOCUMENT)) && guiGetModalDepth() == 0) {
      if (IActivationAugment *piaa = IActivationAugment::Find(this)) piaa->Activate(IDENT(GROUP_PANEL));
      return TRUE;
    }
  } else if (idMessage == IDENT("Message.ShiftClientMaximized")) {
    if (CGuiNode *pgnToolbar = guiGetMainToolbar()) {
      // At most one stock bar of this name is put on the main toolbar; a second maximise finds the
      // first bar and leaves it. The restore branch below destroys it.
      if (guiFindActionStockBar(pgnToolbar, IDENT(STOCK_BAR), 0) == nullptr) {
        guiCreateActionStockBar(pgnToolbar, this, GNS_TOP, IDENT(STOCK_BAR));
      }
    }
  } else if (idMessage == IDENT("Event.PreTerminate")) {
    // Clears the editor selection while the panel still exists, as the list's selection callback
    // is bound to it. The message then goes on to CPanel.
    dcp_eclEditors.DeselectAll();
  } else if (idMessage == IDENT("Message.ShiftClientRestored")) {
    if (CGuiNode *pgnToolbar = guiGetMainToolbar()) {
      if (IActionStockBar *pasb = guiFindActionStockBar(pgnToolbar, IDENT(STOCK_BAR), 0)) {
        guiDestroyNode(pasb->GetNode());
      }
    }
  }
  return CPanel::HandleMessage(idMessage);
}

// The order matters: the panel is marked current and its editor activated before the editor
// becomes primary. OnDocumentDeactivated takes the same steps in reverse.
BOOL CDocumentPanel::OnDocumentActivated() {
  OnBecomeCurrent();
  if (CBaseEditor *pbe = GetCurrentEditor()) pbe->SetAsPrimary(this);
  UpdateCaptions(FALSE);
  return TRUE;
}

BOOL CDocumentPanel::OnDocumentDeactivated() {
  UpdateCaptions(TRUE);
  if (CBaseEditor *pbe = GetCurrentEditor()) pbe->UnsetAsPrimary(this);
  OnCeaseCurrent();
  return TRUE;
}

CBaseEditor *CDocumentPanel::GetCurrentEditor() {
  return dcp_pdeCurrent != nullptr ? dcp_pdeCurrent->ei_pbeEditor : nullptr;
}

void CDocumentPanel::SwitchCurrentEditorActive(BOOL bActivate) {
  if (dcp_pdeCurrent == nullptr || dcp_pdeCurrent->ei_pbeEditor == nullptr) return;
  CBaseEditor *pbe = dcp_pdeCurrent->ei_pbeEditor;
  CStaticStackArray<CEditorData> aed;
  IDENT idEditor;
  pbe->GetEditorType(idEditor);
  GetEditorData(idEditor, aed);
  // Passes the first record found for the editor's type, or null when there is none. The pointer
  // leads into the local array, so an editor must not keep it after the call.
  CEditorData *ped = aed.Count() > 0 ? &aed[0] : nullptr;
  if (bActivate) {
    pbe->Activate(this, ped);
  } else {
    pbe->Deactivate(this, ped);
  }
}

// The flag changes before the editor is told, here and in OnCeaseCurrent, so the editor already
// sees the panel's new state. The GUI core reaches both methods through the hooks as well.
void CDocumentPanel::OnBecomeCurrent() {
  dcp_ulPanelFlags |= DCPF_CURRENT;
  SwitchCurrentEditorActive(TRUE);
}

void CDocumentPanel::OnCeaseCurrent() {
  dcp_ulPanelFlags &= ~ULONG(DCPF_CURRENT);
  SwitchCurrentEditorActive(FALSE);
}

// Pushes this panel as the current document for the length of the call, so code inside that asks
// for the current document gets this one. The push and the pop must name the same panel.
template <class F> BOOL CDocumentPanel::AsCurrent(F f) {
  guiPushCurrentDocument(this);
  const BOOL b = f();
  guiPopCurrentDocument(this);
  return b;
}



// Idle, PreIdle and Update share this test: a document still loading gets none of them, and an
// inactive one gets them only if it asks through NeedsIdleWhenInactive.
BOOL CDocumentPanel::IdleAllowed() {
  return IsInitialized() && (guiGetActiveDocument() == this || NeedsIdleWhenInactive());
}

BOOL CDocumentPanel::Idle() {
  if (!IdleAllowed()) return FALSE;
  return AsCurrent([this] { return CPanel::Idle(); });
}

BOOL CDocumentPanel::PreIdle() {
  if (!IdleAllowed()) return FALSE;
  return AsCurrent([this] { return CPanel::PreIdle(); });
}

BOOL CDocumentPanel::Update() {
  if (!IdleAllowed()) return FALSE;
  return AsCurrent([this] { return CPanel::Update(); });
}

// A panel can be painted before its document is ready, because MakePanel places it before the
// load. It then shows a waiting text and leaves the views alone; without a draw port it just
// reports the paint as done.
BOOL CDocumentPanel::Paint(CDrawPort *pdp) {
  if (!IsInitialized()) {
    if (pdp == nullptr) return TRUE;
    guiFillRect(pdp, IDENT("Color.Text_Normal"), nullptr);
    guiDrawText(pdp, 5, 5, IDENT("Font.Default_Normal"), "Please wait loading...", IDENT("Color.Text_Inverted"),
                TRUE);
    return TRUE;
  }
  return AsCurrent([this, pdp] { return CPanel::Paint(pdp); });
}

BOOL CDocumentPanel::Mouse(MouseEventType met, Vector2l &vPoint) {
  if (!IsInitialized()) return FALSE;
  return AsCurrent([this, met, &vPoint] { return CPanel::Mouse(met, vPoint); });
}

// The panel and its children get the key first, and only a key they leave is offered to the
// current editor. Before initialisation all keys are refused.
BOOL CDocumentPanel::Keyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  if (!IsInitialized()) return FALSE;
  return AsCurrent([this, ket, iKey, iRepeat] {
    if (CPanel::Keyboard(ket, iKey, iRepeat)) return TRUE;
    // Keys nobody in the panel took are the current editor's to use; the pass still counts as unhandled.
    if (CBaseEditor *pbe = guiGetCurrentEditor()) pbe->ViewKeyboard(ket, iKey);
    return FALSE;
  });
}

// Data supplied by the document comes first. Otherwise the panel makes a holder of its own at the
// first request, keeps it for later calls and deletes it in the destructor.
CCustomDataHolder *CDocumentPanel::GetCustomData() {
  if (CCustomDataHolder *pcdh = GetDocumentCustomData()) return pcdh;
  if (dcp_pcdhCustomData == nullptr) dcp_pcdhCustomData = memNew<CCustomDataHolder>();
  return dcp_pcdhCustomData;
}

CString CDocumentPanel::GetDecoratedTitle() {
  CString strTitle;
  GetDocumentTitle(strTitle);
  CString strFile;
  GetFileName(strFile);
  // The disk is asked at each call, so the mark follows a change of the file's state at the next
  // caption update. A document without a file name gets no mark.
  if (strFile.Length() > 0 && filIsReadOnly(strFile)) strTitle += READ_ONLY_MARK;
  return strTitle;
}

void CDocumentPanel::UpdateCaptions(BOOL bLeaving) {
  const CString strTitle = GetDecoratedTitle();
  CGuiNode *pgnWork = guiGetWorkPanelNode();
  if (ICaptionAugment *pica = pgnWork != nullptr ? ICaptionAugment::Find(pgnWork) : nullptr) {
    const IDENT idModifier(CAPTION_MODIFIER);
    // The old suffix is removed before the new one is added, so switching documents or refreshing
    // a title does not pile up suffixes on the work panel. On leaving, it is only removed.
    if (pica->HasModifier(idModifier)) pica->RemoveModifier(idModifier);
    if (!bLeaving) pica->AddSuffix(strTitle, idModifier, 100);
  }
  // The panel's own caption is refreshed in both cases, as the title stays on the panel when the
  // document is no longer active.
  if (ICaptionAugment *pica = ICaptionAugment::Find(this)) pica->SetCaption(strTitle);
}

// ---- The interface ----

CDocumentPanel *IDocumentPanel::GetDocument() {
  // Finds the object behind the interface and checks its class before the cast. The forwarding
  // methods below take a null as failure: they answer FALSE, null or an empty string, or do
  // nothing.
  IDocumentPanel *pidp = this;
  CGuiObject *pgo = IGuiObject::GetObject(pidp);
  if (!guiIsOfClass(pgo, CDocumentPanel::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<CDocumentPanel *>(pgo);
}

BOOL IDocumentPanel::InitializeNew() {
  CDocumentPanel *pdcp = GetDocument();
  return pdcp != nullptr && pdcp->InitializeNew();
}

BOOL IDocumentPanel::LoadFromFile(const VirtualResource &vr) {
  CDocumentPanel *pdcp = GetDocument();
  return pdcp != nullptr && pdcp->LoadFromFile(vr);
}

BOOL IDocumentPanel::LoadFromResource(CResource *pres) {
  CDocumentPanel *pdcp = GetDocument();
  return pdcp != nullptr && pdcp->LoadFromResource(pres);
}

BOOL IDocumentPanel::Initialize() {
  CDocumentPanel *pdcp = GetDocument();
  if (pdcp == nullptr || !pdcp->InitializeDocument()) return FALSE;
  // Set only after InitializeDocument succeeded. From here on the panel paints its real content
  // and accepts mouse, keyboard and idle calls.
  pdcp->dcp_ulPanelFlags |= DCPF_INITIALIZED;
  return TRUE;
}

CString IDocumentPanel::GetFileName() {
  CString str;
  if (CDocumentPanel *pdcp = GetDocument()) pdcp->GetFileName(str);
  return str;
}

CResource *IDocumentPanel::GetResource() {
  CDocumentPanel *pdcp = GetDocument();
  return pdcp != nullptr ? pdcp->GetResource() : nullptr;
}

void IDocumentPanel::CollectSavingCandidates(DocumentCollectMethod dcm,
                                                   CDynamicContainer<CSavingCandidate> &cscOut) {
  if (CDocumentPanel *pdcp = GetDocument()) pdcp->CollectSavingCandidates(dcm, cscOut);
}

BOOL IDocumentPanel::SaveCandidates(const CStaticStackArray<CSavingCandidate *> &apsc) {
  CDocumentPanel *pdcp = GetDocument();
  return pdcp != nullptr && pdcp->SaveCandidates(apsc);
}

void IDocumentPanel::ResolveCandidate(CSavingCandidate *psc) {
  if (CDocumentPanel *pdcp = GetDocument()) pdcp->ResolveCandidate(psc);
}

void IDocumentPanel::SuspendCurrentEditor() {
  if (CDocumentPanel *pdcp = GetDocument()) pdcp->SuspendCurrentEditor();
}

void IDocumentPanel::ResumeCurrentEditor() {
  if (CDocumentPanel *pdcp = GetDocument()) pdcp->ResumeCurrentEditor();
}

// Answers null without a report for a null node or one of another kind, so callers can use it as a
// test.
IDocumentPanel *guiGetDocumentPanel(CGuiNode *pgn) {
  if (pgn == nullptr) return nullptr;
  IGuiObject *pgoi = CGuiObject::GetInterface(pgn);
  return guiIsOfClass(pgoi, IDocumentPanel::mdGetStaticType()) ? static_cast<IDocumentPanel *>(pgoi)
                                                                      : nullptr;
}

// Returns the hook it replaces, so a caller can put it back later or call it from its own. Null
// removes the hook.
FAllowDocumentClose guiSetAllowDocumentCloseHook(FAllowDocumentClose pfHook) {
  FAllowDocumentClose pfOld = AllowCloseHook();
  AllowCloseHook() = pfHook;
  return pfOld;
}

BOOL guiAllowDocumentClose(IDocumentPanel *pidp) {
  FAllowDocumentClose pf = AllowCloseHook();
  // Without a hook each document may close; with one, its answer is final here.
  return pf == nullptr ? TRUE : pf(pidp);
}

// Registers the panel as the kind "Document.Base", built on "Panel.Base", with separate makers for
// the object and its interface. ClassInit goes along, so the commands and the border come with the
// kind.
void guiRegisterDocumentPanelKind() {
  guiRegisterObjectKind(IDENT("Document.Base"), IDENT("Panel.Base"), &CreatePanel, &CreatePanelInterface,
                        &InitializePanel, nullptr, &ClassInit);
}

CCustomDataHolder *guiGetDocumentCustomData(CDocumentPanel *pdcp) {
  if (pdcp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pdcp->GetCustomData();
}

// ---- The GUI core's document operations, typed ----

namespace {

// The static_cast rests on guiIsDocumentNode, and guiInstallDocumentHooks tells the GUI core which
// class counts as a document. A node that fails the test becomes null, which the hooks ignore.
CDocumentPanel *AsPanel(CGuiNode *pgn) {
  return guiIsDocumentNode(pgn) ? static_cast<CDocumentPanel *>(pgn) : nullptr;
}

void HookBecomeCurrent(CGuiNode *pgn) {
  if (CDocumentPanel *pdcp = AsPanel(pgn)) pdcp->OnBecomeCurrent();
}
void HookCeaseCurrent(CGuiNode *pgn) {
  if (CDocumentPanel *pdcp = AsPanel(pgn)) pdcp->OnCeaseCurrent();
}
void HookSuspendEditor(CGuiNode *pgn) {
  if (CDocumentPanel *pdcp = AsPanel(pgn)) pdcp->SuspendCurrentEditor();
}
void HookResumeEditor(CGuiNode *pgn) {
  if (CDocumentPanel *pdcp = AsPanel(pgn)) pdcp->ResumeCurrentEditor();
}

} // namespace

// The GUI core deals in plain nodes and does not know CDocumentPanel. It gets the class and four
// functions that lead back to the panel's methods, handed over together in one record.
void guiInstallDocumentHooks() {
  CDocumentHooks dh;
  dh.dh_pdtNodeClass = CDocumentPanel::mdGetStaticType();
  dh.dh_pfBecomeCurrent = &HookBecomeCurrent;
  dh.dh_pfCeaseCurrent = &HookCeaseCurrent;
  dh.dh_pfSuspendEditor = &HookSuspendEditor;
  dh.dh_pfResumeEditor = &HookResumeEditor;
  guiSetDocumentHooks(dh);
}

// This and the next function answer null when the core has no such node or the node is no document
// panel, so callers must check.
CDocumentPanel *guiGetActiveDocument() { return AsPanel(guiGetActiveDocumentNode()); }

CDocumentPanel *guiGetCurrentDocument() { return AsPanel(guiGetCurrentDocumentNode()); }

void guiPushCurrentDocument(CDocumentPanel *pdcp) { guiPushActiveDocument(pdcp); }

void guiPopCurrentDocument(CDocumentPanel *pdcp) { guiPopActiveDocument(pdcp); }
