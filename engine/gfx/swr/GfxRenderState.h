#pragma once
// The graphics front end's enumerations and render state that the software rasteriser and its pixel functions
// read. This is the least form they need until the front end's function table exists; the front end will own
// these declarations then, with the same names and values.
//
// Like the rasteriser, the render state is one instance without a lock: it is used by one thread at a time.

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

struct CGfxRenderState {
  BOOL grs_bDepthTest = FALSE;
  BOOL grs_bDepthWrite = FALSE;
  BOOL grs_bAlphaTest = FALSE;
  BOOL grs_bBlend = FALSE;
  // The alpha-test reference as a byte value 0-255, compared with a colour's alpha as a signed integer.
  SLONG grs_slAlphaRef = 0;
  // The depth range (near, far).
  FLOAT grs_fDepthNear = 0.0f;
  FLOAT grs_fDepthFar = 1.0f;
  // Polygon offset, and the extra offset that front-facing triangles add to it.
  FLOAT grs_fOffsetFactor = 0.0f;
  FLOAT grs_fOffsetUnits = 0.0f;
  FLOAT grs_fFrontOffsetFactor = 0.0f;
  FLOAT grs_fFrontOffsetUnits = 0.0f;
  GfxPolyFace grs_eFrontFace = GFX_CCW; // GFX_CCW or GFX_CW
  GfxPolyFace grs_eCullFace = GFX_NONE; // GFX_NONE, GFX_FRONT or GFX_BACK
  GfxPolyMode grs_ePolyMode = GFX_FILL;
  // The current colour (set with the simple shader's colour) and the current simple shader.
  COLOR grs_colColor = 0xFFFFFFFF;
  GfuSimpleShader grs_eSimpleShader = GFU_SHD_POS;
  // The clip rectangle in buffer pixels (x1 and y1 exclusive); valid when x0 <= x1 and y0 <= y1.
  SLONG grs_slClipX0 = 0;
  SLONG grs_slClipY0 = 0;
  SLONG grs_slClipX1 = -1;
  SLONG grs_slClipY1 = -1;
};

extern CGfxRenderState gfx_grsRenderState;
