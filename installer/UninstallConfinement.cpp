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
#include "installer/pages/FolderPaths.h"

#include <string>
#include <unordered_map>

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
  // Host folders as the disk has them now, with their links followed: one form in which a path that the
  // record spells through a link the user chose (a destination that is a link, a prefix below a linked
  // folder) and the folder the uninstaller was started from are compared. Empty for a path that is missing.
  struct CRealFolder {
    std::string rf_strReal;
    BOOL rf_bLink = FALSE; // the name itself is a symbolic link
  };
  std::unordered_map<std::string, CRealFolder> cf_mapReal;
};
CConfinement g_cfUndo;
// The symbolic link that the last refusal met on the way (a host path), empty when it was refused otherwise.
CString g_strRefusedLink;

// The most folders a path is walked up through when it is judged.
constexpr INDEX MAX_WALKED_FOLDERS = 4096;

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
// symbolic link: a record could lead a deletion out of the tree through one. strLink becomes the deepest.
BOOL PassesALink(const CString &strSystemPath, const CString &strSystemFolder, CString &strLink) {
  CString strFolder = strSystemFolder;
  if (!strHasSuffix(strFolder, "/")) strFolder += "/";
  CString strPath = strSystemPath;
  strPath.RemoveSuffix("/");
  for (INDEX iSlash = strFindCharReverse(strPath, '/'); iSlash > strFolder.Length() - 1;
       iSlash = strFindCharReverse(strPath, '/')) {
    strPath = strLeft(strPath, iSlash);
    ULONG ulAttributes = 0;
    if (sysGetFileAttributes(strPath, ulAttributes) && (ulAttributes & SFA_LINK)) {
      strLink = strPath;
      return TRUE;
    }
  }
  return FALSE;
}

std::string WithoutTrailingSlash(const CString &strPath) {
  std::string str = strPath.ConstData();
  while (str.size() > 1 && str.back() == '/') str.pop_back();
  return str;
}

// A host folder with its links followed, asked of the disk once per uninstallation; empty when it is missing.
const CConfinement::CRealFolder &RealFolderOf(const std::string &strFolder) {
  const auto it = g_cfUndo.cf_mapReal.find(strFolder);
  if (it != g_cfUndo.cf_mapReal.end()) return it->second;
  CConfinement::CRealFolder rf;
  CString strReal;
  if (sysGetRealPath(strFolder.c_str(), strReal)) {
    rf.rf_strReal = WithoutTrailingSlash(strReal);
    ULONG ulAttributes = 0;
    rf.rf_bLink = sysGetFileAttributes(strFolder.c_str(), ulAttributes) && (ulAttributes & SFA_LINK) != 0;
  }
  return g_cfUndo.cf_mapReal.emplace(strFolder, std::move(rf)).first->second;
}

const std::string &RealFolder(const std::string &strFolder) { return RealFolderOf(strFolder).rf_strReal; }

// Where a path lies for a confining folder.
enum UndoPlace : INDEX {
  UP_OUTSIDE = 0,
  UP_INSIDE = 1,
  UP_THROUGH_LINK = 2, // below the folder, but a folder on its way is a symbolic link
};

// Judges a system path against a confining folder as the user chose it: spelled below it with no link on the
// way, or else below the folder that it leads to now (the links in the confining folder's own path are the
// user's choice, and the record may spell them otherwise than the uninstaller's path does). Below the folder
// no link is passed either way: a record could lead a deletion out of the tree through one.
// strLink becomes the deepest link passed, for UP_THROUGH_LINK.
UndoPlace JudgePlace(const CString &strSystemPath, const CString &strSystemFolder, BOOL bOrEqual, CString &strLink) {
  if (LiesBelow(strSystemPath, strSystemFolder, bOrEqual)) {
    return PassesALink(strSystemPath, strSystemFolder, strLink) ? UP_THROUGH_LINK : UP_INSIDE;
  }
  const std::string &strRealFolder = RealFolder(WithoutTrailingSlash(strSystemFolder));
  if (strRealFolder.empty()) return UP_OUTSIDE;
  std::string strWay = WithoutTrailingSlash(strSystemPath);
  // A file lies in a folder of the tree; a folder may be the confining folder itself.
  if (!bOrEqual) strWay.resize(strWay.find_last_of('/') == std::string::npos ? 0 : strWay.find_last_of('/'));
  BOOL bLinkPassed = FALSE;
  for (INDEX i = 0; i < MAX_WALKED_FOLDERS && !strWay.empty() && strWay != "/"; i++) {
    const CConfinement::CRealFolder &rf = RealFolderOf(strWay);
    if (!rf.rf_strReal.empty()) {
      if (rf.rf_strReal == strRealFolder) return bLinkPassed ? UP_THROUGH_LINK : UP_INSIDE;
      if (rf.rf_bLink && !bLinkPassed) strLink = strWay.c_str();
      if (rf.rf_bLink) bLinkPassed = TRUE;
    }
    const size_t iSlash = strWay.find_last_of('/');
    if (iSlash == std::string::npos) break;
    strWay.resize(iSlash);
  }
  return UP_OUTSIDE;
}

