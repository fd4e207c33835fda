// The holder augment: a node's logical size grows to cover the fixed coordinates of its visible children,
// measured from 0 or from the farthest negative overhang.

#include "gui/augments/HolderAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks a node's logical size against values worked out by hand. The fixture attaches the augment
// to one 40 x 40 node, and the tests put children under it and ask for the size with a box of
// their own, mostly 200 x 100, so expected values follow from that box and not from the node's
// rectangle. One test sends the message directly to check its arguments, and one reaches the
// augment through a decorator that brings it along.
class HolderAugment : public CAugmentTest {
protected:
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnHolder = Node("Holder", nullptr, Box2l{0, 0, 40, 40});
    ASSERT_NE(guiAttachHolderAugment(pgnHolder), nullptr);
  }
  CGuiNode *pgnHolder = nullptr;
};

TEST_F(HolderAugment, TheLogicalSizeCoversTheVisibleChildren) {
  enum ChildKind { FIXED, HIDDEN, GLUED_RIGHT };
  // For GLUED_RIGHT the x1 of the box plays no part in the final rectangle, since a glued
  // coordinate takes its place.
  struct Child {
    ChildKind ck;
    Box2l box;
  };
  struct Case {
    const char *strName;
    std::vector<Child> achChildren;
    Vector2l vExpected; // for a 200 x 100 box
  };
  const Case acs[] = {
      {"children inside the box", {{FIXED, {10, 10, 50, 50}}, {FIXED, {150, 60, 200, 100}}}, {200, 100}},
      {"a child reaching past it", {{FIXED, {0, 0, 500, 300}}}, {500, 300}},
      // width max(200, 100) - min(0, -20) = 220; height max(100, 50) - min(0, 0) = 100
      {"a negative overhang", {{FIXED, {-20, 0, 100, 50}}}, {220, 100}},
      {"a hidden child", {{FIXED, {0, 0, 10, 10}}, {HIDDEN, {-500, -500, 900, 900}}}, {200, 100}},
      // the glued right side has no fixed value; its fixed bottom still counts
      {"a child glued on the right", {{GLUED_RIGHT, {0, 0, 0, 140}}}, {200, 140}},
  };
  for (const Case &cs : acs) {
    SCOPED_TRACE(cs.strName);
    // All cases share one holder, so the previous case's children must go first: the 500 x 300
    // child, left in place, would spoil the 220 x 100 expected next. The children are gathered
    // into an array before the first is destroyed, so the loop does not depend on a child list
    // that is changing.
    CStaticStackArray<CGuiNode *> apgnOld;
    guiGetChildren(pgnHolder, apgnOld);
    for (INDEX i = 0; i < apgnOld.Count(); i++) guiDestroyNode(apgnOld[i]);
    ASSERT_TRUE(StepUntilIdle());
    for (const Child &ch : cs.achChildren) {
      CGuiNode *pgn = Node("Child", pgnHolder, ch.box);
      if (ch.ck == HIDDEN) guiHideNode(pgn);
      if (ch.ck == GLUED_RIGHT) {
        // Replaces the rectangle given at creation. With left 0, top 0 and bottom 140 fixed, the
        // width stays at the box's 200 and the height becomes max(100, 140) - 0 = 140.
        guiSetRelativeRect(pgn, CGNodeRect(CGNCFixed(ch.box.x0), CGNCFixed(ch.box.y0), CGNCGlued(5),
                                           CGNCFixed(ch.box.y1)));
      }
    }
    ASSERT_TRUE(StepUntilIdle());
    const Vector2l v = guiCalculateLogicalSize(pgnHolder, Box2l{0, 0, 200, 100});
    EXPECT_EQ(v.x, cs.vExpected.x);
    EXPECT_EQ(v.y, cs.vExpected.y);
  }
}

