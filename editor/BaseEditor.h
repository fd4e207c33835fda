#pragma once
// The base editor: the object that edits the contents of a document panel. A panel holds one or more editors,
// one of them current; each editor attaches an editor view to every view of the document, which carries the
// editor's settings for that view.
//
// Three states follow the panel's calls:
//   active  (EF_ACTIVE)  - between Activate and Deactivate, which follow the current document: the editor's
//                          router hangs under the panel's main router as "CommandRouter.ActiveEditor";
//   primary (EF_PRIMARY) - between SetAsPrimary and UnsetAsPrimary, which follow the active document: the
//                          tools' property sheet is accessible;
//   current              - between SetAsCurrent and UnsetAsCurrent, which follow the panel's choice of editor:
//                          the tools are on. The first SetAsCurrent also starts the editor's default tool
//                          and marks the editor initialised (EF_INITIALIZED, never cleared).
// Activate and Deactivate do nothing when the editor is already in that state; the other four calls are not
// guarded and send their message every time. Each call ends with its message to the editor itself
// ("Message.EditorActivated", "Message.SetAsPrimaryEditor", ...), so that subscribers follow the protocol.
//
// The base does nothing visible; every hook a concrete editor fills is virtual with a neutral answer.
// Main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "core/meta/Object.h"
#include "editor/ViewSettings.h"
#include "gui/core/BasePreferences.h"
#include "gui/core/GuiEventTypes.h"
#include "gui/core/GuiObject.h"

class CBaseControl;
class CBaseEditor;
class CCommandHandler;
class CCommandRouter;
class CDocumentPanel;
class CGuiNode;
class CSceneSelection;
class CToolsHolder;
class CViewConfiguration;

enum EditorFlags : ULONG {
  EF_INITIALIZED = 1, // became current at least once
  EF_ACTIVE = 2,
  EF_PRIMARY = 4,
};
MD_DECLARE_ENUM(EditorFlags);

// The data a document hands to an editor: a typed value, owned by the record when bit 0 of the flags is set.
// A copy never owns (it refers to the same value); a move hands the ownership over.
class CEditorData {
  MD_DECLARE_STRUCT(CEditorData)
public:
  static constexpr ULONG EDF_OWNED = 1;
  ULONG ed_ulFlags = 0;
  CMetaPointer ed_mpValue;

  CEditorData() = default;
  CEditorData(const CEditorData &ed);
  CEditorData(CEditorData &&ed) noexcept;
  CEditorData &operator=(const CEditorData &ed);
  CEditorData &operator=(CEditorData &&ed) noexcept;
  // An owned value is destroyed through its data type.
  ~CEditorData();
  // Destroys an owned value and forgets the value.
  void Clear();
};

// One view of the document as the editor sees it. Owns its settings.
class CBaseEditorView : public CObject {
  MD_DECLARE_CLASS(CBaseEditorView)
public:
  CBaseControl *bev_pbcView = nullptr;                 // not owned
  CBaseEditor *bev_pbeEditor = nullptr;                // not owned
  CBaseEditorViewSettings *bev_pbevsSettings = nullptr; // owned

  CBaseEditorView() = default;
  ~CBaseEditorView() override;
  CBaseEditorView(const CBaseEditorView &) = delete;
  CBaseEditorView &operator=(const CBaseEditorView &) = delete;

  // Takes the view and the editor, and gives the view its settings from the stored view at the index of the
  // configuration (null when the index names no stored view or it has no settings of this view's kind).
  virtual CBaseEditorViewSettings *Initialize(CBaseControl *pbcView, CBaseEditor *pbeEditor,
                                              CViewConfiguration *pvcConfig, INDEX iStoredView);
  // The kind of the settings ("Base editor view settings").
  virtual void GetSettingsType(IDENT &idType);
  // Null stored settings give null; else the view's own settings, made when it has none. A derived view
  // copies the stored values into them.
  virtual CBaseEditorViewSettings *InitializeSettings(CBaseEditorViewSettings *pbevsStored);
};

class CBaseEditor : public CGuiObject {
  MD_DECLARE_CLASS(CBaseEditor)
public:
  ULONG be_ulEditorFlags = 0;
  CDynamicContainer<CBaseEditorView> be_abevEditorViews;  // owned
  CCommandHandler *be_pcmdhCommandHandler = nullptr;     // set by a concrete editor
  CCommandRouter *be_pcrCommandRouter;                   // owned
  CDocumentPanel *be_pdcpDocument = nullptr;

  // A new router of the editor's own: its handler is GetCommandHandler, its keys go to OnViewKeyboard.
  CBaseEditor();
  // Deletes the router, every editor view still there and the view list's storage.
  ~CBaseEditor() override;

