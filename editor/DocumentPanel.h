#pragma once
// The editor's document panel: one open document inside the MDI panel, with its own window, border, title bar
// and caption, the document's views (clients of the panel's own shift manager) and the editors that work on
// it. Every document type names a class derived from it; the class loads, titles, describes and saves its
// document through the virtual operations below.
//
// The GUI core knows document panels by the class and the calls that the "BaseDocument" service installs
// (guiSetDocumentHooks), so its current-document stack calls OnBecomeCurrent/OnCeaseCurrent on them; the typed
// forms of its document operations are below. Until the document is initialised the panel only paints a
// loading note and takes no input. Main thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "editor/DocumentEditors.h"
#include "gui/dialogs/Panel.h"

class CBaseControl;
class CBaseEditor;
class CCustomDataHolder;
class CEditorData;
class CResource;
struct VirtualResource;

enum DocumentPanelFlags : ULONG {
  DCPF_CURRENT = 1,     // the current document; its current editor is activated
  DCPF_INITIALIZED = 2, // InitializeDocument succeeded
};
MD_DECLARE_ENUM(DocumentPanelFlags);

// One editor of a panel: the name its kind is registered under, the control that holds its own user
// interface, and the editor object, which the instance owns.
class EditorInstance {
  MD_DECLARE_STRUCT(EditorInstance)
public:
  IDENT ei_idRegisteredEditor;
  CBaseControl *ei_pbcEditorHolder = nullptr;
  CBaseEditor *ei_pbeEditor = nullptr; // owned
  EditorInstance() = default;
  EditorInstance(const EditorInstance &) = delete;
  EditorInstance &operator=(const EditorInstance &) = delete;
  ~EditorInstance();
};

// A default editor and a list of editor names.
class CDocumentEditorList {
  MD_DECLARE_STRUCT(CDocumentEditorList)
public:
  IDENT del_idDefaut;
  CStaticStackArray<IDENT> del_aidEditors;
};
CDocumentEditorList &guiGetDocumentEditorList();

class CDocumentPanel : public CPanel {
  MD_DECLARE_CLASS(CDocumentPanel)
public:
  IDENT dcp_idDocumentType;
  ULONG dcp_ulPanelFlags = 0;
  CDynamicContainer<CBaseControl> dcp_abcViews;     // declared; the views are the shift manager's clients
  CBaseControl *dcp_pbcActiveView = nullptr;         // declared
  EditorInstance *dcp_pdeCurrent = nullptr;           // one of dcp_adeEditors, or null
  CDynamicContainer<EditorInstance> dcp_adeEditors;   // owned
  CCustomDataHolder *dcp_pcdhCustomData = nullptr;    // owned; made on first request
  INDEX dcp_iViewConfiguration = -1;
  // Its selection decides the current editor: every change switches to the first selected editor.
  CEditorChoiceList dcp_eclEditors;

  CDocumentPanel();
  ~CDocumentPanel() override;
  CDocumentPanel(const CDocumentPanel &) = delete;
  CDocumentPanel &operator=(const CDocumentPanel &) = delete;

  INDEX HandleMessage(IDENT idMessage) override;
  void OnInitialize() override;
  BOOL Idle() override;
  BOOL PreIdle() override;
  BOOL Update() override;
  BOOL Paint(CDrawPort *pdp) override;
  BOOL Mouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL Keyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  // Removes the views and destroys the editors, the last first.
  void OnPreTerminate() override;
  // The editor the panel has made current, or null.
  virtual CBaseEditor *GetCurrentEditor();

  // The document's own operations; a derived document class overrides them.
  virtual void SetDocumentType(IDENT idType) { dcp_idDocumentType = idType; }
  // The control kind of a view made without a stored type.
  virtual IDENT GetViewControlKind();
  // Makes the panel active, builds the views of the default layout and ensures a current editor.
  virtual BOOL InitializeDocument();
  virtual BOOL OnDocumentActivated();
  virtual BOOL OnDocumentDeactivated();
  virtual void OnBecomeCurrent();
  virtual void OnCeaseCurrent();
  virtual void OnViewsCreated() {}
  virtual void OnCreatingViews() {}
  virtual CCustomDataHolder *GetDocumentCustomData() { return nullptr; }
  virtual void GetDocumentTitle(CString &strTitle) { GetFileName(strTitle); }
  virtual void GetFileName(CString &strFileName) { strFileName = ""; }
  virtual CResource *GetResource() { return nullptr; }
  virtual BOOL NeedsIdleWhenInactive() { return FALSE; }
  // Appends what the document hands to the editor of that name when it is activated or made current.
  virtual void GetEditorData(IDENT /*idEditor*/, CStaticStackArray<CEditorData> & /*aedData*/) {}
  virtual void ReleaseEditorData(IDENT /*idEditor*/) {}
  // A class that overrides none of the three can be neither created nor opened.
  virtual BOOL InitializeNew() { return FALSE; }
  virtual BOOL LoadFromFile(const VirtualResource & /*vr*/) { return FALSE; }
  virtual BOOL LoadFromResource(CResource * /*pres*/) { return FALSE; }
  virtual BOOL OnTerminateDocument() { return TRUE; }
  // The current editor executes; failing that the first editor becomes current, or, already on it, the
  // editor list opens when there are others.
  virtual BOOL ExecuteSelectedData();

