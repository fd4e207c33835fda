// Triangle drawing: a range of vertices is transformed into a cache, triangles are assembled from indices,
// clipped against the view volume, projected, culled and converted to pixels with perspective-correct
// attributes. Coverage follows the top-left rule with pixel centres at half-integer positions, so triangles
// that share an edge cover every pixel along it exactly once.

#include "core/base/CodeGuard.h"
#include "core/base/StaticStackArray.h"
#include "engine/gfx/swr/RasterInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// A corner whose |x|, |y| or |z| exceeds |w| by no more than this is drawn without clipping.
constexpr FLOAT CLIP_EPSILON = 0.0001f;
// Triangles whose doubled screen area is at most this many square pixels are dropped.
constexpr FLOAT MIN_DOUBLE_AREA = 0.1f;
constexpr INDEX CLIP_BUFFER_SIZE = 16;
constexpr INDEX CACHE_GROW_STEP = 16;

// A vertex of the cache and of the clipper. Element 0 is the position: clip coordinates, and after projection
// screen x, screen y, depth and 1/w. Elements 1-3 are the attributes of input slots 1-3, premultiplied by 1/w
// after projection.
struct CRasterVertex {
  Vector4f rv_avValue[RAS_ATTRIBUTE_SLOTS];
  ULONG rv_ulNeedsClipping;
};

// Changes per screen pixel of a triangle's interpolated values.
struct CRasterGradients {
  FLOAT rg_fDepthDX, rg_fDepthDY;
  FLOAT rg_fOneOverWDX, rg_fOneOverWDY;
  Vector4f rg_avAttributeDX[RAS_ATTRIBUTE_SLOTS];
  Vector4f rg_avAttributeDY[RAS_ATTRIBUTE_SLOTS];
};

// The edge walker: values at the current row and their changes per row.
struct CRasterEdge {
  FLOAT re_fX, re_fXStep;
  SLONG re_slRow, re_ctRows;
  FLOAT re_fDepth, re_fDepthStep;
  FLOAT re_fOneOverW, re_fOneOverWStep;
  Vector4f re_avAttribute[RAS_ATTRIBUTE_SLOTS];
  Vector4f re_avAttributeStep[RAS_ATTRIBUTE_SLOTS];
};

// What one triangle draw shares between its triangles.
struct CTriangleDraw {
  GfxPolyFace td_ePositiveFace; // the face of triangles with a positive doubled area
  // The carried attribute slots (1-3), in order.
  INDEX td_aiAttributes[RAS_ATTRIBUTE_SLOTS - 1];
  INDEX td_ctAttributes;
  // The outline of the current triangle in line mode: clip-space corners and colours.
  Vector4f td_avOutlineCorner[3];
  Vector4f td_avOutlineColor[3];
};

// Kept between draws so that steady drawing allocates nothing; freed when the program ends.
CStaticStackArray<CRasterVertex> s_savCache;
// Beside each cached vertex that needs no clipping, the vertex projected: every triangle that shares it
// would project it the same way.
CStaticStackArray<CRasterVertex> s_savProjected;
CRasterVertex s_arvClipBuffers[2][CLIP_BUFFER_SIZE];
CTriangleDraw s_td;
CRasterSpan s_rsp;

Vector4f &Position(CRasterVertex &rv) {
  return rv.rv_avValue[GFU_SSI_POS];
}
const Vector4f &Position(const CRasterVertex &rv) {
  return rv.rv_avValue[GFU_SSI_POS];
}

FLOAT Coordinate(const Vector4f &v, INDEX iAxis) {
  return iAxis == 0 ? v.x : (iAxis == 1 ? v.y : v.z);
}
void SetCoordinate(Vector4f &v, INDEX iAxis, FLOAT f) {
  (iAxis == 0 ? v.x : (iAxis == 1 ? v.y : v.z)) = f;
}

// An element of an input array, read byte-wise so that any stride is safe.
const UBYTE *ArrayElement(const CRasterArray &ra, INDEX iVertex) {
  return static_cast<const UBYTE *>(ra.ra_pData) + ptrdiff_t(iVertex) * ra.ra_slStride;
}

// An attribute converted by its array's type. Types that carry no attribute here (signed and unsigned words,
// 32-bit integers) give (0, 0, 0, 1) without reading the array.
Vector4f ReadAttribute(const CRasterArray &ra, INDEX iVertex) {
  FLOAT af[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const UBYTE *pub = ArrayElement(ra, iVertex);
  switch (ra.ra_eType) {
  case GFX_UBYTE4N: {
    COLOR col;
    std::memcpy(&col, pub, sizeof(col));
    return rasUnpackColor(col);
  }
  case GFX_FLOAT:
    std::memcpy(af, pub, 1 * sizeof(FLOAT));
    break;
  case GFX_FLOAT2:
    std::memcpy(af, pub, 2 * sizeof(FLOAT));
    break;
  case GFX_FLOAT3:
    std::memcpy(af, pub, 3 * sizeof(FLOAT));
    break;
  case GFX_FLOAT4:
    std::memcpy(af, pub, 4 * sizeof(FLOAT));
    break;
  default:
    break;
  }
  return {af[0], af[1], af[2], af[3]};
}

void SetupAttributes() {
  CRasterState &rs = ras_rsState;
  rs.rs_ulAttributeMask = 1;
  rs.rs_ctAttributes = 0;
  s_td.td_ctAttributes = 0;
  for (INDEX iSlot = 1; iSlot < RAS_ATTRIBUTE_SLOTS; iSlot++) {
    if (rs.rs_araArrays[iSlot].ra_pData == nullptr) continue;
    rs.rs_ulAttributeMask |= ULONG(1) << iSlot;
    rs.rs_ctAttributes = iSlot;
    s_td.td_aiAttributes[s_td.td_ctAttributes++] = iSlot;
  }
}

void ProjectCorner(CRasterVertex &rv);

// Transforms vertices iFirst .. iFirst + ct − 1 into the cache, which grows to hold vertex numbers up to the
// last of them, and projects those that need no clipping.
void TransformVertices(INDEX iFirst, INDEX ct) {
  const CRasterState &rs = ras_rsState;
  const INDEX ctNeeded = iFirst + ct;
  if (ctNeeded > s_savCache.ssa_ctAllocated) {
    const INDEX ctAllocated = (ctNeeded + CACHE_GROW_STEP - 1) / CACHE_GROW_STEP * CACHE_GROW_STEP;
    s_savCache.Resize(ctAllocated);
    s_savProjected.Resize(ctAllocated);
  }
  s_savCache.ssa_ctUsed = ctNeeded;
  const CRasterArray &raPositions = rs.rs_araArrays[GFU_SSI_POS];
  for (INDEX iVertex = iFirst; iVertex < ctNeeded; iVertex++) {
    CRasterVertex &rv = s_savCache.ssa_pElements[iVertex];
    const Vector4f v = rs.rs_mCombined * rasReadPosition(raPositions, iVertex);
    Position(rv) = v;
    const FLOAT fLimit = std::fabs(v.w + CLIP_EPSILON);
    rv.rv_ulNeedsClipping = std::fabs(v.x) > fLimit || std::fabs(v.y) > fLimit || std::fabs(v.z) > fLimit;
    for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
      const INDEX iSlot = s_td.td_aiAttributes[i];
      rv.rv_avValue[iSlot] = ReadAttribute(rs.rs_araArrays[iSlot], iVertex);
    }
    if (!rv.rv_ulNeedsClipping) {
      CRasterVertex &rvProjected = s_savProjected.ssa_pElements[iVertex];
      rvProjected = rv;
      ProjectCorner(rvProjected);
    }
  }
}

