// Host input to engine window events: what each injected message becomes at the main window's handler, the
// event filter, focus, close requests, typed characters and the modifier keys.

#include "WindowFixture.h"

#include "core/platform/KeyboardState.h"

#include <iterator>
#include <string>

namespace {

enum Injection {
  KEY_DOWN,
  KEY_UP,
  TEXT,
  WHEEL,
  MOVE,
  BUTTON_DOWN,
  BUTTON_UP,
  BUTTON_DOUBLE,
  CLOSE,
  APP,
  DISPLAY,
  FOCUS
};

// One injected input and the exact events it must cause. v comes last with a default, so only the
// steps that care about the mouse position name it.
struct Step {
  Injection eInjection;
  INDEX iArgument; // scan code, wheel delta, button or activation
  std::vector<SystemWindowEvent> aswe;
  Vector2l v = {20, 20};
};

// The steps of a case run on one window without a reset between them, so held keys and the rest of
// a wheel turn carry over from step to step. strName becomes part of the test name, where gtest
// takes only letters, digits and underscores, and each name once.
struct EventCase {
  const char *strName;
  std::vector<Step> aSteps;
};

// One notch is 120 wheel units, and what is left below a notch is kept for the next turn. 360
// gives three forward events and 60 none. 40 three times adds up to 120 and gives one. 100 and
// then -100 cancel out, so the -120 after them is a whole notch back; with the 100 kept it would
// be only -20. 200 gives one and leaves 80, 40 more makes the second, and the 119 after that falls
// one short.
const SystemWindowEvent forward = MouseEvent(SWM_WHEEL_FORWARD);
const SystemWindowEvent back = MouseEvent(SWM_WHEEL_BACK);

// Scan code 0x1E is key 48. Pressed again without a release it reports a repeat, the release
// carries the repeat flag as well, and the press after the release starts afresh with FALSE. A
// scan code without a key, 0x100, still gives an event, with key -1. Each list holds all the
// events of its step, so an empty one demands that nothing arrives.
const EventCase eventCases[] = {
    {"key_press_repeat_release",
     {{KEY_DOWN, 0x1E, {KeyEvent(48, FALSE, SWK_PRESS)}},
      {KEY_DOWN, 0x1E, {KeyEvent(48, TRUE, SWK_PRESS)}},
      {KEY_UP, 0x1E, {KeyEvent(48, TRUE, SWK_RELEASE)}},
      {KEY_DOWN, 0x1E, {KeyEvent(48, FALSE, SWK_PRESS)}}}},
    {"extended_key",
     {{KEY_DOWN, 0x11C, {KeyEvent(165, FALSE, SWK_PRESS)}},
      {KEY_UP, 0x11C, {KeyEvent(165, TRUE, SWK_RELEASE)}}}},
    {"key_without_code", {{KEY_DOWN, 0x100, {KeyEvent(-1, FALSE, SWK_PRESS)}}}},
    {"text_without_key", {{TEXT, 0, {PlainEvent(SWE_KEY)}}}},
    {"wheel_three_notches_forward", {{WHEEL, 360, {forward, forward, forward}}}},
    {"wheel_two_notches_back", {{WHEEL, -240, {back, back}}}},
    {"wheel_half_notch", {{WHEEL, 60, {}}}},
    {"fine_wheel_adds_up", {{WHEEL, 40, {}}, {WHEEL, 40, {}}, {WHEEL, 40, {forward}}}},
    {"fine_wheel_turned_back", {{WHEEL, 100, {}}, {WHEEL, -100, {}}, {WHEEL, -120, {back}}}},
    {"rest_of_a_big_turn_is_kept", {{WHEEL, 200, {forward}}, {WHEEL, 40, {forward}}, {WHEEL, 119, {}}}},
    {"move_then_hover",
     {{MOVE, 0, {MouseEvent(SWM_MOVE)}, {10, 10}},
      {MOVE, 0, {MouseEvent(SWM_HOVER)}, {10, 10}},
      {MOVE, 0, {MouseEvent(SWM_MOVE)}, {11, 10}}}},
    {"buttons",
     {{BUTTON_DOWN, HMB_LEFT, {MouseEvent(SWM_LEFT_DOWN)}},
      {BUTTON_UP, HMB_LEFT, {MouseEvent(SWM_LEFT_UP)}},
      {BUTTON_DOUBLE, HMB_LEFT, {MouseEvent(SWM_LEFT_DOUBLE)}},
      {BUTTON_DOWN, HMB_RIGHT, {MouseEvent(SWM_RIGHT_DOWN)}},
      {BUTTON_UP, HMB_RIGHT, {MouseEvent(SWM_RIGHT_UP)}},
      {BUTTON_DOUBLE, HMB_RIGHT, {MouseEvent(SWM_RIGHT_DOUBLE)}},
      {BUTTON_DOWN, HMB_MIDDLE, {MouseEvent(SWM_MIDDLE_DOWN)}},
      {BUTTON_UP, HMB_MIDDLE, {MouseEvent(SWM_MIDDLE_UP)}},
      {BUTTON_DOUBLE, HMB_MIDDLE, {MouseEvent(SWM_MIDDLE_DOUBLE)}},
      {BUTTON_DOWN, HMB_EXTRA1, {}},
      {BUTTON_UP, HMB_EXTRA2, {}}}},
    {"close", {{CLOSE, 0, {PlainEvent(SWE_CLOSE)}}}},
    {"activation",
     {{APP, TRUE, {PlainEvent(SWE_APP_ACTIVATED)}}, {APP, FALSE, {PlainEvent(SWE_APP_DEACTIVATED)}}}},
    {"display_change", {{DISPLAY, 0, {PlainEvent(SWE_DISPLAY_MODE_CHANGED)}}}},
    // The main window has the focus from its start.
    {"focus", {{FOCUS, FALSE, {PlainEvent(SWE_FOCUS_LOST)}}, {FOCUS, TRUE, {PlainEvent(SWE_FOCUS_GAINED)}}}},
};

// Hands one step to the backend and does not pump: the caller runs sysProcessMessages to have the
// input delivered.
void Inject(COffscreenBackend &ob, HostWindow hw, const Step &step) {
  switch (step.eInjection) {
  case KEY_DOWN:
    ob.InjectKey(hw, step.iArgument, TRUE);
    break;
  case KEY_UP:
    ob.InjectKey(hw, step.iArgument, FALSE);
    break;
  case TEXT:
    // Text that belongs to no key press arrives as a key event whose key, repeat and action are
    // all 0.
    ob.InjectText(hw, "é");
    break;
  case WHEEL:
    ob.InjectWheel(hw, step.v, step.iArgument);
    break;
  case MOVE:
    // The position decides the kind of event: a first move to {10, 10} is a move, the same point
    // again a hover, and {11, 10} a move once more.
    ob.InjectMouseMove(hw, step.v);
    break;
  case BUTTON_DOWN:
    ob.InjectMouseButton(hw, step.v, step.iArgument, TRUE);
    break;
  case BUTTON_UP:
    ob.InjectMouseButton(hw, step.v, step.iArgument, FALSE);
    break;
  case BUTTON_DOUBLE:
    ob.InjectMouseButton(hw, step.v, step.iArgument, TRUE, TRUE);
    break;
  case CLOSE:
    ob.InjectClose(hw);
    break;
  case APP:
    ob.InjectAppActivation(step.iArgument);
    break;
  case DISPLAY: {
    CStaticStackArray<CMonitorInfo> ami;
    ob.GetMonitors(ami);
    ob.InjectDisplayChange(ami);
    break;
  }
  case FOCUS:
    // 0 means no window, so FALSE takes the focus away from the main window and TRUE gives it
    // back.
    ob.InjectFocus(step.iArgument ? hw : 0);
    break;
  }
}

} // namespace

