/*
 * Checks the message box from its answer codes to the position of its controls. Two tests call the
 * pure functions that normalise a default answer and map a button's position to an answer; the
 * others run guiMessageBox with scripted steps that end it. ShowBox copies the layout from inside
 * such a step, while the controls exist, and the tests compare it with sums worked out by hand.
 * Those sums rest on the measures of the test font, which a test of its own checks.
 */
#include "gui/commondialogs/MessageDialog.h"

#include "gui/augments/ModalAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ButtonControl.h"
#include "gui/controls/EditControl.h"
#include "gui/controls/ImageControl.h"
#include "gui/core/GuiNode.h"
#include "gui/core/SkinRegistries.h"
#include "gui/commondialogs/tests/CommonDialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MessageDlgCodes, DefaultsAreNormalisedToWhatTheSetShows) {
  struct Case {
    ULONG ulSet, ulDefault, ulNormal;
  };
  // A default for which the set shows no button becomes the first button: MDB_YESNO with
  // MDR_CANCEL gives MDR_OK, which is the code of Yes, and MDB_CUSTOM2 with MDR_OK gives
  // MDR_BUTTON1. Sets 9 and 0 have no buttons to choose from, so their default passes unchanged.
  const Case acase[] = {
      {MDB_OK, MDR_CANCEL, MDR_OK},          {MDB_OK, 7, MDR_OK},
      {MDB_OKCANCEL, MDR_CANCEL, MDR_CANCEL}, {MDB_OKCANCEL, MDR_NO, MDR_OK},
      {MDB_YESNO, MDR_NO, MDR_NO},            {MDB_YESNO, MDR_CANCEL, MDR_OK},
      {MDB_YESNOCANCEL, MDR_CANCEL, MDR_CANCEL}, {MDB_YESNOCANCEL, 999, MDR_OK},
      {MDB_CUSTOM1, MDR_BUTTON3, MDR_BUTTON1}, {MDB_CUSTOM2, MDR_OK, MDR_BUTTON1},
      {MDB_CUSTOM2, MDR_BUTTON2, MDR_BUTTON2}, {MDB_CUSTOM3, MDR_BUTTON3, MDR_BUTTON3},
      {MDB_CUSTOM3, 107, MDR_BUTTON1},        {9, 555, 555},
      {0, MDR_NO, MDR_NO},
  };
  for (const Case &c : acase) {
    EXPECT_EQ(guiNormalizeMessageDlgDefault(c.ulSet, c.ulDefault), c.ulNormal) << c.ulSet << " " << c.ulDefault;
  }
}

TEST(MessageDlgCodes, PositionsMapToTheFixedButtons) {
  struct Case {
    ULONG ulSet, ulResult, ulMapped;
  };
  // Only positions in the fixed sets are translated: the second button is MDR_CANCEL in
  // MDB_OKCANCEL but MDR_NO in MDB_YESNO. Codes that are answers already, custom sets and the
  // unknown set 9 pass through.
  const Case acase[] = {
      {MDB_OK, MDR_BUTTON1, MDR_OK},          {MDB_OKCANCEL, MDR_BUTTON2, MDR_CANCEL},
      {MDB_YESNO, MDR_BUTTON2, MDR_NO},       {MDB_YESNOCANCEL, MDR_BUTTON3, MDR_CANCEL},
      {MDB_YESNOCANCEL, MDR_BUTTON1, MDR_OK}, {MDB_CUSTOM2, MDR_BUTTON2, MDR_BUTTON2},
      {MDB_YESNO, MDR_NO, MDR_NO},            {MDB_CUSTOM1, MDR_OK, MDR_OK},
      {9, MDR_BUTTON1, MDR_BUTTON1},
  };
  for (const Case &c : acase) {
    EXPECT_EQ(guiMapMessageDlgResult(c.ulSet, c.ulResult), c.ulMapped) << c.ulSet << " " << c.ulResult;
  }
}

class MessageDialogTest : public CCommonDialogTest {};

