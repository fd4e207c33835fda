/*
 * Keeps a list of items, each a row or icon made of cells, and lays them out, paints them, and
 * handles their selection, focus, sorting, filtering and type-ahead. The layout pass stores a box
 * in each item and cell, and painting, hit testing and focus movement read those boxes, so they
 * depend on a layout having run. Mouse events go to the item under the pointer first and then to
 * the list, while keys reach the list through a shared command handler or as typed text. Focus and
 * anchor are indices into the shown items, so code that reorders the array holds the focused item
 * by pointer and looks its index up again. Filtering moves items to a second owned array, and
 * restoring brings them back.
 */
#include "gui/controls/ListControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Timer.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyboardState.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ListViewMode)
  MD_VALUE(LVM_DETAILS, "Details")
  MD_VALUE(LVM_ICON_FORCED, "Icon forced")
  MD_VALUE(LVM_ICON_PREFERRED, "Icon preferred")
MD_END_ENUM();
MD_BEGIN_CLASS(CListControlSubItem, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CListControlItem, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CListControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IListControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const HANDLER_NAME = "CommandHandler.ListControl";

// Both edges count as inside. Rows at y 0 to 18 and 18 to 36 therefore both contain y = 18, and
// ItemAt settles it in favour of the lower index.
BOOL Contains(const Box2l &box, const Vector2l &v) {
  return box.x0 <= v.x && v.x <= box.x1 && box.y0 <= v.y && v.y <= box.y1;
}

// Reduces the result to -1, 0 or 1, so that callers can negate it to reverse the order.
INDEX CompareClassNames(const CObject *p1, const CObject *p2) {
  const INDEX i = strCompareNoCase(p1->mdGetDataType()->GetNameText(), p2->mdGetDataType()->GetNameText());
  return i < 0 ? -1 : (i > 0 ? 1 : 0);
}

Time ClockNow() { return timGetTime(); }

void Outline(FLOAT x0, FLOAT y0, FLOAT x1, FLOAT y1, COLOR col) {
  gfuDrawRectangle(Box3f::FromCorners({x0, y0, 0.0f}, {x1, y1, 0.0f}), col, GFU_LINE_SOLID);
}

} // namespace

// ---- Cells --------------------------------------------------------------------------------------------------

INDEX CListControlSubItem::CompareTypes(CListControlSubItem *plcsOther, INDEX &iResult, BOOL bAscending) {
  // Returns 1 and fills iResult when the two cells are of different classes, which settles the
  // comparison. On 0 the classes match or there is no other cell, iResult is left untouched and
  // the caller has to compare the contents itself.
  if (plcsOther == nullptr || plcsOther->mdGetDataType() == mdGetDataType()) return 0;
  iResult = CompareClassNames(this, plcsOther);
  if (!bAscending) iResult = -iResult;
  return 1;
}

// Turns a modified click on a cell into a filter mode, with this cell as the reference.
// Ctrl+Alt+left gives mode 4, which keeps the items equal to it, and Ctrl+Alt+right gives mode 3,
// which hides them. Adding Shift gives modes 2 and 1, which hide the items on one side of it.
// Alt+Shift with right or left hides the marked or the unmarked items. Other combinations return
// 0, so the click goes on to its normal handling.
INDEX CListControlSubItem::OnFilterClick(MouseEventType met, const Vector2l &) {
  const ULONG ulMods = guiGetModifierState();
  const BOOL bCtrl = (ulMods & KEY_MOD_CTRL) != 0, bAlt = (ulMods & KEY_MOD_ALT) != 0;
  const BOOL bShift = (ulMods & KEY_MOD_SHIFT) != 0;
  const BOOL bLeft = met == MET_LMOUSE_DOWN, bRight = met == MET_RMOUSE_DOWN;
  INDEX iMode = 0;
  if (bCtrl) {
    if (bAlt && bLeft) iMode = bShift ? 2 : 4;
    if (bAlt && bRight) iMode = bShift ? 1 : 3;
  } else if (bAlt && bShift) {
    if (bLeft) iMode = 6;
    if (bRight) iMode = 5;
  }
  if (iMode == 0 || lcs_pItem == nullptr || lcs_pItem->lci_pList == nullptr) return 0;
  lcs_pItem->lci_pList->FilterItems(lcs_iColumn, this, iMode);
  return 1;
}

// ---- Items --------------------------------------------------------------------------------------------------

CListControlItem::~CListControlItem() {
  // The item owns its cells, so a cell must not be added to two items.
  for (INDEX i = 0; i < lci_apSubItems.Count(); i++) memDeleteObject(lci_apSubItems[i]);
  lci_apSubItems.Clear();
}

// Takes ownership of the cell and gives it the links FilterItems relies on. The cell lands at the
// end of the array while other methods index that array by column, so cells have to be added in
// column order, without gaps.
void CListControlItem::AddSubItem(INDEX iColumn, CListControlSubItem *plcs) {
  plcs->lcs_pItem = this;
  plcs->lcs_iColumn = iColumn;
  lci_apSubItems.Push(plcs);
}

// A placeholder for a column without content. It keeps the cells after it at their column's index.
void CListControlItem::AddEmptySubItem(INDEX iColumn) { AddSubItem(iColumn, memNew<CListControlSubItem>()); }

ListViewMode CListControlItem::GetViewMode() { return lci_pList != nullptr ? lci_pList->lst_eViewMode : LVM_DETAILS; }

// An item outside a list shows no cells. CalculateSize relies on this when it reads lci_pList
// after the check.
BOOL CListControlItem::IsCellShown(INDEX i) { return lci_pList != nullptr && lci_pList->IsColumnShown(i, GetViewMode()); }

// Stops at the first cell that answers with something other than 0; later cells are not asked.
INDEX CListControlItem::AskSubItems() {
  for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
    if (lci_apSubItems[i]->AnswerSubItems() != 0) return 1;
  }
  return 0;
}

// Places the shown cells relative to the item's own corner and returns the item's size. Hidden
// cells keep their old boxes. The list adds the item's position afterwards, in
// CalculateLogicalSize.
Vector2l CListControlItem::CalculateSize(const Box2l &boxClient) {
  const SLONG W = boxClient.GetWidth();
  const ListViewMode eMode = GetViewMode();
  if (eMode == LVM_DETAILS) {
    // The row height is found in a pass of its own because each cell's box spans the height of the
    // tallest shown cell.
    SLONG H = 0;
    for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
      if (IsCellShown(i)) H = std::max(H, lci_apSubItems[i]->GetHeight());
    }
    SLONG x = 0;
    for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
      if (!IsCellShown(i)) continue;
      const ListColumn &lc = lci_pList->lst_aColumns[i];
      // A ratio is a share of the client width: 0.25 of 400 gives 100 pixels. Other widths are
      // pixels already. Fractions are cut off.
      const SLONG w = SLONG(lc.lcol_bRatioWidth ? FLOAT(W) * lc.lcol_fWidth : lc.lcol_fWidth);
      lci_apSubItems[i]->lcs_boxCell = Box2l{x, 0, x + w, H};
      x += w;
    }
    return {x, H};
  }
  if (eMode == LVM_ICON_FORCED) {
    const SLONG slW = lci_pList->lst_slItemWidth, slH = lci_pList->lst_slItemHeight;
    SLONG y = 0;
    // The first shown cell gets the list's fixed item size, and the rest are stacked below at
    // their own heights. With a size of 64 by 64 and two further cells 14 high, the item becomes
    // 64 by 92.
    BOOL bFirst = TRUE;
    for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
      if (!IsCellShown(i)) continue;
      CListControlSubItem *plcs = lci_apSubItems[i];
      if (bFirst) {
        plcs->lcs_boxCell = Box2l{0, 0, slW, slH};
        y = slH;
        bFirst = FALSE;
      } else {
        const SLONG h = plcs->GetHeight();
        plcs->lcs_boxCell = Box2l{0, y, slW, y + h};
        y += h;
      }
    }
    return {slW, y};
  }
  if (eMode == LVM_ICON_PREFERRED) {
    // The widest shown cell sets the item's width and the others are centred in it. With a width
    // of 80, a cell 50 wide lies from 15 to 65.
    SLONG M = 0;
    for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
      if (IsCellShown(i)) M = std::max(M, lci_apSubItems[i]->GetWidth());
    }
    SLONG y = 0;
    for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
      if (!IsCellShown(i)) continue;
      CListControlSubItem *plcs = lci_apSubItems[i];
      const SLONG w = plcs->GetWidth(), h = plcs->GetHeight();
      plcs->lcs_boxCell = Box2l{M / 2 - w / 2, y, M / 2 + w / 2, y + h};
      y += h;
    }
    return {M, y};
  }
  return {0, 0};
}

