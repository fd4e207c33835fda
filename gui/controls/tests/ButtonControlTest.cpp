/*
 * Drives the button control with injected mouse and keyboard input and with direct calls, then
 * checks its flags, borders, focus, painted pixels and how often its command ran. The fixture
 * starts a small GUI for each of its tests, and Make builds a button bound to one test command
 * whose run count and availability are kept in globals. Focus, enabling and command availability
 * settle while the GUI steps, so the tests call StepUntilIdle after changing them and before
 * checking the result. The first two tests need no GUI, as they check default settings and layout
 * arithmetic on plain values.
 */
#include "gui/controls/ButtonControl.h"

#include "core/platform/WindowBackend.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinPreferences.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr INDEX SCAN_SPACE = 0x39;

// The command the test buttons run: counted, and available while the flag says so.
INDEX g_ctExecuted = 0;
// SetUp resets this and the counter, because both outlive a test and a FALSE left behind would
// lock the next test's button.
BOOL g_bCommandEnabled = TRUE;
// The comma operator counts the run first and then returns a fixed 1, so the result does not
// depend on the count.
INDEX ExecuteTestCommand(void *) { return ++g_ctExecuted, 1; }
INDEX IsTestCommandEnabled(void *) { return g_bCommandEnabled; }

// The context is the subscriber's own counter, which must therefore live as long as the
// subscription.
INDEX ButtonCountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  return 1;
}

class ButtonControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(160, 96);
    bt_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
    g_ctExecuted = 0;
    g_bCommandEnabled = TRUE;
    // Registered before any button exists, so Make can bind to the command by its name.
    CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Command.ButtonTest", "", &ExecuteTestCommand,
                                     &IsTestCommandEnabled);
  }
  // Goes backwards through SetUp: the GUI stops while the font still exists, and the base fixture
  // is torn down last.
  void TearDown() override {
    StopEngineGui();
    bt_ptf.reset();
    CGuiTestFixture::TearDown();
  }

  // A button of the kind under the root, made in the toolkit's creation order, bound to the test command.
  CButtonControl *Make(const char *strKind, const Box2l &box, const char *strCaption = "Ok") {
    IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
    CButtonControl *pbtc = guiGetButtonControl(pgoi);
    EXPECT_NE(pbtc, nullptr);
    // EXPECT_NE records a failure but does not leave the function, and ASSERT_NE cannot be used
    // where a value is returned. Null is handed back by hand, so the calling test has to check it.
    if (pbtc == nullptr) return nullptr;
    guiInitializeObject(pgoi);
    guiPreInitializeNode(pbtc);
    // Parent, box and style are set between pre-initialization and initialization, so the node
    // already has them when guiInitializeNode runs.
    guiSetParent(pbtc, guiGetRootNode());
    guiSetRelativeBox(pbtc, box);
    pbtc->ApplyStyle(IDENT(strKind));
    guiInitializeNode(pbtc);
    guiCompleteObject(pgoi);
    pbtc->SetCaption(strCaption);
    pbtc->SetCommand(IDENT("Command.ButtonTest"), "");
    StepUntilIdle();
    return pbtc;
  }
  void Mouse(PIX x, PIX y, BOOL bDown) { InjectMouseButton(x, y, HMB_LEFT, bDown); }
  // Presses and releases at the same point. Tests that release elsewhere, or look at the state in
  // between, call Mouse for each half.
  void Click(PIX x, PIX y) {
    Mouse(x, y, TRUE);
    Mouse(x, y, FALSE);
  }
  // Reads the pushed look, not what holds the button down; that is kept apart in BCF_MOUSE_PUSHED
  // and BCF_KEYBOARD_PUSHED.
  static BOOL Pushed(CButtonControl *pbtc) { return (pbtc->btc_bcfFlags & BCF_PUSHED) != 0; }

  std::unique_ptr<CTestFont> bt_ptf;
};

