#pragma once
// Mouse action handlers turn the raw mouse events a node receives (button down, double down, up, move) into
// gestures per button: a click, a double click, a drag, a drag after a double click. A handler remembers which
// buttons went down, so the up event gives a click and a move while a button is held gives a drag. An executor
// named by a weak handle hears when the first button goes down, every gesture, and when the last button is up.

#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "gui/core/GuiEventTypes.h"
#include "gui/core/GuiObject.h"

enum MouseAction : INDEX {
  MA_NONE = 0,
  MA_LMB_CLICK = 1,
  MA_MMB_CLICK = 2,
  MA_RMB_CLICK = 3,
  MA_LMB_CLICK2X = 4,
  MA_MMB_CLICK2X = 5,
  MA_RMB_CLICK2X = 6,
  MA_LMB_DRAG = 7,
  MA_MMB_DRAG = 8,
  MA_RMB_DRAG = 9,
  MA_LMB_DRAG2X = 10,
  MA_MMB_DRAG2X = 11,
  MA_RMB_DRAG2X = 12,
};
MD_DECLARE_ENUM(MouseAction);

class CMouseActionExecutor : public CObject {
  MD_DECLARE_CLASS(CMouseActionExecutor)
public:
  virtual void Execute(MouseAction) {}
  virtual void OnCaptureBegin() {}
  virtual void OnCaptureEnd() {}
};

class CMouseActionHandler : public CGuiObject {
  MD_DECLARE_CLASS(CMouseActionHandler)
public:
  ULONG mah_ulMouseCapture = 0; // bit 1 << event type of every down event not released yet
  Handle<CMouseActionExecutor> mah_maeExecutor;
};

class IMouseActionHandler : public IGuiObject {
  MD_DECLARE_CLASS(IMouseActionHandler)
public:
  // Feeds one event; the gesture it completes, or MA_NONE.
  MouseAction HandleMouseEvent(MouseEventType met);
  // Forgets every held button (the executor hears the end when some were held).
  void Reset();
};

// Registers the kind "Handler.MouseAction" (once).
void guiRegisterMouseActionHandlerKind();
// A new handler; null when the kind cannot be created.
IMouseActionHandler *guiCreateMouseActionHandler();
