/*
 * Registers a kind of node augment that carries a substitute identifier, and resolves which
 * identifier a node goes by. The service's start function registers the kind with two factories,
 * one for the object that holds the data and one for the interface that reads it.
 * guiResolveNodeIdent looks for that interface on the node, reads the identifier from the object
 * behind it, and falls back on the node's own.
 */
#include "gui/core/IdentifierAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CIdentifierAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ia_idIdentifier, "1")
  MD_MEMBER(ia_bLeafCombiner, "2").Type("BOOL")
  MD_MEMBER(ia_bRecursiveCombine, "3").Type("BOOL")
MD_END_CLASS();
MD_BEGIN_CLASS(IIdentifierAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &IdentifierKind() {
  // Built on the first call, so the identifier is ready whichever caller comes first.
  static const IDENT s_id("Augment.Identifier");
  return s_id;
}

CGuiObject *CreateIdentifierAugment() { return memNew<CIdentifierAugment>(); }
IGuiObject *CreateIdentifierInterface() { return memNew<IIdentifierAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}
void StartIdentifierAugment() { guiRegisterIdentifierAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(IdentifierAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartIdentifierAugment, nullptr);

CIdentifierAugment::CIdentifierAugment() { goa_idIdentifier = IdentifierKind(); }

IDENT IIdentifierAugment::GetIdentifier() {
  CGuiObject *pgo = goi_pgo;
  // The static_cast below is valid only for this class, so the object's type is checked before its
  // member is read.
  if (!guiIsOfClass(pgo, CIdentifierAugment::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  return static_cast<CIdentifierAugment *>(pgo)->ia_idIdentifier;
}

IIdentifierAugment *guiFindIdentifierAugment(CGuiNode *pgn) {
  return static_cast<IIdentifierAugment *>(
      guiFindAugmentOfKind(pgn, IdentifierKind(), IIdentifierAugment::mdGetStaticType()));
}

void guiRegisterIdentifierAugmentKind() {
  // A repeated call changes nothing, so the kind may be registered by hand as well as by the
  // service.
  if (guiFindObjectKind(IdentifierKind()) != nullptr) return;
  guiRegisterObjectKind(IdentifierKind(), IDENT("Augment.Base"), &CreateIdentifierAugment,
                        &CreateIdentifierInterface, &InitializeNothing, nullptr, &StartNothing);
}

IDENT guiResolveNodeIdent(CGuiNode *pgn) {
  if (pgn == nullptr) return IDENT();
  IIdentifierAugment *pi = guiFindIdentifierAugment(pgn);
  // The augment's presence decides, not its content: an identifier left empty still hides the
  // node's own.
  if (pi != nullptr) return pi->GetIdentifier();
  return guiGetNodeIdent(pgn);
}

IDENT guiGetPersistentIdent(CGuiNode *pgn) { return guiResolveNodeIdent(pgn); }
