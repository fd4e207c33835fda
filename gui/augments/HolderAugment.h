#pragma once
// The holder augment ("Augment.Holder") makes the logical size of a node that holds other nodes cover them:
// whenever the node's logical size is computed ("Message.CalculateLogicalSize"), the size grows to the extent
// of the node's visible children's fixed coordinates. Holder controls and base panels carry one, so a page
// or a box whose controls reach past its client area can scroll to all of them.

#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CHolderAugment : public CGNAugment {
  MD_DECLARE_CLASS(CHolderAugment)
public:
  CHolderAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
  // The message's handler: argument 0 the box (Box2l), argument 1 the size so far (Vector2l), enlarged in
  // place. 1 when handled; wrong arguments are reported and change nothing (0).
  INDEX OnCalculateLogicalSize();
};

class IHolderAugment : public IGNAugment {
  MD_DECLARE_CLASS(IHolderAugment)
};

IHolderAugment *guiFindHolderAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
IHolderAugment *guiAttachHolderAugment(CGuiNode *pgn);
// Registers the kind (once).
void guiRegisterHolderAugmentKind();
