#pragma once
// The carrier augment ("Augment.Carrier") lets a node be carried by a carrier panel ("Panel.Carrier"): the
// node is a tab of one of the panel's decks. The augment puts the node into a panel (an existing one, or a
// new floating one made where the node is), drives the drag that moves it to another deck or panel or floats
// it out into a panel of its own, and keeps in the preserved data which panel held it.
//
//   ICarrierAugment *pica = guiAttachCarrierAugment(pgnTools);
//   if (!pica->Restore()) pica->Carry(nullptr, nullptr, GNO_EXACT, nullptr, GNO_NEXT, TRUE);
//
// A panel made here carries a dock source augment, so it docks like a dialog; dragged over another carrier
// panel it hands its cargo over. The panel is held by a handle: a destroyed panel carries nothing.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/Captures.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/Profiles.h"

class CCarrierCargoDeck;
class CGuiNode;
class ICarrierPanel;

class CCarrierAugment : public CGNAugment {
  MD_DECLARE_CLASS(CCarrierAugment)
public:
  Handle<ICarrierPanel> gnca_pcpiCarrier; // the panel that holds the node; null while not carried
  BOOL ca_bBarMode = FALSE;               // given to a panel made for the node
  BOOL ca_bDockedResize = TRUE;           // given to that panel's dock source
  ULONG ca_ulValidDockSides = 15;         // the same

  CCarrierAugment();

  // The panel that holds the node; null when none does, or it is going away.
  ICarrierPanel *GetCarrier() const;
  BOOL IsCarried() const { return GetCarrier() != nullptr; }
  CCarrierCargoDeck *Carry(ICarrierPanel *pcpi, CCarrierCargoDeck *pccd, GNodeOrder gnoDeck, CGuiNode *pgnReference,
                           GNodeOrder gnoReference, BOOL bStore);
  void Uncarry(BOOL bStore);
  BOOL StartDrag();
  void Store();
  BOOL Restore();
  // Forgets the panel and stops hearing that the panel removed the node.
  void Forget();
};

class ICarrierAugment : public IGNAugment {
  MD_DECLARE_CLASS(ICarrierAugment)
public:
  // A null or foreign interface is reported once per call site and gives the neutral result.
  BOOL IsCarried();
  ICarrierPanel *GetCarrier();
  // Puts the node into the panel (or the panel of the deck; with neither, a new panel over the node): into
  // the deck with GNO_EXACT, else a new deck before or after it, or at the end. The deck it went to, or null
  // (then the node is not carried).
  CCarrierCargoDeck *Carry(ICarrierPanel *pcpi, CCarrierCargoDeck *pccd, GNodeOrder gnoDeck, CGuiNode *pgnReference,
                           GNodeOrder gnoReference, BOOL bStore);
  // Takes the node out of its panel; a node that is not carried is reported.
  void Uncarry(BOOL bStore);
  // Starts a drag of the node; FALSE while any mouse capture is active.
  BOOL StartDrag();
  BOOL BeginDrag() { return StartDrag(); }
  void Store();
  // Puts the node back into the panel stored for it; FALSE when nothing usable is stored.
  BOOL Restore();
  static ICarrierAugment *Find(CGuiNode *pgn);
};

// The one capture that all carrier drags share.
class CCarrierAugmentMouseCapture : public CMouseCapture {
  MD_DECLARE_CLASS(CCarrierAugmentMouseCapture)
public:
  Handle<CGuiNode> camc_pgnCapturer; // the dragged node, null when idle

  INDEX OnCapturedMouse(MouseEventType met) override;
  void OnCaptureReleased() override;
  BOOL AllowsNode(CGuiNode *, MouseEventType) override { return TRUE; }
  void GetCursor(IDENT &idCursor) override { idCursor = IDENT(); }
};

// One stored carried node.
class CCarrierTargetPData {
  MD_DECLARE_STRUCT(CCarrierTargetPData)
public:
  IDENT ctpd_idNode;         // persistent identifier of the node
  IDENT ctpd_idCarrierPanel; // identifier of the panel that held it; empty when none did
};

// Every stored carried node of the GUI, in the order of their first store, under
// "PersistantData.CarrierAugment".
class CCarrierAugmentPData : public CCustomData {
  MD_DECLARE_CLASS(CCarrierAugmentPData)
public:
  CStaticStackArray<CCarrierTargetPData> capd_actpdTargets;
  CCarrierAugmentPData() { capd_actpdTargets.ssa_ctGrowStep = 16; }
};

ICarrierAugment *guiFindCarrierAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
ICarrierAugment *guiAttachCarrierAugment(CGuiNode *pgn);
void guiRegisterCarrierAugmentKind();
// Moves every cargo node of one panel into another, all into one deck: the given one with GNO_EXACT, else a
// new one placed by the order. The deck that took the last node (the given deck when there was no cargo);
// null, reported, when a panel is missing or both are the same.
CCarrierCargoDeck *guiMoveCarrierCargo(ICarrierPanel *pcpiFrom, ICarrierPanel *pcpiTo, CCarrierCargoDeck *pccd,
                                       GNodeOrder gno);
// The shared drag capture while the service runs, else null.
CCarrierAugmentMouseCapture *guiGetCarrierCapture();
