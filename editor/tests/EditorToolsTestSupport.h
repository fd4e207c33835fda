#pragma once
// What the editor tests share: a journal of calls, tools whose kind is set up by a table, a tools holder and
// an editor that write each call into the journal, a document panel that answers its current editor, and a
// fixture that runs the GUI with such a document as the current one.

#include "core/base/Types.h"
#include "editor/BaseEditor.h"
#include "editor/Tool.h"
#include "editor/ToolsHolder.h"
#include "editor/DocumentPanel.h"
#include "gui/testing/GuiTestFixture.h"

#include <string>
#include <vector>

// The calls made since the last Clear, oldest first.
std::vector<std::string> &edtJournal();
void edtNote(const std::string &str);
// The tools asked AllowCacheReset, by name, oldest first.
std::vector<std::string> &edtCacheJournal();

// How a test tool kind behaves; registered with guiRegisterTool under its name by edtRegisterToolKind.
struct CTestToolKind {
  const char *ttk_strName;
  ToolType ttk_ttType = TT_ACTION;
  BOOL ttk_bStarts = TRUE;         // what Start answers
  BOOL ttk_bAllowsCacheReset = TRUE;
};
void edtRegisterToolKind(const CTestToolKind &ttk);
// Registers the kinds "Tool.A", "Tool.B" (action), "Tool.Refuse" (an action tool that refuses to start),
// "Tool.Cmd", "Tool.CmdFail" (command tools whose Start answers TRUE and FALSE), "Tool.M1", "Tool.M2",
// "Tool.MRefuse" (modifiers) and "Tool.Keep" (a modifier that keeps the cache).
void edtRegisterToolKinds();

// A tool that writes "<name> <call>" for Start, OnEnd, OnActivate and OnDeactivate, and "<name> deleted".
class CTestTool : public CTool {
  MD_DECLARE_CLASS(CTestTool)
public:
  CTestToolKind tt_ttk;
  INDEX tt_iSetting = 7; // a declared member, for the property sheet
  ~CTestTool() override;
  ToolType GetToolType() override { return tt_ttk.ttk_ttType; }
  BOOL AllowCacheReset() override;
  BOOL Start() override;
  BOOL OnEnd() override;
  BOOL OnActivate() override;
  BOOL OnDeactivate() override;
};
// How many test tools live now.
INDEX edtLiveToolCount();

// A holder that writes "holder <call>" from the hooks of its editor's standing and on release.
class CRecordingHolder : public CToolsHolder {
public:
  void OnEditorCurrent() override;
  void OnEditorNotCurrent() override;
  void OnEditorPrimary() override;
  void OnEditorNotPrimary() override;
  void Release() override;
};

// An editor that writes its hooks ("OnActivate", ...) and its messages ("msg Message.EditorActivated") and
// answers the flags it sees in the primary hooks.
class CRecordingEditor : public CBaseEditor {
  MD_DECLARE_CLASS(CRecordingEditor)
public:
  CRecordingHolder *re_prhHolder = nullptr; // owned; null for an editor without tools
  IDENT re_idDefaultTool;
  ULONG re_ulFlagsInSetAsPrimary = 0;
  ULONG re_ulFlagsInUnsetAsPrimary = 0;
  ~CRecordingEditor() override;
  INDEX HandleMessage(IDENT idMessage) override;
  CToolsHolder *GetToolsHolder() override { return re_prhHolder; }
  void OnActivate(CDocumentPanel *, CEditorData *) override;
  void OnDeactivate(CDocumentPanel *, CEditorData *) override;
  void OnSetAsPrimary(CDocumentPanel *) override;
  void OnUnsetAsPrimary(CDocumentPanel *) override;
  void OnSetAsCurrent(CDocumentPanel *, CBaseEditor *, CEditorData *) override;
  void OnUnsetAsCurrent(CDocumentPanel *, CEditorData *) override;
  void OnSwitchedTo(CDocumentPanel *) override;
  void OnSwitchingFrom(CDocumentPanel *) override;
  void GetDefaultTool(IDENT &idTool) override { idTool = re_idDefaultTool; }
  BOOL OnViewMouse(CBaseControl *, MouseEventType met, const Vector2l &) override;
  INDEX OnBeginViewEvent() override;
  INDEX OnEndViewEvent() override;
};
// A recording editor with a recording holder.
CRecordingEditor *edtNewEditorWithTools();

// A document panel whose current editor is whatever the test sets: a bare node, ready from the start, that
// idles while it is not the active document too.
class CTestDocument : public CDocumentPanel {
public:
  void OnInitialize() override { dcp_ulPanelFlags |= DCPF_INITIALIZED; }
  BOOL NeedsIdleWhenInactive() override { return TRUE; }
  CBaseEditor *td_pbeCurrent = nullptr;
  CBaseEditor *GetCurrentEditor() override { return td_pbeCurrent; }
  // Mouse events go to the current editor first, as a view hands them on.
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
};

// The GUI on a 64 x 64 window with the tool kinds registered; a document under the root (with a command
// router augment when asked) that the test may make the current one.
class CEditorFixture : public CGuiTestFixture {
protected:
  void SetUp() override;
  void TearDown() override;
  // A new document under the root; bRouter gives it a command router augment with one router.
  CTestDocument *MakeDocument(BOOL bRouter);
  // Pushes the document as the current one with the editor as its current editor (popped by TearDown).
  void MakeCurrent(CTestDocument *ptd, CBaseEditor *pbe);
  // The main router of a document made with a router.
  static CCommandRouter *MainRouter(CTestDocument *ptd);
  // A holder control under the root, as a property sheet.
  IHolderControl *MakeSheet();

  CTestDocument *ef_ptdCurrent = nullptr;
};
