// The column bar's headers with real label controls: a captioned label per column, its fraction of the bar
// wide and framed, moved along when a column is resized or the stored fractions are loaded.

#include "core/platform/WindowBackend.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/BorderDecorator.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Profiles.h"
#include "gui/core/RootNode.h"
#include "gui/controls/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ColumnBarHeaders : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(512, 256);
    if (guiGetPreservedDataPrefs() == nullptr) guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
  }
  void TearDown() override {
    CControlTest::TearDown();
    guiSetPreservedDataPrefs(nullptr);
  }
  // A 400 x 100 node at the top of the root with a 20-pixel bar of three quarter-wide columns.
  CColumnBar *MakeBar(IDENT idBar, SLONG slTop) {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(0, slTop, 400, slTop + 100), IDENT());
    EXPECT_NE(pi, nullptr);
    if (pi == nullptr) return nullptr;
    IColumnBar *picb = IColumnBar::Attach(pi, GNS_TOP, 20, idBar);
    EXPECT_NE(picb, nullptr);
    if (picb == nullptr) return nullptr;
    IColumnBar::AddItem(picb, "Name", IDENT(), 0.25f, IDENT("Col.Name"));
    IColumnBar::AddItem(picb, "Size", IDENT(), 0.25f, IDENT("Col.Size"));
    IColumnBar::AddItem(picb, "Date", IDENT(), 0.25f, IDENT("Col.Date"));
    StepUntilIdle();
    return static_cast<CColumnBar *>(picb->GetNode());
  }
  static CGuiNode *Label(CColumnBar *pcb, INDEX i) { return pcb->cb_acbiItems[i].cbi_hgnLabel.Get(); }
  static SLONG Left(CColumnBar *pcb, INDEX i) { return guiGetAbsoluteBox(Label(pcb, i)).x0; }
  static SLONG Right(CColumnBar *pcb, INDEX i) { return guiGetAbsoluteBox(Label(pcb, i)).x1; }
};

TEST_F(ColumnBarHeaders, EachColumnHasACaptionedFramedLabelOfItsFraction) {
  CColumnBar *pcb = MakeBar(IDENT("Bar"), 0);
  ASSERT_NE(pcb, nullptr);
  const char *const astrCaption[] = {"Name", "Size", "Date"};
  // A quarter of the 400-pixel bar each, side by side; the bar's own bottom line leaves them 19 high.
  const Box2l aboxExpected[] = {{0, 0, 100, 19}, {100, 0, 200, 19}, {200, 0, 300, 19}};
  for (INDEX i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    CGuiNode *pgn = Label(pcb, i);
    ASSERT_NE(pgn, nullptr);
    EXPECT_EQ(guiGetParent(pgn), pcb);
    EXPECT_EQ(guiGetAbsoluteBox(pgn), aboxExpected[i]);
    CString strCaption;
    EXPECT_TRUE(guiGetCaptionAugmentText(pgn, strCaption));
    EXPECT_STREQ(strCaption.ConstData(), astrCaption[i]);
    // Framed: one light line left and top, one dark right and bottom.
    EXPECT_EQ(guiGetClientBox(pgn), (Box2l{1, 1, 99, 18}));
  }
  EXPECT_EQ(guiGetClientBox(pcb), (Box2l{0, 0, 400, 19}));
  PaintAll();
  // The header's frame: white at its left, grey at its right edge, and the bar's black line below. Between
  // two headers the drag handle in front draws its dark line over the next one's white edge.
  EXPECT_EQ(Pixel(0, 10), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(199, 10), 0xFF808080u);
  EXPECT_EQ(Pixel(200, 10), 0xFF000000u);
  EXPECT_EQ(Pixel(150, 19), 0xFF000000u);
}

TEST_F(ColumnBarHeaders, ResizingAndLoadingMoveTheLabels) {
  CColumnBar *pcb1 = MakeBar(IDENT("Files"), 0);
  CColumnBar *pcb2 = MakeBar(IDENT("Files"), 120);
  ASSERT_NE(pcb1, nullptr);
  ASSERT_NE(pcb2, nullptr);
  // 40 of 400 pixels: the second column is a tenth wider, the third starts 40 further right.
  ASSERT_TRUE(pcb1->ResizeColumn(1, 40));
  StepUntilIdle();
  struct Case {
    INDEX iColumn;
    SLONG slLeft, slRight;
  };
  const Case acase[] = {{0, 0, 100}, {1, 100, 240}, {2, 240, 340}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.iColumn);
    EXPECT_EQ(Left(pcb1, c.iColumn), c.slLeft);
    EXPECT_EQ(Right(pcb1, c.iColumn), c.slRight);
    // The other bar of the identifier loaded the stored fractions and moved its labels alike.
    EXPECT_EQ(Left(pcb2, c.iColumn), c.slLeft);
    EXPECT_EQ(Right(pcb2, c.iColumn), c.slRight);
  }
}

// The mouse on the first handle: its pixel left of its frame line (99) lies over the first header too, and
// the handle, in front, takes the press. 50 pixels right widen the first column by an eighth of the bar.
TEST_F(ColumnBarHeaders, DraggingAHandleMovesTheHeadersAndIsPainted) {
  CColumnBar *pcb1 = MakeBar(IDENT("Drag"), 0);
  CColumnBar *pcb2 = MakeBar(IDENT("Drag"), 120);
  ASSERT_NE(pcb1, nullptr);
  ASSERT_NE(pcb2, nullptr);
  InjectMouseMove(99, 10);
  InjectMouseButton(99, 10, HMB_LEFT, TRUE);
  InjectMouseMove(124, 12);
  InjectMouseMove(149, 8);
  InjectMouseButton(149, 8, HMB_LEFT, FALSE);
  StepUntilIdle();
  struct Case {
    INDEX iColumn;
    SLONG slLeft, slRight;
  };
  const Case acase[] = {{0, 0, 150}, {1, 150, 250}, {2, 250, 350}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.iColumn);
    for (CColumnBar *pcb : {pcb1, pcb2}) {
      EXPECT_EQ(Left(pcb, c.iColumn), c.slLeft);
      EXPECT_EQ(Right(pcb, c.iColumn), c.slRight);
    }
  }
  PaintAll();
  // Where the first column now ends: its header's grey right edge, seen through the invisible handle, and the
  // handle's dark line. No line is left where the column ended before.
  EXPECT_EQ(Pixel(149, 5), 0xFF808080u);
  EXPECT_EQ(Pixel(150, 5), 0xFF000000u);
  EXPECT_NE(Pixel(100, 5), 0xFF000000u);
  SaveImage("column-bar-dragged");
}

} // namespace
