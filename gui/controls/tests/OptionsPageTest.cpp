// A page as the installer builds them: a label bound to a number, a licence choice bound to a two-value
// enum, a check box bound to a BOOL and an OK button whose command is available only once the licence is
// accepted, driven by clicks, Space and the arrow keys and read back as pixels.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/ButtonControl.h"
#include "gui/controls/CheckBoxControl.h"
#include "gui/controls/GroupControl.h"
#include "gui/controls/LabelControl.h"
#include "gui/controls/RadioControl.h"
#include "gui/controls/tests/SkinnedControlTest.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinPreferences.h"

#include <gtest/gtest.h>

namespace {

constexpr INDEX OPT_SCAN_SPACE = 0x39, OPT_SCAN_UP = 0x148, OPT_SCAN_DOWN = 0x150;

CTestPageSource *g_ptpsPage = nullptr;
INDEX g_ctOk = 0;
INDEX ExecuteOk(void *) { return ++g_ctOk, 1; }
INDEX IsOkAvailable(void *) { return g_ptpsPage != nullptr && g_ptpsPage->tps_tpd.tpd_lcChoice == LC_ACCEPT; }

INDEX OptionsCountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  return 1;
}

class OptionsPageTest : public CSkinnedControlTest {
protected:
  void SetUp() override {
    CSkinnedControlTest::SetUp();
    g_ptpsPage = &opt_tps;
    g_ctOk = 0;
    CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Command.PageOk", "", &ExecuteOk, &IsOkAvailable);
    opt_tps.tps_tpd.tpd_lcChoice = LC_DECLINE;
    opt_tps.tps_tpd.tpd_iCount = 7;
    CGuiNode *pgnPage = Make("Control.Holder", {0, 0, 160, 120});
    opt_plc = static_cast<CLabelControl *>(Make("Control.Label", {4, 2, 100, 16}, pgnPage));
    // The picture in the top-right corner, the frame round the licence choice, and a group of push
    // buttons showing the same choice.
    opt_pbcImage = Make("Control.Image", {140, 2, 160, 22}, pgnPage);
    opt_pbcFrame = Make("Control.Frame", {2, 16, 152, 48}, pgnPage);
    opt_pgc = static_cast<CGroupControl *>(Make("Control.Group", {4, 106, 156, 120}, pgnPage));
    // Inside the frame: at (4, 18) to (150, 46) on the page.
    opt_prc = static_cast<CRadioControl *>(Make("Control.Radio", {2, 2, 148, 30}, opt_pbcFrame));
    opt_pcbc = static_cast<CCheckBoxControl *>(Make("Control.CheckBox", {4, 50, 150, 70}, pgnPage));
    opt_pbtc = static_cast<CButtonControl *>(Make("Control.Button", {40, 80, 118, 104}, pgnPage));
    ASSERT_NE(opt_pbtc, nullptr);
    opt_plc->SetDataPath(opt_tps.PathTo("tpd_iCount"), "");
    opt_prc->SetDataPath(opt_tps.PathTo("tpd_lcChoice"), "");
    opt_pcbc->SetDataPath(opt_tps.PathTo("tpd_bShortcut"), "");
    opt_pgc->SetDataPath(opt_tps.PathTo("tpd_lcChoice"), "");
    opt_pbcImage->SetImage(IDENT(), IDENT("Icon.Check_Disabled"));
    opt_pbcFrame->SetCaption("Licence");
    opt_pcbc->SetCaption("Shortcut");
    opt_pbtc->SetCaption("OK");
    opt_pbtc->SetCommand(IDENT("Command.PageOk"), "");
    guiSubscribeEvent(opt_prc, IDENT("Message.SelectionChanged"), &opt_ctChoices, &OptionsCountEvent, "Desc.Test");
    guiSubscribeEvent(opt_pcbc, IDENT("State changed event"), &opt_ctToggles, &OptionsCountEvent, "Desc.Test");
    StepUntilIdle();
  }
  void TearDown() override {
    g_ptpsPage = nullptr;
    // The source dies with the fixture: the controls let go of it first.
    for (CBaseControl *pbc : {static_cast<CBaseControl *>(opt_plc), static_cast<CBaseControl *>(opt_prc),
                              static_cast<CBaseControl *>(opt_pcbc), static_cast<CBaseControl *>(opt_pgc)}) {
      if (pbc != nullptr) pbc->ClearDataPath();
    }
    CSkinnedControlTest::TearDown();
  }
  BOOL OkLocked() { return guiIsNodeLockedInGroup(opt_pbtc, IDENT("LockGroup.InaccessibleCommand")); }
  void PaintPage() {
    StepUntilIdle();
    guiGetRootNode()->Paint(CanvasDrawPort());
  }

