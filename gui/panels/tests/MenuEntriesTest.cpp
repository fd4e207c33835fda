// Menu entries: a spawner outside any menu opens a menu of its own, shortcut texts and the sizes they give,
// a press dragged off an item chooses nothing, the ways a check toggles and whether the menus stay, and the
// disabled look of an item whose command cannot run (never of a check).

#include "core/base/Memory.h"
#include "core/platform/KeyTable.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/CommandAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The command is registered with a null context, so its runs are counted in a global. SetUp clears
// it for each test.
int g_ctEntryRuns = 0;
INDEX CountEntryRun(void *) {
  g_ctEntryRuns++;
  return 1;
}


class MenuEntries : public CPanelTest {
protected:
  void SetUp() override {
    CPanelTest::SetUp();
    g_ctEntryRuns = 0;
    // Registered before any menu opens, so that entries naming this command have one that can run.
    CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.Test.Run", "", &CountEntryRun, nullptr);
  }

  // A menu filled by the function, below (10, 10, 40, 20), nothing highlighted.
  IMenuPanel *Open(FFillCustomMenu pfFill) {
    CCustomMenuFiller cmf(0, pfFill);
    IMenuPanel *pimp = guiSpawnMenu(Root(), &cmf, nullptr, Box2l{10, 10, 40, 20}, GNS_BOTTOM, FALSE);
    // An EXPECT, since the fatal ASSERT macros return without a value and this method must return
    // the menu.
    EXPECT_TRUE(StepUntilIdle());
    return pimp;
  }
  // Entries count from 0 in menu order. An index past the end gives null; a negative one is not
  // checked for.
  static CGuiNode *Entry(IMenuPanel *pimp, INDEX i) {
    CStaticStackArray<CGuiNode *> apgn;
    pimp->GetEntries(apgn);
    return i < apgn.Count() ? apgn[i] : nullptr;
  }
};

