#include "installer/pages/FolderPaths.h"

#include "core/base/Formatter.h"
#include "core/base/StaticStackArray.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/platform/DriveTable.h"
#include "core/platform/Process.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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

// The path with its "." and ".." folders taken out, by the text alone, after its root ("C:" or the host's
// "/"): nothing may use a destination whose folders climb somewhere its text does not show. False when a
// ".." climbs above the root.
BOOL WithoutDotFolders(const CString &strPath, CString &strOut) {
  const BOOL bDrive = IsDriveShaped(strPath);
  const CString strRoot = bDrive ? strLeft(strPath, 2) : CString();
  const CString strRest = bDrive ? strMid(strPath, 2, strPath.Length()) : strPath;
  CStaticStackArray<CString> astrFolders;
  CString strRemaining = strRest;
  while (!strRemaining.IsEmpty()) {
    const INDEX iSlash = strFindChar(strRemaining, '/');
    const CString strName = iSlash < 0 ? strRemaining : strLeft(strRemaining, iSlash);
    strRemaining = iSlash < 0 ? CString() : strMid(strRemaining, iSlash + 1, strRemaining.Length());
    if (strName.IsEmpty() || strName == ".") continue;
    if (strName == "..") {
      if (astrFolders.Count() == 0) return FALSE;
      astrFolders.Delete(astrFolders.Count() - 1);
      continue;
    }
    astrFolders.Push(strName);
  }
  strOut = strRoot;
  for (const CString &strName : astrFolders) strOut += "/" + strName;
  if (astrFolders.Count() == 0 || strHasSuffix(strRest, "/")) strOut += "/";
  return TRUE;
}

// A network share ("\\server\share\") or a device path ("\\?\C:\") lies on no drive that the emulated
// system has: with its separators run together it would be a folder at the host's root.
BOOL IsNetworkPath(const CString &strText) {
  const char ch0 = strText.GetChar(0);
  const char ch1 = strText.GetChar(1);
  return (ch0 == '\\' || ch0 == '/') && (ch1 == '\\' || ch1 == '/');
}

// The first character that no folder name of the emulated system can hold, in a path without its drive: the
// system reserves "\"*:<>?|" and the control characters. 0 when there is none.
char ForbiddenCharacter(const CString &strPath) {
  for (const char *pch = strPath.ConstData(); *pch != 0; pch++) {
    const UBYTE ub = UBYTE(*pch);
    if (ub < 0x20 || std::strchr("\"*:<>?|", *pch) != nullptr) return *pch;
  }
  return 0;
}

// How the refusal names a character: a printable one in quotes, a control character by its code.
CString CharacterForMessage(char ch) {
  char achText[16];
  if (UBYTE(ch) < 0x20) std::snprintf(achText, sizeof(achText), "U+%04X", unsigned(UBYTE(ch)));
  else std::snprintf(achText, sizeof(achText), "\"%c\"", ch);
  return achText;
}

// The emulated system drops the dots and spaces that end a folder's name ("Game." and "Game " are "Game"), so
// a folder made with them could not be reached there. A name of dots and spaces only would drop to nothing and
// put the installation into the folder above: FALSE, for the caller to refuse. strPath is drive-shaped
// ("C:/Games/Game./"), its "." and ".." folders already taken out.
BOOL WithoutTrailingDotsAndSpaces(const CString &strPath, CString &strOut) {
  strOut = strLeft(strPath, 2);
  const char *pch = strPath.ConstData() + 2;
  while (*pch != 0) {
    if (*pch == '/') {
      strOut += '/';
      pch++;
      continue;
    }
    const INDEX ctName = INDEX(std::strcspn(pch, "/"));
    INDEX ctKept = ctName;
    while (ctKept > 0 && (pch[ctKept - 1] == '.' || pch[ctKept - 1] == ' ')) ctKept--;
    if (ctKept == 0) return FALSE;
    strOut += CString(pch, ctKept);
    pch += ctName;
  }
  return TRUE;
}

BOOL HasDotFolder(const CString &strPath) {
  const CString str = "/" + NormalisedSlashes(strPath) + "/";
  return strFind(str, "/../") >= 0 || strFind(str, "/./") >= 0;
}