// Each cell draws into a sub-port cut to its box, so its own coordinates start at the cell's
// corner.
BOOL CListControlItem::Paint(CDrawPort *pdp) {
  for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
    if (!IsCellShown(i)) continue;
    CDrawPort dpCell = pdp->GetSubDrawPort(lci_apSubItems[i]->lcs_boxCell);
    lci_apSubItems[i]->Paint(&dpCell);
  }
  return TRUE;
}

// Items of different classes are ordered by class name whatever the column, which keeps items of
// one class together after a sort. Within a class the two cells of the column decide, and they
// receive the column's direction. A column that either item has no cell for counts as equal, so
// the next sort column gets its turn.
INDEX CListControlItem::Compare(CListControlItem *plciOther, INDEX iColumn) {
  const BOOL bAscending = lci_pList != nullptr && iColumn >= 0 && iColumn < lci_pList->lst_aColumns.Count()
                              ? lci_pList->lst_aColumns[iColumn].lcol_bAscending
                              : TRUE;
  if (plciOther->mdGetDataType() == mdGetDataType()) {
    if (iColumn < 0 || iColumn >= lci_apSubItems.Count() || iColumn >= plciOther->lci_apSubItems.Count()) return 0;
    return lci_apSubItems[iColumn]->Compare(plciOther->lci_apSubItems[iColumn], bAscending);
  }
  const INDEX i = CompareClassNames(this, plciOther);
  return bAscending ? i : -i;
}

// A double click executes the focused item and not explicitly this one. It relies on the press
// before it having moved the focus here.
INDEX CListControlItem::OnMouseDefault(MouseEventType met, const Vector2l &) {
  if (met == MET_LMOUSE_DOWN2X && lci_pList != nullptr) return lci_pList->ExecuteFocusedItem();
  return 0;
}

// The point arrives in list coordinates and is made relative to the item, since that is how the
// cell boxes are stored. The cell receives this item-relative point. Unlike in Contains the edges
// are excluded, so a point on the border between two cells belongs to neither. A cell that answers
// 0 leaves the event to OnMouseDefault.
INDEX CListControlItem::OnMouse(MouseEventType met, const Vector2l &vPosition) {
  const Vector2l v{vPosition.x - lci_boxItem.x0, vPosition.y - lci_boxItem.y0};
  for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
    const Box2l &box = lci_apSubItems[i]->lcs_boxCell;
    if (box.x0 < v.x && v.x < box.x1 && box.y0 < v.y && v.y < box.y1) {
      const INDEX r = lci_apSubItems[i]->OnMouse(met, v);
      if (r != 0) return r;
      break;
    }
  }
  return OnMouseDefault(met, vPosition);
}

// ---- The list -----------------------------------------------------------------------------------------------

CListControl::CListControl() : lst_pfClock(&ClockNow) { bc_ulControlFlags |= BCF_CANHAVEFOCUS; }

CListControl::~CListControl() {
  // Shown and filtered items are both owned here. An item sits in one of the two arrays at a time,
  // which is what keeps it from being deleted twice.
  for (INDEX i = 0; i < lst_apItems.Count(); i++) memDeleteObject(lst_apItems[i]);
  for (INDEX i = 0; i < lst_apHiddenItems.Count(); i++) memDeleteObject(lst_apHiddenItems[i]);
}

// Both icon modes share one visibility flag; details has its own. An index outside the columns
// counts as not shown, which covers items with more cells than the list has columns.
BOOL CListControl::IsColumnShown(INDEX iColumn, ListViewMode eMode) const {
  if (iColumn < 0 || iColumn >= lst_aColumns.Count()) return FALSE;
  return eMode == LVM_DETAILS ? lst_aColumns[iColumn].lcol_bInDetails : lst_aColumns[iColumn].lcol_bInIcons;
}

// A negative iSortPriority keeps the column out of sorting and type-ahead until a header click or
// SortByColumn raises it. The header is not rebuilt here: the new column gets its button at the
// next RebuildHeader.
void CListControl::AddColumn(const CString &strCaption, FLOAT fWidth, BOOL bInDetails, BOOL bInIcons,
                             BOOL bSearchable, INDEX iSortPriority, BOOL bAscending, BOOL bRatioWidth) {
  ListColumn lc;
  lc.lcol_iIndex = lst_aColumns.Count();
  lc.lcol_strCaption = strCaption;
  lc.lcol_fWidth = fWidth;
  lc.lcol_bInDetails = bInDetails;
  lc.lcol_bInIcons = bInIcons;
  lc.lcol_bSearchable = bSearchable;
  lc.lcol_iSortPriority = iSortPriority;
  lc.lcol_bAscending = bAscending;
  lc.lcol_bRatioWidth = bRatioWidth;
  lst_aColumns.Push(lc);
}

// Each character of the mask stands for a column, and '1' shows it. With three columns "101" hides
// the middle one. Columns beyond the end of a short mask keep their state, and surplus characters
// are ignored.
void CListControl::SetVisibleColumns(const CString &strMask, BOOL bDetails) {
  const INDEX ct = std::min(strMask.Length(), lst_aColumns.Count());
  for (INDEX i = 0; i < ct; i++) {
    BOOL &b = bDetails ? lst_aColumns[i].lcol_bInDetails : lst_aColumns[i].lcol_bInIcons;
    b = strMask.GetChar(i) == '1';
  }
  RebuildHeader();
  RelayoutItems();
}

// The list takes ownership. Nothing is laid out, sorted or announced, so that many items can be
// added cheaply; the caller finishes with Sort or RelayoutItems. A mark given here is set directly
// and does not pass through VetoSelect.
void CListControl::AddItem(CListControlItem *plci, BOOL bSelected, BOOL bFocus) {
  plci->lci_pList = this;
  plci->lci_bSelected = bSelected;
  lst_apItems.Push(plci);
  if (bFocus) lst_iFocused = lst_apItems.Count() - 1;
}

// The focus index keeps its old number. GetFocusedItem gives null while the list is empty, and
// ClampFocus brings the index back into range once it is needed.
void CListControl::RemoveAllItems() {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) memDeleteObject(lst_apItems[i]);
  for (INDEX i = 0; i < lst_apHiddenItems.Count(); i++) memDeleteObject(lst_apHiddenItems[i]);
  lst_apItems.Clear();
  lst_apHiddenItems.Clear();
  SelectionChanged();
}

// The header exists in details mode alone, so a change of mode has to make or remove it as well as
// lay the items out again.
void CListControl::SetViewMode(ListViewMode eMode) {
  lst_eViewMode = eMode;
  RebuildHeader();
  RelayoutItems();
}

void CListControl::SetHeaderHidden(BOOL bHidden) {
  const BOOL bShow = !bHidden;
  // An unchanged state returns early, which spares destroying and remaking the header buttons.
  if (lst_bShowHeader == bShow) return;
  lst_bShowHeader = bShow;
  RebuildHeader();
  RelayoutItems();
}

// The size is just stored. It shows after the next layout, and in LVM_ICON_FORCED mode alone.
void CListControl::SetItemSize(SLONG slWidth, SLONG slHeight) {
  lst_slItemWidth = slWidth;
  lst_slItemHeight = slHeight;
}

// Asks for a new layout without computing one here. The item boxes are assigned in
// CalculateLogicalSize.
void CListControl::RelayoutItems() {
  guiQueueResize(this);
  Invalidate();
}

// Places items left to right and starts a new line when the next one would pass the client width;
// in details each item gets its own line. With a width of 200 and three items of 80 by 50, the
// third would end at 240 and goes to (0, 50). An item wider than the client area stays at x = 0 of
// its line, because a line is broken only when x is above 0. The result is the extent that the
// items cover.
Vector2l CListControl::CalculateLogicalSize(const Box2l &boxClient) {
  const SLONG W = boxClient.GetWidth();
  SLONG x = 0, y = 0, r = 0, ex = 0, ey = 0;
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    CListControlItem *plci = lst_apItems[i];
    const Vector2l v = plci->CalculateSize(boxClient);
    if (x > 0 && (plci->GetViewMode() == LVM_DETAILS || x + v.x > W)) {
      y += r;
      x = 0;
      r = v.y;
    } else {
      // r is the height of the tallest item on the current line, and the next line starts that far
      // below.
      r = std::max(r, v.y);
    }
    plci->lci_boxItem = Box2l{x, y, x + v.x, y + v.y};
    x += v.x;
    ex = std::max(ex, x);
    ey = std::max(ey, y + v.y);
  }
  return {ex, ey};
}

