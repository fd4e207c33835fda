/*
 * Drives CToolsHandler through its static calls and checks which tool sits in the default slot,
 * the action slot and the modifier list, and which of them are active. The test tools write their
 * start, activation, deactivation, end and deletion into a shared journal, so a test clears the
 * journal, makes a call and compares the exact order of what followed. A count of live tools shows
 * whether tools that were handed over got deleted. Other tests reach the handler through the
 * current editor, or cover the tool cache pass, the property sheet and the view event bracket
 * around a command tool.
 */
#include "core/base/Memory.h"
#include "core/testing/LogWatch.h"
#include "editor/ToolCache.h"
#include "editor/ToolsHandler.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/core/Decorators.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// "Tool.A" for an inactive tool, "Tool.A*" for an active one, "-" for none.
std::string Slot(const CTool *ptl) {
  if (ptl == nullptr) return "-";
  return std::string(ptl->tl_idIdentifier.ConstData()) + ((ptl->tl_ulFlags & TLF_ACTIVE) ? "*" : "");
}

// Puts the whole state into one string, so that a single comparison covers slots, order and
// activity. With A under a running B and one modifier it reads "default Tool.A, action Tool.B*,
// modifiers Tool.M1*". Without modifiers it ends in "modifiers" and no space, because the space
// comes with each entry.
std::string Slots(const CToolsHandler &th) {
  std::string str = "default " + Slot(th.th_ptlDefaultTool) + ", action " + Slot(th.th_ptlActionTool) + ", modifiers";
  for (INDEX i = 0; i < th.th_atlModifierTools.Count(); i++) str += " " + Slot(th.th_atlModifierTools[i]);
  return str;
}

// The sub-router types under the handler's router, sorted.
Strings Routers(const CToolsHandler &th) {
  Strings astr;
  const CCommandRouter *pcr = th.th_pcrCommandRouter;
  for (INDEX i = 0; i < pcr->cr_acrSubRouters.Count(); i++) astr.push_back(pcr->cr_acrSubRouters[i].csr_idType.ConstData());
  std::sort(astr.begin(), astr.end());
  return astr;
}

// The routers that the active tools should have under the handler, sorted.
Strings RoutersOfActiveTools(const CToolsHandler &th) {
  Strings astr;
  auto add = [&astr](const CTool *ptl) {
    if (ptl != nullptr && (ptl->tl_ulFlags & TLF_ACTIVE)) {
      astr.push_back(std::string("CommandRouter.Tool[") + ptl->tl_idIdentifier.ConstData() + "]");
    }
  };
  add(th.th_ptlDefaultTool);
  add(th.th_ptlActionTool);
  for (INDEX i = 0; i < th.th_atlModifierTools.Count(); i++) add(th.th_atlModifierTools[i]);
  std::sort(astr.begin(), astr.end());
  return astr;
}

class ToolsHandler : public CEditorFixture {};

