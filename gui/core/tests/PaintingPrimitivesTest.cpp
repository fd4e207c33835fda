// The painting primitives drawn by the software renderer and read back: the clip stack, fills, lines, the
// frame of guiDrawRectangle and text with accelerator marks in a font baked by the test (TestFont.h).
//
// Text positions in the test font at scale 1, drawn at (2, 2): a glyph's ink starts one pixel right of the
// pen (its cell offset) and one pixel below the line's top, is 5 pixels wide and 7 high, above two
// transparent rows; the pen moves by the ink width and then, before the next glyph, by the rest of the cell
// (advance 7 - offset 1 - ink 5 = 1) and the next offset (1). So the glyphs of a line start at x = 3, 10, 17,
// 24, ... and their ink covers rows 3 to 9; the underline lies on the glyph image's last row, 3 + 9 - 1 = 11.
// A mark "&" draws nothing and moves nothing.

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureService.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr COLOR PAPER = 0xFF000000;
constexpr COLOR TEXT = 0xFF00FF00;
constexpr COLOR ACCENT = 0xFFFF0000;
constexpr COLOR DISABLED = 0xFF808080;
constexpr COLOR FILL_A = 0xFF0000FF;
constexpr COLOR FILL_B = 0xFFFFFF00;
constexpr COLOR FILL_C = 0xFF00FFFF;

class PaintingPrimitivesTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // Colours of its own: a colour registered before keeps its value over a new registration.
    guiSetColorPreferences(static_cast<CGuiColorPreferences *>(guiCreateColorPreferences()));
    guiRegisterColor(IDENT("Color.Test_Text"), TEXT);
    guiRegisterColor(IDENT("Color.Test_Accent"), ACCENT);
    guiRegisterColor(IDENT("Color.Text_Disabled"), DISABLED);
    guiRegisterColor(IDENT("Color.Test_A"), FILL_A);
    guiRegisterColor(IDENT("Color.Test_B"), FILL_B);
    guiRegisterColor(IDENT("Color.Test_C"), FILL_C);
    guiSetFontPreferences(static_cast<CGuiFontPreferences *>(guiCreateFontPreferences()));
  }
  void TearDown() override {
    while (guiGetClipRectCount() > 0) guiPopClipRect();
    ppt_ptf.reset();
    guiSetFontPreferences(nullptr);
    guiSetColorPreferences(nullptr);
    CGuiTestFixture::TearDown();
  }
  void BakeFont() { ppt_ptf = std::make_unique<CTestFont>("Font.Test"); }
  void Clear(COLOR col) {
    gfuBeginDrawPort(CanvasDrawPort(), TRUE);
    gfuClearDrawPort(col);
    gfuPopDrawPort();
  }

  std::unique_ptr<CTestFont> ppt_ptf;
};

struct Probe {
  PIX x, y;
  COLOR col;
};

TEST_F(PaintingPrimitivesTest, TheClipStackClipsToItsTopBoxOnlyAndPopsBackDown) {
  StartCanvas(16, 16, PAPER);
  CDrawPort *pdp = CanvasDrawPort();
  // The second box reaches outside the first: drawing is clipped to it alone.
  guiPushClipRect(Box2l{2, 2, 10, 10});
  guiPushClipRect(Box2l{8, 8, 14, 14});
  guiFillRect(pdp, IDENT("Color.Test_A"), nullptr);
  // Back to the first box.
  guiPopClipRect();
  EXPECT_EQ(guiGetClipRectCount(), 1);
  guiFillRect(pdp, IDENT("Color.Test_B"), nullptr);
  // No box left: clipping is off.
  guiPopClipRect();
  const Box2l boxBottom{0, 14, 16, 16};
  guiFillRect(pdp, IDENT("Color.Test_C"), &boxBottom);

  const Probe apr[] = {
      {12, 12, FILL_A}, // inside the second box only
      {13, 13, FILL_A}, // the second box's last pixel
      {14, 13, PAPER},  // right of the second box
      {9, 9, FILL_B},   // inside both: filled again through the first box
      {2, 2, FILL_B},   // the first box's first pixel
      {1, 2, PAPER},    // left of the first box
      {10, 3, PAPER},   // right of the first box, outside the second
      {5, 14, FILL_C},  {0, 15, FILL_C}, {15, 15, FILL_C}, {5, 13, PAPER},
  };
  for (const Probe &p : apr) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;
}

