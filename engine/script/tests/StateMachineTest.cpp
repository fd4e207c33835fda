// The entity state machine on a clock the test sets: the time-ordered list, state changes with "OnEnd" and
// "OnBegin" in their order, objects waking by time after sleep and yield, and state code going on at its
// labels.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Globals.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Handle.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/StateMachine.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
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

class StateMachineTest : public CScriptCompileTest {
protected:
  void RegisterOnce() override {
    static const bool s_bDone = [] {
      mdRunRegistrations("StateMachineTest");
      return true;
    }();
    (void)s_bDone;
  }
  void SetUp() override {
    CScriptCompileTest::SetUp();
    vmResetStack();
    stmSetStateManager(&sm_stm);
  }
  void TearDown() override {
    stmSetStateManager(nullptr);
    CScriptCompileTest::TearDown();
  }

  void Compile(const char *strSource) {
    const std::string strPath = sct_td.Write("Scripts/Walker.ssc", strSource);
    sct_pscm->AddSourceFile(CString(strPath.c_str()));
    ASSERT_TRUE(scrCompileModule(sct_pscm));
    sm_pdtWalker = mdtFindTypeByName("CSvWalker");
    ASSERT_NE(sm_pdtWalker, nullptr);
  }

  ULONG NewWalker(SLONG slId, FLOAT fDelay) {
    void *pObject = sm_pdtWalker->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(sm_pdtWalker, -1).mp_pObject;
    // The members may be declared by a base class.
    auto Offset = [&](const char *strMember) {
      for (const CDataType_Struct *pdts = sm_pdtWalker->AsStruct(); pdts != nullptr; pdts = pdts->GetBase()) {
        if (pdts->FindMember(strMember) != nullptr) return pdts->FindMember(strMember)->sm_slOffset;
      }
      ADD_FAILURE() << strMember;
      return SLONG(0);
    };
    std::memcpy(static_cast<UBYTE *>(pObject) + Offset("w_slId"), &slId, 4);
    std::memcpy(static_cast<UBYTE *>(pObject) + Offset("w_fDelay"), &fDelay, 4);
    return hdlGetHandle(static_cast<CObject *>(pObject));
  }

  static std::vector<std::string> Lines(const CLogWatch &lw) {
    std::vector<std::string> astr;
    for (const std::string &str : lw.Texts())
      astr.push_back(str);
    return astr;
  }

  // One turn of the clock: the entries RunDueEntries should run at tmNow and the lines they log.
  struct Step {
    Time tmNow;
    std::vector<std::string> astrLines;
    INDEX ctRun;
  };
  void RunSteps(std::initializer_list<Step> aSteps) {
    for (const Step &s : aSteps) {
      CLogWatch lw;
      EXPECT_EQ(sm_stm.RunDueEntries(s.tmNow), s.ctRun) << s.tmNow.value;
      EXPECT_EQ(Lines(lw), s.astrLines) << s.tmNow.value;
    }
  }

  CStateManager sm_stm;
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
    sme.sme_mhObject = CMetaHandle::FromHandle(c.ulHandle, nullptr);
    sme.sme_tmNextThink = Time{c.sqTime};
    enl.Insert(sme);
  }
  std::vector<ULONG> aulOrder;
  for (INDEX i = enl.enl_iHead; i >= 0; i = enl.enl_asmeEntries[i].sme_iNextEntry)
    aulOrder.push_back(enl.enl_asmeEntries[i].sme_mhObject.GetHandle());
  EXPECT_EQ(aulOrder, (std::vector<ULONG>{4, 2, 5, 1, 3}));
  EXPECT_EQ(enl.enl_asmeEntries[enl.enl_iTail].sme_mhObject.GetHandle(), 3u);
  // Emptied, the list takes its slots again from the highest down.
  while (enl.enl_iHead >= 0)
    enl.Remove(enl.enl_iHead);
  EXPECT_EQ(enl.enl_iTail, -1);
  CSMEntry sme;
  sme.sme_mhObject = CMetaHandle::FromHandle(9, nullptr);
  enl.Insert(sme);
  EXPECT_EQ(enl.enl_iHead, 4);
  EXPECT_EQ(enl.FindEntry(9, nullptr), 4);
  EXPECT_EQ(enl.FindEntry(8, nullptr), -1);
}

// A list read from a damaged file: every search ends, and the mend after the read links the slots that name
// an object again in the order of their times.
TEST_F(StateMachineTest, AListWithBrokenLinksIsSearchedSafelyAndLinkedAgainByTime) {
  struct Case {
    const char *strName;
    std::function<void(CEntryList &)> fnDamage;
  };
  const Case aCases[] = {
      {"head past the slots", [](CEntryList &enl) { enl.enl_iHead = 7; }},
      {"a loop from the tail", [](CEntryList &enl) { enl.enl_asmeEntries[enl.enl_iTail].sme_iNextEntry = enl.enl_iHead; }},
      {"a next link past the slots", [](CEntryList &enl) { enl.enl_asmeEntries[enl.enl_iHead].sme_iNextEntry = 100; }},
      {"a back link that disagrees", [](CEntryList &enl) { enl.enl_asmeEntries[enl.enl_iTail].sme_iPrevEntry = -1; }},
      {"a linked slot also free", [](CEntryList &enl) { enl.enl_aiFreeSlots.Push(enl.enl_iHead); }},
      {"a tail that is not the last", [](CEntryList &enl) { enl.enl_iTail = enl.enl_iHead; }},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    CEntryList enl;
    // Slots 0, 1, 2 hold objects 1, 2, 3 at times 30, 10, 20.
    const SQUAD asqTimes[] = {30, 10, 20};
    for (ULONG ul = 1; ul <= 3; ul++) {
      CSMEntry sme;
      sme.sme_mhObject = CMetaHandle::FromHandle(ul, nullptr);
      sme.sme_tmNextThink = Time{asqTimes[ul - 1]};
      enl.Insert(sme);
    }
    ASSERT_TRUE(enl.IsWellLinked());
    EXPECT_FALSE(enl.MendLinks());
    c.fnDamage(enl);
    EXPECT_FALSE(enl.IsWellLinked());
    EXPECT_EQ(enl.FindEntry(99, nullptr), -1);
    EXPECT_TRUE(enl.MendLinks());
    EXPECT_TRUE(enl.IsWellLinked());
    std::vector<ULONG> aulOrder;
    for (INDEX i = enl.enl_iHead; i >= 0; i = enl.enl_asmeEntries[i].sme_iNextEntry)
      aulOrder.push_back(enl.enl_asmeEntries[i].sme_mhObject.GetHandle());
    EXPECT_EQ(aulOrder, (std::vector<ULONG>{2, 3, 1}));
    EXPECT_EQ(enl.enl_aiFreeSlots.Count(), 0);
  }
}

