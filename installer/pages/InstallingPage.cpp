#include "installer/pages/InstallingPage.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/meta/Registration.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ProgressControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeAlign.h"
#include "installer/InstallerInstance.h"
#include "installer/InstallerMessageBox.h"
#include "installer/pages/FolderPaths.h"
#include "core/io/FileSystem.h"

#include <string>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInsDlgInstalling, CInsDlgCommon, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// A coordinate glued n units from the parent's far edge, as a legacy value.
constexpr SLONG Glued(SLONG sl) { return 300000 - sl; }

} // namespace

// ---- the host of the actions ----------------------------------------------------------------------------

void CInstallingPageHost::ShowCaption(const CString &strCaption) { iph_page.ShowCaption(strCaption); }

void CInstallingPageHost::ShowProgress(FLOAT fProgress, const CString &strCaption) {
  iph_page.ShowProgress(fProgress, strCaption);
  iph_page.PumpOnce();
}

InstallFailureAnswer CInstallingPageHost::AskAboutFailure(const CString &strError) {
  if (iph_page.IsUnattended()) {
    // Retry, the box's default, would wait for the same failure forever; Ignore would leave an installation
    // that lacks a part without anyone knowing. Abort leaves the computer as it was.
    conError("The installation is unattended: it is aborted after this error, without asking.\n");
    iph_page.dlg_iResult = IDR_FAILED;
    return IFA_ABORT;
  }
  CStaticStackArray<CString> astrButtons;
  astrButtons.Push(strTranslate("VODOInstaller.ButtonRetry=&Retry"));
  astrButtons.Push(strTranslate("VODOInstaller.ButtonIgnore=&Ignore"));
  astrButtons.Push(strTranslate("VODOInstaller.ButtonAbort=&Abort"));
  const CString strText = strPrintF(strTranslate("VODOInstaller.InstallationError=An error occured while installing:\n"
                                                 "%1\nDo you want to retry the action, ignore it, or abort the "
                                                 "installation?"),
                                    strError);
  // Enter, Escape and closing the box retry.
  const INDEX iAnswer = insShowMessageBox("", strText, IDENT("Icon.Stop"), astrButtons, 0, 0);
  if (iAnswer == 0) return IFA_RETRY;
  if (iAnswer == 1) return IFA_IGNORE;
  // No box to ask with answers -1: nobody can be asked, so nothing more is risked.
  iph_page.dlg_iResult = IDR_FAILED;
  return IFA_ABORT;
}

BOOL CInstallingPageHost::IsCancelled() {
  // A confirmed cancel (5), a Back (2) or an abort (4): the run stops and rolls back.
  return iph_page.dlg_iResult != IDR_NONE;
}

BOOL CInstallingPageHost::AskForDisk(INDEX iDiskNo) {
  if (iph_page.IsUnattended()) {
    conError("The installation is unattended: disk %1 is missing, and nobody can insert it.\n", iDiskNo);
    iph_page.dlg_iResult = IDR_FAILED;
    return FALSE;
  }
  CStaticStackArray<CString> astrButtons;
  astrButtons.Push(strTranslate("VODOInstaller.ButtonOk=&Ok"));
  astrButtons.Push(strTranslate("VODOInstaller.ButtonCancel=&Cancel"));
  const CString strText = strPrintF(strTranslate("VODOInstaller.InsertDisk=Please insert disk %1 and press Ok."), iDiskNo);
  if (insShowMessageBox("", strText, IDENT("Icon.Warning"), astrButtons, 0, 1) == 0) return TRUE;
  iph_page.Cancel();
  return FALSE;
}

void CInstallingPageHost::OnIgnored(const CString &strError) {
  iph_page.dlg_astrSkipped.Push(insUserText(strError));
}

void CInstallingPageHost::OnStopped(const CString &strReason) {
  iph_page.ShowCaption(insUserText(strReason));
  iph_page.dlg_iResult = IDR_FAILED;
  // The window closes after this page: a user who is there reads why first.
  if (iph_page.IsUnattended()) return;
  CStaticStackArray<CString> astrButtons;
  astrButtons.Push(strTranslate("VODOInstaller.ButtonOk=&Ok"));
  insShowMessageBox("", strReason, IDENT("Icon.Stop"), astrButtons, 0, 0);
}

