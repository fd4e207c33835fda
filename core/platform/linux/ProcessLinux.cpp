#include "core/platform/Process.h"

#include "core/base/Console.h"
#include "core/platform/linux/DescriptorLinux.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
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

std::vector<char *> ArgumentVector(const char *strProgram, const char *const *astrArguments) {
  // Argument 0 is the program itself; a vector needs no quotes around it, whatever the path holds.
  std::vector<char *> apchArgs;
  apchArgs.push_back(const_cast<char *>(strProgram));
  for (INDEX i = 0; astrArguments != nullptr && astrArguments[i] != nullptr; i++) {
    apchArgs.push_back(const_cast<char *>(astrArguments[i]));
  }
  apchArgs.push_back(nullptr);
  return apchArgs;
}

INDEX WaitForChild(pid_t pid) {
  int iStatus = 0;
  pid_t pidDone;
  do {
    pidDone = waitpid(pid, &iStatus, 0);
  } while (pidDone == -1 && errno == EINTR);
  if (pidDone == -1) return -1;
  return ExitCodeOf(iStatus);
}

// The same for the spawn's file actions.
class CSpawnActions {
public:
  CSpawnActions() { posix_spawn_file_actions_init(&sa_fa); }
  ~CSpawnActions() { posix_spawn_file_actions_destroy(&sa_fa); }
  CSpawnActions(const CSpawnActions &) = delete;
  CSpawnActions &operator=(const CSpawnActions &) = delete;
  posix_spawn_file_actions_t *Get() { return &sa_fa; }

private:
  posix_spawn_file_actions_t sa_fa;
};

INDEX ReportRunFailure(const char *strProgram, int iError) {
  conError("sysRunProgram(\"%1\") - '%2'\n", strProgram, std::strerror(iError));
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
  std::vector<char *> apchArgs = ArgumentVector(strProgram, astrArguments);
  pid_t pid = 0;
  const int iError = posix_spawn(&pid, strProgram, nullptr, nullptr, apchArgs.data(), environ);
  if (iError != 0) {
    conError("sysStartProcess(\"%1\") - '%2'\n", strProgram, std::strerror(iError));
    return -1;
  }
  return INDEX(pid);
}

INDEX sysRunProgram(const char *strProgram, const char *const *astrArguments, const char *strOutputFile) {
  if (strProgram == nullptr || strProgram[0] == 0) return ReportRunFailure("", ENOENT);
  // The file is emptied before anything else, so that a program that cannot run leaves no stale output behind.
  const char *strTarget = strOutputFile != nullptr ? strOutputFile : "/dev/null";
  const CDescriptor fdOutput(open(strTarget, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fdOutput.Get() < 0) return ReportRunFailure(strProgram, errno);

  CSpawnActions sa;
  posix_spawn_file_actions_addopen(sa.Get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(sa.Get(), fdOutput.Get(), 1);
  posix_spawn_file_actions_adddup2(sa.Get(), fdOutput.Get(), 2);
  std::vector<char *> apchArgs = ArgumentVector(strProgram, astrArguments);
  pid_t pid = 0;
  const int iError = posix_spawnp(&pid, strProgram, sa.Get(), nullptr, apchArgs.data(), environ);
  if (iError != 0) return ReportRunFailure(strProgram, iError);
  return WaitForChild(pid);
}

INDEX sysWaitForProcess(INDEX hProcess) {
  if (hProcess <= 0) return -1;
  return WaitForChild(pid_t(hProcess));
}
