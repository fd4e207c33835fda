// The persistent placement augment: a dialog comes back where the user dragged the last one of its
// identifier, nodes of one identifier share an entry, nodes without an identifier keep nothing, and entries
// that a damaged preference file could hold are passed over.

#include "gui/augments/PersistentPlacementAugment.h"

#include "core/base/Memory.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"
#include "gui/core/RootNode.h"
#include "gui/dialogs/Dialog.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/testing/TestFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Runs each test with a GUI, a font and a preference holder of its own. The dialogs it makes are
// kept referenced in pp_apdlg, and stored placements are read back through Record.
class PersistentPlacement : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(160, 160);
    pp_ptf = std::make_unique<CTestFont>("Font.Default_Bold");
    if (guiGetPreservedDataPrefs() == nullptr) guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
  }
  void TearDown() override {
    // Gives back the references taken in NewDialog while the GUI still runs; the preference holder
    // is dropped only after the GUI has stopped.
    for (CDialog *pdlg : pp_apdlg) CSmartObject::Release(pdlg);
    pp_apdlg.clear();
    StopEngineGui();
    pp_ptf.reset();
    guiSetPreservedDataPrefs(nullptr);
    CGuiTestFixture::TearDown();
  }
  // A dialog host under the root, held by the test until its end.
  CGuiNode *NewDialog(const Box2l &box, const char *strIdent, ULONG ulFlags) {
    CDialog *pdlg = memNew<CDialog>();
    CSmartObject::AddRef(pdlg);
    // Listed before Create is called, so TearDown releases the dialog even when Create fails.
    pp_apdlg.push_back(pdlg);
    IGuiNode *pin = pdlg->Create(CGNodeRect(box), "", IDENT(strIdent), ulFlags, IDENT("Panel.Base"), nullptr);
    EXPECT_NE(pin, nullptr);
    // Lets pending layout finish, so that callers can read the node's absolute box at once.
    StepUntilIdle();
    return pin != nullptr ? pin->GetNode() : nullptr;
  }
  // A null parent stands for the root node.
  static CGuiNode *Node(CGuiNode *pgnParent, const Box2l &box, const char *strIdent) {
    IPlainNode *pi = guiCreatePlainNode(pgnParent != nullptr ? pgnParent : guiGetRootNode(), CGNodeRect(box),
                                        IDENT(strIdent));
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  // Drags by the title bar, which is 17 pixels high over the top of the node.
  void DragBy(const Box2l &boxNode, PIX dx, PIX dy) {
    // The press lands 30 pixels in and 5 down, inside the title bar: for a node at (10, 10) that
    // is (40, 15). The node must therefore have a title bar and be wider than 30 pixels.
    const PIX x = boxNode.x0 + 30, y = boxNode.y0 + 5;
    InjectMouseMove(x, y);
    InjectMouseButton(x, y, HMB_LEFT, TRUE);
    // The move is made in two parts, with the button held through both. For a drag by (15, 20) the
    // first stops at (7, 10), as the halves are whole numbers.
    InjectMouseMove(x + dx / 2, y + dy / 2);
    InjectMouseMove(x + dx, y + dy);
    InjectMouseButton(x + dx, y + dy, HMB_LEFT, FALSE);
    StepUntilIdle();
  }
  // FALSE asks for the record without making one, so null means that nothing has been stored yet.
  static const CPlacementPData *Record() {
    return guiObtainPlacementPData(guiGetPreservedDataHolder(), IDENT("PersistantData.NodePlacement"), FALSE);
  }

  std::unique_ptr<CTestFont> pp_ptf;
  std::vector<CDialog *> pp_apdlg;
};

