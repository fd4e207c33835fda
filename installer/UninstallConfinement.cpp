// The rules that keep an uninstallation inside the installation's folders: a record is read from a file that
// anyone could have changed, so every path that its undo steps would delete is checked first.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Registry.h"
#include "installer/InstallerInstance.h"

#include <string>

namespace {

constexpr INDEX LIST_NUMBERS = 100;
// As many as an undo of a folder action removes at most.
constexpr INDEX MAX_CHECKED_FOLDERS = 100;

struct CConfinement {
  CString cf_strInstallFolder; // empty: none
  CStaticStackArray<CString> cf_astrShellFolders;
  // What the uninstaller's own configuration could have made outside the installation folder: the shortcut
  // files of its "Shortcut%1" sections (engine paths) and the registry values of its "RegKey%1" sections.
  CStaticStackArray<CString> cf_astrLinkFiles;
  CStaticStackArray<CString> cf_astrRegistryValues;
};
CConfinement g_cfUndo;

// The host path form of an engine path, for comparing where a path lies: "/" separated, no "." or ".."
// component (those are refused), a trailing "/" for folders.
BOOL HasDotComponent(const CString &strPath) {
  CString str = strPath;
  str.ReplaceAllCase("\\", "/");
  const std::string s = std::string("/") + str.ConstData() + "/";
  return s.find("/../") != std::string::npos || s.find("/./") != std::string::npos;
}

BOOL LiesBelow(const CString &strSystemPath, const CString &strSystemFolder, BOOL bOrEqual) {
  CString strFolder = strSystemFolder;
  if (!strHasSuffix(strFolder, "/")) strFolder += "/";
  CString strPath = strSystemPath;
  if (!strHasSuffix(strPath, "/")) strPath += "/";
  if (strPath.EqualsNoCase(strFolder)) return bOrEqual;
  return strHasPrefix(strPath, strFolder);
}

// Whether a folder between the confining folder and the path (the path's own folders, not the path) is a
// symbolic link: a record could lead a deletion out of the tree through one.
BOOL PassesALink(const CString &strSystemPath, const CString &strSystemFolder) {
  CString strFolder = strSystemFolder;
  if (!strHasSuffix(strFolder, "/")) strFolder += "/";
  CString strPath = strSystemPath;
  strPath.RemoveSuffix("/");
  for (INDEX iSlash = strFindCharReverse(strPath, '/'); iSlash > strFolder.Length() - 1;
       iSlash = strFindCharReverse(strPath, '/')) {
    strPath = strLeft(strPath, iSlash);
    ULONG ulAttributes = 0;
    if (sysGetFileAttributes(strPath, ulAttributes) && (ulAttributes & SFA_LINK)) return TRUE;
  }
  return FALSE;
}

} // namespace

void insSetUndoConfinement(const CString &strInstallFolder, const CStaticStackArray<CString> &astrShellFolders) {
  g_cfUndo.cf_strInstallFolder = strInstallFolder;
  g_cfUndo.cf_astrShellFolders.Clear();
  for (const CString &strFolder : astrShellFolders) {
    if (!strFolder.IsEmpty()) g_cfUndo.cf_astrShellFolders.Push(strFolder);
  }
  g_cfUndo.cf_astrLinkFiles.Clear();
  g_cfUndo.cf_astrRegistryValues.Clear();
}

void insAllowUndoOf(const CStaticStackArray<CString> &astrLinkFiles, const CStaticStackArray<CString> &astrRegistryValues) {
  g_cfUndo.cf_astrLinkFiles = astrLinkFiles;
  g_cfUndo.cf_astrRegistryValues = astrRegistryValues;
}

BOOL insIsUndoConfined() {
  return !g_cfUndo.cf_strInstallFolder.IsEmpty();
}

void insCheckUndoPath(const CString &strPath, BOOL bFolder, const CString &strFoundFolder) {
  if (g_cfUndo.cf_strInstallFolder.IsEmpty()) return;
  BOOL bAllowed = FALSE;
  if (!strPath.IsEmpty() && !HasDotComponent(strPath)) {
    const CString strSystem = filGetSystemPath(strPath);
    const CString strInstall = filGetSystemPath(g_cfUndo.cf_strInstallFolder);
    bAllowed = LiesBelow(strSystem, strInstall, bFolder) && !PassesALink(strSystem, strInstall);
    // A folder on the way down to the installation folder goes only when the folder action that asks made
    // it: it lies below the deepest folder that the action found in place. Folders that were there before
    // the installation, empty or not, stay.
    if (bFolder && !strFoundFolder.IsEmpty() && !HasDotComponent(strFoundFolder) &&
        LiesBelow(strInstall, strSystem, FALSE) && LiesBelow(strSystem, filGetSystemPath(strFoundFolder), FALSE)) {
      bAllowed = TRUE;
    }
    // Outside it, only the shortcut files that the configuration names, and the folders on their way below a
    // shell folder: a record could name anyone's file there (a user's note on the desktop, another product's
    // link).
    for (const CString &strLink : g_cfUndo.cf_astrLinkFiles) {
      const CString strLinkSystem = filGetSystemPath(strLink);
      if (!bFolder) {
        if (strSystem.EqualsNoCase(strLinkSystem)) bAllowed = TRUE;
        continue;
      }
      if (!LiesBelow(strLinkSystem, strSystem, FALSE)) continue;
      for (const CString &strShell : g_cfUndo.cf_astrShellFolders) {
        const CString strShellSystem = filGetSystemPath(strShell);
        if (LiesBelow(strSystem, strShellSystem, FALSE) && !PassesALink(strSystem, strShellSystem)) bAllowed = TRUE;
      }
    }
  }
  if (bAllowed) return;
  // Whoever catches the refusal logs it, once.
  errThrowF("Refusing to remove %1: it lies outside the installation folder and the shell folders.", insUserPath(strPath));
}

