/*
 * Tracks which node with a hover augment the mouse is over and tells nodes when they gain or lose
 * that status. guiUpdateHover picks a candidate from the nodes under the mouse and, when it
 * differs from the current node, runs Unhover on the old one before Hover on the new one. One
 * shared CHoverState holds the current node and the preview switch, so there is a single hovered
 * node at a time. Between updates, a hovered node that terminates or becomes hidden is dropped
 * through its event subscriptions.
 */
#include "gui/augments/HoverAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/Handle.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CHoverAugment, CGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IHoverAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &HoverKind() {
  static const IDENT s_id("Augment.Hover");
  return s_id;
}

// The hovered node is kept by handle because it outlasts an update; the array holds raw pointers
// and is emptied within the update that filled it.
struct CHoverState {
  Handle<CGuiNode> hs_hgnHovered;
  BOOL hs_bPreview = FALSE;
  CStaticStackArray<CGuiNode *> hs_apgnUnderMouse; // reused by every update
};

CHoverState &State() {
  static CHoverState s_hs;
  return s_hs;
}

const char *const g_strPreviewIdent = "Ident.HoveredNodePreview";

// The decorator gets a fixed identifier, by which DetachPreview finds it again.
void AttachPreview(CGuiNode *pgn) {
  IBorderDecorator::Attach(guiGetNodeInterface(pgn), IDENT("Border.HoveredNodePreview"), FALSE,
                           IDENT(g_strPreviewIdent));
}

void DetachPreview(CGuiNode *pgn) {
  IBorderDecorator *pibd = IBorderDecorator::Find(guiGetNodeInterface(pgn), IDENT(g_strPreviewIdent));
  if (pibd != nullptr) guiDestroyObject(pibd);
}

// Declared ahead because Hover and Unhover pass it as a callback while it calls Unhover itself.
INDEX OnHoveredNodeGone(void *pContext, CGuiObject *pgoSender);

void Hover(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  State().hs_hgnHovered = pgn;
  if (State().hs_bPreview) AttachPreview(pgn);
  // The context is null because the hover state is shared and does not belong to one augment; the
  // sender tells which node is gone.
  guiSubscribeEvent(pgn, IDENT("Event.Terminate"), nullptr, &OnHoveredNodeGone, "Desc.HoverAugment");
  guiSubscribeEvent(pgn, IDENT("Event.BecomeHidden"), nullptr, &OnHoveredNodeGone, "Desc.HoverAugment");
  // Sent last, so a handler that asks for the hovered node already gets this one.
  guiSendMessage(pgn, IDENT("Message.HoverStatusGained"));
}

void Unhover(CGuiNode *pgn) {
  // Only the current hovered node can lose the status; a call for any other node is reported and
  // changes nothing.
  if (pgn == nullptr || pgn != State().hs_hgnHovered.Get()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  State().hs_hgnHovered = nullptr;
  if (State().hs_bPreview) DetachPreview(pgn);
  // Unsubscribed before the lost message goes out, so a handler that hides or destroys the node
  // does not lead back into Unhover.
  guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), nullptr, &OnHoveredNodeGone);
  guiUnsubscribeEvent(pgn, IDENT("Event.BecomeHidden"), nullptr, &OnHoveredNodeGone);
  guiSendMessage(pgn, IDENT("Message.HoverStatusLost"));
}

INDEX OnHoveredNodeGone(void *, CGuiObject *pgoSender) {
  if (pgoSender == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  Unhover(static_cast<CGuiNode *>(pgoSender));
  return TRUE;
}

CGuiObject *CreateHoverAugment() { return memNew<CHoverAugment>(); }
IGuiObject *CreateHoverInterface() { return memNew<IHoverAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}

// The preview frame: two lines on every side.
void StartHoverKind() {
  // Without this return a second start would add the lines to the existing border again.
  if (guiGetBorder(IDENT("Border.HoveredNodePreview")) != nullptr) return;
  CGuiBorder *pgb = guiRegisterBorder(IDENT("Border.HoveredNodePreview"));
  const COLOR col = 0xFF29B7EB;
  for (INDEX iSide = 0; iSide < 4; iSide++) {
    CGuiBorder::AddLine(pgb, iSide, col);
    CGuiBorder::AddLine(pgb, iSide, col);
  }
}

void StartHoverAugment() {
  guiRegisterHoverAugmentKind();
  // A fresh state means no hovered node and the preview off.
  State() = CHoverState();
  guiSetBuiltInCommandEffect(IDENT("ToggleHoveredControlPreview"), &guiToggleHoveredNodePreview);
}

} // namespace

