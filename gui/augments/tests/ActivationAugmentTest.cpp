// Activation groups: a press focuses the innermost control and activates the panel around it, focus is kept
// per panel and given back, nodes that cannot take a group leave it as it was, hidden, locked and destroyed
// nodes lose it, and the history gives the activation back after a dialog has gone.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/MasterAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <set>
#include <string>
#include <vector>

namespace {


const std::initializer_list<const char *> g_astrActivationMessages = {
    "Message.NodePreDeactivatedInGroup", "Event.PreDeactivate", "Message.NodeDeactivatedInGroup",
    "Event.Deactivate",                  "Message.NodeActivatedInGroup", "Event.Activate",
    "Message.PleaseShowNode"};

class Activation : public CAugmentTest {
protected:
  // Two panels side by side, each with two controls, and room below them:
  //   P (0,0)-(30,40) holding C (5,5)-(25,15) and C2 (5,20)-(25,35)
  //   Q (32,0)-(62,40) holding D (5,5)-(25,15) and D2 (5,20)-(25,35)
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnP = Panel("P", Box2l{0, 0, 30, 40});
    pgnQ = Panel("Q", Box2l{32, 0, 62, 40});
    pgnC = Control("C", pgnP, Box2l{5, 5, 25, 15});
    pgnC2 = Control("C2", pgnP, Box2l{5, 20, 25, 35});
    pgnD = Control("D", pgnQ, Box2l{5, 5, 25, 15});
    pgnD2 = Control("D2", pgnQ, Box2l{5, 20, 25, 35});
    ASSERT_TRUE(StepUntilIdle());
  }

  CGuiNode *Panel(const char *strName, Box2l box) {
    CGuiNode *pgn = Node(strName, nullptr, box);
    IActivationAugment *pi = IActivationAugment::Attach(pgn);
    pi->JoinGroup(g_idPanel, TRUE);
    pi->SetPriorityBoost(g_idPanel, 10000);
    Journal(pgn, g_astrActivationMessages);
    return pgn;
  }

  CGuiNode *Control(const char *strName, CGuiNode *pgnParent, Box2l box) {
    CGuiNode *pgn = Node(strName, pgnParent, box);
    IActivationAugment::Attach(pgn)->JoinGroup(g_idFocus, TRUE);
    Journal(pgn, g_astrActivationMessages);
    return pgn;
  }

  CGuiNode *pgnP = nullptr, *pgnQ = nullptr, *pgnC = nullptr, *pgnC2 = nullptr, *pgnD = nullptr, *pgnD2 = nullptr;
};

TEST_F(Activation, APressFocusesTheControlAndActivatesItsPanelInOneRun) {
  guiActivateNode(pgnQ);
  // A panel that becomes active with no focus inside focuses its first control.
  EXPECT_EQ(guiGetActiveNode(g_idPanel), pgnQ);
  EXPECT_EQ(guiGetFocusedControl(), pgnD);
  Entries().clear();
  const ULONG ulAge = guiGetActivationAge();

  Click(10, 10); // on C inside P
  EXPECT_EQ(guiGetFocusedControl(), pgnC);
  EXPECT_EQ(guiGetActiveNode(g_idPanel), pgnP);
  const std::vector<std::string> astrExpected = {
      "D:Message.NodePreDeactivatedInGroup:C", "D:Event.PreDeactivate:C",
      "D:Message.NodeDeactivatedInGroup:C",    "D:Event.Deactivate:C",
      "C:Message.NodeActivatedInGroup:D",      "C:Event.Activate:D",
      "Q:Message.NodePreDeactivatedInGroup:P", "Q:Event.PreDeactivate:P",
      "Q:Message.NodeDeactivatedInGroup:P",    "Q:Event.Deactivate:P",
      "P:Message.NodeActivatedInGroup:Q",      "P:Event.Activate:Q",
  };
  EXPECT_EQ(Entries(), astrExpected);
  // The panel's activation was queued by the control's and carried out in the same run.
  EXPECT_EQ(guiGetActivationAge(), ulAge + 1);

  // A second press on the focused control changes nothing.
  Entries().clear();
  Click(12, 12);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(guiGetActivationAge(), ulAge + 1);
}

