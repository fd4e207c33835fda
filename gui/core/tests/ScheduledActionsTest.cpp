// Scheduled actions and action targets: phases, each action once, actions scheduled while a run goes on,
// runs nested in an action, scheduling from another thread, and what the targets answer now and later.

#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ScheduledActions.h"
#include "gui/core/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The log that the actions write to. They are plain functions without access to the fixture, so it
// is shared by the whole file and SetUp empties it.
std::vector<std::string> &ActionCalls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// The argument is read when the action runs, not when it is scheduled, so the string must live
// until then; the string literals passed here do.
INDEX NoteScheduled(void *pArgument) {
  ActionCalls().push_back(static_cast<const char *>(pArgument));
  return 1;
}

// The schedule outlives a single test, so it is emptied on both sides: a leftover action would
// upset the counts and the log of the next test.
class CScheduledActionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    gtRegisterClasses();
    guiClearScheduledActions();
    ActionCalls().clear();
  }
  void TearDown() override { guiClearScheduledActions(); }
};

TEST_F(CScheduledActionsTest, EachPhaseRunsItsOwnActionsOnce) {
  guiScheduleCallback(&NoteScheduled, (void *)"after1", nullptr, SAO_AFTER);
  guiScheduleCallback(&NoteScheduled, (void *)"before", nullptr, SAO_BEFORE);
  guiScheduleCallback(&NoteScheduled, (void *)"idle", nullptr, SAO_ONIDLE);
  guiScheduleCallback(&NoteScheduled, (void *)"after2", nullptr, SAO_AFTER);
  struct Step {
    ScheduledActionOccurrence sao;
    std::vector<std::string> astrRun;
    INDEX ctLeft;
  };
  // The steps build on each other. Four actions are scheduled; the first step takes one and leaves
  // 3, the idle step leaves 2, and the third runs both remaining ones in the order they were
  // scheduled. The repeated last phase finds nothing, which shows that a run uses its actions up.
  const Step asteps[] = {
      {SAO_BEFORE, {"before"}, 3},
      {SAO_ONIDLE, {"idle"}, 2},
      {SAO_AFTER, {"after1", "after2"}, 0},
      {SAO_AFTER, {}, 0},
  };
  for (const Step &s : asteps) {
    ActionCalls().clear();
    guiRunScheduledActions(s.sao);
    EXPECT_EQ(ActionCalls(), s.astrRun) << "phase " << s.sao;
    EXPECT_EQ(guiCountScheduledActions(), s.ctLeft) << "phase " << s.sao;
  }
}

INDEX SchedulesAnother(void *) {
  ActionCalls().push_back("first");
  guiScheduleCallback(&NoteScheduled, (void *)"second", nullptr, SAO_AFTER);
  return 1;
}

TEST_F(CScheduledActionsTest, ActionScheduledDuringARunWaitsForTheNext) {
  guiScheduleCallback(&SchedulesAnother, nullptr, nullptr, SAO_AFTER);
  guiRunScheduledActions(SAO_AFTER);
  EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"first"}));
  // The record left is "second", appended while the run was in progress; the record of the action
  // that appended it is gone.
  EXPECT_EQ(guiCountScheduledActions(), 1);
  guiRunScheduledActions(SAO_AFTER);
  EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(guiCountScheduledActions(), 0);
}

// An action that opens a modal loop: the loop's event processing runs the scheduler again.
INDEX OpensModalLoop(void *) {
  ActionCalls().push_back("modal begins");
  // The first nested run takes "inside", the second finds nothing. Neither may pick up what the
  // outer run holds: running this action again from here would recurse without end.
  guiScheduleCallback(&NoteScheduled, (void *)"inside", nullptr, SAO_AFTER);
  guiRunScheduledActions(SAO_AFTER);
  guiRunScheduledActions(SAO_AFTER);
  ActionCalls().push_back("modal ends");
  return 1;
}

