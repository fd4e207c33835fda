// The hovered node: the innermost node under the mouse that carries a hover augment, the old node told before
// the new one, lost at once when hidden or destroyed; and hover activation with its grip.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Moves the mouse over a small tree of nodes and checks which one is hovered and, through the
// journal, which messages were sent and in what order. The nodes write to one shared list as
// "Name:Message", so the order between two nodes can be compared as well. Tests clear that list
// just before the step they examine. The later tests cover activation by hovering, the preview
// commands and refused attachments.
class Hover : public CAugmentTest {
protected:
  // O (0,0)-(40,40) holds I (5,5)-(20,20), which can be hovered, and N (25,25)-(35,35), which cannot.
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnO = Hoverable("O", nullptr, Box2l{0, 0, 40, 40});
    pgnI = Hoverable("I", pgnO, Box2l{5, 5, 20, 20});
    pgnN = Node("N", pgnO, Box2l{25, 25, 35, 35});
    ASSERT_TRUE(StepUntilIdle());
  }

  // Uses EXPECT and not ASSERT because a fatal assertion can't be used in a function that returns
  // a value.
  CGuiNode *Hoverable(const char *strName, CGuiNode *pgnParent, Box2l box) {
    CGuiNode *pgn = Node(strName, pgnParent, box);
    EXPECT_NE(IHoverAugment::Attach(pgn), nullptr);
    Journal(pgn, {"Message.HoverStatusGained", "Message.HoverStatusLost"});
    return pgn;
  }

  CGuiNode *pgnO = nullptr, *pgnI = nullptr, *pgnN = nullptr;
};

TEST_F(Hover, TheInnermostHoverableNodeIsHoveredAndTheOldOneHearsFirst) {
  struct Case {
    const char *strWhere;
    PIX x, y;
    const char *strHovered;
    std::vector<std::string> astrMessages;
  };
  const Case acases[] = {
      {"the outer node", 2, 2, "O", {"O:Message.HoverStatusGained"}},
      {"the inner node", 10, 10, "I", {"O:Message.HoverStatusLost", "I:Message.HoverStatusGained"}},
      {"within the inner node", 12, 12, "I", {}},
      {"a node without the augment", 30, 30, "O", {"I:Message.HoverStatusLost", "O:Message.HoverStatusGained"}},
      {"outside every hoverable node", 50, 50, "", {"O:Message.HoverStatusLost"}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhere);
    Entries().clear();
    MoveTo(c.x, c.y);
    EXPECT_EQ(NameOf(guiGetHoveredNode()), c.strHovered);
    EXPECT_EQ(Entries(), c.astrMessages);
  }
}

TEST_F(Hover, AHiddenOrDestroyedNodeLosesTheHoverAtOnce) {
  MoveTo(10, 10);
  ASSERT_EQ(guiGetHoveredNode(), pgnI);
  Entries().clear();
  guiHideNode(pgnI);
  EXPECT_EQ(guiGetHoveredNode(), nullptr);
  EXPECT_EQ(Entries(), std::vector<std::string>{"I:Message.HoverStatusLost"});

  MoveTo(11, 11); // I is hidden: its parent takes the hover
  EXPECT_EQ(guiGetHoveredNode(), pgnO);
  Entries().clear();
  // The lost message is still delivered to O although the node is being destroyed, and the later
  // move over its old place finds nothing to hover.
  guiDestroyNode(pgnO);
  EXPECT_EQ(guiGetHoveredNode(), nullptr);
  EXPECT_EQ(Entries(), std::vector<std::string>{"O:Message.HoverStatusLost"});
  MoveTo(12, 12);
  EXPECT_EQ(guiGetHoveredNode(), nullptr);
}

TEST_F(Hover, HoveringActivatesUnlessTheActiveNodeHoldsTheGrip) {
  const IDENT idGroup("ActivationGroup.ActiveMenu");
  // A and B start at x = 42, to the right of O, which ends at 40, so the fixture's nodes don't
  // take part.
  CGuiNode *pgnA = Hoverable("A", nullptr, Box2l{42, 0, 62, 20});
  CGuiNode *pgnB = Hoverable("B", nullptr, Box2l{42, 22, 62, 42});
  for (CGuiNode *pgn : {pgnA, pgnB}) {
    IActivationAugment *pi = IActivationAugment::Attach(pgn);
    pi->JoinGroup(idGroup, TRUE);
    pi->SetHoverAutoActivate(idGroup, TRUE);
  }
  ASSERT_TRUE(StepUntilIdle());
  MoveTo(50, 10);
  EXPECT_EQ(guiGetActiveNode(idGroup), pgnA);
  MoveTo(50, 30);
  EXPECT_EQ(guiGetActiveNode(idGroup), pgnB);
  // The grip goes to B while B is active. The mouse then returns to (50,10), the point that
  // activated A before, so the grip is the one thing that can keep B active.
  IActivationAugment::Find(pgnB)->SetActivationGrip(idGroup, TRUE);
  MoveTo(50, 10);
  EXPECT_EQ(guiGetActiveNode(idGroup), pgnB);
}

TEST_F(Hover, TheDebugCommandsSwitchThePreviews) {
  struct Case {
    const char *strCommand;
    // Reads the state anew at each call, so one predicate serves before and after each command.
    std::function<BOOL()> fIsOn;
  };
  const Case acases[] = {
      {"ToggleHoveredControlPreview", [] { return guiIsHoveredNodePreviewOn(); }},
      {"ToggleFocusedControlPreview", [] { return guiIsActiveNodePreviewOn(); }},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strCommand);
    EXPECT_FALSE(c.fIsOn());
    EXPECT_EQ(guiExecuteCommand(IDENT(c.strCommand)), 1);
    EXPECT_TRUE(c.fIsOn());
    // The second run shows that the command toggles, and it also leaves the preview off again for
    // whatever runs next.
    EXPECT_EQ(guiExecuteCommand(IDENT(c.strCommand)), 1);
    EXPECT_FALSE(c.fIsOn());
  }
}

TEST_F(Hover, ASecondAugmentIsRefused) {
  // Two reports are expected: one for O, which has had its augment since SetUp, and one for the
  // null node. The refusal leaves O's first augment in place.
  CGuardWatch gw;
  EXPECT_EQ(IHoverAugment::Attach(pgnO), nullptr);
  EXPECT_EQ(IHoverAugment::Attach(nullptr), nullptr);
  EXPECT_EQ(gw.Count(), 2);
  EXPECT_NE(IHoverAugment::Find(pgnO), nullptr);
}

} // namespace
