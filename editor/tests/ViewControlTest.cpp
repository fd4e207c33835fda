/*
 * Drives a view control through its public handlers and checks who is called, in what order and
 * with what answer. A test tool, a test editor and a test view write each hook call into one
 * shared journal, marked with whether the GUI's current view was the view under test at that
 * moment. Tests put tools into the editor's handler, call a pass such as OnMouse or OnPaint, then
 * take the journal and compare it with a full expected list. The expected lists show the passes
 * bracketed by begin and end hooks. A second fixture builds a view holder with three views and
 * checks maximising and restoring by their rectangles.
 */
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/ToolsHandler.h"
#include "editor/ToolsHolder.h"
#include "editor/ViewConfigPreferences.h"
#include "editor/ViewControl.h"
#include "editor/ViewHolderControl.h"
#include "editor/ViewSettings.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/EngineGui.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Whether the GUI's current view is the view under test while a call runs: "+" when it is, "-" when not.
CGuiNode *g_pgnExpectedView = nullptr;
// Runs inside the hook being noted, so the mark records the state during the call and not at the
// time of the comparison. Two nulls compare equal and would give "+", so the mark means something
// only while the fixture has an expected view set.
std::string Seen() { return guiGetCurrentView() == g_pgnExpectedView ? "+" : "-"; }

} // namespace

// A tool that notes every view call with its name and answers mouse and keys as told.
class CViewTestTool : public CTool {
  MD_DECLARE_CLASS(CViewTestTool)
public:
  // First word of the tool's journal entries; without it two modifiers in one test could not be
  // told apart.
  std::string vtt_strName;
  // Answer of OnMouse. TRUE ends the offer: later tools, the view and the editor are then not
  // asked.
  BOOL vtt_bTakesMouse = FALSE;
  BOOL vtt_bTakesKeys = FALSE;
  // The comma operator writes the journal entry first and then yields the answer, so the hook
  // stays one expression. The same form is used by the hooks below.
  INDEX OnViewPreIdle() override { return Note("preidle"), 0; }
  INDEX OnViewIdle() override { return Note("idle"), 0; }
  INDEX OnViewUpdate() override { return Note("update"), 0; }
  INDEX Render(CDrawPort *) override { return Note("render"), 0; }
  // FALSE from one tool does not stop the overlay pass; the paint test expects the modifier's
  // overlay after the lead tool's.
  BOOL PaintOverlay(CDrawPort *) override { return Note("overlay"), FALSE; }
  // The identifier is not noted. The words "notifyA" and "notifyB" tell through which of the
  // view's ToolsNotifyA and ToolsNotifyB the call came.
  INDEX OnViewNotification(IDENT) override { return Note("notifyA"), 0; }
  INDEX OnEditorNotification(IDENT) override { return Note("notifyB"), 0; }
  BOOL OnMouse(MouseEventType, const Vector2l &) override { return Note("mouse"), vtt_bTakesMouse; }
  INDEX OnViewKeyboard(KeyboardEventType, INDEX) override { return Note("key"), vtt_bTakesKeys; }
  // Builds entries such as "lead mouse+". The tests spell this form out literally, so a change of
  // the space or of the mark's place breaks their lists.
  void Note(const char *str) { edtNote(vtt_strName + " " + str + Seen()); }
};