// The path as the disk has it now, its links followed, where it exists; else as it is.
CString RealOrGiven(const CString &strSystemPath) {
  const std::string &strReal = RealFolder(WithoutTrailingSlash(strSystemPath));
  if (strReal.empty()) return strSystemPath;
  return strHasSuffix(strSystemPath, "/") ? CString((strReal + "/").c_str()) : CString(strReal.c_str());
}

// Adds a shortcut file or registry value that a configuration names, expanded as the run expands it.
// A link is allowed as the installation wrote it: the engine path that its key names (none could be made from
// a key that names no place); a registry value by its name as written.
void AddAllowed(CStaticStackArray<CString> &astrAllowed, const CInstallerInstance &inst, const CString &strKey,
                const CString &strValue) {
  if (strValue.IsEmpty()) return;
  CString strExpanded = inst.ExpandVariables(strValue);
  if (strHasPrefix(strKey, "Shortcut")) {
    CString strPath, strError;
    if (!insPathKeyToEnginePath(strKey, strExpanded, strPath, strError) || strPath.IsEmpty()) return;
    strExpanded = strPath;
  }
  for (const CString &strHeld : astrAllowed) {
    if (strHeld.EqualsNoCase(strExpanded)) return;
  }
  astrAllowed.Push(strExpanded);
}

// What a kept ini file names, read on its own and expanded first by its own keys, then by the running
// configuration's, as if it had been read last. A file that cannot be read allows nothing more.
void AddAllowedByKeptIni(CStaticStackArray<CString> &astrLinks, CStaticStackArray<CString> &astrRegistryValues,
                         const CInstallerInstance &inst, const CString &strKept) {
  // Not the single instance: that one is made first, at start-up.
  CInstallerInstance instKept;
  try {
    instKept.LoadTagFile(strKept, FALSE);
  } catch (CException &ex) {
    CString strReason = ex.GetMessage();
    while (strHasSuffix(strReason, "\n")) strReason.RemoveSuffix("\n");
    conWarning("The custom ini file that the installation was made with cannot be read, so the installation "
               "record is judged by the configuration alone: %1\n",
               strReason);
  }
  for (INDEX i = 0; i < LIST_NUMBERS; i++) {
    for (const BOOL bLink : {TRUE, FALSE}) {
      const CString strKey = strPrintF(bLink ? "Shortcut%1.LinkFile" : "RegKey%1.Name", fmtSpec(i, "02"));
      const CString strValue = instKept.GetVariable(strKey);
      if (strValue.IsEmpty()) continue;
      AddAllowed(bLink ? astrLinks : astrRegistryValues, inst, strKey, instKept.ExpandVariables(strValue));
    }
  }
}

} // namespace

CString insGetKeptIniFile(const CString &strInstallFolder) {
  return strInstallFolder + "Bin/Uninstall.ini";
}

void insForgoMissingKeptIni(CInstallationData &id) {
  if (id.id_strLoadedFrom.IsEmpty()) return;
  const CString strKept = insGetKeptIniFile(strFileDir(id.id_strLoadedFrom));
  for (CInstallAction *pia : id.id_ciaInstalledActions) {
    auto *piac = dynamic_cast<CInstallActionCopyFile *>(pia);
    if (piac == nullptr || piac->ia_bNotDone || !piac->ia_strDstFile.EqualsNoCase(strKept)) continue;
    if (filFileExistsOnDisk(strKept)) return;
    conWarning("%1, the custom ini file that the installation was made with, is missing: the installation record "
               "is judged by the uninstaller's configuration alone.\n",
               insUserPath(strKept));
    piac->ia_bNotDone = TRUE;
    return;
  }
}

void insSetUndoConfinement(const CString &strInstallFolder, const CStaticStackArray<CString> &astrShellFolders) {
  g_cfUndo.cf_strInstallFolder = strInstallFolder;
  g_cfUndo.cf_astrShellFolders.Clear();
  for (const CString &strFolder : astrShellFolders) {
    if (!strFolder.IsEmpty()) g_cfUndo.cf_astrShellFolders.Push(strFolder);
  }
  g_cfUndo.cf_astrLinkFiles.Clear();
  g_cfUndo.cf_astrRegistryValues.Clear();
  g_cfUndo.cf_mapReal.clear();
}

void insAllowUndoOf(const CStaticStackArray<CString> &astrLinkFiles, const CStaticStackArray<CString> &astrRegistryValues) {
  g_cfUndo.cf_astrLinkFiles = astrLinkFiles;
  g_cfUndo.cf_astrRegistryValues = astrRegistryValues;
}

BOOL insIsUndoConfined() {
  return !g_cfUndo.cf_strInstallFolder.IsEmpty();
}

