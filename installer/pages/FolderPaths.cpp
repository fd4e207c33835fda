#include "installer/pages/FolderPaths.h"

#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/platform/DriveTable.h"

#include <cstdint>
#include <cstdio>

namespace {

// "C:" or "C:/..." (after the backslashes became slashes).
BOOL IsDriveShaped(const CString &str) { return strIsAlpha(str.GetChar(0)) && str.GetChar(1) == ':'; }

// "$X:/" and nothing more: the root of a drive.
BOOL IsEngineDriveRoot(const CString &strEngine) {
  return strEngine.Length() == 4 && strEngine.GetChar(0) == '$' && IsDriveShaped(strMid(strEngine, 1, 2)) &&
         strEngine.GetChar(3) == '/';
}

// Slashes for backslashes, and a run of slashes as one: "C:\\Games//X" is "C:/Games/X".
CString NormalisedSlashes(const CString &strTyped) {
  CString str;
  for (const char *pch = strTyped.ConstData(); *pch != 0; pch++) {
    const char ch = *pch == '\\' ? '/' : *pch;
    if (ch == '/' && strHasSuffix(str, "/")) continue;
    str += ch;
  }
  return str;
}

CString WithoutTrailingSlashes(const CString &strPath) {
  CString str = strPath;
  while (strHasSuffix(str, "/")) str.TrimRight(1);
  return str;
}

} // namespace

SQUAD insParseRequiredSpace(const CString &strValue) {
  CString strNumber = strValue;
  strNumber.TrimSpaces();
  SQUAD sqFactor = 1;
  if (strHasSuffix(strToUpper(strNumber), "MB")) {
    sqFactor = 1048576;
    strNumber.TrimRight(2);
  } else if (strHasSuffix(strToUpper(strNumber), "KB")) {
    sqFactor = 1024;
    strNumber.TrimRight(2);
  }
  SQUAD sqNumber = 0;
  if (strScanF(strNumber, "%1", &sqNumber) < 0) return 0;
  // A product cannot need more than the largest figure; a multiplication past it would be undefined.
  if (sqNumber > INT64_MAX / sqFactor) return INT64_MAX;
  if (sqNumber < INT64_MIN / sqFactor) return INT64_MIN;
  return sqNumber * sqFactor;
}

CString insFormatMegabytes(SQUAD sqBytes) {
  char achBuffer[64];
  std::snprintf(achBuffer, sizeof(achBuffer), "%.2f", double(sqBytes) / 1048576.0);
  return achBuffer;
}

CString insFolderWithSlash(const CString &strPath) {
  if (strPath.IsEmpty() || strHasSuffix(strPath, "/")) return strPath;
  return strPath + "/";
}

BOOL insCheckDestinationFolder(const CString &strTyped, CString &strFolder, CString &strError) {
  CString strText = strTyped;
  strText.TrimSpaces();
  if (strText.IsEmpty()) {
    strError = strTranslate("VODOInstaller.FolderEmpty=Please enter the folder to install to.");
    return FALSE;
  }
  if (strFindChar(strText, '|') >= 0) {
    strError = strTranslate("VODOInstaller.FolderInvalidChar=A folder name cannot contain the character \"|\".");
    return FALSE;
  }
  const CString strSystem = NormalisedSlashes(strText);
  // A relative path would land wherever the installer itself runs from.
  if (strSystem.GetChar(0) != '/' && !(IsDriveShaped(strSystem) && (strSystem.Length() == 2 || strSystem.GetChar(2) == '/'))) {
    strError = strTranslate("VODOInstaller.FolderNotAbsolute=Please enter the full path of the folder, from its drive on.");
    return FALSE;
  }
  // Absolute also below the installer's own root directory: the destination must not move with the root.
  const CString strEngine = insFolderWithSlash("$" + sysHostPathToDrivePath(strSystem));
  if (!filIsHostPath(filGetSystemPath(strEngine))) {
    strError = strTranslate("VODOInstaller.FolderNoDrive=The folder lies on no drive of this computer.");
    return FALSE;
  }
  if (IsEngineDriveRoot(strEngine)) {
    strError = strTranslate("VODOInstaller.FolderIsDriveRoot=Please choose a folder on the drive, not the drive itself.");
    return FALSE;
  }
  strFolder = strEngine;
  return TRUE;
}

CString insNormaliseDestinationFolder(const CString &strValue) {
  CString strText = strValue;
  strText.TrimSpaces();
  if (strText.IsEmpty() || strFindChar(strText, '<') >= 0) return strValue;
  if (strText.GetChar(0) == '$') return insFolderWithSlash(strText);
  CString strFolder, strError;
  if (!insCheckDestinationFolder(strText, strFolder, strError)) return strValue;
  return strFolder;
}

void insSplitFolderLeaf(const CString &strFolder, CString &strStart, CString &strLeaf) {
  const CString strBare = WithoutTrailingSlashes(strFolder);
  const INDEX iSlash = strFindCharReverse(strBare, '/');
  // "/", "$C:/" and a bare name have no parent to open at.
  if (iSlash < 0 || IsEngineDriveRoot(insFolderWithSlash(strBare))) {
    strLeaf.Clear();
    strStart = strFolder;
    return;
  }
  strLeaf = strMid(strBare, iSlash + 1, strBare.Length());
  strStart = strLeft(strBare, iSlash + 1);
}

CString insJoinChosenFolder(const CString &strChosen, const CString &strLeaf) {
  const CString strFolder = WithoutTrailingSlashes(strChosen) + "/";
  if (strLeaf.IsEmpty()) return strFolder;
  return strFolder + strLeaf + "/";
}
