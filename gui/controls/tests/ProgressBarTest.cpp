/*
 * Checks a bar that takes over mouse and keyboard while work is being polled. The fixture builds a
 * panel with one button and a second button away from it, each counting its own executions. Its
 * tests start a bar on the panel with Poll as the work and read back the cursor, the counts, the
 * keyboard capturer and the number of timers. Deleting the bar is what ends the busy state, so the
 * checks for restored input come after memDelete. The last test calls the poll step directly, with
 * no GUI started.
 */
#include "gui/controls/ProgressBar.h"

#include "core/base/Memory.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/Captures.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiTimers.h"
#include "gui/core/NodeInterface.h"
#include "core/platform/WindowBackend.h"

#include <gtest/gtest.h>

#include <string>

namespace {

INDEX CountPress(void *p, CGuiObject *) { return ++*static_cast<INDEX *>(p), 1; }

// The work's next answer: above zero means some is left, zero or less means done.
INDEX g_iPollAnswer = 1;
INDEX g_ctPolls = 0;
INDEX Poll(CProgressBar *, void *) {
  g_ctPolls++;
  return g_iPollAnswer;
}

class ProgressBarTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(256, 128);
    // The progress panel at (10, 10) to (110, 60) with its cancel button at (20, 20) to (70, 40) of the window;
    // another button far from it.
    pbt_pgnPanel = MakeControl("Control.Holder", nullptr, Box2l{10, 10, 110, 60}, "Panel");
    pbt_pbcCancel = MakeControl("Control.Button", pbt_pgnPanel, Box2l{10, 10, 60, 30}, "Cancel");
    pbt_pbcOther = MakeControl("Control.Button", nullptr, Box2l{150, 10, 210, 30}, "Other");
    guiSubscribeEvent(pbt_pbcCancel, IDENT("Execute event"), &pbt_ctCancel, &CountPress, "test");
    guiSubscribeEvent(pbt_pbcOther, IDENT("Execute event"), &pbt_ctOther, &CountPress, "test");
    // These globals outlive a fixture and tests leave other answers in them, so each test starts
    // again from "work left" and no polls.
    g_iPollAnswer = 1;
    g_ctPolls = 0;
    StepUntilIdle();
  }
  void Click(SLONG x, SLONG y) {
    InjectMouseMove(x, y);
    InjectMouseButton(x, y, HMB_LEFT, TRUE);
    InjectMouseButton(x, y, HMB_LEFT, FALSE);
    StepUntilIdle();
  }
  std::string CursorAt(SLONG x, SLONG y) {
    // Moving the mouse first matters, since the cursor is asked for at its current position. An
    // empty result means that no special cursor applies there.
    InjectMouseMove(x, y);
    IDENT id;
    guiGetMouseController()->GetRegulatorCursor(id);
    return id.ConstData();
  }

  CGuiNode *pbt_pgnPanel = nullptr;
  CBaseControl *pbt_pbcCancel = nullptr;
  CBaseControl *pbt_pbcOther = nullptr;
  INDEX pbt_ctCancel = 0, pbt_ctOther = 0;
};

TEST_F(ProgressBarTest, AUsableNodeTakesClicksUnderTheArrowWhileAllElseWaits) {
  CProgressBar *ppb = memNew<CProgressBar>();
  ppb->Start(pbt_pgnPanel, IDENT("Busy.Test"), 0.1f, PBF_NODE_USABLE, &Poll, nullptr);
  EXPECT_EQ(guiGetKeyboardCapturer(), guiGetBusyCapture());
  EXPECT_EQ(CursorAt(40, 30), "Cursor.Arrow");
  EXPECT_EQ(CursorAt(180, 20), "Cursor.Wait");
  // (40, 30) lies in Cancel, inside the bar's node; (180, 20) lies in Other, outside it.
  Click(40, 30);
  Click(180, 20);
  EXPECT_EQ(pbt_ctCancel, 1);
  EXPECT_EQ(pbt_ctOther, 0);
  memDelete(ppb);
  // Everything is given back, and the node is gone with the bar.
  EXPECT_EQ(guiGetKeyboardCapturer(), nullptr);
  EXPECT_EQ(CursorAt(180, 20), "");
  Click(180, 20);
  EXPECT_EQ(pbt_ctOther, 1);
}

