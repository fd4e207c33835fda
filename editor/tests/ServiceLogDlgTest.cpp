// The service log: no tabs without a listener; the events nested (a service started during another's start
// is its child, as is a text line written meanwhile); steps without services only in the plain log; the
// journal's rows; the command closing an open log.

#include "editor/tests/DebugToolsTestSupport.h"

#include "core/meta/Service.h"
#include "core/meta/ServiceListener.h"
#include "core/resources/Module.h"
#include "editor/ServiceLogDlg.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds hand-made service events to a listener, opens the log with its command and compares the
// rows of its tabs as text. SetUp sets aside the listener that was installed, so each test starts
// with none and decides itself whether the log finds one. A test that wants tabs installs a
// listener before it runs the command, and takes it out again at its end because the listener is a
// local of the test. TearDown puts the first listener back.
class ServiceLogDlgTest : public CDebugToolsTest {
protected:
  void SetUp() override {
    CDebugToolsTest::SetUp();
    sldt_pslOld = svcSetListener(nullptr);
    guiRegisterServicesLogCommand();
  }
  void TearDown() override {
    // The log is shut down and the GUI run until idle before the old listener returns, so that the
    // listener is not exchanged under a log that is still open.
    guiShutdownServicesLog();
    StepUntilIdle();
    svcSetListener(sldt_pslOld);
    CDebugToolsTest::TearDown();
  }
  // The group and run level are the same for all events, which is why the level row reads
  // 'Group.LogTest' and '3'. A level event with ctServices 0 is a step without services.
  static CServiceEvent Event(INDEX iKind, CService *psvc = nullptr, INDEX ctServices = 1, const char *strText = "") {
    CServiceEvent se;
    se.se_iKind = iKind;
    se.se_psvcService = psvc;
    se.se_idGroup = IDENT("Group.LogTest");
    se.se_iRunLevel = 3;
    se.se_ctServices = ctServices;
    se.se_strText = strText;
    return se;
  }
  // Looks only at the children that guiGetChildren gives for the dialog's host and answers the
  // first tab control; null means that the log was built without tabs.
  static CTabControl *Tabs(CServiceLogDlg *psld) {
    CStaticStackArray<CGuiNode *> agn;
    guiGetChildren(psld->GetHost(), agn);
    for (CGuiNode *pgn : agn) {
      if (guiIsOfClass(pgn, CTabControl::mdGetStaticType())) return static_cast<CTabControl *>(pgn);
    }
    return nullptr;
  }
  static std::vector<std::string> TabRows(CServiceLogDlg *psld, const char *strTab, const char *strColumn) {
    CTabControl *ptc = Tabs(psld);
    CTabItem *pti = ptc != nullptr ? ptc->FindTab(IDENT(strTab)) : nullptr;
    // A row of its own for a missing tab, so that it cannot pass for a tab that is there but
    // empty.
    if (pti == nullptr) return {"<no tab>"};
    return Rows(FindTreeGrid(pti->ti_pgniPage->GetNode()), IDENT(strColumn));
  }
  CServiceListener *sldt_pslOld = nullptr;
};

TEST_F(ServiceLogDlgTest, WithoutAListenerTheLogOpensWithoutTabs) {
  EXPECT_EQ(guiExecuteCommand(IDENT("Command.ShowServicesLog")), 1);
  CServiceLogDlg *psld = guiGetServiceLogDlg();
  ASSERT_NE(psld, nullptr);
  EXPECT_EQ(Tabs(psld), nullptr);
  // The command closes the open log.
  EXPECT_EQ(guiExecuteCommand(IDENT("Command.ShowServicesLog")), 1);
  EXPECT_EQ(guiGetServiceLogDlg(), nullptr);
}

