/*
 * Enlarges a node's logical size so that it covers the node's children. The size message arrives
 * at OnCalculateLogicalSize, which takes the box and the size so far from the command arguments,
 * checks them, and writes the larger size back into the sender's vector. The augment keeps no
 * state of its own beyond its node, so each message is answered from the children as they are
 * then.
 */
#include "gui/augments/HolderAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/ObjectKinds.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CHolderAugment, CGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IHolderAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &HolderKind() {
  static const IDENT s_id("Augment.Holder");
  return s_id;
}

const IDENT &CalculateLogicalSizeMessage() {
  static const IDENT s_id("Message.CalculateLogicalSize");
  return s_id;
}

INDEX OnCalculateLogicalSizeEvent(void *pContext, CGuiObject *) {
  return static_cast<CHolderAugment *>(pContext)->OnCalculateLogicalSize();
}

// The null tests come first, so GetName is not called on a missing type. A typed pointer without
// an object fails as well, which lets the caller dereference the object after a successful check.
BOOL IsOfTypeNamed(const CMetaPointer &mp, const char *strType) {
  return mp.mp_pdtDataType != nullptr && mp.mp_pObject != nullptr && mp.mp_pdtDataType->GetName() == IDENT(strType);
}

CGuiObject *CreateHolderAugment() { return memNew<CHolderAugment>(); }
IGuiObject *CreateHolderInterface() { return memNew<IHolderAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartHolderAugment() { guiRegisterHolderAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(HolderAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartHolderAugment, nullptr);

CHolderAugment::CHolderAugment() { goa_idIdentifier = HolderKind(); }

void CHolderAugment::OnAttachNode(CGuiNode *pgn) {
  guiSubscribeEvent(pgn, CalculateLogicalSizeMessage(), this, &OnCalculateLogicalSizeEvent, "Desc.HolderAugment");
}

void CHolderAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, CalculateLogicalSizeMessage(), this, &OnCalculateLogicalSizeEvent);
}

INDEX CHolderAugment::OnCalculateLogicalSize() {
  const CMetaPointer mpBox = guiGetCmdArgMetaPointer(0);
  const CMetaPointer mpSize = guiGetCmdArgMetaPointer(1);
  // The casts further down are unchecked, so the type names have to be compared before them.
  if (!IsOfTypeNamed(mpBox, "Box2l")) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (!IsOfTypeNamed(mpSize, "Vector2l")) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Asked after both arguments have been fetched and before anything is written, so a failure
  // leaves the size untouched.
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const Box2l &box = *static_cast<const Box2l *>(mpBox.mp_pObject);
  // A reference to the sender's own vector: the result travels back through it, while the return
  // value only says whether the message was handled.
  Vector2l &vSize = *static_cast<Vector2l *>(mpSize.mp_pObject);
  const Vector2l vExtent = guiCalculateLogicalSizeFromChildren(gna_pgnNode, box);
  // Each axis is raised on its own and never lowered. A size so far of 300 by 200 and children
  // reaching 250 by 400 give 300 by 400.
  vSize.x = std::max(vSize.x, vExtent.x);
  vSize.y = std::max(vSize.y, vExtent.y);
  return 1;
}

IHolderAugment *guiFindHolderAugment(CGuiNode *pgn) {
  return static_cast<IHolderAugment *>(guiFindAugmentOfKind(pgn, HolderKind(), IHolderAugment::mdGetStaticType()));
}

IHolderAugment *guiAttachHolderAugment(CGuiNode *pgn) {
  IHolderAugment *pi =
      static_cast<IHolderAugment *>(guiCreateAugmentOfKind(pgn, HolderKind(), IHolderAugment::mdGetStaticType()));
  // Null means the attach was refused, and then there is nothing to complete.
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterHolderAugmentKind() {
  // The kind stays registered once, however often this is called.
  if (guiFindObjectKind(HolderKind()) != nullptr) return;
  guiRegisterObjectKind(HolderKind(), IDENT("Augment.Base"), &CreateHolderAugment, &CreateHolderInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
