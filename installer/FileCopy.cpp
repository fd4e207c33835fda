// The copy action: one payload file from the mounted payload archive, the source folder or a numbered disk to
// the destination, in blocks with a progress report after each; and the uninstaller's copy of the program.
// The run hands the bytes of its copies to worker threads (CopyPool.h): BeginCopy and EndCopy are the parts of
// Do that stay on the installer's thread, in the order of the action list.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/DiskFile.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/platform/HostFiles.h"
#include "installer/CopyPool.h"
#include "installer/InstallerInstance.h"

#include <algorithm>
#include <exception>
#include <vector>
#include <utility>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallActionCopyFile, CInstallAction, 1, MDO_CREATABLE)
  MD_MEMBER(ia_strSrcFile, "1")
  MD_MEMBER(ia_strDstFile, "2")
  MD_MEMBER(ia_iaCreateDir, "3")
  MD_MEMBER(ia_iDiskNo, "4")
  MD_MEMBER(ia_sqApproxSize, "5")
  MD_MEMBER(ia_sqMaxSize, "6")
MD_END_CLASS();

namespace {

constexpr SQUAD MIB = 1048576;
constexpr SQUAD COPY_BLOCK = 65536;
// The name beside the uninstaller's place under which its copy is made.
const char *const STANDIN_SUFFIX = ".tmp";
constexpr SQUAD GROUP_FILE_GUESS = 100 * MIB;

} // namespace

void CInstallActionCopyFile::SetFiles(const CString &strSrc, const CString &strDst, INDEX iDiskNo) {
  SetFiles(CString(strSrc), CString(strDst), iDiskNo);
}

void CInstallActionCopyFile::SetFiles(CString &&strSrc, CString &&strDst, INDEX iDiskNo) {
  ia_strSrcFile = std::move(strSrc);
  ia_strDstFile = std::move(strDst);
  ia_iDiskNo = iDiskNo;
  ia_iaCreateDir.ia_strPath = strFileDir(ia_strDstFile);
}

CString CInstallActionCopyFile::GetProgressCaption() {
  return strPrintF(strTranslate("VODOInstaller.CopyingFile=Copying %1..."), strFileNameWithExt(ia_strDstFile));
}

// Sizes are 64-bit all the way: a payload file over 4 GiB weighs what it is.
FLOAT CInstallActionCopyFile::GetApproximatedLength() {
  SQUAD sqSize = filGetFileSize(ia_strSrcFile);
  if (sqSize <= 0) {
    if (ia_sqApproxSize > 0) {
      sqSize = ia_sqApproxSize;
    } else {
      sqSize = strFileExt(ia_strSrcFile).EqualsNoCase(".gro") ? GROUP_FILE_GUESS : MIB;
    }
  }
  sqSize = std::min(sqSize, ia_sqMaxSize);
  return FLOAT(std::max<SQUAD>(sqSize / 1024 / 1024, 1));
}

