// Cargo deck layout: decks and the extenders between them placed by their weights along the carrier's axis,
// the weights rebalanced as decks come and go, and an extender drag moving weight between two decks while
// each keeps a share of at least 16 pixels.

#include "gui/advanced/TabControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/Decorators.h"
#include "gui/core/ExtenderNode.h"
#include "gui/augments/WindowAugment.h"
#include "engine/gfx/Canvas.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"
#include "gui/panels/tests/CarrierTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CargoDeckLayout : public CCarrierTest {
protected:
  // A carrier with a client area of 200 by 200 and a deck for each name.
  ICarrierPanel *CarrierWithDecks(std::initializer_list<const char *> astrNames) {
    ICarrierPanel *picp = Carrier();
    SetClientSize(picp, 200, 200);
    for (const char *strName : astrNames) picp->AddCargo(Cargo(strName), nullptr, GNO_NEXT, nullptr, GNO_NEXT);
    EXPECT_TRUE(StepUntilIdle());
    return picp;
  }
  static Box2l DeckBox(ICarrierPanel *picp, INDEX iDeck) {
    return guiGetAbsoluteBox(picp->GetDeck(iDeck)->ccd_ptciHolder->GetNode());
  }
  static CGuiNode *Extender(ICarrierPanel *picp, INDEX iDeck) {
    IExtenderNode *pien = picp->GetDeck(iDeck)->ccd_peniExtender;
    return pien == nullptr ? nullptr : pien->GetNode();
  }
  static std::vector<FLOAT> Weights(ICarrierPanel *picp) {
    std::vector<FLOAT> af;
    for (INDEX i = 0; i < picp->GetDeckCount(); i++) af.push_back(picp->GetDeck(i)->ccd_fSizeWeight);
    return af;
  }
  // "Message.ValueExtended" as the extender sends it while dragged: the step and the distance since the press.
  static INDEX Drag(CGuiNode *pgnExtender, INDEX iDistance) {
    guiPushCmdArgs();
    guiAddCmdArgINDEX(0);
    guiAddCmdArgINDEX(iDistance);
    const INDEX i = guiSendMessage(pgnExtender, IDENT("Message.ValueExtended"));
    guiPopCmdArgs();
    return i;
  }
  static void EndDrag(CGuiNode *pgnExtender) {
    guiPushCmdArgs();
    guiAddCmdArgINDEX(0);
    guiAddCmdArgINDEX(0);
    guiSendMessage(pgnExtender, IDENT("Message.ExtensionComplete"));
    guiPopCmdArgs();
  }
};

void ExpectWeights(const std::vector<FLOAT> &afGot, const std::vector<FLOAT> &afExpected) {
  ASSERT_EQ(afGot.size(), afExpected.size());
  for (size_t i = 0; i < afGot.size(); i++) EXPECT_NEAR(afGot[i], afExpected[i], 1e-5) << "deck " << i;
}

TEST_F(CargoDeckLayout, TwoEqualDecksSplitTwoHundredPixelsAroundATwoPixelExtender) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  ExpectWeights(Weights(picp), {0.5f, 0.5f});
  EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 98, 200}));
  ASSERT_NE(Extender(picp, 0), nullptr);
  EXPECT_EQ(guiGetAbsoluteBox(Extender(picp, 0)), (Box2l{98, 0, 100, 200}));
  EXPECT_EQ(DeckBox(picp, 1), (Box2l{102, 0, 200, 200}));
  // The last deck's extender is never placed.
  ASSERT_NE(Extender(picp, 1), nullptr);
  EXPECT_EQ(guiGetAbsoluteBox(Extender(picp, 1)), (Box2l{0, 0, 1, 1}));
  EXPECT_NEAR(picp->GetDeck(0)->ccd_fSizeWeightN, 0.5f, 1e-6);
}

