/*
 * Checks how border decorators frame a node: which edge zone a point falls in, how much of the
 * parent's client box each border takes, what gets painted and which mouse events are taken. The
 * zone test works on plain numbers. The others start the GUI, attach decorators to one 40 x 30
 * node and compare the boxes that result. Painting and mouse handling are tested by calling the
 * decorator's own handlers, without a GUI paint pass or injected input.
 */
#include "core/base/CodeGuard.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/BorderDecorator.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

// A colour-line border of that many red lines on each side, registered once per process.
IDENT TestBorder(const char *strName, INDEX ctLines) {
  // Registering a name twice yields null, and borders stay registered across tests, so a later
  // call must reuse the first border. The first call for a name therefore fixes its line count:
  // give the same ctLines for the same name everywhere.
  if (guiGetBorder(IDENT(strName)) == nullptr) {
    CGuiBorder *pgb = guiRegisterBorder(IDENT(strName));
    // Each round adds one line to each of the four sides, so ctLines is also the border's width in
    // pixels on every side.
    for (INDEX i = 0; i < ctLines; i++) CGuiBorder::AddLines(pgb, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000);
  }
  return IDENT(strName);
}

class BorderDecoratorTest : public CGuiTestFixture {
protected:
  // A 40 x 30 plain node at the root's corner, on a running GUI.
  IGuiNode *StartWithParent() {
    // The GUI has to run first, because the parent is made under its root node.
    StartEngineGui(64, 64);
    // With the parent at the root's corner, its own coordinates and absolute ones agree, so client
    // boxes and absolute boxes can be checked against the same numbers.
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 40, 30}), IDENT("Parent"));
    // A fatal ASSERT needs a void function, so a failure here is recorded and the null is still
    // returned.
    EXPECT_NE(pi, nullptr);
    return pi;
  }
};

