// The views of a document panel: built from a stored view layout of the view holder type, stored back into
// one, and told when they join and leave the panel.

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "editor/BaseEditor.h"
#include "editor/DocumentPanel.h"
#include "editor/ViewConfigPreferences.h"
#include "editor/ViewSettings.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"

namespace {

constexpr const char *VIEW_HOLDER = "Control.ViewHolder";

// The class test comes before the cast, so a client that is not a control comes back as null, and
// so does a null node.
CBaseControl *AsControl(CGuiNode *pgn) {
  return guiIsOfClass(pgn, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgn) : nullptr;
}

// The configuration at the index of the document panels' holder type; null, reported, when either is missing.
CViewConfiguration *FindConfiguration(INDEX iConfig) {
  CViewHolderConfig *pvhc = guiFindViewHolderConfig(IDENT(VIEW_HOLDER));
  CViewConfiguration *pvc = pvhc != nullptr ? guiGetViewConfiguration(pvhc, iConfig) : nullptr;
  if (pvc == nullptr) DBG_CODEGUARD_ONCE();
  return pvc;
}

} // namespace

// The views are built between the two hooks, and EnsureSelection comes last, once they exist. The
// answer is TRUE even when no layout was found, since ActivateViewConfiguration then leaves the
// views alone.
BOOL CDocumentPanel::InitializeDocument() {
  guiActivateNode(this);
  OnCreatingViews();
  ActivateViewConfiguration(GetDefaultViewConfiguration());
  OnViewsCreated();
  dcp_eclEditors.EnsureSelection();
  return TRUE;
}

