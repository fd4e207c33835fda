// Files that an installation replaces, kept aside in the installation's own keep folder so that a rollback
// can put them back (see InstallRollback.h for the whole of the rollback bookkeeping).

#include "installer/InstallRollback.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "installer/InstallerInstance.h"

#include <vector>

namespace {

constexpr SLONG COPY_BLOCK = 65536;

void CopyBytes(const CString &strFrom, const CString &strTo) {
  CStream strmFrom;
  strmFrom.Open(strFrom, "r");
  CStream strmTo;
  strmTo.Open(strTo, "w");
  std::vector<UBYTE> aub(COPY_BLOCK);
  for (SQUAD sqLeft = strmFrom.GetSize(); sqLeft > 0;) {
    const SLONG slBlock = SLONG(sqLeft < COPY_BLOCK ? sqLeft : COPY_BLOCK);
    strmFrom.Read(aub.data(), slBlock);
    strmTo.Write(aub.data(), slBlock);
    sqLeft -= slBlock;
  }
  strmTo.Close();
}

// The keep folder goes as soon as it holds nothing, so that the folders the installation made can be removed.
void RemoveKeepFolderWhenEmpty() {
  const CString strKeep = insGetKeepFolder();
  if (!strKeep.IsEmpty() && filIsDirectory(strKeep) && filFindFiles(strKeep, "*").Count() == 0) {
    filDeleteDirectory(strKeep);
  }
}

} // namespace

CString insGetKeepFolder() {
  CInstallerInstance *pinst = insGetInstallerInstance();
  if (pinst == nullptr) return CString();
  const CString strDestination = pinst->GetVariable("DestinationFolder");
  if (strDestination.IsEmpty()) return CString();
  return strDestination + "Installation.kept/";
}

CString insKeepAside(const CString &strFile, BOOL bCopy) {
  const CString strKeep = insGetKeepFolder();
  if (strKeep.IsEmpty() || !filFileExistsOnDisk(strFile) || filIsDirectory(strFile)) return CString();
  filCreateDirectory(strKeep);
  const CString strKept = filGetFreeNumberedFileName(strKeep + "File_0000.kept", 4);
  conLog("Keeping %1 as %2.\n", fmtSpec(strFile.ConstData(), "q"), fmtSpec(strKept.ConstData(), "q"));
  try {
    if (bCopy) {
      CopyBytes(strFile, strKept);
    } else {
      filRenameFile(strFile, strKept);
    }
  } catch (...) {
    if (filFileExistsOnDisk(strKept)) filDeleteFile(strKept);
    RemoveKeepFolderWhenEmpty();
    throw;
  }
  return strKept;
}

void insRestoreKept(CString &strKept, const CString &strFile) {
  if (strKept.IsEmpty()) return;
  conLog("Restoring %1 from %2.\n", fmtSpec(strFile.ConstData(), "q"), fmtSpec(strKept.ConstData(), "q"));
  filRenameFile(strKept, strFile);
  strKept = CString();
  RemoveKeepFolderWhenEmpty();
}

void insDiscardFailedWrite(const CString &strFile, CString &strKept) {
  try {
    if (!strFile.IsEmpty() && filFileExistsOnDisk(strFile) && !filIsDirectory(strFile)) filDeleteFile(strFile);
    insRestoreKept(strKept, strFile);
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void insRemoveKeptFiles() {
  const CString strKeep = insGetKeepFolder();
  if (strKeep.IsEmpty() || !filIsDirectory(strKeep)) return;
  try {
    filDeleteDirectoryTree(strKeep);
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}