// How far a clip-space point lies inside the plane k · c <= w of one axis; negative outside.
inline FLOAT ClipDistance(const Vector4f &v, INDEX iAxis, FLOAT fK) {
  return v.w - fK * Coordinate(v, iAxis);
}

// The planes of the view volume in the order the clipper takes them: z <= w, z >= −w, y <= w, y >= −w,
// x <= w, x >= −w.
struct CClipPlane {
  INDEX cp_iAxis;
  FLOAT cp_fK;
};
constexpr CClipPlane CLIP_PLANES[] = {{2, 1.0f}, {2, -1.0f}, {1, 1.0f}, {1, -1.0f}, {0, 1.0f}, {0, -1.0f}};

// Clips a polygon against the plane k · c <= w of one axis; returns the number of corners written. A shared
// edge clips to the same point from both sides: the crossing is always interpolated from the outside corner.
// Rounding can make a nearly flat polygon cross a plane more than twice; the output is then capped at the
// buffer's size instead of running past it, and the polygon is dropped.
INDEX rasClipPolygon(const CRasterVertex *prvIn, INDEX ctIn, CRasterVertex *prvOut, INDEX iAxis, FLOAT fK) {
  const ULONG ulMask = ras_rsState.rs_ulAttributeMask;
  INDEX ctOut = 0;
  auto emit = [&](const CRasterVertex &rv) {
    if (ctOut < CLIP_BUFFER_SIZE) prvOut[ctOut] = rv;
    ctOut++;
  };
  auto distance = [&](const CRasterVertex &rv) { return ClipDistance(Position(rv), iAxis, fK); };
  auto crossing = [&](const CRasterVertex &rvOut, FLOAT fDOut, const CRasterVertex &rvIn, FLOAT fDIn) {
    const FLOAT fT = fDOut / (fDOut - fDIn);
    CRasterVertex rv = rvOut;
    for (INDEX iSlot = 0; iSlot < RAS_ATTRIBUTE_SLOTS; iSlot++) {
      if (!(ulMask & (ULONG(1) << iSlot))) continue;
      rv.rv_avValue[iSlot] =
          rvOut.rv_avValue[iSlot] + (rvIn.rv_avValue[iSlot] - rvOut.rv_avValue[iSlot]) * fT;
    }
    SetCoordinate(Position(rv), iAxis, fK * Position(rv).w);
    return rv;
  };

  const CRasterVertex *prvPrev = &prvIn[ctIn - 1];
  FLOAT fDPrev = distance(*prvPrev);
  for (INDEX i = 0; i < ctIn; i++) {
    const CRasterVertex &rvCur = prvIn[i];
    const FLOAT fDCur = distance(rvCur);
    const BOOL bPrevIn = fDPrev >= 0.0f, bCurIn = fDCur >= 0.0f;
    if (bPrevIn) {
      emit(*prvPrev);
      if (!bCurIn) emit(crossing(rvCur, fDCur, *prvPrev, fDPrev));
    } else if (bCurIn) {
      emit(crossing(*prvPrev, fDPrev, rvCur, fDCur));
    }
    prvPrev = &rvCur;
    fDPrev = fDCur;
  }
  return ctOut <= CLIP_BUFFER_SIZE ? ctOut : 0;
}

// Clips the polygon in the first clip buffer against the view volume; returns the buffer that holds the
// result and its corner count (0 when nothing is left).
CRasterVertex *ClipToViewVolume(INDEX &ctCorners) {
  INDEX iBuffer = 0;
  for (const CClipPlane &cp : CLIP_PLANES) {
    ctCorners = rasClipPolygon(s_arvClipBuffers[iBuffer], ctCorners, s_arvClipBuffers[1 - iBuffer],
                               cp.cp_iAxis, cp.cp_fK);
    iBuffer = 1 - iBuffer;
    if (ctCorners == 0) break;
  }
  return s_arvClipBuffers[iBuffer];
}

// TRUE when clipping would leave nothing of a triangle, found without copying and clipping it: a plane has
// all three corners outside while every plane the clipper takes before it has all three inside. Those planes
// hand the corners on unchanged (only starting from another one), and this one then keeps none, by the very
// distances the clipper computes. Text and lists draw many glyphs and rows wholly beyond the view's edges.
BOOL ClippedAway(const CRasterVertex *const aprv[3]) {
  for (const CClipPlane &cp : CLIP_PLANES) {
    INDEX ctInside = 0;
    for (INDEX i = 0; i < 3; i++)
      ctInside += ClipDistance(Position(*aprv[i]), cp.cp_iAxis, cp.cp_fK) >= 0.0f ? 1 : 0;
    if (ctInside == 0) return TRUE;
    if (ctInside < 3) return FALSE;
  }
  return FALSE;
}

