#include "gui/augments/ShiftManagerAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ShiftClientState)
  MD_VALUE(SCS_NORMAL)
  MD_VALUE(SCS_MAXIMIZED)
  MD_VALUE(SCS_MINIMIZED)
MD_END_ENUM();
MD_BEGIN_CLASS(CShiftClientRecord, void, 1, MDO_CREATABLE)
  MD_MEMBER(scr_rcRestore, "1")
  MD_MEMBER(scr_scsState, "2")
  MD_MEMBER(scr_hgnClient, "3")
  MD_MEMBER(scr_bBlockedDecorators, "4").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(CShiftManagerAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(sma_bAutoActivate, "1").Type("BOOL")
  MD_MEMBER(sma_bAutoMaximize, "2").Type("BOOL")
  MD_MEMBER(sma_bMaximizeClients, "3").Type("BOOL")
  MD_MEMBER(sma_bManualPlacements, "4").Type("BOOL")
  MD_MEMBER(sma_bForceSystemEvents, "5").Type("BOOL")
  MD_MEMBER(sma_bForbidenDecorators, "6").Type("BOOL")
  MD_MEMBER(sma_ascrRecords, "7")
  MD_MEMBER(sma_hgnLastActiveClient, "8")
MD_END_CLASS();
MD_BEGIN_CLASS(CShiftClientAugment, CGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IShiftManagerAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IShiftClientAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &ManagerKind() {
  static const IDENT s_id("Augment.ShiftManager");
  return s_id;
}
const IDENT &ClientKind() {
  static const IDENT s_id("Augment.ShiftClient");
  return s_id;
}
const char *const MANAGER_DESC = "Desc.ShiftManagerAugment";
const char *const CLIENT_DESC = "Desc.ShiftClientAugment";
const char *const MAXIMIZE_ACTION = "StockAction.ShiftClient_MaximizeItem";
const char *const MINIMIZE_ACTION = "StockAction.ShiftClient_MinimizeItem";
// Each client covers two thirds of the manager, 20 pixels further right and down than the one before.
constexpr FLOAT CASCADE_RATIO = 0.6666667f;
constexpr SLONG CASCADE_STEP = 20;

CShiftManagerAugment *ManagerOf(IShiftManagerAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : IGuiObject::GetObject(pi);
  return guiIsOfClass(pgo, CShiftManagerAugment::mdGetStaticType()) ? static_cast<CShiftManagerAugment *>(pgo)
                                                                     : nullptr;
}

// Messages that carry a client carry it as their first argument.
void SendWithNode(CGuiNode *pgnReceiver, const char *strMessage, CGuiNode *pgnArgument) {
  guiPushCmdArgs();
  guiAddCmdArgMetaPointer(guiGetMetaPointer(pgnArgument));
  guiSendMessage(pgnReceiver, IDENT(strMessage));
  guiPopCmdArgs();
}

// The node of a message's argument; null when the arguments are missing or not a node.
CGuiNode *NodeArgument(INDEX i) {
  if (guiGetCmdArgDepth() == 0 || guiGetCmdArgCount() <= i) return nullptr;
  CGuiNode *pgn = guiCastToNode(guiGetCmdArgMetaPointer(i));
  if (!guiCmdArgsOK()) return nullptr;
  return pgn;
}

CGNodeRect CascadedRect(INDEX k) {
  const SLONG sl = CASCADE_STEP * SLONG(k);
  return CGNodeRect(CGNCRatio(0.0f, sl, GNCM_LOGICAL), CGNCRatio(0.0f, sl, GNCM_LOGICAL),
                    CGNCRatio(CASCADE_RATIO, sl, GNCM_LOGICAL), CGNCRatio(CASCADE_RATIO, sl, GNCM_LOGICAL));
}

// The handlers on the manager's node.
INDEX OnManagerIdle(void *pv, CGuiObject *) {
  return static_cast<CShiftManagerAugment *>(pv)->ForcePass(&CGuiNode::Idle);
}
INDEX OnManagerPreIdle(void *pv, CGuiObject *) {
  return static_cast<CShiftManagerAugment *>(pv)->ForcePass(&CGuiNode::PreIdle);
}
INDEX OnManagerUpdate(void *pv, CGuiObject *) {
  return static_cast<CShiftManagerAugment *>(pv)->ForcePass(&CGuiNode::Update);
}
INDEX OnAddShiftClient(void *pv, CGuiObject *) {
  CGuiNode *pgn = NodeArgument(0);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return static_cast<CShiftManagerAugment *>(pv)->AddClient(pgn);
}
INDEX OnRemoveShiftClient(void *pv, CGuiObject *) {
  CGuiNode *pgn = NodeArgument(0);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return static_cast<CShiftManagerAugment *>(pv)->RemoveClient(pgn);
}

// The handlers on each client's node; the sender is the client.
CGuiNode *SenderNode(CGuiObject *pgo) {
  return guiIsOfClass(pgo, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgo) : nullptr;
}
INDEX OnClientActivate(void *pv, CGuiObject *pgo) {
  static_cast<CShiftManagerAugment *>(pv)->ClientActivated(SenderNode(pgo));
  return 1;
}
INDEX OnClientDeactivate(void *, CGuiObject *) { return 1; }
INDEX OnClientPleaseShow(void *pv, CGuiObject *pgo) {
  return static_cast<CShiftManagerAugment *>(pv)->ShowClient(SenderNode(pgo));
}
INDEX OnClientMaximize(void *pv, CGuiObject *pgo) {
  static_cast<CShiftManagerAugment *>(pv)->MaximizeClient(SenderNode(pgo));
  return 1;
}
INDEX OnClientMinimize(void *pv, CGuiObject *pgo) {
  if (static_cast<CShiftManagerAugment *>(pv)->FindClient(SenderNode(pgo)) < 0) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return 1;
}
INDEX OnClientRestore(void *pv, CGuiObject *pgo) {
  static_cast<CShiftManagerAugment *>(pv)->RestoreClient(SenderNode(pgo));
  return 1;
}

struct ClientEvent {
  const char *strEvent;
  FSimpleICE pfHandler;
};
const ClientEvent CLIENT_EVENTS[] = {
    {"Event.Activate", &OnClientActivate},         {"Event.Deactivate", &OnClientDeactivate},
    {"Message.PleaseShowNode", &OnClientPleaseShow}, {"Message.MaximizeNode", &OnClientMaximize},
    {"Message.MinimizeNode", &OnClientMinimize},   {"Message.RestoreNode", &OnClientRestore},
};

void SubscribeClient(CShiftManagerAugment *psma, CGuiNode *pgn) {
  for (const ClientEvent &ce : CLIENT_EVENTS) guiSubscribeEvent(pgn, IDENT(ce.strEvent), psma, ce.pfHandler, MANAGER_DESC);
}
void UnsubscribeClient(CShiftManagerAugment *psma, CGuiNode *pgn) {
  for (const ClientEvent &ce : CLIENT_EVENTS) guiUnsubscribeEvent(pgn, IDENT(ce.strEvent), psma, ce.pfHandler);
}

// The client's own handlers need nothing but the client, which is the sender: they keep no pointer to the
// augment, so a client augment destroyed before its node cannot leave them dangling.
INDEX OnClientTerminate(void *, CGuiObject *pgo);
INDEX OnClientParentChanged(void *, CGuiObject *pgo) {
  CGuiNode *pgn = SenderNode(pgo);
  if (pgn == nullptr || guiGetCmdArgDepth() == 0 || guiGetCmdArgCount() < 2) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  CGuiNode *pgnOld = guiCastToNode(guiGetCmdArgMetaPointer(0));
  CGuiNode *pgnNew = guiCastToNode(guiGetCmdArgMetaPointer(1));
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (pgnOld != nullptr) SendWithNode(pgnOld, "Message.RemoveShiftClient", pgn);
  if (pgnNew != nullptr) SendWithNode(pgnNew, "Message.AddShiftClient", pgn);
  return 1;
}
INDEX OnClientTerminate(void *, CGuiObject *pgo) {
  CGuiNode *pgn = SenderNode(pgo);
  if (pgn == nullptr) return 1;
  if (CGuiNode *pgnParent = guiGetParent(pgn)) SendWithNode(pgnParent, "Message.RemoveShiftClient", pgn);
  guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), nullptr, &OnClientTerminate);
  guiUnsubscribeEvent(pgn, IDENT("Event.ParentChanged"), nullptr, &OnClientParentChanged);
  return 1;
}

