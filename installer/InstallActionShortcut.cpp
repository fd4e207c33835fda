// The shortcut action: a shell link (with its desktop entry where one belongs) or an internet shortcut file.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/DriveTable.h"
#include "core/platform/HostFiles.h"
#include "core/platform/ShellLink.h"

#include <cstdint>
#include <fstream>
#include <string>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallActionCreateShortcut, CInstallAction, 2, MDO_CREATABLE)
  MD_MEMBER(ia_strTargetFile, "1")
  MD_MEMBER(ia_strCmdOptions, "8")
  MD_MEMBER(ia_bLocalizedTarget, "7").Type("BOOL")
  MD_MEMBER(ia_strLinkFile, "2")
  MD_MEMBER(ia_strIconFile, "3")
  MD_MEMBER(ia_iIcon, "4")
  MD_MEMBER(ia_strDescription, "5")
  MD_MEMBER(ia_iaCreateDir, "6")
  MD_MEMBER(ia_strLinkDigest, "9")
  MD_MEMBER(ia_strEntryDigest, "10")
MD_END_CLASS();

namespace {

BOOL IsInternetShortcut(const CString &strLinkFile) {
  return strFileExt(strLinkFile).EqualsNoCase(".url");
}

BOOL HasLineBreak(const CString &str) {
  return strFindChar(str, '\n') >= 0 || strFindChar(str, '\r') >= 0;
}

// The engine path of the desktop entry that goes with a link, empty when none does.
CString DesktopEntryOf(const CString &strLinkFile) {
  const CString strEntry = sysGetShellLinkDesktopEntry(filGetSystemPath(strLinkFile));
  return strEntry.IsEmpty() ? CString() : filGetEnginePath(strEntry);
}

// A shortcut file is a few hundred bytes; a file far larger at its place is none that the installation wrote,
// and is not read whole to learn that.
constexpr size_t MAX_SHORTCUT_BYTES = size_t(1) << 20;

// The bytes of a file as they are (never through a symbolic link in its place); FALSE when it is missing, a
// link, no plain file or larger than a shortcut file is.
BOOL ReadShortcutBytes(const CString &strFile, std::string &strBytes) {
  const CString strHost = filGetSystemPath(strFile);
  ULONG ulAttributes = 0;
  if (!sysGetFileAttributes(strHost, ulAttributes) || (ulAttributes & (SFA_LINK | SFA_DIRECTORY)) != 0) return FALSE;
  std::ifstream file(strHost.ConstData(), std::ios::binary);
  if (!file.is_open()) return FALSE;
  strBytes.clear();
  char ach[4096];
  while (file.read(ach, sizeof(ach)) || file.gcount() > 0) {
    strBytes.append(ach, size_t(file.gcount()));
    if (strBytes.size() > MAX_SHORTCUT_BYTES) return FALSE;
  }
  return TRUE;
}

// The digest by which a written file is known again: 64-bit FNV-1a of its bytes, as 16 hexadecimal digits.
// It tells a file changed or replaced since, not one forged to match: the record that holds it is trusted as
// the uninstaller is.
CString DigestOf(const std::string &strBytes) {
  uint64_t uHash = 14695981039346656037ull;
  for (const char ch : strBytes) uHash = (uHash ^ uint8_t(ch)) * 1099511628211ull;
  char ach[17];
  for (int i = 15; i >= 0; i--) {
    ach[i] = "0123456789abcdef"[uHash & 0xF];
    uHash >>= 4;
  }
  ach[16] = 0;
  return CString(ach);
}

// The text of an internet shortcut file, its lines ended by "\n".
std::string InternetShortcutText(const CString &strTarget, const CString &strIconFile, INDEX iIcon) {
  std::string str = "[InternetShortcut]\n";
  str += std::string("URL=") + strTarget.ConstData() + "\n";
  if (!strIconFile.IsEmpty()) {
    str += std::string("IconFile=") + filGetSystemPath(strIconFile).ConstData() + "\n";
    str += std::string("IconIndex=") + strPrintF("%1", iIcon).ConstData() + "\n";
  }
  return str;
}

// The bytes of an internet shortcut file: its text with the "\r\n" line ends of the system it is made for.
std::string InternetShortcutFile(const CString &strTarget, const CString &strIconFile, INDEX iIcon) {
  std::string strFile;
  for (const char ch : InternetShortcutText(strTarget, strIconFile, iIcon)) {
    if (ch == '\n') strFile.push_back('\r');
    strFile.push_back(ch);
  }
  return strFile;
}

// The engine path of a Windows-shaped path that a shell link holds ("C:\Games\Game.exe"), empty when it names
// no drive of this computer.
CString EnginePathOfWindowsPath(const CString &strWindows) {
  if (strWindows.Length() < 3 || strWindows.ConstData()[1] != ':' || strWindows.ConstData()[2] != '\\') {
    return CString();
  }
  CString strRoot;
  if (!sysGetDriveRoot(strWindows.ConstData()[0], strRoot)) return CString();
  CString strRest = strWindows.ConstData() + 2;
  strRest.ReplaceAllCase("\\", "/");
  return filGetEnginePath(strRoot + strRest);
}

} // namespace

