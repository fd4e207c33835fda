// The background augment: a colour or an image, never both, a repaint queued only for a change, and the
// choice painted over the whole draw port when the node's paint asks.

#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr COLOR PAPER = 0xFF000000;
constexpr COLOR GREEN = 0xFF00FF00;
constexpr COLOR RED = 0xFFFF0000;
constexpr COLOR BLUE = 0xFF0000FF;

class BackgroundAugment : public CAugmentTest {
protected:
  void SetUp() override {
    CAugmentTest::SetUp();
    ptf = std::make_unique<CTestFont>("Font.Test");
    gtfSaveIconSheet();
    guiRegisterIcon(IDENT("Icon.Sheet"), "Icons.tex", 0, 0, 8, 8);
    guiRegisterColor(IDENT("Color.BackgroundTest"), GREEN);
    pgn = Node("Node", nullptr, Box2l{0, 0, 10, 10});
    piba = guiAttachBackgroundAugment(pgn);
    ASSERT_NE(piba, nullptr);
    ASSERT_TRUE(StepUntilIdle());
  }
  void TearDown() override {
    StopEngineGui();
    ptf.reset();
    CAugmentTest::TearDown();
  }
  CBackgroundAugment *Augment() { return static_cast<CBackgroundAugment *>(IGNAugment::GetAugment(piba)); }
  // Paints the background into a 16 x 16 port at (8, 8) of a cleared canvas.
  void Paint() {
    gfuBeginDrawPort(CanvasDrawPort(), TRUE);
    gfuClearDrawPort(PAPER);
    gfuPopDrawPort();
    CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{8, 8, 24, 24});
    IBackgroundAugment::PaintBackground(piba, &dp);
  }

  std::unique_ptr<CTestFont> ptf;
  CGuiNode *pgn = nullptr;
  IBackgroundAugment *piba = nullptr;
};

TEST_F(BackgroundAugment, OneSettingAtATimeAndARepaintOnlyForAChange) {
  const IDENT idColor("Color.BackgroundTest"), idImage("Icon.Sheet");
  enum Op { COLOR_OP, IMAGE_OP };
  struct Step {
    Op op;
    IDENT id;
    IDENT idImageAfter, idColorAfter;
    INDEX ctRepaints; // queued by the step
  };
  const Step asp[] = {
      {COLOR_OP, idColor, IDENT(), idColor, 1},
      {COLOR_OP, idColor, IDENT(), idColor, 0}, // the same colour again
      {IMAGE_OP, idImage, idImage, IDENT(), 1}, // the image drops the colour
      {IMAGE_OP, idImage, idImage, IDENT(), 0},
      {COLOR_OP, idColor, IDENT(), idColor, 1}, // the colour after an image is a change
      {COLOR_OP, IDENT(), IDENT(), IDENT(), 1}, // the empty identifier clears
      {COLOR_OP, IDENT(), IDENT(), IDENT(), 0},
      {IMAGE_OP, IDENT(), IDENT(), IDENT(), 0}, // nothing set, nothing to clear
  };
  INDEX iStep = 0;
  for (const Step &sp : asp) {
    SCOPED_TRACE(iStep++);
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(guiGetQueuedRepaintCount(), 0);
    if (sp.op == COLOR_OP) {
      IBackgroundAugment::SetColor(piba, sp.id);
    } else {
      IBackgroundAugment::SetImage(piba, sp.id);
    }
    EXPECT_EQ(Augment()->ba_idImage, sp.idImageAfter);
    EXPECT_EQ(Augment()->ba_idColor, sp.idColorAfter);
    EXPECT_EQ(guiGetQueuedRepaintCount(), sp.ctRepaints);
  }
}

TEST_F(BackgroundAugment, PaintsTheImageOrTheColourOverTheWholePort) {
  Paint();
  EXPECT_EQ(Pixel(8, 8), PAPER) << "no background";

  IBackgroundAugment::SetColor(piba, IDENT("Color.BackgroundTest"));
  Paint();
  EXPECT_EQ(Pixel(8, 8), GREEN);
  EXPECT_EQ(Pixel(23, 23), GREEN);
  EXPECT_EQ(Pixel(24, 24), PAPER);
  EXPECT_EQ(Pixel(7, 8), PAPER);

  // The sheet's texture from its corner: red texels 0 to 3 and blue 4 to 7 on the first rows.
  IBackgroundAugment::SetImage(piba, IDENT("Icon.Sheet"));
  Paint();
  EXPECT_EQ(Pixel(8, 8), RED);
  EXPECT_EQ(Pixel(12, 8), BLUE);
  EXPECT_EQ(Pixel(24, 8), PAPER);

  IBackgroundAugment::SetImage(piba, IDENT());
  Paint();
  EXPECT_EQ(Pixel(8, 8), PAPER);
}

TEST_F(BackgroundAugment, ASecondAttachOrAForeignInterfaceChangesNothing) {
  IBackgroundAugment::SetColor(piba, IDENT("Color.BackgroundTest"));
  CGuardWatch gw;
  EXPECT_EQ(guiAttachBackgroundAugment(pgn), nullptr);
  EXPECT_EQ(guiFindBackgroundAugment(pgn), piba);
  EXPECT_EQ(Augment()->ba_idColor, IDENT("Color.BackgroundTest"));
  EXPECT_EQ(gw.Count(), 1);
  IBackgroundAugment::SetImage(nullptr, IDENT("Icon.Sheet"));
  IBackgroundAugment::SetImage(nullptr, IDENT("Icon.Sheet"));
  EXPECT_EQ(gw.Count(), 2) << "one report per call site";
  EXPECT_EQ(Augment()->ba_idColor, IDENT("Color.BackgroundTest"));
}

} // namespace
