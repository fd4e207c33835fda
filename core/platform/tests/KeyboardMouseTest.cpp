// The "Keyboard+Mouse" input device: control names, the values of keys, buttons, the wheel and the mouse axes
// over successive updates, taking the mouse, and the end of its watch over the messages.

#include "WindowFixture.h"

#include "core/base/Translate.h"
#include "core/platform/Cursor.h"
#include "core/platform/KeyboardMouseDevice.h"

#include <cstring>
#include <new>
#include <set>
#include <string>

namespace {

const INDEX SCAN_A = 0x1E;
const INDEX SCAN_ENTER = 0x1C;
const INDEX SCAN_ESCAPE = 0x01;

// Settings put back after each test.
class CInputSettings {
public:
  // The fixture holds this object as a member, so the settings are taken before SetUp runs and put
  // back when the fixture is destroyed, even if a test returns early.
  CInputSettings()
      : is_bSmoothing(inp_bMouseSmoothing), is_fSensitivity(inp_fMouseSensitivity),
        is_bInvert(inp_bInvertMouseY) {}
  ~CInputSettings() {
    inp_bMouseSmoothing = is_bSmoothing;
    inp_fMouseSensitivity = is_fSensitivity;
    inp_bInvertMouseY = is_bInvert;
  }

private:
  BOOL is_bSmoothing;
  FLOAT is_fSensitivity;
  BOOL is_bInvert;
};

} // namespace

// Fixture with a settled main window to aim the injected input at. Tests make their own device,
// and it has to exist before the input is processed, because it learns of keys, buttons and the
// wheel by watching the messages.
class KeyboardMouseTest : public WindowFixture {
protected:
  void SetUp() override {
    WindowFixture::SetUp();
    km_pswMain = CreateMain();
    Settle();
  }

  // Injecting only queues the message; processing it at once lets the device hear it before the
  // next Update. Several calls between two updates therefore count as several changes within one
  // interval.
  void Key(INDEX iScan, BOOL bDown) {
    wf_pob->InjectKey(km_pswMain->sw_hwHandle, iScan, bDown);
    sysProcessMessages();
  }

  // The value of a control after each of a series of updates.
  std::vector<FLOAT> Values(CKeyboardMouseDevice &kmd, INDEX iControl, INDEX ctUpdates) {
    std::vector<FLOAT> af;
    for (INDEX i = 0; i < ctUpdates; i++) {
      kmd.Update();
      af.push_back(kmd.GetControlValue(iControl));
    }
    return af;
  }

  CInputSettings km_settings;
  CSystemWindow *km_pswMain = nullptr;
};

// Controls run from 0 to 123. The numbers just outside, 124 and -1, give an empty name and not a
// null pointer.
TEST_F(KeyboardMouseTest, DeviceNamesItsControls) {
  CKeyboardMouseDevice kmd;
  EXPECT_STREQ(kmd.GetDeviceName(), "Keyboard+Mouse");
  EXPECT_STREQ(kmd.GetDeviceLabel(), "Keyboard+Mouse");
  EXPECT_EQ(kmd.GetControlCount(), 124);
  EXPECT_TRUE(kmd.IsAvailable());
  struct NameCase {
    INDEX iControl;
    const char *strName;
  };
  const NameCase cases[] = {
      {0, "None"},
      {1, "Enter"},
      {11, "F4"},
      {12, "1"},
      {21, "0"},
      {22, "-"},
      {24, "Q"},
      {34, "["},
      {36, "\\"},
      {37, "A"},
      {58, "F1"},
      {69, "F12"},
      {70, "Escape"},
      {76, "Space"},
      {77, "Left Shift"},
      {82, "Right Alt"},
      {83, "Arrow Up"},
      {93, "Print Screen"},
      {95, "Pause"},
      {96, "Num 0"},
      {107, "Num Lock"},
      {112, "Num Enter"},
      {113, "Mouse Button 1"},
      {117, "Mouse Button 5"},
      {118, "Mouse Wheel Up"},
      {120, "Mouse X+"},
      {123, "Mouse Y-"},
      {124, ""},
      {-1, ""},
  };
  for (const NameCase &c : cases)
    EXPECT_STREQ(kmd.GetControlName(c.iControl), c.strName) << c.iControl;
}

