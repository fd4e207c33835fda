#include "core/base/CodeGuard.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/Profiles.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

class ColumnBarTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(512, 256);
    // The preference page normally provides the preserved data; the object stays the page's while it runs.
    if (guiGetPreservedDataPrefs() == nullptr) guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
  }
  void TearDown() override {
    StopEngineGui();
    guiSetPreservedDataPrefs(nullptr);
    CGuiTestFixture::TearDown();
  }
  // A 400 x 100 node with a 20-pixel column bar on top and three columns of a quarter each.
  IColumnBar *NodeWithBar(const char *strNode, SLONG slTop, IDENT idBar) {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, slTop, 400, slTop + 100}),
                                        IDENT(strNode));
    EXPECT_NE(pi, nullptr);
    IColumnBar *picb = IColumnBar::Attach(pi, GNS_TOP, 20, idBar);
    EXPECT_NE(picb, nullptr);
    if (picb == nullptr) return nullptr;
    IColumnBar::AddItem(picb, "Name", IDENT(), 0.25f, IDENT("Col.Name"));
    IColumnBar::AddItem(picb, "Size", IDENT(), 0.25f, IDENT("Col.Size"));
    IColumnBar::AddItem(picb, "Date", IDENT(), 0.25f, IDENT("Col.Date"));
    return picb;
  }
  static CColumnBar *Bar(IColumnBar *pi) { return static_cast<CColumnBar *>(pi->GetNode()); }
};

TEST_F(ColumnBarTest, ColumnsAreFractionsOfTheBar) {
  IColumnBar *pi = NodeWithBar("Node", 0, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(IColumnBar::Find(pi->GetNode() != nullptr ? guiGetNodeInterface(guiGetParent(pi->GetNode())) : nullptr,
                             IDENT("Bar")),
            pi);
  EXPECT_EQ(guiGetClientBox(guiGetParent(pi->GetNode())), (Box2l{0, 20, 400, 100}));
  EXPECT_EQ(Bar(pi)->GetClientWidth(), 400);
  EXPECT_EQ(IColumnBar::GetItemCount(pi), 3);
  EXPECT_EQ(IColumnBar::FindItem(pi, IDENT("Col.Date")), 2);
  EXPECT_EQ(IColumnBar::FindItem(pi, IDENT("Col.None")), -1);
  EXPECT_EQ(IColumnBar::GetColumnWidth(pi, IDENT("Col.Size"), 400), 100);
  EXPECT_FLOAT_EQ(IColumnBar::GetTotalRatio(pi), 0.75f);
  // Three quarters of the bar: the logical width stays the bar's own.
  EXPECT_EQ(Bar(pi)->CalculateLogicalSize(Box2l{0, 0, 400, 20}).x, 400);
  IColumnBar::AddItem(pi, "More", IDENT(), 0.75f, IDENT("Col.More"));
  // 1.5 of the bar: the content is 600 wide, so the node can scroll over the columns.
  EXPECT_EQ(Bar(pi)->CalculateLogicalSize(Box2l{0, 0, 400, 20}).x, 600);
  CStaticStackArray<IDENT> aid;
  IColumnBar::GetColumnIdents(pi, aid);
  ASSERT_EQ(aid.Count(), 4);
  EXPECT_EQ(aid[0], IDENT("Col.Name"));
  EXPECT_EQ(aid[3], IDENT("Col.More"));
}

TEST_F(ColumnBarTest, DraggingAHandleChangesTheRatioAndNeverBelowZero) {
  IColumnBar *pi = NodeWithBar("Node", 0, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  struct Case {
    INDEX iColumn;
    SLONG slDelta;
    FLOAT fExpected;
  };
  const Case acase[] = {
      {1, 40, 0.35f},   // 40 of 400 pixels adds a tenth
      {1, -20, 0.30f},
      {0, -100, 0.0f},  // exactly the column's width
      {2, -300, 0.0f},  // past its left edge: held at no width instead of -0.5
      {2, 0, 0.0f},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(testing::Message() << c.iColumn << " by " << c.slDelta);
    EXPECT_TRUE(Bar(pi)->ResizeColumn(c.iColumn, c.slDelta));
    EXPECT_NEAR(Bar(pi)->cb_acbiItems[c.iColumn].cbi_fSizeRatio, c.fExpected, 1e-6f);
  }
  CCodeGuardWatch cgw;
  EXPECT_FALSE(Bar(pi)->ResizeColumn(3, 10));
  EXPECT_EQ(cgw.Count(), 1);
}

TEST_F(ColumnBarTest, ABarWithoutWidthDoesNotDivideByZero) {
  IPlainNode *pn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 0, 50}), IDENT("Thin"));
  ASSERT_NE(pn, nullptr);
  IColumnBar *pi = IColumnBar::Attach(pn, GNS_TOP, 20, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  IColumnBar::AddItem(pi, "Name", IDENT(), 0.5f, IDENT("Col.Name"));
  EXPECT_EQ(Bar(pi)->GetClientWidth(), 0);
  EXPECT_TRUE(Bar(pi)->ResizeColumn(0, 40));
  EXPECT_FLOAT_EQ(Bar(pi)->cb_acbiItems[0].cbi_fSizeRatio, 0.5f);
}

