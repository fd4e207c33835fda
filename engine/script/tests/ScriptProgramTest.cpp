// Whole programs compiled from source and run: module-level variables shared by the module's functions,
// statements at the top of a source in a frame of their own, expressions and statements nested deeper than a
// parse should follow, long expressions whose temporaries share frame words, string temporaries beside
// odd-sized locals, copying one object into another, and a compiled module written and read back.

#include "engine/script/ScriptVerifier.h"
#include "engine/script/tests/ScriptCompileFixture.h"

#include "core/base/Profiler.h"
#include "core/io/Stream.h"
#include "engine/script/ScriptModuleBinary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScriptProgramTest : public CScriptCompileTest {
protected:
  std::vector<std::string> Compile(const std::string &strSource) {
    return CompileFiles({{"Scripts/Program.ssc", strSource}});
  }
  // Compiles the source and runs the global function without arguments; its SLONG result.
  SLONG CompileAndRun(const std::string &strSource, const char *strFunction) {
    const std::vector<std::string> astrErrors = Compile(strSource);
    EXPECT_TRUE(astrErrors.empty()) << astrErrors[0];
    if (!astrErrors.empty()) return -999;
    return sctRunRecord(strFunction, {});
  }
  // Runs the code that the module's top-level statements compiled into, as the command shell runs a
  // command's: from behind the OP_END at 0, on no object, returning to that OP_END.
  void RunTopLevelCode() {
    vm_pscmCurrent = sct_pscm;
    vmResetStack();
    vm_slFP = 0;
    vm_slSP = 0;
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT)); // no object
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT)); // returns to the OP_END at 0
    vm_ulIP = 4;
    EXPECT_TRUE(vmExecute());
  }
};

// ---- module-level variables ---------------------------------------------------------------------------------

TEST_F(ScriptProgramTest, ModuleVariableIsSharedByTheFunctionsThatUseIt) {
  // AddTen's update is seen by its caller, and the call's result slot is not the variable.
  const char *strSource = "var SLONG g = 11;\n"
                          "function SLONG AddTen() { g = g + 10; return 3; }\n"
                          "function SLONG Main() { var SLONG r = AddTen(); return g * 100 + r; }\n";
  EXPECT_EQ(CompileAndRun(strSource, "Main"), 2103);
  // The value stays in the module between runs: a second run adds another ten.
  EXPECT_EQ(sctRunRecord("Main", {}), 3103);
}

TEST_F(ScriptProgramTest, ModuleVariablesTakeTheirConstantInitialValues) {
  const char *strSource = "var UBYTE b = 300;\n"
                          "var SWORD w = -7;\n"
                          "var FLOAT f = -2.5;\n"
                          "var DOUBLE d = 0.25;\n"
                          "var SLONG n;\n"
                          "function SLONG Main() { return b * 10000 + w * 100 + f * 10 + d * 8 + n; }\n";
  // 300 wraps to 44 in a byte: 440000 - 700 - 25 + 2 + 0.
  EXPECT_EQ(CompileAndRun(strSource, "Main"), 439277);
}

TEST_F(ScriptProgramTest, TwoMegabyteModuleArrayIsFilledByOneFunctionAndSummedByAnother) {
  const char *strSource = "var SLONG big[524288];\n"
                          "function void Fill() { for (var SLONG i = 0; i < 524288; i++) { big[i] = i % 7; } }\n"
                          "function SLONG Sum() { var SLONG s = 0;\n"
                          "  for (var SLONG i = 0; i < 524288; i++) { s += big[i]; } return s; }\n"
                          "function SLONG Main() { Fill(); return Sum(); }\n";
  // 524288 = 7 * 74898 + 2: 74898 full rounds of 0..6 (21 each), then 0 and 1.
  EXPECT_EQ(CompileAndRun(strSource, "Main"), 74898 * 21 + 1);
}

TEST_F(ScriptProgramTest, ModuleVariablesThatCantLiveInPlainBytesAreRefused) {
  struct Case {
    const char *strSource;
    const char *strError;
  };
  const Case cases[] = {
      {"var CString s;\n", "module-level variable s can't be of type \"CString\", which needs construction."},
      {"var SLONG a;\nvar SLONG c = a;\n", "the initial value of a module-level variable must be a numeric constant."},
      {"var SLONG *p = 5;\n", "the initial value of a module-level variable must be a numeric constant."},
  };
  for (const Case &c : cases) {
    const std::vector<std::string> astrErrors = Compile(c.strSource);
    ASSERT_EQ(astrErrors.size(), 1u) << c.strSource;
    EXPECT_EQ(astrErrors[0], c.strError);
  }
}

