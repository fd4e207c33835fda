// The 2D drawing primitives: what each sends through the function table (streams, shaders, primitive
// counts, the line pattern and its upload), and what the software renderer draws from it, pixel by pixel on
// small canvases.

#include "engine/gfx/tests/Draw2DTestSupport.h"

#include <cmath>

namespace {

constexpr COLOR INK = 0xFFF0C010;
constexpr COLOR INK2 = 0xFF10A0E0;

// ---------------------------------------------------------------------------------------------------------
// Through the software renderer.

class Draw2DPixelTest : public CSoftwareCanvasFixture {
protected:
  std::map<char, COLOR> Legend() const { return {{'.', PAPER}, {'#', INK}, {'o', INK2}}; }
  std::vector<std::string> Picture(const Box2l &box) const {
    return CSoftwareCanvasFixture::Picture(box, Legend());
  }
};

TEST_F(Draw2DPixelTest, FilledRectangleCoversItsPixels) {
  gfuFillRectangle({2, 1, 0, 6, 4, 0}, INK, INK, INK, INK);
  const std::vector<std::string> astrExpected = {
      "........", "..####..", "..####..", "..####..", "........",
  };
  EXPECT_EQ(Picture({0, 0, 8, 5}), astrExpected);
  EXPECT_TRUE(OnlyInside({2, 1, 6, 4}));
}

TEST_F(Draw2DPixelTest, RectanglesOfNoSizeDrawNothing) {
  const Box3f aboxes[] = {
      {3, 3, 0, 3, 8, 0}, // no width
      {3, 3, 0, 9, 3, 0}, // no height
      {5, 5, 0, 5, 5, 0}, // a point
  };
  for (const Box3f &box : aboxes)
    gfuFillRectangle(box, INK, INK, INK, INK);
  gfuDrawRectangle(aboxes[2], INK, 0xF0F0F0F0);
  gfuDrawRectangle(aboxes[2], INK, GFU_LINE_SOLID);
  EXPECT_TRUE(OnlyInside({0, 0, 0, 0}));
}

// The colours change by 240 in red across the 4 pixels and by 160 in green down them (the same steps at both
// edges, so that the two triangles of the quad agree): at pixel centres red = 30 + 60 x, green = 20 + 40 y.
TEST_F(Draw2DPixelTest, CornerColouredFillBlendsBetweenTheCorners) {
  gfuFillRectangle({0, 0, 0, 4, 4, 0}, 0xFF000040, 0xFFF00040, 0xFF00A040, 0xFFF0A040);
  struct Case {
    PIX x, y;
    COLOR col;
  };
  const Case cases[] = {
      {0, 0, 0xFF1E1440}, // top-left corner pixel
      {3, 0, 0xFFD21440}, // top-right
      {0, 3, 0xFF1E8C40}, // bottom-left
      {3, 3, 0xFFD28C40}, // bottom-right
      {1, 1, 0xFF5A3C40}, // around the centre
      {2, 2, 0xFF966440}, {2, 1, 0xFF963C40},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(drwNearColor(Pixel(c.x, c.y), c.col))
        << c.x << "," << c.y << ": " << std::hex << Pixel(c.x, c.y) << " for " << c.col;
  }
}

TEST_F(Draw2DPixelTest, FillDrawPortFillsTheCurrentDrawPortOnly) {
  CDrawPort dp;
  BeginDrawPort(dp, {5, 2, 12, 6});
  gfuFillDrawPort(INK);
  EXPECT_EQ(Picture({5, 2, 12, 6}), std::vector<std::string>(4, "#######"));
  EXPECT_TRUE(OnlyInside({5, 2, 12, 6}));
}

// A cell of 8 over a 20 x 10 draw port: 3 x 2 squares; what lies beyond the draw port is cut off.
TEST_F(Draw2DPixelTest, CheckerboardAlternatesFromTheEvenColourAtTheCorner) {
  CDrawPort dp;
  BeginDrawPort(dp, {4, 3, 24, 13});
  gfuFillCheckerboard(8, INK, INK2);
  const std::string strTop = std::string(8, '#') + std::string(8, 'o') + std::string(4, '#');
  const std::string strBottom = std::string(8, 'o') + std::string(8, '#') + std::string(4, 'o');
  std::vector<std::string> astrExpected(8, strTop);
  astrExpected.push_back(strBottom);
  astrExpected.push_back(strBottom);
  EXPECT_EQ(Picture({4, 3, 24, 13}), astrExpected);
  EXPECT_TRUE(OnlyInside({4, 3, 24, 13}));
}

TEST_F(Draw2DPixelTest, CheckerboardOfNoCellSizeDrawsNothing) {
  for (INDEX iCell : {0, -8})
    gfuFillCheckerboard(iCell, INK, INK2);
  EXPECT_TRUE(OnlyInside({0, 0, 0, 0}));
}

// Lines through pixel centres: a line covers the pixels from its start up to, not including, its far end,
// walked from the end with the smaller coordinate along the longer axis.
TEST_F(Draw2DPixelTest, SolidLinesAndOutlinesPixelByPixel) {
  gfuDrawLine({1.5f, 1.5f, 0}, {7.5f, 1.5f, 0}, INK, GFU_LINE_SOLID);
  gfuDrawLine({0.5f, 6.5f, 0}, {0.5f, 3.5f, 0}, INK, GFU_LINE_SOLID);
  gfuDrawRectangle({2.5f, 3.5f, 0, 8.5f, 6.5f, 0}, INK2, GFU_LINE_SOLID);
  const std::vector<std::string> astrExpected = {
      "..........", //
      ".######...", //
      "..........", //
      "#.ooooooo.", //
      "#.o.....o.", //
      "#.o.....o.", //
      "..oooooo..", //
      "..........",
  };
  EXPECT_EQ(Picture({0, 0, 10, 8}), astrExpected);
}

TEST_F(Draw2DPixelTest, LineOfNoLengthDrawsNothing) {
  gfuDrawLine({3.5f, 3.5f, 0}, {3.5f, 3.5f, 0}, INK, GFU_LINE_SOLID);
  gfuDrawLine({3.5f, 3.5f, 0}, {3.5f, 3.5f, 0}, INK, 0x80000000);
  EXPECT_TRUE(OnlyInside({0, 0, 0, 0}));
}

// A 4 x 4 texture over a 4 x 4 box: every pixel samples its texel at the texel's centre.
TEST_F(Draw2DPixelTest, TextureIsDrawnTexelForPixelAndMultipliedByTheColours) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(4, 4, TXF_RGBA8, 0);
  std::vector<COLOR> acol;
  for (PIX y = 0; y < 4; y++) {
    for (PIX x = 0; x < 4; x++)
      acol.push_back(0xFF000000UL | COLOR(0x40 * x) << 16 | COLOR(0x40 * y) << 8 | 0x80);
  }
  ptx->SetPixels(acol.data());
  gfuPutTexture(ptx, {3, 2, 0, 7, 6, 0}, {0, 0, 0, 1, 1, 0}, nullptr);
  for (PIX y = 0; y < 4; y++) {
    for (PIX x = 0; x < 4; x++) {
      EXPECT_TRUE(drwNearColor(Pixel(3 + x, 2 + y), acol[size_t(y * 4 + x)])) << x << "," << y;
    }
  }
  EXPECT_TRUE(OnlyInside({3, 2, 7, 6}));

