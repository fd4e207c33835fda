#pragma once
// The render state that the software rasteriser and its pixel functions read.
//
// Like the rasteriser, the render state is one instance without a lock: it is used by one thread at a time.

#include "core/base/Types.h"
#include "engine/gfx/GfxEnums.h"
#include "engine/gfx/GfxFunctionTable.h"

struct CGfxRenderState {
  BOOL grs_bDepthTest = FALSE;
  BOOL grs_bDepthWrite = FALSE;
  BOOL grs_bAlphaTest = FALSE;
  BOOL grs_bBlend = FALSE;
  // The alpha-test reference as a byte value 0-255, compared with a colour's alpha as a signed integer.
  SLONG grs_slAlphaRef = 0;
  // The comparisons: a fragment passes when "fragment FUNCTION stored" holds (the fragment's depth against the
  // stored depth, the colour's alpha against the reference). The defaults here are the rasteriser's own; the
  // software renderer sets the graphics API's defaults when it starts.
  GfxComp grs_eDepthFunc = GFX_LESS_EQUAL;
  GfxComp grs_eAlphaFunc = GFX_GREATER_EQUAL;
  // Blend factors of the source (the shaded colour) and the destination (the stored colour).
  GfxBlend grs_eBlendSource = GFX_SRC_ALPHA;
  GfxBlend grs_eBlendDestination = GFX_INV_SRC_ALPHA;
  // The bits of a stored colour that drawing may change, in the colour's own layout (0xAARRGGBB).
  COLOR grs_colWriteMask = 0xFFFFFFFF;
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