// An editor with a plain tools holder that notes its view hooks and answers as told.
class CViewTestEditor : public CBaseEditor {
  MD_DECLARE_CLASS(CViewTestEditor)
public:
  // Held by value, so the handler the tests fill through Handler() lives exactly as long as the
  // editor.
  CToolsHolder vte_thoTools;
  BOOL vte_bTakesMouse = FALSE;
  BOOL vte_bTakesKeys = FALSE;
  BOOL vte_bBusy = FALSE; // what the idle hooks answer
  // Hands out the address of a member; the pointer is good until the editor is deleted in the
  // fixture's TearDown.
  CToolsHolder *GetToolsHolder() override { return &vte_thoTools; }
  BOOL OnViewPreIdle() override { return edtNote("editor preidle" + Seen()), vte_bBusy; }
  BOOL OnViewIdle() override { return edtNote("editor idle" + Seen()), vte_bBusy; }
  BOOL OnViewUpdate() override { return edtNote("editor update" + Seen()), vte_bBusy; }
  // Control, event type and point are ignored: the tests care about whether and when the editor is
  // asked, not about what it is told.
  BOOL OnViewMouse(CBaseControl *, MouseEventType, const Vector2l &) override {
    return edtNote("editor mouse" + Seen()), vte_bTakesMouse;
  }
  BOOL OnViewKeyboard(KeyboardEventType, INDEX) override { return edtNote("editor key" + Seen()), vte_bTakesKeys; }
  // Noted as "editor begin", apart from the view's own plain "begin", so the journal shows which
  // of the two ran first.
  INDEX OnBeginViewEvent() override { return edtNote("editor begin" + Seen()), 0; }
  INDEX OnEndViewEvent() override { return edtNote("editor end" + Seen()), 0; }
};

// A view that notes its own part of each pass.
class CViewTestView : public CViewControl {
  MD_DECLARE_CLASS(CViewTestView)
public:
  // Answer of the view's mouse hook. When TRUE the editor, which comes after the view, is not
  // asked.
  BOOL vtv_bTakesMouse = FALSE;
  BOOL vtv_bTakesKeys = FALSE;
  BOOL OnViewPreIdle() override { return edtNote("view preidle" + Seen()), FALSE; }
  BOOL OnViewIdle() override { return edtNote("view idle" + Seen()), FALSE; }
  BOOL OnViewUpdate() override { return edtNote("view update" + Seen()), FALSE; }
  BOOL OnViewPaint(CDrawPort *) override { return edtNote("view paint" + Seen()), FALSE; }
  BOOL OnViewMouse(MouseEventType, const Vector2l &) override { return edtNote("view mouse" + Seen()), vtv_bTakesMouse; }
  BOOL OnViewKeyboard(KeyboardEventType, INDEX) override { return edtNote("view key" + Seen()), vtv_bTakesKeys; }
  // The expected "begin+" and "end+" require that the current view is set before this hook runs
  // and cleared only after OnEndViewEvent.
  BOOL OnBeginViewEvent() override { return edtNote("begin" + Seen()), FALSE; }
  BOOL OnEndViewEvent() override { return edtNote("end" + Seen()), FALSE; }
};

