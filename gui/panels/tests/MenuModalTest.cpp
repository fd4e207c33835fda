// A menu opened from a button of a running modal dialog lies inside the dialog through its master: its keys,
// its commands and clicks on its items reach it while the run lasts.

#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/ModalAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

int g_ctModalRuns = 0;
INDEX CountModalRun(void *) {
  g_ctModalRuns++;
  return 1;
}

struct CScript {
  std::vector<std::function<void()>> s_afSteps;
  size_t s_iNext = 0;
  CGuiNode *s_pgnModal = nullptr;
};

// One step a pass of the nested loop; once they are used up the run ends, so that a test that went wrong
// fails instead of hanging.
void RunStep(void *pArgument) {
  CScript &s = *static_cast<CScript *>(pArgument);
  if (s.s_iNext < s.s_afSteps.size()) {
    s.s_afSteps[s.s_iNext++]();
  } else {
    IModalAugment *pima = IModalAugment::Find(s.s_pgnModal);
    if (pima != nullptr && pima->IsModal()) pima->EndModal();
  }
  sysWakeMessageLoop();
}

class MenuModal : public CPanelTest {};

TEST_F(MenuModal, AMenuOfAButtonOfARunningModalDialogTakesKeysClicksAndCommands) {
  g_ctModalRuns = 0;
  CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.Test.Run", "", &CountModalRun, nullptr);
  CGuiNode *pgnDialog = Node("Dialog", nullptr, Box2l{0, 0, 100, 100});
  CGuiNode *pgnButton = Node("Button", pgnDialog, Box2l{10, 10, 40, 20});
  IModalAugment *pima = IModalAugment::Attach(pgnDialog);
  ASSERT_TRUE(StepUntilIdle());

  CWindowBackend &wb = sysGetWindowBackend();
  IMenuPanel *pimp = nullptr;
  CString strSelected;
  CScript s;
  s.s_pgnModal = pgnDialog;
  s.s_afSteps = {
      [&] {
        CCustomMenuFiller cmf(0, [](ULONG, IMenuPanel *pimp) {
          pimp->AddItem("Run", IDENT("Command.Test.Run"), nullptr, IDENT());
          pimp->AddItem("Too", IDENT("Command.Test.Run"), nullptr, IDENT());
        });
        pimp = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &cmf, pgnButton, guiGetNodeScreenBox(pgnButton),
                            GNS_BOTTOM, TRUE);
      },
      // Arrow Down: the menu's own command, through its router.
      [&] {
        wb.InjectKey(MainWindow()->sw_hwHandle, SCAN_DOWN, TRUE);
        wb.InjectKey(MainWindow()->sw_hwHandle, SCAN_DOWN, FALSE);
      },
      [&] {
        CGuiNode *pgnSelected = pimp->GetSelectedEntry();
        strSelected = pgnSelected != nullptr ? guiGetNodeCaption(pgnSelected) : CString("");
        // A click on the first item in the menu's own window.
        const HostWindow hw = IWindowAugment::Find(pimp->GetNode())->GetWindow()->sw_hwHandle;
        wb.InjectMouseMove(hw, Vector2l{10, 8});
        wb.InjectMouseButton(hw, Vector2l{10, 8}, HMB_LEFT, TRUE);
        wb.InjectMouseButton(hw, Vector2l{10, 8}, HMB_LEFT, FALSE);
      },
      [&] {},
  };
  guiAddIdleCallback(&RunStep, &s);
  pima->RunModal();
  guiRemoveIdleCallback(&RunStep, &s);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(strSelected, CString("Too")) << "Arrow Down moved the highlight";
  EXPECT_EQ(g_ctModalRuns, 1) << "the clicked item ran";
  EXPECT_EQ(MenuCount(), 0);
}

} // namespace
