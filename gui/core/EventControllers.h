#pragma once
// The three event controllers between the platform's input and the node tree. The window layer hands every
// mouse event to the mouse controller and every key event to the keyboard controller; each lets the
// regulators of its current scope take the event first, then passes it to the node tree (mouse) or to the
// command routers as a shortcut and then as a key (keyboard). The command controller gets no events: the
// routers ask it whether its regulators let a router handle commands or keys.
//
// The controllers are GUI objects of the kinds "EventController.Mouse", "EventController.Keyboard" and
// "EventController.Command", made by the GUI's start (gui/core/EngineGui.h).

#include "core/base/Vector.h"
#include "gui/core/EventController.h"
#include "gui/core/GuiEventTypes.h"

class CCommandRouter;
class CGuiNode;

class CMouseController : public CEventController {
  MD_DECLARE_CLASS(CMouseController)
};
class CKeyboardController : public CEventController {
  MD_DECLARE_CLASS(CKeyboardController)
};
class CCommandController : public CEventController {
  MD_DECLARE_CLASS(CCommandController)
};

class IMouseController : public IEventController {
  MD_DECLARE_CLASS(IMouseController)
public:
  // Regulators' PreMouse, the root's PreMouse pass, the queues, the root's Mouse pass, the cursor update,
  // regulators' PostMouse; the first non-zero regulator answer is returned, else 1 (0 without a root).
  virtual INDEX HandleMouseEvent(MouseEventType met);
  // The first non-empty cursor a mouse regulator asks for; empty when none does.
  void GetRegulatorCursor(IDENT &idCursor);
  // FALSE while the platform holds the mouse, for a locked node, or when a mouse regulator refuses the node.
  BOOL IsNodeAllowed(CGuiNode *pgn, MouseEventType met);
};

class IKeyboardController : public IEventController {
  MD_DECLARE_CLASS(IKeyboardController)
public:
  // Regulators' PreKeyboard; then the key as a shortcut through the super router; when no shortcut used it,
  // as a key through the routers. 1 unless a regulator answered otherwise.
  virtual INDEX HandleKeyboardEvent(KeyboardEventType ket, INDEX iKey, INDEX iRepeat);
  BOOL IsNodeAllowed(CGuiNode *pgn);
};

class ICommandController : public IEventController {
  MD_DECLARE_CLASS(ICommandController)
public:
  BOOL AllowsCommands(CCommandRouter *pcr);
  BOOL AllowsKeys(CCommandRouter *pcr);
};

// Whether a node is locked against input; the augment layer fills this in (without it no node is locked).
using FIsNodeLocked = BOOL (*)(CGuiNode *pgn);
FIsNodeLocked guiSetNodeLockReader(FIsNodeLocked pfReader);
// The installed reader's answer; FALSE without one.
BOOL guiIsNodeInputLocked(CGuiNode *pgn);
// The hooks of the mouse pass that belong to the augment layer: the activation queue, the hover update and the
// cursor update. Null activation and hover hooks are skipped; a null cursor hook keeps the cursor augment's
// choice (guiUpdateCursor), which is the default.
using FMousePassHook = void (*)();
void guiSetMousePassHooks(FMousePassHook pfActivationQueue, FMousePassHook pfHoverUpdate,
                          FMousePassHook pfCursorUpdate);
// The mouse position on the desktop.
Vector2l guiGetMousePosition();
// Has the mouse looked at again where it is: a probe is posted to the window under the cursor, whose handling
// runs the mouse controller, so that cursors and targets that depend on more than the mouse follow.
void guiRefreshMouse();