TEST_F(PersistentPlacement, ADraggedDialogCreatedAgainComesBackWithItsSize) {
  const Box2l boxFirst{10, 10, 90, 70};
  CGuiNode *pgnFirst = NewDialog(boxFirst, "Dialog.Find", DCF_TITLEBAR | DCF_PERSISTENTPLACEMENT);
  ASSERT_NE(pgnFirst, nullptr);
  EXPECT_NE(guiFindPersistentPlacementAugment(pgnFirst), nullptr);
  DragBy(boxFirst, 15, 20);
  // The first box moved by (15, 20), still 80 by 60.
  const Box2l boxMoved{25, 30, 105, 90};
  ASSERT_EQ(guiGetAbsoluteBox(pgnFirst), boxMoved);
  // The first dialog's node is gone before the second is made, so the box can only come from the
  // stored entry.
  guiDestroyNode(pgnFirst);
  ASSERT_TRUE(StepUntilIdle());

  // Asked for elsewhere and smaller, it takes the stored box.
  CGuiNode *pgnAgain = NewDialog(Box2l{0, 0, 40, 40}, "Dialog.Find", DCF_TITLEBAR | DCF_PERSISTENTPLACEMENT);
  ASSERT_NE(pgnAgain, nullptr);
  EXPECT_EQ(guiGetAbsoluteBox(pgnAgain), boxMoved);
  // Without the flag the dialog keeps its own rectangle.
  CGuiNode *pgnPlain = NewDialog(Box2l{0, 0, 40, 40}, "Dialog.Find", DCF_TITLEBAR);
  ASSERT_NE(pgnPlain, nullptr);
  EXPECT_EQ(guiGetAbsoluteBox(pgnPlain), (Box2l{0, 0, 40, 40}));
}

TEST_F(PersistentPlacement, ABoxWithoutIdentifierStoresNothing) {
  // The flags of the toolkit's message boxes, which carry no identifier.
  const Box2l box{10, 10, 110, 110};
  CGuiNode *pgn = NewDialog(box, "", 0x1275);
  ASSERT_NE(pgn, nullptr);
  // The augment is there, so the missing record below is due to the missing identifier and not to
  // a missing augment.
  ASSERT_NE(guiFindPersistentPlacementAugment(pgn), nullptr);
  DragBy(box, 10, 10);
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{20, 20, 120, 120})) << "the box was moved";
  EXPECT_EQ(Record(), nullptr);
  EXPECT_FALSE(guiRestoreNodePlacement(pgn));
}

TEST_F(PersistentPlacement, NodesOfOneIdentifierShareAnEntryAndTheLastStoreWins) {
  CGuiNode *pgnA = Node(nullptr, Box2l{0, 0, 30, 30}, "Shared");
  CGuiNode *pgnB = Node(nullptr, Box2l{40, 50, 100, 70}, "Shared");
  CGuiNode *pgnC = Node(nullptr, Box2l{1, 2, 3, 4}, "Shared");
  for (CGuiNode *pgn : {pgnA, pgnB, pgnC}) ASSERT_NE(guiAttachPersistentPlacementAugment(pgn), nullptr);

  // Before any store there is nothing to restore, and the node stays as it is.
  EXPECT_FALSE(guiRestoreNodePlacement(pgnC));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pgnC), (Box2l{1, 2, 3, 4}));

  guiStoreNodePlacement(pgnA);
  // B's box replaces A's in the one entry, so C takes B's place and also its size, 60 by 20.
  guiStoreNodePlacement(pgnB);
  ASSERT_NE(Record(), nullptr);
  EXPECT_EQ(Record()->ppd_anppdPlacements.Count(), 1);
  EXPECT_TRUE(guiRestoreNodePlacement(pgnC));
  // The restored rectangle shows in the absolute box only after layout has run.
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pgnC), (Box2l{40, 50, 100, 70}));
}

