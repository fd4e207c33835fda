// The instructions that do the work of two: the step and the test of a counted loop (OP_ADD_BRA_*), two
// 4-byte arguments pushed at once (OP_PUSH2_L), an argument worked out into its slot (OP_PUSH_ADD_L,
// OP_PUSH_SUB_L) and the pop of a 4-byte result with the drop of the arguments (OP_CALL_EXIT_L), and the
// return through the decoded instruction a call leaves in its frame. Each is run by hand for its result and
// its checks; compiled programs whose loops and calls take them give the results worked out from their source.
// The return of a 4-byte value moves it into the result slot and returns in one instruction (OP_RET_L).

#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/tests/VmTestSupport.h"

#include "core/base/Exception.h"
#include "engine/script/ScriptVerifier.h"

#include <gtest/gtest.h>

#include "core/testing/LogWatch.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// An instruction whose last operand is a branch distance, landed later.
CVmTestModule::CFixup EmitWithDistance(CVmTestModule &tm, UWORD uwOpcode, const std::vector<CVmOperand> &aOperands) {
  const SLONG slZero = 0;
  const ULONG ulData = tm.Constant(&slZero, 4);
  std::vector<CVmOperand> aAll(aOperands);
  aAll.push_back(M(OPM_DATA, SLONG(ulData)));
  vm_pscmCurrent = tm.tm_pscm;
  vm_ulIP = tm.tm_ulCursor;
  scrEmitOpcode(uwOpcode, 0);
  for (const CVmOperand &vo : aAll) {
    if (vo.vo_eKind == CVmOperand::FRAME) {
      scrEmitOperand(SWORD(vo.vo_slValue), FALSE, FALSE);
    } else if (vo.vo_eKind == CVmOperand::MODE) {
      scrEmitModeOperand(vo.vo_ubMode, vo.vo_slValue);
    } else {
      const ULONG ulOffset = tm.Constant(vo.vo_aubConstant, vo.vo_ctConstant);
      scrEmitImmediate(&ulOffset, 4);
    }
  }
  tm.tm_ulCursor = vm_ulIP;
  return {ulData, tm.tm_ulCursor};
}

struct CStepCase {
  const char *strName;
  UWORD uwOpcode;
  SLONG slStart;
  SLONG slStep;
  SLONG slLimit;
  SLONG slCounter; // after the step
  bool bTaken;
};

[[maybe_unused]] void PrintTo(const CStepCase &c, std::ostream *pos) { *pos << c.strName; }

const CStepCase g_aStepCases[] = {
    {"3 + 1 < 5 branches", OP_ADD_BRA_LT_LS, 3, 1, 5, 4, true},
    {"4 + 1 < 5 falls through", OP_ADD_BRA_LT_LS, 4, 1, 5, 5, false},
    {"4 + 1 <= 5 branches", OP_ADD_BRA_LE_LS, 4, 1, 5, 5, true},
    {"5 + 1 <= 5 falls through", OP_ADD_BRA_LE_LS, 5, 1, 5, 6, false},
    {"3 - 2 > 0 branches", OP_ADD_BRA_GT_LS, 3, -2, 0, 1, true},
    {"1 - 2 > 0 falls through", OP_ADD_BRA_GT_LS, 1, -2, 0, -1, false},
    {"1 - 1 >= 0 branches", OP_ADD_BRA_GE_LS, 1, -1, 0, 0, true},
    {"0 - 1 >= 0 falls through", OP_ADD_BRA_GE_LS, 0, -1, 0, -1, false},
    // The counter wraps as a 32-bit addition does, and the comparison is signed.
    {"the largest value + 1 wraps below the limit", OP_ADD_BRA_LT_LS, 0x7FFFFFFF, 1, 0, SLONG(0x80000000u), true},
};

class VmStepBranchTest : public testing::TestWithParam<CStepCase> {};

// Main: the counter at its first local, the step, then a marker written only when the branch is not taken.
TEST_P(VmStepBranchTest, AddsTheStepAndBranchesWhileTheConditionHolds) {
  const CStepCase &c = GetParam();
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_MOV_L2L, {F(0), KL(c.slStart)});
  const auto fx = EmitWithDistance(tm, c.uwOpcode, {F(0), KL(c.slStep), KL(c.slLimit)});
  tm.Emit(OP_MOV_L2L, {F(8), KL(2)});
  tm.Land(fx, tm.Here());
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME), c.slCounter);
  EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME + 8), c.bTaken ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, VmStepBranchTest, testing::ValuesIn(g_aStepCases), CVmCaseName());

// A loop of nothing but its step and test, and one of nothing but a comparison and branch: the budget stops
// each (the branch back is where the budget is looked at).
TEST(VmStepBranchTest, TheBudgetStopsALoopOfOneFusedInstruction) {
  struct Case {
    const char *strName;
    UWORD uwOpcode;
    std::vector<CVmOperand> aOperands;
    ULONG ulCounter; // the first local after the stopped run
  };
  const Case aCases[] = {
      // The frame entry and 999 steps make the budget of 1000.
      {"a step that never reaches its limit", OP_ADD_BRA_LT_LS, {F(0), KL(1), KL(0x7FFFFFFF)}, 999},
      {"a comparison that never holds", OP_BRA_NOT_LT_LS, {F(0), KL(0)}, 0},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    CVmTestModule tm;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    const ULONG ulTop = tm.Here();
    tm.Land(EmitWithDistance(tm, c.uwOpcode, c.aOperands), ulTop);
    tm.Emit(OP_RET, {});
    CBudget b(1000);
    CLogWatch lw;
    EXPECT_FALSE(tm.Run(ulMain, 64));
    EXPECT_EQ(lw.CountContaining("Script run stopped: it has executed its budget of 1000 instructions."), 1);
    EXPECT_EQ(tm.StackAt<ULONG>(64 + 3 * VM_SLOT), c.ulCounter);
    EXPECT_EQ(vm_slSP, 64 + 2 * VM_SLOT) << "the failed run's frames are dropped";
  }
}