void CInstallActionCreateShortcut::SetLinkFile(const CString &strLinkFile) {
  ia_strLinkFile = strLinkFile;
  ia_iaCreateDir.ia_strPath = strFileDir(strLinkFile);
}

CString CInstallActionCreateShortcut::GetProgressCaption() {
  return strPrintF(strTranslate("VODOInstaller.CreatingShortcut=Creating shortcut %1..."), strFileName(ia_strLinkFile));
}

FLOAT CInstallActionCreateShortcut::GetApproximatedLength() {
  return 0.01f;
}

namespace {

// The refusal of a shortcut that cannot be written, with the system's reason.
[[noreturn]] void ThrowCannotSave(const CString &strLinkFile, const CString &strReason) {
  errThrowF("%1 %2.", strPrintF(strTranslate("VODOInstaller.ErrorSaveShortcut=Cannot save shortcut as %1."),
                                insUserPath(strLinkFile)),
            strReason);
}

} // namespace

void CInstallActionCreateShortcut::BuildFiles(const CString &strTarget, std::string &strLink, std::string &strEntry) {
  if (IsInternetShortcut(ia_strLinkFile)) {
    // The file is read line by line: a line break in a value would add lines of its own.
    if (HasLineBreak(strTarget) || HasLineBreak(ia_strIconFile)) {
      ThrowCannotSave(ia_strLinkFile, strTranslate("VODOInstaller.LineBreakInShortcut=Its target or its icon file "
                                                   "holds a line break, which the file cannot hold"));
    }
    strLink = InternetShortcutFile(strTarget, ia_strIconFile, ia_iIcon);
    strEntry.clear();
    return;
  }
  CShellLinkData sld;
  // No target is no path: the root's system path would be the engine's placeholder for it.
  if (!strTarget.IsEmpty()) sld.sld_strTarget = filGetSystemPath(strTarget);
  sld.sld_strDescription = ia_strDescription;
  if (!ia_strIconFile.IsEmpty()) {
    sld.sld_strIconFile = filGetSystemPath(ia_strIconFile);
    sld.sld_iIcon = ia_iIcon;
  }
  sld.sld_strArguments = ia_strCmdOptions;
  sysGetShellLinkBytes(filGetSystemPath(ia_strLinkFile), sld, strLink, strEntry);
}

void CInstallActionCreateShortcut::WriteFiles(const std::string &strLink, const CString &strEntryFile,
                                              const std::string &strEntry) {
  filCreateDirectory(strFileDir(ia_strLinkFile));
  // Each file is written beside its place and renamed in when whole: an interruption leaves the file that was
  // there, or the one written, never a part of it.
  CString strError = sysWriteShortcutFile(filGetSystemPath(ia_strLinkFile), strLink);
  if (strError.IsEmpty() && !strEntry.empty() && !strEntryFile.IsEmpty()) {
    strError = sysWriteShortcutFile(filGetSystemPath(strEntryFile), strEntry);
  }
  if (!strError.IsEmpty()) ThrowCannotSave(ia_strLinkFile, strError);
}

