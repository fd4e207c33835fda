// The software renderer's textures: records of the front end's texture table whose pixels (32-bit, every mip
// level) stay in system memory, the units they are bound to, and the sampler state stored for each unit.

#include "engine/gfx/swr/SoftwareRendererInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "engine/gfx/BlockImage.h"
#include "engine/gfx/MipMaps.h"
#include "engine/gfx/swr/YUVConversion.h"

namespace {

// Walks the mip levels from the largest: a side that halves to 0 counts as 1, and the walk ends after the
// level at which both sides have reached it.
class CLevelWalk {
public:
  CLevelWalk(PIX pixWidth, PIX pixHeight) : lw_pixWidth(pixWidth), lw_pixHeight(pixHeight) {}
  BOOL IsValid() const { return lw_pixWidth > 0 || lw_pixHeight > 0; }
  PIX Width() const { return lw_pixWidth > 0 ? lw_pixWidth : 1; }
  PIX Height() const { return lw_pixHeight > 0 ? lw_pixHeight : 1; }
  SLONG Bytes() const { return Width() * Height() * 4; }
  void Next() {
    lw_pixWidth >>= 1;
    lw_pixHeight >>= 1;
  }

private:
  PIX lw_pixWidth;
  PIX lw_pixHeight;
};

BOOL IsUnit(INDEX iUnit, INDEX ctUnits) {
  if (iUnit >= 0 && iUnit < ctUnits) return TRUE;
  DBG_CODEGUARD_ONCE();
  return FALSE;
}

void BindInRasteriser(INDEX iUnit, const GfxTextureObject *pto) {
  if (iUnit >= RAS_TEXTURE_SLOTS) return;
  if (pto == nullptr) {
    rasSetTexture(iUnit, nullptr, 0, 0);
    return;
  }
  rasSetTexture(iUnit, static_cast<const COLOR *>(pto->to_pPixels), pto->to_uwWidth, pto->to_uwHeight);
}

// Texels outside a texture are addressed as the unit's wrap modes say (repeated, clamped to the edge or the
// border colour); the rasteriser samples every unit bilinearly whatever its filter.
void SetAddressingInRasteriser(INDEX iUnit) {
  if (iUnit >= RAS_TEXTURE_SLOTS) return;
  const GfxTextureObject &to = sfw_swsState.sws_atoSamplers[iUnit];
  rasSetTextureAddressing(iUnit, GfxTexWrap(to.to_ubWrapU), GfxTexWrap(to.to_ubWrapV), to.to_colBorder);
}

// Fills level after level from the source, from the first level to the last or the smallest; the source
// advances by each level's size in its own format.
void UploadLevels(GfxTextureObject &to, const UBYTE *pubSource, GfxColorFormat eSourceFormat,
                  INDEX iFirstLevel, INDEX iLastLevel) {
  if (!(to.to_ubFlags & GFX_TEXF_MIPMAPS)) iLastLevel = 0;
  CLevelWalk lw(to.to_uwWidth, to.to_uwHeight);
  UBYTE *pubDestination = static_cast<UBYTE *>(to.to_pPixels);
  for (INDEX iLevel = 0; iLevel < iFirstLevel && lw.IsValid(); iLevel++) {
    pubDestination += lw.Bytes();
    lw.Next();
  }
  const UBYTE *pubLevelAbove = nullptr;
  PIX pixWidthAbove = 0, pixHeightAbove = 0;
  for (INDEX iLevel = iFirstLevel; iLevel <= iLastLevel && lw.IsValid(); iLevel++) {
    switch (eSourceFormat) {
    case GFX_RGB8:
    case GFX_RGBA8:
      std::memcpy(pubDestination, pubSource, size_t(lw.Bytes()));
      pubSource += lw.Bytes();
      break;
    case GFX_RGBc:
    case GFX_RGBcA:
    case GFX_RGBAc:
      texDecodeBlockCompressed(pubSource, reinterpret_cast<COLOR *>(pubDestination), lw.Width(), lw.Height(),
                               eSourceFormat);
      pubSource += gfxGetTextureFormatSize(lw.Width(), lw.Height(), 1, eSourceFormat);
      break;
    case GFX_YV12:
      // A frame record describes one picture, not a chain of levels, so it is read for the first level only
      // (reading on past it would take whatever follows the record for planes); each level below is reduced
      // from the one above.
      if (pubLevelAbove == nullptr) {
        sfwConvertYUVToRGB(reinterpret_cast<const GfxYUVFrame *>(pubSource), pubDestination, lw.Width(),
                           lw.Height(), GFX_YV12, GFX_RGB8);
      } else {
        texMakeMipMap(reinterpret_cast<const COLOR *>(pubLevelAbove), reinterpret_cast<COLOR *>(pubDestination),
                      pixWidthAbove, pixHeightAbove);
      }
      break;
    default:
      conPrintOnce(CMT_WARNING, "Software renderer cannot upload texture format %1.\n", INDEX(eSourceFormat));
      return;
    }
    pubLevelAbove = pubDestination;
    pixWidthAbove = lw.Width();
    pixHeightAbove = lw.Height();
    pubDestination += lw.Bytes();
    lw.Next();
  }
}

} // namespace

