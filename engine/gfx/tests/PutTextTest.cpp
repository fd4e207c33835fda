// Text output: glyphs of the default font drawn through the software renderer and read back (shapes,
// characters beyond the font, shadow, bold, fixed width, clipping by the draw port), and the quads that text
// output sends (placement, styles, line feeds, batches, the cases that draw nothing, forced blending).

#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"

#include <string>

namespace {

constexpr COLOR TEXT_WHITE = 0xFFFFFFFF;
constexpr COLOR BLACK = 0xFF000000;

// Glyph images of the default font, as the font draws them ('#' ink).
const std::vector<std::string> GLYPH_A = {".##..", "#..#.", "#..#.", "####.", "#..#.",
                                          "#..#.", "#..#.", ".....", "....."};
const std::vector<std::string> GLYPH_B = {"###.", "#..#", "#..#", "###.", "#..#",
                                          "#..#", "###.", "....", "...."};
const std::vector<std::string> GLYPH_EXCLAMATION = {"#", "#", "#", "#", "#", ".", "#", ".", "."};
const std::vector<std::string> GLYPH_BOX = {"...", "###", "#.#", "#.#", "#.#", "#.#", "###", "...", "..."};

// A blank picture of the size with images stamped into it at their columns and rows.
struct CStamp {
  const std::vector<std::string> *s_pastrImage;
  PIX s_x, s_y;
  char s_ch;
};
std::vector<std::string> Compose(PIX pixWidth, PIX pixHeight, const std::vector<CStamp> &aStamps) {
  std::vector<std::string> astr(size_t(pixHeight), std::string(size_t(pixWidth), '.'));
  for (const CStamp &s : aStamps) {
    for (size_t y = 0; y < s.s_pastrImage->size(); y++) {
      const std::string &strRow = (*s.s_pastrImage)[y];
      for (size_t x = 0; x < strRow.size(); x++) {
        if (strRow[x] == '#') astr[size_t(s.s_y) + y][size_t(s.s_x) + x] = s.s_ch;
      }
    }
  }
  return astr;
}

class PutTextPixelTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
    ptp_pf = fntCreateDefaultFont();
    ptp_fi.SetFont(ptp_pf);
    gfuSetFont(&ptp_fi);
  }
  void TearDown() override {
    gfuSetFont(nullptr);
    ptp_fi.fi_pfFont = nullptr;
    ptp_pf = nullptr;
    CSoftwareCanvasFixture::TearDown();
  }

  std::vector<std::string> Picture(const Box2l &box) const {
    return CSoftwareCanvasFixture::Picture(box, {{'.', PAPER}, {'#', TEXT_WHITE}, {'S', BLACK}});
  }
  // '#' where a pixel is nearer to white than to the paper: for glyphs stretched over more pixels than
  // they have texels, whose edges the texture filter blends.
  std::vector<std::string> Coverage(const Box2l &box) const {
    std::vector<std::string> astr;
    for (PIX y = box.y0; y < box.y1; y++) {
      std::string str;
      for (PIX x = box.x0; x < box.x1; x++) {
        const COLOR col = Pixel(x, y);
        INDEX iToWhite = 0, iToPaper = 0;
        for (INDEX iShift = 0; iShift < 24; iShift += 8) {
          const INDEX i = INDEX((col >> iShift) & 0xFF);
          iToWhite += std::abs(i - INDEX((TEXT_WHITE >> iShift) & 0xFF));
          iToPaper += std::abs(i - INDEX((PAPER >> iShift) & 0xFF));
        }
        str += iToWhite < iToPaper ? '#' : '.';
      }
      astr.push_back(str);
    }
    return astr;
  }

  Ptr<CFont> ptp_pf;
  CFontInstance ptp_fi;
};

