// The software renderer's vertex streams, indices and draws, handed to the rasteriser.

#include "engine/gfx/swr/SoftwareRendererInternal.h"

#include <algorithm>

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "engine/gfx/swr/PixelFunctions.h"

namespace {

BOOL IsChannel(INDEX iChannel) {
  if (iChannel >= 0 && iChannel < SFW_STREAM_CHANNELS) return TRUE;
  DBG_CODEGUARD_ONCE();
  return FALSE;
}

// The element size of a stream type; 0 for a type that streams cannot hold.
SLONG TypeSize(GfxUsageType eType) {
  switch (eType) {
  case GFX_UBYTE4N:
    return 4;
  case GFX_SWORD2:
    return 4;
  case GFX_SWORD4:
    return 8;
  case GFX_FLOAT:
    return 4;
  case GFX_FLOAT2:
    return 8;
  case GFX_FLOAT3:
    return 12;
  case GFX_FLOAT4:
    return 16;
  default:
    return 0;
  }
}

void SetChannelBits(INDEX iChannel, ULONG ulBits) {
  UQUAD &uqMask = sfw_swsState.sws_uqStreamMask;
  const INDEX iShift = 4 * iChannel;
  uqMask = (uqMask & ~(UQUAD(0xF) << iShift)) | (UQUAD(ulBits & 0xF) << iShift);
}

void SetStream(INDEX iChannel, const void *pData, GfxUsageType eType, SLONG slSize, SLONG slStride) {
  if (TypeSize(eType) == 0 || pData == nullptr) {
    DBG_CODEGUARD_ONCE();
    SetChannelBits(iChannel, 0);
    return;
  }
  rasSetArray(iChannel, slSize, eType, slStride, pData);
  SetChannelBits(iChannel, ULONG(eType) - 129);
}

// Switches off in the rasteriser the streams that were switched off since the last draw, and hands it the
// shading function and the model and view matrices.
void PrepareDraw() {
  CSfwState &sws = sfw_swsState;
  for (INDEX iChannel = 0; iChannel < SFW_STREAM_CHANNELS; iChannel++) {
    const INDEX iShift = 4 * iChannel;
    const BOOL bWasOn = ((sws.sws_uqRasterStreamMask >> iShift) & 0xF) != 0;
    const BOOL bIsOn = ((sws.sws_uqStreamMask >> iShift) & 0xF) != 0;
    if (bWasOn && !bIsOn) rasClearArray(iChannel);
  }
  sws.sws_uqRasterStreamMask = sws.sws_uqStreamMask;
  // The span functions count nothing: while a query runs every pixel goes through the pixel function.
  rasSetPixelFunction(sfwShadePixel, ras_rsState.rs_pulPassedPixels != nullptr ? nullptr : sfwChooseShadeSpan);
  ras_rsState.rs_mModel = gfx_scState.sc_mModel;
  ras_rsState.rs_mView = gfx_scState.sc_mView;
}

// Limits a count so that iFirst + count · iPerItem + iExtra indices stay inside a table of ctEntries.
INDEX FitInTable(INDEX ctItems, INDEX iFirst, INDEX iPerItem, INDEX iExtra, INDEX ctEntries) {
  const INDEX ctRoom = (ctEntries - iFirst - iExtra) / iPerItem;
  return std::max<INDEX>(0, std::min(ctItems, ctRoom));
}

} // namespace

void sfwBuildIndexTables() {
  CSfwState &sws = sfw_swsState;
  if (sws.sws_puwQuadIndices == nullptr) {
    sws.sws_puwQuadIndices = static_cast<UWORD *>(memAllocateRaw(SFW_INDEX_TABLE_SIZE * sizeof(UWORD)));
    sws.sws_puwListIndices = static_cast<UWORD *>(memAllocateRaw(SFW_INDEX_TABLE_SIZE * sizeof(UWORD)));
  }
  for (INDEX iQuad = 0; iQuad < SFW_INDEX_TABLE_SIZE / 6; iQuad++) {
    static const INDEX aiCorner[6] = {1, 2, 0, 0, 2, 3};
    for (INDEX i = 0; i < 6; i++)
      sws.sws_puwQuadIndices[6 * iQuad + i] = UWORD(4 * iQuad + aiCorner[i]);
  }
  for (INDEX i = 0; i < SFW_INDEX_TABLE_SIZE; i++)
    sws.sws_puwListIndices[i] = UWORD(i);
}

