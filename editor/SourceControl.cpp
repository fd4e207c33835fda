#include "editor/SourceControl.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/StaticArray.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/platform/Process.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/MessageBoxRunner.h"

#include <cstring>
#include <vector>

namespace {

// The client is found on the search path under its lower-case name.
constexpr const char *PERFORCE_CLIENT = "p4";

// Whether the word (not NUL-terminated) is the text, without regard to case. Words of another length are
// never compared, so a huge word costs nothing.
bool WordIs(const UBYTE *pubWord, SLONG slLength, const char *strText) {
  const SLONG slText = SLONG(std::strlen(strText));
  if (slLength != slText) return false;
  for (SLONG i = 0; i < slLength; i++) {
    UBYTE ub = pubWord[i];
    UBYTE ubText = UBYTE(strText[i]);
    if (ub >= 'A' && ub <= 'Z') ub = UBYTE(ub - 'A' + 'a');
    if (ubText >= 'A' && ubText <= 'Z') ubText = UBYTE(ubText - 'A' + 'a');
    if (ub != ubText) return false;
  }
  return true;
}

// Every byte up to the blank counts as a separator, so a NUL or a control byte in binary output ends a word
// as a line end does.
bool IsSeparator(UBYTE ub) { return ub <= ' '; }

// The whole result file; empty when it is missing or cannot be read (the caller treats that as no output).
std::vector<UBYTE> ReadResultFile(const CString &strEnginePath) {
  std::vector<UBYTE> aubBytes;
  if (!filFileExists(strEnginePath)) return aubBytes;
  try {
    CStream strm;
    strm.Open(strEnginePath, "r");
    CStaticArray<UBYTE> aub;
    strm.ReadAll(aub);
    aubBytes.assign(aub.begin(), aub.end());
  } catch (const CException &e) {
    conError("%1\n", e.GetMessage());
    aubBytes.clear();
  }
  return aubBytes;
}

// The shown form of one line: a leading "exit: 0" or "exit: 1" (the client's closing status) taken off, and
// bytes that would cut or garble the log (NUL and the other control bytes but the tab) left out.
CString ShownLine(const UBYTE *pubLine, SLONG slLength) {
  if (slLength >= 7 && (WordIs(pubLine, 7, "exit: 0") || WordIs(pubLine, 7, "exit: 1"))) {
    pubLine += 7;
    slLength -= 7;
  }
  CString strLine;
  for (SLONG i = 0; i < slLength; i++) {
    const UBYTE ub = pubLine[i];
    if (ub < ' ' && ub != '\t') continue;
    strLine += char(ub);
  }
  return strLine;
}

BOOL AllAre(const CStaticStackArray<INDEX> &aiStatus, INDEX iStatus) {
  for (INDEX i = 0; i < aiStatus.Count(); i++) {
    if (aiStatus[i] != iStatus) return FALSE;
  }
  return TRUE;
}

void AddItem(CStaticStackArray<CSourceControlMenuItem> &aItems, const char *strCaption, const char *strCommand) {
  CSourceControlMenuItem item;
  item.scmi_strCaption = strCaption;
  item.scmi_idCommand = IDENT(strCommand);
  aItems.Push(item);
}

} // namespace

const char *guiGetPerforceResultFile() { return "Temp/PerforceLastInfo.txt"; }

void guiRunPerforceCommand(const CString &strCommand, const CStaticStackArray<CString> &astrFiles,
                           BOOL bShowResult) {
  const CString strResultFile = guiGetPerforceResultFile();
  const CString strResultDir = "Temp/";
  if (!filFileExists(strResultDir) && !filCreateDirectory(strResultDir)) {
    conError("Cannot create directory %1 for the results of perforce command.\n", strResultDir);
  }
  const CString strSystemResult = filGetSystemPath(strResultFile);

  // One argument per file: a path reaches the client whole, whatever quotes, blanks or line feeds it holds.
  std::vector<const char *> apchArgs;
  apchArgs.push_back("-s");
  apchArgs.push_back(strCommand.ConstData());
  for (INDEX i = 0; i < astrFiles.Count(); i++) apchArgs.push_back(astrFiles[i].ConstData());
  apchArgs.push_back(nullptr);

  INDEX iExitCode;
  {
    CWaitCursorGuard wcg;
    iExitCode = sysRunProgram(PERFORCE_CLIENT, apchArgs.data(), strSystemResult.ConstData());
  }
  // -1 (not started) is logged by the runner itself.
  if (iExitCode > 0) conWarning("Perforce command '%1' ended with exit status %2.\n", strCommand, iExitCode);

  if (bShowResult) guiShowPerforceResult(strSystemResult);
}