TEST_F(ColumnBarTest, TwoBarsOfOneIdentifierStayInStep) {
  IColumnBar *pi1 = NodeWithBar("Left", 0, IDENT("Files"));
  IColumnBar *pi2 = NodeWithBar("Right", 120, IDENT("Files"));
  IColumnBar *piOther = NodeWithBar("Other", 240, IDENT("Else"));
  ASSERT_NE(pi1, nullptr);
  ASSERT_NE(pi2, nullptr);
  ASSERT_NE(piOther, nullptr);
  ASSERT_TRUE(Bar(pi1)->ResizeColumn(1, 40));
  EXPECT_NEAR(Bar(pi2)->cb_acbiItems[1].cbi_fSizeRatio, 0.35f, 1e-6f);
  EXPECT_NEAR(Bar(piOther)->cb_acbiItems[1].cbi_fSizeRatio, 0.25f, 1e-6f);
  // The record holds every column of the bar in order.
  auto *ppd = static_cast<CColumnBarPData *>(
      guiFindCustomData(guiGetPreservedDataHolder(), CColumnBarPData::mdGetStaticType(), IDENT("Files")));
  ASSERT_NE(ppd, nullptr);
  ASSERT_EQ(ppd->cbpd_acpdColumns.Count(), 3);
  EXPECT_EQ(ppd->cbpd_acpdColumns[1].cpd_idIdentifier, IDENT("Col.Size"));
  EXPECT_NEAR(ppd->cbpd_acpdColumns[1].cpd_fSizeRatio, 0.35f, 1e-6f);

  // A stored negative ratio (a damaged preference file) loads as no width.
  ppd->cbpd_acpdColumns[0].cpd_fSizeRatio = -0.5f;
  EXPECT_TRUE(Bar(pi2)->LoadColumns());
  EXPECT_EQ(Bar(pi2)->cb_acbiItems[0].cbi_fSizeRatio, 0.0f);
  EXPECT_FALSE(Bar(pi2)->LoadColumns());
}

TEST_F(ColumnBarTest, ABarWithoutIdentifierKeepsItsRatiosInMemory) {
  IColumnBar *pi = NodeWithBar("Node", 0, IDENT());
  ASSERT_NE(pi, nullptr);
  ASSERT_TRUE(Bar(pi)->ResizeColumn(0, 40));
  EXPECT_NEAR(Bar(pi)->cb_acbiItems[0].cbi_fSizeRatio, 0.35f, 1e-6f);
  EXPECT_EQ(guiGetPreservedDataHolder()->cdh_ccdCustomDatas.Count(), 0);
}

// With preserving forbidden every request for the holder replaces it: storing and the announcement that makes
// every bar load again must not reach a holder or record that a later request deleted (the sanitizer would
// see it), and nothing is kept for the other bar.
TEST_F(ColumnBarTest, ForbiddenPreservingKeepsNothingAndTouchesNoDeletedHolder) {
  guiGetPreservedDataPrefs()->pcdp_bForbiden = TRUE;
  IColumnBar *pi1 = NodeWithBar("Left", 0, IDENT("Files"));
  IColumnBar *pi2 = NodeWithBar("Right", 120, IDENT("Files"));
  ASSERT_NE(pi1, nullptr);
  ASSERT_NE(pi2, nullptr);
  ASSERT_TRUE(Bar(pi1)->ResizeColumn(1, 40));
  ASSERT_TRUE(Bar(pi1)->ResizeColumn(1, 40));
  EXPECT_NEAR(Bar(pi1)->cb_acbiItems[1].cbi_fSizeRatio, 0.45f, 1e-6f);
  EXPECT_NEAR(Bar(pi2)->cb_acbiItems[1].cbi_fSizeRatio, 0.25f, 1e-6f);
  EXPECT_FALSE(Bar(pi2)->LoadColumns());
  EXPECT_EQ(guiGetPreservedDataHolder()->cdh_ccdCustomDatas.Count(), 0);
}

} // namespace