void sfwFreeIndexTables() {
  CSfwState &sws = sfw_swsState;
  memHeapFree(sws.sws_puwQuadIndices);
  memHeapFree(sws.sws_puwListIndices);
  sws.sws_puwQuadIndices = nullptr;
  sws.sws_puwListIndices = nullptr;
}

void sfwResetStreams() {
  sfw_swsState.sws_uqStreamMask = 0;
}

void sfwDisableStream(INDEX iChannel) {
  if (!IsChannel(iChannel)) return;
  SetChannelBits(iChannel, 0);
}

void sfwSetStreamBuffer(INDEX iChannel, ULONG ulVertexBuffer, GfxUsageType eType, SLONG slOffset,
                        SLONG slSize, SLONG slStride) {
  if (!IsChannel(iChannel)) return;
  const GfxBufferRecord *pbr = gfxGetVertexBufferRecord(ulVertexBuffer);
  // The renderer makes no buffer objects, so every buffer's data is in system memory.
  if (pbr == nullptr || pbr->br_pubData == nullptr || slOffset < 0 || slOffset > pbr->br_slSize) {
    DBG_CODEGUARD_ONCE();
    SetChannelBits(iChannel, 0);
    return;
  }
  if (slStride == 0) slStride = TypeSize(eType);
  SetStream(iChannel, pbr->br_pubData + slOffset, eType, slSize, slStride);
}

void sfwSetStream(INDEX iChannel, const void *pData, GfxUsageType eType, SLONG slSize, SLONG slStride) {
  if (!IsChannel(iChannel)) return;
  SetStream(iChannel, pData, eType, slSize, slStride);
}

