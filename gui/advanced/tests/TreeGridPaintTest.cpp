// The tree grid's layout and painting: column edges, cell and icon positions, the extent of subtrees and
// the row backgrounds read back from the canvas.

#include "gui/advanced/tests/TreeGridTestSupport.h"

#include "core/base/Memory.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

namespace {

constexpr COLOR WHITE = 0xFFFFFFFF;
constexpr COLOR GRID = 0xFFD4D0C8;

// Two columns that split the client between them.
class CTwoColumnTree : public CTestTree {
public:
  FLOAT tct_afRatios[2] = {0.6f, 0.4f};
  void CreateColumns() override {
    AddColumn("Name", IDENT(), tct_afRatios[0], IDENT("Name"));
    AddColumn("Size", IDENT(), tct_afRatios[1], IDENT("Size"));
  }
};

class TreeGridPaintTest : public CTreeGridTest {};

// The tree's box is 103 wide: a one-pixel border each side leaves a client of 101.
TEST_F(TreeGridPaintTest, ColumnsTakeTheirTruncatedShareOfTheClientWidth) {
  CTwoColumnTree *ptt = MakeTree<CTwoColumnTree>(Box2l{0, 0, 103, 100});
  CTreeGridNode *ptgn = ptt->AddNode(nullptr, FALSE, FALSE, FALSE, IDENT("R"));
  ptt->SetNodeText(ptgn, 0, "a", IDENT());
  ptt->SetNodeText(ptgn, 1, "b", IDENT());
  guiInvalidateNodeLayout(ptt);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(guiGetClientBox(ptt).GetWidth(), 101);
  EXPECT_EQ(guiGetLogicalSize(ptt).x, 101);
  // Column 1 starts at 60: its cell 4 further. Column 0's cell: the icon column 12 and two margins of 4.
  EXPECT_EQ(ptgn->GetValue(1)->tgv_slPosX, 64);
  EXPECT_EQ(ptgn->GetValue(0)->tgv_slPosX, 20);
  // A control cell spans from its left to the column's right edge, over the row.
  CBaseControl *pbc = ptt->SetNodeControl(ptgn, 1, IDENT("Control.Holder"));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pbc), (Box2l{64, 0, 100, 15}));
}

TEST_F(TreeGridPaintTest, ACellIconIsCentredOnAFifteenPixelHeightTruncatingTheHalf) {
  struct Case {
    SLONG slHeight;
    SLONG slIconY;
  };
  // A row at y 30: 0.5 x (20 - 15) + 30 = 32.5 and 0.5 x (10 - 15) + 30 = 27.5.
  const Case acase[] = {{20, 32}, {10, 27}, {15, 30}};
  CTestTree *ptt = MakeTree<CTestTree>(Box2l{0, 0, 202, 200});
  CTreeGridNode *ptgnFirst = ptt->AddNode(nullptr, FALSE, FALSE, FALSE, IDENT("First"));
  ptgnFirst->tgn_slHeight = 30;
  CTreeGridNode *ptgn = ptt->AddNode(nullptr, FALSE, FALSE, FALSE, IDENT("R"));
  ptt->SetNodeText(ptgn, 0, "r", IDENT("Icon.Blue"));
  for (const Case &c : acase) {
    SCOPED_TRACE(c.slHeight);
    ptgn->tgn_slHeight = c.slHeight;
    guiInvalidateNodeLayout(ptt);
    ASSERT_TRUE(StepUntilIdle());
    const CTreeGridTextValue *ptgtv = static_cast<const CTreeGridTextValue *>(ptgn->GetValue(0));
    EXPECT_EQ(ptgn->tgn_slTop, 30);
    EXPECT_EQ(ptgtv->tgtv_slIconY, c.slIconY);
    EXPECT_EQ(ptgtv->tgtv_slIconX, 20);
    EXPECT_EQ(ptgtv->tgtv_slPositionX, 39);
    EXPECT_EQ(ptgn->tgn_slBottom, 30 + c.slHeight);
    // The 8-pixel expand icon: (12 - 8) / 2 + 4 across, (height - 8) / 2 down.
    EXPECT_EQ(ptgn->tgn_slExpandIconX, 6);
    EXPECT_EQ(ptgn->tgn_slExpandIconY, 30 + (c.slHeight - 8) / 2);
  }
}

TEST_F(TreeGridPaintTest, LevelsIndentByTwelveWithOrWithoutTheExpandIcon) {
  struct Case {
    BOOL bIcon;
    SLONG aslCellX[3]; // the first cell's left at levels 0, 1 and 2
    SLONG aslIconX[3];
  };
  const Case acase[] = {
      {TRUE, {20, 32, 44}, {6, 18, 30}},
      {FALSE, {4, 16, 28}, {4, 16, 28}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.bIcon);
    CTestTree *ptt = MakeTree<CTestTree>(Box2l{0, 0, 202, 200});
    ptt->SetUseExpandIcon(c.bIcon);
    ptt->tt_atrRoots = {{"A", TRUE}};
    ptt->tt_mapChildren["A"] = {{"A1", TRUE}};
    ptt->tt_mapChildren["A1"] = {{"A11", FALSE}};
    ptt->Rebuild();
    ptt->ExpandNode(ptt->Row("A"));
    ASSERT_TRUE(StepUntilIdle());
    const char *astrRows[3] = {"A", "A1", "A11"};
    for (INDEX i = 0; i < 3; i++) {
      CTreeGridNode *ptgn = ptt->Row(astrRows[i]);
      ASSERT_NE(ptgn, nullptr) << astrRows[i];
      EXPECT_EQ(ptgn->GetValue(0)->tgv_slPosX, c.aslCellX[i]) << astrRows[i];
      EXPECT_EQ(ptgn->tgn_slExpandIconX, c.aslIconX[i]) << astrRows[i];
      EXPECT_EQ(ptgn->tgn_slTop, 15 * i);
    }
    EXPECT_EQ(ptt->Row("A")->tgn_slBottom, 45);
    EXPECT_EQ(ptt->GetPreferredHeight(), 45);
    guiDestroyObject(guiGetNodeInterface(ptt));
    ASSERT_TRUE(StepUntilIdle());
  }
}

