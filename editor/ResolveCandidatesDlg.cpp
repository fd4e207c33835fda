/*
 * Asks one modal question about a caller's candidates and returns the answer. The run function
 * publishes the dialog in a static pointer, creates it, fills the grid, runs it and reads the
 * result before letting go of it. Row and candidate are tied together: the candidate holds its row
 * pointer, and the row's controls are bound to the candidate's data sources. The candidates belong
 * to the caller, so their row pointers must be nulled whenever the list is refilled or the dialog
 * goes.
 */
#include "editor/ResolveCandidatesDlg.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/DocumentSaving.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/CheckBoxControl.h"
#include "gui/core/DataPath.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CResolveCandidatesDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr const char *CANDIDATE_LIST = "ResolveCandidatesDlg.CandidateList";
constexpr const char *COLUMN_STATUS = "Column.ResolveStatus";
constexpr const char *COLUMN_NAME = "Column.CandidateName";
constexpr const char *COLUMN_METHOD = "Column.ResolveMethod";
constexpr const char *CMD_SAVE = "Command.SaveCandidates";
constexpr const char *CMD_DONTSAVE = "Command.DontSaveCandidates";
constexpr const char *CMD_CANCEL = "Command.CancelCandidateSave";

// A legacy coordinate n pixels from the far edge.
constexpr SLONG G(SLONG sl) { return 300000 - sl; }

constexpr INDEX DIALOG_WIDTH = 560;
constexpr INDEX DIALOG_HEIGHT = 256;
constexpr ULONG DIALOG_FLAGS = 0x1271;

// Returned by reference so that the run function and the destructor can set the pointer as well as
// read it. It holds no reference on the dialog.
CResolveCandidatesDlg *&CurrentDialog() {
  static CResolveCandidatesDlg *s_prcd = nullptr;
  return s_prcd;
}

// The context must be a CDialog pointer; it is cast further only after the class check. Another
// class is reported and gives null, which the commands answer with 0.
CResolveCandidatesDlg *DialogOfCommand(void *pContext) {
  CDialog *pdlg = static_cast<CDialog *>(pContext);
  if (!guiIsOfClass(pdlg, CResolveCandidatesDlg::md_pdtClassType)) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<CResolveCandidatesDlg *>(pdlg);
}

INDEX EndWithResult(void *pContext, INDEX iResult) {
  CResolveCandidatesDlg *prcd = DialogOfCommand(pContext);
  if (prcd == nullptr) return 0;
  // Stored before Close, so the answer is in place when the modal run ends.
  prcd->rcd_iResult = iResult;
  prcd->Close();
  return 1;
}

INDEX ExecuteSave(void *pContext) {
  CResolveCandidatesDlg *prcd = DialogOfCommand(pContext);
  // The ticks are tested again here, so executing the command with nothing ticked leaves the
  // dialog open even if CanSave was not asked.
  if (prcd == nullptr || !prcd->IsAnyTicked()) return 0;
  return EndWithResult(pContext, RCR_SAVE);
}
INDEX CanSave(void *pContext) {
  CResolveCandidatesDlg *prcd = DialogOfCommand(pContext);
  return prcd != nullptr && prcd->IsAnyTicked();
}
INDEX ExecuteDontSave(void *pContext) { return EndWithResult(pContext, RCR_DONTSAVE); }
INDEX ExecuteCancel(void *pContext) { return EndWithResult(pContext, RCR_CANCEL); }

INDEX OnStateChanged(void *pContext, CGuiObject *) {
  // This context is the dialog's own pointer from guiSubscribeEvent, not a command context, so it
  // is cast straight to the class.
  return static_cast<CResolveCandidatesDlg *>(pContext)->OnCheckBoxChanged();
}

CBaseControl *CellControl(CTreeGridControl *ptgc, CTreeGridNode *ptgn, const char *strColumn) {
  return ptgc->GetNodeControl(ptgn, ptgc->GetColumnIndex(IDENT(strColumn)));
}

} // namespace

