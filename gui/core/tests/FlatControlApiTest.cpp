/*
 * Tests the free functions that serve the older control interface: conversion of plain integer
 * coordinates, control creation, sibling order, lookup by identifier and event subscription. Tests
 * that need nodes start the engine GUI through the fixture, build plain nodes under the root node
 * and read the outcome back through the ordinary node functions. Refused calls are counted with a
 * CCodeGuardWatch, which is made after the valid calls where a test has both, so that it counts
 * the refusals alone. FlatNodeTest adds the helpers that build a named node and spell out a
 * parent's children as one string.
 */
#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FlatControlApiTest : public CGuiTestFixture {};

TEST_F(FlatControlApiTest, LegacyValuesBecomeRatioGluedOrFixedCoordinates) {
  enum EKind { RATIO, GLUED, FIXED };
  struct Case {
    SLONG slValue;
    EKind eKind;
    FLOAT fRatio;  // for a ratio
    SLONG slPixels; // glue offset or fixed value
  };
  // The integer's range picks the kind: above 800000 a ratio of (value - 890000) / 10000, from
  // 200001 to 800000 a glue offset of 300000 - value, and at 200000 or below a fixed pixel value.
  // So 895000 gives 5000 / 10000 = 0.5 and 299990 gives an offset of 10. The pairs 800001/800000
  // and 200001/200000 pin the two borders.
  const Case acase[] = {
      {900000, RATIO, 1.0f, 0},     {895000, RATIO, 0.5f, 0},       {890000, RATIO, 0.0f, 0},
      {800001, RATIO, -8.9999f, 0},
      {800000, GLUED, 0, -500000},  {300000, GLUED, 0, 0},          {299990, GLUED, 0, 10},
      {300005, GLUED, 0, -5},       {200001, GLUED, 0, 99999},      {200000, FIXED, 0, 200000},
      {0, FIXED, 0, 0},             {-5, FIXED, 0, -5},
  };
  for (const Case &c : acase) {
    CGNodeCoord *pgnc = guiCoordFromLegacyValue(c.slValue);
    ASSERT_NE(pgnc, nullptr);
    switch (c.eKind) {
    case RATIO: {
      // The class is asserted before the downcast, because static_cast does not check it.
      ASSERT_TRUE(guiIsOfClass(pgnc, CGNCRatio::mdGetStaticType())) << c.slValue;
      const CGNCRatio *pr = static_cast<const CGNCRatio *>(pgnc);
      // One legacy step is worth 0.0001 of a ratio, and the float division need not be exact.
      EXPECT_NEAR(pr->gncr_fRatio, c.fRatio, 1e-4) << c.slValue;
      EXPECT_EQ(pr->gncr_slOffset, 0);
      break;
    }
    case GLUED:
      ASSERT_TRUE(guiIsOfClass(pgnc, CGNCGlued::mdGetStaticType())) << c.slValue;
      EXPECT_EQ(static_cast<const CGNCGlued *>(pgnc)->gncg_slGlueOffset, c.slPixels) << c.slValue;
      break;
    case FIXED:
      ASSERT_TRUE(guiIsOfClass(pgnc, CGNCFixed::mdGetStaticType())) << c.slValue;
      EXPECT_EQ(static_cast<const CGNCFixed *>(pgnc)->gncf_slCoord, c.slPixels) << c.slValue;
      break;
    }
    // The conversion hands its result over to the caller, so the test frees each coordinate.
    memDeleteObject(pgnc);
  }
}

TEST_F(FlatControlApiTest, ALegacyRectangleLaysANodeOutInItsParent) {
  StartEngineGui(64, 64);
  IPlainNode *piParent = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 40, 30}), IDENT("Parent"));
  ASSERT_NE(piParent, nullptr);
  IPlainNode *piChild = guiCreatePlainNode(piParent->GetNode(), CGNodeRect(Box2l{0, 0, 1, 1}), IDENT("Child"));
  ASSERT_NE(piChild, nullptr);
  // Left 5 fixed, top at the middle, right 4 pixels from the far edge, bottom at the far edge.
  const SLONG asl[4] = {5, 895000, 299996, 900000};
  guiSetNodeLegacyRect(piChild->GetNode(), asl);
  const Box2l boxParent = guiGetAbsoluteBox(piParent->GetNode());
  const Box2l boxChild = guiGetAbsoluteBox(piChild->GetNode());
  // Measured from the corner of the 40 by 30 parent: left is 5, top is 0.5 * 30 = 15, right is 40
  // - 4 = 36 because 300000 - 299996 = 4, and bottom is 1.0 * 30 = 30.
  EXPECT_EQ(boxChild.x0 - boxParent.x0, 5);
  EXPECT_EQ(boxChild.y0 - boxParent.y0, 15);
  EXPECT_EQ(boxChild.x1 - boxParent.x0, 36);
  EXPECT_EQ(boxChild.y1 - boxParent.y0, 30);
}

