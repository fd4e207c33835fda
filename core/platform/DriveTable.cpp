/*
 * Maps drive letters to host folders and host paths back to drive paths. Both directions get the
 * prefix through one helper that turns an exception into a warning and a failure, so callers of
 * either need not catch it.
 */
#include "core/platform/DriveTable.h"

#include "core/base/CharTables.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/platform/Prefix.h"

namespace {

bool GetPrefix(CString &strPrefix) {
  try {
    strPrefix = sysGetPrefixPath();
    return true;
  } catch (const CException &ex) {
    conWarning("Drive C: is not available: %1\n", ex.GetMessage());
    return false;
  }
}

} // namespace

BOOL sysGetDriveRoot(char chDrive, CString &strHostRoot) {
  switch (strUpperChar(chDrive)) {
  case 'Z':
    strHostRoot = "";
    return TRUE;
  case 'C':
    return GetPrefix(strHostRoot);
  default:
    return FALSE;
  }
}

INDEX sysGetDriveType(char chDrive) {
  CString strRoot;
  return sysGetDriveRoot(chDrive, strRoot) ? 3 : 1;
}

CString sysHostPathToDrivePath(const CString &strHostPath) {
  if (strHostPath.GetChar(0) != '/') return strHostPath;
  CString strPrefix;
  if (GetPrefix(strPrefix)) {
    // Host paths are case-sensitive, so the prefix must match exactly.
    if (strCompare(strHostPath, strPrefix) == 0) return "C:/";
    // The added "/" keeps a sibling folder out: with the prefix "/home/p", "/home/p2/a" goes to
    // Z:, while "/home/p/a" becomes "C:/a".
    if (strHasPrefixCase(strHostPath, strPrefix + "/")) {
      return "C:" + strMid(strHostPath, strPrefix.Length(), strHostPath.Length());
    }
  }
  // Paths below the prefix also end up here when the prefix cannot be had.
  return "Z:" + strHostPath;
}
