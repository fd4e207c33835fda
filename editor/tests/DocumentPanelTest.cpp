// The editor's document panel: the loading note and the gated passes, the current-document calls to its
// editor, the close question, the captions with the read-only mark, the command keys and the border.

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Object.h"
#include "core/testing/LogWatch.h"
#include "editor/BaseEditor.h"
#include "editor/DocumentPanel.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/ActionStockBar.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/core/SkinPreferences.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/panels/ToolbarControl.h"
#include "engine/gfx/Canvas.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The journal outlives a single test because it is a function-local static, so SetUp clears it.
// CPanelKeyEditor appends to it in call order and the tests compare the whole list, which catches
// extra or swapped calls too.
std::vector<std::string> &PanelJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// An editor that notes its activation and the keys it is handed.
class CPanelKeyEditor : public CBaseEditor {
public:
  // Only the presence of data is noted: "activate" stands for a null data pointer, "activate with
  // data" for a real one. CTestPanel steers this through tp_bHandsData.
  void OnActivate(CDocumentPanel *, CEditorData *ped) override {
    PanelJournal().push_back(ped != nullptr ? "activate with data" : "activate");
  }
  void OnDeactivate(CDocumentPanel *, CEditorData *) override { PanelJournal().push_back("deactivate"); }
  // TRUE claims the key for the editor, yet the key test still expects FALSE from the panel's own
  // Keyboard, so this answer does not become the panel's answer.
  BOOL OnViewKeyboard(KeyboardEventType, INDEX iKey) override {
    PanelJournal().push_back("key " + std::to_string(iKey));
    return TRUE;
  }
};

// A document whose file, idle need and data are the test's.
class CTestPanel : public CDocumentPanel {
public:
  CString tp_strFile;
  BOOL tp_bIdleInactive = FALSE;
  BOOL tp_bHandsData = FALSE;
  // These count calls that got through to the overrides, not calls of the panel's Idle and Update.
  // A count of 0 after Idle() therefore means that the panel held the pass back.
  INDEX tp_ctIdle = 0, tp_ctUpdate = 0, tp_ctSelected = 0;
  void GetFileName(CString &str) override { str = tp_strFile; }
  BOOL NeedsIdleWhenInactive() override { return tp_bIdleInactive; }
  BOOL OnIdle() override { tp_ctIdle++; return FALSE; }
  BOOL OnUpdate() override { tp_ctUpdate++; return FALSE; }
  // A document without views that leaves its activation to the test.
  BOOL InitializeDocument() override { return TRUE; }
  BOOL ExecuteSelectedData() override { tp_ctSelected++; return TRUE; }
  // One default entry is enough to give the editor a data pointer. With the flag off the array
  // stays as it came, and the editor is activated with null.
  void GetEditorData(IDENT, CStaticStackArray<CEditorData> &aed) override {
    if (tp_bHandsData) aed.Push(CEditorData());
  }
};

// The kind registered in SetUp makes its node and its interface through these two factories. Each
// call returns a new object, and MakePanel's cast to CTestPanel holds because the node factory
// creates that type.
CGuiObject *CreateTestPanel() { return memNew<CTestPanel>(); }
IGuiObject *CreateTestPanelInterface() {
  return memNew<IDocumentPanel>();
}

// The hook and the tests share these statics. SetUp puts them back to TRUE and 0, so a refused
// close in one test cannot leak into the next.
BOOL s_bAllowClose = TRUE;
INDEX s_ctAsked = 0;
// The count rises before the answer is given, so allowed and refused closes both show. The panel
// asked about is ignored; tests that care about it compare the count instead.
BOOL ScriptedCloseQuestion(IDocumentPanel *) {
  s_ctAsked++;
  return s_bAllowClose;
}

