// Bytes taken as a bitmap: the first bytes choose sizes (up to 512), filter strength, resample scales and the
// shrink factor; the rest fills the bitmap. It is filtered in place and into another bitmap, dilated,
// resampled, shrunk and projected as a cube texture with and without mip chains; nothing may be touched
// outside the buffers.

#include "engine/render/BitmapFilters.h"
#include "engine/render/ShLighting.h"
#include "fuzz/FuzzTarget.h"

#include <cstring>
#include <vector>

TELMORA_FUZZ_TARGET(bitmap_filters) {
  if (slSize < 8) return;
  const INDEX iWidth = 1 + INDEX((pubData[0] | (pubData[1] << 8)) % 512);
  const INDEX iHeight = 1 + INDEX((pubData[2] | (pubData[3] << 8)) % 512);
  const INDEX iStrength = INDEX(SBYTE(pubData[4])) % 8;
  const FLOAT fScaleU = FLOAT(SBYTE(pubData[5])) / 16.0f;
  const FLOAT fScaleV = FLOAT(SBYTE(pubData[6])) / 16.0f;
  const INDEX iFactor = INDEX(pubData[7] % 9);
  const size_t ctPixels = size_t(iWidth) * size_t(iHeight);
  std::vector<COLOR> acol(ctPixels, 0);
  const size_t ctBytes = size_t(slSize) - 8 < ctPixels * 4 ? size_t(slSize) - 8 : ctPixels * 4;
  std::memcpy(acol.data(), pubData + 8, ctBytes);

  std::vector<COLOR> acolOut(ctPixels, 0);
  texFilterBitmap(iStrength, acol.data(), acolOut.data(), iWidth, iHeight);
  std::vector<COLOR> acolInPlace = acol;
  texFilterBitmap(iStrength, acolInPlace.data(), acolInPlace.data(), iWidth, iHeight);
  std::vector<COLOR> acolDilated = acol;
  texDilateBitmap(acolDilated.data(), iWidth, iHeight);
  const INDEX iDestWidth = 1 + iHeight % 64, iDestHeight = 1 + iWidth % 64;
  std::vector<COLOR> acolResampled(size_t(iDestWidth) * size_t(iDestHeight), 0);
  texResampleBitmap(acol.data(), acolResampled.data(), iWidth, iHeight, fScaleU, fScaleV, iDestWidth,
                    iDestHeight);
  std::vector<COLOR> acolShrunk(ctPixels, 0);
  texShrinkBitmap(acol.data(), acolShrunk.data(), iWidth, iHeight, iFactor);

  // As cube content: faces of a square side chosen from the width, as many as the bytes hold.
  const PIX pixSide = 1 + PIX(iWidth % 32);
  shcClear();
  shcAddCubePixels(acol.data(), SQUAD(ctBytes / 4), pixSide, pixSide, FALSE, 1.0f);
  shcAddCubePixels(acol.data(), SQUAD(ctBytes / 4), pixSide, pixSide, TRUE, 1.0f);
  (void)rasSampleNoise(fScaleU, fScaleV, 0.0f, 3.0f, nullptr);
}
