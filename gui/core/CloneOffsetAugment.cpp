/*
 * Copies one or both axes of a parent's physical offset to a child node whenever the parent
 * announces a change. Attaching the augment subscribes OnParentScrolled on the parent with the
 * augment itself as context; the callback then reads the followed parent and the two axis flags
 * from that augment, and detaching removes the same subscription. Outside code holds the interface
 * object, and the setters resolve it to the augment before they write a flag. The kind must be
 * registered before an augment can be created.
 */
#include "gui/core/CloneOffsetAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCloneOffsetAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(coa_bCloneX, "1").Type("BOOL")
  MD_MEMBER(coa_bCloneY, "2").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(ICloneOffsetAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// A function-local static is built at the first call, so the identifier is ready even when other
// static initialisation asks for it.
const IDENT &CloneOffsetKind() {
  static const IDENT s_id("Augment.CloneOffset");
  return s_id;
}
const IDENT &OffsetChanged() {
  static const IDENT s_id("Message.PhysicalOffsetChanged");
  return s_id;
}

// Null for a null interface, or when the object behind it has another class, so the downcast is
// made only after the class test.
CCloneOffsetAugment *CloneOffsetOf(ICloneOffsetAugment *pica) {
  CGuiObject *pgo = pica == nullptr ? nullptr : pica->goi_pgo;
  return guiIsOfClass(pgo, CCloneOffsetAugment::mdGetStaticType()) ? static_cast<CCloneOffsetAugment *>(pgo)
                                                                    : nullptr;
}

CGuiObject *CreateCloneOffsetAugment() { return memNew<CCloneOffsetAugment>(); }
IGuiObject *CreateCloneOffsetInterface() { return memNew<ICloneOffsetAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartCloneOffsetAugment() { guiRegisterCloneOffsetAugmentKind(); }

INDEX OnParentScrolled(void *pContext, CGuiObject *) {
  CCloneOffsetAugment *pcoa = static_cast<CCloneOffsetAugment *>(pContext);
  CGuiNode *pgn = pcoa->gna_pgnNode;
  CGuiNode *pgnParent = pcoa->coa_hgnFollowed.Get();
  if (pgn == nullptr || pgnParent == nullptr) return 0;
  // Starts from the node's own offset so that an axis that is not cloned keeps its value: node (5,
  // 7), parent (120, 40) and only x cloned gives (120, 7).
  Vector2l v = guiGetPhysicalOffset(pgn);
  const Vector2l vParent = guiGetPhysicalOffset(pgnParent);
  if (pcoa->coa_bCloneX) v.x = vParent.x;
  if (pcoa->coa_bCloneY) v.y = vParent.y;
  guiSetPhysicalOffset(pgn, v);
  return 1;
}

} // namespace

SVC_DECLARE_SERVICE(CloneOffsetAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartCloneOffsetAugment, nullptr);

CCloneOffsetAugment::CCloneOffsetAugment() { goa_idIdentifier = CloneOffsetKind(); }

void CCloneOffsetAugment::OnAttachNode(CGuiNode *pgn) {
  CGNAugment::OnAttachNode(pgn);
  CGuiNode *pgnParent = guiGetParent(pgn);
  // Nothing has been subscribed at this point and the handle stays empty, so a later detach has
  // nothing to undo.
  if (pgnParent == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Set before subscribing, because the callback finds the parent through this handle and does
  // nothing while it is empty.
  coa_hgnFollowed = pgnParent;
  guiSubscribeEvent(pgnParent, OffsetChanged(), this, &OnParentScrolled, "Desc.CloneOffsetAugment");
}

void CCloneOffsetAugment::OnDetachNode(CGuiNode *pgn) {
  // The parent listened to, not the node's parent of now: a node moved meanwhile would otherwise leave a
  // subscription behind on its first parent that names this augment after it is gone.
  CGuiNode *pgnParent = coa_hgnFollowed.Get();
  // Event, context and callback are the ones given at the subscription, which together single it
  // out on the parent.
  if (pgnParent != nullptr) guiUnsubscribeEvent(pgnParent, OffsetChanged(), this, &OnParentScrolled);
  coa_hgnFollowed = nullptr;
  CGNAugment::OnDetachNode(pgn);
}

// Declares pcoa in the calling function and returns from that function on failure, so it fits only
// void functions whose parameter is named pica.
#define COA_RESOLVE(pcoa)                                                                                      \
  CCloneOffsetAugment *pcoa = CloneOffsetOf(pica);                                                             \
  if (pcoa == nullptr) {                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return;                                                                                                    \
  }

void ICloneOffsetAugment::SetCloneX(ICloneOffsetAugment *pica, BOOL bClone) {
  COA_RESOLVE(pcoa);
  pcoa->coa_bCloneX = bClone;
}

void ICloneOffsetAugment::SetCloneY(ICloneOffsetAugment *pica, BOOL bClone) {
  COA_RESOLVE(pcoa);
  pcoa->coa_bCloneY = bClone;
}

ICloneOffsetAugment *guiFindCloneOffsetAugment(CGuiNode *pgn) {
  return static_cast<ICloneOffsetAugment *>(
      guiFindAugmentOfKind(pgn, CloneOffsetKind(), ICloneOffsetAugment::mdGetStaticType()));
}

// Both flags start FALSE, so a parent change between the attachment and the setters only writes
// the node's own offset back.
ICloneOffsetAugment *guiAttachCloneOffsetAugment(CGuiNode *pgn, BOOL bCloneX, BOOL bCloneY) {
  // Makes the call work before the service has started; registering again is harmless because of
  // the lookup in that function.
  guiRegisterCloneOffsetAugmentKind();
  ICloneOffsetAugment *pi = static_cast<ICloneOffsetAugment *>(
      guiCreateAugmentOfKind(pgn, CloneOffsetKind(), ICloneOffsetAugment::mdGetStaticType()));
  if (pi == nullptr) return nullptr;
  // After the subscription that the attachment made.
  ICloneOffsetAugment::SetCloneX(pi, bCloneX);
  ICloneOffsetAugment::SetCloneY(pi, bCloneY);
  guiCompleteObject(pi);
  return pi;
}

void guiRegisterCloneOffsetAugmentKind() {
  if (guiFindObjectKind(CloneOffsetKind()) != nullptr) return;
  guiRegisterObjectKind(CloneOffsetKind(), IDENT("Augment.Base"), &CreateCloneOffsetAugment,
                        &CreateCloneOffsetInterface, &InitializeNothing, nullptr, &StartNothing);
}

ICloneOffsetAugment *ICloneOffsetAugment::Find(CGuiNode *pgn) { return guiFindCloneOffsetAugment(pgn); }

ICloneOffsetAugment *ICloneOffsetAugment::Attach(CGuiNode *pgn, BOOL bCloneX, BOOL bCloneY) {
  return guiAttachCloneOffsetAugment(pgn, bCloneX, bCloneY);
}
