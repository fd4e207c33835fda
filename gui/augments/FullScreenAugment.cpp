/*
 * Hides a node when full screen is entered and shows it again when full screen is left. The two
 * message handlers forward to the augment, whose fsa_bHidden remembers between them whether the
 * hiding was its own. Both answer 1 even when the node's state did not change.
 * guiAttachFullScreenAugment does not register the kind itself; the automatic service start does
 * that.
 */
#include "gui/augments/FullScreenAugment.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CFullScreenAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(fsa_bHidden, "1").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(IFullScreenAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &FullScreenKind() {
  static const IDENT s_id("Augment.FullScreen");
  return s_id;
}
const IDENT &EnterMessage() {
  static const IDENT s_id("Message.EnterFullScreen");
  return s_id;
}
const IDENT &LeaveMessage() {
  static const IDENT s_id("Message.LeaveFullScreen");
  return s_id;
}

INDEX OnEnter(void *pContext, CGuiObject *) {
  static_cast<CFullScreenAugment *>(pContext)->OnEnterFullScreen();
  return 1;
}
INDEX OnLeave(void *pContext, CGuiObject *) {
  static_cast<CFullScreenAugment *>(pContext)->OnLeaveFullScreen();
  return 1;
}

CGuiObject *CreateFullScreenAugment() { return memNew<CFullScreenAugment>(); }
IGuiObject *CreateFullScreenInterface() { return memNew<IFullScreenAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartFullScreenAugment() { guiRegisterFullScreenAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(FullScreenAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartFullScreenAugment, nullptr);

CFullScreenAugment::CFullScreenAugment() { goa_idIdentifier = FullScreenKind(); }

// The base class attaches first and detaches last, so the two subscriptions exist only within the
// base's own attachment.
void CFullScreenAugment::OnAttachNode(CGuiNode *pgn) {
  CGNAugment::OnAttachNode(pgn);
  guiSubscribeEvent(pgn, EnterMessage(), this, &OnEnter, "Desc.FullScreenAugment");
  guiSubscribeEvent(pgn, LeaveMessage(), this, &OnLeave, "Desc.FullScreenAugment");
}

void CFullScreenAugment::OnDetachNode(CGuiNode *pgn) {
  // Event, context and callback must be the same as in OnAttachNode for the subscription to be
  // found.
  guiUnsubscribeEvent(pgn, EnterMessage(), this, &OnEnter);
  guiUnsubscribeEvent(pgn, LeaveMessage(), this, &OnLeave);
  CGNAugment::OnDetachNode(pgn);
}

void CFullScreenAugment::OnEnterFullScreen() {
  CGuiNode *pgn = gna_pgnNode;
  // A node that is already hidden is left alone without setting the flag, so a later leave message
  // does not show it. A repeated enter message also stops here and keeps the flag from the first
  // one.
  if (pgn == nullptr || guiIsNodeHidden(pgn)) return;
  guiHideNode(pgn);
  fsa_bHidden = TRUE;
}

void CFullScreenAugment::OnLeaveFullScreen() {
  CGuiNode *pgn = gna_pgnNode;
  if (pgn == nullptr || !guiIsNodeHidden(pgn)) return;
  // A node that something else hid stays hidden: only this augment's own hiding is undone.
  if (fsa_bHidden) guiShowNode(pgn);
  // Cleared after the node is shown, so a second leave message without an enter in between does
  // not show a node that something else has hidden since.
  fsa_bHidden = FALSE;
}

IFullScreenAugment *guiFindFullScreenAugment(CGuiNode *pgn) {
  return static_cast<IFullScreenAugment *>(
      guiFindAugmentOfKind(pgn, FullScreenKind(), IFullScreenAugment::mdGetStaticType()));
}

IFullScreenAugment *guiAttachFullScreenAugment(CGuiNode *pgn) {
  auto *pi = static_cast<IFullScreenAugment *>(
      guiCreateAugmentOfKind(pgn, FullScreenKind(), IFullScreenAugment::mdGetStaticType()));
  // Creation can be refused, and only a created augment may be completed.
  if (pi == nullptr) return nullptr;
  guiCompleteObject(pi);
  return pi;
}

void guiRegisterFullScreenAugmentKind() {
  // Makes repeated calls register the kind just once.
  if (guiFindObjectKind(FullScreenKind()) != nullptr) return;
  guiRegisterObjectKind(FullScreenKind(), IDENT("Augment.Base"), &CreateFullScreenAugment,
                        &CreateFullScreenInterface, &InitializeNothing, nullptr, &StartNothing);
}
