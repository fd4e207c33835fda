/*
 * Tells a node's listeners when its logical size has really changed. A resize event leads to
 * OnResized, which compares the size with the one last stored, stores the new one and schedules an
 * internal message. When that message arrives, OnDelivered checks visibility and sends the public
 * one. The stored size is the only state, and both handlers are subscribed from attach to detach.
 */
#include "gui/augments/LogicalTrackerAugment.h"

#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ScheduledActions.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CLogicalTrackerAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(lta_vLastLogicalSize, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(ILogicalTrackerAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const DESC_TRACKER = "Desc.LogicalTrackerAugment";

const IDENT &LogicalTrackerKind() {
  static const IDENT s_id("Augment.LogicalTracker");
  return s_id;
}
// Kept apart from the public Message.LogicalSizeChanged, so that listeners of that one hear
// nothing until OnDelivered has checked whether the node is hidden.
const IDENT &InternalMessage() {
  static const IDENT s_id("Message.LogicalSizeChanged_internal");
  return s_id;
}

CGuiObject *CreateLogicalTrackerAugment() { return memNew<CLogicalTrackerAugment>(); }
IGuiObject *CreateLogicalTrackerInterface() { return memNew<ILogicalTrackerAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartLogicalTrackerAugment() { guiRegisterLogicalTrackerAugmentKind(); }

// Every change is remembered at once, even one whose message a hidden node will drop; the message waits for
// the end of the pass so that the node hears it with its layout settled. Each change schedules its own
// message: a change and its undoing before delivery are two notifications.
INDEX OnResized(void *pContext, CGuiObject *) {
  CLogicalTrackerAugment *plta = static_cast<CLogicalTrackerAugment *>(pContext);
  CGuiNode *pgn = plta->gna_pgnNode;
  if (pgn == nullptr) return 1;
  const Vector2l vSize = guiGetLogicalSize(pgn);
  // A resize that leaves the logical size as it was ends here. With 100 by 50 stored, another 100
  // by 50 schedules nothing, while 120 by 50 is stored and schedules one message.
  if (vSize.x == plta->lta_vLastLogicalSize.x && vSize.y == plta->lta_vLastLogicalSize.y) return 1;
  plta->lta_vLastLogicalSize = vSize;
  guiScheduleMessage(pgn, InternalMessage(), nullptr, SAO_AFTER);
  return 1;
}

INDEX OnDelivered(void *pContext, CGuiObject *) {
  CGuiNode *pgn = static_cast<CLogicalTrackerAugment *>(pContext)->gna_pgnNode;
  // Visibility is judged at delivery, not at the resize. A message dropped here is not made up for
  // when the node is shown again, as the stored size already matches; the next real change is what
  // notifies.
  if (pgn == nullptr || guiIsNodeOrParentHidden(pgn)) return 0;
  guiSendMessage(pgn, IDENT("Message.LogicalSizeChanged"));
  return 1;
}

} // namespace

SVC_DECLARE_SERVICE(LogicalTrackerAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartLogicalTrackerAugment, nullptr);

CLogicalTrackerAugment::CLogicalTrackerAugment() { goa_idIdentifier = LogicalTrackerKind(); }

void CLogicalTrackerAugment::OnAttachNode(CGuiNode *pgn) {
  CGNAugment::OnAttachNode(pgn);
  guiSubscribeEvent(pgn, IDENT("Event.Resized"), this, &OnResized, DESC_TRACKER);
  guiSubscribeEvent(pgn, InternalMessage(), this, &OnDelivered, DESC_TRACKER);
}

void CLogicalTrackerAugment::OnDetachNode(CGuiNode *pgn) {
  // Undoes OnAttachNode in reverse order: the subscriptions go first, the base class comes last.
  // Each call must name the same event, context and function as its subscription.
  guiUnsubscribeEvent(pgn, IDENT("Event.Resized"), this, &OnResized);
  guiUnsubscribeEvent(pgn, InternalMessage(), this, &OnDelivered);
  CGNAugment::OnDetachNode(pgn);
}

ILogicalTrackerAugment *guiFindLogicalTrackerAugment(CGuiNode *pgn) {
  return static_cast<ILogicalTrackerAugment *>(
      guiFindAugmentOfKind(pgn, LogicalTrackerKind(), ILogicalTrackerAugment::mdGetStaticType()));
}

ILogicalTrackerAugment *guiAttachLogicalTrackerAugment(CGuiNode *pgn) {
  guiRegisterLogicalTrackerAugmentKind();
  ILogicalTrackerAugment *pi = static_cast<ILogicalTrackerAugment *>(
      guiCreateAugmentOfKind(pgn, LogicalTrackerKind(), ILogicalTrackerAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterLogicalTrackerAugmentKind() {
  // Makes repeated calls harmless, since both the service start and each attach come through here.
  if (guiFindObjectKind(LogicalTrackerKind()) != nullptr) return;
  guiRegisterObjectKind(LogicalTrackerKind(), IDENT("Augment.Base"), &CreateLogicalTrackerAugment,
                        &CreateLogicalTrackerInterface, &InitializeNothing, nullptr, &StartNothing);
}
