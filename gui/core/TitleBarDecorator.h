#pragma once
// The title bar decorator: a caption strip on one side of a node (a dialog, a panel). It takes the strip from
// the node's client box, paints a two-colour gradient with the node's caption, moves the node when the strip
// is dragged and runs the node's default stock action on a double click; an action stock bar at the strip's
// right end shows the node's stock actions as flat buttons (none in bar mode). Its look follows the node: active
// or not in its activation group, floating or docked, and a bar mode in which the strip is a narrow grip with
// ridges. The node's augments that decide this live above the core and answer through the decorator hooks
// (Decorators.h).

#include "core/resources/Handle.h"
#include "gui/core/Decorators.h"

// The look of the strip in one state; an empty member is not set.
class TitleBarPreset {
  MD_DECLARE_STRUCT(TitleBarPreset)
public:
  IDENT tbp_idFont;       // registered font of the caption
  IDENT tbp_idSize;       // registered value: the strip's thickness in pixels
  IDENT tbp_idTextColor;  // registered colour of the caption
  IDENT tbp_idBackColor1; // the gradient's left end
  IDENT tbp_idBackColor2; // the gradient's right end

  TitleBarPreset() = default;
  TitleBarPreset(const char *strFont, const char *strSize, const char *strText, const char *strBack1,
                 const char *strBack2);
};

class CTitleBarDecorator : public CBaseDecorator {
  MD_DECLARE_CLASS(CTitleBarDecorator)
public:
  GNodeSide tbd_gns = GNS_TOP;
  IDENT tbd_idActivationGroup; // empty: the activation augment's default group
  TitleBarPreset tbd_tbpActiveFloating;
  TitleBarPreset tbd_tbpInactiveFloating;
  TitleBarPreset tbd_tbpActiveDocked;
  TitleBarPreset tbd_tbpInactiveDocked;
  TitleBarPreset tbd_tbpDockedBar;
  Handle<CGuiNode> tbd_hasbiBar; // the action stock bar's node; none in bar mode

  CTitleBarDecorator();

  // A bar for the node, at the strip's right end; nothing when the GUI has no bar kind registered.
  void CreateActionStockBar();
  void DestroyActionStockBar();

  // The preset of the node's state now; null (reported) without a node.
  const TitleBarPreset *GetCurrentPreset();
  // The side the strip lies on: across the docking direction in bar mode, else tbd_gns.
  GNodeSide GetEffectiveSide();
  // The registered size of the preset, truncated; 0 when the preset names none.
  SLONG GetThickness(const TitleBarPreset &tbp);
  // No strip at all: the node forbids its title bar or is carried.
  BOOL IsSuppressed();
  BOOL IsBarMode();
  // The strip's rectangle in the frame for the state now.
  CGNodeRect GetPlacement();
  // Whether this decorator holds the mouse capture of a move.
  BOOL IsMoving();

  void OnInitialize() override;
  void AdjustParentClientBox(Box2l &boxParentClient) override;
  Box2l CalculateBox() override;
  Vector2l GetPreferredSize() override;
  void OnAttachedToParent(CGuiNode *pgnParent) override;
  void OnDetachedFromParent(CGuiNode *pgnParent) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
};

class ITitleBarDecoratorImpl : public ITitleBarDecorator {
  MD_DECLARE_CLASS(ITitleBarDecoratorImpl)
public:
  void SetSide(GNodeSide gns) override;
  void SetActivationGroup(IDENT idGroup) override;
};

// Registers the kind "Decorator.TitleBar" (the "TitleBarDecorator" service does this at start).
void guiRegisterTitleBarDecorator();
