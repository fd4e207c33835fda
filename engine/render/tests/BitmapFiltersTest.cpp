// Bitmap filters of the bakers and noise sampling, with expected words worked out by hand.

#include "engine/render/BitmapFilters.h"

#include "core/resources/SmartObject.h"
#include "engine/gfx/Texture.h"
#include "engine/render/ScratchWords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bitmap = std::vector<COLOR>;

TEST(BitmapFiltersTest, StrengthOneSpreadsAWhitePixel) {
  // Centre (16 · 255 + 7) · 3277 >> 16 = 204, edges (255 + 7) · 3277 >> 16 = 13, corners 0; alpha stays.
  Bitmap acol(8 * 8, 0xFF000000);
  acol[3 * 8 + 3] = 0xFFFFFFFF;
  Bitmap acolOut(acol.size(), 0);
  texFilterBitmap(1, acol.data(), acolOut.data(), 8, 8);
  EXPECT_EQ(acolOut[3 * 8 + 3], 0xFFCCCCCCu);
  for (INDEX i : {2 * 8 + 3, 4 * 8 + 3, 3 * 8 + 2, 3 * 8 + 4}) EXPECT_EQ(acolOut[i], 0xFF0D0D0Du) << i;
  for (INDEX i : {2 * 8 + 2, 4 * 8 + 4, 2 * 8 + 4, 4 * 8 + 2, 0}) EXPECT_EQ(acolOut[i], 0xFF000000u) << i;
}

TEST(BitmapFiltersTest, UniformBitmapStaysUniformAtEveryStrength) {
  for (INDEX iStrength : {1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6}) {
    Bitmap acol(6 * 5, 0x80402010);
    texFilterBitmap(iStrength, acol.data(), acol.data(), 6, 5);
    for (COLOR col : acol) {
      // Bias of the added 7 and the rounded-up scale: at most one step up.
      for (INDEX c = 0; c < 4; c++) {
        const SLONG slIn = SLONG((0x80402010u >> (c * 8)) & 0xFF), slOut = SLONG((col >> (c * 8)) & 0xFF);
        EXPECT_GE(slOut, slIn) << iStrength;
        EXPECT_LE(slOut, slIn + 1) << iStrength;
      }
    }
  }
}

TEST(BitmapFiltersTest, SharpeningUsesTheNegatedRow) {
  texSetupFilterKernel(-3);
  SLONG slCorner, slEdge, slCentre, slScale;
  texGetFilterKernel(slCorner, slEdge, slCentre, slScale);
  // −1, −2, 7 + 8 · 3 = 31; sum 31 − 12 = 19, scale ceil(65536 / 19) = 3450.
  EXPECT_EQ(slCorner, -1);
  EXPECT_EQ(slEdge, -2);
  EXPECT_EQ(slCentre, 31);
  EXPECT_EQ(slScale, 3450);
}

TEST(BitmapFiltersTest, TooNarrowBitmapIsCopied) {
  Bitmap acol(3 * 100);
  for (size_t i = 0; i < acol.size(); i++) acol[i] = COLOR(i * 2654435761u);
  Bitmap acolOut(acol.size(), 0);
  texFilterBitmap(6, acol.data(), acolOut.data(), 3, 100);
  EXPECT_EQ(acolOut, acol);
}

TEST(BitmapFiltersTest, InPlaceFilteringGivesTheSameBytesAsIntoAnotherBitmap) {
  Bitmap acol(9 * 7);
  for (size_t i = 0; i < acol.size(); i++) acol[i] = COLOR(i * 2654435761u);
  for (INDEX iStrength : {1, 4, 6, -2, -6}) {
    Bitmap acolOut(acol.size(), 0);
    texFilterBitmap(iStrength, acol.data(), acolOut.data(), 9, 7);
    Bitmap acolInPlace = acol;
    texFilterBitmap(iStrength, acolInPlace.data(), acolInPlace.data(), 9, 7);
    EXPECT_EQ(acolInPlace, acolOut) << iStrength;
  }
}

