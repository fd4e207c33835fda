// The shortcut action: a shell link (with its desktop entry where one belongs) or an internet shortcut file.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/platform/HostFiles.h"
#include "core/platform/ShellLink.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallActionCreateShortcut, CInstallAction, 1, MDO_CREATABLE)
  MD_MEMBER(ia_strTargetFile, "1")
  MD_MEMBER(ia_strCmdOptions, "8")
  MD_MEMBER(ia_bLocalizedTarget, "7").Type("BOOL")
  MD_MEMBER(ia_strLinkFile, "2")
  MD_MEMBER(ia_strIconFile, "3")
  MD_MEMBER(ia_iIcon, "4")
  MD_MEMBER(ia_strDescription, "5")
  MD_MEMBER(ia_iaCreateDir, "6")
MD_END_CLASS();

namespace {

BOOL IsInternetShortcut(const CString &strLinkFile) {
  return strFileExt(strLinkFile).EqualsNoCase(".url");
}

BOOL HasLineBreak(const CString &str) {
  return strFindChar(str, '\n') >= 0 || strFindChar(str, '\r') >= 0;
}

// The engine path of the desktop entry that goes with a link, empty when none does.
CString DesktopEntryOf(const CString &strLinkFile) {
  const CString strEntry = sysGetShellLinkDesktopEntry(filGetSystemPath(strLinkFile));
  return strEntry.IsEmpty() ? CString() : filGetEnginePath(strEntry);
}

} // namespace

void CInstallActionCreateShortcut::SetLinkFile(const CString &strLinkFile) {
  ia_strLinkFile = strLinkFile;
  ia_iaCreateDir.ia_strPath = strFileDir(strLinkFile);
}

CString CInstallActionCreateShortcut::GetProgressCaption() {
  return strPrintF(strTranslate("VODOInstaller.CreatingShortcut=Creating shortcut %1..."), strFileName(ia_strLinkFile));
}

FLOAT CInstallActionCreateShortcut::GetApproximatedLength() {
  return 0.01f;
}

void CInstallActionCreateShortcut::WriteShellLink(const CString &strTarget) {
  filCreateDirectory(strFileDir(ia_strLinkFile));
  CShellLinkData sld;
  // No target is no path: the root's system path would be the engine's placeholder for it.
  if (!strTarget.IsEmpty()) sld.sld_strTarget = filGetSystemPath(strTarget);
  sld.sld_strDescription = ia_strDescription;
  if (!ia_strIconFile.IsEmpty()) {
    sld.sld_strIconFile = filGetSystemPath(ia_strIconFile);
    sld.sld_iIcon = ia_iIcon;
  }
  sld.sld_strArguments = ia_strCmdOptions;
  const CString strError = sysWriteShellLink(filGetSystemPath(ia_strLinkFile), sld);
  if (!strError.IsEmpty()) {
    errThrowF("%1 %2.", strPrintF(strTranslate("VODOInstaller.ErrorSaveShortcut=Cannot save shortcut as %1."),
                                  insUserPath(ia_strLinkFile)),
              strError);
  }
}

void CInstallActionCreateShortcut::WriteInternetShortcut(const CString &strTarget) {
  // The file is read line by line: a line break in a value would add lines of its own.
  if (HasLineBreak(strTarget) || HasLineBreak(ia_strIconFile)) {
    errThrowF("%1 %2.", strPrintF(strTranslate("VODOInstaller.ErrorSaveShortcut=Cannot save shortcut as %1."),
                                  insUserPath(ia_strLinkFile)),
              strTranslate("VODOInstaller.LineBreakInShortcut=Its target or its icon file holds a line break, which the "
                           "file cannot hold"));
  }
  sysSetLastFileError(0);
  try {
    CStream strm;
    strm.Open(ia_strLinkFile, "w");
    strm.PutLine("[InternetShortcut]");
    strm.PutLine("URL=" + strTarget);
    if (!ia_strIconFile.IsEmpty()) {
      strm.PutLine("IconFile=" + filGetSystemPath(ia_strIconFile));
      strm.PutLine(strPrintF("IconIndex=%1", ia_iIcon));
    }
    strm.Close();
  } catch (CException &) {
    errThrowF("%1 %2.", strPrintF(strTranslate("VODOInstaller.ErrorSaveShortcut=Cannot save shortcut as %1."),
                                  insUserPath(ia_strLinkFile)),
              insHostReason());
  }
}

void CInstallActionCreateShortcut::Do() {
  ia_bNotDone = TRUE;
  if (!ReportProgress(0)) {
    // Its folder action has not run either: its undo must not take the folders on the way for its own.
    ia_iaCreateDir.ia_bNotDone = TRUE;
    return;
  }
  ia_iaCreateDir.Do();
  const CString strTarget = ia_bLocalizedTarget ? insGetLocalizedFileName(ia_strTargetFile) : ia_strTargetFile;
  conLog("Creating shortcut %1, linking to %2, with icon %3,%4 and description %5.\n",
         fmtSpec(ia_strLinkFile.ConstData(), "q"), fmtSpec(strTarget.ConstData(), "q"),
         fmtSpec(ia_strIconFile.ConstData(), "q"), ia_iIcon, fmtSpec(ia_strDescription.ConstData(), "q"));
  if (IsInternetShortcut(ia_strLinkFile) && (HasLineBreak(strTarget) || HasLineBreak(ia_strIconFile))) {
    WriteInternetShortcut(strTarget); // refuses it before anything is kept aside
  }
  if (ia_strKeptFile.IsEmpty()) insKeepAside(ia_strLinkFile, FALSE, ia_strKeptFile);
  const CString strEntry = IsInternetShortcut(ia_strLinkFile) ? CString() : DesktopEntryOf(ia_strLinkFile);
  if (!strEntry.IsEmpty() && ia_strKeptEntry.IsEmpty()) insKeepAside(strEntry, FALSE, ia_strKeptEntry);
  ia_bNotDone = FALSE;
  insNoteRollback();
  try {
    if (IsInternetShortcut(ia_strLinkFile)) {
      WriteInternetShortcut(strTarget);
    } else {
      WriteShellLink(strTarget);
    }
  } catch (...) {
    ia_bNotDone = TRUE;
    insNoteRollback();
    insDiscardFailedWrite(ia_strLinkFile, ia_strKeptFile);
    if (!strEntry.IsEmpty()) insDiscardFailedWrite(strEntry, ia_strKeptEntry);
    throw;
  }
  ReportProgress(1);
}

void CInstallActionCreateShortcut::Undo() {
  ReportProgress(0);
  if (!ia_bNotDone) {
    insCheckUndoPath(ia_strLinkFile, FALSE);
    conLog("Deleting shortcut %1.\n", fmtSpec(ia_strLinkFile.ConstData(), "q"));
    if (!insIsRecovering() || filFileExistsOnDisk(ia_strLinkFile)) insDeleteFile(ia_strLinkFile);
    const CString strEntry = IsInternetShortcut(ia_strLinkFile) ? CString() : DesktopEntryOf(ia_strLinkFile);
    if (!strEntry.IsEmpty() && filFileExistsOnDisk(strEntry)) insDeleteFile(strEntry);
    ia_bNotDone = TRUE;
    insNoteRollback();
  }
  insRestoreKept(ia_strKeptFile, ia_strLinkFile);
  if (!ia_strKeptEntry.IsEmpty()) insRestoreKept(ia_strKeptEntry, DesktopEntryOf(ia_strLinkFile));
  ia_iaCreateDir.Undo();
  ReportProgress(1);
}