CString WithoutTrailingSlashes(const CString &strPath) {
  CString str = strPath;
  while (strHasSuffix(str, "/")) str.TrimRight(1);
  return str;
}

// What keeps a text from naming a place on this computer; PF_NONE when it names one.
enum PathFault {
  PF_NONE,
  PF_EMPTY,
  PF_NO_DRIVE,
  PF_CHARACTER,
  PF_NOT_ABSOLUTE,
  PF_LEAVES_DRIVE,
  PF_ONLY_DOTS,
};

// A path as the user wrote it (system notation with "\" or "/", a host path, or an engine path on a drive) made
// the engine path it names ("$C:/Games/Game"), its trailing "/" kept as written. chForbidden receives the
// character of a PF_CHARACTER fault.
PathFault ToEnginePath(const CString &strTyped, CString &strEngine, char &chForbidden) {
  CString strText = strTyped;
  strText.TrimSpaces();
  if (strText.IsEmpty()) return PF_EMPTY;
  if (IsNetworkPath(strText)) return PF_NO_DRIVE;
  // An engine path ("$C:/Games/") is checked as the drive path it names.
  if (strText.GetChar(0) == '$' && IsDriveShaped(strMid(strText, 1, 2))) strText = strMid(strText, 1, strText.Length());
  chForbidden = ForbiddenCharacter(IsDriveShaped(strText) ? strMid(strText, 2, strText.Length()) : strText);
  if (chForbidden != 0) return PF_CHARACTER;
  const CString strSystem = NormalisedSlashes(strText);
  // A relative path would land wherever the installer itself runs from.
  if (strSystem.GetChar(0) != '/' && !(IsDriveShaped(strSystem) && (strSystem.Length() == 2 || strSystem.GetChar(2) == '/'))) {
    return PF_NOT_ABSOLUTE;
  }
  CString strPlain;
  if (!WithoutDotFolders(strSystem, strPlain)) return PF_LEAVES_DRIVE;
  // Judged below the drive, so that the host folders of the prefix play no part.
  CString strOnDrive;
  if (!WithoutTrailingDotsAndSpaces(sysHostPathToDrivePath(strPlain), strOnDrive)) return PF_ONLY_DOTS;
  // Absolute also below the installer's own root directory: the path must not move with the root.
  strEngine = "$" + strOnDrive;
  if (!filIsHostPath(filGetSystemPath(strEngine))) return PF_NO_DRIVE;
  return PF_NONE;
}

// Why a folder the user typed cannot be the destination, as the folder page says it.
CString FolderFaultText(PathFault pf, char chForbidden) {
  switch (pf) {
  case PF_EMPTY: return strTranslate("VODOInstaller.FolderEmpty=Please enter the folder to install to.");
  case PF_CHARACTER:
    return strPrintF(strTranslate("VODOInstaller.FolderInvalidChar=A folder name cannot contain the character %1."),
                     CharacterForMessage(chForbidden));
  case PF_NOT_ABSOLUTE:
    return strTranslate("VODOInstaller.FolderNotAbsolute=Please enter the full path of the folder, from its drive on.");
  case PF_LEAVES_DRIVE:
    return strTranslate("VODOInstaller.FolderLeavesDrive=The folder lies outside its drive: \"..\" climbs above "
                        "the drive's root.");
  case PF_ONLY_DOTS:
    return strTranslate("VODOInstaller.FolderNameOnlyDots=A folder name cannot consist of dots and spaces only.");
  default: return strTranslate("VODOInstaller.FolderNoDrive=The folder lies on no drive of this computer.");
  }
}

// Why the value of a key that names a file or a folder reaches no place, to follow the key and the value.
CString PathKeyFaultText(PathFault pf, char chForbidden) {
  switch (pf) {
  case PF_CHARACTER:
    return strPrintF(strTranslate("VODOInstaller.PathInvalidChar=a name in it cannot contain the character %1"),
                     CharacterForMessage(chForbidden));
  case PF_NOT_ABSOLUTE:
    return strTranslate("VODOInstaller.PathNotAbsolute=it is no full path from a drive on");
  case PF_LEAVES_DRIVE:
    return strTranslate("VODOInstaller.PathLeavesDrive=its \"..\" climbs above the drive's root");
  case PF_ONLY_DOTS:
    return strTranslate("VODOInstaller.PathNameOnlyDots=a name in it consists of dots and spaces only");
  default: return strTranslate("VODOInstaller.PathNoDrive=it lies on no drive of this computer");
  }
}

