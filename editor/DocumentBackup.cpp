#include "editor/DocumentBackup.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "gui/core/EngineGui.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/ResourceFileSaving.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *BACKUP_FOLDER = "Temp/";
constexpr const char *BACKUP_PREFIX = "Temp/DocumentBackup_";
constexpr const char *BACKUP_EXT = ".bak";
constexpr const char *INFO_EXT = ".nfo";
constexpr const char *RECORD_FILE = "Temp/AutoRecovery.txt";
constexpr INDEX BACKUPS_KEPT = 10;
// The most digits whose number is kept in an INDEX; longer numbers are ordered by their digits alone.
constexpr INDEX MAX_INDEX_DIGITS = 9;
constexpr INDEX LARGEST_INDEX = 0x7FFFFFFF;
constexpr INDEX NUMBER_DIGITS = 4;
// Numbers tried past the highest one when files that no listing shows (an info file, a temporary copy) hold
// the next names.
constexpr INDEX MAX_NUMBER_TRIES = 1000;
// A record is two paths; anything far longer is not one.
constexpr SQUAD MAX_RECORD_BYTES = 65536;
constexpr SLONG COPY_CHUNK = 65536;

// The number that every character of the text reads as, and its digits without leading zeros ("0" for
// zero): -1 and no digits unless there is at least one character and all are digits. A number too long for
// an INDEX reads as the largest one.
INDEX ReadNumber(const char *str, std::string &strDigits) {
  strDigits.clear();
  const size_t ct = std::char_traits<char>::length(str);
  if (ct == 0) return -1;
  for (size_t i = 0; i < ct; i++) {
    if (!strIsDigit(str[i])) return -1;
  }
  size_t iFirst = 0;
  while (iFirst + 1 < ct && str[iFirst] == '0') iFirst++;
  strDigits.assign(str + iFirst, ct - iFirst);
  if (INDEX(strDigits.size()) > MAX_INDEX_DIGITS) return LARGEST_INDEX;
  INDEX iNumber = 0;
  for (const char ch : strDigits) iNumber = iNumber * 10 + (ch - '0');
  return iNumber;
}
INDEX ReadNumber(const char *str) {
  std::string strDigits;
  return ReadNumber(str, strDigits);
}

// Whether the first backup's number is higher than the second's; one without a number is the lowest.
BOOL IsHigher(const CDocumentBackupInfo &dbi1, const CDocumentBackupInfo &dbi2) {
  const INDEX ct1 = dbi1.dbi_strNumber.Length();
  const INDEX ct2 = dbi2.dbi_strNumber.Length();
  if (ct1 != ct2) return ct1 > ct2;
  return strCompare(dbi1.dbi_strNumber, dbi2.dbi_strNumber) > 0;
}

// The digits of the number one more: "0999" comes after "998" as "999", "999" is followed by "1000".
std::string NextNumber(const std::string &strDigits) {
  if (strDigits.empty()) return "0";
  std::string str = strDigits;
  size_t i = str.size();
  while (i > 0 && str[i - 1] == '9') str[--i] = '0';
  if (i == 0) return "1" + str;
  str[i - 1]++;
  return str;
}

// Zero-padded to four digits, as the formatter's "04" writes it; longer numbers are written whole.
CString NumberedName(const std::string &strDigits, const char *strExt) {
  std::string strNumber = strDigits;
  if (INDEX(strNumber.size()) < NUMBER_DIGITS) strNumber.insert(0, size_t(NUMBER_DIGITS) - strNumber.size(), '0');
  return CString(BACKUP_PREFIX) + strNumber.c_str() + strExt;
}

// Deletes a file when it is on disk; a failure is logged. TRUE when the file is gone.
BOOL DeleteQuietly(const CString &strFile) {
  if (!filFileExistsOnDisk(strFile)) return TRUE;
  try {
    filDeleteFile(strFile);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return FALSE;
  }
  return TRUE;
}

