#pragma once
// Little-endian fields in a buffer of bytes, as the file formats store them, read whatever the host's order.

#include "core/base/Types.h"

inline UWORD bytReadUWORD(const UBYTE *pub) { return UWORD(pub[0] | (pub[1] << 8)); }

inline ULONG bytReadULONG(const UBYTE *pub) {
  return ULONG(pub[0]) | (ULONG(pub[1]) << 8) | (ULONG(pub[2]) << 16) | (ULONG(pub[3]) << 24);
}

inline UQUAD bytReadUQUAD(const UBYTE *pub) {
  return UQUAD(bytReadULONG(pub)) | (UQUAD(bytReadULONG(pub + 4)) << 32);
}
