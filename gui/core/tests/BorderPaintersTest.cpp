// The painters of the style's named borders, read back pixel by pixel from the software renderer. A line
// from (a + 0.5) to (b + 0.5) lights the pixels a to b - 1: the far end's pixel is left out. So in a W x H
// draw port, frame A's top line covers columns 0 to W-2, its left line rows 0 to H-1, its bottom line columns
// 1 to W-2 and its right line rows 0 to H-1; the lines drawn later win the corners.

#include "core/base/CodeGuard.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/BorderPainters.h"
#include "gui/core/DefaultStyle.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

constexpr PIX W = 16, H = 16;
constexpr COLOR BORDER_PAPER = 0xFF123456;

class BorderPaintersTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiClearSkinRegistries();
    guiRegisterDefaultBorderStyles();
  }
  void TearDown() override {
    guiClearSkinRegistries();
    CGuiTestFixture::TearDown();
  }
  void ClearCanvas() {
    gfuBeginDrawPort(CanvasDrawPort(), TRUE);
    gfuClearDrawPort(BORDER_PAPER);
    gfuPopDrawPort();
  }
};

// The probed pixels: the four corners, the middle of each edge, the second pixel in from the top-left and
// from the bottom-right corner, and the centre.
struct BorderProbe {
  PIX x, y;
};
constexpr std::array<BorderProbe, 11> PROBES = {{
    {0, 0},         // top-left
    {W - 1, 0},     // top-right
    {0, H - 1},     // bottom-left
    {W - 1, H - 1}, // bottom-right
    {W / 2, 0},     // top middle
    {0, H / 2},     // left middle
    {W / 2, H - 1}, // bottom middle
    {W - 1, H / 2}, // right middle
    {1, 1},         // second in from the top-left
    {W - 2, H - 2}, // second in from the bottom-right
    {W / 2, H / 2}, // centre
}};
using Expected = std::array<COLOR, PROBES.size()>;

// Frame A, colours top, left, bottom, right: the left line covers the left corners, the right line the right
// ones; the inside stays paper.
Expected FrameA(COLOR t, COLOR l, COLOR b, COLOR r) {
  return {l, r, l, r, t, l, b, r, BORDER_PAPER, BORDER_PAPER, BORDER_PAPER};
}
// Bevel B, colours outer top-left, inner top-left, outer bottom-right, inner bottom-right. Pixel (1, 1) is
// inner top then inner left; (W-2, H-2) lies past the inner bottom line (columns 2 to W-3) on the inner
// right one (rows 1 to H-2).
Expected BevelB(COLOR c0, COLOR c1, COLOR c2, COLOR c3) {
  return {c0, c2, c0, c2, c0, c0, c2, c2, c1, c3, BORDER_PAPER};
}
// Band D, colours top, left, bottom, right: three-pixel bands whose left and right lines run the full height,
// so they cover the corners and (1, 1), (W-2, H-2).
Expected BandD(COLOR t, COLOR l, COLOR b, COLOR r) {
  return {l, r, l, r, t, l, b, r, l, r, BORDER_PAPER};
}
// Only the probes in the top rows: the line of a top strip runs over columns 0 to W-2.
Expected TopRows(COLOR col, BOOL bTwoRows) {
  return {col,          BORDER_PAPER, BORDER_PAPER,
          BORDER_PAPER, col,          BORDER_PAPER,
          BORDER_PAPER, BORDER_PAPER, bTwoRows ? col : BORDER_PAPER,
          BORDER_PAPER, BORDER_PAPER};
}

struct Case {
  const char *strName;
  SLONG aslWidths[4];
  Expected acol;
};

