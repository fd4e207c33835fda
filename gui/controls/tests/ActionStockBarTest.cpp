// The action stock bar on a running GUI: its buttons' places (the first action nearest the far edge), the
// rebuild in the idle pass after the stock's age changes and only then, buttons bound to the command before
// the message, clicks on the buttons, and the bar that the title bar decorator carries for its node: a click
// on the close button closes the node, a double click on the strip runs the default action, and the bar mode
// takes the bar away until it ends.

#include "core/platform/WindowBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/resources/Handle.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/CloseAugments.h"
#include "gui/augments/CommandAugment.h"
#include "gui/controls/ActionStockBarNode.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/core/TitleBarDecorator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct CHeard {
  std::vector<std::string> he_astrCalls; // "command" or "message:<argument>"
};
// A global, because both handlers are registered with a null context. SetUp replaces it, since it
// would otherwise carry calls from one test to the next.
CHeard g_heard;

INDEX OnCommand(void *) {
  g_heard.he_astrCalls.push_back("command");
  return 1;
}
INDEX OnMessage(void *, CGuiObject *) {
  // Without an argument the record reads "message:-1", which cannot be mistaken for the 5, 10 or
  // 12 that the tests send.
  const INDEX i = guiGetCmdArgCount() > 0 ? guiGetCmdArgINDEX(0) : -1;
  guiCmdArgsOK();
  g_heard.he_astrCalls.push_back("message:" + std::to_string(i));
  return 1;
}

// The states that IsBlocked reports as blocked. Tests edit the set directly; the lookup here is
// exact, including case.
std::set<std::string> g_setBlocked;
BOOL IsBlocked(CGuiNode *, IDENT id) { return g_setBlocked.count(id.ConstData()) > 0; }

class ActionStockBar : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    // The recorded calls and the blocked states are globals that outlive a test, so they are reset
    // before the GUI starts.
    g_heard = CHeard();
    g_setBlocked.clear();
    StartGui(160, 100);
    MakeIconSheet();
    CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Command.Test.Bar", "Bar", &OnCommand, nullptr);
  }
  void TearDown() override {
    // The hook table is reached through a global accessor, so the pointer is taken out before the
    // GUI is torn down and the next test starts without it.
    guiGetDecoratorHooks().dh_pfIsNodeBlocked = nullptr;
    CControlTest::TearDown();
  }
  // N at (10, 10)-(110, 60) of the window.
  CGuiNode *MakeNode() {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(10, 10, 110, 60), IDENT("N"));
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. Callers therefore
    // check the result for null themselves.
    EXPECT_NE(pi, nullptr);
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  // Plain pointers read from the bar's handles: a destroyed button shows up as null, and a pointer
  // obtained here is good only until the next rebuild.
  static std::vector<CGuiNode *> Buttons(CActionStockBar *pasb) {
    std::vector<CGuiNode *> apgn;
    for (INDEX i = 0; i < pasb->asb_ahgnButtons.Count(); i++) apgn.push_back(pasb->asb_ahgnButtons[i].Get());
    return apgn;
  }
  // The pointer is moved first so that the press lands on what lies under it; stepping until idle
  // lets the consequences of the click finish before the test looks.
  void Click(PIX x, PIX y) {
    InjectMouseMove(x, y);
    InjectMouseButton(x, y, HMB_LEFT, TRUE);
    InjectMouseButton(x, y, HMB_LEFT, FALSE);
    StepUntilIdle();
  }
  void DoubleClick(PIX x, PIX y) {
    InjectMouseMove(x, y);
    InjectMouseButton(x, y, HMB_LEFT, TRUE);
    InjectMouseButton(x, y, HMB_LEFT, FALSE);
    // The second press goes straight to the window backend, whose call takes one more flag than
    // the fixture's helper, here TRUE to mark the double click. Messages are then pumped
    // explicitly before the release follows.
    sysGetWindowBackend().InjectMouseButton(MainWindow()->sw_hwHandle, {x, y}, HMB_LEFT, TRUE, TRUE);
    PumpMessages();
    InjectMouseButton(x, y, HMB_LEFT, FALSE);
    StepUntilIdle();
  }
};

