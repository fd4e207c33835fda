#pragma once
// CListControl ("Control.List"): a list of items made of cells, one cell per column, shown in a details view
// (one item a row, under a header of column buttons) or in two icon views (items flowing left to right and
// wrapping). It keeps one focused item apart from a set of marked items, searches the items' text cells as
// the user types, sorts by a priority list of columns that the header buttons change, hides items by
// comparing them with a clicked cell and brings them back. Its owner subscribes to the plain-text events
// "Selection changed", "Focus changed", "Execute item", "Delete item" and "Context menu required".
//
// The list draws only backgrounds, grid lines and focus frames; items and cells (the owner's own classes)
// draw and compare themselves. Sorting keeps items that compare equal in their order, so a re-sort by a
// header click never shuffles equal rows. A cell answers GetTypeAheadText to take part in type-ahead.

#include "core/base/Box.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/Object.h"
#include "gui/controls/BaseControl.h"

enum ListViewMode : INDEX {
  LVM_DETAILS = 0,
  LVM_ICON_FORCED = 1,
  LVM_ICON_PREFERRED = 2,
};
MD_DECLARE_ENUM(ListViewMode);

struct ListColumn {
  INDEX lcol_iIndex = -1;
  CString lcol_strCaption;
  FLOAT lcol_fWidth = 0.0f;
  BOOL lcol_bSearchable = TRUE;
  BOOL lcol_bAscending = TRUE;
  INDEX lcol_iSortPriority = 0;
  BOOL lcol_bInDetails = TRUE;
  BOOL lcol_bInIcons = TRUE;
  BOOL lcol_bRatioWidth = FALSE;
};

class CListControl;
class CListControlItem;

class CListControlSubItem : public CObject {
  MD_DECLARE_CLASS(CListControlSubItem)
public:
  CListControlItem *lcs_pItem = nullptr;
  INDEX lcs_iColumn = -1;
  Box2l lcs_boxCell;

  virtual SLONG GetHeight() { return 0; }
  virtual SLONG GetWidth() { return 0; }
  virtual BOOL Paint(CDrawPort * /*pdp*/) { return TRUE; }
  // Below zero when this cell sorts before the other in the direction given.
  virtual INDEX Compare(CListControlSubItem * /*plcsOther*/, BOOL /*bAscending*/) { return 0; }
  // A click with the filter modifiers hides items by this cell (see CListControl::FilterItems).
  virtual INDEX OnFilterClick(MouseEventType met, const Vector2l &vPosition);
  virtual INDEX OnMouse(MouseEventType met, const Vector2l &vPosition) { return OnFilterClick(met, vPosition); }
  virtual Vector2l GetCellSize() { return {lcs_boxCell.GetWidth(), lcs_boxCell.GetHeight()}; }
  virtual INDEX AnswerSubItems() { return 0; }
  // The text type-ahead searches in; FALSE for a cell without one.
  virtual BOOL GetTypeAheadText(CString & /*strText*/) { return FALSE; }

  // For cells' own Compare: 0 when both cells are of one class; else 1 with the class names compared
  // ignoring case (negated when descending) in iResult.
  INDEX CompareTypes(CListControlSubItem *plcsOther, INDEX &iResult, BOOL bAscending);
};

class CListControlItem : public CObject {
  MD_DECLARE_CLASS(CListControlItem)
public:
  CListControl *lci_pList = nullptr;
  CStaticStackArray<CListControlSubItem *> lci_apSubItems; // owned
  Box2l lci_boxItem;
  BOOL lci_bSelected = FALSE;
  INDEX lci_iUserIndex = -1;
  BOOL lci_bFilterable = TRUE;

  ~CListControlItem() override;

  virtual INDEX HasInfoTip() { return 0; }
  virtual INDEX CreateInfoTip() { return 0; }
  virtual void GetShellOpenLinks(CString & /*strInternal*/, CString & /*strExternal*/) {}
  virtual BOOL Paint(CDrawPort *pdp);
  virtual ListViewMode GetViewMode();
  virtual INDEX AskSubItems();
  // Lays the cells out for the client width and gives the item's size.
  virtual Vector2l CalculateSize(const Box2l &boxClient);
  virtual INDEX Compare(CListControlItem *plciOther, INDEX iColumn);
  virtual INDEX OnMouseDefault(MouseEventType met, const Vector2l &vPosition);
  virtual INDEX OnMouse(MouseEventType met, const Vector2l &vPosition);
  virtual INDEX OnExecute() { return 0; }
  virtual INDEX VetoSelect() { return 0; }
  virtual INDEX VetoDeselect() { return 0; }

  void AddSubItem(INDEX iColumn, CListControlSubItem *plcs);
  void AddEmptySubItem(INDEX iColumn);
  INDEX GetUserIndex() const { return lci_iUserIndex; }
  // Whether cell i's column is shown in the item's view mode.
  BOOL IsCellShown(INDEX i);
};

// The seconds clock of type-ahead; tests put their own in.
using FListClock = Time (*)();

class CListControl : public CBaseControl {
  MD_DECLARE_CLASS(CListControl)
public:
  CListControl();
  ~CListControl() override;