// ---- Queries ------------------------------------------------------------------------------------------------

CListControlItem *CListControl::GetFocusedItem() {
  // The index can be out of range, in an empty list for example, so the bounds are tested here and
  // callers test for null.
  return lst_iFocused >= 0 && lst_iFocused < lst_apItems.Count() ? lst_apItems[lst_iFocused] : nullptr;
}

// Searches the shown items. A filtered item gives -1, just like an unknown one.
INDEX CListControl::IndexOfItem(CListControlItem *plci) const {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    if (lst_apItems[i] == plci) return i;
  }
  return -1;
}

BOOL CListControl::IsItemSelected(INDEX i) const {
  return i >= 0 && i < lst_apItems.Count() && lst_apItems[i]->lci_bSelected;
}

INDEX CListControl::GetSelectedCount() const {
  INDEX ct = 0;
  for (INDEX i = 0; i < lst_apItems.Count(); i++) ct += lst_apItems[i]->lci_bSelected ? 1 : 0;
  return ct;
}

// Appends to aplci. The focused item stands in when the array is still empty after the search, so
// the caller should pass an empty array if it wants that fallback.
void CListControl::GetSelectedItems(CStaticStackArray<CListControlItem *> &aplci, BOOL bOrFocused) {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    if (lst_apItems[i]->lci_bSelected) aplci.Push(lst_apItems[i]);
  }
  if (aplci.Count() == 0 && bOrFocused && GetFocusedItem() != nullptr) aplci.Push(GetFocusedItem());
}

void CListControl::GetAllItems(CStaticStackArray<CListControlItem *> &aplci) {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) aplci.Push(lst_apItems[i]);
}

INDEX CListControl::ItemAt(const Vector2l &vPoint) const {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    if (Contains(lst_apItems[i]->lci_boxItem, vPoint)) return i;
  }
  return -1;
}

// ---- Marks and focus ----------------------------------------------------------------------------------------

BOOL CListControl::MarkItem(CListControlItem *plci) {
  // The mark can be refused, by the list or by the item, and no event is sent. Callers send one
  // SelectionChanged after a whole batch.
  if (!lst_bSelectionEnabled || plci->VetoSelect() != 0) return FALSE;
  plci->lci_bSelected = TRUE;
  return TRUE;
}

// Does not look at lst_bSelectionEnabled, so marks left from before selection was switched off can
// still be cleared.
BOOL CListControl::UnmarkItem(CListControlItem *plci) {
  if (plci->VetoDeselect() != 0) return FALSE;
  plci->lci_bSelected = FALSE;
  return TRUE;
}

void CListControl::ToggleItem(CListControlItem *plci) {
  if (plci->lci_bSelected) UnmarkItem(plci);
  else MarkItem(plci);
}

void CListControl::SelectionChanged() {
  guiSendEvent(this, IDENT("Selection changed"));
  OnSelectionChanged();
}

// The order of the two tests matters for an empty list: the first gives -1 and the second turns it
// into 0. The result there is still no valid index, so GetFocusedItem has to be tested afterwards.
void CListControl::ClampFocus() {
  if (lst_iFocused > lst_apItems.Count() - 1) lst_iFocused = lst_apItems.Count() - 1;
  if (lst_iFocused < 0) lst_iFocused = 0;
}

// Sends one event for the whole pass. bAny records that a marked item was met, so the event goes
// out even if the item's veto kept the mark.
void CListControl::DeselectAll() {
  BOOL bAny = FALSE;
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    if (!lst_apItems[i]->lci_bSelected) continue;
    bAny = TRUE;
    UnmarkItem(lst_apItems[i]);
  }
  if (bAny) SelectionChanged();
  Invalidate();
}

// The counterpart of DeselectAll, with the same single event. The 1 tells the command that it was
// handled.
INDEX CListControl::SelectAll() {
  BOOL bAny = FALSE;
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    if (lst_apItems[i]->lci_bSelected) continue;
    bAny = TRUE;
    MarkItem(lst_apItems[i]);
  }
  if (bAny) SelectionChanged();
  Invalidate();
  return 1;
}

INDEX CListControl::InvertSelection() {
  for (INDEX i = 0; i < lst_apItems.Count(); i++) ToggleItem(lst_apItems[i]);
  SelectionChanged();
  Invalidate();
  return 1;
}

// The focus is clamped first, so a stale index after a removal toggles the last item instead of
// nothing.
INDEX CListControl::ToggleFocusedItem() {
  ClampFocus();
  CListControlItem *plci = GetFocusedItem();
  if (plci != nullptr) {
    ToggleItem(plci);
    SelectionChanged();
  }
  Invalidate();
  return 1;
}

// If the focused item is already marked, the other marks stay, so an action on a group can start
// from one of its members. Otherwise the old marks are cleared and this item alone is marked,
// unless a veto intervenes.
INDEX CListControl::SelectFocusedOnly() {
  CListControlItem *plci = GetFocusedItem();
  if (plci == nullptr) return 0;
  if (!plci->lci_bSelected) DeselectAll();
  MarkItem(plci);
  SelectionChanged();
  Invalidate();
  return 1;
}

// The common way to move the focus. Numbers outside the list are allowed and clamped, so the left
// and right commands can pass focus - 1 or focus + 1 unchecked. bKeepAnchor holds the fixed end of
// a Shift range. TypeAhead passes FALSE for bResetTypeAhead because it still needs its typed text.
// The index is clamped and scrolled into view before the hook and the event run.
void CListControl::SetFocusedItem(INDEX iItem, BOOL bKeepAnchor, BOOL bResetTypeAhead) {
  if (bResetTypeAhead) lst_strTypeAhead = "";
  if (!lst_bSelectionEnabled && iItem >= 0 && iItem < lst_apItems.Count()) DeselectAll();
  // Index 0 scrolls fully to the origin. EnsureFocusedVisible alone would leave the horizontal
  // offset as it was.
  if (iItem == 0) guiSetPhysicalOffset(this, {0, 0});
  lst_iFocused = iItem;
  if (!bKeepAnchor) lst_iAnchor = iItem;
  ClampFocus();
  EnsureFocusedVisible();
  OnFocusChanged(lst_iFocused);
  guiSendEvent(this, IDENT("Focus changed"));
}

INDEX CListControl::FocusItem(CListControlItem *plci) {
  const INDEX i = IndexOfItem(plci);
  if (i < 0) return 0;
  SetFocusedItem(i, FALSE, TRUE);
  return 1;
}

// Scrolls vertically by the least amount that shows the item. With a client height of 100 and an
// offset of 50, an item from 160 to 178 moves the offset to 78. An item that begins above the view
// is aligned with the top edge instead. A hidden node is skipped.
void CListControl::EnsureFocusedVisible() {
  ClampFocus();
  CListControlItem *plci = GetFocusedItem();
  if (plci == nullptr || guiIsNodeOrParentHidden(this)) return;
  const SLONG ch = guiGetClientBox(this).GetHeight();
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  if (plci->lci_boxItem.y0 < vOffset.y) guiSetPhysicalOffset(this, {vOffset.x, plci->lci_boxItem.y0});
  else if (plci->lci_boxItem.y1 > vOffset.y + ch) guiSetPhysicalOffset(this, {vOffset.x, plci->lci_boxItem.y1 - ch});
  Invalidate();
}

// The subscribers and the item's own OnExecute both run, and the event's answer wins when it is
// not 0. plci is used again after the event, so a subscriber must leave the item alive.
INDEX CListControl::ExecuteFocusedItem() {
  CListControlItem *plci = GetFocusedItem();
  if (plci == nullptr) return 0;
  const INDEX iEvent = guiSendEvent(this, IDENT("Execute item"));
  const INDEX iItem = plci->OnExecute();
  return iEvent != 0 ? iEvent : iItem;
}

// The list deletes nothing itself; the removal is up to the event's subscriber.
INDEX CListControl::DeleteFocusedItem() {
  if (GetFocusedItem() == nullptr) return 0;
  return guiSendEvent(this, IDENT("Delete item"));
}