TEST_F(ProgressBarTest, WithoutTheUsableFlagEveryClickIsSwallowed) {
  CProgressBar *ppb = memNew<CProgressBar>();
  ppb->Start(pbt_pgnPanel, IDENT("Busy.Test"), 0.1f, 0, &Poll, nullptr);
  EXPECT_EQ(CursorAt(40, 30), "Cursor.Wait");
  Click(40, 30);
  Click(180, 20);
  EXPECT_EQ(pbt_ctCancel, 0);
  EXPECT_EQ(pbt_ctOther, 0);
  memDelete(ppb);
}

TEST_F(ProgressBarTest, TheTimerPollsUntilTheWorkSaysItIsDoneAndEscapeAsksToCancel) {
  // The GUI may run timers of its own, so only the difference from this count is tested.
  const INDEX ctTimers = guiCountTimers();
  CProgressBar *ppb = memNew<CProgressBar>();
  ppb->Start(pbt_pgnPanel, IDENT("Busy.Test"), 0.1f, PBF_NODE_USABLE, &Poll, nullptr);
  EXPECT_EQ(guiCountTimers(), ctTimers + 1);
  // The bar's interval is 0.1 seconds, so 100 milliseconds bring exactly one poll.
  AdvanceClock(100);
  StepUntilIdle();
  EXPECT_EQ(g_ctPolls, 1);
  EXPECT_FALSE(ppb->pb_bDone);
  g_iPollAnswer = 0;
  AdvanceClock(100);
  StepUntilIdle();
  EXPECT_TRUE(ppb->pb_bDone);
  // Being done and being cancelled are separate: the finished poll leaves the request unset, and
  // the key sets it.
  EXPECT_FALSE(guiIsBusyCancelRequested());
  PressKeys({0x01});
  EXPECT_TRUE(guiIsBusyCancelRequested());
  memDelete(ppb);
  EXPECT_EQ(guiCountTimers(), ctTimers);
}

TEST_F(ProgressBarTest, AnInertBarLeavesInputAloneYetItsTeardownRemovesTimerAndNode) {
  const INDEX ctTimers = guiCountTimers();
  // Another capturer holds the keyboard beforehand, so an inert bar that took or released it would
  // show up.
  ASSERT_TRUE(guiStartKeyboardCapture(guiGetKeyboardLock()));
  CProgressBar *ppb = memNew<CProgressBar>();
  ppb->Start(pbt_pgnPanel, IDENT("Busy.Test"), 0.1f, PBF_NODE_USABLE | PBF_INERT, &Poll, nullptr);
  EXPECT_EQ(guiGetKeyboardCapturer(), guiGetKeyboardLock());
  EXPECT_EQ(CursorAt(180, 20), "");
  // The raw handle is kept because the bar is deleted before the node is looked up again.
  const ULONG ulNode = ppb->pb_hNode.GetHandle();
  memDelete(ppb);
  StepUntilIdle();
  EXPECT_EQ(guiCountTimers(), ctTimers);
  Handle<IGuiNode> hNode;
  hNode.SetHandle(ulNode);
  EXPECT_EQ(hNode.Get(), nullptr);
  EXPECT_EQ(guiGetKeyboardCapturer(), guiGetKeyboardLock());
  guiReleaseKeyboardCapture();
}

TEST(ProgressBarPoll, DoneWithoutAFunctionOrWhenItAnswersNothingLeft) {
  struct Case {
    BOOL bFunction;
    INDEX iAnswer;
    BOOL bDone;
  };
  // In the first case the answer 5 would mean work left, but without a function it is never asked
  // for.
  const Case acase[] = {{FALSE, 5, TRUE}, {TRUE, 5, FALSE}, {TRUE, 0, TRUE}, {TRUE, -1, TRUE}};
  for (const Case &c : acase) {
    CProgressBar pb;
    pb.pb_pfnPoll = c.bFunction ? &Poll : nullptr;
    g_iPollAnswer = c.iAnswer;
    pbPollTimer(&pb);
    EXPECT_EQ(pb.pb_bDone, c.bDone) << c.bFunction << " " << c.iAnswer;
  }
}

} // namespace
