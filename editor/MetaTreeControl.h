#pragma once
// The property grid ("Control.MetaTree"): a tree grid over the reflected values behind a data source. The
// single root row is the source's first object; below it, made lazily as rows expand, come the members of
// classes, the elements of arrays and containers and the objects behind pointers, handles and smart
// pointers. Each row shows the value's name, an editor (picked by the GUI's type-editor table from the
// value's type) or the value's description, and the value's type.
//
// The tree polls its source on idle: when the source's stamp moves, or when a row's value no longer has the
// number of children the row was made with, it rebuilds, carrying expansion, selection, focus and the scroll
// offset across by data path.
//
// Its command handler "CommandHandler.MetaTreeControl" holds "Copy" (Ctrl+C), "CopyLink" (Ctrl+Shift+C) and
// "Paste" (Ctrl+V), which act on the focused row through the engine clipboard.

#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/core/DataPath.h"

class CMetaTreeControl;

// The record behind each row, kept in the row's user-data word and owned by the row.
struct CMetaTreeNodeData {
  CDataPath *mtnd_pdpPath = nullptr;      // owned: from the bound object to the row's value
  CDataPath *mtnd_pdpValuePath = nullptr; // owned, null until the row's editor is made: what the editor edits
  INDEX mtnd_ctChildren = 0;              // the value's children when the row was made
};

// One row as the row fillers and the modifiers see it.
struct CMetaTreeRowContext {
  CMetaTreeControl *mtrc_pmtc = nullptr;
  CTreeGridNode *mtrc_ptgn = nullptr; // the row; the parent while a row not yet made is counted
  const CDataPath *mtrc_pdp = nullptr;
  CDataType *mtrc_pdtType = nullptr;
  void *mtrc_pValue = nullptr;
};

// An extension point: a type whose rows are filled, listed or counted by functions of its own. Consulted only
// while the GUI preference gp_bUseMetaTreeModifiers is on; the first entry that answers TRUE wins.
struct CMetaTreeModifier {
  ULONG mtm_ulTypeKind = 0; // DTT_*
  IDENT mtm_idTypeName;
  BOOL (*mtm_pFillRow)(const CMetaTreeRowContext &mtrc) = nullptr;
  BOOL (*mtm_pFillChildren)(const CMetaTreeRowContext &mtrc, CStaticStackArray<CDataPath *> &apdp) = nullptr;
  // A count of -1 counts as none.
  BOOL (*mtm_pCountChildren)(const CMetaTreeRowContext &mtrc, INDEX *pctChildren) = nullptr;
};

// The registry of modifiers; empty unless something adds to it.
CStaticStackArray<CMetaTreeModifier> &edGetMetaTreeModifiers();

class CMetaTreeControl : public CTreeGridControl {
  MD_DECLARE_CLASS(CMetaTreeControl)
public:
  // The source's stamp at the last build; -1 when the control has not built since it was bound.
  ULONG mtc_ucLastUpdate = ULONG(-1);
  CStaticArray<CDataPath> mtc_adpExpanded;
  CStaticArray<CDataPath> mtc_adpSelected;
  CDataPath *mtc_pdpFocused = nullptr; // owned
  Vector2l mtc_vScrollOffset = {0, 0};

  CMetaTreeControl();
  ~CMetaTreeControl() override;

  IDENT GetControlIdent() override { return IDENT("Control.MetaTree"); }
  void OnDataPathSet(const CDataPath &dp) override;
  void OnDataPathCleared() override;
  BOOL UpdateFromData() override;

  void CreateColumns() override;
  void FillTree() override;
  void FillNode(CTreeGridNode *ptgn) override;
  void ReleaseNodeData(CTreeGridNode *ptgn) override;
  CTreeGridRestoreData *SaveRestoreData() override;
  void ApplyRestoreData(CTreeGridRestoreData *ptgrd) override;

  // Appends a copy of the path of every selected row (the focused row alone without multi-selection); a
  // selected row without row data gives an empty path.
  void GetSelectedDataPaths(CStaticStackArray<CDataPath> &adp);
  // The row data of a row; null for none.
  CMetaTreeNodeData *GetRowData(CTreeGridNode *ptgn);

  // The building blocks of the tree: a row for a path under a parent (null for the root row), null when the
  // path does not resolve; and the three cells of a row.
  CTreeGridNode *AddRow(const CDataPath &dp, CTreeGridNode *ptgnParent);
  void FillRowValues(const CMetaTreeRowContext &mtrc);

  // The clipboard commands on the focused row.
  BOOL Copy();
  BOOL CopyLink();
  BOOL Paste();

  // Row records by slot: a row's user-data word is 32 bits wide, so it holds a slot number, not an address.
  CStaticStackArray<CMetaTreeNodeData *> mtc_apmtndRows;
  CStaticStackArray<INDEX> mtc_aiFreeSlots;

private:
  static void FreeRecord(CMetaTreeNodeData *pmtnd);
  void SetRowData(CTreeGridNode *ptgn, CMetaTreeNodeData *pmtnd);
  void FillRowValuesAt(const CMetaTreeRowContext &mtrc, INDEX iDepth);
  BOOL RowsMatchData(const CIntrusiveList &ilRows, INDEX iDepth);
  void ExpandSaved(const CIntrusiveList &ilRows, INDEX iDepth);
  void SelectSaved(const CIntrusiveList &ilRows, INDEX iDepth);
  CTreeGridNode *FindRow(const CIntrusiveList &ilRows, const CDataPath &dp, INDEX iDepth);
};

// The meta tree behind an interface or object; null for anything else.
CMetaTreeControl *edGetMetaTreeControl(IGuiObject *pgoi);

// The kind and control type "Control.MetaTree" (its type initialiser makes the command handler) and the
// flat interface's operation that reads the selected paths. The editor's service start calls it.
void edRegisterMetaTreeControl();
