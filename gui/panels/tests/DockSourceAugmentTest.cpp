// The dock source augment: a dragged node docks on the innermost target whose 10-pixel band along an allowed
// side holds the mouse (the client box before the whole box; left, right, top, bottom); Ctrl never docks; a
// floating node follows the mouse and a docked one stays; only one drag runs at a time; the stored state
// puts a dialog back on its target when it is created again; and stored records that cannot be trusted
// leave the node where it is.

#include "core/platform/WindowBackend.h"
#include "core/testing/LogWatch.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/dialogs/Dialog.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/panels/DockPanel.h"
#include "gui/panels/DockSourceAugment.h"
#include "gui/panels/DockTargetAugment.h"
#include "gui/panels/tests/DockingTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every test starts with one laid-out dock target whose box runs from (40, 40) to (160, 160), so
// the mouse points in the tests read against those edges. DragTo leaves its drag running and
// EndDrag finishes it, which lets a test look at the state in between. Stored and StoreRecord
// reach the saved records directly, without a drag.
class DockSourceAugment : public CDockingTest {
protected:
  void SetUp() override {
    CDockingTest::SetUp();
    pgnTarget = Target("Target.Main", nullptr, Box2l{40, 40, 160, 160});
    ASSERT_TRUE(StepUntilIdle());
  }
  // Starts a drag of the node with the mouse at the point and moves the mouse to the next one; the drag goes
  // on until EndDrag.
  void DragTo(CGuiNode *pgn, Vector2l vFrom, Vector2l vTo) {
    // StartDrag takes no position, so the mouse has to be at the grip point before the call. The
    // distance from there to the node's corner is what a floating node keeps during the drag.
    InjectMouseMove(vFrom.x, vFrom.y);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(guiFindDockSourceAugment(pgn)->StartDrag());
    InjectMouseMove(vTo.x, vTo.y);
  }
  void EndDrag(Vector2l v) {
    // No button press was injected, as StartDrag began the drag. The release alone ends it and
    // frees the capture.
    InjectMouseButton(v.x, v.y, HMB_LEFT, FALSE);
    StepUntilIdle();
  }
  // Null as long as nothing has been stored, so callers check before they read.
  static CDockSourcePData *Stored() {
    return static_cast<CDockSourcePData *>(guiFindCustomData(
        guiGetPreservedDataHolder(), CDockSourcePData::mdGetStaticType(), IDENT("PersistantData.DockSource")));
  }
  static void StoreRecord(const char *strNode, const char *strTarget) {
    CDockSourcePData *pdspd = Stored();
    if (pdspd == nullptr) {
      pdspd = memNew<CDockSourcePData>();
      ASSERT_TRUE(guiAddCustomData(guiGetPreservedDataHolder(), pdspd, IDENT("PersistantData.DockSource")));
    }
    CNodeDockTargetPData ndtpd;
    ndtpd.ndtpd_idIdentifier = IDENT(strNode);
    ndtpd.ndtpd_idTarget = IDENT(strTarget);
    // The record is appended without a search for an older one of the same node. A test that wants
    // a single record removes the stored data first.
    pdspd->dspd_andtpdTargets.Push(ndtpd);
  }
  CGuiNode *pgnTarget = nullptr;
};