TEST(VmStepBranchTest, ACounterOutsideTheStackEndsTheRun) {
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  const ULONG ulTop = tm.Here();
  tm.Land(EmitWithDistance(tm, OP_ADD_BRA_LT_LS, {M(OPM_FRAME_S16, 20000), KL(1), KL(10)}), ulTop);
  tm.Emit(OP_RET, {});
  CLogWatch lw;
  EXPECT_FALSE(tm.Run(ulMain));
  EXPECT_EQ(lw.CountContaining("lies outside its area"), 1);
  EXPECT_EQ(vm_slSP, 2 * VM_SLOT);
}

// Two arguments pushed at once lie as two pushes would leave them: the first below the second; the end of the
// call pops the result slot (the top) and then drops the arguments.
TEST(VmCallExitTest, PushesTwoSlotsAndPopsTheResultWithTheArguments) {
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_PUSH2_L, {KL(7), KL(-9)});
  tm.Emit(OP_PUSH2_L, {KL(11), KL(13)});
  tm.Emit(OP_CALL_EXIT_L, {F(0), KL(2 * VM_SLOT)});
  tm.Emit(OP_POP_L, {F(4)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME), 13) << "the result slot is the top slot";
  EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME + 4), 7) << "the two slots below it were dropped";
  // The first push's second slot, above the locals and the 7.
  EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME + 16 + VM_SLOT), -9);
}

TEST(VmCallExitTest, DroppingMoreThanTheStackHoldsEndsTheRun) {
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_PUSH2_L, {KL(1), KL(2)});
  tm.Emit(OP_CALL_EXIT_L, {F(0), KL(1000)});
  tm.Emit(OP_RET, {});
  CLogWatch lw;
  EXPECT_FALSE(tm.Run(ulMain));
  EXPECT_EQ(lw.CountContaining("Script stack underflow"), 1);
  EXPECT_EQ(vm_slSP, 2 * VM_SLOT);
}

// An argument of one addition or subtraction is pushed as its own slot: the sum wraps at 32 bits, and the
// slot's upper bytes are clear as a push leaves them.
TEST(VmPushSumTest, PushesTheSumOrDifferenceInASlot) {
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_MOV_L2L, {F(0), KL(-1)});
  tm.Emit(OP_PUSH_ADD_L, {KL(0x7FFFFFFF), KL(1)});
  tm.Emit(OP_PUSH_SUB_L, {KL(3), F(0)});
  tm.Emit(OP_PUSH_SUB_L, {KL(3), KL(5)});
  tm.Emit(OP_POP_L, {F(8)});
  tm.Emit(OP_POP_L, {F(4)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME + 8), -2);
  EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME + 4), 4) << "3 - (-1)";
  // The first push, still above the locals: 0x7FFFFFFF + 1 wraps to the smallest value, in a clear slot.
  EXPECT_EQ(tm.StackAt<UQUAD>(VM_MAIN_FRAME + 16), UQUAD(0x80000000u));
}

TEST(VmPushSumTest, AnOperandOutsideTheStackOrAFullStackEndsTheRun) {
  struct Case {
    const char *strName;
    UWORD uwOpcode;
    bool bLoop; // pushed again and again
    std::vector<CVmOperand> aOperands;
    const char *strExpected;
  };
  const Case aCases[] = {
      {"a sum of an operand past the stack", OP_PUSH_ADD_L, false, {M(OPM_FRAME_S16, 20000), KL(1)},
       "lies outside its area"},
      {"a difference of an operand below the stack", OP_PUSH_SUB_L, false, {KL(1), M(OPM_FRAME_S16, -20000)},
       "lies outside its area"},
      {"sums pushed without end", OP_PUSH_ADD_L, true, {KL(1), KL(2)}, "Fatal error in script execution: stack overflow."},
      {"differences pushed without end", OP_PUSH_SUB_L, true, {KL(1), KL(2)},
       "Fatal error in script execution: stack overflow."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    CVmTestModule tm;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    const ULONG ulTop = tm.Here();
    tm.Emit(c.uwOpcode, {c.aOperands[0], c.aOperands[1]});
    if (c.bLoop) tm.Land(tm.EmitBranch(OP_JUMP, {}), ulTop);
    tm.Emit(OP_RET, {});
    CLogWatch lw;
    EXPECT_FALSE(tm.Run(ulMain));
    EXPECT_EQ(lw.CountContaining(c.strExpected), 1);
    EXPECT_EQ(vm_slSP, 2 * VM_SLOT) << "the failed run's frames are dropped";
  }
}

// A call from the decoded form leaves the decoded instruction to return to in its frame's return word, as a
// hint beside the instruction pointer: whatever the upper half of the word holds (a wrong index, one past the
// code, a plain word without a hint), the return goes back behind the call.
TEST(VmReturnTest, AReturnGoesBehindItsCallWhateverIndexTheFrameHolds) {
  const ULONG aulUpper[] = {0x80000000u, 0x80000001u, 0xFFFFFFFFu, 0x0u};
  for (const ULONG ulUpper : aulUpper) {
    SCOPED_TRACE(ulUpper);
    CVmTestModule tm;
    CMetaGlobal &mgCallee = *memNew<CMetaGlobal>("callee", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
    tm.tm_pscm->AddFunction(&mgCallee);
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    tm.Emit(OP_CALL, {F(0), KL(0)});
    tm.Emit(OP_MOV_L2L, {F(0), KL(42)});
    tm.Emit(OP_RET, {});
    mgCallee.mg_iCodePosition = INDEX(tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)}));
    tm.Emit(OP_MOV_L2L, {F(VM_FRAME_RETURN + 4), KL(SLONG(ulUpper))});
    tm.Emit(OP_RET, {});
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME), 42);
    EXPECT_EQ(vm_slSP, 0);
  }
}

