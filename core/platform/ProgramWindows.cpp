/*
 * Fills the caller's array from the installed hook or, without one, from the host's process list.
 * The hook pointer is a plain global without a lock.
 */
#include "core/platform/ProgramWindows.h"

#include "core/platform/HostSystem.h"

namespace {

FProgramWindowsHook g_pfProgramWindowsHook = nullptr;

} // namespace

void sysEnumProgramWindows(CStaticStackArray<CProgramWindow> &apw) {
  if (g_pfProgramWindowsHook != nullptr) {
    g_pfProgramWindowsHook(apw);
    return;
  }
  for (const HostProcess &hp : hostListProcesses()) {
    CProgramWindow pw;
    pw.pw_ulProcessID = hp.hp_ulProcessID;
    pw.pw_strProgramPath = hp.hp_strProgramPath.c_str();
    // A path of /usr/bin/game gives the title game; one without a slash is used whole.
    const size_t iSlash = hp.hp_strProgramPath.rfind('/');
    pw.pw_strTitle = hp.hp_strProgramPath.substr(iSlash == std::string::npos ? 0 : iSlash + 1).c_str();
    apw.Push(pw);
  }
}

FProgramWindowsHook sysSetProgramWindowsHook(FProgramWindowsHook pfHook) {
  const FProgramWindowsHook pfOld = g_pfProgramWindowsHook;
  g_pfProgramWindowsHook = pfHook;
  return pfOld;
}

ULONG sysGetCurrentProcessID() { return hostGetProcessID(); }
