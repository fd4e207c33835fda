// The journal of an installation in progress (see InstallRollback.h): the whole list of actions first, then
// one line of notes for each change of an action's rollback bookkeeping, so that a run killed at any point
// can be rolled back by the next one in that folder.
//
// The file: the line "Telmora installation journal 1", a line of notes with the destination, the deepest
// folder of it found in place and the record's size, the record as a metadata file, a line end, then lines
// "<action index><tab><notes>". A line without its line end was cut by the interruption and is not read.
// The file is made whole under a temporary name ("Installation.journal.tmp") and renamed before the first
// action; a temporary file that an interruption left is no journal: no action had started.
//
// An uninstallation keeps a journal of the same form: every action of its record listed and noted as done, so
// that a run killed at any of its deletes is finished by the next run in that folder, which undoes the whole
// record again and takes what is gone already as gone. Its undo steps are not noted one by one: undoing an
// action twice does no harm, and the journal costs the uninstallation one write.

#include "installer/InstallRollback.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/MemoryStream.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "core/platform/HostFiles.h"
#include "core/resources/ObjectFiles.h"
#include "installer/InstallActions.h"
#include "installer/InstallerInstance.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace {

const char *const JOURNAL_MAGIC = "Telmora installation journal 1";
// A record of the sample game takes a few hundred kilobytes; a size past this is no journal of ours.
constexpr SQUAD MAX_RECORD_SIZE = SQUAD(1) << 28;

struct CJournal {
  CStream jn_strm;
  BOOL jn_bOpen = FALSE;
  BOOL jn_bRecovering = FALSE;
  BOOL jn_bWriteFailed = FALSE;
  // The journal of an uninstallation: no notes after the first write.
  BOOL jn_bUninstall = FALSE;
  // The journal goes with the removal of its folder, when that holds nothing else (insDropJournalOfEmptyFolder):
  // an uninstallation's, and an installation's during the last undo step of its rollback.
  BOOL jn_bGoesWithFolder = FALSE;
  // The journal read last (insResumeJournal) is an uninstallation's.
  BOOL jn_bResumedUninstall = FALSE;
  // Why the journal could not be written, for the run to stop with; empty while it can.
  CString jn_strFailure;
  CString jn_strFile;
  // Notes not written yet: while a caller holds them (insHoldJournalNotes), until the next insFlushJournal.
  std::string jn_strPending;
  INDEX jn_ctHolds = 0;
  // The action whose notes insNoteRollback writes, when it is not the last installed one (CJournalNotedAction).
  CInstallAction *jn_piaNoted = nullptr;
  // The folders that the journal made for itself: the destination's missing ones.
  CInstallActionCreateDirectory *jn_piadFolder = nullptr;
};

CJournal &Journal() {
  static CJournal s_jn;
  return s_jn;
}

void WriteText(CStream &strm, const CString &str) {
  strm.Write(str.ConstData(), str.Length());
}

// Whether a folder is missing or empty (but for the run's own lock): only then may the journal's own folders go.
BOOL IsGoneOrEmpty(const CString &strFolder) {
  insReleaseLockOfEmptyFolder(strFolder);
  return !filIsDirectory(strFolder) || filFindFiles(strFolder, "*").Count() == 0;
}

// Writes the notes that wait, in one write. A failure is logged once and the notes are dropped; the run that
// the journal protects stops at its next step (insGetJournalFailure) and is rolled back while it still can be.
void WritePending(CJournal &jn) {
  if (jn.jn_strPending.empty()) return;
  if (!jn.jn_bOpen) {
    jn.jn_strPending.clear();
    return;
  }
  sysSetLastFileError(0);
  try {
    jn.jn_strm.Write(jn.jn_strPending.data(), SLONG(jn.jn_strPending.size()));
    jn.jn_strm.Flush();
  } catch (CException &) {
    if (!jn.jn_bWriteFailed) {
      jn.jn_strFailure =
          strPrintF(strTranslate("VODOInstaller.CannotWriteJournal=Cannot write the installation journal %1: %2."),
                    insUserPath(jn.jn_strFile), insHostReason());
      conError("%1\n", jn.jn_strFailure);
    }
    jn.jn_bWriteFailed = TRUE;
  }
  jn.jn_strPending.clear();
}

