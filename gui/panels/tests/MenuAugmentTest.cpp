// The menu augment: which presses with which modifiers open a node's menus, a press closing an auto-spawned
// menu, the order of the messages when one menu replaces another, where menus open, the two ways of filling
// them, and the stock-action filler.

#include "core/base/Memory.h"
#include "core/platform/KeyTable.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/MasterAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/ActionStockMenuFiller.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The ident is built on the first call and then shared by reference.
const IDENT &DefaultMenu() {
  static const IDENT s_id("Menu.Default");
  return s_id;
}

class MenuAugment : public CPanelTest {
protected:
  // The node covers 20, 30 to 80, 50, so the clicks at 40, 40 in these tests land on it. Both
  // messages go to the same callback with the fixture as context, which keeps spawns and
  // terminations in one sequence.
  void SetUp() override {
    CPanelTest::SetUp();
    pgnNode = Node("Node", nullptr, Box2l{20, 30, 80, 50});
    ASSERT_TRUE(StepUntilIdle());
    pima = guiAttachMenuAugment(pgnNode, DefaultMenu());
    ASSERT_NE(pima, nullptr);
    for (const char *str : {"Message.MenuSpawned", "Message.MenuTerminated"}) {
      guiSubscribeEvent(pgnNode, IDENT(str), this, &Note, "Desc.Test");
    }
  }

  // The note holds the menu's name alone, not which message came. A menu that opens and closes
  // therefore leaves its name twice, and the tests tell the two apart by their place in the order.
  static INDEX Note(void *pContext, CGuiObject *) {
    MenuAugment *pt = static_cast<MenuAugment *>(pContext);
    const CString strMenu = guiGetCmdArgString(0);
    guiCmdArgsOK();
    pt->astrNotes.push_back(std::string(strMenu.ConstData()));
    return 0;
  }

  // A press of the button on the node with the keys held.
  void PressOnNode(INDEX iButton, std::initializer_list<INDEX> aiKeys) {
    // The keys go down before the click and up after it, so they are held for the press and the
    // release alike.
    for (INDEX iKey : aiKeys) InjectKey(iKey, TRUE);
    Click(40, 40, iButton);
    for (INDEX iKey : aiKeys) InjectKey(iKey, FALSE);
    ASSERT_TRUE(StepUntilIdle());
  }
  BOOL IsOpen() { return pima->GetMenuPanel() != nullptr; }

  CGuiNode *pgnNode = nullptr;
  IMenuAugment *pima = nullptr;
  std::vector<std::string> astrNotes; // the menu of each spawn and termination, in order
};

TEST_F(MenuAugment, AMenuWithoutEventsOpensOnAPlainRightPressOnly) {
  pima->EnableAutoSpawn(DefaultMenu());
  struct Case {
    const char *strPress;
    INDEX iButton;
    std::vector<INDEX> aiKeys;
    BOOL bOpens;
  };
  const Case acases[] = {
      {"left", 0, {}, FALSE},
      {"Shift and right", 1, {SCAN_LSHIFT}, FALSE},
      {"right", 1, {}, TRUE},
  };
  // All cases share one node and one augment. The press that opens the menu comes last, so no
  // earlier case leaves a menu open that would change the outcome of the next press.
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strPress);
    for (INDEX iKey : c.aiKeys) InjectKey(iKey, TRUE);
    Click(40, 40, c.iButton);
    for (INDEX iKey : c.aiKeys) InjectKey(iKey, FALSE);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(IsOpen(), c.bOpens);
  }
}

TEST_F(MenuAugment, EventsOfEitherPressOpenAndAPressOnTheNodeClosesTheOpenMenu) {
  pima->EnableAutoSpawn(DefaultMenu());
  // One call takes the menu last, the other first. Together they let the left and the right button
  // open the same menu.
  pima->AddAutoSpawnEvent(0, MET_LMOUSE_DOWN, DefaultMenu());
  pima->AddAutoSpawnEvent(DefaultMenu(), 0, MET_RMOUSE_DOWN);
  const struct {
    INDEX iButton;
    BOOL bOpenAfter;
  } acases[] = {{0, TRUE}, {0, FALSE}, {1, TRUE}, {1, FALSE}};
  // The state carries over from case to case: left opens, left closes, right opens, right closes.
  // Each closing press must not open the menu again, though its button is one that opens.
  for (const auto &c : acases) {
    PressOnNode(c.iButton, {});
    EXPECT_EQ(IsOpen(), c.bOpenAfter);
  }
  // Two rounds of spawn and termination make four notes. A closing press that also reopened the
  // menu would add more.
  EXPECT_EQ(astrNotes, (std::vector<std::string>{"Menu.Default", "Menu.Default", "Menu.Default", "Menu.Default"}));
}