class WindowEventTest : public WindowFixture, public testing::WithParamInterface<EventCase> {};

// Every field of each event is compared, so an event that carries a value in a field its type does not use
// fails here.
TEST_P(WindowEventTest, InjectedInputBecomesTheseEvents) {
  CSystemWindow *pswMain = CreateMain();
  // Whatever creating and showing the window recorded is dropped here, or it would count against
  // step 0.
  Settle();
  INDEX iStep = 0;
  for (const Step &step : GetParam().aSteps) {
    SCOPED_TRACE(testing::Message() << "step " << iStep++);
    Inject(*wf_pob, pswMain->sw_hwHandle, step);
    sysProcessMessages();
    std::vector<SystemWindowEvent> aswe;
    for (const CRecordedEvent &re : wf_aEvents) {
      EXPECT_EQ(re.re_psw, pswMain);
      aswe.push_back(re.re_swe);
    }
    EXPECT_EQ(aswe, step.aswe);
    wf_aEvents.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowEventTest, testing::ValuesIn(eventCases),
                         [](const testing::TestParamInfo<EventCase> &info) { return info.param.strName; });

class WindowInputTest : public WindowFixture {};

TEST_F(WindowInputTest, FocusLossNamesTheWindowThatGetsIt) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswPopup = Create(nullptr, {600, 600, 700, 700}, SWF_SHOW);
  Settle();
  // The main window has the focus since it was shown with activation.
  EXPECT_EQ(wf_pob->GetFocus(), pswMain->sw_hwHandle);
  wf_pob->InjectFocus(pswPopup->sw_hwHandle);
  wf_pob->InjectFocus(0);
  sysProcessMessages();
  SystemWindowEvent sweLostToPopup = PlainEvent(SWE_FOCUS_LOST);
  sweLostToPopup.swe_pswOther = pswPopup;
  // The popup's gain brings two events, a loss at the main window and a gain at the popup;
  // dropping the focus brings the third, a loss that names no other window.
  ASSERT_EQ(wf_aEvents.size(), 3u);
  EXPECT_EQ(wf_aEvents[0].re_psw, pswMain);
  EXPECT_EQ(wf_aEvents[0].re_swe, sweLostToPopup);
  EXPECT_EQ(wf_aEvents[1].re_psw, pswPopup);
  EXPECT_EQ(wf_aEvents[1].re_swe, PlainEvent(SWE_FOCUS_GAINED));
  EXPECT_EQ(wf_aEvents[2].re_psw, pswPopup);
  EXPECT_EQ(wf_aEvents[2].re_swe, PlainEvent(SWE_FOCUS_LOST));
}

