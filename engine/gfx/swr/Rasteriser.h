#pragma once
// The software rasteriser: draws lines and triangles into a 32-bit colour buffer and a 32-bit depth buffer
// that the caller owns. It transforms and clips the geometry and converts triangles to pixels; for every
// covered pixel it fills in the fragment record and calls the current pixel function, which decides what is
// written. A pixel function may come with a span chooser: the chooser is asked once per triangle draw for a
// function that draws whole spans with the same result, and the fragment record is then left alone. Lines
// are drawn without a pixel function, through the same depth and alpha tests, blending and colour mask.
//
// The rasteriser is one module with one set of module-wide state (ras_rsState), set by the calls below and
// read by every draw. There is no lock: callers serialise their use, so that all set-up and draws for one
// picture come from one thread and no two callers interleave. A caller that shares the rasteriser with
// others sets every binding it relies on before it draws.

#include "core/base/Matrix.h"
#include "engine/gfx/swr/GfxRenderState.h"

inline constexpr INDEX RAS_ARRAY_SLOTS = 16;
inline constexpr INDEX RAS_CONSTANT_REGISTERS = 256;
inline constexpr INDEX RAS_TEXTURE_SLOTS = 2;
// Input slots that carry an attribute (the position is slot 0 and always carried).
inline constexpr INDEX RAS_ATTRIBUTE_SLOTS = 4;

// Flags of rasClear.
inline constexpr ULONG RAS_CLEAR_COLOR = 1;
inline constexpr ULONG RAS_CLEAR_DEPTH = 2;

// One input array (a vertex stream).
struct CRasterArray {
  const void *ra_pData = nullptr; // the first element; null leaves the slot unbound
  SLONG ra_slSize = 0;            // the caller's size, kept but not read
  SLONG ra_slStride = 0;          // bytes from one element to the next
  GfxUsageType ra_eType = GfxUsageType(0);
};

// A texture that pixel functions sample: 32-bit COLOR texels, row after row, and how its unit addresses
// texels outside it: wrapped (GFX_REPEAT), clamped to the edge (GFX_CLAMP) or the border colour
// (GFX_BORDER). The addressing belongs to the unit and stays when another texture is bound.
struct CRasterTexture {
  const COLOR *rt_pcolTexels = nullptr;
  SLONG rt_slWidth = 0;
  SLONG rt_slHeight = 0;
  GfxTexWrap rt_eWrapU = GFX_REPEAT;
  GfxTexWrap rt_eWrapV = GFX_REPEAT;
  COLOR rt_colBorder = 0;
};

// The pixel that a pixel function is called for; rewritten for every pixel.
struct CRasterFragment {
  SLONG rf_x = 0; // viewport-relative
  SLONG rf_y = 0;
  FLOAT rf_z = 0.0f; // depth after depth mapping and polygon offset, 0..1
  FLOAT rf_w = 0.0f; // the interpolated 1/w
  // Attributes by input slot, perspective-correct: GFU_SSI_NOR, GFU_SSI_TEX and GFU_SSI_COL (r, g, b, a).
  // Element 0 is unused. Only the slots whose bit is set in the attribute mask are valid for the draw.
  Vector4f rf_avAttribute[RAS_ATTRIBUTE_SLOTS];
};

// Called once for every covered pixel of a triangle; reads the fragment and the state below.
using FRasterPixelFunction = void (*)();

// A run of covered pixels of one row, with the interpolated values at its first pixel and their changes per
// pixel, as the scan converter would hand them to the pixel function one by one.
struct CRasterSpan {
  SLONG rsp_slRow = 0; // viewport-relative
  SLONG rsp_slFirst = 0;
  SLONG rsp_slEnd = 0; // exclusive
  FLOAT rsp_fDepth = 0.0f;
  FLOAT rsp_fDepthDX = 0.0f;
  FLOAT rsp_fOneOverW = 0.0f;
  FLOAT rsp_fOneOverWDX = 0.0f;
  // Attributes premultiplied by 1/w, by input slot; only the slots in the attribute mask are valid.
  Vector4f rsp_avAttribute[RAS_ATTRIBUTE_SLOTS];
  Vector4f rsp_avAttributeDX[RAS_ATTRIBUTE_SLOTS];
};

