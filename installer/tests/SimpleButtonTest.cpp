// The installer's simple button: its caption centred, its command run on the press of the left button, its
// caption colour following the mouse, and its disabled look while its command cannot run.

#include "installer/pages/SimpleButton.h"

#include "core/platform/WindowBackend.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"
#include "gui/core/SkinPreferences.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"
#include "installer/tests/InstallerMetadata.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr COLOR COL_BACK = 0xFF00003F;
constexpr COLOR COL_BUTTON_BLACK = 0xFF000000;
constexpr COLOR COL_BUTTON_WHITE = 0xFFFFFFFF;
constexpr COLOR COL_BUTTON_RED = 0xFFFF0000;

// The test command: how often it ran and whether it may run.
INDEX g_ctRuns = 0;
BOOL g_bAccessible = TRUE;
INDEX RunCommand(void *) {
  g_ctRuns++;
  return 1;
}
INDEX IsAccessible(void *) { return g_bAccessible; }

// A button over the whole 64 by 32 window with the caption "ab" in the test font: 14 pixels wide and 12 high,
// centred, so the cell of "a" starts at (25, 10) and its ink covers x 26 to 30 and y 11 to 17.
constexpr INDEX INK_X = 28;
constexpr INDEX INK_Y = 14;

class SimpleButtonTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    itRegisterMetadata();
    StartCanvas(64, 32, COL_BACK);
    StartEngineGui(64, 32);
    sbt_ptf = std::make_unique<CTestFont>("Font.Test");
    guiRegisterColor(IDENT("Color.TestRed"), COL_BUTTON_RED);
    g_ctRuns = 0;
    g_bAccessible = TRUE;
    CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Command.TestSimpleButton", "", &RunCommand,
                                     &IsAccessible);
  }
  void TearDown() override {
    sbt_ptf.reset();
    CGuiTestFixture::TearDown();
  }
  ISimpleButton *Button() {
    ISimpleButton *pisb = insCreateSimpleButton(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 64, 32}), IDENT("Go"));
    EXPECT_NE(pisb, nullptr);
    if (pisb == nullptr) return nullptr;
    ICaptionAugment::Find(pisb->GetNode())->SetFont(IDENT("Font.Test"));
    guiControlSetCaption(pisb, "ab");
    CCmdArgList cal;
    pisb->SetCommand(IDENT("Command.TestSimpleButton"), cal);
    return pisb;
  }
  // Lays the tree out and paints it over a fresh canvas; the colour of the ink of "a".
  COLOR PaintedInk() {
    EXPECT_TRUE(StepUntilIdle());
    gfuBeginDrawPort(CanvasDrawPort(), TRUE);
    gfuFillDrawPort(COL_BACK);
    gfuPopDrawPort();
    guiGetRootNode()->Paint(CanvasDrawPort());
    return Pixel(INK_X, INK_Y);
  }
  std::unique_ptr<CTestFont> sbt_ptf;
};

} // namespace

TEST_F(SimpleButtonTest, ANewButtonShowsButtonCentredAndNothingElse) {
  ISimpleButton *pisb = insCreateSimpleButton(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 64, 32}), IDENT("Go"));
  ASSERT_NE(pisb, nullptr);
  CGuiNode *pgn = pisb->GetNode();
  EXPECT_EQ(guiGetNodeIdent(pgn), IDENT("Go"));
  ICaptionAugment *pica = ICaptionAugment::Find(pgn);
  ASSERT_NE(pica, nullptr);
  EXPECT_STREQ(pica->GetCaption().ConstData(), "Button");
  EXPECT_EQ(pica->GetAlignment().gna_gnah, GNAH_CENTER);
  EXPECT_EQ(pica->GetAlignment().gna_gnav, GNAV_CENTER);

  // Drawn: the caption's ink and, around it, the parent's background; the button paints no frame.
  pica->SetFont(IDENT("Font.Test"));
  guiControlSetCaption(pisb, "ab");
  CCmdArgList cal;
  pisb->SetCommand(IDENT("Command.TestSimpleButton"), cal);
  pisb->SetNormalColor(IDENT("Color.TestRed"));
  EXPECT_EQ(PaintedInk(), COL_BUTTON_RED);
  SaveImage();
  struct Case {
    INDEX x, y;
    COLOR col;
  };
  const Case cases[] = {
      {26, 11, COL_BUTTON_RED}, {30, 17, COL_BUTTON_RED},   // the corners of the ink of "a"
      {33, 11, COL_BUTTON_RED}, {37, 17, COL_BUTTON_RED},   // of "b", 7 pixels on
      {25, 11, COL_BACK}, {31, 11, COL_BACK}, // beside the ink
      {26, 10, COL_BACK}, {26, 18, COL_BACK}, // above and below it
      {0, 0, COL_BACK}, {63, 31, COL_BACK},   // the corners of the button
  };
  for (const Case &c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.col) << c.x << ", " << c.y;
}

TEST_F(SimpleButtonTest, TheLeftButtonRunsTheCommandOnThePress) {
  ASSERT_NE(Button(), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  InjectMouseButton(20, 20, HMB_LEFT, TRUE);
  // Before the release.
  EXPECT_EQ(g_ctRuns, 1);
  InjectMouseButton(20, 20, HMB_LEFT, FALSE);
  EXPECT_EQ(g_ctRuns, 1);
  InjectMouseButton(20, 20, HMB_RIGHT, TRUE);
  InjectMouseButton(20, 20, HMB_RIGHT, FALSE);
  EXPECT_EQ(g_ctRuns, 1);
}

TEST_F(SimpleButtonTest, TheCaptionColourFollowsTheMouse) {
  ISimpleButton *pisb = Button();
  ASSERT_NE(pisb, nullptr);
  pisb->SetNormalColor(IDENT("Color.TestRed"));
  EXPECT_EQ(PaintedInk(), COL_BUTTON_RED);
  InjectMouseMove(20, 20);
  // The default hovered colour is white.
  EXPECT_EQ(PaintedInk(), COL_BUTTON_WHITE);
  // A new hovered colour shows only at the next entry.
  pisb->SetHoveredColor(IDENT("Color.Black"));
  EXPECT_EQ(PaintedInk(), COL_BUTTON_WHITE);
  InjectMouseMove(70, 40);
  EXPECT_EQ(PaintedInk(), COL_BUTTON_RED);
  InjectMouseMove(20, 20);
  EXPECT_EQ(PaintedInk(), COL_BUTTON_BLACK);
}

TEST_F(SimpleButtonTest, AButtonWhoseCommandCannotRunIsDrawnDisabledUntilItCanAgain) {
  ISimpleButton *pisb = Button();
  ASSERT_NE(pisb, nullptr);
  pisb->SetNormalColor(IDENT("Color.TestRed"));
  const COLOR colDisabled = guiGetColor(IDENT("Color.Text_Disabled"));
  ASSERT_NE(colDisabled, COL_BUTTON_RED);
  g_bAccessible = FALSE;
  guiWakeMessageLoop();
  EXPECT_EQ(PaintedInk(), colDisabled);
  EXPECT_TRUE(guiIsNodeLocked(pisb->GetNode()));
  g_bAccessible = TRUE;
  guiWakeMessageLoop();
  EXPECT_EQ(PaintedInk(), COL_BUTTON_RED);
  EXPECT_FALSE(guiIsNodeLocked(pisb->GetNode()));
}