// The handler lives through the whole table, so each row starts from the slots that the row before
// it left. Moving, adding or removing a row changes what the later rows must expect.
TEST_F(ToolsHandler, AScriptOfStartsAndEndsMovesTheToolsThroughTheirSlotsAndSwitchesTheLeadToolAlone) {
  CToolsHandler th;
  enum Op { START, FINISH_DEFAULT, FINISH_ACTION, DEACTIVATE_ALL, ACTIVATE_ALL };
  // Only START reads strTool. The two FINISH operations take whichever tool is in the slot at that
  // moment, and the last two operations act on the whole handler and give no result, so their rows
  // carry TRUE.
  struct Step {
    const char *strWhat;
    Op op;
    const char *strTool;
    BOOL bResult;
    const char *strSlots;
    Strings astrJournal;
  };
  // Some journals need care. Starting Tool.B while Tool.B runs logs two deletions: the running
  // tool and the new one that was made to ask for it. Tool.Refuse ends B and wakes A before its
  // own Start, then A goes off for the attempt and on again after the refusal, so A is activated
  // twice. When the default tool ends under a running action tool, B moves down already active and
  // logs no second OnActivate.
  const Step astep[] = {
      {"a first action tool becomes the default tool", START, "Tool.A", TRUE, "default Tool.A*, action -, modifiers",
       {"Tool.A Start", "Tool.A OnActivate"}},
      {"a second one runs over it", START, "Tool.B", TRUE, "default Tool.A, action Tool.B*, modifiers",
       {"Tool.A OnDeactivate", "Tool.B Start", "Tool.B OnActivate"}},
      {"starting the running kind again ends it", START, "Tool.B", TRUE, "default Tool.A*, action -, modifiers",
       {"Tool.B OnDeactivate", "Tool.B OnEnd", "Tool.A OnActivate", "Tool.B deleted", "Tool.B deleted"}},
      {"the action tool again", START, "Tool.B", TRUE, "default Tool.A, action Tool.B*, modifiers",
       {"Tool.A OnDeactivate", "Tool.B Start", "Tool.B OnActivate"}},
      {"a refusing tool ends the running one and restores the default", START, "Tool.Refuse", FALSE,
       "default Tool.A*, action -, modifiers",
       {"Tool.B OnDeactivate", "Tool.B OnEnd", "Tool.A OnActivate", "Tool.B deleted", "Tool.A OnDeactivate",
        "Tool.Refuse Start", "Tool.A OnActivate", "Tool.Refuse deleted"}},
      {"the action tool once more", START, "Tool.B", TRUE, "default Tool.A, action Tool.B*, modifiers",
       {"Tool.A OnDeactivate", "Tool.B Start", "Tool.B OnActivate"}},
      {"ending the default tool moves the action tool down without a second activation", FINISH_DEFAULT, "", TRUE,
       "default Tool.B*, action -, modifiers", {"Tool.A OnEnd", "Tool.A deleted"}},
      {"a modifier", START, "Tool.M1", TRUE, "default Tool.B*, action -, modifiers Tool.M1*",
       {"Tool.M1 Start", "Tool.M1 OnActivate"}},
      {"a second modifier", START, "Tool.M2", TRUE, "default Tool.B*, action -, modifiers Tool.M1* Tool.M2*",
       {"Tool.M2 Start", "Tool.M2 OnActivate"}},
      {"a third modifier", START, "Tool.Keep", TRUE,
       "default Tool.B*, action -, modifiers Tool.M1* Tool.M2* Tool.Keep*", {"Tool.Keep Start", "Tool.Keep OnActivate"}},
      {"starting the middle modifier again ends it and keeps the others' order", START, "Tool.M2", TRUE,
       "default Tool.B*, action -, modifiers Tool.M1* Tool.Keep*",
       {"Tool.M2 OnDeactivate", "Tool.M2 OnEnd", "Tool.M2 deleted", "Tool.M2 deleted"}},
      {"a modifier that refuses is deleted", START, "Tool.MRefuse", FALSE,
       "default Tool.B*, action -, modifiers Tool.M1* Tool.Keep*", {"Tool.MRefuse Start", "Tool.MRefuse deleted"}},
      {"a command tool runs once", START, "Tool.Cmd", TRUE, "default Tool.B*, action -, modifiers Tool.M1* Tool.Keep*",
       {"Tool.Cmd Start", "Tool.Cmd deleted"}},
      {"a failing command answers its failure", START, "Tool.CmdFail", FALSE,
       "default Tool.B*, action -, modifiers Tool.M1* Tool.Keep*", {"Tool.CmdFail Start", "Tool.CmdFail deleted"}},
      {"an action tool over the new default", START, "Tool.A", TRUE,
       "default Tool.B, action Tool.A*, modifiers Tool.M1* Tool.Keep*",
       {"Tool.B OnDeactivate", "Tool.A Start", "Tool.A OnActivate"}},
      {"the tools go off", DEACTIVATE_ALL, "", TRUE, "default Tool.B, action Tool.A, modifiers Tool.M1 Tool.Keep",
       {"Tool.A OnDeactivate", "Tool.M1 OnDeactivate", "Tool.Keep OnDeactivate"}},
      {"and on again, the default tool staying off under the action tool", ACTIVATE_ALL, "", TRUE,
       "default Tool.B, action Tool.A*, modifiers Tool.M1* Tool.Keep*",
       {"Tool.A OnActivate", "Tool.M1 OnActivate", "Tool.Keep OnActivate"}},
      {"ending the action tool wakes the default tool", FINISH_ACTION, "", TRUE,
       "default Tool.B*, action -, modifiers Tool.M1* Tool.Keep*",
       {"Tool.A OnDeactivate", "Tool.A OnEnd", "Tool.B OnActivate", "Tool.A deleted"}},
  };
  for (const Step &step : astep) {
    SCOPED_TRACE(step.strWhat);
    edtJournal().clear();
    BOOL bResult = TRUE;
    switch (step.op) {
    case START:
      // StartTool takes the new tool over whatever it answers: the tool is installed, or it is
      // deleted within the call when it refuses, fails or was a command. The test must not touch
      // or delete it afterwards.
      bResult = CToolsHandler::StartTool(&th, CToolsHandler::CreateTool(IDENT(step.strTool)));
      break;
    case FINISH_DEFAULT:
      bResult = CToolsHandler::FinishTool(&th, th.th_ptlDefaultTool);
      break;
    case FINISH_ACTION:
      bResult = CToolsHandler::FinishTool(&th, th.th_ptlActionTool);
      break;
    case DEACTIVATE_ALL:
      CToolsHandler::DeactivateTools(&th);
      break;
    case ACTIVATE_ALL:
      CToolsHandler::ActivateTools(&th);
      break;
    }
    EXPECT_EQ(bResult, step.bResult);
    EXPECT_EQ(Slots(th), step.strSlots);
    EXPECT_EQ(edtJournal(), step.astrJournal);
    // Compared after each step, so a tool that changes its active state without gaining or losing
    // its router fails at that very row.
    EXPECT_EQ(Routers(th), RoutersOfActiveTools(th));
  }
  // Every tool made and not installed is gone: B, M1 and Keep remain.
  EXPECT_EQ(edtLiveToolCount(), 3);
}