// OP_RET_L stores its value into its target, then returns as OP_RET: behind the call, or in the outermost
// frame by ending the run; the value may lie behind a pointer.
TEST(VmReturnTest, AReturnWithItsValueStoresItThenReturns) {
  struct Case {
    const char *strName;
    bool bPointer; // the value through a pointer in the callee's frame
  };
  const Case aCases[] = {{"a value in the frame", false}, {"a value through a pointer", true}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    CVmTestModule tm;
    CMetaGlobal &mgCallee = *memNew<CMetaGlobal>("callee", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
    tm.tm_pscm->AddFunction(&mgCallee);
    // Main: a result slot at local 8, the call, local 0 = the result + 1, and its own value 7 into local 4.
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    tm.Emit(OP_PUSH_L, {F(8)});
    tm.Emit(OP_CALL, {F(0), KL(0)});
    tm.Emit(OP_CALL_EXIT_L, {F(8), K<UWORD>(0)});
    tm.Emit(OP_ADD_L, {F(0), F(8), KL(1)});
    tm.Emit(OP_RET_L, {F(4), KL(7)});
    // The callee: 41 in local 0, a pointer to it in local 8, and the return of 41 into the result slot.
    mgCallee.mg_iCodePosition = INDEX(tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)}));
    tm.Emit(OP_MOV_L2L, {F(0), KL(41)});
    tm.Emit(OP_LADDR, {F(8), F(0)});
    tm.Emit(OP_RET_L, {F(VM_FRAME_THIS - VM_SLOT), c.bPointer ? M(OPM_FRAME_POINTER, 8) : F(0)});
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME), 42);
    EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME + 4), 7);
    EXPECT_EQ(vm_slSP, 0) << "the outermost return ends the run where a return does";
  }
}

// A recursion returns to the instruction behind each of its calls: two calls in one function, each with its
// argument pushed as a difference.
TEST(VmReturnTest, ARecursionReturnsBehindEachOfItsCalls) {
  CVmTestModule tm;
  CMetaGlobal &mgFib = *memNew<CMetaGlobal>("fib", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
  tm.tm_pscm->AddFunction(&mgFib);
  const SLONG slN = VM_FRAME_THIS - 2 * VM_SLOT;
  const SLONG slResult = VM_FRAME_THIS - VM_SLOT;
  mgFib.mg_iCodePosition = INDEX(tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)}));
  tm.Emit(OP_MOV_L2L, {F(slResult), F(slN)});
  const auto fxBase = EmitWithDistance(tm, OP_BRA_NOT_GE_LS, {F(slN), KL(2)});
  tm.Emit(OP_PUSH_SUB_L, {F(slN), KL(1)});
  tm.Emit(OP_PUSH_L, {KL(0)});
  tm.Emit(OP_CALL, {F(VM_FRAME_THIS), KL(0)});
  tm.Emit(OP_CALL_EXIT_L, {F(0), KL(VM_SLOT)});
  tm.Emit(OP_PUSH_SUB_L, {F(slN), KL(2)});
  tm.Emit(OP_PUSH_L, {KL(0)});
  tm.Emit(OP_CALL, {F(VM_FRAME_THIS), KL(0)});
  tm.Emit(OP_CALL_EXIT_L, {F(4), KL(VM_SLOT)});
  tm.Emit(OP_ADD_L, {F(slResult), F(0), F(4)});
  tm.Land(fxBase, tm.Here());
  tm.Emit(OP_RET, {});
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_PUSH2_L, {KL(10), KL(0)});
  tm.Emit(OP_CALL, {F(0), KL(0)});
  tm.Emit(OP_CALL_EXIT_L, {F(0), KL(VM_SLOT)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME), 55) << "fib(10)";
  EXPECT_EQ(vm_slSP, 0);
}

struct CStoreCase {
  const char *strName;
  UWORD uwOpcode;
  SLONG slIndex;
  SLONG slValue;
  ULONG aulExpected[4]; // Main's 16 bytes of locals after the store, the array
  INDEX ctOutOfBounds;  // the index error, reported once
};

[[maybe_unused]] void PrintTo(const CStoreCase &c, std::ostream *pos) { *pos << c.strName; }

const CStoreCase g_aStoreCases[] = {
    // A byte store keeps the value's low byte and leaves the bytes beside it.
    {"a byte into element 6", OP_STORE_AT_1, 6, 0x1FF, {0x11111111u, 0x11FF1111u, 0x11111111u, 0x11111111u}, 0},
    {"a byte into the first element", OP_STORE_AT_1, 0, 0x42, {0x11111142u, 0x11111111u, 0x11111111u, 0x11111111u}, 0},
    {"a byte into the last element", OP_STORE_AT_1, 15, 0, {0x11111111u, 0x11111111u, 0x11111111u, 0x00111111u}, 0},
    {"a long into element 2", OP_STORE_AT_4, 2, -5, {0x11111111u, 0x11111111u, 0xFFFFFFFBu, 0x11111111u}, 0},
    {"a long into the last element", OP_STORE_AT_4, 3, 7, {0x11111111u, 0x11111111u, 0x11111111u, 7u}, 0},
    // An index outside the array stores nothing: the index error, then the write through no address.
    {"a byte past the array", OP_STORE_AT_1, 16, 0, {0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u}, 1},
    {"a long past the array", OP_STORE_AT_4, 4, 0, {0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u}, 1},
    {"a long below the array", OP_STORE_AT_4, -1, 0, {0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u}, 1},
};

class VmStoreAtTest : public testing::TestWithParam<CStoreCase> {};

// Main's locals are an array of 16 bytes or 4 longs, filled with 0x11 before the store.
TEST_P(VmStoreAtTest, StoresTheElementOrReportsTheIndex) {
  const CStoreCase &c = GetParam();
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  for (SLONG sl = 0; sl < 16; sl += 4) tm.Emit(OP_MOV_L2L, {F(sl), KL(0x11111111)});
  const SLONG slCount = c.uwOpcode == OP_STORE_AT_1 ? 16 : 4;
  tm.Emit(c.uwOpcode, {F(0), KL(c.slIndex), KL(slCount), KL(c.slValue)});
  tm.Emit(OP_RET, {});
  CLogWatch lw;
  ASSERT_TRUE(tm.Run(ulMain)) << "an index error is reported, and the run goes on";
  for (INDEX i = 0; i < 4; i++) EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 4 * i), c.aulExpected[i]) << i;
  EXPECT_EQ(lw.CountContaining("OP_ARRAY tried to access an aray with an out of bounds index."), c.ctOutOfBounds);
  EXPECT_EQ(lw.CountContaining("Write access on an invalid pointer detected."), c.ctOutOfBounds);
}