GfxTextureObject *sfwGetTexture(ULONG ulTexture) {
  const INDEX iRecord = gfxGetTextureRecord(ulTexture);
  if (iRecord < 0) return nullptr;
  GfxTextureObject &to = gfx_atoTextures[iRecord];
  return to.to_pPixels != nullptr ? &to : nullptr;
}

ULONG sfwCreateTexture(PIX pixWidth, PIX pixHeight, PIX, BOOL bMipMaps, GfxColorFormat) {
  // Cube maps (height 0) are not supported. Any other size is: pictures such as the installer's logos keep
  // their own sizes, and the rasteriser addresses such textures texel by texel. Sides above the reported
  // maximum are refused, so that the byte count cannot overflow.
  if (pixWidth < 1 || pixHeight < 1) return 0;
  if (pixWidth > gfx_iMaxTextureSize || pixHeight > gfx_iMaxTextureSize) return 0;
  SLONG slBytes = 0;
  for (CLevelWalk lw(pixWidth, pixHeight); lw.IsValid(); lw.Next()) {
    slBytes += lw.Bytes();
    if (!bMipMaps) break;
  }
  const INDEX iRecord = gfxAllocateTextureRecord();
  GfxTextureObject &to = gfx_atoTextures[iRecord];
  to.to_pPixels = memAllocateRaw(size_t(slBytes));
  std::memset(to.to_pPixels, 0, size_t(slBytes));
  to.to_ulSize = ULONG(slBytes);
  to.to_uwWidth = UWORD(pixWidth);
  to.to_uwHeight = UWORD(pixHeight);
  to.to_uwDepth = 1;
  to.to_ubWrapU = to.to_ubWrapV = to.to_ubWrapW = UBYTE(GFX_REPEAT);
  // Every texture is stored as 32-bit pixels, whatever was asked for.
  to.to_ubFormat = UBYTE(GFX_RGBA8);
  to.to_ubFilter =
      UBYTE(gfx_iCurrentAPI == GFX_API_OGL ? GFX_BILINEAR_NEAREST_LINEAR : GFX_BILINEAR_BILINEAR_NEAREST);
  to.to_ubAnisotropy = 1;
  to.to_ubBaseMip = 0;
  to.to_ubFlags = bMipMaps ? GFX_TEXF_MIPMAPS : 0;
  return gfxGetTextureHandle(iRecord);
}

