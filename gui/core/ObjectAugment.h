#pragma once
// Augments: behaviours attached to a GUI object, themselves GUI objects, kept in the owner's list in
// attachment order and found by their kind identifier. The owner's termination detaches and destroys them
// from the last attached to the first.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/GuiObject.h"

class CGuiObjectAugment : public CGuiObject {
  MD_DECLARE_CLASS(CGuiObjectAugment)
public:
  IDENT goa_idIdentifier;      // the augment's kind; set by every concrete constructor
  CGuiObject *goa_pgoObject;   // the owner, null while detached

  CGuiObjectAugment() : goa_pgoObject(nullptr) {}

  // Called by guiAttachAugment after linking, and by guiDetachAugment before unlinking.
  virtual void AttachTo(CGuiObject *pgoOwner);
  virtual void DetachFrom(CGuiObject *pgoOwner);
  // Whether the augment can live on that owner; asked before anything is linked, so that a refusal leaves
  // the owner's list as it was. Any owner here; node augments accept nodes only.
  virtual BOOL AcceptsOwner(CGuiObject *pgoOwner);
};

// Appends the augment to the owner's list, sets its owner and calls its AttachTo. Refused (reported, nothing
// changed) for a null owner or augment, an empty identifier, an augment that has an owner, an owner that
// already carries an augment with the same identifier, and an owner that the augment does not accept.
void guiAttachAugment(CGuiObject *pgo, CGuiObjectAugment *pgoa);
// Calls the augment's DetachFrom, removes it from the list keeping the others' order and clears its owner.
// Refused for a null argument, an augment of another owner or one not in the list.
void guiDetachAugment(CGuiObject *pgo, CGuiObjectAugment *pgoa);
// The first attached augment with that identifier, or null.
CGuiObjectAugment *guiFindObjectAugment(CGuiObject *pgo, IDENT idIdentifier);
// Appends every augment in attachment order.
void guiGetObjectAugments(CGuiObject *pgo, CStaticStackArray<CGuiObjectAugment *> &apgoa);

// The augment's kind identifier; the empty identifier (reported) for a null augment.
IDENT guiGetAugmentIdent(CGuiObjectAugment *pgoa);
