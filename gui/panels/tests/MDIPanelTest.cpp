// The MDI panel: browsing the documents with Ctrl held over Tab, the arranging commands and when they are
// enabled, the double click that asks for a document, the save question before closing all documents or the
// application, and the panel the editor finds through guiGetMDIPanel.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MDIPanel.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/tests/MDITestSupport.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr INDEX MDIP_SCAN_LCTRL = 0x1D, MDIP_SCAN_TAB = 0x0F;

// The command callback is a plain function and its void pointer goes unused, so the count lives at
// file scope. It outlasts a single test, and whoever reads it has to reset it first.
int g_ctBrowseAny = 0;
INDEX CountBrowseAny(void *) {
  g_ctBrowseAny++;
  return 1;
}

// Puts one MDI panel over a 200 x 200 frame and gives the tests short ways to press Ctrl+Tab, run
// the panel's commands and read which document is in front and active. pgnMDI is the node of
// pimdi; both belong to the GUI and must not be used after the node is destroyed.
class MDIPanel : public CPanelTest {
protected:
  void SetUp() override {
    CPanelTest::SetUp();
    pgnFrame = Node("Frame", nullptr, Box2l{0, 0, 200, 200});
    pimdi = guiCreateMDIPanel(guiGetNodeInterface(pgnFrame), CGNodeRect(Box2l{0, 0, 200, 200}), IDENT("MDI"));
    ASSERT_NE(pimdi, nullptr);
    pgnMDI = pimdi->GetNode();
    ASSERT_TRUE(StepUntilIdle());
  }
  // Documents A, B, C with A in front and active, and the panel active so that its shortcuts are routed.
  void ThreeDocuments() {
    for (const char *str : {"A", "B", "C"}) mdtMakeDocument(pimdi, str);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test body would
    // go on with an incomplete set of documents.
    ASSERT_TRUE(StepUntilIdle());
    IActivationAugment::Find(Child("A"))->Activate(IDENT());
    pimdi->Activate();
    ASSERT_TRUE(StepUntilIdle());
    ASSERT_EQ(mdtChildOrder(pgnMDI), "A B C");
    ASSERT_EQ(ActiveDocument(), "A");
  }
  // GFC_HIDDEN is needed because a maximized document hides the others, and the tests look those
  // up too.
  CGuiNode *Child(const char *strName) { return guiFindChild(pgnMDI, IDENT(strName), GFC_HIDDEN); }
  static std::string ActiveDocument() {
    CGuiNode *pgn = guiGetActiveNode(IDENT("ActivationGroup.ActiveDocument"));
    return pgn == nullptr ? "none" : guiGetNodeIdent(pgn).ConstData();
  }
  // Expects the caller to hold Ctrl already and leaves it down, so several calls make one browse.
  // Shift goes down before Tab and up after it, so that the Tab press is seen with Shift held.
  void TabWithCtrlHeld(BOOL bShift) {
    if (bShift) InjectKey(SCAN_LSHIFT, TRUE);
    InjectKey(MDIP_SCAN_TAB, TRUE);
    InjectKey(MDIP_SCAN_TAB, FALSE);
    if (bShift) InjectKey(SCAN_LSHIFT, FALSE);
    StepUntilIdle();
  }
  // Returns -1 when the handler is not registered, which keeps that case apart from 0 for a
  // disabled command.
  INDEX Enabled(const char *strCommand) {
    CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.MDIPanel"));
    return pch == nullptr ? -1 : pch->IsCommandEnabled(pgnMDI, IDENT(strCommand));
  }
  // Runs the command directly on the panel's handler, without going through shortcuts or routing.
  // -1 again means there is no handler; 0 is the answer of a command that refused.
  INDEX Execute(const char *strCommand, const CCmdArgList *pcal = nullptr) {
    CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.MDIPanel"));
    return pch == nullptr ? -1 : pch->ExecuteCommand(pgnMDI, IDENT(strCommand), nullptr, pcal);
  }

