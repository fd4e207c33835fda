// The command augment: a node bound to a command stays locked while no handler accepts it and unlocks on the
// next idle pass after one does; a message whose receiver went locks the node; execution now and later; the
// info-tip text from the command's description and shortcut; detaching lifts only the node's own lock.

#include "gui/augments/CommandAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "core/platform/KeyTable.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const IDENT g_idInaccessible("LockGroup.InaccessibleCommand");

// A global, because the handler is registered with a null context and has nowhere else to count.
// It outlives a test, so SetUp sets it back to 0.
int g_ctExecuted = 0;
INDEX CountExecution(void *) {
  g_ctExecuted++;
  return TRUE;
}

class CommandAugment : public CAugmentTest {
protected:
  // B (0,0)-(30,30) with its child C (5,5)-(15,15); X (40,40)-(60,60) receives messages.
  void SetUp() override {
    CAugmentTest::SetUp();
    g_ctExecuted = 0;
    pgnB = Node("B", nullptr, Box2l{0, 0, 30, 30});
    pgnC = Node("C", pgnB, Box2l{5, 5, 15, 15});
    pgnX = Node("X", nullptr, Box2l{40, 40, 60, 60});
    piB = ICommandAugment::Attach(pgnB);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use piB without
    // checking it.
    ASSERT_NE(piB, nullptr);
    ASSERT_TRUE(StepUntilIdle());
  }

  // Registers the command on the global handler with CountExecution behind it, so a run of any
  // command registered here raises the same counter. A shortcut of 0 means that none is bound.
  void Register(const char *strCommand, const char *strDescription, ULONG ulShortcut) {
    CCommandHandler *pch = guiGetGlobalCommandHandler();
    CCommandHandler::RegisterCommand(pch, strCommand, strDescription, &CountExecution, nullptr);
    if (ulShortcut != 0) CCommandHandler::BindShortcut(pch, strCommand, "", ulShortcut, CAE_DIRECT_KEYPRESS, nullptr);
  }

  CGuiNode *pgnB = nullptr, *pgnC = nullptr, *pgnX = nullptr;
  ICommandAugment *piB = nullptr;
};

TEST_F(CommandAugment, ANodeIsLockedUntilAHandlerAcceptsItsCommand) {
  piB->SetCommand(IDENT("Command.Test.NotYet"), nullptr);
  // No handler knows the command yet, and the lock is in force right after this call, without an
  // idle pass.
  piB->AllowLocking();
  EXPECT_TRUE(guiIsNodeLockedInGroup(pgnB, g_idInaccessible));
  EXPECT_TRUE(guiIsNodeLocked(pgnC)); // the subtree with it
  EXPECT_FALSE(piB->Execute(TRUE));

  Register("Command.Test.NotYet", "Not yet", 0);
  EXPECT_TRUE(guiIsNodeLockedInGroup(pgnB, g_idInaccessible)); // until the next idle pass
  // Registering a command does not touch the node. The idle pass finds the handler and lifts the
  // lock, from the child as well.
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_FALSE(guiIsNodeLocked(pgnB));
  EXPECT_FALSE(guiIsNodeLocked(pgnC));

  // TRUE runs the handler before the call returns, so the count is already 1 on the next line.
  // FALSE only schedules it: the call answers TRUE, but the count reaches 2 after the idle pass.
  EXPECT_TRUE(piB->Execute(TRUE));
  EXPECT_EQ(g_ctExecuted, 1);
  EXPECT_TRUE(piB->Execute(FALSE)); // scheduled for after the current event
  EXPECT_EQ(g_ctExecuted, 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(g_ctExecuted, 2);

  // Binding another command checks it at once.
  piB->SetCommand(IDENT("Command.Test.Unknown"), nullptr);
  // The lock comes back without an idle pass, unlike the unlocking above, which had to wait for
  // one.
  EXPECT_TRUE(guiIsNodeLockedInGroup(pgnB, g_idInaccessible));
}

TEST_F(CommandAugment, AMessageWhoseReceiverWentLocksTheNode) {
  int ctReceived = 0;
  // The handler counts through its context pointer into a local of this test, which X must not
  // outlive; X is destroyed below.
  guiSubscribeEvent(pgnX, IDENT("Message.Test.Poke"), &ctReceived, [](void *pContext, CGuiObject *) -> INDEX {
    ++*static_cast<int *>(pContext);
    return 1;
  });
  piB->SetMessage(IDENT("Message.Test.Poke"), nullptr, pgnX);
  piB->AllowLocking();
  // The receiver still exists, so allowing the locking locks nothing.
  EXPECT_FALSE(guiIsNodeLocked(pgnB));
  EXPECT_TRUE(piB->Execute(TRUE));
  EXPECT_EQ(ctReceived, 1);

  guiDestroyNode(pgnX);
  ASSERT_TRUE(StepUntilIdle()); // deletes X and runs the idle pass
  EXPECT_TRUE(guiIsNodeLockedInGroup(pgnB, g_idInaccessible));
  EXPECT_FALSE(piB->Execute(TRUE));
  // Scheduling is refused as well: with the receiver gone, FALSE comes back at once instead of a
  // promise to send later.
  EXPECT_FALSE(piB->Execute(FALSE));
}

TEST_F(CommandAugment, TheInfoTipTextJoinsDescriptionAndShortcut) {
  // The high bit joined to the key index reads as "Ctrl+" in the tip and as "c" in the modifiers.
  // The character must be one that a key types, since a -1 from kbdCharToKey would set all the
  // bits.
  const ULONG ulCtrlS = 0x80000000 | ULONG(kbdCharToKey('s'));
  Register("Command.Test.Save", "Save", ulCtrlS);
  Register("Command.Test.Plain", "Plain", 0);
  Register("Command.Test.Bare", "", 0);
  CCommandAugment *pca = static_cast<CCommandAugment *>(piB->goi_pgo);
  struct Case {
    const char *strCommand;
    std::string strTip;
  };
  // The brackets appear only with a shortcut, and an empty description without one gives an empty
  // text.
  const Case acases[] = {
      {"Command.Test.Save", "Save (Ctrl+S)"},
      {"Command.Test.Plain", "Plain"},
      {"Command.Test.Bare", ""},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strCommand);
    piB->SetCommand(IDENT(c.strCommand), nullptr);
    EXPECT_EQ(std::string(pca->GetInfoTipText().ConstData()), c.strTip);
  }
  // The loop left "Command.Test.Bare" bound, which has no shortcut to ask for.
  piB->SetCommand(IDENT("Command.Test.Save"), nullptr);
  CString strKey, strModifiers;
  piB->GetShortcutText(strKey, strModifiers, TRUE);
  EXPECT_STREQ(strModifiers.ConstData(), "c");
  // A message has no tip.
  piB->SetMessage(IDENT("Message.Test.Poke"), nullptr, pgnX);
  EXPECT_EQ(pca->GetInfoTipText().Length(), 0);
}

