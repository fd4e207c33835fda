#include "engine/script/VirtualMachine.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Profiler.h"
#include "core/base/Timer.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "core/platform/CrashReport.h"
#include "core/resources/GenericFunctionCall.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VmHandlers.h"

MD_MODULE("Engine");

CScriptModule *vm_pscmCurrent = nullptr;
ULONG vm_ulIP = 0;
ULONG vm_ulModeWord = 0;
UBYTE vm_ubOperand = 0;
UBYTE *vm_pubStack = nullptr;
SLONG vm_slSP = 0;
SLONG vm_slFP = 0;

BOOL vm_bStop = FALSE;
BOOL vm_bSuspend = FALSE;
BOOL vm_bHalted = FALSE;
BOOL vm_bTraceExecute = FALSE;
BOOL vm_bTraceDecode = FALSE;
CProfileNode *vm_pprnExecute = nullptr;
CVirtualMachine *vm_pvmVM = nullptr;
BOOL vm_bAllowNatives = TRUE;
BOOL dbg_bDumpStackOnError = FALSE;
ULONG vm_ctCheckpointHits = 0;
SQUAD vm_ctMaxInstructions = 0;
// About a second of script code: enough for any command typed or sent, not for a loop that never ends.
INDEX vm_ctCommandInstructions = 100000000;

MD_VARIABLE_AS(vm_bAllowNatives, "BOOL", 2);
MD_VARIABLE_AS(dbg_bDumpStackOnError, "BOOL", 2);
MD_VARIABLE_AS(vm_ctCommandInstructions, "SLONG", 2);

namespace vmi {
UBYTE g_aubReadDummy[VM_DUMMY_SIZE] = {};
UBYTE g_aubWriteDummy[VM_DUMMY_SIZE] = {};
} // namespace vmi

namespace {

constexpr const char *VM_PROFILE_NODE = "VM Execute";

COpcode g_aopTable[VM_OPCODE_COUNT];

struct COpcodeInfo {
  INDEX oi_ctOperands;
  const char *oi_strOperands;
};
COpcodeInfo g_aoiInfo[VM_OPCODE_COUNT] = {};

// The machine's data stack as the engine's call stubs see it; its top follows vm_slSP around every call out.
CCallStack g_csStack = {nullptr, 0};

// Nesting of runs: vm_bHalted lasts until the outermost run ends.
INDEX g_ctRunDepth = 0;

// The instructions left to the outermost run and the runs nested in it. A run publishes what it has left
// before it calls out of the machine (where nested runs start) and takes back what they left.
SQUAD g_ctInstructionsLeft = 0;
constexpr SQUAD VM_NO_BUDGET = SQUAD(0x7FFFFFFFFFFFFFFF);

// The budget is looked at before the instructions that a loop or a recursion must pass (branches, calls,
// returns and the end of a run, and every instruction run out of line), not before each one, which would cost
// the dispatch a comparison everywhere: a run stops at the first of them past its budget, after at most the
// straight code of one function more.
constexpr bool TransfersControl(INDEX iOpcode) {
  return vmGetDistanceOperand(UWORD(iOpcode)) >= 0 || iOpcode == OP_CALL || iOpcode == OP_RET || iOpcode == OP_RET_L ||
         iOpcode == OP_END;
}

// The instructions whose handler the dispatch loop holds a second time, for operands that are all frame
// offsets or addresses (most of the code a compiled loop or call runs). Not every opcode: a loop with every
// handler twice is past what the compiler keeps in registers.
#define VM_PLAIN_OPCODES(X)                                                                                   \
  X(ADD_L, AddL) X(SUB_L, SubL) X(MUL_LS, MulL) X(INC_LS, IncL) X(DIV_LS, DivLS) X(MOV_L2L, Mov32)           \
  X(MOV_S, MovS) X(BRA_EQ, BraEq) X(BRA_NE, BraNe) X(JUMP, Jump) X(BRA_NOT_EQ_L, BraNotEqL)                  \
  X(BRA_NOT_NE_L, BraNotNeL) X(BRA_NOT_GT_LS, BraNotGtLS) X(BRA_NOT_GE_LS, BraNotGeLS)                       \
  X(BRA_NOT_LT_LS, BraNotLtLS) X(BRA_NOT_LE_LS, BraNotLeLS) X(ADD_BRA_LT_LS, AddBraLtLS)                     \
  X(ADD_BRA_LE_LS, AddBraLeLS) X(ADD_BRA_GT_LS, AddBraGtLS) X(ADD_BRA_GE_LS, AddBraGeLS)                     \
  X(CALL_EXIT_L, CallExitL) X(PUSH_L, Push32) X(PUSH_ADD_L, PushAddL) X(PUSH_SUB_L, PushSubL)                \
  X(STORE_AT_1, StoreAt1) X(STORE_AT_4, StoreAt4) X(LOAD_AT_1, LoadAt1) X(LOAD_AT_4, LoadAt4)                \
  X(LOAD_AT_S, LoadAtS) X(ARRAY_AT_4, ArrayAt4) X(ARRAY_AT_8, ArrayAt8) X(DEC_LS, DecL) X(MOD_LS, ModLS)      \
  X(PUSH2_L, Push2L) X(CALL, Call) X(CALL_ENTER, CallEnter) X(RET, Ret) X(RET_L, RetL)

[[noreturn]] void ThrowBudgetSpent() {
  errThrowF("Script run stopped: it has executed its budget of %1 instructions.", vm_ctMaxInstructions);
}

CVmStateHooks g_svhHooks = {};

// Releases the machine's stack at exit so that leak checkers see a clean process.
struct CStackRelease {
  ~CStackRelease() {
    if (vm_pubStack == nullptr) return;
    if (mdGetCallStack() == &g_csStack) mdSetCallStack(nullptr);
    memFreeArray(vm_pubStack);
    vm_pubStack = nullptr;
  }
} g_srRelease;

void RunScriptFunction(CMetaGlobal *pmg);
CMetaGlobal *FindScriptFunction(CDataType *pdtClass, void *pObject, const char *strFunction);

} // namespace