TEST(BorderZones, PointsFallInTheEdgeZones) {
  struct Case {
    Vector2l vPoint;
    Vector2l vFrame;
    ULONG ulZones;
    const char *strCursor;
  };
  const SLONG aslTwo[4] = {2, 2, 2, 2};
  // With widths of 2 the near zones include coordinate 2 itself: x = 2 is left, x = 3 is not. The
  // far zones start at the frame's size less the width: 100 - 2 = 98 for the right, 50 - 2 = 48
  // for the bottom, so y = 47 is outside.
  const Case acase[] = {
      {{2, 10}, {100, 50}, BZ_LEFT, "Cursor.SizeWE"},
      {{3, 10}, {100, 50}, 0, ""},
      {{50, 2}, {100, 50}, BZ_TOP, "Cursor.SizeNS"},
      {{50, 47}, {100, 50}, 0, ""},
      {{50, 48}, {100, 50}, BZ_BOTTOM, "Cursor.SizeNS"},
      {{98, 20}, {100, 50}, BZ_RIGHT, "Cursor.SizeWE"},
      {{99, 49}, {100, 50}, BZ_RIGHT | BZ_BOTTOM, "Cursor.SizeNWSE"},
      {{0, 0}, {100, 50}, BZ_LEFT | BZ_TOP, "Cursor.SizeNWSE"},
      {{1, 49}, {100, 50}, BZ_LEFT | BZ_BOTTOM, "Cursor.SizeSWNE"},
      {{99, 1}, {100, 50}, BZ_RIGHT | BZ_TOP, "Cursor.SizeSWNE"},
      {{101, 20}, {100, 50}, 0, ""},
      {{-1, 20}, {100, 50}, 0, ""},
      // A frame narrower than both widths: the point is in the left and the right zone, and left wins.
      {{2, 20}, {3, 50}, BZ_LEFT, "Cursor.SizeWE"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(testing::Message() << c.vPoint.x << "," << c.vPoint.y << " on " << c.vFrame.x << "x" << c.vFrame.y);
    const ULONG ulZones = guiGetBorderZones(c.vPoint, c.vFrame, aslTwo);
    EXPECT_EQ(ulZones, c.ulZones);
    EXPECT_STREQ(guiGetBorderZoneCursor(ulZones).ConstData(), c.strCursor);
  }
}

TEST_F(BorderDecoratorTest, TwoBordersNestAndTheClientBoxIsInsideBoth) {
  IGuiNode *piParent = StartWithParent();
  // The order of attaching decides the nesting: the border attached first lies outside.
  IBorderDecorator *pi1 = IBorderDecorator::Attach(piParent, TestBorder("Test.Border2", 2), TRUE, IDENT("Outer"));
  IBorderDecorator *pi2 = IBorderDecorator::Attach(piParent, TestBorder("Test.Border1", 1), FALSE, IDENT("Inner"));
  ASSERT_NE(pi1, nullptr);
  ASSERT_NE(pi2, nullptr);
  EXPECT_EQ(IBorderDecorator::Find(piParent, IDENT("Outer")), pi1);
  EXPECT_EQ(IBorderDecorator::Find(piParent, IDENT("Inner")), pi2);
  auto *pbd1 = static_cast<CBorderDecorator *>(pi1->GetNode());
  auto *pbd2 = static_cast<CBorderDecorator *>(pi2->GetNode());
  EXPECT_TRUE(pbd1->bd_bResizable);
  EXPECT_FALSE(pbd2->bd_bResizable);

  // The cuts add up to 2 + 1 = 3 pixels on each side, so 40 x 30 leaves 3 to 37 across and 3 to 27
  // down.
  EXPECT_EQ(guiGetClientBox(piParent->GetNode()), (Box2l{3, 3, 37, 27}));
  EXPECT_EQ(pbd1->bd_boxParentClient, (Box2l{0, 0, 40, 30}));
  EXPECT_EQ(pbd2->bd_boxParentClient, (Box2l{2, 2, 38, 28}));
  // Each decorator covers the part that was free when its turn came, to the parent's far edges, not only the
  // parent's client area (34 x 24 after both cuts).
  EXPECT_EQ(guiGetAbsoluteBox(pbd1), (Box2l{0, 0, 40, 30}));
  EXPECT_EQ(guiGetAbsoluteBox(pbd2), (Box2l{2, 2, 38, 28}));
  // Two pixels on each of two opposite sides make 4 in both directions.
  EXPECT_EQ(pbd1->GetPreferredSize(), (Vector2l{4, 4}));
  EXPECT_EQ(pbd1->GetPriority(), 100000);
  // On the outer frame (40 x 30) a point 2 pixels in from the right is still on the border, 3 in is not.
  EXPECT_EQ(pbd1->GetZones(Vector2l{38, 15}), ULONG(BZ_RIGHT));
  EXPECT_EQ(pbd1->GetZones(Vector2l{37, 15}), 0u);
}

TEST_F(BorderDecoratorTest, APostDecoratorDrawsButTakesNoSpace) {
  IGuiNode *piParent = StartWithParent();
  IBorderDecorator *pi = IBorderDecorator::Attach(piParent, TestBorder("Test.Border2", 2), FALSE, IDENT("Post"));
  ASSERT_NE(pi, nullptr);
  // The switch comes after attaching, and the client box read next must already be whole again,
  // with no idle step between.
  static_cast<IBorderDecoratorImpl *>(pi)->SetPostDecorator(TRUE);
  auto *pbd = static_cast<CBorderDecorator *>(pi->GetNode());
  EXPECT_EQ(guiGetClientBox(piParent->GetNode()), (Box2l{0, 0, 40, 30}));
  EXPECT_EQ(pbd->GetPreferredSize(), (Vector2l{-1, -1}));
  // Ten times the 100000 of an ordinary border decorator.
  EXPECT_EQ(pbd->GetPriority(), 1000000);

  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 40, 30});
  // Taken before painting and required not to be red; otherwise the last check could not tell an
  // untouched centre from a painted one.
  const COLOR colInside = Pixel(20, 15);
  ASSERT_NE(colInside, 0xFFFF0000u);
  EXPECT_TRUE(pbd->OnPaint(&dp));
  EXPECT_EQ(Pixel(0, 15), 0xFFFF0000u);
  EXPECT_EQ(Pixel(1, 15), 0xFFFF0000u);
  EXPECT_EQ(Pixel(39, 15), 0xFFFF0000u);
  EXPECT_EQ(Pixel(20, 29), 0xFFFF0000u);
  EXPECT_EQ(Pixel(20, 15), colInside);
}

