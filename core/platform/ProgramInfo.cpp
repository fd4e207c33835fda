/*
 * Holds the program's path and core version in static buffers and hands out pointers to them;
 * until a path is set, the host's executable path answers instead.
 */
#include "core/platform/ProgramInfo.h"

#include "core/base/CodeGuard.h"
#include "core/platform/HostCrash.h"

#include <cstring>

namespace {

// Fixed storage, so that the crash handler reads these without allocating. The host's longest path fits.
constexpr size_t PROGRAM_PATH_SIZE = 4096;
constexpr size_t VERSION_SIZE = 256;

char g_strProgramPath[PROGRAM_PATH_SIZE] = {};
char g_strVersion[VERSION_SIZE] = {};

const char *ExecutablePath() {
  static char s_strExecutable[PROGRAM_PATH_SIZE] = {};
  // The static initialiser asks the host once, at the first call; later calls reuse the buffer.
  static const bool s_bRead = hostReadExecutablePath(s_strExecutable, sizeof(s_strExecutable));
  (void)s_bRead;
  return s_strExecutable;
}

} // namespace

const char *sysGetProgramPath() {
  // An empty first byte means unset, so setting null or "" brings the executable path back.
  return g_strProgramPath[0] != 0 ? g_strProgramPath : ExecutablePath();
}

void sysSetProgramPath(const char *strHostPath) {
  if (strHostPath == nullptr) strHostPath = "";
  const size_t ctPath = std::strlen(strHostPath);
  // A path of 4096 or more characters is refused whole, and the earlier one stays.
  if (ctPath >= sizeof(g_strProgramPath)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  std::memcpy(g_strProgramPath, strHostPath, ctPath + 1);
}

const char *sysGetCoreVersion() {
  return g_strVersion;
}

void sysSetCoreVersion(const char *strVersion) {
  if (strVersion == nullptr) strVersion = "";
  size_t ctVersion = std::strlen(strVersion);
  // Unlike a path, a long version is cut: 300 characters keep their first 255, leaving one byte
  // for the terminator.
  if (ctVersion >= sizeof(g_strVersion)) ctVersion = sizeof(g_strVersion) - 1;
  std::memcpy(g_strVersion, strVersion, ctVersion);
  g_strVersion[ctVersion] = 0;
}
