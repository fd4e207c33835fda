// Typed commands compiled and run through the command shell: what they print, the code they compile to,
// the compile errors they report, and the machine's registers and flags around them.

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/startup/MetadataModules.h"
#include "core/startup/CommandLine.h"
#include "core/startup/StartupCommands.h"
#include "core/testing/LogWatch.h"
#include "engine/script/Disassembler.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

SLONG scrt_iCounter = 0;
SLONG scrt_iCountLimit = 0;
INDEX scrtTwice(INDEX i) { return i * 2; }
void scrtNothing() {}
// Runs a nested command from inside a running command, as an engine function called by a script may.
void scrtNested() { vmGetVM()->vmExecuteCommand(CString("scrt_iCounter += 100;"), FALSE); }

MD_MODULE("ScriptCompilerTestFunctions");
MD_VARIABLE_AS(scrt_iCounter, "SLONG", 2);
MD_VARIABLE_AS(scrt_iCountLimit, "SLONG", 2);
MD_FUNCTION(scrtTwice, 2);
MD_FUNCTION(scrtNothing, 2);
MD_FUNCTION(scrtNested, 2);
// An object whose class the completion walks: a service descriptor has seven reflected members.
CService scrt_svcProbe = {};
MD_GLOBAL("scrt_svcProbe", &scrt_svcProbe, "CService", 2);

namespace {

class CommandShellTest : public testing::Test {
protected:
  void SetUp() override {
    static const bool s_bDone = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("ScriptCompilerTestFunctions");
      return true;
    }();
    (void)s_bDone;
    vmGetVM();
    // A stop or suspension that a state-machine test requested outside any run stays in the machine's flags
    // until the next run clears them; a command restores them when it ends, so they must start clear here.
    vm_bStop = FALSE;
    vm_bSuspend = FALSE;
    scrStartCompiler();
  }
  void TearDown() override { scrStopCompiler(); }

  // The text the command printed, its lines joined.
  static std::string Run(const char *strCommand) {
    CLogWatch lw;
    vmGetVM()->vmExecuteCommand(CString(strCommand), FALSE);
    std::string str;
    for (const std::string &strLine : lw.Texts()) str += strLine;
    return str;
  }

  // The first compile error the command reported, without "file(line) : error : " and its line ends.
  static std::string FirstError(const char *strCommand) {
    CLogWatch lw;
    try {
      vmGetVM()->vmExecuteCommand(CString(strCommand), FALSE);
    } catch (const CException &) {
    }
    for (std::string str : lw.Texts()) {
      const size_t i = str.find(" : error : ");
      if (i == std::string::npos) continue;
      str = str.substr(i + 11);
      while (!str.empty() && str.back() == '\n') str.pop_back();
      return str;
    }
    return "";
  }

  // The opcode names of the command module's code, one per instruction.
  static std::vector<std::string> Opcodes() {
    CScriptModule &scm = *vmGetVM()->vm_pscmCommand;
    std::istringstream in(vmDisassemble(scm, 0).ConstData());
    std::vector<std::string> astr;
    std::string strLine;
    while (std::getline(in, strLine)) {
      std::istringstream words(strLine);
      std::string strOffset, strName;
      words >> strOffset >> strName;
      if (!strName.empty()) astr.push_back(strName);
    }
    return astr;
  }
};

struct RunCase {
  const char *strCommand;
  const char *strPrinted;
};

