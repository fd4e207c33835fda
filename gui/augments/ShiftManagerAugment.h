#pragma once
// The shift manager ("Augment.ShiftManager") keeps the child windows of its node the way a document area
// does: a record per client, a cascaded place for each new one, one client maximized over the whole area with
// the others hidden, restoring, cascading and tiling, the client activated most recently, and maximize and
// minimize stock actions on every client. A node joins its parent's manager by carrying a shift client
// augment ("Augment.ShiftClient"), which registers it with the parent's manager, moves it to the new parent's
// manager when it is reparented and unregisters it when it terminates.
//
//   IShiftManagerAugment *pism = guiAttachShiftManagerAugment(pgnArea);
//   guiAttachShiftClientAugment(pgnDocument);      // under pgnArea: it comes up maximized
//
// The manager and its clients talk through messages whose first command argument is the client node:
// "Message.AddShiftClient" and "Message.RemoveShiftClient" to the manager's node, "Message.ShiftClientAdded"
// and "Message.ShiftClientRemoved" from it, and "Message.ShiftClientMaximized" and
// "Message.ShiftClientRestored" to the client. A client answers "Message.MaximizeNode", "Message.RestoreNode",
// "Message.MinimizeNode" (which changes nothing) and "Message.PleaseShowNode" (which swaps the maximized
// client for it).
//
// A maximized client has the states "NodeState.Movable" and "NodeState.Resizable" blocked, and with forbidden
// decorators also "NodeState.ForbidenTitleBar" and "NodeState.ForbidenBorders"; its record remembers which, so
// that restoring releases exactly those.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeRect.h"

class CGuiNode;

enum ShiftClientState : INDEX { SCS_NORMAL = 0, SCS_MAXIMIZED = 1, SCS_MINIMIZED = 2 };
MD_DECLARE_ENUM(ShiftClientState);

struct CShiftClientRecord {
  MD_DECLARE_STRUCT(CShiftClientRecord)
public:
  CGNodeRect scr_rcRestore; // the client's rectangle before it was maximized; empty until then
  ShiftClientState scr_scsState = SCS_NORMAL;
  Handle<CGuiNode> scr_hgnClient;
  BOOL scr_bBlockedDecorators = FALSE; // maximizing blocked the title-bar and border states too
};

class CShiftManagerAugment : public CGNAugment {
  MD_DECLARE_CLASS(CShiftManagerAugment)
public:
  BOOL sma_bAutoActivate = FALSE;
  BOOL sma_bAutoMaximize = TRUE;
  BOOL sma_bMaximizeClients = TRUE; // whether a first client comes up maximized
  BOOL sma_bManualPlacements = FALSE;
  BOOL sma_bForceSystemEvents = FALSE;
  BOOL sma_bForbidenDecorators = FALSE;
  CStaticStackArray<CShiftClientRecord> sma_ascrRecords; // in the order the clients were added
  Handle<CGuiNode> sma_hgnLastActiveClient;
  // The clients in the order of their last activation, the most recent last, each at most once. Weak
  // handles: a client freed without leaving reads as gone.
  CStaticStackArray<Handle<CGuiNode>> sma_cgnLastActive;

  CShiftManagerAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;

  // The record index of the client, -1 when it is none (a null node is reported).
  INDEX FindClient(CGuiNode *pgn);
  INDEX FindMaximized();
  BOOL AddClient(CGuiNode *pgn);
  BOOL RemoveClient(CGuiNode *pgn);
  void MaximizeClient(CGuiNode *pgn);
  void RestoreClient(CGuiNode *pgn);
  BOOL ShowClient(CGuiNode *pgn);
  void ActivateClient(CGuiNode *pgn);
  void ClientActivated(CGuiNode *pgn);
  void CascadeClients();
  void TileClients(const CStaticStackArray<CGuiNode *> &apgn, BOOL bColumns);
  // Runs the pass on every client but the maximized one while forced passes are on; whether it ran.
  BOOL ForcePass(BOOL (CGuiNode::*pfPass)());
};

class CShiftClientAugment : public CGNAugment {
  MD_DECLARE_CLASS(CShiftClientAugment)
public:
  CShiftClientAugment();
  void OnAttachNode(CGuiNode *pgn) override;
};

// Each operation reports a null or foreign interface once per call site and then does nothing (or answers
// 0, null, or the rectangle of four fixed zeros).
class IShiftManagerAugment : public IGNAugment {
  MD_DECLARE_CLASS(IShiftManagerAugment)
public:
  // The node's manager, attached when it has none.
  static IShiftManagerAugment *Attach(CGuiNode *pgn);
  static IShiftManagerAugment *Find(CGuiNode *pgn);

  void ActivateClient(CGuiNode *pgn);
  void MaximizeClient(CGuiNode *pgn);
  void RestoreClient(CGuiNode *pgn);
  // Restores the maximized client, else maximizes the last active one.
  void ToggleMaximize();
  void CascadeClients();
  void Cascade() { CascadeClients(); }
  // Lays the nodes out in floor(sqrt(n)) groups, columns when bColumns is 1, rows otherwise.
  void TileClients(const CStaticStackArray<CGuiNode *> &apgn, BOOL bColumns);
  void Tile(const CStaticStackArray<CGuiNode *> &apgn, BOOL bColumns) { TileClients(apgn, bColumns); }
  // Destroys the client nodes, last first.
  void DestroyClients();
  // The last active client, else the maximized one, else the first.
  void ActivateAnyClient();
  // Appends the clients in record order.
  void GetClients(CStaticStackArray<CGuiNode *> &apgn);
  INDEX GetClientCount();
  CGuiNode *GetMaximizedClient();
  CGuiNode *GetLastActiveClient();
  // The maximized client's rectangle from before; four fixed zeros (reported) for a client in its normal
  // state or a node that is not a client.
  CGNodeRect GetRestoreRect(CGuiNode *pgn);
  void SetAutoMaximize(BOOL b);
  void SetManualPlacements(BOOL b);
  void SetForbidenDecorators(BOOL b);
  void SetForbiddenDecorators(BOOL b) { SetForbidenDecorators(b); }
  void SetForceSystemEvents(BOOL b);
};

class IShiftClientAugment : public IGNAugment {
  MD_DECLARE_CLASS(IShiftClientAugment)
};

// Null for a node without the kind (a null node is reported).
IShiftManagerAugment *guiFindShiftManagerAugment(CGuiNode *pgn);
// Null (reported) for a null node, a node that has one already, or before the kind is registered.
IShiftManagerAugment *guiAttachShiftManagerAugment(CGuiNode *pgn);
IShiftClientAugment *guiFindShiftClientAugment(CGuiNode *pgn);
IShiftClientAugment *guiAttachShiftClientAugment(CGuiNode *pgn);
// Register the kinds (the "ShiftManagerAugment" and "ShiftClientAugment" services do this at start).
void guiRegisterShiftManagerAugmentKind();
void guiRegisterShiftClientAugmentKind();
