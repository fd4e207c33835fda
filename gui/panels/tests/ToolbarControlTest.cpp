// The toolbar control: the keys move the highlight over the items that can be highlighted, wrapping at the ends,
// Enter executes the highlighted item and Escape leaves the toolbar; the highlight follows the items' own
// selection; a sub-menu opened for an item hands the highlight back to it when it goes; and the active and
// the main toolbar are found.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/ToolbarControl.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int g_ctExecuted = 0;
INDEX CountExecute(void *, CGuiObject *) {
  g_ctExecuted++;
  return 1;
}

void FillOne(ULONG, IMenuPanel *pimp) { pimp->AddItem("One", IDENT("Command.Test.One"), nullptr, IDENT()); }

class ToolbarControl : public CPanelTest {
protected:
  void SetUp() override {
    CPanelTest::SetUp();
    // The frame's router hangs under the global one, so the toolbar's router has a place to connect to.
    pgnFrame = Node("Frame", nullptr, Box2l{0, 0, 200, 200});
    if (guiFindCommandHandler(IDENT("CommandHandler.TestFrame")) == nullptr) {
      guiCreateCommandHandler(IDENT("CommandHandler.TestFrame"));
    }
    ICommandRouterAugment *picra = guiGetCommandRouterAugment(pgnFrame);
    picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT("CommandHandler.TestFrame"), FALSE);
    picra->ActivateRouter(IDENT("CommandHandler.TestFrame"));
    pitc = guiCreateToolbarControl(pgnFrame, CGNodeRect(Box2l{0, 0, 200, 20}), IDENT("Toolbar"));
    ASSERT_NE(pitc, nullptr);
    pgnToolbar = pitc->GetNode();
    ASSERT_TRUE(StepUntilIdle());
  }
  // Items named by letters, each 20 pixels wide; an upper-case letter has a selection augment, a lower-case
  // one has none.
  void Items(const char *strLetters) {
    SLONG x = 0;
    for (const char *pch = strLetters; *pch != 0; pch++, x += 20) {
      const char ach[2] = {*pch, 0};
      CGuiNode *pgn = Node(ach, pgnToolbar, Box2l{x, 0, x + 20, 20});
      if (*pch >= 'A' && *pch <= 'Z') guiAttachSelectionAugment(pgn);
      guiSubscribeEvent(pgn, IDENT("Message.Execute"), nullptr, &CountExecute, "Test");
      pitc->AddItem(pgn);
    }
    ASSERT_TRUE(StepUntilIdle());
  }
  CGuiNode *Item(const char *strName) { return guiFindChild(pgnToolbar, IDENT(strName), GFC_HIDDEN); }
  std::string Highlighted() {
    CGuiNode *pgn = pitc->GetSelectedItem();
    return pgn == nullptr ? "none" : guiGetNodeIdent(pgn).ConstData();
  }
  void Activate() {
    IActivationAugment::Find(pgnToolbar)->Activate(IDENT());
    ASSERT_TRUE(StepUntilIdle());
  }

  CGuiNode *pgnFrame = nullptr;
  IToolbarControl *pitc = nullptr;
  CGuiNode *pgnToolbar = nullptr;
};

TEST_F(ToolbarControl, ArrowKeysWrapAndSkipItemsThatCannotBeHighlighted) {
  Items("AbCdE");
  Activate();
  ASSERT_EQ(guiGetActiveToolbar(), pitc);
  struct Step {
    INDEX iScan;
    const char *strHighlight;
  };
  const Step asteps[] = {
      {SCAN_RIGHT, "A"}, // nothing highlighted: the first that can be
      {SCAN_RIGHT, "C"}, {SCAN_RIGHT, "E"}, {SCAN_RIGHT, "A"}, // from the last it wraps to the first
      {SCAN_LEFT, "E"},  // and back
      {SCAN_LEFT, "C"},  {SCAN_HOME, "A"},  {SCAN_END, "E"},
  };
  for (const Step &s : asteps) {
    Key(s.iScan);
    StepUntilIdle();
    EXPECT_EQ(Highlighted(), s.strHighlight) << "after key " << s.iScan;
  }
  // One highlight at a time: the others were deselected as it moved.
  EXPECT_FALSE(ISelectionAugment::IsSelectedIn(guiFindSelectionAugment(Item("A")), IDENT("SelectionGroup.Default")));
  EXPECT_TRUE(ISelectionAugment::IsSelectedIn(guiFindSelectionAugment(Item("E")), IDENT("SelectionGroup.Default")));
}

