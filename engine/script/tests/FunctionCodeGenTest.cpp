// Global script functions compiled from a source and run: arguments in their frame places, return values,
// forward and recursive calls, the modifiers' flags, and the compile errors of declarations and returns.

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

// Compiles small sources and checks the module in sct_pscm by running it or by inspecting its
// types and code. Compile returns the errors, and RunMain then sets up the virtual machine's
// global registers by hand and collects the log output. A function is examined from two sides:
// FunctionType gives its declared type and flags, while mdFindGlobal gives the position of its
// code within scm_aubCode. RunMain needs a successful Compile first, because it starts at the
// module's entry.
class FunctionCodeGenTest : public CScriptCompileTest {
protected:
  // Compiles the source; the compile errors without "file(line) : error : ".
  std::vector<std::string> Compile(const std::string &strSource) {
    return CompileFiles({{"Scripts/Functions.ssc", strSource}});
  }

  // Runs Main from an empty stack; what it printed.
  std::string RunMain() {
    // Created before execution so that it gathers the output of this run.
    CLogWatch lw;
    vm_pscmCurrent = sct_pscm;
    vmResetStack();
    vm_slFP = 0;
    vm_slSP = 0;
    // No call instruction leads into Main, so two zeroed slots are laid on the stack in place of
    // what a call would leave. The check for vm_slSP == 0 after the run therefore also covers
    // Main's own return.
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
    vm_ulIP = ULONG(sct_pscm->scm_iEntry);
    EXPECT_TRUE(vmExecute());
    EXPECT_EQ(vm_slSP, 0) << "every call took its words off the stack again";
    std::string str;
    // Lines are joined without a separator, so the line breaks in the expected strings come from
    // the logged text itself.
    for (const std::string &strLine : lw.Texts())
      str += strLine;
    return str;
  }

  CDataType_Function *FunctionType(const char *strName) {
    for (CDataType *pdt : sct_pscm->scm_adtTypes) {
      // The kind is tested before the name because the cast below is valid only for function
      // types. The first match wins, and an unknown name gives null.
      if (pdt->dt_eKind == DTT_FUNCTION && std::strcmp(pdt->GetNameText(), strName) == 0) {
        return static_cast<CDataType_Function *>(pdt);
      }
    }
    return nullptr;
  }
};

TEST_F(FunctionCodeGenTest, CallsPassArgumentsInOrderAndReturnValues) {
  // Pick reads arguments of three widths: 1 * 100 + 7 = 107 shows a and c where they belong, and the
  // product with b = 2.5 shows the float: 7 * 2.5 = 17.5 truncated to 17. Later functions are called
  // before their declaration; Fact(5) = 120 recurses; Twice of a DOUBLE returns through an 8-byte slot.
  const std::vector<std::string> astrErrors =
      Compile("function void Main() {\n"
              "  conLog(Pick(1, 2.5, 7), Scaled(2.5, 7), Fact(5), Twice(1.25));\n"
              "  Nothing();\n"
              "}\n"
              "function SLONG Pick(UBYTE a, FLOAT b, SLONG c) { return a * 100 + c; }\n"
              "function SLONG Scaled(FLOAT b, SLONG c) { var FLOAT f = b * c; return f; }\n"
              "function SLONG Fact(SLONG n) { if (n <= 1) { return 1; } return n * Fact(n - 1); }\n"
              "function DOUBLE Twice(DOUBLE d) { return d * 2; }\n"
              "function void Nothing() { conLog(3); }\n");
  // The message is evaluated only when the assertion fails, and then astrErrors has a first
  // element.
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  ASSERT_TRUE(sct_pscm->scm_bCompiled);
  CMetaGlobal *pmgMain = mdFindGlobal("Main");
  ASSERT_NE(pmgMain, nullptr);
  // The module's entry must be the code position registered for Main, since RunMain starts from
  // scm_iEntry.
  EXPECT_EQ(sct_pscm->scm_iEntry, pmgMain->mg_iCodePosition);
  EXPECT_NE(pmgMain->mg_ulFlags & MGF_SCRIPT, 0u);
  // Each value is printed with a space on both sides, hence the double spaces between them.
  // Twice(1.25) gives 2.5, and the call to Nothing adds the second line.
  EXPECT_EQ(RunMain(), " 107  17  120  2.5 \n 3 \n");
}

TEST_F(FunctionCodeGenTest, LocalsAndArgumentsOfOneCallDoNotDisturbTheCaller) {
  const std::vector<std::string> astrErrors =
      Compile("function SLONG Inner(SLONG x) { var SLONG y = x * 10; x = 0; return y; }\n"
              "function void Main() {\n"
              "  var SLONG a = 4; var SLONG b = Inner(a); var SLONG c = Inner(b);\n"
              "  conLog(a, b, c);\n"
              "}\n");
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  // Inner(4) computes y = 40 and then zeroes its x. That a still prints 4 shows x was Inner's own
  // copy, and Inner(40) gives 400 in the same way.
  EXPECT_EQ(RunMain(), " 4  40  400 \n");
}

