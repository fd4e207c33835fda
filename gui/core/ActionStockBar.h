#pragma once
// The action stock bar ("AuxNode.ActionStockBar"): a row of small flat buttons for the stock actions of a
// target node, lying over one side of its parent's client area. It watches the target's action stock in idle
// passes and builds its buttons again whenever the stock's age has changed. The title bar decorator puts one
// at the right end of its strip for the node it decorates.
//
// The kind is registered by the layer that has the buttons (gui/controls/ActionStockBarNode.h); the core
// creates and points it through this interface only.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

class IActionStockBar : public IGuiNode {
  MD_DECLARE_CLASS(IActionStockBar)
public:
  // The node whose actions are shown (null: none); the next idle pass builds the buttons again.
  virtual void SetTarget(CGuiNode *pgnTarget) = 0;
  // The parent's side the bar lies along; builds the buttons again at once.
  virtual void SetSide(GNodeSide gns) = 0;
};

// A new bar under the parent for the target, on the side, named; its buttons are built once before it is
// initialised. Null, reported once, when the kind is not registered or makes another class.
IActionStockBar *guiCreateActionStockBar(CGuiNode *pgnParent, CGuiNode *pgnTarget, GNodeSide gns,
                                         IDENT idIdentifier);
// The parent's child of the identifier (guiFindChild with the flags) when it is an action stock bar, else null.
IActionStockBar *guiFindActionStockBar(CGuiNode *pgnParent, IDENT idIdentifier, ULONG ulFlags);