  // The editor's type name; the document panel asks the document for the editor's data by it.
  virtual void GetEditorType(IDENT &idType);
  virtual CToolsHolder *GetToolsHolder() { return nullptr; }
  virtual CSceneSelection *GetSceneSelection() { return nullptr; }
  virtual void OnActivate(CDocumentPanel *, CEditorData *) {}
  virtual void OnDeactivate(CDocumentPanel *, CEditorData *) {}
  // The panel is destroying its editors.
  virtual void OnRemoveFromDocument(CDocumentPanel *, CGuiNode *) {}
  // The last step of a switch to this editor, and the first of a switch away from it.
  virtual void OnSwitchedTo(CDocumentPanel *) {}
  virtual void OnSwitchingFrom(CDocumentPanel *) {}
  virtual CBaseEditorView *CreateEditorView(CBaseControl *pbcView, CViewConfiguration *pvcConfig,
                                            INDEX iStoredView);
  // Deletes the view; null is ignored.
  virtual void DeleteEditorView(CBaseEditorView *pbev);
  virtual void OnEditorViewAdded(CBaseControl *) {}
  virtual void OnEditorViewRemoving(CBaseControl *) {}
  // The first editor view of the view control; null when none.
  virtual CBaseEditorView *FindEditorView(CBaseControl *pbcView);
  virtual CCommandHandler *GetCommandHandler() { return be_pcmdhCommandHandler; }
  virtual CCommandRouter *GetCommandRouter() { return be_pcrCommandRouter; }
  virtual void OnSetAsPrimary(CDocumentPanel *) {}
  virtual void OnUnsetAsPrimary(CDocumentPanel *) {}
  virtual void OnSetAsCurrent(CDocumentPanel *, CBaseEditor *, CEditorData *) {}
  virtual void OnUnsetAsCurrent(CDocumentPanel *, CEditorData *) {}
  // The tool to start when the editor first becomes current; the empty identifier for none.
  virtual void GetDefaultTool(IDENT &idTool) { idTool = IDENT(); }
  // The current editor's part of a view's pre-idle, idle and update passes; TRUE asks for a repaint.
  virtual BOOL OnViewPreIdle() { return FALSE; }
  virtual BOOL OnViewIdle() { return FALSE; }
  virtual BOOL OnViewUpdate() { return FALSE; }
  // A mouse event the view did not take itself; TRUE when handled.
  virtual BOOL OnViewMouse(CBaseControl *, MouseEventType, const Vector2l &) { return FALSE; }
  // A key event of a view, and the key callback of the editor's router; TRUE when used.
  virtual BOOL OnViewKeyboard(KeyboardEventType, INDEX) { return FALSE; }
  // Around every view event that the current editor handles.
  virtual INDEX OnBeginViewEvent() { return 0; }
  virtual INDEX OnEndViewEvent() { return 0; }
  // "Execute selected data" of the document: TRUE when the editor did it.
  virtual BOOL OnExecuteSelectedData() { return FALSE; }

  void Activate(CDocumentPanel *pdcp, CEditorData *ped);
  void Deactivate(CDocumentPanel *pdcp, CEditorData *ped);
  void SetAsPrimary(CDocumentPanel *pdcp);
  void UnsetAsPrimary(CDocumentPanel *pdcp);
  void SetAsCurrent(CDocumentPanel *pdcp, CBaseEditor *pbeEditor, CEditorData *ped);
  void UnsetAsCurrent(CDocumentPanel *pdcp, CEditorData *ped);
  // A new editor view for the view control, kept in the list; null when none was made.
  CBaseEditorView *AddView(CBaseControl *pbcView, CViewConfiguration *pvcConfig, INDEX iStoredView);
  // The view control's editor view leaves the list (the last one takes its place) and is deleted.
  void RemoveView(CBaseControl *pbcView);
  // The editor is going away: its tools holder is told.
  void ReleaseTools(CDocumentPanel *pdcp);

  // The entry points other parts of the editor framework call.
  void RemoveFromDocument(CDocumentPanel *pdcp, CGuiNode *pgnHolder) { OnRemoveFromDocument(pdcp, pgnHolder); }
  void SwitchedTo(CDocumentPanel *pdcp) { OnSwitchedTo(pdcp); }
  void SwitchingFrom(CDocumentPanel *pdcp) { OnSwitchingFrom(pdcp); }
  BOOL ViewPreIdle() { return OnViewPreIdle(); }
  BOOL ViewIdle() { return OnViewIdle(); }
  BOOL ViewUpdate() { return OnViewUpdate(); }
  // A handled event offers the editor's info tip (editor/EditorInfoTip.h).
  BOOL ViewMouse(CBaseControl *pbcView, MouseEventType met, const Vector2l &vPoint);
  BOOL ViewKeyboard(KeyboardEventType ket, INDEX iKey) { return OnViewKeyboard(ket, iKey); }
};

// The interface handed out for editors.
class IBaseEditor : public IGuiObject {
  MD_DECLARE_CLASS(IBaseEditor)
};

// The page "Editors" of the preference module "EditingKit"; it holds nothing yet.
class CEditorPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CEditorPreferences)
public:
  void SetDefaults() override {}
};
// Makes the object active, deleting the one active before (unless it is the same object).
void guiSetEditorPreferences(CEditorPreferences *pep);
CEditorPreferences *guiGetEditorPreferences();

// Switches an editor's scene selection on or off with the editor's activation; installed by the selection's
// unit. Without it a selection is left as it is (said once in the log). Returns the previous one.
using FSceneSelectionSwitch = void (*)(CSceneSelection *pss, BOOL bActive);
FSceneSelectionSwitch edSetSceneSelectionSwitch(FSceneSelectionSwitch pfSwitch);

// The current document's current editor; null without a current document or when it has no current editor.
CBaseEditor *edGetActiveEditor();
inline CBaseEditor *guiGetCurrentEditor() { return edGetActiveEditor(); }

// The page "Editors" (a start registration of the GUI).
void guiRegisterBaseEditor();
