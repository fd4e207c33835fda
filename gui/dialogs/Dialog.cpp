/*
 * Gives a dialog object a host node and turns the host's events into calls of the dialog's virtual
 * methods. Create makes the host, binds the dialog to it, adds the key routers and subscriptions
 * with the dialog as their context, attaches what the creation flags ask for, and lastly lets the
 * derived class make its controls. Enter and Escape reach EndWith either directly through a
 * command or later through a scheduled message. The flags and di_bAnswered in dlg_pdi are shared
 * by these paths and keep one ending from being answered twice. Calls that need a host report and
 * return when GetHost gives null.
 */
#include "gui/dialogs/Dialog.h"
#include "gui/dialogs/DialogAugment.h"
#include "gui/dialogs/Panel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/ModalAugment.h"
#include "gui/augments/PersistentPlacementAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ScheduledActions.h"


MD_MODULE("EngineGui");

// These entries mirror the enum in the header, and di_ulFlags is registered with this type by
// name, so a new DIF flag has to be added in both places.
MD_BEGIN_FLAGS(DialogImpFlags)
  MD_VALUE(DIF_AUTODESTRUCT)
  MD_VALUE(DIF_ENABLED_ACCEPT)
  MD_VALUE(DIF_ENABLED_REJECT)
  MD_VALUE(DIF_QUIETCLOSE)
  MD_VALUE(DIF_HANDLE_DELAYS)
  MD_VALUE(DIF_ENDED)
MD_END_ENUM();

// Only these four fields are registered; di_bAnswered and the two callback arrays are plain
// run-time state.
MD_BEGIN_CLASS(CDialogImplementation, void, 1, MDO_CREATABLE)
  MD_MEMBER(di_hgnHost, "1")
  MD_MEMBER(di_idCommandHandler, "2")
  MD_MEMBER(di_pchCustom, "3").Flags(SMF_OWNED)
  MD_MEMBER(di_ulFlags, "4").Type("DialogImpFlags")
MD_END_CLASS();

MD_BEGIN_CLASS(CDialog, CSmartObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

const char *const DESC_DIALOG = "Desc.DialogInterface";

} // namespace

CDialogImplementation::CDialogImplementation() {
  di_apdcEvents.ssa_ctGrowStep = 16;
  di_apddcData.ssa_ctGrowStep = 16;
}

// Runs at the end of ~CDialog. The records freed here were handed out as raw pointers by
// CreateSimpleEvent and CreateDataCallback, so they live exactly as long as the dialog's
// implementation object.
CDialogImplementation::~CDialogImplementation() {
  for (INDEX i = 0; i < di_apdcEvents.Count(); i++) memDelete(di_apdcEvents[i]);
  di_apdcEvents.Clear();
  // The data-callback records belong to the dialog as much as its event records: nobody else frees them.
  for (INDEX i = 0; i < di_apddcData.Count(); i++) memDelete(di_apddcData[i]);
  di_apddcData.Clear();
  if (di_pchCustom != nullptr) memDelete(di_pchCustom);
  di_pchCustom = nullptr;
  di_idCommandHandler = IDENT();
}

// ---- Host events ----