TEST_F(ToolbarControl, NextWithOneSelectableItemAlreadyHighlightedChangesNothing) {
  Items("aBc");
  Activate();
  pitc->SetSelectedItem(Item("B"), FALSE);
  ASSERT_EQ(Highlighted(), "B");
  for (INDEX iScan : {SCAN_RIGHT, SCAN_LEFT}) {
    Key(iScan);
    StepUntilIdle();
    EXPECT_EQ(Highlighted(), "B");
  }
}

TEST_F(ToolbarControl, TheHighlightFollowsTheItemsOwnSelection) {
  Items("ABC");
  // Selected by other means (the mouse hovering it, say): the toolbar takes it as its highlight.
  ISelectionAugment::Select(guiFindSelectionAugment(Item("B")), IDENT("SelectionGroup.Default"));
  EXPECT_EQ(Highlighted(), "B");
  ISelectionAugment::Select(guiFindSelectionAugment(Item("C")), IDENT("SelectionGroup.Default"));
  EXPECT_EQ(Highlighted(), "C");
  EXPECT_FALSE(ISelectionAugment::IsSelectedIn(guiFindSelectionAugment(Item("B")), IDENT("SelectionGroup.Default")));
  ISelectionAugment::Deselect(guiFindSelectionAugment(Item("C")), IDENT("SelectionGroup.Default"));
  EXPECT_EQ(Highlighted(), "none");
}

TEST_F(ToolbarControl, EnterExecutesTheHighlightedItemAndEscapeLeavesTheToolbar) {
  Items("AB");
  Activate();
  g_ctExecuted = 0;
  Key(SCAN_ENTER);
  StepUntilIdle();
  EXPECT_EQ(g_ctExecuted, 0) << "nothing highlighted";
  Key(SCAN_RIGHT);
  Key(SCAN_ENTER);
  StepUntilIdle();
  EXPECT_EQ(g_ctExecuted, 1);
  Key(SCAN_ESCAPE);
  StepUntilIdle();
  EXPECT_FALSE(IActivationAugment::Find(pgnToolbar)->IsActive(IDENT("ActivationGroup.ActiveToolbar")));
  EXPECT_EQ(guiGetActiveToolbar(), nullptr);
  EXPECT_EQ(Highlighted(), "none") << "leaving the toolbar takes the highlight off an item the mouse is not on";
}

TEST_F(ToolbarControl, DeactivationKeepsTheHighlightOnTheItemUnderTheMouse) {
  Items("AB");
  Activate();
  pitc->SetSelectedItem(Item("B"), FALSE);
  InjectMouseMove(30, 10); // over B
  StepUntilIdle();
  IActivationAugment::Find(pgnToolbar)->Deactivate(nullptr, IDENT());
  StepUntilIdle();
  EXPECT_EQ(Highlighted(), "B");
  // Keep-hovered removal of the highlight leaves it too; a plain one does not.
  pitc->SetSelectedItem(nullptr, TRUE);
  EXPECT_EQ(Highlighted(), "B");
  pitc->SetSelectedItem(nullptr, FALSE);
  EXPECT_EQ(Highlighted(), "none");
}