INSTANTIATE_TEST_SUITE_P(Cases, VmStoreAtTest, testing::ValuesIn(g_aStoreCases), CVmCaseName());

// An array reached through a null pointer: the read of the pointer and the write through it are reported,
// nothing else is, and nothing is stored.
TEST(VmStoreAtTest, AnArrayBehindANullPointerIsReportedAndNotWritten) {
  for (const UWORD uwOpcode : {OP_STORE_AT_1, OP_STORE_AT_4}) {
    SCOPED_TRACE(vmGetOpcodeName(uwOpcode));
    CVmTestModule tm;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    tm.Emit(OP_MOV_L2L, {F(0), KL(0x11111111)});
    tm.Emit(uwOpcode, {M(OPM_FRAME_POINTER, 8), KL(0), KL(4), KL(9)});
    tm.Emit(OP_RET, {});
    CLogWatch lw;
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), 0x11111111u);
    EXPECT_EQ(lw.CountContaining("Read access on an invalid pointer detected."), 1);
    EXPECT_EQ(lw.CountContaining("Write access on an invalid pointer detected."), 1);
    EXPECT_EQ(lw.CountContaining("out of bounds"), 0);
  }
}

TEST(VmStoreAtTest, AnArrayOutsideTheStackEndsTheRun) {
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_STORE_AT_4, {F(0), KL(0), KL(4), M(OPM_FRAME_S16, 20000)});
  tm.Emit(OP_RET, {});
  CLogWatch lw;
  EXPECT_FALSE(tm.Run(ulMain));
  EXPECT_EQ(lw.CountContaining("lies outside its area"), 1);
  EXPECT_EQ(vm_slSP, 2 * VM_SLOT);
}

struct CLoadCase {
  const char *strName;
  UWORD uwOpcode;
  SLONG slIndex;
  ULONG ulExpected;    // the loaded value
  INDEX ctOutOfBounds; // the index error, reported once
};

[[maybe_unused]] void PrintTo(const CLoadCase &c, std::ostream *pos) { *pos << c.strName; }

// The array's bytes are 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 (longs 0x44332211, ... in memory order).
const CLoadCase g_aLoadCases[] = {
    {"the first byte", OP_LOAD_AT_1, 0, 0x11u, 0},
    {"byte 6", OP_LOAD_AT_1, 6, 0x77u, 0},
    // A byte is zero-extended: 0xFF is 255, not -1.
    {"byte 14 zero-extended", OP_LOAD_AT_1, 14, 0xFFu, 0},
    {"the last byte", OP_LOAD_AT_1, 15, 0u, 0},
    {"long 1", OP_LOAD_AT_4, 1, 0x88776655u, 0},
    {"the last long", OP_LOAD_AT_4, 3, 0x00FFEEDDu, 0},
    // An index outside the array loads 0: the index error, then the read through no address.
    {"a byte past the array", OP_LOAD_AT_1, 16, 0u, 1},
    {"a long past the array", OP_LOAD_AT_4, 4, 0u, 1},
    {"a long below the array", OP_LOAD_AT_4, -1, 0u, 1},
};

class VmLoadAtTest : public testing::TestWithParam<CLoadCase> {};

// Main's locals: the array of 16 bytes or 4 longs, then the loaded value, 0x5A5A5A5A before the load.
TEST_P(VmLoadAtTest, LoadsTheElementOrReportsTheIndex) {
  const CLoadCase &c = GetParam();
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(24), KL(0)});
  const SLONG aslArray[4] = {0x44332211, SLONG(0x88776655u), SLONG(0xCCBBAA99u), 0x00FFEEDD};
  for (INDEX i = 0; i < 4; i++) tm.Emit(OP_MOV_L2L, {F(4 * i), KL(aslArray[i])});
  tm.Emit(OP_MOV_L2L, {F(16), KL(0x5A5A5A5A)});
  const SLONG slCount = c.uwOpcode == OP_LOAD_AT_1 ? 16 : 4;
  tm.Emit(c.uwOpcode, {F(16), F(0), KL(c.slIndex), KL(slCount)});
  tm.Emit(OP_RET, {});
  CLogWatch lw;
  ASSERT_TRUE(tm.Run(ulMain)) << "an index error is reported, and the run goes on";
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 16), c.ulExpected);
  for (INDEX i = 0; i < 4; i++) EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 4 * i), ULONG(aslArray[i])) << i;
  EXPECT_EQ(lw.CountContaining("OP_ARRAY tried to access an aray with an out of bounds index."), c.ctOutOfBounds);
  EXPECT_EQ(lw.CountContaining("Read access on an invalid pointer detected."), c.ctOutOfBounds);
}

INSTANTIATE_TEST_SUITE_P(Cases, VmLoadAtTest, testing::ValuesIn(g_aLoadCases), CVmCaseName());

// An array reached through a null pointer: the read of the pointer and the read through it are reported,
// nothing else is, and the value is 0.
TEST(VmLoadAtTest, AnArrayBehindANullPointerIsReportedAndReadsZero) {
  for (const UWORD uwOpcode : {OP_LOAD_AT_1, OP_LOAD_AT_4}) {
    SCOPED_TRACE(vmGetOpcodeName(uwOpcode));
    CVmTestModule tm;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    tm.Emit(OP_MOV_L2L, {F(0), KL(0x11111111)});
    tm.Emit(uwOpcode, {F(0), M(OPM_FRAME_POINTER, 8), KL(0), KL(4)});
    tm.Emit(OP_RET, {});
    CLogWatch lw;
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), 0u);
    EXPECT_EQ(lw.CountContaining("Read access on an invalid pointer detected."), 2);
    EXPECT_EQ(lw.CountContaining("out of bounds"), 0);
  }
}

