/*
 * Drives a radio control with simulated clicks, keys and direct calls, and checks its selection,
 * its change events, the bound enum member and the painted pixels. MakeRadio hooks a counter onto
 * the selection event, and tests zero that counter just before the step they measure. In the bound
 * tests a page source on the stack supplies the member: setting the data path builds the items, a
 * selection writes to the member, and idle steps bring outside changes back. Layout and painting
 * are compared with numbers worked out from the button image and the text size.
 */
#include "gui/controls/RadioControl.h"

#include "core/base/CodeGuard.h"
#include "core/testing/LogWatch.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/IconAugment.h"
#include "gui/controls/tests/SkinnedControlTest.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"

#include <gtest/gtest.h>

namespace {

constexpr INDEX SCAN_UP = 0x148, SCAN_DOWN = 0x150, SCAN_HOME = 0x147, SCAN_END = 0x14F;

// The context is the address given at subscription, here the fixture's counter, so the counter
// must live as long as an event can still arrive.
INDEX RadioCountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  return 1;
}

class RadioControlTest : public CSkinnedControlTest {
protected:
  // The default box is 150 - 10 = 140 wide, the button width the layout test expects. Callers
  // assert the result before use, because a failed Make comes back as null and is then not
  // subscribed either.
  CRadioControl *MakeRadio(const Box2l &box = {10, 10, 150, 60}) {
    CRadioControl *prc = static_cast<CRadioControl *>(Make("Control.Radio", box));
    if (prc != nullptr) guiSubscribeEvent(prc, IDENT("Message.SelectionChanged"), &rct_ctChanges, &RadioCountEvent, "Desc.Test");
    return prc;
  }
  IRadioControl *Interface(CRadioControl *prc) { return static_cast<IRadioControl *>(CGuiObject::GetInterface(prc)); }
  // Resolves the item's handle afresh on each call. The index isn't checked here and must be below
  // rc_ariItems.Count().
  static CRadioButton *Button(CRadioControl *prc, INDEX i) {
    return static_cast<CRadioButton *>(IGuiObject::GetObject(prc->rc_ariItems[i].ri_hrbButton.Get()));
  }
  // The count runs over the whole life of the watch, so a second report is expected as 2, not as
  // 1.
  static int GuardReports(const CLogWatch &lw) { return lw.CountContaining("Code guard was activated"); }

  INDEX rct_ctChanges = 0;
};

TEST_F(RadioControlTest, AnEnumBoundControlBuildsItsButtonsAndShowsTheValue) {
  CTestPageSource tps;
  tps.tps_tpd.tpd_lcChoice = LC_DECLINE;
  CRadioControl *prc = MakeRadio();
  ASSERT_NE(prc, nullptr);
  // The items exist as soon as the path is set; no idle step is needed before they are counted.
  prc->SetDataPath(tps.PathTo("tpd_lcChoice"), "");
  ASSERT_EQ(prc->rc_ariItems.Count(), 2);
  EXPECT_STREQ(prc->rc_ariItems[0].ri_idIdent.ConstData(), "GNR_RadioButtonID_0");
  EXPECT_STREQ(prc->rc_ariItems[1].ri_idIdent.ConstData(), "GNR_RadioButtonID_1");
  EXPECT_EQ(prc->rc_ariItems[1].ri_iValue, LC_DECLINE);
  EXPECT_STREQ(Button(prc, 0)->GetCaption().ConstData(), "I accept");
  EXPECT_STREQ(prc->rc_idSelected.ConstData(), "GNR_RadioButtonID_1");
  EXPECT_FALSE(Button(prc, 0)->IsOn());
  EXPECT_TRUE(Button(prc, 1)->IsOn());
  StepUntilIdle();
  // "I accept" is 8 x 7 = 56 (its space 3 less: 7 x 7 + 3 = 52) wide and 12 high; with the 11-pixel image
  // each button is max(12, 11) + 2 = 14 high, stacked from the top across the control's width.
  EXPECT_EQ(guiGetAbsoluteBox(Button(prc, 0)), (Box2l{0, 0, 140, 14}));
  EXPECT_EQ(guiGetAbsoluteBox(Button(prc, 1)), (Box2l{0, 14, 140, 28}));
  // The preferred width goes by the caption, 52 + 23 = 75, although the layout stretches the
  // button to the control's 140.
  EXPECT_EQ(Button(prc, 0)->GetPreferredSize(), (Vector2l{52 + 23, 14}));
  EXPECT_EQ(prc->GetPreferredSize().y, 28);
  // The page source dies at the end of this body, before TearDown runs, so the control must let go
  // of the path into it first.
  prc->ClearDataPath();
}

