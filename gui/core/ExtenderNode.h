#pragma once
// The extender ("Node.Extender"): a drag handle. It resizes nothing itself; a left-button drag on it is
// reported on its own node for its listeners, with the distance moved along its axis:
//
//   "Message.ExtensionBegun"     the press that took the mouse capture; no arguments
//   "Message.ValueExtended"      every move while it holds the capture; INDEX arguments 0: the change since
//                                the previous step, 1: the change since the press
//   "Message.ExtensionComplete"  the release; the same two arguments
//
//   IExtenderNode *pien = guiCreateExtenderNode(pgnPanel, rc, GND_HORIZONTAL, IDENT("Grip"));
//   guiSubscribeEvent(pien->GetNode(), IDENT("Message.ValueExtended"), pContext, &OnGripDragged);
//
// In decorator mode the strip is a non-client part of its parent: it takes en_slSize pixels off the side
// en_gns of the parent's client box and lies there. A visible extender is filled with "Color.Extender_Back"
// inside the border "Border.ExtenderNode"; an invisible one paints nothing and has no border, but still
// reports drags. Once invisible, an extender stays so.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeInterface.h"

class CExtenderNode : public CGuiNode {
  MD_DECLARE_CLASS(CExtenderNode)
public:
  GNodeSide en_gns = GNS_LEFT;                   // the parent's side the strip lies along
  SLONG en_slSize = 10;                          // the strip's thickness in pixels
  Box2l en_boxPhysical = GN_INVALID_BOX;         // in decorator mode, the parent's client box before the cut
  BOOL en_bInvisible = FALSE;
  BOOL en_bDecoratorMode = FALSE;
  GNodeDirection en_gndDirection = GND_VERTICAL; // GND_HORIZONTAL measures x, GND_VERTICAL y

  // The strip along en_gns, en_slSize thick; another side value leaves the rectangle as it is.
  void LayOutBySide();
  // Whether this node holds the mouse capture of a drag.
  BOOL IsDragging();

  void AdjustParentClientBox(Box2l &boxParentClient) override;
  Box2l CalculateBox() override;
  BOOL IsNonClient() override { return en_bDecoratorMode; }
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
};

// Each operation reports a null or foreign interface once per call site and then does nothing.
class IExtenderNode : public IGuiNode {
  MD_DECLARE_CLASS(IExtenderNode)
public:
  // guiCreateExtenderNode under the name the panels use.
  static IExtenderNode *Create(CGuiNode *pgnParent, const CGNodeRect &rc, GNodeDirection gnd, IDENT idIdentifier);
  // Sets the axis and the cursor that shows it ("Cursor.SizeNS" for GND_VERTICAL, "Cursor.SizeWE" else).
  static void SetDirection(IExtenderNode *pien, GNodeDirection gnd);
  // TRUE drops the border, FALSE puts one around the node. Reported and ignored once invisible.
  static void SetInvisible(IExtenderNode *pien, BOOL bInvisible);
  // Switched on, the strip is laid out by its side; switched off, the parent lays itself out again.
  static void SetDecoratorMode(IExtenderNode *pien, BOOL bDecoratorMode);
  static void SetSide(IExtenderNode *pien, GNodeSide gns);
  static void SetSize(IExtenderNode *pien, SLONG slSize);
};

// A new extender under the parent with the rectangle, axis and identifier; null (reported) when the kind is
// not registered or makes another class.
IExtenderNode *guiCreateExtenderNode(CGuiNode *pgnParent, const CGNodeRect &rc, GNodeDirection gnd,
                                     IDENT idIdentifier);
// Registers the kind "Node.Extender" (the "ExtenderNode" service does this at start).
void guiRegisterExtenderNodeKind();
