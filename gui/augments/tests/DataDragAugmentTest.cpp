// The data-drag augment: a configured gesture with exactly its modifier keys starts a drag of the node with
// every effect allowed and copy by default, a target node claims data dragged over it only when asked to,
// and the augment's mouse action handler goes with it.

#include "core/meta/TypeTable.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/DataDragAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/DataDrag.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectAugment.h"
#include "gui/core/ObjectKinds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr INDEX SC_CTRL = 0x1D;
constexpr ULONG KEYBIT_CTRL = 1UL << 31;

INDEX g_iDragged = 5;

INDEX SetDragData(void *, CGuiObject *) {
  guiSetDragData(mdtFindTypeByName("INDEX"), &g_iDragged);
  return 1;
}

class DataDragAugment : public CAugmentTest {
protected:
  // The source S (4,4)-(24,24) and the target T (34,34)-(60,60).
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnS = Node("S", nullptr, Box2l{4, 4, 24, 24});
    pgnT = Node("T", nullptr, Box2l{34, 34, 60, 60});
    guiSubscribeEvent(pgnS, IDENT("Message.BeginDataDrag"), nullptr, &SetDragData, "Desc.Test");
    ASSERT_TRUE(StepUntilIdle());
  }
  void TearDown() override {
    if (guiGetActiveDragSource() != nullptr) guiCancelDataDrag();
    CAugmentTest::TearDown();
  }
  // A new augment of the kind, created and attached as the kind has no attach operation of its own.
  CDataDragAugment *Attach(CGuiNode *pgn) {
    IGuiObject *pgoi = guiCreateObject(IDENT("Augment.DataDrag"));
    EXPECT_NE(pgoi, nullptr);
    if (pgoi == nullptr) return nullptr;
    guiInitializeObject(pgoi);
    CDataDragAugment *pdda = static_cast<CDataDragAugment *>(IGuiObject::GetObject(pgoi));
    guiAttachAugment(pgn, pdda);
    guiCompleteObject(pgoi);
    return pdda;
  }
  static void AddGesture(CDataDragAugment *pdda, ULONG ulKeys, MouseAction ma) {
    CAutoDragEvent ade;
    ade.ade_ulKeyStates = ulKeys;
    ade.ade_maMouseAction = ma;
    pdda->dda_aadeAutoDragEvents.Push(ade);
  }

  CGuiNode *pgnS = nullptr, *pgnT = nullptr;
};

