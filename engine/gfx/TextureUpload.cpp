#include "engine/gfx/TextureUpload.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureSettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CTextureUploadTask, CResourceTask, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Tints of the levels by size: a square level of side 2^s gets entry 10 - s.
constexpr COLOR COLORIZE_TINTS[] = {
    0xFF7F7F, 0x7FFF7F, 0x7F7FFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x7F0000, 0x007F00, 0x00007F, 0xFFFFFF, 0x000000,
};
constexpr INDEX COLORIZE_LAST = 10;
constexpr INDEX COLORIZE_FACTOR = 192; // 75% toward the tint

INDEX FloorLog2(SQUAD sq) {
  INDEX i = 0;
  while (sq > 1) {
    sq >>= 1;
    i++;
  }
  return i;
}

BOOL IsBlockFormat(GfxColorFormat eFormat) {
  return eFormat == GFX_RGBc || eFormat == GFX_RGBcA || eFormat == GFX_RGBAc;
}

// The 5-6-5 end point widened to 8 bits a channel (top bits repeated below), and narrowed back.
COLOR Widen565(UWORD uw) {
  const ULONG ulR = (uw >> 11) & 0x1F, ulG = (uw >> 5) & 0x3F, ulB = uw & 0x1F;
  return 0xFF000000UL | ((ulR << 3 | ulR >> 2) << 16) | ((ulG << 2 | ulG >> 4) << 8) | (ulB << 3 | ulB >> 2);
}
UWORD Narrow565(COLOR col) {
  return UWORD((((col >> 16) & 0xFF) >> 3) << 11 | (((col >> 8) & 0xFF) >> 2) << 5 | ((col & 0xFF) >> 3));
}

void TintEndPoint(UBYTE *pub, COLOR colTint) {
  const UWORD uw = UWORD(pub[0] | pub[1] << 8);
  const UWORD uwTinted = Narrow565(colLerp(Widen565(uw), colTint, COLORIZE_FACTOR));
  pub[0] = UBYTE(uwTinted & 0xFF);
  pub[1] = UBYTE(uwTinted >> 8);
}

// Tints one level of pixW x pixH in place.
void TintLevel(UBYTE *pubLevel, PIX pixW, PIX pixH, GfxColorFormat eFormat, COLOR colTint) {
  if (eFormat == GFX_RGB8 || eFormat == GFX_RGBA8) {
    COLOR *pcol = reinterpret_cast<COLOR *>(pubLevel);
    for (SQUAD i = 0; i < SQUAD(pixW) * pixH; i++) pcol[i] = colLerp(pcol[i], colTint, COLORIZE_FACTOR);
    return;
  }
  if (!IsBlockFormat(eFormat)) return;
  const SLONG slBlockBytes = eFormat == GFX_RGBc ? 8 : 16;
  const SLONG slColorOffset = eFormat == GFX_RGBc ? 0 : 8;
  const SQUAD ctBlocks = SQUAD(std::max<PIX>(pixW, 4) / 4) * (std::max<PIX>(pixH, 4) / 4);
  for (SQUAD i = 0; i < ctBlocks; i++) {
    UBYTE *pubColors = pubLevel + i * slBlockBytes + slColorOffset;
    TintEndPoint(pubColors, colTint);
    TintEndPoint(pubColors + 2, colTint);
  }
}

// The texture's settings of one kind: the lightmap ones or the ordinary ones, clamped in place.
struct CUploadSettings {
  INDEX us_iBaseMip;
  INDEX us_iMaxSize;
};

CUploadSettings ClampUploadSettings(BOOL bLightmap) {
  tex_iBaseMip = std::clamp<INDEX>(tex_iBaseMip, 0, 4);
  lmp_iBaseMip = std::clamp<INDEX>(lmp_iBaseMip, 0, 4);
  tex_iMaxSize = std::clamp<INDEX>(tex_iMaxSize, 5, 15);
  lmp_iMaxSize = std::clamp<INDEX>(lmp_iMaxSize, 5, 15);
  if (bLightmap) return {lmp_iBaseMip, lmp_iMaxSize};
  return {tex_iBaseMip, tex_iMaxSize};
}

} // namespace

void texPostUploadTask(CBaseTexture *ptx) {
  if (ptx == nullptr) return;
  resPostResourceTask(ptx, memNew<CTextureUploadTask>());
}