// What Do does before the first byte, on the installer's thread: the folders, the log line, the disk, the
// source opened, the file there kept aside, the journal's note and the destination opened, or, in a folder
// that this run made, left for the job to make (CCopyJob::MakeDestination) once the note is in the journal.
// Null when there is nothing to copy (a disk the user gave up on). A failure throws what Do throws, with the
// write discarded.
CCopyJob *CInstallActionCopyFile::BeginCopy() {
  // The notes of the folder and of the copy go to the journal in one write, before the destination is made;
  // a run of pooled copies holds them longer, until it hands the job over with those of its batch.
  const CJournalNotesHold jnh;
  ia_bNotDone = TRUE;
  ia_iaCreateDir.Do();
  conLog("Copying file %1 to %2.\n", fmtSpec(ia_strSrcFile.ConstData(), "q"), fmtSpec(ia_strDstFile.ConstData(), "q"));
  if (ia_iDiskNo > 0 && !filFileExists(ia_strSrcFile)) {
    ReportProgress(0);
    CInstallerInstance *pinst = insGetInstallerInstance();
    // A disk the user gave up on: nothing was copied, so there is nothing to undo.
    if (pinst == nullptr || !pinst->WaitForDisk(ia_iDiskNo)) return nullptr;
  }
  CCopyJobPtr pcj = insNewCopyJob();
  sysSetLastFileError(0);
  try {
    pcj->cj_strmSource.Open(ia_strSrcFile, "r");
  } catch (CException &) {
    insThrowFileFailure(strTranslate("VODOInstaller.CannotReadFile=Cannot read the file"), ia_strSrcFile);
  }
  pcj->cj_sqCount = std::min(pcj->cj_strmSource.GetSize(), ia_sqMaxSize);
  pcj->cj_bSourceOnDisk = dynamic_cast<CFileStreamWin32 *>(&pcj->cj_strmSource.GetImplementation()) != nullptr;
  pcj->cj_strDestination = ia_strDstFile;
  // In a folder that this run made there is nothing to keep aside: the file is made new, never written over.
  CString strNewHost;
  if (ia_strKeptFile.IsEmpty() && insGetNewFileHostPath(ia_strDstFile, ia_iaCreateDir.ia_strPath, strNewHost)) {
    ia_bNotDone = FALSE;
    insNoteRollback();
    pcj->cj_strNewHostPath = strNewHost;
  } else {
    OpenReplacing(*pcj);
  }
  return pcj.release();
}

// The destination opened for writing over what is at its path, which is kept aside first. A failure throws
// what Do throws, with the write discarded and the job's files closed.
void CInstallActionCopyFile::OpenReplacing(CCopyJob &cj) {
  // A retry writes over its own first attempt; the file that was there before is kept already.
  if (ia_strKeptFile.IsEmpty()) insKeepAside(ia_strDstFile, FALSE, ia_strKeptFile);
  try {
    ia_bNotDone = FALSE;
    insNoteRollback();
    insFlushJournal();
    sysSetLastFileError(0);
    try {
      cj.cj_strmDest.Open(ia_strDstFile, "w");
    } catch (CException &) {
      insThrowFileFailure(strTranslate("VODOInstaller.CannotWriteFile=Cannot write the file"), ia_strDstFile);
    }
  } catch (...) {
    cj.CloseFiles();
    DiscardFailedCopy();
    throw;
  }
}

void CInstallActionCopyFile::CopyReplacing(CCopyJob &cj) {
  // Copies begun after this one may stand later in the installed list: the notes are this copy's all the same.
  const CJournalNotedAction jna(this);
  // Nothing was made: the note that the copy is not done goes first, then the file goes the way of any
  // other, what is there kept aside.
  insForgetKnownFolders();
  ia_bNotDone = TRUE;
  insNoteRollback();
  insFlushJournal();
  cj.cj_strNewHostPath = CString();
  cj.cj_strReason = CString();
  cj.cj_cpo = CPO_RUNNING;
  OpenReplacing(cj);
  TransferHere(cj);
}

void CInstallActionCopyFile::NoteNotMade() {
  if (ia_bNotDone) return;
  const CJournalNotedAction jna(this);
  ia_bNotDone = TRUE;
  insNoteRollback();
  insFlushJournal();
}

// Here each block reports to the page, and a cancel stops the copy; the destination keeps what was written.
void CInstallActionCopyFile::TransferHere(CCopyJob &cj) {
  const SQUAD sqCount = cj.cj_sqCount;
  cj.Transfer([&](SQUAD sqBlockStart) { return ReportProgress(FLOAT(DOUBLE(sqBlockStart) / DOUBLE(sqCount))); });
}

// A copy that failed leaves the destination as it was, whatever the answer to the failure. Not done before
// the original comes back: an interruption then never deletes the original.
void CInstallActionCopyFile::DiscardFailedCopy() {
  ia_bNotDone = TRUE;
  insNoteRollback();
  insDiscardFailedWrite(ia_strDstFile, ia_strKeptFile);
}