TEST_F(DockSourceAugment, TheBandsOfTheAllowedSidesDock) {
  struct Case {
    ULONG ulSides;
    Vector2l vMouse;
    INDEX iSide; // of the target (40, 40, 160, 160): bands 40-49, 151-160
  };
  // The mask 15 allows all four sides, 1 the left, 2 the top and 0 none. The corner (45, 45) lies
  // in the left and the top band at once: with 15 it goes to the left, with 2 the left is not
  // allowed and the top gets it.
  const Case acases[] = {
      {15, {45, 100}, GNS_LEFT},  {15, {49, 100}, GNS_LEFT},   {15, {50, 100}, -1},
      {15, {155, 100}, GNS_RIGHT}, {15, {151, 100}, GNS_RIGHT}, {15, {150, 100}, -1},
      {15, {100, 45}, GNS_TOP},   {15, {100, 155}, GNS_BOTTOM}, {15, {100, 100}, -1},
      {15, {45, 45}, GNS_LEFT},   // left beats top
      {15, {155, 155}, GNS_RIGHT}, // right beats bottom
      {2, {45, 45}, GNS_TOP},     {1, {45, 100}, GNS_LEFT},     {1, {155, 100}, -1},
      {1, {100, 45}, -1},         {1, {100, 155}, -1},          {0, {45, 100}, -1},
  };
  for (const Case &c : acases) {
    CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
    guiFindDockSourceAugment(pgn)->SetValidDockSides(c.ulSides);
    ASSERT_TRUE(StepUntilIdle());
    // Made anew for each case and before the drag, so the count covers this drag alone: one
    // message when the node floats, none when it docks at once.
    CLogWatch lw;
    DragTo(pgn, {10, 10}, c.vMouse);
    // The button is still down here. Docking happens on the mouse move, not on the release.
    EXPECT_EQ(guiGetNodeDockSide(pgn), c.iSide) << "sides " << c.ulSides << " at " << c.vMouse.x << ", " << c.vMouse.y;
    EXPECT_EQ(guiFindDockSourceAugment(pgn)->GetTarget(), c.iSide < 0 ? nullptr : pgnTarget);
    EXPECT_EQ(lw.CountContaining("Not implemented yet"), c.iSide < 0 ? 1 : 0);
    EndDrag(c.vMouse);
    // A node left docked would keep its strip, which cuts the target's client box and would shift
    // the bands for the next case.
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(DockSourceAugment, TheClientBoxIsTriedBeforeTheWholeBox) {
  // A 20-pixel strip on top: the client box is (40, 60, 160, 160), its top band 60-69.
  ASSERT_NE(IHolderDecorator::Attach(guiGetNodeInterface(pgnTarget), GNS_TOP, 20, IDENT("Strip")), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(guiGetNodeScreenClientBox(pgnTarget), (Box2l{40, 60, 160, 160}));
  // The point y 65 lies in the client box's top band. The point y 45 is above the client box, in
  // the strip, and is found only through the whole box, whose top band is 40 to 49.
  for (const Vector2l &v : {Vector2l{100, 65}, Vector2l{100, 45}}) {
    CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
    ASSERT_TRUE(StepUntilIdle());
    DragTo(pgn, {10, 10}, v);
    EXPECT_EQ(guiGetNodeDockSide(pgn), INDEX(GNS_TOP)) << v.y;
    EndDrag(v);
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(DockSourceAugment, AFloatingNodeFollowsTheMouseAndWarnsOncePerDrag) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
  ASSERT_TRUE(StepUntilIdle());
  CLogWatch lw;
  // This point and the two after it are all left of the target's edge at x 40, so the node floats
  // through the whole drag.
  DragTo(pgn, {10, 10}, {20, 15});
  InjectMouseMove(25, 185);
  InjectMouseMove(15, 175);
  EndDrag({15, 175});
  // The node was gripped 10 pixels in from its corner on both axes. The last mouse point (15, 175)
  // therefore puts the corner at (5, 165), and the size stays 30 x 30.
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{5, 165, 35, 195}));
  EXPECT_EQ(lw.CountContaining("Not implemented yet"), 1);
  EXPECT_FALSE(guiIsMouseCaptured());
}

TEST_F(DockSourceAugment, HoldingCtrlNeverDocks) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
  ASSERT_TRUE(StepUntilIdle());
  // Pressed before the drag begins and let go after it ends, so both the move and the release
  // happen with Ctrl held. Without it, (45, 100) is a point that docks on the left.
  InjectKey(SCAN_LCTRL, TRUE);
  DragTo(pgn, {10, 10}, {45, 100});
  EndDrag({45, 100});
  InjectKey(SCAN_LCTRL, FALSE);
  StepUntilIdle();
  EXPECT_EQ(guiGetNodeDockSide(pgn), -1);
  EXPECT_EQ(guiGetParent(pgn), guiGetRootNode());
  // The node still follows the mouse: 45 - 10 = 35 and 100 - 10 = 90.
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{35, 90, 65, 120}));
}

