// The title bar decorator on a running GUI: the strip it takes for each state of its node (active, docked,
// carried, forbidden, bar mode), its gradient and caption in pixels, the ridges of the bar mode, and moving
// the node by dragging the strip with injected mouse input.

#include "core/base/CodeGuard.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/Captures.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"
#include "gui/core/TitleBarDecorator.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

// What the node's augments would answer, as each test sets it.
struct CNodeAnswers {
  std::set<std::string> na_setStates;
  BOOL na_bActive = FALSE;
  BOOL na_bDockSource = FALSE;
  BOOL na_bDocked = FALSE;
  INDEX na_iDockSide = -1;
  BOOL na_bCarried = FALSE;
  IDENT na_idDefaultAction;
  std::string na_strExecuted;
  const char *na_strCaption = "Ab";
};
CNodeAnswers g_na;

BOOL TitleIsBlocked(CGuiNode *, IDENT id) {
  return g_na.na_setStates.count(id.ConstData()) > 0;
}
BOOL IsActive(CGuiNode *, IDENT) { return g_na.na_bActive; }
BOOL HasDockSource(CGuiNode *) { return g_na.na_bDockSource; }
BOOL IsDocked(CGuiNode *) { return g_na.na_bDocked; }
INDEX DockSide(CGuiNode *) { return g_na.na_iDockSide; }
BOOL IsCarried(CGuiNode *) { return g_na.na_bCarried; }
IDENT DefaultAction(CGuiNode *) { return g_na.na_idDefaultAction; }
void Execute(CGuiNode *, IDENT id) { g_na.na_strExecuted = id.ConstData(); }
BOOL ReadCaption(CGuiNode *, CString &str) {
  str = g_na.na_strCaption;
  return TRUE;
}

BOOL TitleNear(COLOR col, COLOR colExpected) {
  for (int iShift = 0; iShift < 32; iShift += 8) {
    if (std::abs(int((col >> iShift) & 0xFF) - int((colExpected >> iShift) & 0xFF)) > 2) return FALSE;
  }
  return TRUE;
}

class TitleBar : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    g_na = CNodeAnswers();
    CDecoratorHooks &dh = guiGetDecoratorHooks();
    dh.dh_pfIsNodeBlocked = &TitleIsBlocked;
    dh.dh_pfIsActive = &IsActive;
    dh.dh_pfHasDockSource = &HasDockSource;
    dh.dh_pfIsDocked = &IsDocked;
    dh.dh_pfGetDockSide = &DockSide;
    dh.dh_pfIsCarried = &IsCarried;
    dh.dh_pfGetDefaultAction = &DefaultAction;
    dh.dh_pfExecuteAction = &Execute;
    m_pfOldCaption = guiSetCaptionAugmentReader(&ReadCaption);
  }
  void TearDown() override {
    StopEngineGui();
    m_ptf.reset();
    guiSetCaptionAugmentReader(m_pfOldCaption);
    guiGetDecoratorHooks() = CDecoratorHooks();
    CGuiTestFixture::TearDown();
  }
  // A 128 x 128 GUI with the node N at (20, 20)-(100, 80) of the root and a title bar on it.
  CTitleBarDecorator *StartWithTitleBar() {
    StartEngineGui(128, 128);
    m_ptf.reset(); // a font's end empties the registry: the old one goes before the new one comes
    m_ptf = std::make_unique<CTestFont>("Font.Default_Bold");
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(20, 20, 100, 80), IDENT("N"));
    EXPECT_NE(pi, nullptr);
    if (pi == nullptr) return nullptr;
    m_pgn = pi->GetNode();
    ITitleBarDecorator *pitb = ITitleBarDecorator::Attach(pi, IDENT("Title"));
    EXPECT_NE(pitb, nullptr);
    StepUntilIdle();
    return pitb != nullptr ? static_cast<CTitleBarDecorator *>(pitb->GetNode()) : nullptr;
  }
  CGuiNode *m_pgn = nullptr;
  std::unique_ptr<CTestFont> m_ptf;
  FGetCaptionAugmentText m_pfOldCaption = nullptr;
};