TEST_F(FlatControlApiTest, ControlsWhoseKindsAreMissingAndNullNodesAreRefusedWithAReport) {
  StartEngineGui(64, 64);
  CCodeGuardWatch cgw;
  // A guard that has already reported may stay silent, so the guards are rearmed before their
  // reports are counted.
  dbgRearmCodeGuards();
  // These expectations hold only while the holder and label kinds are not registered in the test
  // program.
  EXPECT_EQ(guiCreateHolderControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 10, 10}), IDENT("Holder")), nullptr);
  EXPECT_EQ(guiCreateLabelControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 10, 10}), IDENT("Label")), nullptr);
  const SLONG asl[4] = {0, 0, 900000, 900000};
  guiSetNodeLegacyRect(nullptr, asl);
  // Two failed creations and one null node; the bound is open upwards, so a refusal may report
  // more than once.
  EXPECT_GE(cgw.Count(), 3);
}

class FlatNodeTest : public FlatControlApiTest {
protected:
  // Uses EXPECT because a gtest ASSERT returns without a value and cannot be used in a function
  // that returns one. The caller gets null after a failure and runs on.
  CGuiNode *Make(const char *strName, CGuiNode *pgnParent) {
    IPlainNode *pi = guiCreatePlainNode(pgnParent, CGNodeRect(Box2l{0, 0, 8, 8}), IDENT(strName));
    EXPECT_NE(pi, nullptr);
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  static std::string Order(CGuiNode *pgnParent) {
    std::string str;
    CStaticStackArray<CGuiNode *> agn;
    guiGetChildren(pgnParent, agn);
    // Identifiers are joined without a separator, so the order test gives its nodes one-letter
    // names to keep the result unambiguous.
    for (INDEX i = 0; i < agn.Count(); i++) str += guiGetNodeIdent(agn[i]).ConstData();
    return str;
  }
};

TEST_F(FlatNodeTest, NodesMoveAmongTheirSiblings) {
  StartEngineGui(64, 64);
  CGuiNode *pgnParent = Make("P", guiGetRootNode());
  CGuiNode *pgnA = Make("A", pgnParent);
  CGuiNode *pgnB = Make("B", pgnParent);
  CGuiNode *pgnC = Make("C", pgnParent);
  CGuiNode *pgnOther = Make("X", guiGetRootNode());
  ASSERT_EQ(Order(pgnParent), "ABC");
  // The second argument is either a position constant or the sibling that the node is to stand in
  // front of.
  guiMoveNodeInOrder(pgnC, GUI_ORDER_FRONT);
  EXPECT_EQ(Order(pgnParent), "CAB");
  guiMoveNodeInOrder(pgnA, pgnB); // before its own successor: nothing visible moves
  EXPECT_EQ(Order(pgnParent), "CAB");
  guiMoveNodeInOrder(pgnC, GUI_ORDER_BACK);
  EXPECT_EQ(Order(pgnParent), "ABC");
  guiMoveNodeInOrder(pgnC, pgnA);
  EXPECT_EQ(Order(pgnParent), "CAB");
  // A null sibling puts the node last.
  guiMoveNodeInOrder(pgnA, nullptr);
  EXPECT_EQ(Order(pgnParent), "CBA");

  CCodeGuardWatch cgw;
  dbgRearmCodeGuards();
  // A node cannot go before itself or before a node with another parent; each attempt gives one
  // report and leaves the order alone.
  guiMoveNodeInOrder(pgnA, pgnA);
  guiMoveNodeInOrder(pgnA, pgnOther);
  EXPECT_EQ(Order(pgnParent), "CBA");
  EXPECT_EQ(cgw.Count(), 2);
}

TEST_F(FlatNodeTest, AFindGoesDepthFirstThroughVisibleChildrenBeforeHiddenOnes) {
  StartEngineGui(64, 64);
  CGuiNode *pgnTop = Make("Top", guiGetRootNode());
  CGuiNode *pgnFirst = Make("First", pgnTop);
  CGuiNode *pgnDeep = Make("Target", pgnFirst); // depth 2, visible
  CGuiNode *pgnHidden = Make("Target", pgnTop); // depth 1, hidden
  guiHideNodeLegacy(pgnHidden);
  CGuiNode *pgnOnlyHidden = Make("Secret", pgnTop);
  guiHideNodeLegacy(pgnOnlyHidden);

  struct Case {
    const char *strId;
    BOOL bRecursive, bHidden;
    CGuiNode *pgnExpected;
  };
  // With both flags set the search goes down through First and returns the deeper visible Target,
  // although the hidden one is a direct child. Without bHidden a hidden node is not found even by
  // a recursive search, and without bRecursive only direct children are looked at.
  const Case acase[] = {
      {"Target", FALSE, FALSE, nullptr},     {"Target", TRUE, FALSE, pgnDeep}, {"Target", FALSE, TRUE, pgnHidden},
      {"Target", TRUE, TRUE, pgnDeep},       {"Secret", TRUE, FALSE, nullptr}, {"Secret", FALSE, TRUE, pgnOnlyHidden},
      {"First", FALSE, FALSE, pgnFirst},
  };
  for (const Case &c : acase) {
    EXPECT_EQ(guiFindNodeByIdentifier(pgnTop, IDENT(c.strId), c.bRecursive, c.bHidden), c.pgnExpected)
        << c.strId << " " << c.bRecursive << c.bHidden;
  }
  EXPECT_TRUE(guiIsNodeHiddenLegacy(pgnHidden));
}

TEST_F(FlatNodeTest, EveryNodeForwarderRefusesANullNodeWithAReport) {
  // This test starts no GUI, so the null check has to come before anything that needs one.
  CCodeGuardWatch cgw;
  dbgRearmCodeGuards();
  guiShowNodeLegacy(nullptr);
  guiHideNodeLegacy(nullptr);
  EXPECT_FALSE(guiIsNodeHiddenLegacy(nullptr));
  guiInvalidateNodeLegacy(nullptr);
  guiInvalidateNodeLayoutLegacy(nullptr);
  guiDestroyNodeLegacy(nullptr);
  EXPECT_EQ(guiGetClientBoxLegacy(nullptr), GN_INVALID_BOX);
  EXPECT_EQ(guiGetAbsoluteBoxLegacy(nullptr), GN_INVALID_BOX);
  EXPECT_TRUE(guiGetNodeIdentLegacy(nullptr).IsEmpty());
  guiSetNodeIdentLegacy(nullptr, IDENT("X"));
  EXPECT_EQ(guiGetPreferredWidth(nullptr), 0);
  EXPECT_EQ(guiGetPreferredHeight(nullptr), 0);
  guiMoveNodeInOrder(nullptr, nullptr);
  EXPECT_EQ(guiFindNodeByIdentifier(nullptr, IDENT("X"), TRUE, TRUE), nullptr);
  // One report for each of the fourteen calls, including those that return a neutral value.
  EXPECT_EQ(cgw.Count(), 14);
}

} // namespace

