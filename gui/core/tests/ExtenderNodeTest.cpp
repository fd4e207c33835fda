// The extender driven by injected mouse input on a running GUI: the drag's messages with their distances,
// the resize cursor of its axis, painting visible and invisible, and the strip it takes out of its parent's
// client box in decorator mode.

#include "core/base/CodeGuard.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The drag messages an extender sent, as "Begun", "Extended 3 3", "Complete 0 1".
std::vector<std::string> &Heard() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

INDEX Record(const char *strName) {
  std::string str = strName;
  if (guiGetCmdArgDepth() > 0 && guiGetCmdArgCount() == 2) {
    str += " " + std::to_string(guiGetCmdArgINDEX(0)) + " " + std::to_string(guiGetCmdArgINDEX(1));
    guiCmdArgsOK();
  }
  Heard().push_back(str);
  return 1;
}
INDEX OnBegun(void *, CGuiObject *) { return Record("Begun"); }
INDEX OnExtended(void *, CGuiObject *) { return Record("Extended"); }
INDEX OnComplete(void *, CGuiObject *) { return Record("Complete"); }

class ExtenderNodeTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    Heard().clear();
  }
  void TearDown() override {
    StopEngineGui();
    Heard().clear();
    CGuiTestFixture::TearDown();
  }
  // A GUI with the plain node P at (20, 20)-(220, 120) of the root.
  CGuiNode *StartWithParent() {
    StartEngineGui(256, 256);
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(20, 20, 220, 120), IDENT("P"));
    EXPECT_NE(pi, nullptr);
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  static void Listen(IExtenderNode *pien) {
    CGuiNode *pgn = pien->GetNode();
    guiSubscribeEvent(pgn, IDENT("Message.ExtensionBegun"), nullptr, &OnBegun);
    guiSubscribeEvent(pgn, IDENT("Message.ValueExtended"), nullptr, &OnExtended);
    guiSubscribeEvent(pgn, IDENT("Message.ExtensionComplete"), nullptr, &OnComplete);
  }
};

TEST_F(ExtenderNodeTest, ADragIsReportedAlongTheAxisFromPressToRelease) {
  struct Case {
    const char *strName;
    GNodeDirection gnd;
    BOOL bInvisible;
    std::vector<Vector2l> avPath; // root coordinates: the press, the moves, the last is the release
    std::vector<std::string> astrHeard;
  };
  // The extender lies at (60, 30)-(80, 90) of the root.
  const Case acase[] = {
      {"horizontal, there and part of the way back", GND_HORIZONTAL, FALSE,
       {{70, 50}, {73, 50}, {71, 50}},
       {"Begun", "Extended 3 3", "Extended -2 1", "Complete 0 1"}},
      {"vertical: only y counts", GND_VERTICAL, FALSE,
       {{70, 50}, {77, 50}, {77, 55}, {60, 41}},
       {"Begun", "Extended 0 0", "Extended 5 5", "Extended -14 -9", "Complete 0 -9"}},
      {"an invisible extender still reports", GND_HORIZONTAL, TRUE,
       {{70, 50}, {50, 60}},
       {"Begun", "Extended -20 -20", "Complete 0 -20"}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    Heard().clear();
    CGuiNode *pgnParent = StartWithParent();
    ASSERT_NE(pgnParent, nullptr);
    IExtenderNode *pien = guiCreateExtenderNode(pgnParent, CGNodeRect(40, 10, 60, 70), c.gnd, IDENT("E"));
    ASSERT_NE(pien, nullptr);
    if (c.bInvisible) IExtenderNode::SetInvisible(pien, TRUE);
    Listen(pien);
    StepUntilIdle();
    EXPECT_EQ(guiGetAbsoluteBox(pien->GetNode()), (Box2l{40, 10, 60, 70}));

    // Moves before the press are no drag.
    InjectMouseMove(PIX(c.avPath[0].x) - 2, PIX(c.avPath[0].y));
    InjectMouseMove(PIX(c.avPath[0].x), PIX(c.avPath[0].y));
    EXPECT_TRUE(Heard().empty());
    InjectMouseButton(PIX(c.avPath[0].x), PIX(c.avPath[0].y), HMB_LEFT, TRUE);
    EXPECT_EQ(guiGetMouseCapture(), pien->GetNode());
    for (size_t i = 1; i < c.avPath.size(); i++) InjectMouseMove(PIX(c.avPath[i].x), PIX(c.avPath[i].y));
    InjectMouseButton(PIX(c.avPath.back().x), PIX(c.avPath.back().y), HMB_LEFT, FALSE);
    StepUntilIdle();
    EXPECT_EQ(Heard(), c.astrHeard);
    EXPECT_FALSE(guiIsMouseCaptured());
    EXPECT_EQ(guiGetAbsoluteBox(pien->GetNode()), (Box2l{40, 10, 60, 70})) << "it moves nothing itself";
    StopEngineGui();
  }
}

TEST_F(ExtenderNodeTest, TheCursorShowsTheAxis) {
  struct Case {
    GNodeDirection gnd;
    const char *strCursor;
  };
  const Case acase[] = {{GND_HORIZONTAL, "Cursor.SizeWE"}, {GND_VERTICAL, "Cursor.SizeNS"}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strCursor);
    CGuiNode *pgnParent = StartWithParent();
    ASSERT_NE(pgnParent, nullptr);
    IExtenderNode *pien = guiCreateExtenderNode(pgnParent, CGNodeRect(40, 10, 60, 70), c.gnd, IDENT("E"));
    ASSERT_NE(pien, nullptr);
    StepUntilIdle();
    InjectMouseMove(70, 50);
    EXPECT_STREQ(guiChooseCursor().ConstData(), c.strCursor);
    // The axis replaces the cursor of the last one instead of stacking on it.
    IExtenderNode::SetDirection(pien, c.gnd == GND_VERTICAL ? GND_HORIZONTAL : GND_VERTICAL);
    IExtenderNode::SetDirection(pien, c.gnd);
    ICursorAugment *pica = guiFindCursorAugment(pien->GetNode());
    ASSERT_NE(pica, nullptr);
    EXPECT_EQ(static_cast<CCursorAugment *>(IGuiObject::GetObject(pica))->ca_aidCursorStack.Count(), 1);
    InjectMouseMove(10, 10);
    EXPECT_STREQ(guiChooseCursor().ConstData(), "") << "away from it";
    StopEngineGui();
  }
}

