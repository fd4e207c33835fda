// Carrier cargo: nodes added into new or given decks beside their neighbours, given back when removed, hidden
// and shown with their tabs, and the decks' active tabs and the active cargo node following each other.

#include "gui/advanced/TabBarControl.h"
#include "gui/advanced/TabControl.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"
#include "gui/panels/ActionStockMenuFiller.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/tests/CarrierTestSupport.h"

#include <gtest/gtest.h>

namespace {


// Drives carrier panels through their public interface and checks the decks, tabs, visibility,
// activation and messages that result. The tests make cargo nodes under a common home, move them
// into decks with AddCargo, and read the outcome back as strings of node names, one string per
// deck. Changes to records and tab order can be read at once, while visibility, the choice of
// active tab and destruction settle in later steps, so StepUntilIdle stands between such a change
// and its check. A small listener collects the added and removed messages in a global list that a
// counting test has to clear first. Guard watches count the reports that bad calls raise.
class CarrierCargo : public CCarrierTest {};

// What a cargo node heard: the message and the objects of its two arguments.
struct CHeard {
  std::string h_strMessage;
  // Kept for comparing identity only; the listener neither owns nor dereferences these objects.
  void *h_pArg0 = nullptr;
  void *h_pArg1 = nullptr;
};
// Shared by the whole test program, so entries from an earlier test would remain; a test that
// counts them clears the list first.
std::vector<CHeard> g_aHeard;
INDEX Hear(void *pContext, CGuiObject *) {
  // The context is the message's own name, which lets one callback serve both subscriptions. The
  // arguments are read here, while the message is being delivered, and kept as plain pointers.
  g_aHeard.push_back({static_cast<const char *>(pContext), guiGetCmdArgMetaPointer(0).mp_pObject,
                      guiGetCmdArgMetaPointer(1).mp_pObject});
  return 0;
}
void Listen(CGuiNode *pgn) {
  for (const char *strMessage : {"Message.NodeAddedToCarrier", "Message.NodeRemovedFromCarrier"}) {
    // The same literal is both the event identifier and the callback's context. It outlives the
    // loop because string literals have static storage, and the const_cast is harmless since Hear
    // only reads it.
    guiSubscribeEvent(pgn, IDENT(strMessage), const_cast<char *>(strMessage), &Hear);
  }
}

TEST_F(CarrierCargo, ThreeNewDecksAndAnExactAddGiveThreeDecksTheFirstWithTwoTabs) {
  ICarrierPanel *picp = Carrier();
  ASSERT_NE(picp, nullptr);
  CGuiNode *apgn[] = {Cargo("A"), Cargo("B"), Cargo("C"), Cargo("D")};
  // A null deck asks for a new one, and GNO_NEXT puts it after those already there, so A, B and C
  // become decks 0, 1 and 2.
  for (INDEX i = 0; i < 3; i++) ASSERT_NE(picp->AddCargo(apgn[i], nullptr, GNO_NEXT, nullptr, GNO_NEXT), nullptr);
  CCarrierCargoDeck *pccdFirst = picp->GetDeck(0);
  // GNO_EXACT means the given deck itself and not a place beside it, so the same pointer comes
  // back and no fourth deck appears.
  EXPECT_EQ(picp->AddCargo(apgn[3], pccdFirst, GNO_EXACT, nullptr, GNO_NEXT), pccdFirst);
  ASSERT_TRUE(StepUntilIdle());

  EXPECT_EQ(Decks(picp), (Strings{"A D", "B", "C"}));
  EXPECT_EQ(guiGetDeckOwner(pccdFirst), picp);
  EXPECT_EQ(picp->GetDeckIndexOfNode(apgn[2]), 2);
  // Each node lies in its own holder page, filling it.
  for (INDEX i = 0; i < 2; i++) {
    // Two rounds, for the two cargo nodes A and D that the first deck now holds.
    CGuiNode *pgnPage = PageOf(pccdFirst, i);
    EXPECT_EQ(guiGetParent(pccdFirst->ccd_ccpcCargo[i]->cpc_hgnNode.Get()), pgnPage);
    EXPECT_EQ(guiGetParent(pgnPage), pccdFirst->ccd_ptciHolder->GetNode());
  }
  // The box starts at 0,0 because it is measured in the page's client area; its far corner must
  // equal the page's client width and height.
  EXPECT_EQ(guiGetAbsoluteBox(apgn[0]), (Box2l{0, 0, guiGetClientBox(PageOf(pccdFirst, 0)).GetWidth(),
                                               guiGetClientBox(PageOf(pccdFirst, 0)).GetHeight()}));
  // The decks' identifiers are made from the prefix and differ.
  const std::string strFirst = picp->GetDeck(0)->ccd_idIdentifier.ConstData();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(strFirst.rfind("Ident.CarrierCargoDeck - [", 0), 0u) << strFirst;
  // Only the length is compared: eight characters have to stand between the brackets, whatever
  // they are.
  EXPECT_EQ(strFirst.size(), std::string("Ident.CarrierCargoDeck - [01234567]").size()) << strFirst;
  EXPECT_NE(picp->GetDeck(0)->ccd_idIdentifier, picp->GetDeck(1)->ccd_idIdentifier);
  EXPECT_NE(picp->GetDeck(1)->ccd_idIdentifier, picp->GetDeck(2)->ccd_idIdentifier);
}

TEST_F(CarrierCargo, NeighboursAndOrdersPlaceTabsAndDecks) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnC = Cargo("C");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  // Without a neighbour the node is appended, so the deck starts the cases as "A C".
  picp->AddCargo(pgnC, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  // The cases build on one another: every expected list contains the nodes that the earlier cases
  // added, so they cannot be reordered or run singly.
  struct Case {
    const char *strName;
    CGuiNode *pgnNeighbour;
    GNodeOrder gnoNode;
    Strings astrDecks;
  };
  // Lies in a second deck, to serve as a neighbour that is cargo of the carrier but not of the
  // deck being filled.
  CGuiNode *pgnElsewhere = Cargo("Elsewhere");
  picp->AddCargo(pgnElsewhere, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  const Case acases[] = {
      {"B", pgnA, GNO_NEXT, {"A B C", "Elsewhere"}},
      {"X", pgnC, GNO_PREV, {"A B X C", "Elsewhere"}},
      {"Y", pgnA, GNO_PREV, {"Y A B X C", "Elsewhere"}},
      // A neighbour of another deck, and none, append.
      {"Z", pgnElsewhere, GNO_PREV, {"Y A B X C Z", "Elsewhere"}},
      {"W", nullptr, GNO_PREV, {"Y A B X C Z W", "Elsewhere"}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    // The deck is fixed by GNO_EXACT; the neighbour and its order only choose the place inside it.
    // For X, GNO_PREV beside C turns "A B C" into "A B X C".
    EXPECT_EQ(picp->AddCargo(Cargo(c.strName), pccd, GNO_EXACT, c.pgnNeighbour, c.gnoNode), pccd);
    EXPECT_EQ(Decks(picp), c.astrDecks);
  }
  // The tabs lie in the order of the records.
  const CTabControl *ptc = static_cast<CTabControl *>(pccd->ccd_ptciHolder->GetNode());
  // Seven tabs: the two from the start, A and C, and the five that the cases added.
  ASSERT_EQ(ptc->tc_ctmMembers.Count(), 7);
  // Tab and cargo record are tied by the holder page they share, so equal pages at equal indices
  // prove that the two lists run in parallel.
  for (INDEX i = 0; i < 7; i++) EXPECT_EQ(ptc->tc_ctmMembers[i]->ti_pgniPage, pccd->ccd_ccpcCargo[i]->cpc_phciHolder);

  // New decks before and after a given one.
  picp->AddCargo(Cargo("Before"), pccd, GNO_PREV, nullptr, GNO_NEXT);
  // Lands between the given deck and Elsewhere, which shows that GNO_NEXT with a deck means
  // directly after it and not at the end.
  picp->AddCargo(Cargo("After"), pccd, GNO_NEXT, nullptr, GNO_NEXT);
  EXPECT_EQ(Decks(picp), (Strings{"Before", "Y A B X C Z W", "After", "Elsewhere"}));
}

TEST_F(CarrierCargo, AHiddenNodeBecomesHiddenCargoAndHidesItsDeckAndTheCarrier) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnH = Cargo("H");
  // Hidden before it is added, so the record has to take its first visibility from the node and
  // not from a later hide event.
  guiHideNode(pgnH);
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnH, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  ASSERT_NE(pccd, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_FALSE(pccd->ccd_ccpcCargo[0]->cpc_bVisible);
  EXPECT_TRUE(guiIsNodeHidden(TabItemOf(pccd, 0)));
  EXPECT_TRUE(guiIsNodeHidden(pccd->ccd_ptciHolder->GetNode()));
  EXPECT_TRUE(guiIsNodeHidden(picp->GetNode())) << "no visible cargo left";
  // With no visible cargo to measure, the preferred size is -1 in both directions and not zero.
  EXPECT_EQ(Object(picp)->GetPreferredSize(), (Vector2l{-1, -1}));

  // Shown again, the node brings its tab, its deck and the carrier back.
  guiShowNode(pgnH);
  // The node's own show reaches the record, the tab, the deck and the carrier only after stepping.
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(pccd->ccd_ccpcCargo[0]->cpc_bVisible);
  EXPECT_FALSE(guiIsNodeHidden(TabItemOf(pccd, 0)));
  EXPECT_FALSE(guiIsNodeHidden(pccd->ccd_ptciHolder->GetNode()));
  EXPECT_FALSE(guiIsNodeHidden(picp->GetNode()));
  EXPECT_EQ(ActiveTabs(picp), (Strings{"H"})) << "the sweep gives a deck with visible cargo a tab";
}

TEST_F(CarrierCargo, RemovingGivesTheNodeBackAndTheLastCargoWithCleanupTakesTheCarrier) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B");
  // Only A is listened to, so adding B below leaves the count at one.
  Listen(pgnA);
  g_aHeard.clear();
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  ASSERT_EQ(g_aHeard.size(), 1u);
  EXPECT_EQ(g_aHeard[0].h_strMessage, "Message.NodeAddedToCarrier");
  EXPECT_EQ(g_aHeard[0].h_pArg0, pgnA);
  // The two messages differ in their second argument: adding passes the interface, removing passes
  // the object behind it. A listener cannot treat both pointers as the same type.
  EXPECT_EQ(g_aHeard[0].h_pArg1, picp) << "the carrier's interface";
  ASSERT_TRUE(StepUntilIdle());

  // Cleanup is asked for, but B is still cargo, so the carrier survives.
  picp->RemoveCargo(pgnA, TRUE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetParent(pgnA), ct_pgnHome);
  // The node gets back both its former parent and the box it had there, although it filled a
  // holder page in between.
  EXPECT_EQ(guiGetAbsoluteBox(pgnA), (Box2l{10, 20, 60, 50}));
  ASSERT_EQ(g_aHeard.size(), 2u);
  EXPECT_EQ(g_aHeard[1].h_strMessage, "Message.NodeRemovedFromCarrier");
  EXPECT_EQ(g_aHeard[1].h_pArg0, pgnA);
  EXPECT_EQ(g_aHeard[1].h_pArg1, Object(picp)) << "the carrier object";
  EXPECT_EQ(Decks(picp), (Strings{"B"}));

  // Without cleanup (a tear-down) the emptied carrier stays; with it, it goes.
  const Handle<CGuiNode> hgnCarrier(picp->GetNode());
  picp->RemoveCargo(pgnB, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_NE(hgnCarrier.Get(), nullptr);
  EXPECT_EQ(picp->GetDeckCount(), 0);
  // An emptied carrier is still usable: a new deck can be made in it, and this time its last cargo
  // leaves with cleanup.
  picp->AddCargo(pgnB, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->RemoveCargo(pgnB, TRUE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(hgnCarrier.Get(), nullptr);
  EXPECT_EQ(guiGetParent(pgnB), ct_pgnHome);
}

TEST_F(CarrierCargo, AGoneParentLeavesTheRemovedNodeWithoutParent) {
  ICarrierPanel *picp = Carrier();
  // A home of its own, so that destroying it does not take the fixture's shared home along.
  CGuiNode *pgnOwnHome = Node("OwnHome", nullptr, Box2l{0, 0, 50, 50});
  CGuiNode *pgn = Node("N", pgnOwnHome, Box2l{1, 2, 3, 4});
  IActivationAugment::Attach(pgn)->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  picp->AddCargo(pgn, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  // The node has moved into the carrier by now, so its former parent's destruction does not reach
  // it.
  guiDestroyNode(pgnOwnHome);
  ASSERT_TRUE(StepUntilIdle());
  const Handle<CGuiNode> hgn(pgn);
  ASSERT_NE(hgn.Get(), nullptr) << "the cargo lived on in the carrier";
  picp->RemoveCargo(pgn, FALSE);
  // The remembered parent no longer exists, so the node is released with none instead of being
  // attached to some other node.
  EXPECT_EQ(guiGetParent(pgn), nullptr);
  // Without a parent no other node would take it down, so the test destroys it itself.
  guiDestroyNode(pgn);
  ASSERT_TRUE(StepUntilIdle());
}

TEST_F(CarrierCargo, ADestroyedCargoNodeLeavesItsDeckAndADestroyedCarrierTakesItsCargo) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B"), *pgnC = Cargo("C");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnC, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  // Destroyed directly and not through RemoveCargo; the carrier has to notice and drop the record
  // and the tab itself.
  guiDestroyNode(pgnA);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Decks(picp), (Strings{"B", "C"}));

  // Taken before the destruction, since the raw pointers may not be used after it.
  const Handle<CGuiNode> hgnB(pgnB), hgnC(pgnC);
  guiDestroyNode(picp->GetNode());
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(hgnB.Get(), nullptr);
  EXPECT_EQ(hgnC.Get(), nullptr);
}

TEST_F(CarrierCargo, PleaseShowNodeSelectsTheTabWithoutActivatingAndAnAttemptAlsoActivates) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(ActiveTabs(picp), (Strings{"A"}));
  // B starts hidden as well as behind A, so the request has to show the node and also select its
  // tab.
  guiHideNode(pgnB);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_FALSE(pccd->ccd_ccpcCargo[1]->cpc_bVisible);

  EXPECT_NE(guiSendMessage(pgnB, IDENT("Message.PleaseShowNode")), 0);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(pccd->ccd_ccpcCargo[1]->cpc_bVisible);
  EXPECT_FALSE(guiIsNodeHidden(pgnB));
  EXPECT_EQ(ActiveTabs(picp), (Strings{"B"}));
  // The tab is in front but the node stays inactive; that is the difference from the activation
  // attempt below.
  EXPECT_FALSE(IsActive(pgnB));

  // Sent to A, whose tab now lies behind B's, so both the tab change and the activation can be
  // seen.
  EXPECT_NE(guiSendMessage(pgnA, IDENT("Message.ActivationAttempt")), 0);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(ActiveTabs(picp), (Strings{"A"}));
  EXPECT_TRUE(IsActive(pgnA));
}

TEST_F(CarrierCargo, ActivatingANodeBringsItsTabForwardAndNamesTheCarrier) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  ASSERT_TRUE(StepUntilIdle());
  // No cargo has been active yet, so the carrier still has its general title.
  EXPECT_EQ(picp->GetTitle(), CString("Carrier panel"));

  Activate(pgnB);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(IsActive(pgnB));
  EXPECT_EQ(ActiveTabs(picp), (Strings{"B"}));
  EXPECT_EQ(picp->GetTitle(), CString("B"));
  Activate(pgnA);
  ASSERT_TRUE(StepUntilIdle());
  CCarrierPanel *pcp = Object(picp);
  // The list runs from the oldest activation to the latest: B was activated first, then A, so A
  // stands last.
  ASSERT_EQ(pcp->cp_cgnLastActive.Count(), 2);
  EXPECT_EQ(pcp->cp_cgnLastActive[0], pgnB);
  EXPECT_EQ(pcp->cp_cgnLastActive[1], pgnA);

  // The tab's caption follows the node's.
  ICaptionAugment::Find(pgnA)->SetCaption("Renamed");
  // Checked without stepping, so the caption has to pass to the tab during the SetCaption call.
  EXPECT_EQ(static_cast<CBaseControl *>(TabItemOf(pccd, 0))->GetCaption(), CString("Renamed"));

  // A node that leaves is forgotten; the carrier keeps the caption it had until the sweep after the change
  // activates the cargo left in the active carrier.
  picp->RemoveCargo(pgnA, FALSE);
  ASSERT_EQ(pcp->cp_cgnLastActive.Count(), 1);
  EXPECT_EQ(pcp->cp_cgnLastActive[0], pgnB);
  EXPECT_EQ(picp->GetTitle(), CString("A"));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(IsActive(pgnB));
  EXPECT_EQ(picp->GetTitle(), CString("B"));
}

TEST_F(CarrierCargo, ARightPressOnATabActivatesItsNodeAndALeftPressIsNotTheCarriers) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_FALSE(IsActive(pgnB));

  Vector2l vPoint{1, 1};
  // A zero answer leaves the left press unhandled here, so the tab can still act on it; the right
  // press below is consumed.
  EXPECT_EQ(guiSendMouseEvent(TabItemOf(pccd, 1), IDENT("Event.Mouse"), MET_LMOUSE_DOWN, vPoint), 0);
  EXPECT_NE(guiSendMouseEvent(TabItemOf(pccd, 1), IDENT("Event.Mouse"), MET_RMOUSE_DOWN, vPoint), 0);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(IsActive(pgnB));
  EXPECT_EQ(ActiveTabs(picp), (Strings{"B"}));

  // The same by a real right press on the first tab, in the carrier's window.
  const Box2l boxItem = guiGetNodeWindowBox(TabItemOf(pccd, 0));
  // The middle of the tab's box in window coordinates; a box from 10 to 50 would be hit at 30. The
  // last argument chooses the button, 1 for right and 0 for left.
  ClickIn(picp->GetNode(), (boxItem.x0 + boxItem.x1) / 2, (boxItem.y0 + boxItem.y1) / 2, 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(IsActive(pgnA));
  EXPECT_EQ(ActiveTabs(picp), (Strings{"A"}));

  // A left press is the tab's own: it brings the tab forward, and the tab change activates the node.
  const Box2l boxItemB = guiGetNodeWindowBox(TabItemOf(pccd, 1));
  ClickIn(picp->GetNode(), (boxItemB.x0 + boxItemB.x1) / 2, (boxItemB.y0 + boxItemB.y1) / 2, 0);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(IsActive(pgnB));
  EXPECT_EQ(ActiveTabs(picp), (Strings{"B"}));
}

TEST_F(CarrierCargo, ClosingRefusesForAnInactiveNodeThatMayCloseOnlyWhenActive) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A");
  picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  // The block ties closing to being active, and nothing has activated A, so the close request has
  // to be refused.
  guiBlockNode(pgnA, IDENT("NodeState.CloseOnlyIfActive"));
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_FALSE(IsActive(pgnA));
  // TRUE comes back although the node stays, so the result does not tell whether anything was
  // closed; the deck list does.
  EXPECT_EQ(Object(picp)->OnClose(), TRUE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Decks(picp), (Strings{"A"}));

  // Without the block the node closes, and with it its deck and the carrier.
  guiUnblockNode(pgnA, IDENT("NodeState.CloseOnlyIfActive"));
  const Handle<CGuiNode> hgnA(pgnA), hgnCarrier(picp->GetNode());
  EXPECT_NE(guiSendMessage(picp->GetNode(), IDENT("Message.CloseCarrier")), 0);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(hgnA.Get(), nullptr);
  EXPECT_EQ(hgnCarrier.Get(), nullptr);
}

TEST_F(CarrierCargo, ThePreferredSizeIsTheLargestOfTheVisibleCargo) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B");
  // Both nodes go into decks of their own, so the size is taken across decks and not only across
  // the tabs of one.
  picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  ASSERT_TRUE(StepUntilIdle());
  const Vector2l vA = guiGetPreferredSize(pgnA), vB = guiGetPreferredSize(pgnB);
  // Width and height are chosen separately: nodes of 40 by 10 and 20 by 30 would give 40 by 30, a
  // size that neither has.
  const Vector2l vExpected{std::max(vA.x, vB.x), std::max(vA.y, vB.y)};
  EXPECT_EQ(Object(picp)->GetPreferredSize(), vExpected);
}