TEST_F(CommandAugment, RestingOnTheNodeAsksForItsTipOnlyWhenThereIsText) {
  Register("Command.Test.Save", "Save", 0);
  piB->EnableInfoTips(TRUE);
  struct Case {
    const char *strWhat;
    BOOL bMessage;
    BOOL bTip;
  };
  const Case acases[] = {{"a command with a description", FALSE, TRUE}, {"a message", TRUE, FALSE}};
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    if (c.bMessage) piB->SetMessage(IDENT("Message.Test.Poke"), nullptr, pgnX);
    else piB->SetCommand(IDENT("Command.Test.Save"), nullptr);
    // (20, 20) is inside B but outside C, which ends at 15, so the pointer rests on B itself.
    MoveTo(20, 20);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetPendingInfoTip() != nullptr, c.bTip);
    // The tip is pending before this step and shown after it, so 600 has to cover the whole delay.
    AdvanceClock(600);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetShownInfoTip() != nullptr, c.bTip);
    // B ends at x = 30 and X starts at y = 40. Leaving B lets the next case enter it afresh.
    MoveTo(50, 10); // off every node
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(CommandAugment, DetachingLiftsOnlyTheNodesOwnLock) {
  ICommandAugment *piC = ICommandAugment::Attach(pgnC);
  piC->SetCommand(IDENT("Command.Test.Unknown"), nullptr);
  piC->AllowLocking();
  // C holds its own lock for the unknown command, and its parent is now locked by hand in the same
  // group.
  guiLockNode(pgnB, g_idInaccessible);
  ASSERT_TRUE(guiIsNodeLockedInGroup(pgnC, g_idInaccessible));
  guiDestroyObject(piC);
  // The group question looks at the node's own lock only: B is still locked in this group, yet C
  // answers FALSE. guiIsNodeLocked also counts the parents.
  EXPECT_FALSE(guiIsNodeLockedInGroup(pgnC, g_idInaccessible));
  EXPECT_TRUE(guiIsNodeLocked(pgnC)); // still by its parent
  guiUnlockNode(pgnB, g_idInaccessible);
  EXPECT_FALSE(guiIsNodeLocked(pgnC));
}

TEST_F(CommandAugment, MisuseIsReported) {
  CGuardWatch gw;
  // SetUp already attached an augment to B, so a second one is refused; a null node is refused
  // too, each with one report.
  EXPECT_EQ(ICommandAugment::Attach(pgnB), nullptr);
  EXPECT_EQ(ICommandAugment::Attach(nullptr), nullptr);
  EXPECT_EQ(gw.Count(), 2);
  piB->SetCommand(IDENT("Command.Test.Unknown"), nullptr);
  piB->AllowLocking();
  piB->AllowLocking();
  // Only the repeated AllowLocking adds a report. Binding an unknown command and allowing the
  // locking once are proper use.
  EXPECT_EQ(gw.Count(), 3);
  EXPECT_FALSE(ICommandAugment::Find(pgnX) != nullptr);
}

} // namespace
