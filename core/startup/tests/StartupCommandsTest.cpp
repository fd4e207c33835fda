/*
 * Drives the start-up queues with a command shell that only records what it is given, so that each
 * test can compare the exact scripts and the shell calls. The record is a single static object,
 * because the shell's entries are plain function pointers that carry no state. The fixture empties
 * the queues and the record before each test, and removes the shell and the declared globals after
 * it. Registered modules stay registered from one test to the next.
 */
#include "core/startup/StartupCommands.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Globals.h"
#include "core/resources/Module.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A command shell that records what it is asked to do and fails every script that holds "bad".
struct CShellRecord {
  std::vector<std::string> sr_astrScripts;
  std::vector<std::string> sr_astrEvents; // echo switches and module resets, in order
};

CShellRecord &Record() {
  static CShellRecord s_sr;
  return s_sr;
}

void ExecuteRecorded(const char *strScript) {
  // Recorded before the throw, so failed attempts appear in the expected lists too.
  Record().sr_astrScripts.emplace_back(strScript);
  if (strFind(strScript, "bad") >= 0) errThrowF("Syntax error in '%1'", strScript);
}
void SetEchoRecorded(BOOL bEcho) { Record().sr_astrEvents.emplace_back(bEcho ? "echo on" : "echo off"); }
void ResetRecorded() { Record().sr_astrEvents.emplace_back("reset"); }

// A module registered for these tests; "StartupTestLater" is registered by the one test that needs it late.
const char *const STARTUP_TEST_MODULE = "StartupTestEarly";

// Targets for declared globals. The recording shell assigns nothing, so the tests look at the
// scripts and not at these values.
CString sc_strPlayerName;
INDEX sc_iDetail = 0;

class StartupCommandsTest : public testing::Test {
protected:
  void SetUp() override {
    modClearStartupCommands();
    Record() = CShellRecord();
    // A local table is enough, since the queues copy its entries.
    const CStartupCommandShell scs = {&ExecuteRecorded, &SetEchoRecorded, &ResetRecorded};
    modSetStartupCommandShell(&scs);
    // The module outlives the test, so only the first test of a run registers it.
    if (modFindModule(STARTUP_TEST_MODULE) == nullptr) modRegisterModule(STARTUP_TEST_MODULE);
  }
  void TearDown() override {
    // The fixture owns these globals; each is unregistered before it is deleted, so that no
    // deleted one stays registered.
    for (CMetaGlobal *pmg : sct_apmgDeclared) {
      mdUnregisterGlobal(pmg);
      delete pmg;
    }
    modSetStartupCommandShell(nullptr);
    modClearStartupCommands();
  }

  // The address loses its type here, so strType must name the variable's real type; it also
  // decides whether a queued value is quoted ("CString") or not ("INDEX").
  void Declare(const char *strName, void *pAddress, const char *strType, const char *strAlias = nullptr) {
    CMetaGlobal *pmg = new CMetaGlobal(strName, pAddress, -1, CTypePtr(strType), nullptr, 0, strAlias);
    mdRegisterGlobal(pmg);
    sct_apmgDeclared.push_back(pmg);
  }

  static const std::vector<std::string> &Scripts() { return Record().sr_astrScripts; }

  std::vector<CMetaGlobal *> sct_apmgDeclared;
};

} // namespace

TEST_F(StartupCommandsTest, BatchedCommandsRunAsOneBlockBeforeTheSingleOnes) {
  modQueueStartupCommand(STARTUP_TEST_MODULE, "single1();", FALSE);
  modQueueStartupCommand("Global", "a = 1;\n", TRUE);
  modQueueStartupCommand(STARTUP_TEST_MODULE, "b = 2;\n", TRUE);
  modQueueStartupCommand("Global", "single2();", FALSE);
  modRunStartupCommands();
  // The batched texts are joined as they stand, each with its own line feed; the wrapper adds one
  // more before the brace, hence the blank line. single1() was queued first but still runs after
  // the batch.
  const std::vector<std::string> astrExpected = {
      "{\na = 1;\nb = 2;\n\n}\n",
      "{\nsingle1();\n}\n",
      "{\nsingle2();\n}\n",
  };
  EXPECT_EQ(Scripts(), astrExpected);
  // One echo pair and as many resets as scripts. Scripts and events are kept in separate lists, so
  // this doesn't show which script ran between which events.
  const std::vector<std::string> astrEvents = {"echo off", "echo on", "reset", "reset", "reset"};
  EXPECT_EQ(Record().sr_astrEvents, astrEvents);
  EXPECT_EQ(modGetStartupCommandCount(), 0);
}

TEST_F(StartupCommandsTest, AFailingBatchRunsLineByLineUpToTheLastSemicolon) {
  modQueueStartupCommand("Global", "x = 1;\n", TRUE);
  modQueueStartupCommand("Global", "bad;\n\n", TRUE);
  modQueueStartupCommand("Global", "y = 2;\nno semicolon here\n", TRUE);
  modRunStartupCommands();
  // The whole block is tried first and fails on "bad". Its lines then run as scripts of their own,
  // and the failing one doesn't stop the next. The empty line gives no script, and the text after
  // the last ";" is dropped.
  const std::vector<std::string> astrExpected = {
      "{\nx = 1;\nbad;\n\ny = 2;\nno semicolon here\n\n}\n",
      "{\nx = 1;\n}\n",
      "{\nbad;\n}\n",
      "{\ny = 2;\n}\n",
  };
  EXPECT_EQ(Scripts(), astrExpected);
}