TEST_F(MenuEntries, ASpawnerOutsideAnyMenuOpensAMenuOfItsOwnUnderTheRoot) {
  CGuiNode *pgnHolder = Node("Holder", nullptr, Box2l{10, 10, 110, 30});
  CCustomMenuFiller cmf(0, [](ULONG, IMenuPanel *pimp) { pimp->AddItem("Inside", IDENT(), nullptr, IDENT()); });
  // The spawner is 100 wide in a holder that starts at x = 10, so its right edge, and with it the
  // left edge of the menu, is at 110.
  IMenuSpawner *pims = guiCreateMenuSpawner(pgnHolder, CGNodeRect(0, 0, 100, 20), &cmf, IDENT("Spawner"));
  ASSERT_NE(pims, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  guiSendMessage(pims->GetNode(), IDENT("Message.Execute"));
  ASSERT_TRUE(StepUntilIdle());
  // The spawner sits in no menu, so the one it opens has no parent menu and is itself the top of
  // the chain.
  IMenuPanel *pimp = guiGetTopMenu();
  ASSERT_NE(pimp, nullptr);
  EXPECT_EQ(guiGetParent(pimp->GetNode()), guiGetRootNode());
  EXPECT_EQ(guiGetNodeCaption(Entry(pimp, 0)), CString("Inside"));
  // Opened to the right of the spawner's box, its first entry highlighted.
  EXPECT_EQ(BoxOf(pimp).x0, 110);
  EXPECT_EQ(pimp->GetSelectedEntry(), Entry(pimp, 0));
}

TEST_F(MenuEntries, ShortcutsShowShortOrLongAndWidenTheItem) {
  const ULONG ulKeyS = 49; // the key S
  CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.Test.Save", "", &CountEntryRun, nullptr);
  CCommandHandler::BindShortcut(guiGetSuperCommandHandler(), "Command.Test.Save", "",
                                ulKeyS | KEY_MOD_CTRL | KEY_MOD_SHIFT, CAE_DIRECT_KEYPRESS, nullptr);
  IMenuPanel *pimp = Open([](ULONG, IMenuPanel *pimp) {
    pimp->AddItem("Save", IDENT("Command.Test.Save"), nullptr, IDENT());
    // The same caption with a command that has no shortcut, to compare the widths.
    pimp->AddItem("Save", IDENT("Command.Test.Run"), nullptr, IDENT());
  });
  CGuiNode *pgnSave = Entry(pimp, 0);
  ICommandAugment *pica = ICommandAugment::Find(pgnSave);
  ASSERT_NE(pica, nullptr);
  CString strKey, strModifiers;
  // The short form gives key and modifiers apart, one letter for each modifier. The long form
  // below puts everything into the first string and leaves the second empty.
  pica->GetShortcutText(strKey, strModifiers, TRUE);
  EXPECT_EQ(strKey, CString("S"));
  EXPECT_EQ(strModifiers, CString("cs"));
  pica->GetShortcutText(strKey, strModifiers, FALSE);
  EXPECT_EQ(strKey, CString("Ctrl+Shift+S"));
  EXPECT_EQ(strModifiers, CString(""));

  // Every character of the test font is 7 wide; the caption is 28 wide and 12 high, the margins 15. Entries
  // of a panel show the long form: 28 + 30 + 84 + 15 + 3.
  EXPECT_EQ(pgnSave->GetPreferredSize(), (Vector2l{160, 15}));
  static_cast<IMenuItem *>(CGuiObject::GetInterface(pgnSave))->UseLongShortcuts(FALSE);
  // In the short form the key takes 7 and the two modifier letters 14, so the width is 97 instead
  // of 160, where "Ctrl+Shift+S" takes 12 * 7 = 84. The height stays 15. Without a shortcut the
  // gap of 15 goes too, which leaves 61.
  EXPECT_EQ(pgnSave->GetPreferredSize(), (Vector2l{28 + 30 + 7 + 14 + 15 + 3, 15}));
  EXPECT_EQ(Entry(pimp, 1)->GetPreferredSize(), (Vector2l{28 + 30 + 3, 15})) << "no shortcut";
}

TEST_F(MenuEntries, APressDraggedOffAnItemChoosesNothing) {
  IMenuPanel *pimp = Open([](ULONG, IMenuPanel *pimp) {
    pimp->AddItem("Run", IDENT("Command.Test.Run"), nullptr, IDENT());
  });
  CGuiNode *pgnMenu = pimp->GetNode();
  // The item lies below the 2-pixel frame, 15 high.
  MoveIn(pgnMenu, 10, 8);
  ButtonIn(pgnMenu, 10, 8, 0, TRUE);
  // The point 1, 1 is in the frame: off the item but still inside the menu, so the release neither
  // chooses the item nor counts as a click outside.
  MoveIn(pgnMenu, 1, 1);
  ButtonIn(pgnMenu, 1, 1, 0, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(g_ctEntryRuns, 0);
  EXPECT_EQ(MenuCount(), 1);
  // Press and release on the same point of the item do choose it, which shows that the drag alone
  // made the difference.
  ClickIn(pgnMenu, 10, 8);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(g_ctEntryRuns, 1);
  EXPECT_EQ(MenuCount(), 0);
}

TEST_F(MenuEntries, ChecksToggleAndCloseTheMenusOnlyOnAPlainClick) {
  enum Action { PLAIN_CLICK, SHIFT_CLICK, RIGHT_CLICK, ENTER };
  struct Case {
    const char *strAction;
    Action a;
    INDEX ctMenusAfter;
  };
  const Case acases[] = {
      {"a plain click", PLAIN_CLICK, 0},
      {"Shift and a click", SHIFT_CLICK, 1},
      {"a right click", RIGHT_CLICK, 1},
      {"Enter on the highlighted check", ENTER, 1},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strAction);
    IMenuPanel *pimp = Open([](ULONG, IMenuPanel *pimp) {
      IMenuCheck *pimc = pimp->AddCheck("Wrap");
      pimc->SetCommand(IDENT("Command.Test.Run"), nullptr);
    });
    CGuiNode *pgnMenu = pimp->GetNode();
    // A plain click closes the menu and destroys the check with it. The handle then gives null,
    // where a plain pointer would dangle.
    const Handle<CGuiNode> hgnCheck(Entry(pimp, 0));
    ASSERT_FALSE(static_cast<IMenuCheck *>(CGuiObject::GetInterface(hgnCheck.Get()))->IsChecked());
    switch (c.a) {
    case PLAIN_CLICK: ClickIn(pgnMenu, 10, 8); break;
    case SHIFT_CLICK:
      InjectKey(SCAN_LSHIFT, TRUE);
      ClickIn(pgnMenu, 10, 8);
      InjectKey(SCAN_LSHIFT, FALSE);
      break;
    case RIGHT_CLICK: ClickIn(pgnMenu, 10, 8, 1); break;
    case ENTER:
      // The menu opens with nothing highlighted, so the check is highlighted first to give Enter a
      // target.
      pimp->GotoNextItem();
      Key(SCAN_ENTER);
      break;
    }
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(g_ctEntryRuns, 1) << "toggled: the check's command runs at once";
    EXPECT_EQ(MenuCount(), c.ctMenusAfter);
    // The state can be read only where the menu stayed open; after the plain click the run of the
    // command is the sign of the toggle.
    if (CGuiNode *pgnCheck = hgnCheck.Get()) {
      EXPECT_TRUE(static_cast<IMenuCheck *>(CGuiObject::GetInterface(pgnCheck))->IsChecked());
    }
    // The pointer to the menu's node is valid only while the menu is open, hence the count first.
    // The menu must go before the next case opens its own and counts again.
    if (MenuCount() > 0) guiDestroyNode(pgnMenu);
    ASSERT_TRUE(StepUntilIdle());
    // SetUp runs once per test, not per case, so the count is cleared here.
    g_ctEntryRuns = 0;
  }
}

TEST_F(MenuEntries, AnItemWhoseCommandCannotRunIsDrawnDisabledACheckNever) {
  IMenuPanel *pimp = Open([](ULONG, IMenuPanel *pimp) {
    pimp->AddItem("Gone", IDENT("Command.Test.Missing"), nullptr, IDENT());
    pimp->AddCheck("Gone")->SetCommand(IDENT("Command.Test.Missing"), nullptr);
  });
  // Each painted into its own strip of the window's canvas, 100 x 15; the captions lie at the text offset.
  CDrawPort dpItem = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 100, 15});
  // The strips cover rows 0 to 14 and 20 to 34, so the ink of one entry cannot be counted for the
  // other.
  CDrawPort dpCheck = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 20, 100, 35});
  EXPECT_TRUE(Entry(pimp, 0)->OnPaint(&dpItem));
  EXPECT_TRUE(Entry(pimp, 1)->OnPaint(&dpCheck));
  // Counts the pixels of exactly this colour in the rows from y0 up to but not including y1, over
  // the strip's full width of 100.
  auto Count = [&](SLONG y0, SLONG y1, COLOR col) {
    int ct = 0;
    for (SLONG y = y0; y < y1; y++) {
      for (SLONG x = 0; x < 100; x++) ct += Pixel(x, y) == col;
    }
    return ct;
  };
  const COLOR colDisabled = guiGetColor(IDENT("Color.Text_Disabled"));
  const COLOR colText = guiGetColor(IDENT("Color.Text_Normal"));
  // "Gone": four glyphs of 5 x 7 ink each.
  EXPECT_EQ(Count(0, 15, colDisabled), 4 * 35);
  // Both captions read "Gone", so the same 4 * 35 = 140 pixels are expected of each. For the check
  // all of them are in the normal colour and none in the disabled one.
  EXPECT_EQ(Count(20, 35, colDisabled), 0);
  EXPECT_EQ(Count(20, 35, colText), 4 * 35);
}

