// Carrier commands: Ctrl+PgDn and Ctrl+PgUp step through the visible cargo of the active node's deck,
// wrapping, skipping hidden tabs and nodes that cannot be activated, and never leaving that deck.

#include "gui/augments/ActivationAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/tests/CarrierTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the two carrier commands that move activation to the next or previous cargo node. SetUp
// builds one deck of three nodes and one of a single node, and the tests run the commands through
// the registered handler, ask the carrier for a neighbour directly, or press the real keys.
// Activation settles in later steps, so the tests step until idle before they start from a node or
// read the active name.
constexpr INDEX CPC_SCAN_LCTRL = 0x1D, CPC_SCAN_PAGEUP = 0x149, CPC_SCAN_PAGEDOWN = 0x151;

class CarrierPanelCommands : public CCarrierTest {
protected:
  // A, B and C in one deck and D in a second one.
  void SetUp() override {
    CCarrierTest::SetUp();
    cpc_picp = Carrier();
    for (const char *strName : {"A", "B", "C"}) {
      CGuiNode *pgn = Cargo(strName);
      // On the first pass no deck exists, so a null deck makes one for A; B and C then find deck 0
      // and join it.
      CCarrierCargoDeck *pccd = cpc_picp->GetDeckCount() == 0 ? nullptr : cpc_picp->GetDeck(0);
      cpc_picp->AddCargo(pgn, pccd, GNO_EXACT, nullptr, GNO_NEXT);
    }
    cpc_picp->AddCargo(Cargo("D"), nullptr, GNO_NEXT, nullptr, GNO_NEXT);
    ASSERT_TRUE(StepUntilIdle());
  }
  // Searches recursively because the cargo lies inside holder pages, and includes hidden nodes
  // because tabs behind the active one, or hidden by a test, must be found too.
  CGuiNode *Named(const char *strName) { return guiFindChild(cpc_picp->GetNode(), IDENT(strName), GFC_RECURSIVE | GFC_HIDDEN); }
  INDEX Execute(const char *strCommand) {
    CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.CarrierPanel"));
    // A missing handler gives -1, which differs from the 0 and 1 that the commands return, so it
    // cannot pass for a command that did nothing.
    return pch == nullptr ? -1 : pch->ExecuteCommand(cpc_picp->GetNode(), IDENT(strCommand), nullptr, nullptr);
  }
  // The name of the active cargo node, "-" for none.
  std::string ActiveName() {
    CGuiNode *pgn = Object(cpc_picp)->FindActiveCargoNode();
    return pgn == nullptr ? "-" : guiGetNodeIdent(pgn).ConstData();
  }
  ICarrierPanel *cpc_picp = nullptr;
};

TEST_F(CarrierPanelCommands, NextAndPreviousWrapWithinTheDeck) {
  Activate(Named("B"));
  ASSERT_TRUE(StepUntilIdle());
  struct Step {
    const char *strCommand;
    const char *strActive;
  };
  // Starting from B in "A B C": forward to C, forward over the end to A, back over the start to C,
  // back to B. Each step depends on the one before it.
  const Step asteps[] = {
      {"Command.ShowNextCargoNode", "C"},
      {"Command.ShowNextCargoNode", "A"},
      {"Command.ShowPrevCargoNode", "C"},
      {"Command.ShowPrevCargoNode", "B"},
  };
  for (const Step &s : asteps) {
    SCOPED_TRACE(s.strActive);
    EXPECT_EQ(Execute(s.strCommand), 1);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(ActiveName(), s.strActive);
    // Index 0 is the deck of three; its front tab has to change along with the active node.
    EXPECT_EQ(ActiveTabs(cpc_picp)[0], s.strActive);
  }
}

TEST_F(CarrierPanelCommands, HiddenTabsAndNodesWithoutActivationAreSkipped) {
  guiHideNode(Named("B"));
  Activate(Named("A"));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Execute("Command.ShowNextCargoNode"), 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(ActiveName(), "C");

  // From a hidden node the step starts at the visible one before it.
  CCarrierPanel *pcp = Object(cpc_picp);
  EXPECT_EQ(pcp->GetNeighbourCargoNode(Named("B"), +1), Named("C"));
  // With B hidden only A and C remain. The step starts at A, so forward gives C, and backward
  // wraps over the start to C as well.
  EXPECT_EQ(pcp->GetNeighbourCargoNode(Named("B"), -1), Named("C"));

  // A node that cannot be activated is stepped over.
  CGuiNode *pgnPlain = Node("Plain", ct_pgnHome, Box2l{0, 0, 5, 5});
  // The deck is now A, Plain, B, C. From A the step has to pass both the node without activation
  // and the hidden B.
  cpc_picp->AddCargo(pgnPlain, cpc_picp->GetDeck(0), GNO_EXACT, Named("A"), GNO_NEXT);
  EXPECT_EQ(pcp->GetNeighbourCargoNode(Named("A"), +1), Named("C"));
}

TEST_F(CarrierPanelCommands, TheOnlyVisibleNodeIsItsOwnNeighbourAndWithoutAnActiveNodeNothingHappens) {
  EXPECT_EQ(ActiveName(), "-");
  // Zero means the command did nothing: without an active node there is no deck to step in.
  EXPECT_EQ(Execute("Command.ShowNextCargoNode"), 0);
  EXPECT_EQ(Execute("Command.ShowPrevCargoNode"), 0);

  Activate(Named("D"));
  ASSERT_TRUE(StepUntilIdle());
  // D is alone in its deck, so the step wraps round to D itself; it still counts as carried out
  // and returns 1.
  EXPECT_EQ(Execute("Command.ShowNextCargoNode"), 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(ActiveName(), "D");
}

TEST_F(CarrierPanelCommands, TheShortcutsAreCtrlPageDownAndCtrlPageUpOnRealKeys) {
  CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.CarrierPanel"));
  ASSERT_NE(pch, nullptr);
  EXPECT_EQ(pch->GetCommandShortcut(nullptr, IDENT("Command.ShowNextCargoNode")), 0x80000089u);
  EXPECT_EQ(pch->GetCommandShortcut(nullptr, IDENT("Command.ShowPrevCargoNode")), 0x80000088u);

  Activate(Named("B"));
  ASSERT_TRUE(StepUntilIdle());
  PressKeys({CPC_SCAN_LCTRL, CPC_SCAN_PAGEDOWN});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(ActiveName(), "C");
  PressKeys({CPC_SCAN_LCTRL, CPC_SCAN_PAGEUP});
  // Two presses without stepping in between: the second has to start from B, where the first one
  // led, to reach A from C.
  PressKeys({CPC_SCAN_LCTRL, CPC_SCAN_PAGEUP});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(ActiveName(), "A");
}

} // namespace