TEST_F(PaintingPrimitivesTest, PoppingAnEmptyClipStackIsRefusedWithAReport) {
  StartCanvas(16, 16, PAPER);
  CCodeGuardWatch cgw;
  guiPopClipRect();
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_EQ(guiGetClipRectCount(), 0);
  // The stack still works after the refusal.
  guiPushClipRect(Box2l{0, 0, 4, 4});
  guiFillRect(CanvasDrawPort(), IDENT("Color.Test_A"), nullptr);
  EXPECT_EQ(Pixel(3, 3), FILL_A);
  EXPECT_EQ(Pixel(4, 4), PAPER);
}

TEST_F(PaintingPrimitivesTest, LinesRectangleAndGradient) {
  StartCanvas(16, 16, PAPER);
  CDrawPort *pdp = CanvasDrawPort();
  // The frame ignores the clip stack; the line honours it and leaves out its far end's pixel.
  guiPushClipRect(Box2l{0, 0, 8, 16});
  guiDrawRectangle(pdp, IDENT("Color.Test_A"));
  guiDrawLine(pdp, 2, 5, 12, 5, IDENT("Color.Test_B"));
  guiPopClipRect();
  guiDrawLine(pdp, 3, 2, 3, 6, IDENT("Color.Test_C"));
  const Probe apr[] = {
      {0, 0, FILL_A},   {15, 0, FILL_A}, {0, 15, FILL_A}, {15, 15, FILL_A}, {7, 15, FILL_A}, {1, 1, PAPER},
      {2, 5, FILL_B},   {7, 5, FILL_B},  {8, 5, PAPER},   {1, 5, PAPER},    {3, 2, FILL_C},  {3, 5, FILL_C},
      {3, 6, PAPER},
  };
  for (const Probe &p : apr) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;

  // Left edge red, right edge blue: the first column is nearly all red, the last nearly all blue, and the
  // middle between them. With the flag set nothing is drawn.
  guiRegisterColor(IDENT("Color.Test_Left"), 0xFFFF0000);
  guiRegisterColor(IDENT("Color.Test_Right"), 0xFF0000FF);
  Clear(PAPER);
  guiFillGradient(pdp, IDENT("Color.Test_Left"), IDENT("Color.Test_Right"), TRUE);
  EXPECT_EQ(Pixel(8, 8), PAPER);
  guiFillGradient(pdp, IDENT("Color.Test_Left"), IDENT("Color.Test_Right"), FALSE);
  const COLOR colLeft = Pixel(0, 8), colRight = Pixel(15, 8), colMiddle = Pixel(8, 8);
  EXPECT_GE((colLeft >> 16) & 0xFF, 0xF0u);
  EXPECT_LE(colLeft & 0xFF, 0x10u);
  EXPECT_GE(colRight & 0xFF, 0xF0u);
  EXPECT_LE((colRight >> 16) & 0xFF, 0x10u);
  EXPECT_GT((colMiddle >> 16) & 0xFF, 0x60u);
  EXPECT_GT(colMiddle & 0xFF, 0x60u);
  EXPECT_EQ(Pixel(0, 0), colLeft);
}

struct TextCase {
  const char *strName;
  const char *strText;
  BOOL bAccelerators, bEnabled, bHighlight, bUnderline;
  std::vector<Probe> apr;
};

