#include "core/io/ZipArchive.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/io/FileSystemLock.h"
#include "core/io/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Larger than the 1 KiB of old: every refill is a positioned read under the file-system lock and a new call
// into the inflater, and their cost showed in the archive reading benchmark.
constexpr SLONG ZS_INPUT_SIZE = 16384;
// Enough for a text reader's look-ahead and for peeking at a header: such short steps back cost a copy,
// not a restart from the entry's beginning.
constexpr SLONG ZS_HISTORY_SIZE = 4096;
constexpr SLONG ZS_SCRATCH_SIZE = 256;

void ReadAt(CGroupFile &gf, SQUAD sqPosition, void *pvBuffer, SLONG slSize) {
  gf.gf_strm.SetPos(SLONG(sqPosition));
  gf.gf_strm.Read(pvBuffer, slSize);
}

bool IsDirectoryEntry(const CZipEntry &ze) {
  return ze.ze_pgfFile == nullptr || ze.ze_strName.IsEmpty() ||
         ze.ze_strName.GetChar(ze.ze_strName.Length() - 1) == '/';
}

SLONG StoredBytes(const CZipEntry &ze) {
  return (ze.ze_ulFlags & ZEF_STORED) ? ze.ze_slUncompressedSize : ze.ze_slCompressedSize;
}

// Moves the entry's offset from its local header to its data, once per entry (the caller holds the lock).
void LocateData(CZipEntry &ze) {
  if (!(ze.ze_ulFlags & ZEF_LOCALHEADER)) return;
  CGroupFile &gf = *ze.ze_pgfFile;
  UBYTE aubHeader[ZIP_LOCALHEADER_SIZE];
  ReadAt(gf, SQUAD(gf.gf_slStart) + ze.ze_slOffset, aubHeader, ZIP_LOCALHEADER_SIZE);
  const SQUAD sqData = SQUAD(ze.ze_slOffset) + zipParseLocalHeader(aubHeader, gf.gf_strName, ze.ze_strName);
  if (sqData + StoredBytes(ze) > gf.gf_slDataSize) {
    errThrowF("%1/%2: Corrupt zip: the entry lies outside the archive", gf.gf_strName, ze.ze_strName);
  }
  ze.ze_slOffset = SLONG(sqData);
  ze.ze_ulFlags &= ~ZEF_LOCALHEADER;
}

} // namespace

CZipStream::CZipStream()
    : zs_bOpen(FALSE), zs_pzs(nullptr), zs_slReadPos(-1), zs_slPosition(-1), zs_pubInput(nullptr),
      zs_pubHistory(nullptr), zs_slInflated(0), zs_ulCRC(0), zs_slCRCCovered(0), zs_bCRCChecked(FALSE) {}

CZipStream::~CZipStream() {
  if (zs_pzs != nullptr) {
    inflateEnd(zs_pzs);
    delete zs_pzs;
  }
  memFree(zs_pubInput);
  memFree(zs_pubHistory);
  zs_zeEntry.ze_strName.Clear();
}

void CZipStream::Open(const CString &strName) {
  if (zs_bOpen) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CScopedLock sl(filGetFileSystemLock());
  const INDEX iEntry = zipFindEntry(strName);
  if (iEntry == -1 || IsDirectoryEntry(zipEntryAt(iEntry))) errThrowF("File not found: %1", strName);
  CZipEntry &ze = zipEntryAt(iEntry);
  LocateData(ze);
  zs_zeEntry = ze;
  zs_slReadPos = ze.ze_slOffset;
  zs_slPosition = 0;
  zs_ulCRC = crc32(0, nullptr, 0);
  if (!(ze.ze_ulFlags & ZEF_STORED)) {
    zs_pubInput = static_cast<UBYTE *>(memAllocateRaw(ZS_INPUT_SIZE));
    zs_pubHistory = static_cast<UBYTE *>(memAllocateRaw(ZS_HISTORY_SIZE));
    zs_pzs = new z_stream{};
    // Raw deflate: the entry's data has no zlib header.
    if (inflateInit2(zs_pzs, -MAX_WBITS) != Z_OK) {
      delete zs_pzs;
      zs_pzs = nullptr;
      memFree(zs_pubInput);
      memFree(zs_pubHistory);
      zs_pubInput = nullptr;
      zs_pubHistory = nullptr;
      errThrowF("Canot init inflation.");
    }
  }
  zs_bOpen = TRUE;
}

void CZipStream::Peek(void *pvBuffer, SLONG slSize) {
  const SLONG slPosition = zs_slPosition;
  Read(pvBuffer, slSize);
  zs_slPosition = slPosition;
}

