#include "engine/input/InputDevices.h"

#include "core/base/Memory.h"
#include "core/platform/KeyboardMouseDevice.h"
#include "engine/entry/EngineHooks.h"

#include <cstdlib>

namespace {

CStaticStackArray<CInputDevice *> &Devices() {
  static CStaticStackArray<CInputDevice *> s_apid;
  return s_apid;
}

CControlBlockTable *&ControlBlocks() {
  static CControlBlockTable *s_pcbt = nullptr;
  return s_pcbt;
}

bool &Started() {
  static bool s_bStarted = false;
  return s_bStarted;
}

// The devices hold host resources (the keyboard device watches the message pump), so they go before the
// process does.
void ShutdownAtExit() { inpShutdown(); }

const bool g_bHookFilled = [] {
  engGetHooks().eh_pfStartInput = &inpStartup;
  engGetHooks().eh_pfStopInput = &inpShutdown;
  return true;
}();

} // namespace

void inpRegisterDevice(CInputDevice *pid) {
  if (pid == nullptr) return;
  CStaticStackArray<CInputDevice *> &apid = Devices();
  for (INDEX i = 0; i < apid.Count(); i++) {
    if (apid[i] == pid) return;
  }
  // Exit handlers run in the reverse order of their arrangement, and a device's statics (the keyboard's place
  // among the message pump's observers) may come into being with a later device than the first: arranged
  // anew with each device, after it was made, the last arrangement runs before any of their statics go. The
  // engine's shutdown frees the devices itself; this is for programs that register devices without it.
  std::atexit(&ShutdownAtExit);
  apid.Push(pid);
  pid->id_bRegistered = TRUE;
}

INDEX inpGetDeviceCount() { return Devices().Count(); }

CInputDevice *inpGetDevice(INDEX iDevice) {
  if (iDevice < 0 || iDevice >= Devices().Count()) return nullptr;
  return Devices()[iDevice];
}

CControlBlockTable *inpGetControlBlockTable() { return ControlBlocks(); }

void inpStartup() {
  if (Started()) return;
  Started() = true;
  inpRegisterDevice(new CNullInputDevice);
  inpRegisterDevice(new CKeyboardMouseDevice);
  ControlBlocks() = memNew<CControlBlockTable>();
}

void inpShutdown() {
  CStaticStackArray<CInputDevice *> &apid = Devices();
  // Deleted from the last, so a device never outlives one registered after it.
  for (INDEX i = apid.Count() - 1; i >= 0; i--) delete apid[i];
  apid.Clear();
  if (ControlBlocks() != nullptr) memDelete(ControlBlocks());
  ControlBlocks() = nullptr;
  Started() = false;
}