// The maximize and minimize actions, once: a client that moves to another manager keeps the ones it has.
void GiveStockActions(CGuiNode *pgn) {
  IActionStockAugment *pias = guiObtainActionStockAugment(pgn);
  if (pias == nullptr) return;
  CActionStockAugment *pasa = static_cast<CActionStockAugment *>(IGuiObject::GetObject(pias));
  if (pasa->FindAction(IDENT(MAXIMIZE_ACTION)) == nullptr) {
    pias->AddAction("Ma&ximize", IDENT("Message.MaximizeNode"), nullptr, IDENT("Icon.Maximize_Enabled"),
                    IDENT(MAXIMIZE_ACTION));
  } else {
    pias->SetMessage(IDENT(MAXIMIZE_ACTION), IDENT("Message.MaximizeNode"));
  }
  if (pasa->FindAction(IDENT(MINIMIZE_ACTION)) == nullptr) {
    pias->AddAction("Mi&nimize", IDENT("Message.MinimizeNode"), nullptr, IDENT("Icon.Minimize_Enabled"),
                    IDENT(MINIMIZE_ACTION));
  }
  pias->SetDefaultAction(IDENT(MAXIMIZE_ACTION));
}

void SetMaximizeMessage(CGuiNode *pgn, const char *strMessage) {
  IActionStockAugment *pias = guiFindActionStockAugment(pgn);
  if (pias != nullptr) pias->SetMessage(IDENT(MAXIMIZE_ACTION), IDENT(strMessage));
}