class DocumentPanel : public CGuiTestFixture {
protected:
  // The GUI is started before the test font is made, and TearDown undoes the steps in reverse:
  // hook, font, then the base fixture.
  void SetUp() override {
    CGuiTestFixture::SetUp();
    WriteBlankCursorSheet();
    StartEngineGui(200, 200);
    dpn_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
    // SetUp runs before each test, while the registered kind may still be there from an earlier
    // one. Looking it up first avoids registering the same identifier twice.
    if (guiFindObjectKind(IDENT("DocPanelTest.Document")) == nullptr) {
      guiRegisterObjectKind(IDENT("DocPanelTest.Document"), IDENT("Document.Base"), &CreateTestPanel,
                            &CreateTestPanelInterface, &InitializeNothing, nullptr, &ClassInitNothing);
    }
    PanelJournal().clear();
    s_bAllowClose = TRUE;
    s_ctAsked = 0;
    // The previous hook is kept so that TearDown can put it back. Without the scripted one,
    // closing a panel would run the real question instead of a counted answer.
    dpn_pfOldHook = guiSetAllowDocumentCloseHook(&ScriptedCloseQuestion);
  }
  void TearDown() override {
    guiSetAllowDocumentCloseHook(dpn_pfOldHook);
    dpn_ptf.reset();
    CGuiTestFixture::TearDown();
  }

  // Builds a panel step by step under the root node. With FALSE it stops before Initialize(),
  // which leaves the panel in the state that paints the loading note and refuses input.
  CTestPanel *MakePanel(BOOL bInitialized) {
    IGuiObject *pgoi = guiCreateObject(IDENT("DocPanelTest.Document"));
    guiInitializeObject(pgoi);
    CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
    guiPreInitializeNode(pgn);
    guiSetParent(pgn, guiGetRootNode());
    // The box gives a canvas of 74 - 10 = 64 by 42 - 10 = 32 pixels. The loading test checks these
    // sizes and uses them to index pixels, so a change here must be made there too.
    guiSetRelativeBox(pgn, Box2l{10, 10, 74, 42});
    guiInitializeNode(pgn);
    guiCompleteObject(pgoi);
    if (bInitialized) {
      EXPECT_TRUE(guiGetDocumentPanel(pgn)->Initialize());
    }
    // The downcast is valid only because the object came from the kind whose factory is
    // CreateTestPanel.
    return static_cast<CTestPanel *>(pgn);
  }
  // Gives the panel an editor of its own as the current one.
  static CPanelKeyEditor *GiveEditor(CTestPanel *ptp) {
    EditorInstance *pei = memNew<EditorInstance>();
    pei->ei_idRegisteredEditor = IDENT("Editor.Test");
    pei->ei_pbeEditor = memNew<CPanelKeyEditor>();
    // The instance is put straight into the panel's list and made current by hand. This activates
    // nothing, so the journal stays empty until the panel itself becomes current.
    ptp->dcp_adeEditors.Add(pei);
    ptp->dcp_pdeCurrent = pei;
    return static_cast<CPanelKeyEditor *>(pei->ei_pbeEditor);
  }

  std::unique_ptr<CTestFont> dpn_ptf;
  // Holds the hook that was set before the test, from SetUp to TearDown.
  FAllowDocumentClose dpn_pfOldHook = nullptr;
};