TEST_F(RadioControlTest, AClickSelectsWritesAndTellsOnce) {
  CTestPageSource tps;
  tps.tps_tpd.tpd_lcChoice = LC_ACCEPT;
  CRadioControl *prc = MakeRadio();
  ASSERT_NE(prc, nullptr);
  prc->SetDataPath(tps.PathTo("tpd_lcChoice"), "");
  StepUntilIdle();
  // Binding may already have moved the selection, so the count starts again and covers the click
  // alone.
  rct_ctChanges = 0;
  // The control's top is at 10 and the first button takes 14, so y = 29 lies 5 pixels inside the
  // second button.
  Click(30, 10 + 14 + 5);
  EXPECT_EQ(tps.tps_tpd.tpd_lcChoice, LC_DECLINE);
  EXPECT_EQ(rct_ctChanges, 1);
  EXPECT_FALSE(Button(prc, 0)->IsOn());
  EXPECT_TRUE(Button(prc, 1)->IsOn());

  // The member changed elsewhere moves the selection in idle, without a write back - once the control no
  // longer has the focus, which the click gave it.
  EXPECT_EQ(guiGetFocusedControl(), prc);
  tps.tps_tpd.tpd_lcChoice = LC_ACCEPT;
  StepUntilIdle();
  EXPECT_STREQ(prc->rc_idSelected.ConstData(), "GNR_RadioButtonID_1");
  guiSetFocusedControl(nullptr);
  StepUntilIdle();
  EXPECT_STREQ(prc->rc_idSelected.ConstData(), "GNR_RadioButtonID_0");
  prc->ClearDataPath();
}

TEST_F(RadioControlTest, KeysMoveTheSelectionAroundTheColumn) {
  CRadioControl *prc = MakeRadio();
  ASSERT_NE(prc, nullptr);
  IRadioControl *pirc = Interface(prc);
  // Keys on an empty control are taken and change nothing.
  guiSetFocusedControl(prc);
  StepUntilIdle();
  ASSERT_EQ(guiGetFocusedControl(), prc);
  PressKeys({SCAN_HOME});
  PressKeys({SCAN_END});
  EXPECT_TRUE(prc->rc_idSelected.IsEmpty());
  // All three items share the value 0, so the keys have to tell them apart by position and
  // identifier.
  for (const char *str : {"a", "b", "c"}) pirc->AddItem(str, 0, IDENT(str));
  struct Case {
    INDEX iScan;
    const char *strSelected;
  };
  // One running sequence: each row starts from the selection the row before left. Down on "c"
  // wraps to "a", and Up on "a" wraps to "c", so the rows can't be reordered.
  const Case acase[] = {
      {SCAN_UP, "c"}, // nothing selected: the last
      {SCAN_DOWN, "a"}, {SCAN_DOWN, "b"}, {SCAN_END, "c"}, {SCAN_DOWN, "a"}, {SCAN_UP, "c"}, {SCAN_HOME, "a"},
  };
  for (const Case &c : acase) {
    PressKeys({c.iScan});
    EXPECT_STREQ(prc->rc_idSelected.ConstData(), c.strSelected) << c.iScan;
  }
}

