// The development-environment service: toggling a group shows or hides its nodes and records their visibility,
// the group toggle styles decide what comes back when nothing is wanted, the group shortcuts and commands,
// the application-view menu, the close preference on every managed node, and the records that bring a node
// back the way the user left it, through the profile's preference file too.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/Decorators.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/Profiles.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/panels/DevEnv.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *const GROUP_OUTPUT = "ManagedGroup.Output";
const char *const GROUP_PROPERTY = "ManagedGroup.Property";

// Gives each test a new dev-env, set as the current one, and a frame node that parents the managed
// nodes. A test may destroy pide itself, but must then set it to null or to a new dev-env, since
// TearDown destroys whatever it still holds.
class DevEnv : public CPanelTest {
protected:
  void SetUp() override {
    CPanelTest::SetUp();
    pide = guiCreateDevEnv();
    ASSERT_NE(pide, nullptr);
    guiSetCurrentDevEnv(pide);
    pgnFrame = Node("Frame", nullptr, Box2l{0, 0, 200, 200});
    // The preferences of this run (the page was registered at the start), as a new profile has them.
    guiGetDevEnvPrefs()->SetDefaults();
  }
  void TearDown() override {
    // The current dev-env is cleared before the object goes, so nothing can reach it through that
    // pointer while it is being destroyed.
    guiSetCurrentDevEnv(nullptr);
    if (pide != nullptr) guiDestroyObject(pide);
    CPanelTest::TearDown();
  }
  CDevEnv *Object() { return static_cast<CDevEnv *>(IGuiObject::GetObject(pide)); }
  // A managed node under the frame that can be activated; hidden when asked.
  CGuiNode *Managed(const char *strName, const char *strGroup, BOOL bAccessible = TRUE, BOOL bHidden = FALSE) {
    CGuiNode *pgn = Node(strName, pgnFrame, Box2l{0, 0, 20, 20});
    // The tests read the active node back from this group, so a node without this augment cannot
    // take part in the activation checks.
    IActivationAugment::Attach(pgn)->JoinGroup(IDENT("ActivationGroup.Tool"), TRUE);
    // Hiding comes before AddManagedNode, which may itself change the node's visibility from a
    // stored record. The other order would overwrite what the record brought back.
    if (bHidden) guiHideNode(pgn);
    pide->AddManagedNode(pgn, IDENT(strName), IDENT(strGroup), CString("Node ") + strName, bAccessible);
    return pgn;
  }
  // The result of FindNode is used as an index unchecked, so the name must belong to a managed
  // node. The reference points into the dev-env's array, so take it afresh after adding nodes
  // instead of keeping it.
  CDevEnvNode &Record(const char *strName) { return Object()->de_adenNodes[Object()->FindNode(IDENT(strName))]; }
  // The shown nodes among those named, in the order named, "A C".
  std::string Shown(std::initializer_list<CGuiNode *> apgn) {
    std::string str;
    for (CGuiNode *pgn : apgn) {
      // This asks about the node itself and not its parents, so a node on a tab page that is out
      // of view still counts as shown.
      if (guiIsNodeHidden(pgn)) continue;
      if (!str.empty()) str += " ";
      str += guiGetNodeIdent(pgn).ConstData();
    }
    return str;
  }
  // Gives the first stored record of the name, or null when there is no such record or nothing has
  // been stored at all. Tests use the null to prove that a node was never recorded.
  const CManagedNodePData *Stored(const char *strName) {
    auto *pdepd = static_cast<CDevEnvPData *>(guiFindCustomData(
        guiGetPreservedDataHolder(), CDevEnvPData::mdGetStaticType(), IDENT("PersistantData.DevEnv")));
    // The null check sits in the loop condition, so missing data skips the loop and falls through
    // to the null result.
    for (INDEX i = 0; pdepd != nullptr && i < pdepd->depd_amnpdNodes.Count(); i++) {
      if (pdepd->depd_amnpdNodes[i].pmnd_idNode == IDENT(strName)) return &pdepd->depd_amnpdNodes[i];
    }
    return nullptr;
  }
  // Runs a command the way a key or menu entry with one text argument would. The result is 1 when
  // the command was handled and 0 when it was not.
  static INDEX RunWithName(const CString &strCommand, const char *strName) {
    guiPushCmdArgs();
    guiAddCmdArgString(strName);
    const INDEX i =
        guiGetGlobalCommandHandler()->ExecuteCommand(nullptr, IDENT(strCommand.ConstData()), nullptr, nullptr);
    // The pop must match the push above on every path, so the result is kept in a local first. An
    // argument list left behind would be seen by the next command.
    guiPopCmdArgs();
    return i;
  }

