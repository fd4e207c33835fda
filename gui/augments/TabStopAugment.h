#pragma once
// The tab stop augment ("Augment.TabStop") makes a node a stop of keyboard navigation. While the node is active
// in its default activation group, Tab activates the next tab stop of its scope, Shift+Tab the previous one,
// and Escape cancels the node's active state. The keys come through the command handler
// "CommandHandler.TabStopAugment", which every tab stop hangs below the global router on its own node.
//
// The scope is the nearest ancestor whose activation augment has another default group than the node's (a
// panel around focused controls), else the root. Under it the stops are gathered level by level within each
// subtree: a container's own tab stop children first, then each child's subtree in child order; hidden and
// locked nodes are left out together with everything below them.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CTabStopAugment : public CGNAugment {
  MD_DECLARE_CLASS(CTabStopAugment)
public:
  CTabStopAugment();
  // Hangs the tab stop handler's router on the node's command-router augment (it stays with that augment and
  // finds the node's tab stop at each command).
  void OnAttachNode(CGuiNode *pgn) override;

  // Tab and Shift+Tab: 1 when a node was activated; reported (0) when the node is not active in its default
  // group or is not among the gathered stops.
  BOOL ActivateNextNode();
  BOOL ActivatePrevNode();
  // Escape: "Message.InputCanceled" to the node, else "Message.AutoActivate" to every visible node, else the
  // node leaves its default group and its history, and the newest remaining entry is re-activated on the next
  // GUI step. Always 1.
  BOOL CancelActiveState();

private:
  BOOL ActivateRelative(INDEX iStep);
};

class ITabStopAugment : public IGNAugment {
  MD_DECLARE_CLASS(ITabStopAugment)
};

ITabStopAugment *guiFindTabStopAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
ITabStopAugment *guiAttachTabStopAugment(CGuiNode *pgn);
// Registers the kind and its command handler (once each).
void guiRegisterTabStopAugmentKind();
// The scope among whose stops the node moves; null for a node without a parent.
CGuiNode *guiGetTabStopScope(CGuiNode *pgn);
// Appends the tab stops under the scope in navigation order (the scope itself never).
void guiCollectTabStops(CGuiNode *pgnScope, CStaticStackArray<CGuiNode *> &apgnStops);