void sfwDeleteTexture(ULONG ulTexture) {
  GfxTextureObject *pto = sfwGetTexture(ulTexture);
  if (pto == nullptr) {
    if (ulTexture != 0) DBG_CODEGUARD_ONCE();
    return;
  }
  memHeapFree(pto->to_pPixels);
  gfxReleaseTextureRecord(gfxGetTextureRecord(ulTexture));
  for (INDEX iUnit = 0; iUnit < GFX_MAX_TEXTURE_UNITS; iUnit++) {
    if (gfx_aulBoundTextures[iUnit] != ulTexture) continue;
    gfx_aulBoundTextures[iUnit] = 0;
    BindInRasteriser(iUnit, nullptr);
  }
}

void sfwFreeTextures() {
  for (INDEX i = 0; i < gfx_atoTextures.Count(); i++) {
    GfxTextureObject &to = gfx_atoTextures[i];
    if (to.to_pPixels == nullptr) continue;
    memHeapFree(to.to_pPixels);
    gfxReleaseTextureRecord(i);
  }
  gfxShrinkTextureTable();
  for (INDEX iUnit = 0; iUnit < GFX_MAX_TEXTURE_UNITS; iUnit++) {
    gfx_aulBoundTextures[iUnit] = 0;
    BindInRasteriser(iUnit, nullptr);
  }
}

void sfwBindTexture(INDEX iUnit, ULONG ulTexture) {
  if (!IsUnit(iUnit, GFX_MAX_TEXTURE_UNITS)) return;
  const GfxTextureObject *pto = sfwGetTexture(ulTexture);
  if (pto == nullptr && ulTexture != 0) {
    DBG_CODEGUARD_ONCE();
    ulTexture = 0;
  }
  gfx_aulBoundTextures[iUnit] = ulTexture;
  BindInRasteriser(iUnit, pto);
}

void sfwSetTextureWrapping(INDEX iUnit, GfxTexWrap eU, GfxTexWrap eV, GfxTexWrap eW) {
  if (!IsUnit(iUnit, SFW_TEXTURE_UNITS)) return;
  GfxTextureObject &to = sfw_swsState.sws_atoSamplers[iUnit];
  to.to_ubWrapU = UBYTE(eU);
  to.to_ubWrapV = UBYTE(eV);
  to.to_ubWrapW = UBYTE(eW);
  SetAddressingInRasteriser(iUnit);
}

void sfwSetTextureFiltering(INDEX iUnit, GfxTexFilter eFilter, INDEX, FLOAT fLODBias) {
  if (!IsUnit(iUnit, SFW_TEXTURE_UNITS)) return;
  GfxTextureObject &to = sfw_swsState.sws_atoSamplers[iUnit];
  to.to_ubFilter = UBYTE(eFilter);
  // The maximum anisotropy is 1.
  to.to_ubAnisotropy = 1;
  if (gfx_fLODBiasRange > 0.0f) {
    sfw_swsState.sws_afLODBias[iUnit] =
        sfwClampF(std::round(fLODBias), -gfx_fLODBiasRange, gfx_fLODBiasRange);
  }
}

void sfwSetTextureBorderColor(INDEX iUnit, COLOR colBorder) {
  if (!IsUnit(iUnit, SFW_TEXTURE_UNITS)) return;
  sfw_swsState.sws_atoSamplers[iUnit].to_colBorder = colBorder;
  SetAddressingInRasteriser(iUnit);
}

void sfwSetTextureBaseMip(INDEX iUnit, INDEX iLevel) {
  if (!IsUnit(iUnit, SFW_TEXTURE_UNITS)) return;
  sfw_swsState.sws_atoSamplers[iUnit].to_ubBaseMip = UBYTE(std::clamp<INDEX>(iLevel, 0, 255));
}

void sfwUploadTexture(ULONG ulTexture, const void *pData, GfxColorFormat eSourceFormat, INDEX iFirstLevel,
                      INDEX iLastLevel, GfxCubeFace, INDEX) {
  GfxTextureObject *pto = sfwGetTexture(ulTexture);
  if (pto == nullptr || pData == nullptr || iFirstLevel < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  UploadLevels(*pto, static_cast<const UBYTE *>(pData), eSourceFormat, iFirstLevel, iLastLevel);
}