TEST(ButtonPreferences, EachTypeHasItsOwnLook) {
  CButtonControlPreferences bcp;
  bcp.SetDefaults();
  struct Case {
    ButtonControlType bct;
    // A member pointer selects the field, so rows about different settings can share one loop.
    IDENT CButtonControlSettings::*pidMember;
    const char *strExpected; // "" for not set
  };
  const Case acase[] = {
      {BCT_NORMAL, &CButtonControlSettings::btcs_idTextColor_Active, "Color.Blue"},
      {BCT_FLAT, &CButtonControlSettings::btcs_idTextColor_Active, ""},
      {BCT_PUSH, &CButtonControlSettings::btcs_idTextColor_Active, "Color.Text_Normal"},
      {BCT_NORMAL, &CButtonControlSettings::btcs_idBackColor_Pushed, "Color.Back_Normal"},
      {BCT_FLAT, &CButtonControlSettings::btcs_idBackColor_Normal, ""},
      {BCT_PUSH, &CButtonControlSettings::btcs_idBackColor_Pushed, "Color.Back_PushedButton"},
      {BCT_NORMAL, &CButtonControlSettings::btcs_idBorderType_Hovered, "Border.Button_Normal"},
      {BCT_FLAT, &CButtonControlSettings::btcs_idBorderType_Hovered, "Border.FlatButton_Hover"},
      {BCT_FLAT, &CButtonControlSettings::btcs_idBorderType_Active, ""},
      {BCT_PUSH, &CButtonControlSettings::btcs_idBorderType_Active, "Border.Button_Active"},
      // Untouched by the defaults: the record's own values.
      {BCT_FLAT, &CButtonControlSettings::btcs_idTextColor_Hovered, "Color.Blue"},
      {BCT_PUSH, &CButtonControlSettings::btcs_idFont_Bold, "Font.Default_Bold"},
      {BCT_NORMAL, &CButtonControlSettings::btcs_idTextColor_Accent, "Color.AccentChar_Normal"},
  };
  for (const Case &c : acase) {
    // The type indexes the settings array and the member pointer picks the field in that element.
    // The message adds the type, as several rows read the same field.
    EXPECT_STREQ((bcp.bcp_abcsSettings[c.bct].*c.pidMember).ConstData(), c.strExpected) << "type " << c.bct;
  }
}

TEST(ButtonLayout, CaptionAndIconAreCentredTogether) {
  struct Case {
    Vector2l vPort, vCaption, vIcon;
    BOOL bCaption, bIcon;
    ButtonIconAlignment bia;
    Vector2l vText, vIconAt;
  };
  // In the first row the icon covers 20 to 36 and the text 40 to 80: 4 apart, with 20 left free on
  // both sides. The half gap of 2 counts only when both parts are present, so an icon alone sits
  // at 50 - 8 = 42. A missing part still gets a place, computed with size zero. In the odd row,
  // halving the total would give (101 - 41 - 4 - 15) / 2 = 20 for the icon instead of 21.
  const Case acase[] = {
      // 50 + 8 + 2 - 20 = 40 and 50 - 2 - 8 - 20 = 20.
      {{100, 24}, {40, 12}, {16, 16}, TRUE, TRUE, BIA_LEFT, {40, 6}, {20, 4}},
      // 50 - 2 - 8 - 20 = 20 and 50 + 20 + 2 - 8 = 64.
      {{100, 24}, {40, 12}, {16, 16}, TRUE, TRUE, BIA_RIGHT, {20, 6}, {64, 4}},
      // Without an icon there is no gap either.
      {{100, 24}, {40, 12}, {0, 0}, TRUE, FALSE, BIA_LEFT, {30, 6}, {30, 12}},
      {{100, 24}, {0, 0}, {16, 16}, FALSE, TRUE, BIA_LEFT, {58, 12}, {42, 4}},
      // Odd sizes: every half truncated on its own: 50 + 7 + 2 - 20 = 39, 50 - 2 - 7 - 20 = 21, (25 - 12) / 2 = 6.
      {{101, 25}, {41, 12}, {15, 15}, TRUE, TRUE, BIA_LEFT, {39, 6}, {21, 5}},
  };
  for (const Case &c : acase) {
    const CButtonContentPlaces bcp = guiPlaceButtonContent(c.vPort, c.vCaption, c.vIcon, c.bCaption, c.bIcon, c.bia);
    EXPECT_EQ(bcp.bcp_vText, c.vText) << c.vPort.x << " " << c.bia;
    EXPECT_EQ(bcp.bcp_vIcon, c.vIconAt) << c.vPort.x << " " << c.bia;
  }
}

