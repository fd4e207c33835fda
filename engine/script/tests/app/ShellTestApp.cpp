// A program on the engine entry that links the script machine, as a game does: the engine's start-up starts
// the compiler's service, which installs the command shell, and the "-command" arguments of the command line
// run through it before the user main. Its first argument is the host path of the log file to write.

#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "engine/entry/EngineEntry.h"

#include <string>

namespace {

void UserMain() { conLog("Shell test: user main runs\n"); }

} // namespace

int main(int ctArgs, char **astrArgs) {
  if (ctArgs < 2) return 2;
  conOpenChannelFile(3, CString(astrArgs[1]), 'w');
  return int(engEntry(&UserMain, engJoinArguments(ctArgs, astrArgs).c_str(), 1, "nozips norootdir"));
}