void ProjectCorner(CRasterVertex &rv) {
  const Vector4f v = rasProjectPoint(Position(rv));
  Position(rv) = v;
  for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
    Vector4f &vAttribute = rv.rv_avValue[s_td.td_aiAttributes[i]];
    vAttribute = vAttribute * v.w;
  }
}

FLOAT DoubleArea(const Vector4f &vA, const Vector4f &vB, const Vector4f &vC) {
  return (vB.x - vC.x) * (vA.y - vC.y) - (vA.x - vC.x) * (vB.y - vC.y);
}

// Gradient of a value over the plane through three corners with the given doubled area, in x and in y.
void PlaneGradient(const Vector4f &vA, const Vector4f &vB, const Vector4f &vC, FLOAT fA, FLOAT fB, FLOAT fC,
                   FLOAT fInvArea, FLOAT &fDX, FLOAT &fDY) {
  fDX = ((fB - fC) * (vA.y - vC.y) - (fA - fC) * (vB.y - vC.y)) * fInvArea;
  fDY = ((fA - fC) * (vB.x - vC.x) - (fB - fC) * (vA.x - vC.x)) * fInvArea;
}

void ComputeGradients(const CRasterVertex &rvA, const CRasterVertex &rvB, const CRasterVertex &rvC,
                      FLOAT fArea, CRasterGradients &rg) {
  const Vector4f &vA = Position(rvA), &vB = Position(rvB), &vC = Position(rvC);
  const FLOAT fInvArea = 1.0f / fArea;
  PlaneGradient(vA, vB, vC, vA.z, vB.z, vC.z, fInvArea, rg.rg_fDepthDX, rg.rg_fDepthDY);
  PlaneGradient(vA, vB, vC, vA.w, vB.w, vC.w, fInvArea, rg.rg_fOneOverWDX, rg.rg_fOneOverWDY);
  for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
    const INDEX iSlot = s_td.td_aiAttributes[i];
    const Vector4f &a = rvA.rv_avValue[iSlot], &b = rvB.rv_avValue[iSlot], &c = rvC.rv_avValue[iSlot];
    Vector4f &vDX = rg.rg_avAttributeDX[iSlot], &vDY = rg.rg_avAttributeDY[iSlot];
    PlaneGradient(vA, vB, vC, a.x, b.x, c.x, fInvArea, vDX.x, vDY.x);
    PlaneGradient(vA, vB, vC, a.y, b.y, c.y, fInvArea, vDX.y, vDY.y);
    PlaneGradient(vA, vB, vC, a.z, b.z, c.z, fInvArea, vDX.z, vDY.z);
    PlaneGradient(vA, vB, vC, a.w, b.w, c.w, fInvArea, vDX.w, vDY.w);
  }
}

// Moves a float by a number of steps of its last bit. For non-negative depths this is the integer added to
// the float's bits; counting through zero into the negatives keeps a step below 0.0 a small negative number
// instead of a NaN.
FLOAT OffsetByUnits(FLOAT f, SLONG slUnits) {
  if (slUnits == 0 || !std::isfinite(f)) return f;
  constexpr SQUAD MAX_FINITE = 0x7F7FFFFF;
  const ULONG ulBits = rasFloatBits(f);
  SQUAD sqKey = (ulBits & 0x80000000) ? -SQUAD(ulBits & 0x7FFFFFFF) : SQUAD(ulBits);
  sqKey = std::clamp(sqKey + slUnits, -MAX_FINITE, MAX_FINITE);
  const ULONG ulResult = sqKey >= 0 ? ULONG(sqKey) : (0x80000000 | ULONG(-sqKey));
  return std::bit_cast<FLOAT>(ulResult);
}

// A float row or column position rounded up to a whole pixel, kept within lo..hi (NaN gives lo).
SLONG CeilToPixel(FLOAT f, SLONG slLow, SLONG slHigh) {
  return rasCeilToInt(rasClampF(f, FLOAT(slLow), FLOAT(slHigh)));
}

// The columns a span covers between its left and right edges' positions: the first and the end (exclusive)
// column whose centre lies at or right of each, kept within 0..width and the scissor rectangle. Both are
// CeilToPixel(x − 0.5, 0, width), worked out together.
inline void SpanColumns(FLOAT fXL, FLOAT fXR, SLONG slWidth, SLONG slScissorX0, SLONG slScissorX1,
                        SLONG &slFirst, SLONG &slEnd) {
#if defined(__SSE2__)
  __m128 x = _mm_sub_ps(_mm_unpacklo_ps(_mm_set_ss(fXL), _mm_set_ss(fXR)), _mm_set1_ps(0.5f));
  // As rasClampF: NaN gives the low end.
  x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(FLOAT(slWidth)));
  // Not negative, so truncation rounds down; a position above its truncation rounds up.
  const __m128i xTruncated = _mm_cvttps_epi32(x);
  const __m128i xCeiling =
      _mm_sub_epi32(xTruncated, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(xTruncated), x)));
  slFirst = std::max(_mm_cvtsi128_si32(xCeiling), slScissorX0);
  slEnd = std::min(_mm_cvtsi128_si32(_mm_shuffle_epi32(xCeiling, 1)), slScissorX1);
#else
  slFirst = std::max(CeilToPixel(fXL - 0.5f, 0, slWidth), slScissorX0);
  slEnd = std::min(CeilToPixel(fXR - 0.5f, 0, slWidth), slScissorX1);
#endif
}

