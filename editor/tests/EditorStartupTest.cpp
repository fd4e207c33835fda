// The editor framework's services: their descriptors, the order in which raising the GUI's group starts them,
// and the two debug dialogs closing when the group drops below their level.

#include "core/meta/Service.h"
#include "core/meta/ServiceListener.h"
#include "editor/ServiceLogDlg.h"
#include "editor/StockViewerDlg.h"
#include "editor/tests/DebugToolsTestSupport.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/dialogs/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct EditorService {
  const char *es_strName;
  const char *es_strGroup;
  INDEX es_iLevel, es_iPriority;
  // Built in this tree by now; the others land with the resource document and the texture-layer shader, and
  // are checked once they declare themselves.
  bool es_bBuilt;
};
const EditorService EDITOR_SERVICES[] = {
    {"HoverAugment", "Group.EngineGUI", 1, 100, true},
    {"ModalAugment", "Group.EngineGUI", 1, 100, true},
    {"BaseDocument", "Group.EngineGUI", 1, 100, true},
    {"ResourceDocument", "Group.EngineGUI", 1, 100, false},
    {"GuiDebugger", "Group.EngineGUI", 2, 0, true},
    {"StockViewerDlg", "Group.EngineGUI", 10, 100, true},
    {"ServiceLogDlg", "Group.EngineGUI", 10, 100, true},
    {"TextureLayerShader", "Group.GFX", 2, 100, false},
};

CService *Find(const char *strName) { return svcFindService(IDENT(("Service." + std::string(strName)).c_str())); }

// The position of each service's start among the listener's events; -1 when it did not start.
INDEX StartPosition(const CServiceListener &sl, const char *strName) {
  const CService *psvc = Find(strName);
  for (INDEX i = 0; i < sl.sl_aseEvents.Count(); i++) {
    const CServiceEvent &se = sl.sl_aseEvents[i];
    if (se.se_iKind == SEK_SERVICE_STARTED && se.se_psvcService == psvc) return i;
  }
  return -1;
}

class EditorStartupTest : public CDebugToolsTest {};

} // namespace

TEST_F(EditorStartupTest, TheDescriptorsNameTheirGroupLevelAndPriority) {
  for (const EditorService &es : EDITOR_SERVICES) {
    SCOPED_TRACE(es.es_strName);
    const CService *psvc = Find(es.es_strName);
    if (psvc == nullptr) {
      EXPECT_FALSE(es.es_bBuilt);
      continue;
    }
    EXPECT_EQ(psvc->svc_idGroup, IDENT(es.es_strGroup));
    EXPECT_EQ(psvc->svc_iRunLevel, es.es_iLevel);
    EXPECT_EQ(psvc->svc_iPriority, es.es_iPriority);
    EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
    EXPECT_NE(psvc->svc_pfStart, nullptr);
  }
}

TEST_F(EditorStartupTest, RaisingTheGuiGroupStartsTheObjectKindsThenTheDebuggerThenTheDialogs) {
  StopEngineGui();
  CServiceListener sl;
  CServiceListener *pslOld = svcSetListener(&sl);
  StartEngineGui(800, 600);
  svcSetListener(pslOld);

  const INDEX iDebugger = StartPosition(sl, "GuiDebugger");
  ASSERT_GE(iDebugger, 0);
  for (const char *strKind : {"HoverAugment", "ModalAugment", "BaseDocument", "ResourceDocument"}) {
    if (Find(strKind) == nullptr) continue;
    const INDEX iKind = StartPosition(sl, strKind);
    EXPECT_GE(iKind, 0) << strKind;
    EXPECT_LT(iKind, iDebugger) << strKind;
  }
  for (const char *strDialog : {"StockViewerDlg", "ServiceLogDlg"}) {
    EXPECT_GT(StartPosition(sl, strDialog), iDebugger) << strDialog;
  }
  // The graphics group's service is not the GUI group's to start.
  if (CService *psvcShader = Find("TextureLayerShader")) {
    EXPECT_EQ(StartPosition(sl, "TextureLayerShader"), -1);
    (void)psvcShader;
  }
}

TEST_F(EditorStartupTest, BelowLevelTenTheDebugDialogsStopAndClose) {
  ASSERT_EQ(guiExecuteCommand(IDENT("Command.OpenStockViewer")), 1);
  ASSERT_EQ(guiExecuteCommand(IDENT("Command.ShowServicesLog")), 1);
  StepUntilIdle();
  ASSERT_NE(guiFindDialog(IDENT("Ident.StockViewerDlg"), TRUE, TRUE), nullptr);
  ASSERT_NE(guiGetServiceLogDlg(), nullptr);

  svcSetGroupRunLevel(IDENT("Group.EngineGUI"), 9);
  StepUntilIdle();
  EXPECT_EQ(guiFindDialog(IDENT("Ident.StockViewerDlg"), TRUE, TRUE), nullptr);
  EXPECT_EQ(guiFindDialog(IDENT("Ident.ServicesLogDlg"), TRUE, TRUE), nullptr);
  EXPECT_EQ(guiGetServiceLogDlg(), nullptr);
  EXPECT_FALSE(Find("StockViewerDlg")->svc_ulFlags & SVCF_RUNNING);
  EXPECT_FALSE(Find("ServiceLogDlg")->svc_ulFlags & SVCF_RUNNING);
  EXPECT_TRUE(Find("GuiDebugger")->svc_ulFlags & SVCF_RUNNING);

  // Raised again, the commands are back.
  svcSetGroupRunLevel(IDENT("Group.EngineGUI"), 20);
  EXPECT_TRUE(Find("ServiceLogDlg")->svc_ulFlags & SVCF_RUNNING);
  ASSERT_EQ(guiExecuteCommand(IDENT("Command.ShowServicesLog")), 1);
  StepUntilIdle();
  EXPECT_NE(guiGetServiceLogDlg(), nullptr);
  guiShutdownServicesLog();
  StepUntilIdle();
}