TEST_F(WindowInputTest, MouseEventsNeedAShownWindowAndAFreeMouse) {
  CSystemWindow *psw = Create(nullptr, {0, 0, 100, 100}, 0);
  CHostMessage msg;
  msg.hm_eType = HM_BUTTONDOWN;
  msg.hm_hwWindow = psw->sw_hwHandle;
  // Called directly, without queue or pump, so the same message can be tried again under each
  // condition.
  sysWindowProc(msg);
  EXPECT_TRUE(wf_aEvents.empty());

  psw->Show();
  sysWindowProc(msg);
  EXPECT_EQ(wf_aEvents.size(), 1u);

  wf_aEvents.clear();
  EXPECT_FALSE(sysIsMouseGrabbed());
  sysSetMouseTaken(TRUE);
  EXPECT_TRUE(sysIsMouseGrabbed());
  sysWindowProc(msg);
  EXPECT_TRUE(wf_aEvents.empty());
  // Keys still pass.
  msg.hm_eType = HM_KEYDOWN;
  sysWindowProc(msg);
  EXPECT_EQ(wf_aEvents.size(), 1u);
  sysSetMouseTaken(FALSE);
}

TEST_F(WindowInputTest, WakingAWindowAtAPointSendsTheWindowThereAHover) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswPopup = Create(nullptr, {600, 600, 700, 700}, SWF_SHOW);
  Settle();
  struct Case {
    Vector2l vScreen;
    CSystemWindow *psw; // the window that gets the hover, or none
  };
  // The main window's client area is {104, 128, 496, 396}: {300, 300} lies in it, while {300, 105}
  // is inside the window's box but above 128. {650, 660} falls into the popup's box {600, 600,
  // 700, 700}.
  const Case cases[] = {
      {{300, 300}, pswMain},
      {{650, 660}, pswPopup},
      // The main window's title bar is no client area, and nothing lies outside the windows.
      {{300, 105}, nullptr},
      {{50, 50}, nullptr},
  };
  for (const Case &c : cases) {
    sysWakeWindowAt(c.vScreen);
    sysProcessMessages();
    if (c.psw == nullptr) {
      EXPECT_TRUE(wf_aEvents.empty()) << c.vScreen.x << ", " << c.vScreen.y;
    } else {
      ASSERT_EQ(wf_aEvents.size(), 1u) << c.vScreen.x << ", " << c.vScreen.y;
      EXPECT_EQ(wf_aEvents[0].re_psw, c.psw);
      EXPECT_EQ(wf_aEvents[0].re_swe, MouseEvent(SWM_HOVER));
    }
    wf_aEvents.clear();
  }
}

