// A shell link read back: the installer reads the links it finds where it is to write its own, so a link
// that any program (or a damaged disk) left there must read as a link or be refused.

#include "core/platform/ShellLink.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(shell_link) {
  const std::string strPath = fuzWriteFile("Link.lnk", pubData, slSize);
  CShellLinkData sld;
  sysReadShellLink(strPath.c_str(), sld);
}