TEST_F(CScheduledActionsTest, NestedRunLeavesTheOuterRunsRecords) {
  guiScheduleCallback(&OpensModalLoop, nullptr, nullptr, SAO_AFTER);
  guiScheduleCallback(&NoteScheduled, (void *)"held by the outer run", nullptr, SAO_AFTER);
  guiScheduleCallback(&NoteScheduled, (void *)"other phase", nullptr, SAO_BEFORE);
  guiRunScheduledActions(SAO_AFTER);
  EXPECT_EQ(ActionCalls(),
            (std::vector<std::string>{"modal begins", "inside", "modal ends", "held by the outer run"}));
  // What remains is the action of the other phase, which no run in this test asks for.
  EXPECT_EQ(guiCountScheduledActions(), 1);
  ActionCalls().clear();
  guiRunScheduledActions(SAO_AFTER);
  EXPECT_TRUE(ActionCalls().empty());
}

INDEX ReadsArgument(void *) {
  ActionCalls().push_back("argument " + std::to_string(guiGetCmdArgINDEX(0)) + " depth " +
                          std::to_string(guiGetCmdArgDepth()));
  return 1;
}

TEST_F(CScheduledActionsTest, ActionReadsItsOwnCopyOfTheArguments) {
  {
    // The holder's argument is overwritten after scheduling and the holder is gone before the run.
    // Reading 42 in the action therefore proves that the schedule keeps its own copy of the list.
    CCmdArgHolder cah(42);
    guiScheduleCallback(&ReadsArgument, nullptr, cah.cah_pcalList, SAO_AFTER);
    cah.cah_pcalList->cal_avarVariants[0] = CVariant();
  }
  // While the action runs, its argument list adds one level to the depth; afterwards the depth
  // must be back at this value.
  const INDEX ctDepth = guiGetCmdArgDepth();
  guiRunScheduledActions(SAO_AFTER);
  EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"argument 42 depth " + std::to_string(ctDepth + 1)}));
  EXPECT_EQ(guiGetCmdArgDepth(), ctDepth);
}

std::atomic<int> g_ctRun{0};
INDEX Count(void *) {
  g_ctRun++;
  return 1;
}

TEST_F(CScheduledActionsTest, SchedulingFromAnotherThread) {
  // The main thread runs the scheduler while another thread keeps appending (and so moving the list).
  g_ctRun = 0;
  constexpr int CT_ACTIONS = 3000;
  std::atomic<bool> bDone{false};
  // The flag is set after the last append, so the main thread's loop cannot end while actions are
  // still to come.
  std::thread th([&bDone] {
    for (int i = 0; i < CT_ACTIONS; i++) guiScheduleCallback(&Count, nullptr, nullptr, SAO_AFTER);
    bDone = true;
  });
  while (!bDone) guiRunScheduledActions(SAO_AFTER);
  th.join();
  // Catches actions appended after the loop's last run had begun. With the thread joined, nothing
  // can be added any more.
  guiRunScheduledActions(SAO_AFTER);
  // A smaller number would mean lost actions, a larger one actions that ran twice.
  EXPECT_EQ(g_ctRun.load(), CT_ACTIONS);
  EXPECT_EQ(guiCountScheduledActions(), 0);
}

TEST_F(CScheduledActionsTest, InvalidSchedulingIsRefused) {
  // Each of the three calls must raise one code guard and leave no record behind.
  CCodeGuardWatch cgw;
  guiScheduleMessage(nullptr, IDENT("Message.Test"), nullptr, SAO_AFTER);
  guiScheduleCommand(IDENT(), nullptr, SAO_AFTER);
  guiScheduleCallback(nullptr, nullptr, nullptr, SAO_AFTER);
  EXPECT_EQ(guiCountScheduledActions(), 0);
  EXPECT_EQ(cgw.Count(), 3);
}

INDEX Runs(void *) {
  ActionCalls().push_back("ran");
  return 1;
}

// Adds the command routers and one registered command, "Known", for the targets to find.
class CActionTargetTest : public CScheduledActionsTest {
protected:
  void SetUp() override {
    CScheduledActionsTest::SetUp();
    guiCreateSuperCommandRouter();
    guiCreateGlobalCommandRouter();
    // Comes after the routers are created, as it registers with the global command handler.
    CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Known", "", &Runs, nullptr);
  }
  void TearDown() override {
    // Teardown goes in the reverse order of SetUp: global router, super router, and the base
    // fixture last.
    guiDestroyGlobalCommandRouter();
    guiDestroySuperCommandRouter();
    guiClearCommandHandlers();
    CScheduledActionsTest::TearDown();
  }
};

