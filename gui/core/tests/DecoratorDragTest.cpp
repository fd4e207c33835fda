// Decorators driven by injected mouse input on a running GUI: a resizable border shows the size cursors and
// resizes its node by the edge or corner dragged, node states switch it off, and the border is painted where
// the node now ends; a node in a border, a title bar and scroll bars lays its client box out inside all
// three, resizes, moves and scrolls.

#include "core/base/CodeGuard.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/BorderDecorator.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ScrollDecorator.h"
#include "gui/core/TitleBarDecorator.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

constexpr COLOR COL_RED = 0xFFFF0000;

// The node states a test sets, as the blocker augment would answer them.
std::set<std::pair<CGuiNode *, std::string>> &BlockedStates() {
  static std::set<std::pair<CGuiNode *, std::string>> s_set;
  return s_set;
}

BOOL IsBlocked(CGuiNode *pgn, IDENT idState) { return BlockedStates().count({pgn, idState.ConstData()}) > 0; }

// A colour-line border of two red lines on each side, registered once per process.
IDENT RedBorder() {
  if (guiGetBorder(IDENT("Test.RedBorder2")) == nullptr) {
    CGuiBorder *pgb = guiRegisterBorder(IDENT("Test.RedBorder2"));
    for (INDEX i = 0; i < 2; i++) CGuiBorder::AddLines(pgb, COL_RED, COL_RED, COL_RED, COL_RED);
  }
  return IDENT("Test.RedBorder2");
}

// The scrolled node's content: 300 x 200.
INDEX DragLogicalSize(void *, CGuiObject *) {
  CMetaPointer mp = guiGetCmdArgMetaPointer(1);
  if (mp.mp_pObject != nullptr) *static_cast<Vector2l *>(mp.mp_pObject) = Vector2l{300, 200};
  return 0;
}

BOOL Near(COLOR col, COLOR colExpected) {
  for (int iShift = 0; iShift < 32; iShift += 8) {
    const int i = int((col >> iShift) & 0xFF) - int((colExpected >> iShift) & 0xFF);
    if (i < -2 || i > 2) return FALSE;
  }
  return TRUE;
}

class DecoratorDrag : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    BlockedStates().clear();
    guiGetDecoratorHooks().dh_pfIsNodeBlocked = &IsBlocked;
  }
  void TearDown() override {
    StopEngineGui();
    guiGetDecoratorHooks() = CDecoratorHooks();
    BlockedStates().clear();
    CGuiTestFixture::TearDown();
  }
  // A 128 x 128 GUI with the node N at (20, 20)-(80, 60) of the root.
  CGuiNode *StartWithNode() {
    StartEngineGui(128, 128);
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(20, 20, 80, 60), IDENT("N"));
    EXPECT_NE(pi, nullptr);
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  void Settle() { StepUntilIdle(); }
  void Paint() {
    CDrawPort *pdp = CanvasDrawPort();
    guiGetRootNode()->Paint(pdp);
  }
  // Presses the left button at a point, moves by a displacement and releases there.
  void Drag(Vector2l vFrom, Vector2l vBy) {
    InjectMouseMove(PIX(vFrom.x), PIX(vFrom.y));
    InjectMouseButton(PIX(vFrom.x), PIX(vFrom.y), HMB_LEFT, TRUE);
    // Two steps: the sides follow the whole displacement since the press, not the last step.
    InjectMouseMove(PIX(vFrom.x + vBy.x / 2), PIX(vFrom.y + vBy.y / 2));
    InjectMouseMove(PIX(vFrom.x + vBy.x), PIX(vFrom.y + vBy.y));
    InjectMouseButton(PIX(vFrom.x + vBy.x), PIX(vFrom.y + vBy.y), HMB_LEFT, FALSE);
    Settle();
  }
};

