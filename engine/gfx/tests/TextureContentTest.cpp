// Texture content: setting it from pixels, the packed form and back, the conversion of content stored under
// older format numbers, and the resident 32-bit copy made from it.

#include "engine/gfx/TextureContent.h"

#include "engine/gfx/tests/GfxTestSupport.h"
#include "engine/gfx/tests/ImageTestSupport.h"
#include "engine/gfx/tests/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 2 x 2 level 0 with alpha 0x80: its 1 x 1 level is (16 + 64 + 17 + 68 + 2) / 4 = 41 red,
// (32 + 80 + 34 + 85 + 2) / 4 = 58 green, (48 + 96 + 51 + 102 + 2) / 4 = 74 blue, alpha 128.
const std::vector<COLOR> LEVEL0 = {0x80102030, 0x80405060, 0x80112233, 0x80445566};

TEST(TextureContentTest, SetContentBuildsTheChain) {
  CTestTexture tt(2, 2, TXF_RGBA8, TXF_PACKED);
  texSetContent(tt.View(), LEVEL0.data());
  EXPECT_EQ(0u, tt.tt_ulFlags & TXF_PACKED);
  const std::vector<COLOR> acolExpected = {0x80102030, 0x80405060, 0x80112233, 0x80445566, 0x80293A4A};
  EXPECT_EQ(acolExpected, tt.Pixels());
}

TEST(TextureContentTest, ThreeBytePackedFormRoundTrip) {
  CTestTexture tt(2, 2, TXF_RGB8);
  texSetContent(tt.View(), LEVEL0.data());
  texPackContent(tt.View());
  EXPECT_NE(0u, tt.tt_ulFlags & TXF_PACKED);
  // The packed form holds level 0 only, blue, green and red a pixel.
  const std::vector<UBYTE> aubLevel0 = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40,
                                        0x33, 0x22, 0x11, 0x66, 0x55, 0x44};
  EXPECT_EQ(aubLevel0, ZlibUnpack(tt.Content()));

  // Unpacked, the pixels are opaque and the lower level is computed again: alpha (4 · 255 + 2) / 4 = 255.
  std::vector<UBYTE> aubBuffer(20, 0xAB);
  ASSERT_EQ(20, texGetContentSize(tt.View()));
  EXPECT_TRUE(texUnpackContent(tt.View(), aubBuffer.data()));
  EXPECT_EQ(ColorBytes({0xFF102030, 0xFF405060, 0xFF112233, 0xFF445566, 0xFF293A4A}), aubBuffer);
}

TEST(TextureContentTest, CubeMapFacesPackAndUnpackInOrder) {
  // Six 2 x 2 faces, face f all grey 10 · f with alpha 0x40; four bytes a pixel.
  CTestTexture tt(2, 2, TXF_RGBA8, TXF_CUBEMAP);
  std::vector<COLOR> acolFaces;
  for (INDEX iFace = 0; iFace < 6; iFace++)
    acolFaces.insert(acolFaces.end(), 4, Gray(UBYTE(10 * iFace), 0x40));
  texSetContent(tt.View(), acolFaces.data());
  texPackContent(tt.View());
  EXPECT_EQ(ColorBytes(acolFaces), ZlibUnpack(tt.Content()));

  std::vector<UBYTE> aubBuffer(size_t(texGetContentSize(tt.View())), 0xAB);
  ASSERT_EQ(6u * 5u * 4u, aubBuffer.size());
  EXPECT_TRUE(texUnpackContent(tt.View(), aubBuffer.data()));
  std::vector<COLOR> acolExpected;
  for (INDEX iFace = 0; iFace < 6; iFace++)
    acolExpected.insert(acolExpected.end(), 5, Gray(UBYTE(10 * iFace), 0x40));
  EXPECT_EQ(ColorBytes(acolExpected), aubBuffer);
}