// Sets up the rows and columns of the edge from P down to Q: it covers the rows whose pixel centre lies at
// or below P and above Q. Returns the vertical prestep, from P to the first row's centre.
FLOAT SetupEdgeExtent(const Vector4f &vP, const Vector4f &vQ, CRasterEdge &re) {
  const SLONG slHeight = ras_rsState.rs_slViewHeight;
  re.re_slRow = CeilToPixel(vP.y - 0.5f, -1, slHeight + 1);
  re.re_ctRows = CeilToPixel(vQ.y - 0.5f, -1, slHeight + 1) - re.re_slRow;
  const FLOAT fPrestepY = FLOAT(re.re_slRow) - (vP.y - 0.5f);
  // A flat edge covers no rows; its slope is left at 0 rather than divided by zero.
  const FLOAT fDY = vQ.y - vP.y;
  re.re_fXStep = fDY > 0.0f ? (vQ.x - vP.x) / fDY : 0.0f;
  re.re_fX = vP.x + fPrestepY * re.re_fXStep;
  return fPrestepY;
}

// Sets up the edge from P down to Q with the interpolated values.
void rasSetupEdge(const CRasterVertex &rvP, const CRasterVertex &rvQ, const CRasterGradients &rg,
                  SLONG slUnits, FLOAT fSlope, CRasterEdge &re) {
  const Vector4f &vP = Position(rvP);
  const FLOAT fPrestepY = SetupEdgeExtent(vP, Position(rvQ), re);
  const FLOAT fPrestepX = re.re_fX - vP.x;

  re.re_fDepth = vP.z + fPrestepX * rg.rg_fDepthDX + fPrestepY * rg.rg_fDepthDY;
  re.re_fDepthStep = re.re_fXStep * rg.rg_fDepthDX + rg.rg_fDepthDY;
  re.re_fDepth = OffsetByUnits(re.re_fDepth, slUnits) + fSlope;
  re.re_fOneOverW = vP.w + fPrestepX * rg.rg_fOneOverWDX + fPrestepY * rg.rg_fOneOverWDY;
  re.re_fOneOverWStep = re.re_fXStep * rg.rg_fOneOverWDX + rg.rg_fOneOverWDY;
  for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
    const INDEX iSlot = s_td.td_aiAttributes[i];
    const Vector4f &vDX = rg.rg_avAttributeDX[iSlot], &vDY = rg.rg_avAttributeDY[iSlot];
    re.re_avAttribute[iSlot] = rvP.rv_avValue[iSlot] + vDX * fPrestepX + vDY * fPrestepY;
    re.re_avAttributeStep[iSlot] = vDX * re.re_fXStep + vDY;
  }
}

// Steps only the edge's column and row: enough for a right edge, whose interpolated values no span reads.
inline void StepEdgeExtent(CRasterEdge &re) {
  re.re_fX += re.re_fXStep;
  re.re_slRow++;
  re.re_ctRows--;
}

inline void StepEdge(CRasterEdge &re) {
  StepEdgeExtent(re);
  re.re_fDepth += re.re_fDepthStep;
  re.re_fOneOverW += re.re_fOneOverWStep;
  for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
    const INDEX iSlot = s_td.td_aiAttributes[i];
    re.re_avAttribute[iSlot] = re.re_avAttribute[iSlot] + re.re_avAttributeStep[iSlot];
  }
}

// One scanline between the left and the right edge. Pixels outside the scissor rectangle are skipped before
// the loop rather than tested one by one; the pixel function is called for exactly the same pixels.
void rasDrawSpan(const CRasterEdge &reL, const CRasterEdge &reR, const CRasterGradients &rg) {
  CRasterState &rs = ras_rsState;
  const SLONG slRow = reL.re_slRow;
  if (slRow < rs.rs_slScissorY0 || slRow >= rs.rs_slScissorY1) return;
  const SLONG slWidth = rs.rs_slViewWidth;
  SLONG slFirst, slEnd;
  SpanColumns(reL.re_fX, reR.re_fX, slWidth, rs.rs_slScissorX0, rs.rs_slScissorX1, slFirst, slEnd);
  if (slEnd <= slFirst) return;

  const FLOAT fPrestepX = FLOAT(slFirst) - (reL.re_fX - 0.5f);
  FLOAT fDepth = reL.re_fDepth + fPrestepX * rg.rg_fDepthDX;
  FLOAT fOneOverW = reL.re_fOneOverW + fPrestepX * rg.rg_fOneOverWDX;
  Vector4f avAttribute[RAS_ATTRIBUTE_SLOTS];
  for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
    const INDEX iSlot = s_td.td_aiAttributes[i];
    avAttribute[iSlot] = reL.re_avAttribute[iSlot] + rg.rg_avAttributeDX[iSlot] * fPrestepX;
  }
  if (rs.rs_pfSpanFunction != nullptr) {
    CRasterSpan &rsp = s_rsp;
    rsp.rsp_slRow = slRow;
    rsp.rsp_slFirst = slFirst;
    rsp.rsp_slEnd = slEnd;
    // The changes per pixel were set for the whole triangle.
    rsp.rsp_fDepth = fDepth;
    rsp.rsp_fOneOverW = fOneOverW;
    for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
      const INDEX iSlot = s_td.td_aiAttributes[i];
      rsp.rsp_avAttribute[iSlot] = avAttribute[iSlot];
    }
    rs.rs_pfSpanFunction(rsp);
    return;
  }

  CRasterFragment &rf = rs.rs_rfFragment;
  rf.rf_y = slRow;
  rs.rs_slPixelIndex = slRow * rs.rs_slBufferWidth + slFirst;
  const FRasterPixelFunction pfPixel = rs.rs_pfPixelFunction;
  for (SLONG slX = slFirst; slX < slEnd; slX++) {
    rf.rf_x = slX;
    rf.rf_z = rasClampF(fDepth, 0.0f, 1.0f);
    rf.rf_w = fOneOverW;
    const FLOAT fW = 1.0f / fOneOverW;
    for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
      const INDEX iSlot = s_td.td_aiAttributes[i];
      rf.rf_avAttribute[iSlot] = avAttribute[iSlot] * fW;
      avAttribute[iSlot] = avAttribute[iSlot] + rg.rg_avAttributeDX[iSlot];
    }
    pfPixel();
    fDepth += rg.rg_fDepthDX;
    fOneOverW += rg.rg_fOneOverWDX;
    rs.rs_slPixelIndex++;
  }
}