// Writes a journal whole under its temporary name and renames it into place: it is either complete up to its
// first note or not there at all. strHeader is the header's notes line, msRecord holds the record (sqRecord
// bytes), strLines the notes that follow it. Throws when it cannot be written; the temporary file is gone then.
void WriteJournalFile(const CString &strFile, const CString &strHeader, CMemoryStream &msRecord, SQUAD sqRecord,
                      const std::string &strLines) {
  const CString strTemporary = strFile + ".tmp";
  CStream strm;
  sysSetLastFileError(0);
  try {
    strm.Open(strTemporary, "w");
    WriteText(strm, CString(JOURNAL_MAGIC) + "\n" + strHeader + "\n");
    if (sqRecord > 0) strm.Write(msRecord.GetBuffer(), SLONG(sqRecord));
    WriteText(strm, "\n");
    if (!strLines.empty()) strm.Write(strLines.data(), SLONG(strLines.size()));
    strm.Close();
    filRenameFile(strTemporary, strFile);
  } catch (...) {
    // The failure is the caller's to report, once: what the stream holds back is not tried (and reported) again.
    // It is said as every failure to write the journal is.
    const CString strReason = insHostReason();
    const std::exception_ptr pex = std::current_exception();
    strm.CloseDiscarding();
    try {
      if (filFileExistsOnDisk(strTemporary)) filDeleteFile(strTemporary);
    } catch (CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
    try {
      std::rethrow_exception(pex);
    } catch (CException &) {
      errThrowF(strTranslate("VODOInstaller.CannotWriteJournal=Cannot write the installation journal %1: %2."),
                insUserPath(strFile), strReason);
    }
  }
}

// The record as a metadata file in memory; its size.
SQUAD WriteRecord(CInstallationData &id, CStream &strmRecord, CMemoryStream *&pmsRecord) {
  pmsRecord = new CMemoryStream();
  pmsRecord->GrowByHalf();
  strmRecord.SetImplementation(pmsRecord);
  mdWriteMetaFile(strmRecord, id.mdGetDataType(), &id);
  return strmRecord.GetSize();
}

// A failure to write is the run's that had the journal open; the next journal starts without one.
void ForgetFailure(CJournal &jn) {
  jn.jn_bWriteFailed = FALSE;
  jn.jn_strFailure = CString();
}

// Closes the journal's stream; after a failed write, which is logged already, without trying it again.
void CloseStream(CJournal &jn) {
  if (jn.jn_bWriteFailed) {
    jn.jn_strm.CloseDiscarding();
    return;
  }
  sysSetLastFileError(0);
  try {
    jn.jn_strm.Close();
  } catch (CException &) {
    conError("%1\n", strPrintF(strTranslate("VODOInstaller.CannotWriteJournal=Cannot write the installation journal "
                                             "%1: %2."),
                               insUserPath(jn.jn_strFile), insHostReason()));
  }
}

void CloseAndDeleteFile(CJournal &jn) {
  if (!jn.jn_bOpen) {
    ForgetFailure(jn);
    return;
  }
  jn.jn_strPending.clear();
  jn.jn_bOpen = FALSE;
  jn.jn_bUninstall = FALSE;
  jn.jn_bGoesWithFolder = FALSE;
  CloseStream(jn);
  ForgetFailure(jn);
  try {
    if (filFileExistsOnDisk(jn.jn_strFile)) filDeleteFile(jn.jn_strFile);
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

} // namespace

CString insGetJournalFile(const CString &strFolder) {
  return strFolder + "Installation.journal";
}

BOOL insIsJournalOpen() {
  return Journal().jn_bOpen;
}

BOOL insIsRecovering() {
  return Journal().jn_bRecovering;
}

void insBeginJournal(CInstallationData &id) {
  CJournal &jn = Journal();
  insEndJournal(FALSE);
  CInstallerInstance *pinst = insGetInstallerInstance();
  const CString strDestination = pinst != nullptr ? pinst->GetVariable("DestinationFolder") : CString();
  if (strDestination.IsEmpty()) return;

  jn.jn_piadFolder = memNew<CInstallActionCreateDirectory>();
  jn.jn_piadFolder->ia_strPath = strDestination;
  jn.jn_piadFolder->Do();
  // The folders that the lock of the destination made for its file are the installation's as well.
  const CString strMadeByLock = insTakeLockFolders(strDestination);
  if (!strMadeByLock.IsEmpty()) jn.jn_piadFolder->ia_strPathFound = strMadeByLock;
  // The first action makes the same folder and would find it in place: it takes over what the journal made,
  // so that the uninstallation, which undoes it last, removes those folders too.
  if (id.id_ciaPendingActions.Count() > 0) {
    CInstallActionCreateDirectory *piad = id.id_ciaPendingActions[0]->GetFolderAction();
    if (piad != nullptr && piad->ia_strPath.EqualsNoCase(strDestination)) {
      piad->ia_strPathFound = jn.jn_piadFolder->ia_strPathFound;
      piad->ia_bFoundInThisRun = TRUE;
    }
  }

  CStream strmRecord;
  CMemoryStream *pmsRecord = nullptr;
  const SQUAD sqSize = WriteRecord(id, strmRecord, pmsRecord);

  CRollbackNotes rn(CRollbackNotes::RNM_WRITE);
  CString strPath = strDestination;
  CString strFound = jn.jn_piadFolder->ia_strPathFound;
  CString strSize = std::to_string(sqSize).c_str();
  rn.Note("Destination", strPath);
  rn.Note("Found", strFound);
  rn.Note("RecordSize", strSize);

  insNoteLockFolders(strDestination, strFound);
  // No action starts before the journal is there.
  jn.jn_strFile = insGetJournalFile(strDestination);
  try {
    WriteJournalFile(jn.jn_strFile, rn.GetLine(), *pmsRecord, sqSize, std::string());
    jn.jn_strm.Open(jn.jn_strFile, "a");
    jn.jn_bOpen = TRUE;
  } catch (...) {
    insEndJournal(TRUE);
    throw;
  }
  // A folder of the destination that the run made, swapped for a link since (its lock and journal went into
  // the folder made, as everything of the run would): the run stops before its first action.
  CString strLink;
  if (sysTakeLinkMetOnTheWay(strLink)) {
    insEndJournal(TRUE);
    insStopAtLinkOnTheWay(strLink);
  }
  jn.jn_bWriteFailed = FALSE;
  jn.jn_strFailure = CString();
  insCountKeptFiles(id);
}

void insBeginUninstallJournal(CInstallationData &id, const CString &strFolder, const CString &strFound) {
  CJournal &jn = Journal();
  insEndJournal(FALSE);
  // Read back as an installation's journal is: the actions in the pending list, each with a line that says
  // what of it is done. The record's lists are swapped for the write and back.
  std::string strLines;
  for (INDEX i = 0; i < id.id_ciaInstalledActions.Count(); i++) {
    CRollbackNotes rnAction(CRollbackNotes::RNM_WRITE);
    id.id_ciaInstalledActions[i]->ExchangeRollbackNotes(rnAction);
    strLines += std::to_string(i);
    strLines += '\t';
    strLines += rnAction.GetLineText();
    strLines += '\n';
  }
  CStream strmRecord;
  CMemoryStream *pmsRecord = nullptr;
  SQUAD sqSize = 0;
  std::swap(id.id_ciaInstalledActions, id.id_ciaPendingActions);
  try {
    sqSize = WriteRecord(id, strmRecord, pmsRecord);
  } catch (...) {
    std::swap(id.id_ciaInstalledActions, id.id_ciaPendingActions);
    throw;
  }
  std::swap(id.id_ciaInstalledActions, id.id_ciaPendingActions);
  CRollbackNotes rn(CRollbackNotes::RNM_WRITE);
  CString strPath = strFolder;
  CString strFoundNote = strFound;
  CString strSize = std::to_string(sqSize).c_str();
  CString strKind = "uninstallation";
  rn.Note("Destination", strPath);
  rn.Note("Found", strFoundNote);
  rn.Note("RecordSize", strSize);
  rn.Note("Kind", strKind);
  jn.jn_strFile = insGetJournalFile(strFolder);
  insNoteLockFolders(strFolder, strFound);
  WriteJournalFile(jn.jn_strFile, rn.GetLine(), *pmsRecord, sqSize, strLines);
  // Kept open only so that insEndJournal and the folder's removal find it; nothing more is written to it.
  jn.jn_bOpen = TRUE;
  jn.jn_bUninstall = TRUE;
  jn.jn_bWriteFailed = FALSE;
  jn.jn_strFailure = CString();
}

BOOL insDropJournalOfEmptyFolder(const CString &strFolder) {
  CJournal &jn = Journal();
  if (!jn.jn_bOpen || !(jn.jn_bUninstall || jn.jn_bGoesWithFolder) ||
      !insIsSamePlace(strFileDir(jn.jn_strFile), strFolder)) {
    return FALSE;
  }
  CStaticStackArray<CHostDirEntry> ahde;
  if (!sysListDirectory(filGetSystemPath(strFolder), ahde)) return FALSE;
  for (const CHostDirEntry &hde : ahde) {
    const CString &strName = hde.hde_strName;
    if (!strName.EqualsNoCase("Installation.journal") && !strName.EqualsNoCase("Installation.lock")) return FALSE;
  }
  CloseAndDeleteFile(jn);
  return TRUE;
}

BOOL insReadJournalFolders(const CString &strFile, CString &strDestination, CString &strFound) {
  // The header comes first and is short: a file cut before its end is no help.
  constexpr SLONG MAX_HEADER = 65536;
  std::string strStart;
  try {
    CStream strm;
    // Read from the disk, not into memory whole: the file lies in the user's folder and may be of any size.
    strm.Open(strFile, "r");
    strStart.resize(size_t(std::min<SQUAD>(strm.GetSize(), MAX_HEADER)));
    if (!strStart.empty()) strm.Read(strStart.data(), SLONG(strStart.size()));
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
    return FALSE;
  }
  const size_t iMagicEnd = strStart.find('\n');
  const size_t iHeaderEnd = iMagicEnd == std::string::npos ? std::string::npos : strStart.find('\n', iMagicEnd + 1);
  if (iHeaderEnd == std::string::npos || strStart.substr(0, iMagicEnd) != JOURNAL_MAGIC) return FALSE;
  CRollbackNotes rn(CRollbackNotes::RNM_READ);
  if (!CRollbackNotes::FromLine(CString(strStart.substr(iMagicEnd + 1, iHeaderEnd - iMagicEnd - 1).c_str()), rn)) {
    return FALSE;
  }
  rn.Note("Destination", strDestination);
  rn.Note("Found", strFound);
  return !strDestination.IsEmpty();
}

BOOL insIsUninstallJournal() {
  return Journal().jn_bOpen && Journal().jn_bUninstall;
}

BOOL insIsResumedUninstallation() {
  return Journal().jn_bResumedUninstall;
}

CString insGetJournalFailure() {
  return Journal().jn_strFailure;
}

void insNoteRollback() {
  CJournal &jn = Journal();
  CInstallationData *pid = insGetRunRecord();
  if (!jn.jn_bOpen || jn.jn_bUninstall || pid == nullptr || pid->id_ciaInstalledActions.Count() == 0) return;
  INDEX iAction = pid->id_ciaInstalledActions.Count() - 1;
  if (jn.jn_piaNoted != nullptr) {
    while (iAction > 0 && pid->id_ciaInstalledActions[iAction] != jn.jn_piaNoted) iAction--;
    if (pid->id_ciaInstalledActions[iAction] != jn.jn_piaNoted) return;
  }
  CRollbackNotes rn(CRollbackNotes::RNM_WRITE);
  pid->id_ciaInstalledActions[iAction]->ExchangeRollbackNotes(rn);
  jn.jn_strPending += std::to_string(iAction);
  jn.jn_strPending += '\t';
  jn.jn_strPending += rn.GetLineText();
  jn.jn_strPending += '\n';
  if (jn.jn_ctHolds == 0) WritePending(jn);
}

CJournalNotedAction::CJournalNotedAction(CInstallAction *pia) : jna_piaBefore(Journal().jn_piaNoted) {
  Journal().jn_piaNoted = pia;
}

CJournalNotedAction::~CJournalNotedAction() {
  Journal().jn_piaNoted = jna_piaBefore;
}

void insHoldJournalNotes(BOOL bHold) {
  CJournal &jn = Journal();
  if (bHold) {
    jn.jn_ctHolds++;
    return;
  }
  if (jn.jn_ctHolds > 0) jn.jn_ctHolds--;
  if (jn.jn_ctHolds == 0) WritePending(jn);
}

void insFlushJournal() {
  WritePending(Journal());
}

void insCloseJournalKeepingFile() {
  CJournal &jn = Journal();
  WritePending(jn);
  if (jn.jn_bOpen) {
    jn.jn_bOpen = FALSE;
    CloseStream(jn);
  }
  ForgetFailure(jn);
  if (jn.jn_piadFolder != nullptr) memDeleteObject(jn.jn_piadFolder);
  jn.jn_piadFolder = nullptr;
}

void insLetJournalGoWithItsFolder() {
  CJournal &jn = Journal();
  if (!jn.jn_bOpen) return;
  // The notes held so far are in the file before the last undo step changes anything.
  WritePending(jn);
  jn.jn_bGoesWithFolder = TRUE;
}

void insEndJournal(BOOL bRemoveFolders) {
  CJournal &jn = Journal();
  CloseAndDeleteFile(jn);
  if (jn.jn_piadFolder == nullptr) return;
  if (bRemoveFolders && IsGoneOrEmpty(jn.jn_piadFolder->ia_strPath)) {
    try {
      jn.jn_piadFolder->Undo();
    } catch (CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }
  memDeleteObject(jn.jn_piadFolder);
  jn.jn_piadFolder = nullptr;
}

CInstallationData *insResumeJournal(const CString &strFile) {
  CJournal &jn = Journal();
  insEndJournal(FALSE);
  // Read as bytes: the text reading of a stream would turn the tabs between the notes into spaces.
  std::string strAll;
  {
    CStream strm;
    strm.OpenToMemory(strFile);
    const SQUAD sqTotal = strm.GetSize();
    if (sqTotal > MAX_RECORD_SIZE * 4) errThrowF("The journal %1 is damaged: it is too large.", insUserPath(strFile));
    strAll.resize(size_t(sqTotal));
    if (sqTotal > 0) strm.Read(strAll.data(), SLONG(sqTotal));
  }
  const size_t iMagicEnd = strAll.find('\n');
  const size_t iHeaderEnd = iMagicEnd == std::string::npos ? std::string::npos : strAll.find('\n', iMagicEnd + 1);
  if (iHeaderEnd == std::string::npos || strAll.substr(0, iMagicEnd) != JOURNAL_MAGIC) {
    errThrowF("%1 is no installation journal.", insUserPath(strFile));
  }
  CRollbackNotes rnHeader(CRollbackNotes::RNM_READ);
  if (!CRollbackNotes::FromLine(CString(strAll.substr(iMagicEnd + 1, iHeaderEnd - iMagicEnd - 1).c_str()), rnHeader)) {
    errThrowF("The journal %1 is damaged: its header cannot be read.", insUserPath(strFile));
  }
  CString strDestination, strFound, strSize, strKind;
  rnHeader.Note("Destination", strDestination);
  rnHeader.Note("Found", strFound);
  rnHeader.Note("RecordSize", strSize);
  rnHeader.Note("Kind", strKind);
  jn.jn_bResumedUninstall = strKind == "uninstallation";
  const std::string strDigits = strSize.ConstData();
  SQUAD sqSize = -1;
  if (!strDigits.empty() && strDigits.size() < 19 && strDigits.find_first_not_of("0123456789") == std::string::npos) {
    sqSize = std::stoll(strDigits);
  }
  const size_t iRecord = iHeaderEnd + 1;
  if (sqSize <= 0 || sqSize > MAX_RECORD_SIZE || SQUAD(strAll.size() - iRecord) < sqSize) {
    errThrowF("The journal %1 is damaged: the record's size %2 does not fit.", insUserPath(strFile), strSize);
  }
  CStream strmRecord;
  strmRecord.OpenMemory();
  strmRecord.Write(strAll.data() + iRecord, SLONG(sqSize));
  strmRecord.SetPos(0);
  CMetaPointer mp = mdLoadObjectFromStream(strmRecord);
  if (!mp.IsValid() || !mdtIsDerivedFrom(mp.mp_pdtDataType, CInstallationData::md_pdtClassType)) {
    if (mp.IsValid()) mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    errThrowF("The journal %1 holds no installation record.", insUserPath(strFile));
  }
  CInstallationData *pid = static_cast<CInstallationData *>(static_cast<CObject *>(mp.mp_pObject));
  // Nothing of the list is done until a line says otherwise.
  for (CInstallAction *pia : pid->id_ciaPendingActions) {
    CRollbackNotes rnNothing(CRollbackNotes::RNM_NOTHINGDONE);
    pia->ExchangeRollbackNotes(rnNothing);
  }
  // The rest: whole lines only.
  const std::string strRest = strAll.substr(iRecord + size_t(sqSize));
  INDEX ctBegun = 0;
  for (size_t iStart = 0; iStart < strRest.size();) {
    const size_t iEnd = strRest.find('\n', iStart);
    if (iEnd == std::string::npos) break;
    const std::string strLine = strRest.substr(iStart, iEnd - iStart);
    iStart = iEnd + 1;
    if (strLine.empty()) continue;
    const size_t iTab = strLine.find('\t');
    INDEX iAction = -1;
    CRollbackNotes rn(CRollbackNotes::RNM_READ);
    if (iTab == std::string::npos || strScanF(CString(strLine.substr(0, iTab).c_str()), "%1", &iAction) < 1 ||
        iAction < 0 || iAction >= pid->id_ciaPendingActions.Count() ||
        !CRollbackNotes::FromLine(CString(strLine.substr(iTab + 1).c_str()), rn)) {
      memDeleteObject(pid);
      errThrowF("The journal %1 is damaged: the line %2 cannot be read.", insUserPath(strFile),
                CString(strLine.substr(0, 80).c_str()));
    }
    pid->id_ciaPendingActions[iAction]->ExchangeRollbackNotes(rn);
    if (iAction + 1 > ctBegun) ctBegun = iAction + 1;
  }
  // The actions that the interrupted run had begun are the installed ones, in their order; moved in one pass,
  // not one by one from the front of the pending list.
  {
    CDynamicContainer<CInstallAction> &ciaPending = pid->id_ciaPendingActions;
    CDynamicContainer<CInstallAction> &ciaInstalled = pid->id_ciaInstalledActions;
    if (ciaInstalled.Count() + ctBegun > ciaInstalled.ssa_ctAllocated) ciaInstalled.Resize(ciaInstalled.Count() + ctBegun);
    for (INDEX i = 0; i < ctBegun; i++) ciaInstalled.Add(ciaPending[i]);
    const INDEX ctLeft = ciaPending.Count() - ctBegun;
    for (INDEX i = 0; i < ctLeft; i++) ciaPending[i] = ciaPending[ctBegun + i];
    while (ciaPending.Count() > ctLeft) ciaPending.Delete(ciaPending.Count() - 1);
  }
  pid->id_strLoadedFrom = strFile;

  // Further notes go to the same file, so that an interrupted recovery is recovered in its turn.
  jn.jn_strFile = strFile;
  insNoteLockFolders(strDestination, strFound);
  jn.jn_piadFolder = memNew<CInstallActionCreateDirectory>();
  jn.jn_piadFolder->ia_strPath = strDestination;
  jn.jn_piadFolder->ia_strPathFound = strFound;
  // An uninstallation's recovery notes nothing and leaves its journal to the removal of the folder, as the
  // uninstallation does.
  jn.jn_bUninstall = jn.jn_bResumedUninstall;
  try {
    jn.jn_strm.Open(strFile, "a");
    // A line cut by the interruption ends here, so that the next line starts on its own.
    WriteText(jn.jn_strm, "\n");
    jn.jn_strm.Flush();
    jn.jn_bOpen = TRUE;
  } catch (...) {
    memDeleteObject(pid);
    insEndJournal(FALSE);
    throw;
  }
  jn.jn_bWriteFailed = FALSE;
  return pid;
}

void insSetRecovering(BOOL bRecovering) {
  Journal().jn_bRecovering = bRecovering;
}