// A visible extender: its own colour inside a one-pixel frame, light at the left and top, grey at the right
// and bottom. An invisible one leaves its parent's pixels.
TEST_F(ExtenderNodeTest, AVisibleExtenderIsFilledAndFramedAnInvisibleOnePaintsNothing) {
  StartCanvas(256, 256, 0xFF000000);
  CGuiNode *pgnParent = StartWithParent();
  ASSERT_NE(pgnParent, nullptr);
  IExtenderNode *pienShown = guiCreateExtenderNode(pgnParent, CGNodeRect(40, 10, 60, 70), GND_HORIZONTAL, IDENT("A"));
  IExtenderNode *pienHidden = guiCreateExtenderNode(pgnParent, CGNodeRect(100, 10, 120, 70), GND_HORIZONTAL, IDENT("B"));
  ASSERT_NE(pienShown, nullptr);
  ASSERT_NE(pienHidden, nullptr);
  IExtenderNode::SetInvisible(pienHidden, TRUE);
  StepUntilIdle();
  EXPECT_EQ(guiGetClientBox(pienShown->GetNode()), (Box2l{1, 1, 19, 59}));
  EXPECT_EQ(guiGetClientBox(pienHidden->GetNode()), (Box2l{0, 0, 20, 60}));
  guiGetRootNode()->Paint(CanvasDrawPort());
  // Root coordinates: A at (60, 30)-(80, 90), B at (120, 30)-(140, 90).
  EXPECT_EQ(Pixel(70, 50), 0xFFD4D0C8u);
  EXPECT_EQ(Pixel(60, 50), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(70, 30), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(79, 50), 0xFF808080u);
  EXPECT_EQ(Pixel(70, 89), 0xFF808080u);
  EXPECT_EQ(Pixel(130, 50), Pixel(100, 50));
  EXPECT_EQ(Pixel(120, 50), Pixel(100, 50));
  SaveImage();
}

TEST_F(ExtenderNodeTest, InvisibleStaysInvisible) {
  CGuiNode *pgnParent = StartWithParent();
  ASSERT_NE(pgnParent, nullptr);
  IExtenderNode *pien = guiCreateExtenderNode(pgnParent, CGNodeRect(40, 10, 60, 70), GND_HORIZONTAL, IDENT("E"));
  ASSERT_NE(pien, nullptr);
  IExtenderNode::SetInvisible(pien, TRUE);
  StepUntilIdle();
  CCodeGuardWatch cgw;
  for (int i = 0; i < 2; i++) IExtenderNode::SetInvisible(pien, FALSE);
  StepUntilIdle();
  EXPECT_EQ(cgw.Count(), 1) << "once for the call site";
  EXPECT_TRUE(static_cast<CExtenderNode *>(pien->GetNode())->en_bInvisible);
  EXPECT_EQ(guiGetClientBox(pien->GetNode()), (Box2l{0, 0, 20, 60})) << "no border came back";
}