// Extended keys carry 0x100 on top of the plain code and are controls of their own. A code without
// a control, or one beyond the table such as 600, gives -1, which callers must check before using
// it as an index.
TEST_F(KeyboardMouseTest, KeysOfTheDeviceFollowTheScanCodes) {
  struct ScanCase {
    INDEX iScan;
    INDEX iControl;
  };
  const ScanCase cases[] = {
      {0x02, 12},
      {0x1E, 37},
      {0x01, 70},
      {0x11D, 80},
      {0x137, 93},
      {0x45, 95},
      {0x11C, 112},
      // The Windows keys and the application key are not among the device's keys.
      {0x15B, -1},
      {0x15D, -1},
      {0x00, -1},
      {600, -1},
  };
  for (const ScanCase &c : cases)
    EXPECT_EQ(CKeyboardMouseDevice::GetKeyControl(c.iScan), c.iControl) << c.iScan;
}

namespace {

// Answers every lookup with the key in brackets, so that the key a label was built with shows.
const char *BracketKey(const char *strKey, INDEX ctKeyBytes) {
  // The caller keeps only a pointer, so the text must outlive the call. Elements of a std::set do
  // not move when others are added, so pointers handed out earlier stay valid, and a repeated key
  // gets the same one.
  static std::set<std::string> s_setTexts;
  // The length is passed on explicitly, so the key need not end where the string does.
  return s_setTexts.insert("[" + std::string(strKey, size_t(ctKeyBytes)) + "]").first->c_str();
}

} // namespace

// The lookup key is a prefix and the control's name without its blanks: "Caps Lock" is looked up
// as KbdMInput.CapsLock. Single characters, F10 and F12 bypass the lookup and show as they are,
// whereas F9 goes through it. Control 1 has a key of its own that is not made from "Enter".
TEST_F(KeyboardMouseTest, LabelsAreTranslatedUnderKeysMadeFromTheNames) {
  CKeyboardMouseDevice kmd;
  struct LabelCase {
    INDEX iControl;
    const char *strLabel;
  };
  const LabelCase cases[] = {
      {37, "A"},
      {12, "1"},
      {36, "\\"},
      {67, "F10"},
      {69, "F12"},
      {66, "[KbdMInput.F9]"},
      {74, "[KbdMInput.CapsLock]"},
      {95, "[KbdMInput.Puse]"},
      {106, "[KbdMInput.Num.]"},
      {120, "[KbdMInput.MouseX+]"},
      {113, "[KbdMInput.MouseButton1]"},
      {1, "[Input.BasicControlOk]"},
      {0, ""},
  };
  // The hook is global, so the old one must be put back after the loop. The loop uses EXPECT and
  // not ASSERT for that reason: an ASSERT would leave the test with BracketKey still installed.
  const FTranslationLookup pfOld = strSetTranslationHook(&BracketKey);
  for (const LabelCase &c : cases)
    EXPECT_STREQ(kmd.GetControlLabel(c.iControl), c.strLabel) << c.iControl;
  strSetTranslationHook(pfOld);
  // Without tables the names show as they are.
  EXPECT_STREQ(kmd.GetControlLabel(95), "Pause");
  EXPECT_STREQ(kmd.GetControlLabel(74), "Caps Lock");
}

// The update that first sees a change reads 0.5, as the key was down for only part of the
// interval; from the next one on it reads 1 when held or 0 when up.
TEST_F(KeyboardMouseTest, HeldKeyReadsHalfThenFull) {
  CKeyboardMouseDevice kmd;
  const INDEX iA = CKeyboardMouseDevice::GetKeyControl(SCAN_A);
  Key(SCAN_A, TRUE);
  EXPECT_EQ(Values(kmd, iA, 3), (std::vector<FLOAT>{0.5f, 1.0f, 1.0f}));
  // A repeat changes nothing.
  Key(SCAN_A, TRUE);
  // The second press arrives while the key is already down. If it counted as a change, this value
  // would not stay at 1.
  EXPECT_EQ(Values(kmd, iA, 1), (std::vector<FLOAT>{1.0f}));
  Key(SCAN_A, FALSE);
  EXPECT_EQ(Values(kmd, iA, 2), (std::vector<FLOAT>{0.5f, 0.0f}));
}