TEST_F(CarrierCargo, BadNodesDecksAndIndicesAreReportedAndChangeNothing) {
  ICarrierPanel *picp = Carrier();
  ICarrierPanel *picpOther = Carrier("Carrier.Other");
  CGuiNode *pgnA = Cargo("A"), *pgnStranger = Cargo("Stranger");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  CCarrierCargoDeck *pccdOther = picpOther->AddCargo(Cargo("O"), nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  ASSERT_TRUE(StepUntilIdle());
  // Created after the valid calls, so only reports from the bad ones below are counted.
  CGuardWatch gw;
  EXPECT_EQ(picp->AddCargo(nullptr, nullptr, GNO_NEXT, nullptr, GNO_NEXT), nullptr);
  // The deck belongs to the other carrier, so it cannot say where to put cargo in this one.
  EXPECT_EQ(picp->AddCargo(pgnStranger, pccdOther, GNO_EXACT, nullptr, GNO_NEXT), nullptr);
  EXPECT_EQ(picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT), nullptr) << "already cargo";
  EXPECT_EQ(picpOther->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT), nullptr) << "another's cargo";
  // The root is an ancestor of the carrier; moving it into a holder page would make it its own
  // descendant.
  EXPECT_EQ(picp->AddCargo(guiGetRootNode(), nullptr, GNO_NEXT, nullptr, GNO_NEXT), nullptr) << "a cycle";
  picp->RemoveCargo(pgnStranger, TRUE);
  EXPECT_EQ(picp->GetDeck(1), nullptr);
  // Both ends of the index range are tried: one deck exists, so only index 0 is valid.
  EXPECT_EQ(picp->GetDeck(-1), nullptr);
  EXPECT_EQ(guiGetDeckCargoNode(pccd, 1), nullptr);
  EXPECT_EQ(guiGetDeckCargoCount(nullptr), 0);
  EXPECT_EQ(picp->GetDeckIndexOfNode(nullptr), -1);
  EXPECT_EQ(guiGetDeckOwner(nullptr), nullptr);
  // At least one report is enough here; the test does not fix which of the calls raise one.
  EXPECT_GE(gw.Count(), 1);
  EXPECT_EQ(picp->GetDeckIndexOfNode(pgnStranger), -1);
  EXPECT_EQ(Decks(picp), (Strings{"A"}));
  EXPECT_EQ(Decks(picpOther), (Strings{"O"}));
  // The refused add and the refused removal both left the node under its first parent.
  EXPECT_EQ(guiGetParent(pgnStranger), ct_pgnHome);

  // An interface of the class whose object is none answers the neutral results.
  ICarrierPanel icpLoose;
  CGuardWatch gwLoose;
  EXPECT_EQ(icpLoose.GetDeckCount(), 0);
  EXPECT_EQ(INDEX(icpLoose.GetAlignment()), -1);
  EXPECT_FALSE(icpLoose.UsesNormalTitleBar());
  EXPECT_FALSE(icpLoose.CanGiveCargo());
  EXPECT_FALSE(icpLoose.AllowsBorders());
  EXPECT_FALSE(icpLoose.RestoreCargo(pgnA));
  EXPECT_EQ(icpLoose.AddCargo(pgnStranger, nullptr, GNO_NEXT, nullptr, GNO_NEXT), nullptr);
  EXPECT_GE(gwLoose.Count(), 1);
}