CResolveCandidatesDlg *guiGetResolveCandidatesDlg() { return CurrentDialog(); }

CResolveCandidatesDlg::~CResolveCandidatesDlg() {
  // The candidates can outlive the dialog and must not keep pointers to its rows.
  for (CSavingCandidate *psc : rcd_apscCandidates) psc->sc_ptgnRow = nullptr;
  if (CurrentDialog() == this) CurrentDialog() = nullptr;
}

BOOL CResolveCandidatesDlg::CreateControls() {
  if (GetHost() == nullptr) return FALSE;
  // The list ends 24 pixels above the bottom edge, which leaves room for the buttons, whose tops
  // are at 22.
  const SLONG aslList[4] = {3, 3, G(3), G(24)};
  CTreeGridControl *ptgc =
      guiGetTreeGridControl(CreateControl(IDENT("Control.TreeGrid_NC"), aslList, IDENT(CANDIDATE_LIST)));
  if (ptgc != nullptr) {
    ptgc->SetShowGrid(FALSE);
    ptgc->SetUseExpandIcon(FALSE);
    // The three widths add up to 1 (0.04 + 0.8 + 0.16); widening one column means narrowing
    // another.
    ptgc->AddColumn("Status", IDENT(), 0.04f, IDENT(COLUMN_STATUS));
    ptgc->AddColumn("Candidates", IDENT(), 0.8f, IDENT(COLUMN_NAME));
    ptgc->AddColumn("ResolveMethod", IDENT(), 0.16f, IDENT(COLUMN_METHOD));
  }
  struct CButtonRow {
    const char *br_strCaption;
    SLONG br_aslRect[4];
    const char *br_strCommand;
  };
  // Each rectangle is left, top, right, bottom. "&Yes" runs from 230 to 160 pixels before the
  // right edge, so it is 70 wide, and from 22 to 2 above the bottom, so 20 high; 5 pixels separate
  // the buttons.
  const CButtonRow abr[] = {
      {"&Yes", {G(230), G(22), G(160), G(2)}, CMD_SAVE},
      {"&No", {G(155), G(22), G(85), G(2)}, CMD_DONTSAVE},
      {"Cancel", {G(80), G(22), G(10), G(2)}, CMD_CANCEL},
  };
  CreateCommandHandler(IDENT("CommandHandler.DocumentManager"));
  RegisterCommand(CMD_SAVE, "", &ExecuteSave, &CanSave);
  RegisterCommand(CMD_DONTSAVE, "", &ExecuteDontSave, nullptr);
  RegisterCommand(CMD_CANCEL, "", &ExecuteCancel, nullptr);
  for (const CButtonRow &br : abr) {
    CBaseControl *pbc = guiGetControl(CreateControl(IDENT("Control.Button"), br.br_aslRect, IDENT()));
    if (pbc == nullptr) continue;
    pbc->SetCaption(br.br_strCaption);
    pbc->SetCommand(IDENT(br.br_strCommand), "");
  }
  return TRUE;
}

BOOL CResolveCandidatesDlg::OnAccept() {
  rcd_iResult = RCR_SAVE;
  return TRUE;
}

BOOL CResolveCandidatesDlg::OnReject() {
  rcd_iResult = RCR_CANCEL;
  return TRUE;
}

BOOL CResolveCandidatesDlg::CanAccept() { return IsAnyTicked(); }

BOOL CResolveCandidatesDlg::IsAnyTicked() const {
  for (const CSavingCandidate *psc : rcd_apscCandidates) {
    if (psc->sc_bSaveCandidate) return TRUE;
  }
  return FALSE;
}

CTreeGridControl *CResolveCandidatesDlg::GetCandidateList() {
  CTreeGridControl *ptgc = nullptr;
  CBaseControl *pbc = GetControl(IDENT(CANDIDATE_LIST), TRUE, TRUE);
  if (guiIsOfClass(pbc, CTreeGridControl::md_pdtClassType)) ptgc = static_cast<CTreeGridControl *>(pbc);
  if (ptgc == nullptr) DBG_CODEGUARD_ONCE();
  return ptgc;
}