// ---- nesting ----------------------------------------------------------------------------------------------

std::string Nested(INDEX ctLevels, const char *strOpen, const std::string &strInner, const char *strClose) {
  std::string str;
  for (INDEX i = 0; i < ctLevels; i++) str += strOpen;
  str += strInner;
  for (INDEX i = 0; i < ctLevels; i++) str += strClose;
  return str;
}

std::string Chain(INDEX ctOperators, const char *strTerm, const char *strOperator) {
  std::string str = strTerm;
  for (INDEX i = 0; i < ctOperators; i++) {
    str += strOperator;
    str += strTerm;
  }
  return str;
}

TEST_F(ScriptProgramTest, TooDeeplyNestedExpressionsAndStatementsAreCompileErrors) {
  struct Case {
    std::string strSource;
    const char *strError;
  };
  const Case cases[] = {
      {"function SLONG F() { return " + Nested(20000, "(", "1", ")") + "; }\n", "expression too deeply nested."},
      {"function SLONG F() { return " + Chain(20000, "1", " + ") + "; }\n", "expression too deeply nested."},
      {"function SLONG F() { return " + Nested(20000, "- ", "1", "") + "; }\n", "expression too deeply nested."},
      {"function void F() " + Nested(2000, "{ ", "", "} ") + "\n", "statements nested too deeply."},
      {"function void F() { " + Nested(2000, "if (1) { ", "", "} ") + " }\n", "statements nested too deeply."},
  };
  for (const Case &c : cases) {
    const std::vector<std::string> astrErrors = Compile(c.strSource);
    ASSERT_FALSE(astrErrors.empty()) << c.strSource.substr(0, 40);
    EXPECT_EQ(astrErrors[0], c.strError) << c.strSource.substr(0, 40);
  }
}

TEST_F(ScriptProgramTest, DeepButLegalExpressionsCompileAndRun) {
  struct Case {
    std::string strExpression;
    SLONG slResult;
  };
  const Case cases[] = {
      {Nested(10000, "(", "7", ")"), 7},
      {Nested(5000, "(", "2 * " + Nested(5000, "(", "3", ")"), ")") + " - 1", 5},
      {Nested(3000, "(1 + ", "1", ")"), 3001},
      {Chain(7000, "1", " + "), 7001},
      {Nested(3000, "- ", "1", ""), 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CompileAndRun("function SLONG F() { return " + c.strExpression + "; }\n", "F"), c.slResult)
        << c.strExpression.substr(0, 40);
  }
}

TEST_F(ScriptProgramTest, LongExpressionsReuseTheirTemporariesFrameWords) {
  struct Case {
    std::string strBody;
    SLONG slResult;
  };
  // Each would need a frame word per operator (tens of kilobytes of frame) if temporaries were never reused.
  const Case cases[] = {
      {"var SLONG x = 1; return " + Chain(5000, "x", " + ") + ";", 5001},
      {"var SLONG x = 3; return " + Chain(5000, "x * 2", " - ") + " + 30000;", 6 - 5000 * 6 + 30000},
      {"var DOUBLE d = 0.5; var DOUBLE r = " + Chain(5000, "d", " + ") + "; return r;", 2500},
      // 3001 ones, doubled, less 3001 ones.
      {"var SLONG x = 1; return " + Nested(3000, "(x + ", "x", ")") + " * 2 - " + Chain(3000, "x", " - ") + ";",
       3001},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CompileAndRun("function SLONG F() { " + c.strBody + " }\n", "F"), c.slResult)
        << c.strBody.substr(0, 40);
  }
}

// ---- objects in the frame -------------------------------------------------------------------------------