  // Colours of 0x80 multiply the channels by about a half (0xC0 x 0x80 gives 0x60, 0x80 x 0x80 gives 0x40).
  const COLOR acolHalf[4] = {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
  gfuPutTexture(ptx, {10, 2, 0, 14, 6, 0}, {0, 0, 0, 1, 1, 0}, acolHalf);
  EXPECT_TRUE(drwNearColor(Pixel(10 + 3, 2 + 2), 0xFF604040)) << std::hex << Pixel(13, 4);
  EXPECT_TRUE(drwNearColor(Pixel(10, 2), 0xFF000040)) << std::hex << Pixel(10, 2);

  gfuPutTexture(nullptr, {20, 2, 0, 24, 6, 0}, {0, 0, 0, 1, 1, 0}, nullptr);
  EXPECT_EQ(Pixel(21, 3), PAPER);
}

TEST_F(Draw2DPixelTest, ClearRectangleClearsDrawPortPixels) {
  CDrawPort dp;
  BeginDrawPort(dp, {10, 4, 30, 14});
  gfuClearRectangle(2, 1, 3, 2, INK);
  EXPECT_EQ(Picture({10, 4, 16, 8}), (std::vector<std::string>{"......", "..###.", "..###.", "......"}));
  EXPECT_TRUE(OnlyInside({12, 5, 15, 7}));
  gfuClearDrawPort(INK2);
  EXPECT_EQ(Pixel(10, 4), INK2);
  EXPECT_EQ(Pixel(29, 13), INK2);
  EXPECT_EQ(Pixel(30, 13), PAPER);
}

// ---------------------------------------------------------------------------------------------------------
// What the primitives send.

class Draw2DCallTest : public CDrawRecorderFixture {
protected:
  CTextureCanvas dct_cv{nullptr, 20, 10, 0};
};

TEST_F(Draw2DCallTest, EachPrimitiveResetsSetsItsStreamsAndDrawsOnce) {
  struct Case {
    const char *strName;
    void (*pfDraw)();
    GfxPrimitive ePrimitive;
    INDEX ctPrimitives;
    GfuSimpleShader eShader;
    std::vector<INDEX> aiChannels;
  };
  static Ptr<CStaticTexture> s_ptx;
  s_ptx = memNew<CStaticTexture>();
  s_ptx->Create(4, 4, TXF_RGBA8, 0);
  const Case cases[] = {
      {"point",
       [] {
         gfuDrawPoint({1, 2, 0}, INK, 2.0f);
       },
       GFX_POINTS,
       1,
       GFU_SHD_POS,
       {0}},
      {"line",
       [] {
         gfuDrawLine({1, 2, 0}, {5, 2, 0}, INK, GFU_LINE_SOLID);
       },
       GFX_LINES,
       1,
       GFU_SHD_POS,
       {0}},
      {"patterned line",
       [] {
         gfuDrawLine({1, 2, 0}, {5, 2, 0}, INK, 0xF0F0F0F0);
       },
       GFX_LINES,
       1,
       GFU_SHD_POS_TEX,
       {0, 2}},
      {"outline",
       [] {
         gfuDrawRectangle({1, 2, 0, 5, 6, 0}, INK, GFU_LINE_SOLID);
       },
       GFX_LINESTRIP,
       4,
       GFU_SHD_POS,
       {0}},
      {"fill",
       [] {
         gfuFillRectangle({1, 2, 0, 5, 6, 0}, INK, INK, INK, INK);
       },
       GFX_QUADS,
       1,
       GFU_SHD_POS_COL,
       {0, 3}},
      {"texture",
       [] {
         gfuPutTexture(s_ptx, {1, 2, 0, 5, 6, 0}, {0, 0, 0, 1, 1, 0}, nullptr);
       },
       GFX_QUADS,
       1,
       GFU_SHD_POS_TEX_COL,
       {0, 2, 3}},
  };
  for (const Case &c : cases) {
    CGfxRecorder::gr_aCalls.clear();
    s_ardDraws.clear();
    c.pfDraw();
    ASSERT_EQ(s_ardDraws.size(), 1u) << c.strName;
    const CRecordedDraw &rd = s_ardDraws[0];
    EXPECT_EQ(rd.rd_ePrimitive, c.ePrimitive) << c.strName;
    EXPECT_EQ(rd.rd_ctPrimitives, c.ctPrimitives) << c.strName;
    EXPECT_EQ(rd.rd_iFirstVertex, 0) << c.strName;
    EXPECT_EQ(rd.rd_eShader, c.eShader) << c.strName;
    std::vector<INDEX> aiChannels;
    for (const auto &[iChannel, rs] : rd.rd_mapStreams)
      aiChannels.push_back(iChannel);
    EXPECT_EQ(aiChannels, c.aiChannels) << c.strName;
    EXPECT_EQ(CGfxRecorder::Count("ResetStreams"), 1) << c.strName;
  }
  s_ptx = nullptr;
}

TEST_F(Draw2DCallTest, PointNeedsASizeAboveTheLimit) {
  gfuDrawPoint({1, 2, 0}, INK, 0.0001f);
  EXPECT_TRUE(s_ardDraws.empty());
  EXPECT_EQ(CGfxRecorder::Count("PointSize"), 0);
  gfuDrawPoint({1, 2, 0}, INK, 0.0002f);
  ASSERT_EQ(s_ardDraws.size(), 1u);
  EXPECT_EQ(CGfxRecorder::Calls("PointSize")[0].gc_asqArgs[0], 2);
  EXPECT_EQ(s_ardDraws[0].rd_colShader, INK);
  const CRecordedStream &rs = s_ardDraws[0].rd_mapStreams[0];
  EXPECT_EQ(rs.rs_eType, GFX_FLOAT3);
  EXPECT_EQ(rs.Float(0, 0), 1.0f);
  EXPECT_EQ(rs.Float(0, 1), 2.0f);
}

TEST_F(Draw2DCallTest, SolidLineBindsNoTextureAndAPatternIsUploadedOnlyWhenItChanges) {
  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, GFU_LINE_SOLID);
  EXPECT_EQ(CGfxRecorder::Count("BindTexture"), 0);
  EXPECT_EQ(s_ardDraws.back().rd_mapStreams.count(GFU_SSI_TEX), 0u);

  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, 0xF0F0F0F0);
  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, 0xF0F0F0F0);
  EXPECT_EQ(CGfxRecorder::Count("BindTexture"), 2);
  EXPECT_EQ(CGfxRecorder::Calls("BindTexture")[0].gc_asqArgs, (std::vector<SQUAD>{0, s_ulLineTexture}));
  ASSERT_EQ(CGfxRecorder::Count("UploadTexture"), 1);
  EXPECT_EQ(CGfxRecorder::Calls("UploadTexture")[0].gc_asqArgs,
            (std::vector<SQUAD>{s_ulLineTexture, GFX_RGBA8, 0, 15, 0}));
  EXPECT_EQ(CGfxRecorder::Calls("SetTextureWrapping")[0].gc_asqArgs,
            (std::vector<SQUAD>{0, GFX_REPEAT, GFX_REPEAT, GFX_REPEAT}));
  EXPECT_EQ(CGfxRecorder::Calls("SetTextureFiltering")[0].gc_asqArgs,
            (std::vector<SQUAD>{0, GFX_NEAREST_NEAREST_NONE, 1, 0}));

  gfuDrawRectangle({0, 0, 0, 8, 8, 0}, INK, 0x0F0F0F0F);
  EXPECT_EQ(CGfxRecorder::Count("UploadTexture"), 2);
  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, 0x0F0F0F0F);
  EXPECT_EQ(CGfxRecorder::Count("UploadTexture"), 2);
}

