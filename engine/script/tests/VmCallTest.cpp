// Calls: the frame protocol of script functions (a recursive factorial), engine functions through their call
// stubs with arguments and results on the script stack, virtual dispatch with a state's override, and the
// generic call of a script function.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/base/ElementBlock.h"
#include "core/base/Exception.h"
#include "core/meta/CallStub.h"
#include "core/resources/GenericFunctionCall.h"
#include "core/testing/LogWatch.h"
#include "engine/script/VmOperands.h"

namespace {

// What the probe saw of the machine when the deepest frame called it.
struct CProbe {
  SLONG pr_slSP = -1;
  SLONG pr_slFP = -1;
  UBYTE *pr_pubThis = nullptr;
  UQUAD pr_uqReturn = 0;
  SQUAD pr_sqCallerFP = 0;
} g_probe;

} // namespace

void svmProbe() {
  g_probe.pr_slSP = vm_slSP;
  g_probe.pr_slFP = vm_slFP;
  std::memcpy(&g_probe.pr_pubThis, vm_pubStack + vm_slFP + VM_FRAME_THIS, sizeof(void *));
  std::memcpy(&g_probe.pr_uqReturn, vm_pubStack + vm_slFP + VM_FRAME_RETURN, 8);
  std::memcpy(&g_probe.pr_sqCallerFP, vm_pubStack + vm_slFP + VM_FRAME_CALLER, 8);
}
FLOAT svmScale(INDEX iSteps, FLOAT fFactor) { return FLOAT(iSteps) * fFactor; }
CString svmGreet(const CString &strName, const CString &strGreeting) { return strGreeting + " " + strName; }

MD_MODULE("ScriptVmTestFunctions");
MD_FUNCTION(svmProbe, 2);
MD_FUNCTION(svmScale, 2);
MD_FUNCTION(svmGreet, 2);

namespace {

class VmCallTest : public testing::Test {
protected:
  void SetUp() override {
    static const bool s_bDone = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("ScriptVmTestFunctions");
      return true;
    }();
    (void)s_bDone;
  }
};

// fact(n): n <= 1 ? 1 : n * fact(n - 1). Its argument n lies below the result slot, which lies below this.
TEST_F(VmCallTest, ARecursiveFactorialBuildsAndUnwindsItsFramesExactly) {
  CVmTestModule tm;
  const INDEX iProbe = tm.AddGlobal("svmProbe");
  const SLONG slN = VM_FRAME_THIS - 2 * VM_SLOT;    // -40
  const SLONG slResult = VM_FRAME_THIS - VM_SLOT;   // -32

  // The module owns its function records.
  CMetaGlobal &mgFact = *memNew<CMetaGlobal>("fact", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr);
  tm.tm_pscm->AddFunction(&mgFact);

  const ULONG ulFact = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  mgFact.mg_iCodePosition = INDEX(ulFact);
  tm.Emit(OP_CMP_LE_LS, {F(0), F(slN), KL(1)});
  const auto fxBase = tm.EmitBranch(OP_BRA_EQ, {F(0)});
  tm.Emit(OP_SUB_L, {F(8), F(slN), KL(1)});
  tm.Emit(OP_PUSH_L, {F(8)});
  tm.Emit(OP_PUSH_L, {KL(0)});
  tm.Emit(OP_CALL, {F(VM_FRAME_THIS), KL(0)});
  const ULONG ulAfterCall = tm.Here();
  tm.Emit(OP_POP_L, {F(8)});
  tm.Emit(OP_CALL_EXIT, {KL(8)});
  tm.Emit(OP_MUL_L, {F(slResult), F(slN), F(8)});
  tm.Emit(OP_RET, {});
  tm.Land(fxBase, tm.Here());
  tm.Emit(OP_CALL_EXTERN, {F(VM_FRAME_THIS), KL(iProbe)});
  tm.Emit(OP_CALL_EXIT, {KL(VM_SLOT)}); // a stub without a result leaves the object word
  tm.Emit(OP_MOV_L2L, {F(slResult), KL(1)});
  tm.Emit(OP_RET, {});

  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_PUSH_L, {KL(5)});
  tm.Emit(OP_PUSH_L, {KL(0)});
  tm.Emit(OP_CALL, {F(0), KL(0)});
  tm.Emit(OP_POP_L, {F(0)});
  tm.Emit(OP_CALL_EXIT, {KL(8)});
  tm.Emit(OP_RET, {});

  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME), 120u);
  EXPECT_EQ(vm_slSP, 0) << "the outermost return unwinds to the stack base";
  EXPECT_EQ(vm_slFP, 0);
  // Main's frame is at 24 with 16 bytes of locals; each call of fact adds an argument, a result slot, this,
  // the return pointer, the caller's frame pointer (8 bytes each) and 16 bytes of locals: 56 bytes. fact(5)
  // is at 80, fact(1) four calls deeper at 304; the probe's object word is the 8 bytes above its locals.
  EXPECT_EQ(g_probe.pr_slFP, 304);
  EXPECT_EQ(g_probe.pr_slSP, 304 + 16 + 8);
  EXPECT_EQ(g_probe.pr_pubThis, vm_pubStack + 248 + VM_FRAME_THIS) << "this: the caller's this slot";
  // The return word: the instruction pointer behind the call, and no module (its upper half may also hold
  // the decoded instruction to return to).
  EXPECT_EQ(ULONG(g_probe.pr_uqReturn), ulAfterCall);
  EXPECT_EQ(vmi::ReturnModuleOf(g_probe.pr_uqReturn), 0u);
  EXPECT_EQ(g_probe.pr_sqCallerFP, 248);
}

