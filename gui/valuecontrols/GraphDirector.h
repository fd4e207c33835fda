#pragma once
// The graph director ("Control.GraphDirector"): the graph control on top and, while its advanced options
// are on, three panes below it in the lower third: the list of the displayed graphs, a property tree of the
// current graph and one of the selected control points (the trees show when the property tree's control
// type is registered). The graph dialog ("Graph") hosts one director; the graph holder controls open it:
//
//   guiOpenGraphDialog(dpGraphMember);   // plain: the open dialog shows this graph alone; Shift adds it to
//                                        // the open dialog; Ctrl opens another dialog
//
// The list and the graph control always hold the same graphs in the same order: both are filled only by
// AddGraph and emptied only by ClearGraphs.

#include "gui/controls/BaseControl.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/dialogs/Dialog.h"

class CGraphControl;
class CGraphDirectorControl;

// The current graph, as the one object of the upper property tree.
class CSelectedGraphsDataSource : public CDataSource {
public:
  CGraphDirectorControl *sgds_pgdcOwner = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override;
};

// The selected control points of the current graph, as the objects of the lower property tree.
class CSelectedControlPointsDataSource : public CDataSource {
public:
  CGraphDirectorControl *scpds_pgdcOwner = nullptr;
  INDEX GetObjectCount() override;
  CMetaPointer GetObject(INDEX i) override;
};

class CGraphDirectorControl : public CBaseControl {
  MD_DECLARE_CLASS(CGraphDirectorControl)
public:
  CGraphDirectorControl();

  IDENT GetControlIdent() override { return IDENT("Control.GraphDirector"); }
  void ApplyStyle(IDENT idStyle) override;
  BOOL UpdateFromData() override { return TRUE; }

  // FALSE when the graph control is missing or shows the path already.
  BOOL AddGraph(CDataPath dp);
  BOOL ClearGraphs();
  void ToggleAdvancedOptions();
  // Places the children by the advanced options and shows or hides the lower panes.
  void Layout();
  // The property trees to their sources; nothing when a tree is missing.
  void BindGraphTree();
  void BindControlPointTree();

  CGraphControl *GetGraphControl();
  CBaseControl *GetChild(const char *strIdent);

  CSelectedGraphsDataSource gdc_sgdsGraphs;
  CSelectedControlPointsDataSource gdc_scpdsPoints;
  BOOL gdc_bAdvancedOptions = TRUE;
  BOOL gdc_bAdvancedShown = FALSE;
};

class CGraphDirectorDlg : public CDialog {
public:
  explicit CGraphDirectorDlg(const CDataPath &dp) : gdd_dpGraph(dp) {}

  BOOL CreateControls() override;
  BOOL AddGraph(CDataPath dp);
  BOOL ClearGraphs();

  CDataPath gdd_dpGraph; // the graph shown first
};

// Opens the graph dialog on the graph at the path, or reuses the open one, by the modifiers held (Ctrl: a new
// dialog; Shift: added to the open one; neither: the open one shows this graph alone). TRUE.
BOOL guiOpenGraphDialog(const CDataPath &dp);

void guiRegisterGraphDirectorKind();
