// The cursor augment: the deepest node's cursor, ancestors when its stack is empty, the program-wide stack
// above every node, and pops that would underflow.

#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds plain nodes in a small engine GUI, hangs cursor augments on them and checks which cursor
// wins for a mouse position and a given stack content. Injected mouse moves decide which node lies
// under the mouse, guiChooseCursor makes the choice, and guiGetNodeCursor then tells what the
// nodes contributed to it, so it is read after a choice. The global stack is shared state, so a
// test pops what it pushed there.
class CursorAugment : public CGuiTestFixture {};

TEST_F(CursorAugment, TheDeepestNodeWithACursorDecidesUnderTheGlobalStack) {
  StartEngineGui(64, 64);
  CGuiNode *pgnOuter =
      guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 40, 40}), IDENT("Outer"))->GetNode();
  CGuiNode *pgnInner = guiCreatePlainNode(pgnOuter, CGNodeRect(Box2l{10, 10, 20, 20}), IDENT("Inner"))->GetNode();
  StepUntilIdle();
  ICursorAugment *piOuter = guiGetCursorAugment(pgnOuter, IDENT("Cursor.Hand"));
  // An empty IDENT makes an augment with nothing on its stack: guiFindCursorAugment still finds it
  // on the inner node, but it names no cursor until one is pushed.
  ICursorAugment *piInner = guiGetCursorAugment(pgnInner, IDENT());
  ASSERT_NE(piOuter, nullptr);
  ASSERT_NE(piInner, nullptr);
  EXPECT_EQ(guiFindCursorAugment(pgnInner), piInner);
  const Box2l boxRoot = guiGetAbsoluteBox(guiGetRootNode());

  struct Case {
    const char *strName;
    PIX x, y;
    const char *strInnerPush; // pushed on the inner node's augment first when not null
    const char *strGlobalPush;
    const char *strExpected;
    const char *strNodeCursor; // what the choice took from the nodes
  };
  // Positions are offsets from the root's corner: (15, 15) lies in both nodes, (30, 30) in the
  // outer one only, since the inner one ends at 20, and (50, 50) lies beyond the outer one's 40.
  const Case acases[] = {
      {"an empty inner stack lets the outer node decide", 15, 15, nullptr, nullptr, "Cursor.Hand", "Cursor.Hand"},
      {"the inner node's own cursor", 15, 15, "Cursor.IBeam", nullptr, "Cursor.IBeam", "Cursor.IBeam"},
      {"the global stack over both", 15, 15, nullptr, "Cursor.Wait", "Cursor.Wait", ""},
      {"outside the inner node", 30, 30, nullptr, nullptr, "Cursor.Hand", "Cursor.Hand"},
      {"over no node with a cursor", 50, 50, nullptr, nullptr, "", ""},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    if (c.strInnerPush != nullptr) piInner->PushCursor(IDENT(c.strInnerPush));
    if (c.strGlobalPush != nullptr) guiPushGlobalCursor(IDENT(c.strGlobalPush));
    InjectMouseMove(PIX(boxRoot.x0) + c.x, PIX(boxRoot.y0) + c.y);
    EXPECT_EQ(std::string(guiChooseCursor().ConstData()), c.strExpected);
    EXPECT_EQ(std::string(guiGetNodeCursor().ConstData()), c.strNodeCursor);
    if (c.strGlobalPush != nullptr) {
      // Popping the stack chooses again, and the node under the mouse decides.
      guiPopGlobalCursor();
      // The global case pushes nothing on the inner node, so the choice falls through its empty
      // stack to the outer node.
      EXPECT_EQ(std::string(guiGetNodeCursor().ConstData()), "Cursor.Hand");
    }
    if (c.strInnerPush != nullptr) piInner->PopCursor();
  }
}

TEST_F(CursorAugment, UnbalancedPopsAndASecondAugmentAreRefused) {
  StartEngineGui(64, 64);
  CGuiNode *pgn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 40, 40}), IDENT("Node"))->GetNode();
  ICursorAugment *pi = guiGetCursorAugment(pgn, IDENT("Cursor.Hand"));
  ASSERT_NE(pi, nullptr);
  CCodeGuardWatch cgw;
  EXPECT_EQ(guiGetCursorAugment(pgn, IDENT("Cursor.IBeam")), nullptr);
  EXPECT_EQ(cgw.Count(), 1);
  IDENT idCursor;
  pi->GetCursor(idCursor);
  EXPECT_STREQ(idCursor.ConstData(), "Cursor.Hand");

  // This pop takes the cursor given at creation, so it is balanced and the running count stays at
  // 1.
  pi->PopCursor();
  EXPECT_EQ(cgw.Count(), 1);
  pi->PopCursor(); // nothing left to pop
  EXPECT_EQ(cgw.Count(), 2);
  pi->GetCursor(idCursor);
  EXPECT_TRUE(idCursor.IsEmpty());
  pi->PushCursor(IDENT("Cursor.Wait"));
  pi->GetCursor(idCursor);
  EXPECT_STREQ(idCursor.ConstData(), "Cursor.Wait");

  guiPopGlobalCursor(); // the global stack is empty
  EXPECT_EQ(cgw.Count(), 3);
}

} // namespace
