// The identifier augment: the identifier under which a node's persistent data is kept, and the column bar
// keeping its widths under it.

#include "gui/core/IdentifierAugment.h"

#include "core/base/CodeGuard.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Profiles.h"
#include "gui/core/RootNode.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs each test in a started GUI with a holder for preserved data. Dropping the holder at the end
// keeps data stored by one test out of the next.
class IdentifierAugment : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(256, 128);
    if (guiGetPreservedDataPrefs() == nullptr) guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
  }
  void TearDown() override {
    StopEngineGui();
    guiSetPreservedDataPrefs(nullptr);
    CGuiTestFixture::TearDown();
  }
  // Makes a plain node under the root and returns the node behind its interface, or null if
  // creation failed.
  static CGuiNode *Node(const char *strName) {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 200, 100}), IDENT(strName));
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  // The kind has no attach operation: created by kind and attached like any augment.
  static IIdentifierAugment *GiveIdentifier(CGuiNode *pgn, const char *strIdentifier) {
    // The order matters: the object is created and initialized, gets its identifier, is attached
    // and only then completed. The identifier is thus in place by the time the node knows the
    // augment.
    IGuiObject *pgoi = guiCreateObjectOfClass(IDENT("Augment.Identifier"), IIdentifierAugment::mdGetStaticType());
    if (pgoi == nullptr) return nullptr;
    guiInitializeObject(pgoi);
    // The kind yields the interface, while the identifier field is in the augment object behind
    // it.
    auto *pia = static_cast<CIdentifierAugment *>(IGNAugment::GetAugment(pgoi));
    pia->ia_idIdentifier = IDENT(strIdentifier);
    guiAttachAugment(pgn, pia);
    guiCompleteObject(pgoi);
    return static_cast<IIdentifierAugment *>(pgoi);
  }
};

TEST_F(IdentifierAugment, TheAugmentsIdentifierStandsForTheNodesOwn) {
  struct Case {
    const char *strName;
    const char *strNode;        // null: no node
    const char *strSubstitute;  // null: no augment
    const char *strResolved;
  };
  // An augment replaces the node's identifier entirely, even with an empty one; the node's own
  // counts only when there is no augment. Without a node the answer is the empty identifier.
  const Case acase[] = {
      {"no augment", "Own", nullptr, "Own"},
      {"a substitute", "Own", "Shared", "Shared"},
      // An empty substitute is still the augment's answer: such a node keeps no data at all.
      {"an empty substitute", "Own", "", ""},
      {"a node without identifier", "", "Shared", "Shared"},
      {"no node", nullptr, nullptr, ""},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgn = c.strNode != nullptr ? Node(c.strNode) : nullptr;
    if (c.strSubstitute != nullptr) {
      IIdentifierAugment *pi = GiveIdentifier(pgn, c.strSubstitute);
      ASSERT_NE(pi, nullptr);
      EXPECT_EQ(guiFindIdentifierAugment(pgn), pi);
      EXPECT_EQ(pi->GetIdentifier(), IDENT(c.strSubstitute));
    }
    EXPECT_EQ(guiResolveNodeIdent(pgn), IDENT(c.strResolved));
    // Both functions must agree, with and without an augment.
    EXPECT_EQ(guiGetPersistentIdent(pgn), IDENT(c.strResolved));
    if (pgn != nullptr) guiDestroyNode(pgn);
    // Lets the GUI finish with the destroyed node before the next case builds its own.
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(IdentifierAugment, TheKindIsRegisteredWithoutAnAttach) {
  const CGuiObjectKind *pgok = guiFindObjectKind(IDENT("Augment.Identifier"));
  ASSERT_NE(pgok, nullptr);
  EXPECT_EQ(pgok->gok_idBaseKind, IDENT("Augment.Base"));
  CGuiNode *pgn = Node("N");
  // A new node has no identifier augment until one is attached, so the lookup gives null.
  EXPECT_EQ(guiFindIdentifierAugment(pgn), nullptr);
  IIdentifierAugment *pi = GiveIdentifier(pgn, "X");
  ASSERT_NE(pi, nullptr);
  const auto *pia = static_cast<const CIdentifierAugment *>(IGNAugment::GetAugment(pi));
  // Neither flag is set by GiveIdentifier, so these are the values an augment made by kind starts
  // with.
  EXPECT_TRUE(pia->ia_bLeafCombiner);
  EXPECT_FALSE(pia->ia_bRecursiveCombine);
}

TEST_F(IdentifierAugment, AColumnBarKeepsItsWidthsUnderTheSubstitute) {
  struct Case {
    const char *strName;
    const char *strSubstitute; // null: no augment
    const char *strStoredUnder; // null: nothing kept
  };
  const Case acase[] = {
      {"its own identifier", nullptr, "Files"},
      {"the substitute", "Shared", "Shared"},
      {"an empty substitute keeps nothing", "", nullptr},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    // Each case starts with a new, empty holder, so the count below covers this case alone and an
    // entry from an earlier case cannot satisfy the lookup.
    guiSetPreservedDataPrefs(nullptr);
    guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
    IPlainNode *piNode = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 200, 100}), IDENT("N"));
    ASSERT_NE(piNode, nullptr);
    IColumnBar *picb = IColumnBar::Attach(piNode, GNS_TOP, 20, IDENT("Files"));
    ASSERT_NE(picb, nullptr);
    // Both columns start at half of the width, which is the base for the ratio checked at the end.
    IColumnBar::AddItem(picb, "Name", IDENT(), 0.5f, IDENT("Col.Name"));
    IColumnBar::AddItem(picb, "Size", IDENT(), 0.5f, IDENT("Col.Size"));
    auto *pcb = static_cast<CColumnBar *>(picb->GetNode());
    if (c.strSubstitute != nullptr) {
      // The augment goes on the column bar's own node and not on "N", since the bar stores its
      // widths under the identifier of its own node.
      ASSERT_NE(GiveIdentifier(pcb, c.strSubstitute), nullptr);
    }
    ASSERT_TRUE(StepUntilIdle());
    // 20 pixels of a 200-pixel bar: a tenth more for the first column.
    ASSERT_TRUE(pcb->ResizeColumn(0, 20));

    CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
    ASSERT_NE(pcdh, nullptr);
    // An empty identifier must leave the holder with no entry at all, not with an entry under an
    // empty name.
    EXPECT_EQ(pcdh->cdh_ccdCustomDatas.Count(), c.strStoredUnder != nullptr ? 1 : 0);
    if (c.strStoredUnder != nullptr) {
      // Entries are found by data type and identifier together, so this fails if the widths were
      // stored under "Files" despite the substitute.
      auto *ppd = static_cast<CColumnBarPData *>(
          guiFindCustomData(pcdh, CColumnBarPData::mdGetStaticType(), IDENT(c.strStoredUnder)));
      ASSERT_NE(ppd, nullptr);
      ASSERT_EQ(ppd->cbpd_acpdColumns.Count(), 2);
      // The first column started at 0.5 and gained 20 / 200 = 0.1, which makes 0.6; the tolerance
      // allows for float rounding.
      EXPECT_NEAR(ppd->cbpd_acpdColumns[0].cpd_fSizeRatio, 0.6f, 1e-6f);
    }
    guiDestroyNode(piNode->GetNode());
    ASSERT_TRUE(StepUntilIdle());
  }
}

} // namespace
