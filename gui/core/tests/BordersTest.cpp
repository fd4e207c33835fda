#include "engine/gfx/DrawPort.h"
#include "gui/core/GuiBorders.h"
#include "core/base/CodeGuard.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

class BordersTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiClearSkinRegistries();
  }
  void TearDown() override {
    guiClearSkinRegistries();
    CGuiTestFixture::TearDown();
  }
};

INDEX PaintA(CDrawPort *, SLONG *) { return 1; }
INDEX PaintB(CDrawPort *, SLONG *) { return 2; }

TEST_F(BordersTest, TheLatestStyleOfANameWinsAndAnUnknownOneHasNoWidthsNorPainter) {
  const SLONG aslFirst[4] = {1, 1, 1, 1};
  const SLONG aslSecond[4] = {2, 3, 4, 5};
  guiRegisterBorderStyle(IDENT("ThinBorder"), aslFirst, &PaintA);
  const CBorderStyle *pbsFirst = guiGetBorderStyle(IDENT("ThinBorder"));
  guiRegisterBorderStyle(IDENT("ThinBorder"), aslSecond, &PaintB);
  for (INDEX i = 0; i < 40; i++) guiRegisterBorderStyle(IDENT("Other"), aslFirst, &PaintA);

  SLONG asl[4];
  guiGetBorderStyleWidths(IDENT("ThinBorder"), asl);
  EXPECT_EQ(asl[0], 2);
  EXPECT_EQ(asl[1], 3);
  EXPECT_EQ(asl[2], 4);
  EXPECT_EQ(asl[3], 5);
  EXPECT_EQ(guiGetBorderStyle(IDENT("ThinBorder"))->bs_pfPainter, &PaintB);
  // A record handed out earlier is still the first registration, whatever was appended since.
  EXPECT_EQ(pbsFirst->bs_pfPainter, &PaintA);
  EXPECT_EQ(pbsFirst->bs_aslWidths[0], 1);

  guiGetBorderStyleWidths(IDENT("NeverRegistered"), asl);
  for (SLONG sl : asl) EXPECT_EQ(sl, 0);
  const CBorderStyle *pbsDefault = guiGetBorderStyle(IDENT("NeverRegistered"));
  EXPECT_EQ(pbsDefault->bs_pfPainter, nullptr);
  EXPECT_TRUE(pbsDefault->bs_idName.IsEmpty());

  guiClearSkinRegistries();
  guiGetBorderStyleWidths(IDENT("ThinBorder"), asl);
  for (SLONG sl : asl) EXPECT_EQ(sl, 0);
}

TEST_F(BordersTest, LineBordersCountTheirLinesAndKeepTheirNames) {
  CGuiBorder *pgb = guiRegisterBorder(IDENT("Border.Test.Widths"));
  ASSERT_NE(pgb, nullptr);
  CGuiBorder::AddLine(pgb, 0, 0xFFFFFFFF);
  CGuiBorder::AddLine(pgb, 0, 0x00000000); // transparent: draws nothing, still a line
  CGuiBorder::AddLine(pgb, 4, 0xFF00FF00); // no such side
  CGuiBorder::AddLine(pgb, -1, 0xFF00FF00);
  CGuiBorder::AddLines(pgb, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004);
  SLONG asl[4];
  guiGetBorderWidths(asl, pgb);
  EXPECT_EQ(asl[0], 3);
  EXPECT_EQ(asl[1], 1);
  EXPECT_EQ(asl[2], 1);
  EXPECT_EQ(asl[3], 1);
  EXPECT_EQ(pgb->gb_acolX1[0], 0xFF000003u);

  {
    CCodeGuardWatch cgw;
    dbgRearmCodeGuards();
    EXPECT_EQ(guiRegisterBorder(IDENT("Border.Test.Widths")), nullptr);
    EXPECT_EQ(cgw.Count(), 1);
  }
  EXPECT_EQ(guiGetBorder(IDENT("Border.Test.Widths")), pgb);
  guiGetBorderWidths(asl, guiGetBorder(IDENT("Border.Test.Widths")));
  EXPECT_EQ(asl[0], 3);
  // Line borders outlive the skin registries.
  guiClearSkinRegistries();
  EXPECT_EQ(guiGetBorder(IDENT("Border.Test.Widths")), pgb);
  EXPECT_EQ(guiGetBorder(IDENT("Border.Test.Never")), nullptr);

  CCodeGuardWatch cgw;
  dbgRearmCodeGuards();
  asl[0] = asl[1] = asl[2] = asl[3] = 7;
  guiGetBorderWidths(asl, nullptr);
  for (SLONG sl : asl) EXPECT_EQ(sl, 0);
  CGuiBorder::AddLine(nullptr, 0, 0xFFFFFFFF);
  guiDrawBorder(nullptr, nullptr);
  EXPECT_EQ(cgw.Count(), 3);
}

// W = 10, H = 6 inside a 32 x 16 canvas, at (2, 1). Lines lie at pixel centres: the left line at x = 0.5 from
// y = 0.5 to 6.5, the top line at y = 0.5 to x = 10.5, the right at x = 9.5, the bottom at y = 5.5 from
// x = 0.5 to 9.5; a second line on a side lies one pixel further in and is one pixel shorter at each end.
TEST_F(BordersTest, LinesAreDrawnAtPixelCentresWithMitredCorners) {
  StartCanvas(32, 16, 0xFF000000);
  const COLOR colLeft = 0xFFFF0000, colTop = 0xFF00FF00, colRight = 0xFF0000FF, colBottom = 0xFFFFFF00;
  const COLOR colInner = 0xFFFFFFFF;
  CGuiBorder gb;
  CGuiBorder::AddLines(&gb, colLeft, colTop, colRight, colBottom);
  CGuiBorder::AddLines(&gb, colInner, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF); // only the inner left shows
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{2, 1, 12, 7});
  guiDrawBorder(&dp, &gb);

  struct Case {
    PIX x, y; // in the draw port
    COLOR col;
  };
  const Case acase[] = {
      {0, 2, colLeft},   {0, 4, colLeft},    {4, 0, colTop},     {8, 0, colTop},      {9, 2, colRight},
      {9, 4, colRight},  {3, 5, colBottom},  {7, 5, colBottom},  {1, 2, colInner},    {1, 4, colInner},
      {1, 0, colTop},    // the inner left line starts below the top line
      {5, 3, 0xFF000000}, {8, 3, 0xFF000000}, // the inside is untouched
      {-1, 3, 0xFF000000}, {10, 3, 0xFF000000}, {5, -1, 0xFF000000}, {5, 6, 0xFF000000}, // so is the outside
  };
  for (const Case &c : acase) {
    EXPECT_EQ(Pixel(2 + c.x, 1 + c.y), c.col) << "at " << c.x << ", " << c.y;
  }
}

} // namespace