TEST_F(WindowInputTest, MovesPauseWhileBlocked) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  sysBeginBlocking();
  wf_pob->InjectMouseMove(pswMain->sw_hwHandle, {5, 5});
  wf_pob->InjectMouseButton(pswMain->sw_hwHandle, {5, 5}, HMB_LEFT, TRUE);
  // Pumped between the two blocking calls, so both inputs are handled while blocked: the move
  // gives no event and the button gets through.
  sysProcessMessages();
  sysEndBlocking();
  std::vector<SystemWindowEvent> aswe;
  for (const CRecordedEvent &re : wf_aEvents)
    aswe.push_back(re.re_swe);
  EXPECT_EQ(aswe, (std::vector<SystemWindowEvent>{MouseEvent(SWM_LEFT_DOWN)}));
}

TEST_F(WindowInputTest, UnusedCloseRequestLeavesTheWindowOpen) {
  CreateMain();
  CSystemWindow *pswPopup = Create(nullptr, {600, 600, 700, 700}, SWF_SHOW);
  Settle();
  wf_pob->InjectClose(pswPopup->sw_hwHandle);
  EXPECT_EQ(sysProcessMessages(), 1);
  // The recorder returns wf_bUse, which is FALSE here, so the request counts as unused; the popup
  // must then stay both in the layer and at the host.
  EXPECT_EQ(TypesOf(pswPopup), (std::vector<SystemWindowEventType>{SWE_CLOSE}));
  EXPECT_EQ(sysFindWindow(pswPopup->sw_hwHandle), pswPopup);
  EXPECT_TRUE(wf_pob->IsHostWindow(pswPopup->sw_hwHandle));
}

TEST_F(WindowInputTest, ClosingTheMainWindowEndsThePump) {
  // Created without the recorder, so no handler of the test takes the close request.
  CSystemWindow *pswMain =
      sysCreateWindow(nullptr, "Main", {0, 0, 100, 100}, SWF_APPWINDOW | SWF_SHOW, SWP_WINDOW);
  sysSetMainWindow(pswMain);
  EXPECT_EQ(sysProcessMessages(), 1);
  wf_pob->InjectClose(pswMain->sw_hwHandle);
  EXPECT_EQ(sysProcessMessages(), 0);
  // The 0 is reported once; the next pump answers 1 again.
  EXPECT_EQ(sysProcessMessages(), 1);
}

