#include "engine/render/BitmapFilters.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/Texture.h"
#include "engine/render/ScratchWords.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr INDEX MAX_FILTER_WIDTH = 4096;

const SLONG s_aaslKernels[6][3] = {{0, 1, 16}, {0, 2, 8}, {1, 2, 7}, {1, 2, 3}, {3, 4, 5}, {1, 1, 1}};

struct Kernel {
  INDEX k_iStrength = 0x7FFFFFFF;
  SLONG k_slCorner = 0, k_slEdge = 0, k_slCentre = 1, k_slScale = 65536;
};
Kernel s_kernel;

Ptr<CTexture> s_ptexNoise;

void CopyRows(const COLOR *pcolSource, COLOR *pcolDest, INDEX ctWords) {
  if (pcolSource == pcolDest || ctWords <= 0) return;
  std::memmove(pcolDest, pcolSource, size_t(ctWords) * sizeof(COLOR));
}

SLONG ClampIndex(SLONG sl, SLONG slSize) { return sl < 0 ? 0 : sl >= slSize ? slSize - 1 : sl; }

} // namespace

void texSetupFilterKernel(INDEX iStrength) {
  if (iStrength < -6) iStrength = -6;
  if (iStrength > 6) iStrength = 6;
  if (iStrength == s_kernel.k_iStrength || iStrength == 0) return;
  const SLONG *asl = s_aaslKernels[(iStrength < 0 ? -iStrength : iStrength) - 1];
  Kernel k;
  k.k_iStrength = iStrength;
  if (iStrength > 0) {
    k.k_slCorner = asl[0];
    k.k_slEdge = asl[1];
    k.k_slCentre = asl[2];
  } else {
    k.k_slCorner = -asl[0];
    k.k_slEdge = -asl[1];
    k.k_slCentre = asl[2] + 8 * (asl[0] + asl[1]);
  }
  const SLONG slSum = k.k_slCentre + 4 * (k.k_slCorner + k.k_slEdge);
  k.k_slScale = (65536 + slSum - 1) / slSum;
  s_kernel = k;
}

void texGetFilterKernel(SLONG &slCorner, SLONG &slEdge, SLONG &slCentre, SLONG &slScale) {
  slCorner = s_kernel.k_slCorner;
  slEdge = s_kernel.k_slEdge;
  slCentre = s_kernel.k_slCentre;
  slScale = s_kernel.k_slScale;
}

namespace {

// The weighted 3x3 sum of one channel rounded, clamped to 16 bits, scaled and kept to a byte.
COLOR FilteredChannel(SLONG slSum, SLONG slScale) {
  SLONG sl = slSum + 7;
  sl = sl > 32767 ? 32767 : sl < -32768 ? -32768 : sl;
  // The upper half of the signed 32-bit product.
  sl = SLONG((SQUAD(sl) * slScale) >> 16);
  return COLOR(sl < 0 ? 0 : sl > 255 ? 255 : sl);
}

// One output pixel from the three columns xl, x, xr of the rows above, at and below. The weights are
// symmetric, so the corners and the edges are summed first and weighted once: integer sums, the same result.
COLOR FilteredPixel(const COLOR *pcolUp, const COLOR *pcolMid, const COLOR *pcolDown, INDEX xl, INDEX x, INDEX xr,
                    SLONG slCorner, SLONG slEdge, SLONG slCentre, SLONG slScale) {
  const COLOR colUL = pcolUp[xl], colU = pcolUp[x], colUR = pcolUp[xr];
  const COLOR colL = pcolMid[xl], colC = pcolMid[x], colR = pcolMid[xr];
  const COLOR colDL = pcolDown[xl], colD = pcolDown[x], colDR = pcolDown[xr];
  COLOR colOut = 0;
  for (INDEX c = 0; c < 32; c += 8) {
    auto Ch = [c](COLOR col) { return SLONG((col >> c) & 0xFF); };
    const SLONG slCorners = Ch(colUL) + Ch(colUR) + Ch(colDL) + Ch(colDR);
    const SLONG slEdges = Ch(colU) + Ch(colL) + Ch(colR) + Ch(colD);
    colOut |= FilteredChannel(slCorner * slCorners + slEdge * slEdges + slCentre * Ch(colC), slScale) << c;
  }
  return colOut;
}

} // namespace

