// A small program on the engine entry with input linked in, for the test of what the engine's start-up makes
// of input: its first argument is the host path of the log file to write; the user main logs the registered
// devices in their order. With "plain" as its second argument it starts input without the engine and ends,
// leaving the devices to be freed at exit.

#include "core/base/Console.h"
#include "core/platform/InputDevice.h"
#include "engine/entry/EngineEntry.h"
#include "engine/input/InputDevices.h"

#include <cstring>

namespace {

void UserMain() {
  conLog("Input test: %1 devices, control blocks %2\n", inpGetDeviceCount(),
         inpGetControlBlockTable() != nullptr ? "made" : "missing");
  for (INDEX i = 0; i < inpGetDeviceCount(); i++) {
    conLog("Input test: device %1 is %2\n", i, inpGetDevice(i)->GetDeviceName());
  }
}

} // namespace

int main(int ctArgs, char **astrArgs) {
  if (ctArgs < 2) return 2;
  if (ctArgs > 2 && std::strcmp(astrArgs[2], "plain") == 0) {
    inpStartup();
    return 0;
  }
  conOpenChannelFile(3, astrArgs[1], 'w');
  return engEntry(&UserMain, engJoinArguments(ctArgs, astrArgs).c_str(), 1, "nozips attachedzip norootdir");
}