TEST_F(StateMachineTest, EntitiesRunTheirStatesOnTheClock) {
  Compile(g_strWalker);
  const SLONG slSP = vm_slSP;
  const ULONG hA = NewWalker(2, 2.0f);
  const ULONG hB = NewWalker(1, 1.0f);
  const Time tmSecond = Time::FromWholeSeconds(1);
  auto At = [&](SQUAD sqSeconds, SQUAD sqUnits) { return Time{tmSecond.value * sqSeconds + sqUnits}; };

  {
    CLogWatch lwStart;
    sm_stm.GotoState(hA, sm_pdtWalker, sm_pdtWalker, 0);
    sm_stm.GotoState(hB, sm_pdtWalker, sm_pdtWalker, 0);
    // Entering Walk runs Walk's own OnBegin.
    EXPECT_EQ(Lines(lwStart), (std::vector<std::string>{" 2  10 \n", " 1  10 \n"}));
  }
  RunSteps({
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
  });
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_iHead, -1);
  EXPECT_EQ(vm_slSP, slSP) << "every run left the stack as it found it";
}

TEST_F(StateMachineTest, SleepAndYieldGoOnBehindThemselvesWhenANamedLabelFollows) {
  // The label table is ordered by code offset, so Later (declared second) comes behind the labels of the
  // sleep and the yield; each must still go on right behind its own statement.
  Compile("ver(1) struct CSvWalker : CSsmActor {\n"
          "  var SLONG w_slId;\n"
          "  var FLOAT w_fDelay;\n"
          "  state Walk {\n"
          "    {\n"
          "      conLog(w_slId, 11);\n"
          "      First:\n"
          "      sleep(w_fDelay);\n"
          "      conLog(w_slId, 12);\n"
          "      yield;\n"
          "      conLog(w_slId, 13);\n"
          "      Later:\n"
          "      conLog(w_slId, 14);\n"
          "    }\n"
          "  };\n"
          "};\n");
  const ULONG h = NewWalker(1, 1.0f);
  sm_stm.GotoState(h, sm_pdtWalker, sm_pdtWalker, 0);
  const Time tmSecond = Time::FromWholeSeconds(1);
  RunSteps({
      {Time{0}, {" 1  11 \n"}, 1},
      {tmSecond, {" 1  12 \n"}, 1},
      {Time{tmSecond.value + 1}, {" 1  13 \n", " 1  14 \n"}, 1},
  });
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_iHead, -1);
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
  RunSteps({
      {Time{0}, {" 7  11 \n", " 7  5 \n", " 7  20 \n", " 7  30 \n"}, 1},
      {Time{1}, {" 7  31 \n"}, 1},
  });
}

// The latent's parts are functions of the class: 41 its begin part, 42 its run part, 43 its abort part.
const char *const g_strLatentWalker = "ver(1) struct CSvWalker : CSsmActor {\n"
                                      "  var SLONG w_slId;\n"
                                      "  var FLOAT w_fDelay;\n"
                                      "  function void LBegin() { conLog(w_slId, 41); }\n"
                                      "  function void LRun() { conLog(w_slId, 42); }\n"
                                      "  function void LAbort() { conLog(w_slId, 43); }\n"
                                      "  state Walk {\n"
                                      "    {\n"
                                      "      conLog(w_slId, 11);\n"
                                      "      sleep(w_fDelay);\n"
                                      "      conLog(w_slId, 12);\n"
                                      "    }\n"
                                      "  };\n"
                                      "};\n";

