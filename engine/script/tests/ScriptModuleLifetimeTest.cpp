// Modules that use another module's declarations when that module goes (deleted or compiled again): a
// module whose own declarations refer to the other's (a derived class, an enumeration or a class pointer in a
// signature) is released with it and refuses to run until compiled again; a module whose code only calls the
// other's functions keeps its own functions, and a call into the gone module is an error, not a jump into
// freed code. Run under the address sanitizer, these tests also show that nothing is read after it was freed.

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Globals.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/tests/ScriptTestActor.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The destructors append a digit each: 1 for the base class, 2 for the derived one.
SLONG lt_slLog = 0;
MD_MODULE("ScriptModuleLifetimeTestGlobals");
MD_VARIABLE_AS(lt_slLog, "SLONG", 2);

namespace {

const char *const g_strLifetimeBase = "enum ELtShade { LT_DIM = 3, LT_BRIGHT = 7 };\n"
                              "function SLONG LtTwice(SLONG a) { return a * 2; }\n"
                              "ver(1) struct CLtBase {\n"
                              "  var SLONG b_slValue;\n"
                              "  function SLONG Value() { return b_slValue; }\n"
                              "  constructor { b_slValue = 5; }\n"
                              "  destructor { lt_slLog = lt_slLog * 10 + 1; }\n"
                              "};\n";
// Only its code reaches the base module.
const char *const g_strCalls = "function SLONG LtQuad(SLONG a) { return LtTwice(LtTwice(a)); }\n"
                               "function SLONG LtNext(SLONG a) { return a + 1; }\n";
// A class derived from the base module's class.
const char *const g_strDerives = "ver(1) struct CLtDerived : CLtBase {\n"
                                 "  function SLONG Doubled() { return LtTwice(Value()); }\n"
                                 "  destructor { lt_slLog = lt_slLog * 10 + 2; }\n"
                                 "};\n"
                                 "function SLONG LtMade() { var CLtDerived d; return d.Doubled(); }\n";
// The base module's enumeration as a parameter.
const char *const g_strShades = "function SLONG LtShade(ELtShade e) { return e + 1; }\n";
// A pointer to the base module's class as a parameter.
const char *const g_strPeeks = "function SLONG LtPeek(CLtBase *p) {\n"
                               "  if (p == NULL) { return -1; }\n"
                               "  return p->b_slValue;\n"
                               "}\n";

class ScriptModuleLifetimeTest : public CScriptCompileTest {
protected:
  void RegisterOnce() override {
    static const bool s_bDone = [] {
      mdRunRegistrations("ScriptModuleLifetimeTestGlobals");
      // The engine class that script classes extend (CSvActor).
      mdRunRegistrations("ScriptClassTestGlobals");
      return true;
    }();
    (void)s_bDone;
  }
  void TearDown() override {
    // A module a failed check left behind goes before the fixture's own.
    for (CScriptModule *pscm : slt_apscm) memDelete(pscm);
    slt_apscm.clear();
    CScriptCompileTest::TearDown();
  }

  // A new module of the given definition path, compiled from one source; null when it failed to compile.
  CScriptModule *Make(const char *strDefinition, const char *strSource) {
    CScriptModule *pscm = memNew<CScriptModule>();
    slt_apscm.push_back(pscm);
    pscm->SetDefinitionPath(CString(strDefinition));
    std::string strFile = std::string("Scripts/") + strDefinition;
    strFile.replace(strFile.size() - 4, 4, ".ssc");
    const std::vector<std::string> astrErrors = CompileFiles({{strFile, strSource}}, pscm);
    EXPECT_TRUE(astrErrors.empty()) << strDefinition << ": " << astrErrors[0];
    return pscm->scm_bCompiled ? pscm : nullptr;
  }
  void Delete(CScriptModule *pscm) {
    for (size_t i = 0; i < slt_apscm.size(); i++) {
      if (slt_apscm[i] == pscm) slt_apscm.erase(slt_apscm.begin() + i);
    }
    memDelete(pscm);
  }

