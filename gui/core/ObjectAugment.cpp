/*
 * Links augments to GUI objects and keeps the two ends of the link in step: the owner's list holds
 * the augment, and goa_pgoObject points back to the owner. Attaching makes its checks before it
 * changes anything and then calls AttachTo; detaching calls DetachFrom while the link is still
 * whole and undoes it afterwards. Lookups walk the list in attachment order.
 */
#include "gui/core/ObjectAugment.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGuiObjectAugment, CGuiObject, 1, MDO_ABSTRACT)
  MD_MEMBER(goa_idIdentifier, "1")
  MD_MEMBER(goa_pgoObject, "2")
MD_END_CLASS();

// These defaults let a derived augment override just the steps it needs.
void CGuiObjectAugment::AttachTo(CGuiObject *) {}
void CGuiObjectAugment::DetachFrom(CGuiObject *) {}
BOOL CGuiObjectAugment::AcceptsOwner(CGuiObject *) { return TRUE; }

void guiAttachAugment(CGuiObject *pgo, CGuiObjectAugment *pgoa) {
  if (pgo == nullptr || pgoa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pgoa->goa_idIdentifier.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // An attached augment has to be detached first, even to go back to the same owner.
  if (pgoa->goa_pgoObject != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A second augment of a kind would never be found (lookups take the first) and would outlive its
  // purpose unseen.
  if (guiFindObjectAugment(pgo, pgoa->goa_idIdentifier) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!pgoa->AcceptsOwner(pgo)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_cgopAugments.Add(pgoa);
  pgoa->goa_pgoObject = pgo;
  // Called last, so that the augment already finds itself in the list and its owner set.
  pgoa->AttachTo(pgo);
}

void guiDetachAugment(CGuiObject *pgo, CGuiObjectAugment *pgoa) {
  if (pgo == nullptr || pgoa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pgoa->goa_pgoObject != pgo) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDynamicContainer<CGuiObjectAugment> &cgopAugments = pgo->go_pgop->gop_cgopAugments;
  const INDEX i = cgopAugments.GetIndex(pgoa);
  if (i < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgoa->DetachFrom(pgo);
  // DetachFrom may have changed the list; remove the augment wherever it stands now.
  const INDEX iNow = cgopAugments.GetIndex(pgoa);
  if (iNow >= 0) cgopAugments.Delete(iNow);
  // Cleared after the removal; from here on the augment can be attached again.
  pgoa->goa_pgoObject = nullptr;
}

CGuiObjectAugment *guiFindObjectAugment(CGuiObject *pgo, IDENT idIdentifier) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  for (CGuiObjectAugment *pgoa : pgo->go_pgop->gop_cgopAugments) {
    if (pgoa->goa_idIdentifier == idIdentifier) return pgoa;
  }
  return nullptr;
}

// The array is not emptied first, so what the caller already had in it stays in front.
void guiGetObjectAugments(CGuiObject *pgo, CStaticStackArray<CGuiObjectAugment *> &apgoa) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (CGuiObjectAugment *pgoa : pgo->go_pgop->gop_cgopAugments) apgoa.Push(pgoa);
}

IDENT guiGetAugmentIdent(CGuiObjectAugment *pgoa) {
  if (pgoa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  return pgoa->goa_idIdentifier;
}