TEST_F(PersistentPlacement, ASubstituteIdentifierNamesTheEntry) {
  CGuiNode *pgn = Node(nullptr, Box2l{5, 6, 25, 36}, "Own");
  ASSERT_NE(guiAttachPersistentPlacementAugment(pgn), nullptr);
  IGuiObject *pgoi = guiCreateObjectOfClass(IDENT("Augment.Identifier"), IIdentifierAugment::mdGetStaticType());
  ASSERT_NE(pgoi, nullptr);
  guiInitializeObject(pgoi);
  auto *pia = static_cast<CIdentifierAugment *>(IGNAugment::GetAugment(pgoi));
  // Set before the augment is attached and completed, so the node never carries it without its
  // identifier.
  pia->ia_idIdentifier = IDENT("Substitute");
  guiAttachAugment(pgn, pia);
  guiCompleteObject(pgoi);
  ASSERT_TRUE(StepUntilIdle());
  guiStoreNodePlacement(pgn);
  ASSERT_NE(Record(), nullptr);
  ASSERT_EQ(Record()->ppd_anppdPlacements.Count(), 1);
  // The node's own identifier is "Own"; the entry goes by the augment's instead.
  EXPECT_EQ(Record()->ppd_anppdPlacements[0].nppd_idIdentifer, IDENT("Substitute"));
}