// Copies a file's bytes into a new file (replacing one there); throws what the streams throw.
void CopyBytes(const CString &strFrom, const CString &strTo) {
  CStream strmIn;
  strmIn.Open(strFrom, "r");
  CStream strmOut;
  strmOut.Open(strTo, "w");
  const SQUAD sqSize = strmIn.GetSize();
  std::vector<UBYTE> aubChunk(static_cast<size_t>(COPY_CHUNK));
  for (SQUAD sqDone = 0; sqDone < sqSize;) {
    const SLONG slChunk = SLONG(std::min<SQUAD>(COPY_CHUNK, sqSize - sqDone));
    strmIn.Read(aubChunk.data(), slChunk);
    strmOut.Write(aubChunk.data(), slChunk);
    sqDone += slChunk;
  }
  // Closing writes out what the stream holds back: a full disk is an error here, not in a destructor.
  strmOut.Close();
  strmIn.Close();
}

// Writes text lines, each ending in CR LF, as bytes (paths are UTF-8 and must come back as written).
void WriteLines(const CString &strFile, std::initializer_list<const char *> astrLines) {
  std::string strBytes;
  for (const char *strLine : astrLines) {
    strBytes += strLine;
    strBytes += "\r\n";
  }
  CStream strm;
  strm.Open(strFile, "w");
  strm.Write(strBytes.data(), SLONG(strBytes.size()));
  strm.Close();
}

BOOL HasLineBreak(const CString &str) { return strFindFirstOf(str, "\r\n") >= 0; }

// Whether two files on the disk hold the same bytes.
BOOL HaveSameBytes(const CString &strFile1, const CString &strFile2) {
  if (!filFileExistsOnDisk(strFile1) || !filFileExistsOnDisk(strFile2)) return FALSE;
  CStream strm1;
  strm1.Open(strFile1, "r");
  CStream strm2;
  strm2.Open(strFile2, "r");
  const SQUAD sqSize = strm1.GetSize();
  if (strm2.GetSize() != sqSize) return FALSE;
  std::vector<UBYTE> aub1(static_cast<size_t>(COPY_CHUNK)), aub2(static_cast<size_t>(COPY_CHUNK));
  for (SQUAD sqDone = 0; sqDone < sqSize;) {
    const SLONG slChunk = SLONG(std::min<SQUAD>(COPY_CHUNK, sqSize - sqDone));
    strm1.Read(aub1.data(), slChunk);
    strm2.Read(aub2.data(), slChunk);
    if (std::memcmp(aub1.data(), aub2.data(), size_t(slChunk)) != 0) return FALSE;
    sqDone += slChunk;
  }
  return TRUE;
}

// Puts the backup's bytes in place of the file: a stand-in beside the file (a copy flushed to the disk, or a
// second name of the backup where the disk has links and the backup goes afterwards) takes its place in one
// step, so the file is never missing or half-written. A backup that stays is never a second name of the file.
// A file that holds those bytes already is left as it is, its time too. Reported and FALSE on failure, the
// file as it was.
BOOL PutBackupBack(const CString &strBackup, const CString &strFile, BOOL bBackupStays) {
  const CString strStandIn = strFile + ".recovering";
  try {
    if (HaveSameBytes(strBackup, strFile)) return TRUE;
    if (filFileExistsOnDisk(strStandIn)) filDeleteFile(strStandIn);
    if (bBackupStays || !filLinkFile(strBackup, strStandIn)) {
      CopyBytes(strBackup, strStandIn);
      filSyncFile(strStandIn);
    }
    filReplaceFile(strStandIn, strFile);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    conError("Auto recovery of %1 failed.\n", strFile);
    DeleteQuietly(strStandIn);
    return FALSE;
  }
  return TRUE;
}

