#include "engine/gfx/Draw2D.h"

#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/TextureUpload.h"

#include <algorithm>
#include <cmath>

static_assert(sizeof(Vector3f) == 3 * sizeof(FLOAT), "positions are streamed as packed FLOAT3");

namespace {

constexpr INDEX PATTERN_TEXELS = 32;

// The pattern last uploaded, and the line texture it was uploaded into (0: none yet). The start-up leaves the
// content of a new line texture undefined, so its first pattern is always uploaded, pattern 0 included.
ULONG g_ulPatternTexture = 0;
ULONG g_ulCachedPattern = 0;

struct CTexCoord {
  FLOAT tc_fU;
  FLOAT tc_fV;
};

void SetPositions(const Vector3f *pv, INDEX ctVertices) {
  gfxSetStream(GFU_SSI_POS, pv, GFX_FLOAT3, SLONG(ctVertices * sizeof(Vector3f)), SLONG(sizeof(Vector3f)));
}

void SetTexCoords(const CTexCoord *ptc, INDEX ctVertices) {
  gfxSetStream(GFU_SSI_TEX, ptc, GFX_FLOAT2, SLONG(ctVertices * sizeof(CTexCoord)), SLONG(sizeof(CTexCoord)));
}

void SetColors(const COLOR *pcol, INDEX ctVertices) {
  gfxSetStream(GFU_SSI_COL, pcol, GFX_UBYTE4N, SLONG(ctVertices * sizeof(COLOR)), SLONG(sizeof(COLOR)));
}

// The size of a box side truncated to whole pixels, without sign; sizes beyond any canvas (or NaN) are capped
// so that the conversion stays defined.
SLONG WholePixels(FLOAT fSize) {
  const FLOAT fAbs = std::fabs(fSize);
  if (!(fAbs < 1e9f)) return fAbs > 0.0f ? 1000000000 : 0;
  return SLONG(fAbs);
}

// The constant-colour shader, textured by the line pattern unless the pattern is solid.
void SetLineShader(COLOR col, ULONG ulPattern) {
  if (ulPattern == GFU_LINE_SOLID) {
    gfuSetSimpleShader(GFU_SHD_POS);
  } else {
    gfuSetLinePattern(ulPattern);
    gfuSetSimpleShader(GFU_SHD_POS_TEX);
  }
  gfuSetSimpleShaderColor(col);
}

} // namespace

void gfuResetLinePattern() {
  g_ulPatternTexture = 0;
  g_ulCachedPattern = 0;
}

void gfuSetLinePattern(ULONG ulPattern) {
  const ULONG ulTexture = gfx_ulLineTexture;
  gfxBindTexture(0, ulTexture);
  gfxSetTextureWrapping(0, GFX_REPEAT, GFX_REPEAT, GFX_REPEAT);
  gfxSetTextureFiltering(0, GFX_NEAREST_NEAREST_NONE, 1, 0.0f);
  if (ulTexture == 0) return;
  // The cache speaks for the texture it was filled into; a texture made since holds no pattern yet.
  if (ulTexture == g_ulPatternTexture && ulPattern == g_ulCachedPattern) return;
  COLOR acolTexels[PATTERN_TEXELS];
  for (INDEX i = 0; i < PATTERN_TEXELS; i++) {
    acolTexels[i] = (ulPattern >> (31 - i)) & 1 ? 0xFFFFFFFFUL : 0;
  }
  gfxUploadTexture(ulTexture, acolTexels, GFX_RGBA8, 0, 15, GfxCubeFace(0), 0);
  g_ulPatternTexture = ulTexture;
  g_ulCachedPattern = ulPattern;
}

void gfuDrawPoint(const Vector3f &vPosition, COLOR col, FLOAT fSize) {
  if (!(fSize > 0.0001f)) return;
  gfxPointSize(fSize);
  gfxResetStreams();
  gfuSetSimpleShader(GFU_SHD_POS);
  gfuSetSimpleShaderColor(col);
  SetPositions(&vPosition, 1);
  gfxDrawPrimitives(GFX_POINTS, 1, 0);
}

void gfuDrawLine(const Vector3f &v0, const Vector3f &v1, COLOR col, ULONG ulPattern) {
  gfxResetStreams();
  SetLineShader(col, ulPattern);
  const Vector3f av[2] = {v0, v1};
  SetPositions(av, 2);
  // One texel is one pixel along the longer axis.
  const FLOAT fLength = std::max(std::fabs(v1.x - v0.x), std::fabs(v1.y - v0.y));
  const CTexCoord atc[2] = {{0.0f, 0.0f}, {fLength / PATTERN_TEXELS, 0.0f}};
  if (ulPattern != GFU_LINE_SOLID) SetTexCoords(atc, 2);
  gfxDrawPrimitives(GFX_LINES, 1, 0);
}

void gfuDrawRectangle(const Box3f &box, COLOR col, ULONG ulPattern) {
  gfxResetStreams();
  SetLineShader(col, ulPattern);
  const Vector3f av[5] = {
      {box.x0, box.y0, box.z0}, {box.x1, box.y0, box.z0}, {box.x1, box.y1, box.z1},
      {box.x0, box.y1, box.z1}, {box.x0, box.y0, box.z0},
  };
  SetPositions(av, 5);
  // Each edge runs the pattern over the longer side, alternately forwards and backwards. A box given with
  // its corners swapped measures the same.
  const SLONG slWidth = WholePixels(box.x1 - box.x0);
  const SLONG slHeight = WholePixels(box.y1 - box.y0);
  const FLOAT fU = FLOAT(std::max(slWidth, slHeight)) / PATTERN_TEXELS;
  const CTexCoord atc[5] = {{0.0f, 0.0f}, {fU, 0.0f}, {0.0f, 0.0f}, {fU, 0.0f}, {0.0f, 0.0f}};
  if (ulPattern != GFU_LINE_SOLID) SetTexCoords(atc, 5);
  gfxDrawPrimitives(GFX_LINESTRIP, 4, 0);
}