// The blocks below complete the MD_DECLARE_CLASS lines of the three classes above; a new test
// class with that declaration needs its own block here.
MD_MODULE("EditorTest");
MD_BEGIN_CLASS(CViewTestTool, CTool, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CViewTestEditor, CBaseEditor, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CViewTestView, CViewControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Gives a test one document, one editor and one view that are not yet connected. Tests that need
// them connected call ActivateEditor; those about a missing document or editor connect only a
// part.
class ViewControl : public CEditorFixture {
protected:
  // The view comes from memNew and not from guiCreateControl, so the node steps are taken by hand:
  // pre-initialise, parent, box, initialise. The expected view is set last, when the node is
  // complete.
  void SetUp() override {
    CEditorFixture::SetUp();
    m_ptd = MakeDocument(FALSE);
    m_pvte = memNew<CViewTestEditor>();
    m_pvtv = memNew<CViewTestView>();
    guiPreInitializeNode(m_pvtv);
    guiSetParent(m_pvtv, m_ptd);
    guiSetRelativeBox(m_pvtv, Box2l{0, 0, 64, 64});
    guiInitializeNode(m_pvtv);
    g_pgnExpectedView = m_pvtv;
  }
  // Undoes the links before the objects: first the documents forget the editor, then the view
  // goes, then the editor. Another order would leave a document or a live view with a pointer to a
  // deleted editor.
  void TearDown() override {
    // The current document can be null in a test that made none current, hence the check; m_ptd is
    // cleared separately because the two need not be the same.
    if (ef_ptdCurrent != nullptr) ef_ptdCurrent->td_pbeCurrent = nullptr;
    m_ptd->td_pbeCurrent = nullptr;
    guiDestroyNode(m_pvtv);
    memDeleteObject(m_pvte);
    g_pgnExpectedView = nullptr;
    CEditorFixture::TearDown();
  }
  // The editor becomes the active one and the view shows its document.
  void ActivateEditor() {
    // Both calls are needed. The first makes the editor and its tools reachable for the view's
    // passes, the second lets the view call the editor's begin and end hooks.
    MakeCurrent(m_ptd, m_pvte);
    m_pvtv->SetDocument(m_ptd);
  }
  // The slot is a reference to a pointer inside the handler, so the assignment installs the tool.
  // The typed pointer is returned for tests that change the tool's answers later.
  CViewTestTool *AddTool(const char *strName, CTool *&rptlSlot) {
    CViewTestTool *ptl = memNew<CViewTestTool>();
    ptl->vtt_strName = strName;
    rptlSlot = ptl;
    return ptl;
  }
  // Appends to the handler's list, so modifiers are asked in the order in which a test adds them.
  CViewTestTool *AddModifier(const char *strName) {
    CViewTestTool *ptl = memNew<CViewTestTool>();
    ptl->vtt_strName = strName;
    Handler().th_atlModifierTools.Add(ptl);
    return ptl;
  }
  CToolsHandler &Handler() { return m_pvte->vte_thoTools.tho_thHandler; }
  // Copies the journal and empties it, so a later check sees just the calls made since the
  // previous Take.
  Strings Take() {
    Strings astr = edtJournal();
    edtJournal().clear();
    return astr;
  }

  CTestDocument *m_ptd = nullptr;
  CViewTestEditor *m_pvte = nullptr;
  CViewTestView *m_pvtv = nullptr;
};

// Who takes a mouse event and what the view answers; each case lists the calls between the bracket's halves.
struct MouseCase {
  // One event with the answers of the four parties. The modifier flag is for "mod1" alone; "mod2"
  // declines throughout, and its presence or absence in the list shows whether the offer went on.
  MouseEventType met;
  BOOL bLead, bModifier, bView, bEditor;
  Strings astrCalls;
  BOOL bAnswer;
};

// The offer runs lead tool, modifiers, view, editor and stops at the first taker. When nobody
// takes the event the view itself decides: a mouse move still counts as taken, while the wheel and
// an info tip request do not.
TEST_F(ViewControl, MouseGoesToToolsThenViewThenEditorAndUntakenPlainEventsAreStillTaken) {
  const MouseCase amc[] = {
      {MET_LMOUSE_DOWN, TRUE, FALSE, FALSE, FALSE, {"lead mouse+"}, TRUE},
      {MET_LMOUSE_DOWN, FALSE, TRUE, FALSE, FALSE, {"lead mouse+", "mod1 mouse+"}, TRUE},
      {MET_LMOUSE_DOWN, FALSE, FALSE, TRUE, FALSE, {"lead mouse+", "mod1 mouse+", "mod2 mouse+", "view mouse+"}, TRUE},
      {MET_MOUSEWHEELUP, FALSE, FALSE, FALSE, TRUE,
       {"lead mouse+", "mod1 mouse+", "mod2 mouse+", "view mouse+", "editor mouse+"}, TRUE},
      {MET_MOUSE_MOVE, FALSE, FALSE, FALSE, FALSE,
       {"lead mouse+", "mod1 mouse+", "mod2 mouse+", "view mouse+", "editor mouse+"}, TRUE},
      {MET_MOUSEWHEELUP, FALSE, FALSE, FALSE, FALSE,
       {"lead mouse+", "mod1 mouse+", "mod2 mouse+", "view mouse+", "editor mouse+"}, FALSE},
      {MET_MOUSEWHEELDOWN, FALSE, FALSE, FALSE, FALSE,
       {"lead mouse+", "mod1 mouse+", "mod2 mouse+", "view mouse+", "editor mouse+"}, FALSE},
      {MET_REQUEST_INFOTIP, FALSE, FALSE, FALSE, FALSE,
       {"lead mouse+", "mod1 mouse+", "mod2 mouse+", "view mouse+", "editor mouse+"}, FALSE},
  };
  ActivateEditor();
  CViewTestTool *ptlLead = AddTool("lead", Handler().th_ptlDefaultTool);
  CViewTestTool *ptlMod1 = AddModifier("mod1");
  AddModifier("mod2");
  for (const MouseCase &mc : amc) {
    // All four flags are written in each round, so no answer is left over from the case before.
    ptlLead->vtt_bTakesMouse = mc.bLead;
    ptlMod1->vtt_bTakesMouse = mc.bModifier;
    m_pvtv->vtv_bTakesMouse = mc.bView;
    m_pvte->vte_bTakesMouse = mc.bEditor;
    // Drops entries written before the event, such as those a preceding call may have caused.
    edtJournal().clear();
    Vector2l vPoint = {3, 4};
    const BOOL bAnswer = m_pvtv->OnMouse(mc.met, vPoint);
    // The bracket is the same for all cases: even a taken event must reach both end hooks.
    Strings astrExpected = {"begin+", "editor begin+"};
    astrExpected.insert(astrExpected.end(), mc.astrCalls.begin(), mc.astrCalls.end());
    astrExpected.insert(astrExpected.end(), {"end+", "editor end+"});
    EXPECT_EQ(Take(), astrExpected) << "event " << INDEX(mc.met);
    // Reduces the answer to TRUE or FALSE, since a BOOL may carry another non-zero value for yes.
    EXPECT_EQ(bAnswer ? TRUE : FALSE, mc.bAnswer) << "event " << INDEX(mc.met);
    EXPECT_EQ(guiGetCurrentView(), nullptr);
  }
}

// Both slots are filled, yet the journal must lack "default": the default tool is replaced, not
// asked second. The action tool takes the key, so the modifier is not reached either.
TEST_F(ViewControl, TheActionToolLeadsInPlaceOfTheDefaultTool) {
  ActivateEditor();
  AddTool("default", Handler().th_ptlDefaultTool);
  AddTool("action", Handler().th_ptlActionTool)->vtt_bTakesKeys = TRUE;
  AddModifier("mod1");
  EXPECT_TRUE(m_pvtv->OnKeyboard(KET_DIRECT_KEY_PRESS, 0x42, 1));
  EXPECT_EQ(Take(), (Strings{"begin+", "editor begin+", "action key+", "end+", "editor end+"}));
}

// Unlike an untaken mouse move, an untaken key is answered FALSE after the whole row was asked, so
// the caller can offer it elsewhere.
TEST_F(ViewControl, KeysNobodyTakesAreNotTakenAndAModifierThatTakesOneEndsTheOffer) {
  ActivateEditor();
  AddTool("lead", Handler().th_ptlDefaultTool);
  CViewTestTool *ptlMod1 = AddModifier("mod1");
  AddModifier("mod2");
  EXPECT_FALSE(m_pvtv->OnKeyboard(KET_DIRECT_KEY_PRESS, 0x42, 1));
  EXPECT_EQ(Take(), (Strings{"begin+", "editor begin+", "lead key+", "mod1 key+", "mod2 key+", "view key+",
                             "editor key+", "end+", "editor end+"}));
  // With mod1 taking keys, mod2, the view and the editor drop out of the list, but the end hooks
  // stay.
  ptlMod1->vtt_bTakesKeys = TRUE;
  EXPECT_TRUE(m_pvtv->OnKeyboard(KET_DIRECT_KEY_PRESS, 0x42, 1));
  EXPECT_EQ(Take(), (Strings{"begin+", "editor begin+", "lead key+", "mod1 key+", "end+", "editor end+"}));
}

// The three passes differ in order. Pre-idle and idle go view, tools, editor; update goes editor,
// view, tools. The tools keep the order lead, then modifiers as added.
TEST_F(ViewControl, EveryToolGetsTheIdlePassesInTheirOrderAndTheCurrentViewIsSetOnlyDuringThem) {
  ActivateEditor();
  AddTool("lead", Handler().th_ptlDefaultTool);
  AddModifier("mod1");
  AddModifier("mod2");
  const Strings astrBegin = {"begin+", "editor begin+"};
  const Strings astrEnd = {"end+", "editor end+"};
  // Wraps the calls of one pass in the four bracket entries, so the lists below hold only what
  // differs between passes.
  auto Bracketed = [&](Strings astr) {
    Strings astrAll = astrBegin;
    astrAll.insert(astrAll.end(), astr.begin(), astr.end());
    astrAll.insert(astrAll.end(), astrEnd.begin(), astrEnd.end());
    return astrAll;
  };
  // The tools' part always answers TRUE.
  EXPECT_TRUE(m_pvtv->OnPreIdle());
  EXPECT_EQ(Take(), Bracketed({"view preidle+", "lead preidle+", "mod1 preidle+", "mod2 preidle+",
                               "editor preidle+"}));
  EXPECT_TRUE(m_pvtv->OnUpdate());
  EXPECT_EQ(Take(), Bracketed({"editor update+", "view update+", "lead update+", "mod1 update+", "mod2 update+"}));
  m_pvtv->OnIdle();
  EXPECT_EQ(Take(), Bracketed({"view idle+", "lead idle+", "mod1 idle+", "mod2 idle+", "editor idle+"}));
  // Notifications go straight to the tools without the begin and end bracket. No current view is
  // set then, which is why these entries end in "-".
  EXPECT_TRUE(m_pvtv->ToolsNotifyA(IDENT("x")));
  EXPECT_TRUE(m_pvtv->ToolsNotifyB(IDENT("x")));
  EXPECT_EQ(Take(), (Strings{"lead notifyA-", "mod1 notifyA-", "mod2 notifyA-", "lead notifyB-", "mod1 notifyB-",
                             "mod2 notifyB-"}));
  EXPECT_EQ(guiGetCurrentView(), nullptr);
}

// The tools go through two separate rounds: all renders come first, then all overlays, so one
// tool's overlay is not covered by a later tool's render.
TEST_F(ViewControl, PaintRendersEveryToolThenOverlaysThemOnTheFilledPort) {
  ActivateEditor();
  AddTool("lead", Handler().th_ptlDefaultTool);
  AddModifier("mod1");
  CDrawPort *pdp = CanvasDrawPort();
  gfuBeginDrawPort(pdp, TRUE);
  // Black first, so the grey read back at the end can only come from the view's own fill.
  gfuFillDrawPort(0xFF000000);
  // Default settings already name a back colour. They must still be handed to the view, since a
  // view without settings fills nothing.
  CViewSettings vs;
  m_pvtv->SetSettings(vs);
  EXPECT_TRUE(m_pvtv->OnPaint(pdp));
  gfuPopDrawPort();
  EXPECT_EQ(Take(), (Strings{"begin+", "editor begin+", "view paint+", "lead render+", "mod1 render+",
                             "lead overlay+", "mod1 overlay+", "end+", "editor end+"}));
  // "View.BackColor" is the middle grey.
  EXPECT_EQ(Pixel(10, 10), COLOR(0xFF808080));
  EXPECT_EQ(guiGetColor(IDENT("View.BackColor")), COLOR(0xFF808080));
}

// Covers both ways to have no back colour: no settings object, and settings whose colour name is
// empty. The round without settings has to come first, because the view keeps settings once they
// are set.
TEST_F(ViewControl, AnEmptyBackColourOrNoSettingsLeaveThePortUnfilled) {
  CDrawPort *pdp = CanvasDrawPort();
  for (BOOL bSettings : {FALSE, TRUE}) {
    if (bSettings) {
      CViewSettings vs;
      vs.vs_idBackColor = IDENT();
      m_pvtv->SetSettings(vs);
    }
    gfuBeginDrawPort(pdp, TRUE);
    // A colour unlike the default grey, so that an unwanted fill would show in the pixel.
    gfuFillDrawPort(0xFF102030);
    m_pvtv->OnPaint(pdp);
    gfuPopDrawPort();
    EXPECT_EQ(Pixel(10, 10), COLOR(0xFF102030)) << "with settings " << bSettings;
  }
}

// Takes the two links apart. An active editor without a document still gets its tools and its
// mouse hook called, but not its begin and end hooks. A document without an active editor leaves
// just the view's own hooks.
TEST_F(ViewControl, WithoutADocumentTheEditorHooksAreSkippedAndWithoutAnActiveEditorNoToolIsCalled) {
  MakeCurrent(m_ptd, m_pvte);
  AddTool("lead", Handler().th_ptlDefaultTool);
  Vector2l vPoint = {1, 1};
  EXPECT_TRUE(m_pvtv->OnMouse(MET_LMOUSE_DOWN, vPoint));
  EXPECT_EQ(Take(), (Strings{"begin+", "lead mouse+", "view mouse+", "editor mouse+", "end+"}));
  m_ptd->td_pbeCurrent = nullptr;
  m_pvtv->SetDocument(m_ptd);
  // TRUE although no tool and no editor was called, so this answer does not tell whether tools
  // exist.
  EXPECT_TRUE(m_pvtv->OnPreIdle());
  EXPECT_FALSE(m_pvtv->OnMouse(MET_DATA_DRAG_OVER, vPoint));
  EXPECT_EQ(Take(), (Strings{"begin+", "view preidle+", "end+", "begin+", "view mouse+", "end+"}));
  m_ptd->td_pbeCurrent = m_pvte;
}

// The first SetSettings creates the view's own object and later ones copy into it. A pointer from
// GetSettings therefore stays the same and shows the new values, and the caller may pass a local.
TEST_F(ViewControl, SettingsAreMadeOnceAndThenCopiedInto) {
  EXPECT_EQ(m_pvtv->GetSettings(), nullptr);
  CViewSettings vs;
  vs.vs_idBackColor = IDENT("Color.A");
  m_pvtv->SetSettings(vs);
  CViewSettings *pvs = m_pvtv->GetSettings();
  ASSERT_NE(pvs, nullptr);
  EXPECT_EQ(pvs->vs_idBackColor, IDENT("Color.A"));
  vs.vs_idBackColor = IDENT("Color.B");
  m_pvtv->SetSettings(vs);
  EXPECT_EQ(m_pvtv->GetSettings(), pvs);
  EXPECT_EQ(pvs->vs_idBackColor, IDENT("Color.B"));
  EXPECT_NE(&vs, pvs);
}

// The free functions take a plain control. For a view they forward to its methods; for another
// control they do nothing and answer null, empty or FALSE.
TEST_F(ViewControl, TheOldInterfaceReachesViewsAndLeavesOtherNodesAlone) {
  CBaseControl *pbcOther = guiCreateControl(guiGetRootNode(), IDENT("Control.Base"), CGNodeRect(Box2l{0, 0, 4, 4}),
                                            IDENT("Other"));
  ASSERT_NE(pbcOther, nullptr);
  guiViewControlAttach(m_pvtv, m_ptd);
  EXPECT_EQ(m_pvtv->vc_pdcpDocument, m_ptd);
  EXPECT_EQ(guiViewControlGetDocument(m_pvtv), m_ptd);
  EXPECT_EQ(guiViewControlGetSettingsName(m_pvtv), IDENT("View settings"));
  EXPECT_EQ(guiViewControlGetTarget(m_pvtv), m_pvtv);
  CViewSettings vs;
  vs.vs_idBackColor = IDENT("Color.C");
  guiViewControlApplySettings(m_pvtv, &vs);
  EXPECT_EQ(guiViewControlGetSettings(m_pvtv), m_pvtv->GetSettings());
  EXPECT_EQ(m_pvtv->GetSettings()->vs_idBackColor, IDENT("Color.C"));
  // FALSE is what the test view's hook answers, not a failure: the current view is set all the
  // same and stays so until the end call.
  EXPECT_FALSE(guiViewControlBeginAction(m_pvtv));
  EXPECT_EQ(guiGetCurrentView(), m_pvtv);
  EXPECT_FALSE(guiViewControlEndAction(m_pvtv));
  EXPECT_EQ(guiGetCurrentView(), nullptr);
  guiViewControlDetach(m_pvtv, m_ptd);
  EXPECT_EQ(m_pvtv->vc_pdcpDocument, nullptr);

  guiViewControlAttach(pbcOther, m_ptd);
  EXPECT_EQ(guiViewControlGetDocument(pbcOther), nullptr);
  EXPECT_EQ(guiViewControlGetSettings(pbcOther), nullptr);
  EXPECT_TRUE(guiViewControlGetSettingsName(pbcOther).IsEmpty());
  // The same answer as for a real view, so the check that no current view was set is what tells
  // the two apart.
  EXPECT_FALSE(guiViewControlBeginAction(pbcOther));
  EXPECT_EQ(guiGetCurrentView(), nullptr);
}

// Creates both controls by their registered names and then looks for the shortcut in the view's
// command handler.
TEST_F(ViewControl, TheKindsAreRegisteredWithTheScreenshotOnAltF11) {
  CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT("Control.View"), CGNodeRect(Box2l{0, 0, 8, 8}),
                                       IDENT("View"));
  ASSERT_NE(edGetViewControl(pbc), nullptr);
  EXPECT_EQ(pbc->GetControlIdent(), IDENT("Control.View"));
  EXPECT_NE(pbc->bc_ulControlFlags & BCF_CANHAVEFOCUS, 0u);
  CBaseControl *pbcHolder = guiCreateControl(guiGetRootNode(), IDENT("Control.ViewHolder"),
                                             CGNodeRect(Box2l{0, 0, 8, 8}), IDENT("Holder"));
  ASSERT_NE(pbcHolder, nullptr);
  EXPECT_EQ(pbcHolder->GetControlIdent(), IDENT("Control.ViewHolder"));
  EXPECT_NE(guiFindViewSettings(IDENT("View settings")), nullptr);
  // Alt+F11 names a binding of the view's handler to the screenshot command.
  CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.ViewControl"));
  ASSERT_NE(pch, nullptr);
  // A key leads to a list of shortcut names, and the handler pairs shortcut names with commands.
  // The nested loop joins the two and looks for one name in both that leads to the screenshot
  // command.
  CStaticStackArray<IDENT> *paid = guiGetCommandsForKey(0x4000005B);
  BOOL bFound = FALSE;
  for (INDEX i = 0; i < pch->ch_acsShortcuts.Count(); i++) {
    const CommandShortcut &cs = pch->ch_acsShortcuts[i];
    for (INDEX j = 0; j < paid->Count(); j++) {
      if ((*paid)[j] == cs.cs_idShortcut && cs.cs_idCommand == IDENT("Command.TakeScreenshot")) bFound = TRUE;
    }
  }
  EXPECT_EQ(pch->ExecuteCommand(nullptr, IDENT("Command.TakeScreenshot"), nullptr, nullptr), TRUE);
  EXPECT_TRUE(bFound);
}

