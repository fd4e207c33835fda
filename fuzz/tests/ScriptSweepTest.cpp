// The parts of the sweep of one-field changes: the script sources it takes from the tests' C++ string literals,
// the table of new values of a field, the report line of a change, and the child processes, which must report a
// fault of one change with that change's own output and go on with the next.

#include "fuzz/sweep/SweepChanges.h"
#include "fuzz/sweep/SweepProcesses.h"
#include "fuzz/sweep/SweepSources.h"

#include "core/testing/TempDir.h"
#include "engine/script/Opcodes.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- sources ------------------------------------------------------------------------------------------------

struct CLiteralCase {
  const char *strName;
  const char *strCpp;
  std::vector<std::pair<int, std::string>> aExpected; // each source's line and text
};

TEST(ScriptSweepSourcesTest, LiteralsAreReadAsTheCompilerReadsThem) {
  const CLiteralCase aCases[] = {
      {"adjacent literals on lines of their own are one text",
       "  Compile(\"var SLONG a;\\n\"\n            \"function SLONG M() { return a; }\\n\");\n",
       {{1, "var SLONG a;\nfunction SLONG M() { return a; }\n"}}},
      {"a comment between two literals does not part them",
       "x = \"var SLONG a; \" /* \"no\" */ // \"nor this\"\n \"var SLONG b;\";",
       {{1, "var SLONG a; var SLONG b;"}}},
      {"escapes",
       "f(\"var STRING s = \\\"q\\\\\\\";\\t\\x41\\101\\0\");",
       {{1, std::string("var STRING s = \"q\\\";\tAA\0", 24)}}},
      {"a raw literal keeps its quotes, brackets and lines",
       "\n\nf(R\"src(var SLONG a; \")\" {\n})src\", \"{ y; }\");",
       {{3, "var SLONG a; \")\" {\n}"}, {4, "{ y; }"}}},
      {"a quote in a comment or a character literal, and a digit separator, start no literal",
       "// don't \"count\" this\nchar c = '\"'; int n = 1'000;\ng(\"var SLONG a;\");",
       {{3, "var SLONG a;"}}},
      {"texts without a statement and a block or a variable are not script code",
       "f(\"Scripts/Program.ssc\", \"expected ';'\", \"{ }\");", {}},
      {"a text built from pieces at run time gives its pieces",
       "f(\"var SLONG a; \" + str + \"var SLONG b;\");", {{1, "var SLONG a; "}, {1, "var SLONG b;"}}},
  };
  for (const CLiteralCase &c : aCases) {
    const std::vector<CSweepSource> ass = swpScriptLiterals(c.strCpp, "T.cpp");
    std::vector<std::pair<int, std::string>> aGot;
    for (const CSweepSource &ss : ass) aGot.push_back({std::atoi(ss.ss_strName.c_str() + 6), ss.ss_strText});
    EXPECT_EQ(aGot, c.aExpected) << c.strName;
    for (const CSweepSource &ss : ass) EXPECT_EQ(ss.ss_strName.rfind("T.cpp:", 0), 0u) << c.strName;
  }
}

TEST(ScriptSweepSourcesTest, FoldersGiveTheirScriptFilesAndTestFilesEachTextOnce) {
  CTempDir td;
  td.Write("a/First.cpp", "f(\"var SLONG a;\");\nf(\"var SLONG b;\");\n");
  td.Write("a/Second.ssc", "var SLONG b;");
  td.Write("a/Third.ssc", "var SLONG c;");
  td.Write("a/Notes.txt", "var SLONG d;");
  const std::vector<CSweepSource> ass = swpFindSources({td.File("a")});
  ASSERT_EQ(ass.size(), 3u);
  EXPECT_EQ(ass[0].ss_strName, td.File("a/First.cpp") + ":1");
  EXPECT_EQ(ass[0].ss_strText, "var SLONG a;");
  EXPECT_EQ(ass[1].ss_strName, td.File("a/First.cpp") + ":2");
  EXPECT_EQ(ass[2].ss_strName, td.File("a/Third.ssc"));
  EXPECT_THROW(swpFindSources({td.File("missing")}), std::runtime_error);
}

