/*
 * Carries every view pass through one bracket: the view becomes the GUI's current view, the begin
 * hooks run, then the work, then the end hooks, and the current view goes back to null. Inside it
 * the work is shared out between the view's own hooks, the tools of the current tools handler and,
 * except when painting, the active editor. Idle and update passes ask everyone and join the
 * answers, while mouse and keyboard passes stop at the first taker. The rest registers the control
 * kinds, the settings kind, the screenshot command and a table of plain functions that lead into
 * the same methods.
 */
#include "editor/ViewControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "editor/BaseEditor.h"
#include "editor/ToolsHandler.h"
#include "editor/ViewConfigPreferences.h"
#include "editor/ViewHolderControl.h"
#include "editor/ViewSettings.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/ScreenShot.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "editor/DocumentPanel.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CViewControl, CBaseControl, 1, 0)
MD_END_CLASS();

namespace {

// OnInitialize joins this group and OnPaint asks whether the view is active in it, so both must
// use the same name.
const char *const FOCUS_GROUP = "ActivationGroup.FocusedControl";
// Names both the router entry made in OnInitialize and the handler made in InitializeViewType; the
// two have to agree.
const char *const HANDLER_NAME = "CommandHandler.ViewControl";
// The same text as CViewControl::GetSettingsKind answers in the header; change both together.
const char *const SETTINGS_KIND = "View settings";

// The lead tool (the action tool while one runs, else the default tool; may be null) and the modifiers.
template <class FCall> void ForEachTool(CToolsHandler *pth, FCall fCall) {
  if (pth == nullptr) return;
  CTool *ptlLead = CToolsHandler::LeadTool(pth);
  if (ptlLead != nullptr) fCall(ptlLead);
  // With an action tool running and two modifiers, fCall runs three times: action tool, first
  // modifier, second modifier.
  for (INDEX i = 0; i < pth->th_atlModifierTools.Count(); i++) fCall(pth->th_atlModifierTools[i]);
}

// Runs one pass inside the view's bracket; the pass answers what the caller returns.
template <class FWork> BOOL RunBracketed(CViewControl *pvc, FWork fWork) {
  // The answer of BeginViewEvent is dropped; only the work decides the result. An early return
  // inside the work comes back here, so EndViewEvent still follows it.
  pvc->BeginViewEvent();
  const BOOL bAnswer = fWork();
  pvc->EndViewEvent();
  return bAnswer;
}

} // namespace

CViewControl::CViewControl() { bc_ulControlFlags |= BCF_CANHAVEFOCUS; }

CViewControl::~CViewControl() {
  guiDeleteViewSettings(vc_pvsSettings);
  vc_pvsSettings = nullptr;
  // A view that goes away in the middle of its own pass leaves no dangling current view behind.
  if (guiGetCurrentView() == this) guiSetCurrentView(nullptr);
}

// Finds each augment before attaching one, so that an augment the node already has is used and not
// doubled. Every later step is skipped when its augment could not be had.
void CViewControl::OnInitialize() {
  CBaseControl::OnInitialize();
  const IDENT idFocus(FOCUS_GROUP);
  IActivationAugment *piaa = IActivationAugment::Find(this);
  if (piaa == nullptr) {
    piaa = IActivationAugment::Attach(this);
    // Only an augment attached here joins the group; one that was already present keeps the groups
    // it has.
    if (piaa != nullptr) piaa->JoinGroup(idFocus, TRUE);
  }
  if (piaa != nullptr) piaa->SetAutoActivate(idFocus, TRUE);
  if (guiFindKeyboardFocusAugment(this) == nullptr) guiAttachKeyboardFocusAugment(this);
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(HANDLER_NAME), TRUE);
  if (piaa != nullptr) piaa->SetHoverAutoActivate(idFocus, TRUE);
}

// The bracket's hooks go to this editor, while the passes ask edGetActiveEditor; the two need not
// be the same one.
CBaseEditor *CViewControl::DocumentEditor() {
  return vc_pdcpDocument != nullptr ? vc_pdcpDocument->GetCurrentEditor() : nullptr;
}

