#pragma once
// What the software renderer's own files share: its state besides the front end's mirror, and the functions
// that its fill stores in the function table.

#include "core/base/StaticStackArray.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/swr/Rasteriser.h"

inline constexpr INDEX SFW_TEXTURE_UNITS = 4;
inline constexpr INDEX SFW_STREAM_CHANNELS = 16;
// Entries of each index table. The largest draws (21,844 triangles, 32,766 lines or 65,531 strip lines) read
// up to 65,532 indices, so the tables hold that many.
inline constexpr INDEX SFW_INDEX_TABLE_SIZE = 65532;
inline constexpr INDEX SFW_MAX_VERTICES = 65532;

// The bitmap behind a window surface: the stand-in for a top-down 32-bit DIB section. Presenting copies it
// into the window's own surface.
struct CSfwBitmap {
  CSystemWindow *sb_pswWindow = nullptr;
  PIX sb_pixWidth = 0;
  PIX sb_pixHeight = 0;
  COLOR *sb_pcolPixels = nullptr;
};

// Besides the front end's tables (textures and their bound units, vertex buffers).
struct CSfwState {
  // The sampler state of each unit: only the wrap bytes, filter, anisotropy, base level and border colour are
  // used, and only stored: the rasteriser samples in its own way.
  GfxTextureObject sws_atoSamplers[SFW_TEXTURE_UNITS];
  FLOAT sws_afLODBias[SFW_TEXTURE_UNITS] = {};
  // 4 bits per stream channel: the element type − 129 for an enabled stream, 0 for a disabled one; and the
  // mask as the rasteriser last saw it.
  UQUAD sws_uqStreamMask = 0;
  UQUAD sws_uqRasterStreamMask = 0;
  const void *sws_pIndices = nullptr;
  BOOL sws_b16BitIndices = TRUE;
  INDEX sws_ctIndices = 0;
  // Quad q: 4q+1, 4q+2, 4q, 4q, 4q+2, 4q+3. List: 0, 1, 2, ...
  UWORD *sws_puwQuadIndices = nullptr;
  UWORD *sws_puwListIndices = nullptr;
  // Occlusion queries: the one running (-1 for none), the pixels it has counted so far, and the count of
  // every ended query by its index (ready as soon as it ends).
  INDEX sws_iRunningQuery = -1;
  ULONG sws_ulQueryPixels = 0;
  CStaticStackArray<ULONG> sws_aulQueryResults;
};

extern CSfwState sfw_swsState;

// Start, stop and the state reset.
void sfwInitialize(PIX *ppixWidth, PIX *ppixHeight, INDEX iBitsPerPixel, INDEX iReserved, INDEX iRefreshRate);
void sfwFinalize();
void sfwResetState();

// Render state.
void sfwEnableDepthWrite();
void sfwEnableDepthTest();
void sfwEnableAlphaTest();
void sfwEnableBlend();
void sfwEnableClipPlane();
void sfwDisableDepthWrite();
void sfwDisableDepthTest();
void sfwDisableAlphaTest();
void sfwDisableBlend();
void sfwDisableClipPlane();
void sfwBlendFunc(GfxBlend eSource, GfxBlend eDestination);
void sfwAlphaFunc(GfxComp eFunction, FLOAT fReference);
void sfwDepthFunc(GfxComp eFunction);
void sfwDepthRange(FLOAT fNear, FLOAT fFar);
void sfwCullFace(GfxPolyFace eFace);
void sfwFrontFace(GfxPolyFace eWinding);
void sfwColorMask(BOOL bRed, BOOL bGreen, BOOL bBlue, BOOL bAlpha);
BOOL sfwEnableFog();
BOOL sfwDisableFog();
void sfwFogColor(COLOR colFog);
void sfwFogRange(FLOAT fStart, FLOAT fEnd);
void sfwSetProjectionMatrix(const FLOAT *pfMatrix);
void sfwPointSize(FLOAT fSize);
void sfwLineWidth(FLOAT fWidth);
void sfwPolygonMode(GfxPolyMode eMode);
void sfwPolygonOffset(FLOAT fFactor, FLOAT fUnits);
void sfwClearDrawPort(ULONG ulTargets, COLOR colColor, FLOAT fDepth, ULONG ulStencil);
void sfwClearRectangle(ULONG ulTargets, PIX pixX, PIX pixY, PIX pixWidth, PIX pixHeight, COLOR colColor,
                       FLOAT fDepth, ULONG ulStencil);