class StateMachineLatentTest : public StateMachineTest {
protected:
  // Gives the compiled class one latent (named strName) whose parts are the class's functions; the class's
  // own latent list is put back before the module goes.
  void AddLatent(const char *strName, const char *strBegin, const char *strRun, const char *strAbort) {
    auto Code = [](const char *strFunction) {
      if (strFunction == nullptr) return ULONG(-1);
      const CMetaGlobal *pmg = mdFindGlobal((std::string("CSvWalker::") + strFunction).c_str());
      EXPECT_NE(pmg, nullptr) << strFunction;
      return pmg != nullptr ? ULONG(pmg->mg_iCodePosition) : ULONG(-1);
    };
    sml_pdsl = memNew<CDataType_ScriptLatent>(CTypePtr(sm_pdtWalker), strName, 0, nullptr, 2, Code(strBegin),
                                              Code(strRun), Code(strAbort));
    sml_tpLatent = CTypePtr(sml_pdsl);
    // Calls name a latent by its index in the class's latent table; the record there holds the module of its
    // parts' code, the walker's own.
    const CMetaGlobal *pmgRun = mdFindGlobal("CSvWalker::LRun");
    sml_pmgLatent = memNew<CMetaGlobal>(strName, nullptr, -1, CTypePtr(sml_pdsl),
                                        pmgRun != nullptr ? pmgRun->mg_pmodModule : nullptr, MGF_SCRIPT, nullptr);
    CDataType_Struct *pdts = sm_pdtWalker->AsStruct();
    sml_ctSaved = pdts->dst_ctLatents;
    sml_ptpSaved = pdts->dst_ptpLatents;
    sml_ctVirtualSaved = pdts->dst_ctVirtualLatents;
    sml_ppmgVirtualSaved = pdts->dst_ppmgVirtualLatents;
    pdts->dst_ctLatents = 1;
    pdts->dst_ptpLatents = &sml_tpLatent;
    pdts->dst_ctVirtualLatents = 1;
    pdts->dst_ppmgVirtualLatents = &sml_pmgLatent;
  }
  void TearDown() override {
    if (sml_pdsl != nullptr) {
      CDataType_Struct *pdts = sm_pdtWalker->AsStruct();
      pdts->dst_ctLatents = sml_ctSaved;
      pdts->dst_ptpLatents = sml_ptpSaved;
      pdts->dst_ctVirtualLatents = sml_ctVirtualSaved;
      pdts->dst_ppmgVirtualLatents = sml_ppmgVirtualSaved;
      memDelete(sml_pmgLatent);
      memDelete(sml_pdsl);
    }
    vm_bSuspend = FALSE;
    vm_bStop = FALSE;
    StateMachineTest::TearDown();
  }
  // The code offset of label i of the class's state 0.
  ULONG LabelCode(INDEX iLabel) {
    const CDataType_Struct *pdts = sm_pdtWalker->AsStruct();
    const auto *pdss =
        static_cast<CDataType_ScriptState *>(pdts->dst_ppmgVirtualStates[0]->mg_tpType.GetType());
    EXPECT_LT(iLabel, pdss->dss_ctLabels);
    return pdss->dss_pLabels[iLabel].sl_ulFirst;
  }
  static std::string ErrorOf(const std::function<void()> &fn) {
    try {
      fn();
    } catch (const CException &ex) {
      return ex.GetMessage();
    }
    return "";
  }

  CDataType_ScriptLatent *sml_pdsl = nullptr;
  CTypePtr sml_tpLatent;
  INDEX sml_ctSaved = 0;
  CTypePtr *sml_ptpSaved = nullptr;
  CMetaGlobal *sml_pmgLatent = nullptr;
  INDEX sml_ctVirtualSaved = 0;
  CMetaGlobal **sml_ppmgVirtualSaved = nullptr;
};

TEST_F(StateMachineLatentTest, ALatentRunsItsPartsAndReturnsToItsLabelOnTheClock) {
  Compile(g_strLatentWalker);
  AddLatent("Stroll", "LBegin", "LRun", "LAbort");
  const ULONG h = NewWalker(5, 1.0f);
  sm_stm.GotoState(h, sm_pdtWalker, sm_pdtWalker, 0);
  sm_stm.stm_tmCurrentTime = Time{700};
  // The object's state code runs and calls the latent where label 1 (behind the sleep) begins.
  sm_stm.stm_smeCurrentEntry.sme_mhObject = CMetaHandle::FromHandle(h, sm_pdtWalker);
  sm_stm.stm_smeCurrentEntry.sme_iCurrentState = 0;
  const SLONG slFP = vm_slFP;
  const SLONG slSP = vm_slSP;
  vm_ulIP = LabelCode(1);
  {
    CLogWatch lw;
    sm_stm.CallLatent(h, sm_pdtWalker, sm_pdtWalker, 0);
    EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 5  41 \n", " 5  42 \n"}));
  }
  EXPECT_EQ(sm_stm.stm_smeCurrentEntry.sme_iCurrentLatent, 0);
  EXPECT_EQ(sm_stm.stm_smeCurrentEntry.sme_slBasePointer, slFP);
  EXPECT_EQ(sm_stm.stm_smeCurrentEntry.sme_iReturnLabel, 1);
  EXPECT_EQ(sm_stm.stm_enlEntries.FindEntry(h, sm_pdtWalker), -1)
      << "the begin part takes the object off the list";
  EXPECT_TRUE(vm_bSuspend);
  EXPECT_FALSE(vm_bStop);
  EXPECT_EQ(vm_slSP, slSP);

  // A sleep while in the latent wakes the object at its return label, not at the sleep's own.
  sm_stm.Sleep(h, sm_pdtWalker, sm_pdtWalker, 1.0f, 0);
  const INDEX iSleep = sm_stm.stm_enlEntries.FindEntry(h, sm_pdtWalker);
  ASSERT_GE(iSleep, 0);
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_asmeEntries[iSleep].sme_iCurrentLabel, 1);
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_asmeEntries[iSleep].sme_iCurrentLatent, 0);

  vm_ulIP = 0;
  vm_slFP = slFP + 64;
  vm_bSuspend = FALSE;
  {
    CLogWatch lw;
    sm_stm.ReturnLatent(h, sm_pdtWalker, sm_pdtWalker);
    EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 5  43 \n"}));
  }
  EXPECT_EQ(vm_ulIP, LabelCode(1));
  EXPECT_EQ(vm_slFP, slFP) << "the frame of the state code when it entered the latent";
  EXPECT_TRUE(vm_bSuspend);
  EXPECT_EQ(sm_stm.stm_smeCurrentEntry.sme_iCurrentLatent, -1);
  const INDEX iBack = sm_stm.stm_enlEntries.FindEntry(h, sm_pdtWalker);
  ASSERT_GE(iBack, 0);
  const CSMEntry &sme = sm_stm.stm_enlEntries.enl_asmeEntries[iBack];
  EXPECT_EQ(sme.sme_tmNextThink.value, 700);
  EXPECT_EQ(sme.sme_iCurrentLabel, 1);
  EXPECT_EQ(sme.sme_iCurrentState, 0);
  EXPECT_EQ(sme.sme_iCurrentLatent, -1);
  EXPECT_EQ(sme.sme_iReturnLabel, -1);
  EXPECT_EQ(sme.sme_slBasePointer, -1);

  // The state code goes on behind the call when the clock next steps: the line after the sleep.
  sm_stm.stm_smeCurrentEntry = CSMEntry();
  vm_bSuspend = FALSE;
  vm_ulIP = 0;
  CLogWatch lw;
  EXPECT_EQ(sm_stm.RunDueEntries(Time{700}), 1);
  EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 5  12 \n"}));
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_iHead, -1);
}

