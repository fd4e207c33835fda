/*
 * Lets a GUI node hang command routers of its own in the routing tree. An augment owns a list of
 * entries, each joining a handler, a router and a priority, and the router's callbacks receive the
 * entry as their context. Adding an entry only builds its router; activation attaches it under a
 * parent router and deactivation takes it off again, either by a direct call or through the node's
 * events. The interface methods work on the augment behind the interface and pick entries by
 * handler name.
 */
#include "gui/core/CommandRouterAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CNodeCommandRouter, void, 1, MDO_CREATABLE)
  MD_MEMBER(ncr_bAutoActivate, "1").Type("BOOL")
  MD_MEMBER(ncr_bConnected, "2").Type("BOOL")
  MD_MEMBER(ncr_bPostRouter, "3").Type("BOOL")
  MD_MEMBER(ncr_bLockedKeyboard, "4").Type("BOOL")
  MD_MEMBER(ncr_iPriority, "5")
  MD_MEMBER(ncr_idCommandHandler, "6")
  MD_MEMBER(ncr_pcrRouter, "8").Flags(SMF_OWNED)
  MD_MEMBER(ncr_pchHandler, "9")
  MD_MEMBER(ncr_pcraOwner, "10")
MD_END_CLASS();
MD_BEGIN_CLASS(CCommandRouterAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(cra_cncrRouters, "1").Flags(SMF_OWNED)
MD_END_CLASS();
MD_BEGIN_CLASS(ICommandRouterAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The constructor, the registration and the lookups all share this one name, so they cannot drift
// apart.
const IDENT &RouterAugmentKind() {
  static const IDENT s_id("Augment.CommandRouter");
  return s_id;
}
const char *const DESC = "Desc.CommandRouterAugment";

FNodeAcceleratorKey &AcceleratorHook() {
  static FNodeAcceleratorKey s_pf = nullptr;
  return s_pf;
}

// A null interface becomes a null object before the class test, and the downcast is made only when
// that test succeeds. Callers have to handle a null result.
CCommandRouterAugment *AugmentOf(ICommandRouterAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CCommandRouterAugment::mdGetStaticType()) ? static_cast<CCommandRouterAugment *>(pgo)
                                                                       : nullptr;
}

// The handler name is the key of an entry. Both add methods refuse a name that is already present,
// so the first match is the only one.
CNodeCommandRouter *FindEntry(CCommandRouterAugment *pcra, IDENT idHandler) {
  for (INDEX i = 0; i < pcra->cra_cncrRouters.Count(); i++) {
    if (pcra->cra_cncrRouters[i]->ncr_idCommandHandler == idHandler) return pcra->cra_cncrRouters[i];
  }
  return nullptr;
}

// A target set through SetRouterTarget wins over the node. It is read on each walk, so a change
// takes effect without attaching the router again.
void *EntryTarget(void *pvData) {
  CNodeCommandRouter *pncr = static_cast<CNodeCommandRouter *>(pvData);
  if (pncr->ncr_pvTarget != nullptr) return pncr->ncr_pvTarget;
  return pncr->ncr_pcraOwner == nullptr ? nullptr : pncr->ncr_pcraOwner->gna_pgnNode;
}

CCommandHandler *EntryHandler(void *pvData) { return static_cast<CNodeCommandRouter *>(pvData)->ncr_pchHandler; }

// The node sees the key first and the accelerator hook second. The keyboard lock skips only the
// node's own handling; accelerators still get the key. RouteKeyboard turns a non-zero result into
// 1, so a hook that answers -1 counts as handled, not as blocked.
INDEX EntryKey(void *pvData, KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  CNodeCommandRouter *pncr = static_cast<CNodeCommandRouter *>(pvData);
  CGuiNode *pgn = pncr->ncr_pcraOwner == nullptr ? nullptr : pncr->ncr_pcraOwner->gna_pgnNode;
  if (pgn == nullptr) return 0;
  if (!pncr->ncr_bLockedKeyboard && pgn->Keyboard(ket, iKey, iRepeat)) return 1;
  FNodeAcceleratorKey pfAccelerators = AcceleratorHook();
  if (pfAccelerators != nullptr) {
    const INDEX iResult = pfAccelerators(pgn, ket, iKey, iRepeat);
    if (iResult != 0) return iResult;
  }
  return 0;
}

// The router gets the entry as context before handler and owner are filled in, which works because
// creating a router only stores the pointer and calls nothing. The new entry starts unconnected.
void AddEntry(CCommandRouterAugment *pcra, CCommandRouter *pcrTarget, INDEX iPriority, BOOL bPostRouter,
              CCommandHandler *pch, IDENT idHandler, BOOL bAutoActivate) {
  CNodeCommandRouter *pncr = memNew<CNodeCommandRouter>();
  pncr->ncr_bAutoActivate = bAutoActivate;
  pncr->ncr_bPostRouter = bPostRouter;
  pncr->ncr_iPriority = iPriority;
  pncr->ncr_idCommandHandler = idHandler;
  // Held weakly, so a target freed before activation resolves to null and the parent is searched
  // for among the ancestors instead. A null target takes the same path from the start.
  pncr->ncr_hcrTarget = CCommandRouterHandle(pcrTarget);
  pncr->ncr_pcrRouter = guiCreateCommandRouter(pncr, &EntryTarget, &EntryHandler, &EntryKey);
  CCommandRouter::SetOwnerNode(pncr->ncr_pcrRouter, pcra->gna_pgnNode);
  pncr->ncr_pchHandler = pch;
  pncr->ncr_pcraOwner = pcra;
  // Order matters here: the first entry's router is the one GetRouter returns and descendants hang
  // under.
  pcra->cra_cncrRouters.Add(pncr);
}

// The router to hang the entry under: its target while that lives, else the first router of the nearest
// ancestor with the augment (null when that ancestor has no entries: the search stops there all the same).
CCommandRouter *ParentRouterOf(CNodeCommandRouter *pncr) {
  CCommandRouter *pcrTarget = pncr->ncr_hcrTarget.Get();
  if (pcrTarget != nullptr) return pcrTarget;
  CGuiNode *pgn = pncr->ncr_pcraOwner->gna_pgnNode;
  // Starts at the parent node, because the node itself would lead back to this same augment and
  // could offer the entry its own router as parent.
  for (CGuiNode *pgnUp = pgn == nullptr ? nullptr : pgn->gn_pgnp->gnp_pgnParent; pgnUp != nullptr;
       pgnUp = pgnUp->gn_pgnp->gnp_pgnParent) {
    ICommandRouterAugment *pi = guiFindCommandRouterAugment(pgnUp);
    if (pi != nullptr) return pi->GetRouter();
  }
  return nullptr;
}

void Connect(CNodeCommandRouter *pncr) {
  if (pncr->ncr_bConnected) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCommandRouter *pcrParent = ParentRouterOf(pncr);
  // Without a parent nothing is attached, so the entry must not count as connected: a later activation would
  // otherwise never try again, and a disconnect would detach a router that hangs nowhere.
  if (pcrParent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pncr->ncr_bConnected = TRUE;
  // The handler name doubles as the type the router hangs under, so FindSubRouter on the parent
  // finds it by that name.
  guiAttachSubRouter(pcrParent, pncr->ncr_pcrRouter, pncr->ncr_idCommandHandler, pncr->ncr_iPriority,
                     pncr->ncr_bPostRouter);
}

// The flag is the entry's own record and can outlast the link: a parent being freed clears the
// router's parent but leaves the flag set. Disconnecting resets it, after which the entry can be
// connected again.
void Disconnect(CNodeCommandRouter *pncr) {
  if (!pncr->ncr_bConnected) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pncr->ncr_bConnected = FALSE;
  // The parent may have been freed meanwhile, which already let the router go.
  if (pncr->ncr_pcrRouter->cr_pcrTarget != nullptr) guiDetachCommandRouter(pncr->ncr_pcrRouter);
}

// Connects (or disconnects) the entries in the opposite state, only the auto-activated ones when asked.
void ConnectAll(CCommandRouterAugment *pcra, BOOL bConnect, BOOL bAutoOnly) {
  // The loop runs over a copy of the pointers, so its course does not depend on the list keeping
  // its length or order.
  CStaticStackArray<CNodeCommandRouter *> apncr;
  for (INDEX i = 0; i < pcra->cra_cncrRouters.Count(); i++) apncr.Push(pcra->cra_cncrRouters[i]);
  for (CNodeCommandRouter *pncr : apncr) {
    if (bAutoOnly && !pncr->ncr_bAutoActivate) continue;
    // Entries already in the wanted state are passed over, since Connect and Disconnect would
    // report them. Comparing with FALSE first makes unequal true values agree: 2 and 1 both count
    // as connected.
    if ((pncr->ncr_bConnected != FALSE) == (bConnect != FALSE)) continue;
    if (bConnect) {
      Connect(pncr);
    } else {
      Disconnect(pncr);
    }
  }
}

INDEX OnActivate(void *pvAugment, CGuiObject *) {
  ConnectAll(static_cast<CCommandRouterAugment *>(pvAugment), TRUE, TRUE);
  return 1;
}
// An entry without auto-activation that was connected by a direct call stays connected through
// this event.
INDEX OnDeactivate(void *pvAugment, CGuiObject *) {
  ConnectAll(static_cast<CCommandRouterAugment *>(pvAugment), FALSE, TRUE);
  return 1;
}
// Unlike deactivation, this takes off every connected entry, however it was connected.
INDEX OnTerminate(void *pvAugment, CGuiObject *) {
  ConnectAll(static_cast<CCommandRouterAugment *>(pvAugment), FALSE, FALSE);
  return 1;
}

struct CNodeEvent {
  const char *ne_strEvent;
  FSimpleICE ne_pfHandler;
};
// Attaching and detaching both run through this table, so an event added here is subscribed and
// unsubscribed with the same handler.
const CNodeEvent NODE_EVENTS[] = {
    {"Event.Activate", &OnActivate},
    {"Event.Deactivate", &OnDeactivate},
    {"Event.Terminate", &OnTerminate},
};

CGuiObject *CreateAugment() { return memNew<CCommandRouterAugment>(); }
IGuiObject *CreateInterface() { return memNew<ICommandRouterAugment>(); }
// This kind needs no work at these steps, so the registration is given empty functions for them.
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

} // namespace

CCommandRouterAugment::CCommandRouterAugment() { goa_idIdentifier = RouterAugmentKind(); }

CCommandRouterAugment::~CCommandRouterAugment() {
  for (INDEX i = cra_cncrRouters.Count() - 1; i >= 0; i--) {
    CNodeCommandRouter *pncr = cra_cncrRouters[i];
    // The router goes before its entry because its callbacks use the entry as context. Its
    // destructor leaves the parent's list, so a connected entry needs no Disconnect first.
    guiDestroyCommandRouter(pncr->ncr_pcrRouter);
    memDelete(pncr);
  }
  cra_cncrRouters.Clear();
}

void CCommandRouterAugment::OnAttachNode(CGuiNode *pgn) {
  for (const CNodeEvent &ne : NODE_EVENTS) guiSubscribeEvent(pgn, IDENT(ne.ne_strEvent), this, ne.ne_pfHandler, DESC);
  // Entries added while the augment had no node were given a null owner; they receive the real one
  // here.
  for (INDEX i = 0; i < cra_cncrRouters.Count(); i++) CCommandRouter::SetOwnerNode(cra_cncrRouters[i]->ncr_pcrRouter, pgn);
}

void CCommandRouterAugment::OnDetachNode(CGuiNode *pgn) {
  for (const CNodeEvent &ne : NODE_EVENTS) guiUnsubscribeEvent(pgn, IDENT(ne.ne_strEvent), this, ne.ne_pfHandler);
}

void ICommandRouterAugment::AddRouter(CCommandRouter *pcrTarget, INDEX iPriority, BOOL bPostRouter, IDENT idHandler,
                                      BOOL bAutoActivate) {
  CCommandRouterAugment *pcra = AugmentOf(this);
  // A null handler stands for both a missing augment and an unregistered name, so the test below
  // never searches a null augment. The handler must therefore be registered before its router is
  // added.
  CCommandHandler *pch = pcra == nullptr ? nullptr : guiFindCommandHandler(idHandler);
  if (pch == nullptr || FindEntry(pcra, idHandler) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  AddEntry(pcra, pcrTarget, iPriority, bPostRouter, pch, idHandler, bAutoActivate);
}

void ICommandRouterAugment::AddHandlerRouter(CCommandRouter *pcrTarget, INDEX iPriority, BOOL bPostRouter,
                                             CCommandHandler *pch, IDENT idHandler, BOOL bAutoActivate) {
  CCommandRouterAugment *pcra = AugmentOf(this);
  // An empty name is refused because the activation methods read it as "all entries", so such an
  // entry could not be addressed alone. The handler itself need not be in the registry.
  if (pcra == nullptr || pch == nullptr || idHandler.IsEmpty() || FindEntry(pcra, idHandler) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  AddEntry(pcra, pcrTarget, iPriority, bPostRouter, pch, idHandler, bAutoActivate);
}

void ICommandRouterAugment::ActivateRouter(IDENT idHandler) {
  CCommandRouterAugment *pcra = AugmentOf(this);
  if (pcra == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // An empty name connects all entries, including those without auto-activation, and quietly skips
  // connected ones. A named entry goes straight to Connect, which reports it if it is already
  // connected.
  if (idHandler.IsEmpty()) {
    ConnectAll(pcra, TRUE, FALSE);
    return;
  }
  CNodeCommandRouter *pncr = FindEntry(pcra, idHandler);
  if (pncr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Connect(pncr);
}

void ICommandRouterAugment::DeactivateRouter(IDENT idHandler) {
  CCommandRouterAugment *pcra = AugmentOf(this);
  if (pcra == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Mirrors ActivateRouter: an empty name disconnects whatever is connected, while naming an
  // unconnected entry is reported.
  if (idHandler.IsEmpty()) {
    ConnectAll(pcra, FALSE, FALSE);
    return;
  }
  CNodeCommandRouter *pncr = FindEntry(pcra, idHandler);
  if (pncr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Disconnect(pncr);
}

void ICommandRouterAugment::SetRouterTarget(IDENT idHandler, void *pvTarget) {
  CCommandRouterAugment *pcra = AugmentOf(this);
  CNodeCommandRouter *pncr = pcra == nullptr ? nullptr : FindEntry(pcra, idHandler);
  if (pncr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only the pointer is stored, so the caller must keep the target alive while walks can reach the
  // router. Null returns to the node as target.
  pncr->ncr_pvTarget = pvTarget;
}

CCommandRouter *ICommandRouterAugment::GetRouter() {
  CCommandRouterAugment *pcra = AugmentOf(this);
  if (pcra == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The first entry's router is returned whether or not it is connected, so a descendant can
  // attach to it before it joins the tree itself.
  return pcra->cra_cncrRouters.Count() == 0 ? nullptr : pcra->cra_cncrRouters[0]->ncr_pcrRouter;
}

void guiRegisterCommandRouterAugmentKind() {
  // Both the service and guiGetCommandRouterAugment call this, so a repeated call must leave the
  // existing registration alone.
  if (guiFindObjectKind(RouterAugmentKind()) != nullptr) return;
  guiRegisterObjectKind(RouterAugmentKind(), IDENT("Augment.Base"), &CreateAugment, &CreateInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

ICommandRouterAugment *guiFindCommandRouterAugment(CGuiNode *pgn) {
  return static_cast<ICommandRouterAugment *>(
      guiFindAugmentOfKind(pgn, RouterAugmentKind(), ICommandRouterAugment::mdGetStaticType()));
}

ICommandRouterAugment *guiGetCommandRouterAugment(CGuiNode *pgn) {
  // Registering here lets callers obtain an augment even before the service has started.
  guiRegisterCommandRouterAugmentKind();
  ICommandRouterAugment *pi = static_cast<ICommandRouterAugment *>(
      guiCreateAugmentOfKind(pgn, RouterAugmentKind(), ICommandRouterAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  guiCompleteObject(pi);
  return pi;
}

// Hands back the previous hook so that the caller can restore it or pass keys on to it. Null
// switches accelerators off.
FNodeAcceleratorKey guiSetNodeAcceleratorKeyHook(FNodeAcceleratorKey pfHook) {
  const FNodeAcceleratorKey pfOld = AcceleratorHook();
  AcceleratorHook() = pfHook;
  return pfOld;
}

SVC_DECLARE_SERVICE(CommandRouterAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterCommandRouterAugmentKind,
                    nullptr);