TEST_F(ToolsHandler, DestroyingAHandlerEndsAndDeletesEveryToolModifiersIncluded) {
  {
    CToolsHandler th;
    for (const char *str : {"Tool.A", "Tool.B", "Tool.M1", "Tool.M2"}) {
      ASSERT_TRUE(CToolsHandler::StartTool(&th, CToolsHandler::CreateTool(IDENT(str))));
    }
    edtJournal().clear();
  }
  // The action tool goes first, then the default tool, then the modifiers in start order. A logs
  // no OnDeactivate because B had already switched it off, and it is not woken when B ends, unlike
  // in the script above where only the action tool is finished.
  EXPECT_EQ(edtJournal(), (Strings{"Tool.B OnDeactivate", "Tool.B OnEnd", "Tool.B deleted", "Tool.A OnEnd",
                                   "Tool.A deleted", "Tool.M1 OnDeactivate", "Tool.M1 OnEnd", "Tool.M1 deleted",
                                   "Tool.M2 OnDeactivate", "Tool.M2 OnEnd", "Tool.M2 deleted"}));
  EXPECT_EQ(edtLiveToolCount(), 0);
}

TEST_F(ToolsHandler, EndingAToolThatIsNotInstalledAnswersFalseAndFinishingItStillDeletesIt) {
  CToolsHandler th;
  ASSERT_TRUE(CToolsHandler::StartTool(&th, CToolsHandler::CreateTool(IDENT("Tool.A"))));
  struct Case {
    const char *strTool;
    BOOL bEnded;
  };
  // An action tool in neither slot and a modifier not in the list are strangers; a command tool ends at once.
  const Case acase[] = {{"Tool.B", FALSE}, {"Tool.M1", FALSE}, {"Tool.Cmd", TRUE}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strTool);
    CTool *ptl = CToolsHandler::CreateTool(IDENT(c.strTool));
    // The pointer is passed on in the next line, so EndTool must not delete the tool, not even the
    // command tool for which it answers TRUE.
    EXPECT_EQ(CToolsHandler::EndTool(&th, ptl), c.bEnded);
    EXPECT_EQ(CToolsHandler::FinishTool(&th, ptl), c.bEnded);
    EXPECT_EQ(edtLiveToolCount(), 1);
  }
  EXPECT_EQ(Slots(th), "default Tool.A*, action -, modifiers");
}