// ---- the table of new values ----------------------------------------------------------------------------------

// A module file of nothing but the fields, laid one after another; the name "m.ssc".
CSweepModule ModuleOf(const std::vector<std::pair<CFuzzField, SLONG>> &aFields) {
  CSweepModule sm;
  sm.sm_strName = "m.ssc";
  std::vector<ULONG> actOfKind(FK_KINDS, 0);
  for (auto [fd, slValue] : aFields) {
    fd.fd_iAt = sm.sm_aubFile.size();
    sm.sm_aubFile.resize(sm.sm_aubFile.size() + fd.fd_ubWidth);
    std::memcpy(&sm.sm_aubFile[fd.fd_iAt], &slValue, fd.fd_ubWidth);
    sm.sm_afd.push_back(fd);
    sm.sm_aiOfKind.push_back(actOfKind[fd.fd_ubKind]++);
  }
  return sm;
}

std::vector<SLONG> Signed(const std::vector<ULONG> &aul) { return std::vector<SLONG>(aul.begin(), aul.end()); }

TEST(ScriptSweepChangesTest, EachFieldGetsTheTableOfValuesOfItsWidth) {
  const CSweepModule sm = ModuleOf({{{0, 4, FK_DATA}, 16},
                                    {{0, 1, FK_OPERAND}, 127},
                                    {{0, 4, FK_DATA}, 16},
                                    {{0, 4, FK_OPERAND}, 300},
                                    {{0, 2, FK_OPERAND}, -32768},
                                    {{0, 1, FK_OPERAND}, -1},
                                    {{0, 4, FK_DATA}, 40}});
  // A word: the next data word that differs is 40 (the one of 16 is passed over).
  EXPECT_EQ(Signed(swpNewValues(sm, 0, OC_EVERY)), (std::vector<SLONG>{17, 15, 20, 12, 24, 8, 0, -1, 0x7FFFFFFF, 40}));
  // A byte wraps; its largest value is its own; the next operand's 300 is 44 in a byte.
  EXPECT_EQ(Signed(swpNewValues(sm, 1, OC_EVERY)), (std::vector<SLONG>{-128, 126, -125, 123, -121, 119, 0, -1, 44}));
  // 0x8000 - 1 is 32767, the largest value of two bytes, which comes once; the next operand's -1 comes already.
  EXPECT_EQ(Signed(swpNewValues(sm, 4, OC_EVERY)),
            (std::vector<SLONG>{-32767, 32767, -32764, 32764, -32760, 32760, 0, -1}));
  // -1 + 1 is zero, which comes once; -1 is the old value; the next operand, around the file, is 127, the largest.
  EXPECT_EQ(Signed(swpNewValues(sm, 5, OC_EVERY)), (std::vector<SLONG>{0, -2, 3, -5, 7, -9, 127}));
}