TEST_F(DocumentPanel, BeforeInitialisationPaintsTheLoadingNoteAndTakesNothing) {
  CTestPanel *ptp = MakePanel(FALSE);
  GiveEditor(ptp);
  // The canvas is read only after the GUI has run until idle, as the note has to be painted first.
  ASSERT_TRUE(StepUntilIdle());
  CCanvas *pcnv = IWindowAugment::Find(ptp)->GetCanvas();
  ASSERT_NE(pcnv, nullptr);
  ASSERT_EQ(pcnv->cv_pixWidth, 64);
  ASSERT_EQ(pcnv->cv_pixHeight, 32);
  const COLOR *pcol = static_cast<const COLOR *>(pcnv->cv_pgsSurface->gs_pColorBits);
  const COLOR colBack = guiGetColor(IDENT("Color.Text_Normal"));
  const COLOR colText = guiGetColor(IDENT("Color.Text_Inverted"));
  // If both colours were the same, the text count below would also count background, and the test
  // would prove nothing.
  ASSERT_NE(colBack, colText);
  // The note starts at (5, 5): nothing above or left of it is text, and some of it is.
  EXPECT_EQ(pcol[0], colBack);
  // Rows are 64 pixels apart, so index 4 * 64 + 40 = 296 is the point (40, 4), in the last row
  // above the note. The next check, 20 * 64 + 4 = 1284, is (4, 20), in the last column left of it.
  EXPECT_EQ(pcol[4 * 64 + 40], colBack);
  EXPECT_EQ(pcol[20 * 64 + 4], colBack);
  // Only pixels of exactly the text colour count. One is enough, so the test does not depend on
  // the shapes of the glyphs.
  INDEX ctText = 0;
  for (PIX y = 5; y < 32; y++) {
    for (PIX x = 5; x < 64; x++) ctText += pcol[y * 64 + x] == colText;
  }
  EXPECT_GT(ctText, 0);
  SaveImage("document_panel_loading");

  Vector2l v{20, 20};
  EXPECT_FALSE(ptp->Mouse(MET_LMOUSE_DOWN, v));
  // Key 34 is bound to Command.ExecuteSelectedData in the key table, so even a bound key is
  // refused before initialisation.
  EXPECT_FALSE(ptp->Keyboard(KET_DIRECT_KEY_PRESS, 34, 0));
  EXPECT_FALSE(ptp->Idle());
  EXPECT_FALSE(ptp->Update());
  EXPECT_EQ(ptp->tp_ctIdle, 0);
  EXPECT_EQ(ptp->tp_ctUpdate, 0);
  // The panel does have a current editor here, so an empty journal shows that the key was not
  // passed on and that no activation took place around it.
  EXPECT_TRUE(PanelJournal().empty());
  EXPECT_FALSE(ptp->dcp_ulPanelFlags & DCPF_INITIALIZED);
}

TEST_F(DocumentPanel, AnInactiveDocumentIdlesOnlyWhenItAsksTo) {
  CTestPanel *ptp = MakePanel(TRUE);
  // Making and initialising a panel does not activate it. The test needs that, because the idle
  // gate being checked is the one for inactive documents.
  ASSERT_NE(guiGetActiveDocument(), ptp);
  struct Case {
    BOOL bIdleInactive;
    INDEX ctIdle;
  };
  // One flag governs both passes: with FALSE neither OnIdle nor OnUpdate runs, with TRUE each runs
  // once. The counters are reset for each case so that they don't add up.
  const Case acases[] = {{FALSE, 0}, {TRUE, 1}};
  for (const Case &c : acases) {
    ptp->tp_bIdleInactive = c.bIdleInactive;
    ptp->tp_ctIdle = ptp->tp_ctUpdate = 0;
    ptp->Idle();
    ptp->Update();
    EXPECT_EQ(ptp->tp_ctIdle, c.ctIdle) << c.bIdleInactive;
    EXPECT_EQ(ptp->tp_ctUpdate, c.ctIdle) << c.bIdleInactive;
  }
}

TEST_F(DocumentPanel, AKeyThePanelLeavesGoesToItsEditorWhileItIsCurrent) {
  CTestPanel *ptp = MakePanel(TRUE);
  GiveEditor(ptp);
  // The panel has no use for key 57, so it goes on to the editor. The panel was not current
  // before, hence the activation and deactivation around the key.
  EXPECT_FALSE(ptp->Keyboard(KET_DIRECT_KEY_PRESS, 57, 0));
  // The pass made the panel current around the key and gave the editor the document's data each time.
  const std::vector<std::string> astrExpected = {"activate", "key 57", "deactivate"};
  EXPECT_EQ(PanelJournal(), astrExpected);
  // The panel is current only for the length of the key. Afterwards the flag is off and the
  // current document is the active one again.
  EXPECT_FALSE(ptp->dcp_ulPanelFlags & DCPF_CURRENT);
  EXPECT_EQ(guiGetCurrentDocument(), guiGetActiveDocument());
}