void guiShowPerforceResult(const CString &strResultFile) {
  const std::vector<UBYTE> aubBytes = ReadResultFile(filGetEnginePath(strResultFile));
  CString strResult;
  size_t iStart = 0;
  while (iStart < aubBytes.size()) {
    size_t iEnd = iStart;
    while (iEnd < aubBytes.size() && aubBytes[iEnd] != '\n') iEnd++;
    const CString strLine = ShownLine(aubBytes.data() + iStart, SLONG(iEnd - iStart));
    if (strLine.Length() > 0) {
      strResult += strLine.ConstData();
      strResult += "\n";
    }
    iStart = iEnd + 1;
  }
  conInfo("\nResults of perforce command:\n%1", strResult);
  if (strResult.Length() == 0) conError("Operation is not successfull!\n");
}

void guiGetPerforceFileStatus(const CStaticStackArray<CString> &astrFiles, CStaticStackArray<INDEX> &aiStatus) {
  aiStatus.Clear();
  // Without files the client would answer about its own arguments, not about any file.
  if (astrFiles.Count() == 0) return;
  guiRunPerforceCommand("fstat", astrFiles, FALSE);
  const std::vector<UBYTE> aubBytes = ReadResultFile(guiGetPerforceResultFile());
  guiParsePerforceFileStatus(aubBytes.data(), SLONG(aubBytes.size()), astrFiles.Count(), aiStatus);
}

BOOL guiParsePerforceFileStatus(const UBYTE *pubOutput, SLONG slSize, INDEX ctFiles,
                                CStaticStackArray<INDEX> &aiStatus) {
  aiStatus.Clear();
  if (pubOutput == nullptr || slSize < 0) slSize = 0;
  // The words that qualify a record count only inside one: before the first "depotFile" or after an error
  // (whose free text may hold any word) they change nothing.
  BOOL bInRecord = FALSE;
  BOOL bExclusiveLock = FALSE;
  SLONG iPos = 0;
  while (iPos < slSize) {
    while (iPos < slSize && IsSeparator(pubOutput[iPos])) iPos++;
    const SLONG iStart = iPos;
    while (iPos < slSize && !IsSeparator(pubOutput[iPos])) iPos++;
    const SLONG slLength = iPos - iStart;
    if (slLength == 0) break;
    const UBYTE *pubWord = pubOutput + iStart;
    if (WordIs(pubWord, slLength, "error:")) {
      aiStatus.Push(PFS_ERROR);
      bInRecord = FALSE;
      bExclusiveLock = FALSE;
    } else if (WordIs(pubWord, slLength, "depotFile")) {
      aiStatus.Push(PFS_IN_DEPOT);
      bInRecord = TRUE;
      bExclusiveLock = FALSE;
    } else if (!bInRecord) {
      continue;
    } else if (WordIs(pubWord, slLength, "action")) {
      aiStatus[aiStatus.Count() - 1] = PFS_OPENED;
    } else if (WordIs(pubWord, slLength, "binary+l")) {
      bExclusiveLock = TRUE;
    } else if (WordIs(pubWord, slLength, "otherOpen0") && bExclusiveLock) {
      aiStatus[aiStatus.Count() - 1] = PFS_LOCKED_ELSEWHERE;
    }
  }
  if (aiStatus.Count() == ctFiles) return TRUE;
  conError("Error while parsing perforce results.\n");
  aiStatus.Clear();
  for (INDEX i = 0; i < ctFiles; i++) aiStatus.Push(PFS_UNMATCHED);
  return FALSE;
}