// The value depends on whether the key was down at the last update, whether it is down now, and
// what came between. A tap starts and ends up, yet reads 0.25 and not 0, so a press shorter than
// one update is not lost.
TEST_F(KeyboardMouseTest, WhatHappenedBetweenTwoUpdatesSetsTheValue) {
  struct SequenceCase {
    const char *strName;
    BOOL bHeldBefore;
    std::vector<BOOL> abPresses; // down (TRUE) or up (FALSE) between the updates
    FLOAT fValue;
  };
  const SequenceCase cases[] = {
      {"tap", FALSE, {TRUE, FALSE}, 0.25f},
      {"tap and press again", FALSE, {TRUE, FALSE, TRUE}, 0.3f},
      {"release and press again", TRUE, {FALSE, TRUE}, 0.75f},
      {"release and tap", TRUE, {FALSE, TRUE, FALSE}, 0.2f},
      {"nothing while up", FALSE, {}, 0.0f},
  };
  for (const SequenceCase &c : cases) {
    SCOPED_TRACE(c.strName);
    CKeyboardMouseDevice kmd;
    const INDEX iA = CKeyboardMouseDevice::GetKeyControl(SCAN_A);
    if (c.bHeldBefore) {
      Key(SCAN_A, TRUE);
      // This update uses up the first press, so the sequence that follows starts from a key that
      // is already held.
      kmd.Update();
    }
    for (BOOL bDown : c.abPresses)
      Key(SCAN_A, bDown);
    kmd.Update();
    EXPECT_EQ(kmd.GetControlValue(iA), c.fValue);
    // The device is new for each case but the keyboard is not; the key has to be up again before
    // the next case.
    Key(SCAN_A, FALSE);
  }
}