// Each value worked out by hand; the print instructions write " value " per argument and a line end.
TEST_F(CommandShellTest, CommandsComputeAndPrint) {
  const RunCase acases[] = {
      {"var SLONG x = 2; conLog(x * 3 + 1);", " 7 \n"},
      {"1+2", " 3 \n"},
      {"", ""},
      {"var SLONG i = 0; var SLONG s = 0; while (i < 5) { s += i; i++; } conLog(s);", " 10 \n"},
      // 0 + 1 + 2 + 4 + 5: 3 is skipped, 6 ends the loop.
      {"var SLONG s = 0; for (var SLONG i = 0; i < 10; i++) { if (i == 3) { continue; } if (i == 6) { break; } s += i; } "
       "conLog(s);",
       " 12 \n"},
      {"var SLONG i = 0; do { i += 2; } while (i < 5); conLog(i);", " 6 \n"},
      {"var SLONG v = 1; switch (v) { case 1: { conLog(\"one\"); } case 2: { conLog(\"two\"); } }", " one \n"},
      {"var SLONG v = 3; switch (v) { case 1: { conLog(\"one\"); } case 2: { conLog(\"two\"); } }", ""},
      {"var SLONG v = 3; switch (v) { case 1: { conLog(\"one\"); } default: { conLog(\"other\"); } }", " other \n"},
      {"var SLONG a = 7; if (a > 5) { conLog(1); } else { conLog(2); }", " 1 \n"},
      {"var SLONG a = 3; if (a > 5) { conLog(1); } else if (a > 2) { conLog(2); } else { conLog(3); }", " 2 \n"},
      {"var CString a = \"ab\"; conLog(a + \"cd\", a);", " abcd  ab \n"},
      {"conLog(scrtTwice(21));", " 42 \n"},
      {"scrtTwice(5) + 1", " 11 \n"},
      // 17 % 5 = 2, 1 << 4 = 16, 12 & 10 = 8, 12 | 3 = 15, 12 ^ 10 = 6, -7 / 2 = -3 (truncated).
      {"conLog(17 % 5, 1 << 4, 12 & 10, 12 | 3, 12 ^ 10, -7 / 2);", " 2  16  8  15  6  -3 \n"},
      // A top-level assignment prints the value it stored, as any top-level expression does.
      {"var UWORD w = 65535; w += 1; conLog(w);", " 0 \n 0 \n"},
      {"var SLONG i = 5; var SLONG j = i++; conLog(i, j, --i);", " 6  5  5 \n"},
      // A typed command is no function: its return compiles to nothing.
      {"conLog(1); return; conLog(2);", " 1 \n 2 \n"},
  };
  for (const RunCase &c : acases) {
    EXPECT_EQ(Run(c.strCommand), c.strPrinted) << c.strCommand;
  }
}

// The right operand of '&&' and '||' runs only when the left one leaves the result open.
TEST_F(CommandShellTest, LogicalOperatorsSkipTheirRightOperand) {
  const RunCase acases[] = {
      {"var SLONG n = 0; var SLONG r = 0 && (n = 1); conLog(n, r);", " 0  0 \n"},
      {"var SLONG n = 0; var SLONG r = 1 && (n = 5); conLog(n, r);", " 5  1 \n"},
      {"var SLONG n = 0; var SLONG r = 1 || (n = 1); conLog(n, r);", " 0  1 \n"},
      {"var SLONG n = 0; var SLONG r = 0 || (n = 3); conLog(n, r);", " 3  1 \n"},
      // Byte operands: the result is a byte, and the left value moves into it at its own width.
      {"var UBYTE a = 0; var UBYTE b = 1; var UBYTE c = 7; var UBYTE r; r = a && b; conLog(r, c);", " 0 \n 0  7 \n"},
  };
  for (const RunCase &c : acases) {
    EXPECT_EQ(Run(c.strCommand), c.strPrinted) << c.strCommand;
  }
}

// An unsigned and a signed value of one width: the ordering follows the signed value, so -1 stays below 1
// whichever side each stands on.
TEST_F(CommandShellTest, MixedSignComparisonsOrderNegativeValuesFirst) {
  const RunCase acases[] = {
      {"var ULONG u = 1; var SLONG s = -1; conLog(u > s, s < u, u < s);", " 1  1  0 \n"},
      {"var UWORD u = 1; var SWORD s = -1; conLog(u > s, u <= s);", " 1  0 \n"},
      {"var ULONG a = 4000000000; var ULONG b = 1; conLog(a > b);", " 1 \n"},
  };
  for (const RunCase &c : acases) {
    EXPECT_EQ(Run(c.strCommand), c.strPrinted) << c.strCommand;
  }
}

struct CodeCase {
  const char *strCommand;
  std::vector<std::string> astrOpcodes;
};