TEST_F(PaintingPrimitivesTest, FormattedTextMarksItsAcceleratorAsTheFontPreferencesSay) {
  const TextCase acase[] = {
      // The line under the F, in the text's colour as highlighting is off; the "&" draws nothing.
      {"&File underlined",
       "&File",
       TRUE, TRUE, FALSE, TRUE,
       {{3, 3, TEXT}, {7, 9, TEXT}, {3, 11, TEXT}, {7, 11, TEXT}, {8, 11, PAPER}, {2, 11, PAPER}, {3, 10, PAPER},
        {10, 3, TEXT}, {10, 11, PAPER}, {8, 5, PAPER}, {2, 5, PAPER}, {24, 5, TEXT}, {28, 9, TEXT},
        {29, 5, PAPER}}},
      {"&File highlighted",
       "&File",
       TRUE, TRUE, TRUE, FALSE,
       {{3, 3, ACCENT}, {7, 9, ACCENT}, {3, 11, PAPER}, {10, 3, TEXT}, {24, 5, TEXT}}},
      // Without the accelerator flag the mark is still left out, and the F is plain.
      {"&File without accelerators",
       "&File",
       FALSE, TRUE, TRUE, TRUE,
       {{3, 3, TEXT}, {3, 11, PAPER}, {10, 3, TEXT}, {24, 5, TEXT}, {29, 5, PAPER}}},
      // Disabled: the marked letter and its underline too.
      {"&File disabled",
       "&File",
       TRUE, FALSE, TRUE, TRUE,
       {{3, 3, DISABLED}, {3, 11, DISABLED}, {10, 3, DISABLED}, {24, 5, DISABLED}}},
      // "&&" draws one "&" as the marked character, in the second place; as "&" advances 6, the B starts at
      // 10 + 5 + (6 - 1 - 5) + 1 = 16.
      {"A&&B",
       "A&&B",
       TRUE, TRUE, TRUE, FALSE,
       {{3, 3, TEXT}, {10, 3, ACCENT}, {14, 9, ACCENT}, {16, 3, TEXT}, {20, 9, TEXT}, {15, 3, PAPER}, {21, 3, PAPER}}},
      // A line feed starts again at x, one line (12 pixels) lower.
      {"two lines",
       "A\nB",
       TRUE, TRUE, TRUE, TRUE,
       {{3, 3, TEXT}, {10, 3, PAPER}, {3, 15, TEXT}, {7, 21, TEXT}, {3, 22, PAPER}, {10, 15, PAPER}}},
      // A lone "&" at the end draws nothing.
      {"trailing mark", "A&", TRUE, TRUE, TRUE, TRUE, {{3, 3, TEXT}, {10, 3, PAPER}, {10, 11, PAPER}}},
  };
  StartCanvas(32, 32, PAPER);
  BakeFont();
  for (const TextCase &c : acase) {
    SCOPED_TRACE(c.strName);
    Clear(PAPER);
    guiSetHighlightAccelerators(c.bHighlight);
    guiSetUnderlineAccelerators(c.bUnderline);
    const INDEX ctDepth = gfuGetDrawPortStackDepth();
    guiDrawFormattedText(CanvasDrawPort(), 2, 2, IDENT("Font.Test"), c.strText, IDENT("Color.Test_Text"),
                         IDENT("Color.Test_Accent"), c.bAccelerators, c.bEnabled, FALSE);
    EXPECT_EQ(gfuGetDrawPortStackDepth(), ctDepth);
    for (const Probe &p : c.apr) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;
  }
  SaveImage();
}