// Deletes a backup and its info file. A backup may be a second name of the file it was taken from: one that
// outlives its use would carry into the backup whatever another program writes into the file. TRUE when both
// are gone (a failure is logged).
BOOL DropBackup(const CString &strBackup) {
  if (!strHasSuffix(strBackup, BACKUP_EXT)) return FALSE;
  const CString strInfo =
      strLeft(strBackup, strBackup.Length() - INDEX(std::char_traits<char>::length(BACKUP_EXT))) + INFO_EXT;
  const BOOL bBackupGone = DeleteQuietly(strBackup);
  const BOOL bInfoGone = DeleteQuietly(strInfo);
  if (!bBackupGone || !bInfoGone) conWarning("The backup %1 could not be removed.\n", strBackup);
  return bBackupGone && bInfoGone;
}

// Whether the file holds the backup's bytes already, as it does when the save that the backup was taken for
// never reached it; a file that can't be read is taken as changed.
BOOL IsFileAsBackup(const CString &strBackup, const CString &strFile) {
  try {
    return HaveSameBytes(strBackup, strFile);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return FALSE;
  }
}

BOOL IsBackupName(const CString &strPath) {
  if (!strHasPrefix(strPath, BACKUP_PREFIX) || !strHasSuffix(strPath, BACKUP_EXT)) return FALSE;
  const INDEX iStart = INDEX(std::char_traits<char>::length(BACKUP_PREFIX));
  const INDEX ctDigits = strPath.Length() - iStart - INDEX(std::char_traits<char>::length(BACKUP_EXT));
  if (ctDigits <= 0) return FALSE;
  return ReadNumber(strMid(strPath, iStart, ctDigits)) >= 0;
}

// A path that stays where it says: no "." or ".." part, no empty part, not a folder.
BOOL IsPlainFilePath(const CString &strPath) {
  const std::string str = strPath.ConstData();
  if (str.empty() || str.back() == '/' || str.back() == '\\') return FALSE;
  // A path outside the root is "$" and a drive ("$C:/..."): "$" and anything else is a host path relative to
  // the program's current folder, which is no place of a document.
  if (str[0] == '$' && !(str.size() > 3 && std::isalpha(UBYTE(str[1])) && str[2] == ':' && str[3] == '/')) return FALSE;
  size_t iStart = 0;
  while (iStart <= str.size()) {
    size_t iEnd = str.find_first_of("/\\", iStart);
    if (iEnd == std::string::npos) iEnd = str.size();
    const std::string strPart = str.substr(iStart, iEnd - iStart);
    // The first part of an absolute path is "$C:" and may not be empty either.
    if (strPart.empty() || strPart == "." || strPart == "..") return FALSE;
    iStart = iEnd + 1;
  }
  for (const char ch : str) {
    if (UBYTE(ch) < 0x20) return FALSE;
  }
  return TRUE;
}

