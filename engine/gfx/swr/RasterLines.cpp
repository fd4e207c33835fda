// Line drawing: lines are clipped, projected and walked along their major axis, and the line drawer writes
// colour and depth itself (no pixel function).

#include "core/base/CodeGuard.h"
#include "engine/gfx/swr/FragmentOps.h"
#include "engine/gfx/swr/RasterInternal.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// A point within this distance outside a plane still counts as inside, so that lines lying on a border of the
// view volume are not dropped by rounding.
constexpr FLOAT LINE_CLIP_EPSILON = 0.0001f;

struct CLineEnd {
  Vector4f le_vPosition;
  Vector4f le_vColor;
};

FLOAT Coordinate(const Vector4f &v, INDEX iAxis) {
  return iAxis == 0 ? v.x : (iAxis == 1 ? v.y : v.z);
}

Vector4f Lerp(const Vector4f &vFrom, const Vector4f &vTo, FLOAT fT) {
  return vFrom + (vTo - vFrom) * fT;
}

// Clips the line against the plane k · c <= w of one axis; FALSE when the line lies wholly outside.
BOOL ClipLineToPlane(CLineEnd &le0, CLineEnd &le1, INDEX iAxis, FLOAT fK) {
  const FLOAT fD0 = le0.le_vPosition.w - fK * Coordinate(le0.le_vPosition, iAxis);
  const FLOAT fD1 = le1.le_vPosition.w - fK * Coordinate(le1.le_vPosition, iAxis);
  const BOOL bOut0 = fD0 <= -LINE_CLIP_EPSILON;
  const BOOL bOut1 = fD1 <= -LINE_CLIP_EPSILON;
  if (bOut0 && bOut1) return FALSE;
  if (!bOut0 && !bOut1) return TRUE;
  CLineEnd &leOut = bOut0 ? le0 : le1;
  const CLineEnd &leIn = bOut0 ? le1 : le0;
  const FLOAT fDOut = bOut0 ? fD0 : fD1, fDIn = bOut0 ? fD1 : fD0;
  const FLOAT fT = fDOut / (fDOut - fDIn);
  leOut.le_vPosition = Lerp(leOut.le_vPosition, leIn.le_vPosition, fT);
  leOut.le_vColor = Lerp(leOut.le_vColor, leIn.le_vColor, fT);
  return TRUE;
}

BOOL ClipLine(CLineEnd &le0, CLineEnd &le1) {
  // x >= −w, y >= −w, x <= w, y <= w, z >= −w, z <= w.
  static const struct {
    INDEX iAxis;
    FLOAT fK;
  } aPlanes[] = {{0, -1.0f}, {1, -1.0f}, {0, 1.0f}, {1, 1.0f}, {2, -1.0f}, {2, 1.0f}};
  for (const auto &plane : aPlanes) {
    if (!ClipLineToPlane(le0, le1, plane.iAxis, plane.fK)) return FALSE;
  }
  return TRUE;
}

BOOL IsFinitePoint(const Vector4f &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Writes one point of a line after the viewport, scissor and depth tests.
void PlotLinePoint(FLOAT fX, FLOAT fY, FLOAT fDepth, const Vector4f &vColor) {
  const CRasterState &rs = ras_rsState;
  const CGfxRenderState &grs = gfx_grsRenderState;
  const SLONG slX = SLONG(fX), slY = SLONG(fY);
  if (slX < 0 || slX >= rs.rs_slViewWidth || slY < 0 || slY >= rs.rs_slViewHeight) return;
  if (slX < rs.rs_slScissorX0 || slX >= rs.rs_slScissorX1 || slY < rs.rs_slScissorY0 ||
      slY >= rs.rs_slScissorY1) {
    return;
  }
  const SLONG slIndex = slY * rs.rs_slBufferWidth + slX;
  const ULONG ulDepth = rasFloatBits(fDepth);
  ULONG *pulDepth = rs.rs_pulViewDepth != nullptr ? rs.rs_pulViewDepth + slIndex : nullptr;
  if (grs.grs_bDepthTest && pulDepth != nullptr && !rasComparePasses(grs.grs_eDepthFunc, ulDepth, *pulDepth)) {
    return;
  }
  const COLOR colNew = rasPackColor(vColor);
  if (grs.grs_bAlphaTest && !rasComparePasses(grs.grs_eAlphaFunc, SLONG(colNew >> 24), grs.grs_slAlphaRef)) {
    return;
  }
  if (rs.rs_pulPassedPixels != nullptr) ++*rs.rs_pulPassedPixels;
  if (rs.rs_pcolViewColor != nullptr) {
    COLOR &colStored = rs.rs_pcolViewColor[slIndex];
    colStored = rasOutputColor(grs, colNew, colStored);
  }
  if (grs.grs_bDepthTest && grs.grs_bDepthWrite && pulDepth != nullptr) *pulDepth = ulDepth;
}

// Walks a projected line from its end with the smaller major coordinate, one pixel per whole step; the far
// end's own pixel is not drawn.
void WalkLine(const CLineEnd &leA, const CLineEnd &leB) {
  const Vector4f &vA = leA.le_vPosition, &vB = leB.le_vPosition;
  const BOOL bXMajor = std::fabs(vB.x - vA.x) >= std::fabs(vB.y - vA.y);
  const FLOAT fMajorA = bXMajor ? vA.x : vA.y, fMajorB = bXMajor ? vB.x : vB.y;
  const BOOL bFromB = fMajorB < fMajorA;
  const CLineEnd &leStart = bFromB ? leB : leA;
  const CLineEnd &leEnd = bFromB ? leA : leB;
  const FLOAT fMajorLength = std::fabs(fMajorB - fMajorA);
  const SLONG ctSteps = SLONG(fMajorLength);
  if (ctSteps <= 0) return;

  const FLOAT fInvLength = 1.0f / fMajorLength;
  const Vector4f vDelta = (leEnd.le_vPosition - leStart.le_vPosition) * fInvLength;
  const Vector4f vColorDelta = (leEnd.le_vColor - leStart.le_vColor) * fInvLength;
  Vector4f vPos = leStart.le_vPosition;
  Vector4f vColor = leStart.le_vColor;
  for (SLONG i = 0; i < ctSteps; i++) {
    PlotLinePoint(vPos.x, vPos.y, vPos.z, vColor);
    // The major coordinate advances by exactly one pixel; the others by their share of the length.
    if (bXMajor) {
      vPos.x += 1.0f;
      vPos.y += vDelta.y;
    } else {
      vPos.y += 1.0f;
      vPos.x += vDelta.x;
    }
    vPos.z += vDelta.z;
    vColor = vColor + vColorDelta;
  }
}

Vector4f ReadLineColor(const CRasterArray &ra, INDEX iVertex, const Vector4f &vDefault) {
  if (ra.ra_pData == nullptr || ra.ra_eType != GFX_UBYTE4N) return vDefault;
  COLOR col;
  std::memcpy(&col, static_cast<const UBYTE *>(ra.ra_pData) + ptrdiff_t(iVertex) * ra.ra_slStride,
              sizeof(col));
  return rasUnpackColor(col);
}

} // namespace

