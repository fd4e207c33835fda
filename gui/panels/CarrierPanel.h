#pragma once
// The carrier panel ("Panel.Carrier"): a floating tool window that carries other nodes, its cargo. The cargo
// is grouped in decks; each deck is a tab control whose pages are holder controls holding one cargo node
// each. The decks lie side by side (or one above the other, and always so when the carrier is docked on the
// left or right) and share the carrier's extent by their size weights; an invisible extender between two
// decks moves weight from one to the other while dragged. Ctrl+PgDn and Ctrl+PgUp step through the cargo of
// the active node's deck.
//
//   ICarrierPanel *picp = guiCreateCarrierPanel(guiGetNodeInterface(guiGetRootNode()),
//                                               CGNodeRect(Box2l{100, 100, 400, 300}), 1, IDENT("Carrier.Tools"));
//   CCarrierCargoDeck *pccd = picp->AddCargo(pgnBrowser, nullptr, GNO_NEXT, nullptr, GNO_NEXT);
//   picp->AddCargo(pgnLog, pccd, GNO_EXACT, pgnBrowser, GNO_NEXT); // a second tab in the same deck
//
// A carrier remembers where its cargo lay (StoreNodePlacement) in the preserved data under its persistent
// identifier, so that a node that left it, or is made again in a later run, comes back to the same deck next
// to the same neighbours (RestoreCargo).
//
// Every interface operation checks that the object is a carrier; a null or foreign interface, a null node or
// deck, a node that is no cargo of the carrier or an index out of range is reported once per call site and
// answers the neutral result (null, 0, -1 or FALSE). Nothing throws. GUI thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/resources/Handle.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEventTypes.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeRect.h"
#include "gui/core/Profiles.h"
#include "gui/dialogs/Panel.h"

class ICarrierPanel;
class IExtenderNode;
class CGuiObject;
class ITabControl;
class ITabItemControl;
class CCarrierPanel;

// One cargo node and what it takes to give it back.
class CCarrierPanelCargo {
  MD_DECLARE_STRUCT(CCarrierPanelCargo)
public:
  BOOL cpc_bVisible = TRUE;                                  // a hidden cargo keeps its page; its tab is hidden
  Vector2l cpc_vSize = {SLONG(0x80000000), SLONG(0x80000000)}; // the carrier's box at the last resize; unset
  Handle<CGuiNode> cpc_hgnNode;
  IHolderControl *cpc_phciHolder = nullptr;                  // the tab page that holds the node
  Handle<CGuiNode> cpc_hgnParent;                            // the node's parent before it became cargo
  CGNodeRect cpc_rcOldPlacement;                             // its relative rectangle before it became cargo
};

// One deck: a tab control of cargo pages and the extender after it.
class CCarrierCargoDeck {
  MD_DECLARE_STRUCT(CCarrierCargoDeck)
public:
  IDENT ccd_idIdentifier;          // the key of the deck's stored record
  FLOAT ccd_fSizeWeight = 1.0f;    // share of the carrier's extent, relative to the other visible decks
  FLOAT ccd_fSizeWeightN = 0.0f;   // the weight over the sum of the visible decks' weights, at the last layout
  ITabControl *ccd_ptciHolder = nullptr;
  IExtenderNode *ccd_peniExtender = nullptr;
  ICarrierPanel *ccp_pcpiOwner = nullptr;
  CDynamicContainer<CCarrierPanelCargo> ccd_ccpcCargo; // owned, in tab order

  CCarrierCargoDeck() = default;
  ~CCarrierCargoDeck();
  CCarrierCargoDeck(const CCarrierCargoDeck &) = delete;
  CCarrierCargoDeck &operator=(const CCarrierCargoDeck &) = delete;
};