  IDevEnv *pide = nullptr;
  CGuiNode *pgnFrame = nullptr;
};

TEST_F(DevEnv, TheDefaultGroupsAreRegisteredOnceWithTheirShortcuts) {
  struct Case {
    const char *strGroup, *strInfo;
    ULONG ulShortcut;
    GNodeSide gns;
  };
  // The rows stand in registration order, because the loop below compares them with the groups by
  // index.
  const Case acases[] = {
      {"ManagedGroup.Property", "Property group", 0x40000061, GNS_LEFT},
      {"ManagedGroup.Output", "Output group", 0x40000012, GNS_BOTTOM},
      {"ManagedGroup.CommandBar", "Command bar group", 0x40000015, GNS_RIGHT},
      {"ManagedGroup.MainAppToolbar", "App toolbar group", 0x60000019, GNS_TOP},
      {"ManagedGroup.MainAppStatusbar", "App status bar group", 0x6000001a, GNS_BOTTOM},
  };
  // A second registration of a group changes nothing.
  pide->RegisterGroup(IDENT("ManagedGroup.Output"), "Other", 0x40000013, GNS_TOP, GNO_NEXT, IDENT("X"));
  // Were the repeated registration taken, the count would be 6 or the Output row below would show
  // "Other" and GNS_TOP.
  ASSERT_EQ(Object()->de_adegGroups.Count(), 5);
  for (INDEX i = 0; i < 5; i++) {
    const Case &c = acases[i];
    const CDevEnvGroup &deg = Object()->de_adegGroups[i];
    EXPECT_EQ(deg.deg_idGroup, IDENT(c.strGroup));
    EXPECT_STREQ(deg.deg_strInfo.ConstData(), c.strInfo);
    EXPECT_EQ(deg.deg_gnsDock, c.gns);
    EXPECT_EQ(deg.deg_gnoOrder, GNO_EXACT);
    EXPECT_TRUE(deg.deg_idDockToGroup.IsEmpty());
    // The command's name carries the group in brackets, so each group's toggle is a command of its
    // own with its own shortcut to look up.
    const CString strToggle = CString("Command.ToggleManagedGroup[") + c.strGroup + "]";
    EXPECT_EQ(guiGetGlobalCommandHandler()->GetCommandShortcut(nullptr, IDENT(strToggle.ConstData())), c.ulShortcut)
        << c.strGroup;
  }
  CGuardWatch gw;
  // A group without an identifier is refused with one report and leaves the list at five.
  pide->RegisterGroup(IDENT(), "Nameless", 0, GNS_LEFT, GNO_EXACT, IDENT());
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(Object()->de_adegGroups.Count(), 5);
  // A group of the application's own, without a shortcut: its toggle is bound to no key.
  pide->RegisterGroup(IDENT("ManagedGroup.Own"), "Own group", 0, GNS_TOP, GNO_PREV, IDENT("ManagedGroup.Output"));
  ASSERT_EQ(Object()->de_adegGroups.Count(), 6);
  EXPECT_EQ(Object()->de_adegGroups[5].deg_idDockToGroup, IDENT("ManagedGroup.Output"));
  const IDENT idOwnToggle("Command.ToggleManagedGroup[ManagedGroup.Own]");
  // A shortcut of 0 is how an unbound command reads back, and registering without a key raises no
  // further report.
  EXPECT_EQ(guiGetGlobalCommandHandler()->GetCommandShortcut(nullptr, idOwnToggle), 0u);
  EXPECT_EQ(gw.Count(), 1);
}