TEST_F(RadioControlTest, AnUnknownIdentifierKeepsTheSelectionAndIsReported) {
  CTestPageSource tps;
  CRadioControl *prc = MakeRadio();
  ASSERT_NE(prc, nullptr);
  prc->SetDataPath(tps.PathTo("tpd_lcChoice"), "");
  IRadioControl *pirc = Interface(prc);
  pirc->Select(IDENT("GNR_RadioButtonID_0"));
  EXPECT_EQ(tps.tps_tpd.tpd_lcChoice, LC_ACCEPT);
  rct_ctChanges = 0;
  // Rearmed before the watch opens, so that a guard tripped earlier in the run doesn't affect the
  // reports counted below.
  dbgRearmCodeGuards();
  CLogWatch lw;
  pirc->Select(IDENT("Nothing"));
  EXPECT_EQ(GuardReports(lw), 1);
  EXPECT_STREQ(pirc->GetSelected().ConstData(), "GNR_RadioButtonID_0");
  EXPECT_TRUE(Button(prc, 0)->IsOn());
  EXPECT_EQ(rct_ctChanges, 0);
  EXPECT_EQ(tps.tps_tpd.tpd_lcChoice, LC_ACCEPT);
  // No item holds 7: the answer is the empty identifier, and the miss is reported as well, which
  // brings the running count to 2.
  EXPECT_TRUE(pirc->FindItemByValue(7).IsEmpty());
  EXPECT_EQ(GuardReports(lw), 2);
  EXPECT_STREQ(pirc->FindItemByValue(1).ConstData(), "GNR_RadioButtonID_1");

  // The empty identifier clears it: the event goes out, and a bound control says it has nothing to store.
  pirc->Select(IDENT());
  EXPECT_TRUE(pirc->GetSelected().IsEmpty());
  EXPECT_EQ(rct_ctChanges, 1);
  EXPECT_EQ(lw.CountContaining("Can't find selected item in radio control"), 1);
  // With no item selected there is no value to write, so the member keeps the one stored by the
  // first Select.
  EXPECT_EQ(tps.tps_tpd.tpd_lcChoice, LC_ACCEPT);
  prc->ClearDataPath();
}

TEST_F(RadioControlTest, ItemsGetFreeIdentifiersAndRemovingTheSelectedOneWritesNothing) {
  CTestPageSource tps;
  CRadioControl *prc = MakeRadio();
  ASSERT_NE(prc, nullptr);
  IRadioControl *pirc = Interface(prc);
  EXPECT_STREQ(pirc->AddItem("x", 0, IDENT("gnr_radiobuttonid_0")).ConstData(), "gnr_radiobuttonid_0");
  // An empty identifier asks for a generated one. It comes out with number 1 and so doesn't clash
  // with the lower-case number 0 added above.
  EXPECT_STREQ(pirc->AddItem("y", 1, IDENT()).ConstData(), "GNR_RadioButtonID_1");
  pirc->Select(IDENT("GNR_RadioButtonID_1"));
  rct_ctChanges = 0;
  tps.tps_tpd.tpd_lcChoice = LC_ACCEPT;
  prc->RemoveItem(IDENT("GNR_RadioButtonID_1"));
  EXPECT_EQ(rct_ctChanges, 1);
  EXPECT_TRUE(prc->rc_idSelected.IsEmpty());
  EXPECT_EQ(prc->rc_ariItems.Count(), 1);
  // The removed button is really deleted here, before the size is asked for; one remaining button
  // gives 14.
  guiDeleteDestroyedObjects();
  EXPECT_EQ(prc->GetPreferredSize().y, 14);
}