// What Do does after the last byte, on the installer's thread, or the failure of the bytes as Do throws it.
void CInstallActionCopyFile::EndCopy(CCopyJob &cj) {
  // A cancel ends every copy in flight, the earlier ones before the last begun.
  const CJournalNotedAction jna(this);
  if (cj.cj_cpo == CPO_DONE || cj.cj_cpo == CPO_STOPPED) {
    // The uninstaller copied from the running program must stay a program (and so must any program copied from
    // a folder); an archive's entry has no run bit to copy.
    if (cj.cj_bSourceOnDisk) sysCopyRunPermission(filGetSystemPath(ia_strSrcFile), filGetSystemPath(ia_strDstFile));
    return;
  }
  cj.CloseFiles();
  if (cj.cj_cpo == CPO_NOT_MADE) {
    // Nothing was made, so nothing is deleted: what is at the path is not this run's.
    ia_bNotDone = TRUE;
    insNoteRollback();
    insThrowFileFailure(strTranslate("VODOInstaller.CannotWriteFile=Cannot write the file"), ia_strDstFile,
                        cj.cj_strReason);
  }
  DiscardFailedCopy();
  if (cj.cj_cpo == CPO_WRITE_FAILED) {
    insThrowFileFailure(strTranslate("VODOInstaller.CannotWriteFile=Cannot write the file"), ia_strDstFile,
                        cj.cj_strReason);
  }
  if (cj.cj_pFailure) std::rethrow_exception(cj.cj_pFailure);
  errThrowF("%1 %2.", strTranslate("VODOInstaller.CannotWriteFile=Cannot write the file"), insUserPath(ia_strDstFile));
}

// The uninstaller's copy of the running program is made whole beside its place, with its run bit and flushed
// to the disk, and renamed into place last: an interruption leaves a whole uninstaller that runs, or none (and
// the stand-in, which the rollback deletes), never a cut program that cannot start.
void CInstallActionCopyFile::DoThroughStandIn() {
  ia_bNotDone = TRUE;
  ia_iaCreateDir.Do();
  conLog("Copying file %1 to %2.\n", fmtSpec(ia_strSrcFile.ConstData(), "q"), fmtSpec(ia_strDstFile.ConstData(), "q"));
  conLog("The uninstaller is written as %1 and put in its place when whole: should this run be interrupted "
         "before, running Setup.exe again puts the folder right.\n",
         fmtSpec(insUserPath(ia_strDstFile + STANDIN_SUFFIX).ConstData(), "q"));
  CStream strmSource;
  sysSetLastFileError(0);
  try {
    strmSource.Open(ia_strSrcFile, "r");
  } catch (CException &) {
    insThrowFileFailure(strTranslate("VODOInstaller.CannotReadFile=Cannot read the file"), ia_strSrcFile);
  }
  const SQUAD sqCount = std::min(strmSource.GetSize(), ia_sqMaxSize);
  // Named in the journal before it is made, so that the rollback of an interrupted run finds it.
  ia_strStandIn = ia_strDstFile + STANDIN_SUFFIX;
  insNoteRollback();
  insFlushJournal();
  BOOL bCancelled = FALSE;
  sysSetLastFileError(0);
  try {
    // A stand-in that an earlier run left under this name is no file of the user's: it goes, and the copy is
    // made new.
    if (filFileExistsOnDisk(ia_strStandIn)) insDeleteFile(ia_strStandIn);
    CStream strmStandIn;
    strmStandIn.OpenFromHostPath(ia_strStandIn, filGetSystemPath(ia_strStandIn), "n");
    std::vector<UBYTE> aubBlock(size_t(std::min<SQUAD>(std::max<SQUAD>(sqCount, 1), COPY_BLOCK)));
    for (SQUAD sqDone = 0; sqDone < sqCount;) {
      const SLONG slBlock = SLONG(std::min<SQUAD>(sqCount - sqDone, COPY_BLOCK));
      strmSource.Read(aubBlock.data(), slBlock);
      strmStandIn.Write(aubBlock.data(), slBlock);
      if (!ReportProgress(FLOAT(DOUBLE(sqDone) / DOUBLE(sqCount)))) {
        bCancelled = TRUE;
        break;
      }
      sqDone += slBlock;
    }
    strmStandIn.Close();
    if (!bCancelled) {
      const CString strHostStandIn = filGetSystemPath(ia_strStandIn);
      if (!sysCopyRunPermission(filGetSystemPath(ia_strSrcFile), strHostStandIn) || !sysSyncFile(strHostStandIn)) {
        insThrowFileFailure(strTranslate("VODOInstaller.CannotWriteFile=Cannot write the file"), ia_strStandIn);
      }
      if (ia_strKeptFile.IsEmpty()) insKeepAside(ia_strDstFile, FALSE, ia_strKeptFile);
      ia_bNotDone = FALSE;
      insNoteRollback();
      insFlushJournal();
      filReplaceFile(ia_strStandIn, ia_strDstFile);
    }
  } catch (CException &) {
    const CString strReason = insHostReason();
    ia_bNotDone = TRUE;
    DiscardStandIn();
    insRestoreKept(ia_strKeptFile, ia_strDstFile);
    insThrowFileFailure(strTranslate("VODOInstaller.CannotWriteFile=Cannot write the file"), ia_strDstFile, strReason);
  }
  if (bCancelled) {
    // A cancel leaves nothing of the copy: the rollback that follows has nothing of it to undo.
    DiscardStandIn();
    return;
  }
  ia_strStandIn = CString();
  insNoteRollback();
}

