// The augment kinds of this area share one shape: registered by their services under "Augment.Base", found
// without creating, attached once per node, and their wrappers report a foreign interface once per call site.

#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/CloseAugments.h"
#include "gui/augments/CommandAugment.h"
#include "gui/augments/FullScreenAugment.h"
#include "gui/augments/HolderAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/IconAugment.h"
#include "gui/augments/InfoTipAugment.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/LogicalTrackerAugment.h"
#include "gui/augments/MasterAugment.h"
#include "gui/augments/ModalAugment.h"
#include "gui/augments/PersistentPlacementAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/augments/SizeHintAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/CloneOffsetAugment.h"
#include "gui/core/ObjectKinds.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// A row pairs a kind's identifier text with its find and attach calls behind one signature. The
// lambdas capture nothing, so they convert to plain function pointers, and each one returns its
// own interface as IGuiObject *, which lets one loop compare the results of all kinds.
struct Kind {
  const char *strKind;
  IGuiObject *(*pfFind)(CGuiNode *);
  IGuiObject *(*pfAttach)(CGuiNode *);
};
// The first test runs each row on its own pair of nodes and the second puts all rows on one node,
// so a new kind of this shape needs only a row here. Attach calls that take more than the node get
// fixed values, such as 20 for the size hint. "Augment.Activation" has no row because its second
// Attach returns the existing interface, where the loop expects null and a report.
const Kind KINDS[] = {
    {"Augment.TabStop", [](CGuiNode *pgn) -> IGuiObject * { return guiFindTabStopAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachTabStopAugment(pgn); }},
    {"Augment.Selection", [](CGuiNode *pgn) -> IGuiObject * { return guiFindSelectionAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachSelectionAugment(pgn); }},
    {"Augment.KeyboardFocus", [](CGuiNode *pgn) -> IGuiObject * { return guiFindKeyboardFocusAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachKeyboardFocusAugment(pgn); }},
    {"Augment.InfoTip", [](CGuiNode *pgn) -> IGuiObject * { return guiFindInfoTipAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachInfoTipAugment(pgn); }},
    {"Augment.Background", [](CGuiNode *pgn) -> IGuiObject * { return guiFindBackgroundAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachBackgroundAugment(pgn); }},
    {"Augment.Icon", [](CGuiNode *pgn) -> IGuiObject * { return guiFindIconAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachIconAugment(pgn); }},
    {"Augment.Holder", [](CGuiNode *pgn) -> IGuiObject * { return guiFindHolderAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachHolderAugment(pgn); }},
    // The node augments of the controls keep the same rule: a second attach is refused, and a caller that
    // wants the node's augment whether or not it has one asks Find first.
    {"Augment.Caption", [](CGuiNode *pgn) -> IGuiObject * { return ICaptionAugment::Find(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return ICaptionAugment::Attach(pgn, "Text"); }},
    {"Augment.Accelerator", [](CGuiNode *pgn) -> IGuiObject * { return IAcceleratorAugment::Find(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return IAcceleratorAugment::Attach(pgn); }},
    {"Augment.Command", [](CGuiNode *pgn) -> IGuiObject * { return ICommandAugment::Find(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return ICommandAugment::Attach(pgn); }},
    {"Augment.Hover", [](CGuiNode *pgn) -> IGuiObject * { return IHoverAugment::Find(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return IHoverAugment::Attach(pgn); }},
    {"Augment.Locker", [](CGuiNode *pgn) -> IGuiObject * { return ILockerAugment::Find(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return ILockerAugment::Attach(pgn); }},
    {"Augment.Modal", [](CGuiNode *pgn) -> IGuiObject * { return IModalAugment::Find(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return IModalAugment::Attach(pgn); }},
    {"Augment.SizeHint", [](CGuiNode *pgn) -> IGuiObject * { return ISizeHintAugment::Find(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return ISizeHintAugment::Attach(pgn, 20); }},
    {"Augment.Window", [](CGuiNode *pgn) -> IGuiObject * { return IWindowAugment::Find(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return IWindowAugment::Attach(pgn); }},
    {"Augment.NoClose", [](CGuiNode *pgn) -> IGuiObject * { return guiFindNoCloseAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachNoCloseAugment(pgn); }},
    {"Augment.Close", [](CGuiNode *pgn) -> IGuiObject * { return guiFindCloseAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachCloseAugment(pgn); }},
    {"Augment.CloneOffset", [](CGuiNode *pgn) -> IGuiObject * { return guiFindCloneOffsetAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachCloneOffsetAugment(pgn, FALSE, FALSE); }},
    {"Augment.Blocker", [](CGuiNode *pgn) -> IGuiObject * { return guiFindBlockerAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachBlockerAugment(pgn); }},
    {"Augment.ShiftManager", [](CGuiNode *pgn) -> IGuiObject * { return guiFindShiftManagerAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachShiftManagerAugment(pgn); }},
    {"Augment.ShiftClient", [](CGuiNode *pgn) -> IGuiObject * { return guiFindShiftClientAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachShiftClientAugment(pgn); }},
    {"Augment.FullScreen", [](CGuiNode *pgn) -> IGuiObject * { return guiFindFullScreenAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachFullScreenAugment(pgn); }},
    {"Augment.PersistentPlacement",
     [](CGuiNode *pgn) -> IGuiObject * { return guiFindPersistentPlacementAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachPersistentPlacementAugment(pgn); }},
    {"Augment.Master", [](CGuiNode *pgn) -> IGuiObject * { return guiFindMasterAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachMasterAugment(pgn); }},
    {"Augment.LogicalTracker", [](CGuiNode *pgn) -> IGuiObject * { return guiFindLogicalTrackerAugment(pgn); },
     [](CGuiNode *pgn) -> IGuiObject * { return guiAttachLogicalTrackerAugment(pgn); }},
};

class AugmentKinds : public CAugmentTest {};

// Takes each kind through the same steps: look up its registration, attach it, find it, then try a
// bare node, a second attach and a null node. The guard count is cumulative within a pass and goes
// 0, 1, 3.
TEST_F(AugmentKinds, EachKindIsFoundWhereItWasAttachedOnce) {
  for (const Kind &k : KINDS) {
    SCOPED_TRACE(k.strKind);
    // The lookup comes before this pass attaches anything, so the registration it finds cannot be
    // the work of the attach below.
    const CGuiObjectKind *pgok = guiFindObjectKind(IDENT(k.strKind));
    // This has to be an ASSERT, since the next line reads through the pointer.
    ASSERT_NE(pgok, nullptr) << "registered by its service";
    EXPECT_EQ(pgok->gok_idBaseKind, IDENT("Augment.Base"));

    CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
    CGuiNode *pgnBare = Node("Bare", nullptr, Box2l{0, 0, 10, 10});
    IGuiObject *pgoi = k.pfAttach(pgn);
    ASSERT_NE(pgoi, nullptr);
    // The interface alone must lead back to both the kind's identifier and the node it was
    // attached to; find must then give the very same pointer, not another interface to the
    // augment.
    EXPECT_EQ(IGuiObjectAugment::GetIdentifier(pgoi), IDENT(k.strKind));
    EXPECT_EQ(IGNAugment::GetNode(pgoi), pgn);
    EXPECT_EQ(k.pfFind(pgn), pgoi);

    // The watch is created inside the loop because its constructor rearms the guards: a call site
    // that reported for an earlier kind can report again for this one. It starts after the first
    // attach, so the counts below cover only the calls that follow.
    CGuardWatch gw;
    EXPECT_EQ(k.pfFind(pgnBare), nullptr);
    EXPECT_EQ(gw.Count(), 0) << "a node without the kind is no failure";
    // The refused attach adds the first report. The checks after it make sure that the refusal
    // neither replaced the first augment nor cut it off from its node.
    EXPECT_EQ(k.pfAttach(pgn), nullptr) << "a second augment of the kind";
    EXPECT_EQ(gw.Count(), 1);
    EXPECT_EQ(k.pfFind(pgn), pgoi) << "the first stays";
    EXPECT_EQ(IGNAugment::GetNode(pgoi), pgn);
    // Unlike a bare node, a null node is a fault for find as well as for attach. Each adds one
    // report to the one already counted, 1 + 1 + 1 = 3.
    EXPECT_EQ(k.pfFind(nullptr), nullptr);
    EXPECT_EQ(k.pfAttach(nullptr), nullptr);
    EXPECT_EQ(gw.Count(), 3) << "a null node, found and attached";
    // Both nodes go before the next pass, which creates new ones under the same names.
    guiDestroyNode(pgn);
    guiDestroyNode(pgnBare);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(AugmentKinds, AllKindsLiveOnOneNodeInAttachmentOrder) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
  for (const Kind &k : KINDS) ASSERT_NE(k.pfAttach(pgn), nullptr) << k.strKind;
  CStaticStackArray<CGNAugment *> apgna;
  guiGetNodeAugments(pgn, apgna);
  // Index of the next row still to be met. It moves on only when an augment matches that row, so
  // foreign augments are skipped but the rows must appear in table order. With an extra augment,
  // then TabStop and Selection, it goes 0, 1, 2; were Selection listed only before TabStop, it
  // would stop at 1 and fail the check below. The bound is tested first, so KINDS is not read past
  // its end once all rows are matched.
  INDEX iAt = 0;
  for (INDEX i = 0; i < apgna.Count(); i++) {
    // Kinds that the node's own set-up attached come first and are not in the table.
    if (iAt < INDEX(std::size(KINDS)) && apgna[i]->goa_idIdentifier == IDENT(KINDS[iAt].strKind)) iAt++;
  }
  EXPECT_EQ(iAt, INDEX(std::size(KINDS)));
  // Sharing the node must not hide one kind from another, so each is looked up again after all
  // have been attached.
  for (const Kind &k : KINDS) EXPECT_NE(k.pfFind(pgn), nullptr) << k.strKind;
  // Their detachment (last to first) takes every subscription and router with them: nothing stays behind
  // for the leak checker or the event holders.
  guiDestroyNode(pgn);
  ASSERT_TRUE(StepUntilIdle());
}

// Hands a live interface of the wrong kind to wrappers of other kinds and checks that repeated
// misuse gives a single report.
TEST_F(AugmentKinds, WrappersReportAForeignInterfaceOncePerCallSite) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
  // The holder serves as the foreign interface because none of the wrappers in the table below
  // belongs to it.
  IHolderAugment *pihaForeign = guiAttachHolderAugment(pgn);
  ASSERT_NE(pihaForeign, nullptr);
  IGuiObject *pgoi = pihaForeign;
  struct Wrapper {
    const char *strName;
    void (*pfCall)(IGuiObject *);
  };
  // The casts change only the static type, so each wrapper receives the holder's own address and
  // has to notice the mismatch at run time. Results are dropped, as with GetMaster; only the
  // reports are checked.
  const Wrapper awr[] = {
      {"SetColor", [](IGuiObject *p) { IBackgroundAugment::SetColor(reinterpret_cast<IBackgroundAugment *>(p), IDENT("C")); }},
      {"SetIcon", [](IGuiObject *p) { IIconAugment::SetIcon(reinterpret_cast<IIconAugment *>(p), IDENT("R"), IDENT("I")); }},
      {"Select", [](IGuiObject *p) { ISelectionAugment::Select(reinterpret_cast<ISelectionAugment *>(p), IDENT("G")); }},
      {"SetCloneX", [](IGuiObject *p) { ICloneOffsetAugment::SetCloneX(reinterpret_cast<ICloneOffsetAugment *>(p), TRUE); }},
      {"SetSimpleText", [](IGuiObject *p) { IInfoTipAugment::SetSimpleText(reinterpret_cast<IInfoTipAugment *>(p), "t"); }},
      {"SetMaster", [](IGuiObject *p) { IMasterAugment::SetMaster(reinterpret_cast<IMasterAugment *>(p), nullptr); }},
      {"GetMaster", [](IGuiObject *p) { IMasterAugment::GetMaster(reinterpret_cast<IMasterAugment *>(p)); }},
  };
  for (const Wrapper &wr : awr) {
    SCOPED_TRACE(wr.strName);
    // A fresh watch for each wrapper rearms the guards and starts the count again, so one
    // wrapper's report cannot be taken for another's.
    CGuardWatch gw;
    wr.pfCall(pgoi);
    wr.pfCall(pgoi);
    // The null call comes last and must not raise the count: of the two foreign calls and this
    // one, just one report is expected.
    wr.pfCall(nullptr);
    EXPECT_EQ(gw.Count(), 1);
  }
}

// The counterpart to the table's rule: a second Attach of the activation augment is a normal way
// to reach it, so it returns the same pointer and reports nothing.
TEST_F(AugmentKinds, OnlyTheActivationAugmentsAttachGivesBackTheOneTheNodeHas) {
  CGuiNode *pgn = Node("N", nullptr, Box2l{0, 0, 10, 10});
  IActivationAugment *pi = IActivationAugment::Attach(pgn);
  ASSERT_NE(pi, nullptr);
  CGuardWatch gw;
  EXPECT_EQ(IActivationAugment::Attach(pgn), pi);
  EXPECT_EQ(gw.Count(), 0);
  CStaticStackArray<CGNAugment *> apgna;
  guiGetNodeAugments(pgn, apgna);
  // Each comparison adds 0 or 1. Counting over the node's whole list shows that the second Attach
  // left no duplicate behind, which the equal pointers alone would not prove.
  INDEX ct = 0;
  for (INDEX i = 0; i < apgna.Count(); i++) ct += apgna[i]->goa_idIdentifier == IDENT("Augment.Activation");
  EXPECT_EQ(ct, 1);
}

} // namespace