  CGuiNode *pgnFrame = nullptr;
  IMDIPanel *pimdi = nullptr;
  CGuiNode *pgnMDI = nullptr;
};

TEST_F(MDIPanel, TabsWithCtrlHeldCycleTheDocumentsInTheirOrderAndTheReleaseKeepsTheLastOneInFront) {
  ThreeDocuments();
  // The first document is maximized and hides the others: each step swaps the maximized one, which must not
  // be taken for a malfunction.
  CGuardWatch gw;
  InjectKey(MDIP_SCAN_LCTRL, TRUE);
  struct Step {
    const char *strOrder, *strActive;
  };
  // Each step brings the next document of the order the browse began with to the front; the rest keep that
  // order behind it.
  const Step asteps[] = {{"B A C", "B"}, {"C A B", "C"}, {"A B C", "A"}, {"B A C", "B"}};
  // The order stays A B C for the whole browse, so the third Tab wraps from C to A and the fourth
  // reaches B again. Stepping through the visible order instead would go from B A C back to A on
  // the second Tab.
  for (const Step &s : asteps) {
    TabWithCtrlHeld(FALSE);
    EXPECT_EQ(mdtChildOrder(pgnMDI), s.strOrder);
    EXPECT_EQ(ActiveDocument(), s.strActive);
    EXPECT_EQ(guiGetKeyboardCapture(), pgnMDI) << "the browse holds the keys until Ctrl goes up";
    EXPECT_EQ(guiGetMouseCapture(), pgnMDI);
  }
  // The fifth Tab goes from B to C, so the release is checked on a document other than the one the
  // browse began with.
  TabWithCtrlHeld(FALSE); // on to C
  InjectKey(MDIP_SCAN_LCTRL, FALSE);
  StepUntilIdle();
  EXPECT_FALSE(guiIsKeyboardCaptured());
  EXPECT_FALSE(guiIsMouseCaptured());
  EXPECT_EQ(mdtChildOrder(pgnMDI), "C A B");
  EXPECT_EQ(ActiveDocument(), "C");

  // A new browse starts from the new front document.
  InjectKey(MDIP_SCAN_LCTRL, TRUE);
  TabWithCtrlHeld(FALSE);
  InjectKey(MDIP_SCAN_LCTRL, FALSE);
  StepUntilIdle();
  // The new browse takes C A B as its order: the next one is A, and C and B stay behind it. Had
  // the first browse's order been kept, the result would be A B C.
  EXPECT_EQ(mdtChildOrder(pgnMDI), "A C B");
  EXPECT_EQ(ActiveDocument(), "A");
  EXPECT_EQ(gw.Count(), 0);
}

TEST_F(MDIPanel, CtrlShiftTabBrowsesBackwardFromTheLastDocument) {
  ThreeDocuments();
  InjectKey(MDIP_SCAN_LCTRL, TRUE);
  // Going back from A, the first of A B C, wraps to C, which leaves A B behind it. The second step
  // back reaches B and leaves A C.
  TabWithCtrlHeld(TRUE);
  EXPECT_EQ(mdtChildOrder(pgnMDI), "C A B");
  TabWithCtrlHeld(TRUE);
  EXPECT_EQ(mdtChildOrder(pgnMDI), "B A C");
  // Forward again from B.
  TabWithCtrlHeld(FALSE);
  // Changing direction keeps the same browse and its order A B C, so the step forward from B gives
  // C rather than A, which lies next in the visible order B A C.
  EXPECT_EQ(mdtChildOrder(pgnMDI), "C A B");
  InjectKey(MDIP_SCAN_LCTRL, FALSE);
  StepUntilIdle();
  EXPECT_EQ(ActiveDocument(), "C");
}

