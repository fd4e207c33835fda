// The carrier augment: carrying with nothing given makes a panel over the node; carrying a carried node
// moves it; a drag drops the node into the deck under the mouse, before or after it near the deck's edges,
// by the panel's alignment; the only cargo of a floating panel stays, a docked panel's floats out; moving
// all cargo gives one deck; a dragged panel over another hands its cargo over; the stored panel comes back
// (made anew when it is gone); and stored records that cannot be trusted are passed over.

#include "core/platform/WindowBackend.h"
#include "core/testing/LogWatch.h"
#include "gui/core/Captures.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/dialogs/Dialog.h"
#include "gui/panels/CarrierAugment.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/panels/DockSourceAugment.h"
#include "gui/panels/DockTargetAugment.h"
#include "gui/panels/tests/DockingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts nodes into carrier panels, drags nodes and whole panels with injected mouse input, and
// checks the panel, deck and capture that result. A test usually makes nodes with Carriable, wraps
// them in floating panels with Carried and steps the GUI until idle, so that the boxes it aims the
// mouse at are settled. A drag is then StartAt, a mouse move to the destination and EndAt. The
// last tests work on preserved data instead, and compare panels by ident, because a panel pointer
// does not outlive its panel.
class CarrierAugment : public CDockingTest {
protected:
  // A plain node with a carrier augment.
  CGuiNode *Carriable(const char *strName, Box2l box) {
    CGuiNode *pgn = Node(strName, nullptr, box);
    // EXPECT is used here because a helper that returns a value cannot contain a fatal ASSERT. The
    // node has no parent panel yet: the null parent puts it directly under the root, and carrying
    // it is a separate step.
    EXPECT_NE(guiAttachCarrierAugment(pgn), nullptr);
    return pgn;
  }
  static ICarrierAugment *Augment(CGuiNode *pgn) { return guiFindCarrierAugment(pgn); }
  static ICarrierPanel *CarrierOf(CGuiNode *pgn) { return guiFindCarrierAugment(pgn)->GetCarrier(); }
  static CGuiNode *PanelNode(ICarrierPanel *pcpi) { return pcpi != nullptr ? pcpi->GetNode() : nullptr; }
  // A new floating panel that carries the node.
  ICarrierPanel *Carried(CGuiNode *pgn) {
    // With neither panel nor deck given, Carry makes a new panel. The stepping afterwards matters:
    // callers read parents and boxes from the result at once and aim the mouse by them.
    EXPECT_NE(Augment(pgn)->Carry(nullptr, nullptr, GNO_EXACT, nullptr, GNO_NEXT, FALSE), nullptr);
    StepUntilIdle();
    return CarrierOf(pgn);
  }
  // The deck index of each node in its panel.
  static INDEX DeckOf(CGuiNode *pgn) {
    // An uncarried node gives -1, which differs from the deck indices expected in the tests. Two
    // uncarried nodes would compare as equal, however, so a test that compares two DeckOf results
    // also checks the carrier of both nodes.
    ICarrierPanel *pcpi = CarrierOf(pgn);
    return pcpi != nullptr ? pcpi->GetDeckIndexOfNode(pgn) : -1;
  }
  static INDEX LivePanelCount() {
    // Looks at direct children of the root and does not descend further. Panels that are
    // terminating are still listed until the GUI's next step, so they are skipped; otherwise a
    // panel that has just lost its last cargo would be counted.
    CStaticStackArray<CGuiNode *> apgn;
    guiGetChildren(guiGetRootNode(), apgn);
    INDEX ct = 0;
    for (CGuiNode *pgn : apgn) {
      if (guiGetCarrierPanel(pgn) != nullptr && !CGuiObject::IsTerminating(pgn)) ct++;
    }
    return ct;
  }
  // Starts a carrier drag of the node with the mouse at the point.
  void StartAt(CGuiNode *pgn, Vector2l v) {
    // The mouse is placed first because StartDrag is called directly, without a button press that
    // would carry a position. A failed ASSERT leaves this helper but not the test that called it.
    InjectMouseMove(v.x, v.y);
    ASSERT_TRUE(Augment(pgn)->StartDrag());
  }
  void EndAt(Vector2l v) {
    // Releasing the left button ends the drag. It injects no movement of its own, so the move to
    // the drop point has to come before this call.
    InjectMouseButton(v.x, v.y, HMB_LEFT, FALSE);
    StepUntilIdle();
  }
  static Vector2l Middle(const Box2l &box) { return {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}; }
};

