#include "core/io/ZipArchive.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Mutex.h"
#include "core/io/DiskFile.h"
#include "core/io/FileSystemLock.h"
#include "core/io/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Larger than the 1 KiB of old: every refill is a positioned read and a new call into the inflater, and their
// cost showed in the archive reading benchmark. A small entry's buffer holds just its compressed bytes.
constexpr SLONG ZS_INPUT_SIZE = 65536;
// Enough for a text reader's look-ahead and for peeking at a header: such short steps back cost a copy,
// not a restart from the entry's beginning.
constexpr SLONG ZS_HISTORY_SIZE = 4096;
constexpr SLONG ZS_SCRATCH_SIZE = 256;

// A failed read of the archive's file names the archive and the entry that was being read.
template <class FRead> void ReadNamingEntry(const CZipEntry &ze, const FRead &fnRead) {
  try {
    fnRead();
  } catch (const CException &ex) {
    errThrowF("%1/%2: %3", ze.ze_pgfFile->gf_strName, ze.ze_strName, ex.GetMessage());
  }
}

// Bytes of the archive through its shared stream (the caller holds the lock).
void ReadAt(const CZipEntry &ze, SQUAD sqPosition, void *pvBuffer, SLONG slSize) {
  CGroupFile &gf = *ze.ze_pgfFile;
  ReadNamingEntry(ze, [&] {
    gf.gf_strm.SetPos(gf.gf_sqStart + sqPosition);
    gf.gf_strm.Read(pvBuffer, slSize);
  });
}

bool IsDirectoryEntry(const CZipEntry &ze) {
  return ze.ze_pgfFile == nullptr || ze.ze_strName.IsEmpty() ||
         ze.ze_strName.GetChar(ze.ze_strName.Length() - 1) == '/';
}

SQUAD StoredBytes(const CZipEntry &ze) {
  return (ze.ze_ulFlags & ZEF_STORED) ? ze.ze_sqUncompressedSize : ze.ze_sqCompressedSize;
}

// Moves the entry's offset from its local header to its data, once per entry (the caller holds the lock).
void LocateData(CZipEntry &ze) {
  if (!(ze.ze_ulFlags & ZEF_LOCALHEADER)) return;
  CGroupFile &gf = *ze.ze_pgfFile;
  UBYTE aubHeader[ZIP_LOCALHEADER_SIZE];
  ReadAt(ze, ze.ze_sqOffset, aubHeader, ZIP_LOCALHEADER_SIZE);
  const SQUAD sqData = SQUAD(ze.ze_sqOffset) + zipParseLocalHeader(aubHeader, gf.gf_strName, ze.ze_strName);
  if (sqData + StoredBytes(ze) > gf.gf_sqDataSize) {
    errThrowF("%1/%2: Corrupt zip: the entry lies outside the archive", gf.gf_strName, ze.ze_strName);
  }
  ze.ze_sqOffset = sqData;
  ze.ze_ulFlags &= ~ZEF_LOCALHEADER;
}

} // namespace

CZipStream::CZipStream()
    : zs_bOpen(FALSE), zs_pfsArchive(nullptr), zs_pzs(nullptr), zs_sqReadPos(-1), zs_sqPosition(-1),
      zs_pubInput(nullptr), zs_slInputSize(0), zs_pubHistory(nullptr), zs_sqInflated(0), zs_ulCRC(0),
      zs_sqCRCCovered(0), zs_bCRCChecked(FALSE) {}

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
  // The archive's file stays open while it is mounted, so the pointer lives as long as any stream on it.
  zs_pfsArchive = dynamic_cast<CFileStreamWin32 *>(&ze.ze_pgfFile->gf_strm.GetImplementation());
  zs_sqReadPos = ze.ze_sqOffset;
  zs_sqPosition = 0;
  zs_ulCRC = crc32(0, nullptr, 0);
  // The inflater of a deflated entry is made by its first read (StartInflater): a stream opened on one thread
  // and read on another (a copy's source) has it made and used on that one, and one never read has none.
  if (!(ze.ze_ulFlags & ZEF_STORED)) {
    zs_slInputSize = SLONG(std::clamp<SQUAD>(ze.ze_sqCompressedSize, 1, ZS_INPUT_SIZE));
  }
  zs_bOpen = TRUE;
}

