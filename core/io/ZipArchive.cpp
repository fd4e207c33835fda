#include "core/io/ZipArchive.h"

#include "core/base/ByteOrder.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Mutex.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystemLock.h"
#include "core/io/ZipFormat.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

struct CZipState {
  std::deque<CGroupFile> agfFiles; // grows in blocks; records never move
  CStaticStackArray<CZipEntry> azeIndex;
  CStaticStackArray<CZipEntry> azeDirectories;

  CZipState() { azeDirectories.ssa_ctGrowStep = 256; }
};

CZipState &State() {
  // Never destroyed: the group files' streams must not close while other statics still read through them.
  static CZipState *s_pState = new CZipState();
  return *s_pState;
}

CMutex &Lock() { return filGetFileSystemLock(); }

void ReadAt(CGroupFile &gf, SQUAD sqPosition, void *pvBuffer, SLONG slSize) {
  gf.gf_strm.SetPos(sqPosition);
  gf.gf_strm.Read(pvBuffer, slSize);
}

// The position of the end-of-central-directory record, -1 when the search window holds none. Only a
// position whose whole fixed record fits before the bound counts, so reading it never runs past the bound.
SQUAD FindEndOfCentralDirectory(CGroupFile &gf, SQUAD sqBound) {
  const SQUAD sqSearch = sqBound - 20;
  // The window reaches 0x20000 bytes back, and to the file's first byte: an archive of nothing but its end
  // record begins there.
  const SQUAD sqFirst = std::max<SQUAD>(sqSearch - 0x20000 + 1, 0);
  if (sqFirst + ZIP_ENDRECORD_SIZE > sqBound) return -1;
  // One read of the whole window instead of one seek and read for every position.
  std::vector<UBYTE> aubWindow(size_t(sqBound - sqFirst));
  ReadAt(gf, sqFirst, aubWindow.data(), SLONG(aubWindow.size()));
  for (SQUAD sqPos = std::min(sqSearch, sqBound - ZIP_ENDRECORD_SIZE); sqPos >= sqFirst; sqPos--) {
    if (bytReadULONG(&aubWindow[size_t(sqPos - sqFirst)]) == ZIP_SIGNATURE_ENDRECORD) return sqPos;
  }
  return -1;
}

void DropRecord(CGroupFile &gf) {
  gf.gf_strName.Clear();
  gf.gf_strm.Close();
  gf.gf_sqStart = 0;
  gf.gf_iIndex = 0;
}

// Where the central directory ends: at the end record, or, when a ZIP64 locator stands before the end record,
// at the ZIP64 end record, whose values then replace those of the end record.
SQUAD FindDirectoryEnd(CGroupFile &gf, SQUAD sqEnd, CZipEndRecord &er) {
  const SQUAD sqLocator = sqEnd - ZIP_ZIP64_LOCATOR_SIZE;
  UBYTE aubLocator[ZIP_ZIP64_LOCATOR_SIZE];
  SQUAD sqStoredOffset = 0;
  if (sqLocator >= 0) ReadAt(gf, sqLocator, aubLocator, ZIP_ZIP64_LOCATOR_SIZE);
  // Without a locator the classic values stand, escape values included: an archive of exactly 65535
  // entries needs no ZIP64 records.
  if (sqLocator < 0 || !zipParseZip64Locator(aubLocator, gf.gf_strName, sqStoredOffset)) return sqEnd;
  // The record's stored offset counts from the archive's start, which is not known yet when bytes precede
  // the archive; writers put the record right before the locator, so look there first.
  const SQUAD asqCandidates[] = {sqLocator - ZIP_ZIP64_ENDRECORD_SIZE, sqStoredOffset};
  for (const SQUAD sqRecord : asqCandidates) {
    if (sqRecord < 0 || sqRecord > sqLocator - ZIP_ZIP64_ENDRECORD_SIZE) continue;
    UBYTE aubRecord[ZIP_ZIP64_ENDRECORD_SIZE];
    ReadAt(gf, sqRecord, aubRecord, ZIP_ZIP64_ENDRECORD_SIZE);
    if (!zipIsZip64EndRecord(aubRecord, sqLocator - sqRecord)) continue;
    zipParseZip64EndRecord(aubRecord, gf.gf_strName, er);
    return sqRecord;
  }
  errThrowF("%1: Corrupt zip: the ZIP64 end of central directory is missing", gf.gf_strName);
}

