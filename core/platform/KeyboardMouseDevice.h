#pragma once
// The "Keyboard+Mouse" input device: 124 controls (the 12 basic menu controls, 101 keys, 7 mouse buttons and
// wheel directions, 4 mouse axes). It watches the messages that the message pump takes and turns what it saw
// into one value between 0 and 1 per control at each Update.

#include "core/base/Time.h"
#include "core/base/Vector.h"
#include "core/platform/InputDevice.h"
#include "core/platform/WindowBackend.h"

// Settings read at each Update: console variables, which the engine declares through the metadata.
extern BOOL inp_bMouseSmoothing;    // 1: each mouse delta is averaged with the one before it
extern FLOAT inp_fMouseSensitivity; // 1.0
extern BOOL inp_bInvertMouseY;      // 0: "Invert mouse Y"

// Control codes of the device.
enum : INDEX {
  KMC_FIRST_KEY = 12, // the keys, in key-code order (KeyTable.h) without the Windows and application keys
  KMC_KEY_COUNT = 101,
  KMC_MOUSE_BUTTON1 = 113, // left; then right, middle and the two extra buttons
  KMC_MOUSE_WHEEL_UP = 118,
  KMC_MOUSE_WHEEL_DOWN = 119,
  KMC_MOUSE_X_PLUS = 120,
  KMC_MOUSE_X_MINUS = 121,
  KMC_MOUSE_Y_PLUS = 122,
  KMC_MOUSE_Y_MINUS = 123,
  KMC_COUNT = 124,
};

// State bits of a control.
inline constexpr ULONG KMS_WENT_DOWN = 1; // went down since the last update
inline constexpr ULONG KMS_WENT_UP = 2;   // went up since the last update
inline constexpr ULONG KMS_WAS_DOWN = 4;  // was down at the last update
inline constexpr ULONG KMS_DOWN = 8;      // is down now

class CKeyboardMouseDevice : public CInputDevice {
public:
  // Starts watching the main thread's messages; call it on the main thread.
  CKeyboardMouseDevice();
  // Stops watching them (and gives the mouse back when the device holds it).
  ~CKeyboardMouseDevice() override;

  CString GetDeviceName() const override;
  CString GetDeviceLabel() const override;
  INDEX GetControlCount() const override;
  CString GetControlName(INDEX iControl) const override;
  CString GetControlLabel(INDEX iControl) const override;
  BOOL IsAvailable() const override;
  // Takes the mouse: the cursor is hidden, held in the main window's client area and put back to its centre
  // at each update.
  void Acquire() override;
  void Unacquire() override;
  void Update() override;
  void Reset() override;
  FLOAT GetControlValue(INDEX iControl) const override;
  void Notification12(ULONG) override {}
  void Notification13(ULONG) override {}
  void Notification14(ULONG) override {}
  void Notification15(ULONG, ULONG, ULONG) override {}
  void Notification16(ULONG, ULONG, ULONG) override {}
  void Notification17() override {}

  // The control of a key's 9-bit scan code, or -1 when the device has no such key.
  static INDEX GetKeyControl(INDEX iScanCode);

private:
  static void OnMessage(const CHostMessage &msg, void *pData);
  void ReadMessage(const CHostMessage &msg);
  void PressControl(INDEX iControl);
  void ReleaseControl(INDEX iControl);
  void UpdateWheel();
  void UpdateMouse();

  ULONG km_aulState[KMC_COUNT] = {};
  FLOAT km_afValue[KMC_COUNT] = {};
  SLONG km_slWheelCounter = 0; // whole wheel steps not yet delivered
  SLONG km_slWheelRest = 0;    // wheel units short of a whole step
  BOOL km_bWheelToggle = FALSE;
  Vector2l km_vLastCursor;
  FLOAT km_fLastRawX = 0.0f;
  FLOAT km_fLastRawY = 0.0f;
  Time km_tmLastUpdate;
  BOOL km_bCaptured = FALSE;
  Vector2l km_vCentre;
  Vector2l km_vSavedCursor;
  // The source control of each basic control (-1: none).
  INDEX km_aiAliasSource[INP_BASIC_CONTROLS] = {};
};
