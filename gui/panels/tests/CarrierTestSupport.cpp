/*
 * Builds carriers and cargo nodes for tests and turns a carrier's decks into strings that a test
 * can compare. SetUp has to run first, because Cargo parents its nodes to the home node made
 * there. The deck readers go through the decks' own fields and give one string per deck, in deck
 * order, so two carriers with the same layout give equal vectors.
 */
#include "gui/panels/tests/CarrierTestSupport.h"

#include "gui/advanced/TabControl.h"
#include "gui/advanced/TabItemControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/EngineGui.h"
#include "gui/core/RootNode.h"

void CCarrierTest::SetUp() {
  CPanelTest::SetUp();
  ct_pgnHome = Node("Home", nullptr, Box2l{0, 0, 200, 200});
  ASSERT_TRUE(StepUntilIdle());
}

ICarrierPanel *CCarrierTest::Carrier(const char *strIdent, Box2l box) {
  return guiCreateCarrierPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(box), 1, IDENT(strIdent));
}

CGuiNode *CCarrierTest::Cargo(const char *strName) {
  CGuiNode *pgn = Node(strName, ct_pgnHome, Box2l{10, 20, 60, 50});
  ICaptionAugment::Attach(pgn, strName);
  IActivationAugment *piaa = IActivationAugment::Attach(pgn);
  piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  return pgn;
}

CCarrierPanel *CCarrierTest::Object(ICarrierPanel *picp) {
  return picp == nullptr ? nullptr : guiGetCarrierPanelObject(picp->GetNode());
}

std::vector<std::string> CCarrierTest::Decks(ICarrierPanel *picp) {
  std::vector<std::string> astr;
  for (INDEX iDeck = 0; iDeck < picp->GetDeckCount(); iDeck++) {
    CCarrierCargoDeck *pccd = picp->GetDeck(iDeck);
    std::string str;
    for (INDEX i = 0; i < guiGetDeckCargoCount(pccd); i++) {
      // The space goes in only once something is there, so two cargos give "A B" and an empty deck
      // gives an empty string that still takes its place in the result.
      if (!str.empty()) str += " ";
      str += guiGetNodeIdent(guiGetDeckCargoNode(pccd, i)).ConstData();
    }
    astr.push_back(str);
  }
  return astr;
}

std::vector<std::string> CCarrierTest::ActiveTabs(ICarrierPanel *picp) {
  std::vector<std::string> astr;
  for (INDEX iDeck = 0; iDeck < picp->GetDeckCount(); iDeck++) {
    CCarrierCargoDeck *pccd = picp->GetDeck(iDeck);
    IGuiNode *pgniPage = pccd->ccd_ptciHolder->GetActivePage();
    std::string str = "-";
    // A cargo is the active one when its holder is the page the tab control reports. If none
    // matches, the dash stays.
    for (CCarrierPanelCargo *pcpc : pccd->ccd_ccpcCargo) {
      if (pcpc->cpc_phciHolder == pgniPage) str = guiGetNodeIdent(pcpc->cpc_hgnNode.Get()).ConstData();
    }
    astr.push_back(str);
  }
  return astr;
}

void CCarrierTest::SetClientSize(ICarrierPanel *picp, SLONG slWidth, SLONG slHeight) {
  CGuiNode *pgn = picp->GetNode();
  ASSERT_TRUE(StepUntilIdle());
  const Box2l box = guiGetAbsoluteBox(pgn), boxClient = guiGetClientBox(pgn);
  // The box set below is the outer one, so the part outside the client area is measured and added
  // back: with an outer width of 400 and a client width of 390, asking for 200 sets 210.
  const SLONG slExtraW = box.GetWidth() - boxClient.GetWidth(), slExtraH = box.GetHeight() - boxClient.GetHeight();
  guiSetRelativeBox(pgn, Box2l{box.x0, box.y0, box.x0 + slWidth + slExtraW, box.y0 + slHeight + slExtraH});
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(guiGetClientBox(pgn).GetWidth(), slWidth);
  ASSERT_EQ(guiGetClientBox(pgn).GetHeight(), slHeight);
}

CGuiNode *CCarrierTest::PageOf(CCarrierCargoDeck *pccd, INDEX iCargo) {
  return pccd->ccd_ccpcCargo[iCargo]->cpc_phciHolder->GetNode();
}

CGuiNode *CCarrierTest::TabItemOf(CCarrierCargoDeck *pccd, INDEX iCargo) {
  // The tab item is looked up by the cargo's holder, and a holder without one gives null.
  ITabItemControl *piti = pccd->ccd_ptciHolder->GetTabItem(pccd->ccd_ccpcCargo[iCargo]->cpc_phciHolder);
  return piti == nullptr ? nullptr : piti->GetNode();
}

BOOL CCarrierTest::IsActive(CGuiNode *pgn) { return guiIsNodeActive(pgn, IDENT()); }

void CCarrierTest::Activate(CGuiNode *pgn) { IActivationAugment::Find(pgn)->Activate(IDENT()); }
