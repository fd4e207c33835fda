#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

class FlatControlApiTest : public CGuiTestFixture {};

TEST_F(FlatControlApiTest, LegacyValuesBecomeRatioGluedOrFixedCoordinates) {
  enum EKind { RATIO, GLUED, FIXED };
  struct Case {
    SLONG slValue;
    EKind eKind;
    FLOAT fRatio;  // for a ratio
    SLONG slPixels; // glue offset or fixed value
  };
  const Case acase[] = {
      {900000, RATIO, 1.0f, 0},     {895000, RATIO, 0.5f, 0},       {890000, RATIO, 0.0f, 0},
      {800001, RATIO, -8.9999f, 0},
      {800000, GLUED, 0, -500000},  {300000, GLUED, 0, 0},          {299990, GLUED, 0, 10},
      {300005, GLUED, 0, -5},       {200001, GLUED, 0, 99999},      {200000, FIXED, 0, 200000},
      {0, FIXED, 0, 0},             {-5, FIXED, 0, -5},
  };
  for (const Case &c : acase) {
    CGNodeCoord *pgnc = guiCoordFromLegacyValue(c.slValue);
    ASSERT_NE(pgnc, nullptr);
    switch (c.eKind) {
    case RATIO: {
      ASSERT_TRUE(guiIsOfClass(pgnc, CGNCRatio::mdGetStaticType())) << c.slValue;
      const CGNCRatio *pr = static_cast<const CGNCRatio *>(pgnc);
      EXPECT_NEAR(pr->gncr_fRatio, c.fRatio, 1e-4) << c.slValue;
      EXPECT_EQ(pr->gncr_slOffset, 0);
      break;
    }
    case GLUED:
      ASSERT_TRUE(guiIsOfClass(pgnc, CGNCGlued::mdGetStaticType())) << c.slValue;
      EXPECT_EQ(static_cast<const CGNCGlued *>(pgnc)->gncg_slGlueOffset, c.slPixels) << c.slValue;
      break;
    case FIXED:
      ASSERT_TRUE(guiIsOfClass(pgnc, CGNCFixed::mdGetStaticType())) << c.slValue;
      EXPECT_EQ(static_cast<const CGNCFixed *>(pgnc)->gncf_slCoord, c.slPixels) << c.slValue;
      break;
    }
    memDeleteObject(pgnc);
  }
}

TEST_F(FlatControlApiTest, ALegacyRectangleLaysANodeOutInItsParent) {
  StartEngineGui(64, 64);
  IPlainNode *piParent = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 40, 30}), IDENT("Parent"));
  ASSERT_NE(piParent, nullptr);
  IPlainNode *piChild = guiCreatePlainNode(piParent->GetNode(), CGNodeRect(Box2l{0, 0, 1, 1}), IDENT("Child"));
  ASSERT_NE(piChild, nullptr);
  // Left 5 fixed, top at the middle, right 4 pixels from the far edge, bottom at the far edge.
  const SLONG asl[4] = {5, 895000, 299996, 900000};
  guiSetNodeLegacyRect(piChild->GetNode(), asl);
  const Box2l boxParent = guiGetAbsoluteBox(piParent->GetNode());
  const Box2l boxChild = guiGetAbsoluteBox(piChild->GetNode());
  EXPECT_EQ(boxChild.x0 - boxParent.x0, 5);
  EXPECT_EQ(boxChild.y0 - boxParent.y0, 15);
  EXPECT_EQ(boxChild.x1 - boxParent.x0, 36);
  EXPECT_EQ(boxChild.y1 - boxParent.y0, 30);
}

TEST_F(FlatControlApiTest, ControlsWhoseKindsAreMissingAndNullNodesAreRefusedWithAReport) {
  StartEngineGui(64, 64);
  CCodeGuardWatch cgw;
  dbgRearmCodeGuards();
  EXPECT_EQ(guiCreateHolderControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 10, 10}), IDENT("Holder")), nullptr);
  EXPECT_EQ(guiCreateLabelControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 10, 10}), IDENT("Label")), nullptr);
  const SLONG asl[4] = {0, 0, 900000, 900000};
  guiSetNodeLegacyRect(nullptr, asl);
  EXPECT_GE(cgw.Count(), 3);
}

} // namespace