// One buffer a thread and a function: threads never share one, and a bake's small filter request never lets
// go of the whole-bitmap buffer its dilation keeps for the next bake.
CScratchWords &texFilterScratch() {
  thread_local CScratchWords t_sw;
  return t_sw;
}

CScratchWords &texDilateScratch() {
  thread_local CScratchWords t_sw;
  return t_sw;
}

void texFilterBitmap(INDEX iStrength, const COLOR *pcolSource, COLOR *pcolDest, INDEX iWidth, INDEX iHeight,
                     INDEX iPitch, INDEX ctRowsToCopy) {
  if (pcolSource == nullptr || pcolDest == nullptr || iWidth < 1 || iHeight < 1) return;
  if (iPitch <= 0) iPitch = iWidth;
  if (ctRowsToCopy <= 0) ctRowsToCopy = iHeight;
  if (iWidth < 4 || iHeight < 4 || iWidth > MAX_FILTER_WIDTH || iStrength == 0) {
    CopyRows(pcolSource, pcolDest, iPitch * ctRowsToCopy);
    return;
  }
  texSetupFilterKernel(iStrength);
  const SLONG slCorner = s_kernel.k_slCorner, slEdge = s_kernel.k_slEdge, slCentre = s_kernel.k_slCentre;
  const SLONG slScale = s_kernel.k_slScale;
  // Two rows of results: a row is written back only after the row below it has been computed, so in-place
  // filtering reads nothing but unfiltered source.
  COLOR *pcolRows = texFilterScratch().Get(size_t(iWidth) * 2);
  for (INDEX y = 0; y <= iHeight; y++) {
    if (y < iHeight) {
      COLOR *pcolRow = pcolRows + size_t(y & 1) * iWidth;
      const COLOR *pcolUp = pcolSource + SQUAD(ClampIndex(y - 1, iHeight)) * iPitch;
      const COLOR *pcolMid = pcolSource + SQUAD(y) * iPitch;
      const COLOR *pcolDown = pcolSource + SQUAD(ClampIndex(y + 1, iHeight)) * iPitch;
      // The edge columns repeat themselves outside the bitmap.
      pcolRow[0] = FilteredPixel(pcolUp, pcolMid, pcolDown, 0, 0, 1, slCorner, slEdge, slCentre, slScale);
      for (INDEX x = 1; x < iWidth - 1; x++) {
        pcolRow[x] = FilteredPixel(pcolUp, pcolMid, pcolDown, x - 1, x, x + 1, slCorner, slEdge, slCentre, slScale);
      }
      pcolRow[iWidth - 1] = FilteredPixel(pcolUp, pcolMid, pcolDown, iWidth - 2, iWidth - 1, iWidth - 1, slCorner,
                                          slEdge, slCentre, slScale);
    }
    if (y > 0) {
      const COLOR *pcolDone = pcolRows + size_t((y - 1) & 1) * iWidth;
      std::memcpy(pcolDest + SQUAD(y - 1) * iPitch, pcolDone, size_t(iWidth) * sizeof(COLOR));
    }
  }
}