TEST_F(VmCallTest, EngineFunctionsTakeTheirArgumentsAndLeaveTheirResultsOnTheScriptStack) {
  CVmTestModule tm;
  const INDEX iScale = tm.AddGlobal("svmScale");
  const INDEX iGreet = tm.AddGlobal("svmGreet");
  const INDEX iHello = tm.AddString("Hello");
  const INDEX iName = tm.AddString("Telmora");
  const INDEX iEmpty = tm.AddString("");
  const INDEX iResult = tm.AddString("old");
  const INDEX iScratch = tm.AddString("");
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  // svmScale(4, 2.5): the last argument first, the result slot above the first.
  tm.Emit(OP_PUSH_F, {K(2.5f)});
  tm.Emit(OP_PUSH_L, {KL(4)});
  tm.Emit(OP_PUSH_F, {K(0.0f)});
  tm.Emit(OP_CALL_EXTERN, {F(0), KL(iScale)});
  tm.Emit(OP_POP_F, {F(0)});
  tm.Emit(OP_CALL_EXIT, {KL(16)});
  // svmGreet("Telmora", "Hello"): strings are constructed in their slots; the call ends the arguments, so the
  // pops after it find empty slots and leave the scratch string as it was.
  tm.Emit(OP_PUSH_S, {M(OPM_STRING, iHello)});
  tm.Emit(OP_PUSH_S, {M(OPM_STRING, iName)});
  tm.Emit(OP_PUSH_S, {M(OPM_STRING, iEmpty)});
  tm.Emit(OP_CALL_EXTERN, {F(0), KL(iGreet)});
  tm.Emit(OP_POP_S, {M(OPM_STRING, iResult)});
  tm.Emit(OP_POP_S, {M(OPM_STRING, iScratch)});
  tm.Emit(OP_POP_S, {M(OPM_STRING, iScratch)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  FLOAT fScaled;
  std::memcpy(&fScaled, vm_pubStack + VM_MAIN_FRAME, 4);
  EXPECT_FLOAT_EQ(fScaled, 10.0f);
  EXPECT_STREQ(tm.tm_pscm->scm_astrStrings[iResult].ConstData(), "Hello Telmora");
  EXPECT_STREQ(tm.tm_pscm->scm_astrStrings[iScratch].ConstData(), "");
  EXPECT_EQ(vm_slSP, 0);
}

// A call on a null object is skipped, but the strings pushed for it are still ended: its caller's code only
// drops their slots.
TEST_F(VmCallTest, AnEngineCallSkippedForANullObjectStillEndsItsStringArguments) {
  CVmTestModule tm;
  const INDEX iGreet = tm.AddGlobal("svmGreet");
  const INDEX iHello = tm.AddString("Hello");
  const INDEX iName = tm.AddString("Telmora");
  const INDEX iEmpty = tm.AddString("");
  const INDEX iResult = tm.AddString("");
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  // The object is the pointer in the zero-filled local at frame + 8.
  tm.Emit(OP_PUSH_S, {M(OPM_STRING, iHello)});
  tm.Emit(OP_PUSH_S, {M(OPM_STRING, iName)});
  tm.Emit(OP_PUSH_S, {M(OPM_STRING, iEmpty)});
  tm.Emit(OP_CALL_EXTERN, {M(OPM_FRAME_POINTER, 8), KL(iGreet)});
  tm.Emit(OP_POP_S, {M(OPM_STRING, iResult)});
  tm.Emit(OP_CALL_EXIT, {KL(2 * VM_SLOT)});
  tm.Emit(OP_RET, {});
  const ULONG ctBefore = memStatsOf<CString>()->as_ctObjects;
  tm.Run(ulMain);
  EXPECT_EQ(memStatsOf<CString>()->as_ctObjects, ctBefore);
  EXPECT_STREQ(tm.tm_pscm->scm_astrStrings[iResult].ConstData(), "");
  EXPECT_EQ(vm_slSP, 0);
}

// A call of a script function on a null object is skipped too; the script function would have ended its
// string arguments, so the skip ends them: the native calls when the script version is chosen, the imported
// call and the module's own call.
TEST_F(VmCallTest, AScriptCallSkippedForANullObjectStillEndsItsStringArguments) {
  struct Case {
    const char *c_strWhat;
    UWORD c_uwOpcode;
  };
  const Case acases[] = {
      {"native, script chosen", OP_CALL_NATIVE},
      {"native super, script chosen", OP_CALL_NATIVE_SUPER},
      {"imported", OP_CALL_IMPORTED},
      {"call", OP_CALL},
  };
  for (const Case &c : acases) {
    CVmTestModule tm;
    tm.tm_pscm->scm_bPreferScript = TRUE;
    // The engine function and the script function take the same arguments: two strings, a string result.
    const INDEX iGreet = tm.AddGlobal("svmGreet");
    CMetaGlobal &mgScript = *memNew<CMetaGlobal>("greet", nullptr, 0, mdFindGlobal("svmGreet")->mg_tpType, nullptr,
                                                MGF_SCRIPT, nullptr);
    tm.tm_pscm->AddFunction(&mgScript);
    const INDEX iHello = tm.AddString("Hello");
    const INDEX iName = tm.AddString("Telmora");
    const INDEX iEmpty = tm.AddString("");
    const INDEX iResult = tm.AddString("");
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    tm.Emit(OP_PUSH_S, {M(OPM_STRING, iHello)});
    tm.Emit(OP_PUSH_S, {M(OPM_STRING, iName)});
    tm.Emit(OP_PUSH_S, {M(OPM_STRING, iEmpty)});
    // The object is the pointer in the zero-filled local at frame + 8.
    const auto opObject = M(OPM_FRAME_POINTER, 8);
    switch (c.c_uwOpcode) {
    case OP_CALL_NATIVE: tm.Emit(OP_CALL_NATIVE, {KL(0), opObject, KL(0), KL(iGreet)}); break;
    case OP_CALL_NATIVE_SUPER: tm.Emit(OP_CALL_NATIVE_SUPER, {KL(0), opObject, KL(0), KL(iGreet)}); break;
    case OP_CALL_IMPORTED: tm.Emit(OP_CALL_IMPORTED, {opObject, KL(iGreet)}); break;
    default: tm.Emit(OP_CALL, {opObject, KL(0)}); break;
    }
    tm.Emit(OP_POP_S, {M(OPM_STRING, iResult)});
    tm.Emit(OP_CALL_EXIT, {KL(2 * VM_SLOT)});
    tm.Emit(OP_RET, {});
    const ULONG ctBefore = memStatsOf<CString>()->as_ctObjects;
    tm.Run(ulMain);
    EXPECT_EQ(memStatsOf<CString>()->as_ctObjects, ctBefore) << c.c_strWhat;
    EXPECT_STREQ(tm.tm_pscm->scm_astrStrings[iResult].ConstData(), "") << c.c_strWhat;
    EXPECT_EQ(vm_slSP, 0) << c.c_strWhat;
  }
}

// A script class whose objects hold their class at offset 0 and their state index at 8, with two virtual
// functions; state 0 overrides function 1.
class CVirtualFixture {
public:
  CDataType_Struct vf_dts;
  CDataType_ScriptState vf_dssIdle;
  CDataType_Function *vf_pdtfFunction;
  CMetaGlobal vf_mgF0{"CSvmActor::Get0", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr};
  CMetaGlobal vf_mgF1{"CSvmActor::Get1", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr};
  CMetaGlobal vf_mgIdleF1{"Idle::Get1", nullptr, 0, CTypePtr(), nullptr, MGF_SCRIPT, nullptr};
  CMetaGlobal vf_mgIdle{"CSvmActor::Idle", nullptr, -1, CTypePtr(), nullptr, 0, nullptr};
  alignas(8) UBYTE vf_aubObject[16] = {};

  explicit CVirtualFixture(CScriptModule *pscm) {
    vf_dts.dt_idName = IDENT("CSvmActor");
    vf_dts.dt_ulFlags = DTF_SCRIPTCLASS;
    vf_dts.dt_slSize = 16;
    vf_dts.dst_ctMembers = 1;
    vf_dts.dst_pMembers = ctrAllocateBlock<CDataType_StructMember>(1);
    vf_dts.dst_pMembers[0] = CDataType_StructMember(CTypePtr("ULONG"), "", "ena_ulDataType", "1", "", 0, 0);
    vf_dts.dst_ctVirtualFunctions = 2;
    vf_dts.dst_ppmgVirtualFunctions = ctrAllocateBlock<CMetaGlobal *>(2);
    vf_dts.dst_ppmgVirtualFunctions[0] = &vf_mgF0;
    vf_dts.dst_ppmgVirtualFunctions[1] = &vf_mgF1;
    vf_dts.dst_ctVirtualStates = 1;
    vf_dts.dst_ppmgVirtualStates = ctrAllocateBlock<CMetaGlobal *>(1);
    vf_dts.dst_ppmgVirtualStates[0] = &vf_mgIdle;
    vf_dssIdle.dt_idName = IDENT("Idle");
    vf_dssIdle.dss_ctVirtualFunctions = 2;
    vf_dssIdle.dss_ppmgVirtualFunctions = ctrAllocateBlock<CMetaGlobal *>(2);
    vf_dssIdle.dss_ppmgVirtualFunctions[0] = nullptr;
    vf_dssIdle.dss_ppmgVirtualFunctions[1] = &vf_mgIdleF1;
    vf_mgIdle.mg_tpType = CTypePtr(&vf_dssIdle);
    vf_pdtfFunction = mdtNewFunctionType("Get", CTypePtr("INDEX"), {});
    for (CMetaGlobal *pmg : {&vf_mgF0, &vf_mgF1, &vf_mgIdleF1}) {
      pmg->mg_tpType = CTypePtr(vf_pdtfFunction);
      pmg->mg_pmodModule = pscm;
    }
    CDataType *pdt = &vf_dts;
    std::memcpy(vf_aubObject, &pdt, sizeof(pdt));
    SetState(-1);
  }
  ~CVirtualFixture() { mdtDeleteType(vf_pdtfFunction); }
  void SetState(SLONG sl) { std::memcpy(vf_aubObject + 8, &sl, 4); }
};

// Each function stores its number into the result slot below this.
ULONG EmitConstantFunction(CVmTestModule &tm, SLONG slValue) {
  const ULONG ulAt = tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)});
  tm.Emit(OP_MOV_L2L, {F(VM_FRAME_THIS - VM_SLOT), KL(slValue)});
  tm.Emit(OP_RET, {});
  return ulAt;
}