// Reads the end records of an archive whose end record lies at sqEnd; gives the archive's start.
SQUAD LocateArchive(CGroupFile &gf, SQUAD sqEnd, CZipEndRecord &er) {
  UBYTE aubRecord[ZIP_ENDRECORD_SIZE];
  ReadAt(gf, sqEnd, aubRecord, ZIP_ENDRECORD_SIZE);
  er = zipParseEndRecord(aubRecord, gf.gf_strName);
  const SQUAD sqDirectoryEnd = FindDirectoryEnd(gf, sqEnd, er);
  if (er.er_ctEntries == 0) errThrowF("%1: Empty zip", gf.gf_strName);
  const SQUAD sqStart = zipArchiveStart(er, sqDirectoryEnd, gf.gf_strName);
  // The directory is read whole into memory and walked with 32-bit offsets.
  if (er.er_sqDirectorySize > 0x7FFFFFFF) {
    errThrowF("%1: Corrupt zip: the central directory is too large", gf.gf_strName);
  }
  return sqStart;
}

// Reads one group file's central directory into the index (the caller holds the lock).
void ReadCentralDirectory(CGroupFile &gf) {
  CZipState &st = State();
  gf.gf_strm.Open(gf.gf_strName, "r");
  // A record whose bound is set was made for the bytes before an archive found in the same file.
  const bool bBeforeAnArchive = gf.gf_sqStart != 0;
  const SQUAD sqBound = bBeforeAnArchive ? gf.gf_sqStart : gf.gf_strm.GetSize();

  const SQUAD sqEnd = FindEndOfCentralDirectory(gf, sqBound);
  if (sqEnd < 0) {
    // Bytes before an archive (the program's own image, a self-extractor's stub) need not be an archive.
    if (strFileExt(gf.gf_strName).EqualsNoCase(".gro") && !bBeforeAnArchive) {
      errThrowF("%1: Cannot find 'end of central directory'", gf.gf_strName);
    }
    DropRecord(gf);
    return;
  }

  CZipEndRecord er;
  SQUAD sqStart = 0;
  try {
    sqStart = LocateArchive(gf, sqEnd, er);
  } catch (const CException &ex) {
    if (!bBeforeAnArchive) throw;
    // The signature turned up by chance in the bytes before an archive (a stub's code holds it as a
    // constant); what follows it describes no archive.
    conWarning("%1: The bytes before the archive hold no other archive (%2).\n", gf.gf_strName,
               ex.GetMessage());
    DropRecord(gf);
    return;
  }
  gf.gf_sqStart = sqStart;
  gf.gf_sqDataSize = er.er_sqDirectoryOffset;
  if (sqStart > 0) {
    // Data precedes this archive: it may be another archive appended before it, read later in the same loop.
    gf.gf_iIndex++;
    CGroupFile &gfBefore = st.agfFiles.emplace_back();
    gfBefore.gf_strName = gf.gf_strName;
    gfBefore.gf_sqStart = gf.gf_sqStart;
    gfBefore.gf_iIndex = gf.gf_iIndex;
  }

  std::vector<UBYTE> aubDirectory(size_t(er.er_sqDirectorySize));
  ReadAt(gf, sqStart + er.er_sqDirectoryOffset, aubDirectory.data(), SLONG(aubDirectory.size()));
  // A count that the directory cannot hold is refused at the first missing header; reserve no more than fits.
  const SQUAD ctFit = std::min<SQUAD>(er.er_ctEntries, er.er_sqDirectorySize / ZIP_FILEHEADER_SIZE);
  st.azeIndex.Resize(std::max<INDEX>(st.azeIndex.ssa_ctAllocated, st.azeIndex.Count() + INDEX(ctFit)));

  CZipDirectoryReader rd(aubDirectory.data(), SLONG(aubDirectory.size()), gf.gf_strName, gf.gf_sqDataSize);
  for (SQUAD iEntry = 0; iEntry < er.er_ctEntries; iEntry++) {
    CZipEntry ze;
    if (!rd.ReadEntry(iEntry, ze)) continue;
    ze.ze_pgfFile = &gf;
    ze.ze_iDirectoryOrder = INDEX(iEntry);
    st.azeIndex.Push(ze);
  }
  conLog("  %1: %2 files\n", gf.gf_strName, er.er_ctEntries);
}

