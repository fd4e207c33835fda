// The command router augment: entries that connect with their node's activation, the walk order through the
// routers of nested nodes, the target a handler gets, and the refusals that must leave no half-connected entry.

#include "core/base/Memory.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/EventRegulator.h"
#include "gui/core/GuiNode.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs command router augments on real nodes in a started GUI and checks them from two sides: the
// entries inside the augment and the calls that commands or keys bring about. MakeHandler's
// handlers run RunRecord, which logs the name in its CRecord target and returns that record's
// answer, so a test steers a walk by the answers and reads its order from the log. Such an entry
// needs its record set as target before a command can reach it. The log, the refused router and
// the seen target are globals that SetUp resets before each test.
constexpr INDEX SC_ENTER = 0x1C;
// The same key in the numbering BindShortcut takes, while PressKeys takes the scan code above. The
// Enter check passes only if the keyboard path turns one into the other.
constexpr ULONG KEY_ENTER = 101;

// The function-local static is built on first use, and callers get a reference, so clearing,
// appending and comparing all act on one list.
std::vector<std::string> &AugmentCalls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// The target every test handler gets: it names itself and answers as told.
struct CRecord {
  std::string r_strName;
  // 0 sends the walk on to the next router, 1 ends it as handled.
  INDEX r_iAnswer = 0;
};

// Logs before answering, so a handler that declines shows up too. The cast is unchecked: an entry
// without SetRouterTarget hands over its node, which must not be read as a CRecord.
INDEX RunRecord(void *pvTarget) {
  CRecord *pr = static_cast<CRecord *>(pvTarget);
  AugmentCalls().push_back(pr->r_strName);
  return pr->r_iAnswer;
}

CGuiNode *g_pgnTargetSeen = nullptr;
// Answers 1 so that the command counts as handled and the caller can tell a run from a miss.
INDEX NoteNodeTarget(void *pvTarget) {
  g_pgnTargetSeen = static_cast<CGuiNode *>(pvTarget);
  return 1;
}

// A handler registered under its name with "Cmd" running RunRecord.
CCommandHandler *MakeHandler(const char *strName) {
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(strName));
  CCommandHandler::RegisterCommand(pch, "Cmd", "", &RunRecord, nullptr);
  return pch;
}

// Searches the augment's own entry list by handler name, which also shows entries that are not
// connected. It returns null for an unknown name, and the callers dereference the result at once,
// so they must ask only for entries already added.
CNodeCommandRouter *Entry(ICommandRouterAugment *pi, const char *strId) {
  CCommandRouterAugment *pcra = static_cast<CCommandRouterAugment *>(pi->goi_pgo);
  for (INDEX i = 0; i < pcra->cra_cncrRouters.Count(); i++) {
    if (pcra->cra_cncrRouters[i]->ncr_idCommandHandler == IDENT(strId)) return pcra->cra_cncrRouters[i];
  }
  return nullptr;
}

CCommandRouter *g_pcrAugmentRefused = nullptr;
// Refuses the one router in g_pcrAugmentRefused. With null there every router passes, so a test
// can change or lift the refusal without registering the regulator again.
class CRefusingRegulator : public CCommandRegulator {
public:
  BOOL AllowsCommands(CCommandRouter *pcr) override { return pcr != g_pcrAugmentRefused; }
};

class CommandRouterAugment : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    AugmentCalls().clear();
    g_pgnTargetSeen = nullptr;
    g_pcrAugmentRefused = nullptr;
  }
  CGuiNode *MakeNode(CGuiNode *pgnParent, const char *strId) {
    return guiCreatePlainNode(pgnParent, CGNodeRect(Box2l{0, 0, 10, 10}), IDENT(strId))->GetNode();
  }
};

