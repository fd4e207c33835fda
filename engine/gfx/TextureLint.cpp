/*
 * Prints console warnings about textures that look wasteful or wrongly made, one kind of check at
 * a time, chosen by tex_iReportAnomalies. texReportAnomalies decides levels 1 to 5 from the size,
 * flags and format numbers alone. Levels 6 and 7 go on to ReportPixels, which expands the content
 * into a temporary pixel buffer and hands it to either the content tests or the unused-space
 * count.
 */
#include "engine/gfx/TextureLint.h"

#include "core/base/Console.h"
#include "engine/gfx/TexturePixelChecks.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

INDEX tex_iReportAnomalies = 0;
// A fraction of the pixels, not a percentage: 0.2 means one fifth.
FLOAT tex_fLowCoverageThreshold = 0.2f;

namespace {

// The shifts in ReportUnusedSpace are written out for 6 bits, so a change here must be made there
// too.
constexpr INDEX BUCKET_BITS = 6; // of each of red, green and blue
constexpr INDEX CT_BUCKETS = 1 << (3 * BUCKET_BITS);

SLONG Red(COLOR col) {
  return SLONG((col >> 16) & 0xFF);
}
SLONG Green(COLOR col) {
  return SLONG((col >> 8) & 0xFF);
}
SLONG Blue(COLOR col) {
  return SLONG(col & 0xFF);
}
SLONG Alpha(COLOR col) {
  return SLONG(col >> 24);
}

// What the pixel tests find in the first pixels of the resident copy.
struct PixelSurvey {
  // Compares whole pixels, so a difference in alpha alone makes this FALSE.
  BOOL ps_bOneColor = FALSE;
  BOOL ps_bAlphaVarying = FALSE;
  BOOL ps_bGrayscale = FALSE;
  BOOL ps_bAlmostBlack = FALSE;
  BOOL ps_bAlmostWhite = FALSE;
};

// Needs at least one pixel, because the first one is read as the reference color.
PixelSurvey SurveyPixels(const COLOR *pcol, INDEX ctPixels) {
  PixelSurvey ps;
  const COLOR colFirst = pcol[0];
  ps.ps_bOneColor = std::all_of(pcol, pcol + ctPixels, [colFirst](COLOR col) { return col == colFirst; });
  ps.ps_bAlphaVarying = texUsesAlpha(pcol, ctPixels);
  ps.ps_bGrayscale = texIsGreyscale(pcol, ctPixels);
  ps.ps_bAlmostBlack = texIsAllBlack(pcol, ctPixels);
  ps.ps_bAlmostWhite = texIsAllWhite(pcol, ctPixels);
  return ps;
}

void ReportPixelContent(const TexContentView &tcv, const CString &strName, const COLOR *pcol,
                        INDEX ctPixels) {
  const PixelSurvey ps = SurveyPixels(pcol, ctPixels);
  // A single color makes the remaining warnings pointless, so it is reported alone.
  if (ps.ps_bOneColor) {
    conWarning("Texture \"%1\" has only one color; is it really needed?\n", strName);
    return;
  }
  const TexFormat txf = tcv.tcv_txfFormat;
  if (texFormatHasAlpha(txf) && !ps.ps_bAlphaVarying) {
    conWarning("Texture \"%1\" is translucent but alpha channel is all black or all white!\n", strName);
  }
  // The black, white and format warnings apply to gray pixels only, and at most one of them is
  // printed.
  if (!ps.ps_bGrayscale) return;
  if (ps.ps_bAlmostBlack) {
    conWarning("Texture \"%1\" is almost black; come on!?!?!\n", strName);
  } else if (ps.ps_bAlmostWhite) {
    conWarning("Texture \"%1\" is almost white; WTF!?!?!\n", strName);
  } else if (txf != TXF_LA8 && txf != TXF_L8) {
    conWarning("Texture \"%1\" is should be in one of grayscale formats!\n", strName);
  }
}

void ReportUnusedSpace(const TexContentView &tcv, const CString &strName, const COLOR *pcol, SQUAD ctPixels) {
  // The clamped value is written back to the console variable, and this happens only when the
  // level 7 report runs.
  tex_fLowCoverageThreshold = std::clamp(tex_fLowCoverageThreshold, 0.01f, 0.99f);
  const DOUBLE dThreshold = tex_fLowCoverageThreshold;
  SQUAD ctLowAlpha = 0;
  std::vector<ULONG> aulBuckets(CT_BUCKETS, 0);
  ULONG ulLargestBucket = 0;
  for (SQUAD i = 0; i < ctPixels; i++) {
    const COLOR col = pcol[i];
    // Alpha 0 to 3 counts as unused.
    if (Alpha(col) < 4) ctLowAlpha++;
    // Dropping the two low bits puts near-equal colors in one bucket. Red 255, green 128, blue 3
    // gives 63, 32 and 0, so the bucket is 258048 + 2048 + 0 = 260096, below CT_BUCKETS (262144).
    const INDEX iBucket = ((Red(col) >> 2) << 12) | ((Green(col) >> 2) << 6) | (Blue(col) >> 2);
    ulLargestBucket = std::max(ulLargestBucket, ++aulBuckets[iBucket]);
  }
  // Alpha has no meaning in an opaque format; zeroing the count keeps the alpha warnings from
  // firing.
  if (!texFormatHasAlpha(tcv.tcv_txfFormat)) ctLowAlpha = 0;
  // Percentages in integers, truncated, so that a half is exactly 50.
  const INDEX iColorPercent = INDEX(SQUAD(ulLargestBucket) * 100 / ctPixels);
  const INDEX iAlphaPercent = INDEX(ctLowAlpha * 100 / ctPixels);
  // The exact ratio is compared, not the truncated percentage. With 16384 pixels and a threshold
  // of 0.2, 3277 pixels in one bucket are enough, and the warning then shows 20%.
  const BOOL bColor = DOUBLE(ulLargestBucket) / DOUBLE(ctPixels) > dThreshold;
  const BOOL bAlpha = DOUBLE(ctLowAlpha) / DOUBLE(ctPixels) > dThreshold;
  if (bColor && bAlpha) {
    conWarning("Texture \"%1\" has %2%% unused space in color and %3%% in alpha channel!\n", strName,
               iColorPercent, iAlphaPercent);
  } else if (bColor) {
    conWarning("Texture \"%1\" has %2%% unused space in color channels!\n", strName, iColorPercent);
  } else if (bAlpha) {
    conWarning("Texture \"%1\" has %2%% unused space in alpha channel!\n", strName, iAlphaPercent);
  }
}

// Levels 6 and 7 look at the pixels: the first width x height x faces pixels of a resident copy made for the
// purpose.
void ReportPixels(const TexContentView &tcv, const CString &strName, INDEX iLevel) {
  const SQUAD ctResident = texCountResidentPixels(tcv);
  if (ctResident < 1) return;
  // The buffer is owned here and freed on every way out, including an exception.
  std::unique_ptr<COLOR[]> pcolResident(new COLOR[size_t(ctResident)]);
  texExpandContent(tcv, pcolResident.get());
  const SQUAD ctPixels = SQUAD(tcv.tcv_pixWidth) * tcv.tcv_pixHeight * texCountFaces(tcv);
  if (iLevel == 6) {
    // The pixel tests count in an INDEX; no texture that can be drawn comes near that many pixels.
    if (ctPixels > SQUAD(INT32_MAX)) return;
    ReportPixelContent(tcv, strName, pcolResident.get(), INDEX(ctPixels));
  } else {
    ReportUnusedSpace(tcv, strName, pcolResident.get(), ctPixels);
  }
}

} // namespace