TEST_F(PersistentPlacement, ANestedNodeReturnsToItsScreenPlace) {
  // The parent's client area starts below its 17-pixel title bar, at window (20, 37).
  CGuiNode *pgnParent = Node(nullptr, Box2l{20, 20, 140, 140}, "Parent");
  ASSERT_NE(ITitleBarDecorator::Attach(guiGetNodeInterface(pgnParent), IDENT("Title")), nullptr);
  CGuiNode *pgn = Node(pgnParent, Box2l{10, 5, 50, 25}, "Nested");
  ASSERT_NE(guiAttachPersistentPlacementAugment(pgn), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  const Box2l boxScreen = guiGetNodeScreenBox(pgn);
  // Left is 20 + 10 and top is 20 + 17 + 5, with the size kept at 40 by 20.
  EXPECT_EQ(boxScreen, (Box2l{30, 42, 70, 62}));
  guiStoreNodePlacement(pgn);

  // Moves the node away first, so that the restore has something to undo.
  guiSetRelativeRect(pgn, CGNodeRect(Box2l{0, 0, 5, 5}));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_TRUE(guiRestoreNodePlacement(pgn));
  ASSERT_TRUE(StepUntilIdle());
  // The entry holds a place on the screen, which the restore has to turn back into the parent's
  // coordinates. Used as it is, (30, 42) would put the node at (50, 79).
  EXPECT_EQ(guiGetNodeScreenBox(pgn), boxScreen);
}

// Entries as a damaged or edited preference file may hold them: each is passed over, the restore answers 0
// and the node keeps its box.
TEST_F(PersistentPlacement, EntriesThatMakeNoBoxArePassedOver) {
  // Each case spoils one sound entry. The damage is a plain function pointer, so its lambdas
  // capture nothing and work only on the record they are given.
  struct Case {
    const char *strName;
    void (*pfDamage)(CPlacementPData &ppd);
  };
  const Case acase[] = {
      {"a missing side", [](CPlacementPData &ppd) {
         CGNodeRect &rc = ppd.ppd_anppdPlacements[0].nppd_rcPlacement;
         // The rectangle holds its sides by pointer; the side is deleted before the pointer is
         // cleared, so that it does not leak.
         memDeleteObject(rc.py1);
         rc.py1 = nullptr;
       }},
      {"a side that is not fixed", [](CPlacementPData &ppd) {
         ppd.ppd_anppdPlacements[0].nppd_rcPlacement.SetRight(CGNCGlued(0));
       }},
      {"a ratio that is no number", [](CPlacementPData &ppd) {
         // NaN compares false with every number, so a plain range test of the form "too small or
         // too large" would let it through.
         ppd.ppd_anppdPlacements[0].nppd_rcPlacement.SetBottom(CGNCRatio(std::nanf(""), 0, GNCM_LOGICAL));
       }},
      {"an inverted box", [](CPlacementPData &ppd) {
         // Left is 50 and right is 10, which gives a width of -40.
         ppd.ppd_anppdPlacements[0].nppd_rcPlacement = CGNodeRect(CGNCFixed(50), CGNCFixed(0), CGNCFixed(10), CGNCFixed(9));
       }},
      {"a box wider than the layout counts", [](CPlacementPData &ppd) {
         // Each side fits a signed 32-bit number, but the width of 4000000000 does not: the
         // largest is 2147483647.
         ppd.ppd_anppdPlacements[0].nppd_rcPlacement =
             CGNodeRect(CGNCFixed(-2000000000), CGNCFixed(0), CGNCFixed(2000000000), CGNCFixed(9));
       }},
      {"the identifier twice", [](CPlacementPData &ppd) {
         // Both entries hold a usable box. The restore is still refused, so neither the first nor
         // the last one wins.
         CNodePlacementPData nppd;
         nppd.nppd_idIdentifer = IDENT("Window");
         nppd.nppd_rcPlacement = CGNodeRect(Box2l{0, 0, 1, 1});
         ppd.ppd_anppdPlacements.Push(nppd);
       }},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    // Every case starts with an empty holder. Otherwise entries of the case before would remain,
    // and index 0 would not be the entry pushed below.
    guiSetPreservedDataPrefs(nullptr);
    guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
    CPlacementPData *pppd =
        guiObtainPlacementPData(guiGetPreservedDataHolder(), IDENT("PersistantData.NodePlacement"), TRUE);
    ASSERT_NE(pppd, nullptr);
    CNodePlacementPData nppd;
    nppd.nppd_idIdentifer = IDENT("Window");
    // A sound box that differs from the node's, so a restore that wrongly took it would show in
    // the final check.
    nppd.nppd_rcPlacement = CGNodeRect(Box2l{30, 40, 70, 80});
    pppd->ppd_anppdPlacements.Push(nppd);
    c.pfDamage(*pppd);

    CGuiNode *pgn = Node(nullptr, Box2l{1, 2, 11, 12}, "Window");
    ASSERT_NE(guiAttachPersistentPlacementAugment(pgn), nullptr);
    EXPECT_FALSE(guiRestoreNodePlacement(pgn));
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{1, 2, 11, 12}));
    // Removes the node before the next case makes another with the same identifier.
    guiDestroyNode(pgn);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(PersistentPlacement, AnEntryWithAnEmptyIdentifierServesNoNode) {
  CPlacementPData *pppd =
      guiObtainPlacementPData(guiGetPreservedDataHolder(), IDENT("PersistantData.NodePlacement"), TRUE);
  ASSERT_NE(pppd, nullptr);
  CNodePlacementPData nppd;
  // The entry's identifier is left as constructed, and the node below is made with an empty one;
  // two empty identifiers must not count as a match.
  nppd.nppd_rcPlacement = CGNodeRect(Box2l{30, 40, 70, 80});
  pppd->ppd_anppdPlacements.Push(nppd);
  CGuiNode *pgn = Node(nullptr, Box2l{1, 2, 11, 12}, "");
  ASSERT_NE(guiAttachPersistentPlacementAugment(pgn), nullptr);
  EXPECT_FALSE(guiRestoreNodePlacement(pgn));
  guiStoreNodePlacement(pgn);
  // Storing adds nothing either: the one entry is the one pushed by hand.
  EXPECT_EQ(pppd->ppd_anppdPlacements.Count(), 1);
}

// The placements reach the profile's preference file and come back from it: a second run restores what the
// first one stored.
TEST_F(PersistentPlacement, PlacementsComeBackFromThePreferenceFile) {
  CGuiNode *pgn = Node(nullptr, Box2l{12, 14, 52, 44}, "Dialog.Options");
  ASSERT_NE(guiAttachPersistentPlacementAugment(pgn), nullptr);
  ASSERT_TRUE(StepUntilIdle());
  guiStoreNodePlacement(pgn);

  // From here on the placement has been through the file, so the restore below depends on what was
  // written and read.
  ASSERT_TRUE(SavePreservedDataAndReadItBack("Profiles/Default/"));

  // Gives the node another box, so that the final check cannot pass merely because it never moved.
  guiSetRelativeRect(pgn, CGNodeRect(Box2l{0, 0, 5, 5}));
  EXPECT_TRUE(guiRestoreNodePlacement(pgn));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetAbsoluteBox(pgn), (Box2l{12, 14, 52, 44}));
}

} // namespace