  CTestPageSource opt_tps;
  CLabelControl *opt_plc = nullptr;
  CRadioControl *opt_prc = nullptr;
  CCheckBoxControl *opt_pcbc = nullptr;
  CButtonControl *opt_pbtc = nullptr;
  CBaseControl *opt_pbcImage = nullptr;
  CBaseControl *opt_pbcFrame = nullptr;
  CGroupControl *opt_pgc = nullptr;
  INDEX opt_ctChoices = 0;
  INDEX opt_ctToggles = 0;
};

TEST_F(OptionsPageTest, TheLicenceChoiceLocksAndUnlocksOkAndTheKeysAndClicksWriteTheMembers) {
  // Declined: OK cannot be pressed.
  EXPECT_STREQ(opt_prc->rc_idSelected.ConstData(), "GNR_RadioButtonID_1");
  EXPECT_TRUE(OkLocked());
  Click(79, 92);
  EXPECT_EQ(g_ctOk, 0);

  // "I accept" is the radio's first button, 18 to 32.
  Click(30, 25);
  EXPECT_EQ(opt_tps.tps_tpd.tpd_lcChoice, LC_ACCEPT);
  EXPECT_EQ(opt_ctChoices, 1);
  EXPECT_EQ(guiGetFocusedControl(), opt_prc);
  StepUntilIdle();
  EXPECT_FALSE(OkLocked());
  // The group shows the same member: its accept button is pushed in idle.
  EXPECT_EQ(opt_pgc->FindMemberOfValue(LC_ACCEPT), 0);
  EXPECT_EQ(opt_pgc->gm_idPushedMember, opt_pgc->gc_agmMembers[0].gm_idMember);

  // The arrows move the choice and OK follows it.
  PressKeys({OPT_SCAN_DOWN});
  EXPECT_EQ(opt_tps.tps_tpd.tpd_lcChoice, LC_DECLINE);
  StepUntilIdle();
  EXPECT_TRUE(OkLocked());
  PressKeys({OPT_SCAN_UP});
  EXPECT_EQ(opt_tps.tps_tpd.tpd_lcChoice, LC_ACCEPT);
  StepUntilIdle();
  EXPECT_FALSE(OkLocked());
  EXPECT_EQ(opt_ctChoices, 3);

  // The check box.
  Click(10, 60);
  EXPECT_EQ(opt_tps.tps_tpd.tpd_bShortcut, 1);
  EXPECT_EQ(opt_ctToggles, 1);

  // OK by the mouse, then by Space now that it has the focus.
  Click(79, 92);
  EXPECT_EQ(g_ctOk, 1);
  EXPECT_EQ(guiGetFocusedControl(), opt_pbtc);
  PressKeys({OPT_SCAN_SPACE});
  EXPECT_EQ(g_ctOk, 2);

  // The label follows its number in idle.
  opt_tps.tps_tpd.tpd_iCount = 42;
  StepUntilIdle();
  EXPECT_STREQ(opt_plc->GetCaption().ConstData(), "42");
}

TEST_F(OptionsPageTest, TheMarksAndTheFocusFrameAreDrawn) {
  Click(30, 25);  // accept
  Click(10, 60);  // check
  StepUntilIdle(); // OK is unlocked in idle
  Click(79, 92);  // OK, which keeps the focus
  ASSERT_EQ(guiGetFocusedControl(), opt_pbtc);
  PaintPage();
  // The check box's mark: its 3D border is 2 wide, the mark at x 4 + 2 + 4 = 10, y 50 + (20 - 10) / 2 = 55.
  EXPECT_EQ(Pixel(10, 55), COL_SHEET_CHECK);
  EXPECT_EQ(Pixel(19, 64), COL_SHEET_CHECK);
  // The radio's images, 3 pixels in and centred in their 14-pixel rows: on at y 18 + 1, off at y 32 + 1.
  EXPECT_EQ(Pixel(7, 19), COL_SHEET_RADIO_ON);
  EXPECT_EQ(Pixel(7, 33), COL_SHEET_RADIO_OFF);
  // The picture at its box's corner.
  EXPECT_EQ(Pixel(140, 2), COL_SHEET_CHECK_DISABLED);
  EXPECT_EQ(Pixel(149, 11), COL_SHEET_CHECK_DISABLED);
  // The focused OK is framed by the dark outer line of the active border.
  EXPECT_EQ(Pixel(40, 92), 0xFF404040u);
  EXPECT_EQ(Pixel(79, 80), 0xFF404040u);

  // Unchecked, declined and unfocused.
  Click(10, 60);
  Click(30, 39);
  PaintPage();
  EXPECT_EQ(Pixel(10, 55), guiGetColor(IDENT("EnabledCheckBoxFillColor")));
  EXPECT_EQ(Pixel(7, 19), COL_SHEET_RADIO_OFF);
  EXPECT_EQ(Pixel(7, 33), COL_SHEET_RADIO_ON);
  EXPECT_EQ(Pixel(40, 92), 0xFFFFFFFFu) << "the normal border is white on the left";
}

} // namespace
