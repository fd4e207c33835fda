// The dock target node made by its kind: a plain node that comes before ordinary nodes (priority 1000), with
// no dock target augment while the GUI has no such kind; and no default dock target node.

#include "gui/core/DockTargetNode.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

class DockTargetNodeTest : public CGuiTestFixture {
protected:
  void TearDown() override {
    StopEngineGui();
    CGuiTestFixture::TearDown();
  }
  // The creation by kind: object, initialisation, placement, node initialisation, completion.
  static IDockTargetNode *Create(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT id) {
    IGuiObject *pgoi = guiCreateObject(IDENT("AuxNode.DockTarget"));
    if (!guiIsOfClass(pgoi, IDockTargetNode::mdGetStaticType())) return nullptr;
    IDockTargetNode *pi = static_cast<IDockTargetNode *>(pgoi);
    guiInitializeObject(pi);
    CGuiNode *pgn = pi->GetNode();
    guiPreInitializeNode(pgn);
    pi->SetParent(pgnParent);
    pi->SetIdent(id);
    pi->SetRelativeRect(rc);
    guiInitializeNode(pgn);
    guiCompleteObject(pi);
    return pi;
  }
};

TEST_F(DockTargetNodeTest, ANodeOfTheKindComesBeforePlainNodesAndCarriesNoAugmentWithoutTheKind) {
  StartEngineGui(64, 64);
  IDockTargetNode *pi = Create(guiGetRootNode(), CGNodeRect(4, 4, 40, 30), IDENT("Target"));
  ASSERT_NE(pi, nullptr);
  CGuiNode *pgn = pi->GetNode();
  IPlainNode *piPlain = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(0, 0, 10, 10), IDENT("Plain"));
  ASSERT_NE(piPlain, nullptr);
  EXPECT_EQ(pgn->GetPriority(), 1000);
  EXPECT_EQ(piPlain->GetNode()->GetPriority(), 100000);
  EXPECT_EQ(guiFindChild(guiGetRootNode(), IDENT("Target"), 0), pgn);
  StepUntilIdle();
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{4, 4, 40, 30}));
  ASSERT_EQ(guiFindObjectKind(IDENT("Augment.DockTarget")), nullptr) << "the docking layer is not built yet";
  EXPECT_EQ(guiFindAugment(pgn, IDENT("Augment.DockTarget")), nullptr);
  EXPECT_EQ(guiGetDefaultDockTargetNode(), nullptr) << "nothing names a default dock target";
}


} // namespace