// Takes one augment through a chain of steps. Each step starts from the connections the previous
// one left, so the order of the table matters.
TEST_F(CommandRouterAugment, EntriesFollowTheNodesActivation) {
  StartEngineGui(64, 64);
  CGuiNode *pgn = MakeNode(guiGetRootNode(), "Node");
  ICommandRouterAugment *pi = guiGetCommandRouterAugment(pgn);
  ASSERT_NE(pi, nullptr);
  // The find call returns the existing augment. Asking guiGetCommandRouterAugment a second time
  // for the same node yields null, as RefusalsChangeNothing checks.
  EXPECT_EQ(guiFindCommandRouterAugment(pgn), pi);
  CCommandRouter *pcrGlobal = guiGetGlobalCommandRouter();
  CRecord rAuto{"auto", 0}, rManual{"manual", 0};
  // The last argument ties an entry to Event.Activate: TRUE here connects it with the node, FALSE
  // below leaves it to ActivateRouter.
  pi->AddHandlerRouter(pcrGlobal, 1000, FALSE, MakeHandler("Handler.Auto"), IDENT("Handler.Auto"), TRUE);
  pi->AddHandlerRouter(pcrGlobal, 900, FALSE, MakeHandler("Handler.Manual"), IDENT("Handler.Manual"), FALSE);
  // The entry's router exists as soon as the entry is added, before anything connects it.
  EXPECT_EQ(pi->GetRouter(), Entry(pi, "Handler.Auto")->ncr_pcrRouter);
  pi->SetRouterTarget(IDENT("Handler.Auto"), &rAuto);
  pi->SetRouterTarget(IDENT("Handler.Manual"), &rManual);

  struct Step {
    const char *strName;
    // Lambdas without captures convert to plain function pointers, so the node and the augment
    // have to come in as parameters.
    void (*pfDo)(CGuiNode *pgn, ICommandRouterAugment *pi);
    BOOL bAuto, bManual; // connected afterwards
  };
  const Step asteps[] = {
      {"added entries wait", [](CGuiNode *, ICommandRouterAugment *) {}, FALSE, FALSE},
      {"activation connects the auto entry",
       [](CGuiNode *pgn, ICommandRouterAugment *) { guiSendEvent(pgn, IDENT("Event.Activate")); }, TRUE, FALSE},
      {"the manual entry by name",
       [](CGuiNode *, ICommandRouterAugment *pi) { pi->ActivateRouter(IDENT("Handler.Manual")); }, TRUE, TRUE},
      {"deactivation leaves the manual entry",
       [](CGuiNode *pgn, ICommandRouterAugment *) { guiSendEvent(pgn, IDENT("Event.Deactivate")); }, FALSE, TRUE},
      {"the empty name disconnects all", [](CGuiNode *, ICommandRouterAugment *pi) { pi->DeactivateRouter(IDENT()); },
       FALSE, FALSE},
      {"the empty name connects all", [](CGuiNode *, ICommandRouterAugment *pi) { pi->ActivateRouter(IDENT()); },
       TRUE, TRUE},
      {"termination disconnects all", [](CGuiNode *pgn, ICommandRouterAugment *) {
         guiSendEvent(pgn, IDENT("Event.Terminate"));
       }, FALSE, FALSE},
  };
  for (const Step &st : asteps) {
    SCOPED_TRACE(st.strName);
    st.pfDo(pgn, pi);
    EXPECT_EQ(Entry(pi, "Handler.Auto")->ncr_bConnected, st.bAuto);
    EXPECT_EQ(Entry(pi, "Handler.Manual")->ncr_bConnected, st.bManual);
    // Checks the parent's list besides the entry's own flag, so a flag that changes without a real
    // attachment is caught. FindSubRouter gives an index or -1, so 0 already means attached.
    EXPECT_EQ(CCommandRouter::FindSubRouter(pcrGlobal, IDENT("Handler.Auto")) >= 0, st.bAuto != FALSE);
    EXPECT_EQ(CCommandRouter::FindSubRouter(pcrGlobal, IDENT("Handler.Manual")) >= 0, st.bManual != FALSE);
    // Connected entries are asked in priority order: the auto entry (1000) before the manual one (900).
    AugmentCalls().clear();
    // Both records answer 0, so the walk passes the first handler and reaches the second. An
    // answer of 1 from the auto entry would keep "manual" out of the log.
    guiExecuteCommand(IDENT("Cmd"));
    std::vector<std::string> astrExpected;
    if (st.bAuto) astrExpected.push_back("auto");
    if (st.bManual) astrExpected.push_back("manual");
    EXPECT_EQ(AugmentCalls(), astrExpected);
  }
}

