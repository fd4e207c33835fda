/*
 * Ties a node to a system window and its canvas. System events enter at OnSystemWindowEvent, and
 * HandleEvent turns them into painting, input, closing or a pass over the node tree; node events
 * subscribed in OnAttachNode move, show, reparent or reorder the window. wa_bExternalControl
 * decides whether the window drives the node's box or the node the window's. The pending and
 * released flags record a canvas still to be made or dropped on hiding, and the list of live
 * augments lets canvases follow the graphics API. OpenWindow must come before CreateCanvas.
 */
#include "gui/augments/WindowAugment.h"

#include "gui/augments/HoverAugment.h"
#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/Handle.h"
#include "engine/gfx/Benchmark.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiTimers.h"
#include "gui/core/GuiWindowEvents.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ScheduledActions.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "engine/gfx/Texture.h"

#include <algorithm>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CWindowAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(wa_ulCreateFlags, "3")
  MD_MEMBER(wa_ulCanvasFlags, "4")
  MD_MEMBER(wa_bExternalControl, "5")
  MD_MEMBER(wa_idBackColor, "6")
  MD_MEMBER(wa_idBackImage, "7")
MD_END_CLASS();
MD_BEGIN_CLASS(IWindowAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &WindowKind() {
  static const IDENT s_id("Augment.Window");
  return s_id;
}

const char *const WA_DESC = "Desc.WindowAugment";

// Every live window augment: the graphics service walks it when the API starts or stops.
std::vector<CWindowAugment *> &LiveAugments() {
  static std::vector<CWindowAugment *> s_apwa;
  return s_apwa;
}

// The class check guards the downcast, so the interface methods need to test only for null.
CWindowAugment *AugmentOf(IWindowAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CWindowAugment::mdGetStaticType()) ? static_cast<CWindowAugment *>(pgo) : nullptr;
}

// Works straight from a node, without going through an interface object, which suits the walks
// over parents and siblings below.
CWindowAugment *AugmentOfNode(CGuiNode *pgn) {
  CGNAugment *pgna = pgn == nullptr ? nullptr : guiFindAugment(pgn, WindowKind());
  return guiIsOfClass(pgna, CWindowAugment::mdGetStaticType()) ? static_cast<CWindowAugment *>(pgna) : nullptr;
}

