#pragma once
// Enumerations of the graphics front end that its function table, the state cache and the software
// rasteriser share.

#include "core/base/Types.h"

// Element types of vertex streams and rasteriser input arrays.
enum GfxUsageType : INDEX {
  GFX_UBYTE4N = 130,
  GFX_SWORD2 = 131,
  GFX_SWORD4 = 132,
  GFX_FLOAT = 133,
  GFX_FLOAT2 = 134,
  GFX_FLOAT3 = 135,
  GFX_FLOAT4 = 136,
  GFX_UWORD = 137,
  GFX_ULONG = 138,
};

// Faces, windings and the cull face.
enum GfxPolyFace : INDEX {
  GFX_NONE = 60,
  GFX_FRONT = 61,
  GFX_BACK = 62,
  GFX_CW = 63,
  GFX_CCW = 64,
  GFX_FLIP = 65,
};

enum GfxPolyMode : INDEX {
  GFX_FILL = 66,
  GFX_LINE = 67,
  GFX_POINT = 68,
};

// The built-in simple shaders.
enum GfuSimpleShader : INDEX {
  GFU_SHD_POS = 0,         // constant colour
  GFU_SHD_POS_COL = 1,     // per-vertex colour
  GFU_SHD_POS_TEX = 2,     // texture times the constant colour
  GFU_SHD_POS_TEX_COL = 3, // texture times the per-vertex colour
};

// Input slots of the simple shaders, which are also the rasteriser's array slots.
enum GfuSimpleShaderInput : INDEX {
  GFU_SSI_POS = 0,
  GFU_SSI_NOR = 1,
  GFU_SSI_TEX = 2,
  GFU_SSI_COL = 3,
};
