// The pieces of the installer's failure messages: the path as the user knows it and the system's reason.

#include "installer/InstallActions.h"

#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/platform/HostFiles.h"
#include "core/platform/ShellLink.h"

CString insUserPath(const CString &strEnginePath) {
  if (strEnginePath.IsEmpty()) return strEnginePath;
  const CString strHost = filGetSystemPath(strEnginePath);
  // A path that reaches no drive (a relative one) is shown as it was given.
  if (!filIsHostPath(strHost)) return strEnginePath;
  return sysGetWindowsPath(strHost);
}

namespace {

// The reason as the user reads it: the system's, or that it gave none.
CString ReasonOrNone(const CString &strReason) {
  if (!strReason.IsEmpty()) return strReason;
  return strTranslate("VODOInstaller.UnknownReason=the system gave no reason");
}

} // namespace

CString insHostReason() {
  return ReasonOrNone(sysGetLastFileError());
}

void insThrowFileFailure(const CString &strWhat, const CString &strEnginePath) {
  insThrowFileFailure(strWhat, strEnginePath, sysGetLastFileError());
}

void insThrowFileFailure(const CString &strWhat, const CString &strEnginePath, const CString &strReason) {
  errThrowF("%1 %2: %3.", strWhat, insUserPath(strEnginePath), ReasonOrNone(strReason));
}

void insDeleteFile(const CString &strFile) {
  sysSetLastFileError(0);
  try {
    filDeleteFile(strFile);
  } catch (CException &) {
    errThrowF(strTranslate("VODOFileSystemWin32.CannotDeleteFile=Cannot delete file %1. %2"), insUserPath(strFile),
              insHostReason());
  }
}

void insDeleteDirectory(const CString &strFolder) {
  sysSetLastFileError(0);
  try {
    filDeleteDirectory(strFolder);
  } catch (CException &) {
    errThrowF("%1 %2.", strPrintF(strTranslate("VODOFileSystemWin32.CannotDeleteDirectory=Cannot delete directory %1."),
                                  insUserPath(strFolder)),
              insHostReason());
  }
}