TEST_F(MDIPanel, EscapeEndsTheBrowseAndOtherKeysAreSwallowed) {
  ThreeDocuments();
  InjectKey(MDIP_SCAN_LCTRL, TRUE);
  TabWithCtrlHeld(FALSE);
  ASSERT_EQ(guiGetKeyboardCapture(), pgnMDI);
  // A letter while browsing changes nothing and stays with the panel.
  InjectKey(0x1E, TRUE);
  InjectKey(0x1E, FALSE);
  EXPECT_EQ(guiGetKeyboardCapture(), pgnMDI);
  EXPECT_EQ(mdtChildOrder(pgnMDI), "B A C");
  // Ctrl is still down here, so it is Escape alone that gives up both captures. It keeps the
  // document reached, B, and does not go back to A.
  InjectKey(SCAN_ESCAPE, TRUE);
  InjectKey(SCAN_ESCAPE, FALSE);
  StepUntilIdle();
  EXPECT_FALSE(guiIsKeyboardCaptured());
  EXPECT_FALSE(guiIsMouseCaptured());
  EXPECT_EQ(mdtChildOrder(pgnMDI), "B A C");
  EXPECT_EQ(ActiveDocument(), "B");
  // Lets go of the key that was pressed at the start, so the injected keyboard state does not end
  // with Ctrl held.
  InjectKey(MDIP_SCAN_LCTRL, FALSE);
}

TEST_F(MDIPanel, TheRightControlKeyBrowsesAndEndsTheBrowseLikeTheLeftOne) {
  ThreeDocuments();
  // The left key's 0x1D with 0x100 added. The browse has to accept both codes, as its end depends
  // on recognizing the release.
  constexpr INDEX SCAN_RCTRL = 0x11D;
  InjectKey(SCAN_RCTRL, TRUE);
  TabWithCtrlHeld(FALSE);
  TabWithCtrlHeld(FALSE);
  EXPECT_EQ(guiGetKeyboardCapture(), pgnMDI);
  InjectKey(SCAN_RCTRL, FALSE);
  StepUntilIdle();
  EXPECT_FALSE(guiIsKeyboardCaptured());
  EXPECT_EQ(mdtChildOrder(pgnMDI), "C A B");
  EXPECT_EQ(ActiveDocument(), "C");
}

TEST_F(MDIPanel, WithOneDocumentCtrlTabTakesNoCaptureAndABrowseIsRefusedWhileACaptureRuns) {
  mdtMakeDocument(pimdi, "A");
  pimdi->Activate();
  ASSERT_TRUE(StepUntilIdle());
  InjectKey(MDIP_SCAN_LCTRL, TRUE);
  TabWithCtrlHeld(FALSE);
  // With a single document there is nothing to step to. A capture taken anyway would hold the
  // input for a browse that changes nothing.
  EXPECT_FALSE(guiIsKeyboardCaptured());
  EXPECT_FALSE(guiIsMouseCaptured());
  InjectKey(MDIP_SCAN_LCTRL, FALSE);
  EXPECT_EQ(Execute("Command.BrowseToNextDocument"), 0);

  mdtMakeDocument(pimdi, "B");
  ASSERT_TRUE(StepUntilIdle());
  CGuiNode *pgnOther = Node("Other", nullptr, Box2l{0, 0, 10, 10});
  // Another node owns the keyboard, and a browse needs that capture for itself. The command must
  // answer 0 and leave both the order and the foreign capture alone.
  ASSERT_TRUE(guiCaptureKeyboard(pgnOther));
  EXPECT_EQ(Execute("Command.BrowseToNextDocument"), 0);
  EXPECT_EQ(mdtChildOrder(pgnMDI), "A B");
  guiReleaseKeyboardCapture();
  EXPECT_EQ(Execute("Command.BrowseToNextDocument"), 1);
  EXPECT_EQ(mdtChildOrder(pgnMDI), "B A");
  // This browse was started by the command and no Ctrl release will follow, so it is ended by hand
  // to give back its captures.
  static_cast<CMDIPanel2 *>(pgnMDI)->EndBrowse();
}