TEST_F(ExtenderNodeTest, MakingAVisibleExtenderVisibleAgainKeepsItsSingleBorder) {
  CGuiNode *pgnParent = StartWithParent();
  ASSERT_NE(pgnParent, nullptr);
  IExtenderNode *pien = guiCreateExtenderNode(pgnParent, CGNodeRect(40, 10, 60, 70), GND_HORIZONTAL, IDENT("E"));
  ASSERT_NE(pien, nullptr);
  for (int i = 0; i < 2; i++) IExtenderNode::SetInvisible(pien, FALSE);
  StepUntilIdle();
  // One border of one pixel a side: a second would leave 2,2 to 18,58.
  EXPECT_EQ(guiGetClientBox(pien->GetNode()), (Box2l{1, 1, 19, 59}));
  CStaticStackArray<CGuiNode *> agn;
  guiGetChildren(pien->GetNode(), agn);
  INDEX ctBorders = 0;
  for (INDEX i = 0; i < agn.Count(); i++) {
    if (guiGetNodeIdent(agn[i]) == IDENT("ExtenderNode.BorderDecorator")) ctBorders++;
  }
  EXPECT_EQ(ctBorders, 1);
  // Made invisible, it loses that one border entirely.
  IExtenderNode::SetInvisible(pien, TRUE);
  StepUntilIdle();
  EXPECT_EQ(guiGetClientBox(pien->GetNode()), (Box2l{0, 0, 20, 60}));
}

// P's client box is 0,0 to 200,100; a 5-pixel strip on each side in turn.
TEST_F(ExtenderNodeTest, DecoratorModeTakesTheStripOutOfTheParentsClientBox) {
  struct Case {
    GNodeSide gns;
    Box2l boxParentClient;
    Box2l boxStrip; // in P's own frame
  };
  const Case acase[] = {
      {GNS_LEFT, {5, 0, 200, 100}, {0, 0, 5, 100}},
      {GNS_TOP, {0, 5, 200, 100}, {0, 0, 200, 5}},
      {GNS_RIGHT, {0, 0, 195, 100}, {195, 0, 200, 100}},
      {GNS_BOTTOM, {0, 0, 200, 95}, {0, 95, 200, 100}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(int(c.gns));
    CGuiNode *pgnParent = StartWithParent();
    ASSERT_NE(pgnParent, nullptr);
    IExtenderNode *pien = guiCreateExtenderNode(pgnParent, CGNodeRect(0, 0, 0, 0), GND_HORIZONTAL, IDENT("E"));
    ASSERT_NE(pien, nullptr);
    IExtenderNode::SetSize(pien, 5);
    IExtenderNode::SetSide(pien, c.gns);
    IExtenderNode::SetDecoratorMode(pien, TRUE);
    guiInvalidateNodeLayout(pgnParent);
    StepUntilIdle();
    EXPECT_TRUE(guiIsNonClientNode(pien->GetNode()));
    EXPECT_EQ(guiGetClientBox(pgnParent), c.boxParentClient);
    EXPECT_EQ(guiGetAbsoluteBox(pien->GetNode()), c.boxStrip);

    // Out of decorator mode the strip is an ordinary child again and the parent has its whole box.
    IExtenderNode::SetDecoratorMode(pien, FALSE);
    StepUntilIdle();
    EXPECT_FALSE(guiIsNonClientNode(pien->GetNode()));
    EXPECT_EQ(guiGetClientBox(pgnParent), (Box2l{0, 0, 200, 100}));
    StopEngineGui();
  }
}

TEST_F(ExtenderNodeTest, WrappersReportAForeignInterfaceOncePerCallSite) {
  CGuiNode *pgnParent = StartWithParent();
  ASSERT_NE(pgnParent, nullptr);
  IExtenderNode *pienForeign = reinterpret_cast<IExtenderNode *>(guiGetNodeInterface(pgnParent));
  CCodeGuardWatch cgw;
  for (int i = 0; i < 2; i++) {
    IExtenderNode::SetSize(pienForeign, 5);
    IExtenderNode::SetSize(nullptr, 5);
  }
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_EQ(guiGetAbsoluteBox(pgnParent), (Box2l{20, 20, 220, 120}));
}

} // namespace