TEST_F(TitleBar, TheStripFollowsTheNodesState) {
  struct Case {
    const char *strName;
    const char *strState;
    BOOL bDockSource, bDocked, bCarried;
    INDEX iDockSide;
    Box2l boxClient;  // of the node
    Box2l boxStrip;   // the decorator's box in the node's frame
    Vector2l vPreferred;
  };
  const Case acase[] = {
      {"floating", nullptr, FALSE, FALSE, FALSE, -1, {0, 17, 80, 60}, {0, 0, 80, 17}, {-1, 17}},
      {"docked", nullptr, TRUE, TRUE, FALSE, 1, {0, 13, 80, 60}, {0, 0, 80, 13}, {-1, 13}},
      {"carried", nullptr, FALSE, FALSE, TRUE, -1, {0, 0, 80, 60}, {0, 0, 0, 0}, {-1, -1}},
      {"forbidden", "NodeState.ForbidenTitleBar", FALSE, FALSE, FALSE, -1, {0, 0, 80, 60}, {0, 0, 0, 0}, {-1, -1}},
      // In bar mode the grip lies across the docking direction.
      {"bar docked on side 0", "NodeState.UseBarModeTitleBar", TRUE, TRUE, FALSE, 0, {0, 8, 80, 60}, {0, 0, 80, 8},
       {-1, 8}},
      {"bar docked on side 3", "NodeState.UseBarModeTitleBar", TRUE, TRUE, FALSE, 3, {8, 0, 80, 60}, {0, 0, 8, 60},
       {8, -1}},
      {"bar undocked", "NodeState.UseBarModeTitleBar", TRUE, FALSE, FALSE, -1, {8, 0, 80, 60}, {0, 0, 8, 60},
       {8, -1}},
      {"bar without a dock source", "NodeState.UseBarModeTitleBar", FALSE, FALSE, FALSE, -1, {0, 8, 80, 60},
       {0, 0, 80, 8}, {-1, 8}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    g_na = CNodeAnswers();
    if (c.strState != nullptr) g_na.na_setStates.insert(c.strState);
    g_na.na_bDockSource = c.bDockSource;
    g_na.na_bDocked = c.bDocked;
    g_na.na_bCarried = c.bCarried;
    g_na.na_iDockSide = c.iDockSide;
    CTitleBarDecorator *ptbd = StartWithTitleBar();
    ASSERT_NE(ptbd, nullptr);
    EXPECT_EQ(guiGetClientBox(m_pgn), c.boxClient);
    EXPECT_EQ(guiGetAbsoluteBox(ptbd), c.boxStrip);
    EXPECT_EQ(ptbd->GetPreferredSize(), c.vPreferred);
    StopEngineGui();
  }
}

TEST_F(TitleBar, AnActiveFloatingStripIsAGradientWithTheCaptionAndADockedBarHasRidges) {
  StartCanvas(128, 128, 0xFF000000);
  g_na.na_bActive = TRUE;
  ASSERT_NE(StartWithTitleBar(), nullptr);
  guiGetRootNode()->Paint(CanvasDrawPort());
  SaveImage("TitleBarActive");
  // The gradient runs from 0xFF0A246A on the left to 0xFFA6CAF0 on the right, along the bottom row.
  EXPECT_TRUE(TitleNear(Pixel(20, 36), 0xFF0A246A)) << std::hex << Pixel(20, 36);
  EXPECT_TRUE(TitleNear(Pixel(99, 36), 0xFFA6CAF0)) << std::hex << Pixel(99, 36);
  // The caption: its cell at x = 2 and y = (17 - 12) / 2 = 2, the glyph's ink one texel further in, white.
  EXPECT_EQ(Pixel(20 + 3, 20 + 3), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(20 + 7, 20 + 9), 0xFFFFFFFFu);
  EXPECT_NE(Pixel(20 + 2, 20 + 3), 0xFFFFFFFFu);
  EXPECT_NE(Pixel(20 + 3, 20 + 10), 0xFFFFFFFFu);
  // Below the strip the node's client area begins: no gradient there.
  EXPECT_FALSE(TitleNear(Pixel(60, 37), Pixel(60, 36)));
  StopEngineGui();

  // An inactive one is grey, and its caption is drawn in the inactive text colour.
  g_na.na_bActive = FALSE;
  ASSERT_NE(StartWithTitleBar(), nullptr);
  guiGetRootNode()->Paint(CanvasDrawPort());
  EXPECT_TRUE(TitleNear(Pixel(20, 36), 0xFF808080)) << std::hex << Pixel(20, 36);
  EXPECT_EQ(Pixel(20 + 3, 20 + 3), 0xFFD4D0C8u);
  StopEngineGui();

  // Bar mode docked on side 0: an 8-pixel top strip with vertical ridges at x = 2, 4, ... from y = 2 to 5,
  // the line's far end not drawn.
  g_na.na_setStates.insert("NodeState.UseBarModeTitleBar");
  g_na.na_bDockSource = TRUE;
  g_na.na_bDocked = TRUE;
  g_na.na_iDockSide = 0;
  ASSERT_NE(StartWithTitleBar(), nullptr);
  guiGetRootNode()->Paint(CanvasDrawPort());
  SaveImage("TitleBarGrip");
  struct Probe {
    SLONG x, y;
  };
  const Probe aprobe[] = {{2, 2}, {2, 4}, {4, 3}, {76, 4}, {3, 3}, {2, 1}, {2, 5}, {78, 3}};
  for (const Probe &p : aprobe) {
    const BOOL bRidge = p.x % 2 == 0 && p.x < 80 - 2 && p.y >= 2 && p.y < 5;
    EXPECT_EQ(Pixel(PIX(20 + p.x), PIX(20 + p.y)) == 0xFFA0A0A0u, bRidge) << p.x << "," << p.y;
  }
}

TEST_F(TitleBar, DraggingTheStripMovesTheNodeUnlessItIsNotMovable) {
  struct Case {
    const char *strName;
    BOOL bNotMovable;
    Box2l boxAfter;
  };
  const Case acase[] = {
      {"movable", FALSE, {35, 30, 115, 90}},
      // The state's name reads the other way round: set, the node stays where it is.
      {"\"NodeState.Movable\" set", TRUE, {20, 20, 100, 80}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    g_na = CNodeAnswers();
    if (c.bNotMovable) g_na.na_setStates.insert("NodeState.Movable");
    CTitleBarDecorator *ptbd = StartWithTitleBar();
    ASSERT_NE(ptbd, nullptr);
    InjectMouseMove(50, 25);
    InjectMouseButton(50, 25, HMB_LEFT, TRUE);
    InjectMouseMove(58, 30);
    InjectMouseMove(65, 35);
    InjectMouseButton(65, 35, HMB_LEFT, FALSE);
    StepUntilIdle();
    EXPECT_EQ(guiGetAbsoluteBox(m_pgn), c.boxAfter);
    EXPECT_FALSE(guiIsMouseCaptured());
    // The strip moved with its node and is still 17 pixels of it.
    EXPECT_EQ(guiGetAbsoluteBox(ptbd), (Box2l{0, 0, 80, 17}));
    StopEngineGui();
  }
}

TEST_F(TitleBar, ADoubleClickRunsTheDefaultActionAndIsTakenWithoutOne) {
  CTitleBarDecorator *ptbd = StartWithTitleBar();
  ASSERT_NE(ptbd, nullptr);
  Vector2l v = {10, 5};
  EXPECT_TRUE(ptbd->OnMouse(MET_LMOUSE_DOWN2X, v));
  EXPECT_EQ(g_na.na_strExecuted, "");
  g_na.na_idDefaultAction = IDENT("Action.Maximize");
  EXPECT_TRUE(ptbd->OnMouse(MET_LMOUSE_DOWN2X, v));
  EXPECT_EQ(g_na.na_strExecuted, "Action.Maximize");
}

TEST_F(TitleBar, ActivationAndDockingMessagesRedoTheLayout) {
  CTitleBarDecorator *ptbd = StartWithTitleBar();
  ASSERT_NE(ptbd, nullptr);
  EXPECT_EQ(guiGetClientBox(m_pgn), (Box2l{0, 17, 80, 60}));
  g_na.na_bDocked = TRUE;
  EXPECT_NE(guiSendMessage(m_pgn, IDENT("Message.NodeDocked")), 0);
  StepUntilIdle();
  EXPECT_EQ(guiGetClientBox(m_pgn), (Box2l{0, 13, 80, 60}));
  // Detached, it hears the node no more.
  guiDestroyNode(ptbd);
  StepUntilIdle();
  EXPECT_EQ(guiSendMessage(m_pgn, IDENT("Message.NodeUndocked")), 0);
}

TEST_F(TitleBar, FindGivesTheTitleBarOfItsIdentifierAndNoOtherDecorator) {
  CTitleBarDecorator *ptbd = StartWithTitleBar();
  ASSERT_NE(ptbd, nullptr);
  IGuiNode *piNode = guiGetNodeInterface(m_pgn);
  IBorderDecorator *pibd = IBorderDecorator::Attach(piNode, IDENT("ThinBorder"), FALSE, IDENT("Frame"));
  ASSERT_NE(pibd, nullptr);
  struct Case {
    const char *strName;
    IGuiNode *piParent;
    const char *strIdentifier;
    IGuiObject *piExpected;
  };
  const Case acase[] = {
      {"its own identifier", piNode, "Title", guiGetNodeInterface(ptbd)},
      {"a border decorator's identifier", piNode, "Frame", nullptr},
      {"an identifier nobody has", piNode, "Nothing", nullptr},
      {"another parent", guiGetNodeInterface(guiGetRootNode()), "Title", nullptr},
      {"no parent", nullptr, "Title", nullptr},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    EXPECT_EQ(ITitleBarDecorator::Find(c.piParent, IDENT(c.strIdentifier)), c.piExpected);
  }
}

} // namespace
