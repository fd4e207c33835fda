// The entity state machine on a clock the test sets: the time-ordered list, state changes with "OnEnd" and
// "OnBegin" in their order, objects waking by time after sleep and yield, and state code going on at its
// labels.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Globals.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Handle.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/StateMachine.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The engine class that the test's entity class extends.
class CSsmActor : public CObject {
  MD_DECLARE_CLASS(CSsmActor)
public:
  CDataType *ena_ulDataType = nullptr;
  INDEX ena_iCurrentState = 0;
};
MD_MODULE("StateMachineTest");
MD_BEGIN_CLASS(CSsmActor, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ena_ulDataType, "1")
  MD_MEMBER(ena_iCurrentState, "2")
  MD_FLAGS(DTF_ADAPTER)
MD_END_CLASS();

namespace {

// Each line the code logs is the object's number and an event: 10 Walk's OnBegin, 20 Walk's OnEnd, 30
// Rest's OnBegin, 11-13 Walk's code before its sleep, after the sleep and after the yield, 31 Rest's code.
const char *const g_strWalker = "ver(1) struct CSvWalker : CSsmActor {\n"
                                "  var SLONG w_slId;\n"
                                "  var FLOAT w_fDelay;\n"
                                "  function void OnBegin() { conLog(w_slId, 1); }\n"
                                "  function void OnEnd() { conLog(w_slId, 2); }\n"
                                "  state Walk {\n"
                                "    function void OnBegin() { conLog(w_slId, 10); }\n"
                                "    function void OnEnd() { conLog(w_slId, 20); }\n"
                                "    {\n"
                                "      conLog(w_slId, 11);\n"
                                "      sleep(w_fDelay);\n"
                                "      conLog(w_slId, 12);\n"
                                "      yield;\n"
                                "      conLog(w_slId, 13);\n"
                                "      gotostate Rest;\n"
                                "      conLog(w_slId, 99);\n"
                                "    }\n"
                                "  };\n"
                                "  state Rest {\n"
                                "    function void OnBegin() { conLog(w_slId, 30); }\n"
                                "    { conLog(w_slId, 31); }\n"
                                "  };\n"
                                "};\n";

class StateMachineTest : public testing::Test {
protected:
  void SetUp() override {
    static const bool s_bDone = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("StateMachineTest");
      return true;
    }();
    (void)s_bDone;
    vmGetVM();
    scrStartCompiler();
    sm_pscmSaved = vm_pscmCurrent;
    sm_pscm = memNew<CScriptModule>();
    vmResetStack();
    stmSetStateManager(&sm_stm);
  }
  void TearDown() override {
    stmSetStateManager(nullptr);
    vm_pscmCurrent = sm_pscmSaved;
    memDelete(sm_pscm);
    scrStopCompiler();
  }

  void Compile(const char *strSource) {
    const std::string strPath = sm_td.Write("Scripts/Walker.ssc", strSource);
    sm_pscm->AddSourceFile(CString(strPath.c_str()));
    ASSERT_TRUE(scrCompileModule(sm_pscm));
    sm_pdtWalker = mdtFindTypeByName("CSvWalker");
    ASSERT_NE(sm_pdtWalker, nullptr);
  }

  ULONG NewWalker(SLONG slId, FLOAT fDelay) {
    void *pObject = sm_pdtWalker->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(sm_pdtWalker, -1).mp_pObject;
    const CDataType_Struct *pdts = sm_pdtWalker->AsStruct();
    std::memcpy(static_cast<UBYTE *>(pObject) + pdts->FindMember("w_slId")->sm_slOffset, &slId, 4);
    std::memcpy(static_cast<UBYTE *>(pObject) + pdts->FindMember("w_fDelay")->sm_slOffset, &fDelay, 4);
    return hdlGetHandle(static_cast<CObject *>(pObject));
  }

  static std::vector<std::string> Lines(const CLogWatch &lw) {
    std::vector<std::string> astr;
    for (const std::string &str : lw.Texts())
      astr.push_back(str);
    return astr;
  }

  CTempDir sm_td;
  CStateManager sm_stm;
  CScriptModule *sm_pscm = nullptr;
  CScriptModule *sm_pscmSaved = nullptr;
  CDataType *sm_pdtWalker = nullptr;
};

TEST_F(StateMachineTest, TheListKeepsTimeOrderAndReusesFreeSlots) {
  CEntryList enl;
  struct Case {
    ULONG ulHandle;
    SQUAD sqTime;
  };
  // Equal times keep the order of scheduling; an earlier time goes to the head.
  const Case aCases[] = {{1, 50}, {2, 20}, {3, 50}, {4, 10}, {5, 20}};
  for (const Case &c : aCases) {
    CSMEntry sme;
    sme.sme_ulHandle = c.ulHandle;
    sme.sme_tmNextThink = Time{c.sqTime};
    enl.Insert(sme);
  }
  std::vector<ULONG> aulOrder;
  for (INDEX i = enl.enl_iHead; i >= 0; i = enl.enl_asmeEntries[i].sme_iNextEntry)
    aulOrder.push_back(enl.enl_asmeEntries[i].sme_ulHandle);
  EXPECT_EQ(aulOrder, (std::vector<ULONG>{4, 2, 5, 1, 3}));
  EXPECT_EQ(enl.enl_asmeEntries[enl.enl_iTail].sme_ulHandle, 3u);
  // Emptied, the list takes its slots again from the highest down.
  while (enl.enl_iHead >= 0)
    enl.Remove(enl.enl_iHead);
  EXPECT_EQ(enl.enl_iTail, -1);
  CSMEntry sme;
  sme.sme_ulHandle = 9;
  enl.Insert(sme);
  EXPECT_EQ(enl.enl_iHead, 4);
  EXPECT_EQ(enl.FindEntry(9, nullptr), 4);
  EXPECT_EQ(enl.FindEntry(8, nullptr), -1);
}

