// The standard and depth pixel functions, called on one pixel with a hand-made fragment, and the colour
// functions they build on. Expected colours are worked out channel by channel from colLerp and colMultiply.

#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/swr/PixelFunctions.h"
#include "engine/gfx/tests/RasterTestSupport.h"

#include <limits>

namespace {

constexpr SLONG PIXEL_X = 1, PIXEL_Y = 2;

class PixelFunctionTest : public CRasterFixture {
protected:
  // A 4×4 target with the pixel function aimed at one pixel.
  CRasterTarget pft_rt{4, 4, 0xFF000000, 0.5f};

  void SetUp() override {
    CRasterFixture::SetUp();
    ras_rsState.rs_pcolViewColor = pft_rt.ColorBuffer();
    ras_rsState.rs_pulViewDepth = pft_rt.DepthBuffer();
    ras_rsState.rs_slPixelIndex = PIXEL_Y * 4 + PIXEL_X;
    ras_rsState.rs_rfFragment.rf_x = PIXEL_X;
    ras_rsState.rs_rfFragment.rf_y = PIXEL_Y;
  }
  COLOR Stored() { return pft_rt.Color(PIXEL_X, PIXEL_Y); }
  FLOAT StoredDepth() { return pft_rt.DepthF(PIXEL_X, PIXEL_Y); }
  void SetFragmentColor(const Vector4f &v) { ras_rsState.rs_rfFragment.rf_avAttribute[GFU_SSI_COL] = v; }
  void SetTexCoords(INDEX iSlot, FLOAT fU, FLOAT fV) {
    ras_rsState.rs_rfFragment.rf_avAttribute[iSlot] = {fU, fV, 0, 1};
  }
  // The other pixels are never touched.
  void ExpectOthersUntouched() {
    for (SLONG slY = 0; slY < 4; slY++) {
      for (SLONG slX = 0; slX < 4; slX++) {
        if (slX == PIXEL_X && slY == PIXEL_Y) continue;
        EXPECT_EQ(0xFF000000u, pft_rt.Color(slX, slY));
        EXPECT_EQ(0.5f, pft_rt.DepthF(slX, slY));
      }
    }
  }
};

TEST(ColorFunctionsTest, LerpAndMultiplyByChannel) {
  struct Case {
    COLOR colA, colB;
    SLONG slFactor;
    COLOR colLerp;
  };
  const Case lerps[] = {
      {0x00000000, 0xFFFFFFFF, 0, 0x00000000},
      {0x00000000, 0xFFFFFFFF, 255, 0xFFFFFFFF},
      // (255 · 128) >> 8 = 127 up; 255 + ((−255 · 128) >> 8) = 255 − 128 = 127 down.
      {0x00FF00FF, 0xFF00FF00, 128, 0x7F7F7F7F},
      {0x10203040, 0x10203040, 77, 0x10203040},
  };
  for (const Case &c : lerps)
    EXPECT_EQ(c.colLerp, colLerp(c.colA, c.colB, c.slFactor)) << std::hex << c.colA;

  // a · b / 255 rounded down: 204·128/255 = 102.4, 51·255/255 = 51, 102·128/255 = 51.2, 153·64/255 = 38.4.
  EXPECT_EQ(0x66333326u, colMultiply(0xCC336699, 0x80FF8040));
  EXPECT_EQ(0x12345678u, colMultiply(0x12345678, 0xFFFFFFFF));
  EXPECT_EQ(0x00000000u, colMultiply(0x12345678, 0x00000000));
}

TEST_F(PixelFunctionTest, DepthTestAndDepthWrite) {
  struct Case {
    const char *strName;
    BOOL bTest, bWrite;
    FLOAT fZ;
    BOOL bDrawn;
    FLOAT fDepthAfter;
  };
  const Case cases[] = {
      {"nearer, written", TRUE, TRUE, 0.25f, TRUE, 0.25f},
      {"nearer, write off", TRUE, FALSE, 0.25f, TRUE, 0.5f},
      {"equal passes", TRUE, TRUE, 0.5f, TRUE, 0.5f},
      {"farther", TRUE, TRUE, 0.75f, FALSE, 0.5f},
      {"test off never writes depth", FALSE, TRUE, 0.75f, TRUE, 0.5f},
  };
  for (const Case &c : cases) {
    SetUp();
    gfx_grsRenderState.grs_bDepthTest = c.bTest;
    gfx_grsRenderState.grs_bDepthWrite = c.bWrite;
    gfx_grsRenderState.grs_colColor = 0xFF123456;
    ras_rsState.rs_rfFragment.rf_z = c.fZ;
    pft_rt.Color(PIXEL_X, PIXEL_Y) = 0xFF000000;
    pft_rt.Depth(PIXEL_X, PIXEL_Y) = FloatBits(0.5f);
    sfwShadePixel();
    EXPECT_EQ(c.bDrawn ? 0xFF123456u : 0xFF000000u, Stored()) << c.strName;
    EXPECT_EQ(c.fDepthAfter, StoredDepth()) << c.strName;
    ExpectOthersUntouched();
  }
}

TEST_F(PixelFunctionTest, SimpleShadersChooseTheColour) {
  const COLOR colTexel = 0x80FF8040;
  struct Case {
    const char *strName;
    GfuSimpleShader eShader;
    BOOL bTexture; // texture slot 0: the 1×1 texel above, or nothing bound
    BOOL bWhite;   // bind the white texel instead
    COLOR colExpected;
  };
  // Current colour 0xFF102030; vertex colour (0.2, 0.4, 0.6, 0.8) packs to 0xCC336699.
  const Case cases[] = {
      {"constant colour", GFU_SHD_POS, TRUE, FALSE, 0xFF102030},
      {"vertex colour", GFU_SHD_POS_COL, TRUE, FALSE, 0xCC336699},
      {"texture times vertex colour", GFU_SHD_POS_TEX_COL, TRUE, FALSE, 0x66333326},
      // 255·128/255, 16·255/255, 32·128/255 = 16.06, 48·64/255 = 12.04.
      {"texture times current colour", GFU_SHD_POS_TEX, TRUE, FALSE, 0x8010100C},
      {"white texel gives the current colour", GFU_SHD_POS_TEX, FALSE, TRUE, 0xFF102030},
      {"no texels: current colour", GFU_SHD_POS_TEX, FALSE, FALSE, 0xFF102030},
      {"no texels: current colour, not vertex colour", GFU_SHD_POS_TEX_COL, FALSE, FALSE, 0xFF102030},
  };
  for (const Case &c : cases) {
    SetUp();
    gfx_grsRenderState.grs_eSimpleShader = c.eShader;
    gfx_grsRenderState.grs_colColor = 0xFF102030;
    SetFragmentColor({0.2f, 0.4f, 0.6f, 0.8f});
    SetTexCoords(GFU_SSI_TEX, 0, 0);
    if (c.bTexture) rasSetTexture(0, &colTexel, 1, 1);
    if (c.bWhite) rasSetTexture(0, nullptr, 0, 0);
    sfwShadePixel();
    EXPECT_EQ(c.colExpected, Stored()) << c.strName;
  }
}

TEST_F(PixelFunctionTest, TextureSamplingIsBilinearAndWraps) {
  // A 16×1 texture: column 15 black, column 0 white, the rest blue.
  COLOR acol[16];
  std::fill(acol, acol + 16, 0xFF0000FF);
  acol[15] = 0xFF000000;
  acol[0] = 0xFFFFFFFF;
  struct Case {
    const char *strName;
    FLOAT fU, fV;
    COLOR colExpected;
  };
  const Case cases[] = {
      // fx = 16 · −0.01 − 0.5 = −0.66: columns −1 (wrapped to 15) and 0, fraction 0.34 · 255 → 87;
      // colLerp(black, white, 87) gives (255 · 87) >> 8 = 86 per colour channel.
      {"just below zero", -0.01f, 0.0f, 0xFF565656},
      // The centre of column 0 takes column 0 at full weight.
      {"centre of a texel", 0.5f / 16.0f, 0.0f, 0xFFFFFFFF},
      // One whole texture further on wraps to the same place; any v wraps on a single row.
      {"one repeat further", 1.0f + 0.5f / 16.0f, 0.73f, 0xFFFFFFFF},
  };
  for (const Case &c : cases) {
    SetUp();
    gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS_TEX;
    gfx_grsRenderState.grs_colColor = 0xFFFFFFFF;
    rasSetTexture(0, acol, 16, 1);
    SetTexCoords(GFU_SSI_TEX, c.fU, c.fV);
    sfwShadePixel();
    EXPECT_EQ(c.colExpected, Stored()) << c.strName;
  }
}

TEST_F(PixelFunctionTest, ClampAndBorderAddressingOutsideTheTexture) {
  // The 16 x 1 texture above: column 0 white, column 15 black, the rest blue; border colour green. v = 0 reads
  // rows −1 and 0, both row 0 under repeating v.
  COLOR acol[16];
  std::fill(acol, acol + 16, 0xFF0000FF);
  acol[15] = 0xFF000000;
  acol[0] = 0xFFFFFFFF;
  struct Case {
    const char *strName;
    GfxTexWrap eWrapU, eWrapV;
    FLOAT fU, fV;
    COLOR colExpected;
  };
  const Case cases[] = {
      // u = −0.01: columns −1 and 0 at fraction 87, column −1 clamped to column 0: white with white.
      {"clamped before the start", GFX_CLAMP, GFX_REPEAT, -0.01f, 0.0f, 0xFFFFFFFF},
      // Column −1 is the border: green toward white by 87, (255 · 87) >> 8 = 86 in red and blue.
      {"border before the start", GFX_BORDER, GFX_REPEAT, -0.01f, 0.0f, 0xFF56FF56},
      // u = 1 + 1/32: texel position 16.0 exactly, columns 16 and 17 at fraction 0.
      {"repeated past the end", GFX_REPEAT, GFX_REPEAT, 1.0f + 0.5f / 16.0f, 0.0f, 0xFFFFFFFF},
      {"clamped past the end", GFX_CLAMP, GFX_REPEAT, 1.0f + 0.5f / 16.0f, 0.0f, 0xFF000000},
      {"border past the end", GFX_BORDER, GFX_REPEAT, 1.0f + 0.5f / 16.0f, 0.0f, 0xFF00FF00},
      // v = 0.5 on one row: rows 0 and 1 at fraction 0; row 1 is the border, at weight 0.
      {"border row at weight 0", GFX_CLAMP, GFX_BORDER, 0.5f / 16.0f, 0.5f, 0xFFFFFFFF},
      // v = 0: rows −1 and 0 at fraction 128: the border row above, weight 128, (255 · 128) >> 8 = 127 of
      // white in red and blue on the way from green.
      {"border row half way", GFX_CLAMP, GFX_BORDER, 0.5f / 16.0f, 0.0f, 0xFF7FFF7F},
  };
  for (const Case &c : cases) {
    SetUp();
    gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS_TEX;
    gfx_grsRenderState.grs_colColor = 0xFFFFFFFF;
    rasSetTexture(0, acol, 16, 1);
    rasSetTextureAddressing(0, c.eWrapU, c.eWrapV, 0xFF00FF00);
    SetTexCoords(GFU_SSI_TEX, c.fU, c.fV);
    sfwShadePixel();
    EXPECT_EQ(c.colExpected, Stored()) << c.strName;
  }
}

TEST_F(PixelFunctionTest, BilinearWeightsOnTwoByTwo) {
  // u = v = 0.5 on 2×2: fx = fy = 0.5, columns and rows 0 and 1 at weight 128 each. Red channel:
  // top colLerp(0, 255, 128) = 127, bottom colLerp(255, 255, 128) = 255, then colLerp(127, 255, 128) =
  // 127 + (128 · 128 >> 8) = 191.
  const COLOR acol[4] = {0xFF000000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS_TEX;
  rasSetTexture(0, acol, 2, 2);
  SetTexCoords(GFU_SSI_TEX, 0.5f, 0.5f);
  sfwShadePixel();
  EXPECT_EQ(0xFFBF0000u, Stored());
}

// A 3×5 texture, whose sides are no powers of two: red by column (0x30, 0x60, 0xF0), green by row (0x08,
// 0x20, 0x40, 0x80, 0xC0), opaque. Wrapping must take columns modulo 3 and rows modulo 5.
class NonPowerOfTwoTextureTest : public PixelFunctionTest {
protected:
  COLOR npt_acol[15];
  void SetUp() override {
    PixelFunctionTest::SetUp();
    const ULONG aulRed[3] = {0x30, 0x60, 0xF0};
    const ULONG aulGreen[5] = {0x08, 0x20, 0x40, 0x80, 0xC0};
    for (INDEX iY = 0; iY < 5; iY++) {
      for (INDEX iX = 0; iX < 3; iX++)
        npt_acol[iY * 3 + iX] = 0xFF000000 | (aulRed[iX] << 16) | (aulGreen[iY] << 8);
    }
  }
};

TEST_F(NonPowerOfTwoTextureTest, BilinearSamplingWrapsByTheTextureSize) {
  // fx = 3u − 0.5 and fy = 5v − 0.5; a half-way fraction weighs 0.5 · 255 + 0.5 = 128, and
  // colLerp(a, b, 128) = a + ((b − a) · 128 >> 8).
  struct Case {
    const char *strName;
    FLOAT fU, fV;
    COLOR colExpected;
  };
  const Case cases[] = {
      // fx = 1, fy = 2: texel (1, 2) alone.
      {"inside", 0.5f, 0.5f, 0xFF604000},
      // fx = 4 → column 1, fy = 7 → row 2 (a mask would pick column 0 and row 3).
      {"one repeat right and down", 1.5f, 1.5f, 0xFF604000},
      // fx = −2 → column 1, fy = −3 → row 2.
      {"one repeat left and up", -0.5f, -0.5f, 0xFF604000},
      // fx = 2.5: columns 2 and 3 → 0 at half weight, red 0xF0 + (−0xC0 · 128 >> 8) = 0x90; fy = 3: row 3.
      {"across the right edge", 1.0f, 0.7f, 0xFF908000},
      // fy = 4.5: rows 4 and 5 → 0, green 0xC0 + (−0xB8 · 128 >> 8) = 0x64; column 1.
      {"across the bottom edge", 0.5f, 1.0f, 0xFF606400},
      // fx = −0.5: columns −1 → 2 and 0, red 0x90 as above; row 2.
      {"across the left edge", 0.0f, 0.5f, 0xFF904000},
      // Both edges at once: red 0x90 on both rows, green between rows 4 and 0 as above.
      {"across the corner", 1.0f, 1.0f, 0xFF906400},
  };
  for (const Case &c : cases) {
    PixelFunctionTest::SetUp();
    gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS_TEX;
    gfx_grsRenderState.grs_colColor = 0xFFFFFFFF;
    rasSetTexture(0, npt_acol, 3, 5);
    SetTexCoords(GFU_SSI_TEX, c.fU, c.fV);
    sfwShadePixel();
    EXPECT_EQ(c.colExpected, Stored()) << c.strName << std::hex << " got " << Stored();
  }
}

TEST_F(NonPowerOfTwoTextureTest, NearestSamplingWrapsByTheTextureSize) {
  // Only texel (1, 2) is opaque enough to cut in; the texel is (floor(3u), floor(5v)) wrapped.
  for (COLOR &col : npt_acol)
    col &= 0x00FFFFFF;
  npt_acol[2 * 3 + 1] |= 0xFF000000;
  struct Case {
    const char *strName;
    FLOAT fU, fV;
    BOOL bCut;
  };
  const Case cases[] = {
      {"the texel itself", 0.5f, 0.5f, TRUE},
      // floor(4.5) = 4 → 1, floor(7.5) = 7 → 2 (a mask would give column 0 and row 3).
      {"one repeat right and down", 1.5f, 1.5f, TRUE},
      // floor(−1.5) = −2 → 1, floor(−2.5) = −3 → 2.
      {"one repeat left and up", -0.5f, -0.5f, TRUE},
      // floor(2.7) = 2: the neighbouring column.
      {"next column", 0.9f, 0.5f, FALSE},
      // floor(−0.5) = −1 → column 2, not column 1.
      {"left of column 0", -0.1f, 0.5f, FALSE},
      // floor(5.5) = 5 → row 0.
      {"past the last row", 0.5f, 1.1f, FALSE},
  };
  for (const Case &c : cases) {
    PixelFunctionTest::SetUp();
    pft_rt.Depth(PIXEL_X, PIXEL_Y) = FloatBits(0.5f);
    rasSetTexture(0, npt_acol, 3, 5);
    SetTexCoords(GFU_SSI_NOR, c.fU, c.fV);
    ras_rsState.rs_rfFragment.rf_z = 0.25f;
    renDepthPixelAlphaTested();
    EXPECT_EQ(c.bCut ? 0.25f : 0.5f, StoredDepth()) << c.strName;
  }
}

TEST_F(PixelFunctionTest, AlphaTestAgainstTheReference) {
  struct Case {
    COLOR col;
    BOOL bDrawn;
  };
  const Case cases[] = {{0x7F112233, FALSE}, {0x80112233, TRUE}, {0xFF112233, TRUE}};
  for (const Case &c : cases) {
    SetUp();
    gfx_grsRenderState.grs_bAlphaTest = TRUE;
    gfx_grsRenderState.grs_slAlphaRef = 128;
    gfx_grsRenderState.grs_bDepthTest = TRUE;
    gfx_grsRenderState.grs_bDepthWrite = TRUE;
    gfx_grsRenderState.grs_colColor = c.col;
    ras_rsState.rs_rfFragment.rf_z = 0.25f;
    pft_rt.Color(PIXEL_X, PIXEL_Y) = 0xFF000000;
    pft_rt.Depth(PIXEL_X, PIXEL_Y) = FloatBits(0.5f);
    sfwShadePixel();
    // A pixel that fails the alpha test writes neither colour nor depth.
    EXPECT_EQ(c.bDrawn ? c.col : 0xFF000000u, Stored()) << std::hex << c.col;
    EXPECT_EQ(c.bDrawn ? 0.25f : 0.5f, StoredDepth()) << std::hex << c.col;
  }
}

TEST_F(PixelFunctionTest, BlendingMixesByTheColoursAlpha) {
  // colLerp(stored, source, source alpha): weight (a · 257 + 1) >> 8, then per channel
  // stored + ((source − stored) · weight >> 8), the shift rounding down.
  struct Case {
    COLOR colStored, colSource, colExpected;
  };
  const Case cases[] = {
      // Weight 128: colour channels 0 + (255 · 128 >> 8) = 127, alpha 255 + (−127 · 128 >> 8) = 191.
      {0xFF000000, 0x80FFFFFF, 0xBF7F7F7F},
      // Weight 128: alpha 255 − 64 = 0xBF; red 0x60 + (159 · 128 >> 8 = 79) = 0xAF; green 0xA0 − 80 =
      // 0x50; blue 0xE0 + (−160 · 128 >> 8 = −80) = 0x90.
      {0xFF60A0E0, 0x80FF0040, 0xBFAF5090},
      // Weight (127 · 257 + 1) >> 8 = 127: red 0x10 + (0x70 · 127 >> 8 = 55) = 0x47; green 0x20 + (0x60 · 127
      // >> 8 = 47) = 0x4F; blue 0xF0 + (−0xF0 · 127 >> 8 = −120) = 0x78; alpha 0x40 + (0x3F · 127 >> 8 =
      // 31) = 0x5F.
      {0x401020F0, 0x7F808000, 0x5F474F78},
  };
  for (const Case &c : cases) {
    SetUp();
    gfx_grsRenderState.grs_bBlend = TRUE;
    gfx_grsRenderState.grs_colColor = c.colSource;
    pft_rt.Color(PIXEL_X, PIXEL_Y) = c.colStored;
    sfwShadePixel();
    EXPECT_EQ(c.colExpected, Stored()) << std::hex << c.colSource << " over " << c.colStored;
  }
}

TEST_F(PixelFunctionTest, VertexColoursOutsideTheRangeDoNotSpillIntoOtherChannels) {
  // Float colour arrays can carry any value; each channel saturates on its own and NaN counts as 0.
  gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS_COL;
  SetFragmentColor({2.0f, -1.0f, std::numeric_limits<FLOAT>::quiet_NaN(), 1.5f});
  sfwShadePixel();
  EXPECT_EQ(0xFFFF0000u, Stored());
}

TEST_F(PixelFunctionTest, TargetsWithoutABufferWriteOnlyTheOther) {
  gfx_grsRenderState.grs_bDepthTest = TRUE;
  gfx_grsRenderState.grs_bDepthWrite = TRUE;
  gfx_grsRenderState.grs_colColor = 0xFF445566;
  ras_rsState.rs_rfFragment.rf_z = 0.25f;
  ras_rsState.rs_pulViewDepth = nullptr;
  sfwShadePixel();
  EXPECT_EQ(0xFF445566u, Stored());
  EXPECT_EQ(0.5f, StoredDepth());

  ras_rsState.rs_pulViewDepth = pft_rt.DepthBuffer();
  ras_rsState.rs_pcolViewColor = nullptr;
  sfwShadePixel();
  EXPECT_EQ(0.25f, StoredDepth());
}

TEST_F(PixelFunctionTest, DepthMinKeepsTheNearerDepth) {
  struct Case {
    FLOAT fStored, fZ, fAfter;
  };
  const Case cases[] = {{0.5f, 0.25f, 0.25f}, {0.25f, 0.5f, 0.25f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}};
  for (const Case &c : cases) {
    SetUp();
    pft_rt.Depth(PIXEL_X, PIXEL_Y) = FloatBits(c.fStored);
    ras_rsState.rs_rfFragment.rf_z = c.fZ;
    renDepthPixelMin();
    EXPECT_EQ(c.fAfter, StoredDepth()) << c.fStored << " " << c.fZ;
    EXPECT_EQ(0xFF000000u, Stored());
  }
}

TEST_F(PixelFunctionTest, AlphaTestedDepthCutsOutByTheTexel) {
  // A 2×1 texture: column 0 alpha 127, column 1 alpha 128. The column is floor(u · 2), from attribute 1.
  const COLOR acol[2] = {0x7FFFFFFF, 0x80000000};
  struct Case {
    const char *strName;
    FLOAT fU, fZ;
    FLOAT fAfter;
  };
  const Case cases[] = {
      {"transparent texel", 0.25f, 0.25f, 0.5f},
      {"opaque texel, nearer", 0.75f, 0.25f, 0.25f},
      {"opaque texel, farther", 0.75f, 0.75f, 0.5f},
      {"opaque texel, equal", 0.75f, 0.5f, 0.5f},
      // −0.25 · 2 = −0.5: floor −1, wrapped to column 1.
      {"wrapped to the opaque texel", -0.25f, 0.25f, 0.25f},
  };
  for (const Case &c : cases) {
    SetUp();
    pft_rt.Depth(PIXEL_X, PIXEL_Y) = FloatBits(0.5f);
    rasSetTexture(0, acol, 2, 1);
    SetTexCoords(GFU_SSI_NOR, c.fU, 0.0f);
    // Texture coordinates of slot 2 aren't what this function reads.
    SetTexCoords(GFU_SSI_TEX, 0.75f, 0.0f);
    ras_rsState.rs_rfFragment.rf_z = c.fZ;
    renDepthPixelAlphaTested();
    EXPECT_EQ(c.fAfter, StoredDepth()) << c.strName;
    EXPECT_EQ(0xFF000000u, Stored()) << c.strName;
  }
}

TEST_F(PixelFunctionTest, NearerTrianglesWinThroughTheDepthTest) {
  // Two overlapping triangles over all of an 8×8 target, drawn in both orders with the depth test on: the
  // nearer one's colour is left everywhere.
  gfx_grsRenderState.grs_bDepthTest = TRUE;
  gfx_grsRenderState.grs_bDepthWrite = TRUE;
  const std::vector<Vector3f> avNear = {{-5, -5, -0.5f}, {20, -5, -0.5f}, {-5, 20, -0.5f}};
  const std::vector<Vector3f> avFar = {{-5, -5, 0.5f}, {20, -5, 0.5f}, {-5, 20, 0.5f}};
  const UWORD auw[] = {0, 1, 2};
  for (BOOL bNearFirst : {TRUE, FALSE}) {
    CRasterTarget rt(8, 8, 0, 1.0f);
    rt.Bind();
    rasSetPixelFunction(sfwShadePixel);
    for (INDEX i = 0; i < 2; i++) {
      const BOOL bNear = (i == 0) == bNearFirst;
      gfx_grsRenderState.grs_colColor = bNear ? 0xFF00FF00 : 0xFFFF0000;
      const std::vector<Vector3f> &av = bNear ? avNear : avFar;
      rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 3, GFX_FLOAT3, sizeof(Vector3f), av.data());
      rasDrawTriangles(1, auw, 1, 3, 0);
    }
    EXPECT_EQ(std::vector<std::string>(8, "########"), rt.Picture(0xFF00FF00)) << bNearFirst;
    EXPECT_EQ(0.25f, rt.DepthF(4, 4));
    EXPECT_TRUE(rt.GuardsIntact());
  }
}

} // namespace