void CInstallActionCreateShortcut::Do() {
  ia_bNotDone = TRUE;
  if (!ReportProgress(0)) {
    // Its folder action has not run either: its undo must not take the folders on the way for its own.
    ia_iaCreateDir.ia_bNotDone = TRUE;
    return;
  }
  ia_iaCreateDir.Do();
  const CString strTarget = ia_bLocalizedTarget ? insGetLocalizedFileName(ia_strTargetFile) : ia_strTargetFile;
  conLog("Creating shortcut %1, linking to %2, with icon %3,%4 and description %5.\n",
         fmtSpec(ia_strLinkFile.ConstData(), "q"), fmtSpec(strTarget.ConstData(), "q"),
         fmtSpec(ia_strIconFile.ConstData(), "q"), ia_iIcon, fmtSpec(ia_strDescription.ConstData(), "q"));
  // Refused (a line break in an internet shortcut) before anything is kept aside.
  std::string strLink, strEntry;
  BuildFiles(strTarget, strLink, strEntry);
  if (ia_strKeptFile.IsEmpty()) insKeepAside(ia_strLinkFile, FALSE, ia_strKeptFile);
  const CString strEntryFile = IsInternetShortcut(ia_strLinkFile) ? CString() : DesktopEntryOf(ia_strLinkFile);
  if (!strEntryFile.IsEmpty() && ia_strKeptEntry.IsEmpty()) insKeepAside(strEntryFile, FALSE, ia_strKeptEntry);
  // The digests of what is about to be written are in the journal before the first byte: a rollback after an
  // interruption knows the files for the installation's whatever of them was written.
  ia_strLinkDigest = DigestOf(strLink);
  ia_strEntryDigest = strEntryFile.IsEmpty() || strEntry.empty() ? CString() : DigestOf(strEntry);
  ia_bNotDone = FALSE;
  insNoteRollback();
  try {
    WriteFiles(strLink, strEntryFile, strEntry);
  } catch (...) {
    ia_bNotDone = TRUE;
    insNoteRollback();
    insDiscardFailedWrite(ia_strLinkFile, ia_strKeptFile);
    if (!strEntryFile.IsEmpty()) insDiscardFailedWrite(strEntryFile, ia_strKeptEntry);
    throw;
  }
  ReportProgress(1);
}

// ---- what an uninstallation may remove -----------------------------------------------------------------