BOOL guiPerforceAllControlled(const CStaticStackArray<INDEX> &aiStatus) {
  for (INDEX i = 0; i < aiStatus.Count(); i++) {
    if (aiStatus[i] == PFS_UNMATCHED || aiStatus[i] == PFS_ERROR) return FALSE;
  }
  return TRUE;
}

BOOL guiPerforceAllNotInDepot(const CStaticStackArray<INDEX> &aiStatus) { return AllAre(aiStatus, PFS_ERROR); }
BOOL guiPerforceAllInDepot(const CStaticStackArray<INDEX> &aiStatus) { return AllAre(aiStatus, PFS_IN_DEPOT); }
BOOL guiPerforceAllOpened(const CStaticStackArray<INDEX> &aiStatus) { return AllAre(aiStatus, PFS_OPENED); }

void guiListSourceControlItems(const CStaticStackArray<CString> &astrPaths, BOOL bHasDirectory,
                               CStaticStackArray<CSourceControlMenuItem> &aItems) {
  aItems.Clear();
  // No rows, no actions: the predicates would hold for an empty selection.
  if (astrPaths.Count() == 0) return;
  for (INDEX i = 0; i < astrPaths.Count(); i++) {
    if (std::strchr(astrPaths[i].ConstData(), '|') != nullptr) return;
  }
  const INDEX ctPaths = astrPaths.Count();
  if (bHasDirectory) {
    if (ctPaths != 1) return;
    AddItem(aItems, "Sync to head revision", "ResourceBrowser.SyncToHeadRevision");
    AddItem(aItems, "Open for edit", "ResourceBrowser.OpenForEdit");
    return;
  }
  CStaticStackArray<INDEX> aiStatus;
  guiGetPerforceFileStatus(astrPaths, aiStatus);
  if (ctPaths == 1) AddItem(aItems, "Properties...", "ResourceBrowser.FileInfo");
  if (guiPerforceAllControlled(aiStatus)) AddItem(aItems, "Sync to head revision", "ResourceBrowser.SyncToHeadRevision");
  if (guiPerforceAllNotInDepot(aiStatus)) AddItem(aItems, "Open for add", "ResourceBrowser.OpenForAdd");
  if (guiPerforceAllInDepot(aiStatus)) {
    AddItem(aItems, "Open for edit", "ResourceBrowser.OpenForEdit");
    AddItem(aItems, "Open for delete", "ResourceBrowser.OpenForDelete");
  }
  if (guiPerforceAllOpened(aiStatus)) {
    AddItem(aItems, "Revert", "ResourceBrowser.Revert");
    AddItem(aItems, "Submit", "ResourceBrowser.Submit");
    if (ctPaths == 1) AddItem(aItems, "Diff file against depot", "ResourceBrowser.Diff");
  }
}

BOOL guiRunSourceControlAction(const CString &strCommand, const CStaticStackArray<CSourceControlPath> &ascp) {
  if (ascp.Count() == 0) return FALSE;
  CStaticStackArray<CString> astrFiles;
  for (INDEX i = 0; i < ascp.Count(); i++) {
    const CSourceControlPath &scp = ascp[i];
    if (!scp.scp_bDirectory) {
      astrFiles.Push(scp.scp_strPath);
      continue;
    }
    if (strCommand == "edit") {
      const ULONG ulAnswer = guiRunMessageBox(
          "Warning", "You are attempting to open all files in the selected directory!\n\nProceed with edit?",
          MBF_OKCANCEL | MBF_WARNING_IMG, MBF_OK);
      if (ulAnswer != MBF_OK) return FALSE;
    }
    astrFiles.Push(scp.scp_strPath + "...");
  }
  guiRunPerforceCommand(strCommand, astrFiles, TRUE);
  return TRUE;
}