TEST(VmLoadAtTest, AnArrayOrATargetOutsideTheStackEndsTheRun) {
  for (const bool bTarget : {false, true}) {
    SCOPED_TRACE(bTarget ? "target" : "array");
    CVmTestModule tm;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    const CVmOperand voOutside = M(OPM_FRAME_S16, 20000);
    tm.Emit(OP_LOAD_AT_4, {bTarget ? voOutside : F(0), bTarget ? F(0) : voOutside, KL(0), KL(4)});
    tm.Emit(OP_RET, {});
    CLogWatch lw;
    EXPECT_FALSE(tm.Run(ulMain));
    EXPECT_EQ(lw.CountContaining("lies outside its area"), 1);
    EXPECT_EQ(vm_slSP, 2 * VM_SLOT);
  }
}

// ---- compiled loops and calls -------------------------------------------------------------------------------

class ScriptFusedCodeTest : public CScriptCompileTest {};

TEST_F(ScriptFusedCodeTest, CountedLoopsGiveTheirResults) {
  struct Case {
    const char *strLoop;  // statements of Main with the SLONG s and i declared
    SLONG slExpected;
    const char *strFused; // an opcode the loop must compile to, or "" when it takes none
  };
  const Case aCases[] = {
      {"for (i = 0; i < 10; i++) { s = s + i; }", 45, "OP_ADD_BRA_LT_LS"},
      {"var SLONG d = -2; for (i = 10; i > 0; i += d) { s = s + i; }", 30, "OP_ADD_BRA_GT_LS"},
      {"var SLONG m = -3; var SLONG d = -1; for (i = 0; i >= m; i = i + d) { s = s + 1; }", 4, "OP_ADD_BRA_GE_LS"},
      {"var SLONG n = 4; for (i = 1; i <= n; i++) { s = s * 10 + i; }", 1234, "OP_ADD_BRA_LE_LS"},
      {"for (i = 5; i <= 4; i++) { s = 99; }", 0, "OP_ADD_BRA_LE_LS"},
      {"for (i = 0; i < 10; i++) { if (i % 2 == 0) { continue; } s = s + i; }", 25, "OP_ADD_BRA_LT_LS"},
      {"for (i = 0; i < 100; i++) { if (i == 7) { break; } s = s + 1; } s = s * 100 + i;", 707, "OP_ADD_BRA_LT_LS"},
      {"for (i = 0; i < 10; i++) { i = i + 2; s = s + 1; }", 4, "OP_ADD_BRA_LT_LS"},
      // Shapes that keep the separate step and branch.
      {"for (i = 3; i > 0; i--) { s = s * 10 + i; }", 321, ""},
      {"for (i = 0; 10 > i; i++) { s = s + 1; }", 10, ""},
      {"for (i = 0; i < 5 && s < 3; i++) { s = s + 1; }", 3, ""},
      {"for (i = 0; i != 6; i += 2) { s = s + 1; }", 3, ""},
      {"for (i = 0; i < 3; s = s + 5) { i++; }", 15, ""},
      {"for (i = 0; i < 4; i += -1 + 2) { s = s + 1; }", 4, ""},
      // A negated literal is a constant of its own: the step is one addition.
      {"for (i = 10; i > 0; i += -2) { s = s + i; }", 30, "OP_ADD_BRA_GT_LS"},
      {"for (i = -3; i < -1; i = i + 1) { s = s * 10 - i; }", 32, "OP_ADD_BRA_LT_LS"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strLoop);
    const std::string strSource =
        std::string("function SLONG Main() {\n  var SLONG s = 0;\n  var SLONG i = 0;\n  ") + c.strLoop + "\n  return s;\n}\n";
    const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Loop.ssc", strSource}});
    ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
    EXPECT_EQ(sctRunRecord("Main", {}), c.slExpected);
    const std::string strCode = vmDisassemble(*sct_pscm, 0).ConstData();
    if (c.strFused[0] != 0) {
      EXPECT_NE(strCode.find(c.strFused), std::string::npos) << strCode;
    } else {
      EXPECT_EQ(strCode.find("OP_ADD_BRA_"), std::string::npos) << strCode;
    }
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
  }
}

TEST_F(ScriptFusedCodeTest, CallsPassTheirArgumentsInOrderAndTakeTheirResults) {
  const char *strSource = "function SLONG Three(SLONG a, SLONG b, SLONG c) { return a * 100 + b * 10 + c; }\n"
                          "function SLONG Two(SLONG a, SLONG b) { return a * 10 + b; }\n"
                          "function FLOAT Half(FLOAT f) { return f / 2.0; }\n"
                          "function DOUBLE Third(DOUBLE d) { return d / 3.0; }\n"
                          "function SLONG Main() {\n"
                          "  var SLONG x = Three(1, 2, 3);\n"
                          "  var FLOAT f = Half(9.0);\n"
                          "  var DOUBLE d = Third(12.0);\n"
                          "  x = x * 100 + Two(4, 5);\n"
                          "  return x * 10 + f * 2.0 + d;\n"
                          "}\n";
  const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Calls.ssc", strSource}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
  // 12345 * 10 + 9 + 4.
  EXPECT_EQ(sctRunRecord("Main", {}), 123463);
  const std::string strCode = vmDisassemble(*sct_pscm, 0).ConstData();
  EXPECT_NE(strCode.find("OP_PUSH2_L"), std::string::npos) << strCode;
  EXPECT_NE(strCode.find("OP_CALL_EXIT_L"), std::string::npos) << strCode;
  EXPECT_NE(strCode.find("OP_POP_D"), std::string::npos) << "a double result is popped as before\n" << strCode;
}

