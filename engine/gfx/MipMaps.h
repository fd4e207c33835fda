#pragma once
// Mip-map chains of 32-bit images. A chain is level 0 (width x height COLORs), then each level with both
// sides halved (integer halves, never below 1) down to 1 x 1, every level directly behind the one before. A
// cube map is six such chains one after another, in face order.

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

// Writes the next level of one image: a 2 x 2 box filter (an odd last row or column is left out); a single
// row or column averages neighbouring pairs. A 1 x 1 source gives nothing.
void texMakeMipMap(const COLOR *pcolSource, COLOR *pcolDestination, PIX pixWidth, PIX pixHeight);
// Fills the lower levels of the chain (or of the six chains) in a buffer that holds level 0 of each face at
// the start of its chain.
void texMakeMipMaps(COLOR *pcolChain, PIX pixWidth, PIX pixHeight, BOOL bCubeMap);
// Pixels of one chain of that size.
SQUAD texCountChainPixels(PIX pixWidth, PIX pixHeight);