// Client origin at window (1, 17): the border, then the 16-pixel column bar.
TEST_F(TreeGridPaintTest, AnEmptyTreePaintsItsBackgroundAndTheColumnLines) {
  CTwoColumnTree *ptt = memNew<CTwoColumnTree>();
  ptt->tct_afRatios[0] = 0.5f;
  ptt->tct_afRatios[1] = 0.5f;
  SetUpTree(ptt, Box2l{0, 0, 103, 100}, "Control.TreeGrid");
  PaintAll();
  SaveImage();
  EXPECT_EQ(guiGetLogicalSize(ptt).y, guiGetClientBox(ptt).GetHeight()) << "no rows: the client's height";
  // Column lines at x 50 and 100 of the client.
  EXPECT_EQ(Pixel(1 + 50, 60), GRID);
  EXPECT_EQ(Pixel(1 + 100, 60), GRID);
  EXPECT_EQ(Pixel(1 + 49, 60), WHITE);
  EXPECT_EQ(Pixel(1 + 25, 17), WHITE);
  ptt->SetShowGrid(FALSE);
  PaintAll();
  EXPECT_EQ(Pixel(1 + 50, 60), WHITE);
}

TEST_F(TreeGridPaintTest, RowsAreFilledByTheirStateAndWhetherTheTreeHasTheInput) {
  struct Case {
    const char *strFocused;
    BOOL bInput;
    COLOR acolRows[3]; // A, B, C; B and C are selected
  };
  const Case acase[] = {
      {"C", TRUE, {WHITE, 0xFFFFF7E1, 0xFFF9EACA}},
      {"A", TRUE, {0xFFDCE2F0, 0xFFFFF7E1, 0xFFFFF7E1}},
      {"C", FALSE, {WHITE, 0xFFFFFBF0, 0xFFFCF4E4}},
      {"A", FALSE, {0xFFEDF0F7, 0xFFFFFBF0, 0xFFFFFBF0}},
  };
  CTestTree *ptt = MakeTree<CTestTree>(Box2l{0, 0, 202, 120});
  ptt->tt_atrRoots = {{"A"}, {"B"}, {"C"}};
  ptt->Rebuild();
  ptt->SelectNode(ptt->Row("B"));
  ptt->SelectNode(ptt->Row("C"));
  for (const Case &c : acase) {
    SCOPED_TRACE(std::string(c.strFocused) + (c.bInput ? " with input" : " without"));
    ptt->SetFocusedNode(ptt->Row(c.strFocused));
    guiSetFocusedControl(c.bInput ? ptt : nullptr);
    PaintAll();
    ASSERT_EQ(guiGetFocusedControl() == ptt, c.bInput);
    for (INDEX i = 0; i < 3; i++) {
      // The middle of each row, right of its text; a filled row has a grid line on its top.
      const PIX y = 17 + 15 * i + 7;
      EXPECT_EQ(Pixel(150, y), c.acolRows[i]) << i << std::hex << " " << Pixel(150, y);
      if (c.acolRows[i] != WHITE) {
        EXPECT_EQ(Pixel(150, 17 + 15 * i), GRID) << i;
      }
    }
    EXPECT_EQ(Pixel(150, 17 + 45 + 7), WHITE) << "below the rows";
  }
}

TEST_F(TreeGridPaintTest, ARowAboveTheViewIsPaintedWhenItsExpandedChildrenReachIntoIt) {
  CTestTree *ptt = MakeTree<CTestTree>(Box2l{0, 0, 202, 60});
  ptt->tgc_ulFlags &= ~ULONG(TGF_AUTO_EXPAND);
  ptt->tt_atrRoots = {{"A", TRUE}, {"B"}};
  ptt->tt_mapChildren["A"] = {{"A1"}, {"A2"}, {"A3"}, {"A4"}, {"A5"}, {"A6"}};
  ptt->Rebuild();
  ptt->ExpandNode(ptt->Row("A"));
  ptt->SelectNode(ptt->Row("A3"));
  ASSERT_TRUE(StepUntilIdle());
  guiSetPhysicalOffset(ptt, {0, 20});
  PaintAll();
  SaveImage();
  ASSERT_EQ(guiGetPhysicalOffset(ptt).y, 20);
  // A3's row runs from 45 to 60: window rows 17 + 45 - 20 = 42 to 57.
  EXPECT_EQ(Pixel(150, 42 + 7), 0xFFFFFBF0);
  EXPECT_EQ(Pixel(150, 42 - 8), WHITE) << "A2, not selected";
}

} // namespace