void rasDrawLine(const Vector4f &vP0, const Vector4f &vP1, const Vector4f &vC0, const Vector4f &vC1) {
  CLineEnd le0 = {vP0, vC0}, le1 = {vP1, vC1};
  if (!ClipLine(le0, le1)) return;
  le0.le_vPosition = rasProjectPoint(le0.le_vPosition);
  le1.le_vPosition = rasProjectPoint(le1.le_vPosition);
  // An end at w = 0 (or a NaN input) projects to no point at all.
  if (!IsFinitePoint(le0.le_vPosition) || !IsFinitePoint(le1.le_vPosition)) return;
  const CRasterState &rs = ras_rsState;
  const FLOAT fWidth = FLOAT(rs.rs_slViewWidth), fHeight = FLOAT(rs.rs_slViewHeight);
  for (CLineEnd *ple : {&le0, &le1}) {
    ple->le_vPosition.x = rasClampF(ple->le_vPosition.x, 0.0f, fWidth);
    ple->le_vPosition.y = rasClampF(ple->le_vPosition.y, 0.0f, fHeight);
  }
  WalkLine(le0, le1);
}

void rasDrawLines(INDEX ctLines, const UWORD *puwIndices, INDEX iIndexStep) {
  if (ctLines <= 0 || puwIndices == nullptr) return;
  // Any 16-bit index is accepted, as the caller vouches for its arrays.
  rasDrawIndexedLines(ctLines, puwIndices, 16, iIndexStep, 65536, 0);
}

void rasDrawIndexedLines(INDEX ctLines, const void *pIndices, INDEX iIndexWidth, INDEX iIndexStep,
                         INDEX ctVertices, INDEX iFirstVertex) {
  if (ctLines <= 0 || pIndices == nullptr || ctVertices <= 0) return;
  if (!rasBeginDraw()) return;
  const CRasterState &rs = ras_rsState;
  const CRasterArray &raPositions = rs.rs_araArrays[GFU_SSI_POS];
  const CRasterArray &raColors = rs.rs_araArrays[GFU_SSI_COL];
  const auto ReadIndex = [&](INDEX i) -> SQUAD {
    if (iIndexWidth == 0) return SQUAD(static_cast<const ULONG *>(pIndices)[i]);
    return SQUAD(static_cast<const UWORD *>(pIndices)[i]);
  };
  INDEX iPosition = 0;
  for (INDEX iLine = 0; iLine < ctLines; iLine++, iPosition += iIndexStep) {
    const SQUAD sq0 = ReadIndex(iPosition), sq1 = ReadIndex(iPosition + 1);
    // An index outside the vertices of the draw would read past the arrays.
    if (sq0 < iFirstVertex || sq0 - iFirstVertex >= ctVertices || sq1 < iFirstVertex ||
        sq1 - iFirstVertex >= ctVertices) {
      DBG_CODEGUARD_ONCE();
      continue;
    }
    const INDEX i0 = INDEX(sq0), i1 = INDEX(sq1);
    const Vector4f vP0 = rs.rs_mCombined * rasReadPosition(raPositions, i0);
    const Vector4f vP1 = rs.rs_mCombined * rasReadPosition(raPositions, i1);
    rasDrawLine(vP0, vP1, ReadLineColor(raColors, i0, rs.rs_vCurrentColor),
                ReadLineColor(raColors, i1, rs.rs_vCurrentColor));
  }
}