TEST(TextureContentTest, CompressedContentPacksWhole) {
  CTestTexture tt(4, 4, TXF_RGBc);
  std::vector<UBYTE> aub(24);
  for (size_t i = 0; i < aub.size(); i++)
    aub[i] = UBYTE(3 * i + 1);
  tt.SetContent(aub);
  texPackContent(tt.View());
  EXPECT_EQ(aub, ZlibUnpack(tt.Content()));
  std::vector<UBYTE> aubBuffer(24, 0);
  EXPECT_TRUE(texUnpackContent(tt.View(), aubBuffer.data()));
  EXPECT_EQ(aub, aubBuffer);
}

TEST(TextureContentTest, DamagedPackedContentGivesBlackAndAnError) {
  struct Case {
    const char *strName;
    std::vector<UBYTE> aubContent;
  };
  const Case cases[] = {
      {"not a zlib stream", {1, 2, 3, 4, 5}},
      {"too few bytes", ZlibPack(std::vector<UBYTE>(8, 0x77))}, // level 0 of 2 x 2 RGBA8 is 16
      {"too many bytes", ZlibPack(std::vector<UBYTE>(40, 0x77))},
  };
  for (const Case &c : cases) {
    CTestTexture tt(2, 2, TXF_RGBA8, TXF_PACKED);
    tt.SetContent(c.aubContent);
    CGfxLogWatch lw;
    std::vector<UBYTE> aubBuffer(20, 0xAB);
    EXPECT_FALSE(texUnpackContent(tt.View(), aubBuffer.data())) << c.strName;
    EXPECT_EQ(std::vector<UBYTE>(20, 0), aubBuffer) << c.strName;
    EXPECT_EQ(1, lw.Count(CMT_ERROR, "Packed texture content is damaged")) << c.strName;
  }
}

TEST(TextureContentTest, OldFormatsBecomePacked) {
  // Number 4 and 5: the packed form without its zlib step; only its first bytes count.
  CTestTexture tt4(2, 2, TXF_RGB8);
  tt4.tt_iStoredFormat = 4;
  const std::vector<UBYTE> aubLevel0 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<UBYTE> aubStored = aubLevel0;
  aubStored.push_back(99);
  tt4.SetContent(aubStored);
  texConvertOldContent(tt4.View(), "Old.tex");
  EXPECT_EQ(ULONG(TXF_PACKED), tt4.tt_ulFlags);
  EXPECT_EQ(aubLevel0, ZlibUnpack(tt4.Content()));

  // Number 6: a 32-bit word before the packed form.
  CTestTexture tt6(2, 2, TXF_RGB8);
  tt6.tt_iStoredFormat = 6;
  std::vector<UBYTE> aubWord = {0xAA, 0xBB, 0xCC, 0xDD};
  const std::vector<UBYTE> aubPacked = ZlibPack(aubLevel0);
  aubWord.insert(aubWord.end(), aubPacked.begin(), aubPacked.end());
  tt6.SetContent(aubWord);
  texConvertOldContent(tt6.View(), "Old.tex");
  EXPECT_EQ(ULONG(TXF_PACKED), tt6.tt_ulFlags);
  EXPECT_EQ(aubPacked, tt6.Content());

  // Numbers 7 to 9 keep what the flags say.
  for (INDEX iStored : {7, 8, 9}) {
    CTestTexture tt(2, 2, TXF_RGB8, TXF_PACKED);
    tt.tt_iStoredFormat = iStored;
    tt.SetContent(aubPacked);
    texConvertOldContent(tt.View(), "Old.tex");
    EXPECT_EQ(ULONG(TXF_PACKED), tt.tt_ulFlags) << iStored;
    EXPECT_EQ(aubPacked, tt.Content()) << iStored;
  }
}