TEST_F(ButtonControlTest, TheButtonBordersAreDefinedLineByLine) {
  struct Case {
    const char *strBorder;
    INDEX ctLines;
    COLOR acolLine1[4]; // left, top, right, bottom
    // Left empty for borders of one line, where it is not compared.
    COLOR acolLine2[4];
  };
  const Case acase[] = {
      {"Border.Button_Normal", 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFF404040, 0xFF404040},
       {0xFFD4D0C8, 0xFFD4D0C8, 0xFF808080, 0xFF808080}},
      {"Border.Button_Active", 2, {0xFF404040, 0xFF404040, 0xFF404040, 0xFF404040},
       {0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080, 0xFF808080}},
      {"Border.Button_Pushed", 2, {0xFF404040, 0xFF404040, 0xFF404040, 0xFF404040},
       {0xFF808080, 0xFF808080, 0xFFD4D0C8, 0xFFD4D0C8}},
      {"Border.FlatButton_Normal", 1, {0, 0, 0, 0}, {}},
      {"Border.FlatButton_Hover", 1, {0xFFEAEAE4, 0xFFEAEAE4, 0xFF404040, 0xFF404040}, {}},
      {"Border.FlatButton_Pushed", 1, {0xFF404040, 0xFF404040, 0xFFD4D0C8, 0xFFD4D0C8}, {}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strBorder);
    const CGuiBorder *pgb = guiGetBorder(IDENT(c.strBorder));
    ASSERT_NE(pgb, nullptr);
    // The order must match the color columns of the table: left, top, right, bottom.
    const CStaticStackArray<COLOR> *aacol[4] = {&pgb->gb_acolX0, &pgb->gb_acolY0, &pgb->gb_acolX1, &pgb->gb_acolY1};
    for (INDEX iSide = 0; iSide < 4; iSide++) {
      // Has to stop the test on a mismatch, because the reads below index the array by the
      // expected number of lines.
      ASSERT_EQ(aacol[iSide]->Count(), c.ctLines);
      EXPECT_EQ((*aacol[iSide])[0], c.acolLine1[iSide]) << "side " << iSide;
      if (c.ctLines > 1) {
        EXPECT_EQ((*aacol[iSide])[1], c.acolLine2[iSide]) << "side " << iSide;
      }
    }
  }
}

TEST_F(ButtonControlTest, TheKindsMakeTheirTypesAndAnswerTheirIdentifiers) {
  struct Case {
    const char *strKind;
    ButtonControlType bct;
    ULONG ulTypeFlags;
    const char *strIdent;
    const char *strBorder;
  };
  const Case acase[] = {
      {"Control.Button", BCT_NORMAL, 0, "Control.Button", "Border.Button_Normal"},
      {"Control.Button_Push", BCT_PUSH, BCF_PUSHABLE, "Control.Button_Push", "Border.Button_Normal"},
      // A flat button is a button to whoever asks.
      {"Control.Button_Flat", BCT_FLAT, BCF_FLAT, "Control.Button", "Border.FlatButton_Normal"},
  };
  for (const Case &c : acase) {
    CButtonControl *pbtc = Make(c.strKind, {0, 0, 60, 20});
    ASSERT_NE(pbtc, nullptr);
    EXPECT_EQ(pbtc->btc_bctType, c.bct) << c.strKind;
    // Compares the whole flag word, so a new button must also carry no pushed or other state bits
    // beside those of its type.
    EXPECT_EQ(pbtc->btc_bcfFlags, c.ulTypeFlags) << c.strKind;
    EXPECT_STREQ(pbtc->GetControlIdent().ConstData(), c.strIdent);
    EXPECT_STREQ(pbtc->btc_idCurrentBorderType.ConstData(), c.strBorder);
    // Expected for the flat kind too, although a flat button refuses the focus in a later test.
    // This flag alone does not tell whether a button will take it.
    EXPECT_TRUE(pbtc->bc_ulControlFlags & BCF_CANHAVEFOCUS);
    // The next kind is made in the same box, so the old button goes first.
    guiDestroyNode(pbtc);
  }
}

