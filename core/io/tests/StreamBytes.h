#pragma once
// Bytes into and out of streams for the tests: a memory stream that holds given bytes, and the bytes of a
// stream read through it from its start or taken from a memory stream's buffer without moving it.

#include "core/io/MemoryStream.h"
#include "core/io/Stream.h"

#include <string>

// Opens the stream in memory holding the bytes, positioned at 0.
inline void tstFillMemory(CStream &strm, const std::string &strBytes) {
  strm.OpenMemory();
  strm.Write(strBytes.data(), SLONG(strBytes.size()));
  strm.SetPos(0);
}

// Every byte of the stream, read from its start in one read; the stream is left at its end.
inline std::string tstStreamBytes(CStream &strm) {
  std::string strBytes(size_t(strm.GetSize()), '\0');
  strm.SetPos(0);
  strm.Read(strBytes.data(), SLONG(strBytes.size()));
  return strBytes;
}

// The bytes that a stream opened with OpenMemory holds; its position stays where it is.
inline std::string tstMemoryBytes(CStream &strm) {
  CMemoryStream &ms = static_cast<CMemoryStream &>(strm.GetImplementation());
  return std::string(reinterpret_cast<const char *>(ms.GetBuffer()), size_t(ms.GetSize()));
}
