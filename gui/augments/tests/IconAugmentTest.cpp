// The icon augment: roles mapped to registered icons, the first pair of a role in force, and icons placed in
// a draw port by alignment and offset.

#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/IconAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/SkinRegistries.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr COLOR ICON_PAPER = 0xFF000000;
constexpr COLOR ICON_RED = 0xFFFF0000;
constexpr COLOR ICON_BLUE = 0xFF0000FF;

const IDENT g_idRole("ImageIdent.Test");

class IconAugment : public CAugmentTest {
protected:
  void SetUp() override {
    CAugmentTest::SetUp();
    // The font's resource types are the ones the icon sheet's file needs.
    ptf = std::make_unique<CTestFont>("Font.Test");
    gtfSaveIconSheet();
    // "Icons.tex": rows 0 to 3 red in columns 0 to 3 and blue in 4 to 7, rows 4 to 7 white.
    guiRegisterIcon(IDENT("Icon.Blue"), "Icons.tex", 4, 0, 4, 4);
    guiRegisterIcon(IDENT("Icon.Sheet"), "Icons.tex", 0, 0, 8, 8);
    pgn = Node("Node", nullptr, Box2l{0, 0, 10, 10});
    piia = guiAttachIconAugment(pgn);
    ASSERT_NE(piia, nullptr);
  }
  void TearDown() override {
    StopEngineGui();
    ptf.reset();
    CAugmentTest::TearDown();
  }
  void Clear() {
    CDrawPort *pdp = CanvasDrawPort();
    gfuBeginDrawPort(pdp, TRUE);
    gfuClearDrawPort(ICON_PAPER);
    gfuPopDrawPort();
  }
  INDEX PairCount() {
    return static_cast<CIconAugment *>(IGNAugment::GetAugment(piia))->ia_aihIcons.Count();
  }

  std::unique_ptr<CTestFont> ptf;
  CGuiNode *pgn = nullptr;
  IIconAugment *piia = nullptr;
};

TEST_F(IconAugment, IconsArePlacedByAlignmentAndOffset) {
  IIconAugment::SetIcon(piia, IDENT("ImageIdent.Blue"), IDENT("Icon.Blue"));
  IIconAugment::SetIcon(piia, IDENT("ImageIdent.Sheet"), IDENT("Icon.Sheet"));
  struct Case {
    const char *strName;
    Box2l boxPort; // in the canvas
    INDEX iAlignH, iAlignV;
    Vector2l vOffset;
    const char *strRole;
    Vector2l vAt; // the icon's top-left corner in the port, worked out by hand
  };
  const Case acs[] = {
      // (21 - 4) / 2 = 8, (10 - 4) / 2 = 3
      {"centred, halves truncated", {4, 4, 25, 14}, GNAH_CENTER, GNAV_CENTER, {0, 0}, "ImageIdent.Blue", {8, 3}},
      // 30 - 4 - 4 = 22; 12 - 2 - 4 = 6
      {"right and bottom count from the far edges", {4, 4, 34, 16}, GNAH_RIGHT, GNAV_BOTTOM, {4, 2}, "ImageIdent.Blue",
       {22, 6}},
      // a radio button's place: 3 in from the left, (11 - 4) / 2 = 3 down
      {"left with the offset added", {4, 20, 40, 31}, GNAH_LEFT, GNAV_CENTER, {3, 0}, "ImageIdent.Blue", {3, 3}},
      {"top with the offset added", {4, 20, 40, 40}, GNAH_CENTER, GNAV_TOP, {1, 5}, "ImageIdent.Blue", {17, 5}},
      // an alignment outside 0 to 2 puts the icon at 0 and ignores that axis's offset
      {"an unknown alignment", {10, 10, 40, 40}, 7, GNAV_TOP, {5, 6}, "ImageIdent.Blue", {0, 6}},
      // (6 - 8) / 2 = -1: not clamped
      {"wider than the port", {20, 20, 26, 40}, GNAH_CENTER, GNAV_TOP, {0, 0}, "ImageIdent.Sheet", {-1, 0}},
  };
  for (const Case &cs : acs) {
    SCOPED_TRACE(cs.strName);
    Clear();
    CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(cs.boxPort);
    CGNodeAlign gna;
    gna.gna_gnah = GNodeAlignH(cs.iAlignH);
    gna.gna_gnav = GNodeAlignV(cs.iAlignV);
    IIconAugment::PaintIcon(piia, &dp, gna, cs.vOffset, IDENT(cs.strRole));
    const PIX x = cs.boxPort.x0 + cs.vAt.x, y = cs.boxPort.y0 + cs.vAt.y;
    if (cs.strRole == std::string("ImageIdent.Blue")) {
      EXPECT_EQ(Pixel(x, y), ICON_BLUE);
      EXPECT_EQ(Pixel(x + 3, y + 3), ICON_BLUE);
      EXPECT_EQ(Pixel(x + 4, y), ICON_PAPER);
      EXPECT_EQ(Pixel(x, y + 4), ICON_PAPER);
      if (x > cs.boxPort.x0) {
        EXPECT_EQ(Pixel(x - 1, y), ICON_PAPER);
      }
      if (y > cs.boxPort.y0) {
        EXPECT_EQ(Pixel(x, y - 1), ICON_PAPER);
      }
    } else {
      // The sheet's texel columns 1 to 3 are red and 4 blue: at x = -1 port column 3 shows texel column 4.
      EXPECT_EQ(Pixel(cs.boxPort.x0, y), ICON_RED);
      EXPECT_EQ(Pixel(cs.boxPort.x0 + 2, y), ICON_RED);
      EXPECT_EQ(Pixel(cs.boxPort.x0 + 3, y), ICON_BLUE);
    }
  }
}

