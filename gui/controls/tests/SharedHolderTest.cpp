// The shared holder on a running GUI: adding items (each in a holder control that fills it), its own
// visibility or blocked state following its items' in the next scheduled pass, the state messages it listens
// to, items that terminate (the holder goes with its last one) and the order of the items after a removal.

#include "core/resources/Handle.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/CloseAugments.h"
#include "gui/controls/SharedHolder.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/AuxiliaryNodes.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"

#include <gtest/gtest.h>

namespace {

// One shared identifier for the state that these tests block items with and look for on the
// holders.
const IDENT &Inaccessible() {
  static const IDENT s_id("BlockState.InaccessibleItem");
  return s_id;
}

class SharedHolderTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    StartGui(128, 128);
  }
  // Returns null if the node cannot be made, so callers assert before they use it. The rectangle
  // makes the holder 110 - 10 = 100 pixels wide and high.
  static ISharedHolder *MakeHolder(CGuiNode *pgnParent, const char *strName, BOOL bAutoHide = FALSE) {
    ISharedHolder *pish = guiCreateAuxiliaryNodeOf<ISharedHolder>(
        IDENT("AuxNode.SharedHolder"), pgnParent, IDENT(strName),
        [](ISharedHolder *pi) { pi->SetRelativeRect(CGNodeRect(10, 10, 110, 110)); });
    if (pish != nullptr) ISharedHolder::SetAutoHide(pish, bAutoHide);
    return pish;
  }
  // Items start under the root at 20 x 20. AddItem later moves them under a holder control.
  static CGuiNode *Item(const char *strName) {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(0, 0, 20, 20), IDENT(strName));
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  static CSharedHolder *Impl(ISharedHolder *pish) { return static_cast<CSharedHolder *>(pish->GetNode()); }
  // Looks the record up by its present position, so after a removal the same index can mean
  // another item. Null means that the record's holder control is gone.
  static CGuiNode *HolderControlOf(ISharedHolder *pish, INDEX i) {
    IHolderControl *pihc = Impl(pish)->sh_ashiItems[i].chi_hgniHolder.Get();
    return pihc != nullptr ? pihc->GetNode() : nullptr;
  }
  // Sends a state message straight to the node without changing the node's real state. The
  // arguments live between the push and the pop, so the answer is kept in a local until the pop is
  // done. A null state sends the message with no argument.
  static INDEX SendState(CGuiNode *pgn, const char *strMessage, const char *strState) {
    guiPushCmdArgs();
    if (strState != nullptr) guiAddCmdArgString(strState);
    const INDEX iAnswer = guiSendMessage(pgn, IDENT(strMessage));
    guiPopCmdArgs();
    return iAnswer;
  }
};

