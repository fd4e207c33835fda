#include "engine/render/BakePixels.h"

#include "engine/gfx/ColorFunctions.h"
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

Vector3f Normalize(const Vector3f &v) {
  const FLOAT fLength = mthLength(v);
  const FLOAT fInverse = fLength > 1.0f / MTH_INFINITY ? 1.0f / fLength : MTH_INFINITY;
  return v * fInverse;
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

FLOAT Clamp01(FLOAT f) { return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f; }

COLOR &Destination() { return ras_rsState.rs_pcolViewColor[ras_rsState.rs_slPixelIndex]; }

BOOL InsideFrustum(const Vector4f &c) {
  const FLOAT fLimit = std::fabs(c.w + 0.0001f);
  return std::fabs(c.x) <= fLimit && std::fabs(c.y) <= fLimit && std::fabs(c.z) <= fLimit;
}

// Percentage-closer lookup over four texels of a face that begins iFirstRow rows into slot 0. A point that
// cannot be placed (w of 0, coordinates not finite) counts as shadowed.
FLOAT ShadowLookup(const Vector4f &c, SLONG slFirstRow, SLONG slFaceHeight) {
  const CRasterTexture &rt = ras_rsState.rs_artTextures[0];
  if (c.w == 0.0f || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) {
    return 0.0f;
  }
  const FLOAT s = 0.5f / c.w;
  const FLOAT fU = c.x * s + 0.5f, fV = 1.0f - (c.y * s + 0.5f), fD = c.z * s + 0.5f;
  if (!std::isfinite(fU) || !std::isfinite(fV) || !std::isfinite(fD)) return 0.0f;
  const FLOAT u = Clamp01(fU), v = Clamp01(fV), d = Clamp01(fD);
  const SLONG slW = rt.rt_slWidth, slH = slFaceHeight;
  if (slW < 1 || slH < 1) return 0.0f;
  const FLOAT fx = u * FLOAT(slW), fy = v * FLOAT(slH);
  const SLONG i0 = SLONG(fx) < slW - 1 ? SLONG(fx) : slW - 1;
  const SLONG j0 = SLONG(fy) < slH - 1 ? SLONG(fy) : slH - 1;
  const SLONG i1 = i0 + 1 < slW - 1 ? i0 + 1 : slW - 1;
  const SLONG j1 = j0 + 1 < slH - 1 ? j0 + 1 : slH - 1;
  const FLOAT a = fx - FLOAT(i0), b = fy - FLOAT(j0);
  auto Depth = [&](SLONG i, SLONG j) {
    return std::bit_cast<FLOAT>(rt.rt_pcolTexels[(slFirstRow + j) * slW + i]);
  };
  FLOAT fVisibility = 0.0f;
  if (d <= Depth(i0, j0)) fVisibility += (1.0f - a) * (1.0f - b);
  if (d <= Depth(i1, j0)) fVisibility += a * (1.0f - b);
  if (d <= Depth(i0, j1)) fVisibility += (1.0f - a) * b;
  if (d <= Depth(i1, j1)) fVisibility += a * b;
  return fVisibility;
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
  const Vector3f q = Normalize(Rotate(vPosition));
  const Vector3f e = Normalize(Rotate(vNormal) + q * av[12].w);
  const Vector3f vIrradiance = shcEvaluate(av + 14, e);
  const FLOAT afChannels[3] = {vIrradiance.x, vIrradiance.y, vIrradiance.z};
  const INDEX aiShifts[3] = {16, 8, 0};
  COLOR colResult = colAmbient & 0xFF000000u;
  for (INDEX c = 0; c < 3; c++) {
    SLONG sl = RoundIntensity(Clamp01(afChannels[c]) * 255.0f) + Channel(colAmbient, aiShifts[c]);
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
  const FLOAT a = Clamp01(fx - FLOAT(i0)), b = Clamp01(fy - FLOAT(j0));
  auto M = [&](SLONG i, SLONG j) { return FLOAT(pub[j * slW + i]); };
  slMask = RoundIntensity(((1.0f - a) * M(i0, j0) + a * M(i1, j0)) * (1.0f - b) +
                          ((1.0f - a) * M(i0, j1) + a * M(i1, j1)) * b);
  return TRUE;
}

} // namespace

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

  FLOAT fK = mthDot(Normalize(vNormal), XYZ(vLight));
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
  const Vector4f *av = rs.rs_avConstants;
  const Vector3f vNormal = XYZ(rs.rs_rfFragment.rf_avAttribute[ATTR_NORMAL]);
  const Vector3f vPosition = XYZ(rs.rs_rfFragment.rf_avAttribute[ATTR_POSITION]);
  const Vector3f l{Row(av[8], vPosition), Row(av[9], vPosition), Row(av[10], vPosition)};
  const FLOAT fDistance2 = mthDot(l, l);
  if (!(fDistance2 >= 0.001f) || !(fDistance2 < av[13].w)) return;

  FLOAT fA = 1.0f;
  if (fDistance2 > av[12].w) fA = 1.0f - (std::sqrt(fDistance2) - av[12].x) * av[12].z;
  const FLOAT fCosA = -l.z / std::sqrt(fDistance2);
  if (fCosA < av[13].y) return;
  if (fCosA < av[13].x) fA *= 1.0f - (fCosA - av[13].x) * av[13].z;

  const BOOL bDark = Word(av[11].z) != 0;
  Accumulate(colDst, Word(av[11].y), RoundIntensity(fA * 255.0f), bDark);

  const Vector3f vRotatedNormal{mthDot(XYZ(av[8]), vNormal), mthDot(XYZ(av[9]), vNormal),
                                mthDot(XYZ(av[10]), vNormal)};
  const FLOAT fK = mthDot(Normalize(-l), Normalize(vRotatedNormal)) * fA;
  if (!(fK >= 0.001f)) return;

  const CRasterTexture &rt = rs.rs_artTextures[0];
  Vector3f p = l;
  SLONG slFirstRow = 0;
  SLONG slFaceHeight = rt.rt_slHeight;
  if (av[13].x <= -1.0f) {
    slFaceHeight = rt.rt_slHeight / 6;
    if (slFaceHeight < 1) return;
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
    slFirstRow = SLONG(iFace) * slFaceHeight;
  }
  const FLOAT fVisibility = ShadowLookup(Project(4, p), slFirstRow, slFaceHeight);
  if (fVisibility < 0.001f) return;
  Accumulate(colDst, Word(av[11].x), RoundIntensity(fVisibility * fK * 255.0f), bDark);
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
  const FLOAT fK = mthDot(Normalize(vNormal), XYZ(rs.rs_avConstants[11]));
  if (!(fK >= 0.001f)) return;
  colDst += COLOR(RoundIntensity(SingleFaceLookup(c) * fK * 255.0f));
}
