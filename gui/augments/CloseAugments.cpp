/*
 * Provides two independent augments that shape how a node closes. CNoCloseAugment listens to the
 * node's close event and, while active, hides the node instead of letting it go. CCloseAugment
 * offers a stock action that sends a close request message, and its handler turns that message
 * into a request to close the sending node. Both subscribe when attached, but only the first
 * passes itself as context and so has to unsubscribe when detached.
 */
#include "gui/augments/CloseAugments.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActionStockAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CNoCloseAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(nca_bActive, "1").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(INoCloseAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CCloseAugment, CGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(ICloseAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &NoCloseKind() {
  static const IDENT s_id("Augment.NoClose");
  return s_id;
}
const IDENT &CloseKind() {
  static const IDENT s_id("Augment.Close");
  return s_id;
}

CGuiObject *CreateNoCloseAugment() { return memNew<CNoCloseAugment>(); }
IGuiObject *CreateNoCloseInterface() { return memNew<INoCloseAugment>(); }
CGuiObject *CreateCloseAugment() { return memNew<CCloseAugment>(); }
IGuiObject *CreateCloseInterface() { return memNew<ICloseAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartNoCloseAugment() { guiRegisterNoCloseAugmentKind(); }
void StartCloseAugment() { guiRegisterCloseAugmentKind(); }

// Answering 1 tells the node's close that it was taken over: the node stays and its children are not closed.
INDEX OnNodeClosing(void *pContext, CGuiObject *) {
  CNoCloseAugment *pnca = static_cast<CNoCloseAugment *>(pContext);
  CGuiNode *pgn = pnca->gna_pgnNode;
  // An inactive augment stays subscribed but answers 0, which leaves the close to run its course.
  if (!pnca->nca_bActive || pgn == nullptr) return 0;
  // A node that is already hidden is not hidden a second time, yet its close is still taken over
  // by the 1 below.
  if (!guiIsNodeHidden(pgn)) guiHideNode(pgn);
  return 1;
}

// Works from the sender alone, because the subscription carries no context. A sender that is not a
// node is answered with 0.
INDEX OnCloseRequested(void *, CGuiObject *pgoSender) {
  // The node (and this augment with it) may be gone after the request: only its answer is used.
  CGuiNode *pgn = guiIsOfClass(pgoSender, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgoSender)
                                                                       : nullptr;
  if (pgn == nullptr) return 0;
  // Activation is restored only when the close was granted. A refused request still returns 1,
  // since the message has been dealt with either way.
  if (guiRequestClose(pgn, FALSE)) guiRestoreActivation(TRUE);
  return 1;
}

// Creates the augment, then completes it; a refused creation comes back as null. The cast is
// unchecked, so idKind must be the kind that was registered with interface I.
template <class I> I *AttachKind(CGuiNode *pgn, IDENT idKind) {
  I *pi = static_cast<I *>(guiCreateAugmentOfKind(pgn, idKind, I::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

} // namespace

SVC_DECLARE_SERVICE(NoCloseAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartNoCloseAugment, nullptr);
SVC_DECLARE_SERVICE(CloseAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartCloseAugment, nullptr);

CNoCloseAugment::CNoCloseAugment() { goa_idIdentifier = NoCloseKind(); }

void CNoCloseAugment::OnAttachNode(CGuiNode *pgn) {
  CGNAugment::OnAttachNode(pgn);
  // The augment itself is the context, giving OnNodeClosing access to nca_bActive and the node.
  guiSubscribeEvent(pgn, IDENT("Event.Close"), this, &OnNodeClosing, "Desc.NoCloseAugment");
}

void CNoCloseAugment::OnDetachNode(CGuiNode *pgn) {
  // Event, context and handler repeat those of the subscription so that exactly this one is
  // removed. It goes before the base class detaches, the reverse of the order in OnAttachNode.
  guiUnsubscribeEvent(pgn, IDENT("Event.Close"), this, &OnNodeClosing);
  CGNAugment::OnDetachNode(pgn);
}

CCloseAugment::CCloseAugment() { goa_idIdentifier = CloseKind(); }

// The stock action and the subscription stay for the node's life; the subscription names no augment (the node
// is the sender), so nothing is left to undo when the augment goes.
void CCloseAugment::OnAttachNode(CGuiNode *pgn) {
  CGNAugment::OnAttachNode(pgn);
  IActionStockAugment *pias = guiObtainActionStockAugment(pgn);
  // Without a stock augment only the action is missing; the subscription below is made all the
  // same, so a close request sent by other means still works.
  if (pias != nullptr) {
    // The action sends the very message subscribed to below, and that shared name is the only link
    // between the two, so they must change together.
    pias->AddAction("&Close", IDENT("Message.CloseRequest"), nullptr, IDENT("Icon.Close_Enabled"),
                    IDENT("StockAction.CloseNodeRequest"));
  }
  guiSubscribeEvent(pgn, IDENT("Message.CloseRequest"), nullptr, &OnCloseRequested, "Desc.CloseAugment");
}

INoCloseAugment *guiFindNoCloseAugment(CGuiNode *pgn) {
  return static_cast<INoCloseAugment *>(guiFindAugmentOfKind(pgn, NoCloseKind(), INoCloseAugment::mdGetStaticType()));
}

INoCloseAugment *guiAttachNoCloseAugment(CGuiNode *pgn) {
  // The kind is registered first, so attaching does not depend on the service having started;
  // guiAttachCloseAugment does the same.
  guiRegisterNoCloseAugmentKind();
  return AttachKind<INoCloseAugment>(pgn, NoCloseKind());
}

ICloseAugment *guiFindCloseAugment(CGuiNode *pgn) {
  return static_cast<ICloseAugment *>(guiFindAugmentOfKind(pgn, CloseKind(), ICloseAugment::mdGetStaticType()));
}

ICloseAugment *guiAttachCloseAugment(CGuiNode *pgn) {
  guiRegisterCloseAugmentKind();
  return AttachKind<ICloseAugment>(pgn, CloseKind());
}

void guiRegisterNoCloseAugmentKind() {
  if (guiFindObjectKind(NoCloseKind()) != nullptr) return;
  guiRegisterObjectKind(NoCloseKind(), IDENT("Augment.Base"), &CreateNoCloseAugment, &CreateNoCloseInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

void guiRegisterCloseAugmentKind() {
  // Service start and every attach come through here, so a kind that is already known must be left
  // alone.
  if (guiFindObjectKind(CloseKind()) != nullptr) return;
  guiRegisterObjectKind(CloseKind(), IDENT("Augment.Base"), &CreateCloseAugment, &CreateCloseInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