// Looks backwards for the nearest item whose width spans the centre of the focused one, which is
// the item above in an icon grid. With three columns 80 wide, item 4 has its centre at 120; items
// 3 and 2 miss it and item 1, from 80 to 160, is taken. When nothing matches, the focus goes to
// item 0.
void CListControl::MoveFocusUp() {
  if (lst_apItems.Count() == 0) return;
  ClampFocus();
  if (lst_iFocused == 0) return;
  const Box2l &boxFocus = lst_apItems[lst_iFocused]->lci_boxItem;
  const SLONG c = (boxFocus.x0 + boxFocus.x1) / 2;
  for (INDEX j = lst_iFocused - 1; j >= 0; j--) {
    const Box2l &box = lst_apItems[j]->lci_boxItem;
    if (box.x0 < c && c < box.x1) {
      SetFocusedItem(j, FALSE, TRUE);
      return;
    }
  }
  SetFocusedItem(0, FALSE, TRUE);
}

void CListControl::MoveFocusDown() {
  if (lst_apItems.Count() == 0) return;
  ClampFocus();
  const INDEX ct = lst_apItems.Count();
  if (lst_iFocused == ct - 1) return;
  const Box2l &boxFocus = lst_apItems[lst_iFocused]->lci_boxItem;
  // The focused item is alone on its line when its predecessor starts higher and its successor
  // lower. The next item is then taken directly, even if it does not lie under the centre. The
  // successor exists because the last index returned above.
  const BOOL bPrevAbove = lst_iFocused == 0 || lst_apItems[lst_iFocused - 1]->lci_boxItem.y0 < boxFocus.y0;
  const BOOL bNextBelow = lst_apItems[lst_iFocused + 1]->lci_boxItem.y0 > boxFocus.y0;
  if (bPrevAbove && bNextBelow) {
    SetFocusedItem(lst_iFocused + 1, FALSE, TRUE);
    return;
  }
  const SLONG c = (boxFocus.x0 + boxFocus.x1) / 2;
  // The loop stops before the last item because that one is the fallback below in either case.
  for (INDEX j = lst_iFocused + 1; j <= ct - 2; j++) {
    const Box2l &box = lst_apItems[j]->lci_boxItem;
    if (box.x0 < c && c < box.x1) {
      SetFocusedItem(j, FALSE, TRUE);
      return;
    }
  }
  SetFocusedItem(ct - 1, FALSE, TRUE);
}

// Sets the indices directly instead of calling SetFocusedItem, so that bEvent can hold back the
// event. OnFocusChanged runs in both cases.
void CListControl::ResetFocusToTop(BOOL bEvent) {
  lst_strTypeAhead = "";
  if (!lst_bSelectionEnabled) DeselectAll();
  guiSetPhysicalOffset(this, {0, 0});
  lst_iFocused = 0;
  lst_iAnchor = 0;
  EnsureFocusedVisible();
  OnFocusChanged(lst_iFocused);
  if (bEvent) guiSendEvent(this, IDENT("Focus changed"));
}

void CListControl::MoveFocusToTop() { ResetFocusToTop(TRUE); }

INDEX CListControl::PageUp() {
  CListControlItem *plci = GetFocusedItem();
  if (plci == nullptr) return 0;
  // A page is nine tenths of the client height, which leaves some of the old view in sight: 200
  // pixels give a step of 180.
  const SLONG slPage = SLONG(FLOAT(guiGetClientBox(this).GetHeight()) * 0.9f);
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  if (lst_iFocused > 0) {
    const SLONG y0 = plci->lci_boxItem.y0;
    // Moves by at least one item, then on to the first one that lies a page or more higher, or to
    // item 0.
    INDEX j = lst_iFocused - 1;
    while (j > 0 && lst_apItems[j]->lci_boxItem.y0 > y0 - slPage) j--;
    SetFocusedItem(j, FALSE, TRUE);
    // SetFocusedItem may already have scrolled. The offset is set afterwards from the value read
    // before it, so that the view moves by one page from where it was.
    guiSetPhysicalOffset(this, {vOffset.x, vOffset.y - slPage});
  }
  Invalidate();
  return 1;
}

INDEX CListControl::PageDown() {
  CListControlItem *plci = GetFocusedItem();
  if (plci == nullptr) return 0;
  const SLONG slPage = SLONG(FLOAT(guiGetClientBox(this).GetHeight()) * 0.9f);
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  const INDEX ct = lst_apItems.Count();
  if (lst_iFocused < ct - 1) {
    const SLONG y0 = plci->lci_boxItem.y0;
    // With rows 18 high, the focus on row 0 and a step of 180, the walk ends at row 10, whose top
    // is at 180. If no item is that far down, it ends at the last one. As in PageUp, the offset is
    // set after the focus.
    INDEX j = lst_iFocused + 1;
    while (j < ct - 1 && lst_apItems[j]->lci_boxItem.y0 < y0 + slPage) j++;
    SetFocusedItem(j, FALSE, TRUE);
    guiSetPhysicalOffset(this, {vOffset.x, vOffset.y + slPage});
  }
  Invalidate();
  return 1;
}

// ---- Type-ahead ---------------------------------------------------------------------------------------------

BOOL CListControl::Matches(CListControlItem *plci, const CString &strText) {
  if (strText.IsEmpty()) return FALSE;
  // One column decides: the first in sort order that is both searchable and shown. The loop
  // returns at that column, so later columns are not tried when its text does not match.
  CStaticStackArray<INDEX> aiOrder;
  GetSortOrder(aiOrder);
  const ListViewMode eMode = plci->GetViewMode();
  for (INDEX k = 0; k < aiOrder.Count(); k++) {
    const INDEX iColumn = aiOrder[k];
    if (!lst_aColumns[iColumn].lcol_bSearchable || !IsColumnShown(iColumn, eMode)) continue;
    if (iColumn >= plci->lci_apSubItems.Count()) return FALSE;
    CString strCell;
    if (!plci->lci_apSubItems[iColumn]->GetTypeAheadText(strCell)) return FALSE;
    return strHasPrefix(strCell, strText);
  }
  return FALSE;
}

// Adds the character to the text typed so far and focuses the next item that starts with it. The
// text is dropped after a pause longer than the timeout. A character that leads to no match is not
// added, so the earlier text stays usable, but its time still counts.
void CListControl::TypeAhead(char ch) {
  const Time tmNow = lst_pfClock();
  if (!lst_bTypedBefore || (tmNow - lst_tmLastTypeAhead).GetSeconds() > DOUBLE(lst_fTypeAheadTimeout)) {
    lst_strTypeAhead = "";
  }
  lst_bTypedBefore = TRUE;
  lst_tmLastTypeAhead = tmNow;
  const INDEX ct = lst_apItems.Count();
  if (ct == 0) return;
  const CString strCandidate = lst_strTypeAhead + CString(ch);
  const BOOL bRepeat = !lst_strTypeAhead.IsEmpty() && lst_strTypeAhead.GetChar(lst_strTypeAhead.Length() - 1) == ch;
  const INDEX iFocus = std::clamp(lst_iFocused, INDEX(0), ct - 1);
  // With no text yet the search starts after the focused item, so that a new letter moves on. With
  // text it starts at the focused item, which may still match the longer prefix: after "b" has
  // found "bad", typing "a" stays there.
  const INDEX iStart = iFocus + (lst_strTypeAhead.IsEmpty() ? 1 : 0);
  // Runs over ct items and wraps with the remainder, so each item is tried once.
  for (INDEX n = iStart; n < iStart + ct; n++) {
    if (Matches(lst_apItems[n % ct], strCandidate)) {
      SetFocusedItem(n % ct, FALSE, FALSE);
      lst_strTypeAhead = strCandidate;
      return;
    }
  }
  if (!bRepeat) return;
  // The same letter typed again steps through the items. After "s", a second "s" first looks for
  // "ss"; if there is none, the search for "s" goes on from the item after the focus and wraps
  // round, with the text left at "s".
  for (INDEX n = iFocus + 1; n < iFocus + 1 + ct; n++) {
    if (Matches(lst_apItems[n % ct], lst_strTypeAhead)) {
      SetFocusedItem(n % ct, FALSE, FALSE);
      return;
    }
  }
}

// ---- Sorting and filtering ----------------------------------------------------------------------------------

