#pragma once
// The view control: the base of every view of a document. A view draws nothing of its own; it brackets each
// of its six passes (pre-idle, idle, update, paint, mouse, keyboard) so that the document's editor and the
// active editor's tools do the work:
//
//   paint: fill with the settings' back colour - current view := this - OnBeginViewEvent - document's
//   current editor's begin hook - the pass - OnEndViewEvent - its end hook - current view := null -
//   paint: save a requested screenshot when this is the active view of its document.
//
// Editors never derive from views: they answer the view hooks of CBaseEditor and place tools, which the view
// reaches through the active editor's tools handler. The view owns its settings, made on the first
// SetSettings and never replaced afterwards, only copied into. Main thread only.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/controls/BaseControl.h"

class CBaseEditor;
class CDocumentPanel;
class CDrawPort;
class CGuiNode;
class CViewSettings;

class CViewControl : public CBaseControl {
  MD_DECLARE_CLASS(CViewControl)
public:
  CDocumentPanel *vc_pdcpDocument = nullptr; // not owned
  CViewSettings *vc_pvsSettings = nullptr;   // owned; null until the first SetSettings

  CViewControl();
  ~CViewControl() override;

  void OnInitialize() override;
  BOOL OnPreIdle() override;
  BOOL OnIdle() override;
  BOOL OnUpdate() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  IDENT GetControlIdent() override { return IDENT("Control.View"); }
  // Both repaint the view, whose look may follow its standing.
  BOOL OnActivate() override;
  BOOL OnDeactivate() override;

  // Makes the settings object on first use (with the default back colour), then copies the given values in.
  virtual void SetSettings(const CViewSettings &vs);
  virtual CViewSettings *GetSettings() { return vc_pvsSettings; }
  virtual void CreateToolbar() {}
  virtual void FillToolbar(CGuiNode * /*pgnHolder*/) {}
  virtual void SetDocument(CDocumentPanel *pdcp) { vc_pdcpDocument = pdcp; }
  virtual void ClearDocument() { vc_pdcpDocument = nullptr; }
  virtual CGuiNode *GetEditorHolder() { return nullptr; }
  // The node that a pass announces as the current view.
  virtual CGuiNode *GetView() { return this; }
  virtual void GetSettingsKind(IDENT &idKind) { idKind = IDENT("View settings"); }
  // The view's own part of each pass; a derived view overrides them.
  virtual BOOL OnViewPreIdle() { return FALSE; }
  virtual BOOL OnViewIdle() { return FALSE; }
  virtual BOOL OnViewUpdate() { return FALSE; }
  virtual BOOL OnViewPaint(CDrawPort * /*pdp*/) { return FALSE; }
  virtual BOOL OnViewNotifyA(IDENT /*idArg*/) { return FALSE; }
  virtual BOOL OnViewNotifyB(IDENT /*idArg*/) { return FALSE; }
  virtual BOOL OnViewMouse(MouseEventType /*met*/, const Vector2l & /*vPoint*/) { return FALSE; }
  virtual BOOL OnViewKeyboard(KeyboardEventType /*ket*/, INDEX /*iKey*/) { return FALSE; }
  // The active editor's tools: the lead tool (the action tool, else the default tool), then the modifiers.
  virtual BOOL ToolsPreIdle();
  virtual BOOL ToolsIdle();
  virtual BOOL ToolsUpdate();
  virtual BOOL ToolsPaint(CDrawPort *pdp);
  virtual BOOL ToolsNotifyA(IDENT idArg);
  virtual BOOL ToolsNotifyB(IDENT idArg);
  // Offered in turn until a tool takes it; TRUE when one did.
  virtual BOOL ToolsMouse(MouseEventType met, const Vector2l &vPoint);
  virtual BOOL ToolsKeyboard(KeyboardEventType ket, INDEX iKey);
  virtual BOOL OnBeginViewEvent() { return FALSE; }
  virtual BOOL OnEndViewEvent() { return FALSE; }

  // The halves of a pass's bracket, for code that works in the view outside its passes; TRUE when the view's
  // or the document's current editor's hook answered non-zero.
  BOOL BeginViewEvent();
  BOOL EndViewEvent();
  // The parent when it is a document panel, else null.
  CDocumentPanel *GetDocumentPanel();

private:
  // The document's current editor, when the view has a document; null otherwise.
  CBaseEditor *DocumentEditor();
};

// The view behind a node, or null when the node is none.
CViewControl *edGetViewControl(CGuiNode *pgn);

// The kinds "Control.View" and "Control.ViewHolder", the view's command handler and the old interface's
// view operations (a start registration of the GUI).
void edRegisterViewControls();
