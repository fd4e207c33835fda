// Bad byte code ends its run with a logged error and never touches memory outside the stack, the module's
// data or its tables; a null pointer behind an operand is logged and the run goes on on a dummy area.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/base/Console.h"
#include "core/testing/LogWatch.h"

#include <functional>
#include <ostream>
#include <string>

namespace {

struct FaultCase {
  const char *strName;
  std::function<void(CVmTestModule &)> fBody; // emitted after Main's CALL_ENTER of 16 bytes
  const char *strLog;                          // a part of the error line
};

// Replaces the mode nibble of the last emitted instruction's operand.
void PatchMode(CVmTestModule &tm, ULONG ulInstruction, INDEX iOperand, UBYTE ubMode) {
  vm_pscmCurrent = tm.tm_pscm;
  vm_ulModeWord = ulInstruction + 2;
  scrSetOperandMode(UBYTE(iOperand), ubMode);
}

// A case prints as its description (gtest would print its bytes, pointers included).
[[maybe_unused]] void PrintTo(const FaultCase &c, std::ostream *pos) { *pos << c.strName; }

const FaultCase g_aFaultCases[] = {
    {"a frame offset above the stack", [](CVmTestModule &tm) { tm.Emit(OP_MOV_L2L, {F(0), M(OPM_FRAME_S16, 20000)}); },
     "lies outside its area"},
    {"a frame offset below the stack", [](CVmTestModule &tm) { tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_S16, -1000), KL(1)}); },
     "lies outside its area"},
    // The instruction's frame bytes run from 4 below the stack to inside it: the span must not wrap round.
    {"one operand just below the stack beside another inside it",
     [](CVmTestModule &tm) { tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_S16, -(VM_MAIN_FRAME + 4)), F(64)}); },
     "lies outside its area"},
    {"the last bytes of the stack too narrow for the value",
     [](CVmTestModule &tm) { tm.Emit(OP_MOV_D2D, {F(0), M(OPM_FRAME_S16, VM_STACK_SIZE - VM_MAIN_FRAME - 4)}); },
     "lies outside its area"},
    {"a frame-relative slot holding an offset outside the stack",
     [](CVmTestModule &tm) {
       tm.Emit(OP_MOV_L2L, {F(0), KL(1 << 20)});
       tm.Emit(OP_MOV_L2L, {F(4), M(OPM_FRAME_RELATIVE, 0)});
     },
     "lies outside its area"},
    {"a data offset past the data", [](CVmTestModule &tm) { tm.Emit(OP_MOV_L2L, {F(0), M(OPM_DATA, 1000000)}); },
     "lies outside its area"},
    {"a string index past the table", [](CVmTestModule &tm) { tm.Emit(OP_PRINT_S, {M(OPM_STRING, 5), KL(0)}); },
     "lies outside its area"},
    {"a negative identifier index", [](CVmTestModule &tm) { tm.Emit(OP_PRINT_ID, {M(OPM_IDENT, -1), KL(0)}); },
     "lies outside its area"},
    {"a global index past the table", [](CVmTestModule &tm) { tm.Emit(OP_MOV_L2L, {F(0), M(OPM_GLOBAL, 3)}); },
     "lies outside its area"},
    {"an operand without a mode",
     [](CVmTestModule &tm) { PatchMode(tm, tm.Emit(OP_MOV_L2L, {F(0), F(4)}), 1, OPM_NONE); },
     "Invalid addressing mode 0 of operand 1"},
    {"mode 11", [](CVmTestModule &tm) { PatchMode(tm, tm.Emit(OP_ADD_L, {F(0), F(4), F(8)}), 2, 11); },
     "Invalid addressing mode 11 of operand 2"},
    {"the placeholder opcode 252",
     [](CVmTestModule &tm) { tm.Emit(VM_OPCODE_PLACEHOLDER, {}); }, "Invalid opcode 252"},
    {"an opcode past the table", [](CVmTestModule &tm) { tm.Emit(UWORD(300), {}); }, "Invalid opcode 300"},
    {"pushes without end",
     [](CVmTestModule &tm) {
       const ULONG ulLoop = tm.Here();
       tm.Emit(OP_PUSH_D, {K(1.0)});
       tm.Land(tm.EmitBranch(OP_JUMP, {}), ulLoop);
     },
     "Fatal error in script execution: stack overflow."},
    {"a recursion without end",
     [](CVmTestModule &tm) {
       CMetaGlobal *pmg = memNew<CMetaGlobal>("f", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
       tm.tm_pscm->AddFunction(pmg);
       const auto fx = tm.EmitBranch(OP_JUMP, {});
       pmg->mg_iCodePosition = INDEX(tm.Emit(OP_CALL_ENTER, {KL(100), KL(0)}));
       tm.Emit(OP_CALL, {F(0), KL(0)});
       tm.Emit(OP_RET, {});
       tm.Land(fx, tm.Here());
       tm.Emit(OP_CALL, {F(0), KL(0)});
     },
     "Fatal error in script execution: stack overflow."},
    {"pops below the stack",
     [](CVmTestModule &tm) {
       for (int i = 0; i < 8; i++) tm.Emit(OP_POP_L, {F(0)});
     },
     "Script stack underflow"},
    {"OP_POP_N of more than the stack holds", [](CVmTestModule &tm) { tm.Emit(OP_POP_N, {F(0), KL(64)}); },
     "Script stack underflow"},
    {"OP_PUSH_N of more than the stack holds", [](CVmTestModule &tm) { tm.Emit(OP_PUSH_N, {F(0), KL(20000)}); },
     "Fatal error in script execution: stack overflow."},
    {"OP_MOVN past the stack", [](CVmTestModule &tm) { tm.Emit(OP_MOVN, {F(0), F(8), KL(VM_STACK_SIZE)}); },
     "lies outside its area"},
    {"OP_STOSB past the stack", [](CVmTestModule &tm) { tm.Emit(OP_STOSB, {F(0), KL(16), KL(VM_STACK_SIZE), KL(0)}); },
     "lies outside its area"},
    {"OP_CALL of a function index past the list", [](CVmTestModule &tm) { tm.Emit(OP_CALL, {F(0), KL(4)}); },
     "Invalid function index 4"},
    {"OP_CALL_EXTERN of a global index past the table", [](CVmTestModule &tm) { tm.Emit(OP_CALL_EXTERN, {F(0), KL(0)}); },
     "Invalid global index 0"},
    {"OP_CALL_IMPORTED of a global that is no script function",
     [](CVmTestModule &tm) { tm.Emit(OP_CALL_IMPORTED, {F(0), KL(0)}); }, "Invalid script global index 0"},
    // The frame is checked where the run comes into a function's code, not at each instruction: each way in
    // must check it.
    {"a return to a caller's frame pointer that the callee set outside the stack",
     [](CVmTestModule &tm) {
       CMetaGlobal *pmg = memNew<CMetaGlobal>("f", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
       tm.tm_pscm->AddFunction(pmg);
       const auto fx = tm.EmitBranch(OP_JUMP, {});
       pmg->mg_iCodePosition = INDEX(tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)}));
       tm.Emit(OP_MOV_L2L, {F(VM_FRAME_CALLER), KL(1 << 20)});
       tm.Emit(OP_RET, {});
       tm.Land(fx, tm.Here());
       tm.Emit(OP_CALL, {F(0), KL(0)});
       tm.Emit(OP_MOV_L2L, {F(0), KL(1)});
     },
     "lies outside its area"},
    {"a jump into another function's code that reaches past the stack from this frame",
     [](CVmTestModule &tm) {
       tm.Emit(OP_MOV_L2L, {F(0), KL(1)});
       const auto fx = tm.EmitBranch(OP_JUMP, {});
       tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)});
       tm.Land(fx, tm.Here());
       tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_S16, VM_STACK_SIZE - 20), KL(1)});
     },
     "lies outside its area"},
    {"a function entry whose frame size lies in a frame slot outside the stack, run into from above",
     [](CVmTestModule &tm) { tm.Emit(OP_CALL_ENTER, {M(OPM_FRAME_S16, 20000), KL(0)}); }, "lies outside its area"},
    // The return word's high half names the caller's module for a call across modules.
    {"a return into a module that has died",
     [](CVmTestModule &tm) {
       CScriptModule *pscmGone = memNew<CScriptModule>();
       const ULONG ulGone = pscmGone->scm_ulNumber;
       memDelete(pscmGone);
       tm.Emit(OP_MOV_L2L, {F(VM_FRAME_RETURN + 4), KL(SLONG(ulGone))});
     },
     "goes back to a script module that no longer exists"},
};

class VmFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(VmFaultTest, EndsTheRunWithALoggedErrorAndRestoresTheStack) {
  const FaultCase &c = GetParam();
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  c.fBody(tm);
  tm.Emit(OP_RET, {});
  CLogWatch lw;
  EXPECT_FALSE(tm.Run(ulMain)) << c.strName;
  EXPECT_EQ(lw.CountContaining(c.strLog), 1) << c.strName;
  EXPECT_EQ(vm_slSP, 2 * VM_SLOT) << c.strName << ": the stack is as the run found it";
  EXPECT_EQ(vm_slFP, 0) << c.strName;
  // The machine goes on: the next run works.
  CVmTestModule tmNext;
  const ULONG ulNext = tmNext.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tmNext.Emit(OP_MOV_L2L, {F(0), KL(42)});
  tmNext.Emit(OP_RET, {});
  EXPECT_TRUE(tmNext.Run(ulNext)) << c.strName;
  EXPECT_EQ(tmNext.StackAt<ULONG>(VM_MAIN_FRAME), 42u) << c.strName;
}

INSTANTIATE_TEST_SUITE_P(Cases, VmFaultTest, testing::ValuesIn(g_aFaultCases), CVmCaseName());

TEST(VmNullOperandTest, ANullPointerIsLoggedAndTheInstructionWorksOnADummy) {
  CVmTestModule tm;
  CLogWatch lw;
  // Local 0 is a null pointer.
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(32), KL(0)});
  tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_POINTER, 0), KL(7)});  // write through null
  tm.Emit(OP_MOV_L2L, {F(8), M(OPM_FRAME_POINTER, 0)});   // read through null: 0, not the 7
  tm.Emit(OP_MOV_L2L, {F(12), M(OPM_THIS, 16)});          // this is null: no wild pointer from the offset
  tm.Emit(OP_ADD_L2PTR, {F(16), F(0), KL(4)});
  tm.Emit(OP_MOV_L2L, {F(24), KL(5)});                    // the run goes on
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 8), 0u);
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 12), 0u);
  EXPECT_EQ(tm.StackAt<void *>(VM_MAIN_FRAME + 16), nullptr);
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 24), 5u);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Write access on an invalid pointer detected.\n"), 1);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Read access on an invalid pointer detected.\n"), 2);
  EXPECT_EQ(lw.Count(CMT_ERROR, "OP_ADD_L2PTR tried to access an invalid pointer.\n"), 1);
}