// The rows between the left and the right edge for a span function that reads only each span's row and
// extent: the same rows and columns as rasDrawSpan and StepEdge give, without the interpolated values. With
// a plain fill the colour is stored here rather than through a call per row.
template <BOOL bFill> void ScanExtents(CRasterEdge &reL, CRasterEdge &reR, SLONG ctRows) {
  const CRasterState &rs = ras_rsState;
  CRasterSpan &rsp = s_rsp;
  const FRasterSpanFunction pfSpan = rs.rs_pfSpanFunction;
  const SLONG slWidth = rs.rs_slViewWidth;
  const SLONG slScissorX0 = rs.rs_slScissorX0, slScissorX1 = rs.rs_slScissorX1;
  const SLONG slScissorY0 = rs.rs_slScissorY0, slScissorY1 = rs.rs_slScissorY1;
  COLOR *const pcolView = rs.rs_pcolViewColor;
  const SLONG slPitch = rs.rs_slBufferWidth;
  const CRasterFill fill = rasPrepareFill(rs.rs_colSpanFill);
  // The edges' columns in locals, which the stores below cannot alias.
  FLOAT fXL = reL.re_fX, fXR = reR.re_fX;
  const FLOAT fXStepL = reL.re_fXStep, fXStepR = reR.re_fXStep;
  SLONG slRow = reL.re_slRow;
  for (SLONG i = 0; i < ctRows; i++, slRow++) {
    if (slRow >= slScissorY0 && slRow < slScissorY1) {
      SLONG slFirst, slEnd;
      SpanColumns(fXL, fXR, slWidth, slScissorX0, slScissorX1, slFirst, slEnd);
      if (slEnd > slFirst) {
        if constexpr (bFill) {
          rasFillWords(pcolView + slRow * slPitch + slFirst, slEnd - slFirst, fill);
        } else {
          rsp.rsp_slRow = slRow;
          rsp.rsp_slFirst = slFirst;
          rsp.rsp_slEnd = slEnd;
          pfSpan(rsp);
        }
      }
    }
    fXL += fXStepL;
    fXR += fXStepR;
  }
  const SLONG ctDone = std::max<SLONG>(ctRows, 0);
  reL.re_fX = fXL;
  reR.re_fX = fXR;
  for (CRasterEdge *pre : {&reL, &reR}) {
    pre->re_slRow += ctDone;
    pre->re_ctRows -= ctDone;
  }
}

// A triangle whose span function reads only each span's row and extent: only the edges' columns are set up
// and stepped.
void ScanTriangleExtents(const Vector4f avCorner[3]) {
  const Vector4f *pvTop = &avCorner[0], *pvMid = &avCorner[1], *pvBottom = &avCorner[2];
  if (pvMid->y < pvTop->y) std::swap(pvMid, pvTop);
  if (pvBottom->y < pvMid->y) std::swap(pvBottom, pvMid);
  if (pvMid->y < pvTop->y) std::swap(pvMid, pvTop);
  CRasterEdge reLong, reUpper, reLower;
  SetupEdgeExtent(*pvTop, *pvBottom, reLong);
  SetupEdgeExtent(*pvTop, *pvMid, reUpper);
  SetupEdgeExtent(*pvMid, *pvBottom, reLower);
  const Vector4f &vT = *pvTop, &vM = *pvMid, &vB = *pvBottom;
  const BOOL bLongIsLeft = (vM.x - vT.x) * (vB.y - vT.y) - (vM.y - vT.y) * (vB.x - vT.x) > 0.0f;
  const BOOL bFill = ras_rsState.rs_bSpanFill;
  for (CRasterEdge *preShort : {&reUpper, &reLower}) {
    CRasterEdge &reL = bLongIsLeft ? reLong : *preShort;
    CRasterEdge &reR = bLongIsLeft ? *preShort : reLong;
    if (bFill) {
      ScanExtents<TRUE>(reL, reR, preShort->re_ctRows);
    } else {
      ScanExtents<FALSE>(reL, reR, preShort->re_ctRows);
    }
  }
}

void DrawOutline() {
  for (INDEX i = 0; i < 3; i++) {
    const INDEX j = (i + 1) % 3;
    rasDrawLine(s_td.td_avOutlineCorner[i], s_td.td_avOutlineCorner[j], s_td.td_avOutlineColor[i],
                s_td.td_avOutlineColor[j]);
  }
}

// A projected triangle set up for scanning with its interpolated values.
struct CTriangleScan {
  CRasterGradients ts_rg;
  CRasterEdge ts_reLong, ts_reUpper, ts_reLower;
  BOOL ts_bLongIsLeft;
};