void insCheckUndoRegistryValue(const CString &strValuePath) {
  if (g_cfUndo.cf_strInstallFolder.IsEmpty()) return;
  for (const CString &strAllowed : g_cfUndo.cf_astrRegistryValues) {
    if (strAllowed.EqualsNoCase(strValuePath)) return;
  }
  // Whoever catches the refusal logs it, once.
  errThrowF("Refusing to change registry value %1: the uninstaller's configuration did not set it.", strValuePath);
}

// While an uninstallation runs, Undo may delete only inside the folder the record was loaded from and below
// the shell folders; the confinement is lifted again when the run ends.
CUninstallConfinementScope::CUninstallConfinementScope(const CInstallationData &id)
    : ucs_strOldFolder(g_cfUndo.cf_strInstallFolder), ucs_astrOldShell(g_cfUndo.cf_astrShellFolders),
      ucs_astrOldLinks(g_cfUndo.cf_astrLinkFiles), ucs_astrOldValues(g_cfUndo.cf_astrRegistryValues) {
  CStaticStackArray<CString> astrShell;
  const char *const astrValues[] = {
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Programs",
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Desktop",
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Common Programs",
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\Common Desktop",
  };
  for (const char *strValue : astrValues) {
    const CString strFolder = sysReadRegistryString(strValue);
    if (strFolder.IsEmpty()) continue;
    CString strEngine = filGetEnginePath(strFolder);
    if (!strHasSuffix(strEngine, "/")) strEngine += "/";
    astrShell.Push(strEngine);
  }
  // A record that was not loaded from a file leaves nothing to confine to: every path is refused.
  const CString strFolder = id.id_strLoadedFrom.IsEmpty() ? CString("<none>/") : strFileDir(id.id_strLoadedFrom);
  insSetUndoConfinement(strFolder, astrShell);

  // The uninstaller carries its configuration: what it names is what an installation of it could have made.
  CStaticStackArray<CString> astrLinks, astrRegistryValues;
  CInstallerInstance *pinst = insGetInstallerInstance();
  for (INDEX i = 0; pinst != nullptr && i < LIST_NUMBERS; i++) {
    const CString strLink = pinst->GetVariable(strPrintF("Shortcut%1.LinkFile", fmtSpec(i, "02")));
    if (!strLink.IsEmpty()) astrLinks.Push(pinst->ExpandVariables(strLink));
    const CString strName = pinst->GetVariable(strPrintF("RegKey%1.Name", fmtSpec(i, "02")));
    if (!strName.IsEmpty()) astrRegistryValues.Push(pinst->ExpandVariables(strName));
  }
  insAllowUndoOf(astrLinks, astrRegistryValues);
}

CUninstallConfinementScope::~CUninstallConfinementScope() {
  g_cfUndo.cf_strInstallFolder = ucs_strOldFolder;
  g_cfUndo.cf_astrShellFolders = ucs_astrOldShell;
  g_cfUndo.cf_astrLinkFiles = ucs_astrOldLinks;
  g_cfUndo.cf_astrRegistryValues = ucs_astrOldValues;
}

// ---- what an undo would remove, checked without removing it ---------------------------------------------

void CInstallAction::CheckUndo() {
  if (ia_bNotDone) return;
  CString strWritten;
  if (auto *piac = dynamic_cast<CInstallActionCopyFile *>(this)) strWritten = piac->ia_strDstFile;
  if (auto *pias = dynamic_cast<CInstallActionCreateShortcut *>(this)) strWritten = pias->ia_strLinkFile;
  if (auto *piad = dynamic_cast<CInstallActionStoreDatFile *>(this)) strWritten = piad->ia_strDstFile;
  if (auto *pial = dynamic_cast<CInstallActionStoreLogFile *>(this)) strWritten = pial->ia_strDstFile;
  if (!strWritten.IsEmpty()) insCheckUndoPath(strWritten, FALSE);
  if (CInstallActionCreateDirectory *piad = GetFolderAction()) piad->CheckUndo();
}

void CInstallActionCreateDirectory::CheckUndo() {
  if (ia_bNotDone) return;
  CString strPath = ia_strPath;
  for (INDEX i = 0; i < MAX_CHECKED_FOLDERS && !strPath.IsEmpty(); i++) {
    if (strPath.EqualsNoCase(ia_strPathFound)) break;
    insCheckUndoPath(strPath, TRUE, ia_strPathFound);
    const CString strParent = filGetParentDir(strPath);
    if (strParent == strPath) break;
    strPath = strParent;
  }
}

void CInstallActionSetRegKey::CheckUndo() {
  if (!ia_bNotDone) insCheckUndoRegistryValue(ia_strKey);
}
