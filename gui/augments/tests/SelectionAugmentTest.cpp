// The selection augment: a node's own memberships in selection groups, announced on change; auto-select
// follows the hover in the default group.

#include "gui/augments/HoverAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The group that auto-select works in; the other one is there to show that memberships are
// independent of each other.
const IDENT g_idDefault("SelectionGroup.Default");
const IDENT g_idOther("SelectionGroup.Other");

class Selection : public CAugmentTest {
protected:
  // A (5,5)-(25,25) and B (35,5)-(55,25), both with a selection augment, a hover augment and a journal.
  void SetUp() override {
    CAugmentTest::SetUp();
    pgnA = Selectable("A", Box2l{5, 5, 25, 25});
    pgnB = Selectable("B", Box2l{35, 5, 55, 25});
    // Lets the new nodes settle first; a fatal failure here makes gtest skip the test body.
    ASSERT_TRUE(StepUntilIdle());
  }

  // Uses EXPECT because gtest's fatal assertions need a function returning void. The journal
  // records just these two messages, as "A:Message.NodeSelected".
  CGuiNode *Selectable(const char *strName, Box2l box) {
    CGuiNode *pgn = Node(strName, nullptr, box);
    EXPECT_NE(guiAttachSelectionAugment(pgn), nullptr);
    EXPECT_NE(IHoverAugment::Attach(pgn), nullptr);
    Journal(pgn, {"Message.NodeSelected", "Message.NodeDeselected"});
    return pgn;
  }

  static ISelectionAugment *Of(CGuiNode *pgn) { return guiFindSelectionAugment(pgn); }

  CGuiNode *pgnA = nullptr, *pgnB = nullptr;
};

TEST_F(Selection, GroupsAreKeptPerNodeAndAnnounced) {
  ISelectionAugment *pisa = Of(pgnA);
  ISelectionAugment::Select(pisa, g_idDefault);
  ISelectionAugment::Select(pisa, g_idOther);
  ISelectionAugment::Select(Of(pgnB), g_idDefault);
  EXPECT_EQ(ISelectionAugment::GetSelectedGroupCount(pisa), 2);
  EXPECT_TRUE(ISelectionAugment::IsSelectedIn(Of(pgnB), g_idDefault)) << "nothing enforces a single selection";

  ISelectionAugment::Deselect(pisa, g_idDefault);
  // IsSelected holds while any membership is left: A has gone from two groups to one, the other
  // group.
  EXPECT_TRUE(ISelectionAugment::IsSelected(pisa));
  EXPECT_FALSE(ISelectionAugment::IsSelectedIn(pisa, g_idDefault));
  EXPECT_TRUE(ISelectionAugment::IsSelectedIn(pisa, g_idOther));
  EXPECT_EQ(ISelectionAugment::GetSelectedGroupCount(pisa), 1);
  // One entry per change, in call order. A's two selections look alike because an entry names the
  // node and message, not the group.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A:Message.NodeSelected", "A:Message.NodeSelected",
                                                 "B:Message.NodeSelected", "A:Message.NodeDeselected"}));
}

TEST_F(Selection, RepeatedChangesAndForeignInterfacesAreReportedAndSendNothing) {
  ISelectionAugment *pisa = Of(pgnA);
  ISelectionAugment::Select(pisa, g_idDefault);
  // Drops the entry of the valid selection, so the emptiness check below covers the repeated calls
  // alone.
  Entries().clear();
  CGuardWatch gw;
  ISelectionAugment::Select(pisa, g_idDefault);
  ISelectionAugment::Deselect(pisa, g_idOther);
  ISelectionAugment::EnableAutoSelect(pisa);
  ISelectionAugment::EnableAutoSelect(pisa);
  EXPECT_FALSE(ISelectionAugment::IsSelected(nullptr));
  EXPECT_EQ(ISelectionAugment::GetSelectedGroupCount(nullptr), 0);
  // Six calls, five reports: the repeated Select, the Deselect of a group never joined, the second
  // EnableAutoSelect and the two null queries. The first EnableAutoSelect is valid.
  EXPECT_EQ(gw.Count(), 5);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(ISelectionAugment::GetSelectedGroupCount(pisa), 1);
}

TEST_F(Selection, AutoSelectFollowsTheHoverInTheDefaultGroup) {
  ISelectionAugment::EnableAutoSelect(Of(pgnA));
  ISelectionAugment::EnableAutoSelect(Of(pgnB));
  ISelectionAugment::Select(Of(pgnA), g_idDefault); // explicitly selected before the mouse comes
  Entries().clear();
  struct Case {
    PIX x, y;
    std::vector<std::string> astrMessages;
  };
  // The order matters, as each case starts from the hover and selection the previous one left.
  // (10,10) lies in A, (40,10) in B and (60,40) outside both. Leaving A ends even its explicit
  // selection.
  const Case acases[] = {
      {10, 10, {}}, // A is selected already: no second selection
      {40, 10, {"A:Message.NodeDeselected", "B:Message.NodeSelected"}},
      {60, 40, {"B:Message.NodeDeselected"}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.x);
    Entries().clear();
    MoveTo(c.x, c.y);
    // The messages are compared only once the GUI has worked through the mouse move.
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(Entries(), c.astrMessages);
  }
  EXPECT_FALSE(ISelectionAugment::IsSelected(Of(pgnA)));
  EXPECT_FALSE(ISelectionAugment::IsSelected(Of(pgnB)));
}

} // namespace