TEST_F(DockSourceAugment, ADockedNodeIsNotMovedByADragOutsideTheZones) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
  guiDockNode(pgnTarget, pgn, GNS_LEFT, nullptr, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  CGuiNode *pgnPanel = guiGetNodeDockPanel(pgn)->GetNode();
  const Box2l boxBefore = guiGetAbsoluteBox(pgn);
  // The first point is off the target. The later (100, 100) is inside it but in no band, since the
  // 30-pixel strip moves the client box's left edge to x 70 and its band ends at 79.
  DragTo(pgn, {50, 100}, {10, 180});
  InjectMouseMove(100, 100);
  EndDrag({100, 100});
  EXPECT_EQ(guiGetParent(pgn), pgnPanel);
  EXPECT_EQ(guiGetAbsoluteBox(pgn), boxBefore);
}

TEST_F(DockSourceAugment, ATargetInsideTheDraggedNodeIsPassedOver) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 100, 60, 160});
  // The inner target fills the dragged node, so a mouse at x 4 is within its left band of 0 to 9.
  // Accepting it would hang the node below its own child.
  CGuiNode *pgnInner = Target("Inner", pgn, Box2l{0, 0, 60, 60});
  ASSERT_TRUE(StepUntilIdle());
  CGuardWatch gw;
  // The inner target's left band, well away from the outer target.
  DragTo(pgn, {30, 130}, {4, 130});
  EndDrag({4, 130});
  EXPECT_EQ(guiGetNodeDockSide(pgn), -1);
  EXPECT_EQ(PanelCount(pgnInner), 0);
  // guiDockNode reports an attempt to dock a node into its own subtree. No report here means that
  // the inner target was dropped before any such attempt.
  EXPECT_EQ(gw.Count(), 0);
}