// Hangs two routers of the child under the parent's router, one on each side of its own handler.
// The third argument of the add calls picks the side: FALSE is asked before the parent's handler,
// TRUE after it.
TEST_F(CommandRouterAugment, CommandsAndEnterWalkPreOwnPostOfNestedNodes) {
  StartEngineGui(64, 64);
  CGuiNode *pgnParent = MakeNode(guiGetRootNode(), "Parent");
  CGuiNode *pgnChild = MakeNode(pgnParent, "Child");
  ICommandRouterAugment *piParent = guiGetCommandRouterAugment(pgnParent);
  ICommandRouterAugment *piChild = guiGetCommandRouterAugment(pgnChild);
  ASSERT_NE(piChild, nullptr);
  CRecord rParent{"parent"}, rPre{"child pre"}, rPost{"child post"};
  piParent->AddHandlerRouter(guiGetGlobalCommandRouter(), 500, FALSE, MakeHandler("Handler.Parent"),
                             IDENT("Handler.Parent"), TRUE);
  // Without a target the child's routers hang under its parent's first router.
  guiCreateCommandHandler(IDENT("Handler.Pre"));
  CCommandHandler *pchPre = guiFindCommandHandler(IDENT("Handler.Pre"));
  CCommandHandler::RegisterCommand(pchPre, "Cmd", "", &RunRecord, nullptr);
  // Only this handler gets a key binding, so the Enter check at the end can reach no other record.
  CCommandHandler::BindShortcut(pchPre, "Cmd", "Binding.Enter", KEY_ENTER, CAE_DIRECT_KEYPRESS, nullptr);
  piChild->AddRouter(nullptr, 1000, FALSE, IDENT("Handler.Pre"), TRUE); // found by its registered name
  piChild->AddHandlerRouter(nullptr, 10, TRUE, MakeHandler("Handler.Post"), IDENT("Handler.Post"), TRUE);
  piParent->SetRouterTarget(IDENT("Handler.Parent"), &rParent);
  piChild->SetRouterTarget(IDENT("Handler.Pre"), &rPre);
  piChild->SetRouterTarget(IDENT("Handler.Post"), &rPost);
  guiSendEvent(pgnParent, IDENT("Event.Activate"));
  // An entry added with a null target looks for its parent router when it connects, which happens
  // here. The parent's entry must have been added by then.
  guiSendEvent(pgnChild, IDENT("Event.Activate"));
  CCommandRouter *pcrParent = piParent->GetRouter();
  // Both child routers must hang under the parent's router, or the call orders in the table would
  // prove nothing about nesting.
  ASSERT_EQ(Entry(piChild, "Handler.Pre")->ncr_pcrRouter->cr_pcrTarget, pcrParent);
  ASSERT_EQ(Entry(piChild, "Handler.Post")->ncr_pcrRouter->cr_pcrTarget, pcrParent);

  CRefusingRegulator *prg = memNew<CRefusingRegulator>();
  IEventController::AddRegulator(guiGetCommandController(), prg, 1, FALSE);
  struct Case {
    const char *strName;
    INDEX iPre, iParent, iPost; // answers of the three records
    ULONG ulParentFlags;        // added to the parent's router
    BOOL bRefuseParent;         // the regulator refuses the parent's router
    // 1 means some handler ran the command, 0 that nobody did, and -1 that it was blocked.
    INDEX iExpected;
    std::vector<std::string> astrCalls;
  };
  const Case acases[] = {
      {"nobody runs it", 0, 0, 0, 0, FALSE, 0, {"child pre", "parent", "child post"}},
      {"the pre-router first", 1, 1, 1, 0, FALSE, 1, {"child pre"}},
      {"the parent's own handler", 0, 1, 1, 0, FALSE, 1, {"child pre", "parent"}},
      {"the post-router last", 0, 0, 1, 0, FALSE, 1, {"child pre", "parent", "child post"}},
      {"an unhandled command blocked", 0, 0, 0, CRF_BLOCK_COMMANDS, FALSE, -1, {"child pre", "parent", "child post"}},
      {"the refused router's handler is skipped", 0, 1, 0, 0, TRUE, 0, {"child pre", "child post"}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    rPre.r_iAnswer = c.iPre;
    rParent.r_iAnswer = c.iParent;
    rPost.r_iAnswer = c.iPost;
    const ULONG ulOldFlags = pcrParent->cr_ulFlags;
    // The block on the parent's router takes effect only after the whole walk: with three answers
    // of 0 all three records are still called, and the result turns from 0 into -1.
    pcrParent->cr_ulFlags |= c.ulParentFlags;
    // A refusal covers only the router's own handler, and its sub-routers are still asked. In the
    // refusal case the parent would answer 1, yet the log holds just the two child names and the
    // result is 0.
    g_pcrAugmentRefused = c.bRefuseParent ? pcrParent : nullptr;
    AugmentCalls().clear();
    EXPECT_EQ(guiExecuteCommand(IDENT("Cmd")), c.iExpected);
    EXPECT_EQ(AugmentCalls(), c.astrCalls);
    // The router lives on through all cases, so a flag left set would change the results of the
    // next one.
    pcrParent->cr_ulFlags = ulOldFlags;
  }
  g_pcrAugmentRefused = nullptr;
  // The controller has to let go of the regulator before it is deleted, or later commands would
  // consult freed memory.
  IEventController::RemoveRegulator(guiGetCommandController(), prg);
  memDeleteObject(prg);

  // Enter typed on the keyboard fires the binding of the child's pre-router.
  rPre.r_iAnswer = 1;
  AugmentCalls().clear();
  PressKeys({SC_ENTER});
  EXPECT_EQ(AugmentCalls(), (std::vector<std::string>{"child pre"}));
}

TEST_F(CommandRouterAugment, TheHandlerGetsTheNodeUnlessATargetIsSet) {
  StartEngineGui(64, 64);
  CGuiNode *pgn = MakeNode(guiGetRootNode(), "Node");
  ICommandRouterAugment *pi = guiGetCommandRouterAugment(pgn);
  CCommandHandler *pch = guiCreateCommandHandler(IDENT("Handler.Node"));
  CCommandHandler::RegisterCommand(pch, "Command.Note", "", &NoteNodeTarget, nullptr);
  pi->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT("Handler.Node"), FALSE);
  pi->ActivateRouter(IDENT("Handler.Node"));
  // No target has been set yet, so the handler receives the augment's node.
  EXPECT_EQ(guiExecuteCommand(IDENT("Command.Note")), 1);
  EXPECT_EQ(g_pgnTargetSeen, pgn);
  CGuiNode *pgnOther = MakeNode(guiGetRootNode(), "Other");
  // Replaces the target while the entry is connected. The next command sees the new one without a
  // reconnect.
  pi->SetRouterTarget(IDENT("Handler.Node"), pgnOther);
  EXPECT_EQ(guiExecuteCommand(IDENT("Command.Note")), 1);
  EXPECT_EQ(g_pgnTargetSeen, pgnOther);
  // The target only decides what the handler gets. The router still belongs to the node that holds
  // the augment.
  EXPECT_EQ(CCommandRouter::GetOwnerNode(pi->GetRouter()), pgn);
}

