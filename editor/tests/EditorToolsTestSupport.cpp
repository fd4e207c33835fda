/*
 * Gives the editor tests tools, holders, editors and documents that write down the calls they
 * receive, so that a test can compare whole call sequences. Registering a tool kind stores its
 * description in a map and registers a factory and a set-up function; a tool created later copies
 * its description from the map by name and answers accordingly. The calls go into one global
 * journal, except the cache reset questions, which have their own. The fixture registers the kinds
 * and empties both journals before a test, and keeps at most one document pushed as the active
 * one.
 */
#include "editor/tests/EditorToolsTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"
#include "editor/tests/EditorTestHelpers.h"

#include <map>

// The fixture's SetUp runs the registrations under this module name, so the two strings must stay
// equal.
MD_MODULE("EditorTest");

MD_BEGIN_CLASS(CTestTool, CTool, 1, MDO_CREATABLE)
  MD_MEMBER(tt_iSetting, "5").Label("Setting")
MD_END_CLASS();

MD_BEGIN_CLASS(CRecordingEditor, CBaseEditor, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// CreateTestTool counts up and the destructor counts down, so the number is right only for tools
// made through the registered factory.
INDEX g_ctLiveTools = 0;

// The map copies the name as its key, but the description keeps the caller's pointer, so
// ttk_strName must outlive the entry; string literals do.
std::map<std::string, CTestToolKind> &Kinds() {
  static std::map<std::string, CTestToolKind> s_map;
  return s_map;
}

CTool *CreateTestTool() {
  CTestTool *ptt = memNew<CTestTool>();
  g_ctLiveTools++;
  return ptt;
}

void SetUpTestTool(IDENT idName, CTool *ptl) {
  // The tool gets a copy, so registering the kind anew does not change tools that exist. An
  // unknown name would add a default entry to the map, an action tool that starts.
  static_cast<CTestTool *>(ptl)->tt_ttk = Kinds()[idName.ConstData()];
}

std::string NameOf(const CTool *ptl) { return ptl->tl_idIdentifier.ConstData(); }

CGuiObject *CreateDocument() {
  return memNew<CTestDocument>();
}

} // namespace

std::vector<std::string> &edtJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

void edtNote(const std::string &str) { edtJournal().push_back(str); }

std::vector<std::string> &edtCacheJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

void edtRegisterToolKind(const CTestToolKind &ttk) {
  // A second registration under the same name replaces the first description.
  Kinds()[ttk.ttk_strName] = ttk;
  guiRegisterTool(IDENT(ttk.ttk_strName), &CreateTestTool, &SetUpTestTool);
}

void edtRegisterToolKinds() {
  const CTestToolKind attk[] = {
      {"Tool.A", TT_ACTION, TRUE, TRUE},        {"Tool.B", TT_ACTION, TRUE, TRUE},
      {"Tool.Refuse", TT_ACTION, FALSE, TRUE},  {"Tool.Cmd", TT_COMMAND, TRUE, TRUE},
      {"Tool.CmdFail", TT_COMMAND, FALSE, TRUE}, {"Tool.M1", TT_MODIFIER, TRUE, TRUE},
      {"Tool.M2", TT_MODIFIER, TRUE, TRUE},      {"Tool.MRefuse", TT_MODIFIER, FALSE, TRUE},
      {"Tool.Keep", TT_MODIFIER, TRUE, FALSE},
  };
  for (const CTestToolKind &ttk : attk) edtRegisterToolKind(ttk);
}

CTestTool::~CTestTool() {
  // The CTool part is still alive while this destructor body runs, so the identifier can be read
  // here.
  edtNote(NameOf(this) + " deleted");
  g_ctLiveTools--;
}

BOOL CTestTool::AllowCacheReset() {
  edtCacheJournal().push_back(NameOf(this));
  return tt_ttk.ttk_bAllowsCacheReset;
}

BOOL CTestTool::Start() {
  // The note comes before the answer, so a refused start appears in the journal too.
  edtNote(NameOf(this) + " Start");
  return tt_ttk.ttk_bStarts;
}

BOOL CTestTool::OnEnd() {
  edtNote(NameOf(this) + " OnEnd");
  return TRUE;
}

BOOL CTestTool::OnActivate() {
  edtNote(NameOf(this) + " OnActivate");
  return TRUE;
}

BOOL CTestTool::OnDeactivate() {
  edtNote(NameOf(this) + " OnDeactivate");
  return TRUE;
}

INDEX edtLiveToolCount() { return g_ctLiveTools; }

void CRecordingHolder::OnEditorCurrent() { edtNote("holder SetCurrent"); }
void CRecordingHolder::OnEditorNotCurrent() { edtNote("holder UnsetCurrent"); }
void CRecordingHolder::OnEditorPrimary() { edtNote("holder SetPrimary"); }
void CRecordingHolder::OnEditorNotPrimary() { edtNote("holder UnsetPrimary"); }
void CRecordingHolder::Release() {
  // Noted before the base class acts, so whatever the release sets off stands after it in the
  // journal.
  edtNote("holder Release");
  CToolsHolder::Release();
}

CRecordingEditor::~CRecordingEditor() { delete re_prhHolder; }