void texDilateBitmap(COLOR *pcolBitmap, INDEX iWidth, INDEX iHeight) {
  if (pcolBitmap == nullptr || iWidth < 4 || iHeight < 4) return;
  const INDEX iMax = iWidth > iHeight ? iWidth : iHeight;
  INDEX iLog = 0;
  while ((SQUAD(1) << iLog) < iMax) iLog++;
  const INDEX ctPasses = iLog - 4 > 3 ? iLog - 4 : 3;
  const size_t ctPixels = size_t(iWidth) * size_t(iHeight);
  // Each pass reads the bitmap as it was before the pass. An empty pixel takes the colour of the covered
  // neighbour that comes last in row order, among those not on the bitmap's border; it is looked up from the
  // empty pixel's side, so the covered bulk of a light map costs one test a pixel.
  COLOR *pcolOld = texDilateScratch().Get(ctPixels);
  for (INDEX iPass = 0; iPass < ctPasses; iPass++) {
    std::memcpy(pcolOld, pcolBitmap, ctPixels * sizeof(COLOR));
    BOOL bChanged = FALSE;
    for (INDEX y = 0; y < iHeight; y++) {
      const size_t iRow = size_t(y) * iWidth;
      for (INDEX x = 0; x < iWidth; x++) {
        if ((pcolOld[iRow + x] >> 24) != 0) continue;
        // Neighbours from the last in row order to the first.
        static constexpr INDEX s_aiOffsets[8][2] = {{1, 1},  {1, 0},  {1, -1},  {0, 1},
                                                    {0, -1}, {-1, 1}, {-1, 0}, {-1, -1}};
        for (const auto &ai : s_aiOffsets) {
          const INDEX yn = y + ai[0], xn = x + ai[1];
          if (yn < 1 || yn > iHeight - 2 || xn < 1 || xn > iWidth - 2) continue;
          const COLOR col = pcolOld[size_t(yn) * iWidth + xn];
          if ((col >> 24) == 0) continue;
          pcolBitmap[iRow + x] = col;
          bChanged = TRUE;
          break;
        }
      }
    }
    // A pass that filled nothing leaves every later pass nothing to fill.
    if (!bChanged) break;
  }
}

void texResampleBitmap(const COLOR *pcolSource, COLOR *pcolDest, INDEX iSourceWidth, INDEX iSourceHeight,
                       FLOAT fScaleU, FLOAT fScaleV, INDEX iDestWidth, INDEX iDestHeight) {
  if (pcolSource == nullptr || pcolDest == nullptr || iSourceWidth < 1 || iSourceHeight < 1 || iDestWidth < 1 ||
      iDestHeight < 1) {
    return;
  }
  if (iSourceWidth == iDestWidth && iSourceHeight == iDestHeight && fScaleU == 1.0f && fScaleV == 1.0f) {
    CopyRows(pcolSource, pcolDest, iSourceWidth * iSourceHeight);
    return;
  }
  // Integer part and fraction of a coordinate, the integer part wrapped into the source.
  auto Split = [](FLOAT f, INDEX iSize, INDEX &i0, INDEX &i1, INDEX &iFrac) {
    if (!std::isfinite(f)) f = 0.0f;
    const double dInt = std::trunc(double(f));
    double dWrapped = std::fmod(dInt, double(iSize));
    if (dWrapped < 0) dWrapped += iSize;
    i0 = INDEX(dWrapped) % iSize;
    i1 = (i0 + 1) % iSize;
    iFrac = INDEX(std::nearbyint(std::fabs(double(f) - dInt) * 255.0));
  };
  for (INDEX j = 0; j < iDestHeight; j++) {
    const FLOAT fV = iDestHeight > 1 ? FLOAT(j) / FLOAT(iDestHeight - 1) * FLOAT(iSourceHeight) * fScaleV : 0.0f;
    INDEX y0, y1, fv;
    Split(fV, iSourceHeight, y0, y1, fv);
    for (INDEX i = 0; i < iDestWidth; i++) {
      const FLOAT fU = iDestWidth > 1 ? FLOAT(i) / FLOAT(iDestWidth - 1) * FLOAT(iSourceWidth) * fScaleU : 0.0f;
      INDEX x0, x1, fu;
      Split(fU, iSourceWidth, x0, x1, fu);
      const COLOR *pRow0 = pcolSource + SQUAD(y0) * iSourceWidth;
      const COLOR *pRow1 = pcolSource + SQUAD(y1) * iSourceWidth;
      pcolDest[SQUAD(j) * iDestWidth + i] =
          colLerp(colLerp(pRow0[x0], pRow0[x1], fu), colLerp(pRow1[x0], pRow1[x1], fu), fv);
    }
  }
}