// The command's code between its entry frame and its return, checked through the disassembler.
TEST_F(CommandShellTest, ConversionsAndBalancingEmitTheirOpcodes) {
  const CodeCase acases[] = {
      {"1+2", {"OP_ADD_L", "OP_PRINT_LS", "OP_PRINT_LN"}},
      // FLOAT to SLONG, SLONG to DOUBLE, ULONG to DOUBLE, CString to IDENT.
      {"var FLOAT f; var SLONG i; i = f;", {"OP_MOV_F2L", "OP_PRINT_LS", "OP_PRINT_LN"}},
      {"var SLONG i; var DOUBLE d; d = i;", {"OP_MOV_LS2D", "OP_PRINT_D", "OP_PRINT_LN"}},
      {"var ULONG u; var DOUBLE d; d = u;", {"OP_MOV_L2D", "OP_PRINT_D", "OP_PRINT_LN"}},
      // The same type by the rules: no conversion, a plain move.
      {"var SLONG i; var ULONG u; u = i;", {"OP_MOV_L2L", "OP_PRINT_L", "OP_PRINT_LN"}},
      {"var SWORD s; var UWORD w; w = s;", {"OP_MOV_W2W", "OP_PRINT_W", "OP_PRINT_LN"}},
      // (SWORD, FLOAT): the SWORD operand becomes a FLOAT before the addition.
      // An operation whose result is assigned writes the variable itself: no move follows it.
      {"var SWORD s; var FLOAT f; var FLOAT r; r = s + f;", {"OP_MOV_WS2F", "OP_ADD_F", "OP_PRINT_F", "OP_PRINT_LN"}},
      {"var SWORD a; var SWORD b; var ULONG r; r = a < b;", {"OP_CMP_LT_WS", "OP_PRINT_L", "OP_PRINT_LN"}},
      {"var SWORD a; var SWORD b; var ULONG r; r = a == b;", {"OP_CMP_EQ_W", "OP_PRINT_L", "OP_PRINT_LN"}},
      // Unary '+' emits nothing.
      {"var FLOAT f; var FLOAT g; g = +f;", {"OP_MOV_F2F", "OP_PRINT_F", "OP_PRINT_LN"}},
      // A compound assignment converts its right operand to the left one's type, then operates in that type.
      {"var FLOAT f; var SLONG i; f *= i;", {"OP_MOV_LS2F", "OP_MUL_F", "OP_PRINT_F", "OP_PRINT_LN"}},
      {"var SLONG i; var SWORD s; i -= s;", {"OP_MOV_WS2L", "OP_SUB_L", "OP_PRINT_LS", "OP_PRINT_LN"}},
      {"var UBYTE b; var FLOAT f; b += f;", {"OP_MOV_F2B", "OP_ADD_B", "OP_PRINT_B", "OP_PRINT_LN"}},
      {"var SLONG a; var SLONG b; a /= b;", {"OP_DIV_LS", "OP_PRINT_LS", "OP_PRINT_LN"}},
      {"var SLONG a; var ULONG u; a <<= u;", {"OP_BIT_SHL_L", "OP_PRINT_LS", "OP_PRINT_LN"}},
      // A pointer is a whole slot wide: NULL is copied as a null slot, not as a 32-bit word.
      {"var void *p = NULL;", {"OP_MOVN"}},
  };
  for (const CodeCase &c : acases) {
    Run(c.strCommand);
    std::vector<std::string> astr = Opcodes();
    // OP_END, OP_CALL_ENTER ... OP_RET, OP_END: keep the command's own instructions.
    ASSERT_GE(astr.size(), 4u) << c.strCommand;
    EXPECT_EQ(astr[0], "OP_END");
    EXPECT_EQ(astr[1], "OP_CALL_ENTER");
    EXPECT_EQ(astr[astr.size() - 2], "OP_RET");
    EXPECT_EQ(astr[astr.size() - 1], "OP_END");
    std::vector<std::string> astrOwn(astr.begin() + 2, astr.end() - 2);
    EXPECT_EQ(astrOwn, c.astrOpcodes) << c.strCommand;
  }
}

TEST_F(CommandShellTest, StringLocalsAreConstructedAndDestroyedInTheirBlock) {
  Run("if (1) { var CString s; }");
  const std::vector<std::string> astr = Opcodes();
  const std::vector<std::string> astrExpected = {"OP_END",          "OP_CALL_ENTER",     "OP_BRA_NE",
                                                 "OP_CONSTRUCT_EXTERN", "OP_DESTRUCT_EXTERN", "OP_RET",
                                                 "OP_END"};
  EXPECT_EQ(astr, astrExpected);
}