namespace {

// The context must have been stored as a CDialog pointer, because the cast from void cannot adjust
// a pointer to a derived class. The subscriptions in Create pass this from inside CDialog, which
// meets that rule.
CDialog *DialogOf(void *pContext) {
  if (pContext == nullptr) DBG_CODEGUARD_ONCE();
  return static_cast<CDialog *>(pContext);
}

INDEX OnHostTerminate(void *pContext, CGuiObject *) {
  CDialog *pdlg = DialogOf(pContext);
  if (pdlg == nullptr) return 0;
  CDialogImplementation *pdi = pdlg->dlg_pdi;
  // A host that goes without an answer (the OS closed its window, a parent was destroyed) ends the dialog
  // as a rejection, so that its outcome is defined.
  if (!pdi->di_bAnswered && !(pdi->di_ulFlags & DIF_QUIETCLOSE)) {
    // Set before the call, so a second termination arriving while OnReject runs would not reject
    // again. The result of OnReject is ignored here: the host is going whatever the dialog says.
    pdi->di_bAnswered = TRUE;
    pdlg->OnReject();
  }
  // Both methods run whatever the first returns, since the results are joined with an assignment
  // and not with a short-circuiting operator.
  BOOL b = pdlg->OnHostTerminate();
  b |= pdlg->OnDialogEnded();
  // A quiet end (a page taking its host away) is over with the host.
  pdi->di_ulFlags &= ~DIF_QUIETCLOSE;
  // From here a delayed accept or reject still on its way is dropped by OnDelayed.
  pdi->di_ulFlags |= DIF_ENDED;
  // Emptied only after the callbacks above, which may still ask GetHost for the node. The empty
  // handle is also what allows Create to give this dialog a new host.
  pdi->di_hgnHost = Handle<CGuiNode>();
  return b;
}

// Answers 1 when the dialog objects to closing and 0 when it agrees. A quiet close skips OnReject
// but still asks OnClose, so a derived class can hold its host open even after an accept.
INDEX OnHostClose(void *pContext, CGuiObject *) {
  CDialog *pdlg = DialogOf(pContext);
  if (pdlg == nullptr) return 0;
  CDialogImplementation *pdi = pdlg->dlg_pdi;
  if (!(pdi->di_ulFlags & DIF_QUIETCLOSE)) {
    if (!pdlg->OnReject()) return 1;
    // Recorded now, so that the termination following this close does not call OnReject a second
    // time.
    pdi->di_bAnswered = TRUE;
  }
  return pdlg->OnClose() ? 0 : 1;
}

// Argument 0 is the node and argument 1 points to the BOOL that collects the verdict. Only FALSE
// is ever written, so a refusal stored there earlier by another listener is not overturned by a
// dialog that agrees.
INDEX OnHostAllowClose(void *pContext, CGuiObject *) {
  CDialog *pdlg = DialogOf(pContext);
  if (pdlg == nullptr) return 0;
  const CMetaPointer mpNode = guiGetCmdArgMetaPointer(0);
  const CMetaPointer mpAllow = guiGetCmdArgMetaPointer(1);
  // One check after both reads covers a failure in either of them; the null test guards the write
  // below.
  if (!guiCmdArgsOK() || guiCastToNode(mpNode) == nullptr || mpAllow.mp_pObject == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (!pdlg->OnAllowClose()) *static_cast<BOOL *>(mpAllow.mp_pObject) = FALSE;
  return 1;
}

// Carries out what AcceptDelayed or RejectDelayed scheduled, unless it has become void.
// DIF_HANDLE_DELAYS is one flag for both directions: if Enter and then Escape are scheduled before
// delivery, the first message clears the flag and acts, and the second finds it clear and does
// nothing.
INDEX OnDelayed(CDialog *pdlg, BOOL bAccept) {
  CDialogImplementation *pdi = pdlg->dlg_pdi;
  if (pdi->di_ulFlags & DIF_ENDED) return 0;
  if (pdi->di_ulFlags & DIF_HANDLE_DELAYS) {
    // Cleared before the dialog is asked, so a refusal by CanAccept or CanReject uses the request
    // up instead of leaving it for the next message.
    pdi->di_ulFlags &= ~DIF_HANDLE_DELAYS;
    if (bAccept ? pdlg->CanAccept() : pdlg->CanReject()) {
      if (bAccept) {
        pdlg->Accept();
      } else {
        pdlg->Reject();
      }
    }
  }
  return 1;
}

INDEX OnDelayedAccept(void *pContext, CGuiObject *) {
  CDialog *pdlg = DialogOf(pContext);
  return pdlg == nullptr ? 0 : OnDelayed(pdlg, TRUE);
}
INDEX OnDelayedReject(void *pContext, CGuiObject *) {
  CDialog *pdlg = DialogOf(pContext);
  return pdlg == nullptr ? 0 : OnDelayed(pdlg, FALSE);
}

// Makes a subscriber for an event whose dialog method takes no arguments. Events that carry
// arguments, or need work around the call, have functions of their own.
#define DIALOG_EVENT(Name, Call)                                                                               \
  INDEX Name(void *pContext, CGuiObject *) {                                                                   \
    CDialog *pdlg = DialogOf(pContext);                                                                        \
    return pdlg == nullptr ? 0 : INDEX(pdlg->Call());                                                          \
  }
DIALOG_EVENT(OnHostIdle, OnIdle)
DIALOG_EVENT(OnHostUpdate, OnUpdate)
DIALOG_EVENT(OnHostResized, OnResized)
DIALOG_EVENT(OnHostLogicalSizeChanged, OnLogicalSizeChanged)
DIALOG_EVENT(OnHostActivate, OnActivate)
DIALOG_EVENT(OnHostDeactivate, OnDeactivate)
DIALOG_EVENT(OnHostHoverGained, OnHoverGained)
DIALOG_EVENT(OnHostHoverLost, OnHoverLost)
DIALOG_EVENT(OnHostSetModal, OnSetModal)
DIALOG_EVENT(OnHostSetModeless, OnSetModeless)
DIALOG_EVENT(OnHostBeginDataDrag, OnBeginDataDrag)
DIALOG_EVENT(OnHostEndDataDrag, OnEndDataDrag)
DIALOG_EVENT(OnHostDropData, OnDropData)
#undef DIALOG_EVENT

// The name in argument i, or the empty identifier when it is missing, of another kind or empty.
IDENT MenuNameArgument(INDEX i) {
  // The depth is tested first because without an argument frame there is no count to ask for. With
  // two arguments, indices 0 and 1 pass and 2 gives the empty identifier.
  if (guiGetCmdArgDepth() == 0 || i >= guiGetCmdArgCount()) return IDENT();
  const CVariant var = guiGetCmdArg(i);
  if (!guiCmdArgsOK() || !var.IsString() || var.GetString().Length() == 0) return IDENT();
  return IDENT(var.GetString().ConstData());
}

// Expects the panel's handle as argument 0 and the menu's name as argument 1. A wrong kind, a
// handle without an object or an empty name is reported, and the dialog is not called.
INDEX OnHostFillMenuPanel(void *pContext, CGuiObject *) {
  CDialog *pdlg = DialogOf(pContext);
  if (pdlg == nullptr) return 0;
  CObject *pMenuPanel = nullptr;
  if (guiGetCmdArgDepth() > 0 && guiGetCmdArgCount() >= 2) {
    const CVariant var = guiGetCmdArg(0);
    if (guiCmdArgsOK() && var.IsHANDLE()) pMenuPanel = var.GetHandle().GetObject();
  }
  const IDENT idMenu = MenuNameArgument(1);
  if (pMenuPanel == nullptr || idMenu == IDENT()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pdlg->OnFillMenuPanel(pMenuPanel, idMenu);
}

// Shared by the spawned and terminated messages. The menu's name is argument 0 here, not 1 as in
// OnHostFillMenuPanel, because no panel precedes it.
INDEX OnHostMenu(void *pContext, BOOL bSpawned) {
  CDialog *pdlg = DialogOf(pContext);
  if (pdlg == nullptr) return 0;
  const IDENT idMenu = MenuNameArgument(0);
  if (idMenu == IDENT()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return bSpawned ? pdlg->OnMenuSpawned(idMenu) : pdlg->OnMenuTerminated(idMenu);
}
INDEX OnHostMenuSpawned(void *pContext, CGuiObject *) { return OnHostMenu(pContext, TRUE); }
INDEX OnHostMenuTerminated(void *pContext, CGuiObject *) { return OnHostMenu(pContext, FALSE); }

INDEX OnHostPaint(void *pContext, CGuiObject *, CDrawPort *pdp) {
  CDialog *pdlg = DialogOf(pContext);
  return pdlg == nullptr ? 0 : INDEX(pdlg->OnPaint(pdp));
}
INDEX OnHostMouse(void *pContext, CGuiObject *, MouseEventType met, Vector2l &vPoint) {
  CDialog *pdlg = DialogOf(pContext);
  return pdlg == nullptr ? 0 : INDEX(pdlg->OnMouse(met, vPoint));
}
INDEX OnHostPreMouse(void *pContext, CGuiObject *, MouseEventType met, Vector2l &vPoint) {
  CDialog *pdlg = DialogOf(pContext);
  return pdlg == nullptr ? 0 : INDEX(pdlg->OnPreMouse(met, vPoint));
}

struct CHostEvent {
  const char *he_strEvent;
  FSimpleICE he_pfFunction;
};
// Create subscribes from this table and ~CDialog unsubscribes from it with the same name, context
// and function. An entry added here is therefore covered at both ends; a subscription made
// elsewhere is not.
const CHostEvent HOST_EVENTS[] = {
    {"Event.Idle", &OnHostIdle},
    {"Event.Update", &OnHostUpdate},
    {"Event.Resized", &OnHostResized},
    {"Event.Terminate", &OnHostTerminate},
    {"Message.AllowClose", &OnHostAllowClose},
    {"Event.Close", &OnHostClose},
    {"Event.Activate", &OnHostActivate},
    {"Event.Deactivate", &OnHostDeactivate},
    {"Message.HoverStatusGained", &OnHostHoverGained},
    {"Message.HoverStatusLost", &OnHostHoverLost},
    {"Message.LogicalSizeChanged", &OnHostLogicalSizeChanged},
    {"Message.SetModal", &OnHostSetModal},
    {"Message.SetModeless", &OnHostSetModeless},
    {"Message.BeginDataDrag", &OnHostBeginDataDrag},
    {"Message.EndDataDrag", &OnHostEndDataDrag},
    {"Message.DropData", &OnHostDropData},
    {"Message.FillMenuPanel", &OnHostFillMenuPanel},
    {"Message.MenuSpawned", &OnHostMenuSpawned},
    {"Message.MenuTerminated", &OnHostMenuTerminated},
    {"Message.DelayedAcceptDialog", &OnDelayedAccept},
    {"Message.DelayedRejectDialog", &OnDelayedReject},
};

// Mouse events need a table of their own because their functions also take the event type and the
// point.
struct CHostMouseEvent {
  const char *hme_strEvent;
  FMouseICE hme_pfFunction;
};
const CHostMouseEvent HOST_MOUSE_EVENTS[] = {
    {"Event.Mouse", &OnHostMouse},
    {"Event.PreMouse", &OnHostPreMouse},
};
const char *const HOST_PAINT_EVENT = "Event.Paint";

// The context is the record made by CreateSimpleEvent, not the dialog, so DialogOf must not be
// used on it. The call goes through the member pointer, and a virtual method resolves to the
// derived class's override.
INDEX RunDialogCallback(void *pContext, CGuiObject *pgoSender) {
  const CDialogCallback *pdc = static_cast<const CDialogCallback *>(pContext);
  return (pdc->dc_pdlg->*pdc->dc_pfMethod)(pgoSender);
}


// Puts a router to the named handler on the host, reusing the host's router augment if it has one.
// The router is addressed by the handler's name when its target is set, so it has to be added
// first. The target is the pointer that the command functions get back through CommandDialog.
void AddDialogRouter(CGuiNode *pgnHost, CDialog *pdlg, const char *strHandler, INDEX iPriority) {
  ICommandRouterAugment *pica = guiFindCommandRouterAugment(pgnHost);
  if (pica == nullptr) pica = guiGetCommandRouterAugment(pgnHost);
  if (pica == nullptr) return;
  // Pre-routers, asked before the focused controls' routers of lower priority: the sniffer (2500) sees Enter
  // and Escape before a focused tab stop (1000) takes Escape for itself, so the delayed reject still comes.
  pica->AddRouter(guiGetGlobalCommandRouter(), iPriority, FALSE, IDENT(strHandler), TRUE);
  pica->SetRouterTarget(IDENT(strHandler), pdlg);
}

} // namespace

// ---- The dialog ----

CDialog::CDialog() : dlg_pdi(memNew<CDialogImplementation>()) {}

CDialog::~CDialog() {
  // A host that outlives its dialog must not call into it any more.
  CGuiNode *pgnHost = dlg_pdi->di_hgnHost.Get();
  // Null when the dialog never had a host or OnHostTerminate has already emptied the handle; then
  // there is nothing to undo.
  if (pgnHost != nullptr) {
    for (const CHostEvent &he : HOST_EVENTS) guiUnsubscribeEvent(pgnHost, IDENT(he.he_strEvent), this, he.he_pfFunction);
    for (const CHostMouseEvent &hme : HOST_MOUSE_EVENTS) {
      guiUnsubscribeMouse(pgnHost, IDENT(hme.hme_strEvent), this, hme.hme_pfFunction);
    }
    guiUnsubscribePaint(pgnHost, IDENT(HOST_PAINT_EVENT), this, &OnHostPaint);
    ICommandRouterAugment *pica = guiFindCommandRouterAugment(pgnHost);
    if (pica != nullptr) {
      // The two routers stay on the host, but with a null target. CommandDialog then yields null,
      // and the accept, reject and sniffer commands answer 0 without touching the dialog.
      pica->SetRouterTarget(IDENT("CommandHandler.Dialog"), nullptr);
      pica->SetRouterTarget(IDENT("CommandHandler.DialogSniffer"), nullptr);
    }
  }
  // Comes last, since the host handle used above lives in this object.
  memDelete(dlg_pdi);
}

namespace {
// Returns a reference, so the same function serves to read the hook and to replace it. It starts
// as null, and Create then skips the call.
FDialogHostCreated &DialogHostCreatedHook() {
  static FDialogHostCreated s_pf = nullptr;
  return s_pf;
}
} // namespace

FDialogHostCreated guiSetDialogHostCreatedHook(FDialogHostCreated pfHook) {
  const FDialogHostCreated pfOld = DialogHostCreatedHook();
  DialogHostCreatedHook() = pfHook;
  return pfOld;
}

// Null before a successful Create and again once OnHostTerminate has run, so callers must test the
// result each time instead of keeping the pointer.
CGuiNode *CDialog::GetHost() { return dlg_pdi->di_hgnHost.Get(); }

// A null pgnParent means the root node. The parent, rectangle and identifier are set before
// guiInitializeNode, so the node is initialized with its place and name already known.
IGuiNode *CDialog::Create(const CGNodeRect &rc, const CString &strCaption, IDENT idHost, ULONG ulFlags,
                          IDENT idHostStyle, CGuiNode *pgnParent) {
  if (pgnParent == nullptr) pgnParent = guiGetRootNode();
  if (GetHost() != nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IGuiObject *pgoi = guiCreateObject(idHostStyle);
  if (pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pgoi);
  // Tested before the static_cast below, which would accept an object of another kind without
  // noticing.
  if (!guiIsOfClass(pgoi, IGuiNode::mdGetStaticType())) {
    // No node will carry the dialog: take the object away instead of leaving it behind.
    DBG_CODEGUARD_ONCE();
    guiDestroyObject(pgoi);
    return nullptr;
  }
  IGuiNode *pin = static_cast<IGuiNode *>(pgoi);
  CGuiNode *pgnHost = pin->GetNode();
  guiPreInitializeNode(pgnHost);
  guiSetParent(pgnHost, pgnParent);
  guiSetRelativeRect(pgnHost, rc);
  guiSetNodeIdent(pgnHost, idHost);
  guiInitializeNode(pgnHost);
  // The host keeps the dialog alive and leads back to it. A host that cannot be bound would carry no dialog
  // and never end it: it is taken away again.
  if (guiAttachDialogAugment(pgnHost, this) == nullptr) {
    DBG_CODEGUARD_ONCE();
    // The failure path also completes the object, so the creation begun above is finished before
    // the node is destroyed.
    guiCompleteObject(pgoi);
    guiDestroyNode(pgnHost);
    return nullptr;
  }
  dlg_pdi->di_hgnHost = Handle<CGuiNode>(pgnHost);
  // A dialog may get a second host after its first has ended. With DIF_ENDED left set, OnDelayed
  // would ignore the keys' messages; with di_bAnswered left TRUE, losing the new host would not
  // count as a rejection.
  dlg_pdi->di_ulFlags &= ~DIF_ENDED;
  dlg_pdi->di_bAnswered = FALSE;

  // At 999 this handler stands just behind routers of priority 1000, so a focused control or the
  // dialog's own handler from CreateCommandHandler can take Enter or Escape before it ends the
  // dialog.
  AddDialogRouter(pgnHost, this, "CommandHandler.Dialog", 999);
  AddDialogRouter(pgnHost, this, "CommandHandler.DialogSniffer", 2500);
  for (const CHostEvent &he : HOST_EVENTS) guiSubscribeEvent(pgnHost, IDENT(he.he_strEvent), this, he.he_pfFunction, DESC_DIALOG);
  for (const CHostMouseEvent &hme : HOST_MOUSE_EVENTS) {
    guiSubscribeMouse(pgnHost, IDENT(hme.hme_strEvent), this, hme.hme_pfFunction, DESC_DIALOG);
  }
  guiSubscribePaint(pgnHost, IDENT(HOST_PAINT_EVENT), this, &OnHostPaint, DESC_DIALOG);
  // Completed only once the subscriptions are in place, so an event raised from here on finds the
  // dialog listening.
  guiCompleteObject(pgoi);

  // Fixed size only matters together with a border. For example, 0x51 is border, title bar and
  // modal with a resizable border; 0x55 adds DCF_FIXEDSIZE and passes FALSE to the border instead.
  const BOOL bResizable = !(ulFlags & DCF_FIXEDSIZE);
  if (ulFlags & DCF_BORDER) IBorderDecorator::Attach(pin, IDENT("PanelBorder"), bResizable, IDENT("Ident.DialogBorder"));
  if (ulFlags & DCF_THINBORDER) {
    IBorderDecorator::Attach(pin, IDENT("ThinBrightBorder"), bResizable, IDENT("Ident.DialogBorder"));
  }
  if (ulFlags & DCF_TITLEBAR) ITitleBarDecorator::Attach(pin, IDENT("Ident.DialogTitleBar"));
  if (ulFlags & DCF_SCROLLBARS) IScrollDecorator::Attach(pin, SB_ONDEMAND, SB_ONDEMAND, IDENT("Ident.DialogScrollBar"));
  if (ulFlags & DCF_MODAL) IModalAugment::Attach(pgnHost);
  if (ulFlags & DCF_PERSISTENTPLACEMENT) {
    guiAttachRegisteredAugment(pgnHost, "Augment.PersistentPlacement");
    // Where the user left the last dialog of this identifier, before anything lays the host out.
    guiRestoreNodePlacement(pgnHost);
  }
  if (ulFlags & DCF_CARRIER) guiAttachRegisteredAugment(pgnHost, "Augment.Carrier");
  if (ulFlags & DCF_DOCKSOURCE) guiAttachRegisteredAugment(pgnHost, "Augment.DockSource");
  if (ulFlags & DCF_CLOSE) guiAttachRegisteredAugment(pgnHost, "Augment.Close");
  if (ulFlags & DCF_NOCLOSE) guiAttachRegisteredAugment(pgnHost, "Augment.NoClose");
  if (ulFlags & DCF_FULLSCREEN) guiAttachRegisteredAugment(pgnHost, "Augment.FullScreen");
  if (ulFlags & DCF_LOGICALTRACKER) guiAttachRegisteredAugment(pgnHost, "Augment.LogicalTracker");
  if (DialogHostCreatedHook() != nullptr) DialogHostCreatedHook()(pgnHost, ulFlags);

  // Follows the decorators, because SetCaption needs a caption augment on the host and reports
  // when there is none. An empty caption skips the call, so a host without a caption causes no
  // report.
  if (strCaption.Length() > 0) SetCaption(strCaption);
  // Last, because CreateControl needs the host handle and the derived class may rely on the
  // finished host. The result is not looked at: Create returns the host either way.
  CreateControls();
  return pin;
}

// Makes a child of the host. idType is used twice, as the kind of object to create and as the
// style to apply.
IBaseControl *CDialog::CreateControl(IDENT idType, const SLONG aslRect[4], IDENT idIdentifier) {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IBaseControl *pibc = guiCreateObjectOfClass<IBaseControl>(idType);
  if (pibc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // A kind whose interface says control but whose object is none would be styled through a null pointer.
  CBaseControl *pbc = guiGetControl(pibc);
  if (pbc == nullptr) {
    DBG_CODEGUARD_ONCE();
    guiDestroyObject(pibc);
    return nullptr;
  }
  guiInitializeObject(pibc);
  guiPreInitializeNode(pbc);
  guiSetParent(pbc, pgnHost);
  guiSetRelativeRect(pbc, guiRectFromLegacyValues(aslRect));
  guiSetNodeIdent(pbc, idIdentifier);
  // Applied after the control has its parent and identifier, and before guiInitializeNode, so
  // initialization already sees the style.
  pbc->ApplyStyle(idType);
  guiInitializeNode(pbc);
  guiCompleteObject(pibc);
  return pibc;
}

// A null or empty strIdentifier gives the control the empty identifier. The event is subscribed
// only when both a name and a method are given; leaving either out is allowed and simply yields a
// control without a callback.
IBaseControl *CDialog::CreateControlEx(const char *strType, const char *strIdentifier, const SLONG aslRect[4],
                                       const CString &strCaption, const char *strEvent, FDialogMethod pfMethod) {
  const IDENT idIdentifier = (strIdentifier == nullptr || strIdentifier[0] == 0) ? IDENT() : IDENT(strIdentifier);
  IBaseControl *pibc = CreateControl(IDENT(strType), aslRect, idIdentifier);
  if (pibc == nullptr) return nullptr;
  guiGetControl(pibc)->SetCaption(strCaption);
  if (strEvent != nullptr && strEvent[0] != 0 && pfMethod != nullptr) CreateSimpleEvent(pibc, IDENT(strEvent), pfMethod);
  return pibc;
}

// A member pointer and its object do not fit into one void context, so a small record carries both
// and RunDialogCallback unpacks it. The dialog owns the record; a node may have several.
void CDialog::CreateSimpleEvent(IGuiNode *pin, IDENT idEvent, FDialogMethod pfMethod) {
  CGuiNode *pgn = pin == nullptr ? nullptr : pin->GetNode();
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDialogCallback *pdc = memNew<CDialogCallback>(CDialogCallback{this, pfMethod});
  dlg_pdi->di_apdcEvents.Push(pdc);
  guiSubscribeEvent(pgn, idEvent, pdc, &RunDialogCallback, "CDialog::CreateSimpleEvent");
}

// The caller gets a pointer it must not free: the dialog keeps the record until it is destroyed.
CDialogDataCallback *CDialog::CreateDataCallback(FDialogDataMethod pfMethod) {
  CDialogDataCallback *pddc = memNew<CDialogDataCallback>(CDialogDataCallback{this, pfMethod});
  dlg_pdi->di_apddcData.Push(pddc);
  return pddc;
}

// A node that has the identifier but is not a control gives null without a report; only a missing
// host is reported.
CBaseControl *CDialog::GetControl(IDENT id, BOOL bRecursive, BOOL bHidden) {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CGuiNode *pgn = guiFindNodeByIdentifier(pgnHost, id, bRecursive, bHidden);
  return guiIsOfClass(pgn, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgn) : nullptr;
}

// Gives the dialog its own commands, at most one handler per dialog. It needs a host and must come
// before RegisterCommand and BindShortcut, which report and do nothing without the handler;
// CreateControls is a place where the host is ready.
void CDialog::CreateCommandHandler(IDENT idHandler) {
  CGuiNode *pgnHost = GetHost();
  if (idHandler == IDENT() || dlg_pdi->di_pchCustom != nullptr || pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCommandHandler *pch = memNew<CCommandHandler>();
  pch->ch_idName = idHandler;
  // Stored before the router is looked for, so the handler is owned and later freed even if the
  // function returns early below.
  dlg_pdi->di_pchCustom = pch;
  dlg_pdi->di_idCommandHandler = idHandler;
  ICommandRouterAugment *pica = guiFindCommandRouterAugment(pgnHost);
  if (pica == nullptr) pica = guiGetCommandRouterAugment(pgnHost);
  if (pica == nullptr) return;
  // Priority 1000 puts the dialog's own commands ahead of the common accept and reject handler at
  // 999, but behind the sniffer at 2500.
  pica->AddHandlerRouter(guiGetGlobalCommandRouter(), 1000, FALSE, pch, idHandler, TRUE);
  pica->SetRouterTarget(idHandler, this);
}

void CDialog::RegisterCommand(const char *strCommand, const char *strDescription, FCommandFunction pfExecute,
                              FCommandFunction pfEnabled) {
  if (dlg_pdi->di_pchCustom == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCommandHandler::RegisterCommand(dlg_pdi->di_pchCustom, strCommand, strDescription, pfExecute, pfEnabled);
}

void CDialog::BindShortcut(const char *strCommand, ULONG ulKeyCode, CommandActivationEvent cae) {
  if (dlg_pdi->di_pchCustom == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCommandHandler::BindShortcut(dlg_pdi->di_pchCustom, strCommand, "", ulKeyCode, cae, nullptr);
}

// TRUE means that the dialog agreed and was told to close. FALSE has two meanings: OnAccept or
// OnReject refused and nothing changed, or the answer was recorded but DIF_AUTODESTRUCT is off and
// the host stays up.
BOOL CDialog::EndWith(BOOL bAccept) {
  if (!(bAccept ? OnAccept() : OnReject())) return FALSE;
  // Must precede Close. If the host terminates only after Close has cleared DIF_QUIETCLOSE again,
  // this alone keeps an accepted dialog from being rejected by OnHostTerminate.
  dlg_pdi->di_bAnswered = TRUE;
  if (!(dlg_pdi->di_ulFlags & DIF_AUTODESTRUCT)) return FALSE;
  Close();
  guiRestoreActivation(TRUE);
  return TRUE;
}

BOOL CDialog::Accept() { return EndWith(TRUE); }
BOOL CDialog::Reject() { return EndWith(FALSE); }

// Only schedules: the dialog is asked when the message arrives in OnDelayed, after the current
// event. The result is 0 whether or not a message was scheduled, so it tells the caller nothing
// about that.
INDEX CDialog::AcceptDelayed() {
  CGuiNode *pgnHost = GetHost();
  if ((dlg_pdi->di_ulFlags & DIF_ENABLED_ACCEPT) && pgnHost != nullptr) {
    dlg_pdi->di_ulFlags |= DIF_HANDLE_DELAYS;
    guiScheduleMessage(pgnHost, IDENT("Message.DelayedAcceptDialog"), nullptr, SAO_AFTER);
  }
  return 0;
}

// The counterpart for rejecting. DIF_ENABLED_REJECT is set from the start, and the class has no
// method that clears it.
INDEX CDialog::RejectDelayed() {
  CGuiNode *pgnHost = GetHost();
  if ((dlg_pdi->di_ulFlags & DIF_ENABLED_REJECT) && pgnHost != nullptr) {
    dlg_pdi->di_ulFlags |= DIF_HANDLE_DELAYS;
    guiScheduleMessage(pgnHost, IDENT("Message.DelayedRejectDialog"), nullptr, SAO_AFTER);
  }
  return 0;
}

// Requests a close instead of forcing one, and returns the host's answer. Because the request is
// quiet, a host that terminates during the call ends the dialog without OnReject, even if no
// answer was given.
BOOL CDialog::Close() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Quiet only for this request: a flag left behind would let the next host of this dialog close without
  // asking OnReject.
  dlg_pdi->di_ulFlags |= DIF_QUIETCLOSE;
  const BOOL bClosed = guiRequestClose(pgnHost, FALSE);
  dlg_pdi->di_ulFlags &= ~DIF_QUIETCLOSE;
  return bClosed;
}

// Unlike Close, makes no request that OnClose could refuse and sets no quiet flag, so a
// termination that finds the dialog unanswered counts as a rejection.
void CDialog::Destroy() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiDestroyNode(pgnHost);
}

void CDialog::Activate() {
  CGuiNode *pgnHost = GetHost();
  IActivationAugment *piaa = pgnHost == nullptr ? nullptr : IActivationAugment::Find(pgnHost);
  if (piaa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  piaa->Activate(IDENT());
}

void CDialog::Invalidate() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiInvalidateNode(pgnHost);
}

namespace {
// Null both without a host and for a host that has no modal augment. Create attaches that augment
// for DCF_MODAL, which DoModal, EndModal and IsModal therefore rely on.
IModalAugment *ModalOf(CDialog *pdlg) {
  CGuiNode *pgnHost = pdlg->GetHost();
  IModalAugment *pima = pgnHost == nullptr ? nullptr : IModalAugment::Find(pgnHost);
  return pima;
}
} // namespace

void CDialog::DoModal() {
  IModalAugment *pima = ModalOf(this);
  if (pima == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The run may end with the dialog's last reference gone: keep it alive until the call returns.
  CSmartObject::AddRef(this);
  pima->RunModal();
  CSmartObject::Release(this);
}

void CDialog::EndModal() {
  IModalAugment *pima = ModalOf(this);
  if (pima == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pima->EndModal();
}

// Not a silent probe: asking a dialog whose host has no modal augment is reported as well as
// answered with FALSE.
BOOL CDialog::IsModal() {
  IModalAugment *pima = ModalOf(this);
  if (pima == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pima->IsModal();
}

void CDialog::SetCaption(const CString &strCaption) {
  CGuiNode *pgnHost = GetHost();
  ICaptionAugment *pica = pgnHost == nullptr ? nullptr : ICaptionAugment::Find(pgnHost);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pica->SetCaption(strCaption);
}

void CDialog::GetAbsoluteBox(Box2l &boxAbsolute) {
  boxAbsolute = Box2l{0, 0, 0, 0};
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  boxAbsolute = guiGetAbsoluteBox(pgnHost);
}

void CDialog::GetClientSize(SLONG &slWidth, SLONG &slHeight) {
  slWidth = slHeight = 0;
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const Box2l boxClient = guiGetClientBox(pgnHost);
  slWidth = boxClient.GetWidth();
  slHeight = boxClient.GetHeight();
}

void CDialog::SetRect(const SLONG aslRect[4]) {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiSetNodeLegacyRect(pgnHost, aslRect);
}

void CDialog::SetBox(const Box2l &box) {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiSetRelativeBox(pgnHost, box);
}

void CDialog::SetClientSize(SLONG slWidth, SLONG slHeight) {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiSetNodeClientSize(pgnHost, {slWidth, slHeight});
}

// guiFindDialog goes by the new identifier from now on. A placement restored in Create was looked
// up under the identifier given there.
void CDialog::SetHostIdent(IDENT id) {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiSetNodeIdent(pgnHost, id);
}

// Afterwards EndWith still records the answer but leaves the host standing, and the owner has to
// call Close or Destroy. No method here sets the flag again.
void CDialog::DisableAutoDestruct() { dlg_pdi->di_ulFlags &= ~DIF_AUTODESTRUCT; }
void CDialog::EnableAccept() { dlg_pdi->di_ulFlags |= DIF_ENABLED_ACCEPT; }
// Stops only the delayed path through AcceptDelayed. Accept does not read this flag, and
// Command.Accept is governed by CanAccept.
void CDialog::DisableAccept() { dlg_pdi->di_ulFlags &= ~DIF_ENABLED_ACCEPT; }

// The identifier is that of the host node, found from the root; the augment that Create attached
// leads from there back to the dialog.
CDialog *guiFindDialog(IDENT id, BOOL bRecursive, BOOL bHidden) {
  CGuiNode *pgn = guiFindNodeByIdentifier(guiGetRootNode(), id, bRecursive, bHidden);
  return pgn == nullptr ? nullptr : guiGetNodeDialog(pgn);
}

// ---- The dialog commands ----

namespace {

// Null is not reported here, unlike in DialogOf, because ~CDialog sets the targets to null on a
// host that outlives it.
CDialog *CommandDialog(void *pContext) { return static_cast<CDialog *>(pContext); }

INDEX ExecuteAccept(void *pContext) {
  CDialog *pdlg = CommandDialog(pContext);
  if (pdlg == nullptr) return 0;
  // Voids a request the sniffer may have scheduled for the same key press. Without this, Enter
  // could accept here and, if the host stays open, accept again when the message arrives.
  pdlg->dlg_pdi->di_ulFlags &= ~DIF_HANDLE_DELAYS;
  return pdlg->EndWith(TRUE);
}
INDEX ExecuteReject(void *pContext) {
  CDialog *pdlg = CommandDialog(pContext);
  if (pdlg == nullptr) return 0;
  pdlg->dlg_pdi->di_ulFlags &= ~DIF_HANDLE_DELAYS;
  return pdlg->EndWith(FALSE);
}
// A router without a dialog makes the command unavailable instead of calling into null.
INDEX CanAcceptCommand(void *pContext) {
  CDialog *pdlg = CommandDialog(pContext);
  return pdlg != nullptr && pdlg->CanAccept();
}
INDEX CanRejectCommand(void *pContext) {
  CDialog *pdlg = CommandDialog(pContext);
  return pdlg != nullptr && pdlg->CanReject();
}
INDEX SniffAccept(void *pContext) {
  CDialog *pdlg = CommandDialog(pContext);
  return pdlg == nullptr ? 0 : pdlg->AcceptDelayed();
}
INDEX SniffReject(void *pContext) {
  CDialog *pdlg = CommandDialog(pContext);
  return pdlg == nullptr ? 0 : pdlg->RejectDelayed();
}

constexpr ULONG KEY_ENTER = 0x65;
constexpr ULONG KEY_NUMENTER = 0xA5;
constexpr ULONG KEY_ESCAPE = 0x60;

} // namespace

// Sets up the two handlers once for all dialogs. Their names must match those that Create passes
// to AddDialogRouter and that ~CDialog uses to clear the targets.
void guiStartDialogService() {
  CCommandHandler *pchDialog = guiCreateCommandHandler(IDENT("CommandHandler.Dialog"));
  CCommandHandler::RegisterCommand(pchDialog, "Command.Accept", "", &ExecuteAccept, &CanAcceptCommand);
  CCommandHandler::RegisterCommand(pchDialog, "Command.Reject", "", &ExecuteReject, &CanRejectCommand);
  CCommandHandler::BindShortcut(pchDialog, "Command.Accept", "", KEY_ENTER, CAE_DIRECT_KEYPRESS, nullptr);
  // The two Enter keys have different codes, so each needs its own binding, here and for the
  // sniffer.
  CCommandHandler::BindShortcut(pchDialog, "Command.Accept", "", KEY_NUMENTER, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pchDialog, "Command.Reject", "", KEY_ESCAPE, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler *pchSniffer = guiCreateCommandHandler(IDENT("CommandHandler.DialogSniffer"));
  // The sniffer commands have no enabling function: AcceptDelayed and RejectDelayed test their
  // flags themselves, and OnDelayed asks CanAccept or CanReject on delivery.
  CCommandHandler::RegisterCommand(pchSniffer, "Command.SniffedAccept", "", &SniffAccept, nullptr);
  CCommandHandler::RegisterCommand(pchSniffer, "Command.SniffedReject", "", &SniffReject, nullptr);
  CCommandHandler::BindShortcut(pchSniffer, "Command.SniffedAccept", "", KEY_ENTER, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pchSniffer, "Command.SniffedAccept", "", KEY_NUMENTER, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pchSniffer, "Command.SniffedReject", "", KEY_ESCAPE, CAE_DIRECT_KEYPRESS, nullptr);
}

// Creating a dialog does not register the handlers; this service start does, and without it the
// routers' two names would have no commands behind them.
SVC_DECLARE_SERVICE(Dialog, EngineGUI, 1, 100, SST_AUTOMATIC, guiStartDialogService, nullptr);