void CZipStream::StartInflater() {
  zs_pubInput = static_cast<UBYTE *>(memAllocateRaw(size_t(zs_slInputSize)));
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

void CZipStream::Peek(void *pvBuffer, SLONG slSize) {
  const SQUAD sqPosition = zs_sqPosition;
  Read(pvBuffer, slSize);
  zs_sqPosition = sqPosition;
}

void CZipStream::Read(void *pvBuffer, SLONG slSize) {
  // Only an archive that is no disk file is read through its shared stream, under the lock; everything else
  // here is this stream's own.
  CScopedLock sl(filGetFileSystemLock(), zs_pfsArchive == nullptr);
  if (!zs_bOpen || slSize <= 0) return;
  if (zs_sqPosition < 0) {
    throw CFileException("Trying to read ahead of the file start.\n", zs_zeEntry.ze_strName);
  }
  if (zs_sqPosition >= zs_zeEntry.ze_sqUncompressedSize) {
    throw CFileException("Trying to read behind the end of file.\n", zs_zeEntry.ze_strName);
  }
  slSize = SLONG(std::min<SQUAD>(slSize, zs_zeEntry.ze_sqUncompressedSize - zs_sqPosition));
  if (zs_zeEntry.ze_ulFlags & ZEF_STORED) {
    ReadStored(static_cast<UBYTE *>(pvBuffer), slSize);
  } else {
    ReadDeflated(static_cast<UBYTE *>(pvBuffer), slSize);
  }
  zs_sqPosition += slSize;
}

void CZipStream::WriteStream(CStream &) { errThrowF("Cannot write to zip stream!"); }
void CZipStream::Write(const void *, SLONG) { errThrowF("Cannot write to zip stream!"); }
// Seeks are not checked here (the next read is); a sum that would overflow parks the position before the
// start, where reading refuses it.
void CZipStream::SetPos(SQUAD sqPosition) {
  zs_sqPosition = sqPosition;
}
void CZipStream::SeekFromEnd(SQUAD sqOffset) {
  if (__builtin_add_overflow(zs_zeEntry.ze_sqUncompressedSize, sqOffset, &zs_sqPosition)) zs_sqPosition = -1;
}
void CZipStream::SeekRelative(SQUAD sqOffset) {
  if (__builtin_add_overflow(zs_sqPosition, sqOffset, &zs_sqPosition)) zs_sqPosition = -1;
}
void CZipStream::SetSize(SQUAD) {
  errThrowF("Cannot set size to zip stream!");
}

// Nothing to bring in ahead: the bytes of an archive on the disk are read at their positions past the shared
// block cache (ReadArchive), and any other archive is read through a stream that is no disk stream, which the
// cache does not serve. Filling the cache would only push out the blocks of the disk streams that read
// through it.
void CZipStream::Prefetch(SLONG) {
  if (zs_bOpen && zs_sqPosition < 0) {
    throw CFileException("Trying to read ahead of the file start.\n", zs_zeEntry.ze_strName);
  }
}

SQUAD CZipStream::GetSize() {
  return zs_zeEntry.ze_sqUncompressedSize;
}
SQUAD CZipStream::GetPos() {
  return zs_sqPosition;
}
BOOL CZipStream::IsAtEOF() {
  return zs_sqPosition == zs_zeEntry.ze_sqUncompressedSize;
}
CString CZipStream::GetName() { return zs_zeEntry.ze_strName; }

// Bytes of the archive, from its start; a failed read names the archive and the entry.
void CZipStream::ReadArchive(SQUAD sqPosition, void *pvBuffer, SLONG slSize) {
  if (zs_pfsArchive == nullptr) {
    ReadAt(zs_zeEntry, sqPosition, pvBuffer, slSize);
    return;
  }
  const SQUAD sqStart = zs_zeEntry.ze_pgfFile->gf_sqStart;
  ReadNamingEntry(zs_zeEntry, [&] { zs_pfsArchive->ReadAtPosition(sqStart + sqPosition, pvBuffer, slSize); });
}

void CZipStream::ReadStored(UBYTE *pubBuffer, SLONG slSize) {
  ReadArchive(zs_zeEntry.ze_sqOffset + zs_sqPosition, pubBuffer, slSize);
  CheckStoredCRC(pubBuffer, slSize);
}

// The CRC of a stored entry covers the bytes read in order from its start; a read that jumps ahead leaves the
// check to a later pass from the start.
void CZipStream::CheckStoredCRC(const UBYTE *pubData, SLONG slSize) {
  if (zs_bCRCChecked || zs_sqPosition > zs_sqCRCCovered) return;
  const SQUAD sqEnd = zs_sqPosition + slSize;
  if (sqEnd <= zs_sqCRCCovered) return;
  const SLONG slSkip = SLONG(zs_sqCRCCovered - zs_sqPosition);
  zs_ulCRC = ULONG(crc32(zs_ulCRC, pubData + slSkip, uInt(slSize - slSkip)));
  zs_sqCRCCovered = sqEnd;
  if (zs_sqCRCCovered == zs_zeEntry.ze_sqUncompressedSize) VerifyCRC(zs_ulCRC);
}

void CZipStream::VerifyCRC(ULONG ulCRC) {
  if (ulCRC == zs_zeEntry.ze_ulCRC) {
    zs_bCRCChecked = TRUE;
    return;
  }
  // Start over, so that reading the entry again reports it again.
  zs_ulCRC = ULONG(crc32(0, nullptr, 0));
  zs_sqCRCCovered = 0;
  errThrowF("%1/%2: CRC-32 mismatch, the file in the archive is corrupt", zs_zeEntry.ze_pgfFile->gf_strName,
            zs_zeEntry.ze_strName);
}

void CZipStream::ReadDeflated(UBYTE *pubBuffer, SLONG slSize) {
  if (zs_pzs == nullptr) StartInflater();
  SLONG slCopied = 0;
  if (zs_sqPosition < zs_sqInflated) slCopied = CopyFromHistory(pubBuffer, slSize);
  if (slCopied == slSize) return;
  SkipTo(zs_sqPosition + slCopied);
  InflateInto(pubBuffer + slCopied, slSize - slCopied, "Error reading from zip");
}

// Serves a read that starts before the inflater's output from the bytes it put out last; when they do not
// reach back that far, restarts the inflater and returns 0.
SLONG CZipStream::CopyFromHistory(UBYTE *pubBuffer, SLONG slSize) {
  const SQUAD sqKept = std::min<SQUAD>(zs_sqInflated, ZS_HISTORY_SIZE);
  if (zs_sqPosition < zs_sqInflated - sqKept) {
    RestartInflater();
    return 0;
  }
  const SLONG slCopy = SLONG(std::min<SQUAD>(slSize, zs_sqInflated - zs_sqPosition));
  for (SLONG slDone = 0; slDone < slCopy;) {
    const SLONG slRing = SLONG((zs_sqPosition + slDone) % ZS_HISTORY_SIZE);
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
  zs_sqReadPos = zs_zeEntry.ze_sqOffset;
  zs_sqInflated = 0;
  zs_ulCRC = ULONG(crc32(0, nullptr, 0));
  zs_bCRCChecked = FALSE;
}

void CZipStream::SkipTo(SQUAD sqPosition) {
  UBYTE aubScratch[ZS_SCRATCH_SIZE];
  while (zs_sqInflated < sqPosition) {
    InflateInto(aubScratch, SLONG(std::min<SQUAD>(ZS_SCRATCH_SIZE, sqPosition - zs_sqInflated)),
                "Error seeking in zip");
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
    if (iResult != Z_STREAM_END && iResult != Z_BUF_ERROR && iResult != Z_OK) {
      errThrowF("%1/%2: %3", zs_zeEntry.ze_pgfFile->gf_strName, zs_zeEntry.ze_strName, strError);
    }
    // The deflate data ended, or its input ran out and nothing moved: the entry is shorter than it claims.
    errThrowF("%1/%2: The compressed data ends before the file's size", zs_zeEntry.ze_pgfFile->gf_strName,
              zs_zeEntry.ze_strName);
  }
  Produced(pubBuffer, slSize);
}

void CZipStream::Refill() {
  z_stream &zs = *zs_pzs;
  const SQUAD sqLeft = zs_zeEntry.ze_sqCompressedSize - (zs_sqReadPos - zs_zeEntry.ze_sqOffset);
  const SLONG slFetch = SLONG(std::min<SQUAD>(zs_slInputSize, sqLeft));
  zs.next_in = zs_pubInput;
  zs.avail_in = 0;
  if (slFetch <= 0) return;
  ReadArchive(zs_sqReadPos, zs_pubInput, slFetch);
  zs_sqReadPos += slFetch;
  zs.avail_in = uInt(slFetch);
}

// Books bytes the inflater has just put out: the CRC, the history and the output count.
void CZipStream::Produced(const UBYTE *pubData, SLONG slSize) {
  if (slSize <= 0) return;
  zs_ulCRC = ULONG(crc32(zs_ulCRC, pubData, uInt(slSize)));
  const SLONG slKeep = std::min(slSize, ZS_HISTORY_SIZE);
  const UBYTE *pubKeep = pubData + (slSize - slKeep);
  const SQUAD sqAt = zs_sqInflated + (slSize - slKeep);
  for (SLONG slDone = 0; slDone < slKeep;) {
    const SLONG slRing = SLONG((sqAt + slDone) % ZS_HISTORY_SIZE);
    const SLONG slChunk = std::min(slKeep - slDone, ZS_HISTORY_SIZE - slRing);
    std::memcpy(zs_pubHistory + slRing, pubKeep + slDone, size_t(slChunk));
    slDone += slChunk;
  }
  zs_sqInflated += slSize;
  if (zs_sqInflated == zs_zeEntry.ze_sqUncompressedSize && !zs_bCRCChecked) VerifyCRC(zs_ulCRC);
}
