#pragma once
// The input device: the interface through which games read their controls. The keyboard and mouse device
// (KeyboardMouseDevice.h) implements it here; the input system above registers devices and binds their
// controls. Control codes 0 to 11 of every device are the basic menu controls that the helpers below name.

#include "core/base/String.h"
#include "core/base/Types.h"

class CInputDevice {
public:
  CInputDevice() = default;
  virtual ~CInputDevice() = default;
  CInputDevice(const CInputDevice &) = delete;
  CInputDevice &operator=(const CInputDevice &) = delete;

  // The device's internal name and the name shown to the user.
  virtual CString GetDeviceName() const = 0;
  virtual CString GetDeviceLabel() const = 0;
  virtual INDEX GetControlCount() const = 0;
  virtual CString GetControlName(INDEX iControl) const = 0;
  virtual CString GetControlLabel(INDEX iControl) const = 0;
  virtual BOOL IsAvailable() const = 0;
  // Start and stop taking input.
  virtual void Acquire() = 0;
  virtual void Unacquire() = 0;
  // Reads the current state of all controls (once a frame).
  virtual void Update() = 0;
  // Clears all control values.
  virtual void Reset() = 0;
  virtual FLOAT GetControlValue(INDEX iControl) const = 0;
  // Notifications that the input system sends its devices; named after their places in the interface.
  virtual void Notification12(ULONG ulArgument) = 0;
  virtual void Notification13(ULONG ulArgument) = 0;
  virtual void Notification14(ULONG ulArgument) = 0;
  virtual void Notification15(ULONG ulArgument1, ULONG ulArgument2, ULONG ulArgument3) = 0;
  virtual void Notification16(ULONG ulArgument1, ULONG ulArgument2, ULONG ulArgument3) = 0;
  virtual void Notification17() = 0;

  // Set when the input system registers the device.
  BOOL id_bRegistered = FALSE;
};

// The number of basic menu controls (codes 0 to 11).
inline constexpr INDEX INP_BASIC_CONTROLS = 12;
// The name of a basic control ("None", "Enter", "Back", ...), empty for any other code.
CString inpGetBasicControlName(INDEX iControl);
// The translated label of a basic control, empty for code 0 and any other code.
CString inpGetBasicControlLabel(INDEX iControl);
