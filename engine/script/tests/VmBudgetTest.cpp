// The instruction budget: a run executes at most the budget's instructions (counted with the runs nested
// in it), then ends with its error logged; the machine's stack is back where the run found it and the next
// run goes on as usual. Without a budget nothing limits a run.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/testing/LogWatch.h"

#include <string>

namespace {

bool Logged(const CLogWatch &lw, const std::string &str) {
  for (const std::string &strLine : lw.Texts())
    if (strLine.find(str) != std::string::npos) return true;
  return false;
}

// Main: its frame entry, ten moves and the return, and the OP_END at 0 that the return goes to: 13
// instructions.
ULONG EmitStraightMain(CVmTestModule &tm) {
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(8), KL(0)});
  for (SLONG i = 0; i < 10; i++) tm.Emit(OP_MOV_L2L, {F(0), KL(i)});
  tm.Emit(OP_RET, {});
  return ulMain;
}

TEST(VmBudgetTest, ARunExecutesExactlyItsBudget) {
  struct Case {
    SQUAD ctBudget;
    bool bRuns;
  };
  const Case aCases[] = {{0, true}, {13, true}, {14, true}, {12, false}, {1, false}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.ctBudget);
    CVmTestModule tm;
    const ULONG ulMain = EmitStraightMain(tm);
    CBudget b(c.ctBudget);
    CLogWatch lw;
    EXPECT_EQ(tm.Run(ulMain) != FALSE, c.bRuns);
    EXPECT_EQ(Logged(lw, "Script run stopped: it has executed its budget of " + std::to_string(c.ctBudget) +
                             " instructions."),
              !c.bRuns);
  }
}

TEST(VmBudgetTest, ALoopWithoutEndStopsAndTheMachineGoesOn) {
  CVmTestModule tm;
  const ULONG ulLoop = tm.Emit(OP_CALL_ENTER, {KL(8), KL(0)});
  const ULONG ulTop = tm.Here();
  tm.Emit(OP_INC_L, {F(0), KL(1)});
  tm.Land(tm.EmitBranch(OP_JUMP, {}), ulTop);
  const ULONG ulMain = EmitStraightMain(tm);
  {
    CBudget b(100000);
    CLogWatch lw;
    EXPECT_FALSE(tm.Run(ulLoop, 64));
    EXPECT_TRUE(Logged(lw, "budget of 100000 instructions"));
    EXPECT_EQ(vm_slSP, 64 + 2 * VM_SLOT) << "the failed run's frames are dropped";
    // The frame entry, then 50,000 increments of the local and 49,999 jumps.
    EXPECT_EQ(tm.StackAt<ULONG>(64 + 2 * VM_SLOT + VM_SLOT), 50000u);
  }
  EXPECT_TRUE(tm.Run(ulMain)) << "no budget: the next run goes on as usual";
}

// A counted loop of ten rounds, each an increment of local 4 and the step-and-branch of local 0: its frame
// entry, the counter's start, 2 instructions a round (at 3 + 2i and 4 + 2i), the return and OP_END: 24.
TEST(VmBudgetTest, AFusedLoopStopsAtTheFirstBranchPastTheBudget) {
  struct Case {
    SQUAD ctBudget;
    bool bRuns;
    ULONG ulCounter;    // local 0 when the run ends
    ULONG ulIncrements; // local 4
  };
  const Case aCases[] = {
      {24, true, 10, 10},
      {23, false, 10, 10}, // OP_END is the 24th
      {10, false, 4, 5},   // the branch at 12 does not run; the increment at 11 did
      {11, false, 4, 5},
      {12, false, 5, 6},   // the branch at 12 ran, the increment at 13 too; the branch at 14 does not
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.ctBudget);
    CVmTestModule tm;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(8), KL(0)});
    tm.Emit(OP_MOV_L2L, {F(0), KL(0)});
    const ULONG ulTop = tm.Emit(OP_INC_L, {F(4), KL(1)});
    // The step-and-branch takes 17 bytes (a one-byte frame offset, three constants); its distance counts
    // from its end.
    tm.Emit(OP_ADD_BRA_LT_LS, {F(0), KL(1), KL(10), KL(SLONG(ulTop) - SLONG(tm.Here() + 17))});
    tm.Emit(OP_RET, {});
    CBudget b(c.ctBudget);
    CLogWatch lw;
    EXPECT_EQ(tm.Run(ulMain, 64) != FALSE, c.bRuns);
    EXPECT_EQ(Logged(lw, "budget of " + std::to_string(c.ctBudget) + " instructions"), !c.bRuns);
    EXPECT_EQ(tm.StackAt<ULONG>(64 + 3 * VM_SLOT), c.ulCounter);
    EXPECT_EQ(tm.StackAt<ULONG>(64 + 3 * VM_SLOT + 4), c.ulIncrements);
  }
}

} // namespace