TEST_F(CargoDeckLayout, AThirdDeckTakesAThirdAndRemovingTheMiddleGivesItsShareBack) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B", "C"});
  ExpectWeights(Weights(picp), {1.0f / 3, 1.0f / 3, 1.0f / 3});
  // 200 / 3 = 66.67: the first deck ends 2 pixels before it, the second starts 2 after.
  EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 64, 200}));
  EXPECT_EQ(DeckBox(picp, 1).x0, 68);
  picp->RemoveCargo(guiGetDeckCargoNode(picp->GetDeck(1), 0), FALSE);
  ASSERT_TRUE(StepUntilIdle());
  ExpectWeights(Weights(picp), {0.5f, 0.5f});
  EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 98, 200}));
  EXPECT_EQ(DeckBox(picp, 1), (Box2l{102, 0, 200, 200}));
}

TEST_F(CargoDeckLayout, ADragMovesWeightFromTheStartWeightsUntilItEnds) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  CGuiNode *pgnExtender = Extender(picp, 0);
  struct Step {
    INDEX iDistance; // -1000: the drag ends
    FLOAT fFirst, fSecond;
  };
  // 50 of 200 pixels with a total weight of 1 is 0.25, measured from the weights at the drag's start.
  const Step asteps[] = {{50, 0.75f, 0.25f}, {60, 0.8f, 0.2f}, {-1000, 0.8f, 0.2f}, {-20, 0.7f, 0.3f}};
  for (const Step &s : asteps) {
    SCOPED_TRACE(s.iDistance);
    if (s.iDistance == -1000) {
      EndDrag(pgnExtender);
    } else {
      EXPECT_NE(Drag(pgnExtender, s.iDistance), 0);
    }
    ExpectWeights(Weights(picp), {s.fFirst, s.fSecond});
  }
  ASSERT_TRUE(StepUntilIdle());
  // 0.7 of 200 is 140.
  EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 138, 200}));
  EXPECT_EQ(DeckBox(picp, 1), (Box2l{142, 0, 200, 200}));
  EndDrag(pgnExtender);
}

TEST_F(CargoDeckLayout, ADragLeavesEachDeckAtLeastSixteenPixels) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  CGuiNode *pgnExtender = Extender(picp, 0);
  // 16 of 200 pixels is a weight of 0.08.
  struct Case {
    INDEX iDistance;
    FLOAT fFirst, fSecond;
  };
  const Case acases[] = {{-100, 0.08f, 0.92f}, {-84, 0.08f, 0.92f}, {-83, 0.085f, 0.915f},
                         {100, 0.92f, 0.08f},  {5000, 0.92f, 0.08f}, {-5000, 0.08f, 0.92f}};
  for (const Case &c : acases) {
    SCOPED_TRACE(c.iDistance);
    EXPECT_NE(Drag(pgnExtender, c.iDistance), 0);
    ExpectWeights(Weights(picp), {c.fFirst, c.fSecond});
    EXPECT_GE(DeckBox(picp, 0).GetWidth(), 0);
  }
  EndDrag(pgnExtender);
  ASSERT_TRUE(StepUntilIdle());
  // The drag ended at 0.08: the first deck spans 0 to 16 - 2.
  EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 14, 200}));
}

TEST_F(CargoDeckLayout, ADragThatNeverEndedDoesNotLendItsStartToTheNextExtender) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  EXPECT_NE(Drag(Extender(picp, 0), 50), 0);
  ExpectWeights(Weights(picp), {0.75f, 0.25f});
  // A third deck comes mid-drag: the rebalancing makes new extenders, and the old one's end never comes.
  picp->AddCargo(Cargo("C"), nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  ExpectWeights(Weights(picp), {0.75f - 1.0f / 6, 0.25f - 1.0f / 6, 1.0f / 3});
  ASSERT_TRUE(StepUntilIdle());
  // 20 of 200 pixels with a total of 1 is 0.1, from the second and third decks' weights of now.
  EXPECT_NE(Drag(Extender(picp, 1), 20), 0);
  ExpectWeights(Weights(picp), {0.75f - 1.0f / 6, 0.25f - 1.0f / 6 + 0.1f, 1.0f / 3 - 0.1f});
  EndDrag(Extender(picp, 1));
}