// Sets up one projected triangle. FALSE when nothing is left to scan: the triangle covers nothing, is culled,
// or was drawn already as an outline or by its spans' extents alone.
BOOL SetupTriangle(const CRasterVertex &rvA, const CRasterVertex &rvB, const CRasterVertex &rvC,
                   CTriangleScan &ts) {
  const CRasterState &rs = ras_rsState;
  const CGfxRenderState &grs = gfx_grsRenderState;
  // A non-finite area means a corner that projected to no point (w = 0, or NaN or infinite input).
  const FLOAT fArea = DoubleArea(Position(rvA), Position(rvB), Position(rvC));
  if (!std::isfinite(fArea) || std::fabs(fArea) <= MIN_DOUBLE_AREA) return FALSE;
  const GfxPolyFace eFace =
      fArea > 0.0f ? s_td.td_ePositiveFace : (s_td.td_ePositiveFace == GFX_FRONT ? GFX_BACK : GFX_FRONT);
  if (eFace == grs.grs_eCullFace) return FALSE;
  if (grs.grs_ePolyMode == GFX_LINE) {
    DrawOutline();
    return FALSE;
  }

  Vector4f avCorner[3] = {Position(rvA), Position(rvB), Position(rvC)};
  const FLOAT fWidth = FLOAT(rs.rs_slViewWidth), fHeight = FLOAT(rs.rs_slViewHeight);
  for (Vector4f &v : avCorner) {
    v.x = rasClampF(v.x, 0.0f, fWidth);
    v.y = rasClampF(v.y, 0.0f, fHeight);
  }
  // The gradients describe the plane through the clamped corners, so they are divided by those corners' own
  // area: clamping can shrink a triangle or even turn it over, and one that it flattens covers nothing.
  const FLOAT fClampedArea = DoubleArea(avCorner[0], avCorner[1], avCorner[2]);
  if (std::fabs(fClampedArea) <= MIN_DOUBLE_AREA) return FALSE;
  if (rs.rs_bSpanExtentOnly) {
    ScanTriangleExtents(avCorner);
    return FALSE;
  }
  CRasterVertex arv[3] = {rvA, rvB, rvC};
  for (INDEX i = 0; i < 3; i++)
    Position(arv[i]) = avCorner[i];
  CRasterGradients &rg = ts.ts_rg;
  ComputeGradients(arv[0], arv[1], arv[2], fClampedArea, rg);

  FLOAT fFactor = grs.grs_fOffsetFactor, fUnits = grs.grs_fOffsetUnits;
  if (eFace == GFX_FRONT) {
    fFactor += grs.grs_fFrontOffsetFactor;
    fUnits += grs.grs_fFrontOffsetUnits;
  }
  const FLOAT fSlope = std::min(std::max(std::fabs(rg.rg_fDepthDX), std::fabs(rg.rg_fDepthDY)) * fFactor,
                                0.1f * rs.rs_fDepthScale);
  const SLONG slUnits = SLONG(rasClampF(fUnits, -1e9f, 1e9f));

  const CRasterVertex *prvTop = &arv[0], *prvMid = &arv[1], *prvBottom = &arv[2];
  if (Position(*prvMid).y < Position(*prvTop).y) std::swap(prvMid, prvTop);
  if (Position(*prvBottom).y < Position(*prvMid).y) std::swap(prvBottom, prvMid);
  if (Position(*prvMid).y < Position(*prvTop).y) std::swap(prvMid, prvTop);

  rasSetupEdge(*prvTop, *prvBottom, rg, slUnits, fSlope, ts.ts_reLong);
  rasSetupEdge(*prvTop, *prvMid, rg, slUnits, fSlope, ts.ts_reUpper);
  rasSetupEdge(*prvMid, *prvBottom, rg, slUnits, fSlope, ts.ts_reLower);
  const Vector4f &vT = Position(*prvTop), &vM = Position(*prvMid), &vB = Position(*prvBottom);
  ts.ts_bLongIsLeft = (vM.x - vT.x) * (vB.y - vT.y) - (vM.y - vT.y) * (vB.x - vT.x) > 0.0f;
  return TRUE;
}

// Hands a span function a triangle's changes per pixel, which hold for all its spans.
void SetSpanGradients(const CRasterGradients &rg, CRasterSpan &rsp) {
  rsp.rsp_fDepthDX = rg.rg_fDepthDX;
  rsp.rsp_fOneOverWDX = rg.rg_fOneOverWDX;
  for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
    const INDEX iSlot = s_td.td_aiAttributes[i];
    rsp.rsp_avAttributeDX[iSlot] = rg.rg_avAttributeDX[iSlot];
  }
}

void ScanTriangle(CTriangleScan &ts) {
  const CRasterGradients &rg = ts.ts_rg;
  if (ras_rsState.rs_pfSpanFunction != nullptr) SetSpanGradients(rg, s_rsp);
  for (CRasterEdge *preShort : {&ts.ts_reUpper, &ts.ts_reLower}) {
    CRasterEdge &reL = ts.ts_bLongIsLeft ? ts.ts_reLong : *preShort;
    CRasterEdge &reR = ts.ts_bLongIsLeft ? *preShort : ts.ts_reLong;
    while (preShort->re_ctRows > 0) {
      rasDrawSpan(reL, reR, rg);
      StepEdge(reL);
      StepEdgeExtent(reR);
    }
  }
}

// Sets up and scans one projected triangle.
void rasDrawTriangle(const CRasterVertex &rvA, const CRasterVertex &rvB, const CRasterVertex &rvC) {
  CTriangleScan ts;
  if (SetupTriangle(rvA, rvB, rvC, ts)) ScanTriangle(ts);
}

// The span of a triangle's current row, with its values at the first pixel, as rasDrawSpan hands it to the
// span function; then steps the triangle to its next row. FALSE when the row has no pixels to draw.
BOOL NextRowSpan(CTriangleScan &ts, CRasterSpan &rsp) {
  CRasterEdge &reShort = ts.ts_reUpper.re_ctRows > 0 ? ts.ts_reUpper : ts.ts_reLower;
  CRasterEdge &reL = ts.ts_bLongIsLeft ? ts.ts_reLong : reShort;
  CRasterEdge &reR = ts.ts_bLongIsLeft ? reShort : ts.ts_reLong;
  const CRasterState &rs = ras_rsState;
  const CRasterGradients &rg = ts.ts_rg;
  const SLONG slRow = reL.re_slRow;
  BOOL bSpan = FALSE;
  if (slRow >= rs.rs_slScissorY0 && slRow < rs.rs_slScissorY1) {
    SLONG slFirst, slEnd;
    SpanColumns(reL.re_fX, reR.re_fX, rs.rs_slViewWidth, rs.rs_slScissorX0, rs.rs_slScissorX1, slFirst, slEnd);
    if (slEnd > slFirst) {
      const FLOAT fPrestepX = FLOAT(slFirst) - (reL.re_fX - 0.5f);
      rsp.rsp_slRow = slRow;
      rsp.rsp_slFirst = slFirst;
      rsp.rsp_slEnd = slEnd;
      rsp.rsp_fDepth = reL.re_fDepth + fPrestepX * rg.rg_fDepthDX;
      rsp.rsp_fOneOverW = reL.re_fOneOverW + fPrestepX * rg.rg_fOneOverWDX;
      for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
        const INDEX iSlot = s_td.td_aiAttributes[i];
        rsp.rsp_avAttribute[iSlot] = reL.re_avAttribute[iSlot] + rg.rg_avAttributeDX[iSlot] * fPrestepX;
      }
      bSpan = TRUE;
    }
  }
  StepEdge(reL);
  StepEdgeExtent(reR);
  return bSpan;
}

