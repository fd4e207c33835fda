#include "gui/controls/ProgressControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiObject.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The colours of the default style and of the bar.
constexpr COLOR COL_BAR = 0xFF0A246A;
constexpr COLOR COL_WORKPANEL_BACK = 0xFF00003F; // the canvas under the bar
constexpr COLOR COL_TEXT_NORMAL = 0xFF000000;
constexpr COLOR COL_TEXT_INVERTED = 0xFFFFFFFF;
constexpr COLOR COL_BORDER_DARK = 0xFF808080;  // "Thin3DBorder", left and top
constexpr COLOR COL_BORDER_LIGHT = 0xFFFFFFFF; // right and bottom

class ProgressControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartCanvas(64, 64, COL_WORKPANEL_BACK);
    StartEngineGui(64, 64);
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 64, 64}), IDENT("Page"));
    ASSERT_NE(pi, nullptr);
    pgnPage = pi->GetNode();
  }
  void TearDown() override {
    ptf.reset();
    CGuiTestFixture::TearDown();
  }
  IProgressControl *Bar(const Box2l &box) {
    IProgressControl *pipc = CProgressControl::Create(pgnPage, CGNodeRect(box), IDENT("Bar"));
    EXPECT_NE(pipc, nullptr);
    return pipc;
  }
  static CProgressControl *Control(IProgressControl *pipc) {
    return static_cast<CProgressControl *>(pipc->goi_pgo);
  }
  // Lays the tree out and paints it over a fresh canvas.
  void PaintTree() {
    ASSERT_TRUE(StepUntilIdle());
    gfuBeginDrawPort(CanvasDrawPort(), TRUE);
    gfuFillDrawPort(COL_WORKPANEL_BACK);
    gfuPopDrawPort();
    guiGetRootNode()->Paint(CanvasDrawPort());
  }
  COLOR WindowPixel(INDEX x, INDEX y) { return Pixel(x, y); }

  CGuiNode *pgnPage = nullptr;
  std::unique_ptr<CTestFont> ptf;
};

TEST_F(ProgressControlTest, TheKindMakesABorderedCentredBarWithItsColour) {
  IProgressControl *pipc = Bar(Box2l{2, 10, 62, 30});
  ASSERT_NE(pipc, nullptr);
  CGuiNode *pgn = pipc->GetNode();
  EXPECT_EQ(guiGetParent(pgn), pgnPage);
  EXPECT_EQ(guiGetNodeIdent(pgn), IDENT("Bar"));
  EXPECT_EQ(Control(pipc)->pc_fProgress, 0.0f);
  EXPECT_EQ(Control(pipc)->pc_gndDirection, GND_HORIZONTAL);
  EXPECT_EQ(Control(pipc)->GetControlIdent(), IDENT("Control.Base"));
  ICaptionAugment *pica = ICaptionAugment::Find(pgn);
  ASSERT_NE(pica, nullptr);
  EXPECT_STREQ(pica->GetCaption().ConstData(), "");
  EXPECT_EQ(pica->GetAlignment().gna_gnah, GNAH_CENTER);
  EXPECT_EQ(pica->GetAlignment().gna_gnav, GNAV_CENTER);
  EXPECT_NE(IBorderDecorator::Find(pipc, IDENT()), nullptr);
  EXPECT_EQ(guiGetColor(IDENT("Color.ProgressBar")), COL_BAR);
}

TEST_F(ProgressControlTest, SetProgressClampsAndRepaintsOnlyOnAChange) {
  IProgressControl *pipc = Bar(Box2l{2, 10, 62, 30});
  ASSERT_NE(pipc, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  struct Case {
    FLOAT fIn;
    FLOAT fShown;
    bool bRepaint;
  };
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const Case acase[] = {
      {0.25f, 0.25f, true},  {0.25f, 0.25f, false}, // the same value twice: one repaint
      {-0.5f, 0.0f, true},   {1.7f, 1.0f, true},    {1.0f, 1.0f, false},
      {fNaN, 0.0f, true},    {-3.0f, 0.0f, false},  {0.5f, 0.5f, true},
  };
  for (const Case &c : acase) {
    pipc->SetProgress(c.fIn);
    EXPECT_EQ(Control(pipc)->pc_fProgress, c.fShown) << c.fIn;
    EXPECT_EQ(guiGetQueuedRepaintCount() > 0, c.bRepaint) << c.fIn;
    guiProcessInvalidations();
  }
}

TEST_F(ProgressControlTest, AnInterfaceOfAnotherObjectIsRefused) {
  IProgressControl *pipc = Bar(Box2l{2, 10, 62, 30});
  ASSERT_NE(pipc, nullptr);
  ICaptionAugment *pica = ICaptionAugment::Find(pipc->GetNode());
  IProgressControl *piWrong = memNew<IProgressControl>();
  piWrong->goi_pgo = pica->goi_pgo;
  dbgRearmCodeGuards();
  CLogWatch lw;
  piWrong->SetProgress(0.5f);
  piWrong->SetProgress(0.5f);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1) << "one report per call site";
  EXPECT_EQ(Control(pipc)->pc_fProgress, 0.0f);
  piWrong->goi_pgo = nullptr;
  memDeleteObject(piWrong);
}