TEST_F(ButtonControlTest, AClickExecutesOnceOnlyWhenReleasedInside) {
  CButtonControl *pbtc = Make("Control.Button", {20, 20, 100, 44});
  ASSERT_NE(pbtc, nullptr);
  Click(50, 30);
  EXPECT_EQ(g_ctExecuted, 1);
  EXPECT_FALSE(Pushed(pbtc));
  EXPECT_EQ(guiGetFocusedControl(), pbtc) << "the press focuses it";

  // Pushed while the mouse is over it, released outside: nothing runs.
  Mouse(50, 30, TRUE);
  EXPECT_TRUE(Pushed(pbtc));
  EXPECT_STREQ(pbtc->btc_idCurrentBorderType.ConstData(), "Border.Button_Pushed");
  // Leaving with the mouse held clears only the pushed look. The press itself is remembered, which
  // is why moving back in shows it pushed again without a new press.
  InjectMouseMove(130, 70);
  EXPECT_FALSE(Pushed(pbtc));
  InjectMouseMove(60, 32);
  EXPECT_TRUE(Pushed(pbtc)) << "back inside it shows pushed again";
  InjectMouseMove(130, 70);
  Mouse(130, 70, FALSE);
  EXPECT_EQ(g_ctExecuted, 1);
  EXPECT_FALSE(Pushed(pbtc));
  // The active border, not the normal one, because the button keeps the focus it got from the
  // press.
  EXPECT_STREQ(pbtc->btc_idCurrentBorderType.ConstData(), "Border.Button_Active");

  // A release with no press on the button does nothing.
  Mouse(130, 70, TRUE);
  Mouse(50, 30, FALSE);
  EXPECT_EQ(g_ctExecuted, 1);
}

TEST_F(ButtonControlTest, SpaceOnTheFocusedButtonExecutesAtItsRelease) {
  CButtonControl *pbtc = Make("Control.Button", {20, 20, 100, 44});
  ASSERT_NE(pbtc, nullptr);
  // Focus is given by a call and not by a click, so the count of runs comes from the keyboard
  // alone.
  guiSetFocusedControl(pbtc);
  StepUntilIdle();
  ASSERT_EQ(guiGetFocusedControl(), pbtc);
  InjectKey(SCAN_SPACE, TRUE);
  EXPECT_TRUE(Pushed(pbtc));
  // The key press changes only the look; the command waits for the release.
  EXPECT_EQ(g_ctExecuted, 0);
  InjectKey(SCAN_SPACE, FALSE);
  EXPECT_EQ(g_ctExecuted, 1);
  EXPECT_FALSE(Pushed(pbtc));
}