TEST_F(ScriptProgramTest, StringTemporariesBesideOddSizedLocalsRun) {
  // The byte and word locals leave the frame's top at odd offsets; the strings must still sit where a string
  // can be used (the sanitiser stops a misaligned one).
  const char *strSource = "function SLONG F() {\n"
                          "  var UBYTE b = 1; var SWORD w = 2; var UBYTE c = 3;\n"
                          "  var CString s = \"ab\" + \"cd\";\n"
                          "  var UBYTE e = 4;\n"
                          "  var CString t = s + \"ef\" + s;\n"
                          "  if (t == \"abcdefabcd\") { return b + w + c + e; }\n"
                          "  return -1;\n"
                          "}\n";
  EXPECT_EQ(CompileAndRun(strSource, "F"), 10);
}

TEST_F(ScriptProgramTest, CopyCopiesAnObjectOfTheSameClass) {
  const char *strSource = "ver(1) struct CCopied {\n"
                          "  var SLONG c_slA;\n"
                          "  var FLOAT c_fB;\n"
                          "};\n"
                          "function SLONG F() {\n"
                          "  var CCopied a; var CCopied b;\n"
                          "  a.c_slA = 7; a.c_fB = 2.5; b.c_slA = 1;\n"
                          "  copy(b, a);\n"
                          "  a.c_slA = 9;\n"
                          "  return b.c_slA * 10 + b.c_fB * 2;\n"
                          "}\n";
  EXPECT_EQ(CompileAndRun(strSource, "F"), 75);
}

TEST_F(ScriptProgramTest, CopyRefusesObjectsOfOtherClassesAndValues) {
  struct Case {
    const char *strStatement;
    const char *strError;
  };
  const Case cases[] = {
      {"copy(a, o);", "can't copy object of type \"COther\" to object of type \"CCopied\"."},
      {"copy(a, n);", "copy source type is not a struct, pointer or a handle. Type is: \"SLONG\""},
      {"copy(n, a);", "copy destination type is not a struct, pointer or a handle. Type is: \"SLONG\""},
  };
  for (const Case &c : cases) {
    const std::string strSource = std::string("ver(1) struct CCopied { var SLONG c_slA; };\n"
                                              "ver(1) struct COther { var SLONG o_slA; };\n"
                                              "function void F() { var CCopied a; var COther o; var SLONG n; ") +
                                  c.strStatement + " }\n";
    const std::vector<std::string> astrErrors = Compile(strSource);
    ASSERT_EQ(astrErrors.size(), 1u) << c.strStatement;
    EXPECT_EQ(astrErrors[0], c.strError);
  }
}

TEST_F(ScriptProgramTest, ProfileSectionCoversTheRestOfItsBlock) {
  const char *strSource = "function SLONG F() {\n"
                          "  var SLONG s = 0;\n"
                          "  for (var SLONG i = 0; i < 4; i++) { PROFILE(\"step\"); s += i; }\n"
                          "  PROFILE(\"end\");\n"
                          "  return s;\n"
                          "}\n";
  const std::vector<std::string> astrErrors = Compile(strSource);
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  // With the profiler showing, each sample opens its section and its block's end closes it again; without
  // it nothing opens. Either way the program's result is the same and no section is left open.
  for (const BOOL bShow : {FALSE, TRUE}) {
    const BOOL bOld = prf_bShowProfiler;
    prf_bShowProfiler = bShow;
    EXPECT_EQ(sctRunRecord("F", {}), 6);
    prf_bShowProfiler = bOld;
  }
}

// ---- the compiler's shorter code -------------------------------------------------------------------------