TEST_F(SharedHolderTest, AnItemLivesInAHolderControlThatFillsTheSharedHolder) {
  ISharedHolder *pish = MakeHolder(guiGetRootNode(), "SH");
  ASSERT_NE(pish, nullptr);
  CGuiNode *pgnSH = pish->GetNode();
  // What its kind gives every shared holder.
  ICaptionAugment *pica = ICaptionAugment::Find(pgnSH);
  ASSERT_NE(pica, nullptr);
  EXPECT_EQ(pica->GetCaption(), CString("SharedHolder"));
  IActivationAugment *piaa = IActivationAugment::Find(pgnSH);
  ASSERT_NE(piaa, nullptr);
  EXPECT_EQ(piaa->GetDefaultGroup(), IDENT("ActivationGroup.ActiveSharedHolder"));
  EXPECT_TRUE(piaa->GetAutoActivate(IDENT("ActivationGroup.ActiveSharedHolder")));
  EXPECT_NE(guiFindCloseAugment(pgnSH), nullptr);
  EXPECT_NE(guiFindNoCloseAugment(pgnSH), nullptr);

  CGuiNode *pgnA = Item("A");
  IHolderControl *pihc = ISharedHolder::AddItem(pish, pgnA);
  ASSERT_NE(pihc, nullptr);
  EXPECT_EQ(guiGetParent(pgnA), pihc->GetNode());
  EXPECT_EQ(guiGetParent(pihc->GetNode()), pgnSH);
  EXPECT_EQ(ISharedHolder::GetItemCount(pish), 1);
  EXPECT_EQ(Impl(pish)->sh_ashiItems[0].chi_hgnNode.Get(), pgnA);
  StepUntilIdle();
  // The holder control takes the shared holder's 100 x 100 size, not the item's 20 x 20. It is
  // read after the idle steps, when the layout has settled.
  EXPECT_EQ(guiGetAbsoluteBox(pihc->GetNode()), (Box2l{0, 0, 100, 100}));

  // Counts guard reports from here on, so it must be declared before the two refused calls. Both
  // refusals come from one place and add up to 1, not 2.
  CGuardCount gc;
  EXPECT_EQ(ISharedHolder::AddItem(pish, pgnA), nullptr) << "an item held already";
  EXPECT_EQ(ISharedHolder::AddItem(pish, nullptr), nullptr);
  EXPECT_EQ(gc.Count(), 1) << "one site refuses both";
  EXPECT_EQ(ISharedHolder::GetItemCount(pish), 1);

  // A hidden node comes in with its holder control hidden.
  CGuiNode *pgnB = Item("B");
  guiHideNode(pgnB);
  IHolderControl *pihcB = ISharedHolder::AddItem(pish, pgnB);
  ASSERT_NE(pihcB, nullptr);
  EXPECT_TRUE(pihcB->IsHidden());
}

// Runs the same steps in both modes. The item's holder control reacts at once, while the shared
// holder waits for the scheduled pass. That pass then either hides the holder (auto-hide) or
// blocks it, never both.
TEST_F(SharedHolderTest, HidingTheOnlyItemHidesOrBlocksTheHolderInTheNextPass) {
  for (const BOOL bAutoHide : {FALSE, TRUE}) {
    SCOPED_TRACE(bAutoHide ? "auto-hide" : "blocking");
    ISharedHolder *pish = MakeHolder(guiGetRootNode(), "SH", bAutoHide);
    ASSERT_NE(pish, nullptr);
    CGuiNode *pgnSH = pish->GetNode();
    CGuiNode *pgnA = Item("A");
    ASSERT_NE(ISharedHolder::AddItem(pish, pgnA), nullptr);
    StepUntilIdle();

    guiHideNode(pgnA);
    EXPECT_TRUE(guiIsNodeHidden(HolderControlOf(pish, 0))) << "at once";
    EXPECT_FALSE(guiIsNodeBlocked(pgnSH, Inaccessible())) << "not before the pass";
    EXPECT_FALSE(guiIsNodeHidden(pgnSH));
    StepUntilIdle();
    // The two expectations are opposites: with auto-hide the node is hidden and not blocked,
    // without it the node is blocked and still shown. The sh_bBlocked flag has to agree with the
    // node's blocked state.
    EXPECT_EQ(guiIsNodeHidden(pgnSH), bAutoHide);
    EXPECT_EQ(guiIsNodeBlocked(pgnSH, Inaccessible()), !bAutoHide);
    EXPECT_EQ(Impl(pish)->sh_bBlocked, !bAutoHide);

    // Showing is not put off like hiding: the holder is back before any further step, so there is
    // no StepUntilIdle ahead of these checks.
    guiShowNode(pgnA);
    EXPECT_FALSE(guiIsNodeHidden(HolderControlOf(pish, 0)));
    EXPECT_FALSE(guiIsNodeHidden(pgnSH));
    EXPECT_FALSE(guiIsNodeBlocked(pgnSH, Inaccessible()));
    EXPECT_FALSE(Impl(pish)->sh_bBlocked);

    // Hidden and shown again within one event: the pass finds a visible item and changes nothing.
    guiHideNode(pgnA);
    guiShowNode(pgnA);
    StepUntilIdle();
    EXPECT_FALSE(guiIsNodeHidden(pgnSH));
    EXPECT_FALSE(guiIsNodeBlocked(pgnSH, Inaccessible()));
    // The next round makes a holder of the same name, so this one is destroyed and the GUI run
    // until idle first.
    guiDestroyNode(pgnSH);
    StepUntilIdle();
  }
}