template <class I> I *FindKind(CGuiNode *pgn, IDENT idKind) {
  return static_cast<I *>(guiFindAugmentOfKind(pgn, idKind, I::mdGetStaticType()));
}
template <class I> I *AttachKind(CGuiNode *pgn, IDENT idKind) {
  I *pi = static_cast<I *>(guiCreateAugmentOfKind(pgn, idKind, I::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

CGuiObject *CreateManager() { return memNew<CShiftManagerAugment>(); }
IGuiObject *CreateManagerInterface() { return memNew<IShiftManagerAugment>(); }
CGuiObject *CreateClient() { return memNew<CShiftClientAugment>(); }
IGuiObject *CreateClientInterface() { return memNew<IShiftClientAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

SVC_DECLARE_SERVICE(ShiftManagerAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterShiftManagerAugmentKind,
                    nullptr);
SVC_DECLARE_SERVICE(ShiftClientAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterShiftClientAugmentKind,
                    nullptr);

CShiftManagerAugment::CShiftManagerAugment() {
  goa_idIdentifier = ManagerKind();
  sma_ascrRecords.ssa_ctGrowStep = 1;
}

void CShiftManagerAugment::OnAttachNode(CGuiNode *pgn) {
  guiSubscribeEvent(pgn, IDENT("Event.Idle"), this, &OnManagerIdle, MANAGER_DESC);
  guiSubscribeEvent(pgn, IDENT("Event.PreIdle"), this, &OnManagerPreIdle, MANAGER_DESC);
  guiSubscribeEvent(pgn, IDENT("Event.Update"), this, &OnManagerUpdate, MANAGER_DESC);
  guiSubscribeEvent(pgn, IDENT("Message.AddShiftClient"), this, &OnAddShiftClient, MANAGER_DESC);
  guiSubscribeEvent(pgn, IDENT("Message.RemoveShiftClient"), this, &OnRemoveShiftClient, MANAGER_DESC);
}

void CShiftManagerAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Event.Idle"), this, &OnManagerIdle);
  guiUnsubscribeEvent(pgn, IDENT("Event.PreIdle"), this, &OnManagerPreIdle);
  guiUnsubscribeEvent(pgn, IDENT("Event.Update"), this, &OnManagerUpdate);
  guiUnsubscribeEvent(pgn, IDENT("Message.AddShiftClient"), this, &OnAddShiftClient);
  guiUnsubscribeEvent(pgn, IDENT("Message.RemoveShiftClient"), this, &OnRemoveShiftClient);
  // The clients' handlers point at this augment, which goes with its node: a client that outlives it (its
  // subtree terminates after the augments) must not call into it.
  for (INDEX i = 0; i < sma_ascrRecords.Count(); i++) {
    CGuiNode *pgnClient = sma_ascrRecords[i].scr_hgnClient.Get();
    if (pgnClient != nullptr) UnsubscribeClient(this, pgnClient);
  }
}

INDEX CShiftManagerAugment::FindClient(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  for (INDEX i = 0; i < sma_ascrRecords.Count(); i++) {
    if (sma_ascrRecords[i].scr_hgnClient.Get() == pgn) return i;
  }
  return -1;
}

INDEX CShiftManagerAugment::FindMaximized() {
  for (INDEX i = 0; i < sma_ascrRecords.Count(); i++) {
    if (sma_ascrRecords[i].scr_scsState == SCS_MAXIMIZED) return i;
  }
  return -1;
}

BOOL CShiftManagerAugment::AddClient(CGuiNode *pgn) {
  // A second record of one node would be maximized, restored and removed twice.
  if (FindClient(pgn) >= 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  SubscribeClient(this, pgn);
  CShiftClientRecord scr;
  scr.scr_hgnClient = Handle<CGuiNode>(pgn);
  sma_ascrRecords.Push(scr);
  const INDEX k = sma_ascrRecords.Count() - 1;
  if (!sma_bManualPlacements) guiSetRelativeRect(pgn, CascadedRect(k));
  GiveStockActions(pgn);
  if (FindMaximized() >= 0) guiHideNode(pgn);
  if (sma_bAutoMaximize && sma_ascrRecords.Count() == 1 && sma_bMaximizeClients) MaximizeClient(pgn);
  if (sma_bAutoActivate) ActivateClient(pgn);
  SendWithNode(gna_pgnNode, "Message.ShiftClientAdded", pgn);
  return TRUE;
}

BOOL CShiftManagerAugment::RemoveClient(CGuiNode *pgn) {
  if (FindClient(pgn) < 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  for (INDEX i = sma_cgnLastActive.Count() - 1; i >= 0; i--) {
    if (sma_cgnLastActive[i].Get() == pgn || sma_cgnLastActive[i].Get() == nullptr) sma_cgnLastActive.Delete(i);
  }
  const INDEX iMaximized = FindMaximized();
  if (iMaximized >= 0 && sma_ascrRecords[iMaximized].scr_hgnClient.Get() == pgn) {
    RestoreClient(pgn);
    CGuiNode *pgnNext = sma_cgnLastActive.Count() > 0 ? sma_cgnLastActive[sma_cgnLastActive.Count() - 1].Get()
                                                      : nullptr;
    if (pgnNext != nullptr && sma_bAutoMaximize) MaximizeClient(pgnNext);
    if (pgnNext != nullptr && sma_bAutoActivate) ActivateClient(pgnNext);
    sma_bMaximizeClients = TRUE;
  } else {
    sma_bMaximizeClients = FALSE;
  }
  if (sma_hgnLastActiveClient.Get() == pgn) sma_hgnLastActiveClient = Handle<CGuiNode>();
  UnsubscribeClient(this, pgn);
  // The handlers above may have changed the records: the client is looked up again.
  const INDEX iRecord = FindClient(pgn);
  if (iRecord >= 0) sma_ascrRecords.Delete(iRecord);
  SendWithNode(gna_pgnNode, "Message.ShiftClientRemoved", pgn);
  return TRUE;
}

void CShiftManagerAugment::MaximizeClient(CGuiNode *pgn) {
  if (FindClient(pgn) < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (FindMaximized() >= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Over a copy of the handles: the messages below may add or remove clients.
  CStaticStackArray<Handle<CGuiNode>> ahgn;
  for (INDEX i = 0; i < sma_ascrRecords.Count(); i++) ahgn.Push(sma_ascrRecords[i].scr_hgnClient);
  for (INDEX i = 0; i < ahgn.Count(); i++) {
    CGuiNode *pgnClient = ahgn[i].Get();
    if (pgnClient == nullptr) continue;
    if (pgnClient != pgn) {
      guiHideNode(pgnClient);
      if (sma_hgnLastActiveClient.Get() == pgnClient) sma_hgnLastActiveClient = Handle<CGuiNode>();
      continue;
    }
    const INDEX iRecord = FindClient(pgn);
    if (iRecord < 0) continue;
    CShiftClientRecord &scr = sma_ascrRecords[iRecord];
    scr.scr_rcRestore = guiGetRelativeRect(pgn);
    scr.scr_scsState = SCS_MAXIMIZED;
    scr.scr_bBlockedDecorators = sma_bForbidenDecorators;
    guiSetRelativeRect(pgn, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)));
    SetMaximizeMessage(pgn, "Message.RestoreNode");
    guiBlockNode(pgn, IDENT("NodeState.Movable"));
    guiBlockNode(pgn, IDENT("NodeState.Resizable"));
    if (scr.scr_bBlockedDecorators) {
      guiBlockNode(pgn, IDENT("NodeState.ForbidenTitleBar"));
      guiBlockNode(pgn, IDENT("NodeState.ForbidenBorders"));
    }
    SendWithNode(pgn, "Message.ShiftClientMaximized", pgn);
  }
}

void CShiftManagerAugment::RestoreClient(CGuiNode *pgn) {
  const INDEX iClient = FindClient(pgn);
  if (iClient < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (sma_ascrRecords[iClient].scr_scsState != SCS_MAXIMIZED) return;
  CStaticStackArray<Handle<CGuiNode>> ahgn;
  for (INDEX i = 0; i < sma_ascrRecords.Count(); i++) ahgn.Push(sma_ascrRecords[i].scr_hgnClient);
  for (INDEX i = 0; i < ahgn.Count(); i++) {
    CGuiNode *pgnClient = ahgn[i].Get();
    if (pgnClient == nullptr) continue;
    if (pgnClient != pgn) {
      guiShowNode(pgnClient);
      continue;
    }
    const INDEX iRecord = FindClient(pgn);
    if (iRecord < 0) continue;
    CShiftClientRecord &scr = sma_ascrRecords[iRecord];
    scr.scr_scsState = SCS_NORMAL;
    guiSetRelativeRect(pgn, scr.scr_rcRestore);
    SetMaximizeMessage(pgn, "Message.MaximizeNode");
    guiUnblockNode(pgn, IDENT("NodeState.Movable"));
    guiUnblockNode(pgn, IDENT("NodeState.Resizable"));
    // Exactly what maximizing blocked: the setting may have changed since, and an unblock without its block
    // would release another party's.
    if (scr.scr_bBlockedDecorators) {
      scr.scr_bBlockedDecorators = FALSE;
      guiUnblockNode(pgn, IDENT("NodeState.ForbidenTitleBar"));
      guiUnblockNode(pgn, IDENT("NodeState.ForbidenBorders"));
    }
    SendWithNode(pgn, "Message.ShiftClientRestored", pgn);
  }
}

BOOL CShiftManagerAugment::ShowClient(CGuiNode *pgn) {
  const INDEX iMaximized = FindMaximized();
  if (iMaximized < 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  RestoreClient(sma_ascrRecords[iMaximized].scr_hgnClient.Get());
  MaximizeClient(pgn);
  return TRUE;
}

void CShiftManagerAugment::ActivateClient(CGuiNode *pgn) {
  IActivationAugment *piaa = FindClient(pgn) >= 0 ? IActivationAugment::Find(pgn) : nullptr;
  if (piaa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  piaa->Activate(IDENT());
}

void CShiftManagerAugment::ClientActivated(CGuiNode *pgn) {
  if (pgn == nullptr) return;
  sma_hgnLastActiveClient = Handle<CGuiNode>(pgn);
  for (INDEX i = sma_cgnLastActive.Count() - 1; i >= 0; i--) {
    if (sma_cgnLastActive[i].Get() == pgn || sma_cgnLastActive[i].Get() == nullptr) sma_cgnLastActive.Delete(i);
  }
  sma_cgnLastActive.Push(Handle<CGuiNode>(pgn));
}

void CShiftManagerAugment::CascadeClients() {
  const INDEX iMaximized = FindMaximized();
  if (iMaximized >= 0) RestoreClient(sma_ascrRecords[iMaximized].scr_hgnClient.Get());
  for (INDEX k = 0; k < sma_ascrRecords.Count(); k++) {
    CGuiNode *pgn = sma_ascrRecords[k].scr_hgnClient.Get();
    if (pgn != nullptr) guiSetRelativeRect(pgn, CascadedRect(k));
  }
}

void CShiftManagerAugment::TileClients(const CStaticStackArray<CGuiNode *> &apgn, BOOL bColumns) {
  const INDEX n = apgn.Count();
  if (n == 0) return;
  const INDEX iMaximized = FindMaximized();
  if (iMaximized >= 0) RestoreClient(sma_ascrRecords[iMaximized].scr_hgnClient.Get());
  INDEX g = INDEX(std::floor(std::sqrt(double(n))));
  while ((g + 1) * (g + 1) <= n) g++; // the root of a perfect square must not round below itself
  while (g * g > n) g--;
  CStaticStackArray<INDEX> actInGroup;
  for (INDEX i = 0; i < g; i++) actInGroup.Push(0);
  for (INDEX k = 0; k < n; k++) actInGroup[g - 1 - (k % g)]++;
  const FLOAT fGroupStep = 1.0f / FLOAT(g);
  INDEX iNode = 0;
  for (INDEX i = 0; i < g; i++) {
    const INDEX m = actInGroup[i];
    const FLOAT fStep = 1.0f / FLOAT(m);
    for (INDEX j = 0; j < m; j++, iNode++) {
      CGuiNode *pgn = apgn[iNode];
      if (pgn == nullptr) continue;
      const CGNCRatio gncGroup0(FLOAT(i) * fGroupStep, 0, GNCM_LOGICAL);
      const CGNCRatio gncGroup1(FLOAT(i + 1) * fGroupStep, 0, GNCM_LOGICAL);
      const CGNCRatio gncPlace0(FLOAT(j) * fStep, 0, GNCM_LOGICAL);
      const CGNCRatio gncPlace1(FLOAT(j + 1) * fStep, 0, GNCM_LOGICAL);
      if (bColumns == 1) guiSetRelativeRect(pgn, CGNodeRect(gncGroup0, gncPlace0, gncGroup1, gncPlace1));
      else guiSetRelativeRect(pgn, CGNodeRect(gncPlace0, gncGroup0, gncPlace1, gncGroup1));
      if (guiGetParent(pgn) != nullptr) guiMoveNodeInOrder(pgn, GUI_ORDER_FRONT);
    }
  }
}

BOOL CShiftManagerAugment::ForcePass(BOOL (CGuiNode::*pfPass)()) {
  const INDEX iMaximized = FindMaximized();
  if (!sma_bForceSystemEvents || iMaximized < 0) return FALSE;
  CGuiNode *pgnMaximized = sma_ascrRecords[iMaximized].scr_hgnClient.Get();
  CStaticStackArray<Handle<CGuiNode>> ahgn;
  for (INDEX i = 0; i < sma_ascrRecords.Count(); i++) ahgn.Push(sma_ascrRecords[i].scr_hgnClient);
  for (INDEX i = 0; i < ahgn.Count(); i++) {
    CGuiNode *pgn = ahgn[i].Get();
    if (pgn != nullptr && pgn != pgnMaximized) (pgn->*pfPass)();
  }
  return TRUE;
}

CShiftClientAugment::CShiftClientAugment() { goa_idIdentifier = ClientKind(); }

void CShiftClientAugment::OnAttachNode(CGuiNode *pgn) {
  if (CGuiNode *pgnParent = guiGetParent(pgn)) SendWithNode(pgnParent, "Message.AddShiftClient", pgn);
  guiSubscribeEvent(pgn, IDENT("Event.Terminate"), nullptr, &OnClientTerminate, CLIENT_DESC);
  guiSubscribeEvent(pgn, IDENT("Event.ParentChanged"), nullptr, &OnClientParentChanged, CLIENT_DESC);
}

#define SMA_RESOLVE(psma, result)                                                                              \
  CShiftManagerAugment *psma = ManagerOf(this);                                                                \
  if (psma == nullptr) {                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

IShiftManagerAugment *IShiftManagerAugment::Attach(CGuiNode *pgn) {
  IShiftManagerAugment *pi = guiFindShiftManagerAugment(pgn);
  return pi != nullptr ? pi : guiAttachShiftManagerAugment(pgn);
}

IShiftManagerAugment *IShiftManagerAugment::Find(CGuiNode *pgn) { return guiFindShiftManagerAugment(pgn); }

void IShiftManagerAugment::ActivateClient(CGuiNode *pgn) {
  SMA_RESOLVE(psma, );
  psma->ActivateClient(pgn);
}

void IShiftManagerAugment::MaximizeClient(CGuiNode *pgn) {
  SMA_RESOLVE(psma, );
  psma->MaximizeClient(pgn);
}

void IShiftManagerAugment::RestoreClient(CGuiNode *pgn) {
  SMA_RESOLVE(psma, );
  psma->RestoreClient(pgn);
}

void IShiftManagerAugment::ToggleMaximize() {
  SMA_RESOLVE(psma, );
  const INDEX iMaximized = psma->FindMaximized();
  if (iMaximized >= 0) {
    psma->RestoreClient(psma->sma_ascrRecords[iMaximized].scr_hgnClient.Get());
  } else if (CGuiNode *pgn = psma->sma_hgnLastActiveClient.Get()) {
    psma->MaximizeClient(pgn);
  }
}

void IShiftManagerAugment::CascadeClients() {
  SMA_RESOLVE(psma, );
  psma->CascadeClients();
}

void IShiftManagerAugment::TileClients(const CStaticStackArray<CGuiNode *> &apgn, BOOL bColumns) {
  SMA_RESOLVE(psma, );
  psma->TileClients(apgn, bColumns);
}

void IShiftManagerAugment::DestroyClients() {
  SMA_RESOLVE(psma, );
  // Each client's termination removes its record, so the index is held within the records that remain.
  for (INDEX i = psma->sma_ascrRecords.Count() - 1; i >= 0; i--) {
    if (i >= psma->sma_ascrRecords.Count()) i = psma->sma_ascrRecords.Count() - 1;
    if (i < 0) break;
    CGuiNode *pgn = psma->sma_ascrRecords[i].scr_hgnClient.Get();
    if (pgn != nullptr && !CGuiObject::IsTerminating(pgn)) guiDestroyNode(pgn);
  }
}

void IShiftManagerAugment::ActivateAnyClient() {
  SMA_RESOLVE(psma, );
  CGuiNode *pgn = psma->sma_hgnLastActiveClient.Get();
  const INDEX iMaximized = psma->FindMaximized();
  if (pgn == nullptr && iMaximized >= 0) pgn = psma->sma_ascrRecords[iMaximized].scr_hgnClient.Get();
  if (pgn == nullptr && psma->sma_ascrRecords.Count() > 0) pgn = psma->sma_ascrRecords[0].scr_hgnClient.Get();
  if (pgn != nullptr) psma->ActivateClient(pgn);
}

void IShiftManagerAugment::GetClients(CStaticStackArray<CGuiNode *> &apgn) {
  SMA_RESOLVE(psma, );
  for (INDEX i = 0; i < psma->sma_ascrRecords.Count(); i++) {
    if (CGuiNode *pgn = psma->sma_ascrRecords[i].scr_hgnClient.Get()) apgn.Push(pgn);
  }
}

INDEX IShiftManagerAugment::GetClientCount() {
  SMA_RESOLVE(psma, 0);
  return psma->sma_ascrRecords.Count();
}

CGuiNode *IShiftManagerAugment::GetMaximizedClient() {
  SMA_RESOLVE(psma, nullptr);
  const INDEX i = psma->FindMaximized();
  return i >= 0 ? psma->sma_ascrRecords[i].scr_hgnClient.Get() : nullptr;
}

CGuiNode *IShiftManagerAugment::GetLastActiveClient() {
  SMA_RESOLVE(psma, nullptr);
  return psma->sma_hgnLastActiveClient.Get();
}

CGNodeRect IShiftManagerAugment::GetRestoreRect(CGuiNode *pgn) {
  SMA_RESOLVE(psma, CGNodeRect(0, 0, 0, 0));
  const INDEX i = psma->FindClient(pgn);
  if (i < 0 || psma->sma_ascrRecords[i].scr_scsState == SCS_NORMAL) {
    DBG_CODEGUARD_ONCE();
    return CGNodeRect(0, 0, 0, 0);
  }
  return psma->sma_ascrRecords[i].scr_rcRestore;
}

void IShiftManagerAugment::SetAutoMaximize(BOOL b) {
  SMA_RESOLVE(psma, );
  psma->sma_bAutoMaximize = b;
}

void IShiftManagerAugment::SetManualPlacements(BOOL b) {
  SMA_RESOLVE(psma, );
  psma->sma_bManualPlacements = b;
}

void IShiftManagerAugment::SetForbidenDecorators(BOOL b) {
  SMA_RESOLVE(psma, );
  psma->sma_bForbidenDecorators = b;
}

void IShiftManagerAugment::SetForceSystemEvents(BOOL b) {
  SMA_RESOLVE(psma, );
  psma->sma_bForceSystemEvents = b;
}

IShiftManagerAugment *guiFindShiftManagerAugment(CGuiNode *pgn) {
  return FindKind<IShiftManagerAugment>(pgn, ManagerKind());
}
IShiftManagerAugment *guiAttachShiftManagerAugment(CGuiNode *pgn) {
  return AttachKind<IShiftManagerAugment>(pgn, ManagerKind());
}
IShiftClientAugment *guiFindShiftClientAugment(CGuiNode *pgn) { return FindKind<IShiftClientAugment>(pgn, ClientKind()); }
IShiftClientAugment *guiAttachShiftClientAugment(CGuiNode *pgn) {
  return AttachKind<IShiftClientAugment>(pgn, ClientKind());
}

void guiRegisterShiftManagerAugmentKind() {
  if (guiFindObjectKind(ManagerKind()) != nullptr) return;
  guiRegisterObjectKind(ManagerKind(), IDENT("Augment.Base"), &CreateManager, &CreateManagerInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

void guiRegisterShiftClientAugmentKind() {
  if (guiFindObjectKind(ClientKind()) != nullptr) return;
  guiRegisterObjectKind(ClientKind(), IDENT("Augment.Base"), &CreateClient, &CreateClientInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}