void CListControl::GetSortOrder(CStaticStackArray<INDEX> &aiColumns) const {
  // Picks the untaken column of highest priority until none is left, and skips negative
  // priorities. Priorities 1, 3, -1 and 3 give the columns 3, 1, 0. The results are appended, so
  // callers pass an empty array.
  const INDEX ct = lst_aColumns.Count();
  CStaticStackArray<BOOL> abTaken;
  for (INDEX i = 0; i < ct; i++) abTaken.Push(FALSE);
  for (;;) {
    INDEX iBest = -1;
    for (INDEX i = 0; i < ct; i++) {
      if (abTaken[i] || lst_aColumns[i].lcol_iSortPriority < 0) continue;
      // On equal priorities the later column wins.
      if (iBest < 0 || lst_aColumns[i].lcol_iSortPriority >= lst_aColumns[iBest].lcol_iSortPriority) iBest = i;
    }
    if (iBest < 0) return;
    abTaken[iBest] = TRUE;
    aiColumns.Push(iBest);
  }
}

// The focus is an index, so the item to keep is remembered as a pointer before the array is
// reordered and looked up again afterwards. Without plciKeep that is the focused item.
void CListControl::Sort(CListControlItem *plciKeep) {
  if (plciKeep == nullptr) plciKeep = GetFocusedItem();
  CStaticStackArray<INDEX> aiOrder;
  GetSortOrder(aiOrder);
  const INDEX ct = lst_apItems.Count();
  if (ct > 1) {
    CListControlItem **pp = &lst_apItems[0];
    // Each sort column is asked in turn and the first difference decides. Items equal in all of
    // them keep their present order, because the sort is stable.
    std::stable_sort(pp, pp + ct, [&](CListControlItem *pa, CListControlItem *pb) {
      for (INDEX k = 0; k < aiOrder.Count(); k++) {
        const INDEX r = pa->Compare(pb, aiOrder[k]);
        if (r != 0) return r < 0;
      }
      return false;
    });
  }
  RelayoutItems();
  const INDEX iKeep = plciKeep != nullptr ? IndexOfItem(plciKeep) : -1;
  // SetFocusedItem also resets the anchor, whose old index may now name another item, and scrolls
  // the kept item into view.
  if (iKeep >= 0) {
    SetFocusedItem(iKeep, FALSE, TRUE);
  } else {
    ClampFocus();
    EnsureFocusedVisible();
  }
}

// Sorting by the column that already leads reverses its direction. Another column gets a priority
// one above the leader's, so the former leader becomes the second criterion: from priorities 0, 2
// and 1, choosing the first column gives 3, 2 and 1. An unknown caption returns 0 and sorts
// nothing.
INDEX CListControl::SortByColumn(const CString &strCaption) {
  INDEX iColumn = -1, iPrimary = -1;
  for (INDEX i = 0; i < lst_aColumns.Count(); i++) {
    if (iColumn < 0 && lst_aColumns[i].lcol_strCaption == strCaption) iColumn = i;
    if (iPrimary < 0 || lst_aColumns[i].lcol_iSortPriority > lst_aColumns[iPrimary].lcol_iSortPriority) iPrimary = i;
  }
  if (iColumn < 0) return 0;
  if (iColumn == iPrimary) lst_aColumns[iColumn].lcol_bAscending = !lst_aColumns[iColumn].lcol_bAscending;
  else lst_aColumns[iColumn].lcol_iSortPriority = lst_aColumns[iPrimary].lcol_iSortPriority + 1;
  Sort(nullptr);
  return 1;
}

// The button's ident is its column's caption, set in RebuildHeader, so the column is found by text
// and the first of equal captions is taken. If no column takes part in sorting yet, the clicked
// one starts with priority 1.
INDEX CListControl::OnHeaderClick(IDENT idButton) {
  INDEX iColumn = -1;
  for (INDEX i = 0; i < lst_aColumns.Count(); i++) {
    if (lst_aColumns[i].lcol_strCaption == CString(idButton.ConstData())) {
      iColumn = i;
      break;
    }
  }
  if (iColumn < 0) return 0;
  CStaticStackArray<INDEX> aiOrder;
  GetSortOrder(aiOrder);
  if (aiOrder.Count() > 0 && lst_aColumns[aiOrder[0]].lcol_strCaption == CString(idButton.ConstData())) {
    lst_aColumns[aiOrder[0]].lcol_bAscending = !lst_aColumns[aiOrder[0]].lcol_bAscending;
  } else {
    const INDEX iTop = aiOrder.Count() > 0 ? lst_aColumns[aiOrder[0]].lcol_iSortPriority : 0;
    lst_aColumns[iColumn].lcol_iSortPriority = iTop + 1;
  }
  Sort(nullptr);
  return 1;
}

// Compares the reference cell's item with each filterable item and moves those that the mode
// rejects to lst_apHiddenItems. Repeated filters add up, since each works on what is still shown.
// Items that are not filterable stay in every mode.
void CListControl::FilterItems(INDEX iColumn, CListControlSubItem *plcsReference, INDEX iMode) {
  CListControlItem *plciReference = plcsReference != nullptr ? plcsReference->lcs_pItem : nullptr;
  if (plciReference == nullptr) return;
  CListControlItem *plciFocused = GetFocusedItem();
  // The last item moves into a hidden one's place and is looked at next: the index does not advance then,
  // so no item escapes the filter.
  INDEX i = 0;
  while (i < lst_apItems.Count()) {
    CListControlItem *plci = lst_apItems[i];
    BOOL bHide = FALSE;
    if (plci->lci_bFilterable) {
      // The reference is on the left, so a negative result means that it sorts before the item.
      // Mode 1 thus hides what follows the reference in the column's current order, and mode 2
      // what precedes it. Equal items survive both. Mode 3 hides the equal ones, the reference
      // item among them if it is filterable.
      const INDEX r = plciReference->Compare(plci, iColumn);
      switch (iMode) {
      case 1: bHide = r < 0; break;
      case 2: bHide = r > 0; break;
      case 3: bHide = r == 0; break;
      case 4: bHide = r != 0; break;
      case 5: bHide = plci->lci_bSelected; break;
      case 6: bHide = !plci->lci_bSelected; break;
      default: break;
      }
    }
    if (!bHide) {
      i++;
      continue;
    }
    lst_apHiddenItems.Push(plci);
    const INDEX iLast = lst_apItems.Count() - 1;
    lst_apItems[i] = lst_apItems[iLast];
    lst_apItems.Delete(iLast);
  }
  // Filling the gaps from the end has disturbed the order, so it is sorted again. The focus index
  // may name another item by now and Sort would keep that one. The item focused before the filter
  // is therefore restored by pointer below, or the focus goes to the top if it was hidden.
  Sort(nullptr);
  const INDEX iFocused = plciFocused != nullptr ? IndexOfItem(plciFocused) : -1;
  if (iFocused >= 0) SetFocusedItem(iFocused, FALSE, TRUE);
  else ResetFocusToTop(TRUE);
}

// Takes the first hidden item each time and fills its place with the last, so A, B, C come back as
// A, C, B before the sort. They are appended, so the focus index still names the same item when
// Sort reads it.
void CListControl::RestoreAllItems() {
  while (lst_apHiddenItems.Count() > 0) {
    const INDEX iLast = lst_apHiddenItems.Count() - 1;
    lst_apItems.Push(lst_apHiddenItems[0]);
    lst_apHiddenItems[0] = lst_apHiddenItems[iLast];
    lst_apHiddenItems.Delete(iLast);
  }
  Sort(nullptr);
}

namespace {

// The context is the list that RebuildHeader passed when it subscribed; the sender is the clicked
// button.
INDEX OnHeaderButton(void *pContext, CGuiObject *pgoSender) {
  CListControl *plc = static_cast<CListControl *>(pContext);
  return plc->OnHeaderClick(guiGetNodeIdent(static_cast<CGuiNode *>(pgoSender)));
}

// Maps a share of the width to the number that guiRectFromLegacyValues takes for it: 0 becomes
// 890000, 0.25 becomes 892500 and 1 becomes 900000.
SLONG LegacyRatio(FLOAT f) { return SLONG(900000.0f - (1.0f - f) * 10000.0f); }

} // namespace

