// Image, frame, group separator and info display: what they paint, read back from the canvas.

#include "gui/controls/FrameControl.h"
#include "gui/controls/GroupSeparatorControl.h"
#include "gui/controls/ImageControl.h"
#include "gui/controls/InfoDisplayControl.h"

#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/controls/HolderControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinRegistries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Paints single controls on a 256 by 128 canvas and checks the pixels read back, with PAPER as the
// colour of untouched canvas. The usual path is to make a control, set its image, caption, source
// or background, call PaintAll, and then probe points or count the pixels of one colour. Where a
// setter's repaint matters, the queue count is read between the setter and the next PaintAll.
// Captions are measured in "Font.Test", whose cell size lets the expected positions be worked out
// by hand.
constexpr COLOR RED = 0xFFFF0000;
constexpr COLOR BLUE = 0xFF0000FF;
constexpr COLOR WHITE = 0xFFFFFFFF;
constexpr COLOR BLACK = 0xFF000000; // "Color.Text_Normal"
constexpr COLOR GREY = 0xFF808080;

// Coordinates are canvas pixels, not offsets within the control; strWhere names the point when a
// check fails.
struct Probe {
  const char *strWhere;
  PIX x, y;
  COLOR col;
};

class PaintedControls : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(256, 128);
  }
  // Uses EXPECT rather than ASSERT, so one wrong pixel does not hide the others; the colour found
  // is printed again in hex.
  void Check(const Probe *ap, size_t ct) {
    for (size_t i = 0; i < ct; i++) {
      SCOPED_TRACE(ap[i].strWhere);
      EXPECT_EQ(Pixel(ap[i].x, ap[i].y), ap[i].col) << std::hex << Pixel(ap[i].x, ap[i].y);
    }
  }
};

TEST_F(PaintedControls, AnImageShowsItsIconAtNaturalSizeInTheCornerAndRepaintsWhenChanged) {
  MakeIconSheet();
  IImageControl *piic = CImageControl::Create(guiGetRootNode(), CGNodeRect(Box2l{10, 10, 30, 30}), IDENT("I"));
  ASSERT_NE(piic, nullptr);
  // Images are set through the interface, while GetPreferredSize and OnPaint are called on the
  // control behind it.
  CImageControl *pic = static_cast<CImageControl *>(guiGetControl(piic));
  EXPECT_EQ(pic->GetPreferredSize(), (Vector2l{-1, -1}));
  EXPECT_EQ(pic->GetControlIdent(), IDENT("Control.Image"));
  PaintAll();
  EXPECT_EQ(Pixel(10, 10), PAPER) << "no image: nothing painted";
  EXPECT_FALSE(pic->OnPaint(CanvasDrawPort()));

  IImageControl::SetImage(piic, IDENT("Icon.Sheet"));
  EXPECT_EQ(guiGetQueuedRepaintCount(), 1) << "a changed image is shown at once";
  EXPECT_EQ(pic->GetPreferredSize(), (Vector2l{8, 8}));
  PaintAll();
  // The 8 by 8 sheet covers 10 to 17 of a 20 by 20 node, so 18 is already paper: the icon is
  // neither stretched, centred nor repeated. Its upper left quarter is red, the upper right blue
  // and the lower half white.
  const Probe aprSheet[] = {
      {"the red corner", 10, 10, RED},   {"the blue quarter", 14, 13, BLUE}, {"the white half", 17, 17, WHITE},
      {"right of the icon", 18, 10, PAPER}, {"below the icon", 10, 18, PAPER}, {"the node's far corner", 29, 29, PAPER},
  };
  Check(aprSheet, std::size(aprSheet));

  IImageControl::SetImage(piic, IDENT("Icon.Sheet"));
  EXPECT_EQ(guiGetQueuedRepaintCount(), 0) << "the same image repaints nothing";
  IImageControl::SetImage(piic, IDENT("Icon.Blue"));
  EXPECT_EQ(pic->GetPreferredSize(), (Vector2l{4, 4}));
  PaintAll();
  EXPECT_EQ(Pixel(10, 10), BLUE);
  EXPECT_EQ(Pixel(13, 13), BLUE);
  // This pixel was blue under the sheet; paper here shows that the larger image was cleared before
  // the 4 by 4 one was painted.
  EXPECT_EQ(Pixel(14, 10), PAPER);

  IImageControl::SetImage(piic, IDENT());
  PaintAll();
  EXPECT_EQ(Pixel(10, 10), PAPER);
  EXPECT_EQ(pic->GetPreferredSize(), (Vector2l{-1, -1}));
}

