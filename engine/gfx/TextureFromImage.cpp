#include "engine/gfx/TextureFromImage.h"

#include "core/base/Memory.h"
#include "core/resources/Image.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureUpload.h"

namespace {

BOOL IsPowerOf2(INDEX i) {
  return i > 0 && (i & (i - 1)) == 0;
}

} // namespace

CResource *texMakeTextureFromImage(CImage *pimg) {
  CStaticTexture *ptx = memNew<CStaticTexture>();
  const BOOL bMipMaps = IsPowerOf2(pimg->img_ctWidth) && IsPowerOf2(pimg->img_ctHeight);
  ptx->Create(pimg->img_ctWidth, pimg->img_ctHeight, pimg->img_bAlpha ? TXF_RGBA4 : TXF_RGB5,
              bMipMaps ? ULONG(TXF_MIPMAPS) : 0UL);
  if (pimg->img_acolPixels.Count() == SQUAD(pimg->img_ctWidth) * pimg->img_ctHeight && pimg->img_ctWidth > 0) {
    ptx->SetPixels(pimg->img_acolPixels.begin());
  }
  memDeleteObject(pimg);
  // The picture can be read again from its file: the content need not stay after the upload.
  ptx->tx_ulFlags |= TXF_RELEASE;
  texPostUploadTask(ptx);
  return ptx;
}