// Fills the node with the colour its context names.
INDEX PaintSolid(void *pContext, CGuiObject *, CDrawPort *pdp) {
  guiFillRect(pdp, IDENT(static_cast<const char *>(pContext)), nullptr);
  return 1;
}

TEST_F(CargoDeckLayout, TheDecksPaintTheirCargoSideBySideWithTheGapBetween) {
  guiRegisterColor(IDENT("Color.Test_Red"), 0xFFFF0000);
  guiRegisterColor(IDENT("Color.Test_Blue"), 0xFF0000FF);
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  guiSubscribePaint(guiGetDeckCargoNode(picp->GetDeck(0), 0), IDENT("Event.Paint"), (void *)"Color.Test_Red",
                    &PaintSolid);
  guiSubscribePaint(guiGetDeckCargoNode(picp->GetDeck(1), 0), IDENT("Event.Paint"), (void *)"Color.Test_Blue",
                    &PaintSolid);
  guiInvalidateNode(picp->GetNode());
  ASSERT_TRUE(StepUntilIdle());
  CCanvas *pcnv = IWindowAugment::Find(picp->GetNode())->GetCanvas();
  ASSERT_NE(pcnv, nullptr);
  const Box2l boxClient = guiGetClientBox(picp->GetNode());
  ASSERT_EQ(pcnv->cv_pixWidth, guiGetAbsoluteBox(picp->GetNode()).GetWidth());
  const COLOR *pcol = static_cast<const COLOR *>(pcnv->cv_pgsSurface->gs_pColorBits);
  // A point of the client area, at its middle height (above the tab bars along the bottom).
  auto fPixel = [&](PIX x) { return pcol[(boxClient.y0 + 100) * pcnv->cv_pixWidth + boxClient.x0 + x]; };
  struct Case {
    PIX x;
    BOOL bRed, bBlue;
  };
  // The first deck ends at 98, the extender fills 98 and 99 without painting, the second deck starts at 102.
  const Case acases[] = {{0, TRUE, FALSE},   {97, TRUE, FALSE},  {98, FALSE, FALSE}, {100, FALSE, FALSE},
                         {101, FALSE, FALSE}, {102, FALSE, TRUE}, {199, FALSE, TRUE}};
  for (const Case &c : acases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(fPixel(c.x) == 0xFFFF0000, c.bRed != FALSE);
    EXPECT_EQ(fPixel(c.x) == 0xFF0000FF, c.bBlue != FALSE);
  }
}

TEST_F(CargoDeckLayout, ADragByTheMouseMovesTheBoundary) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  CGuiNode *pgnCarrier = picp->GetNode();
  const Box2l boxExtender = guiGetNodeWindowBox(Extender(picp, 0));
  const PIX x = boxExtender.x0 + 1, y = (boxExtender.y0 + boxExtender.y1) / 2;
  MoveIn(pgnCarrier, x, y);
  ButtonIn(pgnCarrier, x, y, 0, TRUE);
  MoveIn(pgnCarrier, x + 25, y);
  MoveIn(pgnCarrier, x + 50, y);
  ButtonIn(pgnCarrier, x + 50, y, 0, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  ExpectWeights(Weights(picp), {0.75f, 0.25f});
  EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 148, 200}));
  EXPECT_EQ(DeckBox(picp, 1), (Box2l{152, 0, 200, 200}));
}

TEST_F(CargoDeckLayout, ADeckWithAllItsCargoHiddenTakesNoSpaceAndOneDeckFillsTheCarrier) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B", "C"});
  CGuiNode *pgnB = guiGetDeckCargoNode(picp->GetDeck(1), 0);
  guiHideNode(pgnB);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Extender(picp, 1), nullptr);
  // A and C share the extent by 1/3 against 1/3.
  EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 98, 200}));
  EXPECT_EQ(DeckBox(picp, 2), (Box2l{102, 0, 200, 200}));
  EXPECT_NEAR(picp->GetDeck(0)->ccd_fSizeWeightN, 0.5f, 1e-6);

  picp->RemoveCargo(guiGetDeckCargoNode(picp->GetDeck(2), 0), FALSE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Extender(picp, 0), nullptr);
  EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 200, 200}));
}