TEST_F(IconAugment, TheFirstIconOfARoleStaysInForce) {
  IIconAugment::SetIcon(piia, g_idRole, IDENT("Icon.Blue"));
  IIconAugment::SetIcon(piia, g_idRole, IDENT("Icon.Sheet"));
  EXPECT_EQ(PairCount(), 2);
  const Vector2l v = IIconAugment::GetIconSize(piia, g_idRole);
  EXPECT_EQ(v.x, 4);
  EXPECT_EQ(v.y, 4);
  Clear();
  // A default alignment is left and vertically centred: in a port 12 high the 4-pixel icon starts at row
  // (12 - 4) / 2 = 4, the 8-pixel sheet would have started at row 2.
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 20, 12});
  IIconAugment::PaintIcon(piia, &dp, CGNodeAlign(), {0, 0}, g_idRole);
  EXPECT_EQ(Pixel(0, 4), ICON_BLUE);
  EXPECT_EQ(Pixel(3, 7), ICON_BLUE);
  EXPECT_EQ(Pixel(0, 3), ICON_PAPER);
  EXPECT_EQ(Pixel(0, 8), ICON_PAPER);
  EXPECT_EQ(Pixel(4, 4), ICON_PAPER) << "the 8-texel sheet set second is not drawn";
  EXPECT_EQ(Pixel(0, 2), ICON_PAPER) << "the 8-texel sheet set second is not drawn";
}

TEST_F(IconAugment, FailuresAreReportedOncePerSite) {
  CGuardWatch gw;
  IIconAugment::SetIcon(piia, IDENT(), IDENT("Icon.Blue"));
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(gw.Count(), 1) << "an empty role";

  Vector2l v = IIconAugment::GetIconSize(piia, g_idRole);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0);
  Clear();
  IIconAugment::PaintIcon(piia, CanvasDrawPort(), CGNodeAlign(), {0, 0}, g_idRole);
  EXPECT_EQ(Pixel(0, 0), ICON_PAPER);
  EXPECT_EQ(gw.Count(), 3) << "a role without a pair, when sized and when painted";

  // Another kind's interface, and none at all: one report per wrapper, then silence.
  IBackgroundAugment *piba = guiAttachBackgroundAugment(pgn);
  IIconAugment *piiaForeign = reinterpret_cast<IIconAugment *>(piba);
  IIconAugment::SetIcon(piiaForeign, g_idRole, IDENT("Icon.Blue"));
  IIconAugment::SetIcon(nullptr, g_idRole, IDENT("Icon.Blue"));
  v = IIconAugment::GetIconSize(piiaForeign, g_idRole);
  EXPECT_EQ(v.x, 0);
  IIconAugment::PaintIcon(nullptr, CanvasDrawPort(), CGNodeAlign(), {0, 0}, g_idRole);
  EXPECT_EQ(gw.Count(), 6);
  EXPECT_EQ(PairCount(), 0);

  // A pair whose icon is not registered sizes as the registry's default record: a zero box.
  IIconAugment::SetIcon(piia, g_idRole, IDENT("Icon.NotRegistered"));
  v = IIconAugment::GetIconSize(piia, g_idRole);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(gw.Count(), 6);
}

} // namespace
