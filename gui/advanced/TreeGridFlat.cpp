// The flat API's tree-grid forwarders reach the tree grid through the hooks of gui/controls, filled in here
// when the tree grid's kinds are registered. A forwarder given no tree grid (or no row) is refused once per
// call site with the neutral answer, as every flat forwarder is.

#include "gui/advanced/TreeGridControl.h"
#include "gui/advanced/TreeGridInternal.h"

#include "core/base/CodeGuard.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"


namespace {

// Each function here turns one call of the flat API into a method call on a CTreeGridControl, and
// tgcInstallFlatHooks stores their addresses in the shared hook table. Calls that name a control
// find the tree through TreeOf, and calls that name just a row find it through the row's owner
// field in OwnerOf. Both report a failure before they return null, so the functions built on them
// need only pick the neutral answer. Nothing is kept here: the state lives in the control and its
// rows.
CTreeGridControl *TreeOf(IGuiObject *pibc) {
  CTreeGridControl *ptgc = guiGetTreeGridControl(pibc);
  if (ptgc == nullptr) DBG_CODEGUARD_ONCE();
  return ptgc;
}

// The control a row belongs to; null (reported) for a null row.
CTreeGridControl *OwnerOf(CTreeGridNode *ptgn) {
  // A row without an owner is refused like a null row. The pointer must still lead to a live row,
  // since its owner field is read to decide.
  if (ptgn == nullptr || ptgn->tgn_ptgcOwner == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return ptgn->tgn_ptgcOwner;
}

void AddColumn(IGuiObject *pibc, const CString &strCaption, IDENT idTag, FLOAT fWidthRatio, IDENT idColumn) {
  if (CTreeGridControl *ptgc = TreeOf(pibc)) ptgc->AddColumn(strCaption, idTag, fWidthRatio, idColumn);
}

CTreeGridNode *AddItem(IGuiObject *pibc, CTreeGridNode *ptgnParent, BOOL bExpandable, BOOL bAutoExpand,
                       BOOL bResident, IDENT idItem) {
  CTreeGridControl *ptgc = TreeOf(pibc);
  return ptgc != nullptr ? ptgc->AddNode(ptgnParent, bExpandable, bAutoExpand, bResident, idItem) : nullptr;
}

void SetItemText(CTreeGridNode *ptgn, IDENT idColumn, const CString &strText) {
  if (CTreeGridControl *ptgc = OwnerOf(ptgn)) ptgc->SetTextValue(ptgn, idColumn, strText, IDENT());
}

CString GetItemText(CTreeGridNode *ptgn, IDENT idColumn) {
  CTreeGridControl *ptgc = OwnerOf(ptgn);
  // GetNodeText takes a column index, so the identifier goes through GetColumnIndex first;
  // SetItemText and SetItemControl hand over the identifier itself.
  return ptgc != nullptr ? ptgc->GetNodeText(ptgn, ptgc->GetColumnIndex(idColumn)) : CString("");
}

CBaseControl *SetItemControl(CTreeGridNode *ptgn, IDENT idColumn, IDENT idControlType) {
  CTreeGridControl *ptgc = OwnerOf(ptgn);
  return ptgc != nullptr ? ptgc->SetControlValue(ptgn, idColumn, idControlType) : nullptr;
}

CBaseControl *GetItemControl(CTreeGridNode *ptgn, IDENT idColumn) {
  CTreeGridControl *ptgc = OwnerOf(ptgn);
  return ptgc != nullptr ? ptgc->GetNodeControl(ptgn, ptgc->GetColumnIndex(idColumn)) : nullptr;
}

void GetChildItems(IGuiObject *pibc, CTreeGridNode *ptgnParent, CStaticStackArray<CTreeGridNode *> &aptgn) {
  if (CTreeGridControl *ptgc = TreeOf(pibc)) ptgc->GetChildNodes(ptgnParent, aptgn);
}

CTreeGridNode *GetSibling(CTreeGridNode *ptgn, BOOL bNext) {
  CTreeGridControl *ptgc = OwnerOf(ptgn);
  if (ptgc == nullptr) return nullptr;
  return bNext ? ptgc->GetNextSibling(ptgn) : ptgc->GetPrevSibling(ptgn);
}

// Gives the address of the field inside the row, so the caller reads and writes the row's own
// value; the pointer lasts no longer than the row.
ULONG *ItemData(CTreeGridNode *ptgn) { return OwnerOf(ptgn) != nullptr ? &ptgn->tgn_ulUserData : nullptr; }

IDENT ItemIdent(CTreeGridNode *ptgn) { return OwnerOf(ptgn) != nullptr ? ptgn->tgn_idIdentifier : IDENT(); }

// Operation 0 clears, 1 rebuilds, and any other number lays out the columns again, so a new
// operation needs its own branch before the last one.
void TreeOperation(IGuiObject *pibc, INDEX iOperation) {
  CTreeGridControl *ptgc = TreeOf(pibc);
  if (ptgc == nullptr) return;
  if (iOperation == 0) {
    ptgc->ClearAll();
  } else if (iOperation == 1) {
    ptgc->Rebuild();
  } else if (IColumnBar *picb = ptgc->GetColumnBar()) {
    static_cast<CColumnBar *>(IGuiObject::GetObject(picb))->LayOutColumns();
  }
}

BOOL ItemOperation(IGuiObject *pibc, CTreeGridNode *ptgn, INDEX iOperation) {
  CTreeGridControl *ptgc = TreeOf(pibc);
  if (ptgc == nullptr) return FALSE;
  // A row of another tree would corrupt this one's selection and focus.
  if (ptgn != nullptr && ptgn->tgn_ptgcOwner != ptgc) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // A null row passes the owner test above and reaches these methods as null. Numbers 0 to 2 act
  // and return FALSE whatever happened; every other number asks whether the row is selected.
  switch (iOperation) {
  case 0: ptgc->SelectNode(ptgn); return FALSE;
  case 1: ptgc->DeselectNode(ptgn); return FALSE;
  case 2: ptgc->SetFocusedNode(ptgn); return FALSE;
  default: return ptgc->IsNodeSelected(ptgn);
  }
}

CTreeGridNode *GetFocusedItem(IGuiObject *pibc) {
  CTreeGridControl *ptgc = TreeOf(pibc);
  return ptgc != nullptr ? ptgc->tgc_ptgnFocused : nullptr;
}

void GetSelectedItems(IGuiObject *pibc, CStaticStackArray<CTreeGridNode *> &aptgn) {
  if (CTreeGridControl *ptgc = TreeOf(pibc)) ptgc->GetSelectedNodes(aptgn);
}

void SetFlag(IGuiObject *pibc, INDEX iFlag, BOOL bOn) {
  CTreeGridControl *ptgc = TreeOf(pibc);
  if (ptgc == nullptr) return;
  if (iFlag == 0) ptgc->SetShowGrid(bOn);
  else ptgc->SetUseExpandIcon(bOn);
  // Switching the expand icon moves the first column's contents sideways, so a repaint alone would
  // leave cells at their old positions. Flag 0 takes the same path.
  guiInvalidateNodeLayout(ptgc);
}

} // namespace

// Writes through a reference into the one shared table. Running it again stores the same
// addresses.
void tgcInstallFlatHooks() {
  CTreeGridFlatHooks &tgfh = guiGetTreeGridFlatHooks();
  tgfh.tgfh_pfAddColumn = &AddColumn;
  tgfh.tgfh_pfAddItem = &AddItem;
  tgfh.tgfh_pfSetItemText = &SetItemText;
  tgfh.tgfh_pfGetItemText = &GetItemText;
  tgfh.tgfh_pfSetItemControl = &SetItemControl;
  tgfh.tgfh_pfGetItemControl = &GetItemControl;
  tgfh.tgfh_pfGetChildItems = &GetChildItems;
  tgfh.tgfh_pfGetSibling = &GetSibling;
  tgfh.tgfh_pfItemData = &ItemData;
  tgfh.tgfh_pfItemIdent = &ItemIdent;
  tgfh.tgfh_pfTreeOperation = &TreeOperation;
  tgfh.tgfh_pfItemOperation = &ItemOperation;
  tgfh.tgfh_pfGetFocusedItem = &GetFocusedItem;
  tgfh.tgfh_pfGetSelectedItems = &GetSelectedItems;
  tgfh.tgfh_pfSetFlag = &SetFlag;
}