TEST_F(CarrierCargo, TheKindFindsAndNamesCarriersAndBarModeBlocksTheTitleStates) {
  ICarrierPanel *picp = Carrier("Carrier.Found");
  ASSERT_NE(picp, nullptr);
  EXPECT_EQ(guiFindCarrierPanel(guiGetRootNode(), IDENT("Carrier.Found"), 0), picp);
  EXPECT_EQ(guiGetCarrierPanel(picp->GetNode()), picp);
  // An ordinary node yields null, so the function can also be used to ask whether a node is a
  // carrier.
  EXPECT_EQ(guiGetCarrierPanel(ct_pgnHome), nullptr);
  EXPECT_NE(IWindowAugment::Find(picp->GetNode())->GetWindow(), nullptr) << "a window of its own";

  CGuiNode *pgnA = Cargo("A");
  CCarrierCargoDeck *pccdBefore = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  EXPECT_TRUE(picp->UsesNormalTitleBar());
  picp->SetBarMode(TRUE);
  // Set twice on purpose: the block must not pile up, because the single SetBarMode(FALSE) at the
  // end has to lift it.
  picp->SetBarMode(TRUE);
  EXPECT_FALSE(picp->UsesNormalTitleBar());
  EXPECT_FALSE(picp->AllowsBorders());
  EXPECT_FALSE(picp->CanGiveCargo());
  EXPECT_TRUE(guiIsNodeBlocked(picp->GetNode(), IDENT("NodeState.UseBarModeTitleBar")));
  EXPECT_TRUE(guiIsNodeBlocked(picp->GetNode(), IDENT("NodeState.ForbidenBorders")));
  // Only decks made from now on lose their tab bar.
  CCarrierCargoDeck *pccdAfter = picp->AddCargo(Cargo("B"), nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  ASSERT_TRUE(StepUntilIdle());
  // Looks only at the tab bar's own hidden state; the second lambda also counts a hidden parent,
  // which is how a deck made in bar mode may lose its bar.
  auto fBarShown = [](CCarrierCargoDeck *pccd) {
    return !guiIsNodeHidden(static_cast<CTabControl *>(pccd->ccd_ptciHolder->GetNode())->GetTabBar()->GetNode());
  };
  auto fBarHolderHidden = [](CCarrierCargoDeck *pccd) {
    return guiIsNodeOrParentHidden(
        static_cast<CTabControl *>(pccd->ccd_ptciHolder->GetNode())->GetTabBar()->GetNode());
  };
  EXPECT_TRUE(fBarShown(pccdBefore));
  EXPECT_FALSE(fBarHolderHidden(pccdBefore));
  EXPECT_TRUE(fBarHolderHidden(pccdAfter));
  picp->SetBarMode(FALSE);
  EXPECT_FALSE(guiIsNodeBlocked(picp->GetNode(), IDENT("NodeState.UseBarModeTitleBar")));
  EXPECT_TRUE(picp->CanGiveCargo());
}

TEST_F(CarrierCargo, ATabOfANodeWithActionsOpensTheirMenuOnARightPress) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnActions = Cargo("Actions"), *pgnPlain = Cargo("Plain");
  // Done before AddCargo, so the node already has actions when its tab is made; the plain node's
  // tab gets no menu.
  ASSERT_NE(guiObtainActionStockAugment(pgnActions), nullptr);
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnActions, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnPlain, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  EXPECT_EQ(guiFindMenuAugment(TabItemOf(pccd, 1)), nullptr);
  IMenuAugment *pima = guiFindMenuAugment(TabItemOf(pccd, 0));
  ASSERT_NE(pima, nullptr);
  CMenuEntry *pme = static_cast<CMenuAugment *>(pima->goi_pgo)->FindEntry(IDENT("Menu.Default"));
  ASSERT_NE(pme, nullptr);
  EXPECT_TRUE(pme->me_bAutoSpawn);
  // A single and a double right press both open the menu, so a quick second press is not lost. The
  // first entry asks for no modifier keys.
  ASSERT_EQ(pme->me_maseEvents.Count(), 2);
  EXPECT_EQ(pme->me_maseEvents[0].mase_ulKeyStates, 0u);
  EXPECT_EQ(pme->me_maseEvents[0].mase_met, MET_RMOUSE_DOWN);
  EXPECT_EQ(pme->me_maseEvents[1].mase_met, MET_RMOUSE_DOWN2X);
  auto *pasmf = dynamic_cast<CActionStockMenuFiller *>(pme->me_pmfFiller);
  ASSERT_NE(pasmf, nullptr);
  // The filler holds the cargo node and not the tab, so the menu shows the actions of the node
  // behind the tab.
  EXPECT_EQ(pasmf->asmf_hgnTarget.Get(), pgnActions);
}