TEST_F(DevEnv, ThePreferencePageAndTheMenuAreRegisteredAndTheCurrentOneGoesWithItsObject) {
  CPreferenceSection *pps = guiFindPreferenceSection(nullptr, IDENT("Gui/DevEnv"));
  ASSERT_NE(pps, nullptr);
  EXPECT_EQ(pps->ps_pbpPreferences, guiGetDevEnvPrefs()) << "the page's object is the one in force";
  EXPECT_TRUE(guiIsOfClass(pps->ps_pbpPreferences, CDevEnvPrefs::mdGetStaticType()));
  const CRegisteredContextMenu *prcm = guiGetContextMenu(IDENT("ContextMenu.AppView"));
  ASSERT_NE(prcm, nullptr);
  EXPECT_EQ(prcm->rcm_pfFill, &guiFillAppViewMenu);
  EXPECT_EQ(guiGetCurrentDevEnv(), pide);
  guiDestroyObject(pide);
  // Set to null so that TearDown does not destroy the object a second time.
  pide = nullptr;
  EXPECT_EQ(guiGetCurrentDevEnv(), nullptr);
}

TEST_F(DevEnv, ToggleShowsTheWantedHiddenNodesAndToggleAgainHidesThemAll) {
  CGuiNode *pgnA = Managed("A", GROUP_OUTPUT, TRUE, TRUE);
  CGuiNode *pgnB = Managed("B", GROUP_OUTPUT, TRUE, TRUE);
  CGuiNode *pgnC = Managed("C", GROUP_OUTPUT, FALSE, TRUE); // not accessible: never shown
  CGuiNode *pgnD = Managed("D", GROUP_OUTPUT, TRUE, TRUE);
  // D is accessible but unwanted, so the toggle must pass it over for another reason than C.
  Record("D").den_bUndesired = TRUE;
  CGuiNode *pgnP = Managed("P", GROUP_PROPERTY, TRUE, FALSE); // another group stays as it is

  pide->ToggleGroup(IDENT(GROUP_OUTPUT));
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB, pgnC, pgnD, pgnP}), "A B P");
  // C and D stay hidden, yet their records say visible: the flag holds the state last asked of the
  // group, not what is on screen. Whether a node really appears also depends on its being
  // accessible and wanted.
  for (const char *str : {"A", "B", "C", "D"}) {
    EXPECT_TRUE(Record(str).den_bVisible) << str;
    ASSERT_NE(Stored(str), nullptr) << str;
    EXPECT_TRUE(Stored(str)->pmnd_bVisible) << str;
  }
  // Showing the group does not make an unwanted node wanted again; the flag is stored as it was.
  EXPECT_TRUE(Stored("D")->pmnd_bUndesired);
  // The first of the group that can be activated is.
  EXPECT_EQ(guiGetActiveNode(IDENT("ActivationGroup.Tool")), pgnA);

  pide->ToggleGroup(IDENT(GROUP_OUTPUT));
  StepUntilIdle();
  // All of the group's nodes are hidden now, while P, which belongs to another group, is still
  // there.
  EXPECT_EQ(Shown({pgnA, pgnB, pgnC, pgnD, pgnP}), "P");
  for (const char *str : {"A", "B", "C", "D"}) {
    EXPECT_FALSE(Record(str).den_bVisible) << str;
    EXPECT_FALSE(Stored(str)->pmnd_bVisible) << str;
  }
  EXPECT_EQ(Stored("P"), nullptr) << "the other group was not touched";
}

