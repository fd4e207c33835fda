// The full-screen augment: its node gives way on "Message.EnterFullScreen" and comes back on
// "Message.LeaveFullScreen" only when the augment was what hid it.

#include "gui/augments/FullScreenAugment.h"

#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FullScreenAugment : public CAugmentTest {};

// Steps: E enter, L leave, H something else hides the node, S something else shows it. After each step the
// node's visibility and the augment's flag, as "V" or "H" and "0" or "1".
TEST_F(FullScreenAugment, TheNodeComesBackOnlyWhenTheAugmentHidIt) {
  struct Case {
    const char *strName;
    const char *strSteps;
    const char *strStates; // two characters a step
  };
  const Case acase[] = {
      {"enter, leave", "EL", "H1V0"},
      {"hidden by another, enter, leave", "HEL", "H0H0H0"},
      {"enter twice, leave once", "EEL", "H1H1V0"},
      {"shown by another between", "ESLE", "H1V1V1H1"},
      {"leave without enter", "L", "V0"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 20, 20});
    IFullScreenAugment *pi = guiAttachFullScreenAugment(pgn);
    ASSERT_NE(pi, nullptr);
    const auto *pfsa = static_cast<const CFullScreenAugment *>(IGNAugment::GetAugment(pi));
    std::string strStates;
    for (const char *pch = c.strSteps; *pch != 0; pch++) {
      switch (*pch) {
      case 'E': EXPECT_EQ(guiSendMessage(pgn, IDENT("Message.EnterFullScreen")), 1) << "always taken"; break;
      case 'L': EXPECT_EQ(guiSendMessage(pgn, IDENT("Message.LeaveFullScreen")), 1) << "always taken"; break;
      case 'H': guiHideNode(pgn); break;
      case 'S': guiShowNode(pgn); break;
      }
      strStates += guiIsNodeHidden(pgn) ? "H" : "V";
      strStates += pfsa->fsa_bHidden ? "1" : "0";
    }
    EXPECT_EQ(strStates, c.strStates);
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

// Hiding and showing go through the node's own operations, so the node hears them like any other.
TEST_F(FullScreenAugment, TheNodeHearsItsHidingAndShowing) {
  CGuiNode *pgn = Node("Bar", nullptr, Box2l{0, 0, 64, 10});
  ASSERT_NE(guiAttachFullScreenAugment(pgn), nullptr);
  Journal(pgn, {"Event.Hide", "Event.Show"});
  guiSendMessage(pgn, IDENT("Message.EnterFullScreen"));
  ASSERT_TRUE(StepUntilIdle());
  guiSendMessage(pgn, IDENT("Message.LeaveFullScreen"));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Bar:Event.Hide", "Bar:Event.Show"}));
}

} // namespace
