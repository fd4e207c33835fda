// The GUI group's services: the toolkit core's descriptors, and the start order of the whole group (level,
// priority, then name without regard to case), stopped again in reverse order.

#include "core/meta/Service.h"
#include "core/meta/ServiceListener.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The whole group in start order, as the units declare themselves. Each unit's service is the one line
// SVC_DECLARE_SERVICE(Name, EngineGUI, level, priority, ...) in its own source file; the checks below cover
// the services registered in this build, so a unit that lands later needs no change here unless its row is
// missing from this table, where it is then one more line.
const char *const GROUP_ORDER[] = {
    // Level 0.
    "UserProfiles", "Preferences", "EventController", "SuperCommandRouter", "CommandController",
    "GlobalCommandRouter", "GuiFonts", "KeyboardController", "MetaFunctions", "MouseController", "DevEnv",
    "EngineGui", "GuiObjectInterface", "MouseCapture", "PersistentCustomData",
    // Level 1, all at priority 100.
    "AcceleratorAugment", "ActionStockAugment", "ActionStockBar", "ActivationAugment", "BackgroundAugment",
    "BaseControl", "BaseDocument", "BasePanel", "BlockerAugment", "BorderDecorator", "CaptionAugment",
    "CarrierAugment", "CarrierPanel", "CloneOffsetAugment", "CloseAugment", "ColumnBar", "CommandAugment",
    "CommandBar", "CommandRouterAugment", "ConsoleControl", "CursorAugment", "DataDragAugment", "Dialog",
    "DialogAugment", "DockPanel", "DockSourceAugment", "DockTargetAugment", "DockTargetNode", "ExtenderNode",
    "FullScreenAugment", "GNodeHandlers", "GNodeMisc", "HolderAugment", "HolderControl", "HolderDecorator",
    "HoverAugment", "IconAugment", "IdentifierAugment", "ImageControl", "InfoDisplayControl", "InfoTipAugment",
    "InfoTipPanel", "KeyboardFocusAugment", "LabelAugment", "LabelControl", "LockerAugment",
    "LogicalTrackerAugment", "MasterAugment", "MDIPanel", "MenuAugment", "MenuCheck", "MenuItem", "MenuPanel",
    "MenuSection", "MenuSeparator", "MenuSpawner", "ModalAugment", "MouseActionHandler", "NoCloseAugment",
    "PersistentPlacementAugment", "PlainNode", "ProgressControl", "RadioButton", "RadioControl",
    "ResourceDocument", "RootNode", "ScrollDecorator", "SelectionAugment", "SharedHolder", "ShiftClientAugment",
    "ShiftManagerAugment", "SimpleButton", "SizeHintAugment", "SplitterNode", "StatusBar", "TabBarControl",
    "TabControl", "TabItemControl", "TabStopAugment", "TitleBarDecorator", "ToolbarControl", "WindowAugment",
    "WorkPanel",
    // Level 2 and 10.
    "GuiDebugger", "PrefDialog", "ServiceLogDlg", "StockViewerDlg",
};

// The descriptors of the toolkit core's units.
struct CoreService {
  const char *strName;
  INDEX iLevel, iPriority;
};
const CoreService CORE_SERVICES[] = {
    {"Preferences", 0, 1},         {"SuperCommandRouter", 0, 9}, {"EventController", 0, 9},
    {"GlobalCommandRouter", 0, 10}, {"MouseController", 0, 10},   {"KeyboardController", 0, 10},
    {"CommandController", 0, 10},  {"MetaFunctions", 0, 10},     {"GuiFonts", 0, 10},
    {"EngineGui", 0, 100},         {"GuiObjectInterface", 0, 100}, {"MouseCapture", 0, 100},
    {"GNodeMisc", 1, 100},         {"PlainNode", 1, 100},        {"HolderDecorator", 1, 100},
    {"RootNode", 1, 100},          {"MouseActionHandler", 1, 100}, {"GNodeHandlers", 1, 100},
    {"CommandRouterAugment", 1, 100}, {"CursorAugment", 1, 100}, {"ExtenderNode", 1, 100},
    {"CloneOffsetAugment", 1, 100}, {"IdentifierAugment", 1, 100},
};

std::string ServiceName(const CService *psvc) {
  const std::string str = psvc->svc_idName.ConstData();
  return str.rfind("Service.", 0) == 0 ? str.substr(8) : str;
}

// The names of the GUI group's services in the events of a kind, in arrival order.
std::vector<std::string> Names(const CServiceListener &sl, INDEX iKind) {
  std::vector<std::string> astr;
  for (INDEX i = 0; i < sl.sl_aseEvents.Count(); i++) {
    const CServiceEvent &se = sl.sl_aseEvents[i];
    if (se.se_iKind != iKind || se.se_psvcService == nullptr) continue;
    if (se.se_psvcService->svc_idGroup != IDENT("Group.EngineGUI")) continue;
    astr.push_back(ServiceName(se.se_psvcService));
  }
  return astr;
}

class ServiceOrder : public CGuiTestFixture {};

TEST_F(ServiceOrder, TheCoreUnitsDeclareTheirLevelsAndPriorities) {
  gtfRegisterMetadata();
  for (const CoreService &cs : CORE_SERVICES) {
    SCOPED_TRACE(cs.strName);
    const CService *psvc = svcFindService(IDENT(("Service." + std::string(cs.strName)).c_str()));
    ASSERT_NE(psvc, nullptr);
    EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.EngineGUI"));
    EXPECT_EQ(psvc->svc_iRunLevel, cs.iLevel);
    EXPECT_EQ(psvc->svc_iPriority, cs.iPriority);
    EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
  }
}

TEST_F(ServiceOrder, TheGroupStartsInItsOrderAndStopsInReverse) {
  CServiceListener sl;
  CServiceListener *pslOld = svcSetListener(&sl);
  StartEngineGui(64, 64);
  StopEngineGui();
  svcSetListener(pslOld);

  std::vector<std::string> astrExpected;
  for (const char *str : GROUP_ORDER) {
    if (svcFindService(IDENT(("Service." + std::string(str)).c_str())) != nullptr) astrExpected.push_back(str);
  }
  // Services of the group that the table does not place keep their own order among the others; only the
  // ones it places are compared.
  std::vector<std::string> astrStarted;
  for (const std::string &str : Names(sl, SEK_SERVICE_STARTED)) {
    for (const char *strKnown : GROUP_ORDER) {
      if (str == strKnown) astrStarted.push_back(str);
    }
  }
  EXPECT_EQ(astrStarted, astrExpected);
  std::vector<std::string> astrStopped = Names(sl, SEK_SERVICE_STOPPED);
  std::vector<std::string> astrStarting = Names(sl, SEK_SERVICE_STARTED);
  std::reverse(astrStarting.begin(), astrStarting.end());
  EXPECT_EQ(astrStopped, astrStarting);
}

} // namespace