void CZipStream::Read(void *pvBuffer, SLONG slSize) {
  CScopedLock sl(filGetFileSystemLock());
  if (!zs_bOpen || slSize <= 0) return;
  if (zs_slPosition < 0) {
    throw CFileException("Trying to read ahead of the file start.\n", zs_zeEntry.ze_strName);
  }
  if (zs_slPosition >= zs_zeEntry.ze_slUncompressedSize) {
    throw CFileException("Trying to read behind the end of file.\n", zs_zeEntry.ze_strName);
  }
  slSize = std::min(slSize, zs_zeEntry.ze_slUncompressedSize - zs_slPosition);
  if (zs_zeEntry.ze_ulFlags & ZEF_STORED) {
    ReadStored(static_cast<UBYTE *>(pvBuffer), slSize);
  } else {
    ReadDeflated(static_cast<UBYTE *>(pvBuffer), slSize);
  }
  zs_slPosition += slSize;
}

void CZipStream::WriteStream(CStream &) { errThrowF("Cannot write to zip stream!"); }
void CZipStream::Write(const void *, SLONG) { errThrowF("Cannot write to zip stream!"); }
void CZipStream::SetPos(SLONG slPosition) { zs_slPosition = slPosition; }
void CZipStream::SeekFromEnd(SLONG slOffset) { zs_slPosition = zs_zeEntry.ze_slUncompressedSize + slOffset; }
void CZipStream::SeekRelative(SLONG slOffset) { zs_slPosition += slOffset; }
void CZipStream::SetSize(SLONG) { errThrowF("Cannot set size to zip stream!"); }

void CZipStream::Prefetch(SLONG slSize) {
  if (!zs_bOpen) return;
  if (zs_slPosition < 0) {
    throw CFileException("Trying to read ahead of the file start.\n", zs_zeEntry.ze_strName);
  }
  if (zs_slPosition >= zs_zeEntry.ze_slCompressedSize) return;
  CScopedLock sl(filGetFileSystemLock());
  CGroupFile &gf = *zs_zeEntry.ze_pgfFile;
  gf.gf_strm.SetPos(gf.gf_slStart + zs_zeEntry.ze_slOffset + zs_slPosition);
  gf.gf_strm.Prefetch(std::min(slSize, zs_zeEntry.ze_slCompressedSize - zs_slPosition));
}

SLONG CZipStream::GetSize() { return zs_zeEntry.ze_slUncompressedSize; }
SLONG CZipStream::GetPos() { return zs_slPosition; }
BOOL CZipStream::IsAtEOF() { return zs_slPosition == zs_zeEntry.ze_slUncompressedSize; }
CString CZipStream::GetName() { return zs_zeEntry.ze_strName; }

void CZipStream::ReadStored(UBYTE *pubBuffer, SLONG slSize) {
  CGroupFile &gf = *zs_zeEntry.ze_pgfFile;
  ReadAt(gf, SQUAD(gf.gf_slStart) + zs_zeEntry.ze_slOffset + zs_slPosition, pubBuffer, slSize);
  CheckStoredCRC(pubBuffer, slSize);
}

// The CRC of a stored entry covers the bytes read in order from its start; a read that jumps ahead leaves the
// check to a later pass from the start.
void CZipStream::CheckStoredCRC(const UBYTE *pubData, SLONG slSize) {
  if (zs_bCRCChecked || zs_slPosition > zs_slCRCCovered) return;
  const SLONG slEnd = zs_slPosition + slSize;
  if (slEnd <= zs_slCRCCovered) return;
  const SLONG slSkip = zs_slCRCCovered - zs_slPosition;
  zs_ulCRC = ULONG(crc32(zs_ulCRC, pubData + slSkip, uInt(slSize - slSkip)));
  zs_slCRCCovered = slEnd;
  if (zs_slCRCCovered == zs_zeEntry.ze_slUncompressedSize) VerifyCRC(zs_ulCRC);
}

void CZipStream::VerifyCRC(ULONG ulCRC) {
  if (ulCRC == zs_zeEntry.ze_ulCRC) {
    zs_bCRCChecked = TRUE;
    return;
  }
  // Start over, so that reading the entry again reports it again.
  zs_ulCRC = ULONG(crc32(0, nullptr, 0));
  zs_slCRCCovered = 0;
  errThrowF("%1/%2: CRC-32 mismatch, the file in the archive is corrupt", zs_zeEntry.ze_pgfFile->gf_strName,
            zs_zeEntry.ze_strName);
}

void CZipStream::ReadDeflated(UBYTE *pubBuffer, SLONG slSize) {
  SLONG slCopied = 0;
  if (zs_slPosition < zs_slInflated) slCopied = CopyFromHistory(pubBuffer, slSize);
  if (slCopied == slSize) return;
  SkipTo(zs_slPosition + slCopied);
  InflateInto(pubBuffer + slCopied, slSize - slCopied, "Error reading from zip");
}