// Checks the ancestor search that replaces a null target. It runs on each connection, so the test
// disconnects and reconnects an entry whenever the surroundings have changed.
TEST_F(CommandRouterAugment, TheNearestAncestorWithTheAugmentGivesTheParent) {
  StartEngineGui(64, 64);
  CGuiNode *pgnGrand = MakeNode(guiGetRootNode(), "Grand");
  CGuiNode *pgnParent = MakeNode(pgnGrand, "Parent");
  CGuiNode *pgnChild = MakeNode(pgnParent, "Child");
  ICommandRouterAugment *piGrand = guiGetCommandRouterAugment(pgnGrand);
  piGrand->AddHandlerRouter(guiGetGlobalCommandRouter(), 1, FALSE, MakeHandler("Handler.Grand"),
                            IDENT("Handler.Grand"), FALSE);
  ICommandRouterAugment *piChild = guiGetCommandRouterAugment(pgnChild);
  piChild->AddHandlerRouter(nullptr, 1, FALSE, MakeHandler("Handler.Child"), IDENT("Handler.Child"), FALSE);
  piChild->ActivateRouter(IDENT("Handler.Child"));
  // Parent has no augment at this point, so the search passes over it and ends at Grand.
  EXPECT_EQ(Entry(piChild, "Handler.Child")->ncr_pcrRouter->cr_pcrTarget, piGrand->GetRouter());

  // A freed target router counts as none: the entry falls back to the ancestor.
  piChild->DeactivateRouter(IDENT("Handler.Child"));
  CCommandRouter *pcrGone = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  piChild->AddHandlerRouter(pcrGone, 1, FALSE, MakeHandler("Handler.Late"), IDENT("Handler.Late"), FALSE);
  // Freed between adding and activating, so the entry still remembers a target that no longer
  // exists when it connects.
  guiDestroyCommandRouter(pcrGone);
  piChild->ActivateRouter(IDENT("Handler.Late"));
  EXPECT_EQ(Entry(piChild, "Handler.Late")->ncr_pcrRouter->cr_pcrTarget, piGrand->GetRouter());

  // The search stops at the first ancestor with the augment even when it has no router.
  ICommandRouterAugment *piParent = guiGetCommandRouterAugment(pgnParent);
  ASSERT_NE(piParent, nullptr);
  CCodeGuardWatch cgw;
  piChild->DeactivateRouter(IDENT("Handler.Late"));
  // Grand still has a router, but Parent's new, empty augment now ends the search first. The
  // connection fails with one report, and the count of 1 also shows that the disconnect before it
  // was silent.
  piChild->ActivateRouter(IDENT("Handler.Late"));
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_FALSE(Entry(piChild, "Handler.Late")->ncr_bConnected);
}