// ---- operand decoding: the cold paths -------------------------------------------------------------------

namespace vmi {

void ThrowOutside(UBYTE ubMode, SQUAD sqValue) {
  errThrowF("Operand %1 (mode %2, value %3) of the instruction at %4 lies outside its area.", INDEX(vm_ubOperand),
            INDEX(ubMode), sqValue, ULONG(vm_ulModeWord - 2));
}

void ThrowInvalidMode(UBYTE ubMode) {
  errThrowF("Invalid addressing mode %1 of operand %2 of the instruction at %3.", INDEX(ubMode), INDEX(vm_ubOperand),
            ULONG(vm_ulModeWord - 2));
}

void ThrowCodeEnd() { errThrowF("The instruction at %1 runs past the end of the code.", ULONG(vm_ulModeWord - 2)); }

// An overflow ends every run nested in the outermost one, not just the innermost: the runs above it would
// otherwise go on calling into the same recursion (a constructor that creates an object of its class, whose
// deletion runs a destructor that does the same), each failing only at the stack's end again, without end.
void ThrowOverflow() {
  if (g_ctRunDepth > 0) vm_bHalted = TRUE;
  errThrowF("Fatal error in script execution: stack overflow.");
}

void ThrowUnderflow() { errThrowF("Script stack underflow at the instruction at %1.", ULONG(vm_ulModeWord - 2)); }

UBYTE *NullOperand(bool bWrite) {
  vmReportError(bWrite ? "Write access on an invalid pointer detected.\n" : "Read access on an invalid pointer detected.\n");
  // Each dummy starts zero for the instruction that gets it. The read dummy stays zero whatever a previous
  // instruction did to its copy; the write dummy must not hand what an earlier write left there (a class
  // pointer, a number) to a string or a counted pointer written next, which would free it as its old value.
  UBYTE *pubDummy = bWrite ? g_aubWriteDummy : g_aubReadDummy;
  std::memset(pubDummy, 0, VM_DUMMY_SIZE);
  return pubDummy;
}

void ReportDivision(const char *strProblem) {
  const UWORD uwOpcode = Load<UWORD>(vm_pscmCurrent->scm_aubCode.ssa_pElements + vm_ulModeWord - 2);
  vmReportError(strPrintF("%1: %2.\n", vmGetOpcodeName(uwOpcode), strProblem));
}

void ThrowOutsideAt(ULONG ulInstruction, INDEX iOperand, UBYTE ubMode, SQUAD sqValue) {
  errThrowF("Operand %1 (mode %2, value %3) of the instruction at %4 lies outside its area.", iOperand, INDEX(ubMode),
            sqValue, ulInstruction);
}

void ThrowInvalidModeAt(ULONG ulInstruction, INDEX iOperand, UBYTE ubMode) {
  errThrowF("Invalid addressing mode %1 of operand %2 of the instruction at %3.", INDEX(ubMode), iOperand, ulInstruction);
}

void ThrowCodeEndAt(ULONG ulInstruction) {
  errThrowF("The instruction at %1 runs past the end of the code.", ulInstruction);
}

void ThrowUnderflowAt(ULONG ulInstruction) {
  errThrowF("Script stack underflow at the instruction at %1.", ulInstruction);
}

UBYTE *DecodeIndirect(UBYTE ubMode, const UBYTE *pubOperand, SLONG slFP, INDEX ctBytes, ULONG ulInstruction,
                      INDEX iOperand, bool &bNull) {
  const CScriptModule &scm = *vm_pscmCurrent;
  auto FrameAt = [&](SQUAD sqOffset, INDEX ctAt) {
    const SQUAD sqAt = SQUAD(slFP) + sqOffset;
    if (sqAt < 0 || sqAt + ctAt > VM_STACK_SIZE) ThrowOutsideAt(ulInstruction, iOperand, ubMode, sqOffset);
    return vm_pubStack + sqAt;
  };
  UBYTE *pub = nullptr;
  switch (ubMode) {
  case OPM_FRAME_RELATIVE: {
    const SLONG slRelative = Load<SLONG>(FrameAt(Load<SWORD>(pubOperand), 4));
    pub = FrameAt(slRelative, ctBytes);
    break;
  }
  case OPM_FRAME_POINTER_S32: pub = Load<UBYTE *>(FrameAt(Load<SLONG>(pubOperand), VM_SLOT)); break;
  case OPM_GLOBAL: {
    const ULONG ulIndex = Load<ULONG>(pubOperand);
    if (ulIndex >= ULONG(scm.scm_agnGlobals.ssa_ctUsed)) ThrowOutsideAt(ulInstruction, iOperand, ubMode, ulIndex);
    const CMetaGlobal *pmg = scm.scm_agnGlobals.ssa_pElements[ulIndex].gn_pmgGlobal;
    pub = pmg != nullptr ? static_cast<UBYTE *>(pmg->mg_pAddress) : nullptr;
    break;
  }
  case OPM_THIS: {
    UBYTE *pubThis = Load<UBYTE *>(FrameAt(VM_FRAME_THIS, VM_SLOT));
    pub = pubThis != nullptr ? pubThis + Load<SWORD>(pubOperand) : nullptr;
    break;
  }
  case OPM_FRAME_POINTER: pub = Load<UBYTE *>(FrameAt(Load<SWORD>(pubOperand), VM_SLOT)); break;
  case OPM_STRING: {
    const SWORD swIndex = Load<SWORD>(pubOperand);
    if (swIndex < 0 || swIndex >= scm.scm_astrStrings.ssa_ctUsed) ThrowOutsideAt(ulInstruction, iOperand, ubMode, swIndex);
    pub = reinterpret_cast<UBYTE *>(scm.scm_astrStrings.ssa_pElements + swIndex);
    break;
  }
  case OPM_IDENT: {
    const SWORD swIndex = Load<SWORD>(pubOperand);
    if (swIndex < 0 || swIndex >= scm.scm_aidIdents.ssa_ctUsed) ThrowOutsideAt(ulInstruction, iOperand, ubMode, swIndex);
    pub = reinterpret_cast<UBYTE *>(scm.scm_aidIdents.ssa_pElements + swIndex);
    break;
  }
  default: ThrowInvalidModeAt(ulInstruction, iOperand, ubMode);
  }
  bNull = pub == nullptr;
  return pub;
}

void ThrowBadFunction(const char *strWhat, ULONG ulIndex) {
  errThrowF("Invalid %1 index %2 in the call at %3.", strWhat, ulIndex, ULONG(vm_ulModeWord - 2));
}

} // namespace vmi

