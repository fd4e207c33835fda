/*
 * Keeps a state word for each control and turns those words into values once per update. Host
 * messages reach ReadMessage through an observer registered in the constructor; they set and clear
 * the down and up bits and add wheel steps to a counter. Update then spends one wheel step,
 * converts the bits to values, measures the mouse from the cursor position and finally copies
 * values to the basic controls. While the mouse is held, Update also puts the cursor back to the
 * centre, and the next movement is measured from there.
 */
#include "core/platform/KeyboardMouseDevice.h"

#include "core/base/CodeGuard.h"
#include "core/base/Translate.h"
#include "core/platform/Cursor.h"
#include "core/platform/KeyTable.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"

#include <algorithm>
#include <mutex>

BOOL inp_bMouseSmoothing = 1;
FLOAT inp_fMouseSensitivity = 1.0f;
BOOL inp_bInvertMouseY = 0;

namespace {

const SLONG WHEEL_STEP = 120;
// More steps than a frame could ever deliver; a larger count would only keep the wheel turning afterwards.
const SLONG WHEEL_STEPS_KEPT = 1000000;
// The controls that the key and button messages press and release.
const INDEX KMC_LAST_PRESSABLE = INDEX(KMC_MOUSE_BUTTON1) + INDEX(HMB_EXTRA2);

const char *const astrMouseNames[KMC_COUNT - KMC_MOUSE_BUTTON1] = {
    "Mouse Button 1", "Mouse Button 2", "Mouse Button 3",   "Mouse Button 4",
    "Mouse Button 5", "Mouse Wheel Up", "Mouse Wheel Down", "Mouse X+",
    "Mouse X-",       "Mouse Y+",       "Mouse Y-",
};

// Which of the device's own controls stands in for each basic control.
const char *const astrAliases[INP_BASIC_CONTROLS] = {
    nullptr,      "Enter",  "Escape", "Arrow Left", "Arrow Right", "Arrow Up",
    "Arrow Down", "Escape", nullptr,  nullptr,      nullptr,       nullptr,
};

// Scan codes without a control hold -1. The names start at index 0 for control KMC_FIRST_KEY, so a
// control code must have that offset taken off first.
struct CKeyControls {
  INDEX kc_aiScanToControl[512];
  CString kc_astrNames[KMC_KEY_COUNT];
};

// The device's keys are the key table's keys without the Windows and application keys, in key-code order.
const CKeyControls &KeyControls() {
  static CKeyControls s_kc;
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    // The key table maps scan codes to keys, so it is inverted here to let the next loop run in
    // key-code order. When several scan codes give the same key, the highest one is kept and gets
    // the control.
    INDEX aiKeyScan[256];
    std::fill_n(aiKeyScan, 256, -1);
    for (INDEX iScan = 0; iScan < 512; iScan++) {
      const INDEX iKey = kbdScanToKey(iScan);
      if (iKey >= 0) aiKeyScan[iKey] = iScan;
    }
    std::fill_n(s_kc.kc_aiScanToControl, 512, -1);
    INDEX iControl = KMC_FIRST_KEY;
    for (INDEX iKey = 0; iKey < 256; iKey++) {
      // A skipped key does not advance iControl, so the control codes stay without gaps.
      const BOOL bWindowsKey = iKey >= 118 && iKey <= 120;
      if (aiKeyScan[iKey] < 0 || bWindowsKey) continue;
      s_kc.kc_astrNames[iControl - KMC_FIRST_KEY] = kbdGetKeyName(iKey, FALSE);
      s_kc.kc_aiScanToControl[aiKeyScan[iKey]] = iControl++;
    }
    // The numbering must end exactly at the first mouse button: 12 + 101 keys = 113. Any other
    // count means that the key table and the KMC_* codes no longer agree.
    if (iControl != KMC_MOUSE_BUTTON1) DBG_CODEGUARD_ONCE();
  });
  return s_kc;
}

// The -1 for an unknown button is turned away by the range checks in PressControl and
// ReleaseControl.
INDEX ButtonControl(INDEX iButton) {
  return iButton >= 0 && iButton < HMB_COUNT ? KMC_MOUSE_BUTTON1 + iButton : -1;
}

// Codes outside this range, which include the basic controls 0 to 11, are named by the general
// input functions instead.
BOOL IsOwnControl(INDEX iControl) {
  return iControl >= KMC_FIRST_KEY && iControl < KMC_COUNT;
}

