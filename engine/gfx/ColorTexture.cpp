/*
 * Makes a texture whose pixels are another texture's with hue, saturation and display-style ramps
 * applied. Changing a member only marks the texture as stale; the work is done by Update when the
 * API object or the pixels are next asked for. Update matches the source's size and format,
 * recolours level 0 of each face, rebuilds the smaller mip levels from it and uploads the result.
 * When it has to give up early the stale mark stays, so the next use tries again.
 */
#include "engine/gfx/ColorTexture.h"

#include "core/base/Console.h"
#include "core/meta/Registration.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/MipMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

INDEX ColorTextureMemberChanged(CDataType *, void *pObject, CDataType *, void *pMember) {
  static_cast<CColorTexture *>(pObject)->OnMemberChanged(pMember);
  return 0;
}

// Block-compressed sources give a colour texture of a plain format of the same kind.
TexFormat PlainFormatOf(TexFormat txf) {
  switch (txf) {
  case TXF_RGBc: return TXF_RGB5;
  case TXF_RGBcA: return TXF_RGBA4;
  case TXF_RGBAc: return TXF_RGBA8;
  default: return txf;
  }
}

// The 8-bit ramps of red, green and blue, computed as the display's gamma ramp is.
struct CColorRamps {
  UBYTE cr_aubRed[256];
  UBYTE cr_aubGreen[256];
  UBYTE cr_aubBlue[256];
};

// Clamping comes before the conversion to unsigned, so negative or oversized products end at 0 or
// 65535. The high byte is kept: 0.5 with bias 1 rounds to 32768 and gives 128.
UBYTE RampEntry(FLOAT fY, FLOAT fBias) {
  const FLOAT fEntry = std::round(fY * fBias * 65535.0f);
  const ULONG ulEntry = ULONG(std::clamp(fEntry, 0.0f, 65535.0f));
  return UBYTE(ulEntry >> 8);
}

void ComputeRamps(const CColorTexture &txc, CColorRamps &cr) {
  // The width of one level on the 16-bit scale. With 4 levels it is 16384: input 100 scales to
  // about 1.57, rounds to level 2 and comes out as 128 with the other settings neutral.
  const FLOAT fStep = 65536.0f / FLOAT(txc.txc_iLevels);
  for (INDEX i = 0; i < 256; i++) {
    FLOAT fX = FLOAT(i) / 255.0f;
    if (txc.txc_fGamma != 1.0f) fX = std::pow(fX, 1.0f / txc.txc_fGamma);
    // Contrast stretches around the middle, 0.5, and brightness then shifts the result. Values
    // outside 0..1 are not cut here but in RampEntry, after the bias.
    const FLOAT fLevel = std::round(((fX - 0.5f) * txc.txc_fContrast + 0.5f + txc.txc_fBrightness) * (65535.0f / fStep));
    const FLOAT fY = fLevel * fStep / 65535.0f;
    cr.cr_aubRed[i] = RampEntry(fY, txc.txc_fRedBias);
    cr.cr_aubGreen[i] = RampEntry(fY, txc.txc_fGreenBias);
    cr.cr_aubBlue[i] = RampEntry(fY, txc.txc_fBlueBias);
  }
}

// With every setting neutral the pixels skip the tables, so they are not passed through the ramp's
// rounding.
BOOL NeedsRamps(const CColorTexture &txc) {
  return txc.txc_fGamma != 1.0f || txc.txc_fContrast != 1.0f || txc.txc_fBrightness != 0.0f ||
         txc.txc_iLevels < 256 || txc.txc_fRedBias != 1.0f || txc.txc_fGreenBias != 1.0f ||
         txc.txc_fBlueBias != 1.0f;
}

COLOR ApplyRamps(COLOR col, const CColorRamps &cr) {
  return (col & 0xFF000000UL) | ULONG(cr.cr_aubRed[(col >> 16) & 0xFF]) << 16 |
         ULONG(cr.cr_aubGreen[(col >> 8) & 0xFF]) << 8 | ULONG(cr.cr_aubBlue[col & 0xFF]);
}

} // namespace

MD_MODULE("Engine");

MD_BEGIN_CLASS(CColorTexture, CBaseTexture, 4, MDO_CREATABLE)
  MD_MEMBER(txc_ptxTexture, "1").Label("Texture").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  MD_MEMBER(txc_iHueShift, "2").Label("Hue shift")
  MD_MEMBER(txc_fSaturation, "3").Label("Saturation")
  MD_MEMBER(txc_fBrightness, "4").Label("Brightness")
  MD_MEMBER(txc_fContrast, "5").Label("Contrast")
  MD_MEMBER(txc_fGamma, "6").Label("Gamma")
  MD_MEMBER(txc_iLevels, "7").Label("Levels")
  MD_MEMBER(txc_fRedBias, "8").Label("Red bias")
  MD_MEMBER(txc_fGreenBias, "9").Label("Green bias")
  MD_MEMBER(txc_fBlueBias, "10").Label("Blue bias")
  MD_OPERATION(DTFN_POSTCHANGE, &ColorTextureMemberChanged)
MD_END_CLASS();