TEST_F(PaintedControls, AnImageInASmallerNodeIsClipped) {
  MakeIconSheet();
  // The right and bottom edges of a box are exclusive: 10 to 13 gives three pixels, and 12 is the
  // last one painted.
  IImageControl *piic = CImageControl::Create(guiGetRootNode(), CGNodeRect(Box2l{10, 10, 13, 13}), IDENT("I"));
  IImageControl::SetImage(piic, IDENT("Icon.Sheet"));
  PaintAll();
  EXPECT_EQ(Pixel(12, 12), RED);
  EXPECT_EQ(Pixel(13, 12), PAPER);
  EXPECT_EQ(Pixel(12, 13), PAPER);
}

TEST_F(PaintedControls, SetImageOnSomethingElseIsReported) {
  CBaseControl *pbc = MakeControl("Control.Frame", nullptr, Box2l{0, 0, 10, 10}, "F");
  CGuardCount gc;
  IImageControl::SetImage(nullptr, IDENT("Icon.Sheet"));
  // The cast passes a frame's interface off as an image's, which the compiler would otherwise
  // refuse. The two calls together are expected to give one report.
  IImageControl::SetImage(reinterpret_cast<IImageControl *>(guiGetNodeInterface(pbc)), IDENT("Icon.Sheet"));
  EXPECT_EQ(gc.Count(), 1);
}

// Probes stay off the far ends of the long lines, where the rasteriser decides the last pixel.
// A 100 x 40 frame at (10, 50) captioned "ab" in the test font: tw 14, th 12, so the top edge lies at y 6 and
// the caption at x 10 leaves the gap from 8 to 26 (grey) and 7 to 27 (white).
TEST_F(PaintedControls, AFrameIsEtchedAroundItsCaption) {
  CFrameControl *pfc = static_cast<CFrameControl *>(MakeControl("Control.Frame", nullptr, {10, 50, 110, 90}, "F"));
  ASSERT_NE(pfc, nullptr);
  EXPECT_STREQ(pfc->GetCaption().ConstData(), "Control.Frame");
  EXPECT_EQ(pfc->GetControlIdent(), IDENT("Control.Frame"));
  pfc->fc_idFont = IDENT("Font.Test");
  pfc->SetCaption("ab");
  PaintAll();
  SaveImage();
  const PIX x0 = 10, y0 = 50;
  // The top edge is at half the text height, 12 / 2 = 6. The grey outline runs from (0, 6) to (98,
  // 38), and the white one lies a pixel further right and down, ending at (99, 39). The grey gap
  // leaves 2 pixels on both sides of the caption: 10 - 2 = 8 and 10 + 14 + 2 = 26. Glyph cells are
  // 7 wide with the ink one pixel in, so it starts at 11 and the second glyph ends at 10 + 7 + 5 =
  // 22.
  const Probe apr[] = {
      {"top grey from the left", x0 + 0, y0 + 6, GREY},    {"top grey before the gap", x0 + 7, y0 + 6, GREY},
      {"the gap", x0 + 8, y0 + 6, PAPER},                   {"top white", x0 + 1, y0 + 7, WHITE},
      {"top white before the gap", x0 + 6, y0 + 7, WHITE}, {"the white gap", x0 + 7, y0 + 7, PAPER},
      {"the gap after the caption", x0 + 25, y0 + 6, PAPER}, {"top grey after the gap", x0 + 26, y0 + 6, GREY},
      {"top white after the gap", x0 + 27, y0 + 7, WHITE}, {"top grey's end", x0 + 98, y0 + 6, GREY},
      {"the top right corner", x0 + 99, y0 + 6, WHITE},    {"above the edge", x0 + 50, y0 + 5, PAPER},
      {"left grey", x0 + 0, y0 + 30, GREY},                 {"left white", x0 + 1, y0 + 38, WHITE},
      {"bottom white", x0 + 1, y0 + 39, WHITE},             {"bottom white's end", x0 + 98, y0 + 39, WHITE},
      {"bottom grey", x0 + 2, y0 + 38, GREY},               {"bottom grey", x0 + 90, y0 + 38, GREY},
      {"right white", x0 + 99, y0 + 30, WHITE},             {"right grey", x0 + 98, y0 + 7, GREY},
      {"right grey's end", x0 + 98, y0 + 38, GREY},          {"inside", x0 + 50, y0 + 20, PAPER},
      {"the bottom left corner", x0 + 0, y0 + 38, GREY},   {"below the frame", x0 + 50, y0 + 40, PAPER},
      {"the caption's first ink", x0 + 11, y0 + 1, BLACK},  {"the caption's last ink", x0 + 22, y0 + 7, BLACK},
      {"before the caption", x0 + 10, y0 + 1, PAPER},
  };
  Check(apr, std::size(apr));
}

