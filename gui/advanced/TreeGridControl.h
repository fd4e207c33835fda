#pragma once
// The tree grid ("Control.TreeGrid", and "Control.TreeGrid_NC" without column headers): a tree of rows under
// a column bar, each row holding one cell per column (a text with an optional icon, an embedded control or a
// check box), indented by its depth and carrying an expand icon. It keeps one focused row and any number of
// selected rows.
//
// Rows are made lazily: a subclass fills the roots in FillTree and a row's children in FillNode, which runs
// each time the row expands; collapsing deletes the children again unless they are resident (resident rows
// keep their controls, hidden, across collapses and rebuilds). A rebuild can carry the expansion, the
// selection, the focus and the scroll position across by row identifier (TGF_RESTORE_AFTER_BUILD):
//
//   class CFileTree : public CTreeGridControl {
//     void FillTree() override { for (...) AddNode(nullptr, TRUE, FALSE, FALSE, idFolder); }
//     void FillNode(CTreeGridNode *ptgn) override { ... AddNode(ptgn, ...); SetNodeText(ptgnNew, 0, str, id); }
//     void OnNodeDeleted(CTreeGridNode *ptgn) override { memDelete(ObjectOf(ptgn)); }
//   };
//
// Rows are laid out in the control's logical space (the first root at y 0); painting skips every subtree
// whose extent lies outside the visible rows, so a screen costs the rows it shows, not the rows that exist.
//
// Failures (no column bar, a cell of the wrong kind, a column outside a row's cells) are reported through
// the code guard and give a neutral result; nothing is read or written outside a row's cells.

#include "core/base/Ident.h"
#include "core/base/IntrusiveList.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/BasePreferences.h"

class CTreeGridControl;
class CTreeGridNode;
class IColumnBar;

enum TreeGridFlags : ULONG {
  TGF_SHOWGRID = 0x01,
  TGF_ROOT_EXPAND = 0x02,
  TGF_USE_EXPAND_ICON = 0x04,
  TGF_AUTO_EXPAND = 0x08,
  TGF_INVALID_SIZE = 0x10,
  TGF_REGISTERED_SIZES = 0x20,
  TGF_NO_MULTISELECT = 0x40,
  TGF_RESTORE_AFTER_BUILD = 0x80,
};
MD_DECLARE_ENUM(TreeGridFlags);

enum TreeGridNodeFlags : ULONG {
  TGNF_EXPANDABLE = 0x01,
  TGNF_AUTOEXPAND = 0x02,
  TGNF_EXPANDED = 0x04,
  TGNF_SELECTED = 0x08,
  TGNF_RESIDENT = 0x10,
};
MD_DECLARE_ENUM(TreeGridNodeFlags);

enum TreeGridColumnFlags : ULONG {
  TGCF_HIDDEN = 0x01,
};
MD_DECLARE_ENUM(TreeGridColumnFlags);

enum TreeGridValueType : INDEX {
  TGVT_NONE = 0,
  TGVT_TEXT = 1,
  TGVT_CONTROL = 2,
  TGVT_CHECK = 3,
};
MD_DECLARE_ENUM(TreeGridValueType);

enum TreeGridNodeExecuteType : INDEX {
  TGNET_EXPAND_ICON = 0,
  TGNET_DOUBLE_CLICK = 1,
  TGNET_KEYBOARD = 2,
};
MD_DECLARE_ENUM(TreeGridNodeExecuteType);

// A cell; the plain base is an empty one.
class ITreeGridValue : public CObject {
  MD_DECLARE_CLASS(ITreeGridValue)
public:
  SLONG tgv_slPosX = 0; // the content's left and top, set by the layout
  SLONG tgv_slPosY = 0;
  TreeGridValueType tgv_tgvtValueType = TGVT_NONE;
  CTreeGridNode *tgv_ptgnNode = nullptr;
  // The cell's control (a control value's control, a check value's box), null for none.
  virtual CBaseControl *GetCellControl() { return nullptr; }
};

class CTreeGridTextValue : public ITreeGridValue {
  MD_DECLARE_CLASS(CTreeGridTextValue)
public:
  IDENT tgtv_idIcon; // empty for none
  CString tgtv_strText;
  SLONG tgtv_slPositionX = 0;
  SLONG tgtv_slPositionY = 0;
  SLONG tgtv_slIconX = 0;
  SLONG tgtv_slIconY = 0;
};

