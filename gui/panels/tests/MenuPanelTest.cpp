// Menu panels: where they open beside their anchor, how big they are, what an empty one shows, their
// priority, and that one open chain replaces another.

#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Sections have no width of their own (the menu's 120) and are 22 high; the menu's border adds 2 a side.
void FillSections(ULONG ulCount, IMenuPanel *pimp) {
  for (ULONG i = 0; i < ulCount; i++) pimp->AddSection("");
}


class MenuPanel : public CPanelTest {};

TEST_F(MenuPanel, OpensBesideItsAnchorOrOnTheOtherSideAndStaysInsideTheBounds) {
  struct Case {
    const char *strCase;
    ULONG ulSections;
    Box2l boxAnchor;
    INDEX iDirection;
    Box2l boxExpected;
  };
  // The root is the desktop, 1920 x 1080. One section: 124 x 26 outside; fifty: 124 x 1104, more than the
  // desktop is high.
  const Case acases[] = {
      {"below", 1, {10, 10, 30, 20}, GNS_BOTTOM, {10, 20, 134, 46}},
      {"above", 1, {10, 100, 30, 110}, GNS_TOP, {10, 74, 134, 100}},
      {"right", 1, {10, 10, 30, 20}, GNS_RIGHT, {30, 10, 154, 36}},
      {"left", 1, {150, 10, 170, 20}, GNS_LEFT, {26, 10, 150, 36}},
      {"right at the right edge opens left", 1, {1820, 10, 1840, 20}, GNS_RIGHT, {1696, 10, 1820, 36}},
      {"below at the bottom edge opens above", 1, {10, 1070, 30, 1078}, GNS_BOTTOM, {10, 1044, 134, 1070}},
      {"sideways past the bottom moves up by the overflow", 1, {10, 1070, 30, 1078}, GNS_RIGHT,
       {30, 1054, 154, 1080}},
      {"fits nowhere: moved into the bounds and cut by them", 50, {10, 500, 30, 510}, GNS_BOTTOM,
       {10, 0, 134, 1080}},
      {"never narrower than the anchor", 1, {10, 10, 170, 20}, GNS_BOTTOM, {10, 20, 174, 46}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strCase);
    CCustomMenuFiller cmf(c.ulSections, &FillSections);
    IMenuPanel *pimp = guiSpawnMenu(Root(), &cmf, nullptr, c.boxAnchor, GNodeSide(c.iDirection), FALSE);
    ASSERT_NE(pimp, nullptr);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(BoxOf(pimp), c.boxExpected);
    guiDestroyNode(pimp->GetNode());
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(MenuPanel, ASideOutsideTheFourIsReportedAndOpensBelow) {
  CCustomMenuFiller cmf(1, &FillSections);
  CGuardWatch gw;
  IMenuPanel *pimp = guiSpawnMenu(Root(), &cmf, nullptr, Box2l{10, 10, 30, 20}, GNodeSide(7), FALSE);
  EXPECT_EQ(gw.Count(), 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(BoxOf(pimp), (Box2l{10, 20, 134, 46}));
}

TEST_F(MenuPanel, AnEmptyMenuShowsOneEmptyItemAndUnsizedEntriesAre120By17) {
  IMenuPanel *pimp = guiSpawnMenu(Root(), nullptr, nullptr, Box2l{10, 10, 12, 12}, GNS_BOTTOM, FALSE);
  ASSERT_NE(pimp, nullptr);
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  ASSERT_EQ(apgn.Count(), 1);
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("(empty)"));

  // An entry that names no size of its own.
  IMenuPanel *pimpPlain = guiCreateMenuPanel(Root(), CGNodeRect(0, 0, 10, 10), nullptr, IDENT());
  CGuiNode *pgnPlain = Node("Plain", pimpPlain->GetNode(), Box2l{0, 0, 1, 1});
  PanelOf(pimpPlain)->RegisterEntry(pgnPlain);
  pimpPlain->Spawn(Box2l{10, 10, 12, 12}, GNS_BOTTOM);
  ASSERT_TRUE(StepUntilIdle());
  const Box2l boxClient = guiGetClientBox(pimpPlain->GetNode());
  EXPECT_EQ(boxClient.GetWidth(), 120);
  EXPECT_EQ(boxClient.GetHeight(), 17);
  EXPECT_EQ(guiGetAbsoluteBox(pgnPlain).GetHeight(), 17);
}

TEST_F(MenuPanel, AMenuLiesAboveItsMaster) {
  CGuiNode *pgnButton = Node("Button", nullptr, Box2l{10, 10, 30, 20});
  IMenuPanel *pimp = guiSpawnMenu(Root(), nullptr, pgnButton, Box2l{10, 10, 30, 20}, GNS_BOTTOM, FALSE);
  EXPECT_EQ(PanelOf(pimp)->GetPriority(), 150000);
  // A menu whose master is a menu lies above it.
  IMenuPanel *pimpSub = guiCreateMenuPanel(Root(), CGNodeRect(0, 0, 10, 10), pimp->GetNode(), IDENT());
  EXPECT_EQ(PanelOf(pimpSub)->GetPriority(), 150010);
}

TEST_F(MenuPanel, SpawningOutsideTheOpenChainDestroysIt) {
  IMenuPanel *pimpA = guiSpawnMenu(Root(), nullptr, nullptr, Box2l{10, 10, 30, 20}, GNS_BOTTOM, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetTopMenu(), pimpA);
  IMenuPanel *pimpB = guiSpawnMenu(Root(), nullptr, nullptr, Box2l{100, 10, 130, 20}, GNS_BOTTOM, FALSE);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetTopMenu(), pimpB);
  EXPECT_EQ(MenuCount(), 1);
}

} // namespace