struct ShellErrorCase {
  const char *strCommand;
  const char *strError;
};

TEST_F(CommandShellTest, SemanticChecksReportTheirErrors) {
  const ShellErrorCase acases[] = {
      {"x = 1", "Unknown identifier: 'x'."},
      {"var FLOAT f = 1.5; f % 2", "invalid type combination in an expression."},
      {"var CString s = \"a\"; s - s", "invalid type combination in an expression."},
      {"var CString s; var SLONG i = 0; i = s;", "unsupported type in assignment"},
      {"var SLONG i; i += \"a\";", "can't convert \"CString\" to \"SLONG\""},
      {"var IDENT d; d = 4;", "unsupported type in assignment"},
      {"3 = 4", "left part of the expression is not a lvalue."},
      {"var SLONG a; var SLONG a;", "multiple defition of a. Already defined in this scope."},
      {"conLog(scrtNothing());", "unsupported data type in 'print'."},
      {"scrtTwice(1, 2)", "function scrtTwice takes 1 argument(s), not 2."},
      {"scrt_iCounter(1)", "function call on a non-function."},
      {"var CString a; var SLONG r = 1 && (a + a == a);",
       "construction of an object not allowed in early-out expression evaluation. class: \"CString\""},
      {"var FLOAT f; f++", "postfix operation on non-integral type."},
      {"var FLOAT f; ++f", "prefix operation on non-compatible type."},
      {"var CString s; -s", "prefix operation on non-compatible type."},
      {"var SLONG i; *i", "dereferencing on a non-pointer."},
      {"var void *p; p += 1;", "assignemnt operation not supported on pointer types."},
      {"var void *p = 5;", "invalid assignment of type \"SLONG\" to type \"void*\"."},
      {"var SLONG v = 0; while (1) { switch (v) { case 1: { continue; } } }", "'continue' does nothing in 'switch'"},
      {"vm_break", "Invalid expression."},
      {"'c'", "Invalid constant type."},
      {"var CUnknown u;", "Unknown data type in declaration: CUnknown."},
      {"sleep(1);", "'sleep' and 'yield' must be used inside a state."},
      {"var SLONG h; memDelete(h);", "'delete' must be used on a handle."},
      {"var SLONG i; i[1]", "array access on a non-array."},
      {"var void *p; var void *q; p + q", "addition of pointers is not allowed."},
      {"var void *p; var void *q; p * q", "operation not allowed on pointers."},
      {"var void *p; var SvcStartType k; p < k", "operation not supported on used type combination."},
      {"var SLONG i; var FLOAT f; i = 1 && f;", "invalid type combination in an expression."},
      {"var SLONG i; copy(i, i);", "copy destination type is not a struct, pointer or a handle. Type is: \"SLONG\""},
  };
  for (const ShellErrorCase &c : acases) {
    EXPECT_EQ(FirstError(c.strCommand), c.strError) << c.strCommand;
  }
}

// A function named without "()" is no value to print.
TEST_F(CommandShellTest, AFunctionNameAloneAsksForItsParentheses) {
  EXPECT_EQ(FirstError("scrtTwice").rfind("expected '()' after function name ", 0), 0u);
}

TEST_F(CommandShellTest, ASyntaxErrorThrowsAndRestoresTheRegisters) {
  vmResetStack();
  CScriptModule *pscmBefore = vm_pscmCurrent;
  const SLONG slSP = vm_slSP;
  const SLONG slFP = vm_slFP;
  const ULONG ulIP = vm_ulIP;
  std::string strError;
  try {
    vmGetVM()->vmExecuteCommand(CString("1 +"), FALSE);
  } catch (const CException &ex) {
    strError = ex.GetMessage();
  }
  EXPECT_EQ(strError, "Syntax error in command.");
  EXPECT_EQ(vm_slSP, slSP);
  EXPECT_EQ(vm_slFP, slFP);
  EXPECT_EQ(vm_ulIP, ulIP);
  if (pscmBefore != nullptr) {
    EXPECT_EQ(vm_pscmCurrent, pscmBefore);
  }
  EXPECT_FALSE(scr_bCommandMode);
  // A run-time error ends the command's run; the registers are restored too.
  Run("var SLONG z = 0; conLog(1 / z);");
  EXPECT_EQ(vm_slSP, slSP);
  EXPECT_EQ(vm_ulIP, ulIP);
}

