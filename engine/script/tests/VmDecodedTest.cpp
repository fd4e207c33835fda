// The machine runs a decoded form of a module's code: changes made to the code, its data or its tables after
// a run are seen by the next run, and code that the decoding does not reach runs all the same.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct DecodedCase {
  const char *strName;
  ULONG (*pfEmit)(CVmTestModule &tm);  // emits Main, returns its offset
  void (*pfChange)(CVmTestModule &tm, ULONG ulMain); // between the runs; null for one run
  ULONG ulFirst;                       // Main's first local after the first run
  ULONG ulSecond;                      // and after the second
  ULONG ctCheckpointHits;              // in both runs
};

[[maybe_unused]] void PrintTo(const DecodedCase &c, std::ostream *pos) { *pos << c.strName; }

// Main: local 0 = 7 op 5.
ULONG EmitSevenAndFive(CVmTestModule &tm, UWORD uwOpcode) {
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(uwOpcode, {F(0), KL(7), KL(5)});
  tm.Emit(OP_RET, {});
  return ulMain;
}

// The offset of Main's second instruction (behind OP_CALL_ENTER with two constants).
ULONG SecondInstruction(ULONG ulMain) { return ulMain + 4 + 4 + 4; }

void CheckpointTheSecondInstruction(CVmTestModule &tm, ULONG ulMain) {
  tm.tm_pscm->AddSourceFile("Gate.ssc");
  scrAddCompiledFile("Gate.ssc", tm.tm_pscm, 0);
  ASSERT_NE(scrAddCheckpoint(scrFindCompiledFile("Gate.ssc"), SecondInstruction(ulMain)), nullptr);
}

// The start of the second of two functions that write their number into Main's first local.
ULONG g_ulSecondCallee = 0;

// Main calls function 0, which starts at the first of them.
ULONG EmitCallOfTheFirstOfTwo(CVmTestModule &tm) {
  CMetaGlobal *pmg = memNew<CMetaGlobal>("f", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
  tm.tm_pscm->AddFunction(pmg);
  // Main's frame at 3 slots, its 16 bytes of locals, this and the return, the caller's frame pointer: Main's
  // first local lies 40 bytes below a callee's frame.
  pmg->mg_iCodePosition = INDEX(tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)}));
  tm.Emit(OP_MOV_L2L, {F(-40), KL(1)});
  tm.Emit(OP_RET, {});
  g_ulSecondCallee = tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)});
  tm.Emit(OP_MOV_L2L, {F(-40), KL(2)});
  tm.Emit(OP_RET, {});
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_CALL, {F(0), KL(0)});
  tm.Emit(OP_RET, {});
  return ulMain;
}

// Main: a pointer in local 8 to local 16, which holds 37; then the instruction under test on an operand
// through the pointer, and local 0 = local 16 behind it.
ULONG EmitThroughPointer(CVmTestModule &tm, void (*pfEmit)(CVmTestModule &tm)) {
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(32), KL(0)});
  tm.Emit(OP_LADDR, {F(8), F(16)});
  tm.Emit(OP_MOV_L2L, {F(16), KL(37)});
  pfEmit(tm);
  tm.Emit(OP_MOV_L2L, {F(0), F(16)});
  tm.Emit(OP_RET, {});
  return ulMain;
}