// The value of a control from what happened to it since the last update.
FLOAT ValueOfState(ULONG ulState) {
  // A key pressed, held and let go over three updates has the states 1+8=9, 8+4=12 and 4+2=6,
  // giving 0.5, 1.0 and 0.5, then 0. Pressed and released within one update it has 1+2=3 and gives
  // 0.25, so a short tap is not lost.
  switch (ulState) {
  case KMS_DOWN | KMS_WENT_DOWN:
    return 0.5f; // just pressed
  case KMS_DOWN | KMS_WAS_DOWN:
    return 1.0f; // held
  case KMS_WAS_DOWN | KMS_WENT_UP:
    return 0.5f; // just released
  case KMS_WENT_DOWN | KMS_WENT_UP:
    return 0.25f; // tapped
  case KMS_DOWN | KMS_WAS_DOWN | KMS_WENT_DOWN | KMS_WENT_UP:
    return 0.75f; // released and pressed again
  case KMS_WAS_DOWN | KMS_WENT_DOWN | KMS_WENT_UP:
    return 0.2f; // released, tapped
  case KMS_DOWN | KMS_WENT_DOWN | KMS_WENT_UP:
    return 0.3f; // tapped and pressed again
  default:
    return 0.0f;
  }
}

// Names that are shown as they are: single characters, and F10 to F12.
BOOL IsShownUntranslated(const CString &strName) {
  return strName.Length() == 1 || strName == "F10" || strName == "F11" || strName == "F12";
}

CString TranslatedName(const CString &strName) {
  if (IsShownUntranslated(strName)) return strName;
  // The locale tables know this one under a misspelt key.
  if (strName == "Pause") return strTranslate("VODOKbdMInput.Puse=Pause");
  // The lookup key has no spaces, while the text after the equals sign keeps them: "Arrow Left"
  // becomes "VODOKbdMInput.ArrowLeft=Arrow Left".
  CString strKey = strName;
  strKey.ReplaceAllCase(" ", "");
  const CString strLiteral = CString("VODOKbdMInput.") + strKey + "=" + strName;
  return strTranslate(strLiteral);
}

} // namespace

CKeyboardMouseDevice::CKeyboardMouseDevice() {
  sysAddMessageObserver(&CKeyboardMouseDevice::OnMessage, this);
  for (INDEX i = 0; i < INP_BASIC_CONTROLS; i++) {
    km_aiAliasSource[i] = -1;
    if (astrAliases[i] == nullptr) continue;
    // The search starts after the basic controls, so an alias can only lead to one of the device's
    // own controls. The first name that matches wins, and -1 stays when none does.
    for (INDEX iControl = KMC_FIRST_KEY; iControl < KMC_COUNT; iControl++) {
      if (GetControlName(iControl).EqualsNoCase(astrAliases[i])) {
        km_aiAliasSource[i] = iControl;
        break;
      }
    }
  }
  // Start from where the cursor is, so that the first update sees no movement that did not happen.
  km_vLastCursor = sysGetCursorPos();
  km_tmLastUpdate = sysGetWindowTime();
}

CKeyboardMouseDevice::~CKeyboardMouseDevice() {
  // Removal needs the same function and pointer as the registration. Without it the pump would go
  // on calling into a destroyed object.
  sysRemoveMessageObserver(&CKeyboardMouseDevice::OnMessage, this);
  if (km_bCaptured) Unacquire();
}

CString CKeyboardMouseDevice::GetDeviceName() const {
  return "Keyboard+Mouse";
}
CString CKeyboardMouseDevice::GetDeviceLabel() const {
  return "Keyboard+Mouse";
}
INDEX CKeyboardMouseDevice::GetControlCount() const {
  return KMC_COUNT;
}

CString CKeyboardMouseDevice::GetControlName(INDEX iControl) const {
  if (!IsOwnControl(iControl)) return inpGetBasicControlName(iControl);
  if (iControl < KMC_MOUSE_BUTTON1) return KeyControls().kc_astrNames[iControl - KMC_FIRST_KEY];
  return astrMouseNames[iControl - KMC_MOUSE_BUTTON1];
}

CString CKeyboardMouseDevice::GetControlLabel(INDEX iControl) const {
  if (!IsOwnControl(iControl)) return inpGetBasicControlLabel(iControl);
  return TranslatedName(GetControlName(iControl));
}

BOOL CKeyboardMouseDevice::IsAvailable() const {
  return TRUE;
}