const Case CASES[] = {
    {"NoBorder",
     {0, 0, 0, 0},
     {BORDER_PAPER, BORDER_PAPER, BORDER_PAPER, BORDER_PAPER, BORDER_PAPER, BORDER_PAPER, BORDER_PAPER,
      BORDER_PAPER, BORDER_PAPER, BORDER_PAPER, BORDER_PAPER}},
    {"ThinBorder", {1, 1, 1, 1}, FrameA(0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000)},
    {"ThinBrightBorder", {1, 1, 1, 1}, FrameA(0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080)},
    // Bevel C: the left ring 0 (rows 0 to H-2) wins the top-left corner, the bottom ring 0 (columns 0 to
    // W-2) the bottom-left one, the right ring 0 (rows 0 to H-2) the top-right one; no line reaches the
    // bottom-right pixel. (1, 1) is ring 1 of the top and left, (W-2, H-2) ring 1 of the bottom.
    {"PanelBorder",
     {3, 3, 3, 3},
     {0xFFD4D0C8, 0xFF404040, 0xFF404040, BORDER_PAPER, 0xFFD4D0C8, 0xFFD4D0C8, 0xFF404040, 0xFF404040,
      0xFFFFFFFF, 0xFF808080, BORDER_PAPER}},
    {"StatusBarBorder", {0, 1, 0, 0}, TopRows(0xFFFFFFFF, FALSE)},
    {"TabBarBorder", {0, 2, 0, 0}, TopRows(0xFFD4D0C8, TRUE)},
    // The right edge replaces the paper with black of zero alpha.
    {"TabItemActiveBorder",
     {1, 0, 1, 1},
     {0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, 0x00000000, BORDER_PAPER, 0xFFFFFFFF, 0xFF000000, 0x00000000,
      BORDER_PAPER, BORDER_PAPER, BORDER_PAPER}},
    {"TabItemInactiveBorder", {0, 1, 0, 0}, TopRows(0xFF000000, FALSE)},
    {"Thin3DBorder", {1, 1, 1, 1}, FrameA(0xFF808080, 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF)},
    {"3DInBorder", {2, 2, 2, 2}, BevelB(0xFF808080, 0xFF000000, 0xFFFFFFFF, 0xFFD4D0C8)},
    {"3DInLightBorder", {2, 2, 2, 2}, BevelB(0xFF808080, 0xFF000000, 0xFFFFFFFF, 0xFFD4D0C8)},
    {"3DOutBorder", {2, 2, 2, 2}, BevelB(0xFFFFFFFF, 0xFFD4D0C8, 0xFF000000, 0xFF808080)},
    {"Scroll3DOutBorder", {2, 2, 2, 2}, BevelB(0xFFD4D0C8, 0xFFFFFFFF, 0xFF000000, 0xFF808080)},
    {"Edge2Border", {2, 2, 2, 2}, BevelB(0xFFDFDFDF, 0xFF5F5F5F, 0xFFDFDFDF, 0xFF5F5F5F)},
    {"MenuBorder", {2, 2, 2, 2}, BevelB(0xFFD4D0C8, 0xFFFFFFFF, 0xFF404040, 0xFF808080)},
    {"Border.Flat_Upper", {1, 1, 1, 1}, FrameA(0xFFEAE8E4, 0xFFEAE8E4, 0xFF404040, 0xFF404040)},
    {"Border.Flat_Lower", {1, 1, 1, 1}, FrameA(0xFF404040, 0xFF404040, 0xFFD4D0C8, 0xFFD4D0C8)},
    {"TestBorder", {3, 3, 3, 3}, BandD(0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00)},
    {"Border.FocusIndicator", {3, 3, 3, 3}, BandD(0xFFE32727, 0xFFE32727, 0xFFE32727, 0xFFE32727)},
    {"Border.HoverIndicator", {3, 3, 3, 3}, BandD(0xFF29B7EB, 0xFF29B7EB, 0xFF29B7EB, 0xFF29B7EB)},
    {"LightBorderOut2", {2, 2, 2, 2}, BevelB(0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFF808080)},
    {"LightBorderIn2", {2, 2, 2, 2}, BevelB(0xFF404040, 0xFF808080, 0xFF404040, 0xFFD4D0C8)},
};

TEST_F(BorderPaintersTest, EveryNamedBorderTakesItsWidthsAndPaintsItsCornerPixels) {
  StartCanvas(W, H, BORDER_PAPER);
  for (const Case &c : CASES) {
    SCOPED_TRACE(c.strName);
    SLONG asl[4];
    guiGetBorderStyleWidths(IDENT(c.strName), asl);
    for (INDEX i = 0; i < 4; i++) EXPECT_EQ(asl[i], c.aslWidths[i]) << "side " << i;

    ClearCanvas();
    guiPaintBorderStyle(CanvasDrawPort(), IDENT(c.strName));
    for (size_t i = 0; i < PROBES.size(); i++) {
      EXPECT_EQ(Pixel(PROBES[i].x, PROBES[i].y), c.acol[i])
          << "probe " << i << " at (" << PROBES[i].x << ", " << PROBES[i].y << ")";
    }
    SaveImage(std::string("BorderPaintersTest.") + c.strName);
  }
}

// The painters by their own names: each is the painter its style registers, and called directly it paints
// the pixels of its style's row above.
struct NamedPainter {
  const char *strStyle;
  FBorderPainter pfPainter;
};
const NamedPainter NAMED_PAINTERS[] = {
    {"ThinBorder", &guiPaintThinBorder},
    {"ThinBrightBorder", &guiPaintThinBrightBorder},
    {"PanelBorder", &guiPaintPanelBorder},
    {"StatusBarBorder", &guiPaintStatusBarBorder},
    {"TabBarBorder", &guiPaintTabBarBorder},
    {"TabItemActiveBorder", &guiPaintTabItemActiveBorder},
    {"TabItemInactiveBorder", &guiPaintTabItemInactiveBorder},
    {"Thin3DBorder", &guiPaintThin3DBorder},
    {"3DInBorder", &guiPaint3DInBorder},
    {"3DInLightBorder", &guiPaint3DInBorder},
    {"3DOutBorder", &guiPaint3DOutBorder},
    {"Scroll3DOutBorder", &guiPaintScroll3DOutBorder},
    {"Edge2Border", &guiPaintEdgeBorder},
    {"MenuBorder", &guiPaintMenuBorder},
    {"Border.Flat_Upper", &guiPaintFlatUpperBorder},
    {"Border.Flat_Lower", &guiPaintFlatLowerBorder},
    {"TestBorder", &guiPaintTestBorder},
    {"Border.FocusIndicator", &guiPaintFocusIndicator},
    {"Border.HoverIndicator", &guiPaintHoverIndicator},
    {"LightBorderOut2", &guiPaintLightBorderOut},
    {"LightBorderIn2", &guiPaintLightBorderIn},
};