void vmReportError(const char *strMessage) {
  conError("%1", strMessage);
  if (dbg_bDumpStackOnError) vmDumpScriptStack();
}

INDEX vmGetOperandWidth(UBYTE ubMode) {
  switch (ubMode) {
  case OPM_FRAME_S8: return 1;
  case OPM_FRAME_S16:
  case OPM_FRAME_RELATIVE:
  case OPM_THIS:
  case OPM_FRAME_POINTER:
  case OPM_STRING:
  case OPM_IDENT: return 2;
  case OPM_DATA:
  case OPM_FRAME_POINTER_S32:
  case OPM_GLOBAL: return 4;
  default: return 0;
  }
}

BOOL vmFetchOpcode(UWORD &uwOpcode) {
  const CStaticStackArray<UBYTE> &aub = vm_pscmCurrent->scm_aubCode;
  if (UQUAD(vm_ulIP) + 4 > UQUAD(aub.ssa_ctUsed)) vmi::ThrowCodeEnd();
  uwOpcode = vmi::Load<UWORD>(aub.ssa_pElements + vm_ulIP);
  vm_ulModeWord = vm_ulIP + 2;
  vm_ulIP += 4;
  vm_ubOperand = 0;
  return TRUE;
}

BOOL vmDecodeOperand(UBYTE *&pubAddress) { return vmi::Decode(pubAddress, 0, false) ? TRUE : FALSE; }
BOOL vmReadOperand(UBYTE *&pubAddress, INDEX ctBytes) { return vmi::Decode(pubAddress, ctBytes, false) ? TRUE : FALSE; }
BOOL vmWriteOperand(UBYTE *&pubAddress, INDEX ctBytes) { return vmi::Decode(pubAddress, ctBytes, true) ? TRUE : FALSE; }
UBYTE *vmPushBytes(SLONG ctBytes) { return vmi::Push(ctBytes); }
UBYTE *vmPopBytes(SLONG ctBytes) { return vmi::Pop(ctBytes); }