// Stores into byte and long arrays take one instruction where their value is not read; the values are
// those of the source either way, and an index outside the array is reported and stores nothing.
// A function that returns a 4-byte value it does not compute in the instruction before does so in one
// instruction; other returns keep the move and the return. The results are those of the source.
TEST_F(ScriptFusedCodeTest, ReturnsOfAValueGiveTheirResults) {
  struct Case {
    const char *strFunction; // F, called as F(3) by Main
    SLONG slExpected;
    bool bFused;             // F's return takes OP_RET_L
  };
  const Case aCases[] = {
      {"function SLONG F(SLONG n) { return n; }", 3, true},
      {"function SLONG F(SLONG n) { if (n < 5) { return n; } return 9; }", 3, true},
      {"function SLONG F(SLONG n) { var SLONG s = 0; while (s < 100) { s = s + n; if (s > 10) { return s; } } return 0; }",
       12, true},
      {"function SLONG F(SLONG n) { var SLONG m = n; m++; return m; }", 4, true},
      {"function ULONG F(SLONG n) { var ULONG u = n; return u; }", 3, true},
      // The result computed by the instruction before goes straight into the slot: no move to fuse.
      {"function SLONG F(SLONG n) { return n + n; }", 6, false},
      // A string local is destroyed between the move and the return.
      {"function SLONG F(SLONG n) { var CString str = \"x\"; return n; }", 3, false},
      // A value converted to the result's type: the conversion's temporary is moved.
      {"function SLONG F(SLONG n) { var FLOAT f = n; return f * 2.0; }", 6, true},
      // A value of another width keeps its move.
      {"function FLOAT F(SLONG n) { var FLOAT f = n; return f; }", 3, false},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strFunction);
    const std::string strSource = std::string(c.strFunction) + "\nfunction SLONG Main() { return F(3); }\n";
    const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Return.ssc", strSource}});
    ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
    EXPECT_EQ(sctRunRecord("Main", {}), c.slExpected);
    const CMetaGlobal *pmgF = mdFindGlobal("F");
    const CMetaGlobal *pmgMain = mdFindGlobal("Main");
    ASSERT_NE(pmgF, nullptr);
    ASSERT_NE(pmgMain, nullptr);
    // F's code only (Main returns a call's result through OP_CALL_EXIT_L, not a move).
    const ULONG ulFrom = ULONG(pmgF->mg_iCodePosition);
    const INDEX iTo = pmgMain->mg_iCodePosition > pmgF->mg_iCodePosition ? pmgMain->mg_iCodePosition : -1;
    const std::string strCode = vmDisassemble(*sct_pscm, ulFrom, iTo).ConstData();
    EXPECT_EQ(strCode.find("OP_RET_L") != std::string::npos, c.bFused) << strCode;
    EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
  }
}

TEST_F(ScriptFusedCodeTest, ElementStoresGiveTheirResults) {
  const char *strSource = "var UBYTE g_b[8];\n"
                          "function SLONG Main() {\n"
                          "  var SLONG a[5];\n"
                          "  var UBYTE b[4];\n"
                          "  var SLONG i = 0;\n"
                          "  for (i = 0; i < 5; i++) { a[i] = i * 3; }\n"
                          "  for (i = 0; i < 4; i++) { b[i] = 250 + i; }\n"
                          "  for (i = 0; i < 8; i++) { g_b[i] = i; }\n"
                          "  g_b[2] = 300;\n"
                          "  var SLONG x = 0;\n"
                          "  x = (a[1] = 40);\n"
                          "  b[4] = 9;\n"
                          "  a[-1] = 9;\n"
                          "  return a[0] + a[1] + a[2] + a[3] + a[4] + b[0] + b[3] + g_b[2] + g_b[7] + x * 1000;\n"
                          "}\n";
  const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Stores.ssc", strSource}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
  CLogWatch lw;
  // 0 + 40 + 6 + 9 + 12, 250 + 253, 300 wrapped to 44, 7, and 40 read back from the assignment whose value is used.
  EXPECT_EQ(sctRunRecord("Main", {}), 0 + 40 + 6 + 9 + 12 + 250 + 253 + 44 + 7 + 40000);
  EXPECT_EQ(lw.CountContaining("OP_ARRAY tried to access an aray with an out of bounds index."), 2);
  const std::string strCode = vmDisassemble(*sct_pscm, 0).ConstData();
  EXPECT_NE(strCode.find("OP_STORE_AT_1"), std::string::npos) << strCode;
  EXPECT_NE(strCode.find("OP_STORE_AT_4"), std::string::npos) << strCode;
}

// A store into an array element checks the array's operand like any other: one past the frame is refused.
TEST_F(ScriptFusedCodeTest, AStoreWhoseArrayLiesPastTheFrameIsRefused) {
  const char *strSource = "function SLONG Main() { var SLONG a[4]; a[1] = 5; return a[1]; }\n";
  ASSERT_TRUE(CompileFiles({{"Scripts/Store.ssc", strSource}}).empty());
  EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
  const UBYTE *pubCode = sct_pscm->scm_aubCode.ssa_pElements;
  const ULONG ulSize = ULONG(sct_pscm->scm_aubCode.ssa_ctUsed);
  ULONG ulStore = ulSize;
  for (ULONG ulAt = ULONG(mdFindGlobal("Main")->mg_iCodePosition); ulAt < ulSize;) {
    UWORD uwOpcode;
    UWORD uwModes;
    std::memcpy(&uwOpcode, pubCode + ulAt, 2);
    std::memcpy(&uwModes, pubCode + ulAt + 2, 2);
    if (uwOpcode == OP_STORE_AT_4) {
      ulStore = ulAt;
      ASSERT_EQ(uwModes & 15, OPM_FRAME_S8);
      break;
    }
    ulAt += 4;
    for (INDEX i = 0; i < vmGetOperandCount(uwOpcode); i++) ulAt += ULONG(vmGetOperandWidth(UBYTE((uwModes >> (4 * i)) & 15)));
  }
  ASSERT_LT(ulStore, ulSize) << "no OP_STORE_AT_4 in Main";
  sct_pscm->scm_aubCode.ssa_pElements[ulStore + 4] = 120;
  try {
    scrVerifyModuleCode(*sct_pscm);
    ADD_FAILURE() << "accepted";
  } catch (const CException &ex) {
    EXPECT_NE(std::string(ex.GetMessage()).find("outside the frame"), std::string::npos) << ex.GetMessage();
  }
}

