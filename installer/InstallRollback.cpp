// The rollback bookkeeping in one place (see InstallRollback.h): what each kind of action notes to be undone,
// the notes as a line, and the files that an installation replaces, kept aside in the installation's own
// keep folder so that a rollback can put them back.

#include "installer/InstallRollback.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Registry.h"
#include "core/platform/ShellLink.h"
#include "installer/InstallActions.h"
#include "installer/InstallerInstance.h"

#include <string>
#include <vector>

// ---- what each kind notes ---------------------------------------------------------------------------------

void CInstallAction::ExchangeRollbackNotes(CRollbackNotes &rn) {
  rn.Note("NotDone", ia_bNotDone);
}

void CInstallActionCreateDirectory::ExchangeRollbackNotes(CRollbackNotes &rn) {
  CInstallAction::ExchangeRollbackNotes(rn);
  rn.Note("Found", ia_strPathFound);
  rn.Note("FoundInThisRun", ia_bFoundInThisRun);
}

void CInstallActionCopyFile::ExchangeRollbackNotes(CRollbackNotes &rn) {
  CInstallAction::ExchangeRollbackNotes(rn);
  rn.Note("Kept", ia_strKeptFile);
  rn.Note("StandIn", ia_strStandIn);
  rn.Nest("Folder", ia_iaCreateDir);
}

void CInstallActionCreateShortcut::ExchangeRollbackNotes(CRollbackNotes &rn) {
  CInstallAction::ExchangeRollbackNotes(rn);
  rn.Note("Kept", ia_strKeptFile);
  rn.Note("KeptEntry", ia_strKeptEntry);
  rn.Note("LinkDigest", ia_strLinkDigest);
  rn.Note("EntryDigest", ia_strEntryDigest);
  rn.Nest("Folder", ia_iaCreateDir);
}

void CInstallActionSetRegKey::ExchangeRollbackNotes(CRollbackNotes &rn) {
  CInstallAction::ExchangeRollbackNotes(rn);
  rn.Note("HadOldValue", ia_bHadOldValue);
  rn.Note("OldValue", ia_strOldValue);
  rn.Note("CreatedKey", ia_bCreatedKey);
  rn.Note("CreatedHiveFile", ia_bCreatedHiveFile);
  rn.Note("CreatedKeyPath", ia_strCreatedKey);
}

void CInstallActionStoreDatFile::ExchangeRollbackNotes(CRollbackNotes &rn) {
  CInstallAction::ExchangeRollbackNotes(rn);
  rn.Note("Kept", ia_strKeptFile);
  rn.Nest("Folder", ia_iaCreateDir);
}

void CInstallActionStoreLogFile::ExchangeRollbackNotes(CRollbackNotes &rn) {
  CInstallAction::ExchangeRollbackNotes(rn);
  rn.Note("Kept", ia_strKeptFile);
  rn.Note("EarlierLogUnkept", ia_bEarlierLogUnkept);
  rn.Nest("Folder", ia_iaCreateDir);
}

// ---- the notes as a line ----------------------------------------------------------------------------------

namespace {

// Values travel in one line of "name=value" pairs separated by tabs: backslash, tab and line breaks escaped.
void AppendEscaped(std::string &strOut, const char *str) {
  for (const char *pch = str; *pch != 0; pch++) {
    switch (*pch) {
    case '\\': strOut += "\\\\"; break;
    case '\t': strOut += "\\t"; break;
    case '\n': strOut += "\\n"; break;
    case '\r': strOut += "\\r"; break;
    default: strOut += *pch;
    }
  }
}

BOOL Unescape(const std::string &str, std::string &strOut) {
  strOut.clear();
  for (size_t i = 0; i < str.size(); i++) {
    if (str[i] != '\\') {
      strOut += str[i];
      continue;
    }
    if (++i >= str.size()) return FALSE;
    switch (str[i]) {
    case '\\': strOut += '\\'; break;
    case 't': strOut += '\t'; break;
    case 'n': strOut += '\n'; break;
    case 'r': strOut += '\r'; break;
    default: return FALSE;
    }
  }
  return TRUE;
}

} // namespace