TEST(TextureContentTest, OldContentTooShortIsRefused) {
  struct Case {
    INDEX iStored;
    TexFormat txf;
    size_t ctBytes;
  };
  const Case cases[] = {
      {4, TXF_RGB8, 11},  // 2 x 2 at 3 bytes a pixel needs 12
      {5, TXF_RGBA8, 15}, // at 4 bytes, 16
      {4, TXF_RGBc, 23},  // the whole compressed chain of 4 x 4, 24
      {6, TXF_RGB8, 3},   // not even the leading word
  };
  for (const Case &c : cases) {
    CTestTexture tt(c.txf == TXF_RGBc ? 4 : 2, c.txf == TXF_RGBc ? 4 : 2, c.txf);
    tt.tt_iStoredFormat = c.iStored;
    tt.SetContent(std::vector<UBYTE>(c.ctBytes, 1));
    const std::string strMessage = CaughtMessage([&] { texConvertOldContent(tt.View(), "Short.tex"); });
    EXPECT_NE(std::string::npos, strMessage.find("Texture content is incomplete")) << strMessage;
    EXPECT_NE(std::string::npos, strMessage.find("Short.tex")) << strMessage;
  }
}

TEST(TextureContentTest, OldLightmaps) {
  // Number 5 adds mip maps, 8 fast compression.
  CTestTexture tt5(2, 2, TXF_RGB8, TXF_LIGHTMAP);
  tt5.tt_iStoredFormat = 5;
  tt5.SetContent(std::vector<UBYTE>(12, 7));
  texConvertOldContent(tt5.View(), "Light.tex");
  EXPECT_EQ(ULONG(TXF_LIGHTMAP | TXF_MIPMAPS | TXF_PACKED), tt5.tt_ulFlags);

  CTestTexture tt8(2, 2, TXF_RGB8, TXF_LIGHTMAP | TXF_PACKED);
  tt8.tt_iStoredFormat = 8;
  tt8.SetContent(ZlibPack(std::vector<UBYTE>(12, 7)));
  texConvertOldContent(tt8.View(), "Light.tex");
  EXPECT_EQ(ULONG(TXF_LIGHTMAP | TXF_PACKED | TXF_FASTDXTC), tt8.tt_ulFlags);

  // Number 7 in an uncompressed format becomes a compressed chain: 8 x 8 in GFX_RGBc is 32 + 8 + 8 + 8 bytes.
  const std::vector<COLOR> acolLevel0(64, 0xFF808080);
  {
    CFakeCompressor fc;
    CTestTexture tt7(8, 8, TXF_RGB8, TXF_LIGHTMAP);
    tt7.tt_iStoredFormat = 7;
    texSetContent(tt7.View(), acolLevel0.data());
    texPackContent(tt7.View());
    texConvertOldContent(tt7.View(), "Light.tex");
    EXPECT_EQ(TXF_RGBc, tt7.tt_txfFormat);
    EXPECT_EQ(ULONG(TXF_LIGHTMAP | TXF_MIPMAPS | TXF_FASTDXTC), tt7.tt_ulFlags);
    EXPECT_EQ(std::vector<UBYTE>(56, CFakeCompressor::FILL), tt7.Content());
  }
  // Without a compressor it keeps its format and its packed content.
  {
    CTestTexture tt7(8, 8, TXF_RGB8, TXF_LIGHTMAP);
    tt7.tt_iStoredFormat = 7;
    texSetContent(tt7.View(), acolLevel0.data());
    texPackContent(tt7.View());
    const std::vector<UBYTE> aubPacked = tt7.Content();
    CGfxLogWatch lw;
    texConvertOldContent(tt7.View(), "Light.tex");
    EXPECT_EQ(TXF_RGB8, tt7.tt_txfFormat);
    EXPECT_EQ(ULONG(TXF_LIGHTMAP | TXF_PACKED), tt7.tt_ulFlags);
    EXPECT_EQ(aubPacked, tt7.Content());
    EXPECT_EQ(1, lw.Count(CMT_WARNING, "Texture of 8x8 cannot be compressed by the graphics API; its content "
                                       "stays as it was."));
  }

  // Too small to compress: it keeps its format and content.
  CTestTexture ttSmall(2, 2, TXF_RGB8, TXF_LIGHTMAP);
  ttSmall.tt_iStoredFormat = 7;
  texSetContent(ttSmall.View(), LEVEL0.data());
  const std::vector<UBYTE> aubBefore = ttSmall.Content();
  texConvertOldContent(ttSmall.View(), "Light.tex");
  EXPECT_EQ(TXF_RGB8, ttSmall.tt_txfFormat);
  EXPECT_EQ(ULONG(TXF_LIGHTMAP), ttSmall.tt_ulFlags);
  EXPECT_EQ(aubBefore, ttSmall.Content());
}

