// The rules that keep an uninstallation to what the installation made: a record is read from a file that anyone
// could have changed, so every path that its undo steps would delete is checked first. Inside the installation
// folder (where the uninstaller and its record lie, trusted as the uninstaller is) everything the record names
// may go, as long as no symbolic link leads a delete out of it; outside it, an item goes only while it is what
// the installation wrote (the shortcut actions and the registry action judge their own), and a folder only on
// the way to the installation folder or to a shortcut that the uninstallation removed.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Registry.h"
#include "installer/InstallRollback.h"
#include "installer/InstallerInstance.h"

#include <string>
#include <unordered_map>

namespace {

// As many as an undo of a folder action removes at most.
constexpr INDEX MAX_CHECKED_FOLDERS = 100;

struct CConfinement {
  CString cf_strInstallFolder; // empty: none
  // The keys that the record's registry actions made ("HKEY_CURRENT_USER\Software\Maker\Game"): a value
  // below one of them is the installation's whatever it holds now (a setting the game changed).
  CStaticStackArray<CString> cf_astrCreatedKeys;
  // The folder of the shortcut file whose undo runs its folder action now, empty when none does: outside the
  // installation folder only the folders on its way may go (CUndoVouchScope).
  CString cf_strVouchedFolder;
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

// Whether a folder is the vouched shortcut's folder or one above it.
BOOL IsOnTheVouchedWay(const CString &strSystemFolder) {
  if (g_cfUndo.cf_strVouchedFolder.IsEmpty()) return FALSE;
  return LiesBelow(filGetSystemPath(g_cfUndo.cf_strVouchedFolder), strSystemFolder, TRUE);
}

} // namespace

CString insKeyOfValue(const CString &strValuePath) {
  CString strRoot, strKey, strValue;
  regSplitPath(strValuePath, strRoot, strKey, strValue);
  return strKey.IsEmpty() ? strRoot : strRoot + "\\" + strKey;
}

BOOL insHasDotComponent(const CString &strPath) {
  CString str = strPath;
  str.ReplaceAllCase("\\", "/");
  const std::string s = std::string("/") + str.ConstData() + "/";
  return s.find("/../") != std::string::npos || s.find("/./") != std::string::npos;
}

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
    conWarning("%1, the custom ini file that the installation was made with, is missing already.\n",
               insUserPath(strKept));
    piac->ia_bNotDone = TRUE;
    return;
  }
}

void insSetUndoConfinement(const CString &strInstallFolder) {
  g_cfUndo.cf_strInstallFolder = strInstallFolder;
  g_cfUndo.cf_astrCreatedKeys.Clear();
  g_cfUndo.cf_strVouchedFolder = CString();
  g_cfUndo.cf_mapReal.clear();
}

void insAddCreatedRegistryKey(const CString &strKey) {
  // A root is made by nobody: a record that names one vouches for nothing.
  CString strRoot, strKeyPath, strValue;
  regSplitPath(strKey + "\\", strRoot, strKeyPath, strValue);
  if (!strKeyPath.IsEmpty()) g_cfUndo.cf_astrCreatedKeys.Push(strRoot + "\\" + strKeyPath);
}

BOOL insIsUndoConfined() {
  return !g_cfUndo.cf_strInstallFolder.IsEmpty();
}

BOOL insLiesInInstallFolder(const CString &strPath) {
  if (g_cfUndo.cf_strInstallFolder.IsEmpty()) return TRUE;
  if (strPath.IsEmpty() || insHasDotComponent(strPath)) return FALSE;
  CString strLink;
  return JudgePlace(filGetSystemPath(strPath), filGetSystemPath(g_cfUndo.cf_strInstallFolder), FALSE, strLink) ==
         UP_INSIDE;
}

BOOL insLiesBelowCreatedKey(const CString &strValuePath) {
  const CString strKey = insKeyOfValue(strValuePath) + "\\";
  for (const CString &strCreated : g_cfUndo.cf_astrCreatedKeys) {
    if (strLeft(strKey, strCreated.Length() + 1).EqualsNoCase(strCreated + "\\")) return TRUE;
  }
  return FALSE;
}

