#include "engine/gfx/TextureSettings.h"

#include "core/meta/Registration.h"
#include "engine/gfx/TextureLint.h"

#include <algorithm>

INDEX tex_iFiltering = 22;
INDEX tex_iAnisotropy = 1;
FLOAT tex_fLODBias = 0.0f;
INDEX tex_iQuality = 0;
INDEX lmp_iQuality = 0;
INDEX tex_iMaxSize = 11;
INDEX lmp_iMaxSize = 11;
INDEX tex_iBaseMip = 0;
INDEX lmp_iBaseMip = 0;
BOOL lmp_bAllowAnisotropy = FALSE;
BOOL tex_bColorizeMipmaps = FALSE;

GfxTexFilter tex_eCurrentFilter = GFX_BILINEAR_BILINEAR_NEAREST;

// The user's settings are declared with flags 6, the diagnostic ones with 2. The two lint variables of texture
// loading live with the lint reports and are declared here with the others.
MD_MODULE("Engine");

MD_VARIABLE(tex_iFiltering, 6);
MD_VARIABLE(tex_iAnisotropy, 6);
MD_VARIABLE(tex_fLODBias, 6);
MD_VARIABLE(tex_iQuality, 6);
MD_VARIABLE(lmp_iQuality, 6);
MD_VARIABLE(tex_iMaxSize, 6);
MD_VARIABLE(lmp_iMaxSize, 6);
MD_VARIABLE(tex_iBaseMip, 6);
MD_VARIABLE(lmp_iBaseMip, 6);
MD_VARIABLE_AS(lmp_bAllowAnisotropy, "BOOL", 6);
MD_VARIABLE(tex_iReportAnomalies, 2);
MD_VARIABLE(tex_fLowCoverageThreshold, 6);
MD_VARIABLE_AS(tex_bColorizeMipmaps, "BOOL", 2);

INDEX texApplySettings() {
  // The digits: magnification (0 follows the minification), minification, mip maps.
  const INDEX iMagnification = std::clamp<INDEX>(tex_iFiltering / 100, 0, 2);
  const INDEX iMinification = std::clamp<INDEX>((tex_iFiltering / 10) % 10, 1, 2);
  const INDEX iMipMaps = std::clamp<INDEX>(tex_iFiltering % 10, 0, 2);
  tex_iFiltering = 100 * iMagnification + 10 * iMinification + iMipMaps;
  const INDEX iMagnifyAs = iMagnification == 0 ? iMinification : iMagnification;
  // The filter values: bit 0 a bilinear magnification, bit 1 a bilinear minification, mip mode times 4.
  const INDEX iFilter = (iMagnifyAs == 2 ? 1 : 0) + (iMinification == 2 ? 2 : 0) + 4 * iMipMaps;
  tex_eCurrentFilter = GfxTexFilter(GFX_TEXFILTER_MIN + iFilter);

  const INDEX iMaxAnisotropy = std::max<INDEX>(1, std::min<INDEX>(255, gfx_iMaxAnisotropy));
  tex_iAnisotropy = std::clamp<INDEX>(tex_iAnisotropy, 1, iMaxAnisotropy);
  const FLOAT fRange = std::max(0.0f, gfx_fLODBiasRange);
  tex_fLODBias = std::clamp(tex_fLODBias, -fRange, fRange);
  return iFilter;
}

INDEX texGetQuality(BOOL bLightmap) {
  INDEX &iQuality = bLightmap ? lmp_iQuality : tex_iQuality;
  iQuality = std::clamp<INDEX>(iQuality, 0, 3);
  return iQuality;
}

GfxColorFormat texGetQualityFormat(TexFormat txf, BOOL bLightmap) {
  return texGetFormatForQuality(txf, texGetQuality(bLightmap));
}

SLONG texCalcAPISize(PIX pixWidth, PIX pixHeight, TexFormat txf, ULONG ulFlags) {
  const GfxColorFormat eFormat = texGetQualityFormat(txf, (ulFlags & TXF_LIGHTMAP) != 0);
  return texCalcTextureSize(pixWidth, pixHeight, 1, (ulFlags & TXF_MIPMAPS) != 0, (ulFlags & TXF_CUBEMAP) != 0,
                            eFormat);
}