// ---- The holder ----

class ViewHolder : public CEditorFixture {
protected:
  // The views are made as children of the holder and also added to its list. Their boxes shift by
  // one pixel, the middle one being {5, 5, 21, 30}, so a mixed-up rectangle would be noticed.
  void SetUp() override {
    CEditorFixture::SetUp();
    m_pvhc = static_cast<CViewHolderControl *>(guiCreateControl(
        guiGetRootNode(), IDENT("Control.ViewHolder"), CGNodeRect(Box2l{0, 0, 64, 64}), IDENT("Holder")));
    ASSERT_NE(m_pvhc, nullptr);
    for (INDEX i = 0; i < 3; i++) {
      m_apbc[i] = guiCreateControl(m_pvhc, IDENT("Control.View"), CGNodeRect(Box2l{4 + i, 5, 20 + i, 30}),
                                   IDENT("View"));
      m_pvhc->vhc_cbcViews.Add(m_apbc[i]);
    }
  }
  CViewHolderControl *m_pvhc = nullptr;
  CBaseControl *m_apbc[3] = {};
};

TEST_F(ViewHolder, MaximisingHidesTheOthersAndRestoringGivesBackTheExactRectangle) {
  // Taken before maximising, because the view's box is replaced by the holder's full area in
  // between.
  const Box2l boxBefore = guiGetAbsoluteBox(m_apbc[1]);
  m_pvhc->MaximizeView(m_apbc[1]);
  EXPECT_EQ(m_pvhc->GetMaximizedView(), m_apbc[1]);
  EXPECT_TRUE(guiIsNodeHidden(m_apbc[0]));
  EXPECT_FALSE(guiIsNodeHidden(m_apbc[1]));
  EXPECT_TRUE(guiIsNodeHidden(m_apbc[2]));
  // The holder sits at the root's origin, 64 pixels square.
  EXPECT_EQ(guiGetAbsoluteBox(m_apbc[1]), (Box2l{0, 0, 64, 64}));
  m_pvhc->RestoreViews();
  EXPECT_EQ(m_pvhc->GetMaximizedView(), nullptr);
  for (CBaseControl *pbc : m_apbc) EXPECT_FALSE(guiIsNodeHidden(pbc));
  EXPECT_EQ(guiGetAbsoluteBox(m_apbc[1]), boxBefore);
}

} // namespace

