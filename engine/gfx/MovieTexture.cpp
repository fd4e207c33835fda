/*
 * Owns a pair of YUV API textures and hands out the one that the current index selects. Upload
 * makes both, and the handle in slot 0 then stands for the pair: non-zero stops a second creation,
 * zero makes ReleaseAPIObject return at once. Releasing keeps the size, so a later Upload can make
 * the pair again; Clear forgets it.
 */
#include "engine/gfx/MovieTexture.h"

#include "core/meta/Registration.h"

#include <climits>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CMovieTexture, CTexture, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

BOOL IsPowerOf2(PIX pix) {
  return pix > 0 && (pix & (pix - 1)) == 0;
}

} // namespace

CMovieTexture::~CMovieTexture() {
  Clear();
}

BOOL CMovieTexture::IsNonPowerOf2() {
  return !(IsPowerOf2(mt_pixWidth) && IsPowerOf2(mt_pixHeight));
}

INDEX CMovieTexture::GetDeviceMemorySize() {
  const SQUAD sqBytes = SQUAD(mt_pixWidth) * mt_pixHeight * 4;
  return sqBytes > INT_MAX ? INDEX(INT_MAX) : INDEX(sqBytes);
}

void CMovieTexture::GetWrap(GfxTexWrap &eU, GfxTexWrap &eV) {
  eU = GFX_CLAMP;
  eV = GFX_CLAMP;
}

ULONG CMovieTexture::GetAPIObject() {
  // The mask keeps the access inside the two slots whatever the index holds.
  return mt_aulTextures[mt_iCurrent & 1];
}

void CMovieTexture::Upload() {
  if (mt_aulTextures[0] != 0 || mt_pixWidth <= 0) return;
  mt_aulTextures[0] = gfxCreateTexture(mt_pixWidth, mt_pixHeight, 1, FALSE, GFX_YUV);
  mt_aulTextures[1] = gfxCreateTexture(mt_pixWidth, mt_pixHeight, 1, FALSE, GFX_YUV);
}

void CMovieTexture::ReleaseAPIObject() {
  if (mt_aulTextures[0] == 0) return;
  for (ULONG &ulTexture : mt_aulTextures) {
    texDeleteAPITexture(ulTexture);
    ulTexture = 0;
  }
}

void CMovieTexture::Clear() {
  for (ULONG &ulTexture : mt_aulTextures) {
    if (ulTexture != 0) texDeleteAPITexture(ulTexture);
    ulTexture = 0;
  }
  mt_iCurrent = 0;
  mt_pixWidth = 0;
  mt_pixHeight = 0;
}