// The hue shift wraps instead of stopping at a limit, so 300 becomes 44 and -1 becomes 255. The
// lower limits of gamma and levels keep ComputeRamps from dividing by zero.
void CColorTexture::ClampSettings() {
  txc_iHueShift &= 0xFF;
  txc_fSaturation = std::clamp(txc_fSaturation, 0.0f, 10.0f);
  txc_fBrightness = std::clamp(txc_fBrightness, -1.0f, 1.0f);
  txc_fContrast = std::clamp(txc_fContrast, 0.1f, 10.0f);
  txc_fGamma = std::clamp(txc_fGamma, 0.1f, 10.0f);
  txc_iLevels = std::clamp<INDEX>(txc_iLevels, 2, 256);
  txc_fRedBias = std::clamp(txc_fRedBias, 0.0f, 10.0f);
  txc_fGreenBias = std::clamp(txc_fGreenBias, 0.0f, 10.0f);
  txc_fBlueBias = std::clamp(txc_fBlueBias, 0.0f, 10.0f);
}

void CColorTexture::OnMemberChanged(void *pMember) {
  ClampSettings();
  // A new source makes Update create the texture again; other members only need the pixels
  // computed anew.
  txc_iUpdateState = pMember == &txc_ptxTexture ? TXC_SOURCE_CHANGED : TXC_SETTINGS_CHANGED;
}

ULONG CColorTexture::GetAPIObject() {
  if (txc_iUpdateState != TXC_UP_TO_DATE) Update();
  // A successful Update has already called Upload; this covers a texture that is up to date but
  // has no API object, and an Update that returned early.
  if (tx_ulAPIObject == 0) Upload();
  return tx_ulAPIObject;
}

COLOR *CColorTexture::LockPixels(BOOL bReadOnly) {
  if (txc_iUpdateState != TXC_UP_TO_DATE) Update();
  return CBaseTexture::LockPixels(bReadOnly);
}

void CColorTexture::Update() {
  // A call that arrives while this texture is already updating returns at once, which stops
  // endless recursion.
  if (txc_iUpdateState == TXC_UP_TO_DATE || txc_bUpdating) return;
  CTexture *ptxSource = txc_ptxTexture.Get();
  if (ptxSource == nullptr) return;
  if (ptxSource == this) {
    conPrintOnce(CMT_ERROR, "Color texture \"%1\" is made from itself.\n", GetOwnerFileName());
    return;
  }
  // Clears the flag in its destructor, so each return below, early or not, leaves the texture able
  // to update again.
  struct CUpdating {
    BOOL &u_bFlag;
    explicit CUpdating(BOOL &bFlag) : u_bFlag(bFlag) { u_bFlag = TRUE; }
    ~CUpdating() { u_bFlag = FALSE; }
  } updating(txc_bUpdating);

  // A source of another size would be read past its end: it is taken anew as well.
  const BOOL bSourceCube = ptxSource->IsCubeMap();
  if (txc_iUpdateState == TXC_SOURCE_CHANGED || ptxSource->GetWidth() != tx_pixWidth ||
      ptxSource->GetHeight() != tx_pixHeight || bSourceCube != IsCubeMap()) {
    Create(ptxSource->GetWidth(), ptxSource->GetHeight(), PlainFormatOf(ptxSource->GetFormat()),
           ptxSource->GetFlags());
  }
  if (tx_pcolResident == nullptr) {
    COLOR *pcolResident = AllocateResidentCopy();
    if (pcolResident == nullptr) return;
    std::memset(pcolResident, 0, size_t(CountResidentPixels()) * sizeof(COLOR));
    tx_ulFlags |= TXF_MODIFIED;
    FreeContent();
  }
  // Repeated here because ComputeRamps relies on the ranges, however the members came to be set.
  ClampSettings();
  const COLOR *pcolSource = ptxSource->LockPixels(TRUE);
  if (pcolSource == nullptr) return;

  CColorRamps cr;
  const BOOL bRamps = NeedsRamps(*this);
  if (bRamps) ComputeRamps(*this, cr);
  // Saturation becomes a fraction of 256, as colAdjustSaturationHue takes it: 1.0 gives 256 and
  // 0.5 gives 128. The neutral test below uses the rounded number, so 1.001 counts as unchanged.
  const INDEX iSaturation = INDEX(std::lround(txc_fSaturation * 256.0f));
  const BOOL bAdjust = txc_iHueShift != 0 || iSaturation != 256;
  const SQUAD ctLevel0 = SQUAD(tx_pixWidth) * tx_pixHeight;
  const SQUAD ctChain = texCountChainPixels(tx_pixWidth, tx_pixHeight);
  // Faces are stored one whole mip chain after another, so face n starts n * ctChain pixels in, in
  // source and result alike. Only level 0 of each is read and written.
  for (INDEX iFace = 0; iFace < CountFaces(); iFace++) {
    const COLOR *pcolFrom = pcolSource + iFace * ctChain;
    COLOR *pcolTo = tx_pcolResident + iFace * ctChain;
    for (SQUAD i = 0; i < ctLevel0; i++) {
      COLOR col = pcolFrom[i];
      // Hue and saturation come first and the ramps act on their result; swapping the two would
      // give other colours.
      if (bAdjust) col = colAdjustSaturationHue(col, txc_iHueShift, iSaturation);
      if (bRamps) col = ApplyRamps(col, cr);
      pcolTo[i] = col;
    }
  }
  // The smaller levels are made from the recoloured level 0, not recoloured from the source's own.
  texMakeMipMaps(tx_pcolResident, tx_pixWidth, tx_pixHeight, IsCubeMap());
  // Set only once the pixels are complete, and before Upload, so the finished work is not repeated
  // by the next request.
  txc_iUpdateState = TXC_UP_TO_DATE;
  Upload();
}