TEST_F(ScriptProgramTest, ShortenedCodeKeepsWhatTheProgramsCompute) {
  struct Case {
    const char *strBody;
    SLONG slResult;
  };
  // Conditions tested at the bottom of loops, '&&' terms as branches of their own, comparisons fused with their
  // branches, results written straight into variables, '++' without its copy, and array elements addressed in
  // one instruction, each where it changes a result when done wrong.
  const Case cases[] = {
      {"var SLONG n = 0; var SLONG i = 10; while (i < 5) { n++; } return n;", 0},
      {"var SLONG n = 0; for (var SLONG i = 0; i < 10; i++) { if (i == 2) { continue; } if (i == 7) { break; } n += i; }"
       " return n;",
       0 + 1 + 3 + 4 + 5 + 6},
      {"var SLONG n = 0; var SLONG i = 0; while (i >= 0 && i < 6) { i++; n += 10; } return n + i;", 66},
      {"var SLONG n = 0; var SLONG j = 3; while (j > 0 && n != 2) { n++; j--; } return n * 10 + j;", 21},
      {"var SLONG n = 0; var SLONG i = 9; do { n++; i--; } while (i > 5); return n;", 4},
      {"var SLONG n = 0; while (1) { n++; if (n >= 4) { break; } } return n;", 4},
      {"var SLONG a = 0; var SLONG b = 1; var SLONG r = 5; r = a && b; var SLONG q = 5; q = b || a; return r * 10 + q;",
       1},
      {"var SLONG x = 4; x = x * x + x; return x;", 20},
      {"var SLONG i = 5; var SLONG j = i++; i++; return i * 10 + j;", 75},
      {"var SLONG a[3]; a[0] = 1; a[1] = 2; a[2] = 3; a[5] = 9; a[-1] = 9; return a[0] + a[1] * 10 + a[2] * 100 + a[7];",
       321},
      {"var UBYTE b[4]; var DOUBLE d[2]; b[3] = 200; d[1] = 0.5; return b[3] + d[1] * 4;", 202},
      // Returned values computed straight into the result, beside returns that convert or copy a variable.
      {"var SLONG x = 3; return x * x + x;", 12},
      {"var SLONG a = 7; var SLONG b = 2; if (a > b) { return a - b; } return b - a;", 5},
      {"var SLONG a = 2; var SLONG b = 7; if (a > b) { return a - b; } return b - a;", 5},
      {"var SLONG x = 6; return x / 4 * 2.5;", 2},
      {"var SLONG x = 6; return x;", 6},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CompileAndRun(std::string("function SLONG F() { ") + c.strBody + " }\n", "F"), c.slResult)
        << c.strBody;
  }
  // Results of other widths computed into the result, through recursion: the sum 1.5 + 2.5 + ... + 4.5 doubled.
  EXPECT_EQ(CompileAndRun("function DOUBLE H(SLONG n) { if (n == 0) { return 0.0; } return H(n - 1) + n + 0.5; }\n"
                          "function SLONG F() { return H(4) * 2; }\n",
                          "F"),
            24);
}

TEST_F(ScriptProgramTest, StringsCopiedAndAppendedInPlaceKeepTheirTexts) {
  struct Case {
    const char *strBody;
    const char *strExpected;
  };
  const Case cases[] = {
      {"var CString a = \"a longer text\"; var CString b = \"ab\"; a = b; b = \"xyz\";", "ab"},
      {"var CString a = \"ab\"; var CString b = \"a longer text\"; a = b;", "a longer text"},
      {"var CString a = \"abc\"; var CString b = \"\"; a = b; a = a + \"d\";", "d"},
      {"var CString a = \"ab\"; a = a + a; a = a + \"c\" + a;", "ababcabab"},
      {"var CString a = \"n\"; for (var SLONG i = 0; i < 3; i++) { a = a + i; }", "n012"},
      {"var CString a = \"abc\"; var CString b = \"xyz\"; a = b; b = \"q\";", "xyz"},
      {"var CString a = \"ab\"; var CString b = \"abc\"; a = b; b = \"q\";", "abc"},
      {"var CString a = \"\"; var CString b = \"\"; a = b;", ""},
      {"var CString a = \"\"; var CString b = \"new\"; a = b; b = \"q\";", "new"},
      {"var CString a = \"old\"; var CString b = \"\"; a = b; a = a + \"x\";", "x"},
      {"var CString a = \"same\"; a = a;", "same"},
      // A swap through a third element, as a sort makes: shorter texts copied into longer ones and back.
      {"var CString s[3]; s[0] = \"k9\"; s[1] = \"k10\"; s[2] = s[1]; s[1] = s[0]; s[0] = s[2];"
       " var CString a = s[0] + s[1] + s[2];",
       "k10k9k10"},
  };
  for (const Case &c : cases) {
    const std::string strSource =
        std::string("function SLONG F() { ") + c.strBody + " if (a == \"" + c.strExpected + "\") { return 1; } return 0; }\n";
    EXPECT_EQ(CompileAndRun(strSource, "F"), 1) << c.strBody;
  }
}

