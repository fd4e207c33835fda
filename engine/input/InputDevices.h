#pragma once
// The registry of input devices and the input start-up. Devices implement CInputDevice (core/platform); the
// registry owns what it lists and frees it at shutdown. The engine's start-up runs inpStartup once, which
// lists the null device first and the keyboard-and-mouse device second, so a game that looks devices up by
// index always finds a device at 0 that answers every control with 0.

#include "core/base/StaticStackArray.h"
#include "core/meta/ClassDeclaration.h"
#include "core/platform/InputDevice.h"

// The device named "None": no controls of its own, always available, every value 0.
class CNullInputDevice : public CInputDevice {
public:
  CString GetDeviceName() const override { return "None"; }
  CString GetDeviceLabel() const override { return "None"; }
  INDEX GetControlCount() const override { return 0; }
  CString GetControlName(INDEX iControl) const override { return inpGetBasicControlName(iControl); }
  CString GetControlLabel(INDEX iControl) const override { return inpGetBasicControlName(iControl); }
  BOOL IsAvailable() const override { return TRUE; }
  void Acquire() override {}
  void Unacquire() override {}
  void Update() override {}
  void Reset() override {}
  FLOAT GetControlValue(INDEX) const override { return 0.0f; }
  void Notification12(ULONG) override {}
  void Notification13(ULONG) override {}
  void Notification14(ULONG) override {}
  void Notification15(ULONG, ULONG, ULONG) override {}
  void Notification16(ULONG, ULONG, ULONG) override {}
  void Notification17() override {}
};

// A growable table of the control blocks that the game's binding code fills; the input start-up makes one.
struct CControlBlockTable {
  MD_DECLARE_STRUCT(CControlBlockTable)
public:
  CControlBlockTable() { cbt_apBlocks.ssa_ctGrowStep = 16; }
  CStaticStackArray<void *> cbt_apBlocks;
};

// Appends a device (made with new: devices are polymorphic and their modules free them through the base) to the list, which then owns it, and sets its registered flag. A device
// that is listed already stays listed once.
void inpRegisterDevice(CInputDevice *pid);
// The registered devices in registration order.
INDEX inpGetDeviceCount();
CInputDevice *inpGetDevice(INDEX iDevice);
// The table made at start-up, null before it and after shutdown.
CControlBlockTable *inpGetControlBlockTable();

// Registers the null device, then the keyboard-and-mouse device, then makes the control block table. A second
// call while input is running changes nothing. Runs on the main thread.
void inpStartup();
// Frees every listed device and the control block table: at the engine's shutdown, and at exit for a program
// that registered devices without the engine.
void inpShutdown();