TEST_F(PaintedControls, AnEmptyFrameCaptionStillLeavesAGapAndSetCaptionRepaints) {
  CFrameControl *pfc = static_cast<CFrameControl *>(MakeControl("Control.Frame", nullptr, {10, 50, 110, 90}, "F"));
  pfc->fc_idFont = IDENT("Font.Test");
  // Empties the repaint queue, so that the count of 1 below comes from SetCaption alone.
  PaintAll();
  pfc->SetCaption("");
  EXPECT_EQ(guiGetQueuedRepaintCount(), 1);
  PaintAll();
  // tw 0 and the one line's height 12: the top edge at y 6, grey up to x 7 and again from x 12.
  EXPECT_EQ(Pixel(10 + 7, 56), GREY);
  // The gap keeps its 2 pixels on both sides of the caption's x even without text: 10 - 2 = 8 and
  // 10 + 0 + 2 = 12.
  EXPECT_EQ(Pixel(10 + 8, 56), PAPER);
  EXPECT_EQ(Pixel(10 + 11, 56), PAPER);
  EXPECT_EQ(Pixel(10 + 12, 56), GREY);
  pfc->SetCaption("");
  EXPECT_EQ(guiGetQueuedRepaintCount(), 0);
}

// "ab" in a 200 x 22 separator: x = (200 - 14) / 2 = 93, y = 22 - 12 - 1 = 9, so the ink starts at (94, 10).
TEST_F(PaintedControls, AGroupSeparatorCentresItsCaptionAtTheBottom) {
  CGroupSeparatorControl *pgsc =
      static_cast<CGroupSeparatorControl *>(MakeControl("Control.GroupSeparator", nullptr, {0, 20, 200, 42}, "S"));
  ASSERT_NE(pgsc, nullptr);
  EXPECT_EQ(pgsc->GetPreferredHeight(), 22);
  pgsc->gsc_idActiveNormalFont = IDENT("Font.Test");
  PaintAll();
  EXPECT_EQ(CountPixels({0, 20, 200, 42}, PAPER), 200 * 22) << "no caption, no background: nothing drawn";

  pgsc->SetCaption("ab");
  EXPECT_EQ(guiGetQueuedRepaintCount(), 1);
  EXPECT_STREQ(pgsc->GetCaption().ConstData(), "ab");
  PaintAll();
  EXPECT_EQ(Pixel(94, 30), BLACK);
  EXPECT_EQ(Pixel(93, 30), PAPER);
  EXPECT_EQ(Pixel(94, 29), PAPER);
  EXPECT_EQ(Pixel(105, 36), BLACK) << "the second glyph's last ink";
  EXPECT_EQ(Pixel(105, 37), PAPER) << "the bottom of the ink";
  // The ink of each glyph is 5 by 7 pixels, 35 in all, so two glyphs give 70 and fill the rows 30
  // to 36.
  EXPECT_EQ(CountPixels({0, 20, 200, 42}, BLACK), 2 * 35);

  pgsc->gsc_idActiveNormalBackColor = IDENT("Color.White");
  PaintAll();
  // White in two opposite corners shows that the fill reaches the node's edges; the unchanged
  // black count shows that the caption is painted over it.
  EXPECT_EQ(Pixel(0, 20), WHITE);
  EXPECT_EQ(Pixel(199, 41), WHITE);
  EXPECT_EQ(CountPixels({0, 20, 200, 42}, BLACK), 2 * 35);
}

// An info source that answers from plain fields, so a test can change the text without telling the
// display. SetSource is given its address, so it has to be detached before it goes out of scope.
class CFixedInfo : public CInfoDisplaySource {
public:
  CString GetInfoText() override { return fi_strText; }
  IDENT GetInfoColor() override { return fi_idColor; }
  CString fi_strText;
  IDENT fi_idColor;
};

