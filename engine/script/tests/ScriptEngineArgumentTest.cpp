// The strings that script code passes to engine functions are the caller's: each call ends them once, after
// the function returned, so a loop of calls leaves no string behind and frees none twice.

#include "engine/script/tests/ScriptCompileFixture.h"

#include "core/base/Profiler.h"
#include "core/meta/CallStub.h"

#include <string>
#include <vector>

INDEX seaLength(const CString &str) { return str.Length(); }
INDEX seaJoinedLength(CString strA, const CString &strB, INDEX iExtra) { return (strA + strB).Length() + iExtra; }
CString seaTwice(const CString &str) { return str + str; }

MD_MODULE("ScriptEngineArgumentTestFunctions");
MD_FUNCTION(seaLength, 2);
MD_FUNCTION(seaJoinedLength, 2);
MD_FUNCTION(seaTwice, 2);

namespace {

class ScriptEngineArgumentTest : public CScriptCompileTest {
protected:
  void RegisterOnce() override {
    static const bool s_bDone = [] {
      mdRunRegistrations("ScriptEngineArgumentTestFunctions");
      return true;
    }();
    (void)s_bDone;
  }

  // Runs a global function without arguments and answers its result; the live string buffers before and
  // after the run go into the counts.
  SLONG RunCounting(const char *strFunction, ULONG &ctBefore, ULONG &ctAfter) {
    ctBefore = memStatsOf<CString>()->as_ctObjects;
    const SLONG sl = sctRunRecord(strFunction, {}, nullptr, sct_pscm);
    ctAfter = memStatsOf<CString>()->as_ctObjects;
    return sl;
  }
};

TEST_F(ScriptEngineArgumentTest, StringArgumentsOfEngineCallsEndAfterEachCall) {
  const char *strSource =
      "function SLONG OneArgument() {\n"
      "  var SLONG n = 0;\n"
      "  var CString s = \"abc\";\n"
      "  for (var SLONG i = 0; i < 50; i++) { n += seaLength(s + i); }\n"
      "  return n;\n"
      "}\n"
      "function SLONG Mixed() {\n"
      "  var SLONG n = 0;\n"
      "  for (var SLONG i = 0; i < 20; i++) { n += seaJoinedLength(\"ab\", \"cde\", i); }\n"
      "  return n;\n"
      "}\n"
      "function SLONG WithResult() {\n"
      "  var CString t = \"x\";\n"
      "  for (var SLONG i = 0; i < 3; i++) { t = seaTwice(t); }\n"
      "  return seaLength(t);\n"
      "}\n";
  const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Arguments.ssc", strSource}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  struct Case {
    const char *strFunction;
    SLONG slResult;
  };
  const Case cases[] = {
      {"OneArgument", 10 * 4 + 40 * 5}, // "abc0".."abc9" and "abc10".."abc49"
      {"Mixed", 20 * 5 + 190},          // "abcde" twenty times, plus 0 + 1 + ... + 19
      {"WithResult", 8},                // "x" doubled three times
  };
  for (const Case &c : cases) {
    ULONG ctBefore = 0;
    ULONG ctAfter = 0;
    EXPECT_EQ(RunCounting(c.strFunction, ctBefore, ctAfter), c.slResult) << c.strFunction;
    EXPECT_EQ(ctAfter, ctBefore) << c.strFunction << ": every string the calls made is gone";
  }
}

// The PROFILE statement names its section through an engine function too; the name is ended once, by the call.
TEST_F(ScriptEngineArgumentTest, ProfileSectionNamesAreEndedOnce) {
  const char *strSource = "function SLONG F() {\n"
                          "  var SLONG s = 0;\n"
                          "  for (var SLONG i = 0; i < 10; i++) { PROFILE(\"step\"); s += i; }\n"
                          "  return s;\n"
                          "}\n";
  const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Profile.ssc", strSource}});
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  for (const BOOL bShow : {FALSE, TRUE}) {
    const BOOL bOld = prf_bShowProfiler;
    prf_bShowProfiler = bShow;
    ULONG ctBefore = 0;
    ULONG ctAfter = 0;
    EXPECT_EQ(RunCounting("F", ctBefore, ctAfter), 45);
    EXPECT_EQ(ctAfter, ctBefore);
    prf_bShowProfiler = bOld;
  }
}

} // namespace