class CCarrierPanel : public CPanel {
  MD_DECLARE_CLASS(CCarrierPanel)
public:
  BOOL cp_bBarMode = FALSE;                    // decks made from now on get no visible tab bar
  BOOL cp_bModifying = FALSE;                  // the carrier itself changes a tab: the change activates nothing
  GNodeDirection cp_gndAlignent = GND_HORIZONTAL; // the decks' direction while not docked
  CDynamicContainer<CCarrierCargoDeck> cp_ccpcdDecks; // owned, in display order
  CDynamicContainer<CGuiNode> cp_cgnLastActive;       // cargo nodes by last activation, most recent last

  CCarrierPanel();
  ~CCarrierPanel() override;

  INDEX HandleMessage(IDENT idMessage) override;
  void OnPreTerminate() override;
  Vector2l GetPreferredSize() override;
  BOOL OnClose() override;

  // Cargo.
  CCarrierCargoDeck *AddCargo(CGuiNode *pgn, CCarrierCargoDeck *pccd, GNodeOrder gnoDeck, CGuiNode *pgnNeighbour,
                              GNodeOrder gnoNode);
  void RemoveCargo(CGuiNode *pgn, BOOL bCleanup);
  void ShowCargo(CGuiNode *pgn, BOOL bShowCarrier);
  void HideCargo(CGuiNode *pgn, BOOL bCleanup);
  // The deck and the record of a cargo node; null when the node is no cargo of this carrier.
  CCarrierCargoDeck *FindDeckOfNode(CGuiNode *pgn, INDEX *piCargo = nullptr);
  CCarrierPanelCargo *FindCargo(CGuiNode *pgn);
  INDEX GetDeckIndex(const CCarrierCargoDeck *pccd);
  INDEX CountCargo() const;
  // Removes and deletes a deck (its weight shared out first) or one cargo record without giving its node
  // back; both lay the carrier out again.
  void DropDeck(INDEX iDeck);
  void DropCargoRecord(CCarrierCargoDeck *pccd, INDEX iCargo);
  // The direction the decks lie in now: the dock side decides while docked, else cp_gndAlignent.
  GNodeDirection GetEffectiveDirection();
  void SetBarMode(BOOL bBarMode);
  void ActivateAnyCargo();

  // Callbacks, with the carrier as context.
  static INDEX OnCargoActivated(void *pContext, CGuiObject *pgoSender);
  static INDEX OnCargoActivationAttempt(void *pContext, CGuiObject *pgoSender);
  static INDEX OnCargoPleaseShow(void *pContext, CGuiObject *pgoSender);
  static INDEX OnCargoDeactivated(void *pContext, CGuiObject *pgoSender);
  static INDEX OnCargoTerminated(void *pContext, CGuiObject *pgoSender);
  static INDEX OnCargoShown(void *pContext, CGuiObject *pgoSender);
  static INDEX OnCargoHidden(void *pContext, CGuiObject *pgoSender);
  static INDEX OnCargoResized(void *pContext, CGuiObject *pgoSender);
  static INDEX OnCargoCaptionChanged(void *pContext, CGuiObject *pgoSender);
  static INDEX OnDeckTabChanged(void *pContext, CGuiObject *pgoSender);
  static INDEX OnTabItemMouse(void *pContext, CGuiObject *pgoSender, MouseEventType met, Vector2l &vPoint);
  static INDEX OnExtenderMoved(void *pContext, CGuiObject *pgoSender);
  static INDEX OnExtensionComplete(void *pContext, CGuiObject *pgoSender);

  // Layout.
  void UpdateLayout();
  void Reweight(INDEX iDeck, BOOL bRemoved);
  // The weights of the two decks at the start of the extender drag in progress, shared by all carriers;
  // -3.0e38 when no drag runs.
  static FLOAT cp_afDragStartWeights[2];

  // Placement records.
  void StoreNodePlacement(CGuiNode *pgn);
  BOOL RestoreCargo(CGuiNode *pgn);

  // Commands.
  CGuiNode *FindActiveCargoNode();
  CGuiNode *GetNeighbourCargoNode(CGuiNode *pgn, INDEX iDirection);
  static void RegisterCommands();
};