// An element of a byte or long array read by one move (into a variable, or widened for an operation) takes one
// instruction; the values are those of the source, an index outside the array is reported and reads 0, and an
// element that is read again after the move ('a[0]++') keeps its address.
TEST_F(ScriptFusedCodeTest, ElementLoadsGiveTheirResults) {
  const char *strSource = "var UBYTE g_b[4];\n"
                          "function SLONG Main() {\n"
                          "  var SLONG a[3];\n"
                          "  var UBYTE b[3];\n"
                          "  a[0] = 7; a[1] = -2; a[2] = 1000;\n"
                          "  b[0] = 200; b[1] = 1; b[2] = 255;\n"
                          "  g_b[3] = 9;\n"
                          "  var SLONG x = a[1];\n"
                          "  var SLONG y = 0;\n"
                          "  y = a[2];\n"
                          "  var SLONG s = 0;\n"
                          "  if (b[0] == 200) { s = s + 1; }\n"
                          "  s = s + b[2];\n"
                          "  s = s + g_b[3];\n"
                          "  var SLONG z = a[3];\n"
                          "  var SLONG w = 5;\n"
                          "  w = b[-1];\n"
                          "  var SLONG q = a[0]++;\n"
                          "  return q * 100000000 + a[0] * 100000 + x * 1000000 + y * 1000 + s * 10 + z + w;\n"
                          "}\n"
                          "function SLONG Floats() { var FLOAT f[2]; f[1] = 2.5; var FLOAT g = f[1]; return g * 4.0; }\n";
  const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Loads.ssc", strSource}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
  CLogWatch lw;
  // q = 7 and a[0] = 8 after it; x = -2, y = 1000; s = 1 + 255 + 9; z and w read outside their arrays: 0.
  EXPECT_EQ(sctRunRecord("Main", {}), 700000000 + 800000 - 2000000 + 1000000 + 2650 + 0 + 0);
  EXPECT_EQ(lw.CountContaining("OP_ARRAY tried to access an aray with an out of bounds index."), 2);
  EXPECT_EQ(lw.CountContaining("Read access on an invalid pointer detected."), 2);
  EXPECT_EQ(sctRunRecord("Floats", {}), 10);
  const std::string strCode = vmDisassemble(*sct_pscm, 0).ConstData();
  EXPECT_NE(strCode.find("OP_LOAD_AT_1"), std::string::npos) << strCode;
  EXPECT_NE(strCode.find("OP_LOAD_AT_4"), std::string::npos) << strCode;
  EXPECT_NE(strCode.find("OP_ARRAY_AT_4"), std::string::npos) << "a[0]++ reads its element twice\n" << strCode;
  EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
}

// A string element moved into a string by itself takes one instruction: the text moves (into the buffer the
// destination has when it fits, else a new one), an index outside the array is reported and leaves the
// destination as it was; a long element read by an operation is loaded into a local first.
TEST_F(ScriptFusedCodeTest, StringElementLoadsAndElementOperandsGiveTheirResults) {
  const char *strSource = "function SLONG Main() {\n"
                          "  var CString s[3];\n"
                          "  s[0] = \"ab\"; s[1] = \"cdefg\"; s[2] = \"h\";\n"
                          "  var CString t = \"xyz\";\n"
                          "  var SLONG r = 0;\n"
                          "  t = s[1];\n"
                          "  if (t == \"cdefg\") { r = r + 1; }\n"
                          "  t = s[2];\n"
                          "  if (t == \"h\") { r = r + 10; }\n"
                          "  t = s[0];\n"
                          "  if (t == \"ab\") { r = r + 100; }\n"
                          "  t = s[3];\n"
                          "  if (t == \"ab\") { r = r + 1000; }\n"
                          "  s[2] = s[1];\n"
                          "  if (s[2] == \"cdefg\" && s[1] == \"cdefg\") { r = r + 10000; }\n"
                          "  var SLONG a[3];\n"
                          "  a[0] = 5; a[1] = 7; a[2] = -4;\n"
                          "  var SLONG x = 100 - a[1] * a[2] + a[0];\n"
                          "  return r + x * 100000;\n"
                          "}\n";
  const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/StringLoads.ssc", strSource}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
  CLogWatch lw;
  // Every comparison holds; x = 100 - 7 * -4 + 5 = 133.
  EXPECT_EQ(sctRunRecord("Main", {}), 11111 + 133 * 100000);
  EXPECT_EQ(lw.CountContaining("OP_ARRAY tried to access an aray with an out of bounds index."), 1);
  EXPECT_EQ(lw.CountContaining("Read access on an invalid pointer detected."), 1);
  const std::string strCode = vmDisassemble(*sct_pscm, 0).ConstData();
  EXPECT_NE(strCode.find("OP_LOAD_AT_S"), std::string::npos) << strCode;
  EXPECT_NE(strCode.find("OP_LOAD_AT_4"), std::string::npos) << strCode;
  EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
}

// An assignment of a sum or difference whose first operand is the assigned variable adds to it in place.
TEST_F(ScriptFusedCodeTest, AVariablePlusOrMinusAValueAssignedToItselfChangesInPlace) {
  struct Case {
    const char *strStatement; // with SLONG s = 10 and x = 3 declared
    SLONG slExpected;
    const char *strOpcode; // the instruction the statement must compile to
  };
  const Case aCases[] = {
      {"s = s + x;", 13, "OP_INC_L  [fp+0], [fp+4]"},
      {"s = s - x;", 7, "OP_DEC_L  [fp+0], [fp+4]"},
      {"s = s + s;", 20, "OP_INC_L  [fp+0], [fp+0]"},
      // The wrap of the 4-byte addition stays.
      {"s = 2147483647; s = s + x;", -2147483646, "OP_INC_L  [fp+0], [fp+4]"},
      // Not the variable first: the operation writes the variable.
      {"s = x - s;", -7, "OP_SUB_L  [fp+0], [fp+4], [fp+0]"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strStatement);
    const std::string strSource =
        std::string("function SLONG Main() {\n  var SLONG s = 10;\n  var SLONG x = 3;\n  ") + c.strStatement +
        "\n  return s;\n}\n";
    const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/InPlace.ssc", strSource}});
    ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
    EXPECT_EQ(sctRunRecord("Main", {}), c.slExpected);
    const std::string strCode = vmDisassemble(*sct_pscm, 0).ConstData();
    EXPECT_NE(strCode.find(c.strOpcode), std::string::npos) << strCode;
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
  }
}