  Vector2l CalculateLogicalSize(const Box2l &boxClient) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  IDENT GetControlIdent() override { return IDENT("Control.List"); }
  void ApplyStyle(IDENT idStyle) override;
  BOOL OnActivate() override;
  BOOL OnDeactivate() override;
  BOOL OnCreateInfoTip() override;
  BOOL OnUpdateInfoTip() override;
  void GetShellOpenLinks(CString &strInternal, CString &strExternal, const Vector2l &vPoint) override;
  virtual INDEX OnItemMouse(INDEX iItem, MouseEventType met, const Vector2l &vPosition);
  virtual void OnFocusChanged(INDEX /*iFocused*/) {}
  virtual void OnSelectionChanged() {}

  // Filling.
  void AddColumn(const CString &strCaption, FLOAT fWidth, BOOL bInDetails, BOOL bInIcons, BOOL bSearchable,
                 INDEX iSortPriority, BOOL bAscending, BOOL bRatioWidth);
  void SetVisibleColumns(const CString &strMask, BOOL bDetails);
  void AddItem(CListControlItem *plci, BOOL bSelected, BOOL bFocus);
  void RemoveAllItems();
  void SetViewMode(ListViewMode eMode);
  // Hides or shows the details view's header; a change rebuilds the header and lays the items out again.
  void SetHeaderHidden(BOOL bHidden);
  void SetItemSize(SLONG slWidth, SLONG slHeight);
  void RelayoutItems();
  BOOL IsColumnShown(INDEX iColumn, ListViewMode eMode) const;

  // Queries.
  CListControlItem *GetFocusedItem();
  INDEX IndexOfItem(CListControlItem *plci) const;
  BOOL IsItemSelected(INDEX i) const;
  INDEX GetSelectedCount() const;
  void GetSelectedItems(CStaticStackArray<CListControlItem *> &aplci, BOOL bOrFocused);
  void GetAllItems(CStaticStackArray<CListControlItem *> &aplci);
  INDEX ItemAt(const Vector2l &vPoint) const;

  // Focus and marks.
  void SetFocusedItem(INDEX iItem, BOOL bKeepAnchor, BOOL bResetTypeAhead);
  INDEX FocusItem(CListControlItem *plci);
  void EnsureFocusedVisible();
  // Brings the focus into 0..count - 1 (0 for an empty list) after the owner changed the items behind it.
  void ClampFocus();
  void DeselectAll();
  INDEX SelectAll();
  INDEX InvertSelection();
  INDEX ToggleFocusedItem();
  INDEX SelectFocusedOnly();
  INDEX ExecuteFocusedItem();
  INDEX DeleteFocusedItem();
  void MoveFocusUp();
  void MoveFocusDown();
  void MoveFocusToTop();
  INDEX PageUp();
  INDEX PageDown();
  void TypeAhead(char ch);

  // Sorting and filtering.
  void GetSortOrder(CStaticStackArray<INDEX> &aiColumns) const;
  void Sort(CListControlItem *plciKeep);
  INDEX SortByColumn(const CString &strCaption);
  // A header button's press, by the button's node identifier.
  INDEX OnHeaderClick(IDENT idButton);
  void FilterItems(INDEX iColumn, CListControlSubItem *plcsReference, INDEX iMode);
  void RestoreAllItems();
  void RebuildHeader();

  CStaticStackArray<CListControlItem *> lst_apItems;       // owned
  CStaticStackArray<CListControlItem *> lst_apHiddenItems; // owned
  CStaticStackArray<ListColumn> lst_aColumns;
  ListViewMode lst_eViewMode = LVM_DETAILS;
  BOOL lst_bShowHeader = TRUE;
  Vector2l lst_vPressPos = {0, 0};
  Vector2l lst_vSizeAtDrag = {0, 0};
  BOOL lst_bSelectionEnabled = TRUE;
  BOOL lst_bPaintSelects = FALSE;
  INDEX lst_iFocused = 0;
  INDEX lst_iInfoTipItem = -1;
  INDEX lst_iAnchor = 1;
  BOOL lst_bAnchorPending = TRUE;
  SLONG lst_slItemWidth = 80;
  SLONG lst_slItemHeight = 80;
  CString lst_strTypeAhead;
  Time lst_tmLastTypeAhead;
  BOOL lst_bTypedBefore = FALSE;
  FLOAT lst_fTypeAheadTimeout = 1.0f;
  CGuiNode *lst_pgnHeader = nullptr; // the header holder's node
  FListClock lst_pfClock;
  BOOL lst_bStyled = FALSE;

private:
  BOOL MarkItem(CListControlItem *plci);
  BOOL UnmarkItem(CListControlItem *plci);
  void ToggleItem(CListControlItem *plci);
  void SelectionChanged();
  BOOL Matches(CListControlItem *plci, const CString &strText);
  void ResetFocusToTop(BOOL bEvent);
};

class IListControl : public IBaseControl {
  MD_DECLARE_CLASS(IListControl)
};

CListControl *guiGetListControl(IGuiObject *pgoi);
void guiRegisterListControlKind();
