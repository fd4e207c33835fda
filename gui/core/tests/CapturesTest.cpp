// Mouse and keyboard captures: only the capturing node hears the input, in its client coordinates; a second
// capture waits; hiding or destroying the node ends its capture and shows a hidden cursor where it was; the
// locks make the input dead; and captures that cannot start leave nothing behind.

#include "core/base/Memory.h"
#include "core/platform/Cursor.h"
#include "gui/core/Captures.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/NodeTestSupport.h"
#include "gui/core/tests/CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Captures : public CNodeTestFixture {
protected:
  // Two nodes under the root: A at (4, 6)-(24, 26) and B at (30, 30)-(60, 60), both taking the mouse.
  void MakeNodes() {
    StartEngineGui(64, 64);
    m_pgnA = gtnCreate("A", guiGetRootNode(), CGNodeRect(4, 6, 24, 26));
    m_pgnB = gtnCreate("B", guiGetRootNode(), CGNodeRect(30, 30, 60, 60));
    m_pgnA->gtn_bTakesMouse = TRUE;
    m_pgnB->gtn_bTakesMouse = TRUE;
    StepUntilIdle();
    m_boxRoot = guiGetAbsoluteBox(guiGetRootNode());
    gtJournal().clear();
  }
  void Click(PIX x, PIX y) {
    InjectMouseButton(PIX(m_boxRoot.x0) + x, PIX(m_boxRoot.y0) + y, 0, TRUE);
    InjectMouseButton(PIX(m_boxRoot.x0) + x, PIX(m_boxRoot.y0) + y, 0, FALSE);
  }
  CGtNode *m_pgnA = nullptr;
  CGtNode *m_pgnB = nullptr;
  Box2l m_boxRoot = {};
};

TEST_F(Captures, OnlyTheCapturingNodeHearsTheMouseInItsClientCoordinates) {
  MakeNodes();
  ASSERT_TRUE(guiCaptureMouse(m_pgnA, FALSE));
  EXPECT_EQ(guiGetMouseCapture(), m_pgnA);
  EXPECT_TRUE(guiIsMouseCaptured());
  {
    CCodeGuardWatch cgw;
    // A second capture waits its turn quietly and leaves the first in place.
    EXPECT_FALSE(guiCaptureMouse(m_pgnB, FALSE));
    EXPECT_EQ(cgw.Count(), 0);
    EXPECT_EQ(guiGetMouseCapture(), m_pgnA);
  }
  // Over B at (40, 45) of the root: A gets it at (40 - 4, 45 - 6).
  Click(40, 45);
  EXPECT_TRUE(gtnJournalWith("B:").empty());
  EXPECT_EQ(gtnJournalContaining("A:OnMouse").back(), "A:OnMouse 36,39");
  EXPECT_FALSE(guiGetMouseController()->IsNodeAllowed(m_pgnB, MET_LMOUSE_DOWN));
  EXPECT_TRUE(guiGetMouseController()->IsNodeAllowed(m_pgnA, MET_LMOUSE_DOWN));

  guiReleaseMouseCapture();
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  EXPECT_FALSE(guiIsMouseCaptured());
  gtJournal().clear();
  Click(40, 45);
  EXPECT_FALSE(gtnJournalContaining("B:OnMouse").empty());
  EXPECT_TRUE(gtnJournalWith("A:").empty());

  CCodeGuardWatch cgw;
  guiReleaseMouseCapture(); // nothing to release
  EXPECT_EQ(cgw.Count(), 1);
}

TEST_F(Captures, TheCapturingNodesCursorWinsEverywhere) {
  MakeNodes();
  guiGetCursorAugment(m_pgnA, IDENT("Cursor.Hand"));
  guiGetCursorAugment(m_pgnB, IDENT("Cursor.IBeam"));
  ASSERT_TRUE(guiCaptureMouse(m_pgnA, FALSE));
  InjectMouseMove(PIX(m_boxRoot.x0) + 40, PIX(m_boxRoot.y0) + 45);
  EXPECT_STREQ(guiChooseCursor().ConstData(), "Cursor.Hand");
  guiReleaseMouseCapture();
  EXPECT_STREQ(guiChooseCursor().ConstData(), "Cursor.IBeam");
}

struct EndCase {
  const char *strName;
  void (*pfEnd)(CGuiNode *pgn);
};

TEST_F(Captures, HidingOrDestroyingTheNodeEndsItsCapturesAndShowsTheCursorWhereItWas) {
  const EndCase acases[] = {
      {"hidden", [](CGuiNode *pgn) { guiHideNode(pgn); }},
      {"destroyed", [](CGuiNode *pgn) { guiDestroyNode(pgn); }},
  };
  for (const EndCase &c : acases) {
    SCOPED_TRACE(c.strName);
    MakeNodes();
    const Vector2l vStart = {PIX(m_boxRoot.x0) + 10, PIX(m_boxRoot.y0) + 12};
    sysSetCursorPos(vStart);
    ASSERT_TRUE(guiCaptureMouse(m_pgnA, TRUE));
    ASSERT_TRUE(guiCaptureKeyboard(m_pgnA));
    EXPECT_FALSE(sysIsCursorShown());
    InjectMouseMove(PIX(m_boxRoot.x0) + 50, PIX(m_boxRoot.y0) + 50);
    c.pfEnd(m_pgnA);
    EXPECT_EQ(guiGetMouseCapture(), nullptr);
    EXPECT_EQ(guiGetKeyboardCapture(), nullptr);
    EXPECT_FALSE(guiIsMouseCaptured());
    EXPECT_FALSE(guiIsKeyboardCaptured());
    EXPECT_TRUE(sysIsCursorShown());
    EXPECT_EQ(sysGetCursorPos().x, vStart.x);
    EXPECT_EQ(sysGetCursorPos().y, vStart.y);
    // The adapters are free again.
    EXPECT_TRUE(guiCaptureMouse(m_pgnB, FALSE));
    guiReleaseMouseCapture();
    StopEngineGui();
  }
}

