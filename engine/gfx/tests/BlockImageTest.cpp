// Block-compressed images decoded against texels worked out by hand from the block layouts, small and odd
// sizes decoded without touching memory outside the buffers, and compression handed to the API's entry.

#include "engine/gfx/BlockImage.h"

#include "core/base/Memory.h"
#include "engine/gfx/GfxFunctionTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr COLOR SENTINEL = 0xDEADBEEF;

// Row-order index bytes: every row the same, or row 0 naming the palette 0, 1, 2, 3 left to right.
constexpr UBYTE INDICES_0123 = 0xE4;

std::vector<UBYTE> ColorBlock(UWORD uw0, UWORD uw1, UBYTE ub0, UBYTE ub1, UBYTE ub2, UBYTE ub3) {
  return {UBYTE(uw0), UBYTE(uw0 >> 8), UBYTE(uw1), UBYTE(uw1 >> 8), ub0, ub1, ub2, ub3};
}

// The data in a heap block of exactly its size, so that AddressSanitizer sees any read beyond it.
class CExactBlock {
public:
  explicit CExactBlock(const std::vector<UBYTE> &aub)
      : eb_pub(static_cast<UBYTE *>(memAllocateRaw(aub.size()))) {
    std::memcpy(eb_pub, aub.data(), aub.size());
  }
  ~CExactBlock() { memHeapFree(eb_pub); }
  CExactBlock(const CExactBlock &) = delete;
  CExactBlock &operator=(const CExactBlock &) = delete;
  const UBYTE *Data() const { return eb_pub; }

private:
  UBYTE *eb_pub;
};

std::vector<COLOR> Decode(const std::vector<UBYTE> &aubBlock, PIX pixWidth, PIX pixHeight,
                          GfxColorFormat eFormat) {
  CExactBlock eb(aubBlock);
  std::vector<COLOR> acol(size_t(pixWidth * pixHeight), SENTINEL);
  texDecodeBlockCompressed(eb.Data(), acol.data(), pixWidth, pixHeight, eFormat);
  return acol;
}

TEST(BlockImageTest, ThreeColourBlockWhenEndPointsAreEqual) {
  // c0 = c1 = pure red (0xF800): colour 2 = (255 + 255) >> 1 = 255 red, colour 3 is yellow with alpha 0.
  const std::vector<COLOR> acol =
      Decode(ColorBlock(0xF800, 0xF800, INDICES_0123, 0xFF, 0xFF, 0xFF), 4, 4, GFX_RGBc);
  EXPECT_EQ(0xFFFF0000u, acol[0]);
  EXPECT_EQ(0xFFFF0000u, acol[1]);
  EXPECT_EQ(0xFFFF0000u, acol[2]);
  EXPECT_EQ(0x00FFFF00u, acol[3]);
  for (INDEX i = 4; i < 16; i++)
    EXPECT_EQ(0x00FFFF00u, acol[i]) << i;
}

TEST(BlockImageTest, FourColourBlockRoundsThirdsDown) {
  // White over black: (2 · 255 · 85) >> 8 = 169 and (255 · 85) >> 8 = 84 in every channel.
  const std::vector<COLOR> acol = Decode(
      ColorBlock(0xFFFF, 0x0000, INDICES_0123, INDICES_0123, INDICES_0123, INDICES_0123), 4, 4, GFX_RGBc);
  const COLOR acolRow[] = {0xFFFFFFFF, 0xFF000000, 0xFFA9A9A9, 0xFF545454};
  for (INDEX i = 0; i < 16; i++)
    EXPECT_EQ(acolRow[i % 4], acol[i]) << i;
}