namespace {

CString WhyNotWrittenBefore(CInstallActionCreateShortcut &ias, const std::string &strBytes, BOOL bEntry);

// What a judge of one of the action's files needs.
struct CFileJudge {
  CInstallActionCreateShortcut *fj_pias;
  const CString *fj_pstrDigest;
  BOOL fj_bEntry;
};

// Why what lies at a place that the action wrote to is not what it wrote, empty when it is.
CString WhyNotWritten(CFileJudge &fj, JudgedFileKind jfk, const std::string &strBytes) {
  if (jfk == JFK_LINK) return "it is a symbolic link, not the file that the installation wrote there";
  if (jfk != JFK_FILE) return "it is not the file that the installation wrote there; delete it yourself if you do not want it";
  if (fj.fj_pstrDigest->IsEmpty()) return WhyNotWrittenBefore(*fj.fj_pias, strBytes, fj.fj_bEntry);
  if (DigestOf(strBytes) == *fj.fj_pstrDigest) return CString();
  return "its bytes are not those that the installation wrote (it was changed or replaced since); delete it "
         "yourself if you do not want it";
}

CString JudgeBytes(void *pContext, JudgedFileKind jfk, const char *pchBytes, size_t ctBytes) {
  return WhyNotWritten(*static_cast<CFileJudge *>(pContext), jfk, std::string(pchBytes, ctBytes));
}

// The same judgement of the file as it is now, read by its path: empty when it is missing or the action's.
CString WhyNotWrittenNow(CFileJudge &fj, const CString &strFile) {
  ULONG ulAttributes = 0;
  if (!sysGetFileAttributes(filGetSystemPath(strFile), ulAttributes)) return CString();
  if (ulAttributes & SFA_LINK) return WhyNotWritten(fj, JFK_LINK, std::string());
  std::string strBytes;
  if (!ReadShortcutBytes(strFile, strBytes)) return WhyNotWritten(fj, JFK_OTHER, std::string());
  return WhyNotWritten(fj, JFK_FILE, strBytes);
}

// A record written before the digests were: what the installation wrote is known by what the file holds. An
// internet shortcut holds exactly what the action writes from its fields; a shell link (and the desktop entry
// beside it) leads to a program in the installation folder. Only such a record is said to be one: a record of
// this version notes both digests before the first byte of the files.
CString WhyNotWrittenBefore(CInstallActionCreateShortcut &ias, const std::string &strBytes, BOOL bEntry) {
  const char *strWhy = "the installation record, written by an earlier version, keeps no digest of it, and it is "
                       "no shortcut to the installation; delete it yourself if it is the product's";
  if (IsInternetShortcut(ias.ia_strLinkFile)) {
    std::string strLines;
    for (const char ch : strBytes) {
      if (ch != '\r') strLines.push_back(ch);
    }
    for (const BOOL bLocalized : {FALSE, TRUE}) {
      const CString strTarget = bLocalized ? insGetLocalizedFileName(ias.ia_strTargetFile) : ias.ia_strTargetFile;
      if (strLines == InternetShortcutText(strTarget, ias.ia_strIconFile, ias.ia_iIcon)) return CString();
    }
    return strWhy;
  }
  if (bEntry) {
    // The entry's program: "Exec=" and the quoted host path of the link's target.
    const size_t iExec = strBytes.find("\nExec=\"");
    if (strBytes.rfind("[Desktop Entry]\n", 0) != 0 || iExec == std::string::npos) return strWhy;
    const size_t iStart = iExec + 7;
    const size_t iEnd = strBytes.find('"', iStart);
    if (iEnd == std::string::npos) return strWhy;
    const CString strProgram = strBytes.substr(iStart, iEnd - iStart).c_str();
    return insLiesInInstallFolder(filGetEnginePath(strProgram)) ? CString() : CString(strWhy);
  }
  CShellLinkData sld;
  if (!sysReadShellLink(filGetSystemPath(ias.ia_strLinkFile), sld)) return strWhy;
  const CString strTarget = EnginePathOfWindowsPath(sld.sld_strTarget);
  return !strTarget.IsEmpty() && insLiesInInstallFolder(strTarget) ? CString() : CString(strWhy);
}

} // namespace

BOOL CInstallActionCreateShortcut::IsJudgedByBytes() {
  // Inside the installation folder, as every file there; a symbolic link on the way refuses it as it refuses
  // every file beyond it, and a path that climbs is none that the installation wrote.
  try {
    insCheckUndoPath(ia_strLinkFile, FALSE);
    return FALSE;
  } catch (CException &) {
    if (!insGetRefusedLink().IsEmpty()) throw;
  }
  if (insHasDotComponent(ia_strLinkFile)) {
    errThrowF("Refusing to remove %1: its path climbs with \"..\" or \".\", and the installation writes no shortcut "
              "through such a path.",
              insUserPath(ia_strLinkFile));
  }
  return TRUE;
}

BOOL CInstallActionCreateShortcut::RemoveFile(const CString &strFile, const CString &strDigest, BOOL bEntry,
                                              BOOL bJudged) {
  if (!bJudged) {
    insDeleteFileIfThere(strFile);
    return TRUE;
  }
  // Judged and deleted as one file: a file put in its place meanwhile is never deleted unseen.
  CFileJudge fj{this, &strDigest, bEntry};
  CString strWhy;
  switch (sysDeleteJudgedFile(filGetSystemPath(strFile), MAX_SHORTCUT_BYTES, &JudgeBytes, &fj, strWhy)) {
  case JDR_DELETED:
    return TRUE;
  case JDR_MISSING:
    conLog("%1 is gone already: it counts as removed.\n", insUserPath(strFile));
    return TRUE;
  case JDR_KEPT:
    insNoteKeptItem(strPrintF("Refusing to remove %1: %2.", insUserPath(strFile), strWhy));
    return FALSE;
  case JDR_FAILED:
  default:
    insThrowFileFailure(strTranslate("VODOInstaller.CannotDeleteFile=Cannot delete the file"), strFile, strWhy);
  }
}