BOOL SameBits(FLOAT f1, FLOAT f2) {
  return rasFloatBits(f1) == rasFloatBits(f2);
}

// TRUE when two triangles hand their spans the same changes per pixel, bit for bit.
BOOL SameGradients(const CRasterGradients &rg1, const CRasterGradients &rg2) {
  if (!SameBits(rg1.rg_fDepthDX, rg2.rg_fDepthDX) || !SameBits(rg1.rg_fOneOverWDX, rg2.rg_fOneOverWDX)) {
    return FALSE;
  }
  for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
    const Vector4f &v1 = rg1.rg_avAttributeDX[s_td.td_aiAttributes[i]];
    const Vector4f &v2 = rg2.rg_avAttributeDX[s_td.td_aiAttributes[i]];
    if (!SameBits(v1.x, v2.x) || !SameBits(v1.y, v2.y) || !SameBits(v1.z, v2.z) || !SameBits(v1.w, v2.w)) {
      return FALSE;
    }
  }
  return TRUE;
}

// A value stepped pixel by pixel across a span, as the span functions step it.
FLOAT StepAcross(FLOAT f, FLOAT fStep, SLONG ctPixels) {
  for (SLONG i = 0; i < ctPixels; i++)
    f += fStep;
  return f;
}

// TRUE when the right span starts where the left one ends and with the very values that stepping the left
// one's across gives there, so that one span over both gives every pixel the same bytes. The two triangles'
// changes per pixel must be the same.
BOOL SpanGoesOn(const CRasterSpan &rspL, const CRasterSpan &rspR) {
  if (rspL.rsp_slEnd != rspR.rsp_slFirst) return FALSE;
  const SLONG ct = rspL.rsp_slEnd - rspL.rsp_slFirst;
  if (!SameBits(StepAcross(rspL.rsp_fOneOverW, rspL.rsp_fOneOverWDX, ct), rspR.rsp_fOneOverW) ||
      !SameBits(StepAcross(rspL.rsp_fDepth, rspL.rsp_fDepthDX, ct), rspR.rsp_fDepth)) {
    return FALSE;
  }
  for (INDEX i = 0; i < s_td.td_ctAttributes; i++) {
    const INDEX iSlot = s_td.td_aiAttributes[i];
    const Vector4f &vL = rspL.rsp_avAttribute[iSlot], &vDX = rspL.rsp_avAttributeDX[iSlot];
    const Vector4f &vR = rspR.rsp_avAttribute[iSlot];
    if (!SameBits(StepAcross(vL.x, vDX.x, ct), vR.x) || !SameBits(StepAcross(vL.y, vDX.y, ct), vR.y) ||
        !SameBits(StepAcross(vL.z, vDX.z, ct), vR.z) || !SameBits(StepAcross(vL.w, vDX.w, ct), vR.w)) {
      return FALSE;
    }
  }
  return TRUE;
}

CRasterSpan s_rspSecond;

// Draws two projected triangles that share an edge, such as the halves of a glyph's quad, row by row together:
// where one's span goes on seamlessly from the other's, the span function draws the row once. Every pixel
// gets the same bytes as drawing the triangles one after the other: their pixels are apart, each row's spans
// go in the triangles' order, and a span is joined only where its values are those that the other's give.
void rasDrawTrianglePair(const CRasterVertex *const aprvFirst[3], const CRasterVertex *const aprvSecond[3]) {
  CTriangleScan ts1, ts2;
  const BOOL bScan1 = SetupTriangle(*aprvFirst[0], *aprvFirst[1], *aprvFirst[2], ts1);
  const BOOL bScan2 = SetupTriangle(*aprvSecond[0], *aprvSecond[1], *aprvSecond[2], ts2);
  // Row by row together only when both cover the same rows.
  if (!bScan1 || !bScan2 || ts1.ts_reLong.re_slRow != ts2.ts_reLong.re_slRow ||
      ts1.ts_reLong.re_ctRows != ts2.ts_reLong.re_ctRows) {
    if (bScan1) ScanTriangle(ts1);
    if (bScan2) ScanTriangle(ts2);
    return;
  }
  const FRasterSpanFunction pfSpan = ras_rsState.rs_pfSpanFunction;
  CRasterSpan &rsp1 = s_rsp, &rsp2 = s_rspSecond;
  SetSpanGradients(ts1.ts_rg, rsp1);
  SetSpanGradients(ts2.ts_rg, rsp2);
  const BOOL bJoinable = SameGradients(ts1.ts_rg, ts2.ts_rg);
  for (SLONG ctRows = ts1.ts_reLong.re_ctRows; ctRows > 0; ctRows--) {
    const BOOL bSpan1 = NextRowSpan(ts1, rsp1);
    const BOOL bSpan2 = NextRowSpan(ts2, rsp2);
    if (bSpan1 && bSpan2 && bJoinable) {
      if (SpanGoesOn(rsp1, rsp2)) {
        const SLONG slEnd = rsp1.rsp_slEnd;
        rsp1.rsp_slEnd = rsp2.rsp_slEnd;
        pfSpan(rsp1);
        rsp1.rsp_slEnd = slEnd;
        continue;
      }
      if (SpanGoesOn(rsp2, rsp1)) {
        const SLONG slEnd = rsp2.rsp_slEnd;
        rsp2.rsp_slEnd = rsp1.rsp_slEnd;
        pfSpan(rsp2);
        rsp2.rsp_slEnd = slEnd;
        continue;
      }
    }
    if (bSpan1) pfSpan(rsp1);
    if (bSpan2) pfSpan(rsp2);
  }
}

// Saves the clip-space outline of a triangle for line mode.
void SaveOutline(const CRasterVertex *aprv[3]) {
  const CRasterState &rs = ras_rsState;
  const BOOL bColors = rs.rs_araArrays[GFU_SSI_COL].ra_pData != nullptr;
  for (INDEX i = 0; i < 3; i++) {
    s_td.td_avOutlineCorner[i] = Position(*aprv[i]);
    s_td.td_avOutlineColor[i] = bColors ? aprv[i]->rv_avValue[GFU_SSI_COL] : rs.rs_vCurrentColor;
  }
}