TEST_F(ButtonControlTest, SpaceAndTheMouseTogetherMakeOneClickAtTheSecondRelease) {
  struct Case {
    const char *strName;
    bool bMouseUpFirst;
  };
  const Case acase[] = {{"mouse up, then Space up", true}, {"Space up, then mouse up", false}};
  CButtonControl *pbtc = Make("Control.Button", {20, 20, 100, 44});
  ASSERT_NE(pbtc, nullptr);
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    // Both rows use the same button, so the count starts again for each order.
    g_ctExecuted = 0;
    // The mouse press also focuses the button, which is what lets the Space that follows reach it.
    Mouse(50, 30, TRUE);
    InjectKey(SCAN_SPACE, TRUE);
    EXPECT_TRUE(Pushed(pbtc));
    if (c.bMouseUpFirst) Mouse(50, 30, FALSE);
    else InjectKey(SCAN_SPACE, FALSE);
    // Mouse and key hold the button separately, and it clicks only when the last hold ends. In the
    // first row the mouse release leaves the count at 0 because Space is still down, and the Space
    // release makes it 1.
    EXPECT_EQ(g_ctExecuted, 0) << "the first release does not execute";
    EXPECT_TRUE(Pushed(pbtc));
    if (c.bMouseUpFirst) InjectKey(SCAN_SPACE, FALSE);
    else Mouse(50, 30, FALSE);
    EXPECT_EQ(g_ctExecuted, 1);
    EXPECT_FALSE(Pushed(pbtc));
    // A hold left over here would make the next row start with a button that is already down.
    EXPECT_EQ(pbtc->btc_bcfFlags & (BCF_MOUSE_PUSHED | BCF_KEYBOARD_PUSHED), 0u);
  }
}

TEST_F(ButtonControlTest, AFlatButtonTakesNoFocusIgnoresSpaceAndShowsItsBorderWhileHovered) {
  CButtonControl *pbtcFocus = Make("Control.Button", {0, 60, 60, 84});
  CButtonControl *pbtc = Make("Control.Button_Flat", {20, 10, 100, 34});
  ASSERT_NE(pbtc, nullptr);
  guiSetFocusedControl(pbtcFocus);
  StepUntilIdle();
  // Starts from a point outside both buttons, so that the next move really enters the flat one.
  InjectMouseMove(150, 90);
  EXPECT_STREQ(pbtc->btc_idCurrentBorderType.ConstData(), "Border.FlatButton_Normal");
  InjectMouseMove(50, 20);
  EXPECT_STREQ(pbtc->btc_idCurrentBorderType.ConstData(), "Border.FlatButton_Hover");

  Click(50, 20);
  EXPECT_EQ(g_ctExecuted, 1) << "clicks work";
  EXPECT_NE(guiGetFocusedControl(), pbtc);
  guiSetFocusedControl(pbtc);
  StepUntilIdle();
  EXPECT_NE(guiGetFocusedControl(), pbtc);

  // Space goes to the focused normal button, never to the flat one.
  guiSetFocusedControl(pbtcFocus);
  StepUntilIdle();
  PressKeys({SCAN_SPACE});
  // One run from the click on the flat button and one from Space on the normal button.
  EXPECT_EQ(g_ctExecuted, 2);
  EXPECT_FALSE(Pushed(pbtc));

  InjectMouseMove(150, 90);
  EXPECT_STREQ(pbtc->btc_idCurrentBorderType.ConstData(), "Border.FlatButton_Normal");
}

TEST_F(ButtonControlTest, APushButtonTogglesOnThePressAndDoesNotRunItsCommandOnTheRelease) {
  CButtonControl *pbtc = Make("Control.Button_Push", {20, 20, 100, 44});
  ASSERT_NE(pbtc, nullptr);
  INDEX ctPushEvents = 0;
  guiSubscribeEvent(pbtc, IDENT("Push button"), &ctPushEvents, &ButtonCountEvent, "Desc.Test");

  // The toggle and its event happen on the press; the release that follows changes neither and
  // runs nothing.
  Mouse(50, 30, TRUE);
  EXPECT_TRUE(Pushed(pbtc));
  EXPECT_EQ(ctPushEvents, 1);
  Mouse(50, 30, FALSE);
  EXPECT_TRUE(Pushed(pbtc)) << "it stays pushed";
  EXPECT_EQ(g_ctExecuted, 0);
  // The second click toggles back, and the event is sent for this direction as well.
  Click(50, 30);
  EXPECT_FALSE(Pushed(pbtc));
  EXPECT_EQ(ctPushEvents, 2);

  // Manual push: the event without the change.
  pbtc->SetManualPush(TRUE);
  Click(50, 30);
  EXPECT_FALSE(Pushed(pbtc));
  EXPECT_EQ(ctPushEvents, 3);

  // Executed by a program it toggles, tells and runs the command.
  pbtc->SetManualPush(FALSE);
  // The count of 1 below is the first run in this test: none of the clicks before it reached the
  // command.
  EXPECT_TRUE(pbtc->Execute());
  EXPECT_TRUE(Pushed(pbtc));
  EXPECT_EQ(ctPushEvents, 4);
  EXPECT_EQ(g_ctExecuted, 1);
  // The counter is a local variable while the button stays under the root after this body ends, so
  // the subscription must not outlive it.
  guiUnsubscribeEvent(pbtc, IDENT("Push button"), &ctPushEvents, &ButtonCountEvent);
}