TEST_F(DockSourceAugment, ADockedCarrierPanelFloatsOffOnlyWhenTheMouseLeavesIt) {
  ICarrierPanel *picp = guiCreateCarrierPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(Box2l{0, 0, 40, 80}),
                                              0, IDENT("Carrier.Tools"));
  ASSERT_NE(picp, nullptr);
  CGuiNode *pgnPanel = picp->GetNode();
  ASSERT_NE(guiAttachDockSourceAugment(pgnPanel), nullptr);
  CGuiNode *pgnCargo = Node("Cargo", nullptr, Box2l{0, 0, 30, 30});
  ASSERT_NE(picp->AddCargo(pgnCargo, nullptr, GNO_EXACT, nullptr, GNO_NEXT), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  guiDockNode(pgnTarget, pgnPanel, GNS_RIGHT, nullptr, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  // The strip holds the panel at x 120 to 160, y 40 to 160 of the window.
  ASSERT_EQ(guiGetNodeScreenBox(guiGetParent(pgnPanel)), (Box2l{120, 40, 160, 160}));
  // Over the panel itself (where the GUI finds it on screen): it stays.
  const Box2l boxPanel = guiGetNodeScreenBox(pgnPanel);
  const Vector2l vOver{(boxPanel.x0 + boxPanel.x1) / 2, (boxPanel.y0 + boxPanel.y1) / 2};
  // The small move stays over the panel and outside the bands: the strip leaves a client box that
  // ends at x 120, and the whole box's right band begins at 151.
  DragTo(pgnPanel, vOver, {vOver.x + 1, vOver.y - 3});
  EXPECT_EQ(guiGetNodeDockSide(pgnPanel), INDEX(GNS_RIGHT));
  // Outside every panel and band: it hangs under the cursor, as wide as its strip and as high as it was.
  InjectMouseMove(20, 180);
  // The undocking happens within the move, before any layout pass, and the same drag goes on with
  // the panel as its capturer.
  EXPECT_EQ(guiGetNodeDockSide(pgnPanel), -1);
  EXPECT_EQ(guiGetParent(pgnPanel), guiGetRootNode());
  EXPECT_EQ(guiGetDockSourceCapture()->dsamc_pgnCapturer.Get(), pgnPanel);
  ASSERT_TRUE(StepUntilIdle());
  // The width 40 is the strip's and the height 80 is the panel's from before docking, not the
  // strip's 120. With the cursor at (20, 180) the box starts half its width to the left and 10
  // pixels above.
  EXPECT_EQ(guiGetAbsoluteBox(pgnPanel), (Box2l{0, 170, 40, 250}));
  EndDrag({20, 180});
}

TEST_F(DockSourceAugment, OnlyOneDragRunsAtATime) {
  CGuiNode *pgnFirst = Dockable("First", nullptr, Box2l{0, 0, 30, 30});
  CGuiNode *pgnSecond = Dockable("Second", nullptr, Box2l{0, 170, 30, 200});
  ASSERT_TRUE(StepUntilIdle());
  InjectMouseMove(10, 10);
  ASSERT_TRUE(guiFindDockSourceAugment(pgnFirst)->StartDrag());
  // The refusal must leave the running drag alone: the first node stays the capturer until the
  // button is released.
  EXPECT_FALSE(guiFindDockSourceAugment(pgnSecond)->StartDrag());
  EXPECT_EQ(guiGetDockSourceCapture()->dsamc_pgnCapturer.Get(), pgnFirst);
  EndDrag({10, 10});
  EXPECT_TRUE(guiGetDockSourceCapture()->dsamc_pgnCapturer.IsNull());
}

TEST_F(DockSourceAugment, ADialogDraggedByItsTitleBarDocksAndComesBackDocked) {
  CGuiNode *pgnDialog = Dialog("Dialog.Tool", Box2l{0, 0, 36, 30}, DCF_DOCKSOURCE);
  ASSERT_NE(guiFindDockSourceAugment(pgnDialog), nullptr);
  // Nothing calls StartDrag here, unlike in DragTo, so the title bar has to begin the drag. The
  // last point is in the target's left band.
  Drag({{18, 8}, {20, 30}, {45, 100}});
  EXPECT_EQ(guiGetNodeDockSide(pgnDialog), INDEX(GNS_LEFT));
  const CDockSourcePData *pdspd = Stored();
  ASSERT_NE(pdspd, nullptr);
  ASSERT_EQ(pdspd->dspd_andtpdTargets.Count(), 1);
  EXPECT_EQ(pdspd->dspd_andtpdTargets[0].ndtpd_idTarget, IDENT("Target.Main"));
  // The docking is stored twice: the source's record names the target, and the target's layout
  // names the node.
  EXPECT_EQ(StoredLayout("Target.Main"), std::vector<std::string>{"Dialog.Tool"});

  guiDestroyNode(pgnDialog);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(PanelCount(pgnTarget), 0);
  // The strip went with the first dialog, but the stored data stayed. A new dialog of the same
  // identifier docks again without a Restore call from the test.
  CGuiNode *pgnAgain = Dialog("Dialog.Tool", Box2l{0, 0, 36, 30}, DCF_DOCKSOURCE);
  EXPECT_EQ(guiGetNodeDockSide(pgnAgain), INDEX(GNS_LEFT));
  EXPECT_EQ(guiFindDockSourceAugment(pgnAgain)->GetTarget(), pgnTarget);
}

TEST_F(DockSourceAugment, AFloatingNodeStoresItsPlaceAndComesBackThere) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
  ASSERT_TRUE(StepUntilIdle());
  DragTo(pgn, {10, 10}, {100, 180});
  EndDrag({100, 180});
  const CDockSourcePData *pdspd = Stored();
  ASSERT_NE(pdspd, nullptr);
  ASSERT_EQ(pdspd->dspd_andtpdTargets.Count(), 1);
  // An empty target identifier in a record marks a node that was left floating.
  EXPECT_TRUE(pdspd->dspd_andtpdTargets[0].ndtpd_idTarget.IsEmpty());
  guiDestroyNode(pgn);
  ASSERT_TRUE(StepUntilIdle());
  CGuiNode *pgnAgain = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
  // A plain dockable node, unlike the dialog above, is restored by an explicit call. It moves from
  // (0, 0) to where the drag left it: 100 - 10 = 90 and 180 - 10 = 170.
  EXPECT_TRUE(guiFindDockSourceAugment(pgnAgain)->Restore());
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pgnAgain), (Box2l{90, 170, 120, 200}));
}