// Three keys set four of the first twelve controls (1, 2, 4 and 7), so one key can feed more than
// one basic control. The values are 0.5, as for any key in the update that first sees it down.
TEST_F(KeyboardMouseTest, BasicControlsTakeTheValuesOfTheirKeys) {
  CKeyboardMouseDevice kmd;
  Key(SCAN_ENTER, TRUE);
  Key(SCAN_ESCAPE, TRUE);
  Key(0x14D, TRUE); // Arrow Right
  kmd.Update();
  const FLOAT afExpected[12] = {0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (INDEX i = 0; i < 12; i++)
    EXPECT_EQ(kmd.GetControlValue(i), afExpected[i]) << i;
  // Numbers outside the controls read as zero.
  EXPECT_EQ(kmd.GetControlValue(124), 0.0f);
  EXPECT_EQ(kmd.GetControlValue(-1), 0.0f);
}

// Buttons follow the same rules as keys: a fresh press reads 0.5, and the second extra button,
// pressed and released before the update, reads 0.25 like a tapped key.
TEST_F(KeyboardMouseTest, MouseButtonsAreControls) {
  CKeyboardMouseDevice kmd;
  const HostWindow hw = km_pswMain->sw_hwHandle;
  wf_pob->InjectMouseButton(hw, {5, 5}, HMB_RIGHT, TRUE);
  wf_pob->InjectMouseButton(hw, {5, 5}, HMB_EXTRA2, TRUE);
  wf_pob->InjectMouseButton(hw, {5, 5}, HMB_EXTRA2, FALSE);
  // A double click is a press.
  wf_pob->InjectMouseButton(hw, {5, 5}, HMB_LEFT, TRUE, TRUE);
  sysProcessMessages();
  kmd.Update();
  EXPECT_EQ(kmd.GetControlValue(KMC_MOUSE_BUTTON1), 0.5f);
  EXPECT_EQ(kmd.GetControlValue(KMC_MOUSE_BUTTON1 + 1), 0.5f);
  EXPECT_EQ(kmd.GetControlValue(KMC_MOUSE_BUTTON1 + 2), 0.0f);
  EXPECT_EQ(kmd.GetControlValue(KMC_MOUSE_BUTTON1 + 4), 0.25f);
}

// One notch is a delta of 120. Steps are queued and played one at a time with a zero between them,
// so 360 reads 1, 0, 1, 0, 1, 0 and can be told apart as three presses. Smaller deltas add up: 100
// and 100 make 200, which is one step, and the remaining 80 is not enough for another.
TEST_F(KeyboardMouseTest, EachWheelStepIsOneUpdateAtOneThenOneAtZero) {
  struct WheelCase {
    const char *strName;
    std::vector<SLONG> aslDeltas;
    INDEX iControl;
    std::vector<FLOAT> afValues;
  };
  const WheelCase cases[] = {
      {"three notches", {360}, KMC_MOUSE_WHEEL_UP, {1, 0, 1, 0, 1, 0, 0}},
      {"two notches back", {-120, -120}, KMC_MOUSE_WHEEL_DOWN, {1, 0, 1, 0, 0}},
      {"half a notch", {60}, KMC_MOUSE_WHEEL_UP, {0, 0}},
      {"fine wheel adds up", {40, 40, 40}, KMC_MOUSE_WHEEL_UP, {1, 0, 0}},
      {"fine wheel past a notch", {100, 100}, KMC_MOUSE_WHEEL_UP, {1, 0, 0}},
  };
  for (const WheelCase &c : cases) {
    SCOPED_TRACE(c.strName);
    // A new device for each case starts with no part of a notch left over; the 60 of "half a
    // notch" would otherwise give the last case a second step.
    CKeyboardMouseDevice kmd;
    for (SLONG sl : c.aslDeltas)
      wf_pob->InjectWheel(km_pswMain->sw_hwHandle, {5, 5}, sl);
    sysProcessMessages();
    EXPECT_EQ(Values(kmd, c.iControl, INDEX(c.afValues.size())), c.afValues);
  }
}

// Each axis is split into two controls, and a move shows in the one for its direction as a
// positive value while the other stays zero. Screen y grows downwards, so moving down feeds Y+, or
// Y- when inverted. At sensitivity 2 the scale is 0.1 per pixel, so 10 pixels give 1.0.
TEST_F(KeyboardMouseTest, MouseAxesScaleTheMoveByTheTimeBetweenUpdates) {
  struct AxisCase {
    const char *strName;
    BOOL bSmoothing;
    BOOL bInvert;
    FLOAT fSensitivity;
    Vector2l vMove;
    FLOAT afValues[4]; // X+, X-, Y+, Y-
  };
  // 20 ms between updates: the scale is sensitivity / 0.02 * 0.001 = 0.05 per pixel at sensitivity 1.
  const AxisCase cases[] = {
      {"right", FALSE, FALSE, 1.0f, {10, 0}, {0.5f, 0, 0, 0}},
      {"left and down", FALSE, FALSE, 1.0f, {-4, 6}, {0, 0.2f, 0.3f, 0}},
      {"inverted", FALSE, TRUE, 1.0f, {0, 10}, {0, 0, 0, 0.5f}},
      {"sensitive", FALSE, FALSE, 2.0f, {10, 0}, {1.0f, 0, 0, 0}},
      // Averaged with the previous delta, which was none.
      {"smoothed", TRUE, FALSE, 1.0f, {10, 0}, {0.25f, 0, 0, 0}},
  };
  for (const AxisCase &c : cases) {
    SCOPED_TRACE(c.strName);
    inp_bMouseSmoothing = c.bSmoothing;
    inp_bInvertMouseY = c.bInvert;
    inp_fMouseSensitivity = c.fSensitivity;
    wf_pob->InjectMouseMove(km_pswMain->sw_hwHandle, {100, 100});
    CKeyboardMouseDevice kmd;
    // This update takes the starting position and time. The move and the 20 ms that follow are
    // measured against it.
    kmd.Update();
    CFakeClock::Advance(20);
    wf_pob->InjectMouseMove(km_pswMain->sw_hwHandle, {100 + c.vMove.x, 100 + c.vMove.y});
    kmd.Update();
    // The loop relies on the four axis controls being numbered one after the other, in the order
    // of afValues.
    for (INDEX i = 0; i < 4; i++)
      EXPECT_NEAR(kmd.GetControlValue(KMC_MOUSE_X_PLUS + i), c.afValues[i], 1e-5f) << i;
  }
}

// The moves are 0, 10, 0 and 0, so the means are 5, 5 and 0. The average is taken with the
// previous raw move, not with the previous mean: that would give 2.5 pixels, or 0.125, in the
// second reading.
TEST_F(KeyboardMouseTest, SmoothingAveragesWithThePreviousDelta) {
  inp_bMouseSmoothing = TRUE;
  inp_fMouseSensitivity = 1.0f;
  CKeyboardMouseDevice kmd;
  kmd.Update();
  const Vector2l vStart = sysGetCursorPos();
  // Setting the cursor is enough to move the axes; unlike the key and wheel tests, no message has
  // to be injected for it.
  sysSetCursorPos({vStart.x + 10, vStart.y});
  CFakeClock::Advance(20);
  kmd.Update();
  EXPECT_NEAR(kmd.GetControlValue(KMC_MOUSE_X_PLUS), 0.25f, 1e-5f);
  // Still: the mean of 10 and 0.
  CFakeClock::Advance(20);
  kmd.Update();
  EXPECT_NEAR(kmd.GetControlValue(KMC_MOUSE_X_PLUS), 0.25f, 1e-5f);
  CFakeClock::Advance(20);
  kmd.Update();
  EXPECT_EQ(kmd.GetControlValue(KMC_MOUSE_X_PLUS), 0.0f);
}

// Without the limit, 10 pixels over a full second would read 0.01, a tenth of the expected value.
// A long pause between updates thus weakens the mouse by no more than the limit allows.
TEST_F(KeyboardMouseTest, TimeBetweenUpdatesIsClamped) {
  inp_bMouseSmoothing = FALSE;
  inp_fMouseSensitivity = 1.0f;
  CKeyboardMouseDevice kmd;
  kmd.Update();
  const Vector2l vStart = sysGetCursorPos();
  // A whole second counts as 0.1 s: 10 pixels * 1 / 0.1 * 0.001.
  sysSetCursorPos({vStart.x + 10, vStart.y});
  CFakeClock::Advance(1000);
  kmd.Update();
  EXPECT_NEAR(kmd.GetControlValue(KMC_MOUSE_X_PLUS), 0.1f, 1e-5f);
}

TEST_F(KeyboardMouseTest, AcquireTakesTheMouseAndReleaseGivesItBack) {
  CKeyboardMouseDevice kmd;
  // This is the place Unacquire has to bring the cursor back to, so it must differ from the centre
  // that Acquire moves it to.
  sysSetCursorPos({50, 60});
  kmd.Acquire();
  // The main window's client area is {104, 128, 496, 396}.
  const Vector2l vCentre = {300, 262};
  EXPECT_EQ(sysGetCursorPos(), vCentre);
  EXPECT_TRUE(sysIsMouseGrabbed());
  EXPECT_FALSE(sysIsCursorShown());
  // The host counts shows and hides; a count below zero means hidden. Unacquire has to bring it
  // back to exactly 0, or the cursor would stay hidden or need an extra hide later.
  EXPECT_LT(wf_pob->GetCursorDisplayCount(), 0);
  EXPECT_EQ(wf_pob->GetCapture(), km_pswMain->sw_hwHandle);
  Box2l boxClip;
  EXPECT_TRUE(wf_pob->GetCursorClip(boxClip));
  EXPECT_EQ(boxClip, km_pswMain->GetClientRect());

  // The windows get no mouse events meanwhile.
  wf_pob->InjectMouseButton(km_pswMain->sw_hwHandle, {5, 5}, HMB_LEFT, TRUE);
  wf_pob->InjectMouseButton(km_pswMain->sw_hwHandle, {5, 5}, HMB_LEFT, FALSE);
  sysProcessMessages();
  EXPECT_TRUE(wf_aEvents.empty());

  // Each update reads the move from the centre and puts the cursor back.
  inp_bMouseSmoothing = FALSE;
  kmd.Update();
  sysSetCursorPos({vCentre.x + 7, vCentre.y});
  kmd.Update();
  // The clock is not advanced in this test, so only the direction of the move is checked and not
  // its size.
  EXPECT_GT(kmd.GetControlValue(KMC_MOUSE_X_PLUS), 0.0f);
  // Putting the cursor back after each reading leaves room for the next move; otherwise it would
  // run into the edge of the clip box and further movement would read as none.
  EXPECT_EQ(sysGetCursorPos(), vCentre);

  kmd.Unacquire();
  EXPECT_EQ(sysGetCursorPos(), (Vector2l{50, 60}));
  EXPECT_FALSE(sysIsMouseGrabbed());
  EXPECT_TRUE(sysIsCursorShown());
  EXPECT_EQ(wf_pob->GetCursorDisplayCount(), 0);
  EXPECT_EQ(wf_pob->GetCapture(), 0u);
  EXPECT_FALSE(wf_pob->GetCursorClip(boxClip));
}

TEST_F(KeyboardMouseTest, ResetClearsEverything) {
  CKeyboardMouseDevice kmd;
  Key(SCAN_A, TRUE);
  wf_pob->InjectWheel(km_pswMain->sw_hwHandle, {5, 5}, 240);
  sysProcessMessages();
  kmd.Update();
  kmd.Reset();
  // There is no Update between Reset and this check: the value itself is cleared, not only the
  // state that the next update would work from.
  EXPECT_EQ(kmd.GetControlValue(CKeyboardMouseDevice::GetKeyControl(SCAN_A)), 0.0f);
  // The key is still down, but the device heard its press before the reset.
  kmd.Update();
  EXPECT_EQ(kmd.GetControlValue(CKeyboardMouseDevice::GetKeyControl(SCAN_A)), 0.0f);
  EXPECT_EQ(kmd.GetControlValue(KMC_MOUSE_WHEEL_UP), 0.0f);
}

// The device is built in a local buffer so that its bytes can still be looked at after its
// destructor has run.
TEST_F(KeyboardMouseTest, DestroyedDeviceNoLongerWatchesTheMessages) {
  alignas(CKeyboardMouseDevice) UBYTE aubStorage[sizeof(CKeyboardMouseDevice)];
  CKeyboardMouseDevice *pkmd = new (aubStorage) CKeyboardMouseDevice;
  pkmd->~CKeyboardMouseDevice();
  // The pattern is written after the destructor, so a later difference can only come from
  // something that still uses the dead device. The key and the wheel are both tried because the
  // device takes them from messages.
  std::memset(aubStorage, 0xA5, sizeof(aubStorage));
  Key(SCAN_A, TRUE);
  wf_pob->InjectWheel(km_pswMain->sw_hwHandle, {5, 5}, 120);
  sysProcessMessages();
  UBYTE aubUntouched[sizeof(aubStorage)];
  std::memset(aubUntouched, 0xA5, sizeof(aubUntouched));
  EXPECT_EQ(std::memcmp(aubStorage, aubUntouched, sizeof(aubStorage)), 0);

  // A device made later hears the messages as usual.
  CKeyboardMouseDevice kmd;
  // The A key is still down from the first half. It is released first, since another press would
  // otherwise be a repeat; the new device never heard it go down, so the release alone reads 0.
  Key(SCAN_A, FALSE);
  kmd.Update();
  EXPECT_EQ(kmd.GetControlValue(CKeyboardMouseDevice::GetKeyControl(SCAN_A)), 0.0f);
  Key(SCAN_A, TRUE);
  kmd.Update();
  EXPECT_EQ(kmd.GetControlValue(CKeyboardMouseDevice::GetKeyControl(SCAN_A)), 0.5f);
}