TEST_F(MDIPanel, OnlyShiftClientsWithADocumentInterfaceAreDocuments) {
  mdtMakeDocument(pimdi, "A");
  CGuiNode *pgnPlain = Node("Plain", pgnMDI, Box2l{0, 0, 20, 20});
  // Plain is a shift client without a document interface, and Loose is a document that is not a
  // client. Each lacks one of the two conditions, so only A and B may be listed.
  guiAttachShiftClientAugment(pgnPlain);
  mdtMakeDocument(pimdi, "Loose", FALSE); // not a client of the manager
  mdtMakeDocument(pimdi, "B");
  ASSERT_TRUE(StepUntilIdle());
  CStaticStackArray<IBasePanel *> apidp;
  pimdi->GetDocumentPanels(apidp);
  std::string str;
  for (INDEX i = 0; i < apidp.Count(); i++) str += guiGetNodeIdent(apidp[i]->GetNode()).ConstData();
  EXPECT_EQ(str, "AB");
}

TEST_F(MDIPanel, SuspendAndResumeReachEveryDocument) {
  CTestDocument *ptdA = mdtMakeDocument(pimdi, "A");
  CTestDocument *ptdB = mdtMakeDocument(pimdi, "B");
  // The counters are read straight after each call with no stepping between, so the calls must
  // reach the documents at once.
  pimdi->SuspendDocumentEditors();
  EXPECT_EQ(ptdA->td_ctSuspended, 1);
  EXPECT_EQ(ptdB->td_ctSuspended, 1);
  EXPECT_EQ(ptdA->td_ctResumed, 0);
  pimdi->ResumeDocumentEditors();
  EXPECT_EQ(ptdA->td_ctResumed, 1);
  EXPECT_EQ(ptdB->td_ctResumed, 1);
}

TEST_F(MDIPanel, CommandsWaitForClientsAndMaximizeAndRestoreTakeTurns) {
  struct Case {
    const char *strCommand;
    INDEX iWithout, iWithMaximized, iWithRestored;
  };
  // The columns are the expected answers with no client, with the client maximized and with it
  // restored. Maximize and restore are opposites in the last two, and the picker is the one
  // command enabled without a client, since it can bring in the first document.
  const Case acases[] = {
      {"Command.BrowseToNextDocument", 0, 1, 1},   {"Command.TileDocumentsHorizontally", 0, 1, 1},
      {"Command.CascadeDocuments", 0, 1, 1},       {"Command.MaximizeDocument", 0, 0, 1},
      {"Command.RestoreDocument", 0, 1, 0},        {"Command.CloseAllDocuments", 0, 1, 1},
      {"Command.ActivateDocument", 0, 1, 1},       {"Command.OpenDocumentPicker", 1, 1, 1},
  };
  for (const Case &c : acases) EXPECT_EQ(Enabled(c.strCommand), c.iWithout) << c.strCommand;
  // The first client comes up maximized.
  mdtMakeDocument(pimdi, "A");
  ASSERT_TRUE(StepUntilIdle());
  IShiftManagerAugment *pism = IShiftManagerAugment::Find(pgnMDI);
  // Ends the test here if the client did not come up maximized, because the second column would
  // then be checked against the wrong state.
  ASSERT_EQ(pism->GetMaximizedClient(), Child("A"));
  for (const Case &c : acases) EXPECT_EQ(Enabled(c.strCommand), c.iWithMaximized) << c.strCommand;
  IActivationAugment::Find(Child("A"))->Activate(IDENT());
  EXPECT_EQ(Execute("Command.RestoreDocument"), 1);
  EXPECT_EQ(pism->GetMaximizedClient(), nullptr);
  for (const Case &c : acases) EXPECT_EQ(Enabled(c.strCommand), c.iWithRestored) << c.strCommand;
  EXPECT_EQ(Execute("Command.MaximizeDocument"), 1);
  EXPECT_EQ(pism->GetMaximizedClient(), Child("A"));
}