TEST_F(PaintingPrimitivesTest, FormattedTextInFixedWidthAndWithAShadow) {
  constexpr COLOR SHADOW = 0xFF0000FF;
  StartCanvas(32, 32, PAPER);
  BakeFont();
  CFontInstance *pfi = guiGetFont(IDENT("Font.Test"));
  ASSERT_NE(pfi, nullptr);
  struct Case {
    const char *strName;
    ULONG ulFlags;
    PIX pixFixedWidth;
    FLOAT fShadowDistance, fShadowFactorX, fShadowFactorY;
    std::vector<Probe> apr;
  };
  const Case acase[] = {
      // Cells of 9: each 5-pixel glyph sits ceil((9 - 5) / 2) = 2 into its cell, so "A" at 4 and "B" at 13.
      {"fixed width", FNT_FIXED_WIDTH, 9, 0.0f, 0.0f, 0.0f,
       {{4, 3, TEXT}, {8, 9, TEXT}, {3, 3, PAPER}, {9, 3, PAPER}, {12, 3, PAPER}, {13, 3, TEXT}, {17, 3, TEXT},
        {18, 3, PAPER}}},
      // The shadow moves by 1 x 0.2 x 5 = 1 to the right and 1 x 0.25 x 12 = 3 down, under the glyph: the
      // glyph's ink covers 3 to 7 and rows 3 to 9, the shadow's 4 to 8 and rows 6 to 12.
      {"shadow", 0, 5, 1.0f, 0.2f, 0.25f,
       {{3, 3, TEXT}, {7, 9, TEXT}, {8, 6, SHADOW}, {4, 12, SHADOW}, {8, 12, SHADOW}, {3, 12, PAPER},
        {8, 5, PAPER}, {9, 6, PAPER}}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    pfi->fi_ulFlags = c.ulFlags;
    pfi->fi_pixFixedWidth = c.pixFixedWidth;
    pfi->fi_fShadowDistance = c.fShadowDistance;
    pfi->fi_fShadowFactorX = c.fShadowFactorX;
    pfi->fi_fShadowFactorY = c.fShadowFactorY;
    pfi->fi_colShadow = SHADOW;
    Clear(PAPER);
    guiDrawFormattedText(CanvasDrawPort(), 2, 2, IDENT("Font.Test"), c.ulFlags != 0 ? "AB" : "A",
                         IDENT("Color.Test_Text"), IDENT("Color.Test_Accent"), FALSE, TRUE, FALSE);
    for (const Probe &p : c.apr) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;
  }
}

TEST_F(PaintingPrimitivesTest, FormattedTextKeepsItsVertexMemoryAndDrawsClipped) {
  StartCanvas(32, 32, PAPER);
  BakeFont();
  CDrawPort *pdp = CanvasDrawPort();
  // Five characters, four vertices each of 24 bytes: 480 bytes, a multiple of the grow step of 16; a shorter
  // text later keeps them.
  guiDrawFormattedText(pdp, 2, 2, IDENT("Font.Test"), "&File", IDENT("Color.Test_Text"), IDENT("Color.Test_Accent"),
                       TRUE, TRUE, FALSE);
  const INDEX ctAfterFirst = guiGetTextScratchSize();
  EXPECT_GE(ctAfterFirst, 480);
  EXPECT_EQ(ctAfterFirst % 16, 0);
  guiDrawFormattedText(pdp, 2, 2, IDENT("Font.Test"), "ab", IDENT("Color.Test_Text"), IDENT("Color.Test_Accent"),
                       TRUE, TRUE, FALSE);
  EXPECT_EQ(guiGetTextScratchSize(), ctAfterFirst);

  // An empty text draws nothing and leaves the draw-port stack as it was.
  Clear(PAPER);
  const INDEX ctDepth = gfuGetDrawPortStackDepth();
  guiDrawFormattedText(pdp, 2, 2, IDENT("Font.Test"), "", IDENT("Color.Test_Text"), IDENT("Color.Test_Accent"),
                       TRUE, TRUE, FALSE);
  EXPECT_EQ(gfuGetDrawPortStackDepth(), ctDepth);
  EXPECT_EQ(Pixel(3, 3), PAPER);

  // Clipped to the first glyph's left half; the plain drawer is clipped the same way.
  guiPushClipRect(Box2l{0, 0, 5, 32});
  guiDrawFormattedText(pdp, 2, 2, IDENT("Font.Test"), "AB", IDENT("Color.Test_Text"), IDENT("Color.Test_Accent"),
                       TRUE, TRUE, FALSE);
  guiDrawText(pdp, 2, 14, IDENT("Font.Test"), "AB", IDENT("Color.Test_Accent"), TRUE);
  guiPopClipRect();
  EXPECT_EQ(Pixel(3, 3), TEXT);
  EXPECT_EQ(Pixel(4, 9), TEXT);
  EXPECT_EQ(Pixel(5, 3), PAPER);
  EXPECT_EQ(Pixel(10, 3), PAPER);
  EXPECT_EQ(Pixel(3, 15), ACCENT);
  EXPECT_EQ(Pixel(5, 15), PAPER);
}

// With the look on, disabled text gets a light copy one pixel right and down under it; enabled text and the
// look switched off draw as before.
TEST_F(PaintingPrimitivesTest, DisabledTextLiesOnALightCopyWhenTheLookIsOn) {
  constexpr COLOR LIGHT = 0xFFFFFFFF;
  guiRegisterColor(IDENT("Color.Text_Inverted"), LIGHT);
  EXPECT_FALSE(guiGetDisabledTextLook()) << "off at start";
  // "A" at (2, 2): its ink covers 3 to 7 and rows 3 to 9, the light copy's 4 to 8 and rows 4 to 10.
  const std::vector<Probe> aprLight = {{3, 3, DISABLED}, {7, 9, DISABLED}, {8, 4, LIGHT},  {8, 10, LIGHT},
                                       {4, 10, LIGHT},   {3, 10, PAPER},   {8, 3, PAPER},  {9, 5, PAPER},
                                       {4, 11, PAPER}};
  const std::vector<Probe> aprPlain = {
      {3, 3, DISABLED}, {7, 9, DISABLED}, {8, 4, PAPER}, {8, 10, PAPER}, {4, 10, PAPER}};
  const std::vector<Probe> aprEnabled = {{3, 3, TEXT}, {7, 9, TEXT}, {8, 4, PAPER}, {8, 10, PAPER}, {4, 10, PAPER}};
  // "&A" underlined: the line under the A lies on row 11 from 3 to 7, its light copy on row 12 from 4 to 8.
  const std::vector<Probe> aprUnderlined = {{3, 11, DISABLED}, {7, 11, DISABLED}, {4, 12, LIGHT}, {8, 12, LIGHT},
                                            {3, 12, PAPER},    {9, 12, PAPER},    {8, 11, PAPER}, {8, 4, LIGHT}};
  struct Case {
    const char *strName;
    BOOL bLook, bEnabled, bFormatted;
    const char *strText;
    const std::vector<Probe> *papr;
  };
  const Case acase[] = {
      {"formatted, look on", TRUE, FALSE, TRUE, "A", &aprLight},
      {"plain, look on", TRUE, FALSE, FALSE, "A", &aprLight},
      {"formatted, look off", FALSE, FALSE, TRUE, "A", &aprPlain},
      {"plain, look off", FALSE, FALSE, FALSE, "A", &aprPlain},
      {"formatted, enabled", TRUE, TRUE, TRUE, "A", &aprEnabled},
      {"plain, enabled", TRUE, TRUE, FALSE, "A", &aprEnabled},
      {"formatted, underlined accelerator", TRUE, FALSE, TRUE, "&A", &aprUnderlined},
  };
  StartCanvas(32, 32, PAPER);
  BakeFont();
  guiSetHighlightAccelerators(FALSE);
  guiSetUnderlineAccelerators(TRUE);
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    Clear(PAPER);
    guiSetDisabledTextLook(c.bLook);
    if (c.bFormatted) {
      guiDrawFormattedText(CanvasDrawPort(), 2, 2, IDENT("Font.Test"), c.strText, IDENT("Color.Test_Text"),
                           IDENT("Color.Test_Accent"), TRUE, c.bEnabled, FALSE);
    } else {
      guiDrawText(CanvasDrawPort(), 2, 2, IDENT("Font.Test"), c.strText, IDENT("Color.Test_Text"), c.bEnabled);
    }
    for (const Probe &p : *c.papr) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;
  }
  guiSetDisabledTextLook(FALSE);
}

