#pragma once
// A menu filler that lists the stock actions of a target node: an item for each action with a command, one
// that sends the action's message to the target for each with a message, nothing for an action with neither.

#include "core/resources/Handle.h"
#include "gui/panels/MenuFillers.h"

class CGuiNode;

class CActionStockMenuFiller : public CMenuFiller {
  MD_DECLARE_CLASS(CActionStockMenuFiller)
public:
  Handle<CGuiNode> asmf_hgnTarget;

  CActionStockMenuFiller() = default;
  explicit CActionStockMenuFiller(CGuiNode *pgnTarget) : asmf_hgnTarget(pgnTarget) {}
  void CopyFrom(const CMenuFiller &mf) override;
  CMenuFiller *Clone() const override;
  // A target that is gone or has no action stock is reported and adds nothing.
  void Fill(IMenuPanel *pimp) override;
};