// Answers -1 without a holder configuration. Passing that on to ActivateViewConfiguration changes
// nothing, because FindConfiguration fails there on the same missing holder.
INDEX CDocumentPanel::GetDefaultViewConfiguration() {
  CViewHolderConfig *pvhc = guiFindViewHolderConfig(IDENT(VIEW_HOLDER));
  if (pvhc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return pvhc->vhc_iDefaultView;
}

// Swaps the panel's views for those of a stored layout: the old clients go, each stored view is
// created, given its settings and handed to the editors, and the maximized and active clients are
// chosen once all views are there.
void CDocumentPanel::ActivateViewConfiguration(INDEX iConfig) {
  IShiftManagerAugment *pism = IShiftManagerAugment::Find(this);
  // A layout that is not there would leave the document without any view: the views stay as they are.
  CViewConfiguration *pvc = FindConfiguration(iConfig);
  if (pvc == nullptr || pism == nullptr) {
    // FindConfiguration has already reported a missing layout, so only the missing augment is
    // reported here.
    if (pism == nullptr) DBG_CODEGUARD_ONCE();
    return;
  }
  pism->DestroyClients();
  for (INDEX iView = 0; iView < pvc->vc_asvdViews.Count(); iView++) {
    const CStoredViewData &svd = pvc->vc_asvdViews[iView];
    // A stored view without a type takes the panel's own view kind.
    const IDENT idKind = svd.svd_idViewType != IDENT() ? svd.svd_idViewType : GetViewControlKind();
    CBaseControl *pbc = guiCreateControl(this, idKind, svd.svd_rcRelative, IDENT());
    if (pbc == nullptr) {
      conError("Can't create a view of kind '%1'\n", idKind.ConstData());
      // One kind that cannot be created does not stop the others, so the panel may end up with
      // fewer clients than stored views.
      continue;
    }
    if (guiFindShiftClientAugment(pbc) == nullptr) guiAttachShiftClientAugment(pbc);
    // A view without stored settings keeps its defaults; it is still made ready and gets its editor views.
    const IDENT idSettings = guiViewControlGetSettingsName(pbc);
    if (idSettings != IDENT()) {
      if (CViewSettings *pvs = guiFindStoredViewSettings(pvc, iView, idSettings)) {
        guiViewControlApplySettings(pbc, pvs);
      }
    }
    guiViewControlSettingsApplied(pbc);
    for (INDEX iEditor = 0; iEditor < dcp_adeEditors.Count(); iEditor++) {
      CBaseEditor *pbe = dcp_adeEditors[iEditor]->ei_pbeEditor;
      if (pbe != nullptr) pbe->AddView(pbc, pvc, iView);
    }
    // Comes after the loop, so the listed editors have had AddView for this view before the
    // current one hears of it.
    if (CBaseEditor *pbe = CurrentInstanceEditor()) pbe->OnEditorViewAdded(pbc);
  }
  CStaticStackArray<CGuiNode *> apgnClients;
  pism->GetClients(apgnClients);
  // Checked against the clients really made, not the stored count: with two clients a stored index
  // of 2 is out of range and becomes -1, which means none. The correction is written into the
  // stored layout itself.
  if (pvc->vc_iMaximized != -1 && (pvc->vc_iMaximized < 0 || pvc->vc_iMaximized >= apgnClients.Count())) {
    pvc->vc_iMaximized = -1;
  }
  if (pvc->vc_iMaximized != -1) pism->MaximizeClient(apgnClients[pvc->vc_iMaximized]);
  pism->ActivateAnyClient();
  // Set only at the end, so an early return keeps the index of the layout still in place.
  dcp_iViewConfiguration = iConfig;
}

// Writes the present clients into the stored layout in client order: rectangle, maximized index,
// view settings and the current editor's view settings. Then all preferences are saved.
void CDocumentPanel::SaveViewConfiguration(INDEX iConfig) {
  IShiftManagerAugment *pism = IShiftManagerAugment::Find(this);
  CViewConfiguration *pvc = FindConfiguration(iConfig);
  if (pvc == nullptr || pism == nullptr) {
    if (pism == nullptr) DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CGuiNode *> apgnClients;
  pism->GetClients(apgnClients);
  // The stored list is brought to the client count before the loop, so that views added since the
  // last save have an entry to write to.
  guiSetStoredViewCount(IDENT(VIEW_HOLDER), iConfig, apgnClients.Count());
  guiFillNewStoredViews();
  // Cleared first, so that an index from an earlier save does not survive when no client is
  // maximized now.
  pvc->vc_iMaximized = -1;
  CGuiNode *pgnMaximized = pism->GetMaximizedClient();
  CBaseEditor *pbeCurrent = CurrentInstanceEditor();
  for (INDEX iView = 0; iView < apgnClients.Count() && iView < pvc->vc_asvdViews.Count(); iView++) {
    CGuiNode *pgn = apgnClients[iView];
    CGNodeRect rc = guiGetRelativeRect(pgn);
    if (pgn == pgnMaximized) {
      pvc->vc_iMaximized = iView;
      // While a client is maximized its present rectangle is not the one to go back to, so the
      // restore rectangle is stored instead.
      rc = pism->GetRestoreRect(pgn);
    }
    pvc->vc_asvdViews[iView].svd_rcRelative = rc;
    CBaseControl *pbc = AsControl(pgn);
    // Any client keeps its rectangle; settings exist only for controls.
    if (pbc == nullptr) continue;
    if (const CViewSettings *pvs = static_cast<const CViewSettings *>(guiViewControlGetSettings(pbc))) {
      guiStoreViewSettings(pvc, iView, guiViewControlGetSettingsName(pbc), pvs);
    }
    CBaseEditorView *pbev = pbeCurrent != nullptr ? pbeCurrent->FindEditorView(pbc) : nullptr;
    // Only the current instance editor's view is asked; settings of other editors for this control
    // are not stored here.
    if (pbev != nullptr && pbev->bev_pbevsSettings != nullptr) {
      guiStoreEditorViewSettings(pvc, iView, GetEditorViewSettingsType(pbc), pbev->bev_pbevsSettings);
    }
  }
  // The saved layout becomes the panel's current one, which SaveViewConfigurationAsDefault then
  // refers to.
  dcp_iViewConfiguration = iConfig;
  conInfo("View configuration %1 saved\n", iConfig);
  guiSaveAllPreferences();
}

// Needs a layout that was activated or saved before: an index of -1 is reported and refused.
BOOL CDocumentPanel::SaveViewConfigurationAsDefault() {
  CViewHolderConfig *pvhc = guiFindViewHolderConfig(IDENT(VIEW_HOLDER));
  if (pvhc == nullptr || dcp_iViewConfiguration == -1) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  pvhc->vhc_iDefaultView = dcp_iViewConfiguration;
  conInfo("View configuration %1 saved as default\n", dcp_iViewConfiguration);
  return TRUE;
}

// Empty when there is no current editor or it has no view on this control.
IDENT CDocumentPanel::GetEditorViewSettingsType(CBaseControl *pbcView) {
  CBaseEditor *pbe = CurrentInstanceEditor();
  CBaseEditorView *pbev = pbe != nullptr ? pbe->FindEditorView(pbcView) : nullptr;
  if (pbev == nullptr) return IDENT();
  IDENT idType;
  pbev->GetSettingsType(idType);
  return idType;
}

// Falls back in steps: the last active client, then the maximized one, then the first in the list.
// Null when there is no client or the one chosen is not a control.
CBaseControl *CDocumentPanel::GetActiveView() {
  IShiftManagerAugment *pism = IShiftManagerAugment::Find(this);
  if (pism == nullptr) return nullptr;
  CGuiNode *pgn = pism->GetLastActiveClient();
  if (pgn == nullptr) pgn = pism->GetMaximizedClient();
  if (pgn == nullptr) {
    CStaticStackArray<CGuiNode *> apgn;
    pism->GetClients(apgn);
    if (apgn.Count() > 0) pgn = apgn[0];
  }
  return AsControl(pgn);
}

void CDocumentPanel::OnViewJoined(CGuiNode *pgnClient) {
  if (CBaseControl *pbc = AsControl(pgnClient)) guiViewControlAttach(pbc, this);
}

// Undoes the joining in reverse: the current editor is told while its view on the control has not
// been removed yet, then the editors drop their views, and the control is detached from the panel
// last.
void CDocumentPanel::OnViewLeft(CGuiNode *pgnClient) {
  CBaseControl *pbc = AsControl(pgnClient);
  if (CBaseEditor *pbe = CurrentInstanceEditor()) pbe->OnEditorViewRemoving(pbc);
  for (INDEX i = 0; i < dcp_adeEditors.Count(); i++) {
    CBaseEditor *pbe = dcp_adeEditors[i]->ei_pbeEditor;
    if (pbe != nullptr && pbc != nullptr) pbe->RemoveView(pbc);
  }
  if (pbc != nullptr) guiViewControlDetach(pbc, this);
}
