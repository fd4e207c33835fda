#include "engine/render/BakePixels.h"

#include "core/base/MathFunctions.h"
#include "core/base/Projection.h"
#include "core/base/Vector.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/render/ShLighting.h"

#include <bit>
#include <cmath>

namespace {

constexpr INDEX ATTR_NORMAL = 1;
constexpr INDEX ATTR_POSITION = 2;

ULONG Word(FLOAT f) { return std::bit_cast<ULONG>(f); }

Vector3f XYZ(const Vector4f &v) { return {v.x, v.y, v.z}; }

FLOAT Row(const Vector4f &vRow, const Vector3f &v) { return vRow.x * v.x + vRow.y * v.y + vRow.z * v.z + vRow.w; }

Vector4f Project(INDEX iFirst, const Vector3f &v) {
  const Vector4f *av = ras_rsState.rs_avConstants + iFirst;
  return {Row(av[0], v), Row(av[1], v), Row(av[2], v), Row(av[3], v)};
}

// Nearest integer, ties to even, kept to a colour intensity: what rounds to 0 or less (and what is no
// number) gives 0, what rounds above 255 gives 255. Between those, adding and taking away 2^23 leaves no
// fraction bits, which rounds to nearest even without a library call; this runs for every texel of every
// light.
SLONG RoundIntensity(FLOAT f) {
  if (!(f > 0.5f)) return 0;
  if (f >= 255.5f) return 255;
  constexpr FLOAT TWO_TO_23 = 8388608.0f;
  const FLOAT fRounded = (f + TWO_TO_23) - TWO_TO_23;
  return SLONG(fRounded);
}

COLOR &Destination() { return ras_rsState.rs_pcolViewColor[ras_rsState.rs_slPixelIndex]; }

BOOL InsideFrustum(const Vector4f &c) {
  const FLOAT fLimit = std::fabs(c.w + 0.0001f);
  return std::fabs(c.x) <= fLimit && std::fabs(c.y) <= fLimit && std::fabs(c.z) <= fLimit;
}

// Percentage-closer lookup over four texels of a face that begins slFirstRow rows into a shadow image of
// slW texels a row. A point that cannot be placed (w of 0, coordinates not finite) counts as shadowed.
FLOAT ShadowLookupIn(const COLOR *pcolTexels, SLONG slW, const Vector4f &c, SLONG slFirstRow, SLONG slFaceHeight) {
  if (c.w == 0.0f || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) {
    return 0.0f;
  }
  const FLOAT s = 0.5f / c.w;
  const FLOAT fU = c.x * s + 0.5f, fV = 1.0f - (c.y * s + 0.5f), fD = c.z * s + 0.5f;
  if (!std::isfinite(fU) || !std::isfinite(fV) || !std::isfinite(fD)) return 0.0f;
  const FLOAT u = mthClampF(fU, 0.0f, 1.0f), v = mthClampF(fV, 0.0f, 1.0f), d = mthClampF(fD, 0.0f, 1.0f);
  const SLONG slH = slFaceHeight;
  if (slW < 1 || slH < 1) return 0.0f;
  const FLOAT fx = u * FLOAT(slW), fy = v * FLOAT(slH);
  const SLONG i0 = SLONG(fx) < slW - 1 ? SLONG(fx) : slW - 1;
  const SLONG j0 = SLONG(fy) < slH - 1 ? SLONG(fy) : slH - 1;
  const SLONG i1 = i0 + 1 < slW - 1 ? i0 + 1 : slW - 1;
  const SLONG j1 = j0 + 1 < slH - 1 ? j0 + 1 : slH - 1;
  const FLOAT a = fx - FLOAT(i0), b = fy - FLOAT(j0);
  auto Depth = [&](SLONG i, SLONG j) { return std::bit_cast<FLOAT>(pcolTexels[(slFirstRow + j) * slW + i]); };
  FLOAT fVisibility = 0.0f;
  if (d <= Depth(i0, j0)) fVisibility += (1.0f - a) * (1.0f - b);
  if (d <= Depth(i1, j0)) fVisibility += a * (1.0f - b);
  if (d <= Depth(i0, j1)) fVisibility += (1.0f - a) * b;
  if (d <= Depth(i1, j1)) fVisibility += a * b;
  return fVisibility;
}

// The same in texture slot 0.
FLOAT ShadowLookup(const Vector4f &c, SLONG slFirstRow, SLONG slFaceHeight) {
  const CRasterTexture &rt = ras_rsState.rs_artTextures[0];
  return ShadowLookupIn(rt.rt_pcolTexels, rt.rt_slWidth, c, slFirstRow, slFaceHeight);
}

FLOAT SingleFaceLookup(const Vector4f &c) {
  return ShadowLookup(c, 0, ras_rsState.rs_artTextures[0].rt_slHeight);
}

SLONG Channel(COLOR col, INDEX iShift) { return SLONG((col >> iShift) & 0xFF); }

void Accumulate(COLOR &colDst, COLOR col, SLONG slIntensity, BOOL bDark) {
  COLOR colResult = 0xFF000000u;
  const COLOR colDark = bDark ? colLerp(0xFFFFFF, col, slIntensity) : 0;
  for (INDEX iShift = 0; iShift < 24; iShift += 8) {
    const SLONG slDst = Channel(colDst, iShift);
    SLONG slNew;
    if (bDark) {
      slNew = ((Channel(colDark, iShift) + 1) * slDst) >> 8;
    } else {
      slNew = slDst + ((Channel(col, iShift) * (slIntensity + 1)) >> 8);
      if (slNew > 255) slNew = 255;
    }
    colResult |= COLOR(slNew) << iShift;
  }
  colDst = colResult;
}

// The ambient colour of a directional bake goes in as it is, not scaled by an intensity.
void AddAmbient(COLOR &colDst, COLOR col, BOOL bDark) {
  COLOR colResult = 0xFF000000u;
  for (INDEX iShift = 0; iShift < 24; iShift += 8) {
    const SLONG slDst = Channel(colDst, iShift), slCol = Channel(col, iShift);
    SLONG slNew = bDark ? ((slCol + 1) * slDst) >> 8 : slDst + slCol;
    if (slNew > 255) slNew = 255;
    colResult |= COLOR(slNew) << iShift;
  }
  colDst = colResult;
}

COLOR AmbientFromSet(const Vector3f &vPosition, const Vector3f &vNormal, COLOR colAmbient) {
  const Vector4f *av = ras_rsState.rs_avConstants;
  auto Rotate = [&](const Vector3f &v) {
    return Vector3f{mthDot(XYZ(av[23]), v), mthDot(XYZ(av[24]), v), mthDot(XYZ(av[25]), v)};
  };
  const Vector3f q = mthSafeNormalize(Rotate(vPosition));
  const Vector3f e = mthSafeNormalize(Rotate(vNormal) + q * av[12].w);
  const Vector3f vIrradiance = shcEvaluate(av + 14, e);
  const FLOAT afChannels[3] = {vIrradiance.x, vIrradiance.y, vIrradiance.z};
  const INDEX aiShifts[3] = {16, 8, 0};
  COLOR colResult = colAmbient & 0xFF000000u;
  for (INDEX c = 0; c < 3; c++) {
    SLONG sl =
        RoundIntensity(mthClampF(afChannels[c], 0.0f, 1.0f) * 255.0f) + Channel(colAmbient, aiShifts[c]);
    if (sl > 255) sl = 255;
    colResult |= COLOR(sl) << aiShifts[c];
  }
  return colResult;
}

// The mask's value at the fragment, 0..255; columns and rows are kept inside the mask, and a mask that claims
// more bytes than the bound texture holds is not read.
BOOL SampleMask(SLONG &slMask) {
  const CRasterState &rs = ras_rsState;
  const CRasterTexture &rt = rs.rs_artTextures[1];
  if (rt.rt_pcolTexels == nullptr || rt.rt_pcolTexels == rasGetWhiteTexel()) return FALSE;
  const Vector4f &vReg = rs.rs_avConstants[13];
  const SLONG slW = SLONG(Word(vReg.z)), slH = SLONG(Word(vReg.w));
  if (slW < 1 || slH < 1) return FALSE;
  if (SQUAD(slW) * slH > SQUAD(rt.rt_slWidth) * rt.rt_slHeight * 4) return FALSE;
  const UBYTE *pub = reinterpret_cast<const UBYTE *>(rt.rt_pcolTexels);
  const FLOAT fx = FLOAT(rs.rs_rfFragment.rf_x) * vReg.x;
  const FLOAT fy = FLOAT(rs.rs_rfFragment.rf_y) * vReg.y;
  if (!std::isfinite(fx) || !std::isfinite(fy)) return FALSE;
  auto Index = [](FLOAT f, SLONG slSize) {
    if (!(f > 0.0f)) return SLONG(0);
    return f >= FLOAT(slSize - 1) ? slSize - 1 : SLONG(f);
  };
  const SLONG i0 = Index(fx, slW), j0 = Index(fy, slH);
  const SLONG i1 = i0 + 1 < slW - 1 ? i0 + 1 : slW - 1;
  const SLONG j1 = j0 + 1 < slH - 1 ? j0 + 1 : slH - 1;
  const FLOAT a = mthClampF(fx - FLOAT(i0), 0.0f, 1.0f), b = mthClampF(fy - FLOAT(j0), 0.0f, 1.0f);
  auto M = [&](SLONG i, SLONG j) { return FLOAT(pub[j * slW + i]); };
  slMask = RoundIntensity(((1.0f - a) * M(i0, j0) + a * M(i1, j0)) * (1.0f - b) +
                          ((1.0f - a) * M(i0, j1) + a * M(i1, j1)) * b);
  return TRUE;
}

// What the point light's texels read of the registers and of the shadow image in texture slot 0: taken
// once a draw by the span routine, once a call by the pixel function, so that both light a texel with the
// very same values.
struct CPointLightDraw {
  Vector4f pld_avView[3];   // world to light space
  Vector4f pld_avShadow[4]; // the shadow projection
  COLOR pld_colLight = 0;
  COLOR pld_colAmbient = 0;
  BOOL pld_bDark = FALSE;
  // Adding a black ambient colour leaves every channel as it is, so such a light skips that step.
  BOOL pld_bAmbient = FALSE;
  FLOAT pld_fHotSpot = 0.0f;
  FLOAT pld_fInverseRange = 0.0f;
  FLOAT pld_fHotSpot2 = 0.0f;
  FLOAT pld_fCosInner = 0.0f;
  FLOAT pld_fCosOuter = 0.0f;
  FLOAT pld_fInverseCone = 0.0f;
  FLOAT pld_fFallOff2 = 0.0f;
  BOOL pld_bOmni = FALSE;
  const COLOR *pld_pcolShadow = nullptr;
  SLONG pld_slShadowWidth = 0;
  SLONG pld_slFaceHeight = 0; // one face of six for an omnidirectional light, else the whole image
};

void ReadPointLightDraw(CPointLightDraw &pld) {
  const CRasterState &rs = ras_rsState;
  const Vector4f *av = rs.rs_avConstants;
  for (INDEX i = 0; i < 3; i++) pld.pld_avView[i] = av[8 + i];
  for (INDEX i = 0; i < 4; i++) pld.pld_avShadow[i] = av[4 + i];
  pld.pld_colLight = Word(av[11].x);
  pld.pld_colAmbient = Word(av[11].y);
  pld.pld_bDark = Word(av[11].z) != 0;
  pld.pld_bAmbient = pld.pld_bDark || (pld.pld_colAmbient & 0x00FFFFFFu) != 0;
  pld.pld_fHotSpot = av[12].x;
  pld.pld_fInverseRange = av[12].z;
  pld.pld_fHotSpot2 = av[12].w;
  pld.pld_fCosInner = av[13].x;
  pld.pld_fCosOuter = av[13].y;
  pld.pld_fInverseCone = av[13].z;
  pld.pld_fFallOff2 = av[13].w;
  pld.pld_bOmni = av[13].x <= -1.0f;
  const CRasterTexture &rt = rs.rs_artTextures[0];
  pld.pld_pcolShadow = rt.rt_pcolTexels;
  pld.pld_slShadowWidth = rt.rt_slWidth;
  pld.pld_slFaceHeight = pld.pld_bOmni ? rt.rt_slHeight / 6 : rt.rt_slHeight;
}

// Add mode of Accumulate with the four channels in 16-bit lanes of one word: a lane holds a channel times an
// intensity of up to 256, and a sum of two channels, without reaching the next lane.
void AddLanes(COLOR &colDst, COLOR col, SLONG slIntensity) {
  constexpr UQUAD LANE_MASK = 0x00FF00FF00FF00FFull;
  constexpr UQUAD CARRY_BITS = 0x0100010001000100ull;
  auto Spread = [](COLOR c) { return (UQUAD(c) | (UQUAD(c) << 24)) & LANE_MASK; };
  UQUAD uqSum = Spread(colDst) + (((Spread(col) * UQUAD(slIntensity + 1)) >> 8) & LANE_MASK);
  // A lane past 255 has its bit 8 set: it becomes 255.
  const UQUAD uqCarry = uqSum & CARRY_BITS;
  uqSum = (uqSum | (uqCarry - (uqCarry >> 8))) & LANE_MASK;
  colDst = COLOR(uqSum | (uqSum >> 24)) | 0xFF000000u;
}

void AccumulatePoint(const CPointLightDraw &pld, COLOR &colDst, COLOR col, SLONG slIntensity) {
  if (pld.pld_bDark) {
    Accumulate(colDst, col, slIntensity, TRUE);
  } else {
    AddLanes(colDst, col, slIntensity);
  }
}

BOOL SameBits(FLOAT f1, FLOAT f2) { return Word(f1) == Word(f2); }

BOOL SameBits(const Vector3f &v1, const Vector3f &v2) {
  return SameBits(v1.x, v2.x) && SameBits(v1.y, v2.y) && SameBits(v1.z, v2.z);
}

// A texel's normal turned into light space and normalised, worked out when a texel that the light reaches
// asks for it, and kept for the next texels whose normal has the very same bits: the texels of a flat face
// share it.
struct CLightSpaceNormal {
  BOOL lsn_bKnown = FALSE;
  Vector3f lsn_vNormal;
  Vector3f lsn_vUnit;
  const Vector3f &For(const CPointLightDraw &pld, const Vector3f &vNormal) {
    if (!lsn_bKnown || !SameBits(vNormal, lsn_vNormal)) {
      const Vector4f *avView = pld.pld_avView;
      lsn_vUnit = mthSafeNormalize(Vector3f{mthDot(XYZ(avView[0]), vNormal), mthDot(XYZ(avView[1]), vNormal),
                                     mthDot(XYZ(avView[2]), vNormal)});
      lsn_vNormal = vNormal;
      lsn_bKnown = TRUE;
    }
    return lsn_vUnit;
  }
};

// Everything of one texel after its coverage mark.
[[gnu::always_inline]] inline void LightPointTexel(const CPointLightDraw &pld, CLightSpaceNormal &lsn,
                                                   const Vector3f &vNormal, const Vector3f &vPosition,
                                                   COLOR &colDst) {
  const Vector4f *avView = pld.pld_avView;
  const Vector3f l{Row(avView[0], vPosition), Row(avView[1], vPosition), Row(avView[2], vPosition)};
  const FLOAT fDistance2 = mthDot(l, l);
  if (!(fDistance2 >= 0.001f) || !(fDistance2 < pld.pld_fFallOff2)) return;

  // The one distance serves the fall-off, the cone and the direction towards the light.
  const FLOAT fDistance = std::sqrt(fDistance2);
  FLOAT fA = 1.0f;
  if (fDistance2 > pld.pld_fHotSpot2) fA = 1.0f - (fDistance - pld.pld_fHotSpot) * pld.pld_fInverseRange;
  const FLOAT fCosA = -l.z / fDistance;
  if (fCosA < pld.pld_fCosOuter) return;
  if (fCosA < pld.pld_fCosInner) fA *= 1.0f - (fCosA - pld.pld_fCosInner) * pld.pld_fInverseCone;

  if (pld.pld_bAmbient) AccumulatePoint(pld, colDst, pld.pld_colAmbient, RoundIntensity(fA * 255.0f));

  // The distance is at least the square root of 0.001 here, so its inverse needs no limit.
  const Vector3f vToLight = -l * (1.0f / fDistance);
  const FLOAT fK = mthDot(vToLight, lsn.For(pld, vNormal)) * fA;
  if (!(fK >= 0.001f)) return;

  Vector3f p = l;
  SLONG slFirstRow = 0;
  if (pld.pld_bOmni) {
    if (pld.pld_slFaceHeight < 1) return;
    const FLOAT fX = std::fabs(l.x), fY = std::fabs(l.y), fZ = std::fabs(l.z);
    INDEX iFace;
    if (fZ >= fY && fZ >= fX) {
      iFace = std::signbit(l.z) ? 0 : 1;
      p = iFace == 0 ? l : Vector3f{-l.x, l.y, -l.z};
    } else if (fY >= fX) {
      iFace = std::signbit(l.y) ? 5 : 4;
      p = iFace == 4 ? Vector3f{l.x, l.z, -l.y} : Vector3f{l.x, -l.z, l.y};
    } else {
      iFace = std::signbit(l.x) ? 3 : 2;
      p = iFace == 2 ? Vector3f{l.z, l.y, -l.x} : Vector3f{-l.z, l.y, l.x};
    }
    slFirstRow = SLONG(iFace) * pld.pld_slFaceHeight;
  }
  const Vector4f *avShadow = pld.pld_avShadow;
  const Vector4f c{Row(avShadow[0], p), Row(avShadow[1], p), Row(avShadow[2], p), Row(avShadow[3], p)};
  const FLOAT fVisibility =
      ShadowLookupIn(pld.pld_pcolShadow, pld.pld_slShadowWidth, c, slFirstRow, pld.pld_slFaceHeight);
  if (fVisibility < 0.001f) return;
  AccumulatePoint(pld, colDst, pld.pld_colLight, RoundIntensity(fVisibility * fK * 255.0f));
}

// The registers of the current draw, and the light-space normal its spans share.
CPointLightDraw s_pld;
CLightSpaceNormal s_lsn;

// The pixel function's work along a span: the normal, the position and 1/w stepped and divided exactly as the
// scan converter does for each pixel, the registers read once for the draw. Where 1/w comes out with the very
// bits of the pixel before, as across a face drawn without perspective, its division is taken over.
void PointLightSpan(const CRasterSpan &rsp) {
  const CRasterState &rs = ras_rsState;
  const CPointLightDraw &pld = s_pld;
  COLOR *pcolRow = rs.rs_pcolViewColor + rsp.rsp_slRow * rs.rs_slBufferWidth;
  FLOAT fOneOverW = rsp.rsp_fOneOverW;
  const FLOAT fOneOverWDX = rsp.rsp_fOneOverWDX;
  Vector3f vNormal = XYZ(rsp.rsp_avAttribute[ATTR_NORMAL]);
  Vector3f vPosition = XYZ(rsp.rsp_avAttribute[ATTR_POSITION]);
  const Vector3f vNormalDX = XYZ(rsp.rsp_avAttributeDX[ATTR_NORMAL]);
  const Vector3f vPositionDX = XYZ(rsp.rsp_avAttributeDX[ATTR_POSITION]);
  FLOAT fLastOneOverW = fOneOverW, fW = 1.0f / fOneOverW;
  CLightSpaceNormal lsn = s_lsn;
  for (SLONG slX = rsp.rsp_slFirst; slX < rsp.rsp_slEnd; slX++) {
    if (!SameBits(fOneOverW, fLastOneOverW)) {
      fLastOneOverW = fOneOverW;
      fW = 1.0f / fOneOverW;
    }
    const Vector3f vTexelNormal = vNormal * fW, vTexelPosition = vPosition * fW;
    vNormal = vNormal + vNormalDX;
    vPosition = vPosition + vPositionDX;
    fOneOverW += fOneOverWDX;
    COLOR &colDst = pcolRow[slX];
    colDst |= 0xFF000000u;
    LightPointTexel(pld, lsn, vTexelNormal, vTexelPosition, colDst);
  }
  s_lsn = lsn;
}

} // namespace

