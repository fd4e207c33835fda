#pragma once
// The implementation of the action stock bar (the interface and its creation are in
// gui/core/ActionStockBar.h). For n actions the bar is 13 * n + 2 pixels thick; each action gets a flat button
// 14 pixels wide, stepping 13 pixels from the bar's far edge towards its near edge (neighbours share a pixel),
// so the first action is the one nearest the far edge. A button shows the action's icon, no caption, and is
// bound to the action's command, or else to its message sent to the target node.
//
//   guiCreateActionStockBar(pgnTitleBar, pgnPanel, GNS_RIGHT, IDENT());

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/ActionStockBar.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeCoordinates.h"

class CActionStockBar : public CGuiNode {
  MD_DECLARE_CLASS(CActionStockBar)
public:
  GNodeSide asb_gns = GNS_RIGHT;
  SLONG asb_slSize = 100; // 13 * n + 2 for n buttons, 0 without buttons; 100 until the first build
  Box2l asb_boxPhysical = GN_INVALID_BOX; // the parent's client box as the layout last offered it
  ULONG asb_ulLastStockAge = 0;           // the stock's age when the buttons were built
  Handle<CGuiNode> asb_hgnTarget;
  CStaticStackArray<Handle<CGuiNode>> asb_ahgnButtons; // in the order they were built

  // Destroys the buttons, then builds one for each action of the target's stock and lays the bar out.
  void Rebuild();
  // Destroys the buttons, last first; size and rectangle stay.
  void DestroyButtons();
  // The strip of asb_slSize along asb_gns; another side value leaves the rectangle.
  void LayOutBySide();

  // The bar lies over its side of the client area: it takes nothing from it.
  void AdjustParentClientBox(Box2l &boxParentClient) override { asb_boxPhysical = boxParentClient; }
  Box2l CalculateBox() override;
  BOOL IsNonClient() override { return TRUE; }
  BOOL OnIdle() override;
};

class IActionStockBarImpl : public IActionStockBar {
  MD_DECLARE_CLASS(IActionStockBarImpl)
public:
  void SetTarget(CGuiNode *pgnTarget) override;
  void SetSide(GNodeSide gns) override;
};

// Registers the kind "AuxNode.ActionStockBar" (the "ActionStockBar" service does this at start).
void guiRegisterActionStockBarKind();
