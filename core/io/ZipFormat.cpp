#include "core/io/ZipFormat.h"

#include "core/base/ByteOrder.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Translate.h"
#include "core/io/ZipArchive.h"

#include <cstring>

namespace {

constexpr UWORD ZIP_METHOD_STORED = 0;
constexpr UWORD ZIP_METHOD_DEFLATED = 8;
constexpr UWORD ZIP_FLAG_ENCRYPTED = 1;
constexpr UWORD ZIP_EXTRA_ZIP64 = 0x0001;

bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

[[noreturn]] void ThrowMultiVolume(const CString &strArchive) {
  errThrowF(strTranslate("VODOZipStream.MultiVolumesNotSupported=%1: Multi-volume zips are not supported"),
            strArchive);
}

// A 64-bit field read as signed: values beyond 63 bits describe nothing a file can hold.
SQUAD ReadSize64(const UBYTE *pub, const CString &strArchive) {
  const UQUAD uq = bytReadUQUAD(pub);
  if (uq > UQUAD(INT64_MAX)) errThrowF("%1: Corrupt zip: a ZIP64 size or offset is out of range", strArchive);
  return SQUAD(uq);
}

} // namespace

CZipEndRecord zipParseEndRecord(const UBYTE *pubRecord, const CString &strArchive) {
  const UBYTE *pub = pubRecord + 4;
  const UWORD uwThisDisk = bytReadUWORD(pub + 0);
  const UWORD uwDirectoryDisk = bytReadUWORD(pub + 2);
  const UWORD uwEntriesHere = bytReadUWORD(pub + 4);
  const UWORD uwEntriesTotal = bytReadUWORD(pub + 6);
  const ULONG ulDirectorySize = bytReadULONG(pub + 8);
  const ULONG ulDirectoryOffset = bytReadULONG(pub + 12);
  CZipEndRecord er;
  // In a ZIP64 archive any field may hold its escape value (0xFFFF, 0xFFFFFFFF); the ZIP64 end record, read
  // next, then gives the true one.
  const bool bSplit = (uwThisDisk != 0 && uwThisDisk != 0xFFFF) ||
                      (uwDirectoryDisk != 0 && uwDirectoryDisk != 0xFFFF) || uwEntriesHere != uwEntriesTotal;
  if (bSplit) ThrowMultiVolume(strArchive);
  // Unsigned: a count of 32768 and more is an archive of many entries, not a negative one.
  er.er_ctEntries = uwEntriesTotal;
  er.er_sqDirectorySize = ulDirectorySize;
  er.er_sqDirectoryOffset = ulDirectoryOffset;
  return er;
}

bool zipParseZip64Locator(const UBYTE *pubLocator, const CString &strArchive, SQUAD &sqRecordOffset) {
  if (bytReadULONG(pubLocator) != ZIP_SIGNATURE_ZIP64_LOCATOR) return false;
  const ULONG ulRecordDisk = bytReadULONG(pubLocator + 4);
  const ULONG ulDisks = bytReadULONG(pubLocator + 16);
  // Writers put 1 or 0 for the total of disks of an archive that is not split.
  if (ulRecordDisk != 0 || ulDisks > 1) ThrowMultiVolume(strArchive);
  sqRecordOffset = ReadSize64(pubLocator + 8, strArchive);
  return true;
}

bool zipIsZip64EndRecord(const UBYTE *pubRecord, SQUAD sqBytes) {
  // The stated size counts the bytes after the signature and the size field.
  return bytReadULONG(pubRecord) == ZIP_SIGNATURE_ZIP64_ENDRECORD &&
         12 + bytReadUQUAD(pubRecord + 4) == UQUAD(sqBytes);
}

void zipParseZip64EndRecord(const UBYTE *pubRecord, const CString &strArchive, CZipEndRecord &er) {
  const ULONG ulThisDisk = bytReadULONG(pubRecord + 16);
  const ULONG ulDirectoryDisk = bytReadULONG(pubRecord + 20);
  const SQUAD ctEntriesHere = ReadSize64(pubRecord + 24, strArchive);
  const SQUAD ctEntriesTotal = ReadSize64(pubRecord + 32, strArchive);
  if (ulThisDisk != 0 || ulDirectoryDisk != 0 || ctEntriesHere != ctEntriesTotal)
    ThrowMultiVolume(strArchive);
  er.er_ctEntries = ctEntriesTotal;
  er.er_sqDirectorySize = ReadSize64(pubRecord + 40, strArchive);
  er.er_sqDirectoryOffset = ReadSize64(pubRecord + 48, strArchive);
}

