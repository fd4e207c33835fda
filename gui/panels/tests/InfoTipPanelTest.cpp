// The info-tip panel: its own window shows the tip background inside a thin black frame, and it lies above an
// open menu.

#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinPreferences.h"
#include "gui/panels/InfoTipPanel.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace {

class InfoTipPanel : public CPanelTest {};

TEST_F(InfoTipPanel, ShowsTheTipBackgroundInsideAThinFrameInItsOwnWindow) {
  IInfoTipPanel *piitp =
      guiCreateInfoTipPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(20, 20, 80, 50), IDENT());
  ASSERT_NE(piitp, nullptr);
  ASSERT_TRUE(StepUntilIdle());
  CCanvas *pcnv = IWindowAugment::Find(piitp->GetNode())->GetCanvas();
  ASSERT_NE(pcnv, nullptr);
  // The canvas has the size of the tip's box alone: 80 - 20 = 60 wide and 50 - 20 = 30 high.
  ASSERT_EQ(pcnv->cv_pixWidth, 60);
  ASSERT_EQ(pcnv->cv_pixHeight, 30);
  const COLOR *pcol = static_cast<const COLOR *>(pcnv->cv_pgsSurface->gs_pColorBits);
  // Rows follow each other with the 60 pixels asserted above as their stride, so (30, 15) is
  // element 15 * 60 + 30 = 930.
  auto Pixel = [&](PIX x, PIX y) { return pcol[y * 60 + x]; };
  const COLOR colBack = guiGetColor(IDENT("Color.InfoTip_Back"));
  EXPECT_EQ(colBack, 0xFFFFFFE1);
  struct Case {
    PIX x, y;
    COLOR col;
  };
  // Black at (0, 0) and background at (1, 1) make the frame one pixel thick; (59, 29) and (58, 28)
  // show the same at the opposite corner.
  const Case acases[] = {
      {0, 0, 0xFF000000}, {59, 29, 0xFF000000}, {30, 0, 0xFF000000}, {0, 15, 0xFF000000},
      {1, 1, colBack},    {58, 28, colBack},    {30, 15, colBack},
  };
  for (const Case &c : acases) EXPECT_EQ(Pixel(c.x, c.y), c.col) << c.x << ", " << c.y;
}

TEST_F(InfoTipPanel, LiesAboveAnOpenMenu) {
  IMenuPanel *pimp = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), nullptr, nullptr, Box2l{10, 10, 40, 20},
                                  GNS_BOTTOM, FALSE);
  IInfoTipPanel *piitp =
      guiCreateInfoTipPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(20, 20, 80, 50), IDENT());
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(piitp->GetNode()->GetPriority(), 200000);
  // The menu's priority is compared as well as the fixed number, so a raised menu priority fails
  // here even while the tip keeps its own.
  EXPECT_GT(piitp->GetNode()->GetPriority(), pimp->GetNode()->GetPriority());
  // Siblings are ordered by priority, the highest first.
  CStaticStackArray<CGuiNode *> apgn;
  guiGetChildren(guiGetRootNode(), apgn);
  // -1 stands for not found. Both asserts must come before the comparison, because a tip missing
  // from the children would otherwise pass as -1 < iMenu.
  INDEX iTip = -1, iMenu = -1;
  for (INDEX i = 0; i < apgn.Count(); i++) {
    if (apgn[i] == piitp->GetNode()) iTip = i;
    if (apgn[i] == pimp->GetNode()) iMenu = i;
  }
  ASSERT_GE(iTip, 0);
  ASSERT_GE(iMenu, 0);
  EXPECT_LT(iTip, iMenu);
}

} // namespace