void CKeyboardMouseDevice::Acquire() {
  CSystemWindow *pswMain = sysGetMainWindow();
  if (pswMain == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  km_bCaptured = TRUE;
  // From here the pump's filter keeps mouse events from the window handlers. The device still sees
  // the messages, because observers are told before the windows.
  sysSetMouseTaken(TRUE);
  const Box2l boxClient = pswMain->GetClientRect();
  km_vCentre = {(boxClient.x0 + boxClient.x1) / 2, (boxClient.y0 + boxClient.y1) / 2};
  // Must be read before the jump to the centre, since Unacquire puts the cursor back here.
  km_vSavedCursor = sysGetCursorPos();
  sysSetCursorPos(km_vCentre);
  // The jump to the centre is not a movement of the mouse.
  km_vLastCursor = km_vCentre;
  sysHideCursor();
  pswMain->SetCapture();
  sysClipCursor(boxClient);
}

void CKeyboardMouseDevice::Unacquire() {
  if (!km_bCaptured) return;
  sysReleaseCapture();
  // The clip is lifted before the cursor moves, as the saved position may lie outside the client
  // area.
  sysUnclipCursor();
  sysSetCursorPos(km_vSavedCursor);
  sysShowCursor();
  sysSetMouseTaken(FALSE);
  km_bCaptured = FALSE;
}

void CKeyboardMouseDevice::Update() {
  // Runs before the loop, because it only sets state bits and the loop makes the values from them.
  UpdateWheel();
  for (INDEX i = 0; i < KMC_COUNT; i++) {
    km_afValue[i] = ValueOfState(km_aulState[i]);
    // The value has to be taken before this line, which drops the went-down and went-up bits. A
    // control that is still down starts the next period as held; any other starts at 0.
    km_aulState[i] = (km_aulState[i] & KMS_DOWN) ? (KMS_DOWN | KMS_WAS_DOWN) : 0;
  }
  // Has to follow the loop, which writes 0 to the mouse axes because no message sets their state
  // bits.
  UpdateMouse();
  // Comes after keys, wheel and axes are final, so a basic control shows its source's value of
  // this same update.
  for (INDEX i = 0; i < INP_BASIC_CONTROLS; i++) {
    if (km_aiAliasSource[i] >= 0) km_afValue[i] = km_afValue[km_aiAliasSource[i]];
  }
  // Going back to the centre leaves room to move in every direction, and the new origin keeps the
  // jump itself out of the next delta.
  if (km_bCaptured) {
    sysSetCursorPos(km_vCentre);
    km_vLastCursor = km_vCentre;
  }
}

// A key held through a reset reads 0 until another key-down message comes for it; its release
// alone is ignored. Clearing the raw deltas keeps old movement out of the next smoothed value.
void CKeyboardMouseDevice::Reset() {
  std::fill_n(km_aulState, KMC_COUNT, 0);
  std::fill_n(km_afValue, KMC_COUNT, 0.0f);
  km_fLastRawX = 0.0f;
  km_fLastRawY = 0.0f;
  km_slWheelCounter = 0;
  km_slWheelRest = 0;
  km_vLastCursor = sysGetCursorPos();
}

FLOAT CKeyboardMouseDevice::GetControlValue(INDEX iControl) const {
  if (iControl < 0 || iControl >= KMC_COUNT) return 0.0f;
  return km_afValue[iControl];
}

INDEX CKeyboardMouseDevice::GetKeyControl(INDEX iScanCode) {
  if (iScanCode < 0 || iScanCode >= 512) return -1;
  return KeyControls().kc_aiScanToControl[iScanCode];
}

void CKeyboardMouseDevice::OnMessage(const CHostMessage &msg, void *pData) {
  static_cast<CKeyboardMouseDevice *>(pData)->ReadMessage(msg);
}

void CKeyboardMouseDevice::ReadMessage(const CHostMessage &msg) {
  switch (msg.hm_eType) {
  case HM_KEYDOWN:
    PressControl(GetKeyControl(msg.hm_iScanCode));
    break;
  case HM_KEYUP:
    ReleaseControl(GetKeyControl(msg.hm_iScanCode));
    break;
  case HM_BUTTONDOWN:
  // The second press of a double click has its own message type, and it must count as a press like
  // the first.
  case HM_BUTTONDOUBLE:
    PressControl(ButtonControl(msg.hm_iButton));
    break;
  case HM_BUTTONUP:
    ReleaseControl(ButtonControl(msg.hm_iButton));
    break;
  case HM_WHEEL: {
    // A finer wheel sends less than a step at a time; the rest waits until the steps add up.
    const SQUAD sqTotal = SQUAD(km_slWheelRest) + msg.hm_slWheelDelta;
    const SQUAD ctSteps = sqTotal / WHEEL_STEP;
    // With 80 units left over and 60 new ones the total is 140: one step is counted and 20 stay.
    // Division rounds toward zero, so -140 gives -1 step and leaves -20.
    km_slWheelRest = SLONG(sqTotal - ctSteps * WHEEL_STEP);
    km_slWheelCounter =
        SLONG(std::clamp(km_slWheelCounter + ctSteps, SQUAD(-WHEEL_STEPS_KEPT), SQUAD(WHEEL_STEPS_KEPT)));
    break;
  }
  default:
    break;
  }
}

void CKeyboardMouseDevice::PressControl(INDEX iControl) {
  if (iControl < KMC_FIRST_KEY || iControl > KMC_LAST_PRESSABLE) return;
  // Repeated key-down messages of a held key stop here; otherwise each would look like a new
  // press.
  if (km_aulState[iControl] & KMS_DOWN) return;
  km_aulState[iControl] |= KMS_DOWN | KMS_WENT_DOWN;
}

void CKeyboardMouseDevice::ReleaseControl(INDEX iControl) {
  if (iControl < KMC_FIRST_KEY || iControl > KMC_LAST_PRESSABLE) return;
  // A release without a known press changes nothing. For a real one the went-down bit is left in
  // place, which is how ValueOfState can tell a tap from the end of a longer press.
  if (!(km_aulState[iControl] & KMS_DOWN)) return;
  km_aulState[iControl] &= ~ULONG(KMS_DOWN);
  km_aulState[iControl] |= KMS_WENT_UP;
}

// Each wheel step is one update at value 1 followed by one at 0.
void CKeyboardMouseDevice::UpdateWheel() {
  // With no steps left both directions go to 0, which also ends a step delivered by the previous
  // update.
  if (km_slWheelCounter == 0) {
    km_aulState[KMC_MOUSE_WHEEL_UP] = 0;
    km_aulState[KMC_MOUSE_WHEEL_DOWN] = 0;
    return;
  }
  const INDEX iControl = km_slWheelCounter > 0 ? KMC_MOUSE_WHEEL_UP : KMC_MOUSE_WHEEL_DOWN;
  // The pause at 0 separates steps in the same direction. With the toggle off, a counter of 2
  // gives the values 1, 0, 1, 0 over four updates.
  if (km_bWheelToggle) {
    km_aulState[iControl] = 0;
    km_bWheelToggle = FALSE;
    return;
  }
  km_slWheelCounter += km_slWheelCounter > 0 ? -1 : +1;
  // Both bits together read as held, which gives 1.0; KMS_DOWN with KMS_WENT_DOWN would give only
  // 0.5.
  km_aulState[iControl] = KMS_DOWN | KMS_WAS_DOWN;
  km_bWheelToggle = TRUE;
}

void CKeyboardMouseDevice::UpdateMouse() {
  const Vector2l vCursor = sysGetCursorPos();
  const FLOAT fRawX = FLOAT(vCursor.x - km_vLastCursor.x);
  const FLOAT fRawY = FLOAT(vCursor.y - km_vLastCursor.y) * (inp_bInvertMouseY ? -1.0f : 1.0f);
  FLOAT fDX = fRawX;
  FLOAT fDY = fRawY;
  // A movement of 10 after one of 4 is reported as 7. The raw delta is what is stored afterwards,
  // so the average never reaches back further than one update.
  if (inp_bMouseSmoothing) {
    fDX = (fRawX + km_fLastRawX) * 0.5f;
    fDY = (fRawY + km_fLastRawY) * 0.5f;
  }
  km_fLastRawX = fRawX;
  km_fLastRawY = fRawY;

  const Time tmNow = sysGetWindowTime();
  // The lower limit prevents a division by zero when two updates share a time; the upper one makes
  // a long pause count as a tenth of a second.
  const FLOAT fSeconds = std::clamp(FLOAT((tmNow - km_tmLastUpdate).GetSeconds()), 0.00001f, 0.1f);
  // The result is a speed, so it does not depend on the update rate: 10 pixels in 0.02 seconds at
  // sensitivity 1 give 10 / 0.02 * 0.001 = 0.5.
  const FLOAT fScale = inp_fMouseSensitivity / fSeconds * 0.001f;
  fDX *= fScale;
  fDY *= fScale;
  // The signed movement is split over two controls that are never negative, and at most one of
  // each pair is above 0.
  km_afValue[KMC_MOUSE_X_PLUS] = fDX > 0.0f ? fDX : 0.0f;
  km_afValue[KMC_MOUSE_X_MINUS] = fDX < 0.0f ? -fDX : 0.0f;
  km_afValue[KMC_MOUSE_Y_PLUS] = fDY > 0.0f ? fDY : 0.0f;
  km_afValue[KMC_MOUSE_Y_MINUS] = fDY < 0.0f ? -fDY : 0.0f;
  km_vLastCursor = vCursor;
  km_tmLastUpdate = tmNow;
}
