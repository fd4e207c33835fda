// The folder action: creates the missing folders of a path and removes exactly those on undo.

#include "installer/InstallActions.h"

#include "core/base/CharTables.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Formatter.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/HostFiles.h"
#include "core/platform/ShellLink.h"
#include "installer/InstallRollback.h"
#include "installer/InstallerInstance.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallActionCreateDirectory, CInstallAction, 1, MDO_CREATABLE)
  MD_MEMBER(ia_strPath, "1")
  MD_MEMBER(ia_strPathFound, "2")
MD_END_CLASS();

namespace {
constexpr INDEX MAX_REMOVED_FOLDERS = 100;
constexpr INDEX MAX_PATH_DEPTH = 1000;

// Sets and maps by path that are looked up with the path as the caller has it, without a copy of it.
struct CPathHash {
  using is_transparent = void;
  size_t operator()(std::string_view str) const { return std::hash<std::string_view>()(str); }
};
using CPathSet = std::unordered_set<std::string, CPathHash, std::equal_to<>>;
template <class T> using CPathMap = std::unordered_map<std::string, T, CPathHash, std::equal_to<>>;

// The folders below the destination that were found to be no link out of it, by host path, for the
// destination they were checked for.
struct CCheckedFolders {
  CString cf_strDestination;
  std::string cf_strHostDestination; // without a trailing "/"
  std::string cf_strRealDestination; // the same with its links followed; empty until asked
  CPathSet cf_setChecked;
  // The same by engine path, so that the next file of a folder checked already costs one look-up.
  CPathSet cf_setCheckedEngine;
  BOOL cf_bDestinationRead = FALSE; // in this run
  // The names of the files that copies made in a made folder, in lower case; by the folder's host path in
  // lower case, so that two spellings of one folder share them.
  CPathMap<CPathSet> cf_mapMadeNames;
  // The folders that folder actions of this run found or made, by engine path as the actions name them: their
  // host paths (ending in "/") and whether this run made them; for a made one, its names above.
  struct CKnownFolder {
    std::string kf_strHost;
    BOOL kf_bMade = FALSE;
    CPathSet *kf_psetMadeNames = nullptr;
  };
  CPathMap<CKnownFolder> cf_mapKnown;
};

// Text in lower case as the engine compares names without case (strLowerChar), appended to strOut.
void AppendLower(std::string &strOut, const char *str) {
  for (; *str != 0; str++) strOut.push_back(strLowerChar(*str));
}

CCheckedFolders &CheckedFolders() {
  static CCheckedFolders s_cf;
  return s_cf;
}

std::string WithoutTrailingSlash(const CString &strPath) {
  std::string str = strPath.ConstData();
  while (str.size() > 1 && str.back() == '/') str.pop_back();
  return str;
}

BOOL IsBelowOrSame(const std::string &strPath, const std::string &strFolder) {
  return strPath == strFolder || (strPath.size() > strFolder.size() && strPath.compare(0, strFolder.size(), strFolder) == 0 &&
                                  strPath[strFolder.size()] == '/');
}

// Whether a link below the destination leads to a place inside it.
BOOL LeadsInside(CCheckedFolders &cf, const std::string &strLink) {
  if (cf.cf_strRealDestination.empty()) {
    CString strReal;
    if (!sysGetRealPath(cf.cf_strHostDestination.c_str(), strReal)) return FALSE;
    cf.cf_strRealDestination = strReal.ConstData();
  }
  CString strReal;
  return sysGetRealPath(strLink.c_str(), strReal) && IsBelowOrSame(strReal.ConstData(), cf.cf_strRealDestination);
}

// Whether a folder on the disk has entries. A folder that cannot be listed counts as empty: its removal is
// then tried, and fails as it should when it cannot be done.
BOOL HoldsAnything(const CString &strPath) {
  CStaticStackArray<CHostDirEntry> ahde;
  return sysListDirectory(filGetSystemPath(strPath), ahde) && ahde.Count() > 0;
}
} // namespace