const DecodedCase g_aDecodedCases[] = {
    // The instructions whose handler the run holds twice, once for operands that are all frame offsets or
    // addresses: an operand through a pointer takes the other.
    {"OP_ADD_L on a value through a pointer",
     [](CVmTestModule &tm) {
       return EmitThroughPointer(tm, [](CVmTestModule &t) { t.Emit(OP_ADD_L, {F(16), M(OPM_FRAME_POINTER, 8), KL(5)}); });
     },
     nullptr, 42, 0, 0},
    {"OP_MOV_L2L into a value through a pointer",
     [](CVmTestModule &tm) {
       return EmitThroughPointer(tm, [](CVmTestModule &t) { t.Emit(OP_MOV_L2L, {M(OPM_FRAME_POINTER, 8), KL(42)}); });
     },
     nullptr, 42, 0, 0},
    {"OP_INC_LS of a value through a pointer",
     [](CVmTestModule &tm) {
       return EmitThroughPointer(tm, [](CVmTestModule &t) { t.Emit(OP_INC_LS, {M(OPM_FRAME_POINTER, 8), KL(5)}); });
     },
     nullptr, 42, 0, 0},
    {"OP_LOAD_AT_4 into a value through a pointer",
     [](CVmTestModule &tm) {
       return EmitThroughPointer(tm, [](CVmTestModule &t) {
         t.Emit(OP_MOV_L2L, {F(24), KL(42)});
         t.Emit(OP_LOAD_AT_4, {M(OPM_FRAME_POINTER, 8), F(24), KL(0), KL(1)});
       });
     },
     nullptr, 42, 0, 0},
    // The frame is checked for all of a function's code at once: a function with an operand past the stack
    // runs through the byte-code decoder, and gives the same result while that operand is not reached.
    {"a function with an operand past the stack that it jumps over",
     [](CVmTestModule &tm) {
       const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
       tm.Emit(OP_MOV_L2L, {F(0), KL(7)});
       const CVmTestModule::CFixup fx = tm.EmitBranch(OP_JUMP, {});
       tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_S16, VM_STACK_SIZE), KL(1)});
       tm.Land(fx, tm.Here());
       tm.Emit(OP_ADD_L, {F(0), F(0), KL(35)});
       tm.Emit(OP_RET, {});
       return ulMain;
     },
     nullptr, 42, 0, 0},
    {"a function moved to another start in the function table",
     [](CVmTestModule &tm) { return EmitCallOfTheFirstOfTwo(tm); },
     [](CVmTestModule &tm, ULONG) { tm.tm_pscm->scm_afnFunctions[0]->mg_iCodePosition = INDEX(g_ulSecondCallee); },
     1, 2, 0},
    {"an instruction rewritten in place through the emitter",
     [](CVmTestModule &tm) { return EmitSevenAndFive(tm, OP_ADD_L); },
     [](CVmTestModule &tm, ULONG ulMain) {
       // Another opcode on the same operands (the constants 7 and 5 at data offsets 8 and 12): the code keeps
       // its size and place.
       vm_pscmCurrent = tm.tm_pscm;
       vm_ulIP = SecondInstruction(ulMain);
       scrEmitOpcode(OP_SUB_L, 0);
       scrEmitOperand(0, FALSE, FALSE);
       const ULONG aulConstants[] = {8, 12};
       for (ULONG ul : aulConstants) scrEmitImmediate(&ul, 4);
     },
     12, 2, 0},
    {"a constant read again after the data moved",
     [](CVmTestModule &tm) { return EmitSevenAndFive(tm, OP_MUL_L); },
     [](CVmTestModule &tm, ULONG) {
       CStaticStackArray<UBYTE> &aub = tm.tm_pscm->scm_aubData;
       const UBYTE *pubBefore = aub.ssa_pElements;
       // Past the data's first allocation, so that it moves; the constant 5 (at data offset 12) becomes 6.
       for (INDEX i = 0; i < 20000; i++) aub.Push(0);
       ASSERT_NE(aub.ssa_pElements, pubBefore);
       const SLONG slSix = 6;
       std::memcpy(aub.ssa_pElements + 12, &slSix, 4);
     },
     35, 42, 0},
    {"a checkpoint set on an instruction after a run",
     [](CVmTestModule &tm) { return EmitSevenAndFive(tm, OP_SUB_L); },
     [](CVmTestModule &tm, ULONG ulMain) { CheckpointTheSecondInstruction(tm, ulMain); }, 2, 2, 1},
    {"code behind a hole that the decoding cannot pass",
     [](CVmTestModule &tm) {
       const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
       tm.Emit(OP_MOV_L2L, {F(0), KL(3)});
       const CVmTestModule::CFixup fx = tm.EmitBranch(OP_JUMP, {});
       // The code generator's placeholder: an opcode without a length, never run.
       tm.Emit(VM_OPCODE_PLACEHOLDER, {});
       tm.Land(fx, tm.Here());
       // A loop behind the hole: local 0 += 4 while local 0 < 20, its branch back into code reached only
       // through the byte-code decoder.
       const ULONG ulLoop = tm.Emit(OP_INC_L, {F(0), KL(4)});
       tm.Emit(OP_CMP_LT_L, {F(4), F(0), KL(20)});
       tm.Land(tm.EmitBranch(OP_BRA_EQ, {F(4)}), ulLoop);
       tm.Emit(OP_RET, {});
       return ulMain;
     },
     nullptr, 23, 23, 0},
};

class VmDecodedTest : public testing::TestWithParam<DecodedCase> {};

TEST_P(VmDecodedTest, EachRunSeesTheCodeAsItIsThen) {
  const DecodedCase &c = GetParam();
  const ULONG ctHitsBefore = vm_ctCheckpointHits;
  {
    CVmTestModule tm;
    const ULONG ulMain = c.pfEmit(tm);
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), c.ulFirst);
    if (c.pfChange != nullptr) {
      c.pfChange(tm, ulMain);
      ASSERT_TRUE(tm.Run(ulMain));
      EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), c.ulSecond);
    }
    scrRemoveCompiledFiles(tm.tm_pscm);
  }
  EXPECT_EQ(vm_ctCheckpointHits, ctHitsBefore + c.ctCheckpointHits);
}

INSTANTIATE_TEST_SUITE_P(Cases, VmDecodedTest, testing::ValuesIn(g_aDecodedCases), CVmCaseName());

} // namespace