void insCheckUndoPath(const CString &strPath, BOOL bFolder, const CString &strFoundFolder) {
  g_strRefusedLink = CString();
  if (g_cfUndo.cf_strInstallFolder.IsEmpty()) return;
  BOOL bAllowed = FALSE;
  // Why a path that is not allowed is refused, for the user to read; outside everything unless found otherwise.
  const char *strWhy = "it lies outside the installation folder and the shell folders";
  if (!strPath.IsEmpty() && !HasDotComponent(strPath)) {
    const CString strSystem = filGetSystemPath(strPath);
    const CString strInstall = filGetSystemPath(g_cfUndo.cf_strInstallFolder);
    CString strInstallLink, strShellLink;
    const UndoPlace upInstall = JudgePlace(strSystem, strInstall, bFolder, strInstallLink);
    bAllowed = upInstall == UP_INSIDE;
    if (upInstall == UP_THROUGH_LINK) strWhy = "a folder on its way is a symbolic link, which could lead anywhere";
    // A folder on the way down to the installation folder goes only when the folder action that asks made
    // it: it lies below the deepest folder that the action found in place. Folders that were there before
    // the installation, empty or not, stay.
    if (bFolder && !strFoundFolder.IsEmpty() && !HasDotComponent(strFoundFolder) &&
        (LiesBelow(strInstall, strSystem, FALSE) || LiesBelow(RealOrGiven(strInstall), RealOrGiven(strSystem), FALSE)) &&
        LiesBelow(strSystem, filGetSystemPath(strFoundFolder), FALSE)) {
      bAllowed = TRUE;
    }
    // Outside it, only the shortcut files that the configuration names, and the folders on their way below a
    // shell folder: a record could name anyone's file there (a user's note on the desktop, another product's
    // link).
    if (bAllowed) return;
    UndoPlace upShell = UP_OUTSIDE;
    for (const CString &strShell : g_cfUndo.cf_astrShellFolders) {
      CString strLink;
      const UndoPlace up = JudgePlace(strSystem, filGetSystemPath(strShell), FALSE, strLink);
      if (up == UP_INSIDE || upShell == UP_OUTSIDE) {
        upShell = up;
        strShellLink = strLink;
      }
    }
    for (const CString &strLink : g_cfUndo.cf_astrLinkFiles) {
      const CString strLinkSystem = filGetSystemPath(strLink);
      if (!bFolder) {
        if (strSystem.EqualsNoCase(strLinkSystem)) bAllowed = TRUE;
        continue;
      }
      if (LiesBelow(strLinkSystem, strSystem, FALSE) && upShell == UP_INSIDE) bAllowed = TRUE;
    }
    if (!bAllowed && upInstall == UP_THROUGH_LINK) g_strRefusedLink = strInstallLink;
    if (!bAllowed && upInstall == UP_OUTSIDE && upShell == UP_THROUGH_LINK) {
      strWhy = "a folder on its way is a symbolic link, which could lead anywhere";
      g_strRefusedLink = strShellLink;
    } else if (!bAllowed && upInstall == UP_OUTSIDE && upShell == UP_INSIDE) {
      strWhy = bFolder ? "it lies in a shell folder and holds no shortcut that the uninstaller's configuration makes"
                       : "it lies in a shell folder and is no shortcut that the uninstaller's configuration makes";
    }
  }
  if (bAllowed) return;
  // Whoever catches the refusal logs it, once.
  errThrowF("Refusing to remove %1: %2.", insUserPath(strPath), strWhy);
}

CString insGetRefusedLink() {
  return g_strRefusedLink.IsEmpty() ? CString() : filGetEnginePath(g_strRefusedLink);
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

  // The uninstaller carries its configuration: what it names is what an installation of it could have made,
  // with the custom ini file that the installation was made with or without it (an installation over an
  // earlier one in the same folder carries the earlier one's shortcuts into its record).
  CStaticStackArray<CString> astrLinks, astrRegistryValues;
  CInstallerInstance *pinst = insGetInstallerInstance();
  if (pinst == nullptr) {
    insAllowUndoOf(astrLinks, astrRegistryValues);
    return;
  }
  for (INDEX i = 0; i < LIST_NUMBERS; i++) {
    const CString strLinkKey = strPrintF("Shortcut%1.LinkFile", fmtSpec(i, "02"));
    const CString strNameKey = strPrintF("RegKey%1.Name", fmtSpec(i, "02"));
    AddAllowed(astrLinks, *pinst, strLinkKey, pinst->GetVariable(strLinkKey));
    AddAllowed(astrLinks, *pinst, strLinkKey, pinst->GetConfigurationVariable(strLinkKey));
    AddAllowed(astrRegistryValues, *pinst, strNameKey, pinst->GetVariable(strNameKey));
    AddAllowed(astrRegistryValues, *pinst, strNameKey, pinst->GetConfigurationVariable(strNameKey));
  }
  // A run that was not started with the kept file (the set-up program finishing an interrupted installation
  // that was made with it) reads it for the judgement alone.
  if (!id.id_strLoadedFrom.IsEmpty()) {
    const CString strKept = insGetKeptIniFile(strFolder);
    if (filFileExistsOnDisk(strKept) && !insIsSamePlace(strKept, pinst->GetVariable("CustomIniFile"))) {
      AddAllowedByKeptIni(astrLinks, astrRegistryValues, *pinst, strKept);
    }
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