TEST_F(VmCallTest, VirtualCallsTakeTheFunctionOfTheObjectsStateWhenItOverridesOne) {
  CVmTestModule tm;
  CVirtualFixture vf(tm.tm_pscm);
  vf.vf_mgF0.mg_iCodePosition = INDEX(EmitConstantFunction(tm, 10));
  vf.vf_mgF1.mg_iCodePosition = INDEX(EmitConstantFunction(tm, 20));
  vf.vf_mgIdleF1.mg_iCodePosition = INDEX(EmitConstantFunction(tm, 30));
  struct Case {
    SLONG slState;
    ULONG ulF0, ulF1;
  };
  const Case aCases[] = {{-1, 10, 20}, {0, 10, 30}, {SLONG(0xDEADDEAD), 10, 20}};
  // Main: the object's address goes to its first local, then each function's result to the next ones.
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(32), KL(0)});
  tm.Emit(OP_MOVN, {F(0), K(static_cast<UBYTE *>(vf.vf_aubObject)), KL(8)});
  for (SLONG slFunction = 0; slFunction < 2; slFunction++) {
    tm.Emit(OP_PUSH_L, {KL(0)});
    tm.Emit(OP_CALL_VIRTUAL, {M(OPM_FRAME_POINTER, 0), KL(0), KL(slFunction)});
    tm.Emit(OP_POP_L, {F(8 + 8 * slFunction)});
  }
  tm.Emit(OP_RET, {});
  for (const Case &c : aCases) {
    vf.SetState(c.slState);
    ASSERT_TRUE(tm.Run(ulMain));
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 8), c.ulF0) << c.slState;
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 16), c.ulF1) << c.slState;
  }

  // The generic call finds the same function by name and runs it on the machine.
  vf.SetState(0);
  EXPECT_EQ(vmGenericFunctionCall(&vf.vf_dts, vf.vf_aubObject, "Get1", nullptr, TRUE).GetINDEX(), 30);
  vf.SetState(-1);
  EXPECT_EQ(vmGenericFunctionCall(&vf.vf_dts, vf.vf_aubObject, "Get1", nullptr, TRUE).GetINDEX(), 20);

  // A function index past the class's table ends the run with an error instead of reading past it.
  CLogWatch lw;
  const ULONG ulBad = tm.Emit(OP_CALL_ENTER, {KL(32), KL(0)});
  tm.Emit(OP_MOVN, {F(0), K(static_cast<UBYTE *>(vf.vf_aubObject)), KL(8)});
  tm.Emit(OP_CALL_VIRTUAL, {M(OPM_FRAME_POINTER, 0), KL(0), KL(2)});
  tm.Emit(OP_RET, {});
  EXPECT_FALSE(tm.Run(ulBad));
  EXPECT_EQ(lw.CountContaining("Invalid virtual function index 2"), 1);
  EXPECT_EQ(vm_slSP, 2 * VM_SLOT) << "the failed run's frames are dropped: the stack is as the run found it";
  EXPECT_EQ(vm_slFP, 0);
}