SQUAD zipArchiveStart(const CZipEndRecord &er, SQUAD sqDirectoryEnd, const CString &strArchive) {
  // Both values are below 2^63, so their sum cannot wrap; the difference is negative when they are too large.
  const SQUAD sqStart = sqDirectoryEnd - er.er_sqDirectoryOffset - er.er_sqDirectorySize;
  if (er.er_sqDirectoryOffset > sqDirectoryEnd || er.er_sqDirectorySize > sqDirectoryEnd || sqStart < 0) {
    errThrowF("%1: Corrupt zip: the central directory lies outside the file", strArchive);
  }
  return sqStart;
}

bool zipIsSafeEntryName(const char *strName) {
  if (IsSeparator(strName[0])) return false;
  if (strName[0] != 0 && strName[1] == ':') return false;
  const char *pchComponent = strName;
  for (const char *pch = strName;; pch++) {
    if (*pch != 0 && !IsSeparator(*pch)) continue;
    if (pch - pchComponent == 2 && pchComponent[0] == '.' && pchComponent[1] == '.') return false;
    if (*pch == 0) return true;
    pchComponent = pch + 1;
  }
}

CZipDirectoryReader::CZipDirectoryReader(const UBYTE *pubDirectory, SLONG slSize, const CString &strArchive,
                                         SQUAD sqDataSize)
    : dr_pubDirectory(pubDirectory), dr_slSize(slSize), dr_slOffset(0), dr_strArchive(strArchive),
      dr_sqDataSize(sqDataSize) {}

void CZipDirectoryReader::Require(SLONG slBytes, SQUAD iEntry) const {
  if (slBytes <= dr_slSize - dr_slOffset) return;
  errThrowF("%1: Truncated central directory at 'file header' number %2", dr_strArchive, iEntry);
}

void CZipDirectoryReader::ReadZip64Extra(const UBYTE *pubExtra, SLONG slExtra, const CString &strName,
                                         SQUAD &sqUncompressed, SQUAD &sqCompressed,
                                         SQUAD &sqLocalHeader) const {
  SQUAD *apsqEscaped[3];
  INDEX ctEscaped = 0;
  for (SQUAD *psq : {&sqUncompressed, &sqCompressed, &sqLocalHeader}) {
    if (*psq == 0xFFFFFFFF) apsqEscaped[ctEscaped++] = psq;
  }
  if (ctEscaped == 0) return;
  // The extra field is a list of (ID, size, data) blocks; the ZIP64 block holds, in this order, 8 bytes for
  // each of the three values that hold their escape value, and only for those.
  for (SLONG slAt = 0; slAt + 4 <= slExtra;) {
    const UWORD uwID = bytReadUWORD(pubExtra + slAt);
    const SLONG slBlock = bytReadUWORD(pubExtra + slAt + 2);
    const UBYTE *pubData = pubExtra + slAt + 4;
    slAt += 4 + slBlock;
    if (slAt > slExtra) break;
    if (uwID != ZIP_EXTRA_ZIP64) continue;
    if (slBlock < 8 * ctEscaped) break;
    for (INDEX i = 0; i < ctEscaped; i++)
      *apsqEscaped[i] = ReadSize64(pubData + 8 * i, dr_strArchive);
    return;
  }
  errThrowF("%1/%2: Corrupt zip: the ZIP64 sizes are missing", dr_strArchive, strName);
}

