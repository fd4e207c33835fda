// The command line over the real script shell: a line typed into the script edit control and sent with Enter
// runs through the compiler and the machine, and Tab completes from the shell's registry of names. This is
// the one test program that links the GUI controls and the script machine together.

#include "core/meta/Registration.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/startup/ConsoleShell.h"
#include "core/testing/LogWatch.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/VirtualMachine.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/ScriptEditControl.h"
#include "gui/controls/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <string>

SLONG gst_iLivesLeft = 3;

MD_MODULE("GuiShellTestNames");
MD_VARIABLE_AS(gst_iLivesLeft, "SLONG", 2);

namespace {

const INDEX SC_ENTER = 0x1C, SC_TAB = 0x0F, SC_UP = 0x148, SC_A = 0x1E;

class ScriptEditShellTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    mdRunRegistrations("GuiShellTestNames");
    StartGui(256, 32);
    vmGetVM();
    scrStartCompiler();
  }
  void TearDown() override {
    scrStopCompiler();
    CControlTest::TearDown();
  }
  CScriptEditControl *Make() { return MakeFocusedScriptEdit(); }
  void Key(INDEX iScan, const char *strText = "") { KeyStroke(iScan, strText); }
  void TypeText(const char *strText) {
    for (const char *pch = strText; *pch != 0; pch++) Key(SC_A, std::string(1, *pch).c_str());
  }
};

TEST_F(ScriptEditShellTest, ALineSentWithEnterRunsInTheScriptMachine) {
  ASSERT_NE(conGetConsoleShell(), nullptr);
  CScriptEditControl *psec = Make();
  CLogWatch lw;
  TypeText("var SLONG x = 2; conLog(x * 3 + 1);");
  Key(SC_ENTER, "\r");
  EXPECT_EQ(lw.CountContaining("7"), 1);
  EXPECT_STREQ(psec->GetText().ConstData(), "");
  // A line that does not compile is reported; the next one still runs.
  TypeText("1 +");
  Key(SC_ENTER, "\r");
  EXPECT_EQ(lw.CountContaining("Syntax error in command."), 1);
  TypeText("conLog(40 + 2);");
  Key(SC_ENTER, "\r");
  EXPECT_EQ(lw.CountContaining("42"), 1);
  // Up brings back the last line.
  Key(SC_UP);
  EXPECT_STREQ(psec->GetText().ConstData(), "conLog(40 + 2);");
}

TEST_F(ScriptEditShellTest, TabCompletesANameFromTheShellsRegistry) {
  CScriptEditControl *psec = Make();
  TypeText("x = gst_iLiv");
  Key(SC_TAB);
  EXPECT_STREQ(psec->GetText().ConstData(), "x = gst_iLivesLeft");
  EXPECT_EQ(psec->ec_iCursor, 18);
}

} // namespace