TEST_F(DocumentPanel, BecomingCurrentActivatesTheEditorWithTheDocumentsData) {
  CTestPanel *ptp = MakePanel(TRUE);
  CPanelKeyEditor *pke = GiveEditor(ptp);
  // Must be set before the push, since the data is collected while the editor is being activated.
  ptp->tp_bHandsData = TRUE;
  // The push and the pop have to match. Each changes the panel's DCPF_CURRENT and the editor's
  // EF_ACTIVE together, and each leaves exactly one journal entry.
  guiPushActiveDocument(ptp);
  EXPECT_TRUE(ptp->dcp_ulPanelFlags & DCPF_CURRENT);
  EXPECT_TRUE(pke->be_ulEditorFlags & EF_ACTIVE);
  guiPopActiveDocument(ptp);
  EXPECT_FALSE(ptp->dcp_ulPanelFlags & DCPF_CURRENT);
  EXPECT_FALSE(pke->be_ulEditorFlags & EF_ACTIVE);
  const std::vector<std::string> astrExpected = {"activate with data", "deactivate"};
  EXPECT_EQ(PanelJournal(), astrExpected);
}

TEST_F(DocumentPanel, TheCloseQuestionAnswersOnlyForThePanelAndClearsTheAnswerOnlyOnCancel) {
  CTestPanel *ptp = MakePanel(TRUE);
  CTestPanel *ptpOther = MakePanel(TRUE);
  struct Case {
    const char *strWhat;
    CTestPanel *ptpAsked;
    BOOL bUserAllows;
    INDEX iResult;
    BOOL bAllowAfter;
    INDEX ctAsked;
  };
  // The result says whether the message was this panel's to take, not what the user chose: a
  // cancelled close still returns 1. The choice comes back through the answer argument, and a
  // question about another node never reaches the hook.
  const Case acases[] = {
      {"another node", ptpOther, FALSE, 0, TRUE, 0},
      {"this panel, allowed", ptp, TRUE, 1, TRUE, 1},
      {"this panel, cancelled", ptp, FALSE, 1, FALSE, 1},
  };
  for (const Case &c : acases) {
    s_bAllowClose = c.bUserAllows;
    s_ctAsked = 0;
    // The answer starts as TRUE, so a FALSE afterwards must have been written by the handler. That
    // happens only in the cancelled case.
    BOOL bAllow = TRUE;
    guiPushCmdArgs();
    // The order of the arguments matters: first the node asked about, then a pointer to the
    // answer, tagged with its type name. The pushed frame has to stay until HandleMessage has
    // returned.
    guiAddCmdArgMetaPointer(guiGetMetaPointer(c.ptpAsked));
    guiAddCmdArgMetaPointer(CMetaPointer("BOOL", &bAllow));
    EXPECT_EQ(ptp->HandleMessage(IDENT("Message.AllowClose")), c.iResult) << c.strWhat;
    guiPopCmdArgs();
    EXPECT_EQ(bAllow, c.bAllowAfter) << c.strWhat;
    EXPECT_EQ(s_ctAsked, c.ctAsked) << c.strWhat;
  }
}

TEST_F(DocumentPanel, TheCloseQuestionWithBrokenArgumentsIsReportedAndRefused) {
  CTestPanel *ptp = MakePanel(TRUE);
  INDEX iValue = 1;
  BOOL bAllow = TRUE;
  struct Case {
    const char *strWhat;
    CMetaPointer mpNode, mpAnswer;
  };
  // Each row breaks one argument and leaves the other valid, so a single check must catch it. In
  // the last row the answer points to an INDEX, which must be refused rather than written as a
  // BOOL.
  const Case acases[] = {
      {"no node", CMetaPointer(), CMetaPointer("BOOL", &bAllow)},
      {"no answer", guiGetMetaPointer(ptp), CMetaPointer()},
      {"answer of another type", guiGetMetaPointer(ptp), CMetaPointer("INDEX", &iValue)},
  };
  for (const Case &c : acases) {
    CLogWatch lw;
    // A guard reports once for its place in the code, so it is rearmed for every case. The log
    // watch is also new each time, which makes the expected count 1 per case and not a running
    // total.
    dbgRearmCodeGuards();
    guiPushCmdArgs();
    guiAddCmdArgMetaPointer(c.mpNode);
    guiAddCmdArgMetaPointer(c.mpAnswer);
    EXPECT_EQ(ptp->HandleMessage(IDENT("Message.AllowClose")), 0) << c.strWhat;
    guiPopCmdArgs();
    EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1) << c.strWhat;
  }
  // Neither variable was written, and the hook was not asked: the arguments are checked before the
  // question is put.
  EXPECT_EQ(iValue, 1);
  EXPECT_TRUE(bAllow);
  EXPECT_EQ(s_ctAsked, 0);
}

