/*
 * Paints separator controls and compares single pixels, then checks the direction and preferred
 * size that each style gives. The fixture starts a 64 x 64 GUI and stops a test early if the two
 * separator tones are not the expected ones, since the pixel checks rest on them. Controls are
 * made first, PaintAll draws them, and only then are pixels read.
 */
#include "gui/controls/SeparatorControl.h"

#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/SkinPreferences.h"

#include <string>

#include <gtest/gtest.h>

namespace {

constexpr COLOR SEP_GREY = 0xFF808080;
constexpr COLOR SEP_WHITE = 0xFFFFFFFF;

class SeparatorControlTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(64, 64);
    // The default style's two tones.
    ASSERT_EQ(guiGetColor(IDENT("Separator.Color1")), SEP_GREY);
    ASSERT_EQ(guiGetColor(IDENT("Separator.Color2")), SEP_WHITE);
  }
};

TEST_F(SeparatorControlTest, TheTwoLinesRunThroughTheMiddleOfTheBox) {
  // 10 high: lines at y 5 and 6. 7 wide: lines at x 3 and 4.
  CBaseControl *pbcH = MakeControl("Control.Separator_Horizontal", nullptr, Box2l{0, 0, 40, 10}, "H");
  // The box is 57 - 50 = 7 wide, so the grey line is at 50 + 3 = 53 and the white one at 54. The
  // pixels at 52 and 55 must still be paper, which proves that each line is one pixel thick.
  CBaseControl *pbcV = MakeControl("Control.Separator_Vertical", nullptr, Box2l{50, 20, 57, 50}, "V");
  ASSERT_NE(pbcH, nullptr);
  ASSERT_NE(pbcV, nullptr);
  PaintAll();
  for (SLONG x : {0, 20, 38}) {
    EXPECT_EQ(Pixel(x, 4), PAPER) << x;
    EXPECT_EQ(Pixel(x, 5), SEP_GREY) << x;
    EXPECT_EQ(Pixel(x, 6), SEP_WHITE) << x;
    EXPECT_EQ(Pixel(x, 7), PAPER) << x;
  }
  for (SLONG y : {20, 35, 48}) {
    EXPECT_EQ(Pixel(52, y), PAPER) << y;
    EXPECT_EQ(Pixel(53, y), SEP_GREY) << y;
    EXPECT_EQ(Pixel(54, y), SEP_WHITE) << y;
    EXPECT_EQ(Pixel(55, y), PAPER) << y;
  }
}

TEST_F(SeparatorControlTest, TheStyleGivesTheDirectionAndTheThicknessAcrossIt) {
  struct Case {
    // A preferred size of -1 is expected along the line; only the size across it is fixed, at 6.
    const char *strKind;
    SeparatorType st;
    SLONG slWidth, slHeight;
  };
  const Case acase[] = {
      {"Control.Separator_Vertical", ST_VERTICAL, 6, -1},
      {"Control.Separator_Horizontal", ST_HORIZONTAL, -1, 6},
  };
  for (const Case &c : acase) {
    CSeparatorControl *psc =
        static_cast<CSeparatorControl *>(MakeControl(c.strKind, nullptr, Box2l{0, 0, 20, 20}, "S"));
    ASSERT_NE(psc, nullptr);
    EXPECT_EQ(psc->sc_stType, c.st) << c.strKind;
    EXPECT_EQ(psc->GetPreferredWidth(), c.slWidth) << c.strKind;
    EXPECT_EQ(psc->GetPreferredHeight(), c.slHeight) << c.strKind;
    // Another style leaves the direction.
    psc->ApplyStyle(IDENT("Control.Label"));
    EXPECT_EQ(psc->sc_stType, c.st) << c.strKind;
    EXPECT_EQ(std::string(psc->GetControlIdent().ConstData()), "Separator control");
  }
}

} // namespace
