#pragma once
// The kinds of mouse and keyboard events that travel from the window layer through the controllers and
// regulators to the nodes and their callbacks. The numbers are stored and compared as they are.

#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

enum MouseEventType : INDEX {
  MET_NONE = 0,
  MET_MOUSE_MOVE = 1,
  MET_MOUSE_PROBE = 2,
  MET_LMOUSE_UP = 3,
  MET_LMOUSE_DOWN = 4,
  MET_LMOUSE_DOWN2X = 5,
  MET_RMOUSE_UP = 6,
  MET_RMOUSE_DOWN = 7,
  MET_RMOUSE_DOWN2X = 8,
  MET_MMOUSE_UP = 9,
  MET_MMOUSE_DOWN = 10,
  MET_MMOUSE_DOWN2X = 11,
  MET_MOUSEWHEELUP = 12,
  MET_MOUSEWHEELDOWN = 13,
  MET_DATA_DRAG_OVER = 14,
  MET_REQUEST_INFOTIP = 15,
};
MD_DECLARE_ENUM(MouseEventType);

enum KeyboardEventType : INDEX {
  KET_NONE = 0,
  KET_DIRECT_KEY_PRESS = 1,
  KET_DIRECT_KEY_RELEASE = 2,
  KET_INDIRECT_KEY_PRESS = 3,
  KET_INDIRECT_KEY_RELEASE = 4,
  KET_INDIRECT_CHARACTER = 5,
};
MD_DECLARE_ENUM(KeyboardEventType);
