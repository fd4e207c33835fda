// The pieces of the installer's failure messages: the path as the user knows it and the system's reason.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/platform/HostFiles.h"
#include "core/platform/ShellLink.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Whether an engine path starts with a drive: "$C:/".
BOOL HasDrive(const char *pch) {
  return pch[0] == '$' && std::isalpha(UBYTE(pch[1])) && pch[2] == ':' && pch[3] == '/';
}

// The user's spelling of a path that starts with a drive ("$C:/Games/Game.exe"). Only the drive's folder is
// asked of the file system, the rest is taken as written: a path cut out of a message may carry the rest of
// its sentence, which converts as it stands. A drive without a folder on this computer keeps its letter.
CString DrivePathAsUser(const CString &strPath) {
  const CString strRest = strMid(strPath, 4, strPath.Length());
  CString strRoot = filGetSystemPath(strLeft(strPath, 4));
  if (!filIsHostPath(strRoot)) {
    CString strUser = strMid(strPath, 1, 3) + strRest;
    strUser.ReplaceAllCase("/", "\\");
    return strUser;
  }
  while (strHasSuffix(strRoot, "/")) strRoot.RemoveSuffix("/");
  return sysGetWindowsPath(strRoot + "/" + strRest);
}

// Characters that end a path in a message: no name holds them (a colon past the drive either).
BOOL EndsPath(char ch) {
  return ch == 0 || std::strchr("\n\r\t\"<>|*?:", ch) != nullptr;
}

// Characters after which a path may start: the start of the text, a space, an opening quote or bracket.
BOOL MayPrecedePath(const char *pchText, const char *pch) {
  return pch == pchText || std::strchr(" \t\n'\"([{<=,;", pch[-1]) != nullptr;
}

// Whether a host path starts here: "/" and a name, the first of which is a folder at the host's root (so that
// "/s" in a sentence is no path).
BOOL IsHostPathStart(const char *pch) {
  if (pch[0] != '/' || pch[1] == 0 || pch[1] == '/' || pch[1] == ' ' || EndsPath(pch[1])) return FALSE;
  size_t ctName = 1;
  while (pch[ctName] != 0 && pch[ctName] != '/' && !EndsPath(pch[ctName])) ctName++;
  ULONG ulAttributes = 0;
  return sysGetFileAttributes(std::string(pch, ctName).c_str(), ulAttributes) && (ulAttributes & SFA_DIRECTORY);
}

// The length of the path that starts at pch: to its closing quote when a quote opens it, else to a character
// that ends a path, a bracket that closes one opened before it, or the next path.
size_t PathLength(const char *pchText, const char *pch) {
  const char chQuote = pch != pchText && (pch[-1] == '\'' || pch[-1] == '"') ? pch[-1] : 0;
  INDEX ctOpen = 0;
  size_t i = HasDrive(pch) ? 3 : 1;
  for (; pch[i] != 0; i++) {
    const char ch = pch[i];
    if (chQuote != 0) {
      if (ch == chQuote || ch == '\n') break;
      continue;
    }
    if (EndsPath(ch)) break;
    if (ch == '(') ctOpen++;
    if (ch == ')' && ctOpen-- == 0) break;
    if ((ch == ' ' || ch == '\t') && (HasDrive(pch + i + 1) || IsHostPathStart(pch + i + 1))) break;
  }
  return i;
}

// The reason as the user reads it: the system's, or that it gave none.
CString ReasonOrNone(const CString &strReason) {
  if (!strReason.IsEmpty()) return strReason;
  return strTranslate("VODOInstaller.UnknownReason=the system gave no reason");
}

} // namespace

CString insUserPath(const CString &strEnginePath) {
  if (strEnginePath.IsEmpty()) return strEnginePath;
  const CString strHost = filGetSystemPath(strEnginePath);
  // A path on a drive that this computer does not have keeps its letter; one that reaches no drive (a
  // relative one) is shown as it was given.
  if (!filIsHostPath(strHost)) return HasDrive(strEnginePath.ConstData()) ? DrivePathAsUser(strEnginePath) : strEnginePath;
  return sysGetWindowsPath(strHost);
}

CString insUserText(const CString &strText) {
  const char *pchText = strText.ConstData();
  std::string strUser;
  for (const char *pch = pchText; *pch != 0;) {
    // A drive alone ("$C:") is the drive's letter, as the user writes it.
    if (pch[0] == '$' && std::isalpha(UBYTE(pch[1])) && pch[2] == ':' && (pch[3] == ' ' || EndsPath(pch[3])) &&
        pch[3] != ':' && MayPrecedePath(pchText, pch)) {
      strUser += pch[1];
      strUser += ':';
      pch += 3;
      continue;
    }
    const BOOL bEngine = HasDrive(pch) && MayPrecedePath(pchText, pch);
    if (!bEngine && !(pch[0] == '/' && MayPrecedePath(pchText, pch) && IsHostPathStart(pch))) {
      strUser += *pch++;
      continue;
    }
    const size_t ctPath = PathLength(pchText, pch);
    const CString strPath(std::string(pch, ctPath).c_str());
    strUser += (bEngine ? DrivePathAsUser(strPath) : sysGetWindowsPath(strPath)).ConstData();
    pch += ctPath;
  }
  return CString(strUser.c_str());
}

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
    insThrowFileFailure(strTranslate("VODOInstaller.CannotDeleteFile=Cannot delete the file"), strFile);
  }
}

BOOL insDeleteFileIfThere(const CString &strFile) {
  sysSetLastFileError(0);
  try {
    filDeleteFile(strFile);
    return TRUE;
  } catch (CException &) {
    const CString strReason = sysGetLastFileError();
    // Only a name that is not there: a folder swapped for a link on the way fails otherwise, and is said so.
    ULONG ulAttributes = 0;
    const CString strHost = filGetSystemPath(strFile);
    if (strReason == CString(std::strerror(ENOENT)) && filIsHostPath(strHost) &&
        !sysGetFileAttributes(strHost, ulAttributes)) {
      conLog("%1 is gone already: it counts as removed.\n", insUserPath(strFile));
      return FALSE;
    }
    insThrowFileFailure(strTranslate("VODOInstaller.CannotDeleteFile=Cannot delete the file"), strFile, strReason);
  }
}

void insDeleteDirectory(const CString &strFolder) {
  sysSetLastFileError(0);
  try {
    filDeleteDirectory(strFolder);
  } catch (CException &) {
    insThrowFileFailure(strTranslate("VODOInstaller.CannotDeleteFolder=Cannot delete the folder"), strFolder);
  }
}
