/*
 * Puts a strip of three buttons along a page's bottom edge and turns their presses into a result
 * code and the name of the page to show next. BuildControls reads the page's keys into target
 * names and mode flags; UpdateButtons derives captions, enabling and focus from these, and the
 * handlers derive the outcome. So BuildControls has to run before the others have anything to work
 * on. Each handler stores its result first and ends the modal run last.
 */
#include "installer/pages/Wizard.h"

#include "core/base/CodeGuard.h"
#include "core/base/Formatter.h"
#include "core/base/Translate.h"
#include "core/meta/Registration.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "installer/InstallerInstance.h"
#include "installer/InstallerMessageBox.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInsDlgWizard, CInstallerDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The buttons span 31 to 9 units above the strip's bottom, so they are 22 high with 14 left above
// them, which includes the separator.
constexpr SLONG BUTTON_STRIP_HEIGHT = 45;
// Indexes 0 to 99, all of which fit the two digits of the key name.
constexpr INDEX CUSTOM_ACTIONS = 100;

// A coordinate glued n units from the parent's far edge, as a legacy value.
constexpr SLONG Glued(SLONG sl) { return 300000 - sl; }

struct CStripButton {
  const char *sb_strCaption;
  SLONG sb_aslRect[4];
  // The table casts wizard methods to this type, so a handler may be called only on a wizard page.
  FDialogMethod sb_pfHandler;
};

CBaseControl *ControlOf(IBaseControl *pibc) { return guiGetControl(pibc); }

// Enables or disables a button, touching its lock only when the state changes.
void SetButtonEnabled(IBaseControl *pibc, BOOL bEnabled) {
  CBaseControl *pbc = ControlOf(pibc);
  if (pbc == nullptr) return;
  if (guiIsNodeEnabled(pbc) == bEnabled) return;
  if (bEnabled) {
    guiEnableNode(pbc);
  } else {
    guiDisableNode(pbc);
  }
}

} // namespace

BOOL CInsDlgWizard::BuildControls() {
  if (!CInstallerDialog::BuildControls()) return FALSE;
  CGuiNode *pgnHost = GetHost();
  IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(pgnHost), GNS_BOTTOM, BUTTON_STRIP_HEIGHT, IDENT());
  // Without a holder the buttons go straight onto the host; their offsets count from the far
  // edges, so they still sit at the bottom right.
  CGuiNode *pgnStrip = pihd != nullptr ? pihd->GetNode() : pgnHost;

  // A separator line across the top of the strip.
  IPlainNode *pipn = guiCreatePlainNode(pgnStrip, CGNodeRect{CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCFixed(2)}, IDENT());
  if (pipn != nullptr) IBorderDecorator::Attach(pipn, IDENT("Border.Separator"), FALSE, IDENT());

  // The row order matters: the results are picked by index below. Cancel runs from 88 to 8 units
  // off the right edge, so it is 80 wide; Next ends at 93, leaving a gap of 5, and Back ends at
  // 173, where Next begins.
  const CStripButton asb[] = {
      {"VODOInstaller.ButtonCancel=Cancel", {Glued(88), Glued(31), Glued(8), Glued(9)},
       static_cast<FDialogMethod>(&CInsDlgWizard::OnCancelButton)},
      {"VODOInstaller.ButtonNext=&Next >", {Glued(173), Glued(31), Glued(93), Glued(9)},
       static_cast<FDialogMethod>(&CInsDlgWizard::OnNext)},
      {"VODOInstaller.ButtonBack=< &Back", {Glued(253), Glued(31), Glued(173), Glued(9)},
       static_cast<FDialogMethod>(&CInsDlgWizard::OnBack)},
  };
  IBaseControl *apibc[3] = {};
  for (INDEX i = 0; i < 3; i++) {
    const CStripButton &sb = asb[i];
    apibc[i] = CreateControlEx("Control.Button", "", sb.sb_aslRect, strTranslate(sb.sb_strCaption), "Execute event",
                               sb.sb_pfHandler);
    // CreateControlEx is not told of the strip, so the button is moved onto it here.
    if (apibc[i] != nullptr) guiSetParent(apibc[i]->GetNode(), pgnStrip);
  }
  dlg_pibcCancel = apibc[0];
  dlg_pibcNext = apibc[1];
  dlg_pibcBack = apibc[2];

  dlg_strBack = GetKey("Back");
  const CString strNextAsFinish = GetKey("NextAsFinish");
  const CString strNextAsInstall = GetKey("NextAsInstall");
  if (!strNextAsFinish.IsEmpty()) {
    // The value only marks the page ("FINISH"); nothing follows a finish.
    dlg_strNext = strNextAsFinish;
    // The non-empty target matters even here: UpdateButtons disables Next when it is empty.
    dlg_bNextAsFinish = TRUE;
    dlg_bNextAsInstall = FALSE;
  } else if (!strNextAsInstall.IsEmpty()) {
    dlg_strNext = strNextAsInstall;
    dlg_bNextAsInstall = TRUE;
    dlg_bNextAsFinish = FALSE;
  } else {
    dlg_strNext = GetKey("Next");
    dlg_bNextAsInstall = FALSE;
    dlg_bNextAsFinish = FALSE;
  }
  UpdateButtons();
  return TRUE;
}