TEST_F(ToolbarControl, ASubMenuThatGoesHandsTheHighlightBackToItsItem) {
  Items("ABC");
  Activate();
  pitc->SetSelectedItem(Item("A"), FALSE);
  CCustomMenuFiller cmf(0, &FillOne);
  IMenuPanel *pimp = pitc->OpenSubMenu(Item("B"), &cmf);
  ASSERT_NE(pimp, nullptr);
  StepUntilIdle();
  EXPECT_EQ(pitc->GetSubMenu(), pimp);
  EXPECT_EQ(pitc->GetOpenedItem(), Item("B"));
  EXPECT_TRUE(ISelectionAugment::IsSelectedIn(guiFindSelectionAugment(Item("B")),
                                              IDENT("SelectionGroup.OpenedToolbarItem")));
  // Navigation goes on from the opened item.
  CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.Toolbar"));
  ASSERT_NE(pch, nullptr);
  EXPECT_EQ(pch->ExecuteCommand(pgnToolbar, IDENT("Command.GotoNextToolbarItem"), nullptr, nullptr), 1);
  EXPECT_EQ(Highlighted(), "C");
  Activate();

  // The menu ends by itself (chosen, or closed from outside): the opened item is highlighted again.
  guiDestroyNode(pimp->GetNode());
  StepUntilIdle();
  EXPECT_EQ(pitc->GetSubMenu(), nullptr);
  EXPECT_EQ(Highlighted(), "B");
  EXPECT_EQ(pitc->GetOpenedItem(), nullptr);
  EXPECT_FALSE(ISelectionAugment::IsSelectedIn(guiFindSelectionAugment(Item("B")),
                                               IDENT("SelectionGroup.OpenedToolbarItem")));
  EXPECT_EQ(MenuCount(), 0);
}

TEST_F(ToolbarControl, ClosingTheSubMenuAndTheToolbarLeaveNoMenuBehind) {
  Items("AB");
  CCustomMenuFiller cmf(0, &FillOne);
  ASSERT_NE(pitc->OpenSubMenu(Item("A"), &cmf), nullptr);
  // Opening another closes the first.
  ASSERT_NE(pitc->OpenSubMenu(Item("B"), &cmf), nullptr);
  StepUntilIdle();
  EXPECT_EQ(MenuCount(), 1);
  EXPECT_EQ(pitc->GetOpenedItem(), Item("B"));
  pitc->CloseSubMenu();
  StepUntilIdle();
  EXPECT_EQ(MenuCount(), 0);
  CGuardWatch gw;
  pitc->CloseSubMenu();
  EXPECT_EQ(gw.Count(), 1) << "no sub-menu to close";
  CGuiNode *pgnStranger = Node("Stranger", nullptr, Box2l{0, 0, 5, 5});
  EXPECT_EQ(pitc->OpenSubMenu(pgnStranger, &cmf), nullptr);
  EXPECT_EQ(gw.Count(), 2) << "not one of its items";

  ASSERT_NE(pitc->OpenSubMenu(Item("A"), &cmf), nullptr);
  StepUntilIdle();
  guiDestroyNode(pgnToolbar);
  StepUntilIdle();
  EXPECT_EQ(MenuCount(), 0);
}

TEST_F(ToolbarControl, AnItemChosenInTheSubMenuClosesItAndLeavesTheToolbar) {
  Items("AB");
  Activate();
  CCustomMenuFiller cmf(0, &FillOne);
  IMenuPanel *pimp = pitc->OpenSubMenu(Item("B"), &cmf);
  ASSERT_NE(pimp, nullptr);
  Activate();
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  ASSERT_EQ(apgn.Count(), 1);
  // The whole menu hierarchy collapses: the sub-menu goes and the toolbar is left.
  static_cast<CMenuItem *>(apgn[0])->ExecuteItem();
  StepUntilIdle();
  EXPECT_EQ(MenuCount(), 0);
  EXPECT_EQ(pitc->GetSubMenu(), nullptr);
  EXPECT_EQ(pitc->GetOpenedItem(), nullptr);
  EXPECT_FALSE(IActivationAugment::Find(pgnToolbar)->IsActive(IDENT("ActivationGroup.ActiveToolbar")));
}

TEST_F(ToolbarControl, TheMainToolbarIsFoundUntilItGoes) {
  EXPECT_EQ(guiGetMainToolbar(), nullptr);
  guiSetMainToolbar(pgnToolbar);
  EXPECT_EQ(guiGetMainToolbar(), pgnToolbar);
  guiDestroyNode(pgnToolbar);
  StepUntilIdle();
  EXPECT_EQ(guiGetMainToolbar(), nullptr);
  guiSetMainToolbar(nullptr);
}

} // namespace