class ICarrierPanel : public IBasePanel {
  MD_DECLARE_CLASS(ICarrierPanel)
public:
  // The deck that now holds the node (null on failure). With GNO_EXACT and a deck the node joins that deck,
  // which must be this carrier's; otherwise a new deck is made before (GNO_PREV) or after (GNO_NEXT) the
  // given deck, or last. The node's tab goes before or after the neighbour's when the neighbour is cargo of
  // that deck, else last. A node that is cargo already, or the carrier or one above it, is refused.
  CCarrierCargoDeck *AddCargo(CGuiNode *pgn, CCarrierCargoDeck *pccd, GNodeOrder gnoDeck, CGuiNode *pgnNeighbour,
                              GNodeOrder gnoNode);
  // Gives the node back to its former parent and rectangle. With cleanup a carrier left without decks is
  // destroyed, and one left without visible cargo hidden.
  void RemoveCargo(CGuiNode *pgn, BOOL bCleanup);
  // Adds the node where the stored record places it; FALSE when the record holds no place for it.
  BOOL RestoreCargo(CGuiNode *pgn);
  // Records where the node lies now, or forgets its place when it is no cargo of this carrier.
  void StoreNodePlacement(CGuiNode *pgn);
  INDEX GetDeckCount();
  CCarrierCargoDeck *GetDeck(INDEX iDeck);
  // -1 when no deck holds the node.
  INDEX GetDeckIndexOfNode(CGuiNode *pgn);
  void SetBarMode(BOOL bBarMode);
  // -1 on a foreign interface.
  GNodeDirection GetAlignment();
  BOOL UsesNormalTitleBar();
  BOOL AllowsBorders();
  // TRUE outside bar mode; FALSE, reported, on a foreign interface.
  BOOL CanGiveCargo();
};

// Null (reported) when the kind gives no carrier. The flag is accepted and not used.
ICarrierPanel *guiCreateCarrierPanel(IGuiNode *pinParent, const CGNodeRect &rc, INDEX iFlag, IDENT idIdentifier);
// The child of that identifier (guiFindChild's flags) when it is a carrier, else null.
ICarrierPanel *guiFindCarrierPanel(CGuiNode *pgn, IDENT idIdentifier, ULONG ulFlags);
// The node's interface when the node is a carrier, else null (no report).
ICarrierPanel *guiGetCarrierPanel(CGuiNode *pgn);
// The carrier behind a node, or null.
CCarrierPanel *guiGetCarrierPanelObject(CGuiNode *pgn);
ICarrierPanel *guiGetDeckOwner(CCarrierCargoDeck *pccd);
// Hidden cargo included.
INDEX guiGetDeckCargoCount(CCarrierCargoDeck *pccd);
CGuiNode *guiGetDeckCargoNode(CCarrierCargoDeck *pccd, INDEX iCargo);

// The stored placement of one deck's cargo.
class CCargoDeckPData {
  MD_DECLARE_STRUCT(CCargoDeckPData)
public:
  IDENT cdpd_idIdentifier;
  FLOAT cdpd_fSizeWeight = 0.0f; // written with the record; a restore does not read it
  CStaticStackArray<IDENT> cdpd_aidCargoNodes; // persistent identifiers in tab order

  CCargoDeckPData() { cdpd_aidCargoNodes.ssa_ctGrowStep = 16; }
};

// A carrier's stored decks, kept in the preserved data under the carrier's persistent identifier.
class CCarrierPanelPData : public CCustomData {
  MD_DECLARE_CLASS(CCarrierPanelPData)
public:
  CStaticStackArray<CCargoDeckPData> cppd_acdpdDecks; // in the carrier's deck order

  CCarrierPanelPData() { cppd_acdpdDecks.ssa_ctGrowStep = 16; }
};

// The carrier's record in the holder; with bCreate a missing one is made and added. Null otherwise.
CCarrierPanelPData *guiFindCarrierPanelPData(CCustomDataHolder *pcdh, IDENT idCarrier, BOOL bCreate);

void guiRegisterCarrierPanelKind();