TEST_F(MenuAugment, AMenuOpenedWhileAnotherIsOpenFollowsItsTermination) {
  // The augment must hold an entry for a menu before it can be spawned, so the second menu is
  // added first.
  pima->AddMenuEntry(IDENT("Menu.Other"));
  pima->SpawnMenu(DefaultMenu(), nullptr);
  pima->SpawnMenu(IDENT("Menu.Other"), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  // The notes read: default spawned, default terminated, other spawned. Had the new menu been
  // announced before the old one ended, the last two would be swapped.
  EXPECT_EQ(astrNotes, (std::vector<std::string>{"Menu.Default", "Menu.Default", "Menu.Other"}));
  EXPECT_EQ(pima->GetOpenMenu(), IDENT("Menu.Other"));
  EXPECT_EQ(MenuCount(), 1);
  pima->CloseMenu();
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(astrNotes.back(), "Menu.Other");
  // With no menu open the augment gives the empty ident.
  EXPECT_EQ(pima->GetMenuIdent(), IDENT());
}

TEST_F(MenuAugment, OpensAtTheCursorOrBelowTheNode) {
  // The empty menu: "(empty)" in the entries' font, 49 + 33 wide, 15 high, in a frame of 2.
  InjectMouseMove(60, 70);
  pima->SpawnMenu(DefaultMenu(), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  const Vector2l vMouse = guiGetMousePosition();
  // The size follows from the parts: 49 + 33 + 2 * 2 = 86 wide and 15 + 2 * 2 = 19 high, with the
  // top left corner at the cursor.
  EXPECT_EQ(BoxOf(pima->GetMenu()), (Box2l{vMouse.x, vMouse.y, vMouse.x + 86, vMouse.y + 19}));
  pima->DisableSpawnAtCursor(DefaultMenu());
  pima->SpawnMenu(DefaultMenu(), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  const Box2l boxNode = guiGetNodeScreenBox(pgnNode);
  // Now the menu's left edge is the node's left edge and its top is the node's bottom. A node at
  // 20, 30 to 80, 50 would give 20, 50 to 106, 69.
  EXPECT_EQ(BoxOf(pima->GetMenu()), (Box2l{boxNode.x0, boxNode.y1, boxNode.x0 + 86, boxNode.y1 + 19}));
}

TEST_F(MenuAugment, TheFillerOrElseTheNodeFillsTheMenu) {
  // Without a filler the node hears "Message.FillMenuPanel" with the panel and the menu.
  std::string strFilled;
  // The lambda captures nothing, as the callback is given its context as a pointer: the string to
  // fill travels in pContext.
  guiSubscribeEvent(pgnNode, IDENT("Message.FillMenuPanel"), &strFilled, [](void *pContext, CGuiObject *) -> INDEX {
    const CVariant var = guiGetCmdArg(0);
    const CString strMenu = guiGetCmdArgString(1);
    guiCmdArgsOK();
    // An argument that is no handle gives null: no item is added, but the menu's name is still
    // recorded.
    IMenuPanel *pimp = var.IsHANDLE() ? static_cast<IMenuPanel *>(var.GetHandle().GetObject()) : nullptr;
    if (pimp != nullptr) pimp->AddItem("From the node", IDENT(), nullptr, IDENT());
    *static_cast<std::string *>(pContext) = strMenu.ConstData();
    return 1;
  });
  pima->SpawnMenu(DefaultMenu(), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(strFilled, "Menu.Default");
  CStaticStackArray<CGuiNode *> apgn;
  pima->GetMenuPanel()->GetEntries(apgn);
  ASSERT_EQ(apgn.Count(), 1);
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("From the node"));

  // The subscription stays in place, so the emptied string shows whether the message is sent again
  // once a filler is set.
  strFilled.clear();
  CCustomMenuFiller cmf(0, [](ULONG, IMenuPanel *pimp) {
    pimp->AddItem("From the filler", IDENT(), nullptr, IDENT());
  });
  pima->SetMenuFiller(&cmf, DefaultMenu());
  pima->SpawnMenu(DefaultMenu(), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(strFilled, "") << "the filler fills alone";
  // Emptied so that no entry of the replaced menu is counted with those of the new one.
  apgn.Clear();
  pima->GetMenuPanel()->GetEntries(apgn);
  ASSERT_EQ(apgn.Count(), 1);
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("From the filler"));
  // The menu lies elsewhere in the tree but has the node as its master.
  EXPECT_EQ(guiGetNodeMaster(pima->GetMenuPanel()->GetNode()), pgnNode);
}

TEST_F(MenuAugment, TheStockFillerListsCommandsAndMessagesAndNothingElse) {
  // Three actions cover the three cases: one with a message, one with a command, one with neither.
  // SetCommand finds its action by ident, so it follows the AddAction that introduces that ident.
  IActionStockAugment *pias = guiObtainActionStockAugment(pgnNode);
  pias->AddAction("By message", IDENT("Message.Test"), nullptr, IDENT(), IDENT("StockAction.Message"));
  pias->AddAction("By command", IDENT(), nullptr, IDENT(), IDENT("StockAction.Command"));
  pias->SetCommand(IDENT("StockAction.Command"), IDENT("Command.Test.Stock"));
  pias->AddAction("Neither", IDENT(), nullptr, IDENT(), IDENT("StockAction.Neither"));
  CActionStockMenuFiller asmf(pgnNode);
  pima->SetMenuFiller(DefaultMenu(), &asmf);
  pima->SpawnMenu(DefaultMenu(), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  CStaticStackArray<CGuiNode *> apgn;
  pima->GetMenuPanel()->GetEntries(apgn);
  // The third action is left out, and the other two keep the order in which they were added.
  ASSERT_EQ(apgn.Count(), 2);
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("By message"));
  EXPECT_EQ(guiGetNodeCaption(apgn[1]), CString("By command"));
  EXPECT_EQ(static_cast<CMenuItem *>(apgn[1])->mic_idCommand, IDENT("Command.Test.Stock"));

  // A target without a stock: reported, and the menu shows its placeholder.
  CGuiNode *pgnBare = Node("Bare", nullptr, Box2l{0, 0, 5, 5});
  CActionStockMenuFiller asmfBare(pgnBare);
  pima->SetMenuFiller(&asmfBare, DefaultMenu());
  // The watch starts just before the spawn, so it counts this report alone. No idle step follows:
  // the filling, its report and the placeholder are all expected by the time SpawnMenu returns.
  CGuardWatch gw;
  pima->SpawnMenu(DefaultMenu(), nullptr);
  EXPECT_EQ(gw.Count(), 1);
  apgn.Clear();
  pima->GetMenuPanel()->GetEntries(apgn);
  ASSERT_EQ(apgn.Count(), 1);
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("(empty)"));
}

TEST_F(MenuAugment, ASecondAttachIsRefusedAndAMenuTheAugmentDoesNotHoldIsReported) {
  // One watch runs through the whole test and its count adds up: 1 for the second attach, then one
  // each for enabling and spawning the unknown menu, which makes 3.
  CGuardWatch gw;
  EXPECT_EQ(guiAttachMenuAugment(pgnNode, IDENT("Menu.More")), nullptr);
  EXPECT_EQ(gw.Count(), 1);
  // The refused attach leaves the first augment in place.
  EXPECT_EQ(guiFindMenuAugment(pgnNode), pima);
  pima->EnableAutoSpawn(IDENT("Menu.None"));
  pima->SpawnMenu(IDENT("Menu.None"), nullptr);
  EXPECT_EQ(gw.Count(), 3);
  // Once added, a menu can be spawned, and GetOpenMenu names it without an idle step.
  pima->AddMenuEntry(IDENT("Menu.More"));
  pima->SpawnMenu(IDENT("Menu.More"), nullptr);
  EXPECT_EQ(pima->GetOpenMenu(), IDENT("Menu.More"));
}

TEST_F(MenuAugment, ExecutingTheNodeOpensTheMenuThatAsksForIt) {
  // No mouse press is involved here: the event sent to the node is enough to open the menu.
  pima->EnableSpawnOnExecute(DefaultMenu());
  guiSendEvent(pgnNode, IDENT("Execute event"));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(pima->GetOpenMenu(), DefaultMenu());
  // The node's end takes its menu with it.
  guiDestroyNode(pgnNode);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(MenuCount(), 0);
}

} // namespace
