// Carrier placement records: where a carrier's cargo lay, kept in the preserved data under the carrier's
// persistent identifier, brought back beside the same neighbours and into the same deck, through a profile
// save and load, and records that a preference file damaged placing each node once at most.

#include "core/base/Memory.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectAugment.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Profiles.h"
#include "gui/panels/tests/CarrierTestSupport.h"

#include <gtest/gtest.h>

namespace {


class CarrierPlacementRecords : public CCarrierTest {
protected:
  void SetUp() override {
    CCarrierTest::SetUp();
    if (guiGetPreservedDataPrefs() == nullptr) guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
  }
  void TearDown() override {
    guiSetPreservedDataPrefs(nullptr);
    CCarrierTest::TearDown();
  }
  static CCarrierPanelPData *Record(const char *strCarrier = "Carrier.Tools") {
    return guiFindCarrierPanelPData(guiGetPreservedDataHolder(), IDENT(strCarrier), FALSE);
  }
  // Each deck record as its nodes, e.g. {"A B", "C"}.
  static Strings Lists(const CCarrierPanelPData *pcppd) {
    Strings astr;
    for (INDEX i = 0; pcppd != nullptr && i < pcppd->cppd_acdpdDecks.Count(); i++) {
      std::string str;
      for (const IDENT &id : pcppd->cppd_acdpdDecks[i].cdpd_aidCargoNodes) {
        if (!str.empty()) str += " ";
        str += id.IsEmpty() ? "<empty>" : id.ConstData();
      }
      astr.push_back(str);
    }
    return astr;
  }
};

TEST_F(CarrierPlacementRecords, ANodeThatLeftUnstoredComesBackAfterItsNeighbourAndStoredAfterLeavingIsForgotten) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B"), *pgnC = Cargo("C");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccd, GNO_EXACT, pgnA, GNO_NEXT);
  picp->AddCargo(pgnC, pccd, GNO_EXACT, pgnB, GNO_NEXT);
  // Stored out of tab order, the list still follows the tabs.
  for (CGuiNode *pgn : {pgnC, pgnA, pgnB}) picp->StoreNodePlacement(pgn);
  EXPECT_EQ(Lists(Record()), (Strings{"A B C"}));
  EXPECT_EQ(Record()->cppd_acdpdDecks[0].cdpd_idIdentifier, pccd->ccd_idIdentifier);
  EXPECT_FLOAT_EQ(Record()->cppd_acdpdDecks[0].cdpd_fSizeWeight, 1.0f);

  picp->RemoveCargo(pgnB, FALSE);
  EXPECT_EQ(Decks(picp), (Strings{"A C"}));
  EXPECT_TRUE(picp->RestoreCargo(pgnB));
  EXPECT_EQ(Decks(picp), (Strings{"A B C"}));
  EXPECT_FALSE(picp->RestoreCargo(pgnB)) << "already cargo";

  picp->RemoveCargo(pgnB, FALSE);
  picp->StoreNodePlacement(pgnB);
  EXPECT_EQ(Lists(Record()), (Strings{"A C"}));
  EXPECT_FALSE(picp->RestoreCargo(pgnB));
  EXPECT_EQ(Decks(picp), (Strings{"A C"}));
}

TEST_F(CarrierPlacementRecords, AVanishedDeckComesBackInItsPlaceWithItsIdentifier) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B"), *pgnC = Cargo("C");
  for (CGuiNode *pgn : {pgnA, pgnB, pgnC}) picp->AddCargo(pgn, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  const IDENT idDeckA = picp->GetDeck(0)->ccd_idIdentifier, idDeckB = picp->GetDeck(1)->ccd_idIdentifier;
  for (CGuiNode *pgn : {pgnA, pgnB, pgnC}) picp->StoreNodePlacement(pgn);
  EXPECT_EQ(Lists(Record()), (Strings{"A", "B", "C"}));

  // The first record's deck is gone: a new deck before the first; the middle one's: after the first.
  picp->RemoveCargo(pgnA, FALSE);
  picp->RemoveCargo(pgnB, FALSE);
  EXPECT_TRUE(picp->RestoreCargo(pgnB));
  EXPECT_EQ(Decks(picp), (Strings{"B", "C"}));
  EXPECT_TRUE(picp->RestoreCargo(pgnA));
  EXPECT_EQ(Decks(picp), (Strings{"A", "B", "C"}));
  EXPECT_EQ(picp->GetDeck(0)->ccd_idIdentifier, idDeckA);
  EXPECT_EQ(picp->GetDeck(1)->ccd_idIdentifier, idDeckB);
}

