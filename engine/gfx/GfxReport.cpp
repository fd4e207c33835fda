/*
 * Prints two console reports on the graphics library from the globals and tables that the running
 * API fills in. gfxInfo calls one printer for each section in a fixed order, while texInfo first
 * gathers a census of the texture table and then prints it. Both measure a texture with
 * MeasureTexture and sum the results in CTextureCount, which converts to megabytes and megapixels
 * only when asked. The reports are not purely passive: the texture settings section clamps several
 * settings in place and calls texApplySettings.
 */
#include "engine/gfx/GfxReport.h"

#include <algorithm>
#include <bit>

#include "core/base/Console.h"
#include "core/base/Translate.h"
#include "core/meta/Globals.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/TextureFormat.h"
#include "engine/gfx/TextureSettings.h"

namespace {

// Mega means 2^20 here, for bytes and for pixels alike.
constexpr FLOAT BYTES_TO_MEGA = 1.0f / 1048576.0f;

// Capability flags that only the report reads.
constexpr ULONG GFX_S3TC_COMPRESSION = 1UL << 22;

// Indexed by filter number minus GFX_TEXFILTER_MIN, so the order must follow the filter numbers.
// The three rows differ in the mipmap part: none, nearest, linear.
const char *const gfx_astrFilterNames[] = {
    "Point-sampling",         "bilinear-nearest-none",    "nearest-bilinear-none",    "Bilinear",
    "Mipmap point-sampling",  "bilinear-nearest-nearest", "nearest-bilinear-nearest", "Mipmap bilinear",
    "nearest-nearest-linear", "Sharpen trilinear",        "nearest-bilinear-linear",  "Trilinear",
};
// Catches a filter added or removed without its name, but not names in the wrong order.
static_assert(std::size(gfx_astrFilterNames) == GFX_TEXFILTER_MAX - GFX_TEXFILTER_MIN + 1);

// Takes a bit number, not a mask: HasFlag(3) tests the value 8. GFX_S3TC_COMPRESSION is a mask and
// is tested directly instead.
BOOL HasFlag(INDEX iBit) {
  return (gfx_ulAPIFlags >> iBit) & 1;
}

// An integer console variable of a part of the engine that may not be linked in; 0 when it is not declared.
INDEX ReadDeclaredInteger(const char *strName) {
  // The lookup by name at run time avoids a link dependency on the code that owns the variable.
  const CMetaGlobal *pmg = mdFindGlobal(strName);
  if (pmg == nullptr || pmg->mg_pAddress == nullptr) return 0;
  // The declared type is not checked, so this may be used only for variables stored as an INDEX.
  return *static_cast<const INDEX *>(pmg->mg_pAddress);
}

// A texture of the texture table: its size in its own format and as 32-bit pixels.
struct CTextureSize {
  FLOAT ts_fBytes = 0.0f;
  FLOAT ts_fPixels = 0.0f;
};

CTextureSize MeasureTexture(const GfxTextureObject &to) {
  const BOOL bMipMaps = (to.to_ubFlags & GFX_TEXF_MIPMAPS) != 0;
  const BOOL bCubeMap = (to.to_ubFlags & GFX_TEXF_CUBEMAP) != 0;
  // A record with depth 0 is measured as a single layer.
  const PIX pixDepth = std::max<PIX>(to.to_uwDepth, 1);
  CTextureSize ts;
  ts.ts_fBytes = FLOAT(texCalcTextureSize(to.to_uwWidth, to.to_uwHeight, pixDepth, bMipMaps, bCubeMap,
                                          GfxColorFormat(to.to_ubFormat)));
  // The same extents, mipmaps and faces are measured again at four bytes a pixel, so a quarter of
  // that size is the pixel count whatever the real format is. A 256 x 256 texture without mipmaps
  // takes 262144 bytes as GFX_RGBA8, which gives 65536 pixels.
  ts.ts_fPixels =
      FLOAT(texCalcTextureSize(to.to_uwWidth, to.to_uwHeight, pixDepth, bMipMaps, bCubeMap, GFX_RGBA8)) /
      4.0f;
  return ts;
}

// Counts, megabytes and megapixels of one group of textures.
struct CTextureCount {
  INDEX tc_ct = 0;
  // Sums are kept as FLOAT, so very large totals are rounded; that is enough for a report with one
  // decimal.
  FLOAT tc_fBytes = 0.0f;
  FLOAT tc_fPixels = 0.0f;