BOOL CInstallActionCreateShortcut::IsMissingOrWritten() {
  if (!insIsUndoConfined()) return TRUE;
  try {
    if (!IsJudgedByBytes()) return TRUE;
  } catch (CException &) {
    return FALSE;
  }
  CFileJudge fjLink{this, &ia_strLinkDigest, FALSE};
  if (!WhyNotWrittenNow(fjLink, ia_strLinkFile).IsEmpty()) return FALSE;
  const CString strEntry = IsInternetShortcut(ia_strLinkFile) ? CString() : DesktopEntryOf(ia_strLinkFile);
  CFileJudge fjEntry{this, &ia_strEntryDigest, TRUE};
  return strEntry.IsEmpty() || WhyNotWrittenNow(fjEntry, strEntry).IsEmpty();
}

void CInstallActionCreateShortcut::CheckUndo() {
  if (ia_bNotDone) return;
  if (IsJudgedByBytes()) {
    // What the user changed stays, as the uninstallation would leave it, with the folders that hold it.
    CFileJudge fjLink{this, &ia_strLinkDigest, FALSE};
    const CString strWhy = WhyNotWrittenNow(fjLink, ia_strLinkFile);
    if (!strWhy.IsEmpty()) insNoteKeptItem(strPrintF("Refusing to remove %1: %2.", insUserPath(ia_strLinkFile), strWhy));
    const CString strEntry = IsInternetShortcut(ia_strLinkFile) ? CString() : DesktopEntryOf(ia_strLinkFile);
    CFileJudge fjEntry{this, &ia_strEntryDigest, TRUE};
    const CString strEntryWhy = strEntry.IsEmpty() ? CString() : WhyNotWrittenNow(fjEntry, strEntry);
    if (!strEntryWhy.IsEmpty()) insNoteKeptItem(strPrintF("Refusing to remove %1: %2.", insUserPath(strEntry), strEntryWhy));
    if (!strWhy.IsEmpty() || !strEntryWhy.IsEmpty()) return;
  }
  const CUndoVouchScope uvs(ia_strLinkFile);
  ia_iaCreateDir.CheckUndo();
}

void CInstallActionCreateShortcut::Undo() {
  ReportProgress(0);
  if (!ia_bNotDone) {
    // Each file is judged on its own: the link and its entry are twins, and one that the user changed stays
    // while the other goes.
    const BOOL bJudged = insIsUndoConfined() && IsJudgedByBytes();
    conLog("Deleting shortcut %1.\n", fmtSpec(ia_strLinkFile.ConstData(), "q"));
    BOOL bAllGone = RemoveFile(ia_strLinkFile, ia_strLinkDigest, FALSE, bJudged);
    const CString strEntry = IsInternetShortcut(ia_strLinkFile) ? CString() : DesktopEntryOf(ia_strLinkFile);
    if (!strEntry.IsEmpty()) bAllGone = RemoveFile(strEntry, ia_strEntryDigest, TRUE, bJudged) && bAllGone;
    // What stays for the user keeps the folders that hold it: they are no longer the action's to remove.
    if (!bAllGone) ia_iaCreateDir.ia_bNotDone = TRUE;
    ia_bNotDone = TRUE;
    insNoteRollback();
  }
  insRestoreKept(ia_strKeptFile, ia_strLinkFile);
  if (!ia_strKeptEntry.IsEmpty()) insRestoreKept(ia_strKeptEntry, DesktopEntryOf(ia_strLinkFile));
  {
    // The link is gone (or was never written, or stays for the user): the folders that the action made for it
    // go when empty.
    const CUndoVouchScope uvs(ia_strLinkFile);
    ia_iaCreateDir.Undo();
  }
  ReportProgress(1);
}