INDEX CRecordingEditor::HandleMessage(IDENT idMessage) {
  edtNote(std::string("msg ") + idMessage.ConstData());
  return 0;
}
void CRecordingEditor::OnActivate(CDocumentPanel *, CEditorData *) { edtNote("OnActivate"); }
void CRecordingEditor::OnDeactivate(CDocumentPanel *, CEditorData *) { edtNote("OnDeactivate"); }
void CRecordingEditor::OnSetAsPrimary(CDocumentPanel *) {
  edtNote("OnSetAsPrimary");
  // The flags are copied while the hook runs, so a test can tell whether they had changed before
  // the call or only after it.
  re_ulFlagsInSetAsPrimary = be_ulEditorFlags;
}
void CRecordingEditor::OnUnsetAsPrimary(CDocumentPanel *) {
  edtNote("OnUnsetAsPrimary");
  re_ulFlagsInUnsetAsPrimary = be_ulEditorFlags;
}
void CRecordingEditor::OnSetAsCurrent(CDocumentPanel *, CBaseEditor *, CEditorData *) { edtNote("OnSetAsCurrent"); }
void CRecordingEditor::OnUnsetAsCurrent(CDocumentPanel *, CEditorData *) { edtNote("OnUnsetAsCurrent"); }
void CRecordingEditor::OnSwitchedTo(CDocumentPanel *) { edtNote("OnSwitchedTo"); }
void CRecordingEditor::OnSwitchingFrom(CDocumentPanel *) { edtNote("OnSwitchingFrom"); }
BOOL CRecordingEditor::OnViewMouse(CBaseControl *, MouseEventType met, const Vector2l &) {
  edtNote("OnViewMouse");
  // Only an infotip request and a left button press count as handled; other mouse events are noted
  // but answered FALSE.
  return met == MET_REQUEST_INFOTIP || met == MET_LMOUSE_DOWN;
}
INDEX CRecordingEditor::OnBeginViewEvent() {
  edtNote("OnBeginViewEvent");
  return 0;
}
INDEX CRecordingEditor::OnEndViewEvent() {
  edtNote("OnEndViewEvent");
  return 0;
}

BOOL CTestDocument::OnMouse(MouseEventType met, Vector2l &vPoint) {
  // An event the editor handles never reaches the panel's own mouse handling.
  if (td_pbeCurrent != nullptr && td_pbeCurrent->ViewMouse(nullptr, met, vPoint)) return TRUE;
  return CDocumentPanel::OnMouse(met, vPoint);
}

CRecordingEditor *edtNewEditorWithTools() {
  CRecordingEditor *pre = memNew<CRecordingEditor>();
  // Plain new matches the plain delete in the editor's destructor.
  pre->re_prhHolder = new CRecordingHolder;
  return pre;
}

void CEditorFixture::SetUp() {
  CGuiTestFixture::SetUp();
  // The static's initializer runs once per process, so later tests do not register the classes
  // again.
  static const bool s_bMetadata = (mdRunRegistrations("EditorTest"), true);
  (void)s_bMetadata;
  StartEngineGui(64, 64);
  // The kind may still be registered from an earlier test, hence the check.
  if (guiFindObjectKind(IDENT("EditorTest.Document")) == nullptr) {
    guiRegisterObjectKind(IDENT("EditorTest.Document"), IDENT(), &CreateDocument, &CreateDocumentInterface,
                          &InitializeNothing, nullptr, &ClassInitNothing);
  }
  edtRegisterToolKinds();
  // Emptied last, so that notes made during the start are gone when the test begins.
  edtJournal().clear();
  edtCacheJournal().clear();
}

void CEditorFixture::TearDown() {
  // The document is popped while the GUI is still up, before the base class takes it down.
  if (ef_ptdCurrent != nullptr) guiPopActiveDocument(ef_ptdCurrent);
  ef_ptdCurrent = nullptr;
  CGuiTestFixture::TearDown();
}

CTestDocument *CEditorFixture::MakeDocument(BOOL bRouter) {
  IGuiObject *pgoi = guiCreateObject(IDENT("EditorTest.Document"));
  guiInitializeObject(pgoi);
  CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
  guiPreInitializeNode(pgn);
  guiSetParent(pgn, guiGetRootNode());
  guiSetRelativeBox(pgn, Box2l{0, 0, 64, 64});
  guiInitializeNode(pgn);
  guiCompleteObject(pgoi);
  if (bRouter) {
    ICommandRouterAugment *pica = guiGetCommandRouterAugment(pgn);
    const IDENT idHandler("CommandHandler.EditorTestDocument");
    CCommandHandler *pch = guiFindCommandHandler(idHandler);
    // The handler is looked up by name first, so several documents with routers share one.
    if (pch == nullptr) pch = guiCreateCommandHandler(idHandler);
    pica->AddHandlerRouter(nullptr, 1000, FALSE, pch, idHandler, FALSE);
  }
  return static_cast<CTestDocument *>(pgn);
}

void CEditorFixture::MakeCurrent(CTestDocument *ptd, CBaseEditor *pbe) {
  ptd->td_pbeCurrent = pbe;
  // For the same document only the editor changes: a second call with another editor neither pops
  // nor pushes. For another document the old one is popped first, so TearDown has one to pop at
  // most.
  if (ef_ptdCurrent == ptd) return;
  if (ef_ptdCurrent != nullptr) guiPopActiveDocument(ef_ptdCurrent);
  guiPushActiveDocument(ptd);
  ef_ptdCurrent = ptd;
}

CCommandRouter *CEditorFixture::MainRouter(CTestDocument *ptd) {
  ICommandRouterAugment *pica = guiFindCommandRouterAugment(ptd);
  return pica != nullptr ? pica->GetRouter() : nullptr;
}

IHolderControl *CEditorFixture::MakeSheet() {
  return guiCreateHolderControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 64, 64}), IDENT("Sheet"));
}