SVC_DECLARE_SERVICE(HoverAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartHoverAugment, nullptr);

CHoverAugment::CHoverAugment() { goa_idIdentifier = HoverKind(); }

IHoverAugment *IHoverAugment::Attach(CGuiNode *pgn) {
  guiRegisterHoverAugmentKind();
  IHoverAugment *pi =
      static_cast<IHoverAugment *>(guiCreateAugmentOfKind(pgn, HoverKind(), IHoverAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

IHoverAugment *IHoverAugment::Find(CGuiNode *pgn) {
  return static_cast<IHoverAugment *>(guiFindAugmentOfKind(pgn, HoverKind(), IHoverAugment::mdGetStaticType()));
}

void guiRegisterHoverAugmentKind() {
  if (guiFindObjectKind(HoverKind()) != nullptr) return;
  guiRegisterObjectKind(HoverKind(), IDENT("Augment.Base"), &CreateHoverAugment, &CreateHoverInterface,
                        &InitializeNothing, nullptr, &StartHoverKind);
}

CGuiNode *guiGetHoveredNode() { return State().hs_hgnHovered.Get(); }

CGuiNode *guiUpdateHover() {
  CHoverState &hs = State();
  // The array is reused, so entries of an earlier update must not mix with the new ones.
  hs.hs_apgnUnderMouse.Clear();
  guiGetNodesUnderPoint(hs.hs_apgnUnderMouse, guiGetMousePosition());
  IMouseController *pimc = guiGetMouseController();
  CGuiNode *pgnCandidate = nullptr;
  // Collected from the root down: the innermost node of the frontmost branch comes last.
  for (INDEX i = hs.hs_apgnUnderMouse.Count() - 1; i >= 0; i--) {
    CGuiNode *pgn = hs.hs_apgnUnderMouse[i];
    if (guiIsTerminated(pgn) || guiIsNodeOrParentHidden(pgn)) continue;
    // A node without the augment is passed over and does not end the search: for a plain label
    // inside a button that has one, the button becomes the candidate.
    if (IHoverAugment::Find(pgn) == nullptr) continue;
    // Without a mouse controller no node is ruled out here; a controller's refusal skips just that
    // node.
    if (pimc != nullptr && !pimc->IsNodeAllowed(pgn, MET_MOUSE_MOVE)) continue;
    pgnCandidate = pgn;
    break;
  }
  // Emptied before any message is sent, since a handler may destroy nodes the raw pointers refer
  // to.
  hs.hs_apgnUnderMouse.Clear();
  CGuiNode *pgnHovered = hs.hs_hgnHovered.Get();
  // No messages are sent while the hovered node stays the same, or while there is none before and
  // after.
  if (pgnCandidate == pgnHovered) return pgnHovered;
  if (pgnHovered != nullptr) Unhover(pgnHovered);
  // The lost message may have destroyed or hidden the candidate.
  if (pgnCandidate != nullptr && !guiIsTerminated(pgnCandidate)) Hover(pgnCandidate);
  // Read again instead of returning the candidate, because a handler of the gained message may
  // have hidden it and so ended the hover.
  return State().hs_hgnHovered.Get();
}

void guiToggleHoveredNodePreview() {
  CGuiNode *pgn = State().hs_hgnHovered.Get();
  if (pgn != nullptr) {
    // Goes by the old value of the switch, which is flipped only afterwards: a preview that was on
    // loses its frame, one that was off gets it.
    if (State().hs_bPreview) DetachPreview(pgn);
    else AttachPreview(pgn);
  }
  State().hs_bPreview = !State().hs_bPreview;
}

BOOL guiIsHoveredNodePreviewOn() { return State().hs_bPreview; }
