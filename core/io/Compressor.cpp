/*
 * Fills the compressor table with thin wrappers around zlib and hands out the one constant
 * instance. A caller asks for the needed room, allocates it, then packs; unpacking needs the room
 * for the original size.
 */
#include "core/io/Compressor.h"

#include <zlib.h>

namespace {

// A source of 1000 bytes gives 32 + 1100 = 1132.
SLONG NeededDestinationSize(SLONG slSourceSize) { return SLONG(32 + FLOAT(slSourceSize) * 1.1f); }

BOOL Pack(const void *pvSource, SLONG slSourceSize, void *pvDestination, SLONG *pslDestinationSize) {
  // A negative size would turn into a huge length in zlib's unsigned types.
  if (slSourceSize < 0 || *pslDestinationSize < 0) return FALSE;
  uLongf ulSize = uLongf(*pslDestinationSize);
  const int iResult = compress(static_cast<Bytef *>(pvDestination), &ulSize,
                               static_cast<const Bytef *>(pvSource), uLong(slSourceSize));
  *pslDestinationSize = SLONG(ulSize);
  // The caller's size has been overwritten even on failure, so a retry must set the room again.
  return iResult == Z_OK;
}

BOOL Unpack(const void *pvSource, SLONG slSourceSize, void *pvDestination, SLONG *pslDestinationSize) {
  if (slSourceSize < 0 || *pslDestinationSize < 0) return FALSE;
  uLongf ulSize = uLongf(*pslDestinationSize);
  const int iResult = uncompress(static_cast<Bytef *>(pvDestination), &ulSize,
                                 static_cast<const Bytef *>(pvSource), uLong(slSourceSize));
  *pslDestinationSize = SLONG(ulSize);
  return iResult == Z_OK;
}

const CCompressor g_cCompressor = {NeededDestinationSize, Pack, Unpack};

} // namespace

const CCompressor &zipGetCompressor() { return g_cCompressor; }
