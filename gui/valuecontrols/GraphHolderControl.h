#pragma once
// The graph holder control ("Control.GraphHolder"): one row of the property tree for a CGraphHolder member.
// A holder without a graph shows a text box for its plain value; one whose graph has a single value shows a
// text box for that value and an icon; any other graph shows its name and an icon. The icon opens the graph
// dialog on the holder's graph (guiOpenGraphDialog: Shift adds it to the open dialog, Ctrl opens another).
// The children are rebuilt only when what the row shows changes kind.

#include "gui/controls/BaseControl.h"

enum GraphTypeInHolder : INDEX {
  GTIH_NOT_INITIALIZED = 0,
  GTIH_VALUE = 1,
  GTIH_SINGLE_VALUE_GRAPH = 2,
  GTIH_OTHER_GRAPH = 3,
};
MD_DECLARE_ENUM(GraphTypeInHolder);

class CGraphHolderControl : public CBaseControl {
  MD_DECLARE_CLASS(CGraphHolderControl)
public:
  CGraphHolderControl();

  IDENT GetControlIdent() override { return IDENT("Control.GraphHolder"); }
  // The row shows what its children show: its own caption is blocked.
  void ApplyStyle(IDENT idStyle) override;
  BOOL UpdateFromData() override;
  BOOL OnActivate() override;
  // FALSE when the holder's path has no graph member.
  BOOL OpenGraphDialog();

  GraphTypeInHolder ghc_gtihType = GTIH_NOT_INITIALIZED;

private:
  CBaseControl *Child(const char *strIdent);
  void Want(const char *strIdent, BOOL bWanted);
  void BindTextBox(const char *strMember, const char *strCaption);
};

void guiRegisterGraphHolderKind();