void renSetUVSquareTarget(COLOR *pcolImage, INDEX pixW, INDEX pixH) {
  CRasterState &rs = ras_rsState;
  mthOrthoProjection(rs.rs_mProjection, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f);
  rs.rs_mView = Matrix34f::Identity();
  rs.rs_mModel = Matrix34f::Identity();
  gfx_grsRenderState.grs_fDepthNear = 0.0f;
  gfx_grsRenderState.grs_fDepthFar = 1.0f;
  rasSetBuffers(pcolImage, nullptr, pixW, pixH);
  rasSetViewport(0, 0, pixW, pixH);
}

void renBakeDirectionalLightPixel() {
  const CRasterState &rs = ras_rsState;
  if (rs.rs_pcolViewColor == nullptr) return;
  COLOR &colDst = Destination();
  colDst |= 0xFF000000u;
  const Vector3f vNormal = XYZ(rs.rs_rfFragment.rf_avAttribute[ATTR_NORMAL]);
  const Vector3f vPosition = XYZ(rs.rs_rfFragment.rf_avAttribute[ATTR_POSITION]);
  const Vector4f c = Project(0, vPosition);
  if (!InsideFrustum(c)) return;

  const Vector4f &vLight = rs.rs_avConstants[11];
  const Vector4f &vColors = rs.rs_avConstants[12];
  const BOOL bDark = Word(vColors.z) != 0;
  COLOR colAmbient = Word(vColors.y);
  if (Word(rs.rs_avConstants[14].w) != 0) colAmbient = AmbientFromSet(vPosition, vNormal, colAmbient);
  SLONG slMask;
  if (SampleMask(slMask)) {
    COLOR colMasked = 0xFF000000u;
    for (INDEX iShift = 0; iShift < 24; iShift += 8) {
      colMasked |= COLOR((Channel(colAmbient, iShift) * slMask) >> 8) << iShift;
    }
    colAmbient = colMasked;
  }
  AddAmbient(colDst, colAmbient, bDark);

  FLOAT fK = mthDot(mthSafeNormalize(vNormal), XYZ(vLight));
  if (!(fK > 0.0f)) fK = 0.0f;
  if (vLight.w != 1.0f) fK = std::pow(fK, vLight.w);
  if (!(fK >= 0.001f)) return;
  const FLOAT fVisibility = SingleFaceLookup(c);
  if (fVisibility < 0.001f) return;
  Accumulate(colDst, Word(vColors.x), RoundIntensity(fVisibility * fK * 255.0f), bDark);
}