TEST_F(ToolsHandler, NullArgumentsAndAnInstalledToolAreRefusedWithoutLosingOrDoubleDeletingATool) {
  CToolsHandler th;
  CTool *ptlA = CToolsHandler::CreateTool(IDENT("Tool.A"));
  ASSERT_TRUE(CToolsHandler::StartTool(&th, ptlA));
  CCodeGuardCounter cgc;
  // Without a handler the tool is still taken over and deleted.
  EXPECT_FALSE(CToolsHandler::StartTool(nullptr, CToolsHandler::CreateTool(IDENT("Tool.B"))));
  EXPECT_FALSE(CToolsHandler::StartTool(&th, nullptr));
  // Starting the installed default tool again would delete it under the handler's feet.
  EXPECT_FALSE(CToolsHandler::StartTool(&th, ptlA));
  // The two null ends share one report, as the two null starts above do. Five refused calls
  // therefore give a count of 3.
  EXPECT_FALSE(CToolsHandler::EndTool(nullptr, ptlA));
  EXPECT_FALSE(CToolsHandler::EndTool(&th, nullptr));
  // Each call site reports once: the null start, the installed start and the null end.
  EXPECT_EQ(cgc.Count(), 3);
  EXPECT_EQ(edtLiveToolCount(), 1);
  EXPECT_EQ(Slots(th), "default Tool.A*, action -, modifiers");
}

TEST_F(ToolsHandler, AToolIsMadeByNameWithItsHandlerAndItsRouterServesThatHandler) {
  // Registered under the tool's own identifier before the tool is made, so that CreateTool can
  // link the two by name. No handler is registered here for Tool.B, so its pointer stays null.
  CCommandHandler *pch = guiCreateCommandHandler(IDENT("Tool.A"));
  CTool *ptlA = CToolsHandler::CreateTool(IDENT("Tool.A"));
  CTool *ptlB = CToolsHandler::CreateTool(IDENT("Tool.B"));
  ASSERT_NE(ptlA, nullptr);
  ASSERT_NE(ptlB, nullptr);
  EXPECT_EQ(std::string(ptlA->tl_idIdentifier.ConstData()), "Tool.A");
  EXPECT_EQ(ptlA->tl_pcmdhCommandHandler, pch);
  EXPECT_EQ(ptlB->tl_pcmdhCommandHandler, nullptr);
  CCommandRouter *pcr = ptlA->GetCommandRouter();
  EXPECT_EQ(pcr->cr_pfnGetHandler(pcr->cr_pvData), pch);
  // The tool's router uses no keys.
  EXPECT_EQ(pcr->cr_pfnOnKey(pcr->cr_pvData, KET_DIRECT_KEY_PRESS, 30, 0), 0);
  EXPECT_EQ(ptlA->tl_ulFlags, 0u);

  CToolsHandler th;
  ASSERT_TRUE(CToolsHandler::StartTool(&th, ptlA));
  ASSERT_EQ(th.th_pcrCommandRouter->cr_acrSubRouters.Count(), 1);
  // A reference into the handler's array, good only while no router is added or removed. No tool
  // may be started or ended before the checks below are done.
  const CommandSubRouter &csr = th.th_pcrCommandRouter->cr_acrSubRouters[0];
  EXPECT_EQ(std::string(csr.csr_idType.ConstData()), "CommandRouter.Tool[Tool.A]");
  EXPECT_EQ(csr.csr_iPriority, 1000);
  EXPECT_FALSE(csr.csr_bPostRouter);
  EXPECT_EQ(csr.csr_pcrRouter, pcr);
  // Tool.B was never handed to a handler, so the test still owns it and must delete it. Tool.A
  // belongs to th, whose destructor deletes it.
  memDeleteObject(ptlB);
}