TEST_F(CarrierCargo, AResizedCargoRecordsTheCarriersSize) {
  ICarrierPanel *picp = Carrier("Carrier.Tools", Box2l{100, 100, 500, 400});
  CGuiNode *pgnA = Cargo("A");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  ASSERT_TRUE(StepUntilIdle());
  // The size is that of the carrier's box and not of the page: 500 - 100 = 400 wide and 400 - 100
  // = 300 high.
  EXPECT_EQ(pccd->ccd_ccpcCargo[0]->cpc_vSize, (Vector2l{400, 300}));
  guiSetRelativeBox(picp->GetNode(), Box2l{100, 100, 350, 420});
  ASSERT_TRUE(StepUntilIdle());
  // After the resize 350 - 100 = 250 and 420 - 100 = 320; one side shrinks and the other grows, so
  // neither is merely clamped.
  EXPECT_EQ(pccd->ccd_ccpcCargo[0]->cpc_vSize, (Vector2l{250, 320}));
}

TEST_F(CarrierCargo, ShowingVisibleOrHidingHiddenCargoIsReported) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  CCarrierPanel *pcp = Object(picp);
  CGuardWatch gw;
  // A is visible already, so the call changes nothing and raises the first report.
  pcp->ShowCargo(pgnA, TRUE);
  EXPECT_EQ(gw.Count(), 1);
  pcp->HideCargo(pgnA, FALSE);
  EXPECT_FALSE(pccd->ccd_ccpcCargo[0]->cpc_bVisible);
  // The second hide in a row is the one reported; the count is cumulative and goes from one to
  // two.
  pcp->HideCargo(pgnA, FALSE);
  EXPECT_EQ(gw.Count(), 2);
  // Without cleanup the carrier stays shown though nothing in it is.
  EXPECT_FALSE(guiIsNodeHidden(picp->GetNode()));
  pcp->ShowCargo(pgnA, FALSE);
  EXPECT_TRUE(pccd->ccd_ccpcCargo[0]->cpc_bVisible);
  // Showing hidden cargo is a proper change, so the count stays at two.
  EXPECT_EQ(gw.Count(), 2);
}

} // namespace
