// The open chain of menus: keys close the innermost menu or do nothing in the top one, a chosen item closes all
// and gives the activation back, clicks inside keep the menus and clicks outside close them, hovering another
// entry closes an open sub-menu, and navigation wraps and skips what cannot be highlighted.

#include "gui/augments/ActivationAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_astrRun;

INDEX RunX(void *) {
  g_astrRun.push_back("X");
  return 1;
}

// Innermost: the items X and Y.
void FillInner(ULONG, IMenuPanel *pimp) {
  pimp->AddItem("X", IDENT("Command.Test.X"), nullptr, IDENT());
  pimp->AddItem("Y", IDENT(), nullptr, IDENT());
}
// Middle: a spawner B of the innermost, then an item (one without a command would be locked, and hovering a
// locked node does nothing).
void FillMiddle(ULONG, IMenuPanel *pimp) {
  CCustomMenuFiller cmf(0, &FillInner);
  pimp->AddSubMenu("B", &cmf);
  pimp->AddItem("M2", IDENT("Command.Test.X"), nullptr, IDENT());
}
// Top: a spawner A of the middle, a section, an item, a separator, an item.
void FillHierarchyTop(ULONG, IMenuPanel *pimp) {
  CCustomMenuFiller cmf(0, &FillMiddle);
  pimp->AddSubMenu("A", &cmf);
  pimp->AddSection("Part");
  pimp->AddItem("T2", IDENT(), nullptr, IDENT());
  pimp->AddSeparator();
  pimp->AddItem("T3", IDENT(), nullptr, IDENT());
}

// Two spawners of the innermost menu, A and C.
void FillTwoSpawners(ULONG, IMenuPanel *pimp) {
  CCustomMenuFiller cmf(0, &FillInner);
  pimp->AddSubMenu("A", &cmf);
  pimp->AddSubMenu("C", &cmf);
}

class MenuHierarchy : public CPanelTest {
protected:
  void SetUp() override {
    CPanelTest::SetUp();
    g_astrRun.clear();
    CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.Test.X", "", &RunX, nullptr);
    // The button that opens the menus holds the focus before they open.
    pgnButton = Node("Button", nullptr, Box2l{10, 10, 40, 20});
    IActivationAugment *piaa = IActivationAugment::Attach(pgnButton);
    piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    piaa->Activate(IDENT());
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(guiGetFocusedControl(), pgnButton);
  }

  // The top menu below the button with its first entry highlighted; Arrow Right twice opens the other two.
  void OpenThree() {
    CCustomMenuFiller cmf(0, &FillHierarchyTop);
    pimpTop = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &cmf, pgnButton, Box2l{10, 10, 40, 20},
                           GNS_BOTTOM, TRUE);
    ASSERT_NE(pimpTop, nullptr);
    ASSERT_TRUE(StepUntilIdle());
    Key(SCAN_RIGHT);
    ASSERT_TRUE(StepUntilIdle());
    Key(SCAN_RIGHT);
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(Chain(), (std::vector<std::string>{"A", "B", "X"}));
  }

  // The highlighted entry of each open menu, from the top ("-" for none); an opened spawner counts.
  std::vector<std::string> Chain() {
    std::vector<std::string> astr;
    for (IMenuPanel *pimp = guiGetTopMenu(); pimp != nullptr; pimp = pimp->GetSubMenu()) {
      CGuiNode *pgn = pimp->GetSelectedEntry();
      CMenuPanel2 *pmp = PanelOf(pimp);
      if (pgn == nullptr && pmp != nullptr) pgn = pmp->mp_hgnOpened.Get();
      astr.push_back(pgn == nullptr ? "-" : guiGetNodeCaption(pgn).ConstData());
    }
    return astr;
  }

  CGuiNode *pgnButton = nullptr;
  IMenuPanel *pimpTop = nullptr;
};