TEST_F(DevEnv, TheGroupStyleDecidesWhatComesBackWhenEveryNodeIsUnwanted) {
  struct Case {
    GroupToggleStyle gts;
    const char *strShown;
  };
  // With A, B and C all unwanted, GTS_NOTHING leaves the group empty, GTS_ENABLE_LAST brings back
  // just the most recently activated node, and GTS_ENABLE_ALL brings back the three.
  const Case acases[] = {{GTS_NOTHING, ""}, {GTS_ENABLE_LAST, "B"}, {GTS_ENABLE_ALL, "A B C"}};
  for (const Case &c : acases) {
    // What the case before stored would bring its nodes back unwanted.
    CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
    if (CCustomData *pcd = guiFindCustomData(pcdh, CDevEnvPData::mdGetStaticType(), IDENT("PersistantData.DevEnv"))) {
      guiRemoveCustomData(pcdh, pcd);
    }
    CGuiNode *apgn[3];
    const char *astr[3] = {"A", "B", "C"};
    for (INDEX i = 0; i < 3; i++) apgn[i] = Managed(astr[i], GROUP_OUTPUT);
    // Active in the order C, B, A... then B again: B is the most recent.
    for (INDEX i : {2, 0, 1}) {
      IActivationAugment::Find(apgn[i])->Activate(IDENT());
      StepUntilIdle();
    }
    // Every node has to be both unwanted and hidden here. One wanted node would be enough for the
    // toggle to show it, and the style would not come into play.
    for (INDEX i = 0; i < 3; i++) {
      Record(astr[i]).den_bUndesired = TRUE;
      guiHideNode(apgn[i]);
    }
    guiGetDevEnvPrefs()->m_gtsToggleStyle = c.gts;
    pide->ToggleGroup(IDENT(GROUP_OUTPUT));
    StepUntilIdle();
    EXPECT_EQ(Shown({apgn[0], apgn[1], apgn[2]}), c.strShown) << c.gts;
    for (INDEX i = 0; i < 3; i++) {
      const BOOL bBack = !guiIsNodeHidden(apgn[i]);
      // A node brought back by the style loses its unwanted flag, and the others keep it. For
      // GTS_ENABLE_LAST that means FALSE for B and TRUE for A and C.
      EXPECT_EQ(Record(astr[i]).den_bUndesired, !bBack) << "wanted again exactly when shown";
    }
    // A fresh dev-env for the next case.
    guiDestroyObject(pide);
    // The nodes go after the dev-env that managed them, and before the next case makes new ones
    // with the same names.
    for (CGuiNode *pgn : apgn) guiDestroyNode(pgn);
    pide = guiCreateDevEnv();
    // The new dev-env has to be made current again, because destroying the old one left none. The
    // toggle style needs no reset, since each case sets it.
    guiSetCurrentDevEnv(pide);
    StepUntilIdle();
  }
}

TEST_F(DevEnv, TheGroupShortcutTogglesTheGroupAndTheCommandsShowOrHideIt) {
  CGuiNode *pgnA = Managed("A", GROUP_OUTPUT, TRUE, TRUE);
  CGuiNode *pgnB = Managed("B", GROUP_OUTPUT, TRUE, TRUE);
  ASSERT_TRUE(StepUntilIdle());
  PressKeys({0x38, 0x03}); // Alt+2
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB}), "A B");
  PressKeys({0x38, 0x03});
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB}), "");

  // Show and hide act whatever the group's state; the group is the text of argument 0.
  const CString strShow = CString("Command.ShowManagedGroup[") + GROUP_OUTPUT + "]";
  const CString strHide = CString("Command.HideManagedGroup[") + GROUP_OUTPUT + "]";
  // The first run meets a hidden group and the second one already shown. A toggle would hide it
  // again on the second run, so this tells the two commands apart.
  for (INDEX iRun = 0; iRun < 2; iRun++) {
    EXPECT_EQ(RunWithName(strShow, GROUP_OUTPUT), 1);
    StepUntilIdle();
    EXPECT_EQ(Shown({pgnA, pgnB}), "A B");
  }
  for (INDEX iRun = 0; iRun < 2; iRun++) {
    EXPECT_EQ(RunWithName(strHide, GROUP_OUTPUT), 1);
    StepUntilIdle();
    EXPECT_EQ(Shown({pgnA, pgnB}), "");
  }
  // Without a current dev-env the command is not handled; without its argument it is reported.
  guiSetCurrentDevEnv(nullptr);
  EXPECT_EQ(RunWithName(strShow, GROUP_OUTPUT), 0);
  EXPECT_EQ(Shown({pgnA, pgnB}), "");
  guiSetCurrentDevEnv(pide);
  CGuardWatch gw;
  // Called directly because RunWithName always pushes an argument.
  EXPECT_EQ(guiGetGlobalCommandHandler()->ExecuteCommand(nullptr, IDENT(strShow.ConstData()), nullptr, nullptr), 0);
  EXPECT_EQ(gw.Count(), 1);
}