// An 8 x 8 icon sheet: in rows 0 to 3 columns 0 to 3 are red and 4 to 7 blue; rows 4 to 7 are white.
TEST_F(PaintingPrimitivesTest, IconsAtTheirSizeTiledOverTheDrawPortAndStretched) {
  constexpr COLOR RED = 0xFFFF0000, BLUE = 0xFF0000FF, GREEN = 0xFF00FF00;
  StartCanvas(16, 16, PAPER);
  BakeFont(); // the resource types that the sheet's file needs
  texRegisterTextureType();
  gtfSaveIconSheet();
  guiRegisterIcon(IDENT("Icon.Blue"), "Icons.tex", 4, 0, 4, 4);
  CDrawPort *pdp = CanvasDrawPort();

  guiDrawIcon(pdp, 2, 3, IDENT("Icon.Blue"));
  const Probe aprAtSize[] = {{2, 3, BLUE}, {5, 6, BLUE}, {6, 3, PAPER}, {1, 3, PAPER}, {2, 7, PAPER}, {2, 2, PAPER}};
  for (const Probe &p : aprAtSize) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;

  // The whole sheet from the draw port's corner, repeated past its size; the icon's box plays no part.
  guiDrawIcon(pdp, IDENT("Icon.Blue"));
  const Probe aprTiled[] = {{0, 0, RED}, {4, 0, BLUE}, {8, 0, RED}, {12, 3, BLUE}, {3, 4, 0xFFFFFFFF},
                            {8, 8, RED}, {15, 15, 0xFFFFFFFF}};
  for (const Probe &p : aprTiled) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;

  // The white 8 x 4 texels over a 16 x 4 box, tinted green.
  Clear(PAPER);
  guiStretchIcon(pdp, guiGetIcon(IDENT("Icon.Blue")), Box2l{0, 10, 16, 14}, Box2l{0, 4, 8, 8}, GREEN);
  const Probe aprStretched[] = {{0, 10, GREEN}, {15, 13, GREEN}, {7, 12, GREEN}, {0, 9, PAPER}, {0, 14, PAPER}};
  for (const Probe &p : aprStretched) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;

  // An unregistered icon has no texture: nothing is drawn.
  Clear(PAPER);
  guiDrawIcon(pdp, 0, 0, IDENT("Icon.None"));
  guiDrawIcon(pdp, IDENT("Icon.None"));
  EXPECT_EQ(Pixel(0, 0), PAPER);
  guiClearSkinRegistries();
  texUnregisterTextureType();
}

TEST_F(PaintingPrimitivesTest, TextInAnUnknownFontDrawsNothingAndReportsOncePerCallSite) {
  StartCanvas(16, 16, PAPER);
  CCodeGuardWatch cgw;
  for (INDEX i = 0; i < 2; i++) {
    guiDrawFormattedText(CanvasDrawPort(), 0, 0, IDENT("Font.None"), "A", IDENT("Color.Test_Text"),
                         IDENT("Color.Test_Accent"), TRUE, TRUE, FALSE);
    guiDrawText(CanvasDrawPort(), 0, 0, IDENT("Font.None"), "A", IDENT("Color.Test_Text"), TRUE);
  }
  EXPECT_EQ(cgw.Count(), 2);
  for (PIX x = 0; x < 16; x++) EXPECT_EQ(Pixel(x, 3), PAPER);
}

} // namespace
