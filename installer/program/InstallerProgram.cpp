// The installer program. It hands the installer's user main to the engine with the option words that make
// the archives appended to the program file the only root of relative paths.

#include "engine/entry/EngineEntry.h"
#include "installer/InstallerStartup.h"

int main(int ctArgs, char **astrArgs) {
  return engEntry(&insMain, engJoinArguments(ctArgs, astrArgs).c_str(), 1, "nozips attachedzip norootdir");
}