namespace {

// Restoring with nothing maximised must leave boxes alone. Maximising a second view must first put
// the first one back, or its full-size box would be remembered as its own.
TEST_F(ViewHolder, ASecondMaximiseRestoresTheFirstAndRestoringWithoutOneDoesNothing) {
  const Box2l boxFirst = guiGetAbsoluteBox(m_apbc[0]);
  m_pvhc->RestoreViews();
  EXPECT_EQ(guiGetAbsoluteBox(m_apbc[0]), boxFirst);
  EXPECT_EQ(m_pvhc->GetMaximizedView(), nullptr);
  m_pvhc->MaximizeView(m_apbc[0]);
  m_pvhc->MaximizeView(m_apbc[2]);
  EXPECT_EQ(m_pvhc->GetMaximizedView(), m_apbc[2]);
  EXPECT_TRUE(guiIsNodeHidden(m_apbc[0]));
  EXPECT_TRUE(guiIsNodeHidden(m_apbc[1]));
  m_pvhc->RestoreViews();
  // The first view got its own rectangle back, not the full one it had while maximised.
  EXPECT_EQ(guiGetAbsoluteBox(m_apbc[0]), boxFirst);
  // The third view's box from SetUp with i = 2: {4 + 2, 5, 20 + 2, 30}.
  EXPECT_EQ(guiGetAbsoluteBox(m_apbc[2]), (Box2l{6, 5, 22, 30}));
  // No layout was chosen in this test, and maximising and restoring must not choose one.
  EXPECT_EQ(m_pvhc->GetCurrentLayout(), -1);
}

} // namespace