// Starts from a single unconnected entry and tries one refused call after another. Each must
// report exactly once and leave that entry alone and unconnected, so every case meets the same
// state.
TEST_F(CommandRouterAugment, RefusalsChangeNothing) {
  StartEngineGui(64, 64);
  CGuiNode *pgn = MakeNode(guiGetRootNode(), "Lonely");
  ICommandRouterAugment *pi = guiGetCommandRouterAugment(pgn);
  CCommandHandler *pch = MakeHandler("Handler.Once");

  struct Case {
    const char *strName;
    void (*pfDo)(ICommandRouterAugment *pi, CCommandHandler *pch);
  };
  const Case acases[] = {
      {"a second augment", [](ICommandRouterAugment *pi, CCommandHandler *) {
         EXPECT_EQ(guiGetCommandRouterAugment(IGNAugment::GetNode(pi)), nullptr);
       }},
      {"an unregistered handler name",
       [](ICommandRouterAugment *pi, CCommandHandler *) { pi->AddRouter(nullptr, 1, FALSE, IDENT("Nobody"), TRUE); }},
      {"a repeated name by registry",
       [](ICommandRouterAugment *pi, CCommandHandler *) { pi->AddRouter(nullptr, 1, FALSE, IDENT("Handler.Once"), TRUE); }},
      {"a repeated name by handler", [](ICommandRouterAugment *pi, CCommandHandler *pch) {
         pi->AddHandlerRouter(nullptr, 1, FALSE, pch, IDENT("Handler.Once"), TRUE);
       }},
      {"a null handler", [](ICommandRouterAugment *pi, CCommandHandler *) {
         // The name is new and not empty, which leaves the null handler as the only ground for
         // refusal.
         pi->AddHandlerRouter(nullptr, 1, FALSE, nullptr, IDENT("Handler.Null"), TRUE);
       }},
      {"an empty name", [](ICommandRouterAugment *pi, CCommandHandler *pch) {
         // An empty name stands for all entries when activating or deactivating, so no entry may
         // carry it.
         pi->AddHandlerRouter(nullptr, 1, FALSE, pch, IDENT(), TRUE);
       }},
      {"activating an unknown name", [](ICommandRouterAugment *pi, CCommandHandler *) {
         pi->ActivateRouter(IDENT("Nobody"));
       }},
      {"deactivating an unknown name", [](ICommandRouterAugment *pi, CCommandHandler *) {
         pi->DeactivateRouter(IDENT("Nobody"));
       }},
      {"no parent router anywhere", [](ICommandRouterAugment *pi, CCommandHandler *) {
         pi->ActivateRouter(IDENT("Handler.Once"));
       }},
      {"disconnecting what never connected", [](ICommandRouterAugment *pi, CCommandHandler *) {
         pi->DeactivateRouter(IDENT("Handler.Once"));
       }},
  };
  // Marked to connect on activation, but this test sends no Event.Activate, so it stays
  // unconnected unless a case wrongly connects it.
  pi->AddRouter(nullptr, 1, FALSE, IDENT("Handler.Once"), TRUE);
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CCodeGuardWatch cgw; // every call site may report again
    c.pfDo(pi, pch);
    EXPECT_EQ(cgw.Count(), 1);
    CCommandRouterAugment *pcra = static_cast<CCommandRouterAugment *>(pi->goi_pgo);
    // Has to stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(pcra->cra_cncrRouters.Count(), 1);
    EXPECT_FALSE(pcra->cra_cncrRouters[0]->ncr_bConnected);
  }
}

