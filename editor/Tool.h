#pragma once
// Editor tools. A tool is made by name from the GUI's tool registry (guiRegisterTool) and lives in the tools
// handler of an editor (editor/ToolsHandler.h), which owns it from the moment it is handed over to be started.
// A running tool takes the view events of the current editor, carries its own command handler and router,
// and shows its declared members in the editor's property sheet.
//
// Every hook has a neutral answer here; a concrete tool overrides the ones it needs. Main thread only.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "gui/core/GuiEventTypes.h"

class CCommandHandler;
class CCommandRouter;
class CDataSource;
class CDrawPort;
class CGuiNode;
class CObjectListDataSource;

enum ToolType : INDEX {
  TT_ACTION = 0,
  TT_COMMAND = 1,
  TT_MODIFIER = 2,
};
MD_DECLARE_ENUM(ToolType);

enum ToolFlags : ULONG {
  TLF_ACTIVE = 1, // the tool's router hangs under its handler's router
};
MD_DECLARE_ENUM(ToolFlags);

class CTool : public CObject {
  MD_DECLARE_CLASS(CTool)
public:
  ULONG tl_ulFlags = 0;
  IDENT tl_idIdentifier;                             // the name the tool was created under
  CCommandHandler *tl_pcmdhCommandHandler = nullptr; // the handler registered under that name, not owned
  CCommandRouter *tl_pcrCommandRouter;               // owned

  // A new router for the tool: the tool as context, its GetCommandHandler as the handler, no keys.
  CTool();
  // Deletes the router (leaving its parent first) and the property data source.
  ~CTool() override;
  CTool(const CTool &) = delete;
  CTool &operator=(const CTool &) = delete;

  virtual ToolType GetToolType() { return TT_ACTION; }
  // Whether the shared tool cache may be cleared now (editor/ToolCache.h).
  virtual BOOL AllowCacheReset() { return TRUE; }

  // The view events, delivered by the views to the running tools: the lead tool (the action tool, else the
  // default tool) first, then the modifier tools in start order. Non-zero asks the view to repaint or says the
  // event was used, as each view pass reads it.
  virtual INDEX OnViewPreIdle() { return 0; }
  virtual INDEX OnViewIdle() { return 0; }
  virtual INDEX OnViewUpdate() { return 0; }
  // A data drag from the tool's view begins or ends, and data is dropped on it (editor/ToolDataDrag.h).
  virtual INDEX OnBeginDrag() { return 0; }
  virtual INDEX OnEndDrag() { return 0; }
  virtual INDEX OnDrop() { return 0; }
  virtual INDEX Render(CDrawPort * /*pdp*/) { return 0; }
  // Notifications the view and the editor pass on (the message's name).
  virtual INDEX OnViewNotification(IDENT /*idNotification*/) { return 0; }
  virtual INDEX OnEditorNotification(IDENT /*idNotification*/) { return 0; }
  // A mouse event of the view; TRUE when the tool used it.
  virtual BOOL OnMouse(MouseEventType /*met*/, const Vector2l & /*vPoint*/) { return FALSE; }
  // The name the views call it by.
  BOOL OnViewMouse(MouseEventType met, const Vector2l &vPoint) { return OnMouse(met, vPoint); }
  // Mouse and keys while the view flies its camera.
  virtual INDEX OnFlyMouse(MouseEventType /*met*/, const Vector2l & /*vPoint*/) { return 0; }
  virtual INDEX OnViewKeyboard(KeyboardEventType /*ket*/, INDEX /*iKey*/) { return 0; }
  virtual INDEX OnFlyKeyboard(KeyboardEventType /*ket*/, INDEX /*iKey*/) { return 0; }
  // What the tool draws over the view's picture; here the label.
  virtual BOOL PaintOverlay(CDrawPort *pdp) { return PaintLabel(pdp); }
  // The current editor's action tool names itself in the view's top-right corner; other tools draw nothing.
  virtual BOOL PaintLabel(CDrawPort *pdp);

  // A command tool does its work here; an action or modifier tool may refuse to start with FALSE.
  virtual BOOL Start() { return TRUE; }
  virtual BOOL OnEnd() { return TRUE; }
  virtual BOOL OnActivate() { return TRUE; }
  virtual BOOL OnDeactivate() { return TRUE; }
  virtual CCommandHandler *GetCommandHandler() { return tl_pcmdhCommandHandler; }
  virtual CCommandRouter *GetCommandRouter() { return tl_pcrCommandRouter; }
  // Shows the tool's declared members in a meta tree that fills the holder.
  virtual void FillProperties(CGuiNode *pgnHolder);

  // The data source through which the property sheet edits the tool: made on first use with the tool as its
  // one object.
  CDataSource *GetPropertySource();

private:
  CObjectListDataSource *tl_pdsProperties = nullptr; // owned
};

// The label's geometry in the draw port's pixels: the text's left and top, and the framed box round it.
struct CToolLabelLayout {
  SLONG tll_slTextX = 0;
  SLONG tll_slTextY = 0;
  SLONG tll_slX0 = 0, tll_slY0 = 0, tll_slX1 = 0, tll_slY1 = 0; // the box, right and bottom excluded
};
// Where the label of the text goes in a draw port of that width.
CToolLabelLayout toolGetLabelLayout(const char *strText, SLONG slDrawPortWidth);