TEST_F(BorderDecoratorTest, AnEmptyBorderTypeReportsAndCutsNothing) {
  IGuiNode *piParent = StartWithParent();
  // The watch starts before Attach, so that reports made while attaching count too.
  CCodeGuardWatch cgw;
  IBorderDecorator *pi = IBorderDecorator::Attach(piParent, IDENT(), FALSE, IDENT("Empty"));
  ASSERT_NE(pi, nullptr);
  auto *pbd = static_cast<CBorderDecorator *>(pi->GetNode());
  EXPECT_EQ(guiGetClientBox(piParent->GetNode()), (Box2l{0, 0, 40, 30}));
  EXPECT_EQ(pbd->GetPreferredSize(), (Vector2l{-1, -1}));
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 40, 30});
  EXPECT_FALSE(pbd->OnPaint(&dp));
  // A lower bound, since the test does not fix which of the calls above report.
  EXPECT_GE(cgw.Count(), 2);
}

TEST_F(BorderDecoratorTest, AHiddenBorderCutsNothing) {
  IGuiNode *piParent = StartWithParent();
  IBorderDecorator *pi = IBorderDecorator::Attach(piParent, TestBorder("Test.Border2", 2), FALSE, IDENT("B"));
  ASSERT_NE(pi, nullptr);
  // Shows that the border did cut its 2 pixels, so the full box after hiding is a real change.
  EXPECT_EQ(guiGetClientBox(piParent->GetNode()), (Box2l{2, 2, 38, 28}));
  guiHideNode(pi->GetNode());
  EXPECT_EQ(guiGetClientBox(piParent->GetNode()), (Box2l{0, 0, 40, 30}));
}

} // namespace

namespace {

// Adds nothing to the fixture; it only gives the layout test a suite name of its own.
class BorderDecoratorLayoutTest : public BorderDecoratorTest {};

TEST_F(BorderDecoratorLayoutTest, ABorderCoversTheWholeNodeAndLeavesTheInsideToIt) {
  IGuiNode *piParent = StartWithParent();
  IBorderDecorator *pi = IBorderDecorator::Attach(piParent, TestBorder("Test.Border2", 2), FALSE, IDENT("Frame"));
  ASSERT_NE(pi, nullptr);
  auto *pbd = static_cast<CBorderDecorator *>(pi->GetNode());
  // The frame is the parent's whole 40 x 30 box, not the 36 x 26 left inside the border.
  EXPECT_EQ(guiGetClientBox(piParent->GetNode()), (Box2l{2, 2, 38, 28}));
  EXPECT_EQ(guiGetAbsoluteBox(pbd), (Box2l{0, 0, 40, 30}));

  struct Case {
    BOOL bResizable;
    Vector2l vPoint;
    BOOL bTaken;
  };
  const Case acase[] = {
      {FALSE, {20, 15}, FALSE},
      {FALSE, {0, 15}, FALSE}, // a fixed border takes no events, not even on its edge
      {TRUE, {20, 15}, FALSE},
      {TRUE, {1, 15}, TRUE},
      {TRUE, {39, 29}, TRUE},
  };
  for (const Case &c : acase) {
    // One decorator serves all rows, so each row sets the flag again before its event.
    static_cast<IBorderDecoratorImpl *>(pi)->SetResizable(c.bResizable);
    // OnMouse takes the point by non-const reference and the row is const, hence the copy.
    Vector2l v = c.vPoint;
    EXPECT_EQ(pbd->OnMouse(MET_MOUSE_MOVE, v), c.bTaken) << c.bResizable << " " << v.x << "," << v.y;
  }
}

} // namespace