namespace {

INDEX CountLegacyEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  // The answer comes back as the result of guiSendEvent, so delivery is seen there as well as in
  // the counter.
  return 1;
}

TEST_F(FlatNodeTest, ALegacySubscriptionHearsTheNodesEventUnderTheOldInterfacesDescription) {
  StartEngineGui(64, 64);
  CGuiNode *pgn = Make("Node", guiGetRootNode());
  INDEX ctHeard = 0;
  guiSubscribeEventLegacy(pgn, IDENT("Event.Test"), &CountLegacyEvent, &ctHeard);
  EXPECT_EQ(guiSendEvent(pgn, IDENT("Event.Test")), 1);
  EXPECT_EQ(guiSendEvent(pgn, IDENT("Event.Other")), 0);
  EXPECT_EQ(ctHeard, 1);
  CICEHolder *ph = guiGetEventHolder(pgn);
  ASSERT_NE(ph, nullptr);
  ASSERT_EQ(ph->iceh_csice.Count(), 1);
  // The legacy call takes no description from its caller and files this fixed one with the
  // subscription.
  EXPECT_EQ(ph->iceh_csice[0].bice_strDesc, "Desc.OldControlInterface");
  // The context comes before the function here, the reverse of the subscribe call. The context is
  // a local of this test and the node is not destroyed here, so the subscription must not be left
  // behind.
  guiUnsubscribeEvent(pgn, IDENT("Event.Test"), &ctHeard, &CountLegacyEvent);

  CCodeGuardWatch cgw;
  dbgRearmCodeGuards();
  guiSubscribeEventLegacy(nullptr, IDENT("Event.Test"), &CountLegacyEvent, &ctHeard);
  EXPECT_EQ(guiFindChildInterface(nullptr, IDENT("Node"), GFC_RECURSIVE), nullptr);
  // A plain node has no label interface.
  EXPECT_EQ(guiFindChildInterface(guiGetRootNode(), IDENT("Node"), GFC_RECURSIVE), nullptr);
  // Three calls give two reports, so at least one of them fails silently.
  EXPECT_EQ(cgw.Count(), 2);
}

} // namespace