TEST(BitmapFiltersTest, DilationOfALargeBitmapFillsNineByNine) {
  // 256 wide: ceil(log2 256) − 4 = 4 passes, one ring each.
  const INDEX iSide = 256;
  Bitmap acol(size_t(iSide * iSide), 0);
  acol[size_t(100 * iSide + 100)] = 0x80123456;
  // A border pixel is filled by nobody here and spreads nothing.
  acol[size_t(0 * iSide + 50)] = 0xFF00FF00;
  texDilateBitmap(acol.data(), iSide, iSide);
  INDEX ctFilled = 0;
  for (INDEX y = 0; y < iSide; y++) {
    for (INDEX x = 0; x < iSide; x++) {
      const COLOR col = acol[size_t(y * iSide + x)];
      const BOOL bSquare = y >= 96 && y <= 104 && x >= 96 && x <= 104;
      if (bSquare) {
        EXPECT_EQ(col, 0x80123456u) << x << "," << y;
      }
      if (col != 0) ctFilled++;
    }
  }
  EXPECT_EQ(ctFilled, 81 + 1);
  EXPECT_EQ(acol[size_t(1 * iSide + 50)], 0u);
}

// A light-map bake dilates the whole bitmap and then filters it two rows at a time: the filter's small request
// must not let go of the dilation's 4 MiB buffer, which the next bake of the same size reuses. Only a much
// smaller dilation lets that peak go; the small bitmaps are still filtered and dilated as usual.
TEST(BitmapFiltersTest, SmallBitmapsAfterAHugeOneAreFilteredAsUsual) {
  Bitmap acolHuge(size_t(1024) * 1024, 0);
  acolHuge[size_t(500 * 1024 + 500)] = 0xFF112233;
  texDilateBitmap(acolHuge.data(), 1024, 1024);
  EXPECT_EQ(acolHuge[size_t(494 * 1024 + 494)], 0xFF112233u);
  const size_t ctDilateHeld = texDilateScratch().Capacity();
  EXPECT_GE(ctDilateHeld, size_t(1024) * 1024);

  Bitmap acol(8 * 8, 0xFF000000);
  acol[3 * 8 + 3] = 0xFFFFFFFF;
  texFilterBitmap(1, acol.data(), acol.data(), 8, 8);
  EXPECT_EQ(acol[3 * 8 + 3], 0xFFCCCCCCu);
  EXPECT_EQ(acol[2 * 8 + 3], 0xFF0D0D0Du);
  EXPECT_EQ(acol[2 * 8 + 2], 0xFF000000u);
  EXPECT_EQ(texDilateScratch().Capacity(), ctDilateHeld);
  EXPECT_GE(texFilterScratch().Capacity(), size_t(8) * 2);

  // The next bake of the same size finds the buffer as it was left.
  Bitmap acolAgain(size_t(1024) * 1024, 0);
  acolAgain[size_t(10 * 1024 + 1000)] = 0xFF445566;
  texDilateBitmap(acolAgain.data(), 1024, 1024);
  EXPECT_EQ(acolAgain[size_t(4 * 1024 + 1006)], 0xFF445566u);
  EXPECT_EQ(texDilateScratch().Capacity(), ctDilateHeld);

  Bitmap acolSmall(8 * 8, 0);
  acolSmall[3 * 8 + 3] = 0x80ABCDEF;
  texDilateBitmap(acolSmall.data(), 8, 8);
  EXPECT_EQ(acolSmall[2 * 8 + 2], 0x80ABCDEFu);
  EXPECT_EQ(acolSmall[4 * 8 + 4], 0x80ABCDEFu);
  EXPECT_LE(texDilateScratch().Capacity() * sizeof(COLOR), CScratchWords::KEEP_BYTES);
}