TEST_F(CActionTargetTest, CommandTargetAnswersWhetherTheCommandRan) {
  CCommandTarget ct;
  ct.Set(IDENT("Known"), nullptr);
  EXPECT_EQ(ct.Execute(TRUE), TRUE);
  ct.Set(IDENT("Unknown"), nullptr);
  EXPECT_EQ(ct.Execute(TRUE), FALSE);

  // A router in front of the global one that blocks commands: the command is not executed, and the target
  // says so.
  CCommandRouter crBlocker;
  crBlocker.cr_ulFlags |= CRF_BLOCK_COMMANDS;
  guiAttachSubRouter(guiGetSuperCommandRouter(), &crBlocker, IDENT("Blocker"), 2000, FALSE);
  ct.Set(IDENT("Known"), nullptr);
  // The first Execute above has already logged "ran", so the log is emptied to show that the
  // blocked command adds nothing.
  ActionCalls().clear();
  EXPECT_EQ(ct.Execute(TRUE), FALSE);
  EXPECT_TRUE(ActionCalls().empty());
  // The router is a local object and must leave the chain before it goes out of scope. The
  // deferred command below also needs the way to be free.
  guiDetachCommandRouter(&crBlocker);

  // Later: TRUE at once, the command runs after the event.
  EXPECT_EQ(ct.Execute(FALSE), TRUE);
  EXPECT_TRUE(ActionCalls().empty());
  guiRunScheduledActions(SAO_AFTER);
  EXPECT_EQ(ActionCalls(), (std::vector<std::string>{"ran"}));
}

TEST_F(CActionTargetTest, MessageTargetOfAGoneReceiver) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Test.Object"));
  ASSERT_NE(pgoi, nullptr);
  CGtObject *pgo = static_cast<CGtObject *>(IGuiObject::GetObject(pgoi));
  pgo->gto_strName = "receiver";
  pgo->gto_iAnswer = 5;
  CMessageTarget mt;
  mt.Set(IDENT("Message.Ping"), pgo, nullptr);
  gtJournal().clear();
  // An immediate message returns the receiver's own answer, the 5 set above.
  EXPECT_EQ(mt.Execute(TRUE), 5);
  // A deferred one has no answer yet, so 1 only says that it was scheduled; this record is still
  // waiting when the receiver goes.
  EXPECT_EQ(mt.Execute(FALSE), 1);
  CGuiObject::Destroy(pgo);
  // Destroy alone is not the end of the object; this call frees what has been destroyed.
  guiDeleteDestroyedObjects();
  gtJournal().clear();
  // Neither the target nor the scheduled copy reaches the freed receiver.
  EXPECT_EQ(mt.Execute(TRUE), 0);
  guiRunScheduledActions(SAO_AFTER);
  EXPECT_TRUE(gtJournal().empty());
  // The record for the gone receiver is used up by the run, not kept for a later one.
  EXPECT_EQ(guiCountScheduledActions(), 0);
}

TEST_F(CActionTargetTest, RefusedTargets) {
  CCodeGuardWatch cgw;
  CCommandTarget ct;
  CMessageTarget mt;
  CCallbackTarget cbt;
  // None of the three targets has been set, so each answers FALSE or 0 and raises one code guard.
  EXPECT_EQ(ct.Execute(TRUE), FALSE);
  EXPECT_EQ(mt.Execute(TRUE), 0);
  EXPECT_EQ(cbt.Execute(TRUE), 0);
  EXPECT_EQ(cgw.Count(), 3);
  cbt.Set(&Runs, nullptr, nullptr);
  // Once set, the callback target passes on the function's own result, the 1 that Runs returns.
  EXPECT_EQ(cbt.Execute(TRUE), 1);
}

} // namespace
