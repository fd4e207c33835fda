// The two actions that bracket an installation: the log action, first, sends the rest of the run's log to
// "Installation.log"; the record action, last, stores the installation record as "Installation.dat".

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Registry.h"
#include "core/resources/ObjectFiles.h"
#include "installer/InstallRollback.h"
#include "installer/InstallerInstance.h"
#include "installer/InstallerStartup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallActionStoreDatFile, CInstallAction, 1, MDO_CREATABLE)
  MD_MEMBER(ia_strDstFile, "1")
  MD_MEMBER(ia_iaCreateDir, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CInstallActionStoreLogFile, CInstallAction, 2, MDO_CREATABLE)
  MD_MEMBER(ia_strDstFile, "1")
  MD_MEMBER(ia_iaCreateDir, "2")
  MD_MEMBER(ia_bEarlierLogUnkept, "3").Type("BOOL")
MD_END_CLASS();

// ---- the record -------------------------------------------------------------------------------------------

namespace {

// What an action writes to: actions of two records that write to the same place are one action done twice.
CString WrittenPlace(CInstallAction *pia) {
  if (auto *piac = dynamic_cast<CInstallActionCopyFile *>(pia)) return piac->ia_strDstFile;
  if (auto *pias = dynamic_cast<CInstallActionCreateShortcut *>(pia)) return pias->ia_strLinkFile;
  if (auto *piar = dynamic_cast<CInstallActionSetRegKey *>(pia)) return piar->ia_strKey;
  if (auto *piad = dynamic_cast<CInstallActionStoreDatFile *>(pia)) return piad->ia_strDstFile;
  if (auto *pial = dynamic_cast<CInstallActionStoreLogFile *>(pia)) return pial->ia_strDstFile;
  return CString();
}


// An installation over an earlier one into the same folder finds the earlier one's folders, registry keys and
// registry files in place, and by itself would record them as not its own: its uninstallation, which replaces
// the earlier record's, would leave them behind. So the stored record takes over from the earlier record what
// the earlier installation made of what this one found, and the earlier actions that this one did not repeat
// (a shortcut or a string chosen then and not now), undone right after the record itself. Only the stored
// copy: a rollback of this run puts back the earlier installation, which still owns them, so the live record
// gets its own actions and values back after saving.
class CEarlierRecordMerge {
public:
  CEarlierRecordMerge(CInstallationData &id, const CString &strEarlierFile) : erm_id(id) {
    if (strEarlierFile.IsEmpty() || !filFileExistsOnDisk(strEarlierFile)) return;
    CMetaPointer mp;
    try {
      mp = mdLoadObject(strEarlierFile);
    } catch (CException &ex) {
      // The earlier record is lost to its own uninstallation anyway; this one is still sound without it.
      conWarning("The earlier installation's record %1 cannot be read: %2\n", insUserPath(strEarlierFile),
                 ex.GetMessage());
      return;
    }
    if (!mp.IsValid()) return;
    if (mdtIsDerivedFrom(mp.mp_pdtDataType, CInstallationData::md_pdtClassType)) {
      Merge(id, *static_cast<CInstallationData *>(static_cast<CObject *>(mp.mp_pObject)));
    }
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  ~CEarlierRecordMerge() {
    if (!erm_apiaCarried.empty()) {
      // Out of the list in one pass: removing each by a search would cost the whole list for every one.
      const std::unordered_set<CInstallAction *> setCarried(erm_apiaCarried.begin(), erm_apiaCarried.end());
      CDynamicContainer<CInstallAction> &cia = erm_id.id_ciaInstalledActions;
      INDEX ctKept = 0;
      for (INDEX i = 0; i < cia.Count(); i++) {
        if (setCarried.count(cia[i]) == 0) cia[ctKept++] = cia[i];
      }
      while (cia.Count() > ctKept) cia.Delete(cia.Count() - 1);
    }
    for (CInstallAction *pia : erm_apiaCarried) {
      erm_id.id_fTotalActionsLength -= pia->ia_fApproximatedLength;
      erm_id.id_fDoneActionsLength -= pia->ia_fApproximatedLength;
      memDeleteObject(pia);
    }
    for (auto &[piad, strFound] : erm_aFolders) piad->ia_strPathFound = strFound;
    // The last change first: an action changed twice gets what it had before either.
    for (auto it = erm_aRegistry.rbegin(); it != erm_aRegistry.rend(); ++it) {
      CRegistryMade &rm = *it;
      rm.rm_piar->ia_bCreatedKey = rm.rm_bCreatedKey;
      rm.rm_piar->ia_bCreatedHiveFile = rm.rm_bCreatedHiveFile;
      rm.rm_piar->ia_strCreatedKey = rm.rm_strCreatedKey;
    }
  }
  CEarlierRecordMerge(const CEarlierRecordMerge &) = delete;
  CEarlierRecordMerge &operator=(const CEarlierRecordMerge &) = delete;

private:
  // Places compare without regard to ASCII case.
  static std::string PlaceKey(const CString &strPlace) { return strToLower(strPlace).ConstData(); }

  void Merge(CInstallationData &id, CInstallationData &idEarlier) {
    // The earlier actions by the place they write to, each place's in their order.
    std::unordered_map<std::string, std::vector<CInstallAction *>> mapEarlier;
    for (CInstallAction *piaEarlier : idEarlier.id_ciaInstalledActions) {
      const CString strPlace = WrittenPlace(piaEarlier);
      if (!strPlace.IsEmpty()) mapEarlier[PlaceKey(strPlace)].push_back(piaEarlier);
    }
    for (INDEX i = 0; i < id.id_ciaInstalledActions.Count(); i++) {
      CInstallAction *pia = id.id_ciaInstalledActions[i];
      CInstallAction *piaEarlier = FindEarlier(mapEarlier, pia);
      if (pia->ia_bNotDone || piaEarlier == nullptr || piaEarlier->ia_bNotDone) continue;
      MergeFolder(pia->GetFolderAction(), piaEarlier->GetFolderAction());
      auto *piar = dynamic_cast<CInstallActionSetRegKey *>(pia);
      auto *piarEarlier = dynamic_cast<CInstallActionSetRegKey *>(piaEarlier);
      if (piar != nullptr && piarEarlier != nullptr) {
        erm_aRegistry.push_back({piar, piar->ia_bCreatedKey, piar->ia_bCreatedHiveFile, piar->ia_strCreatedKey});
        piar->ia_bCreatedKey = piar->ia_bCreatedKey || piarEarlier->ia_bCreatedKey;
        piar->ia_bCreatedHiveFile = piar->ia_bCreatedHiveFile || piarEarlier->ia_bCreatedHiveFile;
        if (piar->ia_strCreatedKey.IsEmpty()) piar->ia_strCreatedKey = piarEarlier->ia_strCreatedKey;
      }
    }
    CarryUnrepeated(id, idEarlier);
    TakeOverHiveFiles(id);
  }
  // A registry file that the earlier installation made, for a string that this run did not set again, is the
  // record's to delete as well: the record's strings of that root all say so, and whichever goes last finds it
  // holding nothing more than the seeded values, as it was before either installation.
  void TakeOverHiveFiles(CInstallationData &id) {
    for (CInstallAction *piaCarried : erm_apiaCarried) {
      auto *piarCarried = dynamic_cast<CInstallActionSetRegKey *>(piaCarried);
      if (piarCarried == nullptr || !piarCarried->ia_bCreatedHiveFile) continue;
      const CString strRoot = RootOf(piarCarried->ia_strKey);
      for (CInstallAction *pia : id.id_ciaInstalledActions) {
        auto *piar = dynamic_cast<CInstallActionSetRegKey *>(pia);
        if (piar == nullptr || piar->ia_bNotDone || piar->ia_bCreatedHiveFile || !RootOf(piar->ia_strKey).EqualsNoCase(strRoot)) {
          continue;
        }
        erm_aRegistry.push_back({piar, piar->ia_bCreatedKey, piar->ia_bCreatedHiveFile, piar->ia_strCreatedKey});
        piar->ia_bCreatedHiveFile = TRUE;
      }
    }
  }
  static CString RootOf(const CString &strValuePath) {
    CString strRoot, strKey, strValue;
    regSplitPath(strValuePath, strRoot, strKey, strValue);
    return strRoot;
  }
  // The earlier record's done actions whose place no done action of this run wrote to go into the stored record,
  // before its last action (the record's own store action, the first one undone), in their order; they leave
  // the earlier record, which then no longer deletes them.
  void CarryUnrepeated(CInstallationData &id, CInstallationData &idEarlier) {
    if (id.id_ciaInstalledActions.Count() == 0) return;
    // The places of this run's own done actions, taken before the carried ones go in among them.
    std::unordered_set<std::string> setOwn;
    for (CInstallAction *pia : id.id_ciaInstalledActions) {
      if (pia->ia_bNotDone) continue;
      const CString strPlace = WrittenPlace(pia);
      if (!strPlace.IsEmpty()) setOwn.insert(PlaceKey(strPlace));
    }
    for (INDEX i = 0; i < idEarlier.id_ciaInstalledActions.Count(); i++) {
      CInstallAction *piaEarlier = idEarlier.id_ciaInstalledActions[i];
      if (piaEarlier == nullptr || piaEarlier->ia_bNotDone) continue;
      const CString strPlace = WrittenPlace(piaEarlier);
      if (strPlace.IsEmpty() || setOwn.count(PlaceKey(strPlace)) > 0) continue;
      idEarlier.id_ciaInstalledActions[i] = nullptr;
      if (id.id_ciaInstalledActions.Count() == id.id_ciaInstalledActions.ssa_ctAllocated) {
        id.id_ciaInstalledActions.Resize(id.id_ciaInstalledActions.Count() * 2);
      }
      id.id_ciaInstalledActions.Insert(id.id_ciaInstalledActions.Count() - 1, piaEarlier);
      id.id_fTotalActionsLength += piaEarlier->ia_fApproximatedLength;
      id.id_fDoneActionsLength += piaEarlier->ia_fApproximatedLength;
      erm_apiaCarried.push_back(piaEarlier);
    }
  }
  // The first earlier action of the same kind that wrote to the same place.
  static CInstallAction *FindEarlier(const std::unordered_map<std::string, std::vector<CInstallAction *>> &mapEarlier,
                                     CInstallAction *pia) {
    const CString strPlace = WrittenPlace(pia);
    if (strPlace.IsEmpty()) return nullptr;
    const auto it = mapEarlier.find(PlaceKey(strPlace));
    if (it == mapEarlier.end()) return nullptr;
    for (CInstallAction *piaEarlier : it->second) {
      if (piaEarlier->mdGetDataType() == pia->mdGetDataType()) return piaEarlier;
    }
    return nullptr;
  }
  // The earlier action made the folders of the same path down from a shallower folder: they are the ones this
  // run found, and the uninstallation removes them too (unless they hold something else by then).
  void MergeFolder(CInstallActionCreateDirectory *piad, CInstallActionCreateDirectory *piadEarlier) {
    if (piad == nullptr || piadEarlier == nullptr || piad->ia_bNotDone || piadEarlier->ia_bNotDone) return;
    if (!piad->ia_strPath.EqualsNoCase(piadEarlier->ia_strPath)) return;
    const CString &strFound = piad->ia_strPathFound;
    const CString &strEarlier = piadEarlier->ia_strPathFound;
    if (strEarlier.Length() >= strFound.Length() || !strHasPrefix(strFound, strEarlier)) {
      return;
    }
    erm_aFolders.push_back({piad, strFound});
    piad->ia_strPathFound = strEarlier;
  }

  CInstallationData &erm_id;
  std::vector<CInstallAction *> erm_apiaCarried; // owned until they leave the record again
  std::vector<std::pair<CInstallActionCreateDirectory *, CString>> erm_aFolders;
  // What this run's registry actions knew of what they made, put back after saving.
  struct CRegistryMade {
    CInstallActionSetRegKey *rm_piar;
    BOOL rm_bCreatedKey;
    BOOL rm_bCreatedHiveFile;
    CString rm_strCreatedKey;
  };
  std::vector<CRegistryMade> erm_aRegistry;
};

} // namespace

void CInstallActionStoreDatFile::SetFile(const CString &strFile) {
  ia_strDstFile = strFile;
  ia_iaCreateDir.ia_strPath = strFileDir(strFile);
}

CString CInstallActionStoreDatFile::GetProgressCaption() {
  return strTranslate("VODOInstaller.StoringData=Storing installation data...");
}

FLOAT CInstallActionStoreDatFile::GetApproximatedLength() {
  return 0.01f;
}

void CInstallActionStoreDatFile::Do() {
  ia_bNotDone = TRUE;
  ia_iaCreateDir.Do();
  conLog("Storing installation data file at %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
  if (ia_strKeptFile.IsEmpty()) insKeepAside(ia_strDstFile, FALSE, ia_strKeptFile);
  CInstallerInstance *pinst = insGetInstallerInstance();
  CInstallationData *pid = pinst != nullptr ? pinst->GetInstallationData() : nullptr;
  insSettlePendingActions();
  // The stored record lists this action as done, so that the uninstallation deletes the file.
  ia_bNotDone = FALSE;
  insNoteRollback();
  sysSetLastFileError(0);
  try {
    if (pid == nullptr) {
      mdSaveObject(ia_strDstFile, CMetaPointer());
    } else {
      // Without a keep folder the earlier record is still in place, and is read before it is overwritten.
      const CEarlierRecordMerge erm(*pid, ia_strKeptFile.IsEmpty() ? ia_strDstFile : ia_strKeptFile);
      mdSaveObject(ia_strDstFile, CMetaPointer(pid->mdGetDataType(), pid));
    }
  } catch (CException &) {
    const CString strReason = insHostReason();
    ia_bNotDone = TRUE;
    insNoteRollback();
    insDiscardFailedWrite(ia_strDstFile, ia_strKeptFile);
    errThrowF("%1 %2: %3.", strTranslate("VODOInstaller.CannotWriteRecord=Cannot write the installation data file"),
              insUserPath(ia_strDstFile), strReason);
  } catch (...) {
    ia_bNotDone = TRUE;
    insNoteRollback();
    insDiscardFailedWrite(ia_strDstFile, ia_strKeptFile);
    throw;
  }
}

void CInstallActionStoreDatFile::Undo() {
  ReportProgress(0);
  if (!ia_bNotDone) {
    insCheckUndoPath(ia_strDstFile, FALSE);
    conLog("Deleting installation data file %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
    if (!insIsRecovering() || filFileExistsOnDisk(ia_strDstFile)) insDeleteFileIfThere(ia_strDstFile);
    // The metadata writer writes beside the file first; an interrupted run may have left that behind.
    const CString strBeside = ia_strDstFile + ".tmp";
    if (insIsRecovering() && filFileExistsOnDisk(strBeside)) insDeleteFile(strBeside);
    ia_bNotDone = TRUE;
    insNoteRollback();
  }
  insRestoreKept(ia_strKeptFile, ia_strDstFile);
  ia_iaCreateDir.Undo();
  ReportProgress(1);
}

// ---- the log ----------------------------------------------------------------------------------------------

namespace {
CString g_strUninstallLogMade;
BOOL g_bKeepLog = FALSE;
CString g_strOutsideLog;

// The name of the log that an uninstallation continues outside the installation folder: the product's name,
// with what no file name may hold replaced.
CString OutsideLogName() {
  CInstallerInstance *pinst = insGetInstallerInstance();
  CString strProduct = pinst != nullptr ? pinst->GetVariable("ProductNameLong") : CString();
  std::string strName;
  for (const char *pch = strProduct.ConstData(); *pch != 0; pch++) {
    strName += std::strchr("\\/:*?\"<>|", *pch) != nullptr || UBYTE(*pch) < 32 ? '_' : *pch;
  }
  return strName.empty() ? CString("Uninstallation.log") : CString((strName + " uninstallation.log").c_str());
}

// An uninstallation that leaves items for the user removes the installation's log with the rest of the folder:
// its text goes on in the temporary folder, where the user reads after the uninstaller has ended what stays and
// why. Appended to what an earlier uninstallation wrote there: nothing of it is lost.
void ContinueLogOutside(const CString &strLog) {
  const CString strOutside = insGetTempFolder() + OutsideLogName();
  try {
    filCreateDirectory(insGetTempFolder());
    CStream strmFrom;
    strmFrom.Open(strLog, "r");
    CStream strmTo;
    strmTo.Open(strOutside, "a");
    std::string strBlock(65536, '\0');
    for (SQUAD sqLeft = strmFrom.GetSize(); sqLeft > 0;) {
      const SLONG slBlock = SLONG(std::min<SQUAD>(sqLeft, SQUAD(strBlock.size())));
      strmFrom.Read(strBlock.data(), slBlock);
      strmTo.Write(strBlock.data(), slBlock);
      sqLeft -= slBlock;
    }
    strmTo.Close();
  } catch (CException &ex) {
    conError("The log cannot be kept outside the installation folder as %1: %2\n", insUserPath(strOutside),
             ex.GetMessage());
    return;
  }
  conOpenChannelFile(INS_LOG_CHANNEL, strOutside, 'a');
  conSetChannelMask(INS_LOG_CHANNEL, ~ULONG(0));
  g_strOutsideLog = strOutside;
  conLog("The log goes on in %1, which lists what stays.\n", insUserPath(strOutside));
}
} // namespace

CString insGetOutsideLog() {
  return g_strOutsideLog;
}

void insSetKeepLog(BOOL bKeep) {
  g_bKeepLog = bKeep;
}

void insSetUninstallLogMade(const CString &strLogFile) {
  g_strUninstallLogMade = strLogFile;
}

void CInstallActionStoreLogFile::SetFile(const CString &strFile) {
  ia_strDstFile = strFile;
  ia_iaCreateDir.ia_strPath = strFileDir(strFile);
}

CString CInstallActionStoreLogFile::GetProgressCaption() {
  return strTranslate("VODOInstaller.StoringLog=Creating log file...");
}

FLOAT CInstallActionStoreLogFile::GetApproximatedLength() {
  return 0.01f;
}

void CInstallActionStoreLogFile::Do() {
  ia_bNotDone = TRUE;
  ia_iaCreateDir.Do();
  conLog("Storing log file at %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
  if (filIsDirectory(ia_strDstFile)) {
    sysSetLastFileError(EISDIR);
    insThrowFileFailure(strTranslate("VODOInstaller.CannotOpenLog=Cannot open the log file"), ia_strDstFile);
  }
  // The log of an earlier installation is appended to; a rollback puts it back as it was.
  if (ia_strKeptFile.IsEmpty()) insKeepAside(ia_strDstFile, TRUE, ia_strKeptFile);
  // Without a keep folder nothing holds the earlier log's text: deleting the file would lose it, so a failure
  // or a rollback leaves it in place, at worst with part of this run's header appended.
  ia_bEarlierLogUnkept = ia_strKeptFile.IsEmpty() && filFileExistsOnDisk(ia_strDstFile);
  // The header goes through a disk stream, so that a full disk or a refused write is this action's failure,
  // which the user answers, and not a log that the console gives up on quietly.
  ia_bNotDone = FALSE;
  insNoteRollback();
  sysSetLastFileError(0);
  try {
    CStream strm;
    strm.Open(ia_strDstFile, "a");
    const CString strHeader = conGetLogHeader(strm.GetSize() == 0);
    strm.Write(strHeader.ConstData(), strHeader.Length());
    strm.Close();
  } catch (CException &) {
    const CString strReason = insHostReason();
    ia_bNotDone = TRUE;
    insNoteRollback();
    if (!ia_bEarlierLogUnkept) insDiscardFailedWrite(ia_strDstFile, ia_strKeptFile);
    errThrowF("%1 %2: %3.", strTranslate("VODOInstaller.CannotWriteLog=Cannot write the log file"),
              insUserPath(ia_strDstFile), strReason);
  }
  conOpenChannelFile(INS_LOG_CHANNEL, ia_strDstFile, 'a');
  if (!filFileExistsOnDisk(ia_strDstFile)) {
    ia_bNotDone = TRUE;
    insNoteRollback();
    if (!ia_bEarlierLogUnkept) insDiscardFailedWrite(ia_strDstFile, ia_strKeptFile);
    errThrowF("%1 %2.", strTranslate("VODOInstaller.CannotOpenLog=Cannot open the log file"), insUserPath(ia_strDstFile));
  }
  conSetChannelMask(INS_LOG_CHANNEL, ~ULONG(0));
}

void CInstallActionStoreLogFile::Undo() {
  ReportProgress(0);
  if (!ia_bNotDone) {
    insCheckUndoPath(ia_strDstFile, FALSE);
    conCloseChannelFile(INS_LOG_CHANNEL);
    if (ia_bEarlierLogUnkept) {
      conLog("Keeping log file %1: it holds an earlier installation's log.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
    } else if (g_bKeepLog) {
      conLog("Keeping log file %1: it tells what could not be removed.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
    } else {
      if (insIsUndoConfined() && insGetKeptItems().Count() > 0 && filFileExistsOnDisk(ia_strDstFile)) {
        ContinueLogOutside(ia_strDstFile);
      }
      conLog("Deleting log file %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
      if (!insIsRecovering() || filFileExistsOnDisk(ia_strDstFile)) insDeleteFileIfThere(ia_strDstFile);
    }
    ia_bNotDone = TRUE;
    insNoteRollback();
  } else if (!g_strUninstallLogMade.IsEmpty() && insIsSamePlace(g_strUninstallLogMade, ia_strDstFile)) {
    // The installation has no log here: the file holds this uninstallation's lines alone.
    insCheckUndoPath(ia_strDstFile, FALSE);
    conLog("Deleting log file %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
    conCloseChannelFile(INS_LOG_CHANNEL);
    insDeleteFile(ia_strDstFile);
    g_strUninstallLogMade = CString();
  }
  insRestoreKept(ia_strKeptFile, ia_strDstFile);
  ia_iaCreateDir.Undo();
  ReportProgress(1);
}