void renBakePointLightPixel() {
  const CRasterState &rs = ras_rsState;
  if (rs.rs_pcolViewColor == nullptr) return;
  COLOR &colDst = Destination();
  colDst |= 0xFF000000u;
  CPointLightDraw pld;
  ReadPointLightDraw(pld);
  CLightSpaceNormal lsn;
  LightPointTexel(pld, lsn, XYZ(rs.rs_rfFragment.rf_avAttribute[ATTR_NORMAL]),
                  XYZ(rs.rs_rfFragment.rf_avAttribute[ATTR_POSITION]), colDst);
}

FRasterSpanFunction renChoosePointLightSpan() {
  const CRasterState &rs = ras_rsState;
  if (rs.rs_pcolViewColor == nullptr) return nullptr;
  // Without both attributes the pixel function reads what the fragment last held; that is left to it.
  constexpr ULONG ulNeeded = (ULONG(1) << ATTR_NORMAL) | (ULONG(1) << ATTR_POSITION);
  if ((rs.rs_ulAttributeMask & ulNeeded) != ulNeeded) return nullptr;
  ReadPointLightDraw(s_pld);
  s_lsn = CLightSpaceNormal();
  return &PointLightSpan;
}

void renBakeVisibilityPixel() {
  const CRasterState &rs = ras_rsState;
  if (rs.rs_pcolViewColor == nullptr) return;
  COLOR &colDst = Destination();
  colDst |= 0xFF000000u;
  const Vector3f vNormal = XYZ(rs.rs_rfFragment.rf_avAttribute[ATTR_NORMAL]);
  const Vector3f vPosition = XYZ(rs.rs_rfFragment.rf_avAttribute[ATTR_POSITION]);
  const Vector4f c = Project(0, vPosition);
  if (!InsideFrustum(c)) return;
  const FLOAT fK = mthDot(mthSafeNormalize(vNormal), XYZ(rs.rs_avConstants[11]));
  if (!(fK >= 0.001f)) return;
  colDst += COLOR(RoundIntensity(SingleFaceLookup(c) * fK * 255.0f));
}