// Ordering of strings ignores case, also past a common beginning, where a byte order would differ ('Z' < 'a').
TEST_F(ScriptProgramTest, StringsCompareWithoutRegardToCase) {
  struct Case {
    const char *strA, *strB;
    SLONG slLess, slEqual, slGreater;
  };
  const Case cases[] = {
      {"xxZ", "xxa", 0, 0, 1}, {"xxa", "xxZ", 1, 0, 0}, {"ABC", "abc", 0, 1, 0}, {"ab", "abc", 1, 0, 0},
      {"abc", "ab", 0, 0, 1},  {"k17", "k170", 1, 0, 0}, {"k2", "k10", 0, 0, 1}, {"", "", 0, 1, 0},
  };
  for (const Case &c : cases) {
    const std::string strSource = std::string("function SLONG F() { var CString a = \"") + c.strA +
                                  "\"; var CString b = \"" + c.strB +
                                  "\"; var SLONG r = 0; if (a < b) { r += 100; } if (a == b) { r += 10; }"
                                  " if (a > b) { r += 1; } return r; }\n";
    EXPECT_EQ(CompileAndRun(strSource, "F"), c.slLess * 100 + c.slEqual * 10 + c.slGreater) << c.strA << " " << c.strB;
  }
}

// ---- statements at the top of a source ------------------------------------------------------------------

// A block, a loop or an if at module level that declares a local, or an expression with a temporary: the
// module compiles, its code passes the check of a compiled file, and the statements compute their values in
// the frame of their own (seen through the module variable they leave their result in).
TEST_F(ScriptProgramTest, TopLevelStatementsWithLocalsRunInAFrameThatTheCheckKnows) {
  struct Case {
    const char *strStatements;
    SLONG slExpected;
  };
  const Case aCases[] = {
      {"{ var SLONG k = 1; k = k + 1; g = k; }", 2},
      // j = 0 gives 1, j = 1 gives 10 + 2.
      {"for (var SLONG j = 0; j < 2; j = j + 1) { g = g * 10 + j + 1; }", 12},
      {"if (1) { var SLONG k = 1; k = k + 1; g = k * 7; }", 14},
      // The temporary of 5 * 3 and the local k of the block after it; then the block's 15 + 4.
      {"g = 5 * 3 + 0; { var SLONG k = 4; g = g + k; }", 19},
      // A class between statements declares its constructor and destructor, whose frames start from nothing:
      // the statements' frame is still the most they reach.
      {"{ var SLONG k = 1; k = k + 1; g = k; }\nver(1) struct CAfter { var SLONG a_sl; };", 2},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strStatements);
    const std::string strSource = std::string("var SLONG g;\n") + c.strStatements +
                                  "\nfunction SLONG Main() { var SLONG m = 100; return m + g; }\n";
    const std::vector<std::string> astrErrors = Compile(strSource);
    ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
    ASSERT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
    EXPECT_EQ(scrTopLevelCodeStart(*sct_pscm), 4);
    RunTopLevelCode();
    // Main's own frame is apart from the one the statements had: it sees their result and its local.
    EXPECT_EQ(sctRunRecord("Main", {}), 100 + c.slExpected);
    // The check holds the statements to the frame their entry sets up: with none, they reach outside it.
    const UBYTE *pubCode = sct_pscm->scm_aubCode.ssa_pElements;
    UWORD uwEntry;
    ULONG ulFrameData;
    std::memcpy(&uwEntry, pubCode + 4, 2);
    std::memcpy(&ulFrameData, pubCode + 8, 4);
    ASSERT_EQ(uwEntry, OP_CALL_ENTER);
    std::memset(sct_pscm->scm_aubData.ssa_pElements + ulFrameData, 0, 4);
    try {
      scrVerifyModuleCode(*sct_pscm);
      ADD_FAILURE() << "a frame too small for the statements is accepted";
    } catch (const CException &ex) {
      EXPECT_NE(std::string(ex.GetMessage()).find("in the module's entry code at offset"), std::string::npos)
          << ex.GetMessage();
      EXPECT_NE(std::string(ex.GetMessage()).find("outside the frame (-24 to 0)"), std::string::npos)
          << ex.GetMessage();
    }
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
  }
}