TEST_F(FunctionCodeGenTest, ModifiersSetTheFunctionFlags) {
  // At module level a function starts with `function`, `macro` or `macro_latent`; the other modifiers
  // may follow the first one.
  const std::vector<std::string> astrErrors = Compile("macro reliable unreliable function void Lossy() {}\n"
                                                      "macro reliable function void Sure() {}\n"
                                                      "macro reliable server function void OnServer() {}\n"
                                                      "macro server client function void OnClient() {}\n"
                                                      "macro compacted function void Packed() {}\n"
                                                      "macro_latent function void Waits() {}\n"
                                                      "function void Plain() {}\n");
  ASSERT_TRUE(astrErrors.empty()) << astrErrors[0];
  // Remotely callable and server functions start with the remote entry.
  struct Case {
    const char *strName;
    ULONG ulFlags;
    UWORD uwEntry;
  };
  // The flags add up by modifier: 0x2 is in every row, and server adds 0x1000 to Sure's 0x4C02 to
  // make 0x5C02. A later modifier can also leave a bit out: with unreliable after reliable, Lossy
  // lacks Sure's 0x800, and with client after server, OnClient lacks 0x1000 and gets the ordinary
  // entry.
  const Case aCases[] = {
      {"Lossy", 0x4402, OP_CALL_ENTER_RPC},    {"Sure", 0x4C02, OP_CALL_ENTER_RPC},
      {"OnServer", 0x5C02, OP_CALL_ENTER_RPC}, {"OnClient", 0x4002, OP_CALL_ENTER},
      {"Packed", 0x44002, OP_CALL_ENTER},      {"Waits", 0x8002, OP_CALL_ENTER},
      {"Plain", 0x2, OP_CALL_ENTER},
  };
  for (const Case &c : aCases) {
    const CDataType_Function *pdtf = FunctionType(c.strName);
    ASSERT_NE(pdtf, nullptr) << c.strName;
    // DTF_SCRIPTMARK is masked out so that the rows list only the remaining flags.
    EXPECT_EQ(pdtf->dt_ulFlags & ~DTF_SCRIPTMARK, c.ulFlags) << c.strName;
    const CMetaGlobal *pmg = mdFindGlobal(c.strName);
    ASSERT_NE(pmg, nullptr) << c.strName;
    // An instruction begins with its opcode as a 16-bit word, so the word at the function's code
    // position tells which entry it was given.
    EXPECT_EQ(*reinterpret_cast<const UWORD *>(sct_pscm->scm_aubCode.ssa_pElements + pmg->mg_iCodePosition),
              c.uwEntry)
        << c.strName;
  }
}

TEST_F(FunctionCodeGenTest, FunctionErrorsNameTheirFault) {
  struct Case {
    const char *strSource;
    const char *strError;
  };
  // In the first case the return sits inside an if, which does not count: a function with a value
  // needs one at the outer level of its body.
  const Case aCases[] = {
      {"function SLONG NoReturn(SLONG x) { if (x > 0) { return 1; } }\n",
       "Function NoReturn does not have a 'return' in it's primary scope."},
      {"function void Twin() {}\nfunction void Twin() {}\n", "redefinition of function Twin."},
      {"function SLONG Empty() { return; }\n", "function must return a value"},
      {"function void Silent() { return 3; }\n", "function with return type 'void' can not return a value"},
  };
  for (const Case &c : aCases) {
    const std::vector<std::string> astrErrors = Compile(c.strSource);
    ASSERT_FALSE(astrErrors.empty()) << c.strSource;
    // Only the first error is compared, so a case may produce further ones after it.
    EXPECT_EQ(astrErrors[0], c.strError) << c.strSource;
    EXPECT_FALSE(sct_pscm->scm_bCompiled) << c.strSource;
  }
}

TEST_F(FunctionCodeGenTest, AnErrorInOneBodyLeavesTheOthersCompiled) {
  const std::vector<std::string> astrErrors = Compile("function void Broken() { conLog(nowhere); }\n"
                                                      "function SLONG Fine() { return 5; }\n"
                                                      "function void AlsoBroken() { return 1; }\n");
  // One error from Broken and one from AlsoBroken: compilation went on past the first faulty body
  // to the last function.
  ASSERT_EQ(astrErrors.size(), 2u);
  EXPECT_EQ(astrErrors[0], "Unknown identifier: 'nowhere'.");
  CMetaGlobal *pmgFine = mdFindGlobal("Fine");
  ASSERT_NE(pmgFine, nullptr);
  // A position of zero or more, with an entry opcode stored there, shows that Fine received code
  // although the functions on both sides of it failed.
  EXPECT_GE(pmgFine->mg_iCodePosition, 0);
  EXPECT_EQ(*reinterpret_cast<const UWORD *>(sct_pscm->scm_aubCode.ssa_pElements + pmgFine->mg_iCodePosition),
            UWORD(OP_CALL_ENTER));
}

} // namespace