TEST_F(MDIPanel, TilingArrangesOnlyDocumentsWhileCascadingArrangesEveryClient) {
  CGuiNode *pgnPlain = Node("Plain", pgnMDI, Box2l{0, 0, 20, 20});
  guiAttachShiftClientAugment(pgnPlain);
  ASSERT_TRUE(StepUntilIdle());
  // The first client comes up maximized, so it is restored before it gets a box of its own. The 30
  // x 20 box at (7, 9) then shows whether an arranging command moved it.
  IShiftManagerAugment::Find(pgnMDI)->RestoreClient(pgnPlain);
  guiSetRelativeBox(pgnPlain, Box2l{7, 9, 37, 29});
  ASSERT_TRUE(StepUntilIdle());
  const Box2l boxBefore = guiGetAbsoluteBox(pgnPlain);
  // The command still answers 1 without any document: handled does not mean that something was
  // moved.
  EXPECT_EQ(Execute("Command.TileDocumentsVertically"), 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pgnPlain), boxBefore) << "no document: nothing is tiled";
  EXPECT_EQ(Execute("Command.CascadeDocuments"), 1);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_NE(guiGetAbsoluteBox(pgnPlain), boxBefore);

  // Two documents tile side by side in columns over the panel's 200 x 200, the other client left alone.
  mdtMakeDocument(pimdi, "A");
  mdtMakeDocument(pimdi, "B");
  ASSERT_TRUE(StepUntilIdle());
  // Taken anew because the cascade has moved the client since boxBefore; only a move by the second
  // tiling should show.
  const Box2l boxPlain = guiGetAbsoluteBox(pgnPlain);
  EXPECT_EQ(Execute("Command.TileDocumentsVertically"), 1);
  ASSERT_TRUE(StepUntilIdle());
  // floor(sqrt(2)) = 1 column holding both, one above the other.
  EXPECT_EQ(guiGetAbsoluteBox(Child("A")), (Box2l{0, 0, 200, 100}));
  // One column takes the full width of 200, and its two rows are 200 / 2 = 100 high, so B starts
  // at y = 100 where A ends.
  EXPECT_EQ(guiGetAbsoluteBox(Child("B")), (Box2l{0, 100, 200, 200}));
  EXPECT_EQ(guiGetAbsoluteBox(pgnPlain), boxPlain);
}

TEST_F(MDIPanel, ActivateDocumentTakesTheDocumentFromItsArgumentAndRefusesNone) {
  ThreeDocuments();
  CCmdArgHolder cah(guiGetMetaPointer(Child("C")));
  EXPECT_EQ(Execute("Command.ActivateDocument", cah.cah_pcalList), 1);
  StepUntilIdle();
  EXPECT_EQ(ActiveDocument(), "C");
  // The window menu passes the document panel's interface.
  IGuiNode *pinB = guiGetNodeInterface(Child("B"));
  // dynamic_cast to void * gives the address of the complete object rather than of its IGuiNode
  // part, to go with the type that mdGetDataType names.
  CCmdArgHolder cahInterface(CMetaPointer(pinB->mdGetDataType(), dynamic_cast<void *>(pinB)));
  EXPECT_EQ(Execute("Command.ActivateDocument", cahInterface.cah_pcalList), 1);
  StepUntilIdle();
  EXPECT_EQ(ActiveDocument(), "B");
  CGuardWatch gw;
  CCmdArgList calEmpty;
  // An empty list must be refused with 0 and exactly one report, and the active document stays B.
  EXPECT_EQ(Execute("Command.ActivateDocument", &calEmpty), 0);
  EXPECT_EQ(gw.Count(), 1);
  EXPECT_EQ(ActiveDocument(), "B");
}

