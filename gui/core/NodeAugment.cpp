/*
 * Ties augments to nodes and finds the way from a node to an augment's interface and back.
 * Attaching stores the node before its hook runs and detaching forgets it after, so both hooks can
 * use the stored node. Lookups go from the identifier to the augment object and then to its
 * interface, with a class check before each cast. Creation runs create, check, initialise and
 * attach in that order, and destroys the object when a check fails after it was made.
 */
#include "gui/core/NodeAugment.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGNAugment, CGuiObjectAugment, 1, MDO_ABSTRACT)
  MD_MEMBER(gna_pgnNode, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(IGuiObjectAugment, IGuiObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IGNAugment, IGuiObjectAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {
CGuiNode *AsNode(CGuiObject *pgo) {
  return guiIsOfClass(pgo, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgo) : nullptr;
}
} // namespace

void CGNAugment::AttachTo(CGuiObject *pgoOwner) {
  CGuiNode *pgn = AsNode(pgoOwner);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  gna_pgnNode = pgn;
  OnAttachNode(pgn);
}

void CGNAugment::DetachFrom(CGuiObject *pgoOwner) {
  CGuiNode *pgn = AsNode(pgoOwner);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  OnDetachNode(pgn);
  gna_pgnNode = nullptr;
}

// The same test as in AttachTo, so an owner accepted here is not turned away there.
BOOL CGNAugment::AcceptsOwner(CGuiObject *pgoOwner) { return AsNode(pgoOwner) != nullptr; }
void CGNAugment::OnAttachNode(CGuiNode *) {}
void CGNAugment::OnDetachNode(CGuiNode *) {}

CGuiNode *CGNAugment::GetNode(CGNAugment *pgna) {
  if (pgna == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pgna->gna_pgnNode;
}

IDENT IGuiObjectAugment::GetIdentifier(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  if (!guiIsOfClass(pgo, CGuiObjectAugment::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  return static_cast<CGuiObjectAugment *>(pgo)->goa_idIdentifier;
}

// Unlike GetIdentifier this reports nothing on a mismatch, because callers such as
// guiCreateAugmentOfKind use the null as their test.
CGNAugment *IGNAugment::GetAugment(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  if (!guiIsOfClass(pgo, CGNAugment::mdGetStaticType())) return nullptr;
  return static_cast<CGNAugment *>(pgo);
}

CGuiNode *IGNAugment::GetNode(IGuiObject *pgoi) {
  CGNAugment *pgna = GetAugment(pgoi);
  return pgna == nullptr ? nullptr : pgna->gna_pgnNode;
}

CGNAugment *guiFindAugment(CGuiObject *pgo, IDENT idKind) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CGuiObjectAugment *pgoa = guiFindObjectAugment(pgo, idKind);
  if (!guiIsOfClass(pgoa, CGNAugment::mdGetStaticType())) return nullptr;
  return static_cast<CGNAugment *>(pgoa);
}

void guiGetNodeAugments(CGuiObject *pgo, CStaticStackArray<CGNAugment *> &apgna) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (CGuiObjectAugment *pgoa : pgo->go_pgop->gop_cgopAugments) {
    if (guiIsOfClass(pgoa, CGNAugment::mdGetStaticType())) apgna.Push(static_cast<CGNAugment *>(pgoa));
  }
}

IGuiObject *guiFindAugmentOfKind(CGuiNode *pgn, IDENT idKind, const CDataType *pdtInterface) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CGNAugment *pgna = guiFindAugment(pgn, idKind);
  if (pgna == nullptr) return nullptr;
  IGuiObject *pgoi = CGuiObject::GetInterface(pgna);
  return guiIsOfClass(pgoi, pdtInterface) ? pgoi : nullptr;
}

IGuiObject *guiCreateAugmentOfKind(CGuiNode *pgn, IDENT idKind, const CDataType *pdtInterface) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The interface type plays no part here: an augment that guiFindAugmentOfKind would pass over
  // for its interface still blocks a second one of the kind.
  if (guiFindAugment(pgn, idKind) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IGuiObject *pgoi = guiCreateObject(idKind);
  if (pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CGNAugment *pgna = IGNAugment::GetAugment(pgoi);
  if (!guiIsOfClass(pgoi, pdtInterface) || pgna == nullptr) {
    // A kind registered with the wrong factories: the object must not linger unattached.
    DBG_CODEGUARD_ONCE();
    guiDestroyObject(pgoi);
    return nullptr;
  }
  // Initialisation must come before attaching, which depends on what it sets, such as the
  // identifier.
  guiInitializeObject(pgoi);
  guiAttachAugment(pgn, pgna);
  // The attach call hands back no result here, so success is read from the owner recorded in the
  // augment.
  if (pgna->goa_pgoObject != pgn) {
    // The initialisation left the augment unattachable (an empty identifier, say).
    DBG_CODEGUARD_ONCE();
    guiDestroyObject(pgoi);
    return nullptr;
  }
  return pgoi;
}