void insForgetCheckedFolders() {
  CCheckedFolders &cf = CheckedFolders();
  cf.cf_strDestination = CString();
  cf.cf_strHostDestination.clear();
  cf.cf_strRealDestination.clear();
  cf.cf_setChecked.clear();
  cf.cf_setCheckedEngine.clear();
  cf.cf_bDestinationRead = FALSE;
  insForgetKnownFolders();
}

void insForgetKnownFolders() {
  CCheckedFolders &cf = CheckedFolders();
  cf.cf_mapKnown.clear();
  cf.cf_mapMadeNames.clear();
}

BOOL insGetNewFileHostPath(const CString &strFile, const CString &strFolder, CString &strHostPath) {
  CCheckedFolders &cf = CheckedFolders();
  if (cf.cf_mapKnown.empty() || insGetRunRecord() == nullptr || !strHasPrefix(strFile, strFolder)) return FALSE;
  const auto it = cf.cf_mapKnown.find(std::string_view(strFolder.ConstData(), size_t(strFolder.Length())));
  if (it == cf.cf_mapKnown.end() || !it->second.kf_bMade) return FALSE;
  const char *strName = strFile.ConstData() + strFolder.Length();
  // A name in the folder itself, nothing below it and nothing that a host path would read otherwise.
  if (strName[0] == 0 || std::strpbrk(strName, "/\\") != nullptr || std::strcmp(strName, ".") == 0 ||
      std::strcmp(strName, "..") == 0) {
    return FALSE;
  }
  std::string strLowerName;
  AppendLower(strLowerName, strName);
  if (!it->second.kf_psetMadeNames->insert(std::move(strLowerName)).second) return FALSE;
  const std::string &strHostFolder = it->second.kf_strHost;
  const size_t ctName = std::strlen(strName);
  strHostPath = CString(INDEX(strHostFolder.size() + ctName), ' ');
  std::memcpy(strHostPath.Data(), strHostFolder.data(), strHostFolder.size());
  std::memcpy(strHostPath.Data() + strHostFolder.size(), strName, ctName);
  return TRUE;
}

void insStopAtLinkOnTheWay(const CString &strHostLink) {
  CString strTarget;
  if (!sysGetRealPath(strHostLink, strTarget)) strTarget = strTranslate("VODOInstaller.Nowhere=nowhere");
  throw CInstallStop(strPrintF(strTranslate("VODOInstaller.LinkOnTheWay=The installation stops: %1 in the "
                                            "destination folder is a symbolic link to %2, outside the "
                                            "destination folder. Nothing is written through it."),
                               sysGetWindowsPath(strHostLink), sysGetWindowsPath(strTarget)));
}

void insCheckFolderOnTheWay(const CString &strFolder) {
  if (strFolder.IsEmpty()) return;
  CCheckedFolders &cf = CheckedFolders();
  // The destination is read once a run (insRunInstallation starts each afresh); outside a run each time.
  const BOOL bInRun = insGetRunRecord() != nullptr;
  if (!bInRun || !cf.cf_bDestinationRead) {
    CInstallerInstance *pinst = insGetInstallerInstance();
    const CString strDestination = pinst != nullptr ? pinst->GetVariable("DestinationFolder") : CString();
    if (std::string(cf.cf_strDestination.ConstData()) != strDestination.ConstData()) {
      insForgetCheckedFolders();
      cf.cf_strDestination = strDestination;
      cf.cf_strHostDestination = WithoutTrailingSlash(filGetSystemPath(strDestination));
    }
    cf.cf_bDestinationRead = bInRun;
  }
  if (cf.cf_strDestination.IsEmpty()) return;
  if (cf.cf_setCheckedEngine.find(std::string_view(strFolder.ConstData(), size_t(strFolder.Length()))) !=
      cf.cf_setCheckedEngine.end()) {
    return;
  }
  const std::string strHost = WithoutTrailingSlash(filGetSystemPath(strFolder));
  // The shell folders and anything else outside the destination are not the installation's own tree.
  if (strHost == cf.cf_strHostDestination || !IsBelowOrSame(strHost, cf.cf_strHostDestination) ||
      cf.cf_setChecked.count(strHost) > 0) {
    cf.cf_setCheckedEngine.insert(strFolder.ConstData());
    return;
  }
  // The folders from the path up to the first one checked already (or the destination), then looked at from
  // the top down: a folder below a link is not looked at before the link is.
  std::vector<std::string> astrWay;
  for (std::string str = strHost; str.size() > cf.cf_strHostDestination.size() && cf.cf_setChecked.count(str) == 0;
       str = str.substr(0, str.rfind('/'))) {
    astrWay.push_back(str);
  }
  for (auto it = astrWay.rbegin(); it != astrWay.rend(); ++it) {
    ULONG ulAttributes = 0;
    // A missing folder is made by this run, and nothing below it exists yet.
    if (!sysGetFileAttributes(it->c_str(), ulAttributes)) return;
    if ((ulAttributes & SFA_LINK) != 0 && !LeadsInside(cf, *it)) insStopAtLinkOnTheWay(it->c_str());
    // A file in a folder's place fails when the folder is made, with its own message.
    if ((ulAttributes & SFA_DIRECTORY) == 0) return;
    cf.cf_setChecked.insert(*it);
  }
  cf.cf_setCheckedEngine.insert(strFolder.ConstData());
}