class CTreeGridControlValue : public ITreeGridValue {
  MD_DECLARE_CLASS(CTreeGridControlValue)
public:
  CBaseControl *tgcv_pbcControl = nullptr; // owned
  ~CTreeGridControlValue() override;
  CBaseControl *GetCellControl() override { return tgcv_pbcControl; }
};

class CTreeGridCheckValue : public ITreeGridValue {
  MD_DECLARE_CLASS(CTreeGridCheckValue)
public:
  CBaseControl *tgcv_pbcCheck = nullptr; // owned while it has a parent
  BOOL tgcv_bValue = FALSE;
  BOOL tgcv_bHierarchical = FALSE;
  IDENT tgcv_idSharedType;
  ~CTreeGridCheckValue() override;
  CBaseControl *GetCellControl() override { return tgcv_pbcCheck; }
};

// One cell holder. Its row owns the value and destroys it with itself.
class CTreeGridValue {
  MD_DECLARE_STRUCT(CTreeGridValue)
public:
  ITreeGridValue *tgv_ptgvValue = nullptr;
  // Destroys the old value and takes the new one.
  void Set(ITreeGridValue *ptgv);
};

// A row. Its link (the base) sits in its parent's children or in the control's roots.
class CTreeGridNode : public CIntrusiveListNode {
  MD_DECLARE_STRUCT(CTreeGridNode)
public:
  ULONG tgn_ulFlags = 0;
  CTreeGridNode *tgn_ptgnParent = nullptr;
  IDENT tgn_idIdentifier;
  SLONG tgn_slTop = 0;
  SLONG tgn_slBottom = 0; // below the row and its expanded descendants
  SLONG tgn_slHeight = 15;
  SLONG tgn_slExpandIconX = 0;
  SLONG tgn_slExpandIconY = 0;
  ULONG tgn_ulUserData = 0;
  CIntrusiveList tgn_lhChildren;
  CStaticArray<CTreeGridValue> tgc_atgvValues;
  CTreeGridControl *tgn_ptgcOwner = nullptr;

  CTreeGridNode() = default;
  ~CTreeGridNode();
  CTreeGridNode(const CTreeGridNode &) = delete;
  CTreeGridNode &operator=(const CTreeGridNode &) = delete;

  BOOL IsOpenable() const { return !tgn_lhChildren.IsEmpty() || (tgn_ulFlags & TGNF_EXPANDABLE); }
  BOOL IsExpanded() const { return (tgn_ulFlags & TGNF_EXPANDED) != 0; }
  BOOL IsSelected() const { return (tgn_ulFlags & TGNF_SELECTED) != 0; }
  BOOL IsResident() const { return (tgn_ulFlags & TGNF_RESIDENT) != 0; }
  CTreeGridNode *FirstChild() const;
  CTreeGridNode *LastChild() const;
  // The next and previous row of the same list; null at its ends.
  CTreeGridNode *Next() const;
  CTreeGridNode *Previous() const;
  // The cell of a column, null (reported) outside the row's cells.
  ITreeGridValue *GetValue(INDEX iColumn);
};

// The row of a list link; null for a list's sentinels.
CTreeGridNode *tgnOfLink(CIntrusiveListNode *piln);
CTreeGridNode *tgnFirstOf(const CIntrusiveList &il);
CTreeGridNode *tgnLastOf(const CIntrusiveList &il);

class TreeGridControlColumn {
  MD_DECLARE_STRUCT(TreeGridControlColumn)
public:
  CString tgcc_strCaption;
  IDENT tgcc_idIcon;
  FLOAT tgcc_fWidth = 1.0f;
  IDENT tgcc_idRegWidth;
  IDENT tgcc_idIdentifier;
  IDENT tgcc_idSpliter;
  SLONG tgcc_slLeft = 0;
  SLONG tgcc_slWidth = 100;
  ULONG tgcc_ulFlags = 0;
  CBaseControl *tgcc_pbc = nullptr;
};

// What a rebuild carries over.
class CTreeGridRestoreData {
  MD_DECLARE_STRUCT(CTreeGridRestoreData)
public:
  CStaticStackArray<IDENT> tgrd_aidExpandedNodes;
  CStaticStackArray<IDENT> tgrd_aidSelectedNodes;
  IDENT tgrd_idFocusedNode;
  Vector2l tgrd_ptPhysicalOffset = {0, 0};
};

class CTreeGridControlPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CTreeGridControlPreferences)
public:
  BOOL tgcp_bAutoExpandMembers = TRUE;
};
// The preferences in force (a default object before the page is registered).
CTreeGridControlPreferences *tgcGetPreferences();

class CTreeGridControl : public CBaseControl {
  MD_DECLARE_CLASS(CTreeGridControl)
public:
  ULONG tgc_ulFlags = TGF_SHOWGRID | TGF_USE_EXPAND_ICON | TGF_AUTO_EXPAND | TGF_REGISTERED_SIZES;
  IDENT tgc_idTreeGridDefaultFont;
  IDENT tgc_idTreeGridTextColor;
  IDENT tgc_idTreeGridSelectedTextColor;
  CString tgc_strLastSearch;
  IDENT tgc_idTreeGridBackColor;
  IDENT tgc_idTreeGridSelectedBackColor;
  IDENT tgc_idTreeGridFocusedBackColor;
  IDENT tgc_idTreeGridFocusedAndSelectedBackColor;
  IDENT tgc_idTreeGridBackColorNoInput;
  IDENT tgc_idTreeGridSelectedBackColorNoInput;
  IDENT tgc_idTreeGridFocusedBackColorNoInput;
  IDENT tgc_idTreeGridFocusedAndSelectedBackColorNoInput;
  IDENT tgc_idTreeGridGridColor;
  IDENT tgc_idTreeGridSelectedGridColor;
  IDENT tgc_idTreeGridFocusedGridColor;
  IDENT tgc_idTreeGridFocusedAndSelectedGridColor;
  IDENT tgc_idTreeGridGridColorNoInput;
  IDENT tgc_idTreeGridSelectedGridColorNoInput;
  IDENT tgc_idTreeGridFocusedGridColorNoInput;
  IDENT tgc_idTreeGridFocusedAndSelectedGridColorNoInput;
  CIntrusiveList tgc_lhRoots;
  CStaticStackArray<TreeGridControlColumn> tgc_atgccColumns; // declared for stored data; left empty
  CDynamicContainer<CTreeGridNode> tgc_atgnSelection;
  CTreeGridNode *tgc_ptgnFocused = nullptr;

  CTreeGridControl();
  ~CTreeGridControl() override;

  // Node and control operations.
  void OnPreTerminate() override;
  Vector2l CalculateLogicalSize(const Box2l &boxClient) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.TreeGrid"); }
  void ApplyStyle(IDENT idStyle) override;
  SLONG GetPreferredHeight() override;
  BOOL OnActivate() override;
  BOOL OnDeactivate() override;

  // What a subclass supplies.
  virtual void CreateColumns() {}
  virtual void FillTree() {}
  virtual void FillNode(CTreeGridNode * /*ptgn*/) {}
  // Just before the row is destroyed: the place to free what the user data refers to. Its default hands the
  // row to ReleaseNodeData, the name some subclasses give this step.
  virtual void OnNodeDeleted(CTreeGridNode *ptgn) { ReleaseNodeData(ptgn); }
  virtual void ReleaseNodeData(CTreeGridNode * /*ptgn*/) {}
  virtual BOOL OnNodeExecute(CTreeGridNode * /*ptgn*/, TreeGridNodeExecuteType /*tgnet*/) { return FALSE; }
  virtual void OnNodeSelected(CTreeGridNode * /*ptgn*/) {}
  virtual void OnNodeDeselected(CTreeGridNode * /*ptgn*/) {}
  virtual CTreeGridRestoreData *SaveRestoreData();
  // Takes the data over.
  virtual void ApplyRestoreData(CTreeGridRestoreData *ptgrd);

  // Columns.
  IColumnBar *GetColumnBar();
  void AddColumn(const CString &strCaption, IDENT idIcon, FLOAT fWidthRatio, IDENT idIdentifier);
  INDEX GetColumnIndex(IDENT idIdentifier);
  void LoadColumnSizes();

