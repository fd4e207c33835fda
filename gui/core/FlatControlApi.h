#pragma once
// The thin layer over nodes and controls that installer pages, dialogs and editors call with plain pointers:
// the control interfaces with their creation functions, and the legacy integer encoding of node coordinates.
//
// A legacy value v stands for one coordinate: above 800000 a ratio of the parent, 1 - (900000 - v) * 0.0001
// (900000 is the far edge); above 200000 up to 800000 glued at 300000 - v pixels from the far edge; else
// fixed at v pixels. A legacy rectangle is four values: left, top, right, bottom.
//
// The label and holder controls are made by the controls' layer, which registers their kinds ("Control.Label",
// "Control.Holder"); until it does, creating one is reported and gives null.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"

class IBaseControl : public IGuiNode {
  MD_DECLARE_CLASS(IBaseControl)
};
class IHolderControl : public IBaseControl {
  MD_DECLARE_CLASS(IHolderControl)
};
class ILabelControl : public IBaseControl {
  MD_DECLARE_CLASS(ILabelControl)
};

// A new coordinate for the value; the caller owns it.
CGNodeCoord *guiCoordFromLegacyValue(SLONG slValue);
CGNodeRect guiRectFromLegacyValues(const SLONG aslRect[4]);
// Replaces the node's relative rectangle; a null node is reported.
void guiSetNodeLegacyRect(CGuiNode *pgn, const SLONG aslRect[4]);

// A control of the kind, made in the toolkit's order (parent, identifier, rectangle); null, reported, when
// the kind is missing or makes another class.
IHolderControl *guiCreateHolderControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
ILabelControl *guiCreateLabelControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
