#include "core/platform/Process.h"

#include "core/base/Console.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

// The exit code as the emulated Windows reports it: the code a program returned, 128 plus the number of the
// signal that ended it.
INDEX ExitCodeOf(int iStatus) {
  if (WIFEXITED(iStatus)) return WEXITSTATUS(iStatus);
  if (WIFSIGNALED(iStatus)) return 128 + WTERMSIG(iStatus);
  return -1;
}

} // namespace

INDEX sysSystem(const char *strCommand) {
  if (strCommand == nullptr) return -1;
  const int iStatus = std::system(strCommand);
  if (iStatus == -1) return -1;
  // 127 is the shell's answer when it could not be started at all.
  if (WIFEXITED(iStatus)) return WEXITSTATUS(iStatus);
  return -1;
}

INDEX sysStartProcess(const char *strProgram, const char *const *astrArguments) {
  if (strProgram == nullptr) strProgram = "";
  // Argument 0 is the program itself; a vector needs no quotes around it, whatever the path holds.
  std::vector<char *> apchArgs;
  apchArgs.push_back(const_cast<char *>(strProgram));
  for (INDEX i = 0; astrArguments != nullptr && astrArguments[i] != nullptr; i++) {
    apchArgs.push_back(const_cast<char *>(astrArguments[i]));
  }
  apchArgs.push_back(nullptr);
  pid_t pid = 0;
  const int iError = posix_spawn(&pid, strProgram, nullptr, nullptr, apchArgs.data(), environ);
  if (iError != 0) {
    conError("sysStartProcess(\"%1\") - '%2'\n", strProgram, std::strerror(iError));
    return -1;
  }
  return INDEX(pid);
}

INDEX sysWaitForProcess(INDEX hProcess) {
  if (hProcess <= 0) return -1;
  int iStatus = 0;
  pid_t pid;
  do {
    pid = waitpid(pid_t(hProcess), &iStatus, 0);
  } while (pid == -1 && errno == EINTR);
  if (pid == -1) return -1;
  return ExitCodeOf(iStatus);
}
