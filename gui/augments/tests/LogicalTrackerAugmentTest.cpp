// The logical tracker: a message after the pass for every change of the logical size, none for a size that
// stays (0, 0) and none for a hidden node, even when it is shown again at the size it was hidden with.

#include "gui/augments/LogicalTrackerAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LogicalTracker : public CAugmentTest {
protected:
  CGuiNode *Tracked(Box2l box) {
    CGuiNode *pgn = Node("T", nullptr, box);
    EXPECT_TRUE(StepUntilIdle());
    EXPECT_NE(guiAttachLogicalTrackerAugment(pgn), nullptr);
    Journal(pgn, {"Message.LogicalSizeChanged"});
    return pgn;
  }
  // Lays the node out at once, without delivering what the layout scheduled.
  static void Resize(CGuiNode *pgn, Box2l box) {
    guiSetRelativeBox(pgn, box);
    guiProcessResizeQueue();
  }
  size_t Messages() const { return at_astrJournal.size(); }
};

TEST_F(LogicalTracker, ASizeThatStaysZeroSendsNothingAndTheFirstOtherSizeDoes) {
  CGuiNode *pgn = Tracked(Box2l{0, 0, 0, 0});
  Resize(pgn, Box2l{5, 5, 5, 5});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Messages(), 0u);
  Resize(pgn, Box2l{5, 5, 25, 15});
  EXPECT_EQ(Messages(), 0u) << "delivered after the pass, not within the layout";
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(at_astrJournal, (std::vector<std::string>{"T:Message.LogicalSizeChanged"}));
  // A move keeps the size: nothing more.
  Resize(pgn, Box2l{8, 8, 28, 18});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Messages(), 1u);
}

TEST_F(LogicalTracker, TwoChangesBeforeDeliveryAreTwoMessagesEvenWhenTheSecondUndoesTheFirst) {
  CGuiNode *pgn = Tracked(Box2l{0, 0, 10, 10});
  Resize(pgn, Box2l{0, 0, 20, 20});
  Resize(pgn, Box2l{0, 0, 10, 10});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Messages(), 2u);
}

TEST_F(LogicalTracker, AHiddenNodeHearsNothingAndNothingLaterAtTheSameSize) {
  CGuiNode *pgnParent = Node("Parent", nullptr, Box2l{0, 0, 60, 60});
  CGuiNode *pgn = Node("T", pgnParent, Box2l{0, 0, 10, 10});
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_NE(guiAttachLogicalTrackerAugment(pgn), nullptr);
  Journal(pgn, {"Message.LogicalSizeChanged"});
  struct Case {
    const char *strHidden;
    CGuiNode *pgnHidden;
  };
  const Case acases[] = {{"the node", pgn}, {"its parent", pgnParent}};
  SLONG slSize = 10;
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strHidden);
    Resize(pgn, Box2l{0, 0, ++slSize, 10});
    guiHideNode(c.pgnHidden);
    ASSERT_TRUE(StepUntilIdle());
    guiShowNode(c.pgnHidden);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(Messages(), 0u);
  }
  Resize(pgn, Box2l{0, 0, 40, 10});
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Messages(), 1u) << "shown, a change is heard again";
}

TEST_F(LogicalTracker, ADetachedTrackerLeavesTheScheduledMessageUnheard) {
  CGuiNode *pgn = Tracked(Box2l{0, 0, 10, 10});
  Resize(pgn, Box2l{0, 0, 20, 20});
  guiDestroyObject(guiFindLogicalTrackerAugment(pgn));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(Messages(), 0u);
}

} // namespace