  std::vector<CScriptModule *> slt_apscm;
};

void *Word(SLONG sl) { return reinterpret_cast<void *>(intptr_t(sl)); }

// Runs a record that is known to fail: whether the run ended well, and the errors it logged.
bool RunLogging(const char *strRecord, std::vector<void *> apArguments, std::string &strErrors) {
  CLogWatch lw;
  CMetaGlobal *pmg = mdFindGlobal(strRecord);
  if (pmg == nullptr) return false;
  vm_pscmCurrent = static_cast<CScriptModule *>(pmg->mg_pmodModule);
  vmResetStack();
  vm_slFP = 0;
  vm_slSP = 0;
  for (void *p : apArguments) std::memcpy(vmPushBytes(VM_SLOT), &p, sizeof(void *));
  for (INDEX i = 0; i < 3; i++) std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT)); // result, this, return
  vm_ulIP = ULONG(pmg->mg_iCodePosition);
  const bool bOK = vmExecute() != FALSE;
  for (const std::string &str : lw.Texts()) strErrors += str;
  return bOK;
}

TEST_F(ScriptModuleLifetimeTest, AModuleThatUsesAnotherOutlivesItSafely) {
  struct Case {
    const char *strDefinition;
    const char *strSource;
    const char *strRecord; // a function of the user module that reaches the base module
    SLONG slArgument;
    SLONG slResult;   // worked out from the sources above
    bool bReleased;   // the user's declarations refer to the base module's
  };
  const Case aCases[] = {
      {"LtCalls.scm", g_strCalls, "LtQuad", 3, 12, false},   // 3 * 2 * 2
      {"LtDerives.scm", g_strDerives, "LtMade", 0, 10, true}, // the base's constructor 5, doubled
      {"LtShades.scm", g_strShades, "LtShade", 7, 8, true},  // LT_BRIGHT + 1
      {"LtPeeks.scm", g_strPeeks, "LtPeek", 0, -1, true},    // a null pointer
  };
  for (const Case &c : aCases) {
    for (const bool bBaseFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.strDefinition) + (bBaseFirst ? ", the base deleted first" : ", the user first"));
      CScriptModule *pscmBase = Make("LtBase.scm", g_strLifetimeBase);
      ASSERT_NE(pscmBase, nullptr);
      CScriptModule *pscmUser = Make(c.strDefinition, c.strSource);
      ASSERT_NE(pscmUser, nullptr);
      EXPECT_EQ(sctRunRecord(c.strRecord, {Word(c.slArgument)}), c.slResult);
      lt_slLog = 0;
      if (!bBaseFirst) {
        CLogWatch lw;
        Delete(pscmUser);
        Delete(pscmBase);
        EXPECT_TRUE(lw.Find("released").empty()) << "a module that goes after its users releases nobody";
        EXPECT_EQ(mdFindGlobal("LtTwice"), nullptr);
        continue;
      }
      {
        CLogWatch lw;
        Delete(pscmBase);
        const std::string strWarning = "Script module " + std::string(c.strDefinition) +
                                       " was released with script module LtBase.scm, which it uses: it must be "
                                       "compiled again.\n";
        EXPECT_EQ(lw.Find(strWarning.c_str()).size(), c.bReleased ? 1u : 0u);
      }
      EXPECT_EQ(mdFindGlobal("LtTwice"), nullptr);
      EXPECT_EQ(mdtFindTypeByName("CLtBase"), nullptr);
      if (c.bReleased) {
        EXPECT_FALSE(pscmUser->scm_bCompiled);
        EXPECT_EQ(mdFindGlobal(c.strRecord), nullptr) << "its records went with it";
        EXPECT_STREQ(pscmUser->scm_strReleasedWith.ConstData(), "LtBase.scm");
      } else {
        // Its own function still runs; the call into the gone module stops the run with a message that
        // names the function.
        EXPECT_TRUE(pscmUser->scm_bCompiled);
        EXPECT_EQ(sctRunRecord("LtNext", {Word(4)}), 5);
        std::string strErrors;
        EXPECT_FALSE(RunLogging(c.strRecord, {Word(c.slArgument)}, strErrors));
        EXPECT_NE(strErrors.find("goes to LtTwice, which was released with its script module."), std::string::npos)
            << strErrors;
      }
      Delete(pscmUser);
    }
  }
}

