#pragma once
// The built-in API objects that every start of the graphics library makes and its shutdown deletes: small
// textures that the drawing and rendering code binds when it needs a plain colour, a normal, a pattern or a
// direction lookup, and a unit cube. Handles are 0 while the library is down, and for a texture that the
// API cannot make (the software renderer makes no cube maps).

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

extern ULONG gfx_ulWhiteTexture;           // 1 x 1, 0xFFFFFFFF
extern ULONG gfx_ulBlackTexture;           // 1 x 1, 0xFF000000
extern ULONG gfx_ulGreyTexture;            // 1 x 1, 0xFF808080
extern ULONG gfx_ulFlatNormalTexture;      // 1 x 1, 0xFF8080FF
extern ULONG gfx_ulTransparentGreyTexture; // 1 x 1, 0x00808080
extern ULONG gfx_ulColorTexture;           // 1 x 1, no content: callers upload a colour before use
extern ULONG gfx_ulCheckerTexture;         // 2 x 2, red and white
extern ULONG gfx_ulLineTexture;            // 32 x 1 GFX_LA8, filled by the 2D drawing code
extern ULONG gfx_ulWhiteCubeMap;           // size 1
extern ULONG gfx_ulNormalizationCubeMap;   // size 64: each texel the unit direction towards it
extern ULONG gfx_ulSpotTexture;            // 64 x 64 GFX_L8: a round spot fading to black at the edge
// The unit cube: 8 GFX_FLOAT3 corners at +/-0.5 and 36 GFX_UWORD indices of its 12 triangles.
extern ULONG gfx_ulUnitCubeVertices;
extern ULONG gfx_ulUnitCubeIndices;

inline constexpr PIX GFX_NORMALIZATION_CUBE_SIZE = 64;
inline constexpr PIX GFX_SPOT_TEXTURE_SIZE = 64;

// Makes every built-in texture and uploads its content, then the unit cube's buffers.
void gfxCreateBuiltIns();
// Deletes them; the handles become 0.
void gfxDeleteBuiltIns();

// The content of one face of the normalisation cube map (face number 0..5 in GfxCubeFace order), size x size
// COLORs from the top row: the unit direction with x in red, y in green, z in blue, alpha 0.
void gfxMakeNormalizationFace(INDEX iFace, PIX pixSize, COLOR *pcolFace);
// The spot texture's content: 64 x 64 COLORs, grey levels with alpha 255.
void gfxMakeSpotTexture(COLOR *pcolPixels);