void CListControl::RebuildHeader() {
  // The old header goes in any case, and the pointer is cleared before the early returns below, so
  // that it cannot outlive the node.
  if (lst_pgnHeader != nullptr) {
    guiDestroyNode(lst_pgnHeader);
    lst_pgnHeader = nullptr;
  }
  if (!lst_bShowHeader || lst_eViewMode != LVM_DETAILS) return;
  IGuiNode *pin = guiGetNodeInterface(this);
  IHolderDecorator *pihd = IHolderDecorator::Attach(pin, GNS_TOP, 18, IDENT());
  if (pihd == nullptr) return;
  lst_pgnHeader = pihd->GetNode();
  // The scroll decorator is missing when ApplyStyle found no scroll kind, hence the null test. Its
  // place in the order is set again with each new header.
  IScrollDecorator *pisd = IScrollDecorator::Find(pin, IDENT("Ident.ListControlScrollBar"));
  if (pisd != nullptr) guiMoveNodeInOrder(pisd->GetNode(), GUI_ORDER_BACK);
  // The header's buttons are the button control's; without it the header stays an empty strip.
  if (guiFindObjectKind(IDENT("Control.Button")) == nullptr) return;
  // x adds up the widths of the columns shown so far, in the unit of the columns themselves. The
  // detail columns should therefore be all ratios or all pixels. Two ratio columns of 0.25 and 0.5
  // span 0 to 0.25 and 0.25 to 0.75.
  FLOAT x = 0.0f;
  for (INDEX i = 0; i < lst_aColumns.Count(); i++) {
    const ListColumn &lc = lst_aColumns[i];
    if (!lc.lcol_bInDetails) continue;
    SLONG aslRect[4] = {SLONG(x), 0, SLONG(x + lc.lcol_fWidth), 18};
    if (lc.lcol_bRatioWidth) {
      aslRect[0] = LegacyRatio(x);
      aslRect[2] = LegacyRatio(x + lc.lcol_fWidth);
    }
    x += lc.lcol_fWidth;
    IGuiObject *pgoi = guiCreateObject(IDENT("Control.Button"));
    CBaseControl *pbc = guiGetControl(pgoi);
    // An object that turns out to be no control is destroyed here, and the other columns still get
    // their buttons. x has already advanced, so the gap stays in place.
    if (pbc == nullptr) {
      if (pgoi != nullptr) guiDestroyObject(pgoi);
      continue;
    }
    guiInitializeObject(pgoi);
    guiPreInitializeNode(pbc);
    guiSetParent(pbc, lst_pgnHeader);
    guiSetRelativeRect(pbc, guiRectFromLegacyValues(aslRect));
    // OnHeaderClick finds the column through this ident, so it has to stay equal to the caption.
    guiSetNodeIdent(pbc, IDENT(lc.lcol_strCaption.ConstData()));
    pbc->ApplyStyle(IDENT("Control.Button"));
    guiInitializeNode(pbc);
    guiCompleteObject(pgoi);
    pbc->SetCaption(lc.lcol_strCaption);
    guiSubscribeEvent(pbc, IDENT("Execute event"), this, &OnHeaderButton, "Desc.ListControl");
  }
}

// ---- Painting -----------------------------------------------------------------------------------------------

BOOL CListControl::OnPaint(CDrawPort *pdp) {
  guiFillRect(pdp, IDENT("Color.White"), nullptr);
  // Whether the list has the keyboard focus selects between two sets of colours for marks and
  // focus.
  const BOOL bInput = guiGetFocusedControl() == this;
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  const Box2l boxClient = guiGetClientBox(this);
  // Item boxes count from the start of the content, so the visible part is the client size moved
  // by the scroll offset.
  const Box2l boxVisible{vOffset.x, vOffset.y, vOffset.x + boxClient.GetWidth(), vOffset.y + boxClient.GetHeight()};
  for (INDEX i = 0; i < lst_apItems.Count(); i++) {
    CListControlItem *plci = lst_apItems[i];
    const Box2l &box = plci->lci_boxItem;
    const SLONG w = box.GetWidth(), H = box.GetHeight();
    const BOOL bFocused = i == lst_iFocused;
    const BOOL bMarked = plci->lci_bSelected;
    // The port is one pixel taller than the box. The bottom line of an item then falls on the top
    // line of the one below, and rows share a single line: for rows at 0 and 18 both are drawn at
    // 18.5.
    CDrawPort dpItem = pdp->GetSubDrawPort(Box2l{box.x0, box.y0, box.x1, box.y1 + 1});
    const BOOL bVisible = box.x0 <= boxVisible.x1 && boxVisible.x0 <= box.x1 && box.y0 <= boxVisible.y1 &&
                          boxVisible.y0 <= box.y1 + 1;
    if (bVisible) {
      const char *strBack = nullptr;
      if (bFocused) {
        strBack = bInput ? (bMarked ? "ListControl.SelectedAndFocusedBackColor" : "ListControl.FocusedBackColor")
                         : (bMarked ? "ListControl.NoInputSelectedAndFocusedBackColor" : "ListControl.NoInputFocusedBackColor");
      } else if (bMarked) {
        strBack = bInput ? "ListControl.SelectedBackColor" : "ListControl.NoInputSelectedBackColor";
      }
      if (strBack != nullptr) guiFillRect(&dpItem, IDENT(strBack), nullptr);
      plci->Paint(&dpItem);
    }
    gfuBeginDrawPort(&dpItem, TRUE);
    Outline(0.5f, 0.5f, FLOAT(w) - 0.5f, FLOAT(H) + 0.5f, 0xFFDFDFDF);
    // In the icon modes the mark is also laid over the finished cells, half transparent, because
    // their content may cover the background. The skin colour's top byte is replaced by 0x80 for
    // that. The blend type is set back to opaque before the next item.
    if (bMarked && plci->GetViewMode() != LVM_DETAILS) {
      const char *strMark = bFocused ? (bInput ? "ListControl.SelectedAndFocusedBackColor" : "ListControl.NoInputSelectedAndFocusedBackColor")
                                     : (bInput ? "ListControl.SelectedBackColor" : "ListControl.NoInputSelectedBackColor");
      const COLOR colMark = (guiGetColor(IDENT(strMark)) & 0x00FFFFFF) | 0x80000000;
      const COLOR colFrame = bInput ? 0x0000FF : 0xBFBFFF;
      gfuSetBlendType(GFU_BT_TRANSLUCENT);
      gfuFillDrawPort(colMark);
      Outline(0.5f, 0.5f, FLOAT(w) - 0.5f, FLOAT(H) - 0.5f, colFrame | 0x80000000);
      Outline(1.5f, 1.5f, FLOAT(w) - 1.5f, FLOAT(H) - 1.5f, colFrame | 0xC0000000);
      gfuSetBlendType(GFU_BT_OPAQUE);
    }
    gfuPopDrawPort();
  }
  // Drawn after the loop, so that the lines of neighbouring items do not cover the focus frame.
  // The icon modes get a second frame one pixel further in.
  CListControlItem *plciFocused = GetFocusedItem();
  if (plciFocused != nullptr) {
    const Box2l &box = plciFocused->lci_boxItem;
    const COLOR col = bInput ? 0xFFFF0000 : (plciFocused->lci_bSelected ? 0xFFFFBFBF : 0xFFBFBFBF);
    gfuBeginDrawPort(pdp, TRUE);
    Outline(FLOAT(box.x0) + 0.5f, FLOAT(box.y0) + 0.5f, FLOAT(box.x1) - 0.5f, FLOAT(box.y1) + 0.5f, col);
    if (plciFocused->GetViewMode() != LVM_DETAILS) {
      Outline(FLOAT(box.x0) + 1.5f, FLOAT(box.y0) + 1.5f, FLOAT(box.x1) - 1.5f, FLOAT(box.y1) - 1.5f, col);
    }
    gfuPopDrawPort();
  }
  return TRUE;
}

// ---- Input --------------------------------------------------------------------------------------------------