TEST_F(StateMachineLatentTest, EmptyPartsAreSkippedAndALatentIsLeftFromOutside) {
  Compile(g_strLatentWalker);
  AddLatent("Stroll", nullptr, "LRun", "LAbort");
  const ULONG h = NewWalker(6, 1.0f);
  sm_stm.GotoState(h, sm_pdtWalker, sm_pdtWalker, 0);
  sm_stm.stm_smeCurrentEntry.sme_mhObject = CMetaHandle::FromHandle(h, sm_pdtWalker);
  sm_stm.stm_smeCurrentEntry.sme_iCurrentState = 0;
  vm_ulIP = LabelCode(1);
  {
    CLogWatch lw;
    sm_stm.CallLatent(h, sm_pdtWalker, sm_pdtWalker, 0);
    EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 6  42 \n"}));
  }
  EXPECT_GE(sm_stm.stm_enlEntries.FindEntry(h, sm_pdtWalker), 0)
      << "without a begin part the list entry stays";
  // The object waits inside its latent; then another object's code ends that latent.
  sm_stm.Yield(h, sm_pdtWalker, sm_pdtWalker, 0);
  sm_stm.stm_smeCurrentEntry = CSMEntry();
  sm_stm.stm_tmCurrentTime = Time{50};
  vm_ulIP = 1234;
  {
    CLogWatch lw;
    sm_stm.ReturnLatent(h, sm_pdtWalker, sm_pdtWalker);
    EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 6  43 \n"}));
  }
  EXPECT_EQ(vm_ulIP, 1234U) << "the registers of the running code are left alone";
  const INDEX iEntry = sm_stm.stm_enlEntries.FindEntry(h, sm_pdtWalker);
  ASSERT_GE(iEntry, 0);
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_asmeEntries[iEntry].sme_tmNextThink.value, 50);
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_asmeEntries[iEntry].sme_iCurrentLabel, 1);
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_asmeEntries[iEntry].sme_iCurrentState, 0);
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_asmeEntries[iEntry].sme_iCurrentLatent, -1);
}

// A latent's parts are code of the module that holds the latent's record (a class may inherit the latent from
// another module's class): they run there whichever module the machine is in when the latent is entered or
// left, and the machine is back in that module afterwards.
TEST_F(StateMachineLatentTest, ALatentsPartsRunInTheModuleThatHoldsThem) {
  Compile(g_strLatentWalker);
  AddLatent("Stroll", "LBegin", "LRun", "LAbort");
  const ULONG h = NewWalker(7, 1.0f);
  sm_stm.GotoState(h, sm_pdtWalker, sm_pdtWalker, 0);
  sm_stm.stm_smeCurrentEntry.sme_mhObject = CMetaHandle::FromHandle(h, sm_pdtWalker);
  sm_stm.stm_smeCurrentEntry.sme_iCurrentState = 0;
  vm_ulIP = LabelCode(1);
  CScriptModule *pscmOther = memNew<CScriptModule>();
  CScriptModule *pscmSaved = vm_pscmCurrent;
  vm_pscmCurrent = pscmOther;
  {
    CLogWatch lw;
    EXPECT_EQ(ErrorOf([&] { sm_stm.CallLatent(h, sm_pdtWalker, sm_pdtWalker, 0); }), "");
    EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 7  41 \n", " 7  42 \n"}));
  }
  EXPECT_EQ(vm_pscmCurrent, pscmOther);
  // Left from outside, by other code while the object waits in the latent.
  sm_stm.Yield(h, sm_pdtWalker, sm_pdtWalker, 0);
  sm_stm.stm_smeCurrentEntry = CSMEntry();
  {
    CLogWatch lw;
    EXPECT_EQ(ErrorOf([&] { sm_stm.ReturnLatent(h, sm_pdtWalker, sm_pdtWalker); }), "");
    EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 7  43 \n"}));
  }
  EXPECT_EQ(vm_pscmCurrent, pscmOther);
  vm_pscmCurrent = pscmSaved;
  memDelete(pscmOther);
}

TEST_F(StateMachineLatentTest, LatentErrors) {
  Compile(g_strLatentWalker);
  AddLatent("Stroll", nullptr, nullptr, nullptr);
  const ULONG h = NewWalker(3, 1.0f);
  const ULONG hOther = NewWalker(4, 1.0f);
  sm_stm.stm_smeCurrentEntry.sme_mhObject = CMetaHandle::FromHandle(h, sm_pdtWalker);
  sm_stm.stm_smeCurrentEntry.sme_iCurrentState = 0;
  struct Case {
    const char *strWhat;
    std::function<void()> fn;
    std::string strError;
  };
  const Case aCases[] = {
      {"non-current object", [&] { sm_stm.CallLatent(hOther, sm_pdtWalker, sm_pdtWalker, 0); },
       "Attempted to enter latent for non-current object"},
      {"first call", [&] { sm_stm.CallLatent(h, sm_pdtWalker, sm_pdtWalker, 0); }, ""},
      {"latent inside a latent", [&] { sm_stm.CallLatent(h, sm_pdtWalker, sm_pdtWalker, 0); },
       "Object of class \"CSvWalker\" tried to enter latent \"Stroll\" while already in latent \"Stroll\"."},
      {"unmanaged object", [&] { sm_stm.ReturnLatent(hOther, sm_pdtWalker, sm_pdtWalker); },
       "Attempted to abort latent for non-managed object"},
      {"stale handle", [&] { sm_stm.CallLatent(0x7FFFFF, sm_pdtWalker, sm_pdtWalker, 0); },
       "Access to invalid handle detected."},
      {"stale handle on return", [&] { sm_stm.ReturnLatent(0x7FFFFF, sm_pdtWalker, sm_pdtWalker); },
       "Access to invalid handle detected."},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(ErrorOf(c.fn), c.strError) << c.strWhat;
  }
}