TEST_F(DocumentPanel, AReadOnlyFileIsMarkedInTheCaption) {
  CTestPanel *ptp = MakePanel(TRUE);
  // The file is really written under the fixture's prefix directory, because the mark depends on
  // the permissions of the file on disk. The panel knows it only by the relative name.
  const std::string strHost = gtf_tdPrefix.Write("Data/doc.txt", "document");
  struct Case {
    const char *strFile;
    BOOL bReadOnly;
    const char *strCaption;
  };
  const Case acases[] = {
      {"Data/doc.txt", FALSE, "Data/doc.txt"},
      {"Data/doc.txt", TRUE, "Data/doc.txt - [Read only]"},
      {"", FALSE, ""},
  };
  namespace fs = std::filesystem;
  for (const Case &c : acases) {
    // Permissions are set before UpdateCaptions, which has to see the new state. The first two
    // rows share a file name, so only the write permission can explain their different captions.
    fs::permissions(strHost, c.bReadOnly ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
    ptp->tp_strFile = c.strFile;
    ptp->UpdateCaptions(FALSE);
    EXPECT_EQ(std::string(ICaptionAugment::Find(ptp)->GetCaption().ConstData()), c.strCaption) << c.strCaption;
  }
  // The last row has already made the file writable; this keeps it so if rows are added or
  // reordered.
  fs::permissions(strHost, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DocumentPanel, TheKeyTableReachesItsCommands) {
  CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.DocumentPanel"));
  ASSERT_NE(pch, nullptr);
  // Ctrl is bit 31, Alt bit 30, Shift bit 29 over the key number.
  struct Case {
    const char *strCommand;
    ULONG ulKey;
  };
  // The low part is the key and the top bits are modifiers: 0x20000022 is Shift with 0x22 = 34,
  // and 0xA0000031 is Ctrl and Shift with 0x31 = 49. View layouts 1 to 9 use keys 145 to 153, of
  // which the two ends are checked. A result of 0 means no shortcut.
  const Case acases[] = {
      {"Command.ExecuteSelectedData", 34},
      {"ToggleEditorsList", 0x20000022},
      {"CloseDocument", 0x80000054},
      {"SaveDocument", 0x80000031},
      {"SaveAsDocument", 0xA0000031},
      {"ToggleMaximizeView", 144},
      {"Command.ActivateDefaultLayout", 161},
      {"Command.SaveAsDefaultLayout", 0x800000A1},
      {"Command.SaveAsViewLayout[1]", 0x80000091},
      {"Command.ActivateViewLayout[1]", 145},
      {"Command.ActivateViewLayout[9]", 153},
      {"Command.SaveAsViewLayout[9]", 0x80000099},
      {"Command.SaveCurrentLayout", 0x800000A2},
      {"MaximizeDocument", 0},
  };
  CTestPanel *ptp = MakePanel(TRUE);
  for (const Case &c : acases) {
    EXPECT_EQ(pch->GetCommandShortcut(ptp, IDENT(c.strCommand)), c.ulKey) << c.strCommand;
  }
  // Both commands are known to the handler but disabled for this panel.
  EXPECT_EQ(pch->IsCommandEnabled(ptp, IDENT("MaximizeDocument")), 0);
  EXPECT_EQ(pch->IsCommandEnabled(ptp, IDENT("RestoreDocument")), 0);
  // Looking up a shortcut does not run it, so the count of 1 comes from this call alone.
  EXPECT_TRUE(pch->ExecuteShortcut(ptp, 34, CAE_DIRECT_KEYPRESS));
  EXPECT_EQ(ptp->tp_ctSelected, 1);
  // Alt+Q closes the panel: the question is asked, and an allowed close terminates it.
  Handle<CGuiNode> hgn(ptp);
  // 0x40000020 is Alt with 0x20 = 32. The handle is taken beforehand because the panel may be gone
  // when this returns, and then the raw pointer must not be used.
  EXPECT_TRUE(pch->ExecuteShortcut(ptp, 0x40000020, CAE_DIRECT_KEYPRESS));
  EXPECT_EQ(s_ctAsked, 1);
  // Both outcomes count as closed, as the object may be deleted at once or only marked as
  // terminating.
  EXPECT_TRUE(hgn.Get() == nullptr || CGuiObject::IsTerminating(hgn.Get()));
}

TEST_F(DocumentPanel, TheBorderHasFourLinesOnEachSide) {
  const CGuiBorder *pgb = guiGetBorder(IDENT("GBorders.DocumentPanel"));
  ASSERT_NE(pgb, nullptr);
  SLONG asl[4];
  guiGetBorderWidths(asl, pgb);
  // A width of 4 on each side gives the colour arrays the indices 0 to 3, so the check of index 3
  // below looks at the last line.
  for (SLONG sl : asl) EXPECT_EQ(sl, 4);
  // Red in the top byte, alpha in the low one.
  EXPECT_EQ(pgb->gb_acolX0[0], 0xD4D0C8FFu);
  EXPECT_EQ(pgb->gb_acolY0[1], 0xFFFFFFFFu);
  EXPECT_EQ(pgb->gb_acolX1[0], 0x404040FFu);
  EXPECT_EQ(pgb->gb_acolY1[1], 0x808080FFu);
  EXPECT_EQ(pgb->gb_acolY1[3], 0xD4D0C8FFu);
}

TEST_F(DocumentPanel, TheInterfaceOfAnotherObjectIsReportedAndAnswersNeutrally) {
  CLogWatch lw;
  dbgRearmCodeGuards();
  // An interface without its object stands for one whose object is no document panel.
  IDocumentPanel *pidpBare = memNew<IDocumentPanel>();
  // With no object behind it, each call must give a neutral answer: null, FALSE or an empty
  // string, and no crash.
  EXPECT_EQ(pidpBare->GetDocument(), nullptr);
  EXPECT_FALSE(pidpBare->Initialize());
  EXPECT_EQ(std::string(pidpBare->GetFileName().ConstData()), "");
  EXPECT_EQ(pidpBare->GetResource(), nullptr);
  memDeleteObject(pidpBare);
  // A null panel and a node that is no document panel are ordinary input here, and both give null.
  EXPECT_EQ(guiGetDocumentCustomData(nullptr), nullptr);
  EXPECT_EQ(guiGetDocumentPanel(guiGetRootNode()), nullptr);
  // Each call site reports once.
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 2);
  CTestPanel *ptp = MakePanel(FALSE);
  IDocumentPanel *pidp = guiGetDocumentPanel(ptp);
  ASSERT_NE(pidp, nullptr);
  // The base document can be neither created nor loaded.
  EXPECT_FALSE(pidp->InitializeNew());
  EXPECT_FALSE(pidp->LoadFromResource(nullptr));
  // The holder exists even on an uninitialised panel, and a second call returns the same one, so
  // data put into it stays reachable.
  CCustomDataHolder *pcdh = ptp->GetCustomData();
  EXPECT_NE(pcdh, nullptr);
  EXPECT_EQ(ptp->GetCustomData(), pcdh);
}

} // namespace

