#include "installer/InstallerInstance.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/TypeTable.h"
#include "core/platform/Monitors.h"
#include "core/platform/ProgramWindows.h"
#include "core/platform/SystemWindow.h"
#include "core/io/LocaleTables.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxStartup.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/augments/WindowAugment.h"
#include "gui/dialogs/WorkPanel.h"
#include "installer/InstallActions.h"
#include "installer/InstallerDialog.h"
#include "installer/InstallerMessageBox.h"
#include "installer/InstallerStartup.h"
#include "installer/pages/FolderPaths.h"

#include <cstring>

namespace {

const char *const g_strApplicationName = "Telmora Installer";
constexpr PIX DEFAULT_PANEL_WIDTH = 500;
constexpr PIX DEFAULT_PANEL_HEIGHT = 375;
constexpr INDEX LIST_NUMBERS = 100;

struct FontFile {
  const char *ff_strName;
  const char *ff_strFile;
  ULONG ff_ulExtraFlags;
};
const FontFile g_affFonts[] = {
    {"Font.Default_Normal", "Content/TelmoraEditor2/Gui/Default/Fonts/Tahoma8.fnt", 0},
    {"Font.Default_Bold", "Content/TelmoraEditor2/Gui/Default/Fonts/Tahoma8B.fnt", 0},
    {"Font.Default_Big", "Content/TelmoraEditor2/Gui/Default/Fonts/Large/Tahoma8B.fnt", 0},
    {"Font.Default_Fixed", "Content/TelmoraEditor2/Gui/Default/Fonts/CourierNew10.fnt", 0x100},
};

enum : INDEX { BORDER_LEFT = 0, BORDER_TOP = 1, BORDER_RIGHT = 2, BORDER_BOTTOM = 3 };

// The host of a rollback that runs before any page: it shows nothing and is never asked.
class CQuietRunHost : public CInstallRunHost {
public:
  InstallFailureAnswer AskAboutFailure(const CString &) override { return IFA_ABORT; }
};

// The lines of a multi-line variable (line feeds), the empty lines left out.
CStaticStackArray<CString> SplitLines(const CString &strText) {
  CStaticStackArray<CString> astrLines;
  CString strRest = strText;
  while (!strRest.IsEmpty()) {
    const CString strLine = strExtractLine(strRest);
    if (!strLine.IsEmpty()) astrLines.Push(strLine);
  }
  return astrLines;
}

void RegisterFonts() {
  for (const FontFile &ff : g_affFonts) {
    // A missing font leaves its identifier unregistered; the GUI draws such text with its default font.
    try {
      CFontInstance *pfi = guiRegisterFont(ff.ff_strName, ff.ff_strFile);
      if (pfi != nullptr) pfi->fi_ulFlags |= ff.ff_ulExtraFlags;
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }
}

void RegisterBordersAndIcons() {
  CGuiBorder *pgbSeparator = guiRegisterBorder("Border.Separator");
  if (pgbSeparator != nullptr) {
    CGuiBorder::AddLine(pgbSeparator, BORDER_BOTTOM, 0xFFFFFFFF);
    CGuiBorder::AddLine(pgbSeparator, BORDER_RIGHT, 0xFFFFFFFF);
    CGuiBorder::AddLine(pgbSeparator, BORDER_TOP, 0xFF808080);
  }
  CGuiBorder *pgbTextBox = guiRegisterBorder("Border.TextBox");
  if (pgbTextBox != nullptr) {
    for (INDEX iSide : {BORDER_BOTTOM, BORDER_RIGHT, BORDER_LEFT, BORDER_TOP}) {
      CGuiBorder::AddLine(pgbTextBox, iSide, 0xFFFFFFFF);
    }
  }
  try {
    guiRegisterIcon("InstallerImage.Folder", "Content/TelmoraEditor2/Gui/Default/DirectoryPreview.tga", 0, 0, 32, 32);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

// A destination that a tag file gives in the system's notation or without its trailing slash works as one
// that the folder page took; the pre-actions may set it, so it is taken again after them.
void NormaliseDestination(CInstallerInstance &inst) {
  const CString strValue = inst.GetVariable("DestinationFolder");
  const CString strNormal = insNormaliseDestinationFolder(strValue);
  // CString's equality ignores case; any change of the text counts.
  if (std::strcmp(strNormal.ConstData(), strValue.ConstData()) != 0) inst.SetVariable("DestinationFolder", strNormal);
}

} // namespace

BOOL insIsUninstallProgram(const CString &strProgramPath) {
  return strMatchesWildcard(strFileNameWithExt(strProgramPath), "*Uninstall.*");
}

BOOL insMatchApplicationWindow(const CString &strPattern, const CString &strProgramPath, const CString &strTitle) {
  const INDEX iColon = strFindChar(strPattern, ':');
  if (iColon < 0) return FALSE;
  const CString strProgramPattern = strLeft(strPattern, iColon);
  const CString strTitlePattern = strMid(strPattern, iColon + 1, strPattern.Length());
  return strMatchesWildcard(strTitle, strTitlePattern) && strMatchesWildcard(strProgramPath, strProgramPattern);
}

void CInstallerInstance::Run() {
  try {
    InitVariables();
    NormaliseDestination(*this);
    InitGui();
    RunPreActions();
    NormaliseDestination(*this);
    StartMode();
  } catch (const CException &ex) {
    FailStart(ex.GetMessage());
    return;
  }
  if (CloseApplications(SplitLines(GetVariable("ApplicationsThatMustBeClosed"))) == 0) {
    // No page and no exit action runs, but the GUI and the graphics still go down in order: leaving them to
    // the engine's shutdown would stop the renderer under a window that still uses it. Nothing was
    // installed, which an unattended caller must learn.
    insSetExitStatus(1);
    Shutdown();
    return;
  }
  const INDEX iResult = RunPages();
  // After the exit actions: one that fails fails the run.
  if (iResult == IDR_FINISH) RunExitActions();
  const INDEX iStatus =
      insExitStatusFor(iResult, ii_pidData != nullptr ? INDEX(ii_pidData->id_istStatus) : INDEX(IST_NONE));
  insSetExitStatus(iStatus == 0 && ii_bRunFailed ? 1 : iStatus);
  Shutdown();
}

CString CInstallerInstance::GetModeText(const CString &strKey, const CString &strDefault) const {
  const CString strSection = ii_bUninstallMode ? "UninstallMode." : "InstallMode.";
  const CString strText = ExpandVariables(GetVariable(strSection + strKey));
  return strText.IsEmpty() ? strDefault : strText;
}

BOOL CInstallerInstance::IsUnattendedStart() const {
  const BOOL bUninstall = insIsUninstallProgram(filGetApplicationPath());
  const CString strFirst = GetVariable(bUninstall ? "UninstallMode.FirstDialog" : "InstallMode.FirstDialog");
  return !strFirst.IsEmpty() && !GetVariable(strFirst + ".NextAsFinish").IsEmpty();
}

void CInstallerInstance::FailStart(const CString &strError) {
  // The uninstaller speaks of itself: the user ran it, not the installer.
  conError(insIsUninstallProgram(filGetApplicationPath()) ? "The uninstaller cannot go on: %1\n"
                                                           : "The installer cannot go on: %1\n",
           strError);
  insSetExitStatus(1);
  if (!IsUnattendedStart()) {
    // Without its window the program would only vanish: the box needs the main window as its owner.
    if (!ia_bGuiStarted) {
      try {
        InitGui();
      } catch (const CException &ex) {
        conError("%1\n", ex.GetMessage());
      }
    }
    if (ia_bGuiStarted) {
      CStaticStackArray<CString> astrButtons;
      astrButtons.Push(strTranslate("VODOInstaller.ButtonOk=&Ok"));
      insShowMessageBox("", strError, IDENT("Icon.Stop"), astrButtons, 0, 0);
    }
  }
  Shutdown();
}

INDEX insExitStatusFor(INDEX iLastResult, INDEX iInstallationStatus) {
  if (iLastResult == IDR_CANCELLED) return 2;
  if (iLastResult == IDR_FAILED || iInstallationStatus == IST_ERROR) return 1;
  return 0;
}

INDEX CInstallerInstance::RunPages() {
  INDEX iResult = IDR_NONE;
  for (;;) {
    CInstallerDialog *pid = GetCurrentDialog();
    if (pid == nullptr) return iResult;
    pid->Run();
    iResult = pid->dlg_iResult;
    if (iResult == IDR_NEXT || iResult == IDR_BACK) {
      // A copy: the factory deletes the page that holds the name before it reads it.
      const CString strNext = pid->dlg_strNextDialog;
      CreateDialog(strNext);
      continue;
    }
    if (iResult == IDR_FINISH) return iResult;
    if (iResult == IDR_FAILED || iResult == IDR_CANCELLED) {
      // A page holds a next-page name only after Next or Back, so a cancelled page or a failed installation
      // ends the wizard here; the error page serves pages that leave their name on the way out.
      if (pid->dlg_strNextDialog.IsEmpty()) return iResult;
      CString strErrorPage = GetVariable(pid->dlg_strName + ".OnErrorDialog");
      if (strErrorPage.IsEmpty()) strErrorPage = GetVariable("OnErrorDialog");
      if (strErrorPage.IsEmpty() || strErrorPage.EqualsNoCase("None")) return iResult;
      CreateDialog(strErrorPage);
      continue;
    }
    // No result: the same page runs again.
  }
}

void CInstallerInstance::CreateDialog(const CString &strPageName) {
  // The name may belong to the page that goes first.
  const CString strPage = strPageName;
  ReleaseCurrentPage();
  const CString strClass = GetVariable(strPage + ".Class");
  CDataType *pdtPage = mdtFindTypeByName(strClass);
  CDataType *pdtBase = CInstallerDialog::md_pdtClassType;
  if (pdtPage == nullptr || !mdtIsDerivedFrom(pdtPage, pdtBase)) {
    sysFatalError("%1 is not a class derived from CInstallerDialog (%2)\n", strClass, strPage);
  }
  const CMetaPointer mp = mdtNewObject(CTypePtr(pdtPage));
  if (mp.mp_pObject == nullptr || !mdtIsDerivedFrom(mp.mp_pdtDataType, pdtBase)) {
    DBG_CODEGUARD_ONCE();
    if (mp.IsValid()) mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    return;
  }
  ia_pidCurrentPage = static_cast<CInstallerDialog *>(mp.mp_pObject);
  CSmartObject::AddRef(ia_pidCurrentPage);
  ia_pidCurrentPage->dlg_pinInstance = this;
  ia_pidCurrentPage->dlg_strName = strPage;
  ia_pidCurrentPage->CreateHost();
}

void CInstallerInstance::ReleaseCurrentPage() {
  CInstallerDialog *pid = ia_pidCurrentPage;
  if (pid == nullptr) return;
  ia_pidCurrentPage = nullptr;
  pid->Close();
  CSmartObject::Release(pid);
}

CInstallerDialog *CInstallerInstance::GetCurrentDialog() const { return ia_pidCurrentPage; }

void CInstallerInstance::StartMode() {
  const BOOL bUninstall = insIsUninstallProgram(filGetApplicationPath());
  const CString strFirstKey = bUninstall ? "UninstallMode.FirstDialog" : "InstallMode.FirstDialog";
  // A program whose archives were cut off (an interrupted download) mounts nothing and reads no tag file; the
  // page factory would only say that the empty class is no page.
  if (GetVariable(strFirstKey).IsEmpty()) {
    errThrowF("No installer configuration was found (\"%1\" names no page): the program %2 is incomplete or "
              "damaged; get it again.",
              strFirstKey, filGetSystemPath(filGetApplicationPath()));
  }
  CString strFirstPage;
  if (!bUninstall) {
    SetInstallationData(memNew<CInstallationData>());
    strFirstPage = GetVariable(strFirstKey);
  } else {
    // An installation into this folder that was interrupted is rolled back first: its kept originals come
    // back, and an earlier installation's record with them, which is then what this run uninstalls.
    insForgetKeptItems();
    const CString strFolder = GetVariable("SourceFolder");
    const CString strRecord = strFolder + "Installation.dat";
    // Nothing is touched while another run changes the folder: that run's journal is alive.
    CString strError;
    if (insLockFolder(strFolder, FALSE, strError) == FLR_IN_USE) errThrowF("%1", strError);
    CQuietRunHost qrh;
    BOOL bUninstallation = FALSE;
    const RecoveryResult rcr = insRecoverInterruptedRun(strFolder, qrh, &bUninstallation);
    if (rcr == RCR_ROLLEDBACK && !filFileExistsOnDisk(strRecord)) {
      // The interrupted installation, or what an incomplete uninstallation had left, was all there was:
      // nothing is left to uninstall.
      CInstallationData *pid = memNew<CInstallationData>();
      pid->id_strLoadedFrom = strRecord;
      SetInstallationData(pid);
    } else if (rcr == RCR_FAILED && bUninstallation && !filFileExistsOnDisk(strRecord)) {
      // The record went with the uninstallation that its journal tells of: the journal is all there is, and
      // it stays for the next try.
      errThrowF("The uninstallation in %1 could not be finished: %2 says what could not be removed. Its journal "
                "stays: run the uninstaller again once that is put right.",
                insUserPath(strFolder), insUserPath(strFolder + "Installation.log"));
    } else {
      LoadInstallationData(strRecord);
    }
    strFirstPage = GetVariable(strFirstKey);
  }
  CreateDialog(strFirstPage);
}

INDEX CInstallerInstance::CloseApplications(const CStaticStackArray<CString> &astrPatterns) {
  const ULONG ulOwnProcess = sysGetCurrentProcessID();
  for (;;) {
    CStaticStackArray<CProgramWindow> apw;
    sysEnumProgramWindows(apw);
    CString strReport;
    for (const CProgramWindow &pw : apw) {
      if (pw.pw_ulProcessID == ulOwnProcess || pw.pw_strProgramPath.IsEmpty()) continue;
      for (const CString &strPattern : astrPatterns) {
        if (!insMatchApplicationWindow(strPattern, pw.pw_strProgramPath, pw.pw_strTitle)) continue;
        strReport += pw.pw_strTitle + "\n";
        break;
      }
    }
    if (strReport.IsEmpty()) return 1;
    if (GetVariable("AskUserToCloseApplications") == "0") return 0;

    const CString strText = strPrintF(
        strTranslate("VODOInstaller.CloseApplications=Setup has detected that following applications are running:\n"
                     "%1Please close the applications and press Retry to retry. Press Cancel if you wish to cancel "
                     "the setup."),
        strReport);
    CStaticStackArray<CString> astrButtons;
    astrButtons.Push(strTranslate("VODOInstaller.ButtonRetry=&Retry"));
    astrButtons.Push(strTranslate("VODOInstaller.ButtonCancel=&Cancel"));
    if (insShowMessageBox("", strText, "Icon.Warning", astrButtons, 0, 0) != 0) return 0;
  }
}

Box2l CInstallerInstance::WindowBox(const Box2l &boxDesktop) const {
  INDEX iWidth = DEFAULT_PANEL_WIDTH;
  INDEX iHeight = DEFAULT_PANEL_HEIGHT;
  strScanF(GetVariable("PanelSize"), "%1x%2", &iWidth, &iHeight);
  const INDEX cx = (boxDesktop.x0 + boxDesktop.x1) / 2;
  const INDEX cy = (boxDesktop.y0 + boxDesktop.y1) / 2;
  Box2l box;
  box.x0 = cx - iWidth / 2;
  box.y0 = cy - iHeight / 2;
  box.x1 = cx + (iWidth - iWidth / 2);
  box.y1 = cy + (iHeight - iHeight / 2);
  return box;
}

void CInstallerInstance::InitGui() {
  // The installer keeps no GUI preferences: without a content folder no profile or preference file is read
  // or written, wherever the program runs from.
  guiSetContentPath("");
  // The name of the window and of the boxes' captions; an uninstaller's configuration names its own.
  const CString strApplicationName = GetModeText("ApplicationName", g_strApplicationName);
  guiStartEngineGui(strApplicationName.ConstData());
  ia_bGuiStarted = TRUE;
  // Disabled captions are drawn flat, in the one disabled-text colour; the letter after "&" is underlined.
  guiSetDisabledTextLook(FALSE);
  guiSetUnderlineAccelerators(TRUE);

  CStaticStackArray<CMonitorInfo> amiAll;
  sysEnumMonitors(amiAll);
  CStaticStackArray<CMonitorInfo> amiFirst;
  if (amiAll.Count() > 0) {
    CMonitorInfo mi = amiAll[0];
    // Only the first monitor counts, whichever the host calls primary.
    mi.mi_bPrimary = TRUE;
    amiFirst.Push(mi);
  }
  const Box2l boxWindow = WindowBox(sysGetDesktopRect(amiFirst));
  // A captioned window of fixed size with a minimise box, or none of the frame for a naked panel.
  const ULONG ulFlags = GetVariable("NakedPanel") == "1" ? WPF_NAKED | WPF_CANVAS : WPF_CANVAS | WPF_FIXEDSIZE;
  IWorkPanel *piwp = guiCreateWorkPanel(boxWindow, strApplicationName, ulFlags);
  IWindowAugment *piwa = piwp != nullptr ? IWindowAugment::Find(piwp->GetNode()) : nullptr;
  if (piwa != nullptr) piwa->SetBackColor(IDENT("Color.Back_Normal"));

  try {
    gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  } catch (const CException &ex) {
    sysFatalError("%1\n", ex.GetMessage());
  }
  ia_bGfxStarted = TRUE;
  RegisterFonts();
  RegisterBordersAndIcons();
}

CSystemWindow *CInstallerInstance::GetMainWindow() const {
  IWorkPanel *piwp = guiGetWorkPanel();
  IWindowAugment *piwa = piwp != nullptr ? IWindowAugment::Find(piwp->GetNode()) : nullptr;
  return piwa != nullptr ? static_cast<CWindowAugment *>(piwa->goi_pgo)->wa_pswWindow : nullptr;
}

void CInstallerInstance::Shutdown() {
  // The page's host lives in the work panel: it goes first, quietly, so that the work panel's end is not
  // taken for a cancel of the page.
  if (ia_pidCurrentPage != nullptr) ia_pidCurrentPage->Close();
  // The work panel's window holds a canvas of the renderer, so it goes before the graphics stop.
  IWorkPanel *piwp = guiGetWorkPanel();
  if (piwp != nullptr) guiDestroyObject(piwp);
  if (ia_bGfxStarted) gfxShutdown();
  ia_bGfxStarted = FALSE;
  if (ia_bGuiStarted) guiStopEngineGui();
  ia_bGuiStarted = FALSE;
  ReleaseCurrentPage();
}