TEST_F(ToolsHandler, AnUnregisteredNameIsLoggedAndReportedAndMakesNoTool) {
  CLogWatch lw;
  CCodeGuardCounter cgc;
  EXPECT_EQ(CToolsHandler::CreateTool(IDENT("Tool.Never")), nullptr);
  EXPECT_EQ(lw.CountContaining("ERROR: Unregistered tool 'Tool.Never'\n"), 1);
  EXPECT_EQ(cgc.Count(), 1);
}

TEST_F(ToolsHandler, WithoutACurrentEditorTheQueriesAnswerNothingAndStartingByNameIsRefused) {
  CCodeGuardCounter cgc;
  EXPECT_EQ(edGetActiveEditor(), nullptr);
  EXPECT_EQ(edGetDefaultTool(), nullptr);
  EXPECT_EQ(edGetActionTool(), nullptr);
  EXPECT_EQ(edGetModifierToolCount(), 0);
  EXPECT_EQ(edGetModifierTool(0), nullptr);
  EXPECT_FALSE(CToolsHandler::StartToolByName(IDENT("Tool.A")));
  // Six calls ran and two reports came, so at least four of them take a missing editor as an
  // ordinary state and stay silent.
  EXPECT_EQ(cgc.Count(), 2);
  EXPECT_EQ(edtLiveToolCount(), 0);
}

TEST_F(ToolsHandler, TheQueriesReadTheCurrentEditorsHandler) {
  CRecordingEditor *pre = edtNewEditorWithTools();
  MakeCurrent(MakeDocument(FALSE), pre);
  for (const char *str : {"Tool.A", "Tool.B", "Tool.M1", "Tool.M2"}) {
    ASSERT_TRUE(CToolsHandler::StartToolByName(IDENT(str)));
  }
  CToolsHandler &th = pre->re_prhHolder->tho_thHandler;
  EXPECT_EQ(edGetDefaultTool(), th.th_ptlDefaultTool);
  EXPECT_EQ(std::string(edGetActionTool()->tl_idIdentifier.ConstData()), "Tool.B");
  EXPECT_EQ(edGetModifierToolCount(), 2);
  EXPECT_EQ(std::string(edGetModifierTool(1)->tl_idIdentifier.ConstData()), "Tool.M2");
  CCodeGuardCounter cgc;
  // With two modifiers the valid indices are 0 and 1, so 2 and -1 lie just outside at either end.
  // Both must answer null instead of reading past the list.
  EXPECT_EQ(edGetModifierTool(2), nullptr);
  EXPECT_EQ(edGetModifierTool(-1), nullptr);
  EXPECT_GE(cgc.Count(), 1);
  memDeleteObject(pre);
}