TEST_F(PaintedControls, AnInfoDisplayFetchesItsTextAndColourInIdle) {
  CInfoDisplayControl *pidc =
      static_cast<CInfoDisplayControl *>(MakeControl("Control.InfoDisplay", nullptr, {10, 10, 110, 30}, "D"));
  ASSERT_NE(pidc, nullptr);
  ICaptionAugment *pica = ICaptionAugment::Find(pidc);
  ASSERT_NE(pica, nullptr);
  pica->SetFont(IDENT("Font.Test"));
  PaintAll();
  EXPECT_STREQ(pica->GetCaption().ConstData(), "");
  // A thin black border, and nothing inside it.
  EXPECT_EQ(Pixel(10, 10), BLACK);
  EXPECT_EQ(Pixel(109, 29), BLACK);
  // The border is one pixel wide, which leaves 98 by 18 of the node's 100 by 20.
  EXPECT_EQ(CountPixels({11, 11, 109, 29}, PAPER), 98 * 18);

  CFixedInfo fi;
  fi.fi_strText = "ab";
  fi.fi_idColor = IDENT("Color.White");
  pidc->SetSource(&fi);
  PaintAll();
  EXPECT_STREQ(pica->GetCaption().ConstData(), "ab");
  // Inside the border a margin of 2: the first cell at x 13, its ink from 14.
  EXPECT_EQ(Pixel(11, 11), WHITE);
  EXPECT_EQ(CountPixels({11, 11, 109, 29}, BLACK), 2 * 35);
  // Searches column by column and stops at the first one with black in it; -1 remains if there is
  // none and fails the check. Starting at 11 skips the border, which is black too. Expected is 10
  // + 1 for the border + 2 for the margin + 1 within the cell = 14.
  INDEX xFirstInk = -1;
  for (PIX x = 11; x < 109 && xFirstInk < 0; x++) {
    for (PIX y = 11; y < 29; y++) {
      if (Pixel(x, y) == BLACK) {
        xFirstInk = x;
        break;
      }
    }
  }
  EXPECT_EQ(xFirstInk, 14);
  // SetSource is not called again: the idle step has to fetch the new text by itself.
  fi.fi_strText = "b";
  StepUntilIdle();
  EXPECT_STREQ(pica->GetCaption().ConstData(), "b");
  // Detached while fi is still alive; without a source the caption becomes empty again.
  pidc->SetSource(nullptr);
  StepUntilIdle();
  EXPECT_STREQ(pica->GetCaption().ConstData(), "");
}

// The installer's pages colour their holders and lay pictures under them through the control calls.
TEST_F(PaintedControls, AHolderPaintsTheBackgroundSetThroughTheControlCalls) {
  IHolderControl *pihc = guiCreateHolderControl(guiGetRootNode(), CGNodeRect(Box2l{10, 10, 60, 40}), IDENT("H"));
  ASSERT_NE(pihc, nullptr);
  PaintAll();
  EXPECT_EQ(Pixel(10, 10), PAPER) << "no background until one is set";

  guiControlSetBackColor(pihc, IDENT("Color.White"));
  PaintAll();
  EXPECT_EQ(Pixel(10, 10), WHITE);
  EXPECT_EQ(Pixel(59, 39), WHITE);
  EXPECT_EQ(Pixel(60, 39), PAPER);
  EXPECT_EQ(Pixel(59, 40), PAPER);

  // The image replaces the colour: the whole sheet from the corner, repeated every 8 pixels.
  MakeIconSheet();
  guiControlSetBackImage(pihc, IDENT("Icon.Sheet"));
  PaintAll();
  // The repeats start at the holder's corner, so x 18 is red like x 10. The last pixel is 49 right
  // and 29 down from the corner, which is (1, 5) within its repeat and so in the white half.
  const Probe apr[] = {
      {"the corner", 10, 10, RED}, {"the blue quarter", 14, 10, BLUE}, {"the white half", 10, 14, WHITE},
      {"the next repeat", 18, 10, RED}, {"the last pixel", 59, 39, WHITE},
  };
  Check(apr, std::size(apr));

  // A control without a background augment is reported and nothing happens.
  CBaseControl *pbc = MakeControl("Control.Frame", nullptr, Box2l{70, 10, 90, 30}, "F");
  // Made after the frame, so the two reports counted are those of the two calls below, one each.
  CGuardCount gc;
  guiControlSetBackColor(guiGetNodeInterface(pbc), IDENT("Color.White"));
  guiControlSetBackImage(guiGetNodeInterface(pbc), IDENT("Icon.Sheet"));
  EXPECT_EQ(gc.Count(), 2);
}

} // namespace
