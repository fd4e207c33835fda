#pragma once
// Decorators: non-client child nodes that take part of their parent's area around its client area (a border,
// scroll bars, a title bar, or a plain strip that holds other nodes). The rest of the GUI creates and finds
// them through the interfaces here. The holder decorator is a strip of fixed thickness on one side of its
// parent, with an optional background colour; its node cuts that strip from the parent's client box.
//
// The border, scroll and title-bar decorators' kinds ("Decorator.Border", "Decorator.Scroll",
// "Decorator.TitleBar") are registered by their own units (BorderDecorator.h, ScrollDecorator.h,
// TitleBarDecorator.h).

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
  // The parent's child of that identifier when it is a title-bar decorator, else null.
  static ITitleBarDecorator *Find(IGuiNode *piParent, IDENT idIdentifier);
};

// What decorators ask of augments that live in the layers above the core: the states of the decorated node's
// blocker augment, its dock-source and carrier augments, its activation, its action stock and its stored
// placement. Each layer fills in its own part at start-up; a part left empty answers as for a node without
// that augment.
struct CDecoratorHooks {
  BOOL (*dh_pfIsNodeBlocked)(CGuiNode *pgn, IDENT idState) = nullptr;
  BOOL (*dh_pfHasDockSource)(CGuiNode *pgn) = nullptr;
  BOOL (*dh_pfIsDocked)(CGuiNode *pgn) = nullptr;
  INDEX (*dh_pfGetDockSide)(CGuiNode *pgn) = nullptr; // 0 to 3, -1 when not docked at a side
  BOOL (*dh_pfBeginDockDrag)(CGuiNode *pgn) = nullptr; // whether the dock source's own drag started
  BOOL (*dh_pfIsCarried)(CGuiNode *pgn) = nullptr;
  BOOL (*dh_pfBeginCarrierDrag)(CGuiNode *pgn) = nullptr;
  BOOL (*dh_pfIsActive)(CGuiNode *pgn, IDENT idGroup) = nullptr; // empty group: the augment's default group
  IDENT (*dh_pfGetDefaultAction)(CGuiNode *pgn) = nullptr;       // empty: no action stock or no default
  void (*dh_pfExecuteAction)(CGuiNode *pgn, IDENT idAction) = nullptr;
  void (*dh_pfStoreNodePlacement)(CGuiNode *pgn) = nullptr;
};
CDecoratorHooks &guiGetDecoratorHooks();

// Whether the node's blocker augment has the state set; FALSE without one.
BOOL guiIsNodeBlocked(CGuiNode *pgn, IDENT idState);
BOOL guiIsNodeDocked(CGuiNode *pgn);
BOOL guiIsNodeCarried(CGuiNode *pgn);
// -1 when the node is not docked at a side.
INDEX guiGetDockSide(CGuiNode *pgn);
// Keeps the node's placement in its preserved data.
void guiStoreNodePlacement(CGuiNode *pgn);

// The node's rectangle as it was at the press, moved along the dragged sides by the displacement since then
// (sides as BorderZone bits: 1 left, 2 top, 4 right, 8 bottom), and its layout queued. bMoveOffset goes to
// each coordinate's Move. FALSE (reported once per side) when a side of the node's rectangle is missing.
BOOL guiDragNodeSides(CGuiNode *pgn, const CGNodeRect &rcAtPress, ULONG ulSides, const Vector2l &vDelta,
                      BOOL bMoveOffset);

// Registers the kind "Decorator.Holder" (the "HolderDecorator" service does this at start).
void guiRegisterHolderDecorator();