// A module with nothing but declarations keeps its first function right behind the OP_END at 0.
TEST_F(ScriptProgramTest, AModuleWithoutTopLevelStatementsHasNoFrameBeforeItsFunctions) {
  ASSERT_TRUE(Compile("var SLONG g = 3;\nfunction SLONG Main() { return g; }\n").empty());
  EXPECT_EQ(mdFindGlobal("Main")->mg_iCodePosition, 4);
  // Main's own entry at 4 is no module entry code: whoever runs that code would run Main twice.
  EXPECT_EQ(scrTopLevelCodeStart(*sct_pscm), -1);
  EXPECT_EQ(sctRunRecord("Main", {}), 3);
}

// ---- compiled module files ----------------------------------------------------------------------------

std::vector<UBYTE> WriteModule(CScriptModule *pscm) {
  CStream strm;
  strm.OpenMemory();
  scrWriteModuleBinary(pscm, strm);
  std::vector<UBYTE> aub(size_t(strm.GetSize()));
  strm.SetPos(0);
  if (!aub.empty()) strm.Read(aub.data(), SLONG(aub.size()));
  return aub;
}

BOOL ReadModule(CScriptModule *pscm, const std::vector<UBYTE> &aub) {
  CStream strm;
  strm.OpenMemory();
  if (!aub.empty()) strm.Write(aub.data(), SLONG(aub.size()));
  strm.SetPos(0);
  return scrReadModuleBinary(pscm, strm);
}

// Writes the module's compiled file and puts the module read back from it (whose code the read checks) in its
// place; whether the read succeeded.
BOOL ReplaceByItsCompiledFile(CScriptModule *&pscm) {
  const std::vector<UBYTE> aubFile = WriteModule(pscm);
  memDelete(pscm);
  pscm = memNew<CScriptModule>();
  try {
    return ReadModule(pscm, aubFile);
  } catch (const CException &ex) {
    ADD_FAILURE() << ex.GetMessage();
  }
  return FALSE;
}

std::vector<UBYTE> CodeOf(const CScriptModule &scm) {
  const UBYTE *pubCode = scm.scm_aubCode.ssa_pElements;
  return std::vector<UBYTE>(pubCode, pubCode + scm.scm_aubCode.ssa_ctUsed);
}

// The code names a function of the module by its place in the module's function list. A global table that
// lists the module's functions in another order (Main before F) must not reorder that list in the file: the
// module reads back, is written again and reads back once more with the same code, and the call still
// reaches F.
TEST_F(ScriptProgramTest, AModuleWrittenAndReadBackCallsTheSameFunctions) {
  const char *strSource = "function SLONG F(SLONG a) { return a + 1; }\n"
                          "function SLONG Main() { return F(4) * 10; }\n";
  EXPECT_EQ(CompileAndRun(strSource, "Main"), 50);
  CMetaGlobal *pmgMain = mdFindGlobal("Main");
  ASSERT_NE(pmgMain, nullptr);
  ASSERT_EQ(sct_pscm->scm_afnFunctions.Count(), 2);
  ASSERT_EQ(sct_pscm->scm_afnFunctions[1], pmgMain);
  sct_pscm->scm_agnGlobals.Push({"Main", pmgMain});
  const std::vector<UBYTE> aubCode = CodeOf(*sct_pscm);
  std::vector<UBYTE> aubFile = WriteModule(sct_pscm);
  memDelete(sct_pscm);
  sct_pscm = nullptr;
  for (INDEX iRound = 0; iRound < 2; iRound++) {
    SCOPED_TRACE(iRound);
    CScriptModule *pscm = memNew<CScriptModule>();
    BOOL bRead = FALSE;
    try {
      bRead = ReadModule(pscm, aubFile);
    } catch (const CException &ex) {
      ADD_FAILURE() << ex.GetMessage();
    }
    EXPECT_TRUE(bRead);
    EXPECT_EQ(CodeOf(*pscm), aubCode);
    if (bRead) {
      EXPECT_EQ(sctRunRecord("Main", {}), 50);
      aubFile = WriteModule(pscm);
    }
    memDelete(pscm);
    if (!bRead) break;
  }
  sct_pscm = memNew<CScriptModule>();
}

