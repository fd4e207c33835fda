// The radio choice page in the installer's 500 by 375 main window: a column of radio buttons from the keys
// "Choice0" to "Choice9" at the bottom of the area right of the logo, the one that "SelectedChoice" names
// chosen, and the user's choice written back to that key, so that it survives Back and Next.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/RadioControl.h"
#include "gui/core/SkinPreferences.h"
#include "installer/pages/Frame.h"
#include "installer/tests/PagesGuiSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLOR COL_RADIO_WHITE = 0xFFFFFFFF;
constexpr COLOR COL_RADIO_BLACK = 0xFF000000;

class RadioChoicePageTest : public CPagesTest {
protected:
  void SetUp() override {
    CPagesTest::SetUp();
    StartInstallerGui();
    Set("Mode.Class", "CInsDlgRadioChoice");
    Set("Mode.Next", "After");
    Set("Mode.Back", "Before");
  }
  CInsDlgRadioChoice *Page() {
    CInsDlgRadioChoice *prc = dynamic_cast<CInsDlgRadioChoice *>(MakePage("Mode"));
    EXPECT_NE(prc, nullptr);
    return prc;
  }
  void SetChoices(const std::vector<const char *> &astrChoices) {
    for (size_t i = 0; i < astrChoices.size(); i++) Set(("Mode.Choice" + std::to_string(i)).c_str(), astrChoices[i]);
  }
  static CRadioControl *Radio(CInsDlgRadioChoice *prc) { return guiGetRadioControl(prc->dlg_pibcRadio); }
  static CRadioButton *Button(CInsDlgRadioChoice *prc, INDEX i) {
    return static_cast<CRadioButton *>(IGuiObject::GetObject(Radio(prc)->rc_ariItems[i].ri_hrbButton.Get()));
  }
  // The number of the button that is on, -1 for none.
  static INDEX Chosen(CInsDlgRadioChoice *prc) {
    INDEX iOn = -1;
    for (INDEX i = 0; i < Radio(prc)->rc_ariItems.Count(); i++) {
      if (Button(prc, i)->IsOn()) iOn = i;
    }
    return iOn;
  }
  // The middle of a button's 11 by 11 bullet: 3 pixels in from its left and centred in its 14 rows.
  COLOR BulletMiddle(CInsDlgRadioChoice *prc, INDEX i) {
    const Box2l box = WindowBox(Button(prc, i));
    return WindowPixel(box.x0 + 8, box.y0 + 6);
  }
};

} // namespace

// The area right of the logo runs from x 163 to the client's right edge at 498 and from the top to the button
// strip at y 304. The radio control is 40 in from both sides, its bottom 10 above the strip and its top 15
// more per choice: with three choices from 304 - 55 = 249 to 294, with ten from 304 - 160 = 144.
TEST_F(RadioChoicePageTest, OneButtonForEachLeadingChoiceStackedAboveTheButtonStrip) {
  struct Case {
    const char *strWhat;
    std::vector<const char *> astrChoices;
    INDEX ctButtons;
    Box2l boxRadio;
  };
  const std::vector<const char *> astrEleven = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  const Case aCases[] = {
      {"three", {"Full", "Compact", "Custom"}, 3, {203, 249, 458, 294}},
      {"the first empty choice ends the column", {"Full", "Compact", "", "Custom"}, 2, {203, 264, 458, 294}},
      {"at most ten", astrEleven, 10, {203, 144, 458, 294}},
  };
  for (const Case &c : aCases) {
    for (INDEX i = 0; i < 11; i++) Set(("Mode.Choice" + std::to_string(i)).c_str(), "");
    SetChoices(c.astrChoices);
    CInsDlgRadioChoice *prc = Page();
    ASSERT_NE(prc, nullptr) << c.strWhat;
    ASSERT_NE(Radio(prc), nullptr) << c.strWhat;
    EXPECT_EQ(Radio(prc)->rc_ariItems.Count(), c.ctButtons) << c.strWhat;
    EXPECT_EQ(WindowBox(prc->dlg_pibcRadio), c.boxRadio) << c.strWhat;
    // The logo page's check boxes have no "Value%1" keys here.
    EXPECT_EQ(prc->dlg_apibcCheckBoxes.Count(), 0) << c.strWhat;
  }
}