TEST_F(MDIPanel, ALeftDoubleClickSchedulesTheDocumentPickerAndOtherClicksAreLeft) {
  g_ctBrowseAny = 0;
  CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.BrowseAnyDocument", "", &CountBrowseAny,
                                   nullptr);
  // What the default handling answers for the other events is its own business; they schedule nothing.
  struct Case {
    MouseEventType met;
    int ctScheduled;
  };
  const Case acases[] = {{MET_LMOUSE_DOWN, 0}, {MET_RMOUSE_DOWN2X, 0}, {MET_LMOUSE_DOWN2X, 1}};
  for (const Case &c : acases) {
    g_ctBrowseAny = 0;
    Vector2l v{50, 50};
    // Calls the handler directly to get its return value, which is checked for the left double
    // click alone.
    const BOOL bTaken = pgnMDI->OnMouse(c.met, v);
    if (c.met == MET_LMOUSE_DOWN2X) {
      EXPECT_TRUE(bTaken);
    }
    EXPECT_EQ(g_ctBrowseAny, 0) << "scheduled, not run at once";
    StepUntilIdle();
    // The count is read only after stepping, a mouse move and more stepping. A 0 in the first two
    // cases therefore means nothing was scheduled, not that it has yet to run.
    InjectMouseMove(1, 1);
    StepUntilIdle();
    EXPECT_EQ(g_ctBrowseAny, c.ctScheduled);
  }
  // The picker command of the window menu schedules the same.
  g_ctBrowseAny = 0;
  EXPECT_EQ(Execute("Command.OpenDocumentPicker"), 1);
  InjectMouseMove(2, 2);
  StepUntilIdle();
  EXPECT_EQ(g_ctBrowseAny, 1);
}

TEST_F(MDIPanel, CloseAllFollowsTheSaveQuestionAndCancelKeepsEveryDocument) {
  ThreeDocuments();
  {
    CScriptedSaveQuestion ssq(false);
    EXPECT_EQ(Execute("Command.CloseAllDocuments"), 1) << "handled, though nothing closed";
    StepUntilIdle();
    // One question covers all three documents. The braces end this scripted answer before the next
    // one is made, and the count of 1 expected again below relies on it starting over.
    EXPECT_EQ(CScriptedSaveQuestion::ssq_ctAsked, 1);
    EXPECT_EQ(mdtChildOrder(pgnMDI), "A B C");
  }
  // Added only now, so that the cancelled close could be checked against A B C. It is a client but
  // no document and has to survive the second close.
  CGuiNode *pgnPlain = Node("Plain", pgnMDI, Box2l{0, 0, 20, 20});
  guiAttachShiftClientAugment(pgnPlain);
  CScriptedSaveQuestion ssq(true);
  EXPECT_EQ(Execute("Command.CloseAllDocuments"), 1);
  StepUntilIdle();
  EXPECT_EQ(CScriptedSaveQuestion::ssq_ctAsked, 1);
  EXPECT_EQ(mdtChildOrder(pgnMDI), "Plain") << "only documents close";
}

TEST_F(MDIPanel, ClosingTheApplicationAsksOnceAndCancelKeepsItOpen) {
  ThreeDocuments();
  // The handle reads null once the frame is gone, where the plain pointer pgnFrame would dangle
  // and could not be tested.
  const Handle<CGuiNode> hgnFrame(pgnFrame);
  {
    CScriptedSaveQuestion ssq(false);
    EXPECT_FALSE(guiRequestClose(pgnFrame, FALSE));
    EXPECT_EQ(CScriptedSaveQuestion::ssq_ctAsked, 1);
    ASSERT_NE(hgnFrame.Get(), nullptr);
    EXPECT_EQ(mdtChildOrder(pgnMDI), "A B C");
  }
  CScriptedSaveQuestion ssq(true);
  EXPECT_TRUE(guiRequestClose(pgnFrame, FALSE));
  EXPECT_EQ(CScriptedSaveQuestion::ssq_ctAsked, 1);
  // The request only answers that closing is allowed; the frame is looked for after the stepping,
  // when its removal has been carried out.
  StepUntilIdle();
  EXPECT_EQ(hgnFrame.Get(), nullptr);
}