// Searches by row pointer and not by the index stored in the row: that index counts the caller's
// list, while this one is shorter once a row could not be made or a candidate was forgotten.
CSavingCandidate *CResolveCandidatesDlg::CandidateOfRow(CTreeGridNode *ptgn) const {
  if (ptgn == nullptr) return nullptr;
  for (CSavingCandidate *psc : rcd_apscCandidates) {
    if (psc->sc_ptgnRow == ptgn) return psc;
  }
  return nullptr;
}

void CResolveCandidatesDlg::ListCandidates(const CStaticStackArray<CSavingCandidate *> &apsc) {
  // Done before the list is emptied, since afterwards the old candidates can't be reached to drop
  // their rows.
  for (CSavingCandidate *psc : rcd_apscCandidates) psc->sc_ptgnRow = nullptr;
  rcd_apscCandidates.Clear();
  CTreeGridControl *ptgc = GetCandidateList();
  if (ptgc == nullptr) return;
  ptgc->ClearTree(TRUE);
  for (INDEX i = 0; i < apsc.Count(); i++) {
    CSavingCandidate *psc = apsc[i];
    CTreeGridNode *ptgn = ptgc->AddNode(nullptr, FALSE, FALSE, FALSE, IDENT());
    if (ptgn == nullptr) continue;
    // The row keeps the candidate's place in the list; the candidate keeps its row.
    ptgc->SetNodeData(ptgn, ULONG(i));
    psc->sc_ptgnRow = ptgn;
    // The candidate must be listed with its row before RefreshRow below, which reports and skips
    // one it can't find by its row.
    rcd_apscCandidates.Push(psc);

    CBaseControl *pbcCheck = ptgc->SetControlValue(ptgn, IDENT(COLUMN_STATUS), IDENT("Control.CheckBox"));
    if (pbcCheck != nullptr) {
      pbcCheck->SetDataPath(CDataPath(&psc->sc_dsSaveCandidate), "");
      pbcCheck->SetCaption("");
      if (guiIsOfClass(pbcCheck, CCheckBoxControl::md_pdtClassType)) {
        static_cast<CCheckBoxControl *>(pbcCheck)->SetAutoCaption(FALSE);
      }
      // Subscribed after the data path and caption are set, so setting them does not call
      // OnStateChanged.
      guiSubscribeEvent(pbcCheck, IDENT("State changed event"), this, &OnStateChanged, "CResolveCandidatesDlg");
    }
    CBaseControl *pbcMethod = ptgc->SetControlValue(ptgn, IDENT(COLUMN_METHOD), IDENT("Control.DropDown"));
    if (pbcMethod != nullptr) pbcMethod->SetDataPath(CDataPath(&psc->sc_dsResolveMethod), "");
    // Comes after both cells are filled, because RefreshRow needs the check box and the drop-down
    // and gives up if either is missing.
    RefreshRow(psc);
    const IDENT idIcon(psc->IsFlagged() ? "Icon.InvalidFile" : "Icon.BlankFile");
    ptgc->SetTextValue(ptgn, IDENT(COLUMN_NAME), guiDescribeSavingCandidate(*psc), idIcon);
  }
}