TEST_F(ServiceLogDlgTest, EventsNestByTheirStartAndStepsWithoutServicesStayInThePlainLog) {
  CModule mod;
  mod.mod_idName = IDENT("ModuleLogTest");
  // The outer service has a module and priority 7, the inner one no module and priority 9, so the
  // column checks below can tell the two rows apart.
  CService svcOuter = {IDENT("Service.Outer"), IDENT("Group.LogTest"), 0, 3, 7, &mod, SST_AUTOMATIC, nullptr, nullptr};
  CService svcInner = {IDENT("Service.Inner"), IDENT("Group.LogTest"), 0, 3, 9, nullptr, SST_AUTOMATIC, nullptr,
                       nullptr};
  CServiceListener sl;
  for (const CServiceEvent &se : {Event(SEK_LEVEL_STARTING, nullptr, 2), Event(SEK_SERVICE_STARTING, &svcOuter),
                                  Event(SEK_TEXT, nullptr, 0, "While the outer starts"),
                                  Event(SEK_SERVICE_STARTING, &svcInner), Event(SEK_SERVICE_STARTED, &svcInner),
                                  Event(SEK_SERVICE_STARTED, &svcOuter), Event(SEK_LEVEL_STARTED, nullptr, 2),
                                  Event(SEK_LEVEL_STARTING, nullptr, 0), Event(SEK_LEVEL_STARTED, nullptr, 0)}) {
    sl.ReceiveEvent(se);
  }
  svcSetListener(&sl);
  guiExecuteCommand(IDENT("Command.ShowServicesLog"));
  CServiceLogDlg *psld = guiGetServiceLogDlg();
  ASSERT_NE(psld, nullptr);
  const std::vector<std::string> astrNames = {
      "Starting services in 'Group.LogTest' runlevel '3'.",
      "  Service.Outer",
      "    While the outer starts",
      "    Service.Inner",
  };
  std::vector<std::string> astr = TabRows(psld, "Tab.Services", "Column.Name");
  for (std::string &str : astr) {
    // Cuts out a plus only where it is the first character after the indent: "  +Service.Outer"
    // becomes "  Service.Outer", and the indent that shows the nesting stays.
    if (!str.empty() && str.find('+') != std::string::npos && str.find_first_not_of(' ') == str.find('+')) {
      str.erase(str.find('+'), 1);
    }
  }
  EXPECT_EQ(astr, astrNames);
  // Each column's cell carries the indent of its row, so a cell without a value is still four
  // blanks at the third level.
  EXPECT_EQ(TabRows(psld, "Tab.Services", "Column.Module"), (std::vector<std::string>{"", "  ModuleLogTest", "    ",
                                                                                     "    "}));
  EXPECT_EQ(TabRows(psld, "Tab.Services", "Column.Priority"), (std::vector<std::string>{"", "  7", "    ", "    9"}));
  // Every event is in the plain log, the steps without services too.
  const std::vector<std::string> astrPlain = TabRows(psld, "Tab.PlainLog", "Column.Name");
  // Nine events went in. Index 7 is the start of the level with 0 services, which has no row in
  // the services tab above.
  ASSERT_EQ(astrPlain.size(), 9u);
  EXPECT_EQ(astrPlain[7], std::string(svcGetEventText(&sl.sl_aseEvents[7]).ConstData()));
  svcSetListener(nullptr);
}

TEST_F(ServiceLogDlgTest, TheJournalListsTheRunLevelsSet) {
  // This listener receives no event. The expected journal rows come from the svcGetHistory
  // functions; the listener is there because the log has no tabs without one.
  CServiceListener sl;
  svcSetListener(&sl);
  guiExecuteCommand(IDENT("Command.ShowServicesLog"));
  CServiceLogDlg *psld = guiGetServiceLogDlg();
  ASSERT_NE(psld, nullptr);
  const std::vector<std::string> astr = TabRows(psld, "Tab.Journal", "Column.Name");
  ASSERT_EQ(INDEX(astr.size()), svcGetHistoryCount());
  // Guards astr[0] and history entry 0 below, since two empty lists would pass the comparison of
  // counts.
  ASSERT_FALSE(astr.empty());
  const std::string strFirst = std::string("Group '") + svcGetHistoryGroup(0).ConstData() + "' runlevel set to '" +
                               std::to_string(svcGetHistoryLevel(0)) + "'";
  EXPECT_EQ(astr[0], strFirst);
  svcSetListener(nullptr);
}

} // namespace
