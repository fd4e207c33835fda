#pragma once
// Post-processing of baked 32-bit bitmaps (COLOR words, row after row, owned by the caller): a 3x3 blur or
// sharpen, a dilation of coloured pixels into empty (zero-alpha) ones, a bilinear tiling resample and a box
// shrink; and the sampling of a tiling noise texture. Nothing is reported: bitmaps too small for an operation
// are copied or left alone. Module-wide state (kernel cache, noise texture) is used by one caller at a time.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/SmartObject.h"

class CScratchWords;
class CTexture;

// Strength 1..6 blurs (6 the most), −1..−6 sharpens, 0 copies. A pitch of 0 means the width, rows to copy 0
// the height (the copy made when the bitmap is too small: under 4 on a side or wider than 4096). The
// destination may be the source.
void texFilterBitmap(INDEX iStrength, const COLOR *pcolSource, COLOR *pcolDest, INDEX iWidth, INDEX iHeight,
                     INDEX iPitch = 0, INDEX ctRowsToCopy = 0);
// Prepares the weights of a strength (−6..6); repeated strengths reuse them.
void texSetupFilterKernel(INDEX iStrength);
// The prepared corner, edge and centre weights and the scale (ceil(65536 / weight sum)).
void texGetFilterKernel(SLONG &slCorner, SLONG &slEdge, SLONG &slCentre, SLONG &slScale);
// Pushes pixels of non-zero alpha into zero-alpha neighbours, in place, over a few passes.
void texDilateBitmap(COLOR *pcolBitmap, INDEX iWidth, INDEX iHeight);
// The calling thread's buffers kept between calls by the filter and by the dilation, each its own.
CScratchWords &texFilterScratch();
CScratchWords &texDilateScratch();
// Bilinear resample that tiles the source; the first and last destination rows and columns map to 0 and to
// the full scaled size. A destination side of 1 maps to 0.
void texResampleBitmap(const COLOR *pcolSource, COLOR *pcolDest, INDEX iSourceWidth, INDEX iSourceHeight,
                       FLOAT fScaleU, FLOAT fScaleV, INDEX iDestWidth, INDEX iDestHeight);
// Box average by an integer factor into a width/factor x height/factor destination.
void texShrinkBitmap(const COLOR *pcolSource, COLOR *pcolDest, INDEX iWidth, INDEX iHeight, INDEX iFactor);

// The texel alpha (0..1) of a texture that tiles every 1/scale; the noise texture when ptex is null, and 0.5
// when there is no texture at all. The third coordinate is not used.
FLOAT rasSampleNoise(FLOAT fU, FLOAT fV, FLOAT fW, FLOAT fScale, CTexture *ptex);
// Makes the given texture the noise texture (null releases it).
void rasSetNoiseTexture(CTexture *ptex);

// The file the noise texture comes from, installed with the engine's content.
inline constexpr const char *RAS_NOISE_TEXTURE_FILE = "Content/TelmoraEditor2/Shared/RandomNoise.tga";
// The texture of a file, through the resource stock; a file that cannot be loaded is thrown (CException).
Ptr<CTexture> texObtainTexture(const CString &strFile);
// Loads a texture as the noise texture. A failure is logged as a warning and leaves the noise texture as it
// was.
void rasLoadNoiseTexture(const CString &strFile);
// Loads the noise texture from its file unless one is held.
void rasEnsureNoiseTexture();