// A class declared between statements at the top of a source declares its constructor and destructor there;
// the statements after it go on in the same frame, never over bytes that a statement before it gave another
// kind. The compiled module is written, read back (the read checks its code) and run from what was read.
TEST_F(ScriptProgramTest, StatementsAroundAClassShareOneFrameThatSurvivesTheCompiledFile) {
  struct Case {
    const char *strStatements;
    SLONG slExpected;
  };
  const Case cases[] = {
      {"{ var SLONG k = 1; }\nver(1) struct CA { var SLONG a; };\n{ var CString t = \"q\"; }", 0},
      {"{ var CString t = \"q\"; }\nver(1) struct CA { var SLONG a; };\n{ var SLONG k = 1; }", 0},
      {"{ var SLONG k = 1; }\nver(1) struct CA { var SLONG a; state S { { Start: a = 1; yield; } }; };\n"
       "{ var CString t = \"q\"; }",
       0},
      // The same with results: the number before and the text after (or the other way round) both count.
      {"{ var SLONG k = 1; g = k; }\nver(1) struct CA { var SLONG a; };\n"
       "{ var CString t = \"q\"; if (t == \"q\") { g = g * 10 + 2; } }",
       12},
      {"{ var CString t = \"q\"; if (t == \"q\") { g = 3; } }\nver(1) struct CA { var SLONG a; };\n"
       "{ var SLONG k = 1; g = g * 10 + k; }",
       31},
      {"{ var SLONG k = 4; g = k; }\nver(1) struct CA { var SLONG a; state S { { Start: a = 1; yield; } }; };\n"
       "{ var CString t = \"q\"; t = t + \"r\"; if (t == \"qr\") { g = g * 10 + 5; } }",
       45},
      // A function declared between them needs no frame of the statements' either.
      {"{ var SLONG k = 1; g = k; }\nfunction SLONG F(CString s) { if (s == \"q\") { return 2; } return 0; }\n"
       "{ var CString t = \"q\"; g = g * 10 + F(t); }",
       12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strStatements);
    const std::string strSource =
        std::string("var SLONG g;\n") + c.strStatements + "\nfunction SLONG Main() { return g; }\n";
    const std::vector<std::string> astrErrors = Compile(strSource);
    ASSERT_TRUE(astrErrors.empty()) << astrErrors.front();
    const BOOL bRead = ReplaceByItsCompiledFile(sct_pscm);
    EXPECT_TRUE(bRead);
    if (bRead) {
      EXPECT_EQ(scrTopLevelCodeStart(*sct_pscm), 4);
      RunTopLevelCode();
      EXPECT_EQ(sctRunRecord("Main", {}), c.slExpected);
    }
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
  }
}

// A string as a class's first member, a class and an array of strings inside another class and an array of
// objects in the frame: each is constructed, written, compared and destroyed where a string can be used (the
// sanitiser stops a misaligned one), after compiling and again from the compiled file read back.
TEST_F(ScriptProgramTest, StringsInsideObjectsRunFromSourceAndFromTheCompiledFile) {
  struct Case {
    const char *strSource;
    SLONG slExpected;
  };
  const Case cases[] = {
      {"ver(1) struct CA { var CString s; };\n"
       "function SLONG Main() { var CA x; x.s = \"y\"; if (x.s == \"y\") { return 1; } return 0; }\n",
       1},
      {"ver(1) struct CA { var CString s; };\n"
       "ver(1) struct CN { var UBYTE b; var CA inner; var CString as[2]; var IDENT id; };\n"
       "function SLONG Main() {\n"
       "  var CN n; n.b = 3; n.inner.s = \"in\"; n.as[0] = \"a\"; n.as[1] = n.as[0] + \"b\";\n"
       "  var CA arr[2]; arr[1].s = \"z\";\n"
       "  var SLONG r = n.b * 10000;\n"
       "  if (n.inner.s == \"in\") { r += 10; }\n"
       "  if (n.as[1] == \"ab\") { r += 100; }\n"
       "  if (arr[1].s == \"z\") { r += 1000; }\n"
       "  return r;\n"
       "}\n",
       31110},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strSource);
    EXPECT_EQ(CompileAndRun(c.strSource, "Main"), c.slExpected);
    const BOOL bRead = ReplaceByItsCompiledFile(sct_pscm);
    EXPECT_TRUE(bRead);
    if (bRead) {
      EXPECT_EQ(sctRunRecord("Main", {}), c.slExpected);
    }
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
  }
}

} // namespace