// A command run by an engine function that a running command called: the outer run goes on after it.
TEST_F(CommandShellTest, ANestedCommandLetsTheOuterRunGoOn) {
  scrt_iCounter = 0;
  // Each top-level assignment prints what it stored: 1, then the nested command's 101, then 111 twice.
  EXPECT_EQ(Run("scrt_iCounter = 1; scrtNested(); scrt_iCounter += 10; conLog(scrt_iCounter);"),
            " 1 \n 101 \n 111 \n 111 \n");
  EXPECT_EQ(scrt_iCounter, 111);
  EXPECT_FALSE(vm_bStop);
}

TEST_F(CommandShellTest, HistoryKeepsTheNewestLines) {
  CVirtualMachine &vm = *vmGetVM();
  vm.vm_astrHistory.ssa_ctUsed = 0;
  vm.vmAddToHistory(CString("first\nsecond"));
  ASSERT_EQ(vm.vm_astrHistory.Count(), 1);
  EXPECT_STREQ(vm.vm_astrHistory[0].ConstData(), "first");
  vm.vmAddToHistory(CString("a\nb\n"));
  ASSERT_EQ(vm.vm_astrHistory.Count(), 3);
  EXPECT_STREQ(vm.vm_astrHistory[2].ConstData(), "b");
  vm.vmAddToHistory(CString("whole"));
  EXPECT_STREQ(vm.vm_astrHistory[3].ConstData(), "whole");
  vm.vm_astrHistory.ssa_ctUsed = 0;
  for (INDEX i = 0; i < VM_HISTORY_SIZE + 1; i++)
    vm.vmAddToHistory(strPrintF("cmd%1", i));
  ASSERT_EQ(vm.vm_astrHistory.Count(), VM_HISTORY_SIZE);
  EXPECT_STREQ(vm.vm_astrHistory[0].ConstData(), "cmd1");
  EXPECT_STREQ(vm.vm_astrHistory[VM_HISTORY_SIZE - 1].ConstData(), "cmd128");
  EXPECT_EQ(vm.vm_iHistoryPos, -1);
}

TEST_F(CommandShellTest, CompletionCyclesThroughTheGlobalsOfAPrefix) {
  CVirtualMachine &vm = *vmGetVM();
  vm.vmResetCompletion();
  INDEX iCursor = -1;
  // Both counters start with the prefix, in registration order; a third press finds nothing.
  EXPECT_STREQ(vm.vmCompleteNext(CString("x = scrt_iC;"), 11, iCursor).ConstData(), "x = scrt_iCounter;");
  EXPECT_EQ(iCursor, 17);
  EXPECT_STREQ(vm.vmCompleteNext(CString("x = scrt_iC;"), 11, iCursor).ConstData(), "x = scrt_iCountLimit;");
  EXPECT_STREQ(vm.vmCompleteNext(CString("x = scrt_iC;"), 11, iCursor).ConstData(), "");
  // After an edit the search starts over.
  vm.vmResetCompletion();
  EXPECT_STREQ(vm.vmCompleteNext(CString("x = scrt_iC;"), 11, iCursor).ConstData(), "x = scrt_iCounter;");
  // A function completes with its parentheses, the cursor after them.
  vm.vmResetCompletion();
  EXPECT_STREQ(vm.vmCompleteNext(CString("scrtTw"), 6, iCursor).ConstData(), "scrtTwice()");
  EXPECT_EQ(iCursor, 11);
  // An identifier that starts with a digit is not completed.
  vm.vmResetCompletion();
  EXPECT_STREQ(vm.vmCompleteNext(CString("1scrt"), 5, iCursor).ConstData(), "");
}