TEST_F(DockSourceAugment, StoredRecordsThatCannotBeTrustedLeaveTheNodeWhereItIs) {
  // Gives the second case's target name an existing node, so that case fails for the missing dock
  // target and not for a missing node.
  Node("Plain", nullptr, Box2l{0, 0, 10, 10});
  struct Case {
    const char *strTarget;
    BOOL bAnswer;
    int ctWarnings;
  };
  const Case acases[] = {
      {"Target.Gone", TRUE, 0}, // the target went away: nothing to do
      {"Plain", FALSE, 1},      // names a node that takes no docking
      {"Tool", FALSE, 1},       // names the node itself
  };
  for (const Case &c : acases) {
    // StoreRecord appends, so without this the record of the case before would still stand ahead
    // of the new one.
    if (Stored() != nullptr) guiRemoveCustomData(guiGetPreservedDataHolder(), Stored());
    StoreRecord("Tool", c.strTarget);
    CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{5, 5, 35, 35});
    ASSERT_TRUE(StepUntilIdle());
    CLogWatch lw;
    EXPECT_EQ(guiFindDockSourceAugment(pgn)->Restore(), c.bAnswer) << c.strTarget;
    EXPECT_EQ(lw.CountContaining("ignored"), c.ctWarnings) << c.strTarget;
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetParent(pgn), guiGetRootNode());
    EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{5, 5, 35, 35}));
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
  // The stored data exists at this point but holds no record for this node, which also answers
  // FALSE.
  CGuiNode *pgnUnknown = Dockable("Unknown", nullptr, Box2l{5, 5, 35, 35});
  EXPECT_FALSE(guiFindDockSourceAugment(pgnUnknown)->Restore());
}

TEST_F(DockSourceAugment, ADockMessageWithBrokenArgumentsIsNotHandled) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
  CGuiNode *pgnOther = Node("Other", nullptr, Box2l{0, 0, 10, 10});
  struct Case {
    const char *strMessage;
    CGuiNode *pgnFirst, *pgnSecond; // null: the argument is missing
  };
  const Case acases[] = {
      {"Message.NodeDocked_internal", nullptr, nullptr},
      {"Message.NodeDocked_internal", pgn, nullptr},
      {"Message.NodeDocked_internal", pgnOther, pgnTarget}, // not the augment's own node
      {"Message.NodeDocked_internal", pgn, pgnOther},       // no dock target there
      {"Message.NodeUndocked_internal", pgn, pgnTarget},    // not the target it is docked on
  };
  for (const Case &c : acases) {
    CGuardWatch gw;
    guiPushCmdArgs();
    // Arguments are told apart by their order, so a missing first with a present second would move
    // the second into its place. No case in the table does that.
    if (c.pgnFirst != nullptr) guiAddCmdArgMetaPointer(guiGetMetaPointer(c.pgnFirst));
    if (c.pgnSecond != nullptr) guiAddCmdArgMetaPointer(guiGetMetaPointer(c.pgnSecond));
    EXPECT_EQ(guiSendMessage(pgn, IDENT(c.strMessage)), 0) << c.strMessage;
    guiPopCmdArgs();
    // Each broken message gives exactly one report and the answer 0, and the target stays null as
    // before.
    EXPECT_EQ(gw.Count(), 1) << c.strMessage;
    EXPECT_EQ(guiFindDockSourceAugment(pgn)->GetTarget(), nullptr);
  }
}

TEST_F(DockSourceAugment, TheDecoratorsSeeTheDockState) {
  CGuiNode *pgn = Dockable("Tool", nullptr, Box2l{0, 0, 30, 30});
  CGuiNode *pgnPlain = Node("Plain", nullptr, Box2l{0, 0, 10, 10});
  EXPECT_FALSE(guiIsNodeDocked(pgn));
  EXPECT_FALSE(guiIsNodeDocked(pgnPlain));
  guiDockNode(pgnTarget, pgn, GNS_RIGHT, nullptr, FALSE);
  // No layout pass runs in this test: the dock state changes within the docking and undocking
  // calls themselves.
  EXPECT_TRUE(guiIsNodeDocked(pgn));
  EXPECT_EQ(guiGetDockSide(pgn), INDEX(GNS_RIGHT));
  EXPECT_TRUE(guiFindDockSourceAugment(pgn)->IsDocked());
  guiFindDockSourceAugment(pgn)->Undock();
  EXPECT_FALSE(guiIsNodeDocked(pgn));
  EXPECT_EQ(guiGetDockSide(pgn), -1);
}

} // namespace