BOOL CListControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  // Gestures that belong to the list as a whole come first, then the item under the pointer, then
  // the list's own handling in OnItemMouse. A plain right press ends at once with the answer of
  // the context menu event and reaches no item.
  const ULONG ulMods = guiGetModifierState();
  const BOOL bCtrl = (ulMods & KEY_MOD_CTRL) != 0, bAlt = (ulMods & KEY_MOD_ALT) != 0;
  const BOOL bShift = (ulMods & KEY_MOD_SHIFT) != 0;
  if (met == MET_RMOUSE_DOWN && !bCtrl && !bShift && !bAlt) return guiSendEvent(this, IDENT("Context menu required"));
  if (met == MET_RMOUSE_DOWN || met == MET_LMOUSE_DOWN) {
    lst_vPressPos = vPoint;
    if (met == MET_LMOUSE_DOWN && bCtrl && bShift && !bAlt) {
      // Ctrl+Shift with the left button starts resizing the items. The size at the press is kept
      // as the base for the moves that follow.
      lst_vSizeAtDrag = {lst_slItemWidth, lst_slItemHeight};
      return FALSE;
    }
  }
  if (met == MET_MOUSE_MOVE && bCtrl && bShift && !bAlt && (ulMods & MOD_LEFT_BUTTON)) {
    // The horizontal distance from the press changes both extents: a size of 64 by 48 dragged 20
    // to the right becomes 84 by 68. Working from the stored size and not from the last move keeps
    // rounding and clamping from adding up.
    const SLONG d = vPoint.x - lst_vPressPos.x;
    lst_slItemWidth = std::clamp(lst_vSizeAtDrag.x + d, SLONG(4), SLONG(1024));
    lst_slItemHeight = std::clamp(lst_vSizeAtDrag.y + d, SLONG(4), SLONG(1024));
    RelayoutItems();
    return FALSE;
  }
  const INDEX iItem = ItemAt(vPoint);
  // An item or cell that takes the event keeps it from the selection code below, as a filter click
  // does.
  if (iItem >= 0 && lst_apItems[iItem]->OnMouse(met, vPoint) != 0) return FALSE;
  if (met == MET_REQUEST_INFOTIP && iItem >= 0) {
    const INDEX r = lst_apItems[iItem]->HasInfoTip();
    if (r != 0) guiRequestNodeInfoTip(this);
    return r;
  }
  if (OnItemMouse(iItem, met, vPoint) != 0) return FALSE;
  return guiIsPlainMouseEvent(met);
}

// Applies a mouse event to focus and marks; a result other than 0 means that it was taken. The
// middle button brings back filtered items and works on empty space too, which is why it is tested
// before bOnItem.
INDEX CListControl::OnItemMouse(INDEX iItem, MouseEventType met, const Vector2l &) {
  const ULONG ulMods = guiGetModifierState();
  const BOOL bCtrl = (ulMods & KEY_MOD_CTRL) != 0, bAlt = (ulMods & KEY_MOD_ALT) != 0;
  const BOOL bShift = (ulMods & KEY_MOD_SHIFT) != 0;
  const BOOL bOnItem = iItem >= 0 && iItem < lst_apItems.Count();
  if (met == MET_MMOUSE_DOWN) {
    RestoreAllItems();
    return 1;
  }
  if (!bOnItem) return 0;
  CListControlItem *plci = lst_apItems[iItem];
  switch (met) {
  case MET_RMOUSE_DOWN:
    if (!bShift) {
      SetFocusedItem(iItem, FALSE, TRUE);
      SelectFocusedOnly();
      return 0;
    }
    // Shift with the right button paints marks. The first item's new state is remembered, and the
    // items the pointer passes over while the button is held are given the same state.
    lst_bPaintSelects = !plci->lci_bSelected;
    if (!plci->lci_bSelected) MarkItem(plci);
    else UnmarkItem(plci);
    SelectionChanged();
    Invalidate();
    return 1;
  case MET_MOUSE_MOVE:
    if (!bShift || !(ulMods & MOD_RIGHT_BUTTON)) return 0;
    SetFocusedItem(iItem, FALSE, TRUE);
    if (lst_bPaintSelects && !plci->lci_bSelected) MarkItem(plci);
    else if (!lst_bPaintSelects && plci->lci_bSelected) UnmarkItem(plci);
    SelectionChanged();
    Invalidate();
    return 1;
  case MET_LMOUSE_DOWN:
    if (bCtrl) {
      // A plain click focuses an item without marking it and sets lst_bAnchorPending. The next
      // Ctrl click marks that item too, so clicking A and then Ctrl-clicking C marks both. The
      // focus before the move has to be saved for this. If both clicks hit the same item, the
      // toggle below does the marking alone.
      const INDEX iBefore = lst_iFocused;
      SetFocusedItem(iItem, bShift, TRUE);
      if (lst_bAnchorPending) {
        if (iBefore != iItem && iBefore >= 0 && iBefore < lst_apItems.Count()) MarkItem(lst_apItems[iBefore]);
        lst_bAnchorPending = FALSE;
      }
      ToggleItem(plci);
      SelectionChanged();
      Invalidate();
      return 1;
    }
    if (bShift) {
      // The anchor is kept and the range between it and the clicked item replaces the old marks.
      // With the anchor at 3, a click on 7 marks 3 to 7, and a later click on 1 marks 1 to 3. An
      // anchor outside the list falls back to the clicked item.
      SetFocusedItem(iItem, TRUE, TRUE);
      DeselectAll();
      if (lst_iAnchor < 0 || lst_iAnchor >= lst_apItems.Count()) lst_iAnchor = lst_iFocused;
      const INDEX iFrom = std::min(lst_iFocused, lst_iAnchor), iTo = std::max(lst_iFocused, lst_iAnchor);
      for (INDEX i = iFrom; i <= iTo; i++) MarkItem(lst_apItems[i]);
      SelectionChanged();
      Invalidate();
      return 1;
    }
    SetFocusedItem(iItem, FALSE, TRUE);
    lst_iAnchor = lst_iFocused;
    lst_bAnchorPending = TRUE;
    return 1;
  case MET_LMOUSE_UP:
    // A plain click clears the marks on release and not on press. The modifiers are tested again
    // here so that a Ctrl or Shift selection survives its own button release.
    if (!bCtrl && !bShift && !bAlt) DeselectAll();
    return 0;
  default: return 0;
  }
}

// Feeds typed ASCII characters to TypeAhead on a press. A release is answered the same way but
// adds nothing. The test against 0x80 comes before isprint, so bytes of longer encodings are not
// taken apart. '*' and '~' are left out; LIST_COMMANDS binds K_NUM_MUL and K_TILDE to commands.
BOOL CListControl::OnKeyboard(KeyboardEventType ket, INDEX, INDEX) {
  if (ket != KET_DIRECT_KEY_PRESS && ket != KET_DIRECT_KEY_RELEASE) return FALSE;
  CStaticStackArray<UBYTE> aubText;
  if (!sysGetTypedCharacters(aubText) || aubText.Count() == 0) return FALSE;
  const UBYTE ubFirst = aubText[0];
  const BOOL bTakes = ubFirst < 0x80 && std::isprint(ubFirst) && ubFirst != '*' && ubFirst != '~';
  if (ket == KET_DIRECT_KEY_PRESS) {
    for (INDEX i = 0; i < aubText.Count(); i++) {
      const UBYTE ub = aubText[i];
      if (ub < 0x80 && std::isprint(ub) && ub != '*' && ub != '~') TypeAhead(char(ub));
    }
  }
  return bTakes;
}

BOOL CListControl::OnActivate() {
  // The colours depend on whether the list has the focus, so gaining or losing it needs a repaint.
  Invalidate();
  return TRUE;
}

BOOL CListControl::OnDeactivate() {
  Invalidate();
  return TRUE;
}

// Remembers the item that made the tip. OnUpdateInfoTip answers TRUE while the pointer is still
// over that same index and FALSE once it has left.
BOOL CListControl::OnCreateInfoTip() {
  const INDEX iItem = ItemAt(guiRootToClientLegacy(this, guiGetMousePosition()));
  if (iItem < 0) return FALSE;
  const INDEX r = lst_apItems[iItem]->CreateInfoTip();
  if (r != 0) lst_iInfoTipItem = iItem;
  return r;
}

BOOL CListControl::OnUpdateInfoTip() {
  const INDEX iItem = ItemAt(guiRootToClientLegacy(this, guiGetMousePosition()));
  return iItem >= 0 && iItem == lst_iInfoTipItem;
}

void CListControl::GetShellOpenLinks(CString &strInternal, CString &strExternal, const Vector2l &vPoint) {
  const INDEX iItem = ItemAt(vPoint);
  if (iItem >= 0) lst_apItems[iItem]->GetShellOpenLinks(strInternal, strExternal);
}

// ---- Commands and the kind ----------------------------------------------------------------------------------

namespace {

// A command's context may be some other object, so the class is checked before the cast. A null
// makes the command return 0.
CListControl *ListOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CListControl::mdGetStaticType()) ? static_cast<CListControl *>(pgo) : nullptr;
}

// Defines a command function that resolves the list as plc and returns 0 without one. The body has
// to return a value itself.
#define LIST_COMMAND(name, body)                                                                               \
  INDEX name(void *pContext) {                                                                                 \
    CListControl *plc = ListOf(pContext);                                                                      \
    if (plc == nullptr) return 0;                                                                              \
    body;                                                                                                      \
  }

