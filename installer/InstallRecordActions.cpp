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
#include "installer/InstallerInstance.h"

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
  if (ia_strKeptFile.IsEmpty()) ia_strKeptFile = insKeepAside(ia_strDstFile, FALSE);
  CInstallerInstance *pinst = insGetInstallerInstance();
  CInstallationData *pid = pinst != nullptr ? pinst->GetInstallationData() : nullptr;
  // The stored record lists this action as done, so that the uninstallation deletes the file.
  ia_bNotDone = FALSE;
  try {
    mdSaveObject(ia_strDstFile, pid != nullptr ? CMetaPointer(pid->mdGetDataType(), pid) : CMetaPointer());
  } catch (...) {
    ia_bNotDone = TRUE;
    insDiscardFailedWrite(ia_strDstFile, ia_strKeptFile);
    throw;
  }
}

void CInstallActionStoreDatFile::Undo() {
  ReportProgress(0);
  if (!ia_bNotDone) {
    insCheckUndoPath(ia_strDstFile, FALSE);
    conLog("Deleting installation data file %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
    filDeleteFile(ia_strDstFile);
    ia_bNotDone = TRUE;
  }
  insRestoreKept(ia_strKeptFile, ia_strDstFile);
  ia_iaCreateDir.Undo();
  ReportProgress(1);
}

// ---- the log ----------------------------------------------------------------------------------------------

namespace {
CString g_strUninstallLogMade;
} // namespace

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
  if (filIsDirectory(ia_strDstFile)) errThrowF("Cannot open the log file %1.", ia_strDstFile);
  // The log of an earlier installation is appended to; a rollback puts it back as it was.
  if (ia_strKeptFile.IsEmpty()) ia_strKeptFile = insKeepAside(ia_strDstFile, TRUE);
  // Without a keep folder nothing holds the earlier log's text: deleting the file would lose it, so a failure
  // or a rollback leaves it in place, at worst with part of this run's header appended.
  ia_bEarlierLogUnkept = ia_strKeptFile.IsEmpty() && filFileExistsOnDisk(ia_strDstFile);
  // The header goes through a disk stream, so that a full disk or a refused write is this action's failure,
  // which the user answers, and not a log that the console gives up on quietly.
  try {
    CStream strm;
    strm.Open(ia_strDstFile, "a");
    const CString strHeader = conGetLogHeader(strm.GetSize() == 0);
    strm.Write(strHeader.ConstData(), strHeader.Length());
    strm.Close();
  } catch (...) {
    if (!ia_bEarlierLogUnkept) insDiscardFailedWrite(ia_strDstFile, ia_strKeptFile);
    throw;
  }
  conOpenChannelFile(INS_LOG_CHANNEL, ia_strDstFile, 'a');
  if (!filFileExistsOnDisk(ia_strDstFile)) {
    if (!ia_bEarlierLogUnkept) insDiscardFailedWrite(ia_strDstFile, ia_strKeptFile);
    errThrowF("Cannot open the log file %1.", ia_strDstFile);
  }
  conSetChannelMask(INS_LOG_CHANNEL, ~ULONG(0));
  ia_bNotDone = FALSE;
}

void CInstallActionStoreLogFile::Undo() {
  ReportProgress(0);
  if (!ia_bNotDone) {
    insCheckUndoPath(ia_strDstFile, FALSE);
    conCloseChannelFile(INS_LOG_CHANNEL);
    if (ia_bEarlierLogUnkept) {
      conLog("Keeping log file %1: it holds an earlier installation's log.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
    } else {
      conLog("Deleting log file %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
      filDeleteFile(ia_strDstFile);
    }
    ia_bNotDone = TRUE;
  } else if (!g_strUninstallLogMade.IsEmpty() && g_strUninstallLogMade.EqualsNoCase(ia_strDstFile)) {
    // The installation has no log here: the file holds this uninstallation's lines alone.
    insCheckUndoPath(ia_strDstFile, FALSE);
    conLog("Deleting log file %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
    conCloseChannelFile(INS_LOG_CHANNEL);
    filDeleteFile(ia_strDstFile);
    g_strUninstallLogMade = CString();
  }
  insRestoreKept(ia_strKeptFile, ia_strDstFile);
  ia_iaCreateDir.Undo();
  ReportProgress(1);
}