// Serves a read that starts before the inflater's output from the bytes it put out last; when they do not
// reach back that far, restarts the inflater and returns 0.
SLONG CZipStream::CopyFromHistory(UBYTE *pubBuffer, SLONG slSize) {
  const SLONG slKept = std::min(zs_slInflated, ZS_HISTORY_SIZE);
  if (zs_slPosition < zs_slInflated - slKept) {
    RestartInflater();
    return 0;
  }
  const SLONG slCopy = std::min(slSize, zs_slInflated - zs_slPosition);
  for (SLONG slDone = 0; slDone < slCopy;) {
    const SLONG slRing = (zs_slPosition + slDone) % ZS_HISTORY_SIZE;
    const SLONG slChunk = std::min(slCopy - slDone, ZS_HISTORY_SIZE - slRing);
    std::memcpy(pubBuffer + slDone, zs_pubHistory + slRing, size_t(slChunk));
    slDone += slChunk;
  }
  return slCopy;
}

void CZipStream::RestartInflater() {
  inflateReset(zs_pzs);
  zs_pzs->next_in = nullptr;
  zs_pzs->avail_in = 0;
  zs_slReadPos = zs_zeEntry.ze_slOffset;
  zs_slInflated = 0;
  zs_ulCRC = ULONG(crc32(0, nullptr, 0));
  zs_bCRCChecked = FALSE;
}

void CZipStream::SkipTo(SLONG slPosition) {
  UBYTE aubScratch[ZS_SCRATCH_SIZE];
  while (zs_slInflated < slPosition) {
    InflateInto(aubScratch, std::min(ZS_SCRATCH_SIZE, slPosition - zs_slInflated), "Error seeking in zip");
  }
}

void CZipStream::InflateInto(UBYTE *pubBuffer, SLONG slSize, const char *strError) {
  z_stream &zs = *zs_pzs;
  zs.next_out = pubBuffer;
  zs.avail_out = uInt(slSize);
  while (zs.avail_out > 0) {
    if (zs.avail_in == 0) Refill();
    UBYTE *pubOut = zs.next_out;
    const uInt ctInBefore = zs.avail_in;
    const int iResult = inflate(&zs, Z_SYNC_FLUSH);
    if (zs.avail_out == 0) break;
    const bool bStuck = zs.next_out == pubOut && zs.avail_in == ctInBefore;
    if (iResult == Z_OK && !bStuck) continue;
    // What came out before the failure is booked, so that the stream's state stays whole.
    Produced(pubBuffer, SLONG(zs.next_out - pubBuffer));
    if (iResult != Z_STREAM_END && iResult != Z_BUF_ERROR && iResult != Z_OK) errThrowF("%1", strError);
    // The deflate data ended, or its input ran out and nothing moved: the entry is shorter than it claims.
    errThrowF("%1/%2: The compressed data ends before the file's size", zs_zeEntry.ze_pgfFile->gf_strName,
              zs_zeEntry.ze_strName);
  }
  Produced(pubBuffer, slSize);
}

void CZipStream::Refill() {
  z_stream &zs = *zs_pzs;
  const SLONG slLeft = zs_zeEntry.ze_slCompressedSize - (zs_slReadPos - zs_zeEntry.ze_slOffset);
  const SLONG slFetch = std::min(ZS_INPUT_SIZE, slLeft);
  zs.next_in = zs_pubInput;
  zs.avail_in = 0;
  if (slFetch <= 0) return;
  CGroupFile &gf = *zs_zeEntry.ze_pgfFile;
  ReadAt(gf, SQUAD(gf.gf_slStart) + zs_slReadPos, zs_pubInput, slFetch);
  zs_slReadPos += slFetch;
  zs.avail_in = uInt(slFetch);
}

// Books bytes the inflater has just put out: the CRC, the history and the output count.
void CZipStream::Produced(const UBYTE *pubData, SLONG slSize) {
  if (slSize <= 0) return;
  zs_ulCRC = ULONG(crc32(zs_ulCRC, pubData, uInt(slSize)));
  const SLONG slKeep = std::min(slSize, ZS_HISTORY_SIZE);
  const UBYTE *pubKeep = pubData + (slSize - slKeep);
  SLONG slAt = zs_slInflated + (slSize - slKeep);
  for (SLONG slDone = 0; slDone < slKeep;) {
    const SLONG slRing = (slAt + slDone) % ZS_HISTORY_SIZE;
    const SLONG slChunk = std::min(slKeep - slDone, ZS_HISTORY_SIZE - slRing);
    std::memcpy(zs_pubHistory + slRing, pubKeep + slDone, size_t(slChunk));
    slDone += slChunk;
  }
  zs_slInflated += slSize;
  if (zs_slInflated == zs_zeEntry.ze_slUncompressedSize && !zs_bCRCChecked) VerifyCRC(zs_ulCRC);
}