BOOL CRollbackNotes::FromLine(const CString &strLine, CRollbackNotes &rn) {
  rn = CRollbackNotes(RNM_READ);
  const std::string str = strLine.ConstData();
  size_t iStart = 0;
  while (iStart < str.size()) {
    size_t iEnd = str.find('\t', iStart);
    if (iEnd == std::string::npos) iEnd = str.size();
    const std::string strPair = str.substr(iStart, iEnd - iStart);
    const size_t iEquals = strPair.find('=');
    std::string strValue;
    if (iEquals == std::string::npos || iEquals == 0 || !Unescape(strPair.substr(iEquals + 1), strValue)) return FALSE;
    rn.rn_astrNames.Push(CString(strPair.substr(0, iEquals).c_str()));
    rn.rn_astrValues.Push(CString(strValue.c_str()));
    iStart = iEnd + 1;
  }
  return TRUE;
}

const CString *CRollbackNotes::Find(const CString &strName) const {
  for (INDEX i = 0; i < rn_astrNames.Count(); i++) {
    if (rn_astrNames[i] == strName) return &rn_astrValues[i];
  }
  return nullptr;
}

void CRollbackNotes::Note(const char *strName, CString &strValue) {
  if (rn_eMode == RNM_WRITE) {
    if (!rn_strLine.empty()) rn_strLine += '\t';
    rn_strLine += rn_strPrefix;
    rn_strLine += strName;
    rn_strLine += '=';
    AppendEscaped(rn_strLine, strValue.ConstData());
    return;
  }
  const CString strFull = CString(rn_strPrefix.c_str()) + strName;
  if (rn_eMode == RNM_READ) {
    const CString *pstr = Find(strFull);
    if (pstr != nullptr) strValue = *pstr;
  } else {
    // Nothing was done: nothing was kept or found yet.
    strValue = CString();
  }
}

void CRollbackNotes::Note(const char *strName, BOOL &bValue) {
  if (rn_eMode == RNM_WRITE) {
    if (!rn_strLine.empty()) rn_strLine += '\t';
    rn_strLine += rn_strPrefix;
    rn_strLine += strName;
    rn_strLine += bValue ? "=1" : "=0";
    return;
  }
  const CString strFull = CString(rn_strPrefix.c_str()) + strName;
  if (rn_eMode == RNM_READ) {
    const CString *pstr = Find(strFull);
    if (pstr != nullptr) bValue = *pstr == "1";
  } else {
    bValue = strHasSuffix(strFull, "NotDone") ? TRUE : FALSE;
  }
}

void CRollbackNotes::Nest(const char *strName, CInstallAction &ia) {
  const size_t ctOld = rn_strPrefix.size();
  rn_strPrefix += strName;
  rn_strPrefix += '.';
  ia.ExchangeRollbackNotes(*this);
  rn_strPrefix.resize(ctOld);
}

CStaticStackArray<CString> CRollbackNotes::GetKeptFiles() const {
  CStaticStackArray<CString> astrKept;
  // The pairs of the written line whose name's last part starts with "Kept" and whose value is not empty.
  const std::string &str = rn_strLine;
  for (size_t iStart = 0; iStart < str.size();) {
    size_t iEnd = str.find('\t', iStart);
    if (iEnd == std::string::npos) iEnd = str.size();
    const size_t iEquals = str.find('=', iStart);
    if (iEquals != std::string::npos && iEquals < iEnd && iEquals + 1 < iEnd) {
      const size_t iDot = str.rfind('.', iEquals);
      const size_t iLast = iDot != std::string::npos && iDot >= iStart ? iDot + 1 : iStart;
      std::string strValue;
      if (str.compare(iLast, 4, "Kept") == 0 && iLast + 4 <= iEquals &&
          Unescape(str.substr(iEquals + 1, iEnd - iEquals - 1), strValue)) {
        astrKept.Push(CString(strValue.c_str()));
      }
    }
    iStart = iEnd + 1;
  }
  return astrKept;
}