void gfuFillRectangle(const Box3f &box, COLOR colTopLeft, COLOR colTopRight, COLOR colBottomLeft,
                      COLOR colBottomRight) {
  gfxResetStreams();
  gfuSetSimpleShader(GFU_SHD_POS_COL);
  const Vector3f av[4] = {
      {box.x0, box.y0, box.z0}, {box.x0, box.y1, box.z0}, {box.x1, box.y1, box.z1}, {box.x1, box.y0, box.z1}};
  const COLOR acol[4] = {colTopLeft, colBottomLeft, colBottomRight, colTopRight};
  SetPositions(av, 4);
  SetColors(acol, 4);
  gfxDrawPrimitives(GFX_QUADS, 1, 0);
}

void gfuFillDrawPort(COLOR col) {
  const CDrawPort *pdp = gfxGetCurrentDrawPort();
  if (pdp == nullptr) return;
  const Box3f box = {0.0f, 0.0f, 0.0f, FLOAT(pdp->GetWidth()), FLOAT(pdp->GetHeight()), 0.0f};
  gfuFillRectangle(box, col, col, col, col);
}

void gfuFillRectangleF(GfuFillMode eMode, COLOR colFirst, COLOR colSecond) {
  const CDrawPort *pdp = gfxGetCurrentDrawPort();
  if (pdp == nullptr) return;
  const COLOR &a = colFirst, &b = colSecond;
  // The corners top-left, top-right, bottom-left, bottom-right, by mode.
  const COLOR aacolCorners[][4] = {
      {a, a, a, a}, {a, b, a, b}, {b, a, b, a}, {b, b, a, a}, {a, a, b, b},
  };
  const COLOR(&acol)[4] = aacolCorners[std::clamp<INDEX>(eMode, GFU_FILLMODE_MIN, GFU_FILLMODE_MAX)];
  const Box3f box = {0.0f, 0.0f, 0.0f, FLOAT(pdp->GetWidth()), FLOAT(pdp->GetHeight()), 0.0f};
  gfuFillRectangle(box, acol[0], acol[1], acol[2], acol[3]);
}

void gfuFillCheckerboard(INDEX iCellSize, COLOR colEven, COLOR colOdd) {
  const CDrawPort *pdp = gfxGetCurrentDrawPort();
  if (pdp == nullptr) return;
  // A cell of no size would make an endless board.
  if (iCellSize < 1) return;
  const FLOAT fInvCell = 1.0f / FLOAT(iCellSize);
  const INDEX ctColumns = INDEX(std::ceil(FLOAT(pdp->GetWidth()) * fInvCell));
  const INDEX ctRows = INDEX(std::ceil(FLOAT(pdp->GetHeight()) * fInvCell));
  const FLOAT fCell = FLOAT(iCellSize);
  for (INDEX iRow = 0; iRow < ctRows; iRow++) {
    for (INDEX iColumn = 0; iColumn < ctColumns; iColumn++) {
      const COLOR col = (iRow + iColumn) % 2 == 0 ? colEven : colOdd;
      const FLOAT fX = FLOAT(iColumn) * fCell, fY = FLOAT(iRow) * fCell;
      gfuFillRectangle({fX, fY, 0.0f, fX + fCell, fY + fCell, 0.0f}, col, col, col, col);
    }
  }
}

void gfuPutTexture(CTexture *ptx, const Box3f &boxPosition, const Box3f &boxTexCoords, const COLOR *pacol) {
  // Drawing with no texture would sample whatever the unit held last.
  if (ptx == nullptr) return;
  gfxResetStreams();
  gfuSetTexture(0, ptx, 0);
  gfuSetSimpleShader(GFU_SHD_POS_TEX_COL);
  const Box3f &bp = boxPosition, &bt = boxTexCoords;
  const Vector3f av[4] = {
      {bp.x0, bp.y0, bp.z0}, {bp.x0, bp.y1, bp.z1}, {bp.x1, bp.y1, bp.z0}, {bp.x1, bp.y0, bp.z1}};
  const Vector3f avTex[4] = {
      {bt.x0, bt.y0, bt.z0}, {bt.x0, bt.y1, bt.z1}, {bt.x1, bt.y1, bt.z0}, {bt.x1, bt.y0, bt.z1}};
  static const COLOR s_acolWhite[4] = {0xFFFFFFFFUL, 0xFFFFFFFFUL, 0xFFFFFFFFUL, 0xFFFFFFFFUL};
  SetPositions(av, 4);
  gfxSetStream(GFU_SSI_TEX, avTex, GFX_FLOAT3, SLONG(sizeof(avTex)), SLONG(sizeof(Vector3f)));
  SetColors(pacol != nullptr ? pacol : s_acolWhite, 4);
  gfxDrawPrimitives(GFX_QUADS, 1, 0);
}

void gfuClearDrawPort(COLOR col) {
  gfxClearDrawPort(GFX_COLOR_BUFFER, col, 0.0f, 0);
}

void gfuClearRectangle(PIX pixX, PIX pixY, PIX pixWidth, PIX pixHeight, COLOR col) {
  gfxClearRectangle(GFX_COLOR_BUFFER, pixX, pixY, pixWidth, pixHeight, col, 0.0f, 0);
}