TEST_F(CarrierPlacementRecords, ANodeRestoredBeforeItsNeighboursGoesFirstInItsDeck) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  picp->StoreNodePlacement(pgnA);
  picp->StoreNodePlacement(pgnB);
  picp->RemoveCargo(pgnA, FALSE);
  EXPECT_TRUE(picp->RestoreCargo(pgnA));
  EXPECT_EQ(Decks(picp), (Strings{"A B"}));
}

TEST_F(CarrierPlacementRecords, StoringTheLastNodeThatLeftRemovesTheCarriersRecord) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A");
  picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->StoreNodePlacement(pgnA);
  ASSERT_NE(Record(), nullptr);
  picp->RemoveCargo(pgnA, FALSE);
  picp->StoreNodePlacement(pgnA);
  EXPECT_EQ(Record(), nullptr);
}

TEST_F(CarrierPlacementRecords, NodesAndCarriersWithoutIdentifierAreNeitherStoredNorRestored) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnNameless = Cargo("");
  picp->AddCargo(pgnNameless, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->StoreNodePlacement(pgnNameless);
  EXPECT_EQ(Record(), nullptr);
  picp->RemoveCargo(pgnNameless, FALSE);
  EXPECT_FALSE(picp->RestoreCargo(pgnNameless));

  ICarrierPanel *picpNameless = Carrier("");
  CGuiNode *pgnA = Cargo("A");
  picpNameless->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picpNameless->StoreNodePlacement(pgnA);
  EXPECT_EQ(Record(""), nullptr);
}

TEST_F(CarrierPlacementRecords, RecordsComeBackFromTheProfilesPreferenceFile) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B"), *pgnC = Cargo("C");
  CCarrierCargoDeck *pccd = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnB, pccd, GNO_EXACT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnC, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  for (CGuiNode *pgn : {pgnA, pgnB, pgnC}) picp->StoreNodePlacement(pgn);
  const IDENT idDeck = pccd->ccd_idIdentifier;

  ASSERT_TRUE(SavePreservedDataAndReadItBack("Profiles/Default/"));
  EXPECT_EQ(Lists(Record()), (Strings{"A B", "C"}));

  // A later run: a new carrier of the same identifier takes the nodes back where they were.
  guiDestroyNode(picp->GetNode());
  ASSERT_TRUE(StepUntilIdle());
  ICarrierPanel *picpAgain = Carrier();
  CGuiNode *pgnA2 = Cargo("A"), *pgnB2 = Cargo("B"), *pgnC2 = Cargo("C");
  for (CGuiNode *pgn : {pgnC2, pgnB2, pgnA2}) EXPECT_TRUE(picpAgain->RestoreCargo(pgn));
  EXPECT_EQ(Decks(picpAgain), (Strings{"A B", "C"}));
  EXPECT_EQ(picpAgain->GetDeck(0)->ccd_idIdentifier, idDeck);
}

TEST_F(CarrierPlacementRecords, DamagedRecordsPlaceEachNodeOnce) {
  ICarrierPanel *picp = Carrier();
  CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B"), *pgnC = Cargo("C"), *pgnNameless = Cargo("");
  CCarrierCargoDeck *pccdKept = picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->AddCargo(pgnNameless, pccdKept, GNO_EXACT, nullptr, GNO_NEXT);
  // As a preference file might hold it: a deck that no longer exists listing an empty and an unknown
  // identifier before B, an empty deck record, and C listed twice in the kept deck's record.
  CCarrierPanelPData *pcppd = guiFindCarrierPanelPData(guiGetPreservedDataHolder(), IDENT("Carrier.Tools"), TRUE);
  ASSERT_NE(pcppd, nullptr);
  CCargoDeckPData cdpdGone, cdpdEmpty, cdpdKept;
  cdpdGone.cdpd_idIdentifier = IDENT("Ident.CarrierCargoDeck - [00000001]");
  for (const char *str : {"", "Unknown", "B"}) cdpdGone.cdpd_aidCargoNodes.Push(IDENT(str));
  cdpdKept.cdpd_idIdentifier = pccdKept->ccd_idIdentifier;
  for (const char *str : {"", "C", "A", "C"}) cdpdKept.cdpd_aidCargoNodes.Push(IDENT(str));
  for (CCargoDeckPData *pcdpd : {&cdpdGone, &cdpdEmpty, &cdpdKept}) pcppd->cppd_acdpdDecks.Push(*pcdpd);

  EXPECT_TRUE(picp->RestoreCargo(pgnB));
  EXPECT_TRUE(picp->RestoreCargo(pgnC));
  EXPECT_FALSE(picp->RestoreCargo(pgnC));
  // The empty listed identifier names no node, not even the nameless one: C goes first in the kept deck.
  EXPECT_EQ(Decks(picp), (Strings{"B", "C A "}));
  EXPECT_EQ(picp->GetDeck(0)->ccd_idIdentifier, IDENT("Ident.CarrierCargoDeck - [00000001]"));

  // Storing C afresh forgets both of its entries and drops the empty record on the way.
  picp->StoreNodePlacement(pgnC);
  EXPECT_EQ(Lists(Record()), (Strings{"<empty> Unknown B", "<empty> C A"}));
}