TEST_F(WindowInputTest, DisplayChangesReachOnlyTheMainWindow) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswPopup = Create(nullptr, {600, 600, 700, 700}, SWF_SHOW);
  Settle();
  CStaticStackArray<CMonitorInfo> ami;
  wf_pob->GetMonitors(ami);
  wf_pob->InjectDisplayChange(ami);
  sysProcessMessages();
  EXPECT_EQ(TypesOf(pswMain), (std::vector<SystemWindowEventType>{SWE_DISPLAY_MODE_CHANGED}));
  EXPECT_TRUE(TypesOf(pswPopup).empty());
}

namespace {

// Counts its calls through pData and destroys the window whose event is still being delivered, so
// psw is gone when the caller gets control back.
BOOL DestroyOnFirstEvent(CSystemWindow *psw, SystemWindowEvent *, void *pData) {
  (*static_cast<INDEX *>(pData))++;
  sysDestroyWindow(psw);
  return TRUE;
}

} // namespace

TEST_F(WindowInputTest, HandlerMayDestroyItsWindowBetweenWheelSteps) {
  CreateMain();
  CSystemWindow *pswPopup = Create(nullptr, {600, 600, 700, 700}, SWF_SHOW | SWF_NOCAPTION);
  Settle();
  INDEX ctCalls = 0;
  sysSetWindowHandler(pswPopup, &DestroyOnFirstEvent, &ctCalls);
  wf_pob->InjectWheel(pswPopup->sw_hwHandle, {5, 5}, 3 * 120);
  sysProcessMessages();
  // 360 units are three notches and would mean three calls; the first one destroys the popup, so
  // the other two must be dropped.
  EXPECT_EQ(ctCalls, 1);
  // Only the main window is left, so TearDown, which goes through this list, does not meet the
  // popup again.
  EXPECT_EQ(wndLayer().wl_apswWindows.size(), 1u);
}

TEST_F(WindowInputTest, TypedCharactersComeFromTheLastKeyPress) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  CStaticStackArray<UBYTE> aub;
  EXPECT_FALSE(sysGetTypedCharacters(aub));

  auto typed = [&](INDEX iScan, const char *strText) {
    wf_pob->InjectKey(pswMain->sw_hwHandle, iScan, TRUE, strText);
    sysProcessMessages();
    CStaticStackArray<UBYTE> aubText;
    const BOOL bAny = sysGetTypedCharacters(aubText);
    std::string str(aubText.begin(), aubText.begin() + aubText.Count());
    EXPECT_EQ(bAny, !str.empty());
    return str;
  };
  EXPECT_EQ(typed(0x1E, "a"), "a");
  EXPECT_EQ(typed(0x12, "€"), "€");
  // At most 16 UTF-16 units: seven characters beyond the basic plane take 14.
  EXPECT_EQ(typed(0x10, "abcdefghijklmnopqrst"), "abcdefghijklmnop");
  // That leaves two units for "ab" and drops the c. Plain letters take one unit each, so the 20
  // above are cut after p, the 16th.
  EXPECT_EQ(typed(0x11, "😀😀😀😀😀😀😀abc"), "😀😀😀😀😀😀😀ab");
  // A key release leaves the last press in place.
  wf_pob->InjectKey(pswMain->sw_hwHandle, 0x11, FALSE);
  sysProcessMessages();
  CStaticStackArray<UBYTE> aubAfterRelease;
  EXPECT_TRUE(sysGetTypedCharacters(aubAfterRelease));
  // F1 types nothing.
  EXPECT_EQ(typed(0x3B, ""), "");
  // Nothing while Ctrl or Alt is held.
  wf_pob->InjectKey(pswMain->sw_hwHandle, 0x1D, TRUE);
  EXPECT_EQ(typed(0x1E, "a"), "");
  // Ctrl goes up before Alt goes down, so the next check depends on Alt alone.
  wf_pob->InjectKey(pswMain->sw_hwHandle, 0x1D, FALSE);
  wf_pob->InjectKey(pswMain->sw_hwHandle, 0x138, TRUE);
  EXPECT_EQ(typed(0x1E, "a"), "");
}