TEST_F(ButtonControlTest, ADisabledButtonRunsNothingWhateverPressesIt) {
  CButtonControl *pbtc = Make("Control.Button", {20, 20, 100, 44});
  ASSERT_NE(pbtc, nullptr);
  // Focused before it is disabled, so that the later Space press is aimed at this button.
  guiSetFocusedControl(pbtc);
  StepUntilIdle();
  guiDisableNode(pbtc);
  StepUntilIdle();
  Click(50, 30);
  PressKeys({SCAN_SPACE});
  EXPECT_FALSE(pbtc->Execute());
  EXPECT_FALSE(guiExecuteControl(pbtc));
  EXPECT_EQ(g_ctExecuted, 0);

  // The same call succeeds once the button is enabled, which shows that the disabled state was
  // what stopped it.
  guiEnableNode(pbtc);
  StepUntilIdle();
  EXPECT_TRUE(pbtc->Execute());
  EXPECT_EQ(g_ctExecuted, 1);
}

TEST_F(ButtonControlTest, AnInaccessibleCommandLocksTheButtonUntilItIsAvailable) {
  CButtonControl *pbtc = Make("Control.Button", {20, 20, 100, 44});
  ASSERT_NE(pbtc, nullptr);
  g_bCommandEnabled = FALSE;
  // The lock follows the flag during the GUI's steps and not at the moment the flag changes, so
  // both changes are followed by a wait.
  StepUntilIdle();
  EXPECT_TRUE(guiIsNodeLockedInGroup(pbtc, IDENT("LockGroup.InaccessibleCommand")));
  Click(50, 30);
  EXPECT_EQ(g_ctExecuted, 0);
  g_bCommandEnabled = TRUE;
  StepUntilIdle();
  // Asks about locks of any group, so the button must be entirely free and not just out of the
  // command's group.
  EXPECT_FALSE(guiIsNodeLocked(pbtc));
  Click(50, 30);
  EXPECT_EQ(g_ctExecuted, 1);
}

TEST_F(ButtonControlTest, ImagesAreSetByIntent) {
  struct Case {
    const char *strIntent;
    const char *strNormal;
    const char *strPushed;
  };
  const Case acase[] = {
      {"IconIntent.Normal", "Icon.New", "Icon.Old"},
      {"IconIntent.Pushed", "Icon.Old", "Icon.New"},
      {"", "Icon.New", "Icon.New"},
      {"IconIntent.Hovered", "Icon.Old", "Icon.Old"},
  };
  CButtonControl *pbtc = Make("Control.Button", {20, 20, 100, 44});
  ASSERT_NE(pbtc, nullptr);
  for (const Case &c : acase) {
    // Both icons go back to the old value for each row, so that an icon the call leaves alone can
    // be told from one it sets.
    pbtc->btc_idNormalIcon = IDENT("Icon.Old");
    pbtc->btc_idPushedIcon = IDENT("Icon.Old");
    // An empty intent is passed as a default IDENT and sets both icons. The hovered intent leaves
    // both of these unchanged.
    pbtc->SetImage(c.strIntent[0] == 0 ? IDENT() : IDENT(c.strIntent), IDENT("Icon.New"));
    EXPECT_STREQ(pbtc->btc_idNormalIcon.ConstData(), c.strNormal) << c.strIntent;
    EXPECT_STREQ(pbtc->btc_idPushedIcon.ConstData(), c.strPushed) << c.strIntent;
  }
}