TEST_F(RadioChoicePageTest, TheSelectedChoiceIsShownAndTheUsersChoiceSurvivesBackAndNext) {
  Set("ProductName", "Kel");
  Set("Mode.Title", "Install <ProductName>");
  SetChoices({"Full <ProductName>", "Compact", "Custom"});
  struct Case {
    const char *strSelected;
    INDEX iChosen;
  };
  // Empty or not a number chooses the first; a number without its button chooses none, and then Next waits
  // for the user's choice.
  const Case aCases[] = {{"1", 1}, {"2", 2}, {"", 0}, {"many", 0}, {"3", -1}, {"-1", -1}};
  for (const Case &c : aCases) {
    Set("Mode.SelectedChoice", c.strSelected);
    CInsDlgRadioChoice *prc = Page();
    ASSERT_NE(prc, nullptr) << c.strSelected;
    EXPECT_EQ(Chosen(prc), c.iChosen) << c.strSelected;
    // Showing the key's choice writes nothing back.
    EXPECT_EQ(Get("Mode.SelectedChoice"), c.strSelected);
    EXPECT_EQ(guiIsNodeEnabled(prc->dlg_pibcNext->GetNode()), c.iChosen >= 0) << c.strSelected;
  }

  Set("Mode.SelectedChoice", "1");
  CInsDlgRadioChoice *prc = Page();
  ASSERT_NE(prc, nullptr);
  // The title is expanded, the choices' captions are not.
  EXPECT_STREQ(guiControlGetCaption(prc->dlg_pibcTitle), "Install Kel");
  EXPECT_STREQ(Button(prc, 0)->GetCaption(), "Full <ProductName>");
  EXPECT_EQ(BulletMiddle(prc, 0), COL_RADIO_WHITE);
  EXPECT_EQ(BulletMiddle(prc, 1), COL_RADIO_BLACK);
  SaveScreen("RadioChoicePage");
  // The user chooses the first: the key follows, and the bullets.
  Button(prc, 0)->OnAccelerate();
  Settle();
  EXPECT_EQ(Get("Mode.SelectedChoice"), "0");
  EXPECT_EQ(BulletMiddle(prc, 0), COL_RADIO_BLACK);
  EXPECT_EQ(BulletMiddle(prc, 1), COL_RADIO_WHITE);
  // By keys in the running page: Arrow Down twice in the focused radio control, then Next (Alt+N).
  guiSetFocusedControl(guiGetControl(prc->dlg_pibcRadio));
  CInstallerDialog *pid = RunCurrentPage("key Arrow Down\nidle\nkey Arrow Down\nidle\nsave " +
                                         ScreenPath("RadioChoicePage_Keys") + "\nkey Left Alt + N\n");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_NEXT);
  EXPECT_EQ(Get("Mode.SelectedChoice"), "2");
  // Shown again (after Back), the page is built from the key as it was left.
  prc = Page();
  ASSERT_NE(prc, nullptr);
  EXPECT_EQ(Chosen(prc), 2);
}

// A choice that names no button leaves Next disabled, so the page never passes that number on; the user's
// choice writes its number and lets Next go.
TEST_F(RadioChoicePageTest, NextWaitsForAChoiceWhenTheKeyNamesNoButton) {
  SetChoices({"Full", "Compact", "Custom"});
  Set("Mode.SelectedChoice", "7");
  CInsDlgRadioChoice *prc = Page();
  ASSERT_NE(prc, nullptr);
  EXPECT_EQ(Chosen(prc), -1);
  EXPECT_FALSE(guiIsNodeEnabled(prc->dlg_pibcNext->GetNode()));
  Button(prc, 1)->OnAccelerate();
  Settle();
  EXPECT_EQ(Get("Mode.SelectedChoice"), "1");
  EXPECT_TRUE(guiIsNodeEnabled(prc->dlg_pibcNext->GetNode()));
}