TEST_F(WindowInputTest, TextWithoutAKeyIsTypedUntilTheNextKeyPress) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  auto typedNow = [] {
    CStaticStackArray<UBYTE> aub;
    sysGetTypedCharacters(aub);
    return std::string(aub.begin(), aub.begin() + aub.Count());
  };
  struct Case {
    const char *strText; // text without a key; null for a key press of A typing "a"
    std::string strTyped;
  };
  // The order matters: the key press replaces the text before it, the text after it replaces the
  // "a", and "z" replaces "x y" instead of being added to it.
  const Case acase[] = {{"é€", "é€"}, {nullptr, "a"}, {"x y", "x y"}, {"z", "z"}};
  for (const Case &c : acase) {
    if (c.strText != nullptr) {
      wf_pob->InjectText(pswMain->sw_hwHandle, c.strText);
    } else {
      wf_pob->InjectKey(pswMain->sw_hwHandle, 0x1E, TRUE, "a");
    }
    sysProcessMessages();
    EXPECT_EQ(typedNow(), c.strTyped);
  }
}

TEST_F(WindowInputTest, ModifierKeysAreTheKeysAndButtonsHeldNow) {
  CSystemWindow *pswMain = CreateMain();
  const HostWindow hw = pswMain->sw_hwHandle;
  struct ModifierCase {
    const char *strName;
    BOOL bKey;
    INDEX iCode;
    ULONG ulBit;
  };
  // Left and right keys share one bit, such as 0x1D and 0x11D for Ctrl. The last two entries
  // expect 0: they are no modifiers, and holding them must not set a bit.
  const ModifierCase cases[] = {
      {"left Ctrl", TRUE, 0x1D, KEY_MOD_CTRL},
      {"right Ctrl", TRUE, 0x11D, KEY_MOD_CTRL},
      {"left Alt", TRUE, 0x38, KEY_MOD_ALT},
      {"right Alt", TRUE, 0x138, KEY_MOD_ALT},
      {"left Shift", TRUE, 0x2A, KEY_MOD_SHIFT},
      {"right Shift", TRUE, 0x36, KEY_MOD_SHIFT},
      {"Space", TRUE, 0x39, MOD_SPACE},
      {"left button", FALSE, HMB_LEFT, MOD_LEFT_BUTTON},
      {"right button", FALSE, HMB_RIGHT, MOD_RIGHT_BUTTON},
      {"middle button", FALSE, HMB_MIDDLE, MOD_MIDDLE_BUTTON},
      {"A", TRUE, 0x1E, 0},
      {"extra button", FALSE, HMB_EXTRA1, 0},
  };
  for (const ModifierCase &c : cases) {
    SCOPED_TRACE(c.strName);
    if (c.bKey) {
      wf_pob->InjectKey(hw, c.iCode, TRUE);
    } else {
      wf_pob->InjectMouseButton(hw, {1, 1}, c.iCode, TRUE);
    }
    sysProcessMessages();
    EXPECT_EQ(sysGetModifierKeys(), c.ulBit);
    if (c.bKey) {
      wf_pob->InjectKey(hw, c.iCode, FALSE);
    } else {
      wf_pob->InjectMouseButton(hw, {1, 1}, c.iCode, FALSE);
    }
    sysProcessMessages();
    // Also the starting point of the next case, which compares the whole value and not just its
    // own bit.
    EXPECT_EQ(sysGetModifierKeys(), 0u);
  }
  wf_pob->InjectKey(hw, 0x1D, TRUE);
  wf_pob->InjectKey(hw, 0x36, TRUE);
  wf_pob->InjectMouseButton(hw, {1, 1}, HMB_RIGHT, TRUE);
  sysProcessMessages();
  EXPECT_EQ(sysGetModifierKeys(), KEY_MOD_CTRL | KEY_MOD_SHIFT | MOD_RIGHT_BUTTON);
}