void sfwSetIndexBuffer(ULONG ulVertexBuffer, INDEX iFirstIndex, INDEX ctIndices) {
  CSfwState &sws = sfw_swsState;
  sws.sws_pIndices = nullptr;
  sws.sws_ctIndices = 0;
  const GfxBufferRecord *pbr = gfxGetVertexBufferRecord(ulVertexBuffer);
  if (pbr == nullptr || pbr->br_pubData == nullptr || iFirstIndex < 0 || ctIndices < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const BOOL b16Bit = (pbr->br_ubType & GFX_INDEX16) != 0;
  const SQUAD sqWidth = b16Bit ? 2 : 4;
  // Indices past the end of the buffer are not read.
  const SQUAD sqAvailable = std::max<SQUAD>(0, pbr->br_slSize / sqWidth - iFirstIndex);
  if (ctIndices > sqAvailable) {
    DBG_CODEGUARD_ONCE();
    ctIndices = INDEX(sqAvailable);
  }
  sws.sws_b16BitIndices = b16Bit;
  sws.sws_pIndices = pbr->br_pubData + iFirstIndex * sqWidth;
  sws.sws_ctIndices = ctIndices;
}

void sfwSetIndices(const void *pIndices, INDEX ctIndices, GfxUsageType eType) {
  CSfwState &sws = sfw_swsState;
  sws.sws_pIndices = pIndices;
  sws.sws_ctIndices = pIndices != nullptr ? std::max<INDEX>(0, ctIndices) : 0;
  sws.sws_b16BitIndices = eType == GFX_UWORD;
}

BOOL sfwGetDrawCounts(GfxPrimitive ePrimitive, INDEX ctPrimitives, INDEX iFirstVertex, CSfwDrawCounts &dc) {
  dc = CSfwDrawCounts();
  const CSfwState &sws = sfw_swsState;
  if (ctPrimitives <= 0 || sws.sws_puwListIndices == nullptr) return FALSE;
  if (iFirstVertex < 0 || iFirstVertex >= SFW_INDEX_TABLE_SIZE) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The tables give indices counted from vertex 0, so a draw from a later vertex reads them from that point;
  // counts are limited so that the reading stays inside the table.
  switch (ePrimitive) {
  case GFX_LINES:
    dc.dc_ctPrimitives = FitInTable(std::min(ctPrimitives, 32766), iFirstVertex, 2, 0, SFW_INDEX_TABLE_SIZE);
    dc.dc_ctVertices = std::min(2 * std::min(ctPrimitives, 32766), SFW_MAX_VERTICES);
    dc.dc_puwIndices = sws.sws_puwListIndices + iFirstVertex;
    dc.dc_iIndexStep = 2;
    break;
  case GFX_LINESTRIP:
    dc.dc_ctPrimitives = FitInTable(std::min(ctPrimitives, 65531), iFirstVertex, 1, 1, SFW_INDEX_TABLE_SIZE);
    dc.dc_ctVertices = std::min(std::min(ctPrimitives, 65531) + 1, SFW_MAX_VERTICES);
    dc.dc_puwIndices = sws.sws_puwListIndices + iFirstVertex;
    dc.dc_iIndexStep = 1;
    break;
  case GFX_TRIANGLES:
    dc.dc_ctPrimitives = FitInTable(std::min(ctPrimitives, 21844), iFirstVertex, 3, 0, SFW_INDEX_TABLE_SIZE);
    dc.dc_ctVertices = std::min(3 * std::min(ctPrimitives, 21844), SFW_MAX_VERTICES);
    dc.dc_puwIndices = sws.sws_puwListIndices + iFirstVertex;
    break;
  case GFX_QUADS: {
    // Quads start at a multiple of 4 vertices: the quad table holds whole quads only.
    if (iFirstVertex % 4 != 0) {
      DBG_CODEGUARD_ONCE();
      return FALSE;
    }
    const INDEX iFirstEntry = 6 * (iFirstVertex / 4);
    const INDEX ctQuads = std::min(ctPrimitives, 21844 / 2);
    dc.dc_ctPrimitives = 2 * FitInTable(ctQuads, iFirstEntry, 6, 0, SFW_INDEX_TABLE_SIZE);
    dc.dc_ctVertices = std::min(4 * std::min(ctPrimitives, SFW_MAX_VERTICES / 4), SFW_MAX_VERTICES);
    dc.dc_puwIndices = sws.sws_puwQuadIndices + iFirstEntry;
    break;
  }
  default:
    // Points, strips and fans are not drawn.
    return FALSE;
  }
  return dc.dc_ctPrimitives > 0;
}

void sfwDrawPrimitives(GfxPrimitive ePrimitive, INDEX ctPrimitives, INDEX iFirstVertex) {
  CSfwDrawCounts dc;
  if (!sfwGetDrawCounts(ePrimitive, ctPrimitives, iFirstVertex, dc)) return;
  PrepareDraw();
  if (ePrimitive == GFX_LINES || ePrimitive == GFX_LINESTRIP) {
    rasDrawLines(dc.dc_ctPrimitives, dc.dc_puwIndices, dc.dc_iIndexStep);
    return;
  }
  rasDrawTriangles(dc.dc_ctPrimitives, dc.dc_puwIndices, 16, dc.dc_ctVertices, iFirstVertex);
}

void sfwDrawIndexedPrimitives(GfxPrimitive ePrimitive, INDEX ctPrimitives, INDEX ctVertices,
                              INDEX iFirstVertex) {
  const CSfwState &sws = sfw_swsState;
  if (ctPrimitives <= 0 || sws.sws_pIndices == nullptr) return;
  // No more primitives than the indices that were set describe.
  const INDEX ctIndices = sws.sws_ctIndices;
  switch (ePrimitive) {
  case GFX_LINES:
  case GFX_LINESTRIP: {
    const BOOL bStrip = ePrimitive == GFX_LINESTRIP;
    const INDEX ctLines = std::min(ctPrimitives, bStrip ? ctIndices - 1 : ctIndices / 2);
    if (ctLines <= 0) return;
    PrepareDraw();
    rasDrawIndexedLines(ctLines, sws.sws_pIndices, sws.sws_b16BitIndices ? 16 : 0, bStrip ? 1 : 2, ctVertices,
                        iFirstVertex);
    return;
  }
  case GFX_TRIANGLES: {
    const INDEX ctTriangles = std::min(ctPrimitives, ctIndices / 3);
    if (ctTriangles <= 0) return;
    PrepareDraw();
    rasDrawTriangles(ctTriangles, sws.sws_pIndices, sws.sws_b16BitIndices ? 16 : 0, ctVertices, iFirstVertex);
    return;
  }
  default:
    return;
  }
}