// A damaged file may hold a deck record without the deck's identifier: its nodes still come back into one
// deck, in the record's order and before the decks of later records, whatever the order of the restores.
TEST_F(CarrierPlacementRecords, ARecordWithoutDeckIdentifierBringsItsNodesBackIntoOneDeck) {
  for (const BOOL bReversed : {FALSE, TRUE}) {
    SCOPED_TRACE(bReversed ? "B first" : "A first");
    ICarrierPanel *picp = Carrier();
    CGuiNode *pgnA = Cargo("A"), *pgnB = Cargo("B"), *pgnD = Cargo("D");
    CCarrierCargoDeck *pccdD = picp->AddCargo(pgnD, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
    CCarrierPanelPData *pcppd = guiFindCarrierPanelPData(guiGetPreservedDataHolder(), IDENT("Carrier.Tools"), TRUE);
    ASSERT_NE(pcppd, nullptr);
    CCargoDeckPData cdpdNameless, cdpdD;
    for (const char *str : {"A", "B"}) cdpdNameless.cdpd_aidCargoNodes.Push(IDENT(str));
    cdpdD.cdpd_idIdentifier = pccdD->ccd_idIdentifier;
    cdpdD.cdpd_aidCargoNodes.Push(IDENT("D"));
    pcppd->cppd_acdpdDecks.Push(cdpdNameless);
    pcppd->cppd_acdpdDecks.Push(cdpdD);

    EXPECT_TRUE(picp->RestoreCargo(bReversed ? pgnB : pgnA));
    EXPECT_TRUE(picp->RestoreCargo(bReversed ? pgnA : pgnB));
    EXPECT_EQ(Decks(picp), (Strings{"A B", "D"}));
    const Handle<CGuiNode> ahgn[] = {pgnA, pgnB, pgnD};
    guiDestroyNode(picp->GetNode());
    ASSERT_TRUE(StepUntilIdle());
    for (const Handle<CGuiNode> &hgn : ahgn) {
      if (hgn.Get() != nullptr && !guiIsTerminated(hgn.Get())) guiDestroyNode(hgn.Get());
    }
    ASSERT_TRUE(StepUntilIdle());
    pcppd = guiFindCarrierPanelPData(guiGetPreservedDataHolder(), IDENT("Carrier.Tools"), FALSE);
    if (pcppd != nullptr) guiRemoveCustomData(guiGetPreservedDataHolder(), pcppd);
  }
}

// The kind has no attach operation: created by kind and attached like any augment.
void GiveIdentifier(CGuiNode *pgn, const char *strIdentifier) {
  IGuiObject *pgoi = guiCreateObjectOfClass(IDENT("Augment.Identifier"), IIdentifierAugment::mdGetStaticType());
  ASSERT_NE(pgoi, nullptr);
  guiInitializeObject(pgoi);
  auto *pia = static_cast<CIdentifierAugment *>(IGNAugment::GetAugment(pgoi));
  pia->ia_idIdentifier = IDENT(strIdentifier);
  guiAttachAugment(pgn, pia);
  guiCompleteObject(pgoi);
}

TEST_F(CarrierPlacementRecords, IdentifierAugmentsNameTheCarriersRecordAndItsNodes) {
  ICarrierPanel *picp = Carrier("Carrier.Own");
  GiveIdentifier(picp->GetNode(), "Carrier.Shared");
  CGuiNode *pgnA = Cargo("A");
  GiveIdentifier(pgnA, "Tool.Browser");
  picp->AddCargo(pgnA, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
  picp->StoreNodePlacement(pgnA);
  EXPECT_EQ(Record("Carrier.Own"), nullptr);
  EXPECT_EQ(Lists(Record("Carrier.Shared")), (Strings{"Tool.Browser"}));

  // Another node of the same substitute identifier takes the stored place.
  picp->RemoveCargo(pgnA, FALSE);
  CGuiNode *pgnOther = Cargo("Other");
  GiveIdentifier(pgnOther, "Tool.Browser");
  EXPECT_TRUE(picp->RestoreCargo(pgnOther));
  EXPECT_EQ(Decks(picp), (Strings{"Other"}));
}

} // namespace
