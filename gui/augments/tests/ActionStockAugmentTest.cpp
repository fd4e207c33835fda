// The action stock augment: the age that every change raises (and the default action does not), the order of
// the actions, execution through a command or a message with the action's arguments, lookups of an action the
// stock lacks, and the close augment's stock action that closes its node.

#include "core/resources/Handle.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/CloseAugments.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the handlers saw: the first argument of the call and the depth of the argument stack.
struct CSeen {
  // Cleared by assigning a new CSeen, so 0 calls means that neither handler ran since the last
  // clearing.
  INDEX se_ctCalls = 0;
  // Stays -1 when no handler ran, and is set to -1 by a call that came without arguments.
  INDEX se_iArgument = -1;
  INDEX se_iDepth = 0;
};
// Shared by both handlers and global, because they are plain functions that ignore the context
// they are registered with. A test that counts calls clears it just before the execution it
// measures.
CSeen g_seen;

// Has to run inside a handler: the action's arguments are on the stack only while the action
// executes, so depth and argument are copied out here for the test to compare afterwards.
void See() {
  g_seen.se_ctCalls++;
  g_seen.se_iDepth = guiGetCmdArgDepth();
  g_seen.se_iArgument = guiGetCmdArgCount() > 0 ? guiGetCmdArgINDEX(0) : -1;
  guiCmdArgsOK();
}
// Answers 1, which the execution test expects back as TRUE; the message handler's 7 tells the two
// paths apart.
INDEX HandleCommand(void *) {
  See();
  return 1;
}
// The message's answer is whatever the node's handler answers: 7 here.
INDEX HandleMessage(void *, CGuiObject *) {
  See();
  return 7;
}

// Turns the idents into strings in the stock's own order, keeping duplicates, so that one vector
// comparison checks content, order and count.
std::vector<std::string> Idents(IActionStockAugment *pias) {
  CStaticStackArray<IDENT> aid;
  pias->GetActionIdents(aid);
  std::vector<std::string> astr;
  for (INDEX i = 0; i < aid.Count(); i++) astr.push_back(aid[i].ConstData());
  return astr;
}

class ActionStock : public CAugmentTest {
protected:
  void SetUp() override {
    CAugmentTest::SetUp();
    g_seen = CSeen();
    pgnN = Node("N", nullptr, Box2l{0, 0, 30, 30});
    pias = guiObtainActionStockAugment(pgnN);
    ASSERT_NE(pias, nullptr);
  }
  CGuiNode *pgnN = nullptr;
  IActionStockAugment *pias = nullptr;
};