bool EntryLess(const CZipEntry &ze1, const CZipEntry &ze2) {
  const INDEX iName = strCompareNoCase(ze1.ze_strName, ze2.ze_strName);
  if (iName != 0) return iName < 0;
  const CGroupFile *pgf1 = ze1.ze_pgfFile;
  const CGroupFile *pgf2 = ze2.ze_pgfFile;
  if (pgf1 == nullptr || pgf2 == nullptr) return pgf1 == nullptr && pgf2 != nullptr;
  // A group file whose name sorts later overrides the same path in an earlier one.
  const INDEX iFile = strCompareNoCase(pgf1->gf_strName, pgf2->gf_strName);
  if (iFile != 0) return iFile > 0;
  // Two archives of one file: the one appended later (the lower index) overrides.
  if (pgf1->gf_iIndex != pgf2->gf_iIndex) return pgf1->gf_iIndex < pgf2->gf_iIndex;
  // One name twice in one archive (exactly or in another case): the later header wins, as with common tools.
  return ze1.ze_iDirectoryOrder > ze2.ze_iDirectoryOrder;
}

INDEX BinarySearch(const CStaticStackArray<CZipEntry> &aze, const char *strName) {
  const INDEX ct = aze.Count();
  if (ct == 0) return -1;
  if (strName[0] == 0) return 0;
  if (strCompareNoCase(strName, aze[0].ze_strName) == 0) return 0;
  if (ct < 2) return -1;
  INDEX iLow = 0;
  INDEX iHigh = ct;
  while (iLow + 1 < iHigh) {
    const INDEX iMiddle = iLow + (iHigh - iLow) / 2;
    const INDEX iCompare = strCompareNoCase(strName, aze[iMiddle].ze_strName);
    if (iCompare == 0) return iMiddle;
    if (iCompare < 0) {
      iHigh = iMiddle;
    } else {
      iLow = iMiddle;
    }
  }
  return -1;
}

// "a/b/" gives "a/"; "a/" gives "".
CString ParentDirectory(const CString &strDir) {
  const INDEX ctLength = strDir.Length();
  INDEX i = ctLength - 2;
  while (i >= 0 && strDir.GetChar(i) != '/') i--;
  return strLeft(strDir, i + 1);
}

} // namespace

// ---- mounting -------------------------------------------------------------------------------------------

void zipAddGroupFile(const CString &strPath) {
  CScopedLock sl(Lock());
  CGroupFile &gf = State().agfFiles.emplace_back();
  gf.gf_strName = strPath;
}

void zipMountGroupFiles() {
  CScopedLock sl(Lock());
  CZipState &st = State();
  CString strErrors;
  // Records appended while reading (archives that precede another in one file) are read by this same loop.
  for (size_t iFile = 0; iFile < st.agfFiles.size(); iFile++) {
    CGroupFile &gf = st.agfFiles[iFile];
    if (gf.gf_strName.IsEmpty()) continue;
    const INDEX ctBefore = st.azeIndex.Count();
    try {
      ReadCentralDirectory(gf);
    } catch (const CException &ex) {
      st.azeIndex.ssa_ctUsed = ctBefore;
      conError("%1\n", ex.GetMessage());
      strErrors += ex.GetMessage();
      strErrors += "\n";
    }
  }
  if (!strErrors.IsEmpty()) errThrowF("%1", strErrors);
}

void zipSortEntries() {
  CScopedLock sl(Lock());
  CStaticStackArray<CZipEntry> &aze = State().azeIndex;
  if (aze.Count() < 2) return;
  std::sort(aze.begin(), aze.end(), EntryLess);
}

void zipRemoveDuplicates() {
  CScopedLock sl(Lock());
  CStaticStackArray<CZipEntry> &aze = State().azeIndex;
  if (aze.Count() == 0) return;
  // The root entry comes with a single file too: without it the empty name (the root) would find that file,
  // and listing the root, which walks the entries after the root entry, would miss it.
  INDEX ctKept = 1;
  for (INDEX i = 1; i < aze.Count(); i++) {
    if (strCompareNoCase(aze[i].ze_strName, aze[ctKept - 1].ze_strName) == 0) continue;
    if (i != ctKept) aze[ctKept] = aze[i];
    ctKept++;
  }
  for (INDEX i = ctKept; i < aze.Count(); i++) aze[i] = CZipEntry();
  aze.ssa_ctUsed = ctKept;
  aze.Push(CZipEntry());
}

void zipBuildDirectories() {
  CScopedLock sl(Lock());
  CZipState &st = State();
  CString strPreviousDir;
  for (INDEX i = 0; i < st.azeIndex.Count(); i++) {
    const CZipEntry &ze = st.azeIndex[i];
    const CString strDir = strFileDir(ze.ze_strName);
    if (i > 0 && strCompareNoCase(strDir, strPreviousDir) == 0) continue;
    strPreviousDir = strDir;
    for (INDEX iSlash = 0; iSlash < strDir.Length(); iSlash++) {
      if (strDir.GetChar(iSlash) != '/') continue;
      const CString strPrefix = strLeft(strDir, iSlash + 1);
      if (zipFindDirectory(strPrefix) != -1) continue;
      CZipEntry zeDir;
      zeDir.ze_pgfFile = ze.ze_pgfFile;
      zeDir.ze_strName = strPrefix;
      st.azeDirectories.Push(zeDir);
    }
  }
}