TEST_F(MDIPanel, AllowCloseWithBrokenArgumentsIsReportedAndNotAnswered) {
  CScriptedSaveQuestion ssq(false);
  INDEX iValue = 1;
  BOOL bAllow = TRUE;
  struct Case {
    const char *strWhat;
    CMetaPointer mpNode, mpAnswer;
  };
  // Each case breaks one thing: the node is missing, the answer is missing, or the answer points
  // to an INDEX where a BOOL is expected. Writing through that last pointer would change a
  // variable of the wrong type, so iValue is checked too.
  const Case acases[] = {
      {"no node", CMetaPointer(), CMetaPointer("BOOL", &bAllow)},
      {"no answer", guiGetMetaPointer(pgnFrame), CMetaPointer()},
      {"answer of another type", guiGetMetaPointer(pgnFrame), CMetaPointer("INDEX", &iValue)},
  };
  for (const Case &c : acases) {
    CGuardWatch gw;
    // The node is pushed first and the answer second. The push and pop enclose each case, so no
    // arguments are left for the next one.
    guiPushCmdArgs();
    guiAddCmdArgMetaPointer(c.mpNode);
    guiAddCmdArgMetaPointer(c.mpAnswer);
    EXPECT_EQ(pgnMDI->HandleMessage(IDENT("Message.AllowClose")), 0) << c.strWhat;
    guiPopCmdArgs();
    EXPECT_EQ(gw.Count(), 1) << c.strWhat;
    EXPECT_EQ(iValue, 1);
    EXPECT_TRUE(bAllow);
  }
  // The arguments are checked before the user is asked, so the save question never came up in any
  // of the three cases.
  EXPECT_EQ(CScriptedSaveQuestion::ssq_ctAsked, 0);
}

TEST_F(MDIPanel, TheRightButtonOpensTheFileMenusShiftChoosingTheRecentFiles) {
  CMenuAugment *pma = static_cast<CMenuAugment *>(IGuiObject::GetObject(guiFindMenuAugment(pgnMDI)));
  ASSERT_NE(pma, nullptr);
  struct Case {
    const char *strEntry, *strContextMenu;
    ULONG ulKeyStates;
  };
  const Case acases[] = {{"Menu.Default", "Menu_File", 0}, {"Menu.Additional", "Menu_File_Recent", 0x20000000}};
  for (const Case &c : acases) {
    const CMenuEntry *pme = pma->FindEntry(IDENT(c.strEntry));
    ASSERT_NE(pme, nullptr) << c.strEntry;
    EXPECT_TRUE(pme->me_bAutoSpawn);
    // Must hold before the two entries are read by index below.
    ASSERT_EQ(pme->me_maseEvents.Count(), 2);
    EXPECT_EQ(pme->me_maseEvents[0].mase_met, MET_RMOUSE_DOWN);
    EXPECT_EQ(pme->me_maseEvents[1].mase_met, MET_RMOUSE_DOWN2X);
    for (INDEX i = 0; i < 2; i++) EXPECT_EQ(pme->me_maseEvents[i].mase_ulKeyStates, c.ulKeyStates);
    // static_cast checks nothing at run time, so the class is asserted before the filler is read
    // as a CContextMenuFiller.
    ASSERT_TRUE(guiIsOfClass(pme->me_pmfFiller, CContextMenuFiller::mdGetStaticType()));
    EXPECT_EQ(static_cast<CContextMenuFiller *>(pme->me_pmfFiller)->cmf_idContextMenu, IDENT(c.strContextMenu));
  }
}

TEST_F(MDIPanel, TheApplicationsPanelIsFoundUntilItGoes) {
  // The fixture has already created a panel, yet none is found: creating one does not make it the
  // application's panel, only guiSetMDIPanel does.
  EXPECT_EQ(guiGetMDIPanel(), nullptr);
  guiSetMDIPanel(pimdi);
  EXPECT_EQ(guiGetMDIPanel(), pimdi);
  guiDestroyNode(pgnMDI);
  StepUntilIdle();
  // Nobody cleared the panel by hand; destroying its node must be enough, or callers would get a
  // pointer to a dead panel.
  EXPECT_EQ(guiGetMDIPanel(), nullptr);
  // Leaves no panel set for later tests, even if the check above failed.
  guiSetMDIPanel(nullptr);
}

} // namespace