TEST_F(ActionStockBar, ThreeActionsMakeABarOf41PixelsWithTheFirstActionRightmost) {
  CGuiNode *pgnN = MakeNode();
  ASSERT_NE(pgnN, nullptr);
  IActionStockAugment *pias = guiObtainActionStockAugment(pgnN);
  guiSubscribeEvent(pgnN, IDENT("Message.Test.Bar"), nullptr, &OnMessage);
  // Different arguments for A and C let a recorded message name the button it came from.
  CCmdArgHolder cah0(INDEX(10)), cah2(INDEX(12));
  pias->AddAction("A", IDENT("Message.Test.Bar"), cah0.cah_pcalList, IDENT("Icon.Blue"), IDENT("A"));
  pias->AddAction("B", IDENT("Message.Test.Bar"), nullptr, IDENT("Icon.Blue"), IDENT("B"));
  pias->SetCommand(IDENT("B"), IDENT("Command.Test.Bar")); // both: the command wins
  pias->AddAction("C", IDENT("Message.Test.Bar"), cah2.cah_pcalList, IDENT("Icon.Blue"), IDENT("C"));
  IActionStockBar *pi = guiCreateActionStockBar(pgnN, pgnN, GNS_RIGHT, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(guiFindActionStockBar(pgnN, IDENT("Bar"), 0), pi);
  CActionStockBar *pasb = static_cast<CActionStockBar *>(pi->GetNode());
  ASSERT_TRUE(StepUntilIdle());

  // Neighbouring buttons are 14 wide but lie 13 apart, so they share a column. With one pixel at
  // either end the thickness is 13 n + 2: 3 x 13 + 2 = 41.
  EXPECT_EQ(pasb->asb_slSize, 41);
  EXPECT_EQ(guiGetClientBox(pgnN), (Box2l{0, 0, 100, 50})) << "the bar lies over the client area";
  // The node is 100 wide and the bar sits at its right side, so it starts at 100 - 41 = 59.
  EXPECT_EQ(guiGetAbsoluteBox(pasb), (Box2l{59, 0, 100, 50}));
  // Action i: x = 1 + 13 i from the far edge, 14 wide, one pixel free above and below.
  const Box2l aboxButton[] = {{26, 1, 40, 49}, {13, 1, 27, 49}, {0, 1, 14, 49}};
  const std::vector<CGuiNode *> apgn = Buttons(pasb);
  ASSERT_EQ(apgn.size(), 3u);
  for (INDEX i = 0; i < 3; i++) {
    ASSERT_NE(apgn[i], nullptr);
    // These boxes are relative to the bar. Button 0 ends one pixel before the far edge, at 40, and
    // starts at 40 - 14 = 26; the next ones lie 13 further left each time.
    EXPECT_EQ(guiGetAbsoluteBox(apgn[i]), aboxButton[i]) << "button " << i;
  }

  // The bar's x on the window is 10 + 59 = 69: buttons 0, 1, 2 at 95, 82 and 69.
  struct Case {
    PIX x;
    const char *strHeard;
  };
  // Each x is the middle of a button on the window: 95 + 7 = 102, 82 + 7 = 89 and 69 + 7 = 76. The
  // middle one carries both a message and a command, and just "command" may be heard.
  const Case acase[] = {{102, "message:10"}, {89, "command"}, {76, "message:12"}};
  for (const Case &c : acase) {
    g_heard = CHeard();
    Click(c.x, 30);
    EXPECT_EQ(g_heard.he_astrCalls, std::vector<std::string>{c.strHeard}) << "at x " << c.x;
  }

  // Each button shows the 4 x 4 blue icon and no caption.
  PaintAll();
  for (INDEX i = 0; i < 3; i++) {
    const PIX x0 = 69 + aboxButton[i].x0;
    // For button 0 the box starts at 69 + 26 = 95 and covers rows 11 to 58. Although neighbours
    // share a column, each count must be exactly 16, so no icon may reach into the next button's
    // box.
    EXPECT_EQ(CountPixels(Box2l{x0, 11, x0 + 14, 59}, 0xFF0000FF), 16) << "button " << i;
  }
  SaveImage();
}

TEST_F(ActionStockBar, TheBarRebuildsInTheIdlePassAfterTheStockChanges) {
  CGuiNode *pgnN = MakeNode();
  ASSERT_NE(pgnN, nullptr);
  IActionStockAugment *pias = guiObtainActionStockAugment(pgnN);
  pias->AddAction("A", IDENT("Message.Test.Bar"), nullptr, IDENT(), IDENT("A"));
  IActionStockBar *pi = guiCreateActionStockBar(pgnN, pgnN, GNS_LEFT, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  CActionStockBar *pasb = static_cast<CActionStockBar *>(pi->GetNode());
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(Buttons(pasb).size(), 1u);
  EXPECT_EQ(guiGetAbsoluteBox(pasb), (Box2l{0, 0, 15, 50}));
  // A handle reads as null once its node is destroyed, which is how this test tells a rebuilt
  // button from one that was kept.
  const Handle<CGuiNode> hgnFirst(Buttons(pasb)[0]);

  struct Case {
    const char *strStep;
    BOOL bRebuilt;
    size_t ctButtons;
    SLONG slSize;
  };
  // The rows run in order on the same bar, so counts and sizes carry over: the second action gives
  // 2 x 13 + 2 = 28, and the last row keeps it. Setting the target again rebuilds even though the
  // stock is the same, while a new default action does not.
  const Case acase[] = {
      {"nothing changes", FALSE, 1, 15},
      {"the default action changes", FALSE, 1, 15},
      {"an action is added", TRUE, 2, 28},
      {"the target is set again", TRUE, 2, 28},
  };
  CGuiNode *pgnButton = Buttons(pasb)[0];
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strStep);
    // The step's name also selects the action. "nothing changes" matches none of the branches, so
    // that row just steps.
    const std::string str = c.strStep;
    const Handle<CGuiNode> hgnBefore(pgnButton);
    if (str == "the default action changes") pias->SetDefaultAction(IDENT("A"));
    if (str == "an action is added") pias->AddAction("B", IDENT("Message.Test.Bar"), nullptr, IDENT(), IDENT("B"));
    if (str == "the target is set again") pi->SetTarget(pgnN);
    StepUntilIdle();
    EXPECT_EQ(hgnBefore.Get() == nullptr, bool(c.bRebuilt)) << "the old buttons are destroyed by a rebuild";
    EXPECT_EQ(Buttons(pasb).size(), c.ctButtons);
    EXPECT_EQ(pasb->asb_slSize, c.slSize);
    // After a rebuild the old pointer is dead, so the next row has to watch the new first button.
    pgnButton = Buttons(pasb).empty() ? nullptr : Buttons(pasb)[0];
  }
  EXPECT_EQ(hgnFirst.Get(), nullptr);
}