// The first pattern after a new line texture is made (a restart of the graphics library) is uploaded even
// when it equals the last one, pattern 0 included: the new texture's content is undefined.
TEST_F(Draw2DCallTest, NewLineTextureGetsItsPatternUploaded) {
  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, 0);
  EXPECT_EQ(CGfxRecorder::Count("UploadTexture"), 1);
  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, 0);
  EXPECT_EQ(CGfxRecorder::Count("UploadTexture"), 1);
  gfuResetLinePattern();
  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, 0);
  EXPECT_EQ(CGfxRecorder::Count("UploadTexture"), 2);
  gfx_ulLineTexture = MakeLineTexture();
  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, 0);
  EXPECT_EQ(CGfxRecorder::Count("UploadTexture"), 3);
  // Without a line texture (the library is down) nothing is uploaded.
  gfx_ulLineTexture = 0;
  gfuDrawLine({0, 0, 0}, {8, 0, 0}, INK, 0x12345678);
  EXPECT_EQ(CGfxRecorder::Count("UploadTexture"), 3);
}

// What an API that samples the pattern draws: along the line, pixel i takes the texel that its texture
// coordinate (the fraction i / length of the end's u) points at; a set texel draws.
std::string PatternPixels(const std::vector<COLOR> &acolTexels, FLOAT fUEnd, INDEX ctPixels) {
  std::string str;
  for (INDEX i = 0; i < ctPixels; i++) {
    const FLOAT fU = fUEnd * (FLOAT(i) + 0.5f) / FLOAT(ctPixels);
    const INDEX iTexel = INDEX(std::floor(fU * 32.0f)) & 31;
    str += acolTexels[size_t(iTexel)] == 0xFFFFFFFFUL ? '#' : '.';
  }
  return str;
}