TEST_F(MessageDialogTest, EveryWayOfEndingABoxGivesItsCode) {
  struct Case {
    const char *strName;
    ULONG ulSet, ulDefault;
    // A caption to press, or "" for a key, or "close".
    const char *strPress;
    INDEX iKey;
    ULONG ulResult;
  };
  // Enter answers with the normalised default, so 999 ends as MDR_OK and MDR_BUTTON3 with only two
  // custom buttons as MDR_BUTTON1. Set 9 has no buttons, and its 555 comes back as given. Escape
  // gives MDR_CANCEL whatever the set and the default are.
  const Case acase[] = {
      {"yes/no Enter", MDB_YESNO, MDR_OK, "", SC_ENTER, MDR_OK},
      {"yes/no No", MDB_YESNO, MDR_OK, "&No", 0, MDR_NO},
      {"yes/no Yes", MDB_YESNO, MDR_NO, "&Yes", 0, MDR_OK},
      // No Cancel button shows, yet Escape and a close answer Cancel.
      {"yes/no Escape", MDB_YESNO, MDR_OK, "", SC_ESCAPE, MDR_CANCEL},
      {"yes/no close", MDB_YESNO, MDR_OK, "close", 0, MDR_CANCEL},
      {"yes/no/cancel odd default", MDB_YESNOCANCEL, 999, "", SC_ENTER, MDR_OK},
      {"yes/no/cancel No default", MDB_YESNOCANCEL, MDR_NO, "", SC_ENTER, MDR_NO},
      {"yes/no/cancel Cancel", MDB_YESNOCANCEL, MDR_NO, "Cancel", 0, MDR_CANCEL},
      {"OK any default", MDB_OK, MDR_BUTTON2, "", SC_ENTER, MDR_OK},
      {"OK pressed", MDB_OK, MDR_CANCEL, "OK", 0, MDR_OK},
      {"OK/Cancel Cancel", MDB_OKCANCEL, MDR_OK, "Cancel", 0, MDR_CANCEL},
      {"custom Enter", MDB_CUSTOM2, MDR_BUTTON3, "", SC_ENTER, MDR_BUTTON1},
      {"custom first", MDB_CUSTOM2, MDR_BUTTON3, "Keep", 0, MDR_BUTTON1},
      {"custom second", MDB_CUSTOM2, MDR_BUTTON3, "Drop", 0, MDR_BUTTON2},
      {"custom Escape", MDB_CUSTOM2, MDR_BUTTON2, "", SC_ESCAPE, MDR_CANCEL},
      {"no buttons Enter", 9, 555, "", SC_ENTER, 555},
      {"no buttons Escape", 9, 555, "", SC_ESCAPE, MDR_CANCEL},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    Script({[&](CCommonDialog *pcdl) {
      // The key is tested first because rows with a key have an empty caption, which names no
      // button.
      if (c.iKey != 0) {
        PostKey(c.iKey);
      } else if (std::string(c.strPress) == "close") {
        guiRequestClose(pcdl->GetHost(), TRUE);
      } else {
        Press(FindByCaption(pcdl, c.strPress));
      }
    }});
    // The custom captions are passed for every set; the fixed sets still show their own, which the
    // "&No" and "OK" rows rely on.
    EXPECT_EQ(guiMessageBox("Question", "Go on?", c.ulSet, c.ulDefault, IDENT(), "Keep", "Drop", nullptr),
              c.ulResult);
    // Each box must be completely gone before the next row opens another.
    EXPECT_EQ(guiGetRunningCommonDialog(), nullptr);
    EXPECT_EQ(guiGetModalDepth(), 0);
  }
}

TEST_F(MessageDialogTest, ABoxWithoutButtonsShowsOnlyItsText) {
  std::vector<CButtonControl *> apbtc;
  std::vector<CEditControl *> apec;
  Script({[&](CCommonDialog *pcdl) {
    apbtc = ControlsOf<CButtonControl>(pcdl);
    apec = ControlsOf<CEditControl>(pcdl);
    ASSERT_EQ(apec.size(), 1u);
    EXPECT_EQ(std::string(apec[0]->GetText().ConstData()), "Nothing to press");
    // The text is for reading only.
    EXPECT_TRUE(apec[0]->ec_bReadOnly);
    pcdl->Reject();
  }});
  // The default is MDR_OK, but Reject answers Cancel, so the default does not leak into a box that
  // was closed without a choice.
  EXPECT_EQ(guiMessageBox("Note", "Nothing to press", 0, MDR_OK, IDENT()), ULONG(MDR_CANCEL));
  EXPECT_TRUE(apbtc.empty());
}

// The client size, the text's box, the icon's box and the buttons' boxes of a box as it runs.
struct ShownBox {
  Vector2l vClient = {0, 0};
  Box2l boxText = {};
  std::vector<Box2l> aboxIcons;
  std::vector<Box2l> aboxButtons;
};

// Runs a box just long enough to copy its layout. The answer of guiMessageBox is dropped, since
// the step ends the box with Reject each time.
ShownBox ShowBox(CCommonDialogTest &t, const char *strCaption, const char *strText, ULONG ulSet, IDENT idIcon,
                 const char *strCustom1 = nullptr, const char *strCustom2 = nullptr,
                 const char *strCustom3 = nullptr) {
  ShownBox s;
  t.Script({[&](CCommonDialog *pcdl) {
    // Pending work is finished first, so that the boxes read below are the final ones.
    t.StepUntilIdle();
    s.vClient = CCommonDialogTest::ClientSize(pcdl);
    // Keeps the box of the last edit control found; a message box has just one, its text.
    for (CEditControl *pec : CCommonDialogTest::ControlsOf<CEditControl>(pcdl)) s.boxText = CCommonDialogTest::RelativeBox(pec);
    for (CImageControl *pic : CCommonDialogTest::ControlsOf<CImageControl>(pcdl)) {
      s.aboxIcons.push_back(CCommonDialogTest::RelativeBox(pic));
    }
    for (CButtonControl *pbtc : CCommonDialogTest::ControlsOf<CButtonControl>(pcdl)) {
      s.aboxButtons.push_back(CCommonDialogTest::RelativeBox(pbtc));
    }
    pcdl->Reject();
  }});
  guiMessageBox(strCaption, strText, ulSet, MDR_OK, idIcon, strCustom1, strCustom2, strCustom3);
  return s;
}

