/*
 * Finds or starts an X display and undoes the change afterwards. Use keeps an existing DISPLAY;
 * otherwise it calls Start, saves the old variable and sets the new one, and the destructor
 * restores the variable before it stops the server.
 */
#include "core/testing/VirtualDisplay.h"

#include <csignal>
#include <cstdlib>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

CVirtualDisplay::~CVirtualDisplay() {
  if (vd_bDisplaySet) {
    if (vd_bHadDisplay) {
      setenv("DISPLAY", vd_strOldDisplay.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  if (vd_pid <= 0) return;
  kill(vd_pid, SIGTERM);
  // Waiting collects the ended child, which would otherwise stay as a zombie.
  waitpid(vd_pid, nullptr, 0);
}

std::string CVirtualDisplay::Start() {
  int aiPipe[2];
  if (pipe(aiPipe) != 0) return "";
  const std::string strFD = std::to_string(aiPipe[1]);
  const char *astrArgs[] = {"Xvfb",       "-displayfd", strFD.c_str(), "-screen", "0",
                            "800x600x24", "-nolisten",  "tcp",         nullptr};
  pid_t pid = 0;
  const int iResult = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char *const *>(astrArgs), environ);
  // The parent's write end must be closed before the read: if the server dies without writing, the
  // read then ends instead of blocking.
  close(aiPipe[1]);
  if (iResult != 0) {
    close(aiPipe[0]);
    return "";
  }
  vd_pid = pid;
  std::string strNumber;
  char ch;
  while (read(aiPipe[0], &ch, 1) == 1 && ch != '\n')
    strNumber += ch;
  close(aiPipe[0]);
  return strNumber.empty() ? "" : ":" + strNumber;
}

void tstKeepDisplayLibrariesLoaded() {
  static const char *const s_astrLibraries[] = {
      "libX11.so.6",      "libxcb.so.1",   "libGL.so.1",         "libGLX.so.0",
      "libGLX_mesa.so.0", "libglapi.so.0", "libGLdispatch.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
  for (const char *strLibrary : s_astrLibraries) dlopen(strLibrary, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

bool CVirtualDisplay::Use() {
  // Runs before either display is chosen, so the libraries stay loaded in both cases.
  tstKeepDisplayLibrariesLoaded();
  const char *strDisplay = std::getenv("DISPLAY");
  if (strDisplay != nullptr && strDisplay[0] != 0) return true;
  const std::string strStarted = Start();
  if (strStarted.empty()) return false;
  // DISPLAY can be set but empty here, which is restored differently from unset.
  vd_bHadDisplay = strDisplay != nullptr;
  vd_strOldDisplay = strDisplay != nullptr ? strDisplay : "";
  vd_bDisplaySet = true;
  setenv("DISPLAY", strStarted.c_str(), 1);
  return true;
}