// A global registered while the shell already runs (as an editor or a late module adds one) is run by
// commands as well as completed: the command module's table of globals takes in the newcomers and keeps the
// indices of the globals it held.
SLONG scrt_iLate = 0;
TEST_F(CommandShellTest, AGlobalRegisteredAfterTheStartRunsInCommands) {
  scrt_iCounter = 3;
  EXPECT_EQ(Run("conLog(scrt_iCounter);"), " 3 \n") << "the command module has its table before the newcomer";
  static CMetaGlobal *const s_pmgLate = mdDeclareGlobal("scrt_iLate", &scrt_iLate, CTypePtr("SLONG"), 2);
  ASSERT_NE(s_pmgLate, nullptr);
  CVirtualMachine &vm = *vmGetVM();
  vm.vmResetCompletion();
  INDEX iCursor = -1;
  EXPECT_STREQ(vm.vmCompleteNext(CString("scrt_iLa"), 8, iCursor).ConstData(), "scrt_iLate");
  scrt_iLate = 6;
  // 6 + 1, then the counter the table held before: 3 * 2.
  EXPECT_EQ(Run("conLog(scrt_iLate + 1, scrt_iCounter * 2);"), " 7  6 \n");
  EXPECT_EQ(FirstError("scrt_iLate = 9;"), "");
  EXPECT_EQ(scrt_iLate, 9);
}

// The queued start-up commands wait for the shell and run through it once the compiler is there.
TEST_F(CommandShellTest, StartupCommandsRunThroughTheShell) {
  scrStopCompiler();
  scrt_iCounter = 0;
  modQueueStartupCommand("Global", "scrt_iCounter = 42;", FALSE);
  modRunStartupCommands();
  EXPECT_EQ(scrt_iCounter, 0) << "without the shell the command waits";
  scrStartCompiler();
  EXPECT_EQ(scrt_iCounter, 42);
  EXPECT_EQ(modGetStartupCommandCount(), 0);
}

// Start-up commands given on the program's command line run once the shell is there, once per command line.
TEST_F(CommandShellTest, CommandLineStartupCommandsRunOnce) {
  scrStopCompiler();
  scrt_iCounter = 0;
  corSplitCommandLine("-log x -command \"scrt_iCounter = scrt_iCounter + 5;\" -command scrt_iCounter*=2; -command");
  scrStartCompiler();
  // (0 + 5) * 2; the last "-command" has no text and queues nothing.
  EXPECT_EQ(scrt_iCounter, 10);
  EXPECT_EQ(modGetStartupCommandCount(), 0);
  scrStopCompiler();
  scrStartCompiler();
  EXPECT_EQ(scrt_iCounter, 10) << "a restart of the compiler does not run them again";
  corSplitCommandLine("");
}

} // namespace

namespace {

TEST_F(CommandShellTest, EnumsNumberTheirEntriesAndBecomeTypes) {
  EXPECT_EQ(Run("enum EScrtShade { A, B = 5, C }; conLog(A, B, C);"), " 0  5  6 \n");
  EXPECT_EQ(Run("var EScrtShade e = C; conLog(e);"), " 6 \n");
  EXPECT_EQ(FirstError("enum EScrtShade { D };"), "redeclaration of type EScrtShade.");
}

// A module compiled on its own: the code of a module without sources, and the state a source that can't be
// read leaves behind.
TEST_F(CommandShellTest, ModuleCompilationRestoresWhatItBorrows) {
  EXPECT_FALSE(scrCompileModule(nullptr));

  CScriptModule *pscmEmpty = memNew<CScriptModule>();
  pscmEmpty->scm_iEntry = 77;
  EXPECT_TRUE(scrCompileModule(pscmEmpty));
  EXPECT_TRUE(pscmEmpty->scm_bCompiled);
  EXPECT_EQ(pscmEmpty->scm_iEntry, 77);
  EXPECT_STREQ(vmDisassemble(*pscmEmpty, 0).ConstData(), "00000000  OP_END\n00000004  OP_END\n");

  CScriptModule *pscmBroken = memNew<CScriptModule>();
  pscmBroken->scm_bCompiled = TRUE;
  pscmBroken->AddSourceFile(CString("Scripts/NoSuchSource.ssc"));
  CScriptModule *pscmBefore = vm_pscmCurrent;
  const SLONG slSP = vm_slSP;
  conEnableChannel(2);
  BOOL bThrown = FALSE;
  try {
    scrCompileModule(pscmBroken);
  } catch (const CException &) {
    bThrown = TRUE;
  }
  EXPECT_TRUE(bThrown);
  EXPECT_FALSE(pscmBroken->scm_bCompiled);
  EXPECT_EQ(vm_pscmCurrent, pscmBefore != nullptr ? pscmBefore : vm_pscmCurrent);
  EXPECT_EQ(vm_slSP, slSP);
  EXPECT_TRUE(conIsChannelEnabled(2));
  memDelete(pscmBroken);
  memDelete(pscmEmpty);
}

} // namespace