void CInsDlgWizard::UpdateButtons() {
  // The buttons go with the host.
  if (GetHost() == nullptr) return;
  SetButtonEnabled(dlg_pibcBack, !dlg_strBack.IsEmpty());
  // Enabled first, so that only the finish branch below has to disable it.
  SetButtonEnabled(dlg_pibcCancel, TRUE);
  CString strNextCaption;
  if (dlg_bNextAsFinish) {
    strNextCaption = strTranslate("VODOInstaller.ButtonFinish=&Finish");
    SetButtonEnabled(dlg_pibcCancel, FALSE);
  } else if (dlg_bNextAsInstall) {
    strNextCaption = GetKey("Uninstalling").EqualsNoCase("1") ? strTranslate("VODOInstaller.ButtonUninstall=&Uninstall")
                                                               : strTranslate("VODOInstaller.ButtonInstall=&Install");
  } else {
    strNextCaption = strTranslate("VODOInstaller.ButtonNext=&Next >");
  }
  CBaseControl *pbcNext = ControlOf(dlg_pibcNext);
  if (pbcNext == nullptr) return;
  pbcNext->SetCaption(strNextCaption);
  // Both conditions must hold: UnlockNext does not enable Next on a page without a target.
  const BOOL bNextEnabled = !dlg_strNext.IsEmpty() && !dlg_bNextLocked;
  // Asked before the state changes: a disabled control loses the focus by itself.
  const BOOL bNextFocused = guiGetFocusedControl() == pbcNext;
  SetButtonEnabled(dlg_pibcNext, bNextEnabled);
  if (bNextEnabled) {
    // This happens on each update that leaves Next enabled, wherever the focus was before.
    guiSetFocusedControl(pbcNext);
  } else if (bNextFocused && ControlOf(dlg_pibcCancel) != nullptr) {
    guiSetFocusedControl(ControlOf(dlg_pibcCancel));
  }
}

void CInsDlgWizard::LockNext() {
  // The flag is kept even without a host, when UpdateButtons does nothing; BuildControls does not
  // reset it and applies it at its end.
  dlg_bNextLocked = TRUE;
  UpdateButtons();
}

void CInsDlgWizard::UnlockNext() {
  dlg_bNextLocked = FALSE;
  UpdateButtons();
}

INDEX CInsDlgWizard::OnNext(CGuiObject *) {
  if (!CanGoNext()) return TRUE;
  for (INDEX iAction = 0; iAction < CUSTOM_ACTIONS && dlg_pinInstance != nullptr; iAction++) {
    const CString strKey = strPrintF("CustomAction%1", fmtSpec(iAction, "02"));
    const CString strAction = GetKey(strKey);
    // With 00 and 02 set but not 01, only action 00 runs.
    if (strAction.IsEmpty()) break;
    // An action that cannot be done ends the wizard: the pages after it count on what it was to do.
    if (!dlg_pinInstance->TryExecuteAction(strAction, TRUE, dlg_strName + "." + strKey)) {
      // Actions that already ran are not undone here, and dlg_strNextDialog stays as it was.
      dlg_iResult = IDR_FAILED;
      if (GetHost() != nullptr && IsModal()) EndModal();
      return TRUE;
    }
  }
  if (dlg_bNextAsFinish) {
    // The next page's name is left alone, so the "FINISH" mark is not passed on as a page.
    dlg_iResult = IDR_FINISH;
  } else {
    dlg_iResult = IDR_NEXT;
    dlg_strNextDialog = dlg_strNext;
  }
  if (GetHost() != nullptr && IsModal()) EndModal();
  return TRUE;
}

INDEX CInsDlgWizard::OnBack(CGuiObject *) {
  // Called before the two assignments, which overwrite whatever an override puts in those fields.
  OnGoBack();
  dlg_iResult = IDR_BACK;
  dlg_strNextDialog = dlg_strBack;
  if (GetHost() != nullptr && IsModal()) EndModal();
  return TRUE;
}

INDEX CInsDlgWizard::OnCancelButton(CGuiObject *) {
  // Goes through the virtual OnReject, so an override of it also governs the button.
  OnReject();
  return TRUE;
}

BOOL CInsDlgWizard::ConfirmCancel() {
  const BOOL bAsk = !GetKey("DontConfirmCancel").EqualsNoCase("1") && !dlg_bNextAsFinish;
  if (bAsk) {
    CStaticStackArray<CString> astrButtons;
    astrButtons.Push(strTranslate("VODOInstaller.ButtonYes=&Yes"));
    astrButtons.Push(strTranslate("VODOInstaller.ButtonNo=&No"));
    const CString strQuestion =
        strTranslate("VODOInstaller.CancelConfirm=Are you sure you want to cancel the installation?");
    const INDEX iAnswer = insShowMessageBox(
        "", dlg_pinInstance != nullptr ? dlg_pinInstance->GetModeText("CancelConfirm", strQuestion) : strQuestion,
        IDENT("Icon.Warning"), astrButtons, 1, 1);
    // Index 0 is Yes, the first button pushed; with any other answer the page stays.
    if (iAnswer != 0) return FALSE;
  }
  // Also reached when no question was asked.
  OnCancelled();
  return Cancel();
}
