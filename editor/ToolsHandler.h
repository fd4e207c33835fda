#pragma once
// The tools handler of an editor: at most one default tool and one action tool running over it, any number of
// modifier tools beside them, and command tools that run once and end at once. The handler owns every tool
// handed to StartTool, whatever the outcome: a tool that is not installed is deleted before StartTool returns.
//
// A running tool is active (TLF_ACTIVE) exactly while its router hangs under the handler's router as
// "CommandRouter.Tool[<name>]". Of the default and the action tool only the lead one is active: the action
// tool while one runs, else the default tool. Modifier tools are active while the editor is current.
//
// The handler lives in the editor's tools holder (editor/ToolsHolder.h); the holder switches the tools on and
// off as its editor becomes current or stops being it, and opens or blocks the property sheet as its editor
// becomes primary or stops being it.
//
// The handler operations take the handler as their first argument: a null handler or tool is reported once
// per call site and the call answers FALSE or null. Main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Handle.h"
#include "editor/Tool.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEventTypes.h"

class CCommandRouter;
class CViewControl;

class CToolsHandler {
  MD_DECLARE_STRUCT(CToolsHandler)
public:
  CTool *th_ptlDefaultTool = nullptr;          // owned
  CTool *th_ptlActionTool = nullptr;           // owned; runs over the default tool
  CCommandRouter *th_pcrCommandRouter;         // owned; the tools' routers hang under it
  CDynamicContainer<CTool> th_atlModifierTools; // owned, in start order
  Handle<IHolderControl> th_hhciPropertySheet;  // where the lead tool's properties are shown
  Handle<IHolderControl> th_hhciPropertyHolder; // the holder made in the sheet for the lead tool

  CToolsHandler();
  // Ends and deletes every tool (action, default, then the modifiers in start order), takes the property
  // holder out of the sheet and deletes the router.
  ~CToolsHandler();
  CToolsHandler(const CToolsHandler &) = delete;
  CToolsHandler &operator=(const CToolsHandler &) = delete;

  // Hangs the tool's router under the handler's as "CommandRouter.Tool[<name>]", before the handler's own
  // commands, and takes it out again.
  static void AttachToolRouter(CToolsHandler *pth, CTool *ptl);
  static void DetachToolRouter(CToolsHandler *pth, CTool *ptl);
  // Each does nothing when the tool is already in that state.
  static void ActivateTool(CToolsHandler *pth, CTool *ptl);
  static void DeactivateTool(CToolsHandler *pth, CTool *ptl);

  // A tool of the registered kind, named and given the command handler registered under its name. An
  // unregistered name logs "ERROR: Unregistered tool '<name>'" and gives null.
  static CTool *CreateTool(IDENT idName);
  // Starts the tool by its type and takes it over (see the top of this file); TRUE when it started, or, for a
  // tool of a kind that already ran, when the running one was ended instead. A command tool answers what
  // its Start answered.
  static BOOL StartTool(CToolsHandler *pth, CTool *ptl);
  // Ends an installed tool without deleting it; FALSE for a tool that is not installed here.
  static BOOL EndTool(CToolsHandler *pth, CTool *ptl);
  // EndTool, then the tool is deleted whatever it answered.
  static BOOL FinishTool(CToolsHandler *pth, CTool *ptl);
  // The lead tool: the action tool while one runs, else the default tool; null when neither runs.
  static CTool *LeadTool(const CToolsHandler *pth);
  // The lead tool and every modifier tool on, or off.
  static void ActivateTools(CToolsHandler *pth);
  static void DeactivateTools(CToolsHandler *pth);
  // The sheet made accessible or inaccessible ("BlockState.InaccessibleItem"). The handler blocks the sheet
  // at most once and unblocks only its own block, so that repeated calls never leave the sheet's count
  // unbalanced for the other parties that block it.
  static void UnblockPropertySheet(CToolsHandler *pth);
  static void BlockPropertySheet(CToolsHandler *pth);
  // Shows the lead tool's properties in a new holder in the sheet, in place of the one before.
  static void RefreshProperties(CToolsHandler *pth);
  // CreateTool and StartTool in the current editor's handler; without one, reported, FALSE.
  static BOOL StartToolByName(IDENT idName);

private:
  static void InstallActionTool(CToolsHandler *pth, CTool *ptl);
  static void RefreshState(CToolsHandler *pth);
  // Whether the tool is one of the handler's.
  BOOL IsInstalled(const CTool *ptl) const;

  Handle<CGuiNode> th_hgnBlockedSheet; // the sheet node that this handler blocked, while it does
};

// The tools handler of the current editor's tools holder; null without a current editor, holder or handler.
CToolsHandler *edGetCurrentToolsHandler();
// Offers an event to the lead tool, then to each modifier tool in start order, until one takes it (the call
// answers TRUE); TRUE when one did, FALSE without a handler.
template <class FCall> BOOL edOfferToTools(CToolsHandler *pth, FCall fCall) {
  if (pth == nullptr) return FALSE;
  CTool *ptlLead = CToolsHandler::LeadTool(pth);
  if (ptlLead != nullptr && fCall(ptlLead)) return TRUE;
  for (INDEX i = 0; i < pth->th_atlModifierTools.Count(); i++) {
    if (fCall(pth->th_atlModifierTools[i])) return TRUE;
  }
  return FALSE;
}
// The current editor's tools; null (or 0) when there is no current handler.
CTool *edGetDefaultTool();
CTool *edGetActionTool();
INDEX edGetModifierToolCount();
// A missing handler or an index outside the modifier tools is reported and gives null.
CTool *edGetModifierTool(INDEX iTool);

// A mouse event for a running tool, from the view it happened in: the tool's OnMouse. When the tool takes a
// data drag over the view (MET_DATA_DRAG_OVER), it becomes the drop target of that view.
BOOL toolHandleMouse(CTool *ptl, MouseEventType met, const Vector2l &vPoint, CViewControl *pvcView = nullptr);