void texReportAnomalies(const TexContentView &tcv, const CString &strName) {
  // Out-of-range settings are corrected in the console variable itself: 9 becomes 7 and -3 becomes
  // 0.
  tex_iReportAnomalies = std::clamp(tex_iReportAnomalies, 0, 7);
  const INDEX iLevel = tex_iReportAnomalies;
  const PIX w = tcv.tcv_pixWidth;
  const PIX h = tcv.tcv_pixHeight;
  const ULONG ulFlags = tcv.tcv_ulFlags;
  const TexFormat txf = tcv.tcv_txfFormat;
  switch (iLevel) {
  case 1:
    // An 8 x 8 texture has exactly 64 pixels and passes; 8 x 4 is reported. The banding warning is
    // considered only for textures that pass.
    if (SQUAD(w) * h < 64) {
      conWarning("Texture \"%1\" is very very small (%2x%3); is something wrong with it?\n", strName, w, h);
    } else if (txf == TXF_RGB5 || txf == TXF_RGBA4) {
      conWarning("Texture \"%1\" is in 16-bit format; probable gradient banding!\n", strName);
    }
    return;
  case 2:
    if (ulFlags & TXF_CONSTANT) {
      conWarning("Texture \"%1\" is constant and cannot be downscaled; is this intentional?\n", strName);
    }
    // Independent of the test above, so a constant and resident texture gets both warnings.
    if (ulFlags & TXF_RESIDENT) {
      conWarning("Texture \"%1\" is resident and consumes at least 2x(!) more memory; should it be?\n",
                 strName);
    }
    return;
  case 3:
    if (!(ulFlags & TXF_MIPMAPS)) {
      conWarning(
          "Texture \"%1\" doesn't have mipmaps; 99%% of textures need mipmaps - is this the 1%% case?!\n",
          strName);
    }
    return;
  // Level 0 arrives here along with 4 to 7 and is stopped by the test after the switch. Levels 1
  // to 3 have already returned, so they do report lightmaps.
  default:
    break;
  }
  // The levels from 4 up leave lightmaps alone.
  if (iLevel < 4 || (ulFlags & TXF_LIGHTMAP)) return;
  if (iLevel == 4) {
    // 256 x 256 is exactly 65536 and still allowed; 512 x 256 is reported unless compressed.
    if (SQUAD(w) * h > 65536 && !texIsCompressedFormat(txf)) {
      conWarning(
          "Texture \"%1\" is in too big (%2x%3) to be uncompressed; does it look crappy when compressed?\n",
          strName, w, h);
    }
  } else if (iLevel == 5) {
    if (tcv.tcv_iStoredFormat == 5)
      conWarning("Texture \"%1\" is in old format; please recreate!\n", strName);
  } else {
    // The clamp above leaves only 6 and 7 for this branch, and ReportPixels treats anything but 6
    // as 7.
    ReportPixels(tcv, strName, iLevel);
  }
}