TEST_F(StartupCommandsTest, AFailingSingleCommandIsLoggedAndTheOthersRun) {
  CLogWatch lw;
  modQueueStartupCommand("Global", "bad();", FALSE);
  modQueueStartupCommand("Global", "good();", FALSE);
  modRunStartupCommands();
  EXPECT_EQ(Scripts().size(), 2u);
  // The message spans lines: its first line is enough.
  EXPECT_EQ(lw.Count(CMT_ERROR, "Syntax error in '{"), 1);
  // The failed command has left the queue as well; it isn't kept for another try.
  EXPECT_EQ(modGetStartupCommandCount(), 0);
}

TEST_F(StartupCommandsTest, CommandsOfModulesNotYetRegisteredWaitInTheirOrder) {
  // The module must still be unregistered here, or first() would run along with now().
  modQueueStartupCommand("StartupTestLater", "first();", FALSE);
  modQueueStartupCommand("Global", "now();", FALSE);
  modQueueStartupCommand("StartupTestLater", "second();", FALSE);
  modQueueStartupCommand("StartupTestLater", "third();", FALSE);
  // "Global" is the queues' own word and is matched with case.
  modQueueStartupCommand("global", "never();", FALSE);
  modRunStartupCommands();
  EXPECT_EQ(Scripts(), std::vector<std::string>{"{\nnow();\n}\n"});
  // Three commands of StartupTestLater and the one of "global".
  EXPECT_EQ(modGetStartupCommandCount(), 4);

  // Whether the registration or the call after it runs the three, each must appear once and in the
  // order queued.
  modRegisterModule("StartupTestLater");
  modRunStartupCommands();
  const std::vector<std::string> astrExpected = {
      "{\nnow();\n}\n", "{\nfirst();\n}\n", "{\nsecond();\n}\n", "{\nthird();\n}\n"};
  EXPECT_EQ(Scripts(), astrExpected);
  EXPECT_EQ(modGetStartupCommandCount(), 1);
}

TEST_F(StartupCommandsTest, WithoutTheCommandShellEverythingWaits) {
  modSetStartupCommandShell(nullptr);
  modQueueStartupCommand("Global", "now();", FALSE);
  // The command and the assignment are both due, so only the absent shell holds them back.
  Declare("sc_iDetail", &sc_iDetail, "INDEX");
  modQueueDeferredAssignment("sc_iDetail", "3");
  modRunStartupCommands();
  EXPECT_TRUE(Scripts().empty());
  EXPECT_EQ(modGetStartupCommandCount(), 1);
  EXPECT_EQ(modGetDeferredAssignmentCount(), 1);
}

TEST_F(StartupCommandsTest, AStringValueIsQuotedSoThatItCannotAddStatements) {
  Declare("sc_strPlayerName", &sc_strPlayerName, "CString", "name");
  struct Case {
    const char *strValue;
    const char *strExpected;
  };
  // Each value becomes one string literal: quotes and backslashes gain a backslash and line ends
  // become escapes, so the Quit(); of the second case stays text. The script uses the global's
  // name although the alias was queued.
  const Case cases[] = {
      {"Kel", "sc_strPlayerName = \"Kel\";\n"},
      {"x\"; Quit(); \"", "sc_strPlayerName = \"x\\\"; Quit(); \\\"\";\n"},
      {"C:\\dir\\", "sc_strPlayerName = \"C:\\\\dir\\\\\";\n"},
      {"two\nlines\r", "sc_strPlayerName = \"two\\nlines\\r\";\n"},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strValue);
    Record() = CShellRecord();
    // Found through the alias as well as the name.
    modQueueDeferredAssignment("name", cs.strValue);
    modRunStartupCommands();
    EXPECT_EQ(Scripts(), std::vector<std::string>{cs.strExpected});
    EXPECT_EQ(modGetDeferredAssignmentCount(), 0);
  }
}

TEST_F(StartupCommandsTest, AValueOfAnotherTypeMustBeASingleValue) {
  CLogWatch lw;
  Declare("sc_iDetail", &sc_iDetail, "INDEX");
  modQueueDeferredAssignment("sc_iDetail", "1; Quit()");
  modQueueDeferredAssignment("sc_iDetail", "2");
  modRunStartupCommands();
  // The refused value doesn't reach the shell, and the next assignment to the same global still
  // runs.
  EXPECT_EQ(Scripts(), std::vector<std::string>{"sc_iDetail = 2;\n"});
  EXPECT_EQ(lw.Count(CMT_ERROR, "Cannot assign \"1; Quit()\" to sc_iDetail"), 1);
  EXPECT_EQ(modGetDeferredAssignmentCount(), 0);
}

TEST_F(StartupCommandsTest, AssignmentsWaitForTheirGlobalAndRunInTheOrderQueued) {
  Declare("sc_iDetail", &sc_iDetail, "INDEX");
  modQueueDeferredAssignment("sc_iDetail", "1");
  modQueueDeferredAssignment("sc_iUndeclared", "5");
  modQueueDeferredAssignment("sc_iDetail", "2");
  modQueueDeferredAssignment("sc_iDetail", "3");
  modRunStartupCommands();
  // The last assignment queued is the last one run, so its value is the one that stays.
  const std::vector<std::string> astrExpected = {"sc_iDetail = 1;\n", "sc_iDetail = 2;\n", "sc_iDetail = 3;\n"};
  EXPECT_EQ(Scripts(), astrExpected);
  // Only sc_iUndeclared is left; its place in the middle of the queue doesn't hold up the later
  // ones.
  EXPECT_EQ(modGetDeferredAssignmentCount(), 1);
}