TEST_F(SharedHolderTest, OnlyTheInaccessibleItemStateCountsAndItsNameIgnoresCase) {
  ISharedHolder *pish = MakeHolder(guiGetRootNode(), "SH");
  ASSERT_NE(pish, nullptr);
  CGuiNode *pgnA = Item("A");
  ASSERT_NE(ISharedHolder::AddItem(pish, pgnA), nullptr);
  StepUntilIdle();

  // A blocked state of another name must leave the holder control alone. The second block, with
  // the inaccessible state, is the one that hides it.
  guiBlockNode(pgnA, IDENT("NodeState.Movable"));
  EXPECT_FALSE(guiIsNodeHidden(HolderControlOf(pish, 0)));
  guiBlockNode(pgnA, Inaccessible());
  EXPECT_TRUE(guiIsNodeHidden(HolderControlOf(pish, 0)));
  guiUnblockNode(pgnA, Inaccessible());
  EXPECT_FALSE(guiIsNodeHidden(HolderControlOf(pish, 0)));

  struct Case {
    const char *strMessage;
    const char *strState; // null: no argument
    INDEX iAnswer;
    int ctReports;
  };
  // The answer is 1 when the state name matches, in whatever case it is written, and 0 for another
  // state. A message without its argument also answers 0, but makes one guard report.
  const Case acase[] = {
      {"Message.StateBlocked", "blockstate.INACCESSIBLEITEM", 1, 0},
      {"Message.StateUnblocked", "BlockState.InaccessibleItem", 1, 0},
      {"Message.StateBlocked", "NodeState.Movable", 0, 0},
      {"Message.StateUnblocked", "NodeState.Resizable", 0, 0},
      {"Message.StateBlocked", nullptr, 0, 1},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(std::string(c.strMessage) + " " + (c.strState != nullptr ? c.strState : "(none)"));
    CGuardCount gc;
    // The message alone must not hide anything: the item was never really blocked here, and the
    // holder control follows the item's real state.
    EXPECT_EQ(SendState(pgnA, c.strMessage, c.strState), c.iAnswer);
    EXPECT_EQ(gc.Count(), c.ctReports);
    EXPECT_FALSE(guiIsNodeHidden(HolderControlOf(pish, 0))) << "the item is still visible and unblocked";
  }
}

TEST_F(SharedHolderTest, TheHolderGoesInThePassAfterItsLastItemTerminates) {
  ISharedHolder *pish = MakeHolder(guiGetRootNode(), "SH");
  ASSERT_NE(pish, nullptr);
  // A handle instead of a raw pointer, because the test has to ask about the node after it may
  // have been destroyed. Get then gives null.
  const Handle<CGuiNode> hgnSH(pish->GetNode());
  CGuiNode *pgnA = Item("A");
  CGuiNode *pgnB = Item("B");
  ASSERT_NE(ISharedHolder::AddItem(pish, pgnA), nullptr);
  ASSERT_NE(ISharedHolder::AddItem(pish, pgnB), nullptr);
  StepUntilIdle();

  // With B still held, the pass after A's end must keep the holder, and the count drops from 2 to
  // 1.
  guiDestroyNode(pgnA);
  StepUntilIdle();
  ASSERT_NE(hgnSH.Get(), nullptr) << "an item is left";
  EXPECT_EQ(ISharedHolder::GetItemCount(pish), 1);

  // Two separate stages: the record leaves the list inside guiDestroyNode, but the empty holder
  // lives on until the scheduled pass. Code that runs in between can still meet a holder with no
  // items.
  guiDestroyNode(pgnB);
  EXPECT_EQ(ISharedHolder::GetItemCount(pish), 0) << "removed at once";
  ASSERT_NE(hgnSH.Get(), nullptr) << "destroyed only in the next pass";
  StepUntilIdle();
  EXPECT_EQ(hgnSH.Get(), nullptr);
}