// Reads and checks the record; a damaged one is reported (the reason) and FALSE.
BOOL ReadRecord(CString &strBackup, CString &strFile) {
  const auto Damaged = [](const char *strWhy) {
    conError("The auto recovery record %1 is damaged (%2); it is deleted.\n", RECORD_FILE, strWhy);
    return FALSE;
  };
  std::string strBytes;
  try {
    CStream strm;
    strm.Open(RECORD_FILE, "r");
    const SQUAD sqSize = strm.GetSize();
    if (sqSize > MAX_RECORD_BYTES) return Damaged("too long");
    strBytes.resize(size_t(sqSize));
    if (sqSize > 0) strm.Read(strBytes.data(), SLONG(sqSize));
    strm.Close();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return Damaged("unreadable");
  }
  std::vector<std::string> astrLines;
  size_t iStart = 0;
  while (iStart < strBytes.size()) {
    const size_t iEnd = strBytes.find("\r\n", iStart);
    if (iEnd == std::string::npos) return Damaged("a line without its CR LF");
    astrLines.push_back(strBytes.substr(iStart, iEnd - iStart));
    iStart = iEnd + 2;
  }
  if (astrLines.size() != 2) return Damaged("not two lines");
  for (const std::string &strLine : astrLines) {
    if (strLine.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return Damaged("a stray line break");
  }
  strBackup = astrLines[0].c_str();
  strFile = astrLines[1].c_str();
  if (!IsBackupName(strBackup)) return Damaged("not a backup of the folder");
  if (!IsPlainFilePath(strFile)) return Damaged("not a plain file path");
  if (!filIsHostPath(filGetSystemPath(strFile)) || filIsDirectory(strFile)) return Damaged("not a file of the disk");
  // The backups and the record are this module's own files, never a document's.
  if (strHasPrefix(strFile, BACKUP_PREFIX) || strFile.EqualsNoCase(RECORD_FILE)) {
    return Damaged("a file of the backup folder");
  }
  return TRUE;
}

// The record and its backup when both are sound; otherwise reported, the record deleted, FALSE.
BOOL TakeRecord(CString &strBackup, CString &strFile) {
  if (!ReadRecord(strBackup, strFile)) {
    guiDeleteAutoRecovery();
    return FALSE;
  }
  if (!filFileExistsOnDisk(strBackup)) {
    conError("Auto recovery of %1 is not possible because backup file %2 is missing.\n", strFile, strBackup);
    guiDeleteAutoRecovery();
    return FALSE;
  }
  return TRUE;
}

// A record that could not be deleted after a good save must not offer the old file back at the next start:
// emptied, it reads as damaged and is dropped without restoring anything.
void DisarmRecord() {
  if (!filFileExistsOnDisk(RECORD_FILE)) return;
  try {
    CStream strm;
    strm.Open(RECORD_FILE, "w");
    strm.Close();
    conWarning("The auto recovery record %1 could not be removed; it was emptied instead.\n", RECORD_FILE);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    conError("The auto recovery record %1 is stale: don't restore from it at the next start.\n", RECORD_FILE);
  }
}

// The backup around every save (guiSaveFileWithBackup): the record exists only when the backup and the record
// were made, and goes after every good save, whether this one made a backup or an earlier one left it.
BOOL BeginBackup(const CString &strFile, CString &strBackup) {
  if (!guiCreateDocumentBackup(strFile, strBackup)) return FALSE;
  return guiWriteAutoRecovery(strBackup, strFile);
}
void EndBackup(const CString &) {
  guiDeleteAutoRecovery();
  DisarmRecord();
}
void RestoreBackup(const CString &) { guiAutoRecover(); }
// Only the stand-in's rename was left when the save failed: the file is the one the backup was taken of.
void DiscardBackup(const CString &strBackup) { DropBackup(strBackup); }
const CGuiDocumentBackup g_dbEditor{&BeginBackup, &EndBackup, &RestoreBackup, &DiscardBackup};

// A save that a crash cut short is offered back when the GUI starts. A windowless run has nobody to answer:
// the record waits for a start with a window.
void OfferRecoveryAtStart() {
  if (guiIsWindowless()) {
    if (filFileExistsOnDisk(RECORD_FILE)) {
      conWarning("An unfinished save is recorded in %1; it is offered at the next start with a window.\n",
                 RECORD_FILE);
    }
    return;
  }
  arcOfferRecovery(TRUE);
}

const bool g_bBackupInstalled =
    (guiSetDocumentBackup(&g_dbEditor), guiAddStartRegistration(&OfferRecoveryAtStart, TRUE), true);

} // namespace

BOOL guiMoveFileToBackup(const CString &strFile, const CString &strBackup) {
  if (!filFileExistsOnDisk(strFile)) {
    conWarning("Can't create backup file because file %1 not exists. \n", strFile);
    return FALSE;
  }
  if (filIsReadOnly(strFile)) {
    conError("Can't create backup file because file %1 is read-only.\n", strFile);
    return FALSE;
  }
  // A second name keeps the bytes without needing any free space; the save then puts a new file in place of
  // the old name and never writes into the old bytes.
  if (filLinkFile(strFile, strBackup)) return TRUE;
  const CString strTemporary = strBackup + ".tmp";
  try {
    CopyBytes(strFile, strTemporary);
    filRenameFile(strTemporary, strBackup);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    conWarning("Backup file is not created. \n");
    DeleteQuietly(strTemporary);
    return FALSE;
  }
  return TRUE;
}