// Draws a whole span with the effect of calling the pixel function for each of its pixels in turn: the same
// bytes, computed with the state of the draw looked at once instead of for every pixel.
using FRasterSpanFunction = void (*)(const CRasterSpan &rsp);
// Called once at the start of each triangle draw, after the rasteriser's per-draw set-up; returns the span
// function for the draw's state, or null when the pixel function is to be called pixel by pixel.
using FRasterSpanChooser = FRasterSpanFunction (*)();

struct CRasterState {
  // Target; the width is also the row pitch of both buffers.
  COLOR *rs_pcolColorBuffer = nullptr;
  ULONG *rs_pulDepthBuffer = nullptr; // non-negative FLOATs, compared as unsigned integers
  SLONG rs_slBufferWidth = 0;
  SLONG rs_slBufferHeight = 0;

  // Viewport in buffer pixels.
  SLONG rs_slViewX0 = 0;
  SLONG rs_slViewY0 = 0;
  SLONG rs_slViewWidth = 0;
  SLONG rs_slViewHeight = 0;
  SLONG rs_slOriginOffset = 0; // y0 · buffer width + x0

  // Set by each draw: the buffers at the viewport origin, and the pixel being drawn as row · buffer width +
  // column relative to them.
  COLOR *rs_pcolViewColor = nullptr;
  ULONG *rs_pulViewDepth = nullptr;
  SLONG rs_slPixelIndex = 0;
  // Depth mapping of the draw: depth = near + (clip depth mapped to 0..1) · (far − near).
  FLOAT rs_fDepthOffset = 0.0f;
  FLOAT rs_fDepthScale = 0.0f;

  // Transformation, written directly by callers: clip = projection · view · model · p.
  Matrix34f rs_mModel = Matrix34f::Identity();
  Matrix34f rs_mView = Matrix34f::Identity();
  Matrix44f rs_mProjection = Matrix44f::Identity();
  Matrix44f rs_mCombined = Matrix44f::Identity(); // formed once per draw

  // Viewport-relative scissor rectangle of the draw (x1 and y1 exclusive).
  SLONG rs_slScissorX0 = 0;
  SLONG rs_slScissorY0 = 0;
  SLONG rs_slScissorX1 = 0;
  SLONG rs_slScissorY1 = 0;

  CRasterArray rs_araArrays[RAS_ARRAY_SLOTS];
  // The attributes of the last triangle draw: the highest bound slot among 1-3 (or 0), and a mask with bit 0
  // for the position and bit k for each bound slot k.
  INDEX rs_ctAttributes = 0;
  ULONG rs_ulAttributeMask = 0;

  // Read only by pixel functions.
  Vector4f rs_avConstants[RAS_CONSTANT_REGISTERS];
  CRasterTexture rs_artTextures[RAS_TEXTURE_SLOTS];

  FRasterPixelFunction rs_pfPixelFunction = nullptr;
  FRasterSpanChooser rs_pfSpanChooser = nullptr;
  // Chosen for the current triangle draw; null draws pixel by pixel.
  FRasterSpanFunction rs_pfSpanFunction = nullptr;
  // Set by the chooser when its span function reads only the row and the extent of a span (a plain fill):
  // the scan converter then steps only the edges' columns. Cleared before each chooser call.
  BOOL rs_bSpanExtentOnly = FALSE;
  // Set by the chooser, with the above, when its span function does nothing but store one colour over the
  // span (rs_colSpanFill): the scan converter then stores it itself instead of calling the function for
  // every row. Cleared before each chooser call.
  BOOL rs_bSpanFill = FALSE;
  COLOR rs_colSpanFill = 0;
  CRasterFragment rs_rfFragment;
  // The current colour of the draw as four floats 0..1 (r, g, b, a).
  Vector4f rs_vCurrentColor;
  // While an occlusion query runs: counts the pixels of lines and of the software renderer's pixel function
  // that pass the depth and alpha tests (whether or not a colour is written). Null counts nothing.
  ULONG *rs_pulPassedPixels = nullptr;
};

