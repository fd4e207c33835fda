// Texture formats: content formats, the format table by quality and its reverse, and the size arithmetic of
// texture content.

#include "engine/gfx/TextureFormat.h"
#include "engine/gfx/tests/TextureTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TextureFormatTest, ContentFormatAndAlpha) {
  struct Case {
    TexFormat txf;
    GfxColorFormat eContent;
    BOOL bAlpha, bCompressed;
  };
  const Case cases[] = {
      {TXF_RGB8, GFX_RGB8, FALSE, FALSE},
      {TXF_RGBA8, GFX_RGBA8, TRUE, FALSE},
      {TXF_RGB5, GFX_RGB8, FALSE, FALSE},
      {TXF_RGB5A1, GFX_RGBA8, TRUE, FALSE},
      {TXF_RGBA4, GFX_RGBA8, TRUE, FALSE},
      {TXF_LA8, GFX_RGBA8, TRUE, FALSE},
      {TXF_L8, GFX_RGB8, FALSE, FALSE},
      {TXF_RGBc, GFX_RGBc, FALSE, TRUE},
      {TXF_RGBcA, GFX_RGBcA, TRUE, TRUE},
      {TXF_RGBAc, GFX_RGBAc, TRUE, TRUE},
      {TXF_NONE, GFX_TEXFORMAT_NONE, FALSE, FALSE},
      {TXF_A8, GFX_RGBA8, TRUE, FALSE},
      {TXF_YV12, GFX_TEXFORMAT_NONE, FALSE, FALSE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.eContent, texGetContentFormat(c.txf)) << c.txf;
    EXPECT_EQ(c.bAlpha, texFormatHasAlpha(c.txf)) << c.txf;
    EXPECT_EQ(c.bCompressed, texIsCompressedFormat(c.txf)) << c.txf;
  }
}

TEST(TextureFormatTest, FormatByQualityAndBack) {
  EXPECT_EQ(GFX_RGBA4, texGetFormatForQuality(TXF_RGBA8, 1));
  EXPECT_EQ(GFX_RGBAc, texGetFormatForQuality(TXF_RGBA8, 3));
  EXPECT_EQ(GFX_RGBAc, texGetFormatForQuality(TXF_LA8, 3));
  EXPECT_EQ(GFX_RGBcA, texGetFormatForQuality(TXF_RGB5A1, 3));
  EXPECT_EQ(GFX_RGB8, texGetFormatForQuality(TXF_RGBc, 2));
  EXPECT_EQ(GFX_YUV, texGetFormatForQuality(TXF_NONE, 0));
  EXPECT_EQ(GFX_A8, texGetFormatForQuality(TXF_A8, 1));
  // The quality is clamped to 0..3; TXF_YV12 has no column.
  EXPECT_EQ(GFX_RGBc, texGetFormatForQuality(TXF_RGB8, 9));
  EXPECT_EQ(GFX_RGB5, texGetFormatForQuality(TXF_RGB5, -1));
  EXPECT_EQ(GFX_TEXFORMAT_NONE, texGetFormatForQuality(TXF_YV12, 0));

  EXPECT_EQ(TXF_A8, texGetFormatFromColorFormat(GFX_A8));
  EXPECT_EQ(TXF_RGBcA, texGetFormatFromColorFormat(GFX_RGBcA));
  EXPECT_EQ(TXF_NONE, texGetFormatFromColorFormat(GFX_RGBA16F));
  EXPECT_EQ(TXF_NONE, texGetFormatFromColorFormat(GFX_YUV));
}

TEST(TextureFormatTest, ImageAndTextureSizes) {
  // 4 x 2 RGBA8: 32 + 8 + 4 bytes; 4 x 4 RGBc: three levels of one 8-byte block.
  EXPECT_EQ(44, texCalcImageSize(16, 4, 2, 1, GFX_RGBA8));
  EXPECT_EQ(24, texCalcImageSize(16, 4, 4, 1, GFX_RGBc));
  EXPECT_EQ(48, texCalcImageSize(16, 4, 4, 1, GFX_RGBAc));
  EXPECT_EQ(40, texCalcImageSize(2, 4, 2, 1, GFX_RGBA8));
  EXPECT_EQ(0, texCalcImageSize(0, 4, 2, 1, GFX_RGBA8));
  EXPECT_EQ(0, texCalcImageSize(16, 0, 0, 0, GFX_RGBA8));
  // Depth halves too: 2 x 2 x 2 then 1 x 1 x 1.
  EXPECT_EQ(36, texCalcImageSize(16, 2, 2, 2, GFX_RGBA8));
  // Beyond the 32-bit range.
  EXPECT_EQ(0, texCalcImageSize(16, 65536, 65536, 1, GFX_RGBA8));

  EXPECT_EQ(32, texCalcTextureSize(4, 2, 1, FALSE, FALSE, GFX_RGBA8));
  EXPECT_EQ(6 * 44, texCalcTextureSize(4, 2, 1, TRUE, TRUE, GFX_RGBA8));
}

TEST(TextureFormatTest, MipsToFit) {
  EXPECT_EQ(2, texCalcMipsToFit(4096, 2048, 256, 256, 1));
  EXPECT_EQ(2, texCalcMipsToFit(SQUAD(1) << 30, 1024, 4096, 64, 1));
  EXPECT_EQ(0, texCalcMipsToFit(65536, 256, 256, 256, 1));
  // A limit that not even one pixel meets stops at 1 x 1.
  EXPECT_EQ(3, texCalcMipsToFit(0, 0, 8, 8, 1));
}

TEST(TextureFormatTest, SkippedMips) {
  CTestTexture tt(1024, 1024, TXF_RGBA8);
  // One base level (1024² is above 4096 pixels), then 512² fits (2^11)² and 2048 a side.
  EXPECT_EQ(1, texCalcSkippedMips(tt.View(), 1, 11, 2048));
  // Without base levels, (2^8)² pixels: 1024 → 512 → 256.
  EXPECT_EQ(2, texCalcSkippedMips(tt.View(), 0, 8, 4096));
  // Base levels stop at 4096 pixels: 1024 → 512 → 256 → 128 → 64, and not below.
  EXPECT_EQ(4, texCalcSkippedMips(tt.View(), 9, 15, 4096));
  // A constant texture skips no base levels and has no area limit, only the side limit.
  tt.tt_ulFlags = TXF_CONSTANT;
  EXPECT_EQ(0, texCalcSkippedMips(tt.View(), 2, 11, 2048));
  EXPECT_EQ(1, texCalcSkippedMips(tt.View(), 2, 5, 512));
}

} // namespace