void guiListDocumentBackups(const CString &strFolder, const CString &strPrefix, const CString &strBackupExt,
                            const CString &strInfoExt, CStaticStackArray<CDocumentBackupInfo> &adbi) {
  adbi.Clear();
  CString strDir = strFolder;
  if (!strDir.IsEmpty() && !strHasSuffix(strDir, "/")) strDir += "/";
  const CStaticStackArray<CString> astrEntries = filFindFiles(strDir, CString("*"));
  const INDEX ctPrefix = strPrefix.Length();
  const INDEX ctExt = strBackupExt.Length();
  for (const CString &strEntry : astrEntries) {
    if (!strHasPrefix(strEntry, strPrefix) || !strHasSuffix(strEntry, strBackupExt)) continue;
    const INDEX ctMiddle = strEntry.Length() - ctPrefix - ctExt;
    if (ctMiddle < 0) continue; // the prefix and the extension overlap
    CDocumentBackupInfo dbi;
    dbi.dbi_strBackupFile = strEntry;
    dbi.dbi_strInfoFile = strLeft(strEntry, strEntry.Length() - ctExt) + strInfoExt;
    std::string strDigits;
    dbi.dbi_iNumber = ReadNumber(strMid(strEntry, ctPrefix, ctMiddle), strDigits);
    dbi.dbi_strNumber = strDigits.c_str();
    adbi.Push(dbi);
  }
}

void guiDeleteOldDocumentBackups(CStaticStackArray<CDocumentBackupInfo> &adbi, INDEX ctKeep) {
  std::stable_sort(adbi.begin(), adbi.end(), [](const CDocumentBackupInfo &dbi1, const CDocumentBackupInfo &dbi2) {
    return IsHigher(dbi1, dbi2) != FALSE;
  });
  INDEX ctRemove = adbi.Count() - ctKeep + 1;
  if (ctRemove > adbi.Count()) ctRemove = adbi.Count();
  for (; ctRemove > 0; ctRemove--) {
    const CDocumentBackupInfo dbi = adbi[adbi.Count() - 1];
    adbi.Delete(adbi.Count() - 1);
    for (const CString &strFile : {dbi.dbi_strBackupFile, dbi.dbi_strInfoFile}) {
      if (!filFileExistsOnDisk(strFile)) continue;
      try {
        filDeleteFile(strFile);
      } catch (const CException &ex) {
        conError("%1\n", ex.GetMessage());
        conError("Can't delete old backup file. Make sure the file is not read only. \n");
      }
    }
  }
}

