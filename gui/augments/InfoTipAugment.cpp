/*
 * Connects a node to the tip system through two subscriptions made when the augment is attached. A
 * mouse event asking for a tip files a request for the node; once that request is due, the node
 * receives "Message.CreateInfoTip" and the augment answers it by showing its text or its
 * registered kind. The two steps are separate calls, so the source is read when the tip is created
 * and not when it is requested.
 */
#include "gui/augments/InfoTipAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/InfoTips.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CInfoTipAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ita_strSimple, "1")
  MD_MEMBER(ita_idRegistered, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(IInfoTipAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &InfoTipKind() {
  static const IDENT s_id("Augment.InfoTip");
  return s_id;
}

// The context is the augment given at subscription, so the sender is not needed: the node comes
// from the augment itself.
INDEX OnCreateInfoTipEvent(void *pContext, CGuiObject *) {
  CInfoTipAugment *pita = static_cast<CInfoTipAugment *>(pContext);
  return pita->OnCreateInfoTip(pita->gna_pgnNode);
}

INDEX OnMouseEvent(void *, CGuiObject *pgoSender, MouseEventType met, Vector2l &) {
  // Other mouse events return 0, unhandled. The request itself shows nothing yet; it only enters
  // the node in the current idle pass.
  if (met != MET_REQUEST_INFOTIP) return 0;
  guiRequestNodeInfoTip(static_cast<CGuiNode *>(pgoSender));
  return 1;
}

CGuiObject *CreateInfoTipAugment() { return memNew<CInfoTipAugment>(); }
IGuiObject *CreateInfoTipInterface() { return memNew<IInfoTipAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartInfoTipAugment() { guiRegisterInfoTipAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(InfoTipAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartInfoTipAugment, nullptr);

CInfoTipAugment::CInfoTipAugment() { goa_idIdentifier = InfoTipKind(); }

void CInfoTipAugment::OnAttachNode(CGuiNode *pgn) {
  // The augment is the raw context of both callbacks, so OnDetachNode has to remove the same pairs
  // of event and function; one left behind would be called with an augment that no longer belongs
  // to the node.
  guiSubscribeEvent(pgn, IDENT("Message.CreateInfoTip"), this, &OnCreateInfoTipEvent, "Desc.InfoTipAugment");
  guiSubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnMouseEvent, "Desc.InfoTipAugment");
}

void CInfoTipAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Message.CreateInfoTip"), this, &OnCreateInfoTipEvent);
  guiUnsubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnMouseEvent);
}

INDEX CInfoTipAugment::OnCreateInfoTip(CGuiNode *pgn) {
  if (pgn == nullptr) return 0;
  // The text goes first, so a registered kind counts only while the text is empty. The null area
  // passed on makes the node's own screen box the area in which the tip stays up.
  if (ita_strSimple != "") {
    guiShowNodeInfoTip(pgn, ita_strSimple, nullptr);
    return 1;
  }
  if (!ita_idRegistered.IsEmpty()) {
    guiShowNodeInfoTipStyled(pgn, ita_idRegistered, CMetaPointer(), nullptr);
    return 1;
  }
  return 0;
}

void IInfoTipAugment::SetSimpleText(IInfoTipAugment *piita, const char *strText) {
  CGuiObject *pgo = piita == nullptr ? nullptr : piita->goi_pgo;
  if (!guiIsOfClass(pgo, CInfoTipAugment::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CInfoTipAugment *pita = static_cast<CInfoTipAugment *>(pgo);
  // A null text is stored as an empty one. Clearing the registered kind as well keeps an empty
  // text from falling through to an older kind in OnCreateInfoTip.
  pita->ita_strSimple = strText != nullptr ? strText : "";
  pita->ita_idRegistered = IDENT();
}

IInfoTipAugment *guiFindInfoTipAugment(CGuiNode *pgn) {
  return static_cast<IInfoTipAugment *>(guiFindAugmentOfKind(pgn, InfoTipKind(), IInfoTipAugment::mdGetStaticType()));
}

IInfoTipAugment *guiAttachInfoTipAugment(CGuiNode *pgn) {
  IInfoTipAugment *pi = static_cast<IInfoTipAugment *>(
      guiCreateAugmentOfKind(pgn, InfoTipKind(), IInfoTipAugment::mdGetStaticType()));
  // Completion is the last step of creation, and is skipped when no augment was made.
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterInfoTipAugmentKind() {
  // Makes a repeated registration a no-op.
  if (guiFindObjectKind(InfoTipKind()) != nullptr) return;
  guiRegisterObjectKind(InfoTipKind(), IDENT("Augment.Base"), &CreateInfoTipAugment, &CreateInfoTipInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
