// Node routers follow the keyboard focus: activating a node in its default group connects its auto-activated
// router entries and deactivating it disconnects them, so a command reaches the focused node's handler.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EngineGui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> &Ran() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

INDEX NoteNode(void *pvTarget) {
  Ran().push_back(NameOf(static_cast<CGuiNode *>(pvTarget)));
  return 1;
}

class RouterActivation : public CAugmentTest {
protected:
  // A focusable node whose router runs "Cmd" for it while it is focused.
  CGuiNode *Focusable(const char *strName, Box2l box) {
    CGuiNode *pgn = Node(strName, nullptr, box);
    IActivationAugment::Attach(pgn)->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    const std::string strHandler = std::string("Handler.") + strName;
    CCommandHandler *pch = guiCreateCommandHandler(IDENT(strHandler.c_str()));
    CCommandHandler::RegisterCommand(pch, "Cmd", "", &NoteNode, nullptr);
    guiGetCommandRouterAugment(pgn)->AddHandlerRouter(guiGetGlobalCommandRouter(), 1000, FALSE, pch,
                                                      IDENT(strHandler.c_str()), TRUE);
    return pgn;
  }
};

TEST_F(RouterActivation, TheFocusedNodesHandlerRunsTheCommand) {
  Ran().clear();
  CGuiNode *pgnX = Focusable("X", Box2l{0, 0, 20, 20});
  CGuiNode *pgnY = Focusable("Y", Box2l{30, 0, 50, 20});
  EXPECT_EQ(guiExecuteCommand(IDENT("Cmd")), 0);
  guiSetFocusedControl(pgnX);
  EXPECT_EQ(guiExecuteCommand(IDENT("Cmd")), 1);
  guiSetFocusedControl(pgnY);
  EXPECT_EQ(guiExecuteCommand(IDENT("Cmd")), 1);
  EXPECT_EQ(Ran(), (std::vector<std::string>{"X", "Y"}));
  // X's router left the tree with its focus.
  EXPECT_EQ(CCommandRouter::FindSubRouter(guiGetGlobalCommandRouter(), IDENT("Handler.X")), -1);
  EXPECT_GE(CCommandRouter::FindSubRouter(guiGetGlobalCommandRouter(), IDENT("Handler.Y")), 0);
}

} // namespace