TEST_F(CarrierAugment, CarryingWithNothingGivenMakesAPanelOverTheNode) {
  CGuiNode *pgn = Carriable("Tool", Box2l{20, 30, 100, 90});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_FALSE(Augment(pgn)->IsCarried());
  ICarrierPanel *pcpi = Carried(pgn);
  ASSERT_NE(pcpi, nullptr);
  EXPECT_TRUE(Augment(pgn)->IsCarried());
  EXPECT_TRUE(guiIsNodeCarried(pgn));
  const std::string strIdent = guiGetNodeIdent(PanelNode(pcpi)).ConstData();
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix. With the next check the ident is 22 characters of prefix, 8 characters between the
  // brackets and the closing one, 31 in all.
  EXPECT_EQ(strIdent.rfind("Ident.CarrierPanel - [", 0), 0u) << strIdent;
  EXPECT_EQ(strIdent.size(), std::string("Ident.CarrierPanel - [01234567]").size()) << strIdent;
  EXPECT_EQ(guiGetAbsoluteBox(PanelNode(pcpi)), (Box2l{20, 30, 100, 90}));
  // The node lies in a holder, in a deck's tab control, in the panel.
  EXPECT_EQ(guiGetParent(guiGetParent(guiGetParent(pgn))), PanelNode(pcpi));
  EXPECT_NE(guiFindDockSourceAugment(PanelNode(pcpi)), nullptr);
}