namespace {

TEST_F(DocumentPanel, ActivatingThePanelMakesItTheActiveDocumentAndTitlesTheWorkPanel) {
  CTestPanel *ptp = MakePanel(TRUE);
  CPanelKeyEditor *pke = GiveEditor(ptp);
  const std::string strHost = gtf_tdPrefix.Write("Data/ro.txt", "document");
  // The file is made read-only before activation, because the captions are built during it. The
  // test never calls UpdateCaptions itself.
  std::filesystem::permissions(strHost, std::filesystem::perms::owner_read);
  ptp->tp_strFile = "Data/ro.txt";
  IWorkPanel *piwp = guiCreateWorkPanel({0, 0, 160, 120}, "Work", WPF_CANVAS);
  ASSERT_NE(piwp, nullptr);
  CGuiNode *pgnWork = guiGetWorkPanelNode();
  // The null test lets the assertion below fail cleanly when there is no work panel node, instead
  // of passing null to Find.
  ICaptionAugment *picaWork = pgnWork != nullptr ? ICaptionAugment::Find(pgnWork) : nullptr;
  ASSERT_NE(picaWork, nullptr);
  const IDENT idModifier("CaptionModifier.ActiveDocument");

  // This single activation must do everything checked next: make the document active and current,
  // make its editor primary, and refresh both captions.
  IActivationAugment::Find(ptp)->Activate(IDENT("ActivationGroup.ActivePanel"));
  EXPECT_EQ(guiGetActiveDocument(), ptp);
  EXPECT_TRUE(ptp->dcp_ulPanelFlags & DCPF_CURRENT);
  EXPECT_TRUE(pke->be_ulEditorFlags & EF_PRIMARY);
  EXPECT_TRUE(picaWork->HasModifier(idModifier));
  const std::string strWork = picaWork->GetText().ConstData();
  // Only a part of the work panel's text is compared, so the rest of its title stays open. The
  // panel's own caption must match in full.
  EXPECT_NE(strWork.find("Data/ro.txt - [Read only]"), std::string::npos) << strWork;
  EXPECT_EQ(std::string(ICaptionAugment::Find(ptp)->GetCaption().ConstData()), "Data/ro.txt - [Read only]");

  // Another document taking over removes the modifier again and the editor steps down.
  CTestPanel *ptpOther = MakePanel(TRUE);
  IActivationAugment::Find(ptpOther)->Activate(IDENT("ActivationGroup.ActivePanel"));
  EXPECT_EQ(guiGetActiveDocument(), ptpOther);
  EXPECT_FALSE(ptp->dcp_ulPanelFlags & DCPF_CURRENT);
  // Both bits are tested at once; the result is zero only if the editor is neither primary nor
  // active.
  EXPECT_FALSE(pke->be_ulEditorFlags & (EF_PRIMARY | EF_ACTIVE));
  std::filesystem::permissions(strHost, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

} // namespace

namespace {

TEST_F(DocumentPanel, AMaximizedViewPutsTheDocumentsActionBarOnTheMainToolbarUntilRestored) {
  CTestPanel *ptp = MakePanel(TRUE);
  // Without a main toolbar both messages only pass on.
  EXPECT_EQ(guiGetMainToolbar(), nullptr);
  ptp->HandleMessage(IDENT("Message.ShiftClientMaximized"));
  IPlainNode *pipn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 150, 200, 180}), IDENT("Toolbar"));
  ASSERT_NE(pipn, nullptr);
  CGuiNode *pgnToolbar = pipn->GetNode();
  // The main toolbar is global state. It is set after the first message so that both situations
  // are covered, and cleared at the end so that it doesn't point to a node of a finished test.
  guiSetMainToolbar(pgnToolbar);
  const IDENT idBar("Ident.DocumentActionStockBar");
  ptp->HandleMessage(IDENT("Message.ShiftClientMaximized"));
  EXPECT_NE(guiFindActionStockBar(pgnToolbar, idBar, 0), nullptr);
  ptp->HandleMessage(IDENT("Message.ShiftClientRestored"));
  // Removing the bar may be finished only in a later step. Even then the check accepts a bar that
  // is still found but already terminating.
  ASSERT_TRUE(StepUntilIdle());
  IActionStockBar *pasb = guiFindActionStockBar(pgnToolbar, idBar, 0);
  EXPECT_TRUE(pasb == nullptr || CGuiObject::IsTerminating(pasb->GetNode()));
  guiSetMainToolbar(nullptr);
}