// A latent written in the class: 41-43 its begin, run and abort parts, 11-13 the state code around the call.
const char *const g_strCompiledLatent = "ver(1) struct CSvWalker : CSsmActor {\n"
                                        "  var SLONG w_slId;\n"
                                        "  var FLOAT w_fDelay;\n"
                                        "  latent Stroll() {\n"
                                        "    Begin { conLog(w_slId, 41); }\n"
                                        "    Run { conLog(w_slId, 42); }\n"
                                        "    Abort { conLog(w_slId, 43); }\n"
                                        "  }\n"
                                        "  state Walk {\n"
                                        "    {\n"
                                        "      conLog(w_slId, 11);\n"
                                        "      Stroll();\n"
                                        "      conLog(w_slId, 12);\n"
                                        "      sleep(w_fDelay);\n"
                                        "      conLog(w_slId, 13);\n"
                                        "    }\n"
                                        "  };\n"
                                        "};\n";

TEST_F(StateMachineTest, ACompiledLatentRunsAndItsCallerGoesOnBehindTheCall) {
  Compile(g_strCompiledLatent);
  const CDataType_Struct *pdts = sm_pdtWalker->AsStruct();
  ASSERT_EQ(pdts->dst_ctVirtualLatents, 1);
  const auto *pdsl = static_cast<CDataType_ScriptLatent *>(pdts->dst_ppmgVirtualLatents[0]->mg_tpType.GetType());
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_NE(pdsl->dsl_aulScript[i], ULONG(-1)) << "part " << i << " has code";
  }
  const auto *pdss = static_cast<CDataType_ScriptState *>(pdts->dst_ppmgVirtualStates[0]->mg_tpType.GetType());
  // The state's start, the label behind the latent call and the one behind the sleep.
  EXPECT_EQ(pdss->dss_ctLabels, 3);

  const SLONG slSP = vm_slSP;
  const ULONG h = NewWalker(6, 2.0f);
  sm_stm.GotoState(h, sm_pdtWalker, sm_pdtWalker, 0);
  const Time tmSecond = Time::FromWholeSeconds(1);
  RunSteps({
      // The call runs the begin and run parts at once; the end of the run part returns from the latent
      // (its abort part runs on the way out) and the caller is due again now, behind the call.
      {Time{0}, {" 6  11 \n", " 6  41 \n", " 6  42 \n", " 6  43 \n"}, 1},
      {Time{0}, {" 6  12 \n"}, 1},
      {Time{tmSecond.value}, {}, 0},
      {Time{2 * tmSecond.value}, {" 6  13 \n"}, 1},
  });
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_iHead, -1);
  EXPECT_EQ(vm_slSP, slSP);
}

TEST_F(StateMachineTest, LatentDeclarationsAndCallsAreChecked) {
  struct Case {
    const char *strWhat;
    const char *strBody; // inside the class
    const char *strError;
  };
  const Case aCases[] = {
      {"a latent called from a function",
       "latent L() { Run { } }\n function void F() { L(); }\n", "latent L must be called inside a state."},
      {"a latent given arguments", "latent L() { Run { } }\n state S { { L(1); } };\n",
       "latent takes 0 argument(s), not 1."},
      {"a latent with arguments", "latent L(SLONG a) { Run { } }\n", "latent L can't take arguments."},
      {"sleep in a latent part", "latent L() { Run { sleep(1); } }\n",
       "'sleep' and 'yield' must be used inside a state."},
  };
  for (const Case &c : aCases) {
    const std::string strSource =
        std::string("ver(1) struct CSvLatentCheck : CSsmActor {\n") + c.strBody + "};\n";
    const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/LatentCheck.ssc", strSource}});
    EXPECT_EQ(astrErrors, std::vector<std::string>{c.strError}) << c.strWhat;
  }
}


TEST_F(StateMachineTest, DebugFunctionsReportStatesAndThinkers) {
  Compile(g_strWalker);
  const ULONG hA = NewWalker(2, 2.0f);
  Handle<CObject> henA;
  henA.SetHandle(hA);
  const std::string strA = std::to_string(hA);
  char achHex[32];
  std::snprintf(achHex, sizeof(achHex), "0x%06X", unsigned(hA));
  auto DebugLines = [](const std::function<void()> &fn) {
    CLogWatch lw;
    fn();
    return Lines(lw);
  };
  // Made by its constructor outside every state.
  EXPECT_EQ(DebugLines([&] { dbgDumpEntityState(henA); }),
            (std::vector<std::string>{"Entity " + strA + " is not in a state.\n"}));
  EXPECT_EQ(std::string(dbgGetThinker(henA).ConstData()), "No thinker");

  sm_stm.stm_tmCurrentTime = Time{0};
  sm_stm.GotoState(hA, sm_pdtWalker, sm_pdtWalker, 0);
  EXPECT_EQ(DebugLines([&] { dbgDumpEntityState(henA); }),
            (std::vector<std::string>{"Entity " + strA + " (class: \"CSvWalker\") is in state: \"Walk\"  (Active).\n"}));
  EXPECT_EQ(DebugLines([&] { dbgDumpStates(); }),
            (std::vector<std::string>{"Entity of class: \"CSvWalker\", handle: " + std::string(achHex) +
                                      " is in state: \"Walk\" (Active).\n"}));
  // Due in one and a half seconds: 1.5 * 2^32 units.
  const INDEX iEntry = sm_stm.stm_enlEntries.FindEntry(hA, sm_pdtWalker);
  ASSERT_GE(iEntry, 0);
  CSMEntry &sme = sm_stm.stm_enlEntries.enl_asmeEntries[iEntry];
  sme.sme_tmNextThink = Time{SQUAD(3) << 31};
  sme.sme_idNextThinker = IDENT("Stroll");
  EXPECT_EQ(std::string(dbgGetThinker(henA).ConstData()), "Stroll in 1.50s");

  // Off the list: still in its state, but inactive; without a manager there is nothing to say.
  sm_stm.RemoveObject(hA, sm_pdtWalker);
  EXPECT_EQ(DebugLines([&] { dbgDumpEntityState(henA); }),
            (std::vector<std::string>{"Entity " + strA + " (class: \"CSvWalker\") is in state: \"Walk\"  (Inactive).\n"}));
  stmSetStateManager(nullptr);
  EXPECT_EQ(DebugLines([&] { dbgDumpEntityState(henA); }),
            (std::vector<std::string>{"Entity " + strA + " (class: \"CSvWalker\") is in state: \"Walk\"  .\n"}));
  EXPECT_EQ(std::string(dbgGetThinker(henA).ConstData()), "No state manager.");
  EXPECT_EQ(mdFindGlobalByAliasName("DumpStates"), mdFindGlobal("dbgDumpStates")) << "the dump of every state under its second name";
}

