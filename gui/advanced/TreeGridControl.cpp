/*
 * Keeps the rows, cells, selection, focus and expansion state of a tree with columns, and
 * publishes its types to the reflection system. AddNode links a row under its parent or among the
 * roots and gives it one cell per column; SetNodeText and SetNodeControl then replace those empty
 * cells. ExpandNode asks the subclass for children through FillNode, and CollapseNode gives them
 * back through DeleteNode, which drops a row's selection and focus before freeing or hiding it.
 * Rebuild strings these together: save state by identifier, clear, refill, expand, restore. A
 * selected row is recorded twice, by its flag and in tgc_atgnSelection, and the two must agree.
 * Columns must exist before rows, because a row's cell count is fixed when it is created.
 */
#include "gui/advanced/TreeGridControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(TreeGridFlags)
  MD_VALUE(TGF_SHOWGRID, "Show grid")
  MD_VALUE(TGF_ROOT_EXPAND, "Auto expand root nodes")
  MD_VALUE(TGF_USE_EXPAND_ICON, "Show expand icon")
  MD_VALUE(TGF_AUTO_EXPAND, "Auto expand nodes")
  MD_VALUE(TGF_INVALID_SIZE, "Tree has Invalid size")
  MD_VALUE(TGF_REGISTERED_SIZES, "Tree uses shared column sizes")
  MD_VALUE(TGF_NO_MULTISELECT, "No multiselect")
  MD_VALUE(TGF_RESTORE_AFTER_BUILD, "Restore data after tree refreshing")
MD_END_ENUM();

MD_BEGIN_ENUM(TreeGridNodeFlags)
  MD_VALUE(TGNF_EXPANDABLE, "Expandable")
  MD_VALUE(TGNF_AUTOEXPAND)
  MD_VALUE(TGNF_EXPANDED, "Expanded")
  MD_VALUE(TGNF_SELECTED, "Selected")
  MD_VALUE(TGNF_RESIDENT, "Resident")
MD_END_ENUM();

MD_BEGIN_ENUM(TreeGridColumnFlags)
  MD_VALUE(TGCF_HIDDEN, "Hidden")
MD_END_ENUM();

MD_BEGIN_ENUM(TreeGridValueType)
  MD_VALUE(TGVT_NONE, "none")
  MD_VALUE(TGVT_TEXT, "text value")
  MD_VALUE(TGVT_CONTROL, "control value")
  MD_VALUE(TGVT_CHECK, "Check value")
MD_END_ENUM();

MD_BEGIN_ENUM(TreeGridNodeExecuteType)
  MD_VALUE(TGNET_EXPAND_ICON)
  MD_VALUE(TGNET_DOUBLE_CLICK)
  MD_VALUE(TGNET_KEYBOARD)
MD_END_ENUM();