TEST_F(ToolsHandler, TheCachePassAsksTheCurrentToolsInOrderAndStopsAtTheFirstRefusal) {
  CRecordingEditor *pre = edtNewEditorWithTools();
  MakeCurrent(MakeDocument(FALSE), pre);
  CToolCacheKey tck;
  tck.tck_aubKey[3] = 9;
  struct Case {
    const char *strWhat;
    const char *strStart;
    Strings astrAsked;
    INDEX ctLeft; // keys in the cache after the start
  };
  // Each start refreshes the handler: default, then action, then the modifiers in start order are asked.
  const Case acase[] = {
      {"the first tool alone", "Tool.A", {"Tool.A"}, 0},
      {"default and action", "Tool.B", {"Tool.A", "Tool.B"}, 0},
      {"a keeping modifier stops the pass", "Tool.Keep", {"Tool.A", "Tool.B", "Tool.Keep"}, 1},
      {"a modifier after it is never asked", "Tool.M1", {"Tool.A", "Tool.B", "Tool.Keep"}, 1},
  };
  // The tools pile up in one editor from row to row. In the last row A, B, Tool.Keep and M1 are
  // all installed, yet M1 is missing from the journal because Tool.Keep, started earlier, refused
  // first.
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    // The key goes in before the start so that the refresh has something to drop. A pass that no
    // tool stops empties the cache, a refusal leaves it. In the last row the key is still there
    // from the row before, and adding it again keeps the count at 1.
    guiAddToolCacheKey(tck);
    edtCacheJournal().clear();
    ASSERT_TRUE(CToolsHandler::StartToolByName(IDENT(c.strStart)));
    EXPECT_EQ(edtCacheJournal(), c.astrAsked);
    EXPECT_EQ(guiGetToolCacheCount(), c.ctLeft);
    EXPECT_EQ(guiHasToolCacheKey(tck), c.ctLeft == 1);
  }
  guiClearToolCache();
  memDeleteObject(pre);
}

TEST_F(ToolsHandler, ThePropertySheetShowsTheLeadToolInANewHolderAfterEachChange) {
  IHolderControl *phciSheet = MakeSheet();
  ASSERT_NE(phciSheet, nullptr);
  CGuiNode *pgnSheet = phciSheet->GetNode();
  CToolsHandler th;
  th.th_hhciPropertySheet = phciSheet;

  // The object that the meta tree filling the holder edits.
  auto shown = [this, &th]() -> void * {
    // The boxes and the tree's contents are read only after the interface has settled. Each
    // mismatch below answers null, which cannot equal an installed tool, so a wrong child count,
    // control kind, box or data path fails the caller's comparison.
    EXPECT_TRUE(StepUntilIdle());
    IHolderControl *phci = th.th_hhciPropertyHolder.Get();
    if (phci == nullptr) return nullptr;
    CStaticStackArray<CGuiNode *> agn;
    guiGetChildren(phci->GetNode(), agn);
    if (agn.Count() != 1) return nullptr;
    CBaseControl *pbc = dynamic_cast<CBaseControl *>(agn[0]);
    if (pbc == nullptr || pbc->GetControlIdent() != IDENT("Control.MetaTree")) return nullptr;
    if (!(guiGetAbsoluteBox(pbc) == guiGetAbsoluteBox(phci->GetNode()))) return nullptr;
    if (!pbc->GetDataPath()->HasRoot() || pbc->GetDataPath()->GetObjectCount() != 1) return nullptr;
    // The callers compare the address itself, so the tree must edit the installed tool and not a
    // copy of it.
    return pbc->GetDataPath()->GetRoot()->GetObject(0).mp_pObject;
  };
  ASSERT_TRUE(CToolsHandler::StartTool(&th, CToolsHandler::CreateTool(IDENT("Tool.A"))));
  EXPECT_EQ(shown(), th.th_ptlDefaultTool);
  IHolderControl *phciFirst = th.th_hhciPropertyHolder.Get();
  // The holder fills the sheet, and the tree fills the holder.
  EXPECT_EQ(guiGetAbsoluteBox(phciFirst->GetNode()), (Box2l{0, 0, 64, 64}));
  ASSERT_TRUE(CToolsHandler::StartTool(&th, CToolsHandler::CreateTool(IDENT("Tool.B"))));
  EXPECT_EQ(shown(), th.th_ptlActionTool);
  EXPECT_NE(th.th_hhciPropertyHolder.Get(), phciFirst);
  // Modifier tools are not shown: the action tool stays.
  ASSERT_TRUE(CToolsHandler::StartTool(&th, CToolsHandler::CreateTool(IDENT("Tool.M1"))));
  EXPECT_EQ(shown(), th.th_ptlActionTool);
  ASSERT_TRUE(CToolsHandler::FinishTool(&th, th.th_ptlActionTool));
  EXPECT_EQ(shown(), th.th_ptlDefaultTool);
  // Only the newest holder is left in the sheet.
  guiDeleteDestroyedObjects();
  CStaticStackArray<CGuiNode *> agn;
  guiGetChildren(pgnSheet, agn);
  ASSERT_EQ(agn.Count(), 1);
  EXPECT_EQ(agn[0], th.th_hhciPropertyHolder.Get()->GetNode());
}

