// The flat API's tree-grid forwarders on a tree grid made by its control type.

#include "gui/advanced/tests/TreeGridTestSupport.h"

#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

namespace {

// Drives a tree grid solely through the flat guiTreeGrid functions, which take the IGuiObject of a
// control made by its type name, or a row pointer. MakeFlatTree creates that control and hands
// back its node interface. The first test builds columns and rows, then checks text, controls,
// data, order, selection, focus and clearing against each other, so later steps depend on the
// state left by earlier ones. The second passes a wrong control, a foreign row and a null row, and
// expects neutral answers and unchanged state.
class TreeGridFlatTest : public CTreeGridTest {
protected:
  IGuiObject *MakeFlatTree() {
    CBaseControl *pbc = guiCreateControl(Page(), IDENT("Control.TreeGrid"), CGNodeRect(Box2l{0, 0, 200, 150}), IDENT("T"));
    EXPECT_NE(pbc, nullptr);
    return guiGetNodeInterface(pbc);
  }
};

TEST_F(TreeGridFlatTest, TheForwardersReachTheTreeGrid) {
  IGuiObject *pi = MakeFlatTree();
  guiTreeGridAddColumn(pi, "Name", IDENT(), 0.5f, IDENT());
  guiTreeGridAddColumn(pi, "Size", IDENT(), 0.5f, IDENT("Bytes"));
  CTreeGridItem *ptgiA = guiTreeGridAddItem(pi, nullptr, TRUE, FALSE, FALSE, IDENT("A"));
  CTreeGridItem *ptgiA1 = guiTreeGridAddItem(pi, ptgiA, FALSE, FALSE, FALSE, IDENT("A1"));
  CTreeGridItem *ptgiA2 = guiTreeGridAddItem(pi, ptgiA, FALSE, FALSE, FALSE, IDENT("A2"));
  ASSERT_NE(ptgiA2, nullptr);
  // A column without an identifier is found by its caption.
  guiTreeGridSetItemText(ptgiA1, IDENT("Name"), "first", 0);
  guiTreeGridSetItemText(ptgiA1, IDENT("Bytes"), "12", 0);
  EXPECT_STREQ(guiTreeGridGetItemText(ptgiA1, IDENT("Name")).ConstData(), "first");
  EXPECT_STREQ(guiTreeGridGetItemText(ptgiA1, IDENT("Bytes")).ConstData(), "12");
  CBaseControl *pbc = guiTreeGridSetItemControl(ptgiA2, IDENT("Bytes"), IDENT("Control.Holder"), IDENT());
  ASSERT_NE(pbc, nullptr);
  EXPECT_EQ(guiTreeGridGetItemControl(ptgiA2, IDENT("Bytes")), pbc);
  guiTreeGridSetItemData(ptgiA1, 77);
  EXPECT_EQ(guiTreeGridGetItemData(ptgiA1), 77u);
  EXPECT_EQ(guiGetItemIdentifier(ptgiA2), IDENT("A2"));
  CStaticStackArray<CTreeGridItem *> aptgi;
  guiTreeGridGetChildItems(pi, ptgiA, aptgi);
  ASSERT_EQ(aptgi.Count(), 2);
  EXPECT_EQ(aptgi[1], ptgiA2);
  EXPECT_EQ(guiTreeGridGetNextItem(ptgiA1), ptgiA2);
  EXPECT_EQ(guiTreeGridGetPreviousItem(ptgiA2), ptgiA1);
  guiTreeGridSelectItem(pi, ptgiA2);
  EXPECT_TRUE(guiTreeGridIsItemSelected(pi, ptgiA2));
  guiTreeGridDeselectItem(pi, ptgiA2);
  EXPECT_FALSE(guiTreeGridIsItemSelected(pi, ptgiA2));
  guiTreeGridSetFocusedItem(pi, ptgiA1);
  EXPECT_EQ(guiTreeGridGetFocusedItem(pi), ptgiA1);
  // The deselection above left nothing selected, so the list falls back to the focused row and
  // holds A1 alone.
  aptgi.Clear();
  guiTreeGridGetSelectedItems(pi, aptgi);
  ASSERT_EQ(aptgi.Count(), 1);
  EXPECT_EQ(aptgi[0], ptgiA1);
  guiTreeGridShowGrid(pi, FALSE);
  guiTreeGridUseExpandIcon(pi, FALSE);
  // The mask covers both bits, so a setter that failed to clear its own flag would leave a value
  // other than 0.
  EXPECT_EQ(guiGetTreeGridControl(pi)->tgc_ulFlags & (TGF_SHOWGRID | TGF_USE_EXPAND_ICON), 0u);
  guiTreeGridClear(pi);
  aptgi.Clear();
  // A null parent asks for the root rows. Clearing also has to drop the focus, which still pointed
  // at A1.
  guiTreeGridGetChildItems(pi, nullptr, aptgi);
  EXPECT_EQ(aptgi.Count(), 0);
  EXPECT_EQ(guiTreeGridGetFocusedItem(pi), nullptr);
}

TEST_F(TreeGridFlatTest, AnotherControlOrAnotherTreesRowIsRefused) {
  IGuiObject *pi = MakeFlatTree();
  IGuiObject *piOther = MakeFlatTree();
  CTreeGridItem *ptgiOther = guiTreeGridAddItem(piOther, nullptr, FALSE, FALSE, FALSE, IDENT("O"));
  ASSERT_NE(ptgiOther, nullptr);
  CBaseControl *pbcHolder = guiCreateControl(Page(), IDENT("Control.Holder"), CGNodeRect(Box2l{0, 0, 10, 10}), IDENT());
  IGuiObject *piHolder = guiGetNodeInterface(pbcHolder);
  // Counting starts after the set-up, so reports from creating the controls can't help reach the
  // minimum below.
  CGuardReports gr;
  EXPECT_EQ(guiTreeGridAddItem(piHolder, nullptr, FALSE, FALSE, FALSE, IDENT("X")), nullptr);
  guiTreeGridSelectItem(pi, ptgiOther);
  guiTreeGridSetFocusedItem(pi, ptgiOther);
  EXPECT_EQ(guiTreeGridGetFocusedItem(pi), nullptr);
  EXPECT_EQ(guiGetTreeGridControl(pi)->tgc_atgnSelection.Count(), 0);
  EXPECT_EQ(guiTreeGridGetItemData(nullptr), 0u);
  // Four calls with bad arguments were made above. The bound is a minimum, so extra reports from a
  // single call do not fail the test.
  EXPECT_GE(gr.Count(), 3);
}

} // namespace