CString CInstallActionCreateDirectory::GetProgressCaption() {
  return CString();
}

FLOAT CInstallActionCreateDirectory::GetApproximatedLength() {
  return 0.00001f;
}

// The deepest folder of the path that exists (a file there counts too), the path itself when it exists or is
// empty. The list of drives is its own parent and counts as existing.
CString CInstallActionCreateDirectory::FindDeepestExisting(const CString &strPath) {
  CString strFound = strPath;
  for (INDEX i = 0; i < MAX_PATH_DEPTH; i++) {
    if (strFound.IsEmpty() || filFileExists(strFound)) return strFound;
    const CString strParent = filGetParentDir(strFound);
    if (strParent == strFound) return strFound;
    strFound = strParent;
  }
  errThrowF("Cannot create directory %1: the path has more than %2 levels.", insUserPath(ia_strPath), MAX_PATH_DEPTH);
}

void CInstallActionCreateDirectory::CreateBelow(const CString &strFound) {
  CStaticStackArray<CString> astrMissing;
  CString strPath = ia_strPath;
  for (INDEX i = 0; i < MAX_PATH_DEPTH && !strPath.IsEmpty() && !strPath.EqualsNoCase(strFound); i++) {
    astrMissing.Push(strPath);
    strPath = filGetParentDir(strPath);
  }
  // The notes that allow the folders to be removed are in the journal before the first is made.
  if (astrMissing.Count() > 0) insFlushJournal();
  for (INDEX i = astrMissing.Count() - 1; i >= 0; i--) {
    conLog("Creating directory %1.\n", fmtSpec(astrMissing[i].ConstData(), "q"));
    sysSetLastFileError(0);
    // A folder that could not be made fails here, with the system's reason, not at the first file in it.
    const BOOL bMade = filCreateDirectory(astrMissing[i]);
    const CString strReason = insHostReason();
    // A folder swapped for a link as soon as it was made (or one above it) is refused as a link on the way,
    // although the link leads to a folder.
    CString strLink;
    if (sysTakeLinkMetOnTheWay(strLink)) insStopAtLinkOnTheWay(strLink);
    if (!bMade || !filIsDirectory(astrMissing[i])) {
      errThrowF("%1 %2: %3.", strTranslate("VODOInstaller.CannotCreateDirectory=Cannot create the folder"),
                insUserPath(astrMissing[i]), strReason);
    }
  }
}

