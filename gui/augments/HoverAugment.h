#pragma once
// The hover augment ("Augment.Hover") marks a node that can be hovered. The GUI has at most one hovered node:
// the innermost node under the mouse that carries the mark and that the mouse controller allows. When it
// changes, the old node is sent "Message.HoverStatusLost" before the new one gets "Message.HoverStatusGained".
// A hovered node that is destroyed or hidden loses the hover at once.

#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CHoverAugment : public CGNAugment {
  MD_DECLARE_CLASS(CHoverAugment)
public:
  CHoverAugment();
};

class IHoverAugment : public IGNAugment {
  MD_DECLARE_CLASS(IHoverAugment)
public:
  // Null (reported) for a null node or one that has a hover augment already.
  static IHoverAugment *Attach(CGuiNode *pgn);
  static IHoverAugment *Find(CGuiNode *pgn);
};

// Registers the kind and its preview border (once).
void guiRegisterHoverAugmentKind();
CGuiNode *guiGetHoveredNode();
// Recomputes the hovered node from the mouse position and returns it.
CGuiNode *guiUpdateHover();
// Frames the hovered node for debugging, or stops framing it.
void guiToggleHoveredNodePreview();
BOOL guiIsHoveredNodePreviewOn();