// ---- the keep folder --------------------------------------------------------------------------------------

namespace {

constexpr SLONG COPY_BLOCK = 65536;

// The keep folder of a recovery, which runs without the destination of an installation.
CString g_strRecoveryKeepFolder;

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

// What this process knows of the keep folder, so that neither naming a kept file nor putting one back has to
// look through all the others: the next number to try for a name, and how many kept files the actions of the
// run name now. The folder is listed only when that count says it should be empty.
struct CKeepState {
  CString ks_strFolder;
  INDEX ks_iNextNumber = 0;
  INDEX ks_ctKept = 0;
};
CKeepState g_ksKeep;

void UseKeepFolder(const CString &strKeep) {
  if (g_ksKeep.ks_strFolder == strKeep) return;
  g_ksKeep.ks_strFolder = strKeep;
  g_ksKeep.ks_iNextNumber = 0;
  g_ksKeep.ks_ctKept = 0;
}

// A name in the keep folder that no file has: "File_0000.kept" and on, numbers past 9999 with more digits. The
// numbers only go up within a run, so each name is tried once.
CString FreeKeptName(const CString &strKeep) {
  UseKeepFolder(strKeep);
  for (;;) {
    const CString strName = strKeep + strPrintF("File_%1.kept", fmtSpec(g_ksKeep.ks_iNextNumber, "04"));
    g_ksKeep.ks_iNextNumber++;
    if (!filFileExistsOnDisk(strName)) return strName;
  }
}

void CountKeptFileGone() {
  if (g_ksKeep.ks_ctKept > 0) g_ksKeep.ks_ctKept--;
}

// The keep folder goes as soon as it holds nothing, so that the folders the installation made can be removed.
void RemoveKeepFolderWhenEmpty() {
  const CString strKeep = insGetKeepFolder();
  if (strKeep.IsEmpty()) return;
  UseKeepFolder(strKeep);
  if (g_ksKeep.ks_ctKept > 0) return;
  if (filIsDirectory(strKeep) && filFindFiles(strKeep, "*").Count() == 0) filDeleteDirectory(strKeep);
}

} // namespace

void insSetRecoveryKeepFolder(const CString &strKeepFolder) {
  g_strRecoveryKeepFolder = strKeepFolder;
}

CString insGetKeepFolder() {
  if (!g_strRecoveryKeepFolder.IsEmpty()) return g_strRecoveryKeepFolder;
  CInstallerInstance *pinst = insGetInstallerInstance();
  if (pinst == nullptr) return CString();
  const CString strDestination = pinst->GetVariable("DestinationFolder");
  if (strDestination.IsEmpty()) return CString();
  return strDestination + "Installation.kept/";
}

void insKeepAside(const CString &strFile, BOOL bCopy, CString &strKept) {
  strKept = CString();
  const CString strKeep = insGetKeepFolder();
  if (strKeep.IsEmpty() || !filFileExistsOnDisk(strFile) || filIsDirectory(strFile)) return;
  filCreateDirectory(strKeep);
  const CString strName = FreeKeptName(strKeep);
  conLog("Keeping %1 as %2.\n", fmtSpec(strFile.ConstData(), "q"), fmtSpec(strName.ConstData(), "q"));
  // In the journal before the file moves: an interruption after the move still finds the original.
  strKept = strName;
  insNoteRollback();
  insFlushJournal();
  sysSetLastFileError(0);
  try {
    if (bCopy) {
      CopyBytes(strFile, strName);
    } else {
      filRenameFile(strFile, strName);
    }
  } catch (...) {
    const CString strReason = insHostReason();
    if (filFileExistsOnDisk(strName)) filDeleteFile(strName);
    strKept = CString();
    insNoteRollback();
    RemoveKeepFolderWhenEmpty();
    errThrowF("%1 %2: %3.", strTranslate("VODOInstaller.CannotKeepFile=Cannot move aside the file"), insUserPath(strFile),
              strReason);
  }
  g_ksKeep.ks_ctKept++;
}

