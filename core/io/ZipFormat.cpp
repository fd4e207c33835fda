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

bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

// Sizes and offsets are kept as SLONG: a value that does not fit cannot describe a valid entry.
bool FitsSLONG(ULONG ul) { return ul <= 0x7FFFFFFFu; }

} // namespace

CZipEndRecord zipParseEndRecord(const UBYTE *pubRecord, const CString &strArchive) {
  const UBYTE *pub = pubRecord + 4;
  const UWORD uwThisDisk = bytReadUWORD(pub + 0);
  const UWORD uwDirectoryDisk = bytReadUWORD(pub + 2);
  const UWORD uwEntriesHere = bytReadUWORD(pub + 4);
  const UWORD uwEntriesTotal = bytReadUWORD(pub + 6);
  if (uwThisDisk != 0 || uwDirectoryDisk != 0 || uwEntriesHere != uwEntriesTotal) {
    errThrowF(strTranslate("VODOZipStream.MultiVolumesNotSupported=%1: Multi-volume zips are not supported"),
              strArchive);
  }
  CZipEndRecord er;
  er.er_ctEntries = SWORD(uwEntriesTotal);
  if (er.er_ctEntries <= 0) errThrowF("%1: Empty zip", strArchive);
  er.er_ulDirectorySize = bytReadULONG(pub + 8);
  er.er_ulDirectoryOffset = bytReadULONG(pub + 12);
  return er;
}

SQUAD zipArchiveStart(const CZipEndRecord &er, SQUAD sqEndRecord, const CString &strArchive) {
  const SQUAD sqStart = sqEndRecord - SQUAD(er.er_ulDirectoryOffset) - SQUAD(er.er_ulDirectorySize);
  if (sqStart < 0) errThrowF("%1: Corrupt zip: the central directory lies outside the file", strArchive);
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
                                         SLONG slDataSize)
    : dr_pubDirectory(pubDirectory), dr_slSize(slSize), dr_slOffset(0), dr_strArchive(strArchive),
      dr_slDataSize(slDataSize) {}

void CZipDirectoryReader::Require(SLONG slBytes, INDEX iEntry) const {
  if (slBytes <= dr_slSize - dr_slOffset) return;
  errThrowF("%1: Truncated central directory at 'file header' number %2", dr_strArchive, iEntry);
}

bool CZipDirectoryReader::ReadEntry(INDEX iEntry, CZipEntry &ze) {
  Require(4, iEntry);
  const UBYTE *pub = dr_pubDirectory + dr_slOffset;
  if (bytReadULONG(pub) != ZIP_SIGNATURE_FILEHEADER) {
    errThrowF("%1: Wrong signature for 'file header' number %2'", dr_strArchive, iEntry);
  }
  Require(ZIP_FILEHEADER_SIZE, iEntry);
  const UWORD uwMethod = bytReadUWORD(pub + 10);
  const ULONG ulDateTime = bytReadULONG(pub + 12);
  const ULONG ulCRC = bytReadULONG(pub + 16);
  const ULONG ulCompressed = bytReadULONG(pub + 20);
  const ULONG ulUncompressed = bytReadULONG(pub + 24);
  const INDEX ctName = SWORD(bytReadUWORD(pub + 28));
  const SLONG slExtra = bytReadUWORD(pub + 30);
  const SLONG slComment = bytReadUWORD(pub + 32);
  const ULONG ulLocalHeader = bytReadULONG(pub + 42);
  if (ctName > ZIP_MAX_NAME) errThrowF("%1: Too long filepath in zip", dr_strArchive);
  if (ctName < 1) errThrowF("%1: Invalid filepath length in zip", dr_strArchive);
  Require(ZIP_FILEHEADER_SIZE + ctName + slExtra + slComment, iEntry);

  // A NUL inside the stored name ends it, as it would end the engine's text.
  const char *pchName = reinterpret_cast<const char *>(pub + ZIP_FILEHEADER_SIZE);
  const CString strName(pchName, INDEX(strnlen(pchName, size_t(ctName))));
  dr_slOffset += ZIP_FILEHEADER_SIZE + ctName + slExtra + slComment;

  if (strName.GetChar(strName.Length() - 1) == '/') {
    if (ulCompressed != 0 || ulUncompressed != 0) errThrowF("%1/%2: Invalid directory", dr_strArchive, strName);
    return false;
  }
  if (strName.IsEmpty() || !zipIsSafeEntryName(strName)) {
    conWarning("%1/%2: File name leads outside the archive's tree; the file is skipped.\n", dr_strArchive,
               strName);
    return false;
  }
  if (uwMethod != ZIP_METHOD_STORED && uwMethod != ZIP_METHOD_DEFLATED) {
    errThrowF(strTranslate("VODOZipStream.DeflateSupported=%1/%2: Only 'deflate' compression is supported"),
              dr_strArchive, strName);
  }
  // The local header and the data must lie in the archive before its central directory.
  const SQUAD sqStoredBytes = uwMethod == ZIP_METHOD_STORED ? SQUAD(ulUncompressed) : SQUAD(ulCompressed);
  const bool bSizesFit = FitsSLONG(ulCompressed) && FitsSLONG(ulUncompressed);
  if (!bSizesFit || SQUAD(ulLocalHeader) + ZIP_LOCALHEADER_SIZE + sqStoredBytes > SQUAD(dr_slDataSize)) {
    errThrowF("%1/%2: Corrupt zip: the entry lies outside the archive", dr_strArchive, strName);
  }

  ze.ze_strName = strName;
  ze.ze_slCompressedSize = SLONG(ulCompressed);
  ze.ze_slUncompressedSize = SLONG(ulUncompressed);
  ze.ze_slOffset = SLONG(ulLocalHeader);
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