  void Add(const CTextureSize &ts) {
    tc_ct++;
    tc_fBytes += ts.ts_fBytes;
    tc_fPixels += ts.ts_fPixels;
  }
  FLOAT MB() const { return tc_fBytes * BYTES_TO_MEGA; }
  FLOAT Mpix() const { return tc_fPixels * BYTES_TO_MEGA; }
};

// ceil(log2(area)) / 2 - 8, held to 0..3: "<=256", "512", "1024", ">=2048".
INDEX DimensionClass(const GfxTextureObject &to) {
  // Both sides are widened before the multiplication so that the product cannot overflow a
  // narrower type. Depth and cube faces play no part in the class.
  const UQUAD uqArea = UQUAD(to.to_uwWidth) * UQUAD(to.to_uwHeight);
  // The bit width of area - 1 is the logarithm rounded up; the test keeps an area of 0 from
  // wrapping around to a huge number. 512 x 512 has area 2^18, and 18 / 2 - 8 gives class 1. 512 x
  // 256 has area 2^17, and 17 / 2 rounds down to 8, which gives class 0.
  const INDEX iLog2 = uqArea <= 1 ? 0 : INDEX(std::bit_width(uqArea - 1));
  return std::clamp<INDEX>(iLog2 / 2 - 8, 0, 3);
}

BOOL IsCompressed(GfxColorFormat eFormat) {
  return eFormat == GFX_RGBc || eFormat == GFX_RGBcA || eFormat == GFX_RGBAc;
}

// A shift of 1 that stays within 32 bits whatever the settings hold.
INDEX SideOf(INDEX iExponent) {
  // A negative exponent counts as 0 and gives a side of 1. A maximum size of 11 with a base mip of
  // 1 gives 1 << 10, a side of 1024.
  return INDEX(1) << std::clamp<INDEX>(iExponent, 0, 30);
}

void PrintHead() {
  const BOOL bFullScreen = HasFlag(0);
  // Without a main canvas the size is printed as 0 x 0.
  const PIX pixWidth = gfx_pwcMainCanvas != nullptr ? gfx_pwcMainCanvas->cv_pixWidth : 0;
  const PIX pixHeight = gfx_pwcMainCanvas != nullptr ? gfx_pwcMainCanvas->cv_pixHeight : 0;
  conInfo("\n");
  conInfo("%1: %2 x %3\n", bFullScreen ? "  Resolution" : "      Window", pixWidth, pixHeight);
}

void PrintAPI() {
  const char *strAPI = gfx_iCurrentAPI == GFX_API_OGL   ? "OpenGL\n"
                       : gfx_iCurrentAPI == GFX_API_D3D ? "Direct3D\n"
                                                        : "Software Renderer\n";
  conInfo("Graphics API: ");
  conInfo(strAPI);
  // Both numbers are held inside the table before they index it. The device number can be -1, the
  // value gfxShutdown leaves, and then selects record 0.
  const INDEX iAPI = std::clamp<INDEX>(gfx_iCurrentAPI, 0, GFX_API_RECORDS - 1);
  const INDEX iDevice = std::clamp<INDEX>(gfx_iCurrentDevice, 0, GFX_MAX_DEVICES - 1);
  const GfxDeviceInfo &di = gfx_aaiAPIs[iAPI].ai_adiDevices[iDevice];
  conInfo("      Vendor: %1\n", di.di_strVendor);
  conInfo("    Renderer: %1\n", di.di_strRenderer);
  conInfo("     Version: %1\n", di.di_strVersion);
}

void PrintTextureCapabilities() {
  conInfo("\n");
  conInfo("Textures...\n");
  conInfo("  Texture mapping units: %1\n", gfx_ctTextureUnits);
  conInfo("  Anisotropic filtering: ");
  // A degree of 1 is the same as no anisotropic filtering, so the smallest degree worth naming is
  // 2.
  if (gfx_iMaxAnisotropy < 2) {
    conInfo("not");
  } else {
    conInfo("%1 degrees", gfx_iMaxAnisotropy);
  }
  conInfo(" supported\n");
  conInfo("         LOD bias range: ");
  if (gfx_fLODBiasRange == 0.0f) {
    conInfo("not supported\n");
  } else {
    conInfo("+/-%1 mips\n", fmtSpec(gfx_fLODBiasRange, ".1f"));
  }
  conInfo("    Non-power-of-2 size: %1 supported\n", HasFlag(3) ? "fully" : "conditionally");
  conInfo("    Texture compression: ");
  if (!HasFlag(4)) {
    conInfo("not supported");
  } else if (gfx_iCurrentAPI == GFX_API_D3D) {
    conInfo("supported (DXTC)");
  } else {
    conInfo("supported");
    if (gfx_iCurrentAPI == GFX_API_OGL && (gfx_ulAPIFlags & GFX_S3TC_COMPRESSION)) conInfo(" (S3TC)");
  }
  conInfo("\n");
}

void PrintTextureSizes() {
  conInfo("         Max dimensions:\n");
  conInfo("          2D & cube-map: %1x%1\n", gfx_iMaxTextureSize);
  // One limit stands for all three sides, so the single argument is repeated.
  conInfo("            volume maps: %1x%1x%1\n", fmtSpec(gfx_iMaxVolumeTextureSize, "4"));
  conInfo("\n");
}

void PrintTextureSettings() {
  conInfo("Texture settings...\n");
  // The clamped values are written back, so running the report can change the settings. The range
  // 5..15 is an exponent and stands for sides of 32 to 32768.
  tex_iMaxSize = std::clamp<INDEX>(tex_iMaxSize, 5, 15);
  lmp_iMaxSize = std::clamp<INDEX>(lmp_iMaxSize, 5, 15);
  // The base mip is not clamped here, so the difference may be negative or large; SideOf bounds
  // it.
  const INDEX iTextureSide = SideOf(tex_iMaxSize - tex_iBaseMip);
  const INDEX iLightmapSide = SideOf(lmp_iMaxSize - lmp_iBaseMip);
  conInfo("      Max size: %1 x %1", iTextureSide);
  if (iLightmapSide != iTextureSide) conInfo(" (%1 x %1 for lightmaps)", iLightmapSide);
  conInfo("\n");
  tex_iQuality = std::clamp<INDEX>(tex_iQuality, 0, 3);
  lmp_iQuality = std::clamp<INDEX>(lmp_iQuality, 0, 3);
  conInfo("       Quality: %1", texGetQualityName(tex_iQuality));
  conInfo("\n");
  // The result counts from 0, hence the added GFX_TEXFILTER_MIN. The call comes after the clamps
  // above and before the filtering, anisotropy and LOD bias are read, so these are printed as they
  // stand after it.
  const INDEX iFilter = texApplySettings();
  conInfo("     Filtering: %1 (%2)\n", gfxGetTextureFilterName(GFX_TEXFILTER_MIN + iFilter), tex_iFiltering);
  conInfo("    Anisotropy: ");
  if (tex_iAnisotropy < 2) {
    conInfo("none\n");
  } else {
    conInfo("%1 degrees\n", tex_iAnisotropy);
  }
  conInfo("      LOD bias: ");
  if (tex_fLODBias == 0.0f) {
    conInfo("none\n");
  } else {
    conInfo("%1\n", fmtSpec(tex_fLODBias, ".2f"));
  }
  conInfo("\n");
}

void PrintTextureObjects() {
  CTextureCount tcCompressed;
  CTextureCount tcUncompressed;
  for (const GfxTextureObject &to : gfx_atoTextures) {
    // Records without pixels are left out; TakeCensus uses the same test, so the totals of the two
    // reports agree.
    if (to.to_pPixels == nullptr) continue;
    CTextureCount &tc = IsCompressed(GfxColorFormat(to.to_ubFormat)) ? tcCompressed : tcUncompressed;
    tc.Add(MeasureTexture(to));
  }
  conInfo("Texture objects... \n");
  conInfo("    Compressed: %1 (%2 MB in %3 Mpix)\n", fmtSpec(tcCompressed.tc_ct, "4"),
          fmtSpec(tcCompressed.MB(), "5.1f"), fmtSpec(tcCompressed.Mpix(), "5.1f"));
  conInfo("  Uncompressed: %1 (%2 MB in %3 Mpix)\n", fmtSpec(tcUncompressed.tc_ct, "4"),
          fmtSpec(tcUncompressed.MB(), "5.1f"), fmtSpec(tcUncompressed.Mpix(), "5.1f"));
  conInfo("\n");
}

void PrintMisc() {
  conInfo("Misc...\n");
  conInfo("  Max point size: %1\n", gfx_fMaxPointSize);
  conInfo("  Max line width: %1\n", gfx_fMaxLineWidth);
  conInfo("  Wait for VSync: %1\n", gfx_iWaitVSyncs >= 1 ? "yes" : "no");
  conInfo("    Wait for GPU: ");
  // Any value other than 1, 2 or 3 is reported as disabled.
  switch (gfx_iFinish) {
  case 1:
    conInfo("before rendering\n");
    break;
  case 2:
    conInfo("after swap\n");
    break;
  case 3:
    conInfo("before swap\n");
    break;
  default:
    conInfo("disabled\n");
    break;
  }
  conInfo(" Occlusion query: ");
  if (!HasFlag(11)) conInfo("not ");
  conInfo("supported\n");
  conInfo("     Event query: ");
  if (!HasFlag(12)) conInfo("not ");
  conInfo("supported\n");
  conInfo("   Anti-aliasing: ");
  // One sample is plain rendering; gfxStartup sets the count to 1 before it starts an API.
  if (gfx_ctAntiAliasingSamples < 2) {
    conInfo("disabled\n");
  } else {
    conInfo("enabled (%1 samples)\n", gfx_ctAntiAliasingSamples);
  }
  conInfo("      Sub-pixels: %1", fmtSpec(gfx_fSubPixelPrecision, ".1"));
  conInfo("\n");
}

const char *PixelProgramPrecision() {
  // Versions are major x 10 + minor, so 14 gives major 1 and 20 gives major 2.
  const INDEX iMajor = gfx_iPixelProgramVersion / 10;
  if (gfx_iCurrentAPI == GFX_API_D3D) {
    // On Direct3D the version is tested first, so the partial-precision setting has no effect on
    // the answer below version 2.
    if (iMajor < 2) return "fixed";
    if (d3d_bForcePixelProgramPartialPrecision) return "partial";
    return "optimal";
  }
  if (gfx_iCurrentAPI == GFX_API_OGL) {
    // On OpenGL the setting alone is not enough; the API must also report flag 20.
    if (ogl_bForcePixelProgramPartialPrecision && HasFlag(20)) return "partial";
    return "optimal";
  }
  return "low";
}

void PrintShaders() {
  const BOOL bD3D = gfx_iCurrentAPI == GFX_API_D3D;
  conInfo("Shaders...\n");
  conInfo("  Vertex program version: %1.%2", gfx_iVertexProgramVersion / 10, gfx_iVertexProgramVersion % 10);
  if (bD3D && !HasFlag(16)) conInfo(" (software)");
  conInfo("\n");
  conInfo("   Pixel program version: %1.%2", gfx_iPixelProgramVersion / 10, gfx_iPixelProgramVersion % 10);
  const INDEX iInUse = gfx_iPixelProgramVersionInUse;
  // The version in use is added only when the API offers 2.0 or higher but a 1.x version was
  // chosen: 30 with 14 in use prints "3.0 (using 1.4)", while 30 with 20 in use adds nothing.
  if (bD3D && gfx_iPixelProgramVersion / 10 > 1 && iInUse < 20)
    conInfo(" (using %1.%2)", iInUse / 10, iInUse % 10);
  conInfo("\n");
  conInfo(" Pixel program precision: %1\n", PixelProgramPrecision());
  INDEX ctVertexPrograms = 0;
  INDEX ctPixelPrograms = 0;
  for (const GfxProgramRecord &pr : gfx_aprPrograms) {
    // A record whose object is 0 holds no program.
    if (pr.pr_ulObject == 0) continue;
    if (pr.pr_ulKind & GFX_PROGRAM_PIXEL) {
      ctPixelPrograms++;
    } else {
      ctVertexPrograms++;
    }
  }
  conInfo(" Vertex programs created: %1\n", ctVertexPrograms);
  conInfo("  Pixel programs created: %1\n", ctPixelPrograms);
  conInfo("\n");
}

void PrintGeometry() {
  conInfo("Geometry...\n");
  conInfo("   GPU video memory usage: ");
  // The capability has a different bit in each API, so the flag must be read together with the API
  // number. The software renderer matches neither case and is reported as not supported.
  const BOOL bStaticGeometry =
      (gfx_iCurrentAPI == GFX_API_OGL && HasFlag(19)) || (gfx_iCurrentAPI == GFX_API_D3D && HasFlag(17));
  if (!bStaticGeometry) {
    conInfo("not supported");
  } else {
    conInfo(gfx_bNoStaticGeometry ? "disabled" : "enabled");
  }
  conInfo("\n");
  conInfo("  GPU (hardware) skinning: ");
  // This is the same flag whose absence PrintShaders reports as software vertex programs.
  if (gfx_iCurrentAPI == GFX_API_D3D && !HasFlag(16)) {
    conInfo("not supported");
  } else if (!ReadDeclaredInteger("mdl_bHardwareSkinning")) {
    conInfo("disabled");
  } else {
    // Read by name as well, so a missing declaration prints as 0 weights.
    const INDEX ctWeights = ReadDeclaredInteger("mdl_iMaxWeightsPerVertex");
    conInfo("enabled (%1 weight", ctWeights);
    if (ctWeights > 1) conInfo("s");
    conInfo(")");
  }
  conInfo("\n");
  INDEX ctVertexBuffers = 0;
  INDEX ctIndexBuffers = 0;
  FLOAT fVertexBytes = 0.0f;
  FLOAT fIndexBytes = 0.0f;
  for (const GfxBufferRecord &br : gfx_abrBuffers) {
    if (br.br_slSize <= 0) continue;
    // The type is tested as a set of bits: either index width makes it an index buffer, and
    // everything else counts as a vertex buffer.
    if (br.br_ubType & (GFX_INDEX16 | GFX_INDEX32)) {
      ctIndexBuffers++;
      fIndexBytes += FLOAT(br.br_slSize);
    } else {
      ctVertexBuffers++;
      fVertexBytes += FLOAT(br.br_slSize);
    }
  }
  conInfo("   Vertex buffers created: %1 (%2 MB)\n", fmtSpec(ctVertexBuffers, "3"),
          fmtSpec(fVertexBytes * BYTES_TO_MEGA, "4.1f"));
  conInfo("    Index buffers created: %1 (%2 MB)\n", fmtSpec(ctIndexBuffers, "3"),
          fmtSpec(fIndexBytes * BYTES_TO_MEGA, "4.1f"));
  conInfo("\n");
}

// The texture census: kinds, dimension classes and formats.
struct CTextureCensus {
  // Only the cube-map flag is tested, so volume textures are counted here too.
  CTextureCount tc_tc2D;
  CTextureCount tc_tcCubes;
  CTextureCount tc_atcDimensions[4];
  // One count for each format number from GFX_RGB8 to GFX_RGBAc, indexed by format minus GFX_RGB8.
  CTextureCount tc_atcFormats[GFX_RGBAc - GFX_RGB8 + 1];
};

CTextureCensus TakeCensus() {
  CTextureCensus tc;
  for (const GfxTextureObject &to : gfx_atoTextures) {
    if (to.to_pPixels == nullptr) continue;
    const CTextureSize ts = MeasureTexture(to);
    ((to.to_ubFlags & GFX_TEXF_CUBEMAP) ? tc.tc_tcCubes : tc.tc_tc2D).Add(ts);
    tc.tc_atcDimensions[DimensionClass(to)].Add(ts);
    // A format outside the range is skipped here but has already been added to its kind and
    // dimension class, so the format counts can sum to less than the other totals.
    const INDEX iFormat = INDEX(to.to_ubFormat) - GFX_RGB8;
    if (iFormat >= 0 && iFormat < INDEX(std::size(tc.tc_atcFormats))) tc.tc_atcFormats[iFormat].Add(ts);
  }
  return tc;
}

// The format string may use up to three placeholders, in this order: count, megabytes, megapixels.
void PrintCount(const char *strFormat, const CTextureCount &tc) {
  conInfo(strFormat, fmtSpec(tc.tc_ct, "4"), fmtSpec(tc.MB(), "5.1"), fmtSpec(tc.Mpix(), "5.1"));
}

} // namespace