// ---- the opcode table -----------------------------------------------------------------------------------

void vmInitOpcodeTable() {
  for (INDEX i = 0; i < VM_OPCODE_COUNT; i++) {
    g_aopTable[i].op_ulID = ULONG(i);
    g_aopTable[i].op_pHandler = nullptr;
    g_aopTable[i].op_strName = "";
    g_aoiInfo[i] = {-1, ""};
  }
#define VM_OPCODE_ENTRY_(iNumber, Name, Handler, ctOperands, strOperands, strEffect)                          \
  g_aopTable[iNumber].op_pHandler = &vmOp##Handler;                                                          \
  g_aopTable[iNumber].op_strName = "OP_" #Name;                                                              \
  g_aoiInfo[iNumber] = {ctOperands, strOperands};
  VM_OPCODE_TABLE(VM_OPCODE_ENTRY_)
#undef VM_OPCODE_ENTRY_
}

COpcode *vmGetOpcodeTable() { return g_aopTable; }

const char *vmGetOpcodeName(UWORD uwOpcode) {
  switch (uwOpcode) {
#define VM_OPCODE_NAME_(iNumber, Name, Handler, ctOperands, strOperands, strEffect)                           \
  case iNumber: return "OP_" #Name;
    VM_OPCODE_TABLE(VM_OPCODE_NAME_)
#undef VM_OPCODE_NAME_
  default: return "";
  }
}

INDEX vmGetOperandCount(UWORD uwOpcode) {
  switch (uwOpcode) {
#define VM_OPCODE_COUNT_(iNumber, Name, Handler, ctOperands, strOperands, strEffect)                          \
  case iNumber: return ctOperands;
    VM_OPCODE_TABLE(VM_OPCODE_COUNT_)
#undef VM_OPCODE_COUNT_
  default: return -1;
  }
}

const char *vmGetOperandText(UWORD uwOpcode) {
  switch (uwOpcode) {
#define VM_OPCODE_TEXT_(iNumber, Name, Handler, ctOperands, strOperands, strEffect)                           \
  case iNumber: return strOperands;
    VM_OPCODE_TABLE(VM_OPCODE_TEXT_)
#undef VM_OPCODE_TEXT_
  default: return "";
  }
}

// ---- the machine ----------------------------------------------------------------------------------------


CVirtualMachine *vmGetVM() {
  if (vm_pvmVM != nullptr) return vm_pvmVM;
  vm_pprnExecute = prf_prnRoot.GetChild(VM_PROFILE_NODE);
  vm_pvmVM = memNew<CVirtualMachine>();
  vmResetStack();
  sysSetCrashCallback(reinterpret_cast<FCrashCallback>(&vmDumpStackOnCrash));
  static const CScriptCallHooks s_sch = {&FindScriptFunction, &RunScriptFunction};
  vmSetScriptCallHooks(&s_sch);
  return vm_pvmVM;
}