TEST_F(ActionStockBar, ATargetThatGoesTakesTheButtonsAndTheBarKeepsItsThickness) {
  CGuiNode *pgnN = MakeNode();
  // The bar belongs to N but shows the stock of T, so that T can be destroyed while the bar lives
  // on.
  IPlainNode *piT = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(120, 10, 150, 40), IDENT("T"));
  ASSERT_NE(pgnN, nullptr);
  ASSERT_NE(piT, nullptr);
  CGuiNode *pgnT = piT->GetNode();
  IActionStockAugment *pias = guiObtainActionStockAugment(pgnT);
  pias->AddAction("A", IDENT("Message.Test.Bar"), nullptr, IDENT(), IDENT("A"));
  pias->AddAction("B", IDENT("Message.Test.Bar"), nullptr, IDENT(), IDENT("B"));
  IActionStockBar *pi = guiCreateActionStockBar(pgnN, pgnT, GNS_TOP, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  CActionStockBar *pasb = static_cast<CActionStockBar *>(pi->GetNode());
  ASSERT_TRUE(StepUntilIdle());
  // At the top the thickness is a height: two actions give 28 over the node's full width of 100.
  EXPECT_EQ(guiGetAbsoluteBox(pasb), (Box2l{0, 0, 100, 28}));
  const std::vector<CGuiNode *> apgn = Buttons(pasb);
  ASSERT_EQ(apgn.size(), 2u);
  // Handles are needed from here on, because the plain pointers in apgn dangle once the target's
  // buttons are gone.
  const Handle<CGuiNode> hgn0(apgn[0]), hgn1(apgn[1]);
  guiDestroyNode(pgnT);
  StepUntilIdle();
  EXPECT_EQ(hgn0.Get(), nullptr);
  EXPECT_EQ(hgn1.Get(), nullptr);
  EXPECT_TRUE(Buttons(pasb).empty());
  // The bar keeps the 28 it had with two buttons, although an empty stock would give 0 for a new
  // bar.
  EXPECT_EQ(pasb->asb_slSize, 28);
  EXPECT_EQ(guiGetAbsoluteBox(pasb), (Box2l{0, 0, 100, 28}));
}