namespace {

TEST_F(CommandShellTest, MemberCompletionWalksTheClassOfAGlobalObject) {
  CVirtualMachine &vm = *vmGetVM();
  vm.vmResetCompletion();
  vm.vmResetMemberCompletion();
  INDEX iCursor = -1;
  // The members starting with "svc_i", in declaration order.
  EXPECT_STREQ(vm.vmCompleteNext(CString("scrt_svcProbe.svc_i"), 19, iCursor).ConstData(), "scrt_svcProbe.svc_idName");
  EXPECT_EQ(iCursor, 24);
  EXPECT_STREQ(vm.vmCompleteNext(CString("scrt_svcProbe.svc_i"), 19, iCursor).ConstData(), "scrt_svcProbe.svc_idGroup");
  EXPECT_STREQ(vm.vmCompleteNext(CString("scrt_svcProbe.svc_i"), 19, iCursor).ConstData(),
               "scrt_svcProbe.svc_iRunLevel");
  // After a dot every member comes in turn, and the eighth press wraps to the first.
  vm.vmResetMemberCompletion();
  const char *astrCycle[] = {"svc_idName",    "svc_idGroup",    "svc_ulFlags", "svc_iRunLevel",
                             "svc_iPriority", "svc_pmodModule", "svc_sstType", "svc_idName"};
  for (const char *strMember : astrCycle) {
    EXPECT_STREQ(vm.vmCompleteNext(CString("scrt_svcProbe."), 14, iCursor).ConstData(),
                 (std::string("scrt_svcProbe.") + strMember).c_str());
  }
  vm.vmResetMemberCompletion();
  EXPECT_STREQ(vm.vmCompletePrevious(CString("scrt_svcProbe."), 14, iCursor).ConstData(),
               "scrt_svcProbe.svc_sstType");
  // Something that is no global object completes nothing.
  vm.vmResetMemberCompletion();
  EXPECT_STREQ(vm.vmCompleteNext(CString("scrt_iCounter.x"), 15, iCursor).ConstData(), "");
}

TEST_F(CommandShellTest, ListingAnObjectPrintsItsMembersFourToALine) {
  auto Cell = [](const char *str) {
    std::string strCell = std::string(str) + " ";
    strCell.resize(40, ' ');
    return strCell;
  };
  const std::string strExpected = "\n" + Cell("svc_idName") + Cell("svc_idGroup") + Cell("svc_ulFlags") +
                                  Cell("svc_iRunLevel") + "\n" + Cell("svc_iPriority") + Cell("svc_pmodModule") +
                                  Cell("svc_sstType") + "\n";
  CLogWatch lw;
  vmGetVM()->vmListMembers(CString("scrt_svcProbe."));
  std::string strPrinted;
  for (const std::string &strLine : lw.Texts()) strPrinted += strLine;
  EXPECT_EQ(strPrinted, strExpected);
}

// A command runs under the shell's budget: a loop without end is stopped and reported, and the shell takes
// the next command as usual.
TEST_F(CommandShellTest, ACommandThatNeverEndsIsStoppedByTheShellsBudget) {
  const INDEX ctSaved = vm_ctCommandInstructions;
  vm_ctCommandInstructions = 5000;
  scrt_iCounter = 0;
  const std::string strLog = Run("while (1) { scrt_iCounter += 1; }");
  vm_ctCommandInstructions = ctSaved;
  EXPECT_NE(strLog.find("Script run stopped: it has executed its budget of 5000 instructions."), std::string::npos)
      << strLog;
  EXPECT_GT(scrt_iCounter, 100);
  EXPECT_EQ(vm_ctMaxInstructions, 0) << "the budget was the command's alone";
  Run("scrt_iCounter = 7;");
  EXPECT_EQ(scrt_iCounter, 7);
}

} // namespace