BOOL CViewControl::BeginViewEvent() {
  // Set before any hook runs, so that the hooks already find the current view in place.
  guiSetCurrentView(GetView());
  BOOL bAnswer = OnBeginViewEvent() ? TRUE : FALSE;
  CBaseEditor *pbe = DocumentEditor();
  // The editor's hook runs even when the view's own hook has answered TRUE; the answers are
  // joined, not short-circuited.
  if (pbe != nullptr && pbe->OnBeginViewEvent() != 0) bAnswer = TRUE;
  return bAnswer;
}

BOOL CViewControl::EndViewEvent() {
  BOOL bAnswer = OnEndViewEvent() ? TRUE : FALSE;
  CBaseEditor *pbe = DocumentEditor();
  if (pbe != nullptr && pbe->OnEndViewEvent() != 0) bAnswer = TRUE;
  // Cleared last, so the end hooks still see the current view. It becomes null and not the former
  // view, so a bracket opened inside another leaves the outer one without a current view.
  guiSetCurrentView(nullptr);
  return bAnswer;
}

CDocumentPanel *CViewControl::GetDocumentPanel() {
  // Read from the node tree and not from vc_pdcpDocument, so it can differ from the document that
  // SetDocument was given.
  CGuiNode *pgnParent = gn_pgnp->gnp_pgnParent;
  return guiIsOfClass(pgnParent, CDocumentPanel::mdGetStaticType()) ? static_cast<CDocumentPanel *>(pgnParent)
                                                                     : nullptr;
}

BOOL CViewControl::OnPreIdle() {
  // Nobody's answer stops the others here. ToolsPreIdle as defined below answers TRUE even without
  // tools, so the pass answers TRUE unless a derived view overrides it.
  return RunBracketed(this, [this]() {
    BOOL bAny = OnViewPreIdle() ? TRUE : FALSE;
    if (ToolsPreIdle()) bAny = TRUE;
    CBaseEditor *pbe = edGetActiveEditor();
    if (pbe != nullptr && pbe->ViewPreIdle()) bAny = TRUE;
    return bAny;
  });
}

BOOL CViewControl::OnIdle() {
  // The base's idle work runs outside the bracket, with no current view set by this pass, and its
  // answer is not used.
  CBaseControl::OnIdle();
  return RunBracketed(this, [this]() {
    BOOL bAny = OnViewIdle() ? TRUE : FALSE;
    if (ToolsIdle()) bAny = TRUE;
    CBaseEditor *pbe = edGetActiveEditor();
    if (pbe != nullptr && pbe->ViewIdle()) bAny = TRUE;
    return bAny;
  });
}

BOOL CViewControl::OnUpdate() {
  return RunBracketed(this, [this]() {
    BOOL bAny = FALSE;
    CBaseEditor *pbe = edGetActiveEditor();
    // Here the editor goes first, so the view's hook and the tools work on what it has just
    // updated; in the idle passes it comes last.
    if (pbe != nullptr && pbe->ViewUpdate()) bAny = TRUE;
    if (OnViewUpdate()) bAny = TRUE;
    if (ToolsUpdate()) bAny = TRUE;
    return bAny;
  });
}

BOOL CViewControl::OnPaint(CDrawPort *pdp) {
  // The fill comes before the pass, since it would otherwise cover what the pass paints. Without
  // settings, or with an empty colour name, nothing is filled.
  if (vc_pvsSettings != nullptr && !vc_pvsSettings->vs_idBackColor.IsEmpty() && pdp != nullptr) {
    gfuFillDrawPort(guiGetColor(vc_pvsSettings->vs_idBackColor));
  }
  const BOOL bAnswer = RunBracketed(this, [this, pdp]() {
    BOOL bAny = OnViewPaint(pdp) ? TRUE : FALSE;
    // Tools paint after the view's own hook and so on top of it. The active editor is not asked in
    // this pass.
    if (ToolsPaint(pdp)) bAny = TRUE;
    return bAny;
  });
  // The screenshot is of the document's active view only, so a document with several views gives one picture.
  IActivationAugment *piaa = IActivationAugment::Find(this);
  // Done after the pass, so the picture holds the tools' drawing too.
  if (pdp != nullptr && piaa != nullptr && piaa->IsActive(IDENT(FOCUS_GROUP))) gfuSaveScreenShot(pdp);
  return bAnswer;
}