// The count of an element load bounds the array it reads: a count that reaches past the frame is refused,
// and so is the array's frame word read as a pointer, which the code writes with numbers or strings.
TEST_F(ScriptFusedCodeTest, AnElementLoadPastItsAreaOrBehindAPointerIsRefused) {
  // The pad puts the array past the byte offsets, so that its operand is two bytes, as a pointer's is.
  const struct {
    UWORD uwOpcode;
    const char *strSource;
  } aCases[] = {
      {OP_LOAD_AT_4, "function SLONG Main() { var SLONG pad[40]; var SLONG a[4]; a[1] = 5; var SLONG x = a[1]; return x; }\n"},
      {OP_LOAD_AT_S, "function SLONG Main() { var CString pad[20]; var CString a[4]; a[1] = \"q\"; var CString x = \"\";\n"
                     "  x = a[1]; return 0; }\n"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(vmGetOpcodeName(c.uwOpcode));
    if (c.uwOpcode != OP_LOAD_AT_4) {
      memDelete(sct_pscm);
      sct_pscm = memNew<CScriptModule>();
    }
    ASSERT_TRUE(CompileFiles({{"Scripts/Load.ssc", c.strSource}}).empty());
    EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
    UBYTE *pubCode = sct_pscm->scm_aubCode.ssa_pElements;
    const ULONG ulSize = ULONG(sct_pscm->scm_aubCode.ssa_ctUsed);
    ULONG ulLoad = ulSize;
    ULONG aulOperandAt[4] = {};
    for (ULONG ulAt = ULONG(mdFindGlobal("Main")->mg_iCodePosition); ulAt < ulSize;) {
      UWORD uwOpcode;
      UWORD uwModes;
      std::memcpy(&uwOpcode, pubCode + ulAt, 2);
      std::memcpy(&uwModes, pubCode + ulAt + 2, 2);
      ULONG ulIP = ulAt + 4;
      for (INDEX i = 0; i < vmGetOperandCount(uwOpcode); i++) {
        if (i < 4) aulOperandAt[i] = ulIP;
        ulIP += ULONG(vmGetOperandWidth(UBYTE((uwModes >> (4 * i)) & 15)));
      }
      if (uwOpcode == c.uwOpcode) {
        ulLoad = ulAt;
        ASSERT_EQ((uwModes >> 4) & 15, OPM_FRAME_S16);
        ASSERT_EQ((uwModes >> 12) & 15, OPM_DATA);
        break;
      }
      ulAt = ulIP;
    }
    ASSERT_LT(ulLoad, ulSize) << "no " << vmGetOpcodeName(c.uwOpcode) << " in Main";
    auto expectRefused = [&](const char *strReason) {
      try {
        scrVerifyModuleCode(*sct_pscm);
        ADD_FAILURE() << "accepted";
      } catch (const CException &ex) {
        EXPECT_NE(std::string(ex.GetMessage()).find(strReason), std::string::npos) << ex.GetMessage();
      }
    };
    // A count of 1000 elements from the array's start: far past Main's frame.
    ULONG ulCountAt;
    std::memcpy(&ulCountAt, pubCode + aulOperandAt[3], 4);
    SLONG slCount;
    std::memcpy(&slCount, sct_pscm->scm_aubData.ssa_pElements + ulCountAt, 4);
    ASSERT_EQ(slCount, 4);
    const SLONG slTooMany = 1000;
    std::memcpy(sct_pscm->scm_aubData.ssa_pElements + ulCountAt, &slTooMany, 4);
    expectRefused("outside the frame");
    std::memcpy(sct_pscm->scm_aubData.ssa_pElements + ulCountAt, &slCount, 4);
    EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
    // The array operand read as a pointer in the frame (the frame word at the array's offset).
    UWORD uwModes;
    std::memcpy(&uwModes, pubCode + ulLoad + 2, 2);
    uwModes = UWORD((uwModes & ~0xF0) | (OPM_FRAME_POINTER << 4));
    std::memcpy(pubCode + ulLoad + 2, &uwModes, 2);
    expectRefused("over a pointer at frame offset");
  }
}

// Arguments of one addition or subtraction are pushed as they are worked out; others, and negated literals,
// give the same values as before.
TEST_F(ScriptFusedCodeTest, ArgumentsOfOneAdditionOrSubtractionArePushedAsTheyAreWorkedOut) {
  const char *strSource = "function SLONG fib(SLONG n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }\n"
                          "function SLONG Pair(SLONG a, SLONG b) { return a * 100 + b; }\n"
                          "function SLONG Same(SLONG a) { return a; }\n"
                          "function FLOAT SameF(FLOAT f) { return f; }\n"
                          "function SLONG Main() {\n"
                          "  var SLONG x = 7;\n"
                          "  var SLONG y = Pair(x + 1, x - 10);\n"
                          "  var SLONG z = Same(x + x) + Same(x * 2) + Same(-2147483647 - 1 - x);\n"
                          "  var SLONG q = 0;\n"
                          "  if (SameF(-0.5) * 4.0 == -2.0) { q = -2; }\n"
                          "  return fib(15) * 1000000 + y * 1000 + z + Same(-3) + q;\n"
                          "}\n";
  const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Pushes.ssc", strSource}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
  // fib(15) = 610; Pair(8, -3) = 797; 14 + 14 + (the smallest value - 7, wrapped: 2147483641); -3; -2.
  const SLONG slZ = SLONG(14 + 14 + 2147483641LL - 4294967296LL);
  EXPECT_EQ(sctRunRecord("Main", {}), SLONG(ULONG(610 * 1000000 + 797 * 1000) + ULONG(slZ) - 3 - 2));
  const std::string strCode = vmDisassemble(*sct_pscm, 0).ConstData();
  EXPECT_NE(strCode.find("OP_PUSH_SUB_L"), std::string::npos) << strCode;
  EXPECT_NE(strCode.find("OP_PUSH_ADD_L"), std::string::npos) << strCode;
  EXPECT_EQ(strCode.find("OP_NEG_"), std::string::npos) << "negated literals are constants\n" << strCode;
}

} // namespace