TEST_F(Activation, EachPanelRemembersItsFocusAndGivesItBack) {
  Click(10, 25); // C2 in P
  Click(40, 25); // D2 in Q
  EXPECT_EQ(guiGetFocusedControl(), pgnD2);
  EXPECT_FALSE(guiIsNodeActive(pgnC2, g_idFocus));

  struct Case {
    CGuiNode *pgnPanel;
    CGuiNode *pgnFocus;
  };
  const Case acases[] = {{pgnP, pgnC2}, {pgnQ, pgnD2}, {pgnP, pgnC2}};
  for (const Case &c : acases) {
    SCOPED_TRACE(NameOf(c.pgnPanel));
    guiActivateNode(c.pgnPanel);
    EXPECT_EQ(guiGetActiveNode(g_idPanel), c.pgnPanel);
    EXPECT_EQ(guiGetFocusedControl(), c.pgnFocus);
  }
  // The active panel is ordered first by its boost, and only while it is active.
  const INDEX iBase = 100000;
  EXPECT_EQ(guiBoostNodePriority(pgnP), iBase + 10000);
  EXPECT_EQ(guiBoostNodePriority(pgnQ), iBase);
}

TEST_F(Activation, ARequestThatCannotBeMetKeepsTheFocusWhereItWas) {
  Click(10, 10);
  ASSERT_EQ(guiGetFocusedControl(), pgnC);
  CGuiNode *pgnOutsider = Node("Outsider", nullptr, Box2l{0, 50, 10, 60}); // joined no group
  IActivationAugment::Attach(pgnOutsider);
  CGuiNode *pgnHidden = Control("Hidden", pgnP, Box2l{5, 36, 25, 39});
  guiHideNode(pgnHidden);
  CGuiNode *pgnGone = Control("Gone", pgnP, Box2l{5, 36, 25, 39});

  struct Case {
    const char *strName;
    CGuiNode *pgn;
    int ctReports; // a node outside the group is a fault of the caller
  };
  const Case acases[] = {
      {"a node that has not joined the group", pgnOutsider, 1},
      {"a locked node", pgnC2, 0},
      {"a node that stays hidden", pgnHidden, 0},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    if (c.pgn == pgnC2) guiDisableNode(pgnC2);
    Entries().clear();
    CGuardWatch gw;
    guiSetFocusedControl(c.pgn);
    EXPECT_EQ(guiGetFocusedControl(), pgnC);
    EXPECT_EQ(gw.Count(), c.ctReports);
    // The focused control heard nothing; a hidden node was only asked to show itself.
    for (const std::string &str : Entries()) EXPECT_EQ(str.rfind("C:", 0), std::string::npos) << str;
    if (c.pgn == pgnC2) guiEnableNode(pgnC2);
  }

  // A hidden node that shows itself when asked takes the group.
  guiSubscribeEvent(pgnHidden, IDENT("Message.PleaseShowNode"), nullptr, [](void *, CGuiObject *pgo) -> INDEX {
    guiShowNode(static_cast<CGuiNode *>(pgo));
    return 1;
  });
  Entries().clear();
  guiSetFocusedControl(pgnHidden);
  EXPECT_EQ(guiGetFocusedControl(), pgnHidden);
  const std::vector<std::string> astrShown = {
      "Hidden:Message.PleaseShowNode:C",   "C:Message.NodePreDeactivatedInGroup:Hidden",
      "C:Event.PreDeactivate:Hidden",      "C:Message.NodeDeactivatedInGroup:Hidden",
      "C:Event.Deactivate:Hidden",         "Hidden:Message.NodeActivatedInGroup:C",
      "Hidden:Event.Activate:C"};
  EXPECT_EQ(Entries(), astrShown);

  // A request made for a node destroyed before the queue reaches it: queued from a handler of the run.
  const Handle<CGuiNode> hgnGone(pgnGone);
  guiDestroyNode(pgnGone);
  guiDeleteDestroyedObjects();
  ASSERT_EQ(hgnGone.Get(), nullptr);
  CActivationAugment::RequestActivation(hgnGone.Get(), g_idFocus); // names no node: empties the group
  EXPECT_EQ(guiGetFocusedControl(), nullptr);
}

TEST_F(Activation, HiddenLockedAndDestroyedNodesLoseTheirGroups) {
  struct Case {
    const char *strName;
    std::function<void(CGuiNode *)> fLose;
  };
  const Case acases[] = {
      {"hidden", [](CGuiNode *pgn) { guiHideNode(pgn); }},
      {"locked", [](CGuiNode *pgn) { guiDisableNode(pgn); }},
      {"destroyed", [](CGuiNode *pgn) { guiDestroyNode(pgn); }},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    Click(10, 10);
    ASSERT_EQ(guiGetFocusedControl(), pgnC);
    ASSERT_EQ(guiGetActiveNode(g_idPanel), pgnP);
    Entries().clear();
    c.fLose(pgnP);
    // The panel and the control inside it lose both groups; nothing takes their place.
    EXPECT_EQ(guiGetActiveNode(g_idPanel), nullptr);
    EXPECT_EQ(guiGetFocusedControl(), nullptr);
    EXPECT_NE(std::find(Entries().begin(), Entries().end(), "P:Event.Deactivate"), Entries().end());
    EXPECT_NE(std::find(Entries().begin(), Entries().end(), "C:Event.Deactivate"), Entries().end());
    if (guiIsTerminated(pgnP)) break;
    if (guiIsNodeHidden(pgnP)) guiShowNode(pgnP);
    if (!guiIsNodeEnabled(pgnP)) guiEnableNode(pgnP);
  }
}