void vmResetStack() {
  vm_ulIP = 0;
  vm_ulModeWord = 0;
  vm_bHalted = FALSE;
  if (vm_pubStack != nullptr) return;
  vm_slSP = 0;
  vm_slFP = 0;
  vm_pubStack = static_cast<UBYTE *>(memAllocateArray(size_t(VM_STACK_SIZE), VM_STACK_SIZE, memStatsOf<UBYTE>()));
  std::memset(vm_pubStack, 0, size_t(VM_STACK_SIZE));
  g_csStack.cs_pubData = vm_pubStack;
  g_csStack.cs_iTop = 0;
  mdSetCallStack(&g_csStack);
}

void vmSetStateHooks(const CVmStateHooks *psvh) { g_svhHooks = psvh != nullptr ? *psvh : CVmStateHooks{}; }
const CVmStateHooks &vmGetStateHooks() { return g_svhHooks; }

namespace {

[[noreturn]] void ThrowNoHandler(UWORD uwOpcode) {
  errThrowF("Invalid opcode %1 at %2.", ULONG(uwOpcode), ULONG(vm_ulModeWord - 2));
}

// One instruction through the switch made from the table, so that the inline handlers are taken in.
inline void Dispatch(UWORD uwOpcode) {
  switch (uwOpcode) {
#define VM_OPCODE_CASE_(iNumber, Name, Handler, ctOperands, strOperands, strEffect)                           \
  case iNumber: vmOp##Handler(); return;
    VM_OPCODE_TABLE(VM_OPCODE_CASE_)
#undef VM_OPCODE_CASE_
  default: ThrowNoHandler(uwOpcode);
  }
}

// One instruction at vm_ulIP through the byte-code decoder, counted in the profile like the decoded ones.
void RunByteCodeInstruction() {
  UWORD uwOpcode;
  vmFetchOpcode(uwOpcode);
  Dispatch(uwOpcode);
}

} // namespace

void vmExecuteInstruction() {
  UWORD uwOpcode;
  vmFetchOpcode(uwOpcode);
  if (vm_pprnExecute != nullptr) vm_pprnExecute->prn_fValue += 1.0f;
  Dispatch(uwOpcode);
}