TEST_F(StateMachineTest, EntitiesRunTheirStatesOnTheClock) {
  Compile(g_strWalker);
  const SLONG slSP = vm_slSP;
  const ULONG hA = NewWalker(2, 2.0f);
  const ULONG hB = NewWalker(1, 1.0f);
  const Time tmSecond = Time::FromWholeSeconds(1);
  auto At = [&](SQUAD sqSeconds, SQUAD sqUnits) { return Time{tmSecond.value * sqSeconds + sqUnits}; };

  struct Step {
    Time tmNow;
    std::vector<std::string> astrLines;
    INDEX ctRun;
  };
  {
    CLogWatch lwStart;
    sm_stm.GotoState(hA, sm_pdtWalker, sm_pdtWalker, 0);
    sm_stm.GotoState(hB, sm_pdtWalker, sm_pdtWalker, 0);
    // Entering Walk runs Walk's own OnBegin.
    EXPECT_EQ(Lines(lwStart), (std::vector<std::string>{" 2  10 \n", " 1  10 \n"}));
  }
  const Step aSteps[] = {
      // Both start in scheduling order and sleep: B for one second, A for two.
      {At(0, 0), {" 2  11 \n", " 1  11 \n"}, 2},
      // B wakes at its label and yields: one unit later.
      {At(1, 0), {" 1  12 \n"}, 1},
      // B goes to Rest: Walk's OnEnd, then Rest's OnBegin; the code behind gotostate does not run.
      {At(1, 1), {" 1  13 \n", " 1  20 \n", " 1  30 \n"}, 1},
      // B's Rest code was due first (at 1 s + 1), then A wakes.
      {At(2, 0), {" 1  31 \n", " 2  12 \n"}, 2},
      {At(2, 1), {" 2  13 \n", " 2  20 \n", " 2  30 \n"}, 1},
      {At(2, 1), {" 2  31 \n"}, 1},
      {At(9, 0), {}, 0},
  };
  for (const Step &s : aSteps) {
    CLogWatch lw;
    EXPECT_EQ(sm_stm.RunDueEntries(s.tmNow), s.ctRun) << s.tmNow.GetSeconds();
    EXPECT_EQ(Lines(lw), s.astrLines) << s.tmNow.GetSeconds();
  }
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_iHead, -1);
  EXPECT_EQ(vm_slSP, slSP) << "every run left the stack as it found it";
}

TEST_F(StateMachineTest, SleepConvertsSecondsBySinglePrecision) {
  Compile(g_strWalker);
  const ULONG h = NewWalker(1, 0.0f);
  sm_stm.stm_tmCurrentTime = Time{1000};
  sm_stm.Sleep(h, sm_pdtWalker, sm_pdtWalker, 0.1f, 3);
  const INDEX iEntry = sm_stm.stm_enlEntries.FindEntry(h, sm_pdtWalker);
  ASSERT_GE(iEntry, 0);
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_asmeEntries[iEntry].sme_tmNextThink.value, 1000 + 429496736);
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_asmeEntries[iEntry].sme_iCurrentLabel, 3);
  // An object whose handle no longer resolves is refused.
  std::string strError;
  try {
    sm_stm.Yield(0x7FFFFF, sm_pdtWalker, sm_pdtWalker, 1);
  } catch (const CException &ex) {
    strError = ex.GetMessage();
  }
  EXPECT_EQ(strError, "Access to invalid handle detected.");
}

TEST_F(StateMachineTest, AStateChangeAskedForByACallHappensWhenTheCallReturns) {
  // Turn asks for Rest from a function: the running object only marks the change; the check after the
  // call in the state's code performs it, so the line after the call never runs.
  Compile("ver(1) struct CSvWalker : CSsmActor {\n"
          "  var SLONG w_slId;\n"
          "  var FLOAT w_fDelay;\n"
          "  function void Turn() { gotostate Rest; conLog(w_slId, 5); }\n"
          "  state Walk {\n"
          "    function void OnEnd() { conLog(w_slId, 20); }\n"
          "    { conLog(w_slId, 11); Turn(); conLog(w_slId, 99); }\n"
          "  };\n"
          "  state Rest {\n"
          "    function void OnBegin() { conLog(w_slId, 30); }\n"
          "    { conLog(w_slId, 31); }\n"
          "  };\n"
          "};\n");
  const ULONG h = NewWalker(7, 0.0f);
  sm_stm.GotoState(h, sm_pdtWalker, sm_pdtWalker, 0);
  {
    CLogWatch lw;
    EXPECT_EQ(sm_stm.RunDueEntries(Time{0}), 1);
    EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 7  11 \n", " 7  5 \n", " 7  20 \n", " 7  30 \n"}));
  }
  CLogWatch lw;
  EXPECT_EQ(sm_stm.RunDueEntries(Time{1}), 1);
  EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 7  31 \n"}));
}

} // namespace