BOOL sfwSetClipRect(PIX pixX, PIX pixY, PIX pixWidth, PIX pixHeight);

// Textures.
ULONG sfwCreateTexture(PIX pixWidth, PIX pixHeight, PIX pixDepth, BOOL bMipMaps, GfxColorFormat eFormat);
void sfwDeleteTexture(ULONG ulTexture);
void sfwBindTexture(INDEX iUnit, ULONG ulTexture);
void sfwSetTextureWrapping(INDEX iUnit, GfxTexWrap eU, GfxTexWrap eV, GfxTexWrap eW);
void sfwSetTextureFiltering(INDEX iUnit, GfxTexFilter eFilter, INDEX iAnisotropy, FLOAT fLODBias);
void sfwSetTextureBorderColor(INDEX iUnit, COLOR colBorder);
void sfwSetTextureBaseMip(INDEX iUnit, INDEX iLevel);
void sfwUploadTexture(ULONG ulTexture, const void *pData, GfxColorFormat eSourceFormat, INDEX iFirstLevel,
                      INDEX iLastLevel, GfxCubeFace eFace, INDEX iReserved);
// The texture record of a handle, or null for 0, a freed or an unknown handle.
GfxTextureObject *sfwGetTexture(ULONG ulTexture);
// Frees the pixels of every texture (at the stop).
void sfwFreeTextures();

// Streams and drawing.
void sfwResetStreams();
void sfwDisableStream(INDEX iChannel);
void sfwSetStreamBuffer(INDEX iChannel, ULONG ulVertexBuffer, GfxUsageType eType, SLONG slOffset,
                        SLONG slSize, SLONG slStride);
void sfwSetStream(INDEX iChannel, const void *pData, GfxUsageType eType, SLONG slSize, SLONG slStride);
void sfwSetIndexBuffer(ULONG ulVertexBuffer, INDEX iFirstIndex, INDEX ctIndices);
void sfwSetIndices(const void *pIndices, INDEX ctIndices, GfxUsageType eType);
void sfwDrawPrimitives(GfxPrimitive ePrimitive, INDEX ctPrimitives, INDEX iFirstVertex);
void sfwDrawIndexedPrimitives(GfxPrimitive ePrimitive, INDEX ctPrimitives, INDEX ctVertices,
                              INDEX iFirstVertex);
void sfwBuildIndexTables();
void sfwFreeIndexTables();

// What gfxDrawPrimitives hands the rasteriser for a primitive, a count and a first vertex: the number of
// lines or triangles, the number of vertices and the first index in the table it reads. FALSE when nothing is
// drawn.
struct CSfwDrawCounts {
  INDEX dc_ctPrimitives = 0;
  INDEX dc_ctVertices = 0;
  const UWORD *dc_puwIndices = nullptr;
  INDEX dc_iIndexStep = 0; // lines only: 2 for separate lines, 1 for a strip
};
BOOL sfwGetDrawCounts(GfxPrimitive ePrimitive, INDEX ctPrimitives, INDEX iFirstVertex, CSfwDrawCounts &dc);

// Window surfaces and presentation.
BOOL sfwPresent(CCanvas *pCanvas, BOOL bNotFirst);
GfxSurface *sfwCreateWindowSurface(CSystemWindow *pswWindow, GfxColorFormat eDepthFormat);
void sfwDestroySurface(CCanvas *pCanvas);
BOOL sfwResizeWindowSurface(CCanvas *pCanvas);
void sfwSetViewport(CDrawPort *pDrawPort);
void sfwActivateSurface(CCanvas *pCanvas, INDEX iReserved);

// x clamped to lo..hi; NaN gives lo.
inline FLOAT sfwClampF(FLOAT f, FLOAT fLow, FLOAT fHigh) {
  if (!(f > fLow)) return fLow;
  return f < fHigh ? f : fHigh;
}