TEST_F(DevEnv, TogglingOneNodeHidesItAsUnwantedAndBringsItBack) {
  CGuiNode *pgnA = Managed("A", GROUP_OUTPUT);
  CGuiNode *pgnB = Managed("B", GROUP_OUTPUT);
  // Neither node has been activated yet. Under NTS_ALWAYS a shown node is hidden all the same.
  guiGetDevEnvPrefs()->m_nhmToggleStyle = NTS_ALWAYS;
  const CString strToggleA = "Command.ToggleManagedNode[A]";
  EXPECT_EQ(RunWithName(strToggleA, "A"), 1);
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB}), "B");
  EXPECT_TRUE(Record("A").den_bUndesired);
  EXPECT_FALSE(Record("A").den_bVisible);
  EXPECT_TRUE(Stored("A")->pmnd_bUndesired);
  // The group's toggle leaves the unwanted node hidden.
  pide->ToggleGroup(IDENT(GROUP_OUTPUT));
  // The pair of toggles takes B away and brings it back. A stays hidden throughout because a
  // wanted node is left in the group, so the toggle style, GTS_NOTHING here anyway, has nothing to
  // decide.
  pide->ToggleGroup(IDENT(GROUP_OUTPUT));
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB}), "B");
  EXPECT_EQ(RunWithName(strToggleA, "A"), 1);
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB}), "A B");
  EXPECT_FALSE(Record("A").den_bUndesired);
  EXPECT_EQ(guiGetActiveNode(IDENT("ActivationGroup.Tool")), pgnA);

  // Only when active: a shown node that is not active is activated instead of hidden.
  guiGetDevEnvPrefs()->m_nhmToggleStyle = NTS_ACTIVE;
  // A was activated when it came back, so B is shown but not active. The first toggle makes B
  // active, and the second finds it active and hides it.
  pide->ToggleNode(IDENT("B"));
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB}), "A B");
  EXPECT_EQ(guiGetActiveNode(IDENT("ActivationGroup.Tool")), pgnB);
  pide->ToggleNode(IDENT("B"));
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB}), "A");
}

TEST_F(DevEnv, ShowingAGroupCarriedByACarrierActivatesTheCarrier) {
  ICarrierPanel *picp = guiCreateCarrierPanel(guiGetNodeInterface(guiGetRootNode()),
                                              CGNodeRect(Box2l{20, 20, 180, 180}), 1, IDENT("Tools"));
  ASSERT_NE(picp, nullptr);
  // Nodes that cannot be activated themselves: the carrier that holds the first of them is.
  CGuiNode *pgnA = Node("A", pgnFrame, Box2l{0, 0, 20, 20});
  CGuiNode *pgnB = Node("B", pgnFrame, Box2l{0, 0, 20, 20});
  pide->AddManagedNode(pgnA, IDENT("A"), IDENT(GROUP_PROPERTY), "Node A", TRUE);
  pide->AddManagedNode(pgnB, IDENT("B"), IDENT(GROUP_PROPERTY), "Node B", TRUE);
  // Only B goes into the carrier, while A, the first node of the group, stays under the frame. The
  // search for a carrier therefore has to go on past A.
  ASSERT_NE(picp->AddCargo(pgnB, nullptr, GNO_NEXT, nullptr, GNO_NEXT), nullptr);
  pide->HideGroup(IDENT(GROUP_PROPERTY));
  StepUntilIdle();
  // Checked before the show, so that the carrier being active afterwards can only come from
  // ShowGroup.
  EXPECT_NE(guiGetActiveNode(IDENT("ActivationGroup.ActiveCarrier")), picp->GetNode());
  pide->ShowGroup(IDENT(GROUP_PROPERTY));
  StepUntilIdle();
  EXPECT_EQ(Shown({pgnA, pgnB}), "A B");
  EXPECT_EQ(guiGetActiveNode(IDENT("ActivationGroup.ActiveCarrier")), picp->GetNode());
}