void insCheckUndoPath(const CString &strPath, BOOL bFolder, const CString &strFoundFolder) {
  g_strRefusedLink = CString();
  if (g_cfUndo.cf_strInstallFolder.IsEmpty()) return;
  // Why a path that is not allowed is refused, for the user to read; outside the folder unless found otherwise.
  const char *strWhy = bFolder ? "it lies outside the installation folder, and no shortcut that the uninstallation "
                                 "removed lies in it"
                               : "it lies outside the installation folder, where the installation copies no file";
  if (!strPath.IsEmpty() && !insHasDotComponent(strPath)) {
    const CString strSystem = filGetSystemPath(strPath);
    const CString strInstall = filGetSystemPath(g_cfUndo.cf_strInstallFolder);
    CString strInstallLink;
    const UndoPlace upInstall = JudgePlace(strSystem, strInstall, bFolder, strInstallLink);
    if (upInstall == UP_INSIDE) return;
    if (upInstall == UP_THROUGH_LINK) {
      g_strRefusedLink = strInstallLink;
      strWhy = "a folder on its way is a symbolic link, which could lead anywhere";
    } else if (bFolder && !strFoundFolder.IsEmpty() && !insHasDotComponent(strFoundFolder) &&
               LiesBelow(strSystem, filGetSystemPath(strFoundFolder), FALSE)) {
      // A folder outside the installation folder goes only when the folder action that asks made it (it lies
      // below the deepest folder that the action found in place), and only on the way down to the
      // installation folder or to the shortcut whose undo runs: folders that were there before the
      // installation, empty or not, stay.
      if (LiesBelow(strInstall, strSystem, FALSE) || LiesBelow(RealOrGiven(strInstall), RealOrGiven(strSystem), FALSE)) {
        return;
      }
      CString strLink;
      if (IsOnTheVouchedWay(strSystem) && !PassesALink(strSystem, filGetSystemPath(strFoundFolder), strLink)) return;
    }
  }
  // Whoever catches the refusal logs it, once.
  errThrowF("Refusing to remove %1: %2.", insUserPath(strPath), strWhy);
}

CString insGetRefusedLink() {
  return g_strRefusedLink.IsEmpty() ? CString() : filGetEnginePath(g_strRefusedLink);
}

CString insCheckRecordFolder(const CInstallationData &id) {
  if (id.id_strLoadedFrom.IsEmpty()) return CString();
  const CString strFolder = strFileDir(id.id_strLoadedFrom);
  BOOL bNamed = FALSE;
  for (CInstallAction *pia : id.id_ciaInstalledActions) {
    CString strFile;
    if (auto *piad = dynamic_cast<CInstallActionStoreDatFile *>(pia)) strFile = piad->ia_strDstFile;
    if (auto *pial = dynamic_cast<CInstallActionStoreLogFile *>(pia)) strFile = pial->ia_strDstFile;
    if (strFile.IsEmpty()) continue;
    bNamed = TRUE;
    if (!insIsSamePlace(strFileDir(strFile), strFolder)) {
      return strPrintF("The installation record %1 was written for an installation in %2, not for this folder: run "
                       "the uninstaller of that installation, or install the product again here to replace the "
                       "record.",
                       insUserPath(id.id_strLoadedFrom), insUserPath(strFileDir(strFile)));
    }
  }
  if (bNamed || id.id_ciaInstalledActions.Count() == 0) return CString();
  return strPrintF("The installation record %1 names no installation folder: install the product again here to "
                   "replace the record.",
                   insUserPath(id.id_strLoadedFrom));
}

// While an uninstallation runs, Undo may delete only what the rules above allow; the confinement is lifted
// again when the run ends.
CUninstallConfinementScope::CUninstallConfinementScope(const CInstallationData &id)
    : ucs_strOldFolder(g_cfUndo.cf_strInstallFolder), ucs_astrOldKeys(g_cfUndo.cf_astrCreatedKeys) {
  // A record that was not loaded from a file leaves nothing to confine to: every path is refused.
  const CString strFolder = id.id_strLoadedFrom.IsEmpty() ? CString("<none>/") : strFileDir(id.id_strLoadedFrom);
  insSetUndoConfinement(strFolder);
  for (CInstallAction *pia : id.id_ciaInstalledActions) {
    auto *piar = dynamic_cast<CInstallActionSetRegKey *>(pia);
    if (piar != nullptr && !piar->ia_bNotDone) insAddCreatedRegistryKey(piar->ia_strCreatedKey);
  }
}

CUninstallConfinementScope::~CUninstallConfinementScope() {
  insSetUndoConfinement(ucs_strOldFolder);
  g_cfUndo.cf_astrCreatedKeys = ucs_astrOldKeys;
}

CUndoVouchScope::CUndoVouchScope(const CString &strShortcutFile) : uvs_strOld(g_cfUndo.cf_strVouchedFolder) {
  g_cfUndo.cf_strVouchedFolder = strFileDir(strShortcutFile);
}

CUndoVouchScope::~CUndoVouchScope() {
  g_cfUndo.cf_strVouchedFolder = uvs_strOld;
}

// ---- what an undo would remove, checked without removing it ---------------------------------------------

void CInstallAction::CheckUndo() {
  if (ia_bNotDone) return;
  CString strWritten;
  if (auto *piac = dynamic_cast<CInstallActionCopyFile *>(this)) strWritten = piac->ia_strDstFile;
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