TEST(TextureContentTest, CompressedSetContentIsWhatTheAPICompressed) {
  CFakeCompressor fc;
  CTestTexture tt(8, 8, TXF_RGBc, TXF_PACKED);
  tt.SetContent({1, 2, 3});
  const std::vector<COLOR> acol(64, 0xFFFFFFFF);
  EXPECT_TRUE(texSetContent(tt.View(), acol.data()));
  // 8 x 8 in GFX_RGBc: 32 + 8 + 8 + 8 bytes.
  EXPECT_EQ(std::vector<UBYTE>(56, CFakeCompressor::FILL), tt.Content());
  EXPECT_EQ(0u, tt.tt_ulFlags & TXF_PACKED);
}

TEST(TextureContentTest, CompressedSetContentWithoutACompressorKeepsTheContent) {
  // The built-in APIs compress nothing: the pixels are refused rather than stored as undefined blocks.
  const ULONG ulOldFlags = gfx_ulAPIFlags;
  gfx_ulAPIFlags &= ~ULONG(GFX_TEXTURE_COMPRESSION);
  for (TexFormat txf : {TXF_RGBc, TXF_RGBcA, TXF_RGBAc}) {
    CTestTexture tt(8, 8, txf, TXF_PACKED);
    tt.SetContent({1, 2, 3});
    const std::vector<COLOR> acol(64, 0xFFFFFFFF);
    CGfxLogWatch lw;
    EXPECT_FALSE(texSetContent(tt.View(), acol.data())) << txf;
    EXPECT_EQ(std::vector<UBYTE>({1, 2, 3}), tt.Content()) << txf;
    EXPECT_EQ(ULONG(TXF_PACKED), tt.tt_ulFlags) << txf;
    EXPECT_EQ(1, lw.Count(CMT_WARNING, "Texture of 8x8 cannot be compressed by the graphics API; its content "
                                       "stays as it was."))
        << txf;
  }
  gfx_ulAPIFlags = ulOldFlags;
}

TEST(TextureContentTest, ResidentCopyDecodesLevelZeroAndComputesTheRest) {
  // 4 x 4 GFX_RGBc: level 0 is white in rows 0-1 and black in rows 2-3; the stored lower levels are ignored.
  // Level 1 is white over black; level 2 is (255 + 255 + 0 + 0 + 2) / 4 = 128 with alpha 255.
  std::vector<UBYTE> aub = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x55, 0x55};
  aub.insert(aub.end(), 16, 0xAA);
  const std::vector<COLOR> acolExpected = {
      0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
      0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
      0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF808080,
  };
  for (BOOL bPacked : {FALSE, TRUE}) {
    CTestTexture tt(4, 4, TXF_RGBc);
    tt.SetContent(aub);
    if (bPacked) texPackContent(tt.View());
    ASSERT_EQ(21, texCountResidentPixels(tt.View()));
    std::vector<COLOR> acol(21, 0x12345678);
    EXPECT_TRUE(texExpandContent(tt.View(), acol.data()));
    EXPECT_EQ(acolExpected, acol) << (bPacked ? "packed" : "unpacked");
  }
}

TEST(TextureContentTest, ResidentCopyOfUnusableContentIsZeroed) {
  // Unpacked content of the wrong length is never read.
  CTestTexture tt(2, 2, TXF_RGBA8);
  tt.SetContent(std::vector<UBYTE>(7, 0xFF));
  std::vector<COLOR> acol(5, 0x12345678);
  EXPECT_FALSE(texExpandContent(tt.View(), acol.data()));
  EXPECT_EQ(std::vector<COLOR>(5, 0), acol);
}

} // namespace