// A value in the notation the user writes: an engine path on a drive shows as its drive path with "\".
CString ValueForMessage(const CString &strValue) {
  if (strValue.GetChar(0) != '$' || !IsDriveShaped(strMid(strValue, 1, 2))) return strValue;
  CString str = NormalisedSlashes(strMid(strValue, 1, strValue.Length()));
  str.ReplaceSubstr("/", "\\");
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
  CString strEngine;
  char chForbidden = 0;
  const PathFault pf = ToEnginePath(strTyped, strEngine, chForbidden);
  if (pf != PF_NONE) {
    strError = FolderFaultText(pf, chForbidden);
    return FALSE;
  }
  strEngine = insFolderWithSlash(strEngine);
  if (IsEngineDriveRoot(strEngine)) {
    strError = strTranslate("VODOInstaller.FolderIsDriveRoot=Please choose a folder on the drive, not the drive itself.");
    return FALSE;
  }
  strFolder = strEngine;
  return TRUE;
}

CString insPathKeyMessage(const CString &strKey, const CString &strValue, const CString &strWhy) {
  return strPrintF(strTranslate("VODOInstaller.BadPathKey=Cannot use %1 = %2: %3."), strKey, ValueForMessage(strValue),
                   strWhy);
}

BOOL insPathKeyToEnginePath(const CString &strKey, const CString &strValue, CString &strPath, CString &strError) {
  if (strValue.IsEmpty()) {
    strPath.Clear();
    return TRUE;
  }
  // Refused for what it is, not for the ":" that its scheme holds.
  if (sysIsAddress(strValue)) {
    strError = insPathKeyMessage(strKey, strValue, strTranslate("VODOInstaller.PathIsAddress=an address is no file"));
    return FALSE;
  }
  // A path below the root that the engine was given (a test's or a tool's) reaches the disk as it is.
  const CString strRelative = NormalisedSlashes(strValue);
  const char ch0 = strRelative.GetChar(0);
  if (ch0 != '$' && ch0 != '/' && ForbiddenCharacter(strRelative) == 0 && !HasDotFolder(strRelative) &&
      filIsHostPath(filGetSystemPath(strRelative))) {
    strPath = strRelative;
    return TRUE;
  }
  CString strEngine;
  char chForbidden = 0;
  const PathFault pf = ToEnginePath(strValue, strEngine, chForbidden);
  if (pf == PF_NONE) {
    strPath = strEngine;
    return TRUE;
  }
  strError = insPathKeyMessage(strKey, strValue, PathKeyFaultText(pf, chForbidden));
  return FALSE;
}

CString insNormaliseDestinationFolder(const CString &strValue) {
  CString strText = strValue;
  strText.TrimSpaces();
  if (strText.IsEmpty() || strFindChar(strText, '<') >= 0) return strValue;
  CString strFolder, strError;
  if (!insCheckDestinationFolder(strText, strFolder, strError)) return strValue;
  return strFolder;
}

BOOL insCheckDestinationVariable(const CString &strValue, CString &strError) {
  if (strValue.IsEmpty()) return TRUE;
  // An engine path that reaches the disk as it is (a folder below the root that the engine was given).
  if (strValue.GetChar(0) != '$' && !IsNetworkPath(strValue) && ForbiddenCharacter(strValue) == 0 &&
      filIsHostPath(filGetSystemPath(strValue)) && !HasDotFolder(strValue)) {
    return TRUE;
  }
  CString strFolder;
  if (insCheckDestinationFolder(strValue, strFolder, strError)) return TRUE;
  strError = strPrintF(strTranslate("VODOInstaller.BadDestination=Cannot install into %1: %2"), strValue, strError);
  return FALSE;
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