void insRestoreKept(CString &strKept, const CString &strFile) {
  if (strKept.IsEmpty()) return;
  // An interrupted run may have stopped before the file moved aside, or after it came back.
  if (!filFileExistsOnDisk(strKept) && insIsRecovering()) {
    strKept = CString();
    insNoteRollback();
    CountKeptFileGone();
    RemoveKeepFolderWhenEmpty();
    return;
  }
  conLog("Restoring %1 from %2.\n", fmtSpec(strFile.ConstData(), "q"), fmtSpec(strKept.ConstData(), "q"));
  filRenameFile(strKept, strFile);
  strKept = CString();
  insNoteRollback();
  CountKeptFileGone();
  RemoveKeepFolderWhenEmpty();
}

void insCountKeptFiles(CInstallationData &id) {
  const CString strKeep = insGetKeepFolder();
  if (strKeep.IsEmpty()) return;
  UseKeepFolder(strKeep);
  g_ksKeep.ks_ctKept = 0;
  for (CInstallAction *pia : id.id_ciaInstalledActions) {
    CRollbackNotes rn(CRollbackNotes::RNM_WRITE);
    pia->ExchangeRollbackNotes(rn);
    g_ksKeep.ks_ctKept += rn.GetKeptFiles().Count();
  }
}

void insRemoveKeepFolderWhenEmpty(BOOL bOnlyWhenMiscounted) {
  const CString strKeep = insGetKeepFolder();
  if (strKeep.IsEmpty()) return;
  UseKeepFolder(strKeep);
  // With a count of 0 the last file put back looked already.
  if (bOnlyWhenMiscounted && g_ksKeep.ks_ctKept == 0) return;
  g_ksKeep.ks_ctKept = 0;
  try {
    RemoveKeepFolderWhenEmpty();
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void insDiscardFailedWrite(const CString &strFile, CString &strKept) {
  // The note that the write is not done is in the journal before what it wrote goes.
  insFlushJournal();
  insForgetKnownFolders();
  try {
    if (!strFile.IsEmpty() && filFileExistsOnDisk(strFile) && !filIsDirectory(strFile)) filDeleteFile(strFile);
    insRestoreKept(strKept, strFile);
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void insRemoveKeptFiles(CInstallationData &id) {
  for (CInstallAction *pia : id.id_ciaInstalledActions) {
    CRollbackNotes rn(CRollbackNotes::RNM_WRITE);
    pia->ExchangeRollbackNotes(rn);
    for (const CString &strKept : rn.GetKeptFiles()) {
      try {
        if (filFileExistsOnDisk(strKept)) filDeleteFile(strKept);
      } catch (CException &ex) {
        conError("%1\n", ex.GetMessage());
      }
    }
  }
  insRemoveKeepFolderWhenEmpty(FALSE);
}

// ---- stand-ins that a killed writer left -----------------------------------------------------------------

namespace {

void RemoveStandInsOf(CInstallAction *pia) {
  // A shell link with its desktop entry, or an internet shortcut: only beside a file that is the installation's,
  // or that is missing, since a record read from the disk may name anything.
  if (auto *pias = dynamic_cast<CInstallActionCreateShortcut *>(pia)) {
    if (pias->IsMissingOrWritten()) sysRemoveShellLinkStandIns(filGetSystemPath(pias->ia_strLinkFile));
  }
  // The file of the value's root: its stand-ins are the registry's own, whatever value the record names.
  if (auto *piar = dynamic_cast<CInstallActionSetRegKey *>(pia)) regRemoveStandIns(piar->ia_strKey);
}

} // namespace

void insRemoveLeftoverStandIns(CInstallationData &id) {
  for (CInstallAction *pia : id.id_ciaInstalledActions) RemoveStandInsOf(pia);
  for (CInstallAction *pia : id.id_ciaPendingActions) RemoveStandInsOf(pia);
}
