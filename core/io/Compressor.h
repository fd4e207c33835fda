#pragma once
// The compressor function table: the engine's in-memory interface to zlib's compress and uncompress, used on
// memory blocks (texture data).

#include "core/base/Types.h"

struct CCompressor {
  // Room that Pack may need for a source of that size: 32 + 1.1 times the size, cut toward zero.
  SLONG (*NeededDestinationSize)(SLONG slSourceSize);
  // Packs the source into the destination; *pslDestinationSize holds the room on entry and the packed size on
  // return. False when zlib refuses (too little room).
  BOOL (*Pack)(const void *pvSource, SLONG slSourceSize, void *pvDestination, SLONG *pslDestinationSize);
  // Unpacks a block made by Pack; *pslDestinationSize holds the room on entry and the unpacked size on return.
  // False for damaged data or too little room.
  BOOL (*Unpack)(const void *pvSource, SLONG slSourceSize, void *pvDestination, SLONG *pslDestinationSize);
};

const CCompressor &zipGetCompressor();