void texShrinkBitmap(const COLOR *pcolSource, COLOR *pcolDest, INDEX iWidth, INDEX iHeight, INDEX iFactor) {
  if (pcolSource == nullptr || pcolDest == nullptr || iWidth < 1 || iHeight < 1) return;
  if (iFactor < 1) iFactor = 1;
  if (iFactor == 1) {
    CopyRows(pcolSource, pcolDest, iWidth * iHeight);
    return;
  }
  const INDEX iDestWidth = iWidth / iFactor, iDestHeight = iHeight / iFactor;
  const FLOAT fInverse = 1.0f / FLOAT(SQUAD(iFactor) * iFactor);
  for (INDEX j = 0; j < iDestHeight; j++) {
    for (INDEX i = 0; i < iDestWidth; i++) {
      SQUAD asqSum[4] = {0, 0, 0, 0};
      for (INDEX y = 0; y < iFactor; y++) {
        const COLOR *pRow = pcolSource + (SQUAD(j) * iFactor + y) * iWidth + SQUAD(i) * iFactor;
        for (INDEX x = 0; x < iFactor; x++) {
          for (INDEX c = 0; c < 4; c++) asqSum[c] += (pRow[x] >> (c * 8)) & 0xFF;
        }
      }
      COLOR colOut = 0;
      for (INDEX c = 0; c < 4; c++) {
        const SLONG sl = SLONG(std::nearbyint(FLOAT(asqSum[c]) * fInverse));
        colOut |= COLOR(sl < 0 ? 0 : sl > 255 ? 255 : sl) << (c * 8);
      }
      // Written after the block is read: a destination that is the source only ever overwrites read pixels.
      pcolDest[SQUAD(j) * iDestWidth + i] = colOut;
    }
  }
}

void rasSetNoiseTexture(CTexture *ptex) { s_ptexNoise = ptex; }

FLOAT rasSampleNoise(FLOAT fU, FLOAT fV, FLOAT /*fW*/, FLOAT fScale, CTexture *ptex) {
  if (ptex == nullptr) ptex = s_ptexNoise.Get();
  if (ptex == nullptr) return 0.5f;
  const PIX pixWidth = ptex->GetWidth(), pixHeight = ptex->GetHeight();
  if (pixWidth < 1 || pixHeight < 1) return 0.5f;
  const COLOR *pcol = ptex->LockPixels(TRUE);
  if (pcol == nullptr) return 0.5f;
  auto Index = [](FLOAT f, PIX pixSize) {
    FLOAT fFrac = f - std::floor(f);
    if (!std::isfinite(fFrac)) fFrac = 0.0f;
    const PIX pix = PIX(fFrac * FLOAT(pixSize));
    return pix < 0 ? 0 : pix >= pixSize ? pixSize - 1 : pix;
  };
  const PIX x = Index(fU * fScale, pixWidth), y = Index(fV * fScale, pixHeight);
  return FLOAT(pcol[SQUAD(y) * pixWidth + x] >> 24) * (1.0f / 255.0f);
}

Ptr<CTexture> texObtainTexture(const CString &strFile) {
  const Ptr<CResource> pres = resObtainResource(CTexture::md_pdtClassType, strFile, "");
  CTexture *ptex = dynamic_cast<CTexture *>(pres.Get());
  if (ptex == nullptr) throw CSimpleException("Not a texture");
  return Ptr<CTexture>(ptex);
}

void rasLoadNoiseTexture(const CString &strFile) {
  try {
    s_ptexNoise = texObtainTexture(strFile);
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
  }
}

void rasEnsureNoiseTexture() {
  if (s_ptexNoise.Get() == nullptr) rasLoadNoiseTexture(RAS_NOISE_TEXTURE_FILE);
}