// Deletes the stand-in of the uninstaller's copy, when there is one; the journal says so after. Logged, never
// thrown: what failed before is what the user sees.
void CInstallActionCopyFile::DiscardStandIn() {
  if (ia_strStandIn.IsEmpty()) return;
  try {
    if (filFileExistsOnDisk(ia_strStandIn)) insDeleteFile(ia_strStandIn);
    ia_strStandIn = CString();
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  insNoteRollback();
}

void CInstallActionCopyFile::Do() {
  if (ia_strSrcFile == filGetApplicationPath()) {
    DoThroughStandIn();
    return;
  }
  const CCopyJobPtr pcj(BeginCopy());
  if (pcj == nullptr) return;
  if (pcj->MakeDestination()) {
    TransferHere(*pcj);
  } else {
    CopyReplacing(*pcj);
  }
  EndCopy(*pcj);
}

void CInstallActionCopyFile::Withdraw(CCopyJob *pcj) {
  if (pcj != nullptr) {
    pcj->CloseFiles();
    // A destination that its job could not make is not there to delete.
    if (pcj->cj_cpo == CPO_NOT_MADE) {
      ia_bNotDone = TRUE;
      insNoteRollback();
    }
  }
  UndoSteps();
}

void CInstallActionCopyFile::UndoSteps() {
  insForgetKnownFolders();
  // A stand-in that an interrupted run had begun or finished goes, whether its copy took its place or not.
  if (!ia_strStandIn.IsEmpty()) {
    if (filFileExistsOnDisk(ia_strStandIn)) insDeleteFile(ia_strStandIn);
    ia_strStandIn = CString();
    insNoteRollback();
  }
  if (!ia_bNotDone) {
    insCheckUndoPath(ia_strDstFile, FALSE);
    conLog("Deleting file %1.\n", fmtSpec(ia_strDstFile.ConstData(), "q"));
    // An interrupted run may have noted the copy before it made the file.
    if (!insIsRecovering() || filFileExistsOnDisk(ia_strDstFile)) insDeleteFileIfThere(ia_strDstFile);
    ia_bNotDone = TRUE;
    insNoteRollback();
  }
  insRestoreKept(ia_strKeptFile, ia_strDstFile);
  ia_iaCreateDir.Undo();
}

void CInstallActionCopyFile::Undo() {
  ReportProgress(0);
  UndoSteps();
  ReportProgress(1);
}