// An opcode becomes each other opcode that keeps the instruction's length: the address of a local turned into
// the counted pointer of a handle, a copy of one type into the other copy, never an opcode of another count;
// in the sample, only the previous and the next of as many operands (the state set and the handle before and
// after the address, a yield and the engine's copy around the module's).
TEST(ScriptSweepChangesTest, AnOpcodeBecomesEveryOtherOpcodeOfAsManyOperands) {
  struct Case {
    UWORD uwOld;
    std::vector<UWORD> auwAmong;
    std::vector<ULONG> aulNearest;
  };
  const Case aCases[] = {
      {OP_LADDR, {OP_LEA2SP, OP_MOV_L2SP, OP_MOV_L2L, OP_CALL}, {OP_LPDT, OP_LHANDLE}},
      {OP_COPY, {OP_COPY_EXTERN, OP_ADD_L, OP_CALL_VIRTUAL}, {OP_YIELD, OP_COPY_EXTERN}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(vmGetOpcodeName(c.uwOld));
    const CSweepModule sm = ModuleOf({{{0, 2, FK_OPCODE}, c.uwOld}});
    EXPECT_EQ(swpNewValues(sm, 0, OC_NEAREST), c.aulNearest);
    const std::vector<ULONG> aulNew = swpNewValues(sm, 0, OC_EVERY);
    INDEX ctSameShape = 0;
    for (INDEX i = 0; i < VM_OPCODE_COUNT; i++) {
      ctSameShape += vmGetOperandCount(UWORD(i)) == vmGetOperandCount(c.uwOld);
    }
    EXPECT_EQ(INDEX(aulNew.size()), ctSameShape - 1);
    for (UWORD uw : c.auwAmong) {
      EXPECT_NE(std::find(aulNew.begin(), aulNew.end(), uw), aulNew.end()) << vmGetOpcodeName(uw);
    }
    for (ULONG ul : aulNew) EXPECT_EQ(vmGetOperandCount(UWORD(ul)), vmGetOperandCount(c.uwOld)) << ul;
    EXPECT_EQ(std::find(aulNew.begin(), aulNew.end(), ULONG(c.uwOld)), aulNew.end());
  }
}

TEST(ScriptSweepChangesTest, AChangeWritesOnlyItsFieldAndIsNamedByKindIndexAndPlace) {
  CSweepModule sm =
      ModuleOf({{{0, 4, FK_SIZE}, 8}, {{0, 2, FK_OPERAND}, 5}, {{0, 4, FK_DATA}, 3}, {{0, 4, FK_DATA}, 9}});
  sm.sm_iCode = 2;
  sm.sm_iData = 6;
  const std::vector<UBYTE> aub = swpChangedFile(sm, {0, 1, ULONG(-2)});
  const std::vector<UBYTE> aubExpected = {8, 0, 0, 0, 0xFE, 0xFF, 3, 0, 0, 0, 9, 0, 0, 0};
  EXPECT_EQ(aub, aubExpected);
  EXPECT_EQ(swpDescribeChange(sm, {0, 1, ULONG(-2)}), "m.ssc: operand #0 (code +2, 2 bytes) 5 -> -2");
  EXPECT_EQ(swpDescribeChange(sm, {0, 3, 0x7FFFFFFF}), "m.ssc: data #1 (data +4, 4 bytes) 9 -> 2147483647");
  EXPECT_EQ(swpDescribeChange(sm, {0, 0, 0}), "m.ssc: size #0 (file +0, 4 bytes) 8 -> 0");
}

// A module names every engine global and type its compile may reach (more than a hundred), each alike: the
// first record of a global found by name, the first such entry of each table and its own records are changed.
TEST(ScriptSweepChangesTest, OnlyTheFirstDataWordsAndTheFirstOfWhatIsFoundByNameAreChanged) {
  std::vector<UBYTE> aub;
  ASSERT_TRUE(swpCompileModule({"big.ssc", "var SLONG big[3000];\nfunction SLONG Main() { return big[2]; }\n"}, aub,
                               nullptr));
  CSweepModule sm;
  sm.sm_aubFile = aub;
  ASSERT_TRUE(swpFindFields(sm));
  size_t ctData = 0;
  size_t actNamed[FN_GLOBAL_ENTRY + 1] = {};
  size_t ctOwnPositions = 0;
  for (const CFuzzField &fd : sm.sm_afd) {
    ctData += fd.fd_ubKind == FK_DATA;
    if (fd.fd_ubKind == FK_POSITION && fd.fd_ubNamed == FN_NONE) ctOwnPositions++;
    if (fd.fd_ubKind == FK_POSITION || fd.fd_ubNamed != FN_RECORD) actNamed[fd.fd_ubNamed]++;
  }
  EXPECT_EQ(ctData, SWP_MAX_DATA_WORDS); // the array alone has 3000 words
  EXPECT_EQ(ctOwnPositions, 1u);         // Main's record
  EXPECT_EQ(actNamed[FN_RECORD], 1u);
  EXPECT_EQ(actNamed[FN_TYPE_ENTRY], 1u);
  EXPECT_EQ(actNamed[FN_GLOBAL_ENTRY], 1u);
}

TEST(ScriptSweepChangesTest, ASourceThatDoesNotCompileGivesItsFirstError) {
  std::vector<UBYTE> aub;
  std::string strError;
  EXPECT_FALSE(swpCompileModule({"bad.ssc", "function SLONG Main() { return; \n"}, aub, &strError));
  EXPECT_NE(strError.find(" : error : "), std::string::npos) << strError;
  EXPECT_TRUE(aub.empty());
}

// ---- child processes ----------------------------------------------------------------------------------------

struct CPoolCase {
  const char *strName;
  size_t ctJobs;
  int iTimeoutSeconds;
  FSweepChange fnChange;
  size_t ctTried;
  size_t ctAccepted;
  size_t iFault;
  bool bFaultAccepted;
  std::vector<std::string> astrFaultLines;
};

TEST(ScriptSweepProcessesTest, AFaultEndsOnlyItsChangeAndIsReportedWithItsOwnOutput) {
  // Changes 0..4 in batches [0, 3) and [3, 5); each even one is accepted; change 2 faults, after what the
  // changes before it in its child printed, which is not its own.
  const auto fnNoise = [](size_t iChange) {
    if (iChange != 2) std::fprintf(stderr, "ERROR: the output of change %zu\n", iChange);
  };
  const CPoolCase aCases[] = {
      {"an abort after the check", 1, 60,
       [&](size_t i, const std::function<void()> &fnAccepted) {
         fnNoise(i);
         if (i % 2 == 0) fnAccepted();
         if (i == 2) {
           std::fprintf(stderr, "ERROR: the fault of change 2\n");
           std::abort();
         }
       },
       5, 3, 2, true, {"ended by the signal Aborted", "ERROR: the fault of change 2"}},
      {"an exception out of the check, on two processes", 2, 60,
       [&](size_t i, const std::function<void()> &fnAccepted) {
         fnNoise(i);
         if (i == 2) throw std::runtime_error("no");
         if (i % 2 == 0) fnAccepted();
       },
       5, 2, 2, false, {"ended with the exit code 4", "ERROR: an exception left the change."}},
      {"a change that does not end", 1, 1,
       [&](size_t i, const std::function<void()> &fnAccepted) {
         if (i % 2 == 0) fnAccepted();
         for (volatile bool b = i == 2; b;) {
         }
       },
       5, 3, 2, true, {"no end within 1 s", "ended by the signal Killed"}},
  };
  for (const CPoolCase &c : aCases) {
    CTempDir td;
    CSweepSettings ss;
    ss.ss_ctJobs = c.ctJobs;
    ss.ss_iTimeoutSeconds = c.iTimeoutSeconds;
    ss.ss_strFolder = td.Path();
    size_t ctToldOfFaults = 0;
    ss.ss_fnOnFault = [&](const CSweepFault &) { ctToldOfFaults++; };
    const CSweepTally st = swpRunChanges({{0, 3}, {3, 5}}, c.fnChange, ss);
    EXPECT_EQ(st.st_ctTried, c.ctTried) << c.strName;
    EXPECT_EQ(st.st_ctAccepted, c.ctAccepted) << c.strName;
    ASSERT_EQ(st.st_afault.size(), 1u) << c.strName;
    EXPECT_EQ(ctToldOfFaults, 1u) << c.strName;
    EXPECT_EQ(st.st_afault[0].sf_iChange, c.iFault) << c.strName;
    EXPECT_EQ(st.st_afault[0].sf_bAccepted, c.bFaultAccepted) << c.strName;
    EXPECT_EQ(st.st_afault[0].sf_astrLines, c.astrFaultLines) << c.strName;
  }
}

} // namespace