void zipAddDirectoryEntries() {
  CScopedLock sl(Lock());
  CZipState &st = State();
  for (const CZipEntry &zeDir : st.azeDirectories) st.azeIndex.Push(zeDir);
}

void zipBuildArchiveIndex() {
  CScopedLock sl(Lock());
  bool bFailed = false;
  CString strErrors;
  try {
    zipMountGroupFiles();
  } catch (const CException &ex) {
    bFailed = true;
    strErrors = ex.GetMessage();
  }
  zipSortEntries();
  zipRemoveDuplicates();
  zipBuildDirectories();
  zipAddDirectoryEntries();
  zipSortEntries();
  if (bFailed) errThrowF("%1", strErrors);
}

void zipUnmountAll() {
  CScopedLock sl(Lock());
  CZipState &st = State();
  st.azeIndex.Clear();
  st.azeDirectories.Clear();
  st.agfFiles.clear();
}

// ---- lookups --------------------------------------------------------------------------------------------

INDEX zipFindEntry(const CString &strName) {
  CScopedLock sl(Lock());
  return BinarySearch(State().azeIndex, strName);
}

INDEX zipFindDirectory(const CString &strName) {
  CScopedLock sl(Lock());
  return BinarySearch(State().azeDirectories, strName);
}

INDEX zipGetEntryCount() {
  CScopedLock sl(Lock());
  return State().azeIndex.Count();
}

CString zipGetEntryName(INDEX iEntry) {
  CScopedLock sl(Lock());
  return State().azeIndex[iEntry].ze_strName;
}

SQUAD zipGetEntrySize(INDEX iEntry) {
  CScopedLock sl(Lock());
  return State().azeIndex[iEntry].ze_sqUncompressedSize;
}

ULONG zipGetEntryDateTime(INDEX iEntry) {
  CScopedLock sl(Lock());
  const CZipEntry &ze = State().azeIndex[iEntry];
  return (ULONG(ze.ze_uwDate) << 16) | ze.ze_uwTime;
}

INDEX zipGetDirectoryCount() {
  CScopedLock sl(Lock());
  return State().azeDirectories.Count();
}

CString zipGetDirectoryName(INDEX iDirectory) {
  CScopedLock sl(Lock());
  return State().azeDirectories[iDirectory].ze_strName;
}

CStaticStackArray<CString> zipListFiles(const CString &strDir, const CString &strPattern) {
  CScopedLock sl(Lock());
  CStaticStackArray<CString> astrFiles;
  const CStaticStackArray<CZipEntry> &aze = State().azeIndex;
  const INDEX iDir = zipFindEntry(strDir);
  if (iDir == -1) return astrFiles;
  const INDEX ctDir = strDir.Length();
  for (INDEX i = iDir + 1; i < aze.Count(); i++) {
    const CString &strName = aze[i].ze_strName;
    if (!strHasPrefix(strName, strDir)) break;
    if (strFindChar(strName.ConstData() + ctDir, '/') != -1) continue;
    if (!strMatchesWildcard(strFileNameWithExt(strName), strPattern)) continue;
    astrFiles.Push(strName);
  }
  return astrFiles;
}

CStaticStackArray<CString> zipListDirectories(const CString &strDir, const CString &strPattern) {
  CScopedLock sl(Lock());
  CStaticStackArray<CString> astrDirs;
  for (const CZipEntry &ze : State().azeDirectories) {
    if (strCompareNoCase(ParentDirectory(ze.ze_strName), strDir) != 0) continue;
    if (!strMatchesWildcard(ze.ze_strName, strPattern)) continue;
    astrDirs.Push(ze.ze_strName);
  }
  return astrDirs;
}

SQUAD zipGetGroupFileStart(INDEX iIndex) {
  // Read without the lock: the records are complete once start-up has mounted them.
  for (const CGroupFile &gf : State().agfFiles) {
    if (gf.gf_iIndex == iIndex && !gf.gf_strName.IsEmpty()) return gf.gf_sqStart;
  }
  return -1;
}

CZipEntry &zipEntryAt(INDEX iEntry) { return State().azeIndex[iEntry]; }
