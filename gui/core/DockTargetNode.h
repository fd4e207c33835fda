#pragma once
// The dock target node ("AuxNode.DockTarget"): a plain node that other nodes can be docked on. It carries a
// dock target augment (kind "Augment.DockTarget") from its creation, when the GUI has
// that kind registered, and comes before ordinary nodes in priority (1000 against a plain node's 100000).
// It is created by kind only:
//
//   IGuiObject *pgoi = guiCreateObject(IDENT("AuxNode.DockTarget"));

#include "core/base/Types.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

class CDockTargetNode : public CGuiNode {
  MD_DECLARE_CLASS(CDockTargetNode)
public:
  INDEX GetPriority() override { return 1000; }
};

class IDockTargetNode : public IGuiNode {
  MD_DECLARE_CLASS(IDockTargetNode)
};

// The node that placements without a parent node centre in before their other candidates; null while none
// is named, which is always so far: nothing sets it.
CGuiNode *guiGetDefaultDockTargetNode();
// Registers the kind "AuxNode.DockTarget" (the "DockTargetNode" service does this at start).
void guiRegisterDockTargetNodeKind();