// If the font changes, this test fails too and so tells a changed measure from a broken layout.
// Half of the 400 for "WW" is the 200 for "W" used with the custom buttons.
TEST_F(MessageDialogTest, TheTestFontMeasuresAsTheLayoutsBelowAssume) {
  EXPECT_EQ(guiGetDialogTextExtent("Hi").x, 14.0f);
  EXPECT_EQ(guiGetDialogTextExtent("Hi").y, 12.0f);
  EXPECT_EQ(guiGetDialogTextExtent("WW").x, 400.0f);
}

TEST_F(MessageDialogTest, ALongCaptionWidensTheBoxAndTheTextStartsAt32) {
  // "WW" is 400 wide; the text "Hi" 14 x 12: content height 20, client height 72; one button 80 wide
  // centred on 200, 40 below the top (20 + 20), 22 high.
  const ShownBox s = ShowBox(*this, "WW", "Hi", MDB_OK, IDENT());
  EXPECT_EQ(s.vClient.x, 400);
  EXPECT_EQ(s.vClient.y, 72);
  // The text's box is 16 wider and 8 higher than the text: 32 + 14 + 16 = 62 and 10 + 12 + 8 = 30.
  CCommonDialogTest::ExpectBox(s.boxText, 32, 10, 62, 30);
  EXPECT_TRUE(s.aboxIcons.empty());
  ASSERT_EQ(s.aboxButtons.size(), 1u);
  CCommonDialogTest::ExpectBox(s.aboxButtons[0], 160, 40, 240, 62);
}

TEST_F(MessageDialogTest, AShortBoxIsNeverNarrowerThan192) {
  // Caption 28, row 80 + 64, text 32 + 14 + 16 + 32 = 94: all below the least width.
  const ShownBox s = ShowBox(*this, "Note", "Hi", MDB_OK, IDENT());
  EXPECT_EQ(s.vClient.x, 192);
  ASSERT_EQ(s.aboxButtons.size(), 1u);
  // Centred on 192 / 2 = 96, the 80 wide button runs from 56 to 136.
  CCommonDialogTest::ExpectBox(s.aboxButtons[0], 56, 40, 136, 62);
}

TEST_F(MessageDialogTest, AnIconMovesTheTextTo96AndSetsTheHeight) {
  gtfSaveIconSheet();
  // The name refers to the sheet saved just before, and 32 x 32 is the size the sums below use for
  // the icon.
  guiRegisterIcon(IDENT("Icon.Question"), "Icons.tex", 0, 0, 32, 32);
  // Content height max(32, 20) = 32, client height 84; two buttons of 80 with 16 between them: row 176 + 64 =
  // 240 is the widest term (32 + 32 + 32 + 30 + 32 = 158); centre 120; buttons 52 from the top.
  const ShownBox s = ShowBox(*this, "Note", "Hi", MDB_YESNO, IDENT("Icon.Question"));
  EXPECT_EQ(s.vClient.x, 240);
  EXPECT_EQ(s.vClient.y, 84);
  ASSERT_EQ(s.aboxIcons.size(), 1u);
  CCommonDialogTest::ExpectBox(s.aboxIcons[0], 32, 10, 64, 42);
  // The text starts after margin, icon and gap, 32 + 32 + 32 = 96; without an icon it starts at
  // 32.
  CCommonDialogTest::ExpectBox(s.boxText, 96, 10, 126, 30);
  ASSERT_EQ(s.aboxButtons.size(), 2u);
  // The pair is 80 + 16 + 80 = 176 wide and starts at 120 - 88 = 32; the second button follows at
  // 32 + 80 + 16 = 128.
  CCommonDialogTest::ExpectBox(s.aboxButtons[0], 32, 52, 112, 74);
  CCommonDialogTest::ExpectBox(s.aboxButtons[1], 128, 52, 208, 74);
}

TEST_F(MessageDialogTest, ThreeCustomButtonsShareTheWidestCaption) {
  // "W" 200 + 32 = 232 for every button, a null caption counts as empty; row 3 * 232 + 32 = 728, width 792,
  // centre 396; centres 148, 396 and 644, each button 116 either side.
  const ShownBox s = ShowBox(*this, "Pick", "Hi", MDB_CUSTOM3, IDENT(), "Alpha", "W", nullptr);
  EXPECT_EQ(s.vClient.x, 792);
  ASSERT_EQ(s.aboxButtons.size(), 3u);
  // The row starts at (792 - 728) / 2 = 32, and a gap of 16 follows each of the first two buttons,
  // as from 264 to 280.
  CCommonDialogTest::ExpectBox(s.aboxButtons[0], 32, 40, 264, 62);
  CCommonDialogTest::ExpectBox(s.aboxButtons[1], 280, 40, 512, 62);
  CCommonDialogTest::ExpectBox(s.aboxButtons[2], 528, 40, 760, 62);
}

} // namespace