TEST(BlockImageTest, EndPointsExpandTheirTopBits) {
  // c0 = red 16, green 32, blue 1 (0x8401): red (16 << 3) | (16 >> 2) = 132, green (32 << 2) | (32 >> 4) =
  // 130, blue 8. Over black: colour 2 = (264 · 85) >> 8 = 87, (260 · 85) >> 8 = 86, (16 · 85) >> 8 = 5;
  // colour 3 = (132 · 85) >> 8 = 43, (130 · 85) >> 8 = 43, (8 · 85) >> 8 = 2.
  const std::vector<COLOR> acol = Decode(ColorBlock(0x8401, 0x0000, INDICES_0123, 0, 0, 0), 4, 4, GFX_RGBc);
  EXPECT_EQ(0xFF848208u, acol[0]);
  EXPECT_EQ(0xFF000000u, acol[1]);
  EXPECT_EQ(0xFF575605u, acol[2]);
  EXPECT_EQ(0xFF2B2B02u, acol[3]);
  EXPECT_EQ(0xFF848208u, acol[15]);
}

TEST(BlockImageTest, ExplicitAlpha) {
  // Rows of 4-bit alphas, leftmost in the low bits: row 0 0x3210, row 1 0xFEDC, rows 2 and 3 zero; n → n
  // · 17.
  std::vector<UBYTE> aub = {0x10, 0x32, 0xDC, 0xFE, 0, 0, 0, 0};
  const std::vector<UBYTE> aubColor = ColorBlock(0xFFFF, 0x0000, 0, 0, 0, 0);
  aub.insert(aub.end(), aubColor.begin(), aubColor.end());
  const std::vector<COLOR> acol = Decode(aub, 4, 4, GFX_RGBcA);
  const ULONG aulAlpha[16] = {0x00, 0x11, 0x22, 0x33, 0xCC, 0xDD, 0xEE, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  for (INDEX i = 0; i < 16; i++)
    EXPECT_EQ((aulAlpha[i] << 24) | 0x00FFFFFF, acol[i]) << i;
}

TEST(BlockImageTest, InterpolatedAlpha) {
  struct Case {
    UBYTE ub0, ub1;
    ULONG aulTable[8];
  };
  const Case cases[] = {
      // a0 > a1: (6 · 200 + 10 + 3) / 7 = 173, (1000 + 20 + 3) / 7 = 146, 833 / 7 = 119, 643 / 7 = 91,
      // 453 / 7 = 64, 263 / 7 = 37.
      {200, 10, {200, 10, 173, 146, 119, 91, 64, 37}},
      // a0 <= a1: (40 + 200 + 2) / 5 = 48, 432 / 5 = 86, 622 / 5 = 124, 812 / 5 = 162, then 0 and 255.
      {10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
  };
  for (const Case &c : cases) {
    // Pixel k names entry k mod 8: the 24-bit number sum(k << 3k) = 0xFAC688, little-endian, twice.
    std::vector<UBYTE> aub = {c.ub0, c.ub1, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    const std::vector<UBYTE> aubColor = ColorBlock(0x0000, 0x0000, 0, 0, 0, 0);
    aub.insert(aub.end(), aubColor.begin(), aubColor.end());
    const std::vector<COLOR> acol = Decode(aub, 4, 4, GFX_RGBAc);
    for (INDEX i = 0; i < 16; i++)
      EXPECT_EQ(c.aulTable[i % 8] << 24, acol[i]) << int(c.ub0) << " pixel " << i;
  }
}

TEST(BlockImageTest, TwoByTwoImageComesFromTheBlockCorner) {
  // Row 0 indices 0, 1; row 1 indices 1, 0 (white and black); only the 2 x 2 corner reaches the destination,
  // which is exactly 4 pixels large.
  const std::vector<UBYTE> aubBlock = ColorBlock(0xFFFF, 0x0000, 0x04, 0x01, 0xFF, 0xFF);
  CExactBlock eb(aubBlock);
  COLOR *pcol = static_cast<COLOR *>(memAllocateRaw(4 * sizeof(COLOR)));
  texDecodeBlockCompressed(eb.Data(), pcol, 2, 2, GFX_RGBc);
  EXPECT_EQ(0xFFFFFFFFu, pcol[0]);
  EXPECT_EQ(0xFF000000u, pcol[1]);
  EXPECT_EQ(0xFF000000u, pcol[2]);
  EXPECT_EQ(0xFFFFFFFFu, pcol[3]);
  memHeapFree(pcol);
}

TEST(BlockImageTest, OddSizesStayInsideTheBuffers) {
  // 6 x 5 holds one whole block; its 4 x 4 pixels are decoded, the rest keeps what it held, and the data is
  // read only as far as that block (the data buffer is exactly one block).
  struct Case {
    GfxColorFormat eFormat;
    INDEX ctBlockBytes;
  };
  const Case cases[] = {{GFX_RGBc, 8}, {GFX_RGBcA, 16}, {GFX_RGBAc, 16}};
  for (const Case &c : cases) {
    std::vector<UBYTE> aub(size_t(c.ctBlockBytes - 8), 0xFF); // opaque alpha for both alpha formats
    const std::vector<UBYTE> aubColor = ColorBlock(0xFFFF, 0x0000, 0, 0, 0, 0);
    aub.insert(aub.end(), aubColor.begin(), aubColor.end());
    if (c.eFormat == GFX_RGBAc) aub[2] = aub[3] = aub[4] = aub[5] = aub[6] = aub[7] = 0; // all entry 0 (255)
    const std::vector<COLOR> acol = Decode(aub, 6, 5, c.eFormat);
    for (INDEX y = 0; y < 5; y++) {
      for (INDEX x = 0; x < 6; x++) {
        const COLOR colExpected = (x < 4 && y < 4) ? 0xFFFFFFFF : SENTINEL;
        EXPECT_EQ(colExpected, acol[size_t(y * 6 + x)]) << c.eFormat << " at " << x << "," << y;
      }
    }
  }
  // Narrower than a block but taller than two: 2 x 9 decodes two blocks (one column, two rows of blocks) into
  // a 4 x 9 temporary; the ninth row lies beyond the last whole block and comes out zeroed.
  std::vector<UBYTE> aubTwo = ColorBlock(0xFFFF, 0x0000, 0, 0, 0, 0);
  const std::vector<UBYTE> aubSecond = ColorBlock(0x0000, 0x0000, 0, 0, 0, 0);
  aubTwo.insert(aubTwo.end(), aubSecond.begin(), aubSecond.end());
  const std::vector<COLOR> acolTall = Decode(aubTwo, 2, 9, GFX_RGBc);
  EXPECT_EQ(0xFFFFFFFFu, acolTall[0]);
  EXPECT_EQ(0xFFFFFFFFu, acolTall[7]);
  EXPECT_EQ(0xFF000000u, acolTall[8]);
  EXPECT_EQ(0xFF000000u, acolTall[15]);
  EXPECT_EQ(0u, acolTall[16]);
  EXPECT_EQ(0u, acolTall[17]);
}

TEST(BlockImageTest, OtherFormatsLeaveTheDestinationAlone) {
  const std::vector<COLOR> acol = Decode(ColorBlock(0xFFFF, 0, 0, 0, 0, 0), 4, 4, GFX_RGBA8);
  for (COLOR col : acol)
    EXPECT_EQ(SENTINEL, col);
}

// Records what reaches the API's compression entry.
struct CCompressCall {
  std::vector<COLOR> cc_acolChain;
  void *cc_pvDestination = nullptr;
  PIX cc_pixWidth = 0, cc_pixHeight = 0;
  INDEX cc_iDepth = 0;
  GfxColorFormat cc_eFormat = GFX_TEXFORMAT_NONE;
};

class BlockCompressionTest : public testing::Test {
protected:
  void SetUp() override {
    s_aCalls.clear();
    bct_pfOld = gfxFunctionTable.gfxCompressTexture;
    bct_ulOldFlags = gfx_ulAPIFlags;
    gfxFunctionTable.gfxCompressTexture = &Record;
    gfx_ulAPIFlags |= GFX_TEXTURE_COMPRESSION;
  }
  void TearDown() override {
    gfxFunctionTable.gfxCompressTexture = bct_pfOld;
    gfx_ulAPIFlags = bct_ulOldFlags;
  }

  static void Record(const ULONG *pulPixels, void *pvDestination, PIX pixWidth, PIX pixHeight, INDEX iDepth,
                     GfxColorFormat eFormat) {
    // The entry gets the whole chain: 8 x 8 gives 64 + 16 + 4 + 1 pixels.
    const INDEX ctChain = pixWidth == 8 && pixHeight == 8 ? 85 : 0;
    s_aCalls.push_back({std::vector<COLOR>(pulPixels, pulPixels + ctChain), pvDestination, pixWidth,
                        pixHeight, iDepth, eFormat});
  }
  static inline std::vector<CCompressCall> s_aCalls;
  decltype(gfxFunctionTable.gfxCompressTexture) bct_pfOld = nullptr;
  ULONG bct_ulOldFlags = 0;
};

TEST_F(BlockCompressionTest, AnAPIThatCannotCompressGivesFailureAndLeavesTheDestination) {
  gfx_ulAPIFlags &= ~ULONG(GFX_TEXTURE_COMPRESSION);
  std::vector<COLOR> acol(64, 0xFF00FF00);
  UBYTE aubDestination[56];
  std::memset(aubDestination, 0x5A, sizeof(aubDestination));
  EXPECT_FALSE(texCompressImage(acol.data(), aubDestination, 8, 8, GFX_RGBc));
  EXPECT_FALSE(gfxEncodeTexture(acol.data(), aubDestination, 8, 8, GFX_RGBc));
  EXPECT_TRUE(s_aCalls.empty());
  for (UBYTE ub : aubDestination)
    EXPECT_EQ(0x5A, ub);
}

TEST_F(BlockCompressionTest, TooSmallImagesAreRefused) {
  std::vector<COLOR> acol(16, 0xFF00FF00);
  UBYTE aubDestination[64];
  std::memset(aubDestination, 0x5A, sizeof(aubDestination));
  EXPECT_FALSE(texCompressImage(acol.data(), aubDestination, 2, 8, GFX_RGBc));
  EXPECT_FALSE(texCompressImage(acol.data(), aubDestination, 8, 3, GFX_RGBc));
  EXPECT_TRUE(s_aCalls.empty());
  for (UBYTE ub : aubDestination)
    EXPECT_EQ(0x5A, ub);
}

TEST_F(BlockCompressionTest, TheEntryGetsTheWholeChain) {
  // 8 x 8 with the left half 0 and the right half 200: level 1 is 0, 0, 200, 200 in each row, level 2 is 0
  // and 200 in each row, level 3 (0 + 200 + 0 + 200 + 2) / 4 = 100.
  std::vector<COLOR> acol(64);
  for (INDEX i = 0; i < 64; i++)
    acol[size_t(i)] = (i % 8) < 4 ? 0u : 0xC8C8C8C8u;
  UBYTE aubDestination[8];
  EXPECT_TRUE(texCompressImage(acol.data(), aubDestination, 8, 8, GFX_RGBAc));
  ASSERT_EQ(1u, s_aCalls.size());
  const CCompressCall &cc = s_aCalls[0];
  EXPECT_EQ(aubDestination, cc.cc_pvDestination);
  EXPECT_EQ(8, cc.cc_pixWidth);
  EXPECT_EQ(8, cc.cc_pixHeight);
  EXPECT_EQ(1, cc.cc_iDepth);
  EXPECT_EQ(GFX_RGBAc, cc.cc_eFormat);
  ASSERT_EQ(85u, cc.cc_acolChain.size());
  EXPECT_TRUE(std::equal(acol.begin(), acol.end(), cc.cc_acolChain.begin()));
  for (INDEX i = 0; i < 16; i++)
    EXPECT_EQ((i % 4) < 2 ? 0u : 0xC8C8C8C8u, cc.cc_acolChain[size_t(64 + i)]) << i;
  EXPECT_EQ(0u, cc.cc_acolChain[80]);
  EXPECT_EQ(0xC8C8C8C8u, cc.cc_acolChain[81]);
  EXPECT_EQ(0u, cc.cc_acolChain[82]);
  EXPECT_EQ(0xC8C8C8C8u, cc.cc_acolChain[83]);
  EXPECT_EQ(0x64646464u, cc.cc_acolChain[84]);
}

} // namespace
