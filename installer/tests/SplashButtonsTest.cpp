// The splash page's button keys read apart from the page: the count of buttons, their boxes and the places
// of their captions.

#include "installer/InstallerDialog.h"
#include "installer/pages/SplashButtons.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how the splash page's keys are read without opening the page. A bare dialog object
// carries only the page name and the instance, which is enough for counting
// "Splash.ButtonNN.Label" keys; the box and caption readers are plain functions that take the
// key's text.
class SplashButtonsTest : public CInstallerTest {
protected:
  void SetUp() override {
    sbt_dlg.dlg_strName = "Splash";
    sbt_dlg.dlg_pinInstance = &it_inst;
  }
  class CKeysOnly : public CInstallerDialog {};
  CKeysOnly sbt_dlg;
};

} // namespace

TEST_F(SplashButtonsTest, TheButtonsAreTheConsecutiveLabelledOnesFromZero) {
  // Numbers are padded to two digits and simply grow longer from 100 on.
  EXPECT_EQ(std::string(insSplashButtonName(0).ConstData()), "Button00");
  EXPECT_EQ(std::string(insSplashButtonName(7).ConstData()), "Button07");
  EXPECT_EQ(std::string(insSplashButtonName(123).ConstData()), "Button123");

  EXPECT_EQ(insCountSplashButtons(sbt_dlg), 0);
  it_inst.SetVariable("Splash.Button00.Label", "Install");
  it_inst.SetVariable("Splash.Button01.Label", "Read me");
  it_inst.SetVariable("Splash.Button03.Label", "Quit");
  // A label set globally or for another page is not this page's.
  it_inst.SetVariable("Button02.Label", "Global");
  it_inst.SetVariable("Other.Button02.Label", "Other");
  // The count ends at the first number without a label, so 03 is left out while 02 is missing.
  // Once 02 is labelled, 03 joins it and the count goes from 2 to 4.
  EXPECT_EQ(insCountSplashButtons(sbt_dlg), 2);
  it_inst.SetVariable("Splash.Button02.Label", "Web");
  EXPECT_EQ(insCountSplashButtons(sbt_dlg), 4);
  // No upper limit.
  for (INDEX i = 4; i < 120; i++) it_inst.SetVariable("Splash." + insSplashButtonName(i) + ".Label", "x");
  EXPECT_EQ(insCountSplashButtons(sbt_dlg), 120);
}

TEST_F(SplashButtonsTest, ABoxKeepsTheDefaultsOfItsMissingParts) {
  struct Case {
    const char *strBox;
    SLONG aslExpected[4];
  };
  // Reading stops at the first part that is no number: in "1,2,x,4" the 4 is not used, and width
  // and height stay 100 and 20. Negative numbers are taken as they are.
  const Case aCases[] = {
      {"10,20,200,60", {10, 20, 200, 60}},
      {"10,20", {10, 20, 100, 20}},
      {"", {0, 0, 100, 20}},
      {"5", {5, 0, 100, 20}},
      {"1,2,x,4", {1, 2, 100, 20}},
      {"-5,7,30,-2", {-5, 7, 30, -2}},
      {"garbage", {0, 0, 100, 20}},
  };
  for (const Case &c : aCases) {
    // Starts from -1, which no row expects, so a part left unwritten would show.
    SLONG aslBox[4] = {-1, -1, -1, -1};
    insScanSplashBox(c.strBox, aslBox);
    for (INDEX i = 0; i < 4; i++) EXPECT_EQ(aslBox[i], c.aslExpected[i]) << "'" << c.strBox << "' part " << i;
  }
}

TEST_F(SplashButtonsTest, CaptionsSitWhereTheirKeysSayElseInTheMiddle) {
  struct Case {
    const char *strValue;
    GNodeAlignH gnah;
    GNodeAlignV gnav;
  };
  const Case aCases[] = {
      {"Left", GNAH_LEFT, GNAV_CENTER},    {"LEFT", GNAH_LEFT, GNAV_CENTER},  {"right", GNAH_RIGHT, GNAV_CENTER},
      {"Top", GNAH_CENTER, GNAV_TOP},      {"bottom", GNAH_CENTER, GNAV_BOTTOM}, {"", GNAH_CENTER, GNAV_CENTER},
      {"Centre", GNAH_CENTER, GNAV_CENTER}, {"Lefty", GNAH_CENTER, GNAV_CENTER},
  };
  for (const Case &c : aCases) {
    // Both readers get the same word, and each answers centre to one it does not know: "Left"
    // moves only the horizontal place, "Top" only the vertical. Case is ignored, but the whole
    // word must match, so "Lefty" is centred.
    EXPECT_EQ(insSplashAlignH(c.strValue), c.gnah) << c.strValue;
    EXPECT_EQ(insSplashAlignV(c.strValue), c.gnav) << c.strValue;
  }
}