TEST_F(Activation, RestoringAfterADialogGivesThePanelAndItsFocusBack) {
  Click(10, 25); // C2 in P
  CGuiNode *pgnDialog = Panel("Dialog", Box2l{0, 42, 62, 62});
  CGuiNode *pgnE = Control("E", pgnDialog, Box2l{2, 2, 20, 18});
  ASSERT_TRUE(StepUntilIdle());
  Click(5, 50); // E
  ASSERT_EQ(guiGetFocusedControl(), pgnE);
  ASSERT_EQ(guiGetActiveNode(g_idPanel), pgnDialog);

  guiDestroyNode(pgnDialog);
  EXPECT_EQ(guiGetFocusedControl(), nullptr);
  guiRestoreActivation(TRUE);
  EXPECT_EQ(guiGetActiveNode(g_idPanel), nullptr); // waits for the scheduler
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetActiveNode(g_idPanel), pgnP);
  EXPECT_EQ(guiGetFocusedControl(), pgnC2);
}

// A popup that belongs to a control of the active panel (its master) lies inside that panel: focusing a
// control of the popup finds the active panel above it through the master, and an auto-activating panel
// membership of the popup itself takes nothing from it.
TEST_F(Activation, APopupMasteredFromThePanelKeepsThatPanelActive) {
  guiActivateNode(pgnP);
  ASSERT_EQ(guiGetActiveNode(g_idPanel), pgnP);
  CGuiNode *pgnPopup = Node("Popup", nullptr, Box2l{0, 45, 30, 60});
  IActivationAugment *piaa = IActivationAugment::Attach(pgnPopup);
  piaa->JoinGroup(g_idPanel, TRUE);
  piaa->SetAutoActivate(g_idPanel, TRUE);
  IMasterAugment::SetMaster(guiAttachMasterAugment(pgnPopup), pgnC);
  CGuiNode *pgnE = Control("E", pgnPopup, Box2l{2, 2, 20, 12});
  ASSERT_TRUE(StepUntilIdle());
  guiSetFocusedControl(pgnE);
  EXPECT_EQ(guiGetFocusedControl(), pgnE);
  EXPECT_EQ(guiGetActiveNode(g_idPanel), pgnP);
}

TEST_F(Activation, TheHistoryKeepsTheLast64RecordedActivations) {
  const INDEX ctBefore = guiCountActivationHistory();
  IActivationAugment::Find(pgnD)->SetHierarchyOnly(g_idFocus, TRUE);
  IActivationAugment::Find(pgnD2)->SetAutoActivate(g_idFocus, FALSE);
  guiSetFocusedControl(pgnD);
  guiSetFocusedControl(pgnD2);
  // Neither was recorded; Q, activated around them, was.
  EXPECT_EQ(guiCountActivationHistory(), ctBefore + 1);
  for (INDEX i = 0; i < 70; i++) guiSetFocusedControl(i % 2 == 0 ? pgnC : pgnC2);
  EXPECT_EQ(guiCountActivationHistory(), 64);
}

TEST_F(Activation, ARequestFromAHandlerRunsAfterTheCurrentActivationInTheSameRun) {
  const IDENT idOther("ActivationGroup.Test");
  CGuiNode *pgnX = Node("X", nullptr, Box2l{0, 50, 10, 60});
  IActivationAugment::Attach(pgnX)->JoinGroup(idOther, TRUE);
  Journal(pgnX, g_astrActivationMessages);
  struct CContext {
    CGuiNode *pgnX;
    IDENT idOther;
  } ctx{pgnX, idOther};
  guiSubscribeEvent(pgnC, IDENT("Message.NodeActivatedInGroup"), &ctx, [](void *pContext, CGuiObject *) -> INDEX {
    CContext *pctx = static_cast<CContext *>(pContext);
    CActivationAugment::RequestActivation(pctx->pgnX, pctx->idOther);
    return 0;
  });
  const ULONG ulAge = guiGetActivationAge();
  Entries().clear();
  guiSetFocusedControl(pgnC);
  EXPECT_EQ(guiGetActivationAge(), ulAge + 1);
  EXPECT_EQ(guiGetActiveNode(idOther), pgnX);
  const auto itActivate = std::find(Entries().begin(), Entries().end(), "C:Event.Activate");
  const auto itX = std::find(Entries().begin(), Entries().end(), "X:Message.NodeActivatedInGroup");
  ASSERT_NE(itActivate, Entries().end());
  ASSERT_NE(itX, Entries().end());
  EXPECT_LT(itActivate, itX);
}