TEST_F(PutTextPixelTest, GlyphOfTheDefaultFontAtItsPosition) {
  gfuPutText("A", {2, 1, 0}, TEXT_WHITE);
  EXPECT_EQ(Picture({0, 0, 12, 12}), Compose(12, 12, {{&GLYPH_A, 2, 1, '#'}}));
}

TEST_F(PutTextPixelTest, CharactersBeyondTheFontDrawTheDefaultGlyphInItsCell) {
  // The tilde has no glyph, a code above 126 lies outside the table, and a broken sequence decodes as 31.
  gfuPutText("~\xC3\x88\xFF"
             "A",
             {0, 0, 0}, TEXT_WHITE);
  EXPECT_EQ(Picture({0, 0, 22, 9}), Compose(22, 9,
                                            {{&GLYPH_BOX, 1, 0, '#'},
                                             {&GLYPH_BOX, 6, 0, '#'},
                                             {&GLYPH_BOX, 11, 0, '#'},
                                             {&GLYPH_A, 15, 0, '#'}}));
}

// A shadow factor of 0.2 at distance 1 moves the shadow by 0.2 x 5 = 1 pixel to the right; 1/9 moves it by
// one ninth of the cell height, 1 pixel, down. The glyph is drawn over its shadow.
TEST_F(PutTextPixelTest, ShadowIsDrawnBeneathTheGlyphAtItsOffset) {
  ptp_fi.fi_fShadowDistance = 1.0f;
  ptp_fi.fi_fShadowFactorX = 0.2f;
  ptp_fi.fi_fShadowFactorY = 1.0f / 9.0f;
  gfuPutText("!", {0, 0, 0}, TEXT_WHITE);
  EXPECT_EQ(Picture({0, 0, 6, 11}),
            Compose(6, 11, {{&GLYPH_EXCLAMATION, 3, 1, 'S'}, {&GLYPH_EXCLAMATION, 2, 0, '#'}}));
}

// Bold widens every glyph by 0.2 x 5 = 1 pixel on the right: the one column of "!" covers two.
TEST_F(PutTextPixelTest, BoldWidensTheGlyph) {
  ptp_fi.fi_ulFlags = FNT_BOLD;
  gfuPutText("!", {0, 0, 0}, TEXT_WHITE);
  EXPECT_EQ(Coverage({0, 0, 6, 9}),
            Compose(6, 9, {{&GLYPH_EXCLAMATION, 2, 0, '#'}, {&GLYPH_EXCLAMATION, 3, 0, '#'}}));
}

// Proportional: "!" sits 2 into its cell and "B" starts the next cell at 5. Fixed width centres each image in
// a cell of 5: (5 - 1) / 2 = 2 for "!", and (5 - 4) / 2 rounded up = 1 for "B", at 6.
TEST_F(PutTextPixelTest, FixedWidthCentresEachImageInItsCell) {
  gfuPutText("!B", {0, 0, 0}, TEXT_WHITE);
  ptp_fi.fi_ulFlags = FNT_FIXED_WIDTH;
  gfuPutText("!B", {0, 10, 0}, TEXT_WHITE);
  EXPECT_EQ(Picture({0, 0, 12, 19}), Compose(12, 19,
                                             {{&GLYPH_EXCLAMATION, 2, 0, '#'},
                                              {&GLYPH_B, 5, 0, '#'},
                                              {&GLYPH_EXCLAMATION, 2, 10, '#'},
                                              {&GLYPH_B, 6, 10, '#'}}));
}

// Ten glyphs (50 pixels) in a draw port 20 wide: the draw port cuts them off, nothing lands outside it.
TEST_F(PutTextPixelTest, TextLongerThanTheDrawPortIsCutAtItsEdge) {
  CDrawPort dp;
  BeginDrawPort(dp, {10, 5, 30, 14});
  gfuPutText("AAAAAAAAAA", {0, 0, 0}, TEXT_WHITE);
  EXPECT_TRUE(OnlyInside({10, 5, 30, 14}));
  std::vector<CStamp> aStamps;
  for (PIX x = 0; x < 20; x += 5)
    aStamps.push_back({&GLYPH_A, x, 0, '#'});
  EXPECT_EQ(Picture({10, 5, 30, 14}), Compose(20, 9, aStamps));
}

