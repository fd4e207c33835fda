/*
 * Turns one window event into calls on the GUI's controllers, timers, root node and layout queues.
 * guiHandleWindowEvent frames HandleEvent with the scheduled actions due before and after it, and
 * passes on its result. Mouse, key and timer events count as used only when their receiver returns
 * non-zero, while update, idle, close and display mode events count as used even without a root.
 */
#include "gui/core/GuiWindowEvents.h"

#include "core/base/CodeGuard.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiTimers.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ScheduledActions.h"

namespace {

// The window's mouse actions and the GUI's mouse events are numbered alike (a hover is a probe).
MouseEventType MouseEventOf(INDEX iMouseAction) {
  // The cast below is valid only inside this range; an action outside it becomes MET_NONE, which
  // HandleEvent reports as unused.
  if (iMouseAction < MET_MOUSE_MOVE || iMouseAction > MET_MOUSEWHEELDOWN) return MET_NONE;
  return MouseEventType(iMouseAction);
}

} // namespace

BOOL guiPassTypedText(IKeyboardController *pikc) {
  if (pikc == nullptr) return FALSE;
  // Both calls are made before either result is tested, so the release is delivered even when the
  // press was used.
  const INDEX iPressed = pikc->HandleKeyboardEvent(KET_DIRECT_KEY_PRESS, -1, 0);
  const INDEX iReleased = pikc->HandleKeyboardEvent(KET_DIRECT_KEY_RELEASE, -1, 0);
  return iPressed != 0 || iReleased != 0;
}

namespace {

BOOL HandleEvent(const SystemWindowEvent &swe) {
  CGuiNode *pgnRoot = guiGetRootNode();
  switch (swe.swe_eType) {
  case SWE_MOUSE: {
    const MouseEventType met = MouseEventOf(swe.swe_iMouseAction);
    IMouseController *pimc = guiGetMouseController();
    if (met == MET_NONE || pimc == nullptr) return FALSE;
    return pimc->HandleMouseEvent(met) != 0;
  }
  case SWE_KEY: {
    IKeyboardController *pikc = guiGetKeyboardController();
    // Text has to leave here: its action is 0, and further down whatever is not SWK_PRESS is sent
    // as a release.
    if (guiIsTypedTextEvent(swe)) return guiPassTypedText(pikc);
    if (pikc == nullptr || swe.swe_iKey < 0) return FALSE;
    const KeyboardEventType ket = swe.swe_iKeyAction == SWK_PRESS ? KET_DIRECT_KEY_PRESS : KET_DIRECT_KEY_RELEASE;
    return pikc->HandleKeyboardEvent(ket, swe.swe_iKey, swe.swe_bRepeat ? 1 : 0) != 0;
  }
  case SWE_TIMER: return guiFireTimer(swe.swe_ulTimerID) != 0;
  case SWE_UPDATE:
    if (pgnRoot != nullptr) pgnRoot->Update();
    guiRunUpdateCallbacks();
    guiProcessInvalidations();
    return TRUE;
  case SWE_PRE_IDLE:
    if (pgnRoot != nullptr) pgnRoot->PreIdle();
    guiRunPreIdleCallbacks();
    return TRUE;
  case SWE_IDLE:
    if (pgnRoot != nullptr) pgnRoot->Idle();
    guiRunScheduledActions(SAO_ONIDLE);
    guiRunIdleCallbacks();
    return TRUE;
  case SWE_CLOSE:
    // Closing the main window closes the root, whose termination requests the quit.
    if (pgnRoot != nullptr) guiRequestClose(pgnRoot, FALSE);
    return TRUE;
  case SWE_DISPLAY_MODE_CHANGED:
    guiBroadcastMessage(nullptr, IDENT("Message.DisplayModeChanged"), TRUE);
    return TRUE;
  default: return FALSE;
  }
}

} // namespace

BOOL guiHandleWindowEvent(CSystemWindow * /*psw*/, SystemWindowEvent *pswe, void * /*pData*/) {
  if (pswe == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  guiRunScheduledActions(SAO_BEFORE);
  const BOOL bUsed = HandleEvent(*pswe);
  guiRunScheduledActions(SAO_AFTER);
  // Runs whether or not the event was used, so repaints queued by the SAO_AFTER actions go out
  // now. After SWE_UPDATE, which has emptied the queue once already, it finds only what was queued
  // since.
  guiProcessInvalidations();
  return bUsed;
}
