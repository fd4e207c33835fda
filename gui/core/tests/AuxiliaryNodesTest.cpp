// What the auxiliary node kinds share, shown on the status bar: a node of the kind made by kind behaves as a
// plain node, wrappers of another kind refuse its interface once per call site, and nothing of a kind can be
// made before its service has registered it.

#include "gui/core/AuxiliaryNodes.h"
#include "gui/core/Captures.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/core/SplitterNode.h"
#include "gui/core/StatusBar.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "core/platform/WindowBackend.h"

#include <gtest/gtest.h>

namespace {

class AuxiliaryNodesTest : public CGuiTestFixture {
protected:
  void TearDown() override {
    StopEngineGui();
    CGuiTestFixture::TearDown();
  }
  static IStatusBar *CreateStatusBar(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT id) {
    return guiCreateAuxiliaryNodeOf<IStatusBar>(IDENT("AuxNode.StatusBar"), pgnParent, id,
                                                [&](IStatusBar *pi) { pi->SetRelativeRect(rc); });
  }
};

TEST_F(AuxiliaryNodesTest, AStatusBarMadeByKindIsAPlainNodeThatPaintsOnlyItsChildren) {
  StartCanvas(64, 64, 0xFF000000);
  StartEngineGui(64, 64);
  IStatusBar *pisb = CreateStatusBar(guiGetRootNode(), CGNodeRect(10, 40, 50, 60), IDENT("Status"));
  ASSERT_NE(pisb, nullptr);
  CGuiNode *pgn = pisb->GetNode();
  EXPECT_TRUE(guiIsOfClass(pgn, CStatusBar::mdGetStaticType()));
  EXPECT_EQ(pgn->GetPriority(), 100000);
  EXPECT_EQ(guiFindChild(guiGetRootNode(), IDENT("Status"), 0), pgn);
  // A child that paints: a splitter across the bar's middle, 2 pixels ending at half its 20-pixel height.
  ASSERT_NE(guiCreateSplitter(pgn, 0.5f, GND_VERTICAL, IDENT()), nullptr);
  StepUntilIdle();
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{10, 40, 50, 60}));
  guiGetRootNode()->Paint(CanvasDrawPort());
  EXPECT_EQ(Pixel(30, 48), 0xFFD4D0C8u) << "the child's strip, rows 48 and 49 of the window";
  EXPECT_EQ(Pixel(30, 49), 0xFFD4D0C8u);
  EXPECT_EQ(Pixel(30, 44), Pixel(5, 5)) << "the bar itself leaves what lies under it";
  EXPECT_EQ(Pixel(30, 55), Pixel(5, 5));
  // The default mouse handling: a click takes no capture.
  InjectMouseMove(30, 55);
  InjectMouseButton(30, 55, HMB_LEFT, TRUE);
  EXPECT_FALSE(guiIsMouseCaptured());
  InjectMouseButton(30, 55, HMB_LEFT, FALSE);
  SaveImage();
}

TEST_F(AuxiliaryNodesTest, AWrapperOfAnotherKindRefusesTheInterfaceOncePerCallSite) {
  StartEngineGui(64, 64);
  IStatusBar *pisb = CreateStatusBar(guiGetRootNode(), CGNodeRect(10, 40, 50, 60), IDENT("Status"));
  ASSERT_NE(pisb, nullptr);
  ISplitterNode *pisnForeign = reinterpret_cast<ISplitterNode *>(static_cast<IGuiNode *>(pisb));
  StepUntilIdle();
  CCodeGuardWatch cgw;
  for (int i = 0; i < 2; i++) ISplitterNode::SetRatio(pisnForeign, 0.25f);
  EXPECT_EQ(cgw.Count(), 1) << "the second call from the same site reports nothing";
  StepUntilIdle();
  EXPECT_EQ(guiGetAbsoluteBox(pisb->GetNode()), (Box2l{10, 40, 50, 60}));
}

TEST_F(AuxiliaryNodesTest, NothingOfAKindIsMadeBeforeItsServiceRegistersIt) {
  gtfRegisterMetadata();
  if (guiFindObjectKind(IDENT("Node.Splitter")) != nullptr) GTEST_SKIP() << "another test in this process started the GUI";
  EXPECT_EQ(guiCreateSplitter(nullptr, 0.5f, GND_VERTICAL, IDENT("S")), nullptr);
  EXPECT_EQ(guiCreateAuxiliaryNode(IDENT("AuxNode.StatusBar"), IStatusBar::mdGetStaticType(), nullptr, IDENT(),
                                   nullptr, nullptr),
            nullptr);
  StartEngineGui(64, 64);
  ISplitterNode *pisn = guiCreateSplitter(guiGetRootNode(), 0.5f, GND_VERTICAL, IDENT("S"));
  EXPECT_NE(pisn, nullptr) << "the service has started";
}

} // namespace
