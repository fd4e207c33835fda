#pragma once
// CInsDlgInstalling: the page on which the installation, or the uninstallation, happens. It does not wait
// for the user: its Run builds the action list, does every action while a caption and a weighted progress
// bar show what is going on, asks Retry, Ignore or Abort when an action fails, and after an abort or a
// confirmed cancel undoes what was done. With the page key "Uninstalling=1" it undoes every action of the
// record of an earlier installation instead. The page's keys are the wizard's; Next stays locked while the
// work runs, and the page ends by itself:
//
//   all done, "NextAsFinish"       result 3 (Finish): the wizard ends
//   all done                       result 1, on to the Next or NextAsInstall target
//   rolled back (abort, cancel)    result 4 (failed), status IST_ERROR
//   an undo step of an uninstallation failed: result 4 as well, after the caption said so
//
// Unattended runs put this page first in a custom ini with "NextAsFinish": the program's exit status then
// tells how the installation ended (CInstallerInstance::GetExitStatus), and no question is asked.

#include "installer/InstallActions.h"
#include "installer/pages/Frame.h"

class CInstallerInstance;
class IBaseControl;
class IProgressControl;
class CInsDlgInstalling;

// What the installing page gives the actions while they run: its caption, its bar, its error question and
// its cancel state.
class CInstallingPageHost : public CInstallRunHost {
public:
  explicit CInstallingPageHost(CInsDlgInstalling &page) : iph_page(page) {}
  void ShowCaption(const CString &strCaption) override;
  void ShowProgress(FLOAT fProgress, const CString &strCaption) override;
  InstallFailureAnswer AskAboutFailure(const CString &strError) override;
  BOOL IsCancelled() override;
  BOOL AskForDisk(INDEX iDiskNo) override;
  void OnRollingBack() override;
  void LookAtInput() override;
  void OnPastUndo() override;
  void OnUndoFailed(const CString &strError) override;
  void OnIgnored(const CString &strError) override;
  void OnStopped(const CString &strReason) override;

private:
  CInsDlgInstalling &iph_page;
};

class CInsDlgInstalling : public CInsDlgCommon {
  MD_DECLARE_CLASS(CInsDlgInstalling)
public:
  CInsDlgInstalling() : dlg_iphHost(*this) {}

  BOOL BuildControls() override;
  // The installing loop; returns when the work is over, with the result set.
  void Run() override;
  // Cancel, Escape and a close of the window ask nothing once the run cannot honour a Yes any more: while it
  // rolls back, and once it is past what it can undo.
  BOOL ConfirmCancel() override;

  // The caption label and the bar with its percentage caption; a repaint is queued.
  void ShowCaption(const CString &strCaption);
  void ShowProgress(FLOAT fProgress, const CString &strCaption);
  // Lets the GUI process what waits (input, layout, painting) once, without waiting.
  void PumpOnce();
  // An unattended installation: this page is the first page of install mode and finishes the wizard
  // ("NextAsFinish"), as an unattended ini sets it up. Nobody is there to answer, so the page asks nothing:
  // a failed action aborts the installation and a missing disk gives up, both rolled back, and the program
  // ends with a non-zero exit status.
  BOOL IsUnattended() const;
  // Sets "KeptItems" to the list of what the uninstallation left for the user (empty when nothing).
  void ShowKeptItems(CInstallerInstance &inst);
  // False, after the log and the caption said so, when the destination's volume has less free space than
  // "RequiredSpace" asks.
  BOOL HasSpaceForInstallation(CInstallerInstance &inst);

  IBaseControl *dlg_pibcCaption = nullptr;  // the label of what is being done; belongs to the host
  IBaseControl *dlg_pibcProgress = nullptr; // the progress control; belongs to the host
  BOOL dlg_bUninstalling = FALSE;
  CString dlg_strCaption; // what the caption label was last given
  // What the installation skipped after Ignore: the texts of the failures.
  CStaticStackArray<CString> dlg_astrSkipped;
  // What an uninstallation could not remove: the texts of its failed undo steps.
  CStaticStackArray<CString> dlg_astrNotRemoved;
  // What the last run ended with, for the program's exit status.
  InstallRunResult dlg_irrLastRun = IRR_INSTALLED;
  // The run rolls back or is past what it can undo: there is nothing left to cancel.
  BOOL dlg_bCancelClosed = FALSE;

private:
  CInstallingPageHost dlg_iphHost;
};