  // GetDocumentCustomData when the document supplies one, else the panel's own holder.
  CCustomDataHolder *GetCustomData();
  CCustomDataHolder *GetCustomDataHolder() { return GetCustomData(); }
  // The title in the panel's caption and, unless leaving, in the work panel's caption modifier.
  void UpdateCaptions(BOOL bLeaving);
  // The title with the read-only mark when the document's file is read-only.
  CString GetDecoratedTitle();
  BOOL IsInitialized() const { return (dcp_ulPanelFlags & DCPF_INITIALIZED) != 0; }
  // The current editor steps aside while a modal question about all documents runs, and comes back after it.
  void SuspendCurrentEditor();
  void ResumeCurrentEditor();

  // Appends an editor (owned from now) under its registered name, with the control that holds its own user
  // interface (may be null), and its item in the choice list (the caption defaults to the name). Null,
  // reported, without a name or an editor.
  EditorInstance *AddEditor(IDENT idEditor, CBaseEditor *pbeEditor, CBaseControl *pbcHolder, IDENT idCaption);
  // Only the first item of that name stays selected; an empty or unlisted name leaves no current editor.
  BOOL SelectEditor(IDENT idEditor);
  // Opens the editors drop-down below the panel's editor holder; FALSE without them.
  BOOL ShowEditorList();

  // Views and layouts: the stored layouts of the view holder type "Control.ViewHolder".
  // The default layout's index; -1, reported, without the holder type's record.
  INDEX GetDefaultViewConfiguration();
  // Replaces the views by the layout's; a layout that does not exist is reported and changes nothing.
  void ActivateViewConfiguration(INDEX iConfig);
  // Stores the views' places (a maximized one's restore rectangle), settings and the current editor's view
  // settings into the layout and saves the preferences; a missing layout is reported and changes nothing.
  void SaveViewConfiguration(INDEX iConfig);
  // Makes the layout in use the default; FALSE, reported, when none is in use.
  BOOL SaveViewConfigurationAsDefault();
  // The last active view, else the maximized one, else the first; null when it is no control.
  CBaseControl *GetActiveView();
  // The settings type of the current editor's editor view of the control, or the empty identifier.
  IDENT GetEditorViewSettingsType(CBaseControl *pbcView);

private:
  // Runs a node pass with the panel pushed as the current document.
  template <class F> BOOL AsCurrent(F f);
  BOOL IdleAllowed();
  // The current editor with the document's data for it, activated or deactivated.
  void SwitchCurrentEditorActive(BOOL bActivate);
  // The editor switch that follows the choice list's selection.
  static void SwitchEditorCallback(void *pPanel);
  void SwitchEditor();
  BOOL IsActiveDocument();
  void RemoveEditorCaption();
  // The hook for every client of the panel's shift manager: the client when it is a control, else null.
  void ForEachViewClient(void (CBaseEditor::*pfHook)(CBaseControl *), CBaseEditor *pbe);
  // The editor of the current instance (not the overridable GetCurrentEditor).
  CBaseEditor *CurrentInstanceEditor() { return dcp_pdeCurrent != nullptr ? dcp_pdeCurrent->ei_pbeEditor : nullptr; }
  // A client of the panel's shift manager joined or left: the view learns its document, the editors drop
  // their editor views of it.
  void OnViewJoined(CGuiNode *pgnClient);
  void OnViewLeft(CGuiNode *pgnClient);
};

class IDocumentPanel : public IBasePanel {
  MD_DECLARE_CLASS(IDocumentPanel)
public:
  // The panel behind the interface; null, reported once, when there is none.
  CDocumentPanel *GetDocument();
  BOOL InitializeNew();
  BOOL LoadFromFile(const VirtualResource &vr);
  BOOL LoadFromResource(CResource *pres);
  // InitializeDocument; on success the panel is initialised.
  BOOL Initialize();
  CString GetFileName();
  CResource *GetResource();
  void SuspendCurrentEditor();
  void ResumeCurrentEditor();
};

// The typed forms of the GUI core's document operations (gui/core/GuiEnvironment.h).
CDocumentPanel *guiGetActiveDocument();
CDocumentPanel *guiGetCurrentDocument();
void guiPushCurrentDocument(CDocumentPanel *pdcp);
void guiPopCurrentDocument(CDocumentPanel *pdcp);
// Tells the GUI core which nodes are document panels and how to reach them; the "BaseDocument" service does it.
void guiInstallDocumentHooks();

// The panel's custom data; null, reported, for a null panel.
CCustomDataHolder *guiGetDocumentCustomData(CDocumentPanel *pdcp);
// The node's interface when it is a document panel, else null.
IDocumentPanel *guiGetDocumentPanel(CGuiNode *pgn);

// Whether a document may close: the save questions about it. Nothing installed allows every close. The
// hook answers FALSE when the user cancelled. Returns the previous hook.
using FAllowDocumentClose = BOOL (*)(IDocumentPanel *pidp);
FAllowDocumentClose guiSetAllowDocumentCloseHook(FAllowDocumentClose pfHook);
BOOL guiAllowDocumentClose(IDocumentPanel *pidp);

// The kind "Document.Base", its command handler and border (the "BaseDocument" service does this).
void guiRegisterDocumentPanelKind();