TEST_F(DevEnv, InATabOutOfViewTogglingBringsTheNodeForwardInsteadOfHidingIt) {
  ICarrierPanel *picp = guiCreateCarrierPanel(guiGetNodeInterface(guiGetRootNode()),
                                              CGNodeRect(Box2l{20, 20, 180, 180}), 1, IDENT("Tools"));
  ASSERT_NE(picp, nullptr);
  CGuiNode *pgnA = Managed("A", GROUP_OUTPUT);
  CGuiNode *pgnB = Managed("B", GROUP_OUTPUT);
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  // B is added to the deck that A was put in, next to A, so the two share one set of tabs. Passing
  // null for the deck, as for A, would not ask for that.
  ASSERT_NE(picp->AddCargo(pgnB, pccd, GNO_EXACT, pgnA, GNO_NEXT), nullptr);
  StepUntilIdle();
  // One tab in view: the other's page is hidden, the node itself is not.
  CGuiNode *pgnInView = guiIsNodeOrParentHidden(pgnA) ? pgnB : pgnA;
  CGuiNode *pgnOutOfView = pgnInView == pgnA ? pgnB : pgnA;
  ASSERT_TRUE(guiIsNodeOrParentHidden(pgnOutOfView));
  // The node is out of sight only through its page. Its own flag still says shown, which is why
  // the toggle cannot go by that flag alone.
  ASSERT_FALSE(guiIsNodeHidden(pgnOutOfView));
  ASSERT_EQ(guiGetDevEnvPrefs()->m_nhmToggleStyle, NTS_VISIBLE);
  pide->ToggleNode(guiGetNodeIdent(pgnOutOfView));
  StepUntilIdle();
  EXPECT_FALSE(guiIsNodeOrParentHidden(pgnOutOfView)) << "its tab came to the front";
  // Bringing the tab forward counts as showing, so the node does not become unwanted.
  EXPECT_FALSE(Record(guiGetNodeIdent(pgnOutOfView).ConstData()).den_bUndesired);
  // In view now: the next toggle hides it.
  pide->ToggleNode(guiGetNodeIdent(pgnOutOfView));
  StepUntilIdle();
  EXPECT_TRUE(guiIsNodeHidden(pgnOutOfView));
  EXPECT_TRUE(Record(guiGetNodeIdent(pgnOutOfView).ConstData()).den_bUndesired);
}

TEST_F(DevEnv, ActivationOrdersTheNodesMostRecentLast) {
  CGuiNode *apgn[3] = {Managed("A", GROUP_OUTPUT), Managed("B", GROUP_OUTPUT), Managed("C", GROUP_PROPERTY)};
  // The nodes have indexes 0, 1 and 2 in the order they were managed. Activating B, C, A and C
  // again gives 1, 0, 2: C moves to the end on its second activation instead of being listed
  // twice.
  for (INDEX i : {1, 2, 0, 2}) {
    IActivationAugment::Find(apgn[i])->Activate(IDENT());
    StepUntilIdle();
  }
  const CStaticStackArray<INDEX> &ai = Object()->de_aiLastActive;
  ASSERT_EQ(ai.Count(), 3);
  EXPECT_EQ(ai[0], 1);
  EXPECT_EQ(ai[1], 0);
  EXPECT_EQ(ai[2], 2);
}

