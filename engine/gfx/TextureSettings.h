#pragma once
// The texture quality settings: console variables for ordinary textures (tex_) and lightmaps (lmp_). Each
// range is enforced by the code that reads the variable, which writes the clamped value back: quality, size
// and base mip at every upload, filter, anisotropy and LOD bias in texApplySettings.

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/TextureFormat.h"

// Three decimal digits: magnification (0 takes the minification's choice, 1 nearest, 2 bilinear),
// minification (1, 2) and mip maps (0 none, 1 nearest, 2 linear).
extern INDEX tex_iFiltering;
extern INDEX tex_iAnisotropy; // 1..min(255, the API's largest anisotropy)
extern FLOAT tex_fLODBias;    // within plus or minus the API's LOD-bias range
// 0..3, the row of the format table: 0 the stored format, 1 16-bit, 2 32-bit, 3 block-compressed.
extern INDEX tex_iQuality;
extern INDEX lmp_iQuality;
// 5..15: a texture is reduced until its area is at most (2^value)^2 pixels.
extern INDEX tex_iMaxSize;
extern INDEX lmp_iMaxSize;
// 0..4: top levels left out while the image has more than 4096 pixels.
extern INDEX tex_iBaseMip;
extern INDEX lmp_iBaseMip;
// Lightmaps get the anisotropy and LOD bias too.
extern BOOL lmp_bAllowAnisotropy;
// Tints mip levels by size at upload.
extern BOOL tex_bColorizeMipmaps;

// The filter that gfuSetTexture binds with; GFX_BILINEAR_BILINEAR_NEAREST until texApplySettings first runs.
extern GfxTexFilter tex_eCurrentFilter;

// Clamps and applies the filter, anisotropy and LOD-bias settings; returns the filter's offset from
// GFX_TEXFILTER_MIN (0..11). Run at the end of every frame.
INDEX texApplySettings();

// The quality row that applies to a texture (lmp_iQuality for lightmaps), clamped to 0..3 in place.
INDEX texGetQuality(BOOL bLightmap);
// The API format and the bytes of a texture's API texture at the current quality: every level with mip maps,
// level 0 otherwise, six times for a cube map, at the full size. 0 beyond the 32-bit range.
GfxColorFormat texGetQualityFormat(TexFormat txf, BOOL bLightmap);
SLONG texCalcAPISize(PIX pixWidth, PIX pixHeight, TexFormat txf, ULONG ulFlags);