extern CRasterState ras_rsState;

// TRUE while the span functions of the rasteriser use AVX2: where the processor has it, unless it was
// refused. The bytes drawn are the same either way.
extern BOOL ras_bUseAvx2;
// Allows AVX2 where the processor has it (the default) or refuses it, so that tests can check the forms that
// every x86-64 processor runs on a machine that has more.
void rasAllowAvx2(BOOL bAllow);

// The target buffers; the width is also the row pitch. Set before the viewport.
void rasSetBuffers(COLOR *pcolColor, ULONG *pulDepth, SLONG slWidth, SLONG slHeight);
// The viewport in buffer pixels, x1 and y1 exclusive.
void rasSetViewport(SLONG slX0, SLONG slY0, SLONG slX1, SLONG slY1);
void rasSetArray(INDEX iSlot, SLONG slSize, GfxUsageType eType, SLONG slStride, const void *pData);
void rasClearArray(INDEX iSlot);
// Copies ctRegisters · 4 FLOATs into the registers from iFirst on.
void rasSetConstants(INDEX iFirst, INDEX ctRegisters, const FLOAT *pfSource);
// A null texel pointer binds the white texel (one opaque white texel).
void rasSetTexture(INDEX iSlot, const COLOR *pcolTexels, SLONG slWidth, SLONG slHeight);
// How the unit of a texture slot addresses texels outside the texture, along u and v, and its border colour.
void rasSetTextureAddressing(INDEX iSlot, GfxTexWrap eWrapU, GfxTexWrap eWrapV, COLOR colBorder);
// The pixel function, and optionally a chooser of span functions that draw whole spans with the same result;
// without a chooser every pixel goes through the pixel function.
void rasSetPixelFunction(FRasterPixelFunction pfFunction, FRasterSpanChooser pfSpanChooser = nullptr);
// Fills the colour buffer (RAS_CLEAR_COLOR) and/or the depth buffer (RAS_CLEAR_DEPTH) with 32-bit words. The
// rectangle is x0, y0, x1, y1 in buffer pixels (x1 and y1 exclusive); null means the whole buffer.
void rasClear(ULONG ulFlags, const SLONG *pslRect, ULONG ulColor, ULONG ulDepth);
// Lines between pairs of 16-bit indices into the bound arrays; the index position advances by the step after
// each line (2 for separate lines, 1 for a strip).
void rasDrawLines(INDEX ctLines, const UWORD *puwIndices, INDEX iIndexStep);
// The same with indices 32-bit when the index width is 0 and 16-bit otherwise (as rasDrawTriangles takes
// them), each of which must name one of the vertices iFirstVertex .. iFirstVertex + ctVertices − 1: a line
// with an index outside them is not drawn.
void rasDrawIndexedLines(INDEX ctLines, const void *pIndices, INDEX iIndexWidth, INDEX iIndexStep,
                         INDEX ctVertices, INDEX iFirstVertex);
// Indexed triangles: three indices each, 32-bit when the index width is 0 and 16-bit otherwise. The vertices
// iFirstVertex .. iFirstVertex + ctVertices − 1 are transformed, and every index names one of them.
void rasDrawTriangles(INDEX ctTriangles, const void *pIndices, INDEX iIndexWidth, INDEX ctVertices,
                      INDEX iFirstVertex);
// The texel that a null texture binds: pixel functions compare a slot's texel pointer with it to tell that
// nothing was bound.
const COLOR *rasGetWhiteTexel();