void CTextureUploadTask::Execute(CResource *prs) {
  CBaseTexture *ptx = dynamic_cast<CBaseTexture *>(prs);
  if (ptx == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!ptx->IsResident()) {
    ptx->Upload();
    return;
  }
  // A resident copy that was written to is newer than the content: it is kept.
  if (ptx->tx_pcolResident != nullptr && (ptx->tx_ulFlags & TXF_MODIFIED)) return;
  ptx->MakeResidentCopy();
}

void texColorizeMipMaps(const void *pSource, void *pDestination, PIX pixWidth, PIX pixHeight, BOOL bCubeMap,
                        GfxColorFormat eFormat) {
  if (pSource == nullptr || pDestination == nullptr || pixWidth < 1 || pixHeight < 1) return;
  const INDEX ctFaces = bCubeMap ? 6 : 1;
  const SLONG slChain = texCalcImageSize(16, pixWidth, pixHeight, 1, eFormat);
  if (slChain < 1) return;
  if (pSource != pDestination) std::memcpy(pDestination, pSource, size_t(slChain) * size_t(ctFaces));
  const INDEX ctLevels = FloorLog2(std::max(pixWidth, pixHeight)) + 1;
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    UBYTE *pubLevel = static_cast<UBYTE *>(pDestination) + SQUAD(iFace) * slChain;
    // A level smaller than 2 x 2 would start beyond the table's end; it takes its last entry.
    INDEX iTint = COLORIZE_LAST - std::min<INDEX>(COLORIZE_LAST, FloorLog2(SQUAD(pixWidth) * pixHeight) / 2 - 1);
    iTint = std::min(iTint, COLORIZE_LAST);
    PIX pixW = pixWidth, pixH = pixHeight;
    pubLevel += texCalcImageSize(1, pixW, pixH, 1, eFormat);
    for (INDEX iLevel = 1; iLevel < ctLevels; iLevel++) {
      pixW = std::max<PIX>(1, pixW / 2);
      pixH = std::max<PIX>(1, pixH / 2);
      TintLevel(pubLevel, pixW, pixH, eFormat, 0xFF000000UL | COLORIZE_TINTS[iTint]);
      pubLevel += texCalcImageSize(1, pixW, pixH, 1, eFormat);
      iTint = std::min(iTint + 1, COLORIZE_LAST);
    }
  }
}