BOOL CViewControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  // The pass works on a copy, so the caller's point is never changed from here.
  const Vector2l vAt = vPoint;
  return RunBracketed(this, [this, met, vAt]() {
    // The order is the priority: a tool that takes the event hides it from the view's hook and
    // from the editor.
    if (ToolsMouse(met, vAt)) return TRUE;
    if (OnViewMouse(met, vAt)) return TRUE;
    CBaseEditor *pbe = edGetActiveEditor();
    if (pbe != nullptr && pbe->ViewMouse(this, met, vAt)) return TRUE;
    // A plain event that nobody took is still the view's: the wheel, a drag passing over and a request for a
    // tip go on to the nodes below.
    return guiIsPlainMouseEvent(met);
  });
}

BOOL CViewControl::OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX /*iRepeat*/) {
  return RunBracketed(this, [this, ket, iKey]() {
    // Same priority as for the mouse, but a key that nobody takes answers FALSE, with no exception
    // for plain events.
    if (ToolsKeyboard(ket, iKey)) return TRUE;
    if (OnViewKeyboard(ket, iKey)) return TRUE;
    CBaseEditor *pbe = edGetActiveEditor();
    return pbe != nullptr && pbe->ViewKeyboard(ket, iKey) ? TRUE : FALSE;
  });
}

