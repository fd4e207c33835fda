// The rasteriser's set-up calls, clearing and line drawing. Expected pixels are worked out by hand from the
// line rules: the walk starts at the end with the smaller major coordinate, visits one pixel per whole step
// and leaves out the far end's own pixel.

#include "core/base/tests/CodeGuardCounter.h"
#include "engine/gfx/tests/RasterTestSupport.h"

namespace {

class RasteriserTest : public CRasterFixture {
protected:
  // Draws lines between positions given in viewport pixels (z is the clip depth).
  void DrawLines(CRasterTarget &rt, const std::vector<Vector3f> &av, const std::vector<UWORD> &auw,
                 INDEX iStep = 2) {
    rt.Bind();
    ras_rsState.rs_mProjection = PixelProjection(rt.Width(), rt.Height());
    rasSetArray(GFU_SSI_POS, SLONG(av.size() * sizeof(Vector3f)), GFX_FLOAT3, sizeof(Vector3f), av.data());
    const INDEX ctLines = iStep == 2 ? INDEX(auw.size() / 2) : INDEX(auw.size()) - 1;
    rasDrawLines(ctLines, auw.data(), iStep);
  }
};

TEST_F(RasteriserTest, SetTextureBindsTheWhiteTexelForNoTexels) {
  const COLOR acolTexels[4] = {1, 2, 3, 4};
  struct Case {
    const char *strName;
    const COLOR *pcol;
    SLONG slWidth, slHeight;
    BOOL bWhite;
  };
  const Case cases[] = {
      {"null", nullptr, 0, 0, TRUE},
      {"null with a size", nullptr, 16, 16, TRUE},
      // Masking texel coordinates with a size − 1 of −1 would read anywhere.
      {"texels without a width", acolTexels, 0, 2, TRUE},
      {"texels", acolTexels, 2, 2, FALSE},
  };
  for (INDEX iSlot = 0; iSlot < RAS_TEXTURE_SLOTS; iSlot++) {
    for (const Case &c : cases) {
      CCodeGuardCounter cgc;
      rasSetTexture(iSlot, c.pcol, c.slWidth, c.slHeight);
      const CRasterTexture &rt = ras_rsState.rs_artTextures[iSlot];
      if (c.bWhite) {
        ASSERT_NE(nullptr, rt.rt_pcolTexels) << c.strName;
        EXPECT_EQ(0xFFFFFFFFu, rt.rt_pcolTexels[0]) << c.strName;
        EXPECT_EQ(1, rt.rt_slWidth) << c.strName;
        EXPECT_EQ(1, rt.rt_slHeight) << c.strName;
      } else {
        EXPECT_EQ(acolTexels, rt.rt_pcolTexels) << c.strName;
        EXPECT_EQ(2, rt.rt_slWidth) << c.strName;
      }
    }
  }
}

TEST_F(RasteriserTest, SetConstantsCopiesWholeRegisters) {
  const FLOAT af[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  rasSetConstants(254, 2, af);
  EXPECT_EQ((Vector4f{1, 2, 3, 4}), ras_rsState.rs_avConstants[254]);
  EXPECT_EQ((Vector4f{5, 6, 7, 8}), ras_rsState.rs_avConstants[255]);
  EXPECT_EQ((Vector4f{}), ras_rsState.rs_avConstants[253]);

  // A range past the last register is refused whole rather than written past the table.
  CCodeGuardCounter cgc;
  rasSetConstants(255, 2, af + 4);
  rasSetConstants(-1, 1, af + 4);
  EXPECT_EQ((Vector4f{5, 6, 7, 8}), ras_rsState.rs_avConstants[255]);
  EXPECT_EQ((Vector4f{}), ras_rsState.rs_avConstants[0]);
}

TEST_F(RasteriserTest, ArraysAreBoundAndCleared) {
  const FLOAT af[6] = {};
  rasSetArray(2, 24, GFX_FLOAT2, 8, af);
  const CRasterArray &ra = ras_rsState.rs_araArrays[2];
  EXPECT_EQ(af, ra.ra_pData);
  EXPECT_EQ(24, ra.ra_slSize);
  EXPECT_EQ(8, ra.ra_slStride);
  EXPECT_EQ(GFX_FLOAT2, ra.ra_eType);
  rasClearArray(2);
  EXPECT_EQ(nullptr, ra.ra_pData);
  EXPECT_EQ(0, ra.ra_slStride);

  CCodeGuardCounter cgc;
  rasSetArray(RAS_ARRAY_SLOTS, 24, GFX_FLOAT2, 8, af);
  rasClearArray(-1);
}

TEST_F(RasteriserTest, ViewportOriginOffsetUsesTheBufferWidth) {
  std::vector<ULONG> aul(20 * 10);
  rasSetBuffers(aul.data(), aul.data(), 20, 10);
  rasSetViewport(3, 2, 13, 9);
  EXPECT_EQ(3, ras_rsState.rs_slViewX0);
  EXPECT_EQ(2, ras_rsState.rs_slViewY0);
  EXPECT_EQ(10, ras_rsState.rs_slViewWidth);
  EXPECT_EQ(7, ras_rsState.rs_slViewHeight);
  EXPECT_EQ(2 * 20 + 3, ras_rsState.rs_slOriginOffset);
}

TEST_F(RasteriserTest, ClearFillsTheRectangleOfEachChosenBuffer) {
  const ULONG ulOldColor = 0x11111111, ulOldDepth = 0x22222222;
  const ULONG ulColor = 0xAABBCCDD, ulDepth = 0x3F000000;
  struct Case {
    const char *strName;
    ULONG ulFlags;
    BOOL bRect;
    SLONG aslRect[4];
    // The buffer pixels expected to be filled (x1 and y1 exclusive).
    SLONG aslFilled[4];
  };
  const Case cases[] = {
      {"whole buffer", RAS_CLEAR_COLOR | RAS_CLEAR_DEPTH, FALSE, {}, {0, 0, 8, 8}},
      {"colour in a rectangle", RAS_CLEAR_COLOR, TRUE, {2, 3, 5, 7}, {2, 3, 5, 7}},
      {"depth in a rectangle", RAS_CLEAR_DEPTH, TRUE, {2, 3, 5, 7}, {2, 3, 5, 7}},
      // Rows of six and of seven words, more than one store of four, and whole rows in the middle.
      {"a wide rectangle", RAS_CLEAR_COLOR | RAS_CLEAR_DEPTH, TRUE, {1, 2, 7, 5}, {1, 2, 7, 5}},
      {"rows but their first word", RAS_CLEAR_COLOR, TRUE, {1, 0, 8, 8}, {1, 0, 8, 8}},
      {"whole rows", RAS_CLEAR_COLOR | RAS_CLEAR_DEPTH, TRUE, {0, 2, 8, 4}, {0, 2, 8, 4}},
      {"zero height", RAS_CLEAR_COLOR | RAS_CLEAR_DEPTH, TRUE, {2, 3, 5, 3}, {0, 0, 0, 0}},
      {"zero width", RAS_CLEAR_COLOR | RAS_CLEAR_DEPTH, TRUE, {4, 1, 4, 7}, {0, 0, 0, 0}},
      {"upside down", RAS_CLEAR_COLOR | RAS_CLEAR_DEPTH, TRUE, {5, 6, 2, 1}, {0, 0, 0, 0}},
      {"reaching past the buffer", RAS_CLEAR_COLOR | RAS_CLEAR_DEPTH, TRUE, {-2, 6, 20, 12}, {0, 6, 8, 8}},
      {"no flags", 0, FALSE, {}, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    CRasterTarget rt(8, 8, ulOldColor, BitsFloat(ulOldDepth));
    rt.Bind();
    rasClear(c.ulFlags, c.bRect ? c.aslRect : nullptr, ulColor, ulDepth);
    for (SLONG slY = 0; slY < 8; slY++) {
      for (SLONG slX = 0; slX < 8; slX++) {
        const BOOL bIn =
            slX >= c.aslFilled[0] && slX < c.aslFilled[2] && slY >= c.aslFilled[1] && slY < c.aslFilled[3];
        const BOOL bColor = bIn && (c.ulFlags & RAS_CLEAR_COLOR),
                   bDepth = bIn && (c.ulFlags & RAS_CLEAR_DEPTH);
        EXPECT_EQ(bColor ? ulColor : ulOldColor, rt.Color(slX, slY)) << c.strName << " " << slX << "," << slY;
        EXPECT_EQ(bDepth ? ulDepth : ulOldDepth, rt.Depth(slX, slY)) << c.strName << " " << slX << "," << slY;
      }
    }
    EXPECT_TRUE(rt.GuardsIntact()) << c.strName;
  }
}

TEST_F(RasteriserTest, LinesCoverThePixelsOfTheirWalk) {
  struct Case {
    const char *strName;
    Vector3f vFrom, vTo;
    Picture astrExpected;
  };
  const Picture astrEmpty(8, "........");
  const Case cases[] = {
      // 5.7 pixels long: five steps from x = 2.3.
      {"horizontal",
       {2.3f, 3.5f, 0},
       {8.0f, 3.5f, 0},
       {"........", "........", "........", "..#####.", "........", "........", "........", "........"}},
      {"horizontal reversed",
       {8.0f, 3.5f, 0},
       {2.3f, 3.5f, 0},
       {"........", "........", "........", "..#####.", "........", "........", "........", "........"}},
      {"shorter than a pixel", {2.3f, 3.5f, 0}, {3.2f, 3.5f, 0}, astrEmpty},
      {"vertical",
       {1.5f, 0.5f, 0},
       {1.5f, 4.5f, 0},
       {".#......", ".#......", ".#......", ".#......", "........", "........", "........", "........"}},
      // x-major: y advances by 0.5 per step from 0.5.
      {"shallow",
       {0.5f, 0.5f, 0},
       {4.5f, 2.5f, 0},
       {"#.......", ".##.....", "...#....", "........", "........", "........", "........", "........"}},
      {"shallow reversed",
       {4.5f, 2.5f, 0},
       {0.5f, 0.5f, 0},
       {"#.......", ".##.....", "...#....", "........", "........", "........", "........", "........"}},
      // |Δx| = |Δy|: x-major, from the end with the smaller x.
      {"diagonal upwards",
       {0.5f, 4.5f, 0},
       {4.5f, 0.5f, 0},
       {"........", "...#....", "..#.....", ".#......", "#.......", "........", "........", "........"}},
      // Clipped at x = −w: the walk starts on the viewport's left border.
      {"from left of the viewport",
       {-4.0f, 2.5f, 0},
       {4.5f, 2.5f, 0},
       {"........", "........", "####....", "........", "........", "........", "........", "........"}},
      // Clipped at x = w: the end lands on the right border, whose own pixel is left out.
      {"past the right border",
       {0.5f, 2.5f, 0},
       {12.0f, 2.5f, 0},
       {"........", "........", "#######.", "........", "........", "........", "........", "........"}},
      {"wholly outside", {-4.0f, 2.5f, 0}, {-1.0f, 2.5f, 0}, astrEmpty},
      {"behind the near plane", {0.5f, 2.5f, -2.0f}, {6.5f, 2.5f, -1.5f}, astrEmpty},
  };
  for (const Case &c : cases) {
    CRasterTarget rt(8, 8, 0);
    DrawLines(rt, {c.vFrom, c.vTo}, {0, 1});
    EXPECT_EQ(c.astrExpected, rt.Picture(0xFFFFFFFF)) << c.strName;
    EXPECT_TRUE(rt.GuardsIntact()) << c.strName;
  }
}

TEST_F(RasteriserTest, ALineCoversTheSamePixelsInBothDirections) {
  // The walk always starts from the end with the smaller major coordinate, so swapping the ends changes
  // nothing, whatever the slope and wherever the ends fall within their pixels.
  struct Case {
    const char *strName;
    Vector3f vA, vB;
  };
  const Case cases[] = {
      {"shallow rising", {0.3f, 6.8f, 0}, {7.6f, 2.1f, 0}},
      {"shallow falling", {0.7f, 0.2f, 0}, {7.9f, 3.4f, 0}},
      {"steep rising", {2.2f, 7.7f, 0}, {5.9f, 0.4f, 0}},
      {"steep falling", {6.1f, 0.6f, 0}, {1.3f, 7.2f, 0}},
      {"diagonal", {0.5f, 0.5f, 0}, {7.5f, 7.5f, 0}},
      {"diagonal off centre", {0.9f, 7.1f, 0}, {7.2f, 0.8f, 0}},
      {"one in three", {0.1f, 1.0f, 0}, {7.9f, 3.6f, 0}},
  };
  for (const Case &c : cases) {
    CRasterTarget rtForward(8, 8, 0), rtBackward(8, 8, 0);
    DrawLines(rtForward, {c.vA, c.vB}, {0, 1});
    DrawLines(rtBackward, {c.vB, c.vA}, {0, 1});
    const Picture astrForward = rtForward.Picture(0xFFFFFFFF);
    EXPECT_EQ(astrForward, rtBackward.Picture(0xFFFFFFFF)) << c.strName;
    // Some pixels are drawn at all, so the comparison means something.
    EXPECT_NE(Picture(8, "........"), astrForward) << c.strName;
  }
}

TEST_F(RasteriserTest, LinesWithinAHairOfAPlaneAreKept) {
  // Pixel x −0.0002 is clip x −1.00005: within 0.0001 of the plane x = −w, so the line stays and its ends
  // are clamped onto column 0. Pixel x −0.01 (clip x −1.0025) is outside: the line is dropped.
  struct Case {
    FLOAT fX;
    Picture astrExpected;
  };
  const Case cases[] = {
      {-0.0002f,
       {"#.......", "#.......", "#.......", "#.......", "........", "........", "........", "........"}},
      {-0.01f, Picture(8, "........")},
  };
  for (const Case &c : cases) {
    CRasterTarget rt(8, 8, 0);
    DrawLines(rt, {{c.fX, 0.5f, 0}, {c.fX, 4.5f, 0}}, {0, 1});
    EXPECT_EQ(c.astrExpected, rt.Picture(0xFFFFFFFF)) << c.fX;
  }
}

TEST_F(RasteriserTest, LineColourRunsFromTheStartingEnd) {
  // Red 0 to 200 over four steps: 0, 50, 100, 150 in both directions, since the walk starts at the end with
  // the smaller x either way.
  const std::vector<Vector3f> av = {{0.5f, 0.5f, 0}, {4.5f, 0.5f, 0}};
  const COLOR acol[] = {0xFF000000, 0xFFC80000};
  const COLOR acolExpected[] = {0xFF000000, 0xFF320000, 0xFF640000, 0xFF960000, 0x00000000};
  for (const std::vector<UWORD> &auw : {std::vector<UWORD>{0, 1}, std::vector<UWORD>{1, 0}}) {
    CRasterTarget rt(8, 8, 0);
    rasSetArray(GFU_SSI_COL, sizeof(acol), GFX_UBYTE4N, sizeof(COLOR), acol);
    DrawLines(rt, av, auw);
    for (SLONG slX = 0; slX < 5; slX++)
      EXPECT_EQ(acolExpected[slX], rt.Color(slX, 0)) << slX;
  }
}

TEST_F(RasteriserTest, LinesWithoutAColourArrayTakeTheCurrentColour) {
  // A colour array of another type than GFX_UBYTE4N doesn't colour lines either.
  const FLOAT afColors[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  gfx_grsRenderState.grs_colColor = 0x80402010;
  for (BOOL bFloatColors : {FALSE, TRUE}) {
    ras_rsState.rs_araArrays[GFU_SSI_COL] = CRasterArray();
    if (bFloatColors) rasSetArray(GFU_SSI_COL, sizeof(afColors), GFX_FLOAT4, 16, afColors);
    CRasterTarget rt(8, 8, 0);
    DrawLines(rt, {{0.5f, 0.5f, 0}, {4.5f, 0.5f, 0}}, {0, 1});
    EXPECT_EQ(0x80402010u, rt.Color(2, 0));
  }
}

TEST_F(RasteriserTest, LineDepthTestAndWrite) {
  // Stored depth 0.5; a line's depth is clip z · 0.5 + 0.5 and isn't offset or clamped.
  struct Case {
    const char *strName;
    BOOL bTest, bWrite;
    FLOAT fClipZ;
    BOOL bDrawn;
    FLOAT fStoredAfter;
  };
  const Case cases[] = {
      {"equal depth passes", TRUE, TRUE, 0.0f, TRUE, 0.5f},
      {"nearer, written", TRUE, TRUE, -0.5f, TRUE, 0.25f},
      {"nearer, write off", TRUE, FALSE, -0.5f, TRUE, 0.5f},
      {"farther", TRUE, TRUE, 0.5f, FALSE, 0.5f},
      {"test off never writes depth", FALSE, TRUE, 0.5f, TRUE, 0.5f},
  };
  for (const Case &c : cases) {
    gfx_grsRenderState.grs_bDepthTest = c.bTest;
    gfx_grsRenderState.grs_bDepthWrite = c.bWrite;
    CRasterTarget rt(8, 8, 0, 0.5f);
    DrawLines(rt, {{0.5f, 1.5f, c.fClipZ}, {4.5f, 1.5f, c.fClipZ}}, {0, 1});
    EXPECT_EQ(c.bDrawn ? 0xFFFFFFFFu : 0u, rt.Color(2, 1)) << c.strName;
    EXPECT_EQ(c.fStoredAfter, rt.DepthF(2, 1)) << c.strName;
    EXPECT_EQ(0.5f, rt.DepthF(2, 2)) << c.strName;
  }
}

TEST_F(RasteriserTest, BlendedLinesMixWithTheStoredColour) {
  // Alpha 128 over opaque black: colLerp with factor 128 gives 127 for the colour channels and
  // 255 + ((128 − 255) · 128 >> 8) = 191 for alpha.
  gfx_grsRenderState.grs_bBlend = TRUE;
  const COLOR acol[] = {0x80FFFFFF, 0x80FFFFFF};
  rasSetArray(GFU_SSI_COL, sizeof(acol), GFX_UBYTE4N, sizeof(COLOR), acol);
  CRasterTarget rt(8, 8, 0xFF000000);
  DrawLines(rt, {{0.5f, 0.5f, 0}, {4.5f, 0.5f, 0}}, {0, 1});
  EXPECT_EQ(0xBF7F7F7Fu, rt.Color(1, 0));
  EXPECT_EQ(0xFF000000u, rt.Color(4, 0));
}

TEST_F(RasteriserTest, LinesStayInsideTheViewportAndTheClipRectangle) {
  // A 16×16 buffer, viewport (4, 4)-(12, 12) and clip rectangle from buffer column 6: a line across the
  // whole view on viewport row 2 covers buffer columns 6-11 of row 6.
  CRasterTarget rt(16, 16, 0);
  rt.Bind();
  rasSetViewport(4, 4, 12, 12);
  gfx_grsRenderState.grs_slClipX0 = 6;
  gfx_grsRenderState.grs_slClipY0 = 0;
  gfx_grsRenderState.grs_slClipX1 = 16;
  gfx_grsRenderState.grs_slClipY1 = 16;
  ras_rsState.rs_mProjection = PixelProjection(8, 8);
  const std::vector<Vector3f> av = {{-10, 2.5f, 0}, {30, 2.5f, 0}, {-10, -10, 0}, {30, 30, 0}};
  rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 4, GFX_FLOAT3, sizeof(Vector3f), av.data());
  const UWORD auw[] = {0, 1};
  rasDrawLines(1, auw, 2);
  Picture astrExpected(16, std::string(16, '.'));
  astrExpected[6] = "......######....";
  EXPECT_EQ(astrExpected, rt.Picture(0xFFFFFFFF));

  // A diagonal through the whole view touches nothing outside it.
  const UWORD auwDiagonal[] = {2, 3};
  rasDrawLines(1, auwDiagonal, 2);
  for (SLONG slY = 0; slY < 16; slY++) {
    for (SLONG slX = 0; slX < 16; slX++) {
      if (rt.Color(slX, slY) == 0) continue;
      EXPECT_TRUE(slX >= 6 && slX < 12 && slY >= 4 && slY < 12) << slX << "," << slY;
    }
  }
  EXPECT_TRUE(rt.GuardsIntact());
}

TEST_F(RasteriserTest, LineStripsOfTwoDimensionalPositions) {
  // GFX_FLOAT2 positions (z = 0) and index step 1: (0.5, 0.5) to (4.5, 0.5) to (4.5, 4.5).
  const FLOAT af[] = {0.5f, 0.5f, 4.5f, 0.5f, 4.5f, 4.5f};
  CRasterTarget rt(8, 8, 0);
  rt.Bind();
  ras_rsState.rs_mProjection = PixelProjection(8, 8);
  rasSetArray(GFU_SSI_POS, sizeof(af), GFX_FLOAT2, 2 * sizeof(FLOAT), af);
  const UWORD auw[] = {0, 1, 2};
  rasDrawLines(2, auw, 1);
  const Picture astrExpected = {"#####...", "....#...", "....#...", "....#...",
                                "........", "........", "........", "........"};
  EXPECT_EQ(astrExpected, rt.Picture(0xFFFFFFFF));
}

TEST_F(RasteriserTest, LineDrawsWithNothingToDoLeaveTheBuffersAlone) {
  const std::vector<Vector3f> av = {{0.5f, 0.5f, 0}, {6.5f, 6.5f, 0}};
  const UWORD auw[] = {0, 1};
  struct Case {
    const char *strName;
    BOOL bPositions;
    SLONG slViewWidth, slViewHeight;
  };
  const Case cases[] = {
      {"no position array", FALSE, 8, 8},
      {"zero width", TRUE, 0, 8},
      {"negative height", TRUE, 8, -2},
  };
  for (const Case &c : cases) {
    ras_rsState = CRasterState();
    CRasterTarget rt(8, 8, 0x11111111, 0.5f);
    rt.Bind();
    rasSetViewport(0, 0, c.slViewWidth, c.slViewHeight);
    ras_rsState.rs_mProjection = PixelProjection(8, 8);
    if (c.bPositions) rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 2, GFX_FLOAT3, sizeof(Vector3f), av.data());
    gfx_grsRenderState.grs_bDepthTest = TRUE;
    gfx_grsRenderState.grs_bDepthWrite = TRUE;
    rasDrawLines(1, auw, 2);
    EXPECT_EQ(Picture(8, "########"), rt.Picture(0x11111111)) << c.strName;
    EXPECT_EQ(0.5f, rt.DepthF(3, 3)) << c.strName;
  }
}

} // namespace
