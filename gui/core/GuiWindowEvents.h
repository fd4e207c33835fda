#pragma once
// One OS window event as the GUI handles it: the scheduled actions of phase SAO_BEFORE, the event itself (a
// mouse event to the mouse controller, a key to the keyboard controller, a timer to guiFireTimer, the update,
// pre-idle and idle passes of the root with their callback lists), then phase SAO_AFTER and the queued
// invalidations. An idle event also runs phase SAO_ONIDLE after the root's idle pass.
//
// The window augment that binds a node to its OS window hands its events here; a program without it (the
// tests, a windowless tool) installs guiHandleWindowEvent as the main window's handler.

#include "core/base/Types.h"
#include "core/platform/SystemWindow.h"

// The handler of a system window (FSystemWindowHandler); TRUE when the GUI used the event.
BOOL guiHandleWindowEvent(CSystemWindow *psw, SystemWindowEvent *pswe, void *pData);

class IKeyboardController;

// A key event without a transition is the platform's character message: text that no key press carried
// (an input script's text line, a character composed by the host's input method).
inline BOOL guiIsTypedTextEvent(const SystemWindowEvent &swe) {
  return swe.swe_eType == SWE_KEY && swe.swe_iKeyAction == 0;
}
// Hands such text to the keyboard controller as a press and a release of no key (-1), the way a key that
// has no code of its own arrives; sysGetTypedCharacters gives the text meanwhile, so the focused node types it
// as if a key had carried it. FALSE without a controller.
BOOL guiPassTypedText(IKeyboardController *pikc);