BOOL guiCreateDocumentBackup(const CString &strFile, CString &strBackup) {
  if (!filFileExistsOnDisk(strFile)) return FALSE;
  CStaticStackArray<CDocumentBackupInfo> adbi;
  guiListDocumentBackups(BACKUP_FOLDER, BACKUP_PREFIX, BACKUP_EXT, INFO_EXT, adbi);
  guiDeleteOldDocumentBackups(adbi, BACKUPS_KEPT);
  guiListDocumentBackups(BACKUP_FOLDER, BACKUP_PREFIX, BACKUP_EXT, INFO_EXT, adbi);
  const CDocumentBackupInfo *pdbiHighest = nullptr;
  for (const CDocumentBackupInfo &dbi : adbi) {
    if (pdbiHighest == nullptr || IsHigher(dbi, *pdbiHighest)) pdbiHighest = &dbi;
  }

  // Numbers go on past gaps and past any number, however large. No backup takes the name of a file that is
  // there already.
  std::string strNumber = NextNumber(pdbiHighest != nullptr ? pdbiHighest->dbi_strNumber.ConstData() : "");
  for (INDEX iTry = 0;; iTry++, strNumber = NextNumber(strNumber)) {
    if (iTry >= MAX_NUMBER_TRIES) {
      conError("Can't create backup file for %1: no free backup number is left in %2.\n", strFile, BACKUP_FOLDER);
      return FALSE;
    }
    const CString strBak = NumberedName(strNumber, BACKUP_EXT);
    if (!filFileExistsOnDisk(strBak) && !filFileExistsOnDisk(NumberedName(strNumber, INFO_EXT)) &&
        !filFileExistsOnDisk(strBak + ".tmp")) {
      break;
    }
  }
  strBackup = NumberedName(strNumber, BACKUP_EXT);
  const CString strInfo = NumberedName(strNumber, INFO_EXT);
  if (!guiMoveFileToBackup(strFile, strBackup)) return FALSE;

  try {
    if (HasLineBreak(strFile)) errThrowF("The path %1 holds a line break.", strFile);
    WriteLines(strInfo, {strFile.ConstData()});
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    conWarning("Backup info file is not properly created. \n");
    // A backup that says not whose it is helps nobody.
    DeleteQuietly(strInfo);
    DeleteQuietly(strBackup);
    return FALSE;
  }
  return TRUE;
}

BOOL guiWriteAutoRecovery(const CString &strBackup, const CString &strFile) {
  const CString strTemporary = CString(RECORD_FILE) + ".tmp";
  try {
    if (HasLineBreak(strBackup) || HasLineBreak(strFile)) {
      errThrowF("The auto recovery record can't hold the path %1 or %2.", strBackup, strFile);
    }
    WriteLines(strTemporary, {strBackup.ConstData(), strFile.ConstData()});
    filReplaceFile(strTemporary, RECORD_FILE);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    conError("Auto recovery file is not created. \n");
    DeleteQuietly(strTemporary);
    return FALSE;
  }
  return TRUE;
}

void guiDeleteAutoRecovery() { DeleteQuietly(RECORD_FILE); }

BOOL guiAutoRecover() {
  if (!filFileExistsOnDisk(RECORD_FILE)) {
    conError("Auto recovery is not possible because %1 is missing.\n", RECORD_FILE);
    return FALSE;
  }
  CString strBackup, strFile;
  if (!TakeRecord(strBackup, strFile)) return FALSE;
  if (!PutBackupBack(strBackup, strFile, FALSE)) return FALSE;
  // The file is what it was before the save, so the backup is a copy of nothing that changed; and where it
  // went back as a second name, the two would stay one file on the disk.
  DropBackup(strBackup);
  return TRUE;
}

BOOL arcOfferRecovery(BOOL bAsk) {
  if (!filFileExistsOnDisk(RECORD_FILE)) return FALSE;
  CString strBackup, strFile;
  if (!TakeRecord(strBackup, strFile)) return FALSE;
  // A save cut short before it reached the file leaves the backup as what may be a second name of the file:
  // whatever the answer, it goes once the record is settled.
  const BOOL bUnchanged = IsFileAsBackup(strBackup, strFile);
  if (bAsk) {
    CString strQuestion;
    strQuestion.PrintF("The last save of %1 did not finish.\nDo you want to restore the file from its backup %2?",
                       strFile, strBackup);
    const ULONG ulAnswer = guiRunMessageBox("Auto recovery", strQuestion, MBF_YESNO | MBF_QUESTION_IMG, MBF_YES);
    if (ulAnswer == MBF_NO) {
      guiDeleteAutoRecovery();
      if (bUnchanged) DropBackup(strBackup);
      return FALSE;
    }
    // No answer: the question comes again at the next start.
    if (ulAnswer != MBF_YES) return FALSE;
  }
  if (!PutBackupBack(strBackup, strFile, TRUE)) return FALSE;
  conLog("%1 was restored from its backup %2.\n", strFile, strBackup);
  guiDeleteAutoRecovery();
  if (bUnchanged) DropBackup(strBackup);
  return TRUE;
}