TEST_F(DecoratorDrag, AResizableBorderShowsSizeCursorsAndResizesByTheDraggedEdges) {
  struct Case {
    const char *strName;
    const char *strState; // a node state set on N, or null
    Vector2l vPress;      // root coordinates
    const char *strCursor;
    Vector2l vBy;
    Box2l boxAfter;
  };
  const Case acase[] = {
      {"right edge", nullptr, {79, 40}, "Cursor.SizeWE", {10, 5}, {20, 20, 90, 60}},
      {"left edge", nullptr, {21, 40}, "Cursor.SizeWE", {-6, 3}, {14, 20, 80, 60}},
      {"bottom edge", nullptr, {50, 58}, "Cursor.SizeNS", {7, 9}, {20, 20, 80, 69}},
      {"top-left corner", nullptr, {20, 20}, "Cursor.SizeNWSE", {4, 6}, {24, 26, 80, 60}},
      {"bottom-right corner", nullptr, {79, 59}, "Cursor.SizeNWSE", {-10, 8}, {20, 20, 70, 68}},
      {"top-right corner", nullptr, {78, 21}, "Cursor.SizeSWNE", {6, -4}, {20, 16, 86, 60}},
      {"inside the border", nullptr, {50, 40}, "", {10, 10}, {20, 20, 80, 60}},
      // The state's name reads the other way round: set, it forbids resizing.
      {"the node is not to be resized", "NodeState.Resizable", {79, 40}, "", {10, 5}, {20, 20, 80, 60}},
      {"borders are forbidden", "NodeState.ForbidenBorders", {79, 40}, "", {10, 5}, {20, 20, 80, 60}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgn = StartWithNode();
    ASSERT_NE(pgn, nullptr);
    if (c.strState != nullptr) BlockedStates().insert({pgn, c.strState});
    ASSERT_NE(IBorderDecorator::Attach(guiGetNodeInterface(pgn), RedBorder(), TRUE, IDENT("Frame")), nullptr);
    Settle();
    InjectMouseMove(PIX(c.vPress.x), PIX(c.vPress.y));
    EXPECT_STREQ(guiChooseCursor().ConstData(), c.strCursor);
    Drag(c.vPress, c.vBy);
    EXPECT_EQ(guiGetAbsoluteBox(pgn), c.boxAfter);
    EXPECT_FALSE(guiIsMouseCaptured());
    StopEngineGui();
  }
}

TEST_F(DecoratorDrag, TheBorderIsPaintedWhereTheResizedNodeEnds) {
  StartCanvas(128, 128, 0xFF000000);
  CGuiNode *pgn = StartWithNode();
  ASSERT_NE(pgn, nullptr);
  ASSERT_NE(IBorderDecorator::Attach(guiGetNodeInterface(pgn), RedBorder(), TRUE, IDENT("Frame")), nullptr);
  Settle();
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{2, 2, 58, 38}));
  Drag({79, 40}, {10, 0});
  Paint();
  // The node is 70 wide now: its two right columns are the border's, the third from the right is inside.
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{2, 2, 68, 38}));
  EXPECT_EQ(Pixel(89, 40), COL_RED);
  EXPECT_EQ(Pixel(88, 40), COL_RED);
  EXPECT_NE(Pixel(87, 40), COL_RED);
  EXPECT_NE(Pixel(79, 40), COL_RED); // where the edge was
  EXPECT_EQ(Pixel(20, 40), COL_RED);
  SaveImage();
}

TEST_F(DecoratorDrag, ForbiddenBordersTakeNeitherSpaceNorPaint) {
  StartCanvas(128, 128, 0xFF000000);
  CGuiNode *pgn = StartWithNode();
  ASSERT_NE(pgn, nullptr);
  BlockedStates().insert({pgn, "NodeState.ForbidenBorders"});
  IBorderDecorator *pi = IBorderDecorator::Attach(guiGetNodeInterface(pgn), RedBorder(), TRUE, IDENT("Frame"));
  ASSERT_NE(pi, nullptr);
  Settle();
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{0, 0, 60, 40}));
  EXPECT_EQ(static_cast<CBorderDecorator *>(pi->GetNode())->GetPreferredSize(), (Vector2l{-1, -1}));
  Paint();
  EXPECT_NE(Pixel(20, 40), COL_RED);
  EXPECT_NE(Pixel(79, 40), COL_RED);
}

