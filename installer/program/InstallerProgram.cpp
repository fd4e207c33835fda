// The installer program. It hands the installer's user main to the engine with the option words that make
// the archives appended to the program file the only root of relative paths.

#include "engine/entry/EngineEntry.h"
#include "installer/InstallerStartup.h"

#include <cstring>
#include <string>

namespace {

// The command line as the system hands it to a Windows program: the arguments after the program's name,
// each quoted when it holds a space.
std::string JoinArguments(int ctArgs, char **astrArgs) {
  std::string strLine;
  for (int i = 1; i < ctArgs; i++) {
    if (!strLine.empty()) strLine += ' ';
    const bool bQuote = std::strchr(astrArgs[i], ' ') != nullptr;
    if (bQuote) strLine += '"';
    strLine += astrArgs[i];
    if (bQuote) strLine += '"';
  }
  return strLine;
}

} // namespace

int main(int ctArgs, char **astrArgs) {
  return engEntry(&insMain, JoinArguments(ctArgs, astrArgs).c_str(), 1, "nozips attachedzip norootdir");
}
