/*
 * Makes the dock target node creatable by kind. At start the service registers two creation
 * functions, one for the node and one for its interface, together with an initializer that gives a
 * new node its docking augment. The handle of the default dock target is kept here as well and
 * starts empty.
 */
#include "gui/core/DockTargetNode.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/Handle.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CDockTargetNode, CGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IDockTargetNode, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &DockTargetNodeKind() {
  static const IDENT s_id("AuxNode.DockTarget");
  return s_id;
}

Handle<CGuiNode> &DefaultDockTarget() {
  static Handle<CGuiNode> s_hgn;
  return s_hgn;
}

CGuiObject *CreateDockTargetNode() { return memNew<CDockTargetNode>(); }
IGuiObject *CreateDockTargetNodeInterface() { return memNew<IDockTargetNode>(); }

// The augment's kind lives in the docking layer; a GUI without it gets a plain node of this priority.
void InitializeDockTargetNode(IDENT, IGuiObject *pgoi) {
  const IDENT idAugment("Augment.DockTarget");
  if (guiFindObjectKind(idAugment) == nullptr) return;
  // The cast holds because the kind is registered with a creation function that makes an
  // IDockTargetNode, which is an IGuiNode.
  CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
  IGuiObject *piAugment = guiCreateAugmentOfKind(pgn, idAugment, IGNAugment::mdGetStaticType());
  if (piAugment != nullptr) guiCompleteObject(piAugment);
}

void ClassInitNothing() {}

} // namespace

SVC_DECLARE_SERVICE(DockTargetNode, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterDockTargetNodeKind, nullptr);

CGuiNode *guiGetDefaultDockTargetNode() { return DefaultDockTarget().Get(); }

void guiRegisterDockTargetNodeKind() {
  // A repeated call finds the kind present and leaves the first registration as it is.
  if (guiFindObjectKind(DockTargetNodeKind()) != nullptr) return;
  guiRegisterObjectKind(DockTargetNodeKind(), IDENT(), &CreateDockTargetNode, &CreateDockTargetNodeInterface,
                        &InitializeDockTargetNode, nullptr, &ClassInitNothing);
}