TEST_F(BorderPaintersTest, EachNamedPainterIsTheOneItsStyleRegistersAndPaintsThatStylesPixels) {
  StartCanvas(W, H, BORDER_PAPER);
  for (const NamedPainter &np : NAMED_PAINTERS) {
    SCOPED_TRACE(np.strStyle);
    EXPECT_EQ(guiGetBorderStyle(IDENT(np.strStyle))->bs_pfPainter, np.pfPainter);
    const Case *pc = nullptr;
    for (const Case &c : CASES) {
      if (std::strcmp(c.strName, np.strStyle) == 0) pc = &c;
    }
    ASSERT_NE(pc, nullptr);
    ClearCanvas();
    SLONG aslScratch[4] = {0, 0, 0, 0};
    EXPECT_EQ(np.pfPainter(CanvasDrawPort(), aslScratch), 0);
    for (size_t i = 0; i < PROBES.size(); i++) {
      EXPECT_EQ(Pixel(PROBES[i].x, PROBES[i].y), pc->acol[i]) << "probe " << i;
    }
  }
  // "NoBorder" keeps a painter of its own that paints nothing, so painting it is no missing painter.
  EXPECT_NE(guiGetBorderStyle(IDENT("NoBorder"))->bs_pfPainter, nullptr);
}

TEST_F(BorderPaintersTest, APainterDrawsInsideItsDrawPortOnly) {
  // A 6 x 4 box at (4, 6) of the canvas: the frame's corners land at the box's own corners, and nothing
  // outside the box changes.
  StartCanvas(W, H, BORDER_PAPER);
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{4, 6, 10, 10});
  guiPaintBorderStyle(&dp, IDENT("Border.Flat_Upper"));
  struct Pixel_ {
    PIX x, y;
    COLOR col;
  };
  const Pixel_ apix[] = {
      {4, 6, 0xFFEAE8E4},   {9, 6, 0xFF404040},    {4, 9, 0xFFEAE8E4},   {9, 9, 0xFF404040},
      {6, 6, 0xFFEAE8E4},   {6, 9, 0xFF404040},    {3, 6, BORDER_PAPER}, {10, 6, BORDER_PAPER},
      {4, 5, BORDER_PAPER}, {4, 10, BORDER_PAPER}, {6, 7, BORDER_PAPER},
  };
  for (const Pixel_ &p : apix) EXPECT_EQ(Pixel(p.x, p.y), p.col) << p.x << ", " << p.y;
}

TEST_F(BorderPaintersTest, AnUnknownNameHasNoWidthsAndPaintsNothingWithOneReport) {
  StartCanvas(W, H, BORDER_PAPER);
  CCodeGuardWatch cgw;
  SLONG asl[4] = {9, 9, 9, 9};
  guiGetBorderStyleWidths(IDENT("NoSuchBorder"), asl);
  for (SLONG sl : asl) EXPECT_EQ(sl, 0);
  guiPaintBorderStyle(CanvasDrawPort(), IDENT("NoSuchBorder"));
  guiPaintBorderStyle(CanvasDrawPort(), IDENT("NoSuchBorder"));
  EXPECT_EQ(cgw.Count(), 1);
  for (const BorderProbe &p : PROBES)
    EXPECT_EQ(Pixel(p.x, p.y), BORDER_PAPER);
}

TEST_F(BorderPaintersTest, ALaterPainterOfANameWinsForWidthsAndPainting) {
  // "ThinBorder" again, now with the widths and drawing of "TestBorder".
  const CBorderStyle *pbsTest = guiGetBorderStyle(IDENT("TestBorder"));
  guiRegisterBorderStyle(IDENT("ThinBorder"), pbsTest->bs_aslWidths, pbsTest->bs_pfPainter);
  SLONG asl[4];
  guiGetBorderStyleWidths(IDENT("ThinBorder"), asl);
  for (SLONG sl : asl) EXPECT_EQ(sl, 3);
  StartCanvas(W, H, BORDER_PAPER);
  guiPaintBorderStyle(CanvasDrawPort(), IDENT("ThinBorder"));
  EXPECT_EQ(Pixel(W / 2, 0), 0xFF0000FF);
  EXPECT_EQ(Pixel(1, 1), 0xFF00FF00);
}

} // namespace