TEST_F(DocumentPanel, AutoActivationBringsBackOnlyTheActiveDocumentAsThePanel) {
  CTestPanel *ptpA = MakePanel(TRUE);
  CTestPanel *ptpB = MakePanel(TRUE);
  IActivationAugment::Find(ptpA)->Activate(IDENT("ActivationGroup.ActivePanel"));
  ASSERT_EQ(guiGetActiveDocument(), ptpA);
  // A panel that is no document takes the panel group; the document group stays with A.
  IPlainNode *pipn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{100, 100, 150, 150}), IDENT("Tool"));
  ASSERT_NE(pipn, nullptr);
  IActivationAugment *piaa = IActivationAugment::Attach(pipn->GetNode());
  ASSERT_NE(piaa, nullptr);
  // The plain node has to join the group before it can be activated in it.
  piaa->JoinGroup(IDENT("ActivationGroup.ActivePanel"), TRUE);
  piaa->Activate(IDENT("ActivationGroup.ActivePanel"));
  ASSERT_EQ(guiGetActiveDocument(), ptpA);
  // Checks the starting point: A is still the active document but no longer the active panel.
  // Otherwise the final check would pass without the message doing anything.
  ASSERT_FALSE(guiIsNodeActive(ptpA, IDENT("ActivationGroup.ActivePanel")));
  // B is not the active document: the message is not its to take.
  ptpB->HandleMessage(IDENT("Message.AutoActivate"));
  EXPECT_FALSE(guiIsNodeActive(ptpB, IDENT("ActivationGroup.ActivePanel")));
  EXPECT_EQ(guiGetActiveDocument(), ptpA);
  // The 1 tells the sender that the message was taken, and the panel group returns to A.
  EXPECT_EQ(ptpA->HandleMessage(IDENT("Message.AutoActivate")), 1);
  EXPECT_TRUE(guiIsNodeActive(ptpA, IDENT("ActivationGroup.ActivePanel")));
}

} // namespace