// What one write through a null pointer leaves in the dummy is not the old value of the next: a string written
// through null after a number (0x41414141 taken for a text's address) is dropped, and frees nothing.
TEST(VmNullOperandTest, AStringWrittenThroughNullAfterANumberFreesNothing) {
  CVmTestModule tm;
  CLogWatch lw;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_POINTER, 0), KL(0x41414141)});
  tm.Emit(OP_MOV_W2S, {M(OPM_FRAME_POINTER, 0), K<UWORD>(7)});
  tm.Emit(OP_MOV_L2L, {F(8), KL(5)}); // the run goes on
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 8), 5u);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Write access on an invalid pointer detected.\n"), 2);
}

TEST(VmNullOperandTest, AnArrayIndexOutsideItsDimensionIsReportedAndNeverReachesMemory) {
  struct FaultCase {
    SLONG slIndex;
    bool bReported;
  };
  const FaultCase aCases[] = {{0, false}, {9, false}, {10, true}, {-1, true}};
  for (const FaultCase &c : aCases) {
    CVmTestModule tm;
    CLogWatch lw;
    // Locals: 0..39 an array of ten longs, 40 the index, 48 the element's address, 56 the array's address.
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(64), KL(0)});
    tm.Emit(OP_MOV_L2L, {F(40), KL(c.slIndex)});
    tm.Emit(OP_LADDR, {F(56), F(0)});
    tm.Emit(OP_ARRAY_CHECK, {KL(10), F(40), F(40)});
    tm.Emit(OP_ARRAY, {F(48), F(40), KL(4), F(56)});
    tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_POINTER, 48), KL(77)});
    tm.Emit(OP_RET, {});
    ASSERT_TRUE(tm.Run(ulMain));
    const SLONG slStored = c.bReported ? -1 : c.slIndex;
    EXPECT_EQ(tm.StackAt<SLONG>(VM_MAIN_FRAME + 40), slStored) << c.slIndex;
    EXPECT_EQ(lw.Count(CMT_ERROR, "OP_ARRAY tried to access an aray with an out of bounds index.\n"), c.bReported ? 1 : 0);
    EXPECT_EQ(lw.Count(CMT_ERROR, "Write access on an invalid pointer detected.\n"), c.bReported ? 1 : 0);
    if (!c.bReported) {
      EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 4 * c.slIndex), 77u) << c.slIndex;
    }
  }
}