TEST_F(ActionStock, EveryChangeRaisesTheAgeAndTheDefaultActionDoesNot) {
  EXPECT_EQ(guiObtainActionStockAugment(pgnN), pias) << "obtained again: the same augment";
  EXPECT_EQ(guiFindActionStockAugment(pgnN), pias);
  // Attaching the stock and obtaining it a second time leave the age at 0, so the ages below count
  // only the steps.
  EXPECT_EQ(pias->GetAge(), 0u);
  // Each step and the age after it, worked from the rules: an addition raises by 5, a setter by 1.
  struct Case {
    // Both the label in a failure and the key that selects the step in the loop below. A name that
    // matches no branch does nothing, and the age check then fails, except for the default action,
    // which expects no change and is covered by GetDefaultAction after the loop.
    const char *strStep;
    ULONG ulAge;
  };
  // The ages accumulate, so the order of the rows matters: three additions give 3 * 5 = 15, four
  // setters bring it to 19, and the default action leaves it at 19.
  const Case acase[] = {{"add A", 5}, {"add B", 10}, {"add C", 15}, {"caption of B", 16}, {"icon of C", 17},
                        {"message of A", 18}, {"arguments of A", 19}, {"default action", 19}};
  CCmdArgHolder cah(INDEX(3));
  for (const Case &c : acase) {
    const std::string str = c.strStep;
    if (str == "add A") pias->AddAction("&A", IDENT("Message.A"), nullptr, IDENT("Icon.A"), IDENT("A"));
    if (str == "add B") pias->AddAction("&B", IDENT("Message.B"), nullptr, IDENT("Icon.B"), IDENT("B"));
    if (str == "add C") pias->AddAction("&C", IDENT("Message.C"), nullptr, IDENT("Icon.C"), IDENT("C"));
    if (str == "caption of B") pias->SetCaption(IDENT("B"), "B&2");
    if (str == "icon of C") pias->SetIcon(IDENT("C"), IDENT("Icon.C2"));
    if (str == "message of A") pias->SetMessage(IDENT("A"), IDENT("Message.A2"));
    if (str == "arguments of A") pias->SetArgList(IDENT("A"), cah.cah_pcalList);
    if (str == "default action") pias->SetDefaultAction(IDENT("B"));
    EXPECT_EQ(pias->GetAge(), c.ulAge) << c.strStep;
  }
  // The setters changed B, C and A in that order, yet the list keeps the order of the additions.
  EXPECT_EQ(Idents(pias), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(pias->GetDefaultAction(), IDENT("B"));
  EXPECT_STREQ(pias->GetCaption(IDENT("B")).ConstData(), "B&2");
  EXPECT_EQ(pias->GetIcon(IDENT("C")), IDENT("Icon.C2"));
  EXPECT_EQ(pias->GetMessage(IDENT("A")), IDENT("Message.A2"));
  ASSERT_NE(pias->GetArgList(IDENT("A")), nullptr);
  EXPECT_NE(pias->GetArgList(IDENT("A")), cah.cah_pcalList) << "the stock keeps its own copy";
  EXPECT_EQ(pias->GetArgList(IDENT("A"))->Count(), 1);
  // B was added with a null list, and setting A's arguments did not touch it.
  EXPECT_EQ(pias->GetArgList(IDENT("B")), nullptr);
}

// Idents need not be unique within a stock. A lookup by ident stops at the older action, so the
// newer one's settings are read from the augment's list directly.
TEST_F(ActionStock, ANamesakeKeepsItsOwnSettingsAndTheOlderOneAnswersLookups) {
  pias->AddAction("&Old", IDENT("Message.Old"), nullptr, IDENT("Icon.Old"), IDENT("A"));
  pias->AddAction("&New", IDENT("Message.New"), nullptr, IDENT("Icon.New"), IDENT("A"));
  // The second A counts as a full addition, 2 * 5 = 10, and does not overwrite the first.
  EXPECT_EQ(pias->GetAge(), 10u);
  EXPECT_EQ(Idents(pias), (std::vector<std::string>{"A", "A"}));
  EXPECT_STREQ(pias->GetCaption(IDENT("A")).ConstData(), "&Old");
  CActionStockAugment *pasa = static_cast<CActionStockAugment *>(IGuiObject::GetObject(pias));
  ASSERT_EQ(pasa->asa_csaActionList.Count(), 2);
  EXPECT_STREQ(pasa->asa_csaActionList[1]->sa_strCaption.ConstData(), "&New");
  EXPECT_EQ(pasa->asa_csaActionList[1]->sa_idMessage, IDENT("Message.New"));
  EXPECT_EQ(pasa->asa_csaActionList[1]->sa_idIcon, IDENT("Icon.New"));
}

TEST_F(ActionStock, ExecutionRunsTheCommandFirstElseSendsTheMessageWithTheArguments) {
  CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Command.Test.Stock", "Stock", &HandleCommand,
                                   nullptr);
  guiSubscribeEvent(pgnN, IDENT("Message.Test.Stock"), nullptr, &HandleMessage);
  struct Case {
    const char *strName;
    const char *strCommand; // set after the message, "" for none
    const char *strMessage; // "" for none
    BOOL bCommandAfterwardsMessage; // SetMessage after the command: it empties the command
    // Compared as a number, not as a truth value: a message's answer comes back unchanged, hence
    // the 7 in two rows.
    BOOL bResult;
    INDEX ctCalls;
  };
  // The second row shows that a command excludes the message even when nobody handles it: the
  // result is FALSE with 0 calls, although N would answer the message. In the fourth row the same
  // command is emptied by the later SetMessage, so the message is sent and 7 comes back.
  const Case acase[] = {
      {"a handled command", "Command.Test.Stock", "Message.Test.Stock", FALSE, TRUE, 1},
      {"a command nobody handles", "Command.Test.Nobody", "Message.Test.Stock", FALSE, FALSE, 0},
      {"a message: the handler's answer", "", "Message.Test.Stock", FALSE, 7, 1},
      {"a message set after the command replaces it", "Command.Test.Nobody", "Message.Test.Stock", TRUE, 7, 1},
      {"neither", "", "", FALSE, FALSE, 0},
  };
  INDEX iCase = 0;
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    g_seen = CSeen();
    // All cases add to the same stock, so each needs its own ident, Action0 to Action4; with a
    // repeated one the lookups would find the action of an earlier case.
    const IDENT idAction(("Action" + std::to_string(iCase++)).c_str());
    CCmdArgHolder cah(INDEX(42));
    pias->AddAction("x", IDENT(c.strMessage), cah.cah_pcalList, IDENT(), idAction);
    if (c.strCommand[0] != 0) pias->SetCommand(idAction, IDENT(c.strCommand));
    if (c.bCommandAfterwardsMessage) {
      pias->SetMessage(idAction, IDENT(c.strMessage));
      EXPECT_TRUE(pias->GetCommand(idAction).IsEmpty());
    }
    // Taken before the execution as the base for two checks: the handler must see one level more,
    // and afterwards the depth must be back here, also in the cases where no handler runs.
    const INDEX iDepth = guiGetCmdArgDepth();
    EXPECT_EQ(pias->ExecuteAction(idAction), c.bResult);
    EXPECT_EQ(g_seen.se_ctCalls, c.ctCalls);
    if (c.ctCalls > 0) {
      EXPECT_EQ(g_seen.se_iArgument, 42) << "the action's arguments are on top of the stack";
      EXPECT_EQ(g_seen.se_iDepth, iDepth + 1);
    }
    EXPECT_EQ(guiGetCmdArgDepth(), iDepth) << "popped again";
  }
}