TEST_F(ActionStockBar, AnEmptyStockIsLookedAtOnceAndThenOnlyWhenItChanges) {
  CGuiNode *pgnN = MakeNode();
  ASSERT_NE(pgnN, nullptr);
  IActionStockAugment *pias = guiObtainActionStockAugment(pgnN);
  ASSERT_NE(pias, nullptr);
  IActionStockBar *pi = guiCreateActionStockBar(pgnN, pgnN, GNS_RIGHT, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  CActionStockBar *pasb = static_cast<CActionStockBar *>(pi->GetNode());
  ASSERT_TRUE(StepUntilIdle());
  // The age has to be recorded although there was nothing to build; otherwise it would differ on
  // the next pass and the bar would look at the empty stock again and again.
  EXPECT_EQ(pasb->asb_ulLastStockAge, pias->GetAge()) << "the empty stock's age is recorded";
  // Idle passes find nothing new: they answer 0 and build nothing.
  EXPECT_FALSE(pasb->OnIdle());
  EXPECT_FALSE(pasb->OnIdle());
  EXPECT_TRUE(Buttons(pasb).empty());
  EXPECT_EQ(pasb->asb_slSize, 0);
  EXPECT_EQ(guiGetAbsoluteBox(pasb), (Box2l{100, 0, 100, 50})) << "no thickness at the right edge";

  pias->AddAction("A", IDENT("Message.Test.Bar"), nullptr, IDENT(), IDENT("A"));
  // OnIdle is called directly to see the answer of a single pass: TRUE for the pass that builds,
  // then FALSE because the recorded age has caught up.
  EXPECT_TRUE(pasb->OnIdle()) << "a changed stock is built";
  EXPECT_EQ(Buttons(pasb).size(), 1u);
  EXPECT_EQ(pasb->asb_slSize, 15);
  EXPECT_FALSE(pasb->OnIdle());
  ASSERT_TRUE(StepUntilIdle());
  // The box is read after stepping until idle: one button is 15 thick, so the bar starts at 100 -
  // 15 = 85.
  EXPECT_EQ(guiGetAbsoluteBox(pasb), (Box2l{85, 0, 100, 50}));
}

class TitleBarStock : public ActionStockBar {
protected:
  // N with a title bar and a close augment; the bar's button lies at the strip's right end.
  CTitleBarDecorator *MakeTitledNode(CGuiNode *&pgnN) {
    // Installed before the title bar is attached. The blocked set is empty after SetUp, so no
    // state counts as blocked at first.
    guiGetDecoratorHooks().dh_pfIsNodeBlocked = &IsBlocked;
    pgnN = MakeNode();
    if (pgnN == nullptr) return nullptr;
    EXPECT_NE(guiAttachCloseAugment(pgnN), nullptr);
    ITitleBarDecorator *pitb = ITitleBarDecorator::Attach(guiGetNodeInterface(pgnN), IDENT("Title"));
    EXPECT_NE(pitb, nullptr);
    // The title bar's action bar builds its buttons in an idle pass, so the GUI is stepped before
    // a test looks at them.
    StepUntilIdle();
    return pitb != nullptr ? static_cast<CTitleBarDecorator *>(pitb->GetNode()) : nullptr;
  }
};

TEST_F(TitleBarStock, TheCloseButtonAtTheStripsRightEndClosesTheNode) {
  CGuiNode *pgnN = nullptr;
  CTitleBarDecorator *ptbd = MakeTitledNode(pgnN);
  ASSERT_NE(ptbd, nullptr);
  CGuiNode *pgnBar = ptbd->tbd_hasbiBar.Get();
  ASSERT_NE(pgnBar, nullptr);
  // One action: 15 wide at the right end of the 100 x 17 strip; its button 14 x 15 one pixel in.
  EXPECT_EQ(guiGetAbsoluteBox(pgnBar), (Box2l{85, 0, 100, 17}));
  CActionStockBar *pasb = static_cast<CActionStockBar *>(pgnBar);
  ASSERT_EQ(Buttons(pasb).size(), 1u);
  // Relative to the bar: the strip is 17 high and one pixel stays free above and below, which
  // leaves 15.
  EXPECT_EQ(guiGetAbsoluteBox(Buttons(pasb)[0]), (Box2l{0, 1, 14, 16}));
  EXPECT_EQ(guiGetClientBox(pgnN), (Box2l{0, 17, 100, 50})) << "the strip takes its own height only";

  // A new icon is a change of the stock: the next idle pass builds the button again with it, and it shows
  // over the strip at the window's (95, 11)-(109, 26).
  guiFindActionStockAugment(pgnN)->SetIcon(IDENT("StockAction.CloseNodeRequest"), IDENT("Icon.Blue"));
  StepUntilIdle();
  PaintAll();
  EXPECT_EQ(CountPixels(Box2l{95, 11, 109, 26}, 0xFF0000FF), 16);
  SaveImage();
  // Taken before the click, since pgnN itself may not be used once the node has closed.
  const Handle<CGuiNode> hgnN(pgnN);
  // The middle of the button on the window: 95 + 7 = 102 across and 11 + 7 = 18 down.
  Click(102, 18);
  EXPECT_EQ(hgnN.Get(), nullptr) << "the close button sent the close request";
}

TEST_F(TitleBarStock, ADoubleClickOnTheStripRunsTheDefaultAction) {
  CGuiNode *pgnN = nullptr;
  CTitleBarDecorator *ptbd = MakeTitledNode(pgnN);
  ASSERT_NE(ptbd, nullptr);
  guiSubscribeEvent(pgnN, IDENT("Message.Test.Bar"), nullptr, &OnMessage);
  IActionStockAugment *pias = guiFindActionStockAugment(pgnN);
  ASSERT_NE(pias, nullptr);
  CCmdArgHolder cah(INDEX(5));
  // Joins the close action in the same stock, but is not the default until SetDefaultAction names
  // it.
  pias->AddAction("&Maximize", IDENT("Message.Test.Bar"), cah.cah_pcalList, IDENT(), IDENT("StockAction.Test"));
  // On the window the strip covers rows 10 to 26 and its button bar starts at x = 95, so (40, 15)
  // hits the strip and no button.
  DoubleClick(40, 15);
  EXPECT_TRUE(g_heard.he_astrCalls.empty()) << "no default action yet";
  pias->SetDefaultAction(IDENT("StockAction.Test"));
  DoubleClick(40, 15);
  // Exactly one entry: the single click that is part of the double click must not run the action
  // as well.
  EXPECT_EQ(g_heard.he_astrCalls, std::vector<std::string>{"message:5"});
}

TEST_F(TitleBarStock, TheBarModeTakesTheBarAwayUntilItEnds) {
  CGuiNode *pgnN = nullptr;
  CTitleBarDecorator *ptbd = MakeTitledNode(pgnN);
  ASSERT_NE(ptbd, nullptr);
  // A separate handle on the first bar. The decorator's own handle will later name a new bar, so
  // it cannot show what became of the old one.
  const Handle<CGuiNode> hgnBar(ptbd->tbd_hasbiBar);
  ASSERT_NE(hgnBar.Get(), nullptr);
  // Sends a state message with the state's name as its argument and returns the message's result.
  // The arguments are popped before the GUI is stepped, so the idle work does not run with them on
  // the stack.
  const auto Send = [&](const char *strMessage, const char *strState) {
    CCmdArgHolder cah(strState);
    guiPushCmdArgList(cah.cah_pcalList);
    const INDEX i = guiSendMessage(pgnN, IDENT(strMessage));
    guiPopCmdArgs();
    StepUntilIdle();
    return i;
  };
  EXPECT_EQ(Send("Message.StateBlocked", "NodeState.Other"), 0) << "other states are not the title bar's";
  EXPECT_NE(ptbd->tbd_hasbiBar.Get(), nullptr);
  // The set is changed before the message goes out, so the blocked hook already agrees with it.
  // The set holds the usual spelling while the message uses lower case.
  g_setBlocked.insert("NodeState.UseBarModeTitleBar");
  EXPECT_EQ(Send("Message.StateBlocked", "nodestate.usebarmodetitlebar"), 1) << "compared without case";
  EXPECT_EQ(ptbd->tbd_hasbiBar.Get(), nullptr);
  EXPECT_EQ(hgnBar.Get(), nullptr) << "the bar is destroyed";
  // Unblocked in the set first, again so that the hook and the message say the same when the bar
  // is made anew.
  g_setBlocked.clear();
  EXPECT_EQ(Send("Message.StateUnblocked", "NodeState.UseBarModeTitleBar"), 1);
  CGuiNode *pgnBar = ptbd->tbd_hasbiBar.Get();
  ASSERT_NE(pgnBar, nullptr) << "a new bar";
  EXPECT_EQ(Buttons(static_cast<CActionStockBar *>(pgnBar)).size(), 1u);
  EXPECT_EQ(guiGetAbsoluteBox(pgnBar), (Box2l{85, 0, 100, 17}));
}

} // namespace
