// The instructions that do the work of two: the step and the test of a counted loop (OP_ADD_BRA_*), two
// 4-byte arguments pushed at once (OP_PUSH2_L) and the pop of a 4-byte result with the drop of the arguments
// (OP_CALL_EXIT_L). Each is run by hand for its result and its checks; compiled programs whose loops and
// calls take them give the results worked out from their source.

#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/testing/LogWatch.h"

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

} // namespace
