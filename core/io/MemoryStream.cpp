#include "core/io/MemoryStream.h"

#include "core/base/Memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr SQUAD MEMORY_GRANULARITY = 4096;
constexpr SQUAD MAX_STREAM_SIZE = 0x7FFFFFFF;
} // namespace

CMemoryStream::CMemoryStream() : ms_pubBuffer(nullptr), ms_slPosition(0), ms_slCapacity(0), ms_slSize(0) {}

CMemoryStream::~CMemoryStream() {
  if (ms_pubBuffer != nullptr) memHeapFree(ms_pubBuffer);
}

void CMemoryStream::ThrowError(const char *strMessage) {
  throw CFileException(strMessage, GetName());
}

void CMemoryStream::Reserve(SLONG slCapacity) {
  if (ms_pubBuffer == nullptr) {
    ms_pubBuffer = static_cast<UBYTE *>(memHeapAllocate(size_t(slCapacity)));
    ms_slPosition = 0;
  } else {
    ms_pubBuffer = static_cast<UBYTE *>(memReallocate(ms_pubBuffer, size_t(slCapacity)));
  }
  ms_slCapacity = slCapacity;
}

void CMemoryStream::Write(const void *pvBuffer, SLONG slSize) {
  if (slSize <= 0) return;
  if (SQUAD(ms_slCapacity) - ms_slPosition < slSize) {
    SQUAD sqCapacity = SQUAD(ms_slSize) + slSize;
    if (ms_bGrowByHalf) sqCapacity = std::max(sqCapacity, SQUAD(ms_slCapacity) + SQUAD(ms_slCapacity) / 2);
    sqCapacity = (sqCapacity + MEMORY_GRANULARITY - 1) / MEMORY_GRANULARITY * MEMORY_GRANULARITY;
    if (sqCapacity > MAX_STREAM_SIZE) {
      if (!ms_bGrowByHalf || SQUAD(ms_slSize) + slSize > MAX_STREAM_SIZE) ThrowError("Memory stream too large.");
      sqCapacity = MAX_STREAM_SIZE;
    }
    Reserve(SLONG(sqCapacity));
  }
  std::memcpy(ms_pubBuffer + ms_slPosition, pvBuffer, size_t(slSize));
  ms_slPosition += slSize;
  // Every byte up to the new end was just written, so nothing needs clearing.
  if (ms_slPosition > ms_slSize) ms_slSize = ms_slPosition;
}

void CMemoryStream::SetSize(SQUAD sqSize) {
  if (sqSize < 0) ThrowError("Trying to seek before stream SOF!");
  if (sqSize > MAX_STREAM_SIZE) ThrowError("Memory stream too large.");
  const SLONG slSize = SLONG(sqSize);
  if (ms_slCapacity < slSize) Reserve(slSize);
  // Bytes that a larger size brings in read as zeros, never as old heap contents.
  if (slSize > ms_slSize) std::memset(ms_pubBuffer + ms_slSize, 0, size_t(slSize - ms_slSize));
  ms_slSize = slSize;
  // A position past a shortened end would let a read copy from beyond the data.
  if (ms_slPosition > ms_slSize) ms_slPosition = ms_slSize;
}

// A short read copies what remains and leaves the position at the end; a short peek copies the same but
// leaves the position where it was, so that a caller that only looks (a file-type test) can still read.
void CMemoryStream::Read(void *pvBuffer, SLONG slSize) {
  if (slSize <= 0) return;
  const SLONG slCopied = CopyOut(pvBuffer, slSize);
  ms_slPosition += slCopied;
  if (slCopied < slSize) ThrowError("EOF reached!");
}

void CMemoryStream::Peek(void *pvBuffer, SLONG slSize) {
  if (slSize <= 0) return;
  if (CopyOut(pvBuffer, slSize) < slSize) ThrowError("EOF reached!");
}

SLONG CMemoryStream::CopyOut(void *pvBuffer, SLONG slSize) {
  const SLONG slLeft = ms_slSize - ms_slPosition;
  if (slLeft <= 0) ThrowError("EOF reached!");
  const SLONG slCopied = slLeft < slSize ? slLeft : slSize;
  std::memcpy(pvBuffer, ms_pubBuffer + ms_slPosition, size_t(slCopied));
  return slCopied;
}

// Appends the source's contents; the source's position is kept.
void CMemoryStream::WriteStream(CStream &strmSource) {
  const SQUAD sqSize = strmSource.GetSize();
  if (sqSize > MAX_STREAM_SIZE - ms_slPosition) ThrowError("Memory stream too large.");
  const SQUAD sqOldPos = strmSource.GetPos();
  std::vector<UBYTE> aubBytes(size_t(sqSize > 0 ? sqSize : 0));
  strmSource.SetPos(0);
  strmSource.Read(aubBytes.data(), SLONG(aubBytes.size()));
  strmSource.SetPos(sqOldPos);
  Write(aubBytes.data(), SLONG(aubBytes.size()));
}

void CMemoryStream::SeekTo(SQUAD sqPosition) {
  if (sqPosition < 0) ThrowError("Trying to seek before stream SOF!");
  if (sqPosition > ms_slSize) ThrowError("Trying to seek beyond stream EOF!");
  ms_slPosition = SLONG(sqPosition);
}

void CMemoryStream::SetPos(SQUAD sqPosition) {
  SeekTo(sqPosition);
}
void CMemoryStream::SeekFromEnd(SQUAD sqOffset) {
  SeekTo(SQUAD(ms_slSize) + sqOffset);
}
void CMemoryStream::SeekRelative(SQUAD sqOffset) {
  SeekTo(SQUAD(ms_slPosition) + sqOffset);
}

void CMemoryStream::Prefetch(SLONG) {}
SQUAD CMemoryStream::GetSize() {
  return ms_slSize;
}
SQUAD CMemoryStream::GetPos() {
  return ms_slPosition;
}
BOOL CMemoryStream::IsAtEOF() {
  return ms_slPosition == ms_slSize;
}
CString CMemoryStream::GetName() {
  return "<memory stream>";
}