TEST_F(DataDragAugment, AGestureWithExactlyItsKeysStartsADrag) {
  struct Case {
    const char *strName;
    BOOL bAutoDrag;
    ULONG ulGestureKeys;
    std::vector<INDEX> aiHeld;
    BOOL bStarts;
  };
  const Case acs[] = {
      {"a plain left drag", TRUE, 0, {}, TRUE},
      {"the same drag with Ctrl held", TRUE, 0, {SC_CTRL}, FALSE},
      {"a Ctrl drag for a Ctrl gesture", TRUE, KEYBIT_CTRL, {SC_CTRL}, TRUE},
      {"auto-drag off", FALSE, 0, {}, FALSE},
  };
  for (const Case &cs : acs) {
    SCOPED_TRACE(cs.strName);
    // Away from S and T: a plain node answers the plain mouse events over it itself.
    CGuiNode *pgn = Node("D", nullptr, Box2l{4, 28, 28, 52});
    guiSubscribeEvent(pgn, IDENT("Message.BeginDataDrag"), nullptr, &SetDragData, "Desc.Test");
    CDataDragAugment *pdda = Attach(pgn);
    ASSERT_NE(pdda, nullptr);
    pdda->dda_bAutoDrag = cs.bAutoDrag;
    AddGesture(pdda, cs.ulGestureKeys, MA_LMB_DRAG);
    ASSERT_TRUE(StepUntilIdle());

    for (INDEX iKey : cs.aiHeld) InjectKey(iKey, TRUE);
    MoveTo(10, 34);
    InjectMouseButton(10, 34, HMB_LEFT, TRUE);
    MoveTo(14, 38);
    EXPECT_EQ(guiGetActiveDragSource() != nullptr, bool(cs.bStarts));
    if (cs.bStarts) {
      EXPECT_EQ(guiGetDragEffect(), INDEX(DE_COPY)) << "copy is the default of a started drag";
    }
    InjectMouseButton(14, 38, HMB_LEFT, FALSE);
    for (INDEX iKey : cs.aiHeld) InjectKey(iKey, FALSE);
    EXPECT_EQ(guiGetActiveDragSource(), nullptr);
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(DataDragAugment, TheGestureIsClaimedOnlyWhenItsDragStarted) {
  CGuiNode *pgn = Node("D", nullptr, Box2l{4, 28, 28, 52});
  guiSubscribeEvent(pgn, IDENT("Message.BeginDataDrag"), nullptr, &SetDragData, "Desc.Test");
  CDataDragAugment *pdda = Attach(pgn);
  ASSERT_NE(pdda, nullptr);
  pdda->dda_bAutoDrag = TRUE;
  AddGesture(pdda, 0, MA_LMB_DRAG);
  ASSERT_TRUE(StepUntilIdle());
  // A press, then a move with the button held: the left-button drag gesture.
  auto Gesture = [&]() {
    Vector2l v = {5, 5};
    guiSendMouseEvent(pgn, IDENT("Event.Mouse"), MET_LMOUSE_DOWN, v);
    return guiSendMouseEvent(pgn, IDENT("Event.Mouse"), MET_MOUSE_MOVE, v);
  };
  // While S's drag runs, D's cannot start.
  ASSERT_TRUE(guiStartDataDrag(pgnS, DE_MOVE | DE_COPY, DE_MOVE));
  CDragSource *pdsRunning = guiGetActiveDragSource();
  EXPECT_EQ(Gesture(), 0);
  EXPECT_EQ(guiGetActiveDragSource(), pdsRunning);
  EXPECT_EQ(guiGetDragEffect(), INDEX(DE_MOVE)) << "S's drag goes on as it was";
  guiCancelDataDrag();
  ASSERT_EQ(guiGetActiveDragSource(), nullptr);
  EXPECT_EQ(Gesture(), 1);
  EXPECT_NE(guiGetActiveDragSource(), nullptr);
  EXPECT_EQ(guiGetDragEffect(), INDEX(DE_COPY));
}

TEST_F(DataDragAugment, OnlyATargetClaimsDataDraggedOverIt) {
  CDataDragAugment *pdda = Attach(pgnT);
  ASSERT_NE(pdda, nullptr);
  for (BOOL bTarget : {FALSE, TRUE}) {
    SCOPED_TRACE(bTarget ? "target" : "no target");
    pdda->dda_bTarget = bTarget;
    MoveTo(10, 10);
    InjectMouseButton(10, 10, HMB_LEFT, TRUE);
    ASSERT_TRUE(guiStartDataDrag(pgnS, DE_MOVE | DE_COPY, DE_MOVE));
    PumpMessages();
    MoveTo(40, 40);
    EXPECT_EQ(guiGetCurrentDropTarget() != nullptr, bool(bTarget));
    InjectMouseButton(40, 40, HMB_LEFT, FALSE);
    EXPECT_EQ(guiGetActiveDragSource(), nullptr);
  }
}

TEST_F(DataDragAugment, TheActionHandlerGoesWithTheAugment) {
  // Under the leak checker an augment that left its handler behind fails this test at exit; here the handler
  // is the augment's own and lives exactly as long.
  CDataDragAugment *pdda = Attach(pgnS);
  ASSERT_NE(pdda, nullptr);
  ASSERT_NE(pdda->dda_pmahiActionHandler, nullptr);
  const Handle<CGuiObject> hgoHandler(IGuiObject::GetObject(pdda->dda_pmahiActionHandler));
  ASSERT_NE(hgoHandler.Get(), nullptr);
  guiDestroyNode(pgnS);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(hgoHandler.Get(), nullptr);
}

} // namespace