void CInstallingPageHost::OnUndoFailed(const CString &strError) {
  iph_page.dlg_astrNotRemoved.Push(insUserText(strError));
}

void CInstallingPageHost::OnRollingBack() {
  // Nothing can be cancelled any more once the changes are being undone. A Cancel that led here is disabled
  // already, and a lock taken twice is a fault of its own.
  iph_page.dlg_bCancelClosed = TRUE;
  CBaseControl *pbcCancel = guiGetControl(iph_page.dlg_pibcCancel);
  if (pbcCancel != nullptr && guiIsNodeEnabled(pbcCancel)) guiDisableNode(pbcCancel);
}

void CInstallingPageHost::LookAtInput() {
  iph_page.PumpOnce();
}

void CInstallingPageHost::OnPastUndo() {
  // As for a rollback: a question asked now would take a Yes that nothing honours.
  OnRollingBack();
}

// ---- the page -------------------------------------------------------------------------------------------

BOOL CInsDlgInstalling::BuildControls() {
  // The common frame: the header with the title, the explanation and the small logo.
  if (!CInsDlgCommon::BuildControls()) return FALSE;
  const SLONG aslCaption[4] = {20, 60, Glued(20), 80};
  dlg_pibcCaption = CreateControl(IDENT("Control.Label"), aslCaption, IDENT());
  const SLONG aslProgress[4] = {20, 100, Glued(20), 120};
  dlg_pibcProgress = CreateControl(IDENT("Control.Progress"), aslProgress, IDENT());
  CBaseControl *pbcProgress = guiGetControl(dlg_pibcProgress);
  ICaptionAugment *pica = pbcProgress != nullptr ? ICaptionAugment::Find(pbcProgress) : nullptr;
  if (pica != nullptr) {
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_CENTER;
    gna.gna_gnav = GNAV_CENTER;
    pica->SetAlignment(gna);
  }
  dlg_bUninstalling = GetKey("Uninstalling").EqualsNoCase("1");
  return TRUE;
}

void CInsDlgInstalling::ShowCaption(const CString &strCaption) {
  dlg_strCaption = strCaption;
  if (dlg_pibcCaption != nullptr) guiControlSetCaption(dlg_pibcCaption, strCaption);
}

void CInsDlgInstalling::ShowProgress(FLOAT fProgress, const CString &strCaption) {
  CBaseControl *pbc = guiGetControl(dlg_pibcProgress);
  if (pbc == nullptr) return;
  static_cast<IProgressControl *>(dlg_pibcProgress)->SetProgress(fProgress);
  guiControlSetCaption(dlg_pibcProgress, strCaption);
  Invalidate();
}

void CInsDlgInstalling::PumpOnce() {
  // Input first (a click on Cancel lands here), then layout, idle work and the repaint.
  guiProcessInvalidations();
  guiRunModalLoop();
  guiStepGui(FALSE);
}

// The folder page refuses a folder whose volume has less free space than "RequiredSpace"; an unattended
// installation, which has no folder page, is held to the same.
BOOL CInsDlgInstalling::HasSpaceForInstallation(CInstallerInstance &inst) {
  const SQUAD sqRequired = insParseRequiredSpace(inst.GetVariable("RequiredSpace"));
  const CString strFolder = inst.ExpandVariables(inst.GetVariable("DestinationFolder"));
  if (sqRequired <= 0 || strFolder.IsEmpty()) return TRUE;
  const SQUAD sqFree = filGetDiskFreeSpace(strFolder);
  if (sqFree >= sqRequired) return TRUE;
  conError("There is not enough space to install into %1: %2 bytes are required, %3 are free.\n",
           insUserPath(strFolder), CString(std::to_string(sqRequired).c_str()),
           CString(std::to_string(sqFree).c_str()));
  ShowCaption(strTranslate("VODOInstaller.NotEnoughSpace=There is not enough space to install there. Please free up "
                           "some disk space or choose another location."));
  return FALSE;
}