// A dock side as the docking augments would report it.
INDEX g_iDockSide = -1;
BOOL IsDockedHook(CGuiNode *) { return g_iDockSide >= 0; }
INDEX DockSideHook(CGuiNode *) { return g_iDockSide; }

TEST_F(CargoDeckLayout, DockedOnTheLeftTheDecksStackAndUndockedTheyLieSideBySide) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  const CDecoratorHooks dhOld = dh;
  dh.dh_pfIsDocked = &IsDockedHook;
  dh.dh_pfGetDockSide = &DockSideHook;
  // The title bar of a docked node is lower, so the client area's height h is read each time; the width
  // stays 200. Stacked, the first deck ends 2 pixels before h / 2 and the second starts 2 after it.
  const INDEX asides[] = {GNS_LEFT, GNS_TOP, GNS_RIGHT, GNS_BOTTOM, -1};
  for (INDEX iSide : asides) {
    SCOPED_TRACE(iSide);
    g_iDockSide = iSide;
    guiSendMessage(picp->GetNode(), IDENT(iSide >= 0 ? "Message.NodeDocked" : "Message.NodeUndocked"));
    ASSERT_TRUE(StepUntilIdle());
    const SLONG h = guiGetClientBox(picp->GetNode()).GetHeight();
    if (iSide == GNS_LEFT || iSide == GNS_RIGHT) {
      EXPECT_EQ(picp->GetAlignment(), GND_VERTICAL);
      EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 200, h / 2 - 2}));
      EXPECT_EQ(guiGetAbsoluteBox(Extender(picp, 0)), (Box2l{0, h / 2 - 2, 200, h / 2}));
      EXPECT_EQ(DeckBox(picp, 1), (Box2l{0, h / 2 + 2, 200, h}));
    } else {
      EXPECT_EQ(picp->GetAlignment(), GND_HORIZONTAL);
      EXPECT_EQ(DeckBox(picp, 0), (Box2l{0, 0, 98, h}));
      EXPECT_EQ(DeckBox(picp, 1), (Box2l{102, 0, 200, h}));
    }
  }
  dh = dhOld;
  g_iDockSide = -1;
}

TEST_F(CargoDeckLayout, AddingBesideANarrowDeckLeavesEveryDeckAShare) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  picp->GetDeck(0)->ccd_fSizeWeight = 0.1f;
  picp->GetDeck(1)->ccd_fSizeWeight = 0.9f;
  // The plain cut of 1/2 - 1/3 would leave the first deck -0.067; the two give up 1/3 in proportion instead.
  picp->AddCargo(Cargo("C"), nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  ExpectWeights(Weights(picp), {0.1f * 2 / 3, 0.9f * 2 / 3, 1.0f / 3});
}

TEST_F(CargoDeckLayout, AMessageWithoutIndexArgumentsOrFromAStrangerChangesNothing) {
  ICarrierPanel *picp = CarrierWithDecks({"A", "B"});
  CGuiNode *pgnExtender = Extender(picp, 0);
  CGuardWatch gw;
  guiPushCmdArgs();
  guiAddCmdArgString("far");
  guiAddCmdArgString("away");
  EXPECT_EQ(CCarrierPanel::OnExtenderMoved(Object(picp), pgnExtender), 0);
  guiPopCmdArgs();
  guiPushCmdArgs();
  guiAddCmdArgINDEX(0);
  guiAddCmdArgINDEX(50);
  EXPECT_EQ(CCarrierPanel::OnExtenderMoved(Object(picp), ct_pgnHome), 0);
  // The last deck's extender has no deck after it.
  EXPECT_EQ(CCarrierPanel::OnExtenderMoved(Object(picp), Extender(picp, 1)), 0);
  guiPopCmdArgs();
  EXPECT_EQ(gw.Count(), 3);
  ExpectWeights(Weights(picp), {0.5f, 0.5f});
}

} // namespace
