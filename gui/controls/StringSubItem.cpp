/*
 * Measures, paints and sorts a list cell holding one text. Size and painting use the same font, so
 * the measured width and height fit what is drawn. Sorting asks three sources in turn: the cell
 * types, an optional row order installed from outside, then the texts. That row order is a single
 * function pointer shared by all cells of this class.
 */
#include "gui/controls/StringSubItem.h"

#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/PaintingPrimitives.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CStringSubItem, CListControlSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const FONT = "Font.Default_Normal";

FStringCellRowOrder &RowOrder() {
  static FStringCellRowOrder s_pf = nullptr;
  return s_pf;
}

INDEX Sign(INDEX i) { return i < 0 ? -1 : (i > 0 ? 1 : 0); }

} // namespace

// Handing back the previous order lets a caller restore it later; null removes the order.
FStringCellRowOrder guiSetStringCellRowOrder(FStringCellRowOrder pf) {
  const FStringCellRowOrder pfOld = RowOrder();
  RowOrder() = pf;
  return pfOld;
}

SLONG CStringSubItem::GetHeight() { return guiGetTextHeight(ssi_strText.ConstData(), IDENT(FONT)) + 2; }

SLONG CStringSubItem::GetWidth() { return guiGetTextWidth(ssi_strText.ConstData(), IDENT(FONT)) + 5; }

BOOL CStringSubItem::Paint(CDrawPort *pdp) {
  const char *strColor = "ListControl.StringItemColor";
  if (lcs_pItem != nullptr && lcs_pItem->lci_bSelected) {
    const BOOL bInput = lcs_pItem->lci_pList != nullptr && guiGetFocusedControl() == lcs_pItem->lci_pList;
    strColor = bInput ? "ListControl.StringItemSelectedColor" : "ListControl.NoInputStringItemSelectedColor";
  }
  const SLONG w = lcs_boxCell.GetWidth(), h = lcs_boxCell.GetHeight();
  const SLONG wText = guiGetTextWidth(ssi_strText.ConstData(), IDENT(FONT));
  const SLONG hText = guiGetTextHeight(ssi_strText.ConstData(), IDENT(FONT));
  const ListViewMode eMode = lcs_pItem != nullptr ? lcs_pItem->GetViewMode() : LVM_DETAILS;
  // A cell without a row counts as a details cell and so keeps its own alignment.
  const INDEX iAlign = eMode == LVM_DETAILS ? ssi_eAlign : 1;
  // In a cell 100 wide with a text 40 wide, x is 5 for left, 30 for centred and 55 for right.
  SLONG x = 5;
  if (iAlign == 1) x = (w - wText) / 2;
  else if (iAlign == 2) x = w - 5 - wText;
  guiDrawText(pdp, x, (h - hText) / 2, IDENT(FONT), ssi_strText.ConstData(), IDENT(strColor), TRUE);
  return TRUE;
}

INDEX CStringSubItem::Compare(CListControlSubItem *plcsOther, BOOL bAscending) {
  INDEX iTypes = 0;
  if (CompareTypes(plcsOther, iTypes, bAscending)) return iTypes;
  if (plcsOther == nullptr) return 0;
  INDEX i = 0;
  if (RowOrder() != nullptr && lcs_pItem != nullptr && plcsOther->lcs_pItem != nullptr) {
    i = Sign(RowOrder()(lcs_pItem, plcsOther->lcs_pItem));
  }
  // Reached when no row order is installed, a row is missing, or the order answers 0. Sign cuts
  // results to -1, 0 or 1, so an order answering 7 gives 1 ascending and -1 descending.
  if (i == 0) i = Sign(strCompareNoCase(ssi_strText.ConstData(), static_cast<CStringSubItem *>(plcsOther)->ssi_strText.ConstData()));
  return bAscending ? i : -i;
}

BOOL CStringSubItem::GetTypeAheadText(CString &strText) {
  strText = ssi_strText;
  return TRUE;
}
