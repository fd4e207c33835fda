#pragma once
// The selection augment ("Augment.Selection") records the named groups in which its own node is selected.
// Nothing here deselects other nodes: a container that wants a single selection deselects the old node itself.
// With auto-select on, the node is selected in "SelectionGroup.Default" while it is hovered.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CSelectionAugment : public CGNAugment {
  MD_DECLARE_CLASS(CSelectionAugment)
public:
  BOOL sa_bAutoSelect = FALSE;
  CStaticStackArray<IDENT> sa_aidGroupSelected; // each group once, in no particular order

  CSelectionAugment();
  void OnDetachNode(CGuiNode *pgn) override;
  void Select(IDENT idGroup);
  void Deselect(IDENT idGroup);
  BOOL IsSelectedIn(IDENT idGroup) const;
  void EnableAutoSelect();
};

// The operations on an interface; a null or foreign interface is reported once per call site and the
// operation does nothing or answers FALSE / 0.
class ISelectionAugment : public IGNAugment {
  MD_DECLARE_CLASS(ISelectionAugment)
public:
  // Selecting twice in one group or deselecting a group not selected is reported and sends nothing.
  static void Select(ISelectionAugment *pisa, IDENT idGroup);
  static void Deselect(ISelectionAugment *pisa, IDENT idGroup);
  static BOOL IsSelected(ISelectionAugment *pisa);
  static BOOL IsSelectedIn(ISelectionAugment *pisa, IDENT idGroup);
  static INDEX GetSelectedGroupCount(ISelectionAugment *pisa);
  // Cannot be turned off; a second call is reported.
  static void EnableAutoSelect(ISelectionAugment *pisa);
};

ISelectionAugment *guiFindSelectionAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
ISelectionAugment *guiAttachSelectionAugment(CGuiNode *pgn);
// Registers the kind (once).
void guiRegisterSelectionAugmentKind();