TEST_F(PutTextPixelTest, FontWithoutGlyphsDrawsInTheDefaultFont) {
  Ptr<CFont> pfEmpty = memNew<CFont>();
  ptp_fi.SetFont(pfEmpty);
  gfuPutText("A", {2, 1, 0}, TEXT_WHITE);
  EXPECT_EQ(Picture({0, 0, 12, 12}), Compose(12, 12, {{&GLYPH_A, 2, 1, '#'}}));
}

// ---------------------------------------------------------------------------------------------------------
// The quads text output sends.

class PutTextCallTest : public CDrawRecorderFixture {
protected:
  void SetUp() override {
    CDrawRecorderFixture::SetUp();
    gfuBeginDrawPort(ptc_cv.cv_pdpDrawPort, TRUE);
    ptc_pf = fntCreateDefaultFont();
    ptc_fi.SetFont(ptc_pf);
    gfuSetFont(&ptc_fi);
    s_ardDraws.clear();
  }
  void TearDown() override {
    gfuSetFont(nullptr);
    ptc_fi.fi_pfFont = nullptr;
    ptc_pf = nullptr;
    CDrawRecorderFixture::TearDown();
  }

  // Quad q of the draws, vertex v: (x, y, u, v).
  struct CQuadVertex {
    FLOAT x, y, u, v;
    COLOR col;
  };
  static CQuadVertex Vertex(INDEX iQuad, INDEX iVertex) {
    for (const CRecordedDraw &rd : s_ardDraws) {
      if (iQuad >= rd.rd_ctPrimitives) {
        iQuad -= rd.rd_ctPrimitives;
        continue;
      }
      const INDEX i = 4 * iQuad + iVertex;
      const auto &mapStreams = rd.rd_mapStreams;
      return {mapStreams.at(GFU_SSI_POS).Float(i, 0), mapStreams.at(GFU_SSI_POS).Float(i, 1),
              mapStreams.at(GFU_SSI_TEX).Float(i, 0), mapStreams.at(GFU_SSI_TEX).Float(i, 1),
              mapStreams.at(GFU_SSI_COL).Color(i)};
    }
    ADD_FAILURE() << "no quad " << iQuad;
    return {};
  }
  static INDEX CountQuads() {
    INDEX ct = 0;
    for (const CRecordedDraw &rd : s_ardDraws)
      ct += rd.rd_ctPrimitives;
    return ct;
  }

  CTextureCanvas ptc_cv{nullptr, 64, 32, 0};
  Ptr<CFont> ptc_pf;
  CFontInstance ptc_fi;
};