TEST_F(ProgressControlTest, TheFillIsTheSizeTimesTheFractionTruncated) {
  struct Case {
    SLONG slW, slH;
    FLOAT fProgress;
    GNodeDirection gnd;
    Box2l boxFill;
  };
  const Case acase[] = {
      {201, 20, 0.5f, GND_HORIZONTAL, {0, 0, 100, 20}}, // 100.5 truncated
      {201, 20, 0.0f, GND_HORIZONTAL, {0, 0, 0, 20}},
      {201, 20, 1.0f, GND_HORIZONTAL, {0, 0, 201, 20}},
      {58, 18, 0.999f, GND_HORIZONTAL, {0, 0, 57, 18}}, // 57.94
      {20, 201, 0.5f, GND_VERTICAL, {0, 0, 20, 100}},
      {20, 30, 1.0f / 3.0f, GND_VERTICAL, {0, 0, 20, 10}},
  };
  for (const Case &c : acase) {
    EXPECT_EQ(guiGetProgressFillBox(c.slW, c.slH, c.fProgress, c.gnd), c.boxFill) << c.slW << " " << c.fProgress;
  }
}

// The bar painted with its tree: a 60 x 20 box at (2, 10) whose thin border
// leaves a 58 x 18 client area at (3, 11). At 0.5 the fill is 29 pixels wide: window columns 3 to 31. The
// caption "ab" of the test font is 14 pixels wide, centred: its cells start at client x 22 and 29, so the
// ink of "a" (x 23 to 27) lies inside the fill and that of "b" (x 30 to 34) outside; the ink rows are 4 to 10.
TEST_F(ProgressControlTest, TheFrameLoopPaintsTheFillAndTheCaptionFlippingAtItsEdge) {
  ptf = std::make_unique<CTestFont>("Font.Test");
  IProgressControl *pipc = Bar(Box2l{2, 10, 62, 30});
  ASSERT_NE(pipc, nullptr);
  ICaptionAugment::Find(pipc->GetNode())->SetFont(IDENT("Font.Test"));
  guiControlSetCaption(pipc, "ab");
  pipc->SetProgress(0.5f);
  PaintTree();
  SaveImage();
  struct Case {
    INDEX x, y;
    COLOR col;
    const char *strWhat;
  };
  const Case acase[] = {
      {5, 13, COL_BAR, "fill"},
      {31, 27, COL_BAR, "last filled column"},
      {32, 27, COL_WORKPANEL_BACK, "first empty column: what lies below shows through"},
      {60, 20, COL_WORKPANEL_BACK, "empty part"},
      {3 + 25, 11 + 7, COL_TEXT_INVERTED, "ink of a, inside the fill"},
      {3 + 32, 11 + 7, COL_TEXT_NORMAL, "ink of b, outside the fill"},
      {3 + 29, 11 + 7, COL_WORKPANEL_BACK, "between the glyphs, outside"},
      {3 + 28, 11 + 7, COL_BAR, "between the glyphs, inside"},
      {2, 20, COL_BORDER_DARK, "left border"},
      {30, 10, COL_BORDER_DARK, "top border"},
      {61, 20, COL_BORDER_LIGHT, "right border"},
      {30, 29, COL_BORDER_LIGHT, "bottom border"},
      {1, 20, COL_WORKPANEL_BACK, "outside the bar"},
  };
  for (const Case &c : acase) EXPECT_EQ(WindowPixel(c.x, c.y), c.col) << c.strWhat;

  // Full: the whole client area is the bar's and the caption is inverted throughout.
  pipc->SetProgress(1.0f);
  PaintTree();
  EXPECT_EQ(WindowPixel(60, 27), COL_BAR);
  EXPECT_EQ(WindowPixel(3 + 32, 11 + 7), COL_TEXT_INVERTED);
  // Empty: no fill at all; the caption is normal throughout.
  pipc->SetProgress(0.0f);
  PaintTree();
  EXPECT_EQ(WindowPixel(3, 11), COL_WORKPANEL_BACK);
  EXPECT_EQ(WindowPixel(3 + 25, 11 + 7), COL_TEXT_NORMAL);
}

TEST_F(ProgressControlTest, AVerticalBarFillsFromTheTop) {
  IProgressControl *pipc = Bar(Box2l{10, 2, 30, 62});
  ASSERT_NE(pipc, nullptr);
  Control(pipc)->pc_gndDirection = GND_VERTICAL;
  pipc->SetProgress(0.5f);
  PaintTree();
  // Client area 18 x 58 at (11, 3): the fill covers rows 3 to 31.
  EXPECT_EQ(WindowPixel(20, 3), COL_BAR);
  EXPECT_EQ(WindowPixel(20, 31), COL_BAR);
  EXPECT_EQ(WindowPixel(20, 32), COL_WORKPANEL_BACK);
  EXPECT_EQ(WindowPixel(28, 31), COL_BAR);
}

} // namespace