namespace {

TEST_F(DocumentPanel, AViewLeavingTheDocumentLeavesItsEditorsToo) {
  CTestPanel *ptp = MakePanel(TRUE);
  CPanelKeyEditor *pke = GiveEditor(ptp);
  ILabelControl *pilc = guiCreateLabelControl(ptp, CGNodeRect(Box2l{0, 0, 20, 10}), IDENT("View"));
  ASSERT_NE(pilc, nullptr);
  CBaseControl *pbc = static_cast<CBaseControl *>(pilc->GetNode());
  // The view is registered with the editor directly, so the count of 1 does not depend on the
  // messages tested below.
  ASSERT_NE(pke->AddView(pbc, nullptr, -1), nullptr);
  ASSERT_EQ(pke->be_abevEditorViews.Count(), 1);

  struct Case {
    const char *strMessage;
    BOOL bNode;
    INDEX iResult, ctGuards, ctViewsAfter;
  };
  // The rows run in this order on the same view. Adding leaves the count at 1, adding without a
  // node trips one guard and changes nothing, and only the removal, which must come last, brings
  // it to 0.
  const Case acases[] = {
      {"Message.ShiftClientAdded", TRUE, 1, 0, 1},
      {"Message.ShiftClientAdded", FALSE, 0, 1, 1},
      {"Message.ShiftClientRemoved", TRUE, 1, 0, 0},
  };
  for (const Case &c : acases) {
    CLogWatch lw;
    dbgRearmCodeGuards();
    guiPushCmdArgs();
    guiAddCmdArgMetaPointer(c.bNode ? guiGetMetaPointer(pbc) : CMetaPointer());
    EXPECT_EQ(ptp->HandleMessage(IDENT(c.strMessage)), c.iResult) << c.strMessage;
    guiPopCmdArgs();
    EXPECT_EQ(lw.CountContaining("Code guard was activated"), c.ctGuards) << c.strMessage;
    EXPECT_EQ(pke->be_abevEditorViews.Count(), c.ctViewsAfter) << c.strMessage;
  }
}

} // namespace