TEST_F(HolderAugment, ArgumentsOfTheWrongTypesAreReportedAndChangeNothing) {
  Node("Wide", pgnHolder, Box2l{0, 0, 500, 300});
  Box2l box{0, 0, 200, 100};
  // 7 and 8 differ from both the box's size and the child's, so finding them afterwards shows that
  // the output was not written.
  Vector2l v{7, 8};
  CGuardWatch gw;
  guiPushCmdArgs();
  // The order is deliberately reversed: the handler takes the box first and the vector that
  // receives the result second.
  guiAddCmdArgMetaPointer(CMetaPointer("Vector2l", &v));
  guiAddCmdArgMetaPointer(CMetaPointer("Box2l", &box));
  const INDEX iAnswer = guiSendMessage(pgnHolder, IDENT("Message.CalculateLogicalSize"));
  guiPopCmdArgs();
  EXPECT_EQ(iAnswer, 0);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(v.x, 7);
  EXPECT_EQ(v.y, 8);

  // With the arguments in order the same message is handled.
  guiPushCmdArgs();
  // The first argument set was popped above, so this send sees just the new pair. The result is
  // max(200, 500) = 500 by max(100, 300) = 300.
  guiAddCmdArgMetaPointer(CMetaPointer("Box2l", &box));
  guiAddCmdArgMetaPointer(CMetaPointer("Vector2l", &v));
  EXPECT_EQ(guiSendMessage(pgnHolder, IDENT("Message.CalculateLogicalSize")), 1);
  guiPopCmdArgs();
  EXPECT_EQ(v.x, 500);
  EXPECT_EQ(v.y, 300);
}

TEST_F(HolderAugment, WithoutTheAugmentChildrenDoNotWidenTheNode) {
  CGuiNode *pgnPlain = Node("Plain", nullptr, Box2l{0, 0, 40, 40});
  Node("Wide", pgnPlain, Box2l{0, 0, 500, 300});
  // The same child goes under both nodes, so the augment alone accounts for 200 x 100 against 500
  // x 300.
  Node("Wide", pgnHolder, Box2l{0, 0, 500, 300});
  ASSERT_TRUE(StepUntilIdle());
  const Vector2l vPlain = guiCalculateLogicalSize(pgnPlain, Box2l{0, 0, 200, 100});
  EXPECT_EQ(vPlain.x, 200);
  EXPECT_EQ(vPlain.y, 100);
  const Vector2l vHolder = guiCalculateLogicalSize(pgnHolder, Box2l{0, 0, 200, 100});
  EXPECT_EQ(vHolder.x, 500);
  EXPECT_EQ(vHolder.y, 300);
}

TEST_F(HolderAugment, AHolderDecoratorCoversWhatItHoldsAndShowsTheArrow) {
  // A strip 60 high along the top of a 200 x 100 node, holding a child that reaches 500 to the right.
  CGuiNode *pgnHost = Node("Host", nullptr, Box2l{0, 0, 200, 100});
  IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(pgnHost), GNS_TOP, 60, IDENT("Strip"));
  ASSERT_NE(pihd, nullptr);
  CGuiNode *pgnStrip = pihd->GetNode();
  // The test never attaches a holder or cursor augment to the strip; both come with the decorator.
  EXPECT_NE(guiFindHolderAugment(pgnStrip), nullptr);
  ICursorAugment *pica = guiFindCursorAugment(pgnStrip);
  ASSERT_NE(pica, nullptr);
  IDENT idCursor;
  pica->GetCursor(idCursor);
  EXPECT_EQ(idCursor, IDENT("Cursor.Arrow"));
  Node("Wide", pgnStrip, Box2l{0, 0, 500, 30});
  ASSERT_TRUE(StepUntilIdle());
  // Width max(200, 500) - 0 = 500; height max(60, 30) = 60.
  const Vector2l v = guiCalculateLogicalSize(pgnStrip, Box2l{0, 0, 200, 60});
  EXPECT_EQ(v.x, 500);
  EXPECT_EQ(v.y, 60);
}

} // namespace