TEST_F(ScriptModuleLifetimeTest, ObjectsOfADerivedClassDieBeforeTheBaseModule) {
  CScriptModule *pscmBase = Make("LtBase.scm", g_strLifetimeBase);
  ASSERT_NE(pscmBase, nullptr);
  CScriptModule *pscmUser = Make("LtDerives.scm", g_strDerives);
  ASSERT_NE(pscmUser, nullptr);
  CDataType *pdtDerived = mdtFindTypeByName("CLtDerived");
  ASSERT_NE(pdtDerived, nullptr);
  const INDEX ctLive = scrGetLiveObjectCount();
  CMetaPointer mp = pdtDerived->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtDerived, -1);
  EXPECT_EQ(sctRunRecord("CLtDerived::Doubled", {}, mp.mp_pObject), 10);
  EXPECT_EQ(scrGetLiveObjectCount(), ctLive + 1);
  lt_slLog = 0;
  Delete(pscmBase);
  // The derived destructor, then the base's, while the base's code was still there.
  EXPECT_EQ(lt_slLog, 21);
  EXPECT_EQ(scrGetLiveObjectCount(), ctLive);
  EXPECT_EQ(mdtFindTypeByName("CLtDerived"), nullptr);

  // Its code refuses to run until it is compiled again.
  {
    CLogWatch lw;
    vm_pscmCurrent = pscmUser;
    vmResetStack();
    vm_slFP = 0;
    vm_slSP = 0;
    std::memset(vmPushBytes(2 * VM_SLOT), 0, size_t(2 * VM_SLOT));
    vm_ulIP = 1;
    EXPECT_FALSE(vmExecute());
    EXPECT_EQ(lw.Find("Script module LtDerives.scm can't run: it was released with script module LtBase.scm, "
                      "which it uses, and must be compiled again.\n")
                  .size(),
              1u);
  }
  // With the base back, compiling it again makes it whole.
  pscmBase = Make("LtBase.scm", g_strLifetimeBase);
  ASSERT_NE(pscmBase, nullptr);
  ASSERT_TRUE(CompileFiles({{"Scripts/LtDerives.ssc", g_strDerives}}, pscmUser).empty());
  EXPECT_TRUE(pscmUser->scm_strReleasedWith.IsEmpty());
  EXPECT_EQ(sctRunRecord("LtMade", {}), 10);
  lt_slLog = 0;
  Delete(pscmUser);
  Delete(pscmBase);
  EXPECT_EQ(lt_slLog, 0) << "no object was left to destroy";
}

TEST_F(ScriptModuleLifetimeTest, CompilingTheBaseAgainReleasesItsUsersAndTheirUsers) {
  CScriptModule *pscmBase = Make("LtBase.scm", g_strLifetimeBase);
  ASSERT_NE(pscmBase, nullptr);
  CScriptModule *pscmDerived = Make("LtDerives.scm", g_strDerives);
  ASSERT_NE(pscmDerived, nullptr);
  // A third module over the second: it goes with it, before it.
  CScriptModule *pscmFar = Make("LtFar.scm", "ver(1) struct CLtFar : CLtDerived {\n"
                                             "  destructor { lt_slLog = lt_slLog * 10 + 3; }\n"
                                             "};\n");
  ASSERT_NE(pscmFar, nullptr);
  CDataType *pdtFar = mdtFindTypeByName("CLtFar");
  ASSERT_NE(pdtFar, nullptr);
  pdtFar->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtFar, -1);
  lt_slLog = 0;
  {
    CLogWatch lw;
    // The same source once more.
    ASSERT_TRUE(scrCompileModule(pscmBase));
    const auto astrWarnings = lw.Find("was released with");
    ASSERT_EQ(astrWarnings.size(), 2u);
    EXPECT_NE(astrWarnings[0].second.find("Script module LtFar.scm was released with script module LtDerives.scm"),
              std::string::npos)
        << astrWarnings[0].second;
    EXPECT_NE(astrWarnings[1].second.find("Script module LtDerives.scm was released with script module LtBase.scm"),
              std::string::npos)
        << astrWarnings[1].second;
  }
  EXPECT_EQ(lt_slLog, 321) << "the object's three destructors, most derived first";
  EXPECT_EQ(mdtFindTypeByName("CLtFar"), nullptr);
  EXPECT_FALSE(pscmDerived->scm_bCompiled);
  EXPECT_FALSE(pscmFar->scm_bCompiled);
  // The new base serves a recompiled user.
  ASSERT_TRUE(CompileFiles({{"Scripts/LtDerives.ssc", g_strDerives}}, pscmDerived).empty());
  EXPECT_EQ(sctRunRecord("LtMade", {}), 10);
}

