#include "engine/input/InputDevices.h"

#include "core/base/Memory.h"
#include "core/platform/KeyboardMouseDevice.h"
#include "core/platform/MessagePump.h"
#include "engine/entry/EngineHooks.h"

#include <cstdlib>
#include <memory>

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

// Exit handlers run in the reverse order of their arrangement, interleaved with the destruction of statics:
// arranged once, after the first device was made, the handler runs before any static that came into being
// earlier goes (the start-up makes all of its devices before it lists the first). The engine's shutdown
// frees the devices itself; this is for programs that register devices without it, and one arrangement is
// enough because a shutdown that finds nothing listed does nothing.
// The message pump's observer list is brought into being first: a device registered by the program before
// the keyboard device exists would otherwise arrange the handler before that list, which then goes first and
// leaves the keyboard device removing itself from a destroyed list.
void ArrangeShutdownAtExit() {
  static const bool s_bArranged = [] {
    sysRemoveMessageObserver(nullptr, nullptr);
    std::atexit(&ShutdownAtExit);
    return true;
  }();
  (void)s_bArranged;
}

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
  ArrangeShutdownAtExit();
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
  // Both are made before either is listed; the null device is held until then, so that a keyboard device
  // that fails to start frees it and leaves input not started.
  std::unique_ptr<CInputDevice> pidNull = std::make_unique<CNullInputDevice>();
  CInputDevice *pidKeyboard = new CKeyboardMouseDevice;
  Started() = true;
  inpRegisterDevice(pidNull.release());
  inpRegisterDevice(pidKeyboard);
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