CGuiNode *g_pgnAccelerated = nullptr;
// Keeps the node for the direct key press alone, so other keyboard events that reach the hook
// cannot overwrite it.
INDEX NoteAcceleratorKey(CGuiNode *pgn, KeyboardEventType ket, INDEX, INDEX) {
  if (ket == KET_DIRECT_KEY_PRESS) g_pgnAccelerated = pgn;
  return 1;
}

// The handler has a command but no shortcut, so the key finds no binding and goes on to the
// accelerators of the node that owns the router.
TEST_F(CommandRouterAugment, KeysReachTheNodesAcceleratorsThroughItsRouter) {
  StartEngineGui(64, 64);
  CGuiNode *pgn = MakeNode(guiGetRootNode(), "Node");
  ICommandRouterAugment *pi = guiGetCommandRouterAugment(pgn);
  pi->AddHandlerRouter(guiGetGlobalCommandRouter(), 1000, FALSE, MakeHandler("Handler.Keys"), IDENT("Handler.Keys"),
                       TRUE);
  guiSendEvent(pgn, IDENT("Event.Activate"));
  // SetUp does not reset this pointer, so the test clears it before pressing the key.
  g_pgnAccelerated = nullptr;
  const FNodeAcceleratorKey pfOld = guiSetNodeAcceleratorKeyHook(&NoteAcceleratorKey);
  PressKeys({0x1E}); // A: no shortcut of anyone
  // The hook is global, so the previous one goes back in as soon as the key has been handled.
  guiSetNodeAcceleratorKeyHook(pfOld);
  EXPECT_EQ(g_pgnAccelerated, pgn);
}

TEST_F(CommandRouterAugment, DestroyingTheNodeFreesItsRouters) {
  StartEngineGui(64, 64);
  CGuiNode *pgn = MakeNode(guiGetRootNode(), "Node");
  ICommandRouterAugment *pi = guiGetCommandRouterAugment(pgn);
  pi->AddHandlerRouter(guiGetGlobalCommandRouter(), 1000, FALSE, MakeHandler("Handler.Gone"), IDENT("Handler.Gone"),
                       TRUE);
  guiSendEvent(pgn, IDENT("Event.Activate"));
  // Held as a handle because a plain pointer could not be checked once the router is freed. The
  // assertion below proves it resolves first, so the null at the end really comes from the
  // destruction.
  const CCommandRouterHandle hcr(pi->GetRouter());
  ASSERT_NE(hcr.Get(), nullptr);
  guiDestroyNode(pgn);
  StepUntilIdle();
  EXPECT_EQ(CCommandRouter::FindSubRouter(guiGetGlobalCommandRouter(), IDENT("Handler.Gone")), -1);
  EXPECT_EQ(hcr.Get(), nullptr);
  // The entry never got a CRecord as target, so RunRecord must not be reached. 0 shows that no
  // router is left to lead the command there.
  EXPECT_EQ(guiExecuteCommand(IDENT("Cmd")), 0);
}

} // namespace