// A receiver that writes down its keys.
class CNoteKeys : public CKeyboardCapture {
public:
  std::vector<INDEX> nk_aiKeys;
  BOOL nk_bReleased = FALSE;
  INDEX OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX) override {
    if (ket == KET_DIRECT_KEY_PRESS) nk_aiKeys.push_back(iKey);
    return 1;
  }
  void OnCaptureReleased() override { nk_bReleased = TRUE; }
};

TEST_F(Captures, AKeyboardCaptureTakesEveryKeyBeforeTheRouters) {
  MakeNodes();
  CNoteKeys *pnk = memNew<CNoteKeys>();
  ASSERT_TRUE(guiStartKeyboardCapture(pnk));
  EXPECT_EQ(guiGetKeyboardCapturer(), pnk);
  EXPECT_EQ(guiGetKeyboardCapture(), nullptr); // not through the node adapter
  PressKeys({SC_ALT, SC_F4});
  EXPECT_FALSE(guiIsQuitRequested());
  ASSERT_EQ(pnk->nk_aiKeys.size(), 2u);
  guiReleaseKeyboardCapture();
  EXPECT_TRUE(pnk->nk_bReleased);
  EXPECT_EQ(guiGetKeyboardCapturer(), nullptr);
  memDeleteObject(pnk);
}

TEST_F(Captures, LocksMakeTheInputDeadUntilReleased) {
  MakeNodes();
  guiGetCursorAugment(m_pgnA, IDENT("Cursor.Hand"));
  ASSERT_TRUE(guiStartMouseCapture(guiGetMouseLock(), FALSE));
  ASSERT_TRUE(guiStartKeyboardCapture(guiGetKeyboardLock()));
  Click(40, 45);
  PressKeys({SC_ALT, SC_F4});
  EXPECT_TRUE(gtnJournalContaining("OnMouse").empty());
  EXPECT_FALSE(guiIsQuitRequested());
  EXPECT_FALSE(guiGetMouseController()->IsNodeAllowed(m_pgnA, MET_LMOUSE_DOWN));
  // The lock shows no cursor of its own and lets no node choose one, A's included.
  InjectMouseMove(PIX(m_boxRoot.x0) + 10, PIX(m_boxRoot.y0) + 10);
  EXPECT_TRUE(guiChooseCursor().IsEmpty());

  guiUnlockKeyboard();
  EXPECT_FALSE(guiIsKeyboardCaptured());
  CCodeGuardWatch cgw;
  guiUnlockKeyboard(); // the lock holds nothing now
  EXPECT_EQ(cgw.Count(), 1);
  // The mouse lock ends only by releasing the mouse capture.
  guiReleaseMouseCapture();
  Click(40, 45);
  EXPECT_FALSE(gtnJournalContaining("B:OnMouse").empty());
}

TEST_F(Captures, ACaptureThatCannotStartKeepsNoNode) {
  // The adapters exist but no GUI runs: there is no controller to add the regulator to.
  guiCreateNodeCaptureAdapters();
  CGtNode *pgn = Node("Lonely", nullptr, CGNodeRect(0, 0, 10, 10));
  CCodeGuardWatch cgw;
  EXPECT_FALSE(guiCaptureMouse(pgn, TRUE));
  EXPECT_FALSE(guiCaptureKeyboard(pgn));
  EXPECT_EQ(cgw.Count(), 2);
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  EXPECT_EQ(guiGetKeyboardCapture(), nullptr);
  EXPECT_FALSE(guiIsMouseCaptured());
  guiDeleteNodeCaptureAdapters();
}

TEST_F(Captures, ACaptureWithoutAMainWindowCanStillEnd) {
  // No window exists in this test: taking the platform capture is reported and skipped, and the regulator
  // still becomes the capture, so that its release finds it.
  CCaptureMouseRegulator *pcmr = memNew<CCaptureMouseRegulator>();
  pcmr->cmr_pmcCapturer = guiGetMouseLock();
  CCodeGuardWatch cgw;
  pcmr->Activate();
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_TRUE(guiIsMouseCaptured());
  pcmr->Deactivate();
  EXPECT_FALSE(guiIsMouseCaptured());
  memDeleteObject(pcmr);
}

} // namespace

namespace {

TEST_F(Captures, ACaptureCoveredByAModalScopeEndsWithItsNode) {
  MakeNodes();
  ASSERT_TRUE(guiCaptureMouse(m_pgnA, FALSE));
  ASSERT_TRUE(guiCaptureKeyboard(m_pgnA));
  IEventController::PushRegulatorScope(guiGetMouseController());
  IEventController::PushRegulatorScope(guiGetKeyboardController());
  // Covered: no longer current, still A's.
  EXPECT_FALSE(guiIsMouseCaptured());
  EXPECT_FALSE(guiIsKeyboardCaptured());
  EXPECT_EQ(guiGetMouseCapture(), m_pgnA);
  guiHideNode(m_pgnA);
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  EXPECT_EQ(guiGetKeyboardCapture(), nullptr);
  IEventController::PopRegulatorScope(guiGetKeyboardController());
  IEventController::PopRegulatorScope(guiGetMouseController());
  // The uncovered scope holds no capture that would come back for a node that is gone.
  EXPECT_FALSE(guiIsMouseCaptured());
  EXPECT_FALSE(guiIsKeyboardCaptured());
  gtJournal().clear();
  Click(40, 45);
  EXPECT_FALSE(gtnJournalContaining("B:OnMouse").empty());
}

} // namespace