void CBaseTexture::Upload() {
  if (gfx_iCurrentAPI == GFX_API_NULL) return;
  // The API texture of another owner is never replaced.
  if (tx_ulFlags & TXF_ACQUIRED) return;
  // Only the main thread may touch the API and its tables; any other leaves the upload to it.
  if (!resIsMainThread()) {
    texPostUploadTask(this);
    return;
  }
  if (tx_aubContent.Count() == 0 && tx_pcolResident == nullptr && !ReloadContent(FALSE)) return;
  const BOOL bFromResident =
      ((tx_ulFlags & TXF_MODIFIED) && tx_pcolResident != nullptr) || tx_aubContent.Count() == 0;
  if (bFromResident && tx_pcolResident == nullptr) return;

  // The reduced size and the format at the quality in force.
  const CUploadSettings us = ClampUploadSettings(IsLightmap());
  const INDEX ctSkipped = CalcSkippedMips(us.us_iBaseMip, us.us_iMaxSize, gfx_iMaxTextureSize);
  PIX pixW = std::max<PIX>(1, tx_pixWidth >> ctSkipped);
  PIX pixH = std::max<PIX>(1, tx_pixHeight >> ctSkipped);
  INDEX iQuality = texGetQuality(IsLightmap());
  if (iQuality == 3 && (pixW < 4 || pixH < 4)) iQuality = 1;
  const GfxColorFormat eTarget = texGetFormatForQuality(tx_txfDefault, iQuality);

  // The API texture is kept while the table records the same format and size for it.
  if (tx_ulAPIObject != 0) {
    PIX pixOldW = 0, pixOldH = 0, pixOldD = 0;
    gfxGetTextureSize(tx_ulAPIObject, &pixOldW, &pixOldH, &pixOldD);
    if (gfxGetTextureFormat(tx_ulAPIObject) != eTarget || pixOldW != pixW || pixOldH != pixH) {
      texDeleteAPITexture(tx_ulAPIObject);
      tx_ulAPIObject = 0;
    }
  }

  // The source: the resident copy, or the content (unpacked into a buffer of its own when packed).
  GfxColorFormat eSource = GFX_RGBA8;
  const UBYTE *pubSource = reinterpret_cast<const UBYTE *>(tx_pcolResident);
  std::vector<UBYTE> aubUnpacked;
  if (!bFromResident) {
    const TexContentView tcv = GetContentView();
    eSource = texGetContentFormat(tx_txfDefault);
    if (tx_ulFlags & TXF_PACKED) {
      aubUnpacked.resize(size_t(std::max<SLONG>(0, texGetContentSize(tcv))));
      if (aubUnpacked.empty()) return;
      texUnpackContent(tcv, aubUnpacked.data());
      pubSource = aubUnpacked.data();
    } else if (texContentMatchesSize(tcv)) {
      pubSource = tx_aubContent.begin();
    } else {
      // Content of another size than its format asks for would be read past its end.
      DBG_CODEGUARD_ONCE();
      return;
    }
    if (IsBlockFormat(eSource)) {
      pixW = std::max<PIX>(pixW, 4);
      pixH = std::max<PIX>(pixH, 4);
    }
  }

  // Each face's data: its chain in the source, behind the skipped top levels.
  const INDEX ctFaces = CountFaces();
  const SLONG slSourceChain = texCalcImageSize(16, tx_pixWidth, tx_pixHeight, 1, eSource);
  const SLONG slSkipped = texCalcImageSize(ctSkipped, tx_pixWidth, tx_pixHeight, 1, eSource);
  const SLONG slUploadChain = texCalcImageSize(16, pixW, pixH, 1, eSource);
  if (slSourceChain < 1 || slUploadChain < 1) return;
  std::vector<const UBYTE *> apubFaces(static_cast<size_t>(ctFaces));
  for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
    apubFaces[size_t(iFace)] = pubSource + SQUAD(iFace) * slSourceChain + slSkipped;
  }
  // The faces are copied into a buffer of their own when they are tinted, or when the API's chain of the
  // raised size would reach past what the source holds.
  std::vector<UBYTE> aubFaces;
  const BOOL bColorize = tex_bColorizeMipmaps && !IsConstant();
  if (bColorize || slSkipped + slUploadChain > slSourceChain) {
    aubFaces.assign(size_t(slUploadChain) * size_t(ctFaces), 0);
    const size_t ctCopied = size_t(std::min<SLONG>(slUploadChain, slSourceChain - slSkipped));
    for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
      UBYTE *pubFace = aubFaces.data() + SQUAD(iFace) * slUploadChain;
      std::memcpy(pubFace, apubFaces[size_t(iFace)], ctCopied);
      apubFaces[size_t(iFace)] = pubFace;
    }
    if (bColorize) texColorizeMipMaps(aubFaces.data(), aubFaces.data(), pixW, pixH, IsCubeMap(), eSource);
  }

  if (tx_ulAPIObject == 0) {
    tx_ulAPIObject = IsCubeMap() ? gfxCreateTexture(pixW, 0, 0, HasMipMaps(), eTarget)
                                 : gfxCreateTexture(pixW, pixH, 1, HasMipMaps(), eTarget);
    // Without an API texture nothing was uploaded: the content stays for the next try.
    if (tx_ulAPIObject == 0) return;
  }
  if (IsCubeMap()) {
    for (INDEX iFace = 0; iFace < ctFaces; iFace++) {
      gfxUploadTexture(tx_ulAPIObject, apubFaces[size_t(iFace)], eSource, 0, 15, GfxCubeFace(iFace), iFace);
    }
  } else {
    gfxUploadTexture(tx_ulAPIObject, apubFaces[0], eSource, 0, 15, GfxCubeFace(0), 0);
  }
  if (tx_ulFlags & TXF_RELEASE) {
    FreeContent();
    tx_ulFlags &= ~ULONG(TXF_RELEASE);
  }
}

void gfuSetTexture(INDEX iUnit, CTexture *ptx, INDEX) {
  if (ptx == nullptr) return;
  gfxBindTexture(iUnit, ptx->GetAPIObject());
  GfxTexWrap eU = GFX_REPEAT, eV = GFX_REPEAT;
  ptx->GetWrap(eU, eV);
  gfxSetTextureWrapping(iUnit, eU, eV, eV);
  INDEX iAnisotropy = 1;
  FLOAT fLODBias = 0.0f;
  if (!ptx->IsLightmap() || lmp_bAllowAnisotropy) {
    iAnisotropy = tex_iAnisotropy;
    fLODBias = tex_fLODBias;
  }
  gfxSetTextureFiltering(iUnit, tex_eCurrentFilter, iAnisotropy, fLODBias);
  if (eU == GFX_BORDER || eV == GFX_BORDER) gfxSetTextureBorderColor(iUnit, ptx->GetBorderColor());
}