// With the console switches set, a state change also calls the debug hooks and keeps the script stack of
// the change, one record per object.
const char *const g_strDebugWalker = "ver(1) struct CSvWalker : CSsmActor {\n"
                                     "  var SLONG w_slId;\n"
                                     "  var FLOAT w_fDelay;\n"
                                     "  function void OnDebugBegin() { conLog(w_slId, 7); }\n"
                                     "  function void OnDebugEnd() { conLog(w_slId, 8); }\n"
                                     "  state Walk { function void OnBegin() { conLog(w_slId, 10); } };\n"
                                     "  state Rest { function void OnEnd() { conLog(w_slId, 20); } };\n"
                                     "};\n";

TEST_F(StateMachineTest, DebugSwitchesCallTheDebugHooksAndKeepTheTransitionStack) {
  Compile(g_strDebugWalker);
  const ULONG h = NewWalker(4, 1.0f);
  dbg_bCallDebugFuncs = TRUE;
  dbg_bLogTransitionStack = TRUE;
  std::vector<std::string> astr;
  {
    CLogWatch lw;
    sm_stm.GotoStateNow(h, sm_pdtWalker, sm_pdtWalker, 1);
    sm_stm.GotoStateNow(h, sm_pdtWalker, sm_pdtWalker, 0);
    astr = Lines(lw);
  }
  dbg_bCallDebugFuncs = FALSE;
  dbg_bLogTransitionStack = FALSE;
  EXPECT_EQ(astr, (std::vector<std::string>{" 4  7 \n", " 4  20 \n", " 4  8 \n", " 4  10 \n", " 4  7 \n"}));
  ASSERT_EQ(sm_stm.stm_asdeDebugEntries.Count(), 1);
  EXPECT_EQ(sm_stm.stm_asdeDebugEntries[0].sde_mhObject.GetHandle(), h);
  sm_stm.RemoveObject(h, sm_pdtWalker);
  EXPECT_EQ(sm_stm.stm_asdeDebugEntries.Count(), 0);
}

} // namespace

// A class of one module whose base, in another module, holds the states and the latent: 51-53 the derived
// class's own state around its call of the base's latent, 10 Walk's OnBegin, 11-13 Walk's code around the latent call and the sleep, 41/42+/45 the
// latent's begin, run and abort parts, 31 Rest's code. Step is overridden by the derived class, so the base's
// code calls back into the other module (12 + 200, 42 + 2).
const char *const g_strStriderBase = "ver(1) struct CSvStrider : CSsmActor {\n"
                                     "  var SLONG w_slId;\n"
                                     "  var FLOAT w_fDelay;\n"
                                     "  function SLONG Step() { return 1; }\n"
                                     "  latent Stroll() {\n"
                                     "    Begin { conLog(w_slId, 41); }\n"
                                     "    Run { conLog(w_slId, 42 + Step()); }\n"
                                     "    Abort { conLog(w_slId, 45); }\n"
                                     "  }\n"
                                     "  state Walk {\n"
                                     "    function void OnBegin() { conLog(w_slId, 10); }\n"
                                     "    {\n"
                                     "      conLog(w_slId, 11);\n"
                                     "      Stroll();\n"
                                     "      conLog(w_slId, 12 + Step() * 100);\n"
                                     "      sleep(w_fDelay);\n"
                                     "      conLog(w_slId, 13);\n"
                                     "      gotostate Rest;\n"
                                     "    }\n"
                                     "  };\n"
                                     "  state Rest {\n"
                                     "    { conLog(w_slId, 31); }\n"
                                     "  };\n"
                                     "};\n";
const char *const g_strStriderDerived = "ver(1) struct CSvRunner : CSvStrider {\n"
                                        "  function SLONG Step() { return 2; }\n"
                                        "  state Sprint {\n"
                                        "    {\n"
                                        "      conLog(w_slId, 51);\n"
                                        "      Stroll();\n"
                                        "      conLog(w_slId, 53);\n"
                                        "      sleep(w_fDelay);\n"
                                        "      conLog(w_slId, 52);\n"
                                        "      gotostate Walk;\n"
                                        "    }\n"
                                        "  };\n"
                                        "};\n";

