// The installer program. It hands the installer's user main to the engine with the option words that make
// the archives appended to the program file the only root of relative paths.

#include "engine/entry/EngineEntry.h"
#include "core/base/Types.h"
#include "installer/InstallerStartup.h"

int main(int ctArgs, char **astrArgs) {
  const INDEX iEngine = engEntry(&insMain, engJoinArguments(ctArgs, astrArgs).c_str(), 1, "nozips attachedzip norootdir");
  // The run's own status tells an unattended caller whether the installation happened.
  return iEngine != 0 ? int(iEngine) : int(insGetExitStatus());
}