TEST(VmHaltTest, AnInvalidCheckpointStopsItsRunButNotTheLaterOnes) {
  CVmTestModule tm;
  CLogWatch lw;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  const ULONG ulAt = tm.Emit(OP_CHECKPOINT, {});
  tm.Emit(OP_MOV_L2L, {F(0), KL(1)});
  tm.Emit(OP_RET, {});
  EXPECT_FALSE(tm.Run(ulMain));
  EXPECT_EQ(lw.CountContaining(std::string("Invalid checkpoint reached at ") +
                               strPrintF("%1", fmtSpec(ulAt, "#08X")).ConstData()), 1);
  EXPECT_FALSE(vm_bHalted) << "cleared when the run that set it ended";
  const ULONG ulNext = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_MOV_L2L, {F(0), KL(3)});
  tm.Emit(OP_RET, {});
  EXPECT_TRUE(tm.Run(ulNext));
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), 3u);
}

TEST(VmCodeEndTest, AnInstructionWhoseOperandsRunPastTheCodeEndsTheRun) {
  CVmTestModule tm;
  CLogWatch lw;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  const auto fx = tm.EmitBranch(OP_JUMP, {});
  tm.Emit(OP_RET, {});
  tm.Land(fx, tm.Here());
  const ULONG ulLast = tm.Emit(OP_MOV_L2L, {F(0), KL(1)});
  tm.tm_pscm->scm_aubCode.ssa_ctUsed = INDEX(ulLast + 6); // the constant's offset is cut off
  EXPECT_FALSE(tm.Run(ulMain));
  EXPECT_EQ(lw.CountContaining("runs past the end of the code"), 1);
}

TEST(VmReturnTest, AReturnInTheOutermostFrameStopsWithoutPopping) {
  CVmTestModule tm;
  // No frame at all: the frame pointer is 0, below two slots.
  const ULONG ulCode = tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_S8, 0), KL(9)});
  tm.Emit(OP_RET, {});
  tm.Emit(OP_MOV_L2L, {M(OPM_FRAME_S8, 0), KL(10)});
  vm_pscmCurrent = tm.tm_pscm;
  vm_slSP = 0;
  vm_slFP = 0;
  vm_ulIP = ulCode;
  EXPECT_TRUE(vmExecute());
  EXPECT_EQ(tm.StackAt<ULONG>(0), 9u);
  EXPECT_EQ(vm_slSP, 0);
  EXPECT_EQ(vm_slFP, 0);
}

} // namespace