// N at (20, 20)-(120, 100): the border takes 2 pixels all round, the title bar 17 of what is left at the top,
// and the 300 x 200 content needs both 14-pixel bars of the rest.
TEST_F(DecoratorDrag, ANodeInABorderATitleBarAndScrollBarsResizesMovesAndScrolls) {
  StartCanvas(128, 128, 0xFF000000);
  StartEngineGui(128, 128);
  IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(20, 20, 120, 100), IDENT("N"));
  ASSERT_NE(pi, nullptr);
  CGuiNode *pgn = pi->GetNode();
  guiSubscribeEvent(pgn, IDENT("Message.CalculateLogicalSize"), nullptr, &DragLogicalSize);
  ASSERT_NE(IBorderDecorator::Attach(pi, RedBorder(), TRUE, IDENT("Frame")), nullptr);
  ITitleBarDecorator *pitb = ITitleBarDecorator::Attach(pi, IDENT("Title"));
  ASSERT_NE(pitb, nullptr);
  IScrollDecorator *pisd = IScrollDecorator::Attach(pi, SB_ONDEMAND, SB_ONDEMAND, IDENT("Scroll"));
  ASSERT_NE(pisd, nullptr);
  Settle();
  EXPECT_EQ(guiGetAbsoluteBox(pitb->GetNode()), (Box2l{2, 2, 98, 19}));
  EXPECT_EQ(guiGetAbsoluteBox(pisd->GetNode()), (Box2l{2, 19, 98, 78}));
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{2, 19, 84, 64}));

  // The right edge: the size cursor, and 6 pixels wider.
  InjectMouseMove(119, 60);
  EXPECT_STREQ(guiChooseCursor().ConstData(), "Cursor.SizeWE");
  Drag({119, 60}, {6, 0});
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{20, 20, 126, 100}));
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{2, 19, 90, 64}));

  // The title bar: the node follows the drag, 10 left and 5 down.
  Drag({60, 30}, {-10, 5});
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{10, 25, 116, 105}));
  EXPECT_EQ(guiGetClientBox(pgn), (Box2l{2, 19, 90, 64}));

  // The scroll bars, whose decorator lies at (2, 19) of N at (10, 25): the horizontal bar is (0, 45)-(88, 59)
  // of the decorator, its right button 14 pixels at its end.
  auto Click = [&](SLONG x, SLONG y) {
    InjectMouseMove(PIX(x), PIX(y));
    InjectMouseButton(PIX(x), PIX(y), HMB_LEFT, TRUE);
    InjectMouseButton(PIX(x), PIX(y), HMB_LEFT, FALSE);
  };
  Click(10 + 2 + 81, 25 + 19 + 52);
  EXPECT_EQ(guiGetPhysicalOffset(pgn), (Vector2l{10, 0}));
  sysGetWindowBackend().InjectWheel(MainWindow()->sw_hwHandle, Vector2l{50, 60}, -120);
  PumpMessages();
  EXPECT_EQ(guiGetPhysicalOffset(pgn), (Vector2l{10, 45}));
  // The track right of the thumb (16 to 33 of the decorator at offset 10): a page.
  Click(10 + 2 + 50, 25 + 19 + 52);
  EXPECT_EQ(guiGetPhysicalOffset(pgn), (Vector2l{110, 45}));
  // The thumb (36 to 53 now) dragged 20 pixels left: 20 x 300 / 60 = 100 back.
  Drag({10 + 2 + 44, 25 + 19 + 52}, {-20, 0});
  EXPECT_EQ(guiGetPhysicalOffset(pgn), (Vector2l{10, 45}));
  // Beyond the content's start the offset stops at 0.
  Click(10 + 2 + 5, 25 + 19 + 52);
  Click(10 + 2 + 5, 25 + 19 + 52);
  EXPECT_EQ(guiGetPhysicalOffset(pgn), (Vector2l{0, 45}));

  guiGetRootNode()->Paint(CanvasDrawPort());
  SaveImage();
  // The border where the node ends now, the title strip's grey left end, the horizontal bar's track.
  EXPECT_EQ(Pixel(115, 60), COL_RED);
  EXPECT_EQ(Pixel(10, 60), COL_RED);
  EXPECT_NE(Pixel(12, 27), COL_RED); // inside the border: the title strip
  EXPECT_TRUE(Near(Pixel(12, 43), 0xFF808080)) << std::hex << Pixel(12, 43);
  EXPECT_EQ(Pixel(10 + 2 + 70, 25 + 19 + 52), 0xFFEAE8E4u);
}

} // namespace
