#pragma once
// The benchmark programs, hand-emitted for the virtual machine: a recursive Fibonacci, a numeric loop, an
// array sum and string building. The same programs in Lua lie beside this file (*.lua). Each program is a
// module whose "Main" leaves its result in its first local (the string program: in string 0).

#include "engine/script/Emitter.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <cstring>

class CVmBenchProgram {
public:
  CScriptModule *bp_pscm;
  ULONG bp_ulMain = 0;

  CVmBenchProgram() {
    vmGetVM();
    bp_pscm = memNew<CScriptModule>();
    vm_pscmCurrent = bp_pscm;
    vm_ulIP = 0;
    scrEmitOpcode(OP_END, 0);
  }
  ~CVmBenchProgram() {
    if (vm_pscmCurrent == bp_pscm) vm_pscmCurrent = nullptr;
    memDelete(bp_pscm);
  }
  CVmBenchProgram(const CVmBenchProgram &) = delete;
  CVmBenchProgram &operator=(const CVmBenchProgram &) = delete;

  // Runs Main from the stack base; returns whether the run succeeded.
  BOOL Run() {
    vm_pscmCurrent = bp_pscm;
    vm_slSP = 0;
    vm_slFP = 0;
    std::memset(vmPushBytes(2 * VM_SLOT), 0, size_t(2 * VM_SLOT));
    vm_ulIP = bp_ulMain;
    return vmExecute();
  }
  ULONG Result() const {
    ULONG ul;
    std::memcpy(&ul, vm_pubStack + 3 * VM_SLOT, 4);
    return ul;
  }

  // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
  void EmitFibonacci(SLONG slN) {
    const SLONG slArg = VM_FRAME_THIS - 2 * VM_SLOT;
    const SLONG slResult = VM_FRAME_THIS - VM_SLOT;
    CMetaGlobal *pmg = memNew<CMetaGlobal>("fib", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
    bp_pscm->AddFunction(pmg);
    pmg->mg_iCodePosition = INDEX(Op(OP_CALL_ENTER));
    K(16), K(0);
    Op(OP_CMP_LT_LS), Fr(0), Fr(slArg), K(2);
    const ULONG ulBranch = Op(OP_BRA_EQ);
    Fr(0);
    const ULONG ulDistance = K(0);
    const ULONG ulFrom = vm_ulIP;
    for (SLONG slStep = 1; slStep <= 2; slStep++) {
      Op(OP_SUB_L), Fr(4), Fr(slArg), K(slStep);
      Op(OP_PUSH_L), Fr(4);
      Op(OP_PUSH_L), K(0);
      Op(OP_CALL), Fr(VM_FRAME_THIS), K(0);
      Op(OP_POP_L), Fr(4 + 4 * slStep);
      Op(OP_CALL_EXIT), K(8);
    }
    Op(OP_ADD_L), Fr(slResult), Fr(8), Fr(12);
    Op(OP_RET);
    Patch(ulDistance, SLONG(vm_ulIP - ulFrom));
    (void)ulBranch;
    Op(OP_MOV_L2L), Fr(slResult), Fr(slArg);
    Op(OP_RET);

    bp_ulMain = Op(OP_CALL_ENTER);
    K(16), K(0);
    Op(OP_PUSH_L), K(slN);
    Op(OP_PUSH_L), K(0);
    Op(OP_CALL), Fr(0), K(0);
    Op(OP_POP_L), Fr(0);
    Op(OP_CALL_EXIT), K(8);
    Op(OP_RET);
  }

  // s = 0; i = 0; repeat s = s + i * 3 % 7; i = i + 1 until i == n
  void EmitLoop(SLONG slN) {
    bp_ulMain = Op(OP_CALL_ENTER);
    K(32), K(0);
    const ULONG ulLoop = vm_ulIP;
    Op(OP_MUL_L), Fr(12), Fr(4), K(3);
    Op(OP_MOD_LS), Fr(12), Fr(12), K(7);
    Op(OP_ADD_L), Fr(0), Fr(0), Fr(12);
    Op(OP_INC_L), Fr(4), K(1);
    Op(OP_CMP_LT_LS), Fr(8), Fr(4), K(slN);
    Op(OP_BRA_EQ), Fr(8);
    const ULONG ulDistance = K(0);
    Patch(ulDistance, SLONG(ulLoop) - SLONG(vm_ulIP));
    Op(OP_RET);
  }

  // a[i] = i for a 1000-element array; then ctRounds times s = s + a[i] over all elements, checked indexing.
  void EmitArraySum(SLONG slRounds) {
    const SLONG slCount = 1000;
    const SLONG slArray = 64; // locals 64 .. 4063
    bp_ulMain = Op(OP_CALL_ENTER);
    K(64 + 4 * slCount), K(0);
    // Locals: 0 sum, 4 i, 8 round, 12 condition, 16 element address, 24 array address.
    Op(OP_LADDR), Fr(24), Fr(slArray);
    const ULONG ulFill = vm_ulIP;
    Op(OP_ARRAY), Fr(16), Fr(4), K(4), Fr(24);
    Op(OP_MOV_L2L), Mo(OPM_FRAME_POINTER, 16), Fr(4);
    Op(OP_INC_L), Fr(4), K(1);
    Op(OP_CMP_LT_LS), Fr(12), Fr(4), K(slCount);
    Op(OP_BRA_EQ), Fr(12);
    {
      const ULONG ulDistance = K(0);
      Patch(ulDistance, SLONG(ulFill) - SLONG(vm_ulIP));
    }
    const ULONG ulRound = vm_ulIP;
    Op(OP_MOV_L2L), Fr(4), K(0);
    const ULONG ulSum = vm_ulIP;
    Op(OP_ARRAY_CHECK), K(slCount), Fr(4), Fr(4);
    Op(OP_ARRAY), Fr(16), Fr(4), K(4), Fr(24);
    Op(OP_ADD_L), Fr(0), Fr(0), Mo(OPM_FRAME_POINTER, 16);
    Op(OP_INC_L), Fr(4), K(1);
    Op(OP_CMP_LT_LS), Fr(12), Fr(4), K(slCount);
    Op(OP_BRA_EQ), Fr(12);
    {
      const ULONG ulDistance = K(0);
      Patch(ulDistance, SLONG(ulSum) - SLONG(vm_ulIP));
    }
    Op(OP_INC_L), Fr(8), K(1);
    Op(OP_CMP_LT_LS), Fr(12), Fr(8), K(slRounds);
    Op(OP_BRA_EQ), Fr(12);
    {
      const ULONG ulDistance = K(0);
      Patch(ulDistance, SLONG(ulRound) - SLONG(vm_ulIP));
    }
    Op(OP_RET);
  }

  // s = ""; for i = 0 .. n-1: s = s + i (the number as text); the result is string 0, its length local 0.
  void EmitStringBuilding(SLONG slN) {
    // Strings: 0 the result, 1 the number, 2 the empty text.
    for (INDEX i = 0; i < 3; i++) bp_pscm->scm_astrStrings.Push(CString());
    bp_ulMain = Op(OP_CALL_ENTER);
    K(16), K(0);
    Op(OP_MOV_S), Mo(OPM_STRING, 0), Mo(OPM_STRING, 2);
    const ULONG ulLoop = vm_ulIP;
    Op(OP_MOV_L2S), Mo(OPM_STRING, 1), Fr(4);
    Op(OP_ADD_S), Mo(OPM_STRING, 0), Mo(OPM_STRING, 0), Mo(OPM_STRING, 1);
    Op(OP_INC_L), Fr(4), K(1);
    Op(OP_CMP_LT_LS), Fr(8), Fr(4), K(slN);
    Op(OP_BRA_EQ), Fr(8);
    {
      const ULONG ulDistance = K(0);
      Patch(ulDistance, SLONG(ulLoop) - SLONG(vm_ulIP));
    }
    Op(OP_RET);
  }

private:
  // The emitters chain with the comma operator: Op(OP_ADD_L), Fr(0), Fr(4), K(1);
  struct CDone {
    friend CDone operator,(CDone, CDone) { return {}; }
    friend CDone operator,(ULONG, CDone) { return {}; }
    friend CDone operator,(CDone, ULONG) { return {}; }
  };
  ULONG Op(UWORD uwOpcode) {
    vm_pscmCurrent = bp_pscm;
    const ULONG ulAt = vm_ulIP;
    scrEmitOpcode(uwOpcode, 0);
    return ulAt;
  }
  CDone Fr(SLONG slOffset) {
    scrEmitOperand(SWORD(slOffset), FALSE, FALSE);
    return {};
  }
  CDone Mo(UBYTE ubMode, SLONG slValue) {
    scrEmitModeOperand(ubMode, slValue);
    return {};
  }
  // A 32-bit constant operand; returns its data offset.
  ULONG K(SLONG slValue) {
    const ULONG ulOffset = scrAddDataConstant(&slValue, 4);
    scrEmitImmediate(&ulOffset, 4);
    return ulOffset;
  }
  void Patch(ULONG ulDataOffset, SLONG slValue) {
    std::memcpy(bp_pscm->scm_aubData.ssa_pElements + ulDataOffset, &slValue, 4);
  }
};