INDEX ReadIndex(const void *pIndices, INDEX iIndexWidth, INDEX i) {
  if (iIndexWidth == 0) return INDEX(static_cast<const ULONG *>(pIndices)[i]);
  return INDEX(static_cast<const UWORD *>(pIndices)[i]);
}

void DrawIndexedTriangle(const INDEX aiIndex[3], INDEX iFirst, INDEX ctVertices) {
  const CRasterVertex *aprv[3];
  for (INDEX i = 0; i < 3; i++) {
    // An index outside the transformed range would read a vertex that was never set, or past the cache.
    if (aiIndex[i] < iFirst || aiIndex[i] - iFirst >= ctVertices) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    aprv[i] = &s_savCache.ssa_pElements[aiIndex[i]];
  }
  if (gfx_grsRenderState.grs_ePolyMode == GFX_LINE) SaveOutline(aprv);

  if (!aprv[0]->rv_ulNeedsClipping && !aprv[1]->rv_ulNeedsClipping && !aprv[2]->rv_ulNeedsClipping) {
    const CRasterVertex *prvProjected = s_savProjected.ssa_pElements;
    rasDrawTriangle(prvProjected[aiIndex[0]], prvProjected[aiIndex[1]], prvProjected[aiIndex[2]]);
    return;
  }
  if (ClippedAway(aprv)) return;
  INDEX ctCorners = 3;
  CRasterVertex *prvCorners = s_arvClipBuffers[0];
  for (INDEX i = 0; i < 3; i++)
    prvCorners[i] = *aprv[i];
  prvCorners = ClipToViewVolume(ctCorners);
  for (INDEX i = 0; i < ctCorners; i++)
    ProjectCorner(prvCorners[i]);
  for (INDEX i = 1; i + 1 < ctCorners; i++) {
    rasDrawTriangle(prvCorners[0], prvCorners[i], prvCorners[i + 1]);
  }
}

// Draws two triangles that share an edge the way a quad's two halves do (the second starts with the first's
// last corner and shares its middle one) row by row together, when all four corners need no clipping.
// FALSE, having drawn nothing, for any other pair.
BOOL DrawQuadPair(const INDEX aiFirst[3], const INDEX aiSecond[3], INDEX iFirst, INDEX ctVertices) {
  if (aiSecond[0] != aiFirst[2] || aiSecond[1] != aiFirst[1]) return FALSE;
  const CRasterVertex *aprvFirst[3], *aprvSecond[3];
  for (INDEX i = 0; i < 3; i++) {
    for (const INDEX iIndex : {aiFirst[i], aiSecond[i]}) {
      if (iIndex < iFirst || iIndex - iFirst >= ctVertices) return FALSE;
      if (s_savCache.ssa_pElements[iIndex].rv_ulNeedsClipping) return FALSE;
    }
    aprvFirst[i] = &s_savProjected.ssa_pElements[aiFirst[i]];
    aprvSecond[i] = &s_savProjected.ssa_pElements[aiSecond[i]];
  }
  rasDrawTrianglePair(aprvFirst, aprvSecond);
  return TRUE;
}

} // namespace

void rasDrawTriangles(INDEX ctTriangles, const void *pIndices, INDEX iIndexWidth, INDEX ctVertices,
                      INDEX iFirstVertex) {
  if (!rasBeginDraw()) return;
  if (ctTriangles <= 0 || pIndices == nullptr || ctVertices <= 0 ||
      ras_rsState.rs_pfPixelFunction == nullptr) {
    return;
  }
  if (iFirstVertex < 0 || SQUAD(iFirstVertex) + ctVertices > SQUAD(0x7FFFFFF0)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CGfxRenderState &grs = gfx_grsRenderState;
  s_td.td_ePositiveFace = grs.grs_eFrontFace == GFX_CCW ? GFX_FRONT : GFX_BACK;
  SetupAttributes();
  // The state is the same for every triangle of the draw, so the span function is chosen once.
  ras_rsState.rs_bSpanExtentOnly = FALSE;
  ras_rsState.rs_bSpanFill = FALSE;
  ras_rsState.rs_pfSpanFunction =
      ras_rsState.rs_pfSpanChooser != nullptr ? ras_rsState.rs_pfSpanChooser() : nullptr;
  if (ras_rsState.rs_pfSpanFunction == nullptr) {
    ras_rsState.rs_bSpanExtentOnly = FALSE;
    ras_rsState.rs_bSpanFill = FALSE;
  }
  // A fill needs the colour buffer that it stores into.
  if (ras_rsState.rs_pcolViewColor == nullptr) ras_rsState.rs_bSpanFill = FALSE;
  TransformVertices(iFirstVertex, ctVertices);
  // Pairs of triangles go row by row together only through a span function, and not as outlines, whose
  // corners are saved triangle by triangle.
  const BOOL bPairs = ras_rsState.rs_pfSpanFunction != nullptr && !ras_rsState.rs_bSpanExtentOnly &&
                      grs.grs_ePolyMode != GFX_LINE;
  for (INDEX iTriangle = 0; iTriangle < ctTriangles; iTriangle++) {
    const INDEX aiIndex[3] = {ReadIndex(pIndices, iIndexWidth, 3 * iTriangle),
                              ReadIndex(pIndices, iIndexWidth, 3 * iTriangle + 1),
                              ReadIndex(pIndices, iIndexWidth, 3 * iTriangle + 2)};
    if (bPairs && iTriangle + 1 < ctTriangles) {
      const INDEX aiNext[3] = {ReadIndex(pIndices, iIndexWidth, 3 * iTriangle + 3),
                               ReadIndex(pIndices, iIndexWidth, 3 * iTriangle + 4),
                               ReadIndex(pIndices, iIndexWidth, 3 * iTriangle + 5)};
      if (DrawQuadPair(aiIndex, aiNext, iFirstVertex, ctVertices)) {
        iTriangle++;
        continue;
      }
    }
    DrawIndexedTriangle(aiIndex, iFirstVertex, ctVertices);
  }
  s_savCache.ssa_ctUsed = 0;
}