  // Rows and cells.
  CTreeGridNode *AddNode(CTreeGridNode *ptgnParent, BOOL bExpandable, BOOL bAutoExpand, BOOL bResident,
                         IDENT idIdentifier);
  void SetNodeText(CTreeGridNode *ptgn, INDEX iColumn, const CString &strText, IDENT idIcon);
  CString GetNodeText(CTreeGridNode *ptgn, INDEX iColumn);
  CBaseControl *SetNodeControl(CTreeGridNode *ptgn, INDEX iColumn, IDENT idControlType);
  CBaseControl *GetNodeControl(CTreeGridNode *ptgn, INDEX iColumn);
  // By column identifier, as the editors call them.
  void SetTextValue(CTreeGridNode *ptgn, IDENT idColumn, const CString &strText, IDENT idIcon);
  CBaseControl *SetControlValue(CTreeGridNode *ptgn, IDENT idColumn, IDENT idControlType);
  void SetNodeData(CTreeGridNode *ptgn, ULONG ulData);
  ULONG GetNodeData(CTreeGridNode *ptgn);
  void GetChildNodes(CTreeGridNode *ptgn, CStaticStackArray<CTreeGridNode *> &aptgn);
  CTreeGridNode *GetPrevSibling(CTreeGridNode *ptgn);
  CTreeGridNode *GetNextSibling(CTreeGridNode *ptgn);

  // Selection and focus.
  BOOL IsNodeSelected(CTreeGridNode *ptgn);
  void SelectNode(CTreeGridNode *ptgn);
  void DeselectNode(CTreeGridNode *ptgn);
  void ToggleNodeSelection(CTreeGridNode *ptgn);
  void DeselectAll();
  void GetSelectedNodes(CStaticStackArray<CTreeGridNode *> &aptgn);
  void SetFocusedNode(CTreeGridNode *ptgn);

  // Shape.
  void ExpandNode(CTreeGridNode *ptgn);
  void CollapseNode(CTreeGridNode *ptgn);
  void ExpandRecursive(CTreeGridNode *ptgn, BOOL bCollapse);
  BOOL ExecuteNode(CTreeGridNode *ptgn, TreeGridNodeExecuteType tgnet);
  void DeleteNode(CTreeGridNode *ptgn, BOOL bForce);
  void ClearTree(BOOL bForce);
  void ClearAll();
  void Rebuild();
  void SetShowGrid(BOOL bShow);
  void SetUseExpandIcon(BOOL bUse);

  // Layout and painting.
  void LayoutTree(const Vector2l &vSize, const Vector2l &vOrigin);
  SLONG LayoutNode(CTreeGridNode *ptgn, SLONG slX, SLONG slY);
  void PaintNode(CTreeGridNode *ptgn, CDrawPort *pdp, SLONG slPortWidth);

  // Input and navigation.
  CTreeGridNode *FindNodeAt(const Vector2l &vPoint);
  CTreeGridNode *GetNextVisibleNode(CTreeGridNode *ptgn);
  CTreeGridNode *GetPrevVisibleNode(CTreeGridNode *ptgn);
  CTreeGridNode *GetLastVisibleNode(CTreeGridNode *ptgn);
  void EnsureNodeVisible(CTreeGridNode *ptgn);
  CTreeGridNode *FindNode(BOOL bBackwards);
  // Focuses the row, makes it visible and repaints; nothing for null.
  void MoveFocusTo(CTreeGridNode *ptgn);

  // The walks that searches and restores use: the function answers 1 to descend into the row's children,
  // -1 to stop, anything else to go on. TRUE when the walk was stopped.
  using FWalk = INDEX (*)(CTreeGridNode *ptgn, void *pContext);
  static BOOL WalkForwards(const CIntrusiveList &il, FWalk pfWalk, void *pContext);
  static BOOL WalkBackwards(const CIntrusiveList &il, FWalk pfWalk, void *pContext);

private:
  void ShowRowControls(CTreeGridNode *ptgn, BOOL bShow);
  void SelectRowControls(CTreeGridNode *ptgn, BOOL bSelect);
};

// The control's class behind an interface or object; null for anything else.
CTreeGridControl *guiGetTreeGridControl(IGuiObject *pgoi);

// The kinds and control types "Control.TreeGrid" and "Control.TreeGrid_NC" with their type initialiser (the
// preference page "Gui/Controls/TreeGridControl" and the command handler "CommandHandler.TreeGridControl").
void guiRegisterTreeGridControl();