TEST_F(MenuEntries, TheSameFillerAfterItsSourceIsGoneAndTheFirstOfTwoRegistrations) {
  // Made on the heap so that it can be deleted before its clone is used. "Row 7" then shows that
  // the clone carries both the function and the number 7.
  CCustomMenuFiller *pcmf =
      memNew<CCustomMenuFiller>(7, [](ULONG ulData, IMenuPanel *pimp) {
        pimp->AddItem(CString("Row ") + CString(std::to_string(ulData).c_str()), IDENT(), nullptr, IDENT());
      });
  CMenuFiller *pmfClone = pcmf->Clone();
  memDeleteObject(pcmf);
  IMenuPanel *pimp = guiSpawnMenu(Root(), pmfClone, nullptr, Box2l{10, 10, 40, 20}, GNS_BOTTOM, FALSE);
  EXPECT_EQ(guiGetNodeCaption(Entry(pimp, 0)), CString("Row 7"));
  // The clone belongs to the caller, who deletes it once the menu is filled.
  memDeleteObject(pmfClone);

  guiRegisterContextMenu(IDENT("ContextMenu.Test"), 1, [](ULONG, CGuiObject *pgoMenu) {
    static_cast<IMenuPanel *>(CGuiObject::GetInterface(pgoMenu))->AddItem("First", IDENT(), nullptr, IDENT());
  });
  // A second registration under the same ident does not replace the first: the menu's first entry
  // is still "First".
  guiRegisterContextMenu(IDENT("ContextMenu.Test"), 2, [](ULONG, CGuiObject *pgoMenu) {
    static_cast<IMenuPanel *>(CGuiObject::GetInterface(pgoMenu))->AddItem("Second", IDENT(), nullptr, IDENT());
  });
  CContextMenuFiller cmf(IDENT("ContextMenu.Test"));
  pimp = guiSpawnMenu(Root(), &cmf, nullptr, Box2l{10, 10, 40, 20}, GNS_BOTTOM, FALSE);
  EXPECT_EQ(guiGetNodeCaption(Entry(pimp, 0)), CString("First"));

  CContextMenuFiller cmfUnknown(IDENT("ContextMenu.Unknown"));
  // The watch starts after the registered menu was opened, so the one report is that of the
  // unknown ident. The menu still opens, with the placeholder as its entry.
  CGuardWatch gw;
  pimp = guiSpawnMenu(Root(), &cmfUnknown, nullptr, Box2l{10, 10, 40, 20}, GNS_BOTTOM, FALSE);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(guiGetNodeCaption(Entry(pimp, 0)), CString("(empty)"));
}

} // namespace
