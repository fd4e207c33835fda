#pragma once
// The command router augment ("Augment.CommandRouter"): gives a node command routers, each bound to one
// command handler, and plugs them into the router tree while the node is active, so that the commands and
// keys of the focused part of the interface reach its handlers first. Entries marked auto-activate connect on
// "Event.Activate" and disconnect on "Event.Deactivate"; every entry disconnects on "Event.Terminate".
//
// An entry's parent router is its given target while that lives, else the first router of the nearest
// ancestor that has the augment.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/NodeAugment.h"

class CCommandRouterAugment;

// One router of the node.
struct CNodeCommandRouter {
  MD_DECLARE_STRUCT(CNodeCommandRouter)
public:
  BOOL ncr_bAutoActivate = FALSE;
  BOOL ncr_bConnected = FALSE;
  BOOL ncr_bPostRouter = FALSE;
  BOOL ncr_bLockedKeyboard = TRUE; // keys skip the node's own keyboard pass (its accelerators still get them)
  INDEX ncr_iPriority = 1000;
  IDENT ncr_idCommandHandler;       // unique within the augment; also the type under the parent
  CCommandRouterHandle ncr_hcrTarget; // null: the nearest ancestor's router
  CCommandRouter *ncr_pcrRouter = nullptr;
  CCommandHandler *ncr_pchHandler = nullptr;
  CCommandRouterAugment *ncr_pcraOwner = nullptr;
  void *ncr_pvTarget = nullptr; // handed to the handler; null: the augment's node
};

class CCommandRouterAugment : public CGNAugment {
  MD_DECLARE_CLASS(CCommandRouterAugment)
public:
  CDynamicContainer<CNodeCommandRouter> cra_cncrRouters; // owned, in the order of addition

  CCommandRouterAugment();
  // Destroys the entries' routers and the entries, last to first.
  ~CCommandRouterAugment() override;
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
};

class ICommandRouterAugment : public IGNAugment {
  MD_DECLARE_CLASS(ICommandRouterAugment)
public:
  // Adds an entry for the registered handler of that identifier; an unknown or repeated identifier is
  // reported and adds nothing. The entry is not connected yet.
  void AddRouter(CCommandRouter *pcrTarget, INDEX iPriority, BOOL bPostRouter, IDENT idHandler,
                 BOOL bAutoActivate);
  // The same with the handler given; a null handler, an empty or repeated identifier is reported.
  void AddHandlerRouter(CCommandRouter *pcrTarget, INDEX iPriority, BOOL bPostRouter, CCommandHandler *pch,
                        IDENT idHandler, BOOL bAutoActivate);
  // The entry of that identifier, or every entry in that state for the empty identifier.
  void ActivateRouter(IDENT idHandler);
  void DeactivateRouter(IDENT idHandler);
  void SetRouterTarget(IDENT idHandler, void *pvTarget);
  // The router of the first entry; null without entries.
  CCommandRouter *GetRouter();
};

void guiRegisterCommandRouterAugmentKind();
ICommandRouterAugment *guiFindCommandRouterAugment(CGuiNode *pgn);
// A new augment on the node; null (reported) for a null node or one that has the augment already.
ICommandRouterAugment *guiGetCommandRouterAugment(CGuiNode *pgn);

// The accelerator augment's key handling, which a router of the node offers every key after the node's own
// keyboard pass. Filled by the accelerator unit at start-up; returns the previous hook.
using FNodeAcceleratorKey = INDEX (*)(CGuiNode *pgn, KeyboardEventType ket, INDEX iKey, INDEX iRepeat);
FNodeAcceleratorKey guiSetNodeAcceleratorKeyHook(FNodeAcceleratorKey pfHook);
