#pragma once
// Decorators: non-client child nodes that take part of their parent's area around its client area (a border,
// scroll bars, a title bar, or a plain strip that holds other nodes). The rest of the GUI creates and finds
// them through the interfaces here. The holder decorator is a strip of fixed thickness on one side of its
// parent, with an optional background colour; its node cuts that strip from the parent's client box.
//
// The border decorator's kind "Decorator.Border" is registered by its own unit (BorderDecorator.h). The scroll
// and title-bar decorator nodes belong to the decorators' painting layer, which registers their kinds
// ("Decorator.Scroll", "Decorator.TitleBar"); until it does, their attach operations report and give null.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeInterface.h"

enum ScrollBehavior : INDEX {
  SB_ALLWAYS = 0,  // the bar is always shown
  SB_ONDEMAND = 1, // shown when the content does not fit
  SB_NEVER = 2,
};
MD_DECLARE_ENUM(ScrollBehavior);

// The base of every decorator node: non-client, and it remembers the parent's client box as the layout
// offered it, before it takes its own part.
class CBaseDecorator : public CGuiNode {
  MD_DECLARE_CLASS(CBaseDecorator)
public:
  Box2l bd_boxParentClient = GN_INVALID_BOX;
  BOOL IsNonClient() override { return TRUE; }
  void AdjustParentClientBox(Box2l &boxParentClient) override { bd_boxParentClient = boxParentClient; }
  // Lays the rectangle out inside the recorded box (the part of the parent still free when the decorator's
  // turn came), not in the parent's content: glued sides meet the parent's edges, not its client's.
  Box2l CalculateBox() override;
};

class IBaseDecorator : public IGuiNode {
  MD_DECLARE_CLASS(IBaseDecorator)
};

class CHolderDecorator : public CBaseDecorator {
  MD_DECLARE_CLASS(CHolderDecorator)
public:
  SLONG hd_slSize = 10;        // the strip's thickness in pixels
  GNodeSide hd_gns = GNS_LEFT; // the side of the parent it sits on
  IDENT hd_idBackColor;        // a registered colour; empty paints nothing

  // The strip along the side, hd_slSize thick; another side value leaves the rectangle.
  void UpdatePlacement();
  void AdjustParentClientBox(Box2l &boxParentClient) override;
  BOOL OnPaint(CDrawPort *pdp) override;
};

class IHolderDecorator : public IBaseDecorator {
  MD_DECLARE_CLASS(IHolderDecorator)
public:
  // A new holder on the parent, named, on the side, of the size; null (reported) when none can be made.
  static IHolderDecorator *Attach(IGuiNode *piParent, GNodeSide gns, SLONG slSize, IDENT idIdentifier);
  // The child of that identifier when it is a holder decorator, else null.
  static IHolderDecorator *Find(IGuiNode *piParent, IDENT idIdentifier, ULONG ulFlags);
  // A null or foreign interface is reported and changes nothing (the getter answers -1).
  static void SetSide(IHolderDecorator *pi, GNodeSide gns);
  static void SetSize(IHolderDecorator *pi, SLONG slSize);
  static void SetBackColor(IHolderDecorator *pi, IDENT idColor);
  static INDEX GetSide(IHolderDecorator *pi);
};

class IBorderDecorator : public IBaseDecorator {
  MD_DECLARE_CLASS(IBorderDecorator)
public:
  virtual void SetResizable(BOOL bResizable) = 0;
  virtual void SetBorderType(IDENT idBorderType) = 0;
  static IBorderDecorator *Attach(IGuiNode *piParent, IDENT idBorderType, BOOL bResizable, IDENT idIdentifier);
  static IBorderDecorator *Find(IGuiNode *piParent, IDENT idIdentifier);
};

class IScrollDecorator : public IBaseDecorator {
  MD_DECLARE_CLASS(IScrollDecorator)
public:
  virtual void SetHorizontalBehavior(ScrollBehavior sb) = 0;
  virtual void SetVerticalBehavior(ScrollBehavior sb) = 0;
  static IScrollDecorator *Attach(IGuiNode *piParent, ScrollBehavior sbHorizontal, ScrollBehavior sbVertical,
                                  IDENT idIdentifier);
  static IScrollDecorator *Find(IGuiNode *piParent, IDENT idIdentifier);
};

class ITitleBarDecorator : public IBaseDecorator {
  MD_DECLARE_CLASS(ITitleBarDecorator)
public:
  virtual void SetSide(GNodeSide gns) = 0;
  virtual void SetActivationGroup(IDENT idGroup) = 0;
  static ITitleBarDecorator *Attach(IGuiNode *piParent, IDENT idIdentifier);
};

// Registers the kind "Decorator.Holder" (the "HolderDecorator" service does this at start).
void guiRegisterHolderDecorator();