void CInsDlgInstalling::ShowKeptItems(CInstallerInstance &inst) {
  const CStaticStackArray<CString> &astrKept = insGetKeptItems();
  CString strKept;
  if (astrKept.Count() > 0) {
    strKept = CString("\n\n") + strTranslate("VODOInstaller.KeptItems=These items were changed since the "
                                                "installation, and stay:");
    for (const CString &str : astrKept) strKept += "\n" + insUserText(str);
    const CString strLog = insGetOutsideLog();
    if (!strLog.IsEmpty()) {
      const CString strSee = strPrintF(strTranslate("VODOInstaller.KeptItemsLog=The log %1 lists them."),
                                       insUserPath(strLog));
      strKept += "\n" + strSee;
      // Said where an unattended caller reads it too.
      conWarning("%1\n", strSee);
    }
  }
  inst.SetVariable("KeptItems", strKept, FALSE);
  // An end page whose text does not name the list gets it after its text.
  const CString strEndPage = dlg_bNextAsFinish ? CString() : dlg_strNext;
  if (strKept.IsEmpty() || strEndPage.IsEmpty()) return;
  const CString strExplanation = inst.GetVariable(strEndPage + ".Explanation");
  if (strFind(strExplanation, "<KeptItems>") < 0) {
    inst.SetVariable(strEndPage + ".Explanation", strExplanation + "<KeptItems>", FALSE);
  }
}

BOOL CInsDlgInstalling::IsUnattended() const {
  if (dlg_bUninstalling || !dlg_bNextAsFinish || dlg_pinInstance == nullptr) return FALSE;
  return dlg_strName.EqualsNoCase(dlg_pinInstance->GetVariable("InstallMode.FirstDialog"));
}

BOOL CInsDlgInstalling::ConfirmCancel() {
  if (dlg_bCancelClosed) return FALSE;
  return CInsDlgWizard::ConfirmCancel();
}