TEST_F(MenuHierarchy, EscapeAndArrowLeftCloseOnlyTheInnermostAndNeverTheTopOnArrowLeft) {
  struct Case {
    INDEX iScanCode;
    std::vector<std::string> astrAfter;
  };
  const Case acases[] = {
      {SCAN_ESCAPE, {"A", "B"}},
      {SCAN_LEFT, {"A"}},
      {SCAN_LEFT, {"A"}}, // the top menu stays
      {SCAN_ESCAPE, {}},
  };
  OpenThree();
  for (const Case &c : acases) {
    Key(c.iScanCode);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(Chain(), c.astrAfter);
    EXPECT_EQ(MenuCount(), INDEX(c.astrAfter.size()));
  }
  EXPECT_EQ(guiGetFocusedControl(), pgnButton);
}

TEST_F(MenuHierarchy, AnItemChosenInTheInnermostClosesAllAndGivesTheFocusBack) {
  OpenThree();
  Key(SCAN_ENTER);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(MenuCount(), 0);
  EXPECT_EQ(guiGetTopMenu(), nullptr);
  EXPECT_EQ(g_astrRun, (std::vector<std::string>{"X"}));
  EXPECT_EQ(guiGetFocusedControl(), pgnButton);
}

TEST_F(MenuHierarchy, ArrowsWrapAndHomeAndEndSkipSectionsAndSeparators) {
  CCustomMenuFiller cmf(0, &FillHierarchyTop);
  pimpTop = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &cmf, pgnButton, Box2l{10, 10, 40, 20}, GNS_BOTTOM,
                         TRUE);
  ASSERT_TRUE(StepUntilIdle());
  struct Case {
    INDEX iScanCode;
    const char *strSelected;
  };
  const Case acases[] = {
      {SCAN_DOWN, "T2"}, {SCAN_DOWN, "T3"}, {SCAN_DOWN, "A"}, {SCAN_UP, "T3"},
      {SCAN_HOME, "A"},  {SCAN_END, "T3"},  {SCAN_UP, "T2"},
  };
  for (const Case &c : acases) {
    Key(c.iScanCode);
    ASSERT_TRUE(StepUntilIdle());
    CGuiNode *pgn = pimpTop->GetSelectedEntry();
    EXPECT_EQ(pgn == nullptr ? "" : std::string(guiGetNodeCaption(pgn).ConstData()), c.strSelected);
  }
}

TEST_F(MenuHierarchy, ClicksInsideKeepTheMenusAndAClickOnTheButtonReachesItAndClosesThem) {
  int ctButtonPresses = 0;
  guiSubscribeMouse(pgnButton, IDENT("Event.Mouse"), &ctButtonPresses,
                    [](void *pContext, CGuiObject *, MouseEventType met, Vector2l &) -> INDEX {
                      if (met == MET_LMOUSE_DOWN) (*static_cast<int *>(pContext))++;
                      return 0;
                    });
  OpenThree();
  // The frame of the innermost menu: inside a menu, and nothing to choose.
  ClickIn(guiGetTopMenu()->GetSubMenu()->GetSubMenu()->GetNode(), 1, 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(MenuCount(), 3);
  Click(20, 15);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(ctButtonPresses, 1);
  EXPECT_EQ(MenuCount(), 0);
}

TEST_F(MenuHierarchy, HoveringAnotherEntryClosesTheOpenSubMenu) {
  OpenThree();
  IMenuPanel *pimpMiddle = guiGetTopMenu()->GetSubMenu();
  // Onto the middle menu's second entry, an item, below the frame and the first entry (12 + 3 high).
  MoveIn(pimpMiddle->GetNode(), 10, 2 + 15 + 5);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(MenuCount(), 2);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"A", "M2"}));
}

