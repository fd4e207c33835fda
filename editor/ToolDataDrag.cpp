/*
 * Connects the GUI's tool drag and drop to the editor's tools through two adapters that live as
 * long as the service runs. Starting the service creates and installs them, and stopping it
 * uninstalls them before deleting them. Calls to a tool pass through InViewEvent, which brackets
 * them for the active editor. The adapters hold tools by plain pointer, so a dying tool must call
 * edForgetToolInDataDrag.
 */
#include "editor/ToolDataDrag.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "editor/BaseEditor.h"
#include "editor/Tool.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CEditorToolDropTarget, CToolDropTarget, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CEditorToolDragSource, CToolDragSource, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

struct CAdapters {
  CEditorToolDropTarget *a_ptdt = nullptr;
  CEditorToolDragSource *a_ptds = nullptr;
};

CAdapters &Adapters() {
  static CAdapters s_a;
  return s_a;
}

// The current editor's bracket round one call to a tool.
template <class F> BOOL InViewEvent(F f) {
  // The editor is fetched once, so begin and end reach the same one even if the hook makes another
  // editor active.
  CBaseEditor *pbe = edGetActiveEditor();
  if (pbe != nullptr) pbe->OnBeginViewEvent();
  // Hooks answer with an INDEX, so a result of 2 becomes TRUE here.
  const BOOL bResult = f() != 0;
  if (pbe != nullptr) pbe->OnEndViewEvent();
  return bResult;
}

void StartToolDataDrag() {
  CAdapters &a = Adapters();
  if (a.a_ptdt == nullptr) a.a_ptdt = memNew<CEditorToolDropTarget>();
  if (a.a_ptds == nullptr) a.a_ptds = memNew<CEditorToolDragSource>();
  guiSetToolDropTargetAdapter(a.a_ptdt);
  guiSetToolDragSourceAdapter(a.a_ptds);
}

void StopToolDataDrag() {
  CAdapters &a = Adapters();
  // Replacing them cancels a drag that still uses them, before they go.
  if (guiSetToolDropTargetAdapter(nullptr) != a.a_ptdt) DBG_CODEGUARD_ONCE();
  if (guiSetToolDragSourceAdapter(nullptr) != a.a_ptds) DBG_CODEGUARD_ONCE();
  if (a.a_ptdt != nullptr) memDelete(a.a_ptdt);
  if (a.a_ptds != nullptr) memDelete(a.a_ptds);
  // Clearing both pointers makes the getters answer null and lets edForgetToolInDataDrag skip the
  // adapters when a tool is destroyed later.
  a = CAdapters();
}

} // namespace

SVC_DECLARE_SERVICE(EditorToolDataDrag, EngineGUI, 1, 100, SST_AUTOMATIC, StartToolDataDrag, StopToolDataDrag);

BOOL CEditorToolDropTarget::OnDropData() {
  CTool *ptl = tdt_ptoTool;
  if (ptl == nullptr) return FALSE;
  return InViewEvent([ptl] { return ptl->OnDrop(); });
}

BOOL CEditorToolDragSource::OnEndDrag() {
  if (etds_bToolGone) {
    // The tool cannot hear the end any more; the drag ends quietly.
    etds_bToolGone = FALSE;
    tds_ptoTool = nullptr;
    tds_pvcView = nullptr;
    return FALSE;
  }
  return CToolDragSource::OnEndDrag();
}

BOOL CEditorToolDragSource::CallToolBeginDrag() {
  CTool *ptl = tds_ptoTool;
  return InViewEvent([ptl] { return ptl->OnBeginDrag(); });
}

BOOL CEditorToolDragSource::CallToolEndDrag() {
  CTool *ptl = tds_ptoTool;
  return InViewEvent([ptl] { return ptl->OnEndDrag(); });
}

CEditorToolDropTarget *edGetToolDropTarget() { return Adapters().a_ptdt; }
CEditorToolDragSource *edGetToolDragSource() { return Adapters().a_ptds; }

void edForgetToolInDataDrag(CTool *ptl) {
  if (ptl == nullptr) return;
  CAdapters &a = Adapters();
  // An adapter that serves another tool is left alone.
  if (a.a_ptdt != nullptr && a.a_ptdt->tdt_ptoTool == ptl) {
    a.a_ptdt->tdt_ptoTool = nullptr;
    a.a_ptdt->tdt_pvcView = nullptr;
  }
  if (a.a_ptds != nullptr && a.a_ptds->tds_ptoTool == ptl) {
    if (guiGetActiveDragSource() == a.a_ptds) {
      // The flag must be up before the cancel, so that an OnEndDrag coming from it takes the quiet
      // path and does not call a tool that is being destroyed.
      a.a_ptds->etds_bToolGone = TRUE;
      guiCancelDataDrag();
    }
    // Lowered here too, in case OnEndDrag did not run; a flag left up would silence the end of the
    // next tool's drag.
    a.a_ptds->etds_bToolGone = FALSE;
    a.a_ptds->tds_ptoTool = nullptr;
    a.a_ptds->tds_pvcView = nullptr;
  }
}
