/*
 * Moves an editor between its states and owns what goes with them: the editor views, their
 * settings and the one active preferences object. Activate and Deactivate mirror each other, as do
 * SetAsPrimary and UnsetAsPrimary: what is done first on the way in is undone last on the way out.
 * The current pair differs, as the tools holder is told before the hook in both directions. Each
 * change sends its message last, when the flags are already up to date. Commands and keys reach
 * the editor through the router made in the constructor, which calls back with the editor's
 * pointer.
 */
#include "editor/BaseEditor.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "editor/EditorInfoTip.h"
#include "editor/ToolsHandler.h"
#include "editor/ToolsHolder.h"
#include "editor/ViewConfigPreferences.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "editor/DocumentPanel.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/Preferences.h"

#include <utility>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(EditorFlags)
  MD_VALUE(EF_INITIALIZED, "Editor is initialized")
  MD_VALUE(EF_ACTIVE, "Editor is active")
  MD_VALUE(EF_PRIMARY, "Primary editor")
MD_END_ENUM();

MD_BEGIN_CLASS(CEditorData, void, 1, MDO_CREATABLE)
  MD_MEMBER(ed_ulFlags, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CBaseEditorView, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(bev_pbcView, "1")
  MD_MEMBER(bev_pbeEditor, "2")
  MD_MEMBER(bev_pbevsSettings, "3").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CBaseEditor, CGuiObject, 1, 0)
  MD_MEMBER(be_ulEditorFlags, "1").Type("EditorFlags")
  MD_MEMBER(be_abevEditorViews, "2").Flags(SMF_OWNED)
  MD_MEMBER(be_pcmdhCommandHandler, "3")
  MD_MEMBER(be_pcrCommandRouter, "4")
  MD_MEMBER(be_pdcpDocument, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(IBaseEditor, IGuiObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CEditorPreferences, CBasePreferences, 3, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT ROUTER_ACTIVE_EDITOR("CommandRouter.ActiveEditor");

// The router's callback for its handler. pvData is the CBaseEditor pointer given at construction,
// so the cast must name exactly that class. The handler is asked for at each call, which lets a
// concrete editor set it after the base constructor has run.
CCommandHandler *EditorHandlerOfRouter(void *pvData) {
  return pvData != nullptr ? static_cast<CBaseEditor *>(pvData)->GetCommandHandler() : nullptr;
}

INDEX EditorKeyOfRouter(void *pvData, KeyboardEventType ket, INDEX iKey, INDEX) {
  return pvData != nullptr ? static_cast<CBaseEditor *>(pvData)->OnViewKeyboard(ket, iKey) : 0;
}

// The router of the panel's first node router; reported and null when the panel has none.
CCommandRouter *PanelMainRouter(CDocumentPanel *pdcp) {
  ICommandRouterAugment *pica = pdcp != nullptr ? guiFindCommandRouterAugment(pdcp) : nullptr;
  CCommandRouter *pcr = pica != nullptr ? pica->GetRouter() : nullptr;
  if (pcr == nullptr) DBG_CODEGUARD_ONCE();
  return pcr;
}

void SendToEditor(CBaseEditor *pbe, const char *strMessage) { CGuiObject::SendMessage(pbe, IDENT(strMessage)); }

// Returning a reference to a local static lets one function serve both reading and installing, and
// makes the slot usable from another unit's static initialisation, whatever the order of the
// units.
FSceneSelectionSwitch &SceneSelectionSwitch() {
  static FSceneSelectionSwitch s_pf = nullptr;
  return s_pf;
}

void SwitchSceneSelection(CSceneSelection *pss, BOOL bActive) {
  // An editor without a selection leaves here, before the missing switch could be reported on its
  // behalf.
  if (pss == nullptr) return;
  FSceneSelectionSwitch pf = SceneSelectionSwitch();
  if (pf == nullptr) {
    guiReportMissingOnce("scene selection switch", "The editor's scene selection is left as it is: no '%1'.\n");
    return;
  }
  pf(pss, bActive);
}

CEditorPreferences *&ActiveEditorPreferences() {
  static CEditorPreferences *s_pep = nullptr;
  return s_pep;
}

CBasePreferences *CreateEditorPreferences() { return memNew<CEditorPreferences>(); }

// The cast relies on the page being registered with CreateEditorPreferences, which makes objects
// of this class. The object becomes the active one and is deleted when another replaces it.
void ApplyEditorPreferences(CBasePreferences *pbp) {
  guiSetEditorPreferences(static_cast<CEditorPreferences *>(pbp));
}

} // namespace

// --- CEditorData ------------------------------------------------------------------------------------------

CEditorData::CEditorData(const CEditorData &ed) : ed_ulFlags(ed.ed_ulFlags & ~EDF_OWNED), ed_mpValue(ed.ed_mpValue) {}

// The source keeps its pointer to the value but loses the owned bit, so just one of the two
// records destroys the value.
CEditorData::CEditorData(CEditorData &&ed) noexcept : ed_ulFlags(ed.ed_ulFlags), ed_mpValue(ed.ed_mpValue) {
  ed.ed_ulFlags &= ~EDF_OWNED;
}

CEditorData &CEditorData::operator=(const CEditorData &ed) {
  // Assigning a record to itself must stop here, since Clear would destroy or forget the very
  // value about to be copied.
  if (&ed == this) return *this;
  Clear();
  // Only the owned bit is dropped and the other bits are copied: flags of 5 arrive as 4.
  ed_ulFlags = ed.ed_ulFlags & ~EDF_OWNED;
  ed_mpValue = ed.ed_mpValue;
  return *this;
}

CEditorData &CEditorData::operator=(CEditorData &&ed) noexcept {
  if (&ed == this) return *this;
  Clear();
  ed_ulFlags = ed.ed_ulFlags;
  ed_mpValue = ed.ed_mpValue;
  ed.ed_ulFlags &= ~EDF_OWNED;
  return *this;
}

CEditorData::~CEditorData() { Clear(); }

// Destroys the value only when it is both owned and valid. The owned bit goes afterwards and the
// other flag bits stay, so a second call has nothing to destroy.
void CEditorData::Clear() {
  if ((ed_ulFlags & EDF_OWNED) && ed_mpValue.IsValid()) mdtDeleteValue(ed_mpValue.mp_pdtDataType, ed_mpValue.mp_pObject);
  ed_ulFlags &= ~EDF_OWNED;
  ed_mpValue = CMetaPointer();
}

// --- CBaseEditorView --------------------------------------------------------------------------------------

CBaseEditorView::~CBaseEditorView() {
  guiDeleteEditorViewSettings(bev_pbevsSettings);
  bev_pbevsSettings = nullptr;
}

CBaseEditorViewSettings *CBaseEditorView::Initialize(CBaseControl *pbcView, CBaseEditor *pbeEditor,
                                                     CViewConfiguration *pvcConfig, INDEX iStoredView) {
  bev_pbcView = pbcView;
  bev_pbeEditor = pbeEditor;
  // The kind comes from a virtual call, so a derived view finds stored settings of its own kind
  // without overriding Initialize.
  IDENT idKind;
  GetSettingsType(idKind);
  CBaseEditorViewSettings *pbevsStored =
      pvcConfig != nullptr ? guiFindStoredEditorViewSettings(pvcConfig, iStoredView, idKind) : nullptr;
  return InitializeSettings(pbevsStored);
}

void CBaseEditorView::GetSettingsType(IDENT &idType) { idType = IDENT(BASE_EDITOR_VIEW_SETTINGS); }

CBaseEditorViewSettings *CBaseEditorView::InitializeSettings(CBaseEditorViewSettings *pbevsStored) {
  if (pbevsStored == nullptr) return nullptr;
  // Settings made by an earlier call are reused. The stored ones serve here only as a sign that
  // some exist; their values are not read.
  if (bev_pbevsSettings == nullptr) bev_pbevsSettings = memNew<CBaseEditorViewSettings>();
  return bev_pbevsSettings;
}

// --- CBaseEditor ------------------------------------------------------------------------------------------

CBaseEditor::CBaseEditor()
    : be_pcrCommandRouter(guiCreateCommandRouter(this, nullptr, &EditorHandlerOfRouter, &EditorKeyOfRouter)) {}

CBaseEditor::~CBaseEditor() {
  // The router goes first because it holds this editor's pointer and calls back through it.
  guiDestroyCommandRouter(be_pcrCommandRouter);
  be_pcrCommandRouter = nullptr;
  // The views are the editor's; a panel that forgot to remove them must not leak them.
  be_abevEditorViews.DeleteAll();
}

void CBaseEditor::GetEditorType(IDENT &idType) { idType = IDENT("Base editor"); }

CBaseEditorView *CBaseEditor::CreateEditorView(CBaseControl *pbcView, CViewConfiguration *pvcConfig,
                                               INDEX iStoredView) {
  CBaseEditorView *pbev = memNew<CBaseEditorView>();
  // The result is ignored on purpose: null only means that there were no stored settings, and the
  // view is still usable without them.
  pbev->Initialize(pbcView, this, pvcConfig, iStoredView);
  return pbev;
}

void CBaseEditor::DeleteEditorView(CBaseEditorView *pbev) {
  if (pbev != nullptr) memDeleteObject(pbev);
}

CBaseEditorView *CBaseEditor::FindEditorView(CBaseControl *pbcView) {
  for (INDEX i = 0; i < be_abevEditorViews.Count(); i++) {
    CBaseEditorView *pbev = be_abevEditorViews[i];
    if (pbev != nullptr && pbev->bev_pbcView == pbcView) return pbev;
  }
  return nullptr;
}

// Hooks the editor's router under the panel's main router, then runs the hook, then switches the
// selection on. A panel without a main router does not stop the activation; only the attachment is
// left out. EF_ACTIVE is still clear during OnActivate and already set when the message goes out.
void CBaseEditor::Activate(CDocumentPanel *pdcp, CEditorData *ped) {
  if (be_ulEditorFlags & EF_ACTIVE) return;
  CCommandRouter *pcrMain = PanelMainRouter(pdcp);
  if (pcrMain != nullptr) guiAttachSubRouter(pcrMain, be_pcrCommandRouter, ROUTER_ACTIVE_EDITOR, 1000, FALSE);
  OnActivate(pdcp, ped);
  SwitchSceneSelection(GetSceneSelection(), TRUE);
  be_ulEditorFlags |= EF_ACTIVE;
  SendToEditor(this, "Message.EditorActivated");
}

void CBaseEditor::Deactivate(CDocumentPanel *pdcp, CEditorData *ped) {
  if (!(be_ulEditorFlags & EF_ACTIVE)) return;
  SwitchSceneSelection(GetSceneSelection(), FALSE);
  OnDeactivate(pdcp, ped);
  // The main router is looked up again rather than remembered, so the panel given here must be the
  // one given to Activate for the detachment to find its counterpart.
  CCommandRouter *pcrMain = PanelMainRouter(pdcp);
  if (pcrMain != nullptr) guiDetachSubRouter(pcrMain, be_pcrCommandRouter, ROUTER_ACTIVE_EDITOR);
  // Clears one bit and keeps the rest: flags of 7 become 5, still initialised and primary.
  be_ulEditorFlags &= ~ULONG(EF_ACTIVE);
  SendToEditor(this, "Message.EditorDeactivated");
}

void CBaseEditor::SetAsPrimary(CDocumentPanel *pdcp) {
  be_ulEditorFlags |= EF_PRIMARY;
  OnSetAsPrimary(pdcp);
  CToolsHolder *ptho = GetToolsHolder();
  if (ptho != nullptr) ptho->SetPrimary();
  SendToEditor(this, "Message.SetAsPrimaryEditor");
}

void CBaseEditor::UnsetAsPrimary(CDocumentPanel *pdcp) {
  CToolsHolder *ptho = GetToolsHolder();
  if (ptho != nullptr) ptho->UnsetPrimary();
  OnUnsetAsPrimary(pdcp);
  be_ulEditorFlags &= ~ULONG(EF_PRIMARY);
  SendToEditor(this, "Message.UnsetAsPrimaryEditor");
}

// Turns the tools on before the hook and before the default tool starts. pbeEditor and ped are
// only passed on to the hook.
void CBaseEditor::SetAsCurrent(CDocumentPanel *pdcp, CBaseEditor *pbeEditor, CEditorData *ped) {
  CToolsHolder *ptho = GetToolsHolder();
  if (ptho != nullptr) ptho->SetCurrent();
  OnSetAsCurrent(pdcp, pbeEditor, ped);
  if (!(be_ulEditorFlags & EF_INITIALIZED)) {
    IDENT idTool;
    GetDefaultTool(idTool);
    // Started in this editor's own handler: the current document may be another panel's, and its editor
    // must not receive this editor's tool.
    if (!idTool.IsEmpty()) {
      CToolsHandler *pth = ptho != nullptr ? ptho->GetToolsHandler() : nullptr;
      if (pth == nullptr) {
        DBG_CODEGUARD_ONCE();
      } else {
        CTool *ptl = CToolsHandler::CreateTool(idTool);
        if (ptl != nullptr) CToolsHandler::StartTool(pth, ptl);
      }
    }
    // Set even when there was no default tool or it could not be started, so the attempt is made
    // once in the editor's life and later calls leave the user's tool alone.
    be_ulEditorFlags |= EF_INITIALIZED;
  }
  SendToEditor(this, "Message.SetAsCurrentEditor");
}

void CBaseEditor::UnsetAsCurrent(CDocumentPanel *pdcp, CEditorData *ped) {
  CToolsHolder *ptho = GetToolsHolder();
  if (ptho != nullptr) ptho->UnsetCurrent();
  OnUnsetAsCurrent(pdcp, ped);
  SendToEditor(this, "Message.UnsetAsCurrentEditor");
}

// A null from CreateEditorView is not listed, so the list gains only real views.
CBaseEditorView *CBaseEditor::AddView(CBaseControl *pbcView, CViewConfiguration *pvcConfig, INDEX iStoredView) {
  CBaseEditorView *pbev = CreateEditorView(pbcView, pvcConfig, iStoredView);
  if (pbev != nullptr) be_abevEditorViews.Add(pbev);
  return pbev;
}

void CBaseEditor::RemoveView(CBaseControl *pbcView) {
  CBaseEditorView *pbev = FindEditorView(pbcView);
  if (pbev == nullptr) return;
  // The view leaves the list before it is deleted, so the list does not hold a dangling pointer
  // meanwhile. DeleteEditorView is virtual, which lets an editor with its own CreateEditorView
  // also free the view its own way.
  be_abevEditorViews.Remove(pbev);
  DeleteEditorView(pbev);
}

void CBaseEditor::ReleaseTools(CDocumentPanel *) {
  CToolsHolder *ptho = GetToolsHolder();
  if (ptho != nullptr) ptho->Release();
}

BOOL CBaseEditor::ViewMouse(CBaseControl *pbcView, MouseEventType met, const Vector2l &vPoint) {
  if (!OnViewMouse(pbcView, met, vPoint)) return FALSE;
  // Only the view's request for a tip is answered with one: a tip offered for any other event would never be
  // taken up by the tips' idle pass and would stay behind.
  if (met == MET_REQUEST_INFOTIP) guiShowEditorInfoTip(this);
  return TRUE;
}

// --- Globals ----------------------------------------------------------------------------------------------

void guiSetEditorPreferences(CEditorPreferences *pep) {
  CEditorPreferences *&pepActive = ActiveEditorPreferences();
  // Setting the active object again must do nothing: the next step would delete it and then store
  // the dead pointer. A null argument deletes the active object and leaves none.
  if (pepActive == pep) return;
  if (pepActive != nullptr) memDeleteObject(pepActive);
  pepActive = pep;
}

CEditorPreferences *guiGetEditorPreferences() { return ActiveEditorPreferences(); }

FSceneSelectionSwitch edSetSceneSelectionSwitch(FSceneSelectionSwitch pfSwitch) {
  // The old switch is read before the slot is overwritten, so that the caller can put it back
  // later.
  const FSceneSelectionSwitch pfOld = SceneSelectionSwitch();
  SceneSelectionSwitch() = pfSwitch;
  return pfOld;
}

CBaseEditor *edGetActiveEditor() {
  CDocumentPanel *pdcp = guiGetCurrentDocument();
  return pdcp != nullptr ? pdcp->GetCurrentEditor() : nullptr;
}

void guiRegisterBaseEditor() {
  guiRegisterPreferencePage(IDENT("Editors"), "EditingKit", &CreateEditorPreferences, &ApplyEditorPreferences,
                            nullptr);
}

namespace {
// The comma expression makes the registration call while static objects are initialised and then
// yields true for the constant, which exists only to trigger that call.
[[maybe_unused]] const bool g_bBaseEditorRegistered = (guiAddStartRegistration(&guiRegisterBaseEditor, FALSE), true);
} // namespace