void CInsDlgInstalling::Run() {
  dlg_iResult = IDR_NONE;
  dlg_bCancelClosed = FALSE;
  dlg_astrNotRemoved.Clear();
  dlg_astrSkipped.Clear();
  ShowCaption(strTranslate("VODOInstaller.Preparing=Preparing for installation..."));
  LockNext();
  if (GetHost() != nullptr) Activate();
  PumpOnce();

  CInstallerInstance *pinst = dlg_pinInstance;
  if (pinst == nullptr) {
    dlg_iResult = IDR_FAILED;
    return;
  }
  // A destination that a custom ini gave as it is: a relative one, one on no drive or one that climbs out of
  // its drive is named as such, before its free space or anything else is asked of it.
  CString strBadDestination;
  if (!dlg_bUninstalling && !insCheckDestinationVariable(pinst->GetVariable("DestinationFolder"), strBadDestination)) {
    if (pinst->GetInstallationData() != nullptr) pinst->GetInstallationData()->id_istStatus = IST_ERROR;
    conError("%1\n", strBadDestination);
    dlg_iphHost.OnStopped(strBadDestination);
    dlg_iResult = IDR_FAILED;
    return;
  }
  if (IsUnattended() && !HasSpaceForInstallation(*pinst)) {
    dlg_iResult = IDR_FAILED;
    if (pinst->GetInstallationData() != nullptr) pinst->GetInstallationData()->id_istStatus = IST_ERROR;
    return;
  }
  if (!dlg_bUninstalling) {
    try {
      pinst->BuildActionList();
    } catch (CException &ex) {
      // A configuration that cannot be turned into actions (a refused media list) installs nothing.
      conError("%1\n", ex.GetMessage());
      ShowCaption(ex.GetMessage());
      if (pinst->GetInstallationData() != nullptr) pinst->GetInstallationData()->id_istStatus = IST_ERROR;
      // The window closes after this page: a user who is there reads why first.
      if (!IsUnattended()) {
        CStaticStackArray<CString> astrButtons;
        astrButtons.Push(strTranslate("VODOInstaller.ButtonOk=&Ok"));
        insShowMessageBox("", ex.GetMessage(), IDENT("Icon.Stop"), astrButtons, 0, 0);
      }
      dlg_iResult = IDR_FAILED;
      return;
    }
  }
  CInstallationData *pid = pinst->GetInstallationData();
  if (pid == nullptr) {
    // Uninstall mode without a record: there is nothing this page could undo.
    conError("There is no installation record to uninstall.\n");
    dlg_iResult = IDR_FAILED;
    return;
  }
  const BOOL bPretend = pinst->GetVariable("PretendMode").EqualsNoCase("1");
  dlg_iphHost.rh_tmLastProgress = Time();
  dlg_iphHost.rh_fLastProgress = -1.0f;
  dlg_irrLastRun = insRunInstallation(*pid, dlg_iphHost, dlg_bUninstalling, bPretend);

  // The finish page's texts may name "<SkippedItems>": what the user let the installation go on without.
  if (!dlg_bUninstalling) {
    CString strSkipped;
    if (dlg_astrSkipped.Count() > 0) {
      strSkipped = CString("\n\n") + strTranslate("VODOInstaller.SkippedItems=These items were skipped:");
      for (const CString &str : dlg_astrSkipped) strSkipped += "\n" + str;
    }
    pinst->SetVariable("SkippedItems", strSkipped);
  }
  // The end page's texts may name "<KeptItems>": what the uninstallation left for the user, and where the list
  // stays to be read once the uninstaller has ended.
  if (dlg_bUninstalling) ShowKeptItems(*pinst);
  switch (dlg_irrLastRun) {
  case IRR_INSTALLED:
  case IRR_UNINSTALLED:
    if (dlg_bNextAsFinish) {
      // An uninstallation that finishes ends the wizard too: the page's "NextAsFinish" value is a marker,
      // not a page to go to.
      dlg_iResult = IDR_FINISH;
    } else {
      dlg_iResult = IDR_NEXT;
      dlg_strNextDialog = dlg_strNext;
    }
    break;
  case IRR_UNINSTALL_FAILED: {
    // What could not be removed, each item with its reason, and where the log that tells more stays. A record
    // that is not this folder's is refused whole: nothing was removed then.
    const BOOL bNothingRemoved = pid->id_istStatus == IST_ERROR;
    const CString strHeadline =
        bNothingRemoved ? CString(strTranslate("VODOInstaller.UninstallRefused=Nothing was removed: the installation "
                                               "record does not belong to this folder."))
                        : CString(strTranslate("VODOInstaller.UninstallIncomplete=Some of the installed items could "
                                               "not be removed."));
    // Every item, however many: the end page scrolls its text.
    CString strText = strHeadline;
    for (const CString &strItem : dlg_astrNotRemoved) strText += "\n" + strItem;
    const CString strLog = pinst->GetVariable("SourceFolder") + "Installation.log";
    CString strSeeLog;
    if (filFileExistsOnDisk(strLog)) {
      strSeeLog = strPrintF(strTranslate("VODOInstaller.SeeLog=The log %1 tells more."), insUserPath(strLog));
      strText += "\n" + strSeeLog;
    }
    ShowCaption(strText);
    PumpOnce();
    // The log has each item already, with its reason, as it was met.
    conLog("%1\n", strHeadline);
    pinst->SetRunFailed();
    // A user who is there must read this before the window closes: the wizard ends on the page its ini gives
    // for an error here, or else on its next page, that page's text replaced by this one; that page waits for
    // the user. A page that ends the wizard itself (an unattended run) leaves the failure to the exit status.
    CString strEndPage = GetKey("OnErrorDialog");
    if (strEndPage.IsEmpty() || strEndPage.EqualsNoCase("None")) strEndPage = dlg_bNextAsFinish ? CString() : dlg_strNext;
    if (strEndPage.IsEmpty()) {
      dlg_iResult = IDR_FAILED;
      break;
    }
    pinst->SetVariable(strEndPage + ".Title",
                       strTranslate("VODOInstaller.UninstallIncompleteTitle=The uninstallation is incomplete"));
    pinst->SetVariable(strEndPage + ".Explanation", strText, FALSE);
    dlg_iResult = IDR_NEXT;
    dlg_strNextDialog = strEndPage;
    break;
  }
  case IRR_ROLLEDBACK:
  default:
    // A confirmed cancel or a Back during the run ends as a failure as well.
    dlg_iResult = IDR_FAILED;
    break;
  }
}