BOOL CViewControl::OnActivate() {
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CViewControl::OnDeactivate() {
  guiQueueRepaint(this);
  return TRUE;
}

void CViewControl::SetSettings(const CViewSettings &vs) {
  if (vc_pvsSettings == nullptr) vc_pvsSettings = memNew<CViewSettings>();
  // Copying into the existing object keeps pointers handed out by GetSettings valid. The qualified
  // call runs CViewSettings' own CopyFrom whatever the object's class.
  vc_pvsSettings->CViewSettings::CopyFrom(vs);
}

BOOL CViewControl::ToolsPreIdle() {
  // The tools' hooks give no answer that is used; TRUE comes back whether one tool, several or
  // none ran. ToolsIdle and ToolsUpdate work the same way.
  ForEachTool(edGetCurrentToolsHandler(), [](CTool *ptl) { ptl->OnViewPreIdle(); });
  return TRUE;
}

BOOL CViewControl::ToolsIdle() {
  ForEachTool(edGetCurrentToolsHandler(), [](CTool *ptl) { ptl->OnViewIdle(); });
  return TRUE;
}

BOOL CViewControl::ToolsUpdate() {
  ForEachTool(edGetCurrentToolsHandler(), [](CTool *ptl) { ptl->OnViewUpdate(); });
  return TRUE;
}

BOOL CViewControl::ToolsPaint(CDrawPort *pdp) {
  CToolsHandler *pth = edGetCurrentToolsHandler();
  if (pth == nullptr) return TRUE;
  // Two rounds: every tool renders first, and only then do the overlays come, so no tool's
  // rendering covers another's overlay. This round also runs with a null draw port, which Render
  // then receives.
  ForEachTool(pth, [pdp](CTool *ptl) { ptl->Render(pdp); });
  if (pdp == nullptr) return TRUE;
  // Paired with gfuPopDrawPort below; a return between the two would leave the draw port on the
  // stack.
  gfuBeginDrawPort(pdp, TRUE);
  ForEachTool(pth, [pdp](CTool *ptl) { ptl->PaintOverlay(pdp); });
  gfuPopDrawPort();
  return TRUE;
}

BOOL CViewControl::ToolsNotifyA(IDENT idArg) {
  // This one reaches the tools' OnViewNotification, while ToolsNotifyB reaches their
  // OnEditorNotification; nothing else differs.
  ForEachTool(edGetCurrentToolsHandler(), [idArg](CTool *ptl) { ptl->OnViewNotification(idArg); });
  return TRUE;
}

BOOL CViewControl::ToolsNotifyB(IDENT idArg) {
  ForEachTool(edGetCurrentToolsHandler(), [idArg](CTool *ptl) { ptl->OnEditorNotification(idArg); });
  return TRUE;
}

BOOL CViewControl::ToolsMouse(MouseEventType met, const Vector2l &vPoint) {
  return edOfferToTools(edGetCurrentToolsHandler(),
                        [this, met, &vPoint](CTool *ptl) { return toolHandleMouse(ptl, met, vPoint, this); });
}

BOOL CViewControl::ToolsKeyboard(KeyboardEventType ket, INDEX iKey) {
  return edOfferToTools(edGetCurrentToolsHandler(), [ket, iKey](CTool *ptl) {
    // Turns any non-zero answer into TRUE; 0 passes the key on to the next tool.
    return ptl->OnViewKeyboard(ket, iKey) != 0 ? TRUE : FALSE;
  });
}

CViewControl *edGetViewControl(CGuiNode *pgn) {
  return guiIsOfClass(pgn, CViewControl::mdGetStaticType()) ? static_cast<CViewControl *>(pgn) : nullptr;
}

// ---- Kinds, the screenshot command and the old interface ----

namespace {

INDEX CmdTakeScreenshot(void *) {
  // Draws nothing itself; the saving is done by gfuSaveScreenShot when the active view paints.
  gfuTakeScreenShot();
  return TRUE;
}

void *NewViewSettings() { return memNew<CViewSettings>(); }

void AddDefaultViewSettings(void *pViewConfiguration, INDEX iView, INDEX /*iConfig*/) {
  // Each call makes a new settings object, so two views never share one.
  AddStoredViewSettings(static_cast<CViewConfiguration *>(pViewConfiguration), iView, IDENT(SETTINGS_KIND),
                        memNew<CViewSettings>());
}

// Alt+F11.
const ULONG KEY_ALT_F11 = 0x4000005B;

INDEX InitializeViewType(IDENT) {
  // The first run registers the settings kind with its callbacks; a later run finds it and only
  // adds the settings that are missing.
  if (guiFindViewSettings(IDENT(SETTINGS_KIND)) == nullptr) {
    guiRegisterViewSettings(IDENT(SETTINGS_KIND), IDENT(), &NewViewSettings, &AddMissingViewSettings, nullptr,
                            &AddDefaultViewSettings);
  } else {
    AddMissingViewSettings(IDENT(SETTINGS_KIND));
  }
  // Keeps a repeated run from creating the handler again and binding its shortcut twice.
  if (guiFindCommandHandler(IDENT(HANDLER_NAME)) != nullptr) return 1;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_NAME));
  CCommandHandler::RegisterCommand(pch, "Command.TakeScreenshot", "Take screenshot", &CmdTakeScreenshot, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.TakeScreenshot", "", KEY_ALT_F11, CAE_DIRECT_KEYPRESS, nullptr);
  return 1;
}

INDEX InitializeViewHolderType(IDENT idType) {
  if (guiFindViewHolderConfig(idType) == nullptr) AddHolderType(idType);
  return 1;
}

CGuiObject *CreateView() { return memNew<CViewControl>(); }
CGuiObject *CreateViewHolder() { return memNew<CViewHolderControl>(); }
IGuiObject *CreateControlInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

void RegisterKind(IDENT idType, FCreateControl pfCreate, FControlClassInit pfClassInit) {
  // Kinds and control types are looked up separately because they live for different spans: on a
  // second GUI start the kind can still be there while the type has to be registered anew.
  if (guiFindObjectKind(idType) == nullptr) {
    guiRegisterObjectKind(idType, IDENT("Control.Base"), pfCreate, &CreateControlInterface, &InitializeNothing,
                          nullptr, &ClassInitNothing);
  }
  // The skin's types are emptied when the GUI stops; each start registers them again.
  if (guiFindControlType(idType) == nullptr) guiRegisterControlType(idType, IDENT("Control.Base"), pfCreate, pfClassInit, nullptr);
}

// The old interface: every operation acts on views only.
void ViewAttach(CGuiNode *pgnView, CGuiNode *pgnDocument) {
  CViewControl *pvc = edGetViewControl(pgnView);
  if (pvc == nullptr) return;
  // A node that is not a document panel is stored as null, so attaching one leaves the view
  // without a document.
  pvc->SetDocument(guiIsOfClass(pgnDocument, CDocumentPanel::mdGetStaticType())
                       ? static_cast<CDocumentPanel *>(pgnDocument)
                       : nullptr);
}
void ViewDetach(CGuiNode *pgnView, CGuiNode *) {
  CViewControl *pvc = edGetViewControl(pgnView);
  if (pvc != nullptr) pvc->ClearDocument();
}
CGuiNode *ViewGetDocument(CGuiNode *pgnView) {
  CViewControl *pvc = edGetViewControl(pgnView);
  // Answers the parent panel, not the document stored by ViewAttach.
  return pvc != nullptr ? pvc->GetDocumentPanel() : nullptr;
}
CGuiNode *ViewGetTarget(CGuiNode *pgn) {
  // A node that is no view is its own target, as callers that act on "the view or the node" expect.
  CViewControl *pvc = edGetViewControl(pgn);
  return pvc != nullptr ? pvc->GetView() : pgn;
}
IDENT ViewGetSettingsName(CGuiNode *pgnView) {
  CViewControl *pvc = edGetViewControl(pgnView);
  IDENT idKind;
  if (pvc != nullptr) pvc->GetSettingsKind(idKind);
  // Stays a default IDENT when the node is no view.
  return idKind;
}
void *ViewGetSettings(CGuiNode *pgnView) {
  CViewControl *pvc = edGetViewControl(pgnView);
  // The object still belongs to the view; callers must not delete it.
  return pvc != nullptr ? pvc->GetSettings() : nullptr;
}
void ViewApplySettings(CGuiNode *pgnView, void *pSettings) {
  CViewControl *pvc = edGetViewControl(pgnView);
  // The cast is unchecked: pSettings has to point at a CViewSettings.
  if (pvc != nullptr && pSettings != nullptr) pvc->SetSettings(*static_cast<CViewSettings *>(pSettings));
}
void ViewSettingsApplied(CGuiNode *pgnView) {
  CViewControl *pvc = edGetViewControl(pgnView);
  if (pvc != nullptr) pvc->CreateToolbar();
}
BOOL ViewBeginAction(CGuiNode *pgnView) {
  CViewControl *pvc = edGetViewControl(pgnView);
  // Each begin needs a matching ViewEndAction, or the view stays current. FALSE can mean either no
  // view or no hook that answered.
  return pvc != nullptr ? pvc->BeginViewEvent() : FALSE;
}
BOOL ViewEndAction(CGuiNode *pgnView) {
  CViewControl *pvc = edGetViewControl(pgnView);
  return pvc != nullptr ? pvc->EndViewEvent() : FALSE;
}

} // namespace

// Can run again on each GUI start: the operations are simply set anew, and RegisterKind skips what
// is still registered.
void edRegisterViewControls() {
  CViewControlOperations vco;
  vco.vco_pfAttach = &ViewAttach;
  vco.vco_pfDetach = &ViewDetach;
  vco.vco_pfGetDocument = &ViewGetDocument;
  vco.vco_pfGetTarget = &ViewGetTarget;
  vco.vco_pfGetSettingsName = &ViewGetSettingsName;
  vco.vco_pfGetSettings = &ViewGetSettings;
  vco.vco_pfApplySettings = &ViewApplySettings;
  vco.vco_pfSettingsApplied = &ViewSettingsApplied;
  vco.vco_pfBeginAction = &ViewBeginAction;
  vco.vco_pfEndAction = &ViewEndAction;
  guiSetViewControlOperations(vco);
  RegisterKind(IDENT("Control.ViewHolder"), &CreateViewHolder, &InitializeViewHolderType);
  RegisterKind(IDENT("Control.View"), &CreateView, &InitializeViewType);
}

SVC_DECLARE_SERVICE(ViewControls, EngineGUI, 1, 110, SST_AUTOMATIC, edRegisterViewControls, nullptr);