bool CZipDirectoryReader::ReadEntry(SQUAD iEntry, CZipEntry &ze) {
  Require(4, iEntry);
  const UBYTE *pub = dr_pubDirectory + dr_slOffset;
  if (bytReadULONG(pub) != ZIP_SIGNATURE_FILEHEADER) {
    errThrowF("%1: Wrong signature for 'file header' number %2'", dr_strArchive, iEntry);
  }
  Require(ZIP_FILEHEADER_SIZE, iEntry);
  const UWORD uwFlags = bytReadUWORD(pub + 8);
  const UWORD uwMethod = bytReadUWORD(pub + 10);
  const ULONG ulDateTime = bytReadULONG(pub + 12);
  const ULONG ulCRC = bytReadULONG(pub + 16);
  SQUAD sqCompressed = bytReadULONG(pub + 20);
  SQUAD sqUncompressed = bytReadULONG(pub + 24);
  const INDEX ctName = SWORD(bytReadUWORD(pub + 28));
  const SLONG slExtra = bytReadUWORD(pub + 30);
  const SLONG slComment = bytReadUWORD(pub + 32);
  SQUAD sqLocalHeader = bytReadULONG(pub + 42);
  if (ctName > ZIP_MAX_NAME) errThrowF("%1: Too long filepath in zip", dr_strArchive);
  if (ctName < 1) errThrowF("%1: Invalid filepath length in zip", dr_strArchive);
  Require(ZIP_FILEHEADER_SIZE + ctName + slExtra + slComment, iEntry);

  // A NUL inside the stored name ends it, as it would end the engine's text.
  const char *pchName = reinterpret_cast<const char *>(pub + ZIP_FILEHEADER_SIZE);
  const CString strName(pchName, INDEX(strnlen(pchName, size_t(ctName))));
  ReadZip64Extra(pub + ZIP_FILEHEADER_SIZE + ctName, slExtra, strName, sqUncompressed, sqCompressed,
                 sqLocalHeader);
  dr_slOffset += ZIP_FILEHEADER_SIZE + ctName + slExtra + slComment;

  if (strName.GetChar(strName.Length() - 1) == '/') {
    if (sqCompressed != 0 || sqUncompressed != 0)
      errThrowF("%1/%2: Invalid directory", dr_strArchive, strName);
    return false;
  }
  if (strName.IsEmpty() || !zipIsSafeEntryName(strName)) {
    conWarning("%1/%2: File name leads outside the archive's tree; the file is skipped.\n", dr_strArchive,
               strName);
    return false;
  }
  // Without the password the bytes would inflate to garbage or fail their CRC long after mounting.
  if (uwFlags & ZIP_FLAG_ENCRYPTED) {
    errThrowF("%1/%2: Encrypted files are not supported", dr_strArchive, strName);
  }
  if (uwMethod != ZIP_METHOD_STORED && uwMethod != ZIP_METHOD_DEFLATED) {
    errThrowF(strTranslate("VODOZipStream.DeflateSupported=%1/%2: Only 'deflate' compression is supported"),
              dr_strArchive, strName);
  }
  // The local header and the data must lie in the archive before its central directory. All three values are
  // below 2^63 and the sum is compared piece by piece, so it cannot wrap.
  const SQUAD sqStoredBytes = uwMethod == ZIP_METHOD_STORED ? sqUncompressed : sqCompressed;
  const SQUAD sqRoom = dr_sqDataSize - ZIP_LOCALHEADER_SIZE;
  if (sqLocalHeader > sqRoom || sqStoredBytes > sqRoom - sqLocalHeader) {
    errThrowF("%1/%2: Corrupt zip: the entry lies outside the archive", dr_strArchive, strName);
  }
  // Deflate makes at most 258 bytes of one match code of at least two bits: an entry that claims more than
  // that of its bytes claims bytes it cannot hold, and a reader that trusts the size (a list's count checked
  // against it) would be sent after them.
  if (uwMethod == ZIP_METHOD_DEFLATED && sqUncompressed > sqCompressed * ZIP_MAX_INFLATE_RATIO) {
    errThrowF("%1/%2: Corrupt zip: the entry's size is more than its bytes can inflate to", dr_strArchive,
              strName);
  }

  ze.ze_strName = strName;
  ze.ze_sqCompressedSize = sqCompressed;
  ze.ze_sqUncompressedSize = sqUncompressed;
  ze.ze_sqOffset = sqLocalHeader;
  ze.ze_ulCRC = ulCRC;
  ze.ze_ulFlags = uwMethod == ZIP_METHOD_STORED ? (ZEF_STORED | ZEF_LOCALHEADER) : ZEF_LOCALHEADER;
  ze.ze_uwDate = UWORD(ulDateTime >> 16);
  ze.ze_uwTime = UWORD(ulDateTime & 0xFFFF);
  return true;
}

SLONG zipParseLocalHeader(const UBYTE *pubHeader, const CString &strArchive, const CString &strEntry) {
  if (bytReadULONG(pubHeader) != ZIP_SIGNATURE_LOCALHEADER) {
    errThrowF("%1/%2: Wrong signature for 'local file header'", strArchive, strEntry);
  }
  return ZIP_LOCALHEADER_SIZE + bytReadUWORD(pubHeader + 26) + bytReadUWORD(pubHeader + 28);
}