CString texGetQualityName(INDEX iQuality) {
  switch (iQuality) {
  case 0:
    return "Optimal";
  case 1:
    return "16-bits";
  case 2:
    return "32-bits";
  case 3:
    return "Compressed";
  default:
    return "Unknown";
  }
}

CString gfxGetTextureFilterName(INDEX iFilter) {
  // Keeps the index below inside the name table.
  if (iFilter < GFX_TEXFILTER_MIN || iFilter > GFX_TEXFILTER_MAX) return "";
  return gfx_astrFilterNames[iFilter - GFX_TEXFILTER_MIN];
}

void gfxInfo() {
  // With the dummy API the report ends here, so the clamping and texApplySettings in
  // PrintTextureSettings do not run either.
  if (gfx_iCurrentAPI == GFX_API_NULL) {
    conInfo("%1", strTranslate("ETRSGFXLibrary.UsingDummyWrapper=\nUsing dummy GfxWrapper.\n\n"));
    return;
  }
  PrintHead();
  PrintAPI();
  PrintTextureCapabilities();
  PrintTextureSizes();
  PrintTextureSettings();
  PrintTextureObjects();
  PrintMisc();
  PrintShaders();
  PrintGeometry();
}

void texInfo() {
  // The whole table is counted once, before any printing, so all three breakdowns describe the
  // same set of textures.
  const CTextureCensus tc = TakeCensus();
  conInfo("\nTextures report...\n");
  PrintCount("     2D: %1 (%2 MB, %3 Mpix)\n", tc.tc_tc2D);
  PrintCount("  Cubes: %1 (%2 MB, %3 Mpix)\n", tc.tc_tcCubes);
  conInfo("(by dimension)\n");
  PrintCount("  <=256: %1 (%2 MB, %3 Mpix)\n", tc.tc_atcDimensions[0]);
  PrintCount("    512: %1 (%2 MB, %3 Mpix)\n", tc.tc_atcDimensions[1]);
  PrintCount("   1024: %1 (%2 MB, %3 Mpix)\n", tc.tc_atcDimensions[2]);
  PrintCount(" >=2048: %1 (%2 MB, %3 Mpix)\n", tc.tc_atcDimensions[3]);
  conInfo("(by format)\n");
  // The 16-bit formats with one alpha bit and the half-float one are counted but not listed.
  struct Row {
    // Takes only the count and the megabytes, unlike the strings given to PrintCount.
    const char *strFormat;
    GfxColorFormat eFormat;
  };
  const Row aRows[] = {
      {"  32b-O: %1 (%2 MB)\n", GFX_RGB8},  {"  32b-T: %1 (%2 MB)\n", GFX_RGBA8},
      {"  16b-O: %1 (%2 MB)\n", GFX_RGB5},  {"  16b-T: %1 (%2 MB)\n", GFX_RGBA4},
      {" 16b-gT: %1 (%2 MB)\n", GFX_LA8},   {"  8b-gO: %1 (%2 MB)\n", GFX_L8},
      {"  8b-gA: %1 (%2 MB)\n", GFX_A8},    {"  4b-cO: %1 (%2 MB)\n", GFX_RGBc},
      {"  8b-cT: %1 (%2 MB)\n", GFX_RGBcA}, {"  8b-cA: %1 (%2 MB)\n", GFX_RGBAc},
  };
  for (const Row &row : aRows) {
    // There is no range check here, so a format added to the rows must lie between GFX_RGB8 and
    // GFX_RGBAc.
    const CTextureCount &tcFormat = tc.tc_atcFormats[row.eFormat - GFX_RGB8];
    conInfo(row.strFormat, fmtSpec(tcFormat.tc_ct, "4"), fmtSpec(tcFormat.MB(), "5.1"));
  }
  conInfo("\n");
}