TEST_F(SharedHolderTest, AMiddleRemovalPutsTheLastItemInItsPlace) {
  ISharedHolder *pish = MakeHolder(guiGetRootNode(), "SH");
  ASSERT_NE(pish, nullptr);
  CGuiNode *apgn[] = {Item("A"), Item("B"), Item("C"), Item("D")};
  for (CGuiNode *pgn : apgn) ASSERT_NE(ISharedHolder::AddItem(pish, pgn), nullptr);
  // Removing index 1 from A, B, C, D gives A, D, C: the last record fills the gap and the others
  // keep their places. Positions are therefore not stable across a removal, and the order of
  // adding is not kept.
  guiDestroyNode(apgn[1]);
  ASSERT_EQ(ISharedHolder::GetItemCount(pish), 3);
  EXPECT_EQ(Impl(pish)->sh_ashiItems[0].chi_hgnNode.Get(), apgn[0]);
  EXPECT_EQ(Impl(pish)->sh_ashiItems[1].chi_hgnNode.Get(), apgn[3]);
  EXPECT_EQ(Impl(pish)->sh_ashiItems[2].chi_hgnNode.Get(), apgn[2]);
  // The removed item's handlers are gone: hiding the node that took B's place still reaches its own record.
  guiHideNode(apgn[3]);
  // D's record is now at index 1, so its own holder control must be the hidden one. C at index 2
  // shows that the neighbour was not touched.
  EXPECT_TRUE(guiIsNodeHidden(HolderControlOf(pish, 1)));
  EXPECT_FALSE(guiIsNodeHidden(HolderControlOf(pish, 2)));
  StepUntilIdle();
}

// A shared holder that is the item of another: when its last item is hidden it blocks itself, and the outer
// one then hides its holder control and blocks itself in turn.
TEST_F(SharedHolderTest, ABlockedInnerHolderDisappearsFromTheOuterOne) {
  ISharedHolder *pishOuter = MakeHolder(guiGetRootNode(), "Outer");
  ISharedHolder *pishInner = MakeHolder(guiGetRootNode(), "Inner");
  ASSERT_NE(pishOuter, nullptr);
  ASSERT_NE(pishInner, nullptr);
  // Both holders are made under the root, and the inner one then becomes an item like any other
  // node.
  ASSERT_NE(ISharedHolder::AddItem(pishOuter, pishInner->GetNode()), nullptr);
  CGuiNode *pgnA = Item("A");
  ASSERT_NE(ISharedHolder::AddItem(pishInner, pgnA), nullptr);
  StepUntilIdle();
  guiHideNode(pgnA);
  // One run until idle has to cover the whole chain: the inner holder's pass blocks it, which
  // hides its holder control in the outer one, and the outer holder's own pass follows.
  StepUntilIdle();
  EXPECT_TRUE(guiIsNodeBlocked(pishInner->GetNode(), Inaccessible()));
  EXPECT_TRUE(guiIsNodeHidden(HolderControlOf(pishOuter, 0)));
  EXPECT_TRUE(guiIsNodeBlocked(pishOuter->GetNode(), Inaccessible()));
  // Showing the innermost item clears both levels at once, with no step in between.
  guiShowNode(pgnA);
  EXPECT_FALSE(guiIsNodeBlocked(pishOuter->GetNode(), Inaccessible()));
  EXPECT_FALSE(guiIsNodeHidden(HolderControlOf(pishOuter, 0)));
}

} // namespace
