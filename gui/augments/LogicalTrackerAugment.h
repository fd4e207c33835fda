#pragma once
// The logical tracker augment ("Augment.LogicalTracker") tells its node when a resize has changed the node's
// logical (content) size: the node receives "Message.LogicalSizeChanged" after the pass in which the change
// was seen, once for every change, and none while it or a parent is hidden. A dialog created with its
// logical-tracker flag carries one and hears the message as its logical-size notification.
//
//   guiAttachLogicalTrackerAugment(pgnHost);

#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/core/NodeAugment.h"

class CLogicalTrackerAugment : public CGNAugment {
  MD_DECLARE_CLASS(CLogicalTrackerAugment)
public:
  Vector2l lta_vLastLogicalSize = {0, 0}; // the logical size when last seen

  CLogicalTrackerAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
};

class ILogicalTrackerAugment : public IGNAugment {
  MD_DECLARE_CLASS(ILogicalTrackerAugment)
};

ILogicalTrackerAugment *guiFindLogicalTrackerAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has a logical tracker already.
ILogicalTrackerAugment *guiAttachLogicalTrackerAugment(CGuiNode *pgn);
void guiRegisterLogicalTrackerAugmentKind();