TEST_F(ButtonControlTest, PaintsItsBackgroundAndItsCaptionShiftedWhenPushed) {
  CButtonControl *pbtc = Make("Control.Button", {100, 60, 160, 84}, "ab");
  ASSERT_NE(pbtc, nullptr);
  const COLOR colBack = guiGetColor(IDENT("Color.Back_Normal"));
  const COLOR colText = guiGetColor(IDENT("Color.Text_Normal"));
  ASSERT_NE(colBack, colText);
  // "ab" is 14 x 12 in a 60 x 24 port: at (30 - 7, (24 - 12) / 2) = (23, 6); the ink from (24, 7) to (28, 13).
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 60, 24});
  // The button lies at (100, 60), but it paints into a port at the canvas corner. The pixels are
  // therefore counted from (0, 0), and the button's own position must not add to them.
  EXPECT_TRUE(pbtc->OnPaint(&dp));
  EXPECT_EQ(Pixel(0, 0), colBack);
  EXPECT_EQ(Pixel(59, 23), colBack);
  EXPECT_EQ(Pixel(24, 7), colText);
  EXPECT_EQ(Pixel(28, 13), colText);
  // Inside the caption's box but left of its ink, which begins one column in.
  EXPECT_EQ(Pixel(23, 7), colBack);

  pbtc->Push();
  EXPECT_TRUE(pbtc->OnPaint(&dp));
  // This pixel was ink before, so painting again must also cover the old caption with the
  // background.
  EXPECT_EQ(Pixel(24, 7), colBack) << "pushed, the caption moves one right and one down";
  EXPECT_EQ(Pixel(25, 8), colText);
  EXPECT_EQ(Pixel(29, 14), colText);

  // Neither icon nor caption: only the background.
  pbtc->Release();
  pbtc->SetCaption("");
  EXPECT_TRUE(pbtc->OnPaint(&dp));
  // Samples every third pixel, which still lands where the ink was, for example at (24, 9). The
  // assertion ends the test at the first wrong pixel.
  for (PIX y = 0; y < 24; y += 3) {
    for (PIX x = 0; x < 60; x += 3) ASSERT_EQ(Pixel(x, y), colBack) << x << ", " << y;
  }
}

TEST_F(ButtonControlTest, TheFocusedButtonIsFramedByTheActiveBorder) {
  CButtonControl *pbtcA = Make("Control.Button", {10, 10, 70, 34}, "a");
  CButtonControl *pbtcB = Make("Control.Button", {80, 10, 140, 34}, "b");
  ASSERT_NE(pbtcB, nullptr);
  guiSetFocusedControl(pbtcA);
  StepUntilIdle();
  // Paints the whole tree, because OnPaint alone leaves the button's edge in the background color
  // and draws no border.
  guiGetRootNode()->Paint(CanvasDrawPort());
  // The outer line of the active border is dark on all sides; the normal one is white left and top.
  EXPECT_EQ(Pixel(10, 20), 0xFF404040u);
  EXPECT_EQ(Pixel(30, 10), 0xFF404040u);
  EXPECT_EQ(Pixel(80, 20), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(100, 10), 0xFFFFFFFFu);
  // The last column of a box that ends at 140. The normal border is dark on the right, unlike on
  // its left and top.
  EXPECT_EQ(Pixel(139, 20), 0xFF404040u);

  guiSetFocusedControl(pbtcB);
  StepUntilIdle();
  // The canvas keeps the old pixels until it is painted again, so the moved focus shows only after
  // this.
  guiGetRootNode()->Paint(CanvasDrawPort());
  EXPECT_EQ(Pixel(10, 20), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(80, 20), 0xFF404040u);
  EXPECT_EQ(Pixel(100, 10), 0xFF404040u);
}

} // namespace
