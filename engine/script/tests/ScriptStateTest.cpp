// States of script classes compiled: state variables, the class's state table, the states' function
// tables (a derived state keeps what its base state overrides), labels with their entry instructions, and
// the errors of labels, sleep, yield and gotostate.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Globals.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const g_strDoor = "ver(1) struct CSvDoor {\n"
                              "  var SLONG d_sl;\n"
                              "  function SLONG F() { return 1; }\n"
                              "  function SLONG G() { return 2; }\n"
                              "  state Closed {\n"
                              "    function SLONG G() { return 20; }\n"
                              "    {\n"
                              "      var SLONG wait;\n"
                              "      Start:\n"
                              "      sleep(0.5);\n"
                              "      wait = 3;\n"
                              "      yield;\n"
                              "      Again:\n"
                              "      gotostate Open;\n"
                              "    }\n"
                              "  };\n"
                              "  state Open : Closed {\n"
                              "    function SLONG F() { return 10; }\n"
                              "    { }\n"
                              "  };\n"
                              "};\n";

class ScriptStateTest : public CScriptCompileTest {
protected:
  std::vector<std::string> Compile(const std::string &strSource) {
    return CompileFiles({{"Scripts/States.ssc", strSource}});
  }

  CDataType_ScriptState *State(const char *strName) {
    CDataType *pdt = scrFindTypeByString(CString(strName));
    return pdt != nullptr && pdt->dt_eKind == DTT_SCRIPTSTATE ? static_cast<CDataType_ScriptState *>(pdt)
                                                              : nullptr;
  }

  // The opcode at a code offset and its first operand's data constant.
  std::pair<UWORD, ULONG> EntryAt(ULONG ulOffset) const {
    const UBYTE *pub = sct_pscm->scm_aubCode.ssa_pElements + ulOffset;
    UWORD uwOpcode;
    std::memcpy(&uwOpcode, pub, 2);
    ULONG ulData;
    std::memcpy(&ulData, pub + 4, 4);
    ULONG ulValue;
    std::memcpy(&ulValue, sct_pscm->scm_aubData.ssa_pElements + ulData, 4);
    return {uwOpcode, ulValue};
  }
};

TEST_F(ScriptStateTest, StatesGetTablesLabelsAndVariables) {
  const std::vector<std::string> astrErrors = Compile(g_strDoor);
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  vm_pscmCurrent = sct_pscm;
  CDataType_Struct *pdts = mdtFindTypeByName("CSvDoor")->AsStruct();
  ASSERT_NE(pdts, nullptr);
  // The state variable is a member of the class under its long name.
  EXPECT_NE(pdts->FindMember("CSvDoor__Closed__wait"), nullptr);
  ASSERT_EQ(pdts->dst_ctVirtualStates, 2);
  EXPECT_EQ(pdts->dst_ppmgVirtualStates[0], mdFindGlobal("CSvDoor::Closed"));
  EXPECT_EQ(pdts->dst_ppmgVirtualStates[1], mdFindGlobal("CSvDoor::Open"));

  // The class's table is F, G, Constructor, Destructor. Closed overrides G; Open overrides F and keeps
  // Closed's G.
  CDataType_ScriptState *pdssClosed = State("CSvDoor::Closed");
  CDataType_ScriptState *pdssOpen = State("CSvDoor::Open");
  ASSERT_NE(pdssClosed, nullptr);
  ASSERT_NE(pdssOpen, nullptr);
  EXPECT_EQ(pdssOpen->dss_tpBaseState.GetType(), pdssClosed);
  struct Case {
    CDataType_ScriptState *pdss;
    std::vector<const char *> astrEntries; // "" for an empty entry
  };
  const Case aCases[] = {
      {pdssClosed, {"", "CSvDoor::Closed::G", "", ""}},
      {pdssOpen, {"CSvDoor::Open::F", "CSvDoor::Closed::G", "", ""}},
  };
  for (const Case &c : aCases) {
    ASSERT_EQ(c.pdss->dss_ctVirtualFunctions, INDEX(c.astrEntries.size())) << c.pdss->GetNameText();
    for (size_t i = 0; i < c.astrEntries.size(); i++) {
      const CMetaGlobal *pmg = c.pdss->dss_ppmgVirtualFunctions[i];
      EXPECT_STREQ(pmg != nullptr ? pmg->mg_idName.ConstData() : "", c.astrEntries[i])
          << c.pdss->GetNameText() << i;
    }
  }

  // Labels by code offset: the start, the declared Start, the sleep's and the yield's, then Again; every
  // entry instruction sets the state's whole frame.
  const std::vector<std::string> astrLabels = {"#LabelStateStart", "Start", "#Label3", "#Label4", "Again"};
  ASSERT_EQ(pdssClosed->dss_ctLabels, INDEX(astrLabels.size()));
  const ULONG ulFrame = pdssClosed->dss_pLabels[0].sl_ulSecond;
  for (INDEX i = 0; i < pdssClosed->dss_ctLabels; i++) {
    const CDataType_StateLabel &sl = pdssClosed->dss_pLabels[i];
    EXPECT_EQ(std::string(sl.sl_strName.ConstData()), astrLabels[size_t(i)]);
    if (i > 0) {
      EXPECT_GT(sl.sl_ulFirst, pdssClosed->dss_pLabels[i - 1].sl_ulFirst);
    }
    EXPECT_EQ(sl.sl_ulSecond, ulFrame);
    const std::pair<UWORD, ULONG> pr = EntryAt(sl.sl_ulFirst);
    EXPECT_EQ(pr.first, UWORD(OP_STATE_ENTER)) << sl.sl_strName.ConstData();
    EXPECT_EQ(pr.second, ulFrame) << sl.sl_strName.ConstData();
  }
  EXPECT_EQ(mdFindGlobal("CSvDoor::Closed")->mg_iCodePosition, INDEX(pdssClosed->dss_pLabels[0].sl_ulFirst));
}

TEST_F(ScriptStateTest, StateStatementsOutsideTheirPlaceAreRefused) {
  struct Case {
    const char
        *strBody; // the body of state S of class CSvBad, or a member function when it starts with "function"
    const char *strError;
  };
  const Case aCases[] = {
      // The parser refuses a label outside a state before the compiler sees it.
      {"function void F() { Here: }", "label found outside a state."},
      {"function void F() { sleep(1.0); }", "'sleep' and 'yield' must be used inside a state."},
      {"function void F() { yield; }", "'sleep' and 'yield' must be used inside a state."},
      {"state S { { if (1) { Inner: } } };", "label Inner not found in state S."},
      {"state S { { gotostate Nowhere; } };", "Unknown identifier: 'Nowhere'."},
      {"state S : Nothing { { } };", "unknown base state."},
  };
  for (const Case &c : aCases) {
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
    const std::vector<std::string> astrErrors =
        Compile(std::string("ver(1) struct CSvBad {\n  ") + c.strBody + "\n};\n");
    ASSERT_FALSE(astrErrors.empty()) << c.strBody;
    EXPECT_EQ(astrErrors[0], c.strError) << c.strBody;
    EXPECT_FALSE(sct_pscm->scm_bCompiled) << c.strBody;
  }
}

} // namespace