// The corners of each quad in drawing order are top-left, bottom-left, bottom-right and top-right; slant
// moves the top edge and bold the right edge, by 0.2 x 5 = 1 each at scale 1.
TEST_F(PutTextCallTest, QuadsArePlacedByTheRulesOfEachStyle) {
  struct Case {
    const char *strText;
    ULONG ulFlags;
    SLONG slTracking;
    FLOAT fScale, fAspect, fCharFixSpacing, fLineSpacing;
    INDEX iQuad;
    FLOAT afX[4];
    FLOAT fTop, fBottom;
  };
  const Case cases[] = {
      {"A", 0, 0, 1, 1, 0, 0, 0, {0, 0, 5, 5}, 0, 9},
      {"!B", 0, 0, 1, 1, 0, 0, 0, {2, 2, 3, 3}, 0, 9},
      {"!B", 0, 0, 1, 1, 0, 0, 1, {5, 5, 9, 9}, 0, 9},   // the cell after "!" starts at 5
      {"AB", 0, 2, 1, 1, 0, 0, 1, {7, 7, 11, 11}, 0, 9}, // tracking 2 between them
      {"A", FNT_BOLD, 0, 1, 1, 0, 0, 0, {0, 0, 6, 6}, 0, 9},
      {"A", FNT_ITALIC, 0, 1, 1, 0, 0, 0, {1, 0, 5, 6}, 0, 9},
      {"AB", FNT_BOLD, 0, 1, 1, 0, 0, 1, {6, 6, 11, 11}, 0, 9}, // bold advances the pen too
      {"A", 0, 0, 2, 1, 0, 0, 0, {0, 0, 10, 10}, 0, 18},
      {"A", 0, 0, 1, 2, 0, 0, 0, {0, 0, 10, 10}, 0, 9}, // the aspect stretches x only
      {"!B", FNT_FIXED_WIDTH, 0, 1, 1, 0, 0, 1, {6, 6, 10, 10}, 0, 9},
      {"B!", FNT_FIXED_WIDTH, 1, 1, 1, 0.4f, 0, 1, {9, 9, 10, 10}, 0, 9}, // cell 5 + 0.4 x 5; (5 - 2) / 2 up
      {"A\nB", 0, 0, 1, 1, 0, 0, 1, {0, 0, 4, 4}, 9, 18},
      {"A\nB", 0, 0, 1, 1, 0, 0.5f, 1, {0, 0, 4, 4}, 13.5f, 22.5f},
      {"A\n\nB", 0, 0, 2, 1, 0, 0, 1, {0, 0, 8, 8}, 36, 54},
  };
  for (const Case &c : cases) {
    s_ardDraws.clear();
    ptc_fi.fi_ulFlags = c.ulFlags;
    ptc_fi.fi_slTracking = c.slTracking;
    ptc_fi.fi_fScale = c.fScale;
    ptc_fi.fi_fAspect = c.fAspect;
    ptc_fi.fi_fCharFixSpacing = c.fCharFixSpacing;
    ptc_fi.fi_fLineSpacing = c.fLineSpacing;
    gfuPutText(c.strText, {0, 0, 0}, TEXT_WHITE);
    const std::string strCase = std::string(c.strText) + " flags " + std::to_string(c.ulFlags);
    const FLOAT afY[4] = {c.fTop, c.fBottom, c.fBottom, c.fTop};
    for (INDEX i = 0; i < 4; i++) {
      const CQuadVertex qv = Vertex(c.iQuad, i);
      EXPECT_FLOAT_EQ(qv.x, c.afX[i]) << strCase << " vertex " << i;
      EXPECT_FLOAT_EQ(qv.y, afY[i]) << strCase << " vertex " << i;
    }
  }
}

TEST_F(PutTextCallTest, TextureCoordinatesAndColoursOfAGlyph) {
  gfuPutText("A", {3, 4, 0.5f}, 0x80FF8000);
  ASSERT_EQ(s_ardDraws.size(), 1u);
  EXPECT_EQ(s_ardDraws[0].rd_eShader, GFU_SHD_POS_TEX_COL);
  // "A" is 5 x 9 texels at (0, 9) of the 128 x 32 texture.
  const FLOAT afU[4] = {0, 0, 5.0f / 128, 5.0f / 128};
  const FLOAT afV[4] = {9.0f / 32, 18.0f / 32, 18.0f / 32, 9.0f / 32};
  for (INDEX i = 0; i < 4; i++) {
    const CQuadVertex qv = Vertex(0, i);
    EXPECT_FLOAT_EQ(qv.u, afU[i]) << i;
    EXPECT_FLOAT_EQ(qv.v, afV[i]) << i;
    EXPECT_EQ(qv.col, 0x80FF8000u) << i;
    EXPECT_EQ(s_ardDraws[0].rd_mapStreams[GFU_SSI_POS].Float(i, 2), 0.5f);
  }
  EXPECT_FLOAT_EQ(Vertex(0, 0).x, 3.0f);
  EXPECT_FLOAT_EQ(Vertex(0, 0).y, 4.0f);
}