void CResolveCandidatesDlg::RefreshRow(CSavingCandidate *psc) {
  if (psc == nullptr || psc->sc_ptgnRow == nullptr || CandidateOfRow(psc->sc_ptgnRow) != psc) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CTreeGridControl *ptgc = GetCandidateList();
  if (ptgc == nullptr) return;
  CBaseControl *pbcCheck = CellControl(ptgc, psc->sc_ptgnRow, COLUMN_STATUS);
  CBaseControl *pbcMethod = CellControl(ptgc, psc->sc_ptgnRow, COLUMN_METHOD);
  if (pbcCheck == nullptr || pbcMethod == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const BOOL bEnable = !psc->IsUnsavable();
  if (bEnable != guiIsNodeEnabled(pbcCheck)) {
    if (bEnable) guiEnableNode(pbcCheck);
    else guiDisableNode(pbcCheck);
  }
  const BOOL bShow = psc->IsFlagged() && psc->sc_bSaveCandidate;
  // Equal means out of step here, since one side says shown and the other hidden: TRUE and TRUE
  // shows the control, FALSE and FALSE hides it.
  if (bShow == guiIsNodeHidden(pbcMethod)) {
    if (bShow) guiShowNode(pbcMethod);
    else guiHideNode(pbcMethod);
  }
}

void CResolveCandidatesDlg::ForgetCandidate(CSavingCandidate *psc) {
  for (INDEX i = 0; i < rcd_apscCandidates.Count(); i++) {
    if (rcd_apscCandidates[i] != psc) continue;
    // The indices shift after the deletion, so the search ends here. The row stays in the grid,
    // but CandidateOfRow answers null for it from now on.
    rcd_apscCandidates.Delete(i);
    return;
  }
}

BOOL CResolveCandidatesDlg::OnCheckBoxChanged() {
  CTreeGridControl *ptgc = GetCandidateList();
  if (ptgc == nullptr) return FALSE;
  CTreeGridNode *ptgnFocused = ptgc->tgc_ptgnFocused;
  CSavingCandidate *pscFocused = CandidateOfRow(ptgnFocused);
  if (pscFocused == nullptr) return FALSE;
  // The state spreads only if the focused row is itself selected. With A, B and C selected, A
  // focused and just ticked, and C unsavable, B is ticked and C keeps its state.
  if (ptgc->IsNodeSelected(ptgnFocused)) {
    for (CTreeGridNode *ptgn : ptgc->tgc_atgnSelection) {
      CSavingCandidate *psc = CandidateOfRow(ptgn);
      // A file that can't be saved can't be ticked, not even together with others.
      if (psc != nullptr && psc != pscFocused && !psc->IsUnsavable()) {
        psc->sc_bSaveCandidate = pscFocused->sc_bSaveCandidate;
      }
    }
  }
  guiSetFocusedControl(ptgc);
  return TRUE;
}

INDEX guiRunResolveCandidatesDialog(const CStaticStackArray<CSavingCandidate *> &apsc, const CString &strMessage) {
  if (CurrentDialog() != nullptr) {
    // One question about the documents at a time.
    DBG_CODEGUARD_ONCE();
    return RCR_CANCEL;
  }
  CResolveCandidatesDlg *prcd = memNew<CResolveCandidatesDlg>();
  // Held across the run: the dialog's result is read after its host is gone.
  CSmartObject::AddRef(prcd);
  // Published before Create, so that code running during creation already finds the dialog.
  CurrentDialog() = prcd;
  Box2l box;
  guiGetCenteredBox(box, DIALOG_WIDTH, DIALOG_HEIGHT);
  INDEX iResult = RCR_CANCEL;
  if (prcd->Create(CGNodeRect(box), strMessage, IDENT(), DIALOG_FLAGS, IDENT("Panel.Base"), nullptr) != nullptr) {
    // The grid exists only once Create has run CreateControls, so the rows can't be listed
    // earlier.
    prcd->ListCandidates(apsc);
    prcd->Activate();
    prcd->DoModal();
    iResult = prcd->rcd_iResult;
  } else {
    DBG_CODEGUARD_ONCE();
  }
  // The list is emptied before the release, so the destructor, whenever it runs, touches no
  // candidate the caller may have destroyed by then.
  for (CSavingCandidate *psc : prcd->rcd_apscCandidates) psc->sc_ptgnRow = nullptr;
  prcd->rcd_apscCandidates.Clear();
  // Cleared here as well as in the destructor, because another holder of a reference could delay
  // the destructor and block the next run.
  if (CurrentDialog() == prcd) CurrentDialog() = nullptr;
  CSmartObject::Release(prcd);
  return iResult;
}