TEST_F(ToolsHandler, ThePropertySheetIsBlockedAndUnblockedOnceWhateverTheCallCount) {
  IHolderControl *phciSheet = MakeSheet();
  CGuiNode *pgnSheet = phciSheet->GetNode();
  CToolsHandler th;
  const IDENT idState("BlockState.InaccessibleItem");
  CCodeGuardCounter cgc;
  // Before a sheet is set both do nothing.
  CToolsHandler::BlockPropertySheet(&th);
  CToolsHandler::UnblockPropertySheet(&th);
  th.th_hhciPropertySheet = phciSheet;
  EXPECT_FALSE(guiIsNodeBlocked(pgnSheet, idState));
  CToolsHandler::BlockPropertySheet(&th);
  CToolsHandler::BlockPropertySheet(&th);
  EXPECT_TRUE(guiIsNodeBlocked(pgnSheet, idState));
  // One unblock undoes two blocks: the handler keeps a yes or no, not a count.
  CToolsHandler::UnblockPropertySheet(&th);
  EXPECT_FALSE(guiIsNodeBlocked(pgnSheet, idState));
  CToolsHandler::UnblockPropertySheet(&th);
  EXPECT_FALSE(guiIsNodeBlocked(pgnSheet, idState));
  // Another party's block is not the handler's to lift.
  guiBlockNode(pgnSheet, idState);
  // The handler has no block of its own in place now, so it leaves the sheet alone although the
  // node is blocked in the same state.
  CToolsHandler::UnblockPropertySheet(&th);
  EXPECT_TRUE(guiIsNodeBlocked(pgnSheet, idState));
  EXPECT_EQ(cgc.Count(), 0);
}

TEST_F(ToolsHandler, ACommandToolRunsInsideTheCurrentViewsEventBracket) {
  CRecordingEditor *pre = edtNewEditorWithTools();
  CTestDocument *ptd = MakeDocument(FALSE);
  MakeCurrent(ptd, pre);
  struct Case {
    const char *strWhat;
    BOOL bView;
    Strings astrJournal;
  };
  const Case acase[] = {
      {"without a current view", FALSE, {"Tool.Cmd Start", "Tool.Cmd deleted"}},
      {"with one", TRUE, {"OnBeginViewEvent", "Tool.Cmd Start", "Tool.Cmd deleted", "OnEndViewEvent"}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    // The document serves as the view here. The command is bracketed only when a current view is
    // set, and the tool is deleted inside the bracket, before OnEndViewEvent.
    guiSetCurrentView(c.bView ? ptd : nullptr);
    edtJournal().clear();
    EXPECT_TRUE(CToolsHandler::StartToolByName(IDENT("Tool.Cmd")));
    EXPECT_EQ(edtJournal(), c.astrJournal);
  }
  // The current view outlives the loop, and td_pbeCurrent would point at a deleted editor, so both
  // are reset before the editor goes.
  guiSetCurrentView(nullptr);
  ptd->td_pbeCurrent = nullptr;
  memDeleteObject(pre);
}

} // namespace