TEST_F(PutTextCallTest, ShadowQuadComesFirstInTheShadowColourScaledByTheTextAlpha) {
  struct Case {
    COLOR colShadow, colText, colExpected;
  };
  const Case cases[] = {
      {0xFF102030, 0xFFFFFFFF, 0xFF102030},
      {0x80102030, 0xFFFFFFFF, 0x80102030}, // (0x80 + 1) x 0xFF >> 8
      {0x80102030, 0x80FFFFFF, 0x40102030}, // (0x80 + 1) x 0x80 >> 8
      {0xFF102030, 0x00FFFFFF, 0x00102030},
  };
  ptc_fi.fi_fShadowDistance = 2.0f;
  ptc_fi.fi_fShadowFactorX = 0.5f; // 0.5 x 2 x 5 = 5 to the right
  ptc_fi.fi_fShadowFactorY = 0.5f; // 0.5 x 2 x 9 = 9 down
  for (const Case &c : cases) {
    s_ardDraws.clear();
    ptc_fi.fi_colShadow = c.colShadow;
    gfuPutText("A", {0, 0, 0}, c.colText);
    ASSERT_EQ(CountQuads(), 2);
    EXPECT_EQ(Vertex(0, 0).col, c.colExpected) << std::hex << c.colShadow << " " << c.colText;
    EXPECT_EQ(Vertex(1, 0).col, c.colText);
    EXPECT_FLOAT_EQ(Vertex(0, 0).x, 5.0f);
    EXPECT_FLOAT_EQ(Vertex(0, 0).y, 9.0f);
    EXPECT_FLOAT_EQ(Vertex(1, 0).x, 0.0f);
  }
}

TEST_F(PutTextCallTest, GlyphsGoOutInBatchesOf160Quads) {
  struct Case {
    INDEX ctGlyphs;
    BOOL bShadow;
    std::vector<INDEX> actQuads;
  };
  const Case cases[] = {
      {100, FALSE, {100}},
      {100, TRUE, {160, 40}}, // a glyph and its shadow stay in one batch
      {161, FALSE, {160, 1}},
      {160, FALSE, {160}},
  };
  for (const Case &c : cases) {
    s_ardDraws.clear();
    ptc_fi.fi_fShadowDistance = c.bShadow ? 1.0f : 0.0f;
    gfuPutText(std::string(size_t(c.ctGlyphs), 'x').c_str(), {0, 0, 0}, TEXT_WHITE);
    std::vector<INDEX> actQuads;
    for (const CRecordedDraw &rd : s_ardDraws) {
      actQuads.push_back(rd.rd_ctPrimitives);
      EXPECT_EQ(rd.rd_ePrimitive, GFX_QUADS);
      EXPECT_EQ(rd.rd_mapStreams.at(GFU_SSI_POS).rs_slSize, rd.rd_ctPrimitives * 48);
      EXPECT_EQ(rd.rd_mapStreams.at(GFU_SSI_TEX).rs_slSize, rd.rd_ctPrimitives * 32);
      EXPECT_EQ(rd.rd_mapStreams.at(GFU_SSI_COL).rs_slSize, rd.rd_ctPrimitives * 16);
    }
    EXPECT_EQ(actQuads, c.actQuads) << c.ctGlyphs << " shadow " << c.bShadow;
  }
}

