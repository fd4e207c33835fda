// Dock panels: strips cut off the parent's client box in child order, each covering what it cut, none while
// hidden, the far edge following the size, and nothing cut before the parent's first layout.

#include "gui/core/NodeInterface.h"
#include "gui/panels/DockPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DockPanel : public CPanelTest {
protected:
  void SetUp() override {
    CPanelTest::SetUp();
    pgnFrame = Node("Frame", nullptr, Box2l{0, 0, 800, 600});
    ASSERT_TRUE(StepUntilIdle());
  }
  IDockPanel *Dock(GNodeSide gns, SLONG slSize) {
    return guiCreateDockPanel(guiGetNodeInterface(pgnFrame), gns, slSize, IDENT("Dock"));
  }
  CGuiNode *pgnFrame = nullptr;
};

TEST_F(DockPanel, EachDockCutsItsStripFromWhatTheDocksBeforeItLeft) {
  IDockPanel *pidpLeft = Dock(GNS_LEFT, 100);
  ASSERT_NE(pidpLeft, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetClientBox(pgnFrame), (Box2l{100, 0, 800, 600}));
  EXPECT_EQ(guiGetAbsoluteBox(pidpLeft->GetNode()), (Box2l{0, 0, 100, 600}));

  IDockPanel *pidpTop = Dock(GNS_TOP, 30);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pidpTop->GetNode()), (Box2l{100, 0, 800, 30}));
  EXPECT_EQ(guiGetClientBox(pgnFrame), (Box2l{100, 30, 800, 600}));
}

TEST_F(DockPanel, RightAndBottomDocksCutTheFarEdges) {
  struct Case {
    GNodeSide gns;
    Box2l boxClient, boxDock;
  };
  const Case acases[] = {
      {GNS_RIGHT, {0, 0, 750, 600}, {750, 0, 800, 600}},
      {GNS_BOTTOM, {0, 0, 800, 550}, {0, 550, 800, 600}},
  };
  for (const Case &c : acases) {
    IDockPanel *pidp = Dock(c.gns, 50);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetClientBox(pgnFrame), c.boxClient);
    EXPECT_EQ(guiGetAbsoluteBox(pidp->GetNode()), c.boxDock);
    guiDestroyNode(pidp->GetNode());
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(DockPanel, AHiddenDockCutsNothingAndTheSizeMovesTheFarEdge) {
  IDockPanel *pidp = Dock(GNS_LEFT, 100);
  ASSERT_TRUE(StepUntilIdle());
  pidp->SetSize(160);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pidp->GetNode()), (Box2l{0, 0, 160, 600}));
  EXPECT_EQ(guiGetClientBox(pgnFrame), (Box2l{160, 0, 800, 600}));
  EXPECT_EQ(pidp->GetSide(), GNS_LEFT);
  EXPECT_EQ(pidp->GetSize(), 160);
  guiHideNode(pidp->GetNode());
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetClientBox(pgnFrame), (Box2l{0, 0, 800, 600}));
}

TEST_F(DockPanel, BeforeTheParentsFirstLayoutTheBoxIsEmptyAtTheParentsOrigin) {
  CGuiNode *pgnLate = Node("Late", nullptr, Box2l{40, 50, 400, 300});
  IDockPanel *pidp = guiCreateDockPanel(guiGetNodeInterface(pgnLate), GNS_LEFT, 100, IDENT());
  ASSERT_TRUE(StepUntilIdle());
  // As before the parent's first pass: no box cut from yet.
  CDockPanel2 *pdp = static_cast<CDockPanel2 *>(pidp->GetNode());
  pdp->dp_boxPhysical = GN_INVALID_BOX;
  EXPECT_EQ(pdp->CalculateBox(), (Box2l{0, 0, 0, 0})); // in the parent's own frame
}

TEST_F(DockPanel, AForeignInterfaceAnswersNoSideAndNoSize) {
  // An interface of the class whose object is none.
  IDockPanel idpLoose;
  CGuardWatch gw;
  EXPECT_EQ(INDEX(idpLoose.GetSide()), -1);
  EXPECT_EQ(idpLoose.GetSize(), 0);
  EXPECT_EQ(gw.Count(), 2);
}

} // namespace
