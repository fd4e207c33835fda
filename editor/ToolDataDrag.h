#pragma once
// The editor's side of data drag and drop for tools (gui/core/DataDrag.h): the one tool drop target and the
// one tool drag source, installed while the GUI runs. Each call to the tool runs inside the current editor's
// view-event bracket, as the view's own events do. A tool that goes away during a drag lets go of the
// adapter that holds it: a drag from it is cancelled, and a drop on it is refused.

#include "gui/core/DataDrag.h"

class CEditorToolDropTarget : public CToolDropTarget {
  MD_DECLARE_CLASS(CEditorToolDropTarget)
public:
  // The tool's OnDrop; FALSE without a tool.
  BOOL OnDropData() override;
};

class CEditorToolDragSource : public CToolDragSource {
  MD_DECLARE_CLASS(CEditorToolDragSource)
public:
  BOOL OnEndDrag() override;
  BOOL etds_bToolGone = FALSE; // the tool went away during the drag

protected:
  BOOL CallToolBeginDrag() override;
  BOOL CallToolEndDrag() override;
};

// The installed adapters; null while the GUI does not run.
CEditorToolDropTarget *edGetToolDropTarget();
CEditorToolDragSource *edGetToolDragSource();
// Called by a tool that goes away.
void edForgetToolInDataDrag(CTool *ptl);