// Two rounds of four operations make eight failing calls but only four reports, because the second
// round repeats operations already reported. Each getter still returns an empty value.
TEST_F(ActionStock, AnActionTheStockLacksIsReportedOncePerOperationAndChangesNothing) {
  pias->AddAction("&A", IDENT("Message.A"), nullptr, IDENT(), IDENT("A"));
  CGuardWatch gw;
  for (int i = 0; i < 2; i++) {
    pias->SetCaption(IDENT("Z"), "z");
    EXPECT_STREQ(pias->GetCaption(IDENT("Z")).ConstData(), "");
    EXPECT_TRUE(pias->GetMessage(IDENT("Z")).IsEmpty());
    EXPECT_FALSE(pias->ExecuteAction(IDENT("Z")));
  }
  EXPECT_EQ(gw.Count(), 4) << "one report for each of the four operations";
  // 5 is the one addition of A; the two refused SetCaption calls did not raise the age.
  EXPECT_EQ(pias->GetAge(), 5u);
  EXPECT_EQ(guiFindActionStockAugment(Node("M", nullptr, Box2l{40, 0, 50, 10})), nullptr);
}

// Attaching the close augment is enough to give the node a stock holding the close action. That
// action works through a message alone, with no command and no arguments.
TEST_F(ActionStock, TheCloseAugmentsActionClosesItsNode) {
  CGuiNode *pgnQ = Node("Q", nullptr, Box2l{32, 0, 62, 40});
  ASSERT_NE(guiAttachCloseAugment(pgnQ), nullptr);
  IActionStockAugment *piQ = guiFindActionStockAugment(pgnQ);
  ASSERT_NE(piQ, nullptr);
  const IDENT idClose("StockAction.CloseNodeRequest");
  EXPECT_EQ(Idents(piQ), (std::vector<std::string>{"StockAction.CloseNodeRequest"}));
  EXPECT_STREQ(piQ->GetCaption(idClose).ConstData(), "&Close");
  EXPECT_EQ(piQ->GetIcon(idClose), IDENT("Icon.Close_Enabled"));
  EXPECT_EQ(piQ->GetMessage(idClose), IDENT("Message.CloseRequest"));
  EXPECT_TRUE(piQ->GetCommand(idClose).IsEmpty());
  EXPECT_EQ(piQ->GetArgList(idClose), nullptr);
  // Taken while the node is alive: the raw pointer must not be used once the node is gone, whereas
  // the handle then reads null.
  const Handle<CGuiNode> hgnQ(pgnQ);
  EXPECT_EQ(piQ->ExecuteAction(idClose), TRUE) << "the close request is taken";
  // The node's end is checked only after the GUI has been stepped until idle, not straight after
  // the request is taken.
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(hgnQ.Get(), nullptr);
}


// The names other layers call: Find answers the node's stock without making one, Execute runs an action.
TEST_F(ActionStock, TheForwardersFindTheStockAndExecuteItsActions) {
  EXPECT_EQ(IActionStockAugment::Find(pgnN), pias);
  CGuiNode *pgnBare = Node("Bare", nullptr, Box2l{0, 0, 10, 10});
  EXPECT_EQ(IActionStockAugment::Find(pgnBare), nullptr);
  // Asked again after Find, to show that the failed lookup did not attach a stock as
  // guiObtainActionStockAugment would.
  EXPECT_EQ(guiFindActionStockAugment(pgnBare), nullptr) << "nothing was attached";
  guiSubscribeEvent(pgnN, IDENT("Message.Test.Stock"), nullptr, &HandleMessage);
  pias->AddAction("x", IDENT("Message.Test.Stock"), nullptr, IDENT(), IDENT("Action.Forwarded"));
  g_seen = CSeen();
  // Execute passes on the handler's own answer, 7, just as ExecuteAction does.
  EXPECT_EQ(pias->Execute(IDENT("Action.Forwarded")), 7);
  EXPECT_EQ(g_seen.se_ctCalls, 1);
}

} // namespace
