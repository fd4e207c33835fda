#pragma once
// The graph invoker ("Control.GraphInvoker"): the property row of a pointer to a graph. It keeps the meta
// pointer control's drop-down (new, none, delete) in the last 16 pixels and shows, before it, either a text
// box on the graph's single value (for graphs that have one) or a label naming the graph, with an icon that
// opens the graph dialog on the pointer (guiOpenGraphDialog: Shift adds the graph to the open dialog, Ctrl
// opens another). The row's own caption is blocked. The children are rebuilt when the graph's point count or
// its class changes.

#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "editor/MetaPointerControl.h"

class CGraphInvokerControl : public CMetaPointerControl {
  MD_DECLARE_CLASS(CGraphInvokerControl)
public:
  CGraphInvokerControl();

  IDENT GetControlIdent() override { return IDENT("Control.GraphInvoker"); }
  void ApplyStyle(IDENT idStyle) override;
  BOOL UpdateFromData() override;
  BOOL OnActivate() override;
  BOOL OpenGraphDialog();

  INDEX gic_ctLastControlPoints; // the point count the children were built for; -1 before any
  CDataType *gic_pdtLastClass = nullptr; // the graph class they were built for

private:
  CBaseControl *Child(const char *strIdent);
  void Want(const char *strIdent, BOOL bWanted);
};

// The kind and control type "Control.GraphInvoker" on the meta pointer's style.
void edRegisterGraphInvokerKind();