TEST_F(RadioControlTest, AButtonPaintsItsImageAndCaptionByItsState) {
  CRadioControl *prc = MakeRadio();
  ASSERT_NE(prc, nullptr);
  IRadioControl *pirc = Interface(prc);
  pirc->AddItem("ab", 0, IDENT("a"));
  CRadioButton *prb = Button(prc, 0);
  // The port starts at the canvas origin, so the canvas pixels read below have the button's own
  // coordinates.
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 60, 15});
  struct Case {
    BOOL bOn;
    COLOR colImage;
    const char *strText;
  };
  const Case acase[] = {{FALSE, COL_SHEET_RADIO_OFF, "Color.Text_Normal"}, {TRUE, COL_SHEET_RADIO_ON, "Color.Text_Selected"}};
  // The "off" row has to come first, since nothing in the loop clears the selection again. The
  // black fill wipes the previous round's picture.
  for (const Case &c : acase) {
    if (c.bOn) pirc->Select(IDENT("a"));
    guiFillRect(&dp, IDENT("Color.Black"), nullptr);
    EXPECT_TRUE(prb->OnPaint(&dp));
    // The image at (3, (15 - 11) / 2 = 2); the caption from x 11 + 6 = 17, its ink a pixel further in.
    EXPECT_EQ(Pixel(3, 2), c.colImage);
    // The image's last pixel: 3 + 11 - 1 = 13 across and 2 + 11 - 1 = 12 down.
    EXPECT_EQ(Pixel(13, 12), c.colImage);
    EXPECT_EQ(Pixel(2, 2), 0xFF000000u);
    EXPECT_EQ(Pixel(18, 5), guiGetColor(IDENT(c.strText))) << c.bOn;
    EXPECT_EQ(Pixel(17, 5), 0xFF000000u);
  }
}

TEST_F(RadioControlTest, TheButtonsIconAugmentSaysWhichPictureStandsForItsState) {
  CRadioControl *prc = MakeRadio();
  ASSERT_NE(prc, nullptr);
  IRadioControl *pirc = Interface(prc);
  pirc->AddItem("ab", 0, IDENT("a"));
  CRadioButton *prb = Button(prc, 0);
  IIconAugment *piia = guiFindIconAugment(prb);
  ASSERT_NE(piia, nullptr);
  for (const char *strRole : {"ImageIdent.Radio_On", "ImageIdent.Radio_Off"}) {
    EXPECT_EQ(IIconAugment::GetIconSize(piia, IDENT(strRole)), (Vector2l{11, 11})) << strRole;
  }
  // This button's "on" picture is the 10 x 10 check mark instead: the picture and the caption's place follow.
  CIconAugment *pia = static_cast<CIconAugment *>(IGNAugment::GetAugment(piia));
  // Only the "on" entry is exchanged, in this button's own augment, and before the painting that
  // looks it up.
  for (INDEX i = 0; i < pia->ia_aihIcons.Count(); i++) {
    if (pia->ia_aihIcons[i].ih_idIdentififer == IDENT("ImageIdent.Radio_On")) {
      pia->ia_aihIcons[i].ih_idIcon = IDENT("Icon.Check_Enabled");
    }
  }
  pirc->Select(IDENT("a"));
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 60, 15});
  guiFillRect(&dp, IDENT("Color.Black"), nullptr);
  EXPECT_TRUE(prb->OnPaint(&dp));
  // The mark at (3, (15 - 10) / 2 = 2) to (12, 11); the caption from x 10 + 6 = 16, its ink a pixel in.
  EXPECT_EQ(Pixel(3, 2), COL_SHEET_CHECK);
  EXPECT_EQ(Pixel(12, 11), COL_SHEET_CHECK);
  // With the 11-pixel image this pixel was still part of the picture; the 10-pixel mark ends at
  // (12, 11), so the background shows.
  EXPECT_EQ(Pixel(13, 12), 0xFF000000u);
  EXPECT_EQ(Pixel(17, 5), guiGetColor(IDENT("Color.Text_Selected")));
  EXPECT_EQ(Pixel(16, 5), 0xFF000000u);
}

} // namespace