BOOL vmExecute() {
  if (vm_bHalted) return FALSE;
  CProfileNode *pprn = vm_pprnExecute;
  if (pprn != nullptr) {
    pprn->prn_sqTicks -= timReadTimeStamp();
    pprn->prn_ctEntries++;
  }
  vm_bSuspend = FALSE;
  vm_bStop = FALSE;
  const SLONG slSP = vm_slSP;
  const SLONG slFP = vm_slFP;
  CScriptModule *const pscmRun = vm_pscmCurrent;
  if (g_ctRunDepth == 0) g_ctInstructionsLeft = vm_ctMaxInstructions > 0 ? vm_ctMaxInstructions : VM_NO_BUDGET;
  // The most instructions this run may count, from what the runs around it have left.
  SQUAD ctLimit = g_ctInstructionsLeft;
  g_ctRunDepth++;
  BOOL bOK = TRUE;
  // The sample count is kept wide here and added once: a FLOAT stops counting in ones past 2^24.
  SQUAD ctSamples = 0;
  // Threaded dispatch over the decoded form: every handler ends with a jump of its own to the handler of the
  // next decoded instruction, which the processor predicts per handler rather than at one shared jump.
  static const void *s_apFast[VM_OPCODE_COUNT];
  static const void *s_apPlain[VM_OPCODE_COUNT];
  static vmi::CVmLabels s_vl;
  static bool s_bLabels = false;
  if (!s_bLabels) {
    for (const void *&pLabel : s_apFast) pLabel = nullptr;
    for (const void *&pLabel : s_apPlain) pLabel = nullptr;
#define VM_OPCODE_LABEL_(iNumber, Name, Handler, ctOperands, strOperands, strEffect)                          \
  s_apFast[iNumber] = vmIsInline##Handler ? &&l_##Name : nullptr;                                            \
  s_apPlain[iNumber] = s_apFast[iNumber];
    VM_OPCODE_TABLE(VM_OPCODE_LABEL_)
#undef VM_OPCODE_LABEL_
#define VM_PLAIN_LABEL_(Name, Handler) s_apPlain[OP_##Name] = &&l_plain_##Name;
    VM_PLAIN_OPCODES(VM_PLAIN_LABEL_)
#undef VM_PLAIN_LABEL_
    s_vl.vl_apFast = s_apFast;
    s_vl.vl_apPlain = s_apPlain;
    s_vl.vl_pRaw = &&l_raw;
    s_bLabels = true;
  }
  vmi::CVmInsn insnRaw = {};
  insnRaw.vi_pLabel = &&l_raw;
  vmi::CVmPlainRun r;
  r.r_pinsnRaw = &insnRaw;
  r.r_pvl = &s_vl;
  r.r_pinsn = &insnRaw;
  r.r_bJumped = false;
  try {
    scrCheckModuleRunnable(pscmRun);
    r.Load();
#define VM_NEXT_()                                                                                            \
  ctSamples++;                                                                                               \
  r.r_pinsn = r.Next();                                                                                      \
  r.r_bJumped = false;                                                                                       \
  r.r_iOperand = 0;                                                                                          \
  goto *r.r_pinsn->vi_pLabel
    VM_NEXT_();
#define VM_OPCODE_BODY_(iNumber, Name, Handler, ctOperands, strOperands, strEffect)                           \
  l_##Name : if constexpr (vmIsInline##Handler) {                                                            \
    if constexpr (TransfersControl(iNumber)) {                                                               \
      if (__builtin_expect(ctSamples > ctLimit, 0)) goto l_budget;                                           \
    }                                                                                                        \
    vmOp##Handler(static_cast<vmi::CVmFastRun &>(r));                                                        \
    if (r.r_bStop) goto l_done;                                                                              \
    VM_NEXT_();                                                                                              \
  }                                                                                                          \
  else goto l_raw;
    VM_OPCODE_TABLE(VM_OPCODE_BODY_)
#undef VM_OPCODE_BODY_
// The most frequent instructions once more, on operands that are all frame offsets or addresses.
#define VM_PLAIN_BODY_(Name, Handler)                                                                         \
  l_plain_##Name : {                                                                                         \
    if constexpr (TransfersControl(OP_##Name)) {                                                             \
      if (__builtin_expect(ctSamples > ctLimit, 0)) goto l_budget;                                           \
    }                                                                                                        \
    vmOp##Handler(r);                                                                                        \
    if (r.r_bStop) goto l_done;                                                                              \
    VM_NEXT_();                                                                                              \
  }
    VM_PLAIN_OPCODES(VM_PLAIN_BODY_)
#undef VM_PLAIN_BODY_
  l_raw:
    // An instruction that the decoded form does not take, or a code offset it does not know: one instruction
    // through the byte-code decoder, then on from wherever it left the instruction pointer.
    r.Save();
    vm_ulIP = r.r_pinsn->vi_ulAt;
    if (vm_ulIP >= ULONG(vm_pscmCurrent->scm_aubCode.ssa_ctUsed)) {
      ctSamples--; // the end of the code is no instruction
      goto l_end;
    }
    if (ctSamples > ctLimit) goto l_budget;
    g_ctInstructionsLeft = ctLimit - ctSamples;
    RunByteCodeInstruction();
    ctLimit = g_ctInstructionsLeft + ctSamples;
    if (vm_bStop || vm_bSuspend) goto l_end;
    r.Load();
    VM_NEXT_();
#undef VM_NEXT_
  l_budget:
    ctSamples--; // the instruction that would pass the budget does not run
    r.SaveBetween();
    ThrowBudgetSpent();
  l_done:
    r.SaveBetween();
  l_end:;
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    vmDumpScriptStack();
    // The failed run's frames are dropped, so that the next run starts on the stack this one was given.
    vm_slSP = slSP;
    vm_slFP = slFP;
    // The failed run may have been in another module's code, which it called.
    vm_pscmCurrent = pscmRun;
    bOK = FALSE;
  }
  g_ctRunDepth--;
  g_ctInstructionsLeft = ctLimit - ctSamples;
  if (g_ctRunDepth == 0 && vm_bHalted) {
    bOK = FALSE;
    vm_bHalted = FALSE;
  }
  if (pprn != nullptr) {
    pprn->prn_fValue += FLOAT(ctSamples);
    pprn->prn_sqTicks += timReadTimeStamp();
  }
  return bOK;
}