void CInstallActionCreateDirectory::Do() {
  ia_bNotDone = TRUE;
  // Nothing is made or written through a link that leads out of the destination.
  insCheckFolderOnTheWay(ia_strPath);
  // Within a run, a folder that the run found or made is there still: nothing of the run has removed anything
  // since, and a failure answered (a retry) forgets what the run knew.
  CCheckedFolders &cf = CheckedFolders();
  const BOOL bInRun = insGetRunRecord() != nullptr;
  const std::string_view strvPath(ia_strPath.ConstData(), size_t(ia_strPath.Length()));
  const auto itKnown = bInRun ? cf.cf_mapKnown.find(strvPath) : cf.cf_mapKnown.end();
  if (itKnown != cf.cf_mapKnown.end()) {
    // The whole path is there: the folder found is the path itself, and nothing is missing below it.
    if (!ia_bFoundInThisRun || ia_strPath.Length() <= ia_strPathFound.Length()) ia_strPathFound = ia_strPath;
  } else {
    const CString strFound = FindDeepestExisting(ia_strPath);
    // A retry finds the folders of its first try in place; they are still this action's to remove. Both lie
    // on the one path, so the shorter is the shallower.
    if (!ia_bFoundInThisRun || strFound.Length() <= ia_strPathFound.Length()) ia_strPathFound = strFound;
  }
  ia_bFoundInThisRun = TRUE;
  // What the undo may remove is known before the first folder is made, so that a Do that stops half-way is
  // undone as well.
  ia_bNotDone = FALSE;
  insNoteRollback();
  if (ia_strPathFound != ia_strPath) CreateBelow(ia_strPathFound);
  if (bInRun && itKnown == cf.cf_mapKnown.end() && !ia_strPath.IsEmpty()) {
    CString strHost = filGetSystemPath(ia_strPath);
    if (filIsHostPath(strHost)) {
      if (!strHasSuffix(strHost, "/")) strHost += "/";
      // Made by this run: this action made the folder itself, now or in an earlier try.
      const BOOL bMade = ia_strPathFound.Length() < ia_strPath.Length();
      CCheckedFolders::CKnownFolder kf = {strHost.ConstData(), bMade, nullptr};
      if (bMade) {
        std::string strKey;
        AppendLower(strKey, strHost.ConstData());
        kf.kf_psetMadeNames = &cf.cf_mapMadeNames[std::move(strKey)];
      }
      cf.cf_mapKnown[ia_strPath.ConstData()] = std::move(kf);
    }
  }
}

void CInstallActionCreateDirectory::Undo() {
  insForgetKnownFolders();
  if (ia_bNotDone) return;
  CString strPath = ia_strPath;
  // Only a Do that ran knows which folders it made. Without the folder it found in place, or with one that
  // is not on its path, every empty folder up to the drive's root would look like one of its own, the
  // user's own empty folders too: a rollback removes nothing then. An uninstallation goes on, as far as its
  // confinement lets it, to remove the empty folders of the installation folder that such a record names.
  const BOOL bOnThePath = !ia_strPathFound.IsEmpty() && ia_strPathFound.Length() <= strPath.Length() &&
                          strLeft(strPath, ia_strPathFound.Length()).EqualsNoCase(ia_strPathFound);
  if (!bOnThePath && !insIsUndoConfined()) strPath = CString();
  for (INDEX i = 0; i < MAX_REMOVED_FOLDERS && !strPath.IsEmpty(); i++) {
    if (strPath.EqualsNoCase(ia_strPathFound)) break;
    insCheckUndoPath(strPath, TRUE, ia_strPathFound);
    // A folder that an earlier, interrupted undo removed already is not there to fail on again.
    // The run's own lock file goes with the last change, when the folder holds nothing else; so does the
    // journal of an uninstallation, which until then lets a rerun finish what an interruption left.
    insDropJournalOfEmptyFolder(strPath);
    insReleaseLockOfEmptyFolder(strPath);
    if (filIsDirectory(strPath)) {
      // A folder that holds what the user put there (a saved game) stays, and so do the folders that hold
      // it; that is what the user expects of an uninstallation, not a failure of it.
      if (HoldsAnything(strPath)) {
        conLog("Keeping directory %1: it holds files that the installation did not make.\n",
               fmtSpec(strPath.ConstData(), "q"));
        break;
      }
      conLog("Removing directory %1.\n", fmtSpec(strPath.ConstData(), "q"));
      insDeleteDirectory(strPath);
    }
    strPath = filGetParentDir(strPath);
  }
  ia_bNotDone = TRUE;
  insNoteRollback();
}
