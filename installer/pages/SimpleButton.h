#pragma once
// The simple button ("Control.SimpleButton"): the installer's flat button. It draws nothing but its caption
// (centred, "Button" until set), shows the caption in the hovered colour while the mouse is over it, runs its
// bound command as soon as the left mouse button goes down on it, and is drawn disabled while the command
// cannot run (its command augment locks it; the lock is checked again at every idle pass). The splash page
// lays such buttons over its picture.

#include "core/base/Ident.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeRect.h"

struct CCmdArgList;

class ISimpleButton : public IBaseControl {
  MD_DECLARE_CLASS(ISimpleButton)
public:
  // Binds the command and a copy of the arguments.
  void SetCommand(IDENT idCommand, const CCmdArgList &calArgs);
  // The caption's colour when the mouse is not over the button; shown at once.
  void SetNormalColor(IDENT idColor);
  // Stored; the disabled drawing is the caption's own.
  void SetGrayedColor(IDENT idColor);
  // Shown from the next time the mouse comes over the button.
  void SetHoveredColor(IDENT idColor);
};

class CSimpleButton : public CBaseControl {
  MD_DECLARE_CLASS(CSimpleButton)
public:
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnHoverGained() override;
  BOOL OnHoverLost() override;

  IDENT sb_idNormalColor{"Color.Black"};
  IDENT sb_idGrayedColor{"Color.Gray"};
  IDENT sb_idHoveredColor{"Color.White"};
};

// The kind's initialisation: the caption "Button" centred without margins, and a command augment that locks
// the button while its command cannot run.
void insInitSimpleButton(IDENT idKind, IGuiObject *pgoi);
// A simple button under the parent; null (reported) when the kind makes no simple button.
ISimpleButton *insCreateSimpleButton(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
// Registers the kind "Control.SimpleButton" (the "SimpleButton" service of the GUI's group does it at start).
void insRegisterSimpleButtonKind();