TEST_F(StateMachineTest, AnotherModulesBaseRunsItsStatesAndLatentInItsOwnModule) {
  const std::string strBase = sct_td.Write("Scripts/Strider.ssc", g_strStriderBase);
  sct_pscm->AddSourceFile(CString(strBase.c_str()));
  ASSERT_TRUE(scrCompileModule(sct_pscm));
  CScriptModule *pscmDerived = memNew<CScriptModule>();
  const std::string strDerived = sct_td.Write("Scripts/Runner.ssc", g_strStriderDerived);
  pscmDerived->AddSourceFile(CString(strDerived.c_str()));
  ASSERT_TRUE(scrCompileModule(pscmDerived));
  sm_pdtWalker = mdtFindTypeByName("CSvRunner");
  ASSERT_NE(sm_pdtWalker, nullptr);
  const CDataType_Struct *pdts = sm_pdtWalker->AsStruct();
  // The base's Walk and Rest keep their slots; the derived class's Sprint follows.
  ASSERT_EQ(pdts->dst_ctVirtualStates, 3);
  EXPECT_EQ(pdts->dst_ppmgVirtualStates[2], mdFindGlobal("CSvRunner::Sprint"));

  // The machine starts in neither module.
  vm_pscmCurrent = nullptr;
  const SLONG slSP = vm_slSP;
  const ULONG h = NewWalker(7, 1.0f);
  sm_stm.GotoState(h, sm_pdtWalker, sm_pdtWalker, 2);
  const Time tmSecond = Time::FromWholeSeconds(1);
  RunSteps({
      // The derived module's state code calls the base's latent, which runs in the base's module.
      {Time{0}, {" 7  51 \n", " 7  41 \n", " 7  44 \n", " 7  45 \n"}, 1},
      {Time{0}, {" 7  53 \n"}, 1},
      // Sprint, the derived module's code, goes to the base's Walk: its OnBegin runs in the base's module.
      {Time{tmSecond.value}, {" 7  52 \n", " 7  10 \n"}, 1},
      // Walk's code calls the latent: its begin and run parts, the abort part on the way out.
      {Time{tmSecond.value}, {" 7  11 \n", " 7  41 \n", " 7  44 \n", " 7  45 \n"}, 1},
      // Behind the call, in the base's module again; then the sleep.
      {Time{tmSecond.value}, {" 7  212 \n"}, 1},
      {Time{2 * tmSecond.value}, {" 7  13 \n"}, 1},
      {Time{2 * tmSecond.value}, {" 7  31 \n"}, 1},
      {Time{9 * tmSecond.value}, {}, 0},
  });
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_iHead, -1);
  EXPECT_EQ(vm_slSP, slSP);
  memDelete(pscmDerived);
}

namespace {

// A class whose module goes while one of its objects waits in the machine: the object dies with the module,
// and the machine forgets its entry instead of reading the freed class at the next step; an object of the
// base class, whose module stays, goes on.
TEST_F(StateMachineTest, AnObjectWhoseClassIsReleasedLeavesTheMachine) {
  Compile(g_strWalker);
  CDataType *pdtWalker = sm_pdtWalker;
  CScriptModule *pscmLeaver = memNew<CScriptModule>();
  const std::string strLeaver = sct_td.Write("Scripts/Leaver.ssc", "ver(1) struct CSvLeaver : CSvWalker {};\n");
  pscmLeaver->AddSourceFile(CString(strLeaver.c_str()));
  ASSERT_TRUE(scrCompileModule(pscmLeaver));
  const ULONG hStays = NewWalker(2, 2.0f);
  sm_pdtWalker = mdtFindTypeByName("CSvLeaver");
  ASSERT_NE(sm_pdtWalker, nullptr);
  const ULONG hGoes = NewWalker(1, 1.0f);
  {
    CLogWatch lw;
    sm_stm.GotoState(hStays, pdtWalker, pdtWalker, 0);
    sm_stm.GotoState(hGoes, sm_pdtWalker, sm_pdtWalker, 0);
    EXPECT_EQ(Lines(lw), (std::vector<std::string>{" 2  10 \n", " 1  10 \n"}));
  }
  memDelete(pscmLeaver);
  EXPECT_EQ(hdlGetObject(hGoes), nullptr);
  // Only the first object's Walk goes on: its code up to the sleep.
  RunSteps({{Time{0}, {" 2  11 \n"}, 1}, {Time::FromWholeSeconds(1), {}, 0}});
}

} // namespace

namespace {

// The state statements compile in a class of no engine base too, but such an object has no handle and the
// machine cannot run states for it: each statement ends its run with an error that names the class, and the
// machine runs the next program as before.
TEST_F(StateMachineTest, StateStatementsOnAPlainScriptObjectEndTheRunWithAnError) {
  const std::vector<std::string> astrErrors =
      CompileFiles({{"Scripts/Plain.ssc", "ver(1) struct CSvPlain {\n"
                                          "  var SLONG p_slCount;\n"
                                          "  function SLONG Go() { p_slCount = 5; gotostate Idle; return 7; }\n"
                                          "  function SLONG Count() { return p_slCount + 1; }\n"
                                          "  state Idle { { conLog(1); } };\n"
                                          "};\n"}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  CDataType *pdtPlain = mdtFindTypeByName("CSvPlain");
  ASSERT_NE(pdtPlain, nullptr);
  CMetaPointer mp = pdtPlain->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtPlain, -1);
  ASSERT_NE(mp.mp_pObject, nullptr);
  CMetaGlobal *pmgGo = mdFindGlobal("CSvPlain::Go");
  ASSERT_NE(pmgGo, nullptr);
  {
    CLogWatch lw;
    vm_pscmCurrent = sct_pscm;
    vmResetStack();
    vm_slFP = 0;
    vm_slSP = 0;
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT)); // the result
    std::memcpy(vmPushBytes(VM_SLOT), &mp.mp_pObject, sizeof(void *));
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT)); // returns to the OP_END at 0
    vm_ulIP = ULONG(pmgGo->mg_iCodePosition);
    EXPECT_FALSE(vmExecute());
    std::string strLog;
    for (const std::string &str : lw.Texts())
      strLog += str;
    EXPECT_NE(strLog.find("State operation on an object of class \"CSvPlain\", which is not an engine object"),
              std::string::npos)
        << strLog;
  }
  EXPECT_EQ(sm_stm.stm_enlEntries.enl_iHead, -1) << "nothing was scheduled";
  // The statement before the state change ran; the machine still runs the object's functions.
  EXPECT_EQ(sctRunRecord("CSvPlain::Count", {}, mp.mp_pObject, sct_pscm), 6);
  pdtPlain->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtPlain, mp.mp_pObject, -1);
}

} // namespace