TEST_F(ScriptModuleLifetimeTest, CommandsGoOnAfterAModuleTheyUsedIsGone) {
  CScriptModule *pscmBase = Make("LtBase.scm", g_strLifetimeBase);
  ASSERT_NE(pscmBase, nullptr);
  CVirtualMachine *pvm = vmGetVM();
  auto Run = [pvm](const char *strCommand) {
    CLogWatch lw;
    pvm->vmExecuteCommand(CString(strCommand), FALSE);
    std::string str;
    for (const std::string &strLine : lw.Texts()) str += strLine;
    return str;
  };
  EXPECT_EQ(Run("conLog(LtTwice(4));"), " 8 \n");
  // The command module makes a pointer type to the base's class of its own.
  EXPECT_EQ(Run("var CLtBase *p = NULL; conLog(p == NULL);"), " 1 \n");
  {
    CLogWatch lw;
    Delete(pscmBase);
    EXPECT_TRUE(lw.Has(CMT_WARNING, "Script module (commands) was released with script module LtBase.scm, which it "
                                    "uses: it must be compiled again.\n"));
  }
  EXPECT_EQ(Run("conLog(1 + 2);"), " 3 \n");
  EXPECT_THROW(pvm->vmExecuteCommand(CString("conLog(LtTwice(4));"), FALSE), CException);
  // The base compiled anew is found by the next command.
  pscmBase = Make("LtBase.scm", g_strLifetimeBase);
  ASSERT_NE(pscmBase, nullptr);
  EXPECT_EQ(Run("conLog(LtTwice(5));"), " 10 \n");
  Delete(pscmBase);
}

} // namespace

namespace {

// The engine deletes an object of a script class over an engine class as its engine class: the object
// leaves the live list, so releasing its module later does not destroy it a second time (the address
// sanitizer stops a write to the freed block), and its memory leaves the statistics it was charged to
// without a code-guard report.
TEST_F(ScriptModuleLifetimeTest, AnObjectTheEngineDeletesLeavesTheLiveList) {
  CScriptModule *pscm = Make("LtActors.scm", "ver(1) struct CLtWalker : CSvActor {\n"
                                             "  var SLONG w_slSteps;\n"
                                             "  constructor { w_slSteps = 4; }\n"
                                             "  destructor { lt_slLog = lt_slLog * 10 + 3; }\n"
                                             "};\n");
  ASSERT_NE(pscm, nullptr);
  CDataType *pdtWalker = mdtFindTypeByName("CLtWalker");
  ASSERT_NE(pdtWalker, nullptr);
  const INDEX ctLive = scrGetLiveObjectCount();
  CMetaPointer mpGone = pdtWalker->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtWalker, -1);
  CMetaPointer mpStays = pdtWalker->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtWalker, -1);
  ASSERT_NE(mpGone.mp_pObject, nullptr);
  ASSERT_NE(mpStays.mp_pObject, nullptr);
  EXPECT_EQ(scrGetLiveObjectCount(), ctLive + 2);
  {
    dbgRearmCodeGuards();
    CLogWatch lw;
    memDeleteObject(static_cast<CObject *>(mpGone.mp_pObject));
    EXPECT_EQ(scrGetLiveObjectCount(), ctLive + 1);
    EXPECT_EQ(lw.Find("Code guard was activated").size(), 0u);
  }
  // The module's release destroys the object that is left, through its script destructor, and only it.
  lt_slLog = 0;
  Delete(pscm);
  EXPECT_EQ(lt_slLog, 3);
  EXPECT_EQ(scrGetLiveObjectCount(), ctLive);
}

} // namespace