TEST_F(Draw2DCallTest, PatternedLinePixelByPixel) {
  struct Case {
    ULONG ulPattern;
    Vector3f v0, v1;
    FLOAT fUEnd; // max(|dx|, |dy|) / 32
    const char *strPixels;
  };
  const Case cases[] = {
      // Only the top bit: the first pixel of every 32.
      {0x80000000, {0, 0, 0}, {40, 3, 0}, 1.25f, "#...............................#......."},
      {0xF0F0F0F0, {0, 0, 0}, {12, 0, 0}, 0.375f, "####....####"},
      // Longer along y, drawn upwards: the same pattern by the longer axis.
      {0xCCCCCCCC, {2, 10, 0}, {0, 0, 0}, 0.3125f, "##..##..##"},
      {0xAAAAAAAA, {0, 0, 0}, {6, 0, 0}, 0.1875f, "#.#.#."},
  };
  for (const Case &c : cases) {
    s_ardDraws.clear();
    gfuDrawLine(c.v0, c.v1, INK, c.ulPattern);
    ASSERT_EQ(s_ardDraws.size(), 1u);
    const CRecordedStream &rsTex = s_ardDraws[0].rd_mapStreams[GFU_SSI_TEX];
    EXPECT_EQ(rsTex.rs_eType, GFX_FLOAT2);
    EXPECT_EQ(rsTex.rs_slStride, 8);
    EXPECT_EQ(rsTex.Float(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(rsTex.Float(1, 0), c.fUEnd);
    EXPECT_EQ(rsTex.Float(1, 1), 0.0f);
    ASSERT_FALSE(s_aacolUploads.empty());
    const INDEX ctPixels = INDEX(std::lround(c.fUEnd * 32));
    EXPECT_EQ(PatternPixels(s_aacolUploads.back(), rsTex.Float(1, 0), ctPixels), c.strPixels)
        << std::hex << c.ulPattern;
  }
}

TEST_F(Draw2DCallTest, OutlinePatternRunsOverTheLongerSideAlternately) {
  struct Case {
    Box3f box;
    FLOAT fU;
  };
  const Case cases[] = {
      {{0, 0, 0, 64.9f, 16, 0}, 2.0f}, // the width truncated to 64
      {{0, 0, 0, 8, 96, 0}, 3.0f},     // the height is longer
      {{40, 30, 0, 8, 14, 0}, 1.0f},   // corners swapped: the same sizes
      {{5, 5, 0, 5, 5, 0}, 0.0f},      // no size: no pattern run, nothing undefined
  };
  for (const Case &c : cases) {
    s_ardDraws.clear();
    gfuDrawRectangle(c.box, INK, 0xF0F0F0F0);
    ASSERT_EQ(s_ardDraws.size(), 1u);
    const CRecordedStream &rsPos = s_ardDraws[0].rd_mapStreams[GFU_SSI_POS];
    const CRecordedStream &rsTex = s_ardDraws[0].rd_mapStreams[GFU_SSI_TEX];
    const FLOAT afX[5] = {c.box.x0, c.box.x1, c.box.x1, c.box.x0, c.box.x0};
    const FLOAT afY[5] = {c.box.y0, c.box.y0, c.box.y1, c.box.y1, c.box.y0};
    const FLOAT afU[5] = {0, c.fU, 0, c.fU, 0};
    for (INDEX i = 0; i < 5; i++) {
      EXPECT_EQ(rsPos.Float(i, 0), afX[i]) << i;
      EXPECT_EQ(rsPos.Float(i, 1), afY[i]) << i;
      EXPECT_FLOAT_EQ(rsTex.Float(i, 0), afU[i]) << i;
      EXPECT_EQ(rsTex.Float(i, 1), 0.0f) << i;
    }
  }
}

TEST_F(Draw2DCallTest, FilledRectangleSendsCornersWithTheirColoursInDrawingOrder) {
  gfuFillRectangle({1, 2, 3, 5, 6, 7}, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004);
  ASSERT_EQ(s_ardDraws.size(), 1u);
  const CRecordedStream &rsPos = s_ardDraws[0].rd_mapStreams[GFU_SSI_POS];
  const CRecordedStream &rsCol = s_ardDraws[0].rd_mapStreams[GFU_SSI_COL];
  EXPECT_EQ(rsCol.rs_eType, GFX_UBYTE4N);
  EXPECT_EQ(rsCol.rs_slStride, 4);
  // Top-left, bottom-left, bottom-right, top-right; the right side takes z1.
  const FLOAT afExpected[4][3] = {{1, 2, 3}, {1, 6, 3}, {5, 6, 7}, {5, 2, 7}};
  const COLOR acolExpected[4] = {0xFF000001, 0xFF000003, 0xFF000004, 0xFF000002};
  for (INDEX i = 0; i < 4; i++) {
    for (INDEX j = 0; j < 3; j++)
      EXPECT_EQ(rsPos.Float(i, j), afExpected[i][j]) << i << "," << j;
    EXPECT_EQ(rsCol.Color(i), acolExpected[i]) << i;
  }
}

TEST_F(Draw2DCallTest, TexturedQuadTakesBothBoxesAndTheColoursInVertexOrder) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(4, 4, TXF_RGBA8, 0);
  const COLOR acol[4] = {1, 2, 3, 4};
  gfuPutTexture(ptx, {1, 2, 3, 5, 6, 7}, {0.25f, 0.5f, 0.1f, 0.75f, 1.0f, 0.2f}, acol);
  ASSERT_EQ(s_ardDraws.size(), 1u);
  const CRecordedStream &rsPos = s_ardDraws[0].rd_mapStreams[GFU_SSI_POS];
  const CRecordedStream &rsTex = s_ardDraws[0].rd_mapStreams[GFU_SSI_TEX];
  const CRecordedStream &rsCol = s_ardDraws[0].rd_mapStreams[GFU_SSI_COL];
  EXPECT_EQ(rsTex.rs_eType, GFX_FLOAT3);
  EXPECT_EQ(rsTex.rs_slStride, 12);
  const FLOAT afPos[4][3] = {{1, 2, 3}, {1, 6, 7}, {5, 6, 3}, {5, 2, 7}};
  const FLOAT afTex[4][3] = {
      {0.25f, 0.5f, 0.1f}, {0.25f, 1.0f, 0.2f}, {0.75f, 1.0f, 0.1f}, {0.75f, 0.5f, 0.2f}};
  for (INDEX i = 0; i < 4; i++) {
    for (INDEX j = 0; j < 3; j++) {
      EXPECT_EQ(rsPos.Float(i, j), afPos[i][j]) << i << "," << j;
      EXPECT_EQ(rsTex.Float(i, j), afTex[i][j]) << i << "," << j;
    }
    EXPECT_EQ(rsCol.Color(i), acol[i]);
  }
}

TEST_F(Draw2DCallTest, CheckerboardSquaresReachPastTheDrawPortsEdge) {
  gfuFillCheckerboard(8, INK, INK2);
  EXPECT_TRUE(s_ardDraws.empty()); // no current draw port
  gfuBeginDrawPort(dct_cv.cv_pdpDrawPort, TRUE);
  gfuFillCheckerboard(8, INK, INK2);
  ASSERT_EQ(s_ardDraws.size(), 6u);
  // Row by row; the last square of the first row runs from x 16 to 24.
  const CRecordedStream &rsLast = s_ardDraws[2].rd_mapStreams[GFU_SSI_POS];
  EXPECT_EQ(rsLast.Float(0, 0), 16.0f);
  EXPECT_EQ(rsLast.Float(2, 0), 24.0f);
  EXPECT_EQ(rsLast.Float(2, 1), 8.0f);
  const COLOR acolExpected[6] = {INK, INK2, INK, INK2, INK, INK2};
  for (size_t i = 0; i < 6; i++)
    EXPECT_EQ(s_ardDraws[i].rd_mapStreams[GFU_SSI_COL].Color(0), acolExpected[i]) << i;
}

TEST_F(Draw2DCallTest, FillDrawPortNeedsACurrentDrawPort) {
  gfuFillDrawPort(INK);
  EXPECT_TRUE(s_ardDraws.empty());
  gfuBeginDrawPort(dct_cv.cv_pdpDrawPort, TRUE);
  gfuFillDrawPort(INK);
  ASSERT_EQ(s_ardDraws.size(), 1u);
  EXPECT_EQ(s_ardDraws[0].rd_mapStreams[GFU_SSI_POS].Float(2, 0), 20.0f);
  EXPECT_EQ(s_ardDraws[0].rd_mapStreams[GFU_SSI_POS].Float(2, 1), 10.0f);
}

TEST_F(Draw2DCallTest, TwoColourFillPutsTheColoursAtTheEdgesOfItsMode) {
  gfuFillRectangleF(GFU_FILL_TOP_TO_BOTTOM, INK, INK2);
  EXPECT_TRUE(s_ardDraws.empty()); // no current draw port
  gfuBeginDrawPort(dct_cv.cv_pdpDrawPort, TRUE);
  struct Case {
    INDEX iMode;
    // In drawing order: top-left, bottom-left, bottom-right, top-right.
    COLOR acolCorners[4];
  };
  const Case cases[] = {
      {GFU_FILL_FLAT, {INK, INK, INK, INK}},
      {GFU_FILL_LEFT_TO_RIGHT, {INK, INK, INK2, INK2}},
      {GFU_FILL_RIGHT_TO_LEFT, {INK2, INK2, INK, INK}},
      {GFU_FILL_BOTTOM_TO_TOP, {INK2, INK, INK, INK2}},
      {GFU_FILL_TOP_TO_BOTTOM, {INK, INK2, INK2, INK}},
      {-1, {INK, INK, INK, INK}},  // clamped to the flat fill
      {9, {INK, INK2, INK2, INK}}, // clamped to top to bottom
  };
  for (const Case &c : cases) {
    s_ardDraws.clear();
    gfuFillRectangleF(GfuFillMode(c.iMode), INK, INK2);
    ASSERT_EQ(s_ardDraws.size(), 1u) << c.iMode;
    const CRecordedDraw &rd = s_ardDraws[0];
    EXPECT_EQ(rd.rd_eShader, GFU_SHD_POS_COL) << c.iMode;
    const CRecordedStream &rsPos = rd.rd_mapStreams.at(GFU_SSI_POS);
    const CRecordedStream &rsCol = rd.rd_mapStreams.at(GFU_SSI_COL);
    // The whole 20 x 10 draw port.
    EXPECT_EQ(rsPos.Float(0, 0), 0.0f) << c.iMode;
    EXPECT_EQ(rsPos.Float(0, 1), 0.0f) << c.iMode;
    EXPECT_EQ(rsPos.Float(2, 0), 20.0f) << c.iMode;
    EXPECT_EQ(rsPos.Float(2, 1), 10.0f) << c.iMode;
    for (INDEX i = 0; i < 4; i++)
      EXPECT_EQ(rsCol.Color(i), c.acolCorners[i]) << c.iMode << ", corner " << i;
  }
}

TEST_F(Draw2DCallTest, ClearsTouchTheColourBufferOnly) {
  gfuClearDrawPort(INK);
  gfuClearRectangle(1, 2, 3, 4, INK2);
  EXPECT_EQ(CGfxRecorder::Calls("ClearDrawPort")[0].gc_asqArgs,
            (std::vector<SQUAD>{GFX_COLOR_BUFFER, INK, 0, 0}));
  EXPECT_EQ(CGfxRecorder::Calls("ClearRectangle")[0].gc_asqArgs,
            (std::vector<SQUAD>{GFX_COLOR_BUFFER, 1, 2, 3, 4, INK2, 0, 0}));
}

} // namespace