TEST_F(VmCallTest, ACallOfTheGenericCallThatFailsIsReportedToItsCaller) {
  CVmTestModule tm;
  CVirtualFixture vf(tm.tm_pscm);
  // Get0 reads a frame offset far outside the stack.
  vf.vf_mgF0.mg_iCodePosition = INDEX(tm.Emit(OP_CALL_ENTER, {KL(0), KL(0)}));
  tm.Emit(OP_MOV_L2L, {F(VM_FRAME_THIS - VM_SLOT), M(OPM_FRAME_S16, 30000)});
  tm.Emit(OP_RET, {});
  CLogWatch lw;
  bool bThrown = false;
  try {
    vmGenericFunctionCall(&vf.vf_dts, vf.vf_aubObject, "Get0", nullptr, TRUE);
  } catch (const CException &ex) {
    bThrown = true;
    EXPECT_STREQ(ex.GetMessage(), "Script function CSvmActor::Get0 failed.");
  }
  EXPECT_TRUE(bThrown);
  EXPECT_EQ(lw.CountContaining("lies outside its area"), 1);
}

} // namespace

namespace {

// A function's locals start at zero whatever the stack held there before, in small frames (cleared slot by
// slot) and large ones, and the slot behind them is left alone.
TEST(VmCallLocalsTest, LocalsAreClearedExactlyOnEntry) {
  const SLONG aslLocals[] = {8, 24, 120, 128, 136, 1000};
  for (SLONG slLocals : aslLocals) {
    SCOPED_TRACE(slLocals);
    CVmTestModule tm;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(slLocals), KL(0)});
    tm.Emit(OP_RET, {});
    std::memset(vm_pubStack + VM_MAIN_FRAME, 0xAB, size_t(slLocals + VM_SLOT));
    ASSERT_TRUE(tm.Run(ulMain));
    for (SLONG sl = 0; sl < slLocals; sl += VM_SLOT) EXPECT_EQ(tm.StackAt<UQUAD>(VM_MAIN_FRAME + sl), 0u) << sl;
    EXPECT_EQ(tm.StackAt<UQUAD>(VM_MAIN_FRAME + slLocals), 0xABABABABABABABABull);
  }
}

} // namespace