// ---- calls out of the machine ---------------------------------------------------------------------------

namespace vmi {

// Calls an engine stub: the object word goes on the stack, the stub works on the machine's stack through the
// call-stub layer, and its time is kept out of the machine's profile.
void CallStub(void *pObject, void *pStub) {
  if (pStub == nullptr) errThrowF("Call of an engine function without an entry at %1.", ULONG(vm_ulModeWord - 2));
  Store<void *>(Push(VM_SLOT), pObject);
  CProfileNode *pprn = vm_pprnExecute;
  if (pprn != nullptr) {
    pprn->prn_sqTicks += timReadTimeStamp();
    pprn->prn_ctEntries++;
  }
  CCallStack *pcsOld = mdSetCallStack(&g_csStack);
  g_csStack.cs_iTop = vm_slSP;
  try {
    reinterpret_cast<FMetaCallStub>(pStub)();
  } catch (...) {
    vm_slSP = g_csStack.cs_iTop;
    mdSetCallStack(pcsOld);
    if (pprn != nullptr) pprn->prn_sqTicks -= timReadTimeStamp();
    throw;
  }
  vm_slSP = g_csStack.cs_iTop;
  mdSetCallStack(pcsOld);
  if (pprn != nullptr) pprn->prn_sqTicks -= timReadTimeStamp();
  if (vm_slSP < 0 || vm_slSP > VM_STACK_SIZE) ThrowUnderflow();
}

} // namespace vmi

namespace {

// The generic function call runs a script function whose frame (arguments, result slot, object, a zero
// return word) it laid on this machine's stack; the function returns to offset 0, where OP_END ends the run.
void RunScriptFunction(CMetaGlobal *pmg) {
  CCallStack *pcs = mdGetCallStack();
  if (pcs != &g_csStack) errThrowF("Script function %1 called on a stack the script machine does not own.", pmg->mg_idName);
  CScriptModule *pscmSaved = vm_pscmCurrent;
  const ULONG ulIPSaved = vm_ulIP;
  const BOOL bStopSaved = vm_bStop;
  const SLONG slFPSaved = vm_slFP;
  const SLONG slSPEntry = SLONG(pcs->cs_iTop);
  vm_slSP = slSPEntry;
  vm_pscmCurrent = static_cast<CScriptModule *>(pmg->mg_pmodModule);
  vm_ulIP = ULONG(pmg->mg_iCodePosition);
  const BOOL bOK = vm_pscmCurrent != nullptr ? vmExecute() : FALSE;
  const SLONG slSPAfter = vm_slSP;
  vm_pscmCurrent = pscmSaved;
  vm_ulIP = ulIPSaved;
  vm_bStop = bStopSaved;
  vm_slFP = slFPSaved;
  if (!bOK) {
    vm_slSP = slSPEntry;
    pcs->cs_iTop = slSPEntry;
    errThrowF("Script function %1 failed.", pmg->mg_idName);
  }
  pcs->cs_iTop = slSPAfter;
}

CMetaGlobal *FindScriptFunction(CDataType *pdtClass, void *pObject, const char *strFunction) {
  CDataType_Struct *pdts = pdtClass != nullptr ? pdtClass->AsStruct() : nullptr;
  if (pdts == nullptr) return nullptr;
  for (INDEX i = 0; i < pdts->dst_ctVirtualFunctions; i++) {
    CMetaGlobal *pmg = pdts->dst_ppmgVirtualFunctions[i];
    if (pmg == nullptr) continue;
    // Records are named "Class::Function".
    const char *strName = pmg->mg_idName.ConstData();
    const char *strColons = std::strstr(strName, "::");
    const char *strShort = strColons != nullptr ? strColons + 2 : strName;
    if (std::strcmp(strShort, strFunction) != 0) continue;
    const SLONG slOffset = vmi::FindDataTypeOffset(pdts);
    if (slOffset < 0 || pObject == nullptr) return pmg;
    return vmi::ResolveVirtual(pdts, static_cast<UBYTE *>(pObject) + slOffset, ULONG(i));
  }
  return nullptr;
}

} // namespace

void vmDumpStackOnCrash(FVmCrashPrint pfPrint) {
  const CString strStack = vmGetScriptStackText();
  conLog("%1\n", strStack);
  if (pfPrint != nullptr) pfPrint("\nScript stack begin:\n%s\nScript stack end.\n", strStack.ConstData());
}