TEST_F(PutTextCallTest, NothingIsDrawnWithoutTheThingsTextNeeds) {
  Ptr<CFont> pfNoTexture = fntCreateDefaultFont();
  pfNoTexture->fnt_ptexFont = nullptr;
  CFontInstance fiNoFont, fiNoTexture;
  fiNoTexture.SetFont(pfNoTexture);

  gfuPutText(nullptr, {0, 0, 0}, TEXT_WHITE);
  gfuPutText("", {0, 0, 0}, TEXT_WHITE);
  gfuSetFont(nullptr);
  gfuPutText("A", {0, 0, 0}, TEXT_WHITE);
  gfuSetFont(&fiNoFont);
  gfuPutText("A", {0, 0, 0}, TEXT_WHITE);
  gfuSetFont(&fiNoTexture);
  gfuPutText("A", {0, 0, 0}, TEXT_WHITE);
  gfuSetFont(&ptc_fi);
  gfuPopDrawPort();
  gfuPutText("A", {0, 0, 0}, TEXT_WHITE);
  EXPECT_TRUE(s_ardDraws.empty());
  // A line feed alone draws nothing either.
  gfuBeginDrawPort(ptc_cv.cv_pdpDrawPort, TRUE);
  gfuPutText("\n", {0, 0, 0}, TEXT_WHITE);
  EXPECT_TRUE(s_ardDraws.empty());
  gfuSetFont(nullptr);
}

TEST_F(PutTextCallTest, DestroyedCurrentInstanceDrawsNothing) {
  CFontInstance *pfi = new CFontInstance;
  pfi->SetFont(ptc_pf);
  gfuSetFont(pfi);
  gfuPutText("A", {0, 0, 0}, TEXT_WHITE);
  EXPECT_EQ(CountQuads(), 1);
  delete pfi;
  gfuPutText("A", {0, 0, 0}, TEXT_WHITE);
  EXPECT_EQ(CountQuads(), 1);
}

TEST_F(PutTextCallTest, TextIsBlendedEvenWhileBlendingIsSwitchedOff) {
  const BOOL bSaved = gfx_bNoAlphaBlending;
  gfx_bNoAlphaBlending = FALSE;
  gfuPutText("A", {0, 0, 0}, TEXT_WHITE);
  EXPECT_EQ(CGfxRecorder::Count("EnableBlend"), 0);
  EXPECT_EQ(CGfxRecorder::Count("DisableBlend"), 0);

  gfx_bNoAlphaBlending = TRUE;
  CGfxRecorder::gr_aCalls.clear();
  gfuPutText("A", {0, 0, 0}, TEXT_WHITE);
  EXPECT_TRUE(gfx_bNoAlphaBlending);
  const std::vector<std::string> astrNames = CallNames();
  std::vector<std::string> astrBlend;
  for (const std::string &str : astrNames) {
    if (str == "EnableBlend" || str == "DisableBlend" || str == "DrawPrimitives") astrBlend.push_back(str);
  }
  EXPECT_EQ(astrBlend, (std::vector<std::string>{"EnableBlend", "DrawPrimitives", "DisableBlend"}));
  // Blending was let go while it was enabled, and switched off again before it was disabled.
  EXPECT_EQ(CGfxRecorder::Calls("EnableBlend")[0].gc_asqArgs[0], FALSE);
  EXPECT_EQ(CGfxRecorder::Calls("DisableBlend")[0].gc_asqArgs[0], TRUE);
  gfx_bNoAlphaBlending = bSaved;
}

TEST_F(PutTextCallTest, CharacterBeyondTheTableDrawsTheFirstGlyphWithItsMetrics) {
  gfuPutText("\xE2\x98\xBA"
             "A",
             {0, 0, 0}, TEXT_WHITE);
  ASSERT_EQ(CountQuads(), 2);
  // The box: 3 texels at (0, 0), 1 into its cell; the next cell starts at 5.
  EXPECT_FLOAT_EQ(Vertex(0, 0).x, 1.0f);
  EXPECT_FLOAT_EQ(Vertex(0, 2).x, 4.0f);
  EXPECT_FLOAT_EQ(Vertex(0, 2).u, 3.0f / 128);
  EXPECT_FLOAT_EQ(Vertex(0, 0).v, 0.0f);
  EXPECT_FLOAT_EQ(Vertex(1, 0).x, 5.0f);
}

} // namespace