namespace {

// The manager is declared in the metadata: written and read back, it keeps its time, the waiting objects
// in their order with their states, labels and latents, the current entry, the desired states and the
// debug records; the objects it names come along and the handles name the loaded ones.
TEST_F(StateMachineTest, TheManagerIsSavedAndLoadedWithItsWaitingObjects) {
  mdRunRegistrations("Engine");
  for (const char *strType : {"CSsmActor", "CSMEntry", "CEntryList", "CStateDebugEntry", "CDesiredState", "CStateManager"})
    mdtUpdateType(CTypePtr(strType), "test");
  CDataType *pdtActor = CSsmActor::md_pdtClassType;
  CSsmActor *paA = memNew<CSsmActor>();
  CSsmActor *paB = memNew<CSsmActor>();
  const ULONG hA = hdlGetHandle(paA);
  const ULONG hB = hdlGetHandle(paB);
  CStateManager stm;
  stm.stm_tmCurrentTime = Time{77};
  // B waits until 300, A until 500 at label 2 of state 1, inside latent 4 entered at frame 40.
  stm.Schedule(hA, pdtActor, pdtActor, Time{500}, 2, 1);
  stm.Schedule(hB, pdtActor, pdtActor, Time{300}, 0, 3);
  CSMEntry &smeA = stm.stm_enlEntries.enl_asmeEntries[stm.stm_enlEntries.FindEntry(hA, pdtActor)];
  smeA.sme_iCurrentLatent = 4;
  smeA.sme_slBasePointer = 40;
  smeA.sme_iReturnLabel = 5;
  smeA.sme_idNextThinker = IDENT("Patrol");
  stm.stm_smeCurrentEntry.sme_mhObject = CMetaHandle::FromHandle(hB, pdtActor);
  stm.stm_smeCurrentEntry.sme_iCurrentState = 6;
  stm.stm_bCurrentEntityStateChanged = TRUE;
  stm.SetDesiredState(hA, pdtActor, 2);
  stm.AddDebugEntry(hB, pdtActor, "Walk(12) : Go\n");

  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, CStateManager::md_pdtClassType, &stm);
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  ASSERT_EQ(mp.mp_pdtDataType, CStateManager::md_pdtClassType);
  CStateManager &stmRead = *static_cast<CStateManager *>(mp.mp_pObject);

  EXPECT_EQ(stmRead.stm_tmCurrentTime.value, 77);
  EXPECT_TRUE(stmRead.stm_bCurrentEntityStateChanged);
  // The list in time order: B (300), then A (500).
  const CEntryList &enl = stmRead.stm_enlEntries;
  ASSERT_GE(enl.enl_iHead, 0);
  const CSMEntry &smeFirst = enl.enl_asmeEntries[enl.enl_iHead];
  ASSERT_GE(smeFirst.sme_iNextEntry, 0);
  const CSMEntry &smeSecond = enl.enl_asmeEntries[smeFirst.sme_iNextEntry];
  EXPECT_EQ(smeSecond.sme_iNextEntry, -1);
  EXPECT_EQ(enl.enl_iTail, smeFirst.sme_iNextEntry);
  EXPECT_EQ(smeFirst.sme_tmNextThink.value, 300);
  EXPECT_EQ(smeFirst.sme_iCurrentState, 3);
  EXPECT_EQ(smeFirst.sme_iCurrentLabel, 0);
  EXPECT_EQ(smeFirst.sme_iCurrentLatent, -1);
  EXPECT_EQ(smeSecond.sme_tmNextThink.value, 500);
  EXPECT_EQ(smeSecond.sme_iCurrentState, 1);
  EXPECT_EQ(smeSecond.sme_iCurrentLabel, 2);
  EXPECT_EQ(smeSecond.sme_iCurrentLatent, 4);
  EXPECT_EQ(smeSecond.sme_slBasePointer, 40);
  EXPECT_EQ(smeSecond.sme_iReturnLabel, 5);
  EXPECT_EQ(smeSecond.sme_idNextThinker, IDENT("Patrol"));
  {
    // The offset as the class's registration records it: the class is not standard-layout.
    const CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CSsmActor::md_pdtClassType);
    SLONG slTypeOffset = -1;
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      if (pdts->dst_pMembers[i].sm_idName == IDENT("ena_ulDataType")) slTypeOffset = pdts->dst_pMembers[i].sm_slOffset;
    }
    EXPECT_EQ(smeSecond.sme_slTypeOffset, slTypeOffset);
  }
  // Each object the manager names is one object after the load, of its class.
  CObject *poA = smeSecond.sme_mhObject.GetObject();
  CObject *poB = smeFirst.sme_mhObject.GetObject();
  ASSERT_NE(poA, nullptr);
  ASSERT_NE(poB, nullptr);
  EXPECT_NE(poA, poB);
  EXPECT_EQ(smeSecond.sme_mhObject.GetDataType(), pdtActor);
  EXPECT_EQ(stmRead.stm_smeCurrentEntry.sme_mhObject.GetObject(), poB);
  EXPECT_EQ(stmRead.stm_smeCurrentEntry.sme_iCurrentState, 6);
  ASSERT_EQ(stmRead.stm_adesDesiredStates.Count(), 1);
  EXPECT_EQ(stmRead.stm_adesDesiredStates[0].des_mhObject.GetObject(), poA);
  EXPECT_EQ(stmRead.stm_adesDesiredStates[0].des_iDesiredState, 2);
  ASSERT_EQ(stmRead.stm_asdeDebugEntries.Count(), 1);
  EXPECT_EQ(stmRead.stm_asdeDebugEntries[0].sde_mhObject.GetObject(), poB);
  EXPECT_STREQ(stmRead.stm_asdeDebugEntries[0].sde_strStackTrace.ConstData(), "Walk(12) : Go\n");
  // The loaded manager goes on with the loaded objects: B is due first.
  EXPECT_EQ(stmRead.stm_enlEntries.FindEntry(smeFirst.sme_mhObject.GetHandle(), pdtActor), enl.enl_iHead);

  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  memDeleteObject(paA);
  memDeleteObject(paB);
}

} // namespace