TEST_F(Activation, JoiningTwiceIsReportedAndLeavesOneMembership) {
  IActivationAugment *pi = IActivationAugment::Find(pgnC);
  EXPECT_EQ(IActivationAugment::Attach(pgnC), pi); // the existing augment
  CGuardWatch gw;
  pi->JoinGroup(g_idFocus, FALSE);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(CActivationAugment::mdGetStaticType() != nullptr, true);
  CActivationAugment *paa = static_cast<CActivationAugment *>(pi->goi_pgo);
  EXPECT_EQ(paa->aa_aagGroups.Count(), 1);
  EXPECT_EQ(pi->GetDefaultGroup(), g_idFocus);
  // Setters of a group the node has not joined are reported and change nothing.
  pi->SetActivationGrip(g_idPanel, TRUE);
  EXPECT_EQ(gw.Count(), 2);
  EXPECT_FALSE(pi->GetActivationGrip(g_idFocus));
}

TEST_F(Activation, TheOptionWordSetsEverySwitchOfTheMembership) {
  IActivationAugment *pi = IActivationAugment::Find(pgnC);
  CActivationGroup &ag = static_cast<CActivationAugment *>(pi->goi_pgo)->aa_aagGroups[0];
  pi->SetPriorityBoost(g_idFocus, 7);
  struct Case {
    ULONG ulOptions;
    BOOL bAuto, bAutoDeactivate, bHierarchyOnly, bMouse, bHover, bGrip;
  };
  const Case acases[] = {
      {0x00, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE},
      {0x3F, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE},
      {AGO_AUTO_ACTIVATE | AGO_MOUSE_AUTO_ACTIVATE, TRUE, FALSE, FALSE, TRUE, FALSE, FALSE},
      {AGO_AUTO_DEACTIVATE | AGO_HIERARCHY_ONLY | AGO_ACTIVATION_GRIP, FALSE, TRUE, TRUE, FALSE, FALSE, TRUE},
      {AGO_HOVER_AUTO_ACTIVATE | 0x40, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE},
  };
  for (const Case &c : acases) {
    pi->SetGroupOption(g_idFocus, c.ulOptions);
    EXPECT_EQ(ag.ag_bAutoActivate, c.bAuto) << c.ulOptions;
    EXPECT_EQ(ag.ag_bAutoDeactivate, c.bAutoDeactivate) << c.ulOptions;
    EXPECT_EQ(ag.ag_bHierarchyOnly, c.bHierarchyOnly) << c.ulOptions;
    EXPECT_EQ(ag.ag_bMouseAutoActivate, c.bMouse) << c.ulOptions;
    EXPECT_EQ(ag.ag_bHoverAutoActivate, c.bHover) << c.ulOptions;
    EXPECT_EQ(ag.ag_bActivationGrip, c.bGrip) << c.ulOptions;
    EXPECT_EQ(ag.ag_iPriorityBoost, 7) << c.ulOptions;
  }
  // Without the mouse and automatic bits a press activates the panel around the control but never the control
  // itself; the word with them brings the press back.
  guiActivateNode(pgnD);
  pi->SetGroupOption(g_idFocus, AGO_AUTO_DEACTIVATE);
  Click(10, 10);
  EXPECT_EQ(guiGetActiveNode(g_idPanel), pgnP);
  EXPECT_NE(guiGetFocusedControl(), pgnC);
  guiActivateNode(pgnD);
  pi->SetGroupOption(g_idFocus, AGO_AUTO_ACTIVATE | AGO_AUTO_DEACTIVATE | AGO_MOUSE_AUTO_ACTIVATE);
  Click(10, 10);
  EXPECT_EQ(guiGetFocusedControl(), pgnC);
  // A group the node has not joined is reported and its switches stay.
  CGuardWatch gw;
  pi->SetGroupOption(g_idPanel, 0);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_TRUE(ag.ag_bMouseAutoActivate);
}

} // namespace