// The left and right commands step by index and leave the range check to SetFocusedItem. The up
// and down ones search by position, which differs in an icon grid. The toggling variants change
// the mark before the focus moves on.
LIST_COMMAND(CmdToggle, return plc->ToggleFocusedItem())
LIST_COMMAND(CmdToggleUp, plc->ToggleFocusedItem(); plc->MoveFocusUp(); return 1)
LIST_COMMAND(CmdToggleDown, plc->ToggleFocusedItem(); plc->MoveFocusDown(); return 1)
LIST_COMMAND(CmdToggleLeft, plc->ToggleFocusedItem(); plc->SetFocusedItem(plc->lst_iFocused - 1, FALSE, TRUE); return 1)
LIST_COMMAND(CmdToggleRight, plc->ToggleFocusedItem(); plc->SetFocusedItem(plc->lst_iFocused + 1, FALSE, TRUE); return 1)
LIST_COMMAND(CmdSelectAll, return plc->SelectAll())
LIST_COMMAND(CmdRestore, plc->RestoreAllItems(); return 1)
LIST_COMMAND(CmdDeselectAll, plc->DeselectAll(); return 1)
LIST_COMMAND(CmdInvert, return plc->InvertSelection())
LIST_COMMAND(CmdUp, plc->MoveFocusUp(); return 1)
LIST_COMMAND(CmdDown, plc->MoveFocusDown(); return 1)
LIST_COMMAND(CmdLeft, plc->SetFocusedItem(plc->lst_iFocused - 1, FALSE, TRUE); return 1)
LIST_COMMAND(CmdRight, plc->SetFocusedItem(plc->lst_iFocused + 1, FALSE, TRUE); return 1)
LIST_COMMAND(CmdTop, plc->MoveFocusToTop(); return 1)
LIST_COMMAND(CmdBottom, plc->SetFocusedItem(plc->lst_apItems.Count() - 1, FALSE, TRUE); return 1)
LIST_COMMAND(CmdSelectFocusedOnly, return plc->SelectFocusedOnly())
LIST_COMMAND(CmdExecute, return plc->ExecuteFocusedItem())
LIST_COMMAND(CmdDelete, return plc->DeleteFocusedItem())
LIST_COMMAND(CmdPageUp, return plc->PageUp())
LIST_COMMAND(CmdPageDown, return plc->PageDown())

const ULONG K_SPACE = 102, K_A = 48, K_TILDE = 97, K_ENTER = 101, K_UP = 128, K_DOWN = 129, K_LEFT = 130,
            K_RIGHT = 131, K_INSERT = 132, K_DELETE = 133, K_HOME = 134, K_END = 135, K_PGUP = 136, K_PGDN = 137,
            K_NUM_MUL = 162, K_NUM_MINUS = 163, K_NUM_PLUS = 164;
// Modifiers are combined with a key number by OR into one value, as in SH | K_UP.
const ULONG SH = KEY_MOD_SHIFT, CT = KEY_MOD_CTRL;

// A command can have up to two shortcuts. One without a key is still registered and can be run by
// its name.
struct ListCommand {
  const char *lc_strCommand;
  FCommandFunction lc_pfExecute;
  ULONG lc_aulKeys[2]; // 0: none
};

const ListCommand LIST_COMMANDS[] = {
    {"ToggleItemSelection", &CmdToggle, {K_SPACE, 0}},
    {"ToggleItemSelectionAndMoveUp", &CmdToggleUp, {SH | K_UP, 0}},
    {"ToggleItemSelectionAndMoveDown", &CmdToggleDown, {SH | K_DOWN, 0}},
    {"ToggleItemSelectionAndMoveLeft", &CmdToggleLeft, {SH | K_LEFT, 0}},
    {"ToggleItemSelectionAndMoveRight", &CmdToggleRight, {K_INSERT, SH | K_RIGHT}},
    {"SelectAllItems", &CmdSelectAll, {CT | K_A, CT | K_NUM_PLUS}},
    {"RestoreAllItems", &CmdRestore, {0, 0}},
    {"DeselectAllItems", &CmdDeselectAll, {K_TILDE, CT | K_NUM_MINUS}},
    {"InvertItemSelection", &CmdInvert, {K_NUM_MUL, 0}},
    {"MoveFocusedItemUp", &CmdUp, {K_UP, 0}},
    {"MoveFocusedItemDown", &CmdDown, {K_DOWN, 0}},
    {"MoveFocusedItemLeft", &CmdLeft, {K_LEFT, 0}},
    {"MoveFocusedItemRight", &CmdRight, {K_RIGHT, 0}},
    {"MoveFocusedItemToTop", &CmdTop, {K_HOME, 0}},
    {"MoveFocusedItemToBottom", &CmdBottom, {K_END, 0}},
    {"SelectOnlyFocusedIfIsntSelected", &CmdSelectFocusedOnly, {0, 0}},
    {"ExecuteItem", &CmdExecute, {K_ENTER, 0}},
    {"DeleteItem", &CmdDelete, {K_DELETE, 0}},
    {"PageUp", &CmdPageUp, {K_PGUP, 0}},
    {"PageDown", &CmdPageDown, {K_PGDN, 0}},
};

// The handler registry is emptied when the GUI stops: the handler is made again when it is missing.
void EnsureListHandler() {
  if (guiFindCommandHandler(IDENT(HANDLER_NAME)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_NAME));
  for (const ListCommand &lc : LIST_COMMANDS) {
    CCommandHandler::RegisterCommand(pch, lc.lc_strCommand, "", lc.lc_pfExecute, nullptr);
    for (ULONG ulKey : lc.lc_aulKeys) {
      if (ulKey == 0) continue;
      // Each binding gets its own argument list holding the command's name. The list belongs to
      // this code and is deleted once the binding is made.
      CCmdArgList *pcal = guiCreateCmdArgList();
      pcal->cal_avarVariants.Push(CVariant::FromString(lc.lc_strCommand));
      CCommandHandler::BindShortcut(pch, lc.lc_strCommand, "", ulKey, CAE_DIRECT_PRESSANDHELD, pcal);
      guiDeleteCmdArgList(pcal);
    }
  }
}

} // namespace

// Gives the node its border, scroll bars and input augments. The handler has to exist first
// because the router added below refers to it by name. The style ident is ignored, and the flag
// tells CompleteList that the work is done.
void CListControl::ApplyStyle(IDENT) {
  lst_bStyled = TRUE;
  EnsureListHandler();
  IGuiNode *pin = guiGetNodeInterface(this);
  IBorderDecorator::Attach(pin, IDENT("3DInBorder"), FALSE, IDENT());
  if (guiFindObjectKind(IDENT("Decorator.Scroll")) != nullptr) {
    IScrollDecorator::Attach(pin, SB_ONDEMAND, SB_ONDEMAND, IDENT("Ident.ListControlScrollBar"));
  }
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) {
    CActivationAugment *paa = static_cast<CActivationAugment *>(IGuiObject::GetObject(piaa));
    // Membership is tested first, so applying a style again does not join the group twice.
    if (paa->FindMembership(IDENT("ActivationGroup.FocusedControl")) == nullptr) {
      piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    }
  }
  if (guiFindTabStopAugment(this) == nullptr) guiAttachTabStopAugment(this);
  // The tab stop has given the node its router augment already.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(HANDLER_NAME), TRUE);
  if (guiFindKeyboardFocusAugment(this) == nullptr) guiAttachKeyboardFocusAugment(this);
}

// Null for a null interface or for an object of another class, without a report.
CListControl *guiGetListControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CListControl::mdGetStaticType()) ? static_cast<CListControl *>(pgo) : nullptr;
}

namespace {

CGuiObject *CreateList() { return memNew<CListControl>(); }
IGuiObject *CreateListInterface() { return memNew<IListControl>(); }
void InitializeList(IDENT, IGuiObject *) { EnsureListHandler(); }
// Runs at the end of creation and applies the style if nobody has done so by then, so a list
// styled during its creation is not styled twice.
void CompleteList(IDENT idKind, IGuiObject *pgoi) {
  CListControl *plc = guiGetListControl(pgoi);
  if (plc != nullptr && !plc->lst_bStyled) plc->ApplyStyle(idKind);
}
void ClassInitNothing() {}

} // namespace

// The completion callback is what separates this kind from one that is ready after initialisation:
// decorators and augments are attached there at the latest.
void guiRegisterListControlKind() {
  guiRegisterObjectKind(IDENT("Control.List"), IDENT("Control.Base"), &CreateList, &CreateListInterface,
                        &InitializeList, &CompleteList, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(ListControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterListControlKind, nullptr);