TEST(BitmapFiltersTest, ResampleCopiesOrTiles) {
  Bitmap acol(16);
  for (size_t i = 0; i < acol.size(); i++) acol[i] = 0xFF000000 | COLOR(i * 0x111111);
  Bitmap acolSame(16, 0);
  texResampleBitmap(acol.data(), acolSame.data(), 4, 4, 1.0f, 1.0f, 4, 4);
  EXPECT_EQ(acolSame, acol);

  // To 5 x 5: u = i · 4/4, so column 4 maps to 4, which wraps to column 0; row j to source row j (row 4 → 0).
  Bitmap acol5(25, 0);
  texResampleBitmap(acol.data(), acol5.data(), 4, 4, 1.0f, 1.0f, 5, 5);
  for (INDEX j = 0; j < 5; j++) {
    for (INDEX i = 0; i < 5; i++) EXPECT_EQ(acol5[size_t(j * 5 + i)], acol[size_t((j % 4) * 4 + i % 4)]);
  }
  // A destination one pixel wide maps to column 0.
  Bitmap acolColumn(3, 0);
  texResampleBitmap(acol.data(), acolColumn.data(), 4, 4, 1.0f, 1.0f, 1, 3);
  EXPECT_EQ(acolColumn[0], acol[0]);
}

TEST(BitmapFiltersTest, ResampleBlendsHalfWay) {
  // 2 x 1 source to 3 x 1 at u scale 0.5: column 1 sits at u = 0.5, fu = round(127.5) = 128.
  const Bitmap acol = {0xFF000000, 0xFFFFFFFF};
  Bitmap acolOut(3, 0);
  texResampleBitmap(acol.data(), acolOut.data(), 2, 1, 0.5f, 1.0f, 3, 1);
  EXPECT_EQ(acolOut[1], 0xFF7F7F7Fu); // 0 + (255 · 128) >> 8
}

TEST(BitmapFiltersTest, ShrinkAveragesTheTopLeftBlocks) {
  Bitmap acol(25, 0xFFFFFFFF); // the fifth row and column are left out
  // Top-left block: 0, 1, 2, 3 in blue → 1.5 rounds to 2 (ties to even).
  acol[0] = 0x00000000;
  acol[1] = 0x00000001;
  acol[5] = 0x00000002;
  acol[6] = 0x00000003;
  Bitmap acolOut(4, 0);
  texShrinkBitmap(acol.data(), acolOut.data(), 5, 5, 2);
  EXPECT_EQ(acolOut[0], 0x00000002u);
  EXPECT_EQ(acolOut[1], 0xFFFFFFFFu);
  EXPECT_EQ(acolOut[3], 0xFFFFFFFFu);
}

TEST(BitmapFiltersTest, NoiseTilesEveryOneOverScale) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(4, 4, TXF_RGBA8, 0);
  Bitmap acol(16);
  for (size_t i = 0; i < acol.size(); i++) acol[i] = COLOR(i * 16) << 24;
  ptx->SetPixels(acol.data());
  // Scale 2: (0.3, 0.1) → frac(0.6) · 4 = column 2, frac(0.2) · 4 = row 0: alpha 32.
  const FLOAT f = rasSampleNoise(0.3f, 0.1f, 0.0f, 2.0f, ptx.Get());
  EXPECT_FLOAT_EQ(f, 32.0f / 255.0f);
  EXPECT_EQ(rasSampleNoise(0.3f + 0.5f, 0.1f, 7.0f, 2.0f, ptx.Get()), f);
  EXPECT_EQ(rasSampleNoise(0.3f - 1.0f, 0.1f + 1.5f, 0.0f, 2.0f, ptx.Get()), f);
  rasSetNoiseTexture(nullptr);
  EXPECT_EQ(rasSampleNoise(0.3f, 0.1f, 0.0f, 2.0f, nullptr), 0.5f);
  rasSetNoiseTexture(ptx.Get());
  EXPECT_EQ(rasSampleNoise(0.3f, 0.1f, 0.0f, 2.0f, nullptr), f);
  rasSetNoiseTexture(nullptr);
}

TEST(BitmapFiltersTest, FailedNoiseLoadKeepsTheHeldTexture) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(4, 4, TXF_RGBA8, 0);
  const Bitmap acol(16, 0x80000000);
  ptx->SetPixels(acol.data());
  rasSetNoiseTexture(ptx.Get());
  rasLoadNoiseTexture("Content/NoSuchFolder/Missing.tga");
  rasEnsureNoiseTexture();
  EXPECT_FLOAT_EQ(rasSampleNoise(0.7f, 0.2f, 0.0f, 1.0f, nullptr), 128.0f / 255.0f);
  rasSetNoiseTexture(nullptr);
}

} // namespace