TEST_F(CarrierAugment, CarryingACarriedNodeMovesIt) {
  CGuiNode *pgnA = Carriable("A", Box2l{10, 10, 60, 60});
  CGuiNode *pgnB = Carriable("B", Box2l{100, 10, 150, 60});
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpiA = Carried(pgnA);
  Carried(pgnB);
  ASSERT_EQ(LivePanelCount(), 2);
  // A panel without a deck, together with GNO_NEXT, opens a new deck, hence the deck count of 2
  // below. Passing an existing deck with GNO_EXACT, as other tests do, adds the node to that deck
  // instead.
  EXPECT_NE(Augment(pgnB)->Carry(pcpiA, nullptr, GNO_NEXT, nullptr, GNO_NEXT, FALSE), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(CarrierOf(pgnB), pcpiA);
  EXPECT_EQ(pcpiA->GetDeckCount(), 2);
  EXPECT_EQ(LivePanelCount(), 1) << "the panel B left had nothing more to carry";
}

TEST_F(CarrierAugment, ADeckOfAnotherPanelCarriesNothing) {
  CGuiNode *pgnA = Carriable("A", Box2l{10, 10, 60, 60});
  CGuiNode *pgnB = Carriable("B", Box2l{100, 10, 150, 60});
  CGuiNode *pgnC = Carriable("C", Box2l{100, 100, 150, 150});
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpiA = Carried(pgnA);
  ICarrierPanel *pcpiB = Carried(pgnB);
  CGuardWatch gw;
  // The panel and the deck contradict each other, and Carry must refuse before it changes
  // anything: the node keeps the root as its parent and is left without a listener for a later
  // removal.
  EXPECT_EQ(Augment(pgnC)->Carry(pcpiA, pcpiB->GetDeck(0), GNO_EXACT, nullptr, GNO_NEXT, FALSE), nullptr);
  EXPECT_FALSE(Augment(pgnC)->IsCarried());
  EXPECT_EQ(guiGetParent(pgnC), guiGetRootNode());
  // Nothing listens for a removal that cannot come.
  guiPushCmdArgs();
  EXPECT_EQ(guiSendMessage(pgnC, IDENT("Message.NodeRemovedFromCarrier")), 0);
  guiPopCmdArgs();
}

TEST_F(CarrierAugment, APanelOnItsWayOutCarriesNothing) {
  CGuiNode *pgn = Carriable("Tool", Box2l{10, 10, 60, 60});
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpi = Carried(pgn);
  ASSERT_NE(pcpi, nullptr);
  // Objects stay readable until the GUI's next step deletes them; meanwhile the decorators still ask.
  ICarrierAugment *pica = Augment(pgn);
  guiDestroyNode(PanelNode(pcpi));
  EXPECT_FALSE(pica->IsCarried());
  EXPECT_EQ(pica->GetCarrier(), nullptr);
  ASSERT_TRUE(StepUntilIdle());
}

TEST_F(CarrierAugment, ADropNearADecksEdgeOpensADeckBesideIt) {
  struct Case {
    SLONG slFromLeft; // the mouse's distance from the deck's left edge; -1: from the right edge
    INDEX iDecks, iDeckOfB;
  };
  // At 2 pixels from the left edge a new deck opens before A, so B gets index 0 of 2. Near the
  // right edge it opens after A, giving index 1. At 30 pixels the mouse is away from both edges
  // and B joins A's deck, which stays the only one.
  const Case acases[] = {{2, 2, 0}, {-2, 2, 1}, {30, 1, 0}};
  for (const Case &c : acases) {
    CGuiNode *pgnA = Carriable("A", Box2l{10, 10, 110, 110});
    CGuiNode *pgnB = Carriable("B", Box2l{120, 120, 180, 180});
    CGuiNode *pgnC = Carriable("C", Box2l{120, 120, 180, 180});
    ASSERT_TRUE(StepUntilIdle());
    ICarrierPanel *pcpiA = Carried(pgnA);
    ICarrierPanel *pcpiB = Carried(pgnB);
    // B's panel holds C too, so B is not its panel's only cargo.
    Augment(pgnC)->Carry(pcpiB, pcpiB->GetDeck(0), GNO_EXACT, nullptr, GNO_NEXT, FALSE);
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(pcpiA->GetAlignment(), GND_HORIZONTAL);
    // Two parents up from A is the deck's tab control, past the holder. The edge distances are
    // measured from this box and not from A's own, which can be smaller.
    const Box2l boxDeck = guiGetNodeScreenBox(guiGetParent(guiGetParent(pgnA)));
    const Box2l boxA = guiGetNodeScreenBox(pgnA);
    const SLONG y = (boxA.y0 + boxA.y1) / 2;
    // Negative distances count back from one past the right edge: with x1 at 109, a value of -2
    // gives 109 + 1 - 2 = 108.
    const SLONG x = c.slFromLeft >= 0 ? boxDeck.x0 + c.slFromLeft : boxDeck.x1 + 1 + c.slFromLeft;
    ASSERT_TRUE(boxA.x0 <= x && x <= boxA.x1) << "A must be under the mouse";
    StartAt(pgnB, Middle(guiGetNodeScreenBox(pgnB)));
    InjectMouseMove(x, y);
    EndAt({x, y});
    EXPECT_EQ(CarrierOf(pgnB), pcpiA) << c.slFromLeft;
    EXPECT_EQ(pcpiA->GetDeckCount(), c.iDecks) << c.slFromLeft;
    EXPECT_EQ(DeckOf(pgnB), c.iDeckOfB) << c.slFromLeft;
    // The next round creates nodes with the same names, so these must be gone, and their deletion
    // completed by the stepping, before it begins.
    for (CGuiNode *pgn : {pgnA, pgnB, pgnC}) guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(CarrierAugment, APanelDockedOnTheLeftTakesDropsByItsTopEdge) {
  CGuiNode *pgnTarget = Target("Target.Main", nullptr, Box2l{0, 0, 200, 200});
  CGuiNode *pgnA = Carriable("A", Box2l{10, 10, 90, 110});
  CGuiNode *pgnB = Carriable("B", Box2l{120, 120, 180, 180});
  CGuiNode *pgnC = Carriable("C", Box2l{120, 120, 180, 180});
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpiA = Carried(pgnA);
  ICarrierPanel *pcpiB = Carried(pgnB);
  // C keeps B from being the only cargo of its floating panel; a lone cargo would stay where it is
  // and the drop would test nothing.
  Augment(pgnC)->Carry(pcpiB, pcpiB->GetDeck(0), GNO_EXACT, nullptr, GNO_NEXT, FALSE);
  // Docking on the left turns the alignment vertical, so the decks stack and the mouse's y decides
  // between before and after. Two pixels below the top edge means before A, which gives B index 0.
  guiDockNode(pgnTarget, PanelNode(pcpiA), GNS_LEFT, nullptr, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(pcpiA->GetAlignment(), GND_VERTICAL);
  const Box2l boxDeck = guiGetNodeScreenBox(guiGetParent(guiGetParent(pgnA)));
  const Box2l boxA = guiGetNodeScreenBox(pgnA);
  // Near the deck's top edge, where A lies (its tabs are at the bottom).
  const Vector2l v{(boxA.x0 + boxA.x1) / 2, boxDeck.y0 + 2};
  ASSERT_TRUE(boxA.y0 <= v.y && v.y <= boxA.y1) << "A must be under the mouse";
  StartAt(pgnB, Middle(guiGetNodeScreenBox(pgnB)));
  InjectMouseMove(v.x, v.y);
  EndAt(v);
  EXPECT_EQ(CarrierOf(pgnB), pcpiA);
  EXPECT_EQ(pcpiA->GetDeckCount(), 2);
  EXPECT_EQ(DeckOf(pgnB), 0);
}

TEST_F(CarrierAugment, TheOnlyCargoOfAFloatingPanelStaysAndADockedPanelsFloatsOut) {
  CGuiNode *pgnTarget = Target("Target.Main", nullptr, Box2l{0, 0, 200, 200});
  CGuiNode *pgn = Carriable("Tool", Box2l{60, 60, 120, 120});
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpi = Carried(pgn);
  const Box2l boxPanel = guiGetAbsoluteBox(PanelNode(pcpi));
  // First half: the panel floats and has nothing else to carry, so dragging its cargo changes
  // neither the panel nor its box.
  StartAt(pgn, Middle(guiGetNodeScreenBox(pgn)));
  InjectMouseMove(150, 180);
  EndAt({150, 180});
  EXPECT_EQ(CarrierOf(pgn), pcpi);
  EXPECT_EQ(guiGetAbsoluteBox(PanelNode(pcpi)), boxPanel);

  guiDockNode(pgnTarget, PanelNode(pcpi), GNS_RIGHT, nullptr, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  StartAt(pgn, Middle(guiGetNodeScreenBox(pgn)));
  InjectMouseMove(40, 100);
  // Read while the button is still down: the node leaves the docked panel during the move, not at
  // the release. The capture check below also needs the drag to be running.
  ICarrierPanel *pcpiNew = CarrierOf(pgn);
  ASSERT_NE(pcpiNew, nullptr);
  EXPECT_NE(pcpiNew, pcpi);
  EXPECT_FALSE(guiIsNodeDocked(PanelNode(pcpiNew)));
  // The new panel follows the mouse in a drag of its own.
  EXPECT_EQ(guiGetDockSourceCapture()->dsamc_pgnCapturer.Get(), PanelNode(pcpiNew));
  EndAt({40, 100});
}

TEST_F(CarrierAugment, ANodeThatIsNotCarriedFloatsOutInsteadOfJoiningADeck) {
  CGuiNode *pgnA = Carriable("A", Box2l{10, 10, 110, 110});
  CGuiNode *pgnB = Carriable("B", Box2l{130, 130, 190, 190});
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpiA = Carried(pgnA);
  StartAt(pgnB, {160, 160});
  // The point lies well inside A's panel, where a carried node would join the deck. B has no panel
  // yet, so the drag gives it one of its own and A's deck keeps its single cargo.
  InjectMouseMove(60, 60);
  EndAt({60, 60});
  EXPECT_EQ(pcpiA->GetDeckCount(), 1);
  EXPECT_EQ(guiGetDeckCargoCount(pcpiA->GetDeck(0)), 1);
  ASSERT_TRUE(Augment(pgnB)->IsCarried());
  EXPECT_NE(CarrierOf(pgnB), pcpiA);
}

TEST_F(CarrierAugment, MovingTheCargoOfTwoDecksGivesOneDeck) {
  CGuiNode *apgn[3] = {Carriable("A", Box2l{10, 10, 60, 60}), Carriable("B", Box2l{10, 10, 60, 60}),
                       Carriable("C", Box2l{100, 100, 160, 160})};
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpiFrom = Carried(apgn[0]);
  // The null deck with GNO_NEXT gives B a second deck, so the source really has two decks to
  // merge. The target ends with two as well: C's own and one new deck holding both A and B.
  Augment(apgn[1])->Carry(pcpiFrom, nullptr, GNO_NEXT, nullptr, GNO_NEXT, FALSE);
  ICarrierPanel *pcpiTo = Carried(apgn[2]);
  ASSERT_EQ(pcpiFrom->GetDeckCount(), 2);
  CCarrierCargoDeck *pccd = guiMoveCarrierCargo(pcpiFrom, pcpiTo, nullptr, GNO_EXACT);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_NE(pccd, nullptr);
  EXPECT_EQ(pcpiTo->GetDeckCount(), 2);
  EXPECT_EQ(guiGetDeckCargoCount(pccd), 2);
  EXPECT_EQ(CarrierOf(apgn[0]), pcpiTo);
  EXPECT_EQ(CarrierOf(apgn[1]), pcpiTo);
  EXPECT_EQ(DeckOf(apgn[0]), DeckOf(apgn[1]));
  EXPECT_EQ(LivePanelCount(), 1);
  CGuardWatch gw;
  // Moving a panel's cargo into the same panel is refused with null and one guard report.
  EXPECT_EQ(guiMoveCarrierCargo(pcpiTo, pcpiTo, nullptr, GNO_EXACT), nullptr);
  EXPECT_EQ(gw.Count(), 1);
}

TEST_F(CarrierAugment, APanelDraggedOverAnotherHandsOverItsCargoAndTheDragGoesOnWithTheFirst) {
  CGuiNode *pgnA = Carriable("A", Box2l{10, 10, 90, 90});
  CGuiNode *pgnB = Carriable("B", Box2l{110, 110, 190, 190});
  CGuiNode *pgnC = Carriable("C", Box2l{110, 110, 190, 190});
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpiA = Carried(pgnA);
  ICarrierPanel *pcpiB = Carried(pgnB);
  Augment(pgnC)->Carry(pcpiB, nullptr, GNO_NEXT, nullptr, GNO_NEXT, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  InjectMouseMove(150, 112);
  ASSERT_TRUE(guiFindDockSourceAugment(PanelNode(pcpiB))->StartDrag());
  // The handover happens during the move. B and C sat in two decks and arrive in one, the emptied
  // panel goes, and the running drag passes from the dock source capture to the carrier capture,
  // with B as its capturer.
  InjectMouseMove(50, 50);
  EXPECT_EQ(CarrierOf(pgnB), pcpiA);
  EXPECT_EQ(CarrierOf(pgnC), pcpiA);
  EXPECT_EQ(DeckOf(pgnB), DeckOf(pgnC));
  EXPECT_EQ(guiGetCarrierCapture()->camc_pgnCapturer.Get(), pgnB);
  EndAt({50, 50});
  EXPECT_EQ(LivePanelCount(), 1);
}

TEST_F(CarrierAugment, APanelInBarModeTakesNoCargo) {
  CGuiNode *pgnA = Carriable("A", Box2l{10, 10, 90, 90});
  CGuiNode *pgnB = Carriable("B", Box2l{110, 110, 190, 190});
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *pcpiA = Carried(pgnA);
  ICarrierPanel *pcpiB = Carried(pgnB);
  // The same drag as in the handover test, but the target is in bar mode, so both panels and their
  // cargo remain as they were.
  pcpiA->SetBarMode(TRUE);
  ASSERT_TRUE(StepUntilIdle());
  InjectMouseMove(150, 112);
  ASSERT_TRUE(guiFindDockSourceAugment(PanelNode(pcpiB))->StartDrag());
  InjectMouseMove(50, 50);
  EndAt({50, 50});
  EXPECT_EQ(CarrierOf(pgnA), pcpiA);
  EXPECT_EQ(CarrierOf(pgnB), pcpiB);
  EXPECT_EQ(LivePanelCount(), 2);
}

TEST_F(CarrierAugment, ADialogOfTheCarrierFlagComesBackInItsPanelMadeAnewWhenGone) {
  CGuiNode *pgnDialog = Dialog("Dialog.Tool", Box2l{20, 20, 100, 100}, DCF_CARRIER);
  ICarrierPanel *pcpi = CarrierOf(pgnDialog);
  ASSERT_NE(pcpi, nullptr);
  // The ident is taken before the panel is destroyed, since the node cannot be asked after the
  // next step. It is what shows that the new panel stands in for the old one.
  const IDENT idPanel = guiGetNodeIdent(PanelNode(pcpi));
  guiDestroyNode(PanelNode(pcpi));
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(LivePanelCount(), 0);

  CGuiNode *pgnAgain = Dialog("Dialog.Tool", Box2l{20, 20, 100, 100}, DCF_CARRIER);
  ICarrierPanel *pcpiAgain = CarrierOf(pgnAgain);
  ASSERT_NE(pcpiAgain, nullptr);
  EXPECT_EQ(guiGetNodeIdent(PanelNode(pcpiAgain)), idPanel);
}

TEST_F(CarrierAugment, StoredRecordsThatCannotBeTrustedAreIgnored) {
  Node("Plain", nullptr, Box2l{0, 0, 10, 10});
  struct Case {
    const char *strPanel;
    int ctWarnings;
  };
  // "Plain" is an existing node that is no carrier panel, and "Tool" is the very node to be
  // carried. Each is turned down with one log line containing "ignored", and no panel is made.
  const Case acases[] = {{"", 0}, {"Plain", 1}, {"Tool", 1}};
  for (const Case &c : acases) {
    CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
    CCustomData *pcdOld = guiFindCustomData(pcdh, CCarrierAugmentPData::mdGetStaticType(), IDENT("PersistantData.CarrierAugment"));
    // A record left from an earlier round or another carry would sit under the same ident, so it
    // is removed before the new one is added.
    if (pcdOld != nullptr) guiRemoveCustomData(pcdh, pcdOld);
    CCarrierAugmentPData *pcapd = memNew<CCarrierAugmentPData>();
    ASSERT_TRUE(guiAddCustomData(pcdh, pcapd, IDENT("PersistantData.CarrierAugment")));
    CCarrierTargetPData ctpd;
    ctpd.ctpd_idNode = IDENT("Tool");
    ctpd.ctpd_idCarrierPanel = IDENT(c.strPanel);
    pcapd->capd_actpdTargets.Push(ctpd);
    CGuiNode *pgn = Carriable("Tool", Box2l{10, 10, 50, 50});
    CLogWatch lw;
    EXPECT_FALSE(Augment(pgn)->Restore()) << c.strPanel;
    EXPECT_EQ(lw.CountContaining("ignored"), c.ctWarnings) << c.strPanel;
    EXPECT_FALSE(Augment(pgn)->IsCarried());
    EXPECT_EQ(LivePanelCount(), 0);
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(CarrierAugment, ADockedAndCarriedLayoutSurvivesARestartWithATemporaryProfile) {
  const Box2l boxTarget{0, 0, 200, 200};
  CGuiNode *pgnTarget = Target("Target.Main", nullptr, boxTarget);
  CGuiNode *pgnDialog = Dialog("Dialog.Tool", Box2l{20, 20, 100, 100}, DCF_CARRIER);
  ICarrierPanel *pcpi = CarrierOf(pgnDialog);
  ASSERT_NE(pcpi, nullptr);
  guiDockNode(pgnTarget, PanelNode(pcpi), GNS_LEFT, nullptr, TRUE);
  // The docking and the carrying are separate records, and both must be in the preserved data
  // before it is saved below.
  Augment(pgnDialog)->Store();
  ASSERT_TRUE(StepUntilIdle());
  const IDENT idPanel = guiGetNodeIdent(PanelNode(pcpi));
  ASSERT_TRUE(SavePreservedDataAndReadItBack("Profiles/Temporary/"));
  // The dialogs are released while their GUI still runs, and the list is cleared so that it holds
  // no released pointers. Past the stop, the node and panel pointers from above are dead; just the
  // ident and the box carry over.
  for (CDialog *pdlg : dt_apdlg) CSmartObject::Release(pdlg);
  dt_apdlg.clear();
  StopEngineGui();
  StartEngineGui(200, 200);
  // The started GUI reads the temporary profile's file, as a start with that profile does.
  CModulePreferences *pmp = guiLoadPreferenceModule("Profiles/Temporary/", IDENT("EngineGUI"));
  ASSERT_NE(pmp, nullptr);
  CPreferenceSection *pps = guiFindPreferenceSection(pmp, IDENT("Gui/PreservedData"));
  ASSERT_TRUE(pps != nullptr && pps->ps_pbpPreferences != nullptr);
  guiSetPreservedDataPrefs(pps->ps_pbpPreferences);
  // The preferences now belong to the preserved data. Clearing the section's pointer keeps the
  // deletion of the module from freeing them too.
  pps->ps_pbpPreferences = nullptr;
  memDelete(pmp);

  // The target must exist again, under the same name, before the dialog is created: the dialog
  // brings its panel back, and the panel docks to the target found by that time.
  pgnTarget = Target("Target.Main", nullptr, boxTarget);
  ASSERT_TRUE(StepUntilIdle());
  CGuiNode *pgnAgain = Dialog("Dialog.Tool", Box2l{20, 20, 100, 100}, DCF_CARRIER);
  ICarrierPanel *pcpiAgain = CarrierOf(pgnAgain);
  ASSERT_NE(pcpiAgain, nullptr);
  EXPECT_EQ(guiGetNodeIdent(PanelNode(pcpiAgain)), idPanel);
  EXPECT_EQ(guiGetNodeDockSide(PanelNode(pcpiAgain)), INDEX(GNS_LEFT));
  EXPECT_EQ(guiFindDockSourceAugment(PanelNode(pcpiAgain))->GetTarget(), pgnTarget);
}

} // namespace