CGuiObject *CreateWindowAugment() { return memNew<CWindowAugment>(); }
IGuiObject *CreateWindowInterface() { return memNew<IWindowAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

BOOL HasCaptionAugment(CGuiNode *pgn) {
  return guiFindAugment(pgn, IDENT("Augment.Caption")) != nullptr;
}

// Canvas creation with the out-of-memory reaction lowered to a plain failure. FALSE when no API runs or the
// API cannot make it.
BOOL TryCreateCanvas(CWindowAugment &wa) {
  // The flags are left alone here; each caller decides what a failure means for them. The call
  // must come without a canvas, because the result overwrites wa_pcnvCanvas even when it is null.
  if (gfx_iCurrentAPI == GFX_API_NULL || wa.wa_pswWindow == nullptr) return FALSE;
  gfxSetOutOfMemoryReaction(0);
  wa.wa_pcnvCanvas = gfxCreateWindowCanvas(wa.wa_pswWindow, GfxColorFormat(WA_CANVAS_FORMAT));
  // The reaction is not tied to this canvas, so it is put back at once. A return added between the
  // two calls would leave it lowered for later allocations.
  gfxSetOutOfMemoryReaction(2);
  return wa.wa_pcnvCanvas != nullptr;
}

// The creation in the deferred places (paint, resize, visibility, GFX start): success clears the pending bit.
void CreateDeferredCanvas(CWindowAugment &wa) {
  if (TryCreateCanvas(wa)) {
    wa.wa_ulCanvasFlags &= ~WACF_CANVAS_PENDING;
  } else {
    // Set on failure even if the bit was clear before, as when a window becomes visible again, so
    // that the next paint or resize tries once more.
    wa.wa_ulCanvasFlags |= WACF_CANVAS_PENDING;
  }
}

// Does nothing without a canvas and clears the pointer afterwards, so it can be called repeatedly:
// OnDetachNode and the destructor both do.
void DestroyCanvas(CWindowAugment &wa) {
  if (wa.wa_pcnvCanvas == nullptr) return;
  gfxDestroyCanvas(wa.wa_pcnvCanvas);
  wa.wa_pcnvCanvas = nullptr;
}

void ReleaseWindow(CSystemWindow *psw) {
  // The handler is taken off first, so that events raised while the window is being destroyed no
  // longer reach the augment.
  sysSetWindowHandler(psw, nullptr, nullptr);
  // The platform keeps its main window until the window system stops; the augment that owns it (the work
  // panel's) ends it with its node, so that it hands the role back first.
  if (sysGetMainWindow() == psw) sysSetMainWindow(nullptr);
  sysDestroyWindow(psw);
}

void DestroyWindow(CWindowAugment &wa) {
  CSystemWindow *psw = wa.wa_pswWindow;
  if (psw == nullptr) return;
  // Cleared before the release, so code that runs during the destruction already sees an augment
  // without a window.
  wa.wa_pswWindow = nullptr;
  ReleaseWindow(psw);
}

// What every input event does first: the queued layout, the scheduled actions before, hover and cursor.
void InputPreamble() {
  // Layout is settled and the scheduled actions have run before hover and cursor are worked out,
  // so both are judged on the boxes as they now stand.
  guiProcessResizeQueue();
  guiProcessReorderQueue();
  guiRunScheduledActions(SAO_BEFORE);
  guiUpdateHover();
  guiUpdateCursor();
}

// Invalidations come last, so whatever the event or the scheduled actions marked is processed
// within the same event.
void EndOfEvent() {
  guiRunScheduledActions(SAO_AFTER);
  guiProcessInvalidations();
}

// The window's mouse actions and the GUI's mouse events are numbered alike.
MouseEventType MouseEventFromSystem(INDEX iMouseAction) {
  // The range check makes the cast valid, and it relies on the two numberings staying in step. A
  // number outside the range becomes MET_NONE.
  if (iMouseAction < MET_MOUSE_MOVE || iMouseAction > MET_MOUSEWHEELDOWN) return MET_NONE;
  return MouseEventType(iMouseAction);
}

// The registered icon stretched over the whole draw port (the current one).
void guiDrawBackImage(CDrawPort *pdp, IDENT idIcon) {
  const CRegisteredIcon *pri = guiGetIcon(idIcon);
  CTexture *ptx = pri == nullptr ? nullptr : pri->ri_ptoTexture.Get();
  // Rejecting empty sizes also keeps the divisions below away from zero. In these cases nothing is
  // drawn, and the caller does not fall back to the back colour.
  if (ptx == nullptr || ptx->GetWidth() <= 0 || ptx->GetHeight() <= 0) return;
  const FLOAT fW = FLOAT(ptx->GetWidth()), fH = FLOAT(ptx->GetHeight());
  const Box3f boxPosition = {0, 0, 0, FLOAT(pdp->GetWidth()), FLOAT(pdp->GetHeight()), 0};
  // The icon's pixel rectangle becomes fractions of the texture: x from 32 to 64 on a texture 256
  // wide gives 0.125 to 0.25.
  const Box3f boxTexture = {pri->ri_slX0 / fW, pri->ri_slY0 / fH, 0, pri->ri_slX1 / fW, pri->ri_slY1 / fH, 0};
  gfuPutTexture(ptx, boxPosition, boxTexture, nullptr);
}

// TRUE means a frame was drawn and its swap requested. A released canvas, one that still cannot be
// made, or a node lost on the way ends the paint with FALSE.
BOOL PaintWindow(CWindowAugment &wa) {
  CGuiNode *pgn = wa.gna_pgnNode;
  if (pgn == nullptr || (wa.wa_ulCanvasFlags & WACF_CANVAS_RELEASED)) return FALSE;
  if (wa.wa_ulCanvasFlags & WACF_CANVAS_PENDING) {
    if (!TryCreateCanvas(wa)) return FALSE;
    wa.wa_ulCanvasFlags &= ~WACF_CANVAS_PENDING;
  }
  if (wa.wa_pcnvCanvas == nullptr) return FALSE;
  // The scheduled actions in InputPreamble can do away with the node or hide it, which drops the
  // canvas. The handle allows the node to be looked up again afterwards instead of using the old
  // pointer.
  const Handle<CGuiNode> hgn(pgn);
  InputPreamble();
  pgn = hgn.Get();
  // The order of the tests matters: when the node is gone, the augment may be gone with it, so wa
  // is read only after the node is known to exist.
  if (pgn == nullptr || CGuiObject::IsTerminating(pgn) || wa.wa_pcnvCanvas == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Whatever drew last (a 3D view, a benchmark) may have left depth tests or culling on.
  guiSetGuiRenderState();
  CDrawPort dp(wa.wa_pcnvCanvas);
  gfuBeginDrawPort(&dp, TRUE);
  // The back is drawn with culling off and opaque blending, so it replaces what the canvas held
  // before.
  gfxCullFace(GFX_NONE);
  gfuSetBlendType(GFU_BT_OPAQUE);
  // A back image takes the colour's place.
  if (!wa.wa_idBackImage.IsEmpty()) {
    guiDrawBackImage(&dp, wa.wa_idBackImage);
  } else if (!wa.wa_idBackColor.IsEmpty()) {
    gfuFillDrawPort(guiGetColor(wa.wa_idBackColor));
  }
  // The background has its own begin and pop, closed before the node paints on the same port.
  gfuPopDrawPort();
  pgn->Paint(&dp);
  // Drawn after the node so that the report lies on top, and before the swap so that it belongs to
  // this frame.
  bmkDrawOnScreenReport(&dp);
  gfxSwapBuffers(wa.wa_pcnvCanvas, FALSE);
  EndOfEvent();
  return TRUE;
}

// The node covers what its window shows: the client area, which its canvas spans. A captioned window's outer
// rectangle starts a frame further up and left, and a node placed there would take clicks a frame away from
// what it paints.
void FollowClientArea(CWindowAugment &wa) {
  CGuiNode *pgn = wa.gna_pgnNode;
  // The comparison avoids setting a box that already matches, since a set can lead to resize
  // handling and more layout.
  if (wa.wa_pswWindow->GetClientRect() != guiGetNodeWindowBox(pgn)) {
    guiSetRelativeBox(pgn, guiGetNodeBoxFromWindow(pgn, wa.wa_pswWindow));
  }
}

void OnRectChanged(CWindowAugment &wa) {
  CGuiNode *pgn = wa.gna_pgnNode;
  // Only an externally controlled window pushes its rectangle onto the node; otherwise the node is
  // the source and OnResizedHandler moves the window. A hidden node keeps its box.
  if (pgn == nullptr || guiIsNodeOrParentHidden(pgn) || !wa.wa_bExternalControl || wa.wa_pswWindow == nullptr) return;
  // Queued layout is finished first, so that the node's box is compared and converted against
  // up-to-date ancestors.
  guiProcessResizeQueue();
  guiProcessReorderQueue();
  FollowClientArea(wa);
  guiProcessInvalidations();
}

BOOL OnClose(CWindowAugment &wa) {
  guiRunScheduledActions(SAO_BEFORE);
  CGuiNode *pgn = wa.gna_pgnNode;
  // The main window (the work panel's) speaks for the whole program: the root closes, and with it every node.
  if (pgn != nullptr && wa.wa_pswWindow != nullptr && wa.wa_pswWindow == sysGetMainWindow()) pgn = guiGetRootNode();
  if (pgn != nullptr) guiRequestClose(pgn, TRUE);
  EndOfEvent();
  return TRUE;
}

// Runs one pass over the tree from the root, whichever window received the event. The root is
// fetched after the first scheduled actions because they may change it. The callbacks run after
// the SAO_AFTER actions, and the invalidations come last to cover both.
BOOL RootPass(BOOL (CGuiNode::*pfPass)(), void (*pfCallbacks)(), BOOL bIdle) {
  guiRunScheduledActions(SAO_BEFORE);
  CGuiNode *pgnRoot = guiGetRootNode();
  if (pgnRoot != nullptr) (pgnRoot->*pfPass)();
  if (bIdle) guiRunScheduledActions(SAO_ONIDLE);
  guiRunScheduledActions(SAO_AFTER);
  pfCallbacks();
  guiProcessInvalidations();
  return TRUE;
}

// Sends each event to its own path. FALSE means nothing here took it, for example a mouse event
// without a mouse controller or an event type not listed.
BOOL HandleEvent(CWindowAugment &wa, const SystemWindowEvent &swe) {
  switch (swe.swe_eType) {
  case SWE_PAINT: return PaintWindow(wa);
  case SWE_MOUSE: {
    IMouseController *pimc = guiGetMouseController();
    // Tested before the preamble, so without a controller the event leaves layout, actions and
    // hover untouched.
    if (pimc == nullptr) return FALSE;
    InputPreamble();
    pimc->HandleMouseEvent(MouseEventFromSystem(swe.swe_iMouseAction));
    EndOfEvent();
    return TRUE;
  }
  case SWE_KEY: {
    IKeyboardController *pikc = guiGetKeyboardController();
    // Typed text is tested before the press and release check and returns at once, so such an
    // event is passed on as text and not as a key press as well.
    if (pikc != nullptr && guiIsTypedTextEvent(swe)) {
      InputPreamble();
      guiPassTypedText(pikc);
      EndOfEvent();
      return TRUE;
    }
    if (pikc == nullptr || (swe.swe_iKeyAction != SWK_PRESS && swe.swe_iKeyAction != SWK_RELEASE)) return FALSE;
    InputPreamble();
    const KeyboardEventType ket = swe.swe_iKeyAction == SWK_PRESS ? KET_DIRECT_KEY_PRESS : KET_DIRECT_KEY_RELEASE;
    pikc->HandleKeyboardEvent(ket, swe.swe_iKey, swe.swe_bRepeat ? 1 : 0);
    EndOfEvent();
    return TRUE;
  }
  case SWE_RECT_CHANGED: OnRectChanged(wa); return TRUE;
  case SWE_CLOSE: return OnClose(wa);
  case SWE_PRE_IDLE: return RootPass(&CGuiNode::PreIdle, &guiRunPreIdleCallbacks, FALSE);
  case SWE_IDLE: return RootPass(&CGuiNode::Idle, &guiRunIdleCallbacks, TRUE);
  case SWE_UPDATE: return RootPass(&CGuiNode::Update, &guiRunUpdateCallbacks, FALSE);
  // A timer runs between the scheduled actions but, unlike input, does not settle the layout or
  // update hover and cursor first.
  case SWE_TIMER:
    guiRunScheduledActions(SAO_BEFORE);
    guiFireTimer(swe.swe_ulTimerID);
    EndOfEvent();
    return TRUE;
  // Swaps requested by PaintWindow between SWE_FRAME_BEGIN and SWE_FRAME_END are deferred, so the
  // windows painted in one frame can be presented together.
  case SWE_FRAME_BEGIN: gfxDeferSwaps(TRUE); return TRUE;
  case SWE_FRAME_END:
    gfxDeferSwaps(FALSE);
    bmkStopBenchmarking();
    return TRUE;
  case SWE_DISPLAY_MODE_CHANGED:
    guiBroadcastMessage(guiGetRootNode(), IDENT("Message.DisplayModeChanged"), TRUE);
    return TRUE;
  default: return FALSE;
  }
}

// The node's handlers. Each answers FALSE when the augment has no window.

CWindowAugment *Context(void *pContext) { return static_cast<CWindowAugment *>(pContext); }

INDEX OnResizedHandler(void *pContext, CGuiObject *) {
  CWindowAugment &wa = *Context(pContext);
  CSystemWindow *psw = wa.wa_pswWindow;
  CGuiNode *pgn = wa.gna_pgnNode;
  if (psw == nullptr || pgn == nullptr) return FALSE;
  // A minimized or maximized window keeps its rectangle; applying the node's box would undo that
  // state. With external control the window leads, and moving it from here would work against it.
  if (!wa.wa_bExternalControl && !CSystemWindow::IsMinimized(psw) && !CSystemWindow::IsMaximized(psw)) {
    const Box2l box = guiGetNodeWindowBox(pgn);
    if (box != psw->GetClientRect()) psw->SetRect(box, TRUE, FALSE);
  }
  if (wa.wa_pcnvCanvas != nullptr) {
    gfxSetOutOfMemoryReaction(0);
    const BOOL bResized = gfxResizeWindowCanvas(static_cast<CWindowCanvas *>(wa.wa_pcnvCanvas));
    gfxSetOutOfMemoryReaction(2);
    if (!bResized) {
      // A canvas that cannot be resized is dropped and marked pending, so the next paint or resize
      // makes a new one for the window as it then is.
      DestroyCanvas(wa);
      wa.wa_ulCanvasFlags |= WACF_CANVAS_PENDING;
      conLog("Can't resize window canvas for '%1' node.\n", guiGetNodeCaption(pgn));
    }
  } else if ((wa.wa_ulCanvasFlags & WACF_CANVAS_PENDING) && gfx_iCurrentAPI != GFX_API_NULL) {
    CreateDeferredCanvas(wa);
  }
  return TRUE;
}

// Shows a window that was opened before its node was initialized, because OpenWindow shows it at
// once only for an initialized node.
INDEX OnInitializeHandler(void *pContext, CGuiObject *) {
  CWindowAugment &wa = *Context(pContext);
  if (wa.wa_pswWindow != nullptr && wa.gna_pgnNode != nullptr && !guiIsNodeOrParentHidden(wa.gna_pgnNode)) {
    wa.wa_pswWindow->Show();
  }
  return TRUE;
}

INDEX OnBecomeVisibleHandler(void *pContext, CGuiObject *) {
  CWindowAugment &wa = *Context(pContext);
  if (wa.wa_pswWindow == nullptr) return FALSE;
  // Only a canvas given up on hiding is made again here; a window that had none stays without. It
  // is created before Show so that it is ready for the first paint.
  if (wa.wa_ulCanvasFlags & WACF_CANVAS_RELEASED) {
    wa.wa_ulCanvasFlags &= ~WACF_CANVAS_RELEASED;
    CreateDeferredCanvas(wa);
  }
  wa.wa_pswWindow->Show();
  return TRUE;
}

INDEX OnBecomeHiddenHandler(void *pContext, CGuiObject *) {
  CWindowAugment &wa = *Context(pContext);
  if (wa.wa_pswWindow == nullptr) return FALSE;
  wa.wa_pswWindow->Hide();
  // A hidden window holds no canvas. The released bit remembers that there was one, and
  // PaintWindow refuses to paint while it is set.
  if (wa.wa_pcnvCanvas != nullptr) {
    DestroyCanvas(wa);
    wa.wa_ulCanvasFlags |= WACF_CANVAS_RELEASED;
  }
  if (wa.wa_ulCanvasFlags & WACF_CANVAS_PENDING) {
    // A canvas still waiting to be made is turned into a released one. Otherwise the start of the
    // graphics API would create it for a hidden window.
    wa.wa_ulCanvasFlags = (wa.wa_ulCanvasFlags & ~WACF_CANVAS_PENDING) | WACF_CANVAS_RELEASED;
  }
  return TRUE;
}

INDEX OnInvalidateHandler(void *pContext, CGuiObject *) {
  CWindowAugment &wa = *Context(pContext);
  if (wa.wa_pswWindow == nullptr) return FALSE;
  wa.wa_pswWindow->Invalidate();
  return TRUE;
}

INDEX OnCaptionChangedHandler(void *pContext, CGuiObject *) {
  CWindowAugment &wa = *Context(pContext);
  if (wa.wa_pswWindow == nullptr || wa.gna_pgnNode == nullptr) return FALSE;
  wa.wa_pswWindow->SetTitle(guiGetNodeCaption(wa.gna_pgnNode));
  return TRUE;
}

// The conditions under which a recreated window takes the node's box and is shown at once;
// otherwise it starts at WA_PLACEHOLDER.
BOOL CanShowAtNodeBox(CGuiNode *pgn) {
  return guiIsNodeInitialized(pgn) && !guiIsNodeOrParentHidden(pgn) && !CGuiObject::IsTerminating(pgn);
}

// A box of 32 by 32 above and to the left of the origin, used until the node has a box worth
// showing. OnResizedHandler later moves the window to the real one, unless the window is under
// external control.
const Box2l WA_PLACEHOLDER = {-128, -128, -96, -96};

// Gives the node a new window under its new parent's window and carries over title, handler, child
// windows and canvas. The event's arguments are the old parent, then the new one.
INDEX OnParentChangedHandler(void *pContext, CGuiObject *) {
  CWindowAugment &wa = *Context(pContext);
  CSystemWindow *pswOld = wa.wa_pswWindow;
  CGuiNode *pgn = wa.gna_pgnNode;
  if (pswOld == nullptr || pgn == nullptr) return FALSE;
  if (guiGetCmdArgCount() < 2) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CGuiNode *pgnOldParent = guiCastToNode(guiGetCmdArgMetaPointer(0));
  CGuiNode *pgnNewParent = guiCastToNode(guiGetCmdArgMetaPointer(1));
  CSystemWindow *pswNewParent = guiFindNodeWindow(pgnNewParent);
  // Both parents lie under the same window, or under none, so the present window already has the
  // right parent and is kept.
  if (guiFindNodeWindow(pgnOldParent) == pswNewParent) return TRUE;
  // Read now because ReleaseWindow below clears the handler and destroys the old window.
  const CString strTitle = pswOld->GetTitle();
  const FSystemWindowHandler pfHandler = pswOld->sw_pfHandler;
  void *pHandlerData = pswOld->sw_pHandlerData;
  const BOOL bHadCanvas = wa.wa_pcnvCanvas != nullptr;
  DestroyCanvas(wa);
  CStaticStackArray<CSystemWindow *> apswChildren;
  sysEnumChildWindows(pswOld, apswChildren);
  const BOOL bAtNodeBox = CanShowAtNodeBox(pgn);
  const Box2l box = bAtNodeBox ? guiGetNodeWindowBox(pgn) : WA_PLACEHOLDER;
  CSystemWindow *pswNew = sysCreateWindow(pswNewParent, strTitle, box, wa.wa_ulCreateFlags, SWP_CLIENT);
  // The child windows move over before the old window is destroyed, so they do not go down with
  // it.
  for (CSystemWindow *pswChild : apswChildren) pswChild->SetParent(pswNew);
  // Switched before the old window is released, so the augment does not point to a destroyed one.
  wa.wa_pswWindow = pswNew;
  ReleaseWindow(pswOld);
  // Only a canvas that existed is replaced. Without one the flags keep their state, so a pending
  // or released canvas is still made by its usual path.
  if (bHadCanvas) CreateDeferredCanvas(wa);
  if (bAtNodeBox) pswNew->Show();
  // Installed last, so events raised by creating and showing the window do not reach the augment
  // halfway through the change.
  sysSetWindowHandler(pswNew, pfHandler, pHandlerData);
  return TRUE;
}

// Brings the window's place in the stacking order in line with the node's place among its
// siblings, working from the nearest earlier sibling that has a window.
INDEX OnUpdateOrderHandler(void *pContext, CGuiObject *) {
  CWindowAugment &wa = *Context(pContext);
  if (wa.wa_pswWindow == nullptr) return FALSE;
  CGuiNode *pgn = wa.gna_pgnNode;
  CGuiNode *pgnParent = pgn == nullptr ? nullptr : guiGetParent(pgn);
  if (pgnParent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CStaticStackArray<CGuiNode *> apgn;
  guiGetChildren(pgnParent, apgn);
  INDEX iNode = -1;
  for (INDEX i = 0; i < apgn.Count(); i++) {
    if (apgn[i] == pgn) iNode = i;
  }
  if (iNode < 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  for (INDEX i = iNode - 1; i >= 0; i--) {
    CWindowAugment *pwaSibling = AugmentOfNode(apgn[i]);
    // Siblings without a window have no place in the stacking order and are passed over. For
    // children A (window), B (none) and C (window), C skips B and is ordered against A.
    if (pwaSibling == nullptr || pwaSibling->wa_pswWindow == nullptr) continue;
    wa.wa_pswWindow->SetZOrder(pwaSibling->wa_pswWindow);
    return TRUE;
  }
  // With no earlier window among the siblings this one goes to the bottom, but only inside a
  // parent window. A window without one above it keeps its place.
  if (guiFindNodeWindow(pgnParent) != nullptr) wa.wa_pswWindow->SetZOrder(SWZ_BOTTOM);
  return TRUE;
}

// Pairs an event name with its handler. OnAttachNode and OnDetachNode walk the same table, so an
// entry added there is both subscribed and unsubscribed.
struct CNodeHandler {
  const char *nh_strEvent;
  FSimpleICE nh_pfHandler;
};

const CNodeHandler WA_HANDLERS[] = {
    {"Event.Resized", &OnResizedHandler},
    {"Message.Initialize", &OnInitializeHandler},
    {"Event.ParentChanged", &OnParentChangedHandler},
    {"Event.BecomeVisible", &OnBecomeVisibleHandler},
    {"Event.BecomeHidden", &OnBecomeHiddenHandler},
    {"Message.UpdateOrder", &OnUpdateOrderHandler},
    {"Message.Invalidate", &OnInvalidateHandler},
    {"Message.CaptionChanged", &OnCaptionChangedHandler},
};

// The offset from a node's absolute box to its window box: the client and absolute origins of its ancestors
// up to (and with the client origin of) the first one that has a window.
Vector2l WindowOffset(CGuiNode *pgn) {
  Vector2l vOffset = {0, 0};
  BOOL bWindowMet = FALSE;
  CGuiNode *pgnChild = pgn;
  for (CGuiNode *pgnAt = guiGetParent(pgn); pgnAt != nullptr; pgnChild = pgnAt, pgnAt = guiGetParent(pgnAt)) {
    // Once a window is met, the rest of the walk adds nothing, because the box is then already
    // relative to that window.
    if (bWindowMet) continue;
    // A non-client child is not placed inside its parent's client area, so the client origin does
    // not count for it.
    if (!pgnChild->IsNonClient()) {
      const Box2l boxClient = guiGetClientBox(pgnAt);
      vOffset.x += boxClient.x0;
      vOffset.y += boxClient.y0;
    }
    const CWindowAugment *pwa = AugmentOfNode(pgnAt);
    // The windowed ancestor adds its client origin but not its absolute one. A node in a panel
    // with client origin (2, 2) and absolute origin (10, 20), itself in a windowed node with
    // client origin (0, 24), gets the offset (12, 46).
    if (pwa != nullptr && pwa->wa_pswWindow != nullptr) {
      bWindowMet = TRUE;
      continue;
    }
    const Box2l boxAbsolute = guiGetAbsoluteBox(pgnAt);
    vOffset.x += boxAbsolute.x0;
    vOffset.y += boxAbsolute.y0;
  }
  return vOffset;
}

} // namespace

CWindowAugment::CWindowAugment() : wa_idBackColor("Color.Back_Normal") {
  goa_idIdentifier = WindowKind();
  // Each augment enters the list on construction and leaves it in the destructor, so the canvas
  // functions at the end do not meet a dead pointer.
  LiveAugments().push_back(this);
}

// Repeats the clean-up of OnDetachNode for an augment destroyed without being detached. The canvas
// goes before the window it was created for.
CWindowAugment::~CWindowAugment() {
  DestroyCanvas(*this);
  DestroyWindow(*this);
  std::vector<CWindowAugment *> &apwa = LiveAugments();
  apwa.erase(std::remove(apwa.begin(), apwa.end(), this), apwa.end());
}

// Claims no message, because the node's messages arrive through the subscriptions made in
// OnAttachNode.
INDEX CWindowAugment::HandleMessage(IDENT) { return FALSE; }

void CWindowAugment::OnAttachNode(CGuiNode *pgn) {
  CGNAugment::OnAttachNode(pgn);
  for (const CNodeHandler &nh : WA_HANDLERS) {
    // The augment itself is the context that the handlers get back and cast. Unsubscribing must
    // therefore pass the same pointer and function.
    guiSubscribeEvent(pgn, IDENT(nh.nh_strEvent), this, nh.nh_pfHandler, WA_DESC);
  }
}

void CWindowAugment::OnDetachNode(CGuiNode *pgn) {
  // Unsubscribed before anything is destroyed, so the node's events cannot reach the handlers
  // during the teardown.
  for (const CNodeHandler &nh : WA_HANDLERS) guiUnsubscribeEvent(pgn, IDENT(nh.nh_strEvent), this, nh.nh_pfHandler);
  DestroyCanvas(*this);
  // Cleared so that an augment attached again does not start with a pending or released canvas
  // from its former node.
  wa_ulCanvasFlags = 0;
  DestroyWindow(*this);
  CGNAugment::OnDetachNode(pgn);
}

// The static entry point for the window system. pData is the augment that InstallEventHandler
// registered, and it stays valid because ReleaseWindow removes the handler before the window goes.
BOOL CWindowAugment::OnSystemWindowEvent(CSystemWindow *, SystemWindowEvent *pswe, void *pData) {
  CWindowAugment *pwa = static_cast<CWindowAugment *>(pData);
  if (pwa == nullptr || pswe == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  bmkSetSection(4);
  return HandleEvent(*pwa, *pswe);
}

IWindowAugment *IWindowAugment::Find(CGuiNode *pgn) {
  return static_cast<IWindowAugment *>(guiFindAugmentOfKind(pgn, WindowKind(), IWindowAugment::mdGetStaticType()));
}

IWindowAugment *IWindowAugment::Attach(CGuiNode *pgn) {
  // Registers the kind on demand, so Attach also works before the service has started.
  guiRegisterWindowAugmentKind();
  IGuiObject *pgoi = guiCreateAugmentOfKind(pgn, WindowKind(), IWindowAugment::mdGetStaticType());
  if (pgoi == nullptr) return nullptr;
  guiCompleteObject(pgoi);
  return static_cast<IWindowAugment *>(pgoi);
}

// Creates the node's window below the nearest window among its ancestors. A second call while a
// window is open is reported and answers null, and the open window stays.
CSystemWindow *IWindowAugment::OpenWindow(ULONG ulFlags, const CString &strTitle, BOOL bInstallHandler) {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr || pwa->gna_pgnNode == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Running without windows is a normal mode, so this is not reported; callers must expect null.
  if (guiIsWindowless()) return nullptr;
  if (pwa->wa_pswWindow != nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CGuiNode *pgn = pwa->gna_pgnNode;
  // The show flag is stripped because visibility follows the node: Show is called below or by the
  // handlers. The stored flags are used again when a change of parent recreates the window.
  pwa->wa_ulCreateFlags = ulFlags & ~SWF_SHOW;
  // The search starts at the parent, since the new window's parent has to come from above this
  // node.
  CSystemWindow *pswParent = guiFindNodeWindow(guiGetParent(pgn));
  const BOOL bInitialized = guiIsNodeInitialized(pgn);
  const Box2l box = bInitialized ? guiGetNodeWindowBox(pgn) : WA_PLACEHOLDER;
  pwa->wa_pswWindow = sysCreateWindow(pswParent, strTitle, box, pwa->wa_ulCreateFlags, SWP_CLIENT);
  if (pwa->wa_pswWindow == nullptr) return nullptr;
  if (bInitialized) pwa->wa_pswWindow->Show();
  if (bInstallHandler) InstallEventHandler();
  guiSetCustomPaint(pgn);
  // A node with a caption augment overrides strTitle with its own caption; for other nodes the
  // title passed in stays.
  if (HasCaptionAugment(pgn)) pwa->wa_pswWindow->SetTitle(guiGetNodeCaption(pgn));
  return pwa->wa_pswWindow;
}

// Can be called on its own after OpenWindow was told not to install the handler. Without it the
// window still follows its node, but its system events do not get here.
void IWindowAugment::InstallEventHandler() {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (guiIsWindowless()) return;
  if (pwa->wa_pswWindow == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  sysSetWindowHandler(pwa->wa_pswWindow, &CWindowAugment::OnSystemWindowEvent, pwa);
}

void IWindowAugment::CreateCanvas() {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (guiIsWindowless()) return;
  // An existing canvas is refused, because creating another would overwrite the pointer and lose
  // the first.
  if (pwa->wa_pswWindow == nullptr || pwa->wa_pcnvCanvas != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // No running API is not an error: the canvas is marked pending without a log line, and
  // guiCreatePendingCanvases makes it when the graphics service starts.
  if (gfx_iCurrentAPI == GFX_API_NULL) {
    pwa->wa_ulCanvasFlags |= WACF_CANVAS_PENDING;
    return;
  }
  // A real failure is logged but also left pending, so later paints and resizes try again.
  if (!TryCreateCanvas(*pwa)) {
    pwa->wa_ulCanvasFlags |= WACF_CANVAS_PENDING;
    conLog("Can't create window canvas for '%1' node.\n", guiGetNodeCaption(pwa->gna_pgnNode));
  }
}

void IWindowAugment::SetWindowBox(const Box2l &box) {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (guiIsWindowless()) {
    // Without windows the box goes straight to the node, so layout still works in that mode.
    if (pwa->gna_pgnNode != nullptr) guiSetRelativeBox(pwa->gna_pgnNode, box);
    return;
  }
  if (pwa->wa_pswWindow == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pwa->wa_pswWindow->SetRect(box, FALSE, FALSE);
  // A window that drives its node hands it the new client area at once: the host's report of the move may
  // come only with the next pump, and until then the node would stand on the frame.
  if (pwa->wa_bExternalControl && pwa->gna_pgnNode != nullptr) FollowClientArea(*pwa);
}

// Takes effect with the next paint, since nothing here invalidates the window. The colour is used
// only while no back image is set.
void IWindowAugment::SetBackColor(IDENT idColor) {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pwa->wa_idBackColor = idColor;
}

void IWindowAugment::SetBackImage(IDENT idIcon) {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // As long as this is not empty, PaintWindow ignores the back colour; an empty identifier brings
  // the colour back.
  pwa->wa_idBackImage = idIcon;
}

// Reverses who leads: from now on OnRectChanged and SetWindowBox fit the node to the window, and
// OnResizedHandler no longer moves the window to the node.
void IWindowAugment::SetExternalControl() {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pwa->wa_bExternalControl = TRUE;
}

CSystemWindow *IWindowAugment::GetWindow() {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pwa->wa_pswWindow;
}

// Null also while the canvas is pending or released; GetCanvasFlags tells these cases apart.
CCanvas *IWindowAugment::GetCanvas() {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pwa->wa_pcnvCanvas;
}

ULONG IWindowAugment::GetCanvasFlags() {
  CWindowAugment *pwa = AugmentOf(this);
  if (pwa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pwa->wa_ulCanvasFlags;
}

void guiRegisterWindowAugmentKind() {
  if (guiFindObjectKind(WindowKind()) != nullptr) return;
  guiRegisterObjectKind(WindowKind(), IDENT("Augment.Base"), &CreateWindowAugment, &CreateWindowInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

// The node itself is tested first, so a caller looking for the window above a node has to pass its
// parent.
CSystemWindow *guiFindNodeWindow(CGuiNode *pgn) {
  for (CGuiNode *pgnAt = pgn; pgnAt != nullptr; pgnAt = guiGetParent(pgnAt)) {
    const CWindowAugment *pwa = AugmentOfNode(pgnAt);
    if (pwa != nullptr && pwa->wa_pswWindow != nullptr) return pwa->wa_pswWindow;
  }
  return nullptr;
}

Box2l guiGetNodeWindowBox(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_BOX;
  }
  const Vector2l vOffset = WindowOffset(pgn);
  const Box2l box = guiGetAbsoluteBox(pgn);
  // Both corners move by the same offset, so the size is kept: box (5, 5, 25, 15) with offset (12,
  // 46) becomes (17, 51, 37, 61).
  return {box.x0 + vOffset.x, box.y0 + vOffset.y, box.x1 + vOffset.x, box.y1 + vOffset.y};
}

Box2l guiGetNodeBoxFromWindow(CGuiNode *pgn, CSystemWindow *psw) {
  if (pgn == nullptr || psw == nullptr) {
    DBG_CODEGUARD_ONCE();
    return GN_INVALID_BOX;
  }
  const Vector2l vOffset = WindowOffset(pgn);
  const Box2l box = psw->GetClientRect();
  // The reverse of guiGetNodeWindowBox: a client area of (17, 51, 37, 61) with offset (12, 46)
  // gives the node box (5, 5, 25, 15).
  return {box.x0 - vOffset.x, box.y0 - vOffset.y, box.x1 - vOffset.x, box.y1 - vOffset.y};
}

void guiCreatePendingCanvases() {
  for (CWindowAugment *pwa : LiveAugments()) {
    // Hidden windows carry the released bit instead of the pending one and are passed over; they
    // get their canvas when they become visible. A canvas that fails again stays pending.
    if (pwa->wa_pswWindow != nullptr && (pwa->wa_ulCanvasFlags & WACF_CANVAS_PENDING)) CreateDeferredCanvas(*pwa);
  }
}

void guiReleaseWindowCanvases() {
  for (CWindowAugment *pwa : LiveAugments()) {
    if (pwa->wa_pswWindow == nullptr || pwa->wa_pcnvCanvas == nullptr) continue;
    DestroyCanvas(*pwa);
    // The windows stay open without a canvas, and the pending bit has guiCreatePendingCanvases
    // make a new one at the next start.
    pwa->wa_ulCanvasFlags |= WACF_CANVAS_PENDING;
  }
}

SVC_DECLARE_SERVICE(WindowAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterWindowAugmentKind, nullptr);
// A second service, tied to graphics and not to the GUI, so canvases can be dropped and remade
// while the windows and their augments live on.
SVC_DECLARE_SERVICE(WindowAugment_GFX, GFX, 2, 100, SST_AUTOMATIC, guiCreatePendingCanvases, guiReleaseWindowCanvases);
