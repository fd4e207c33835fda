#pragma once
// What the carrier tests share: carriers under the root, cargo nodes (plain nodes with a caption and an
// activation augment whose default group is the keyboard focus) under a home node, and views of a carrier's
// decks.

#include "gui/panels/CarrierPanel.h"
#include "gui/panels/tests/PanelTestSupport.h"

#include <string>
#include <vector>

// Names, one a string, as the carrier tests compare them.
using Strings = std::vector<std::string>;

class CCarrierTest : public CPanelTest {
protected:
  void SetUp() override;

  // A carrier under the root at the box.
  ICarrierPanel *Carrier(const char *strIdent = "Carrier.Tools", Box2l box = Box2l{100, 100, 500, 400});
  // A cargo node under the home node, with the caption of its name and an activation augment.
  CGuiNode *Cargo(const char *strName);
  static CCarrierPanel *Object(ICarrierPanel *picp);
  // Each deck's cargo as the nodes' identifiers in tab order, e.g. {"A B", "C"}.
  static std::vector<std::string> Decks(ICarrierPanel *picp);
  // The nodes' identifiers of the decks' active pages, "-" for a deck with none.
  static std::vector<std::string> ActiveTabs(ICarrierPanel *picp);
  // Gives the carrier a client area of the width and height.
  void SetClientSize(ICarrierPanel *picp, SLONG slWidth, SLONG slHeight);
  static CGuiNode *PageOf(CCarrierCargoDeck *pccd, INDEX iCargo);
  static CGuiNode *TabItemOf(CCarrierCargoDeck *pccd, INDEX iCargo);
  static BOOL IsActive(CGuiNode *pgn);
  static void Activate(CGuiNode *pgn);

  CGuiNode *ct_pgnHome = nullptr;
};