namespace {

struct CKeySeen {
  INDEX ks_iKey;
  INDEX ks_iAction;
  ULONG ks_ulModifiers;
};

// Reads the modifiers during the call, since after the pump the releases have been handled and the
// answer would be 0. Other event types are passed on as unused.
BOOL RecordModifiers(CSystemWindow *, SystemWindowEvent *pswe, void *pData) {
  if (pswe->swe_eType != SWE_KEY) return FALSE;
  static_cast<std::vector<CKeySeen> *>(pData)->push_back(
      {pswe->swe_iKey, pswe->swe_iKeyAction, sysGetModifierKeys()});
  return TRUE;
}

} // namespace

TEST_F(WindowInputTest, TheHandlerOfAKeySeesTheModifiersHeldWithItWhileTheReleasesWait) {
  CSystemWindow *pswMain = CreateMain();
  Settle();
  std::vector<CKeySeen> aks;
  sysSetWindowHandler(pswMain, &RecordModifiers, &aks);
  // Ctrl+Shift+Tab as a script sends it: every press, then the releases in reverse, all in the queue at once.
  const HostWindow hw = pswMain->sw_hwHandle;
  const INDEX iCtrl = 0x1D, iShift = 0x2A, iTab = 0x0F;
  struct Step {
    INDEX iScan;
    BOOL bDown;
    ULONG ulSeen; // the modifiers that the handler of this key reads
  };
  // Each entry expects the state just after its own key: Tab's release still sees Ctrl and Shift,
  // the Shift release sees Ctrl only, and the Ctrl release sees 0.
  const Step asteps[] = {
      {iCtrl, TRUE, KEY_MOD_CTRL},
      {iShift, TRUE, KEY_MOD_CTRL | KEY_MOD_SHIFT},
      {iTab, TRUE, KEY_MOD_CTRL | KEY_MOD_SHIFT},
      {iTab, FALSE, KEY_MOD_CTRL | KEY_MOD_SHIFT},
      {iShift, FALSE, KEY_MOD_CTRL},
      {iCtrl, FALSE, 0},
  };
  for (const Step &st : asteps) wf_pob->InjectKey(hw, st.iScan, st.bDown);
  // All six keys are queued by now, yet the state follows the messages taken from the queue and
  // not the injection.
  EXPECT_EQ(sysGetModifierKeys(), 0u) << "nothing taken yet";
  // A look at the queue takes nothing.
  CHostMessage msg;
  ASSERT_TRUE(wf_pob->PeekHostMessage(msg, FALSE));
  EXPECT_EQ(sysGetModifierKeys(), 0u);
  sysProcessMessages();
  ASSERT_EQ(aks.size(), std::size(asteps));
  for (size_t i = 0; i < aks.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(aks[i].ks_iKey, kbdScanToKey(asteps[i].iScan));
    EXPECT_EQ(aks[i].ks_iAction, asteps[i].bDown ? SWK_PRESS : SWK_RELEASE);
    EXPECT_EQ(aks[i].ks_ulModifiers, asteps[i].ulSeen);
  }
  EXPECT_EQ(sysGetModifierKeys(), 0u);

  // A key that no window of the program receives is simply down or up.
  wf_pob->InjectFocus(0);
  sysProcessMessages();
  wf_pob->InjectKey(0, iShift, TRUE);
  // Read without a pump: with no window there is no message to wait for, so the state changes at
  // once.
  EXPECT_EQ(sysGetModifierKeys(), KEY_MOD_SHIFT);
  wf_pob->InjectKey(0, iShift, FALSE);
  EXPECT_EQ(sysGetModifierKeys(), 0u);
}