MD_BEGIN_CLASS(ITreeGridValue, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(tgv_slPosX, "1").Type("SLONG")
  MD_MEMBER(tgv_slPosY, "2").Type("SLONG")
  MD_MEMBER(tgv_tgvtValueType, "3")
  MD_MEMBER(tgv_ptgnNode, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CTreeGridTextValue, ITreeGridValue, 1, MDO_CREATABLE)
  MD_MEMBER(tgtv_idIcon, "1")
  MD_MEMBER(tgtv_strText, "2")
  MD_MEMBER(tgtv_slPositionX, "3").Type("SLONG")
  MD_MEMBER(tgtv_slPositionY, "4").Type("SLONG")
  MD_MEMBER(tgtv_slIconX, "5").Type("SLONG")
  MD_MEMBER(tgtv_slIconY, "6").Type("SLONG")
MD_END_CLASS();

MD_BEGIN_CLASS(CTreeGridControlValue, ITreeGridValue, 1, MDO_CREATABLE)
  MD_MEMBER(tgcv_pbcControl, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CTreeGridCheckValue, ITreeGridValue, 1, MDO_CREATABLE)
  MD_MEMBER(tgcv_pbcCheck, "1")
  MD_MEMBER(tgcv_bValue, "2").Type("BOOL")
  MD_MEMBER(tgcv_bHierarchical, "4").Type("BOOL")
  MD_MEMBER(tgcv_idSharedType, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CTreeGridValue, void, 1, MDO_CREATABLE)
  MD_MEMBER(tgv_ptgvValue, "1")
MD_END_CLASS();

// The user data and the list of children have no entry here, so code that works through this table
// does not see them.
MD_BEGIN_CLASS(CTreeGridNode, void, 1, MDO_CREATABLE)
  MD_MEMBER(tgn_ulFlags, "1").Type("TreeGridNodeFlags")
  MD_MEMBER(tgn_ptgnParent, "2")
  MD_MEMBER(tgn_idIdentifier, "3")
  MD_MEMBER(tgn_slTop, "4").Type("SLONG")
  MD_MEMBER(tgn_slBottom, "5").Type("SLONG")
  MD_MEMBER(tgn_slHeight, "6").Type("SLONG")
  MD_MEMBER(tgn_slExpandIconX, "7").Type("SLONG")
  MD_MEMBER(tgn_slExpandIconY, "8").Type("SLONG")
  MD_MEMBER(tgc_atgvValues, "12")
  MD_MEMBER(tgn_ptgcOwner, "13")
MD_END_CLASS();

MD_BEGIN_CLASS(TreeGridControlColumn, void, 1, MDO_CREATABLE)
  MD_MEMBER(tgcc_strCaption, "1")
  MD_MEMBER(tgcc_idIcon, "2")
  MD_MEMBER(tgcc_fWidth, "3")
  MD_MEMBER(tgcc_idRegWidth, "4")
  MD_MEMBER(tgcc_idIdentifier, "5")
  MD_MEMBER(tgcc_idSpliter, "6")
  MD_MEMBER(tgcc_slLeft, "7").Type("SLONG")
  MD_MEMBER(tgcc_slWidth, "8").Type("SLONG")
  MD_MEMBER(tgcc_ulFlags, "9").Type("TreeGridColumnFlags")
  MD_MEMBER(tgcc_pbc, "10")
MD_END_CLASS();

MD_BEGIN_CLASS(CTreeGridRestoreData, void, 1, MDO_CREATABLE)
  MD_MEMBER(tgrd_aidExpandedNodes, "1")
  MD_MEMBER(tgrd_aidSelectedNodes, "2")
  MD_MEMBER(tgrd_idFocusedNode, "3")
  MD_MEMBER(tgrd_ptPhysicalOffset, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CTreeGridControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(tgc_ulFlags, "1").Type("TreeGridFlags")
  MD_MEMBER(tgc_idTreeGridDefaultFont, "2")
  MD_MEMBER(tgc_idTreeGridTextColor, "3")
  MD_MEMBER(tgc_idTreeGridSelectedTextColor, "4")
  MD_MEMBER(tgc_strLastSearch, "5")
  MD_MEMBER(tgc_idTreeGridBackColor, "20")
  MD_MEMBER(tgc_idTreeGridSelectedBackColor, "21")
  MD_MEMBER(tgc_idTreeGridFocusedBackColor, "22")
  MD_MEMBER(tgc_idTreeGridFocusedAndSelectedBackColor, "23")
  MD_MEMBER(tgc_idTreeGridBackColorNoInput, "24")
  MD_MEMBER(tgc_idTreeGridSelectedBackColorNoInput, "25")
  MD_MEMBER(tgc_idTreeGridFocusedBackColorNoInput, "26")
  MD_MEMBER(tgc_idTreeGridFocusedAndSelectedBackColorNoInput, "27")
  MD_MEMBER(tgc_idTreeGridGridColor, "28")
  MD_MEMBER(tgc_idTreeGridSelectedGridColor, "29")
  MD_MEMBER(tgc_idTreeGridFocusedGridColor, "30")
  MD_MEMBER(tgc_idTreeGridFocusedAndSelectedGridColor, "31")
  MD_MEMBER(tgc_idTreeGridGridColorNoInput, "32")
  MD_MEMBER(tgc_idTreeGridSelectedGridColorNoInput, "33")
  MD_MEMBER(tgc_idTreeGridFocusedGridColorNoInput, "34")
  MD_MEMBER(tgc_idTreeGridFocusedAndSelectedGridColorNoInput, "35")
  MD_MEMBER(tgc_atgccColumns, "11")
  MD_MEMBER(tgc_atgnSelection, "12")
  MD_MEMBER(tgc_ptgnFocused, "13")
MD_END_CLASS();

namespace {

// Deeper rows are refused: every walk over the rows recurses once a level, and a filler that always adds an
// openable child would otherwise expand without end.
constexpr INDEX TGC_MAX_DEPTH = 1000;

// A function-local static is built on the first call, so the identifier does not depend on the
// order in which globals of different source files are initialised.
const IDENT &ColumnBarIdent() {
  static const IDENT id("Ident.TGC_ColumnBar");
  return id;
}

// The listeners' answer is dropped. ExecuteNode calls guiSendEvent itself because it needs that
// answer.
void SendSimple(CTreeGridControl *ptgc, const char *strEvent) { guiSendEvent(ptgc, IDENT(strEvent)); }

// The cell control's callbacks; the context is the value, which lives as long as its control.
INDEX OnCellControlActivated(void *pContext, CGuiObject *) {
  // The path back to the tree runs from value to row to owner. Activating a control inside a cell
  // thereby focuses its row, so the tree's focus follows the user's work in the embedded controls.
  CTreeGridNode *ptgn = static_cast<ITreeGridValue *>(pContext)->tgv_ptgnNode;
  if (ptgn != nullptr && ptgn->tgn_ptgcOwner != nullptr) ptgn->tgn_ptgcOwner->SetFocusedNode(ptgn);
  return 0;
}
INDEX OnCellInputCanceled(void *pContext, CGuiObject *) {
  CTreeGridNode *ptgn = static_cast<ITreeGridValue *>(pContext)->tgv_ptgnNode;
  if (ptgn == nullptr || ptgn->tgn_ptgcOwner == nullptr) return 0;
  // Leaving a cell's input hands activation back to the tree, so that it does not stay with the
  // embedded control.
  IActivationAugment *piaa = IActivationAugment::Find(ptgn->tgn_ptgcOwner);
  if (piaa != nullptr) piaa->Activate(IDENT());
  return 0;
}

void DestroyCellControl(CBaseControl *pbc) {
  // A control that is already terminating is left alone; destroying it again from its cell would
  // tear it down twice.
  if (pbc == nullptr || CGuiObject::IsTerminating(pbc)) return;
  CGuiObject::Destroy(pbc);
}

} // namespace

// ---- Values and rows ----

CTreeGridControlValue::~CTreeGridControlValue() {
  // SetNodeControl stores the value even when the control could not be created, so a null pointer
  // can arrive here. There is nothing to destroy then, and the case is reported.
  if (tgcv_pbcControl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  DestroyCellControl(tgcv_pbcControl);
}

CTreeGridCheckValue::~CTreeGridCheckValue() {
  // The parent test comes before the destruction: a box that hangs under no parent is not this
  // value's to destroy, so it is reported and left as it is.
  if (tgcv_pbcCheck == nullptr || guiGetParent(tgcv_pbcCheck) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  DestroyCellControl(tgcv_pbcCheck);
}

// The cell holders keep plain pointers and have no destructor of their own, so releasing the array
// would not free the values. Setting each holder to null destroys its value and, with it, any
// control the value owns.
CTreeGridNode::~CTreeGridNode() {
  for (INDEX i = 0; i < tgc_atgvValues.sa_ctCount; i++) tgc_atgvValues[i].Set(nullptr);
}

// The new pointer is stored before the old value is destroyed, so anything reached from the old
// value's destructor already finds the new cell content. The argument must not be the value
// already held, since it would be destroyed while still stored.
void CTreeGridValue::Set(ITreeGridValue *ptgv) {
  ITreeGridValue *ptgvOld = tgv_ptgvValue;
  tgv_ptgvValue = ptgv;
  if (ptgvOld != nullptr) memDeleteObject(ptgvOld);
}

// A row in a list has a link on both sides, because sentinels stand at the two ends. A link with
// one side null is therefore a sentinel, and an empty list, whose first link is a sentinel, also
// gives null. This is what ends the loops over Next and Previous.
CTreeGridNode *tgnOfLink(CIntrusiveListNode *piln) {
  if (piln == nullptr || piln->iln_pNext == nullptr || piln->iln_pPrevious == nullptr) return nullptr;
  return static_cast<CTreeGridNode *>(piln);
}
CTreeGridNode *tgnFirstOf(const CIntrusiveList &il) { return tgnOfLink(il.First()); }
CTreeGridNode *tgnLastOf(const CIntrusiveList &il) { return tgnOfLink(il.Last()); }

CTreeGridNode *CTreeGridNode::FirstChild() const { return tgnFirstOf(tgn_lhChildren); }
CTreeGridNode *CTreeGridNode::LastChild() const { return tgnLastOf(tgn_lhChildren); }
CTreeGridNode *CTreeGridNode::Next() const { return tgnOfLink(iln_pNext); }
CTreeGridNode *CTreeGridNode::Previous() const { return tgnOfLink(iln_pPrevious); }

ITreeGridValue *CTreeGridNode::GetValue(INDEX iColumn) {
  // A column added after the row, or the -1 of an unknown identifier, names no cell of this row.
  if (iColumn < 0 || iColumn >= tgc_atgvValues.sa_ctCount) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return tgc_atgvValues[iColumn].tgv_ptgvValue;
}

// ---- The control ----

CTreeGridControl::CTreeGridControl()
    : tgc_idTreeGridDefaultFont("Font.Default_Normal"), tgc_idTreeGridTextColor("TreeGrid.TextColor"),
      tgc_idTreeGridSelectedTextColor("TreeGrid.SelectedTextColor"), tgc_idTreeGridBackColor("TreeGrid.BackColor"),
      tgc_idTreeGridSelectedBackColor("TreeGrid.SelectedBackColor"),
      tgc_idTreeGridFocusedBackColor("TreeGrid.FocusedBackColor"),
      tgc_idTreeGridFocusedAndSelectedBackColor("TreeGrid.FocusedAndSelectedBackColor"),
      tgc_idTreeGridBackColorNoInput("TreeGrid.BackColorNoInput"),
      tgc_idTreeGridSelectedBackColorNoInput("TreeGrid.SelectedBackColorNoInput"),
      tgc_idTreeGridFocusedBackColorNoInput("TreeGrid.FocusedBackColorNoInput"),
      tgc_idTreeGridFocusedAndSelectedBackColorNoInput("TreeGrid.FocusedAndSelectedBackColorNoInput"),
      tgc_idTreeGridGridColor("TreeGrid.GridColor"), tgc_idTreeGridSelectedGridColor("TreeGrid.SelectedGridColor"),
      tgc_idTreeGridFocusedGridColor("TreeGrid.FocusedGridColor"),
      tgc_idTreeGridFocusedAndSelectedGridColor("TreeGrid.FocusedAndSelectedGridColor"),
      tgc_idTreeGridGridColorNoInput("TreeGrid.GridColorNoInput"),
      tgc_idTreeGridSelectedGridColorNoInput("TreeGrid.SelectedGridColorNoInput"),
      tgc_idTreeGridFocusedGridColorNoInput("TreeGrid.FocusedGridColorNoInput"),
      tgc_idTreeGridFocusedAndSelectedGridColorNoInput("TreeGrid.FocusedAndSelectedGridColorNoInput") {
  bc_ulControlFlags |= BCF_CANHAVEFOCUS | BCF_SYNC_ALLWAYS;
}

namespace {
// Frees a row and everything under it, children first, without asking anyone.
void FreeSubtree(CTreeGridNode *ptgn) {
  while (CTreeGridNode *ptgnChild = ptgn->FirstChild()) FreeSubtree(ptgnChild);
  // The loop above ends only because deleting a row also takes its link out of the parent's list.
  // The same holds for the other loops that delete the first row until none is left.
  memDelete(ptgn);
}
} // namespace

// OnNodeDeleted is not called from here: the subclass part of the object is already gone, so a
// virtual call would no longer reach its override. Rows whose user data needs freeing have to go
// through OnPreTerminate.
CTreeGridControl::~CTreeGridControl() {
  // Rows left by a control that never terminated (a subclass used without the node tree).
  while (CTreeGridNode *ptgn = tgnFirstOf(tgc_lhRoots)) FreeSubtree(ptgn);
  // The container holds plain pointers to rows that were just freed, so it is emptied without
  // looking at them.
  tgc_atgnSelection.Clear();
}

// The rows are removed while the object is still whole, so the subclass's hooks for deselection
// and deletion run. Deselecting comes first, with the entire tree still in place, and the forced
// clear takes resident rows as well. The base class terminates last.
void CTreeGridControl::OnPreTerminate() {
  DeselectAll();
  ClearTree(TRUE);
  CBaseControl::OnPreTerminate();
}

// A root's bottom includes its expanded descendants, so looking at the roots is enough: bottoms of
// 15, 60 and 75 give 75. The numbers come from the last layout. With no rows, or rows not yet laid
// out, the maximum stays 0 and -1 is returned.
SLONG CTreeGridControl::GetPreferredHeight() {
  SLONG slMax = 0;
  for (CTreeGridNode *ptgn = tgnFirstOf(tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
    if (ptgn->tgn_slBottom > slMax) slMax = ptgn->tgn_slBottom;
  }
  return slMax == 0 ? -1 : slMax;
}

BOOL CTreeGridControl::OnActivate() {
  // A tree that becomes active without a focused row takes its first root, which gives navigation
  // a place to start. An empty tree stays without focus.
  if (tgc_ptgnFocused == nullptr) {
    CTreeGridNode *ptgnFirst = tgnFirstOf(tgc_lhRoots);
    if (ptgnFirst != nullptr) SetFocusedNode(ptgnFirst);
  }
  guiInvalidateNode(this);
  return TRUE;
}

BOOL CTreeGridControl::OnDeactivate() {
  guiInvalidateNode(this);
  return TRUE;
}

// ---- Columns ----

IColumnBar *CTreeGridControl::GetColumnBar() { return IColumnBar::Find(guiGetNodeInterface(this), ColumnBarIdent()); }

// Rows made before this call do not gain a cell for the new column; asking them for it is reported
// and gives null.
void CTreeGridControl::AddColumn(const CString &strCaption, IDENT idIcon, FLOAT fWidthRatio, IDENT idIdentifier) {
  IColumnBar *picb = GetColumnBar();
  if (picb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Callers that name no column find it by its caption.
  if (idIdentifier.IsEmpty()) idIdentifier = IDENT(strCaption.ConstData());
  IColumnBar::AddItem(picb, strCaption, idIcon, fWidthRatio, idIdentifier);
}

// The -1 given without a column bar can be passed straight on: SetNodeText and SetNodeControl
// refuse it like any other index outside the row.
INDEX CTreeGridControl::GetColumnIndex(IDENT idIdentifier) {
  IColumnBar *picb = GetColumnBar();
  if (picb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return IColumnBar::FindItem(picb, idIdentifier);
}

void CTreeGridControl::LoadColumnSizes() {
  IColumnBar *picb = GetColumnBar();
  if (picb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IColumnBar::LoadColumns(picb);
}

// ---- Rows and cells ----

CTreeGridNode *CTreeGridControl::AddNode(CTreeGridNode *ptgnParent, BOOL bExpandable, BOOL bAutoExpand,
                                         BOOL bResident, IDENT idIdentifier) {
  IColumnBar *picb = GetColumnBar();
  if (picb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // A parent from another tree is refused. The row would otherwise sit in one tree's list while
  // its owner pointer, selection and focus belonged to another.
  if (ptgnParent != nullptr && ptgnParent->tgn_ptgcOwner != this) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Counts the ancestors of the new row. A root has 0, and the deepest row accepted has 999, which
  // makes 1000 levels; a row with 1000 ancestors is refused. A FillNode override must be ready for
  // the null result.
  INDEX ctDepth = 0;
  for (CTreeGridNode *ptgn = ptgnParent; ptgn != nullptr; ptgn = ptgn->tgn_ptgnParent) ctDepth++;
  if (ctDepth >= TGC_MAX_DEPTH) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Memory is taken only after the checks above, so a refused row leaves nothing behind.
  CTreeGridNode *ptgn = memNew<CTreeGridNode>();
  (ptgnParent != nullptr ? ptgnParent->tgn_lhChildren : tgc_lhRoots).AddTail(*ptgn);
  ptgn->tgn_ptgcOwner = this;
  ptgn->tgn_ptgnParent = ptgnParent;
  ptgn->tgn_idIdentifier = idIdentifier;
  if (bExpandable) ptgn->tgn_ulFlags |= TGNF_EXPANDABLE;
  if (bResident) ptgn->tgn_ulFlags |= TGNF_RESIDENT;
  if (bAutoExpand) ptgn->tgn_ulFlags |= TGNF_AUTOEXPAND;
  const INDEX ctColumns = IColumnBar::GetItemCount(picb);
  ptgn->tgc_atgvValues.New(ctColumns);
  // Each cell starts with an empty value rather than null, so GetValue returns null for a fresh
  // row only when the column is out of range.
  for (INDEX i = 0; i < ctColumns; i++) {
    ITreeGridValue *ptgv = memNew<ITreeGridValue>();
    ptgv->tgv_ptgnNode = ptgn;
    ptgn->tgc_atgvValues[i].Set(ptgv);
  }
  // Only the size flag is raised here. ExpandNode and Rebuild ask for the layout once after their
  // fill, not once for each row added.
  tgc_ulFlags |= TGF_INVALID_SIZE;
  return ptgn;
}

void CTreeGridControl::SetNodeText(CTreeGridNode *ptgn, INDEX iColumn, const CString &strText, IDENT idIcon) {
  if (ptgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ITreeGridValue *ptgv = ptgn->GetValue(iColumn);
  // GetValue gives null both for a column out of range and for a holder that was emptied. The
  // range test tells them apart: the first is refused, the second goes on and gets a new text
  // value.
  if (ptgv == nullptr && (iColumn < 0 || iColumn >= ptgn->tgc_atgvValues.sa_ctCount)) return;
  if (ptgv != nullptr && ptgv->tgv_tgvtValueType == TGVT_TEXT) {
    // The cell keeps its icon: only the text is new.
    static_cast<CTreeGridTextValue *>(ptgv)->tgtv_strText = strText;
    guiInvalidateNode(this);
    return;
  }
  CTreeGridTextValue *ptgtv = memNew<CTreeGridTextValue>();
  ptgtv->tgv_ptgnNode = ptgn;
  ptgtv->tgv_tgvtValueType = TGVT_TEXT;
  ptgtv->tgtv_idIcon = idIcon;
  ptgtv->tgtv_strText = strText;
  // Replacing the value destroys the old one, so turning a control cell into text also destroys
  // its control. Pointers to that control are dead afterwards.
  ptgn->tgc_atgvValues[iColumn].Set(ptgtv);
  guiInvalidateNode(this);
}

// A null row, a column out of range and a cell of another kind give an empty string, which a
// caller cannot tell from a text cell that is empty.
CString CTreeGridControl::GetNodeText(CTreeGridNode *ptgn, INDEX iColumn) {
  ITreeGridValue *ptgv = ptgn != nullptr ? ptgn->GetValue(iColumn) : nullptr;
  if (ptgv == nullptr || ptgv->tgv_tgvtValueType != TGVT_TEXT) {
    DBG_CODEGUARD_ONCE();
    return CString("");
  }
  return static_cast<CTreeGridTextValue *>(ptgv)->tgtv_strText;
}

CBaseControl *CTreeGridControl::SetNodeControl(CTreeGridNode *ptgn, INDEX iColumn, IDENT idControlType) {
  if (ptgn == nullptr || iColumn < 0 || iColumn >= ptgn->tgc_atgvValues.sa_ctCount) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CTreeGridControlValue *ptgcv = memNew<CTreeGridControlValue>();
  ptgcv->tgv_ptgnNode = ptgn;
  ptgcv->tgv_tgvtValueType = TGVT_CONTROL;
  // The control becomes a child of the tree with a provisional 10 by 10 rectangle; the layout
  // requested at the end is what gives it a real place.
  ptgcv->tgcv_pbcControl = guiCreateControl(this, idControlType, CGNodeRect(0, 0, 10, 10), IDENT());
  ptgn->tgc_atgvValues[iColumn].Set(ptgcv);
  CBaseControl *pbc = ptgcv->tgcv_pbcControl;
  // If creation failed, the cell has still been changed: its former content is gone and it now
  // holds a control value without a control.
  if (pbc == nullptr) return nullptr;
  guiSubscribeEvent(pbc, IDENT("Event.Activate"), ptgcv, &OnCellControlActivated, "Desc.TreeGridControl");
  guiSubscribeEvent(pbc, IDENT("Message.InputCanceled"), ptgcv, &OnCellInputCanceled, "Desc.TreeGridControl");
  // A resident row can exist under a collapsed parent, so its new control must start hidden or it
  // would show for a row that is not visible. A resident root has no parent that could hide it and
  // is left shown.
  if (ptgn->IsResident() && ptgn->tgn_ptgnParent != nullptr && !ptgn->tgn_ptgnParent->IsExpanded()) {
    guiHideNode(pbc);
  }
  // SelectRowControls ran when the row was selected and could not know this control, so it joins
  // the selection group here.
  if (ptgn->IsSelected()) guiControlSelect(guiGetNodeInterface(pbc), IDENT("SelectionGroup.SelectedControl"));
  tgc_ulFlags |= TGF_INVALID_SIZE;
  guiInvalidateNodeLayout(this);
  return pbc;
}

// A check cell counts as the wrong kind here, although it has a box of its own. Null also comes
// back for a control cell whose control could not be created.
CBaseControl *CTreeGridControl::GetNodeControl(CTreeGridNode *ptgn, INDEX iColumn) {
  ITreeGridValue *ptgv = ptgn != nullptr ? ptgn->GetValue(iColumn) : nullptr;
  if (ptgv == nullptr || ptgv->tgv_tgvtValueType != TGVT_CONTROL) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<CTreeGridControlValue *>(ptgv)->tgcv_pbcControl;
}

void CTreeGridControl::SetTextValue(CTreeGridNode *ptgn, IDENT idColumn, const CString &strText, IDENT idIcon) {
  SetNodeText(ptgn, GetColumnIndex(idColumn), strText, idIcon);
}

CBaseControl *CTreeGridControl::SetControlValue(CTreeGridNode *ptgn, IDENT idColumn, IDENT idControlType) {
  return SetNodeControl(ptgn, GetColumnIndex(idColumn), idControlType);
}

void CTreeGridControl::SetNodeData(CTreeGridNode *ptgn, ULONG ulData) {
  if (ptgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ptgn->tgn_ulUserData = ulData;
}

// Zero is returned for a null row and is also the value of a row whose data was never set.
ULONG CTreeGridControl::GetNodeData(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return ptgn->tgn_ulUserData;
}

// A null row asks for the roots. The rows are added behind what the array already holds, and for a
// collapsed row only children that were kept can be found.
void CTreeGridControl::GetChildNodes(CTreeGridNode *ptgn, CStaticStackArray<CTreeGridNode *> &aptgn) {
  const CIntrusiveList &il = ptgn != nullptr ? ptgn->tgn_lhChildren : tgc_lhRoots;
  for (CTreeGridNode *ptgnChild = tgnFirstOf(il); ptgnChild != nullptr; ptgnChild = ptgnChild->Next()) {
    aptgn.Push(ptgnChild);
  }
}

CTreeGridNode *CTreeGridControl::GetPrevSibling(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Roots answer null even though they are linked to one another; to go through them, use
  // GetChildNodes with a null row. GetNextSibling follows the same rule.
  return ptgn->tgn_ptgnParent != nullptr ? ptgn->Previous() : nullptr;
}

CTreeGridNode *CTreeGridControl::GetNextSibling(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return ptgn->tgn_ptgnParent != nullptr ? ptgn->Next() : nullptr;
}

// ---- Selection and focus ----

BOOL CTreeGridControl::IsNodeSelected(CTreeGridNode *ptgn) { return ptgn != nullptr && ptgn->IsSelected(); }

// Only cells with a control take part, since text and empty cells return null. The group name must
// match the one in SetNodeControl, or controls added to a selected row would not be found when it
// is deselected.
void CTreeGridControl::SelectRowControls(CTreeGridNode *ptgn, BOOL bSelect) {
  static const IDENT idGroup("SelectionGroup.SelectedControl");
  for (INDEX i = 0; i < ptgn->tgc_atgvValues.sa_ctCount; i++) {
    ITreeGridValue *ptgv = ptgn->tgc_atgvValues[i].tgv_ptgvValue;
    CBaseControl *pbc = ptgv != nullptr ? ptgv->GetCellControl() : nullptr;
    if (pbc == nullptr) continue;
    if (bSelect) guiControlSelect(guiGetNodeInterface(pbc), idGroup);
    else guiControlDeselect(guiGetNodeInterface(pbc), idGroup);
  }
}

void CTreeGridControl::SelectNode(CTreeGridNode *ptgn) {
  // A selected row stays in the selection once.
  if (ptgn == nullptr || ptgn->IsSelected()) return;
  // Flag and container are changed before the hook and the event, so listeners see the new state,
  // and selecting the same row again from one of them returns at once. Other selected rows are
  // kept, and TGF_NO_MULTISELECT is not looked at here; a caller that wants a single selection
  // clears the old one first.
  ptgn->tgn_ulFlags |= TGNF_SELECTED;
  tgc_atgnSelection.Add(ptgn);
  SelectRowControls(ptgn, TRUE);
  OnNodeSelected(ptgn);
  SendSimple(this, "Selection changed event");
  guiInvalidateNode(this);
}

void CTreeGridControl::DeselectNode(CTreeGridNode *ptgn) {
  if (ptgn == nullptr || !ptgn->IsSelected()) return;
  // The flag goes first for the same reason as in SelectNode: a listener that deselects this row
  // again finds nothing left to do.
  ptgn->tgn_ulFlags &= ~ULONG(TGNF_SELECTED);
  tgc_atgnSelection.Remove(ptgn);
  SelectRowControls(ptgn, FALSE);
  OnNodeDeselected(ptgn);
  SendSimple(this, "Selection changed event");
  guiInvalidateNode(this);
}

void CTreeGridControl::ToggleNodeSelection(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) return;
  if (ptgn->IsSelected()) DeselectNode(ptgn);
  else SelectNode(ptgn);
}

// Rows are taken from the end and the count is read anew each time, because DeselectNode shrinks
// the container. A listed row without its selected flag would be skipped by DeselectNode and keep
// this loop running for good.
void CTreeGridControl::DeselectAll() {
  while (tgc_atgnSelection.Count() > 0) DeselectNode(tgc_atgnSelection[tgc_atgnSelection.Count() - 1]);
  // This comes on top of the event each row sent: clearing three rows sends four, and clearing an
  // empty selection still sends one.
  SendSimple(this, "Selection changed event");
  guiInvalidateNode(this);
}

void CTreeGridControl::GetSelectedNodes(CStaticStackArray<CTreeGridNode *> &aptgn) {
  // With nothing selected, the focused row stands in, so commands have a row to work on. One row
  // in the result is therefore no proof that it is selected; IsNodeSelected tells.
  if (tgc_atgnSelection.Count() == 0) {
    if (tgc_ptgnFocused != nullptr) aptgn.Push(tgc_ptgnFocused);
    return;
  }
  for (INDEX i = 0; i < tgc_atgnSelection.Count(); i++) aptgn.Push(tgc_atgnSelection[i]);
}

// Null is accepted and clears the focus. The event goes out even if the row already had the focus,
// and the selection is not touched. DeleteNode and Rebuild write the field directly and so send no
// event.
void CTreeGridControl::SetFocusedNode(CTreeGridNode *ptgn) {
  tgc_ptgnFocused = ptgn;
  SendSimple(this, "Focus changed event");
  guiInvalidateNode(this);
}

// ---- Shape ----

void CTreeGridControl::ShowRowControls(CTreeGridNode *ptgn, BOOL bShow) {
  if (!ptgn->IsResident()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (INDEX i = 0; i < ptgn->tgc_atgvValues.sa_ctCount; i++) {
    ITreeGridValue *ptgv = ptgn->tgc_atgvValues[i].tgv_ptgvValue;
    CBaseControl *pbc = ptgv != nullptr ? ptgv->GetCellControl() : nullptr;
    if (pbc == nullptr) continue;
    if (bShow) guiShowNode(pbc);
    else guiHideNode(pbc);
  }
}

void CTreeGridControl::ExpandNode(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The flag must be set before FillNode runs: SetNodeControl looks at it and would hide the
  // controls of resident children added to a row that still counts as collapsed.
  ptgn->tgn_ulFlags |= TGNF_EXPANDED;
  if (ptgn->IsResident()) {
    for (CTreeGridNode *ptgnChild = ptgn->FirstChild(); ptgnChild != nullptr; ptgnChild = ptgnChild->Next()) {
      ShowRowControls(ptgnChild, TRUE);
    }
  }
  // This runs on every call, also for a row that is already expanded, and could then add the same
  // children again. The callers here therefore test IsExpanded first.
  FillNode(ptgn);
  if (tgc_ulFlags & TGF_AUTO_EXPAND) {
    // A single child is opened without being marked, so a chain of only children unfolds in one
    // step. With two or more, just those marked TGNF_AUTOEXPAND open. The preference switches both
    // cases off, and the depth limit in AddNode ends a chain that would go on forever.
    const BOOL bOnlyChild = ptgn->FirstChild() != nullptr && ptgn->FirstChild() == ptgn->LastChild();
    const BOOL bMembers = tgcGetPreferences()->tgcp_bAutoExpandMembers;
    for (CTreeGridNode *ptgnChild = ptgn->FirstChild(); ptgnChild != nullptr; ptgnChild = ptgnChild->Next()) {
      const BOOL bWanted = bMembers && (bOnlyChild || (ptgnChild->tgn_ulFlags & TGNF_AUTOEXPAND));
      if (bWanted && ptgnChild->IsOpenable() && !ptgnChild->IsExpanded()) ExpandNode(ptgnChild);
    }
  }
  tgc_ulFlags |= TGF_INVALID_SIZE;
  guiInvalidateNodeLayout(this);
  guiInvalidateNode(this);
}

void CTreeGridControl::CollapseNode(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Expanded children are collapsed before the row itself, so resident ones that survive below are
  // already closed when the row is opened again.
  for (CTreeGridNode *ptgnChild = ptgn->FirstChild(); ptgnChild != nullptr; ptgnChild = ptgnChild->Next()) {
    if (ptgnChild->IsExpanded()) CollapseNode(ptgnChild);
  }
  ptgn->tgn_ulFlags &= ~ULONG(TGNF_EXPANDED);
  CTreeGridNode *ptgnChild = ptgn->FirstChild();
  while (ptgnChild != nullptr) {
    // The next row is read before the deletion, since DeleteNode may free the child and its link
    // with it.
    CTreeGridNode *ptgnNext = ptgnChild->Next();
    DeleteNode(ptgnChild, FALSE);
    ptgnChild = ptgnNext;
  }
  tgc_ulFlags |= TGF_INVALID_SIZE;
  guiInvalidateNodeLayout(this);
}

void CTreeGridControl::ExpandRecursive(CTreeGridNode *ptgn, BOOL bCollapse) {
  if (ptgn == nullptr) return;
  if (bCollapse) {
    if (ptgn->IsExpanded() && ptgn->IsOpenable()) CollapseNode(ptgn);
  } else if (!ptgn->IsExpanded() && ptgn->IsOpenable()) {
    ExpandNode(ptgn);
  }
  // The children are read after the row was expanded or collapsed. When expanding, this walks into
  // the rows FillNode has just made, so the whole tree may be built; when collapsing, only kept
  // resident children remain to be visited.
  for (CTreeGridNode *ptgnChild = ptgn->FirstChild(); ptgnChild != nullptr; ptgnChild = ptgnChild->Next()) {
    ExpandRecursive(ptgnChild, bCollapse);
  }
}

BOOL CTreeGridControl::ExecuteNode(CTreeGridNode *ptgn, TreeGridNodeExecuteType tgnet) {
  if (ptgn == nullptr) return FALSE;
  // The hook and the event both run, even if the hook already handled the row; keyboard execution
  // reaches the hook alone. A handler that deletes the row must report it as handled, because
  // otherwise the row is read again below.
  const BOOL bHandled = OnNodeExecute(ptgn, tgnet);
  INDEX iTaken = 0;
  if (tgnet == TGNET_EXPAND_ICON) iTaken = guiSendEvent(this, IDENT("Node execute by expand icon"));
  else if (tgnet == TGNET_DOUBLE_CLICK) iTaken = guiSendEvent(this, IDENT("Node execute by double click"));
  if (bHandled || iTaken != 0) return TRUE;
  if (!ptgn->IsOpenable()) return FALSE;
  if (ptgn->IsExpanded()) CollapseNode(ptgn);
  else ExpandNode(ptgn);
  return TRUE;
}

void CTreeGridControl::DeleteNode(CTreeGridNode *ptgn, BOOL bForce) {
  if (ptgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CTreeGridNode *ptgnChild = ptgn->FirstChild();
  while (ptgnChild != nullptr) {
    CTreeGridNode *ptgnNext = ptgnChild->Next();
    DeleteNode(ptgnChild, bForce);
    ptgnChild = ptgnNext;
  }
  // This happens before the resident check, so a row that is merely hidden gives up its selection
  // and focus too. No pointer to a row about to be freed stays behind in either place.
  if (ptgn->IsSelected()) DeselectNode(ptgn);
  if (tgc_ptgnFocused == ptgn) tgc_ptgnFocused = nullptr;
  tgc_ulFlags |= TGF_INVALID_SIZE;
  // Without force a resident row stays linked in its list with its cells intact, and just its
  // controls are hidden. Callers must not assume that the row is gone.
  if (ptgn->IsResident() && !bForce) {
    ShowRowControls(ptgn, FALSE);
    return;
  }
  // Resident children kept by the pass above go with their parent: no row outlives the row it hangs under.
  while (CTreeGridNode *ptgnLeft = ptgn->FirstChild()) DeleteNode(ptgnLeft, TRUE);
  // The children are gone by now, but the row still has its identifier, cells and user data for
  // the hook to read. Deleting it afterwards destroys the cells and their controls.
  OnNodeDeleted(ptgn);
  memDelete(ptgn);
}

void CTreeGridControl::ClearTree(BOOL bForce) {
  CTreeGridNode *ptgn = tgnFirstOf(tgc_lhRoots);
  while (ptgn != nullptr) {
    CTreeGridNode *ptgnNext = ptgn->Next();
    DeleteNode(ptgn, bForce);
    ptgn = ptgnNext;
  }
}

void CTreeGridControl::ClearAll() {
  ClearTree(TRUE);
  guiInvalidateNodeLayout(this);
}

void CTreeGridControl::Rebuild() {
  // The state must be saved first, since clearing the tree drops the selection and the focus.
  CTreeGridRestoreData *ptgrd = SaveRestoreData();
  ClearTree(FALSE);
  // During FillTree the focus is either a resident root that survived or null. FillTree therefore
  // runs with those resident roots still in the list.
  tgc_ptgnFocused = tgnFirstOf(tgc_lhRoots);
  FillTree();
  if (tgc_ulFlags & TGF_ROOT_EXPAND) {
    for (CTreeGridNode *ptgn = tgnFirstOf(tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
      // Both marks are needed: the tree's TGF_ROOT_EXPAND and the root's own TGNF_AUTOEXPAND. The
      // preference used in ExpandNode has no say over the roots themselves.
      if ((ptgn->tgn_ulFlags & TGNF_AUTOEXPAND) && !ptgn->IsExpanded()) ExpandNode(ptgn);
    }
  }
  // Set again because filling can give the tree its first root. ApplyRestoreData may then move the
  // focus to the saved row.
  tgc_ptgnFocused = tgnFirstOf(tgc_lhRoots);
  ApplyRestoreData(ptgrd);
  guiInvalidateNodeLayout(this);
}

void CTreeGridControl::SetShowGrid(BOOL bShow) {
  if (bShow) tgc_ulFlags |= TGF_SHOWGRID;
  else tgc_ulFlags &= ~ULONG(TGF_SHOWGRID);
}

void CTreeGridControl::SetUseExpandIcon(BOOL bUse) {
  if (bUse) tgc_ulFlags |= TGF_USE_EXPAND_ICON;
  else tgc_ulFlags &= ~ULONG(TGF_USE_EXPAND_ICON);
}

// ---- Walks and restore data ----

namespace {

// The rows of a list in either direction: the function runs on each row before its children are read, so a
// row it expands is walked into with the children it got.
BOOL WalkList(const CIntrusiveList &il, CTreeGridControl::FWalk pfWalk, void *pContext, BOOL bBackwards) {
  for (CTreeGridNode *ptgn = bBackwards ? tgnLastOf(il) : tgnFirstOf(il); ptgn != nullptr;) {
    // A row is visited before its children in both directions, so going backwards is not the exact
    // reverse. For a row A with children B and C, forwards gives A, B, C and backwards gives A, C,
    // B.
    const INDEX iAnswer = pfWalk(ptgn, pContext);
    if (iAnswer == -1) return TRUE;
    if (iAnswer == 1 && WalkList(ptgn->tgn_lhChildren, pfWalk, pContext, bBackwards)) return TRUE;
    // The neighbour is read after the function has run, so the function may expand or select the
    // row but must not delete it.
    ptgn = bBackwards ? ptgn->Previous() : ptgn->Next();
  }
  return FALSE;
}

} // namespace

BOOL CTreeGridControl::WalkForwards(const CIntrusiveList &il, FWalk pfWalk, void *pContext) {
  return WalkList(il, pfWalk, pContext, FALSE);
}

BOOL CTreeGridControl::WalkBackwards(const CIntrusiveList &il, FWalk pfWalk, void *pContext) {
  return WalkList(il, pfWalk, pContext, TRUE);
}

namespace {

BOOL Contains(const CStaticStackArray<IDENT> &aid, IDENT id) {
  for (INDEX i = 0; i < aid.Count(); i++) {
    if (aid[i] == id) return TRUE;
  }
  return FALSE;
}

// A collapsed row ends the descent, so nothing below it is recorded. An expanded row without an
// identifier is not listed itself, but its expanded descendants are.
void CollectExpanded(const CIntrusiveList &il, CStaticStackArray<IDENT> &aid) {
  for (CTreeGridNode *ptgn = tgnFirstOf(il); ptgn != nullptr; ptgn = ptgn->Next()) {
    if (!ptgn->IsExpanded()) continue;
    if (!ptgn->tgn_idIdentifier.IsEmpty()) aid.Push(ptgn->tgn_idIdentifier);
    CollectExpanded(ptgn->tgn_lhChildren, aid);
  }
}

struct CRestoreWalk {
  CTreeGridControl *rw_ptgc;
  CTreeGridRestoreData *rw_ptgrd;
  CTreeGridNode *rw_ptgnFound = nullptr;
};

// Descending each time lets one walk restore nested rows: if a row and its child are both listed,
// expanding the row creates the child, which the walk then reaches and expands.
INDEX ExpandListed(CTreeGridNode *ptgn, void *pContext) {
  CRestoreWalk *prw = static_cast<CRestoreWalk *>(pContext);
  if (!ptgn->IsExpanded() && !ptgn->tgn_idIdentifier.IsEmpty() &&
      Contains(prw->rw_ptgrd->tgrd_aidExpandedNodes, ptgn->tgn_idIdentifier)) {
    prw->rw_ptgc->ExpandNode(ptgn);
  }
  return 1;
}

// Identifiers need not be unique here: each row that carries a listed one is selected.
// FindFocused, in contrast, stops at the first match.
INDEX SelectListed(CTreeGridNode *ptgn, void *pContext) {
  CRestoreWalk *prw = static_cast<CRestoreWalk *>(pContext);
  if (!ptgn->IsSelected() && !ptgn->tgn_idIdentifier.IsEmpty() &&
      Contains(prw->rw_ptgrd->tgrd_aidSelectedNodes, ptgn->tgn_idIdentifier)) {
    prw->rw_ptgc->SelectNode(ptgn);
  }
  return 1;
}

INDEX FindFocused(CTreeGridNode *ptgn, void *pContext) {
  CRestoreWalk *prw = static_cast<CRestoreWalk *>(pContext);
  if (ptgn->tgn_idIdentifier != prw->rw_ptgrd->tgrd_idFocusedNode) return 1;
  prw->rw_ptgnFound = ptgn;
  return -1;
}

} // namespace

CTreeGridRestoreData *CTreeGridControl::SaveRestoreData() {
  // The flag is not among the defaults, so a tree has to turn restoring on. Null tells Rebuild's
  // last step that there is nothing to carry over.
  if (!(tgc_ulFlags & TGF_RESTORE_AFTER_BUILD)) return nullptr;
  CTreeGridRestoreData *ptgrd = memNew<CTreeGridRestoreData>();
  ptgrd->tgrd_ptPhysicalOffset = guiGetPhysicalOffset(this);
  CollectExpanded(tgc_lhRoots, ptgrd->tgrd_aidExpandedNodes);
  for (INDEX i = 0; i < tgc_atgnSelection.Count(); i++) {
    // A selected row without an identifier cannot be found again after the rebuild, so its
    // selection is not kept.
    const IDENT id = tgc_atgnSelection[i]->tgn_idIdentifier;
    if (!id.IsEmpty()) ptgrd->tgrd_aidSelectedNodes.Push(id);
  }
  if (tgc_ptgnFocused != nullptr) ptgrd->tgrd_idFocusedNode = tgc_ptgnFocused->tgn_idIdentifier;
  return ptgrd;
}

void CTreeGridControl::ApplyRestoreData(CTreeGridRestoreData *ptgrd) {
  if (!(tgc_ulFlags & TGF_RESTORE_AFTER_BUILD)) {
    // The data is owned by this method on every path, so it is freed even when restoring is off,
    // as when an override of SaveRestoreData made some anyway.
    if (ptgrd != nullptr) memDelete(ptgrd);
    return;
  }
  if (ptgrd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Identifiers of rows that did not come back name nothing and are passed over.
  CRestoreWalk rw{this, ptgrd};
  // Expanding comes first, because the rows to select or focus may not exist until their parents
  // have been filled.
  WalkForwards(tgc_lhRoots, &ExpandListed, &rw);
  WalkForwards(tgc_lhRoots, &SelectListed, &rw);
  if (!ptgrd->tgrd_idFocusedNode.IsEmpty()) {
    WalkForwards(tgc_lhRoots, &FindFocused, &rw);
    // If the saved row did not come back, the focus stays where Rebuild put it, on the first root.
    if (rw.rw_ptgnFound != nullptr) SetFocusedNode(rw.rw_ptgnFound);
  }
  // The layout must know the rows' extent before the offset is clamped to it.
  guiInvalidateNodeLayout(this);
  guiSetPhysicalOffset(this, ptgrd->tgrd_ptPhysicalOffset);
  memDelete(ptgrd);
}

CTreeGridControl *guiGetTreeGridControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  // static_cast makes no check of its own, so the class test has to come before it.
  return guiIsOfClass(pgo, CTreeGridControl::mdGetStaticType()) ? static_cast<CTreeGridControl *>(pgo) : nullptr;
}