TEST_F(DevEnv, TheMenuListsGroupsWithAccessibleNodesAndEveryAccessibleNode) {
  Managed("A", GROUP_OUTPUT);
  Managed("B", GROUP_OUTPUT, TRUE, TRUE);
  Managed("Hidden", GROUP_PROPERTY, FALSE);                  // the group has no accessible node
  Managed("U", "ManagedGroup.CommandBar");                   // only an unwanted node: still listed
  Record("U").den_bUndesired = TRUE;
  // Only the record is changed. The missing icon on B's entry below follows from this flag.
  Record("B").den_bVisible = FALSE;
  CContextMenuFiller cmf(IDENT("ContextMenu.AppView"));
  IMenuPanel *pimp = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &cmf, pgnFrame, Box2l{0, 0, 10, 10},
                                  GNS_BOTTOM, FALSE);
  ASSERT_NE(pimp, nullptr);
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  std::string str;
  for (INDEX i = 0; i < apgn.Count(); i++) {
    str += guiGetNodeCaption(apgn[i]).ConstData();
    // The headings are not menu items, so they add just their caption, while an item adds its
    // command and, if it has one, its icon.
    if (guiIsOfClass(apgn[i], CMenuItem::mdGetStaticType())) {
      const CMenuItem *pmi = static_cast<CMenuItem *>(apgn[i]);
      str += std::string(" ") + pmi->mic_idCommand.ConstData();
      if (!pmi->mi_idIcon.IsEmpty()) str += std::string(" ") + pmi->mi_idIcon.ConstData();
      ASSERT_NE(pmi->mic_pcalArgList, nullptr);
      // Each entry carries one argument, because the toggle commands take the group or node from
      // argument 0 and not from their own name.
      EXPECT_EQ(pmi->mic_pcalArgList->Count(), 1);
    }
    str += "\n";
  }
  // Groups come in registration order and nodes in the order they were managed. The Property group
  // is registered first but holds only an inaccessible node, so neither it nor that node appears.
  // A shown node has a check, an unwanted one a delete icon, and B, merely not visible, has none.
  EXPECT_EQ(str,
            "Groups\n"
            "Output group Command.ToggleManagedGroup[ManagedGroup.Output]\n"
            "Command bar group Command.ToggleManagedGroup[ManagedGroup.CommandBar]\n"
            "Individual\n"
            "Node A Command.ToggleManagedNode[A] Icon.Check_Enabled\n"
            "Node B Command.ToggleManagedNode[B]\n"
            "Node U Command.ToggleManagedNode[U] Icon.Delete_Enabled\n");
  guiDestroyNode(pimp->GetNode());
}

TEST_F(DevEnv, TheClosePreferenceBlocksEveryManagedNodeOnlyWhereItDiffers) {
  CGuiNode *pgnA = Managed("A", GROUP_OUTPUT);
  CGuiNode *pgnB = Managed("B", GROUP_OUTPUT);
  const IDENT idState("NodeState.CloseOnlyIfActive");
  // Were blocks to add up, a second one on A would outlast the single unblock further down, and
  // the check there would fail.
  guiBlockNode(pgnA, idState); // blocked already: not blocked a second time
  CDevEnvPrefs *pdep = guiGetDevEnvPrefs();
  pdep->m_bCloseActiveTabOnly = TRUE;
  // Setting the field alone leaves the nodes as they are; Apply carries the value to the nodes
  // managed so far.
  pdep->Apply();
  EXPECT_TRUE(guiIsNodeBlocked(pgnA, idState));
  EXPECT_TRUE(guiIsNodeBlocked(pgnB, idState));
  // A node managed later follows the preference too.
  CGuiNode *pgnC = Managed("C", GROUP_OUTPUT);
  // There is no Apply after C is added, so the block comes from AddManagedNode reading the
  // preference.
  EXPECT_TRUE(guiIsNodeBlocked(pgnC, idState));
  pdep->m_bCloseActiveTabOnly = FALSE;
  pdep->Apply();
  for (CGuiNode *pgn : {pgnA, pgnB, pgnC}) EXPECT_FALSE(guiIsNodeBlocked(pgn, idState));
  // Defaults put it off; with no node blocked nothing changes.
  pdep->SetDefaults();
  EXPECT_FALSE(pdep->m_bCloseActiveTabOnly);
  EXPECT_EQ(pdep->m_nhmToggleStyle, NTS_VISIBLE);
  EXPECT_EQ(pdep->m_gtsToggleStyle, GTS_NOTHING);
  EXPECT_FALSE(guiIsNodeBlocked(pgnA, idState));
}

