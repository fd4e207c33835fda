#pragma once
// CInsDlgWizard: the wizard pages that carry the strip of "< &Back", "&Next >" and "Cancel" buttons along
// their bottom edge. Page keys:
//
//   Next=<page>          the page that Next leads to (no Next target: Next is disabled)
//   Back=<page>          the page that Back leads to (none: Back is disabled)
//   NextAsInstall=<page> Next reads "&Install" ("&Uninstall" with "Uninstalling=1") and leads to the page
//   NextAsFinish=FINISH  Next reads "&Finish", ends the wizard with result 3 and Cancel is disabled
//   CustomAction00..99   action sections run on Next, up to the first empty one
//   DontConfirmCancel=1  Cancel ends the page without asking
//
// "NextAsFinish" wins over "NextAsInstall", which wins over "Next".

#include "installer/InstallerDialog.h"

class IBaseControl;

class CInsDlgWizard : public CInstallerDialog {
  MD_DECLARE_CLASS(CInsDlgWizard)
public:
  BOOL BuildControls() override;
  // Every cancel of a wizard page asks first.
  BOOL OnReject() override { return ConfirmCancel(); }

  // Asks whether to cancel (unless "DontConfirmCancel=1" or the page finishes); on Yes, OnCancelled and then
  // Cancel. FALSE when the page stays.
  virtual BOOL ConfirmCancel();
  // Whether Next may leave the page; TRUE unless a page says otherwise.
  virtual BOOL CanGoNext() { return TRUE; }
  // Called when Back leaves the page; the result is not used.
  virtual BOOL OnGoBack() { return TRUE; }
  // Called when the user confirmed the cancel; the result is not used.
  virtual BOOL OnCancelled() { return TRUE; }

  // The buttons' captions, enabling and focus after the page's state.
  void UpdateButtons();
  // The page holds Next disabled (a licence not accepted, an installation running) or lets it go again.
  void LockNext();
  void UnlockNext();

  // The button handlers ("Execute event").
  INDEX OnNext(CGuiObject *pgoSender);
  INDEX OnBack(CGuiObject *pgoSender);
  INDEX OnCancelButton(CGuiObject *pgoSender);

  CString dlg_strNext;
  CString dlg_strBack;
  BOOL dlg_bNextAsInstall = FALSE;
  BOOL dlg_bNextAsFinish = FALSE;
  BOOL dlg_bNextLocked = FALSE;
  IBaseControl *dlg_pibcNext = nullptr;   // the buttons belong to the host
  IBaseControl *dlg_pibcBack = nullptr;
  IBaseControl *dlg_pibcCancel = nullptr;
};