TEST_F(MenuHierarchy, WhileMenusAreOpenFocusAndCommandsStayInsideThemButTheSuperRouter) {
  CCommandRouter *pcrButton = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  CCommandRouter::SetOwnerNode(pcrButton, pgnButton);
  CCommandRouter *pcrNone = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  OpenThree();
  IMenuPanel *pimpMiddle = guiGetTopMenu()->GetSubMenu();
  CStaticStackArray<CGuiNode *> apgnMiddle;
  pimpMiddle->GetEntries(apgnMiddle);
  CCommandRouter *pcrMiddle = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  CCommandRouter::SetOwnerNode(pcrMiddle, apgnMiddle[1]);

  IKeyboardController *pikc = guiGetKeyboardController();
  ICommandController *picc = guiGetCommandController();
  EXPECT_FALSE(pikc->IsNodeAllowed(pgnButton)) << "the node that opened the menus";
  EXPECT_TRUE(pikc->IsNodeAllowed(guiGetTopMenu()->GetNode()));
  EXPECT_TRUE(pikc->IsNodeAllowed(apgnMiddle[1])) << "an entry of a sub-menu";
  EXPECT_FALSE(picc->AllowsCommands(pcrButton));
  EXPECT_FALSE(picc->AllowsCommands(pcrNone)) << "a router of no node";
  EXPECT_TRUE(picc->AllowsCommands(pcrMiddle));
  EXPECT_TRUE(picc->AllowsCommands(guiGetSuperCommandRouter()));

  Key(SCAN_ESCAPE);
  Key(SCAN_ESCAPE);
  Key(SCAN_ESCAPE);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(MenuCount(), 0);
  EXPECT_TRUE(pikc->IsNodeAllowed(pgnButton));
  EXPECT_TRUE(picc->AllowsCommands(pcrButton));
  for (CCommandRouter *pcr : {pcrButton, pcrNone, pcrMiddle}) guiDestroyCommandRouter(pcr);
}

// A sub-menu destroyed by someone else than its menu: the menu forgets it and the entry that opened it, so
// that this entry, or another spawner, opens a sub-menu again and is recorded as the opened one.
TEST_F(MenuHierarchy, ASubMenuDestroyedFromOutsideOpensAgainFromItsSpawnerOrAnother) {
  const struct {
    const char *strSpawner;
    PIX y; // within the menu: below the frame (2) in an entry 15 high
  } acases[] = {{"A", 2 + 7}, {"C", 2 + 15 + 7}};
  for (const auto &c : acases) {
    SCOPED_TRACE(c.strSpawner);
    CCustomMenuFiller cmf(0, &FillTwoSpawners);
    pimpTop = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &cmf, pgnButton, Box2l{10, 10, 40, 20},
                           GNS_BOTTOM, TRUE);
    ASSERT_NE(pimpTop, nullptr);
    ASSERT_TRUE(StepUntilIdle());
    ClickIn(pimpTop->GetNode(), 10, acases[0].y);
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_NE(pimpTop->GetSubMenu(), nullptr);
    CGuardWatch gw;
    guiDestroyNode(pimpTop->GetSubMenu()->GetNode());
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(MenuCount(), 1);
    EXPECT_EQ(pimpTop->GetSubMenu(), nullptr);
    EXPECT_EQ(PanelOf(pimpTop)->mp_hgnOpened.Get(), nullptr);
    EXPECT_EQ(Chain(), (std::vector<std::string>{"A"})) << "the spawner is highlighted again";

    ClickIn(pimpTop->GetNode(), 10, c.y);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(MenuCount(), 2);
    EXPECT_NE(pimpTop->GetSubMenu(), nullptr);
    CGuiNode *pgnOpened = PanelOf(pimpTop)->mp_hgnOpened.Get();
    ASSERT_NE(pgnOpened, nullptr);
    EXPECT_EQ(std::string(guiGetNodeCaption(pgnOpened).ConstData()), c.strSpawner);
    EXPECT_EQ(gw.Count(), 0);
    Key(SCAN_ESCAPE);
    Key(SCAN_ESCAPE);
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(MenuCount(), 0);
  }
}

} // namespace