TEST_F(DevEnv, RecordsBringNodesBackAsTheyWereThroughTheProfileFile) {
  Managed("A", GROUP_OUTPUT);
  Managed("B", GROUP_OUTPUT);
  pide->ToggleNode(IDENT("A")); // A unwanted and hidden
  // The toggle has already stored A, but nothing has touched B, so its record must be asked for.
  // GFC_HIDDEN lets the search find hidden children too.
  pide->StoreNodeState(guiFindChild(pgnFrame, IDENT("B"), GFC_HIDDEN));
  ASSERT_NE(Stored("A"), nullptr);
  ASSERT_NE(Stored("B"), nullptr);
  // From here on the records are those read back from the file, so the checks below cover writing
  // and reading as well as restoring.
  ASSERT_TRUE(SavePreservedDataAndReadItBack("Profiles/Default/"));

  // A new dev-env over new nodes of the same names, all shown.
  guiDestroyObject(pide);
  pide = guiCreateDevEnv();
  guiSetCurrentDevEnv(pide);
  // The nodes' own identifiers differ from the names they are managed under, which shows that a
  // record is found by the managed name and not by the node's identifier.
  CGuiNode *pgnA = Node("A2", pgnFrame, Box2l{0, 0, 5, 5});
  CGuiNode *pgnB = Node("B2", pgnFrame, Box2l{0, 0, 5, 5});
  pide->AddManagedNode(pgnA, IDENT("A"), IDENT(GROUP_OUTPUT), "Node A", TRUE);
  pide->AddManagedNode(pgnB, IDENT("B"), IDENT(GROUP_OUTPUT), "Node B", TRUE);
  // No step is run in between: AddManagedNode has hidden the node by the time it returns.
  EXPECT_TRUE(guiIsNodeHidden(pgnA));
  EXPECT_TRUE(Record("A").den_bUndesired);
  EXPECT_FALSE(guiIsNodeHidden(pgnB));
  EXPECT_TRUE(Record("B").den_bVisible);
}

TEST_F(DevEnv, BrokenRecordsAndBadNodesAreSkippedOrPlacedOnce) {
  // A file may name a node twice, or nodes nobody manages: the first record of a name counts.
  auto *pdepd = memNew<CDevEnvPData>();
  // The records must be in place before the node is managed, because that is when they are read.
  ASSERT_TRUE(guiAddCustomData(guiGetPreservedDataHolder(), pdepd, IDENT("PersistantData.DevEnv")));
  struct Row {
    const char *strName;
    BOOL bVisible, bUndesired;
  };
  // The two rows for A disagree, so the outcome tells which one was used: hidden means the first,
  // shown would mean the second. "Gone" and the empty name match no managed node and must do no
  // harm.
  const Row arows[] = {{"Gone", TRUE, FALSE}, {"A", FALSE, FALSE}, {"A", TRUE, FALSE}, {"", TRUE, TRUE}};
  for (const Row &r : arows) {
    CManagedNodePData mnpd;
    mnpd.pmnd_idNode = IDENT(r.strName);
    mnpd.pmnd_bVisible = r.bVisible;
    mnpd.pmnd_bUndesired = r.bUndesired;
    pdepd->depd_amnpdNodes.Push(mnpd);
  }
  CGuiNode *pgnA = Managed("A", GROUP_OUTPUT);
  EXPECT_TRUE(guiIsNodeHidden(pgnA));
  pide->ShowGroup(IDENT(GROUP_OUTPUT));
  EXPECT_FALSE(guiIsNodeHidden(pgnA));
  EXPECT_EQ(pdepd->depd_amnpdNodes.Count(), 4) << "stored into the first record of the name";
  // Index 1 is the first row for A. It held FALSE, and showing the group has updated it in place
  // without adding a fifth record.
  EXPECT_TRUE(pdepd->depd_amnpdNodes[1].pmnd_bVisible);

  CGuardWatch gw;
  pide->AddManagedNode(pgnA, IDENT("Again"), IDENT(GROUP_OUTPUT), "", TRUE); // managed already
  pide->AddManagedNode(nullptr, IDENT("Null"), IDENT(GROUP_OUTPUT), "", TRUE);
  pide->AddManagedNode(pgnFrame, IDENT(), IDENT(GROUP_OUTPUT), "", TRUE); // same report as the null node
  pide->ToggleGroup(IDENT("ManagedGroup.Unknown"));
  // The frame was never managed, so there is no state of it to store, only a report.
  pide->StoreNodeState(pgnFrame);
  // Five bad calls give four reports, because the nameless node repeats the report of the null
  // node and that one is counted once.
  EXPECT_EQ(gw.Count(), 4);
  // A is still the only managed node, so none of the refused calls left an entry behind.
  EXPECT_EQ(Object()->de_adenNodes.Count(), 1);
}

} // namespace
