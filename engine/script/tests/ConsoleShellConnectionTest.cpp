// The console's command line reaches the script shell through the entry points the compiler installs: typed
// lines run and are kept in the shell's history, errors come back as exceptions, and completion answers from
// the shell's registry of names.

#include "core/base/Exception.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/startup/ConsoleShell.h"
#include "core/testing/LogWatch.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <string>

// The tests call the shell through function pointers in the structure that conGetConsoleShell
// returns. The pointer exists only between scrStartCompiler and scrStopCompiler, so each test
// fetches it anew. The virtual machine's history outlives a single test, which is why set-up
// clears it, and the two registered variables give completion known names to find.
SLONG csht_iPlayerScore = 0;
SLONG csht_iPlayerSpeed = 0;

MD_MODULE("ConsoleShellTestNames");
MD_VARIABLE_AS(csht_iPlayerScore, "SLONG", 2);
MD_VARIABLE_AS(csht_iPlayerSpeed, "SLONG", 2);

namespace {

class ConsoleShellConnectionTest : public testing::Test {
protected:
  void SetUp() override {
    // The static initialiser runs once per process, so later tests do not register the same names
    // again.
    static const bool s_bDone = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("ConsoleShellTestNames");
      return true;
    }();
    (void)s_bDone;
    // The history of earlier tests in this program: each test starts with an empty one.
    vmGetVM()->vm_astrHistory.Clear();
    scrStartCompiler();
  }
  void TearDown() override { scrStopCompiler(); }
};

TEST_F(ConsoleShellConnectionTest, ATypedLineRunsInTheShellAndIsKeptInItsHistory) {
  const CConsoleShell *pcs = conGetConsoleShell();
  ASSERT_NE(pcs, nullptr);
  CLogWatch lw;
  // 2 * 3 + 1 = 7. Neither typed line contains its own result as text, so a match must come from
  // evaluation.
  pcs->cs_pfExecute("var SLONG x = 2; conLog(x * 3 + 1);");
  EXPECT_EQ(lw.CountContaining("7"), 1);
  pcs->cs_pfExecute("conLog(40 + 2);");
  EXPECT_EQ(lw.CountContaining("42"), 1);
  ASSERT_EQ(vmGetVM()->vm_astrHistory.Count(), 2);
  EXPECT_STREQ(vmGetVM()->vm_astrHistory[1].ConstData(), "conLog(40 + 2);");
}

TEST_F(ConsoleShellConnectionTest, ALineThatDoesNotCompileThrowsTheShellsError) {
  const CConsoleShell *pcs = conGetConsoleShell();
  ASSERT_NE(pcs, nullptr);
  CLogWatch lw;
  std::string strError;
  try {
    pcs->cs_pfExecute("1 +");
  } catch (const CException &ex) {
    strError = ex.GetMessage();
  }
  // Had nothing been thrown, strError would still be empty and fail here.
  EXPECT_EQ(strError, "Syntax error in command.");
}

TEST_F(ConsoleShellConnectionTest, CompletionCyclesThroughTheRegisteredNamesUntilTheCycleIsReset) {
  const CConsoleShell *pcs = conGetConsoleShell();
  ASSERT_NE(pcs, nullptr);
  pcs->cs_pfResetCompletionCycle();
  struct Case {
    BOOL c_bNext;
    const char *c_strLine;
    INDEX c_iCursor;
  };
  // The typed line has 12 characters. Completed, it has 4 + 17 = 21, and the cursor moves to its
  // end.
  const Case cases[] = {
      {TRUE, "x = csht_iPlayerScore", 21},
      {TRUE, "x = csht_iPlayerSpeed", 21},
      {FALSE, "x = csht_iPlayerScore", 21},
  };
  for (const Case &c : cases) {
    INDEX iCursor = -1;
    const CString str = c.c_bNext ? pcs->cs_pfCompleteNext("x = csht_iPl", 12, iCursor)
                                  : pcs->cs_pfCompletePrev("x = csht_iPl", 12, iCursor);
    EXPECT_STREQ(str.ConstData(), c.c_strLine);
    EXPECT_EQ(iCursor, c.c_iCursor);
  }
  // The cycle now stands on Score. Without the reset the next step would give Speed.
  pcs->cs_pfResetCompletionCycle();
  INDEX iCursor = -1;
  EXPECT_STREQ(pcs->cs_pfCompleteNext("x = csht_iPl", 12, iCursor).ConstData(), "x = csht_iPlayerScore");
  EXPECT_STREQ(pcs->cs_pfGetTrailingIdentifierPath("x = a.b_2").ConstData(), "a.b_2");
}

TEST_F(ConsoleShellConnectionTest, TheShellIsWithdrawnWhenTheCompilerStops) {
  EXPECT_NE(conGetConsoleShell(), nullptr);
  scrStopCompiler();
  EXPECT_EQ(conGetConsoleShell(), nullptr);
  // Started again so that TearDown has a running compiler to stop.
  scrStartCompiler();
  EXPECT_NE(conGetConsoleShell(), nullptr);
}

} // namespace
