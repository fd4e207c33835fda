#pragma once
// Files and programs of the host as the tests that run a built program see them: a file's bytes, a text's
// lines, a program run to its end, and a run whose program hands its work on to a copy of itself that
// outlives it.

#include "core/platform/Process.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>

// The bytes of a host file; empty when it can't be read.
inline std::string tstReadHostFile(const std::filesystem::path &path) {
  std::ifstream ifs(path, std::ios::binary);
  std::ostringstream oss;
  oss << ifs.rdbuf();
  return oss.str();
}

// The lines of a text, without their "\r\n" or "\n".
inline std::vector<std::string> tstLines(const std::string &strText) {
  std::vector<std::string> astr;
  std::istringstream iss(strText);
  std::string strLine;
  while (std::getline(iss, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    astr.push_back(strLine);
  }
  return astr;
}

// Runs a program with its arguments and waits for its exit status.
inline INDEX tstRunProgram(const std::string &strProgram, const std::vector<std::string> &astrArgs) {
  std::vector<const char *> apch;
  for (const std::string &str : astrArgs) apch.push_back(str.c_str());
  apch.push_back(nullptr);
  return sysWaitForProcess(sysStartProcess(strProgram.c_str(), apch.data()));
}

// What became of a run whose program started a copy of itself and ended before it.
struct AdoptedRun {
  INDEX iExit = -1;    // the program's own exit status
  pid_t pidCopy = -1;  // the copy that was waited for; -1 when there was none (or it could not be adopted)
  int iStatus = 0;     // the copy's wait status
};

// Runs fnRun (which starts the program and returns its exit status) with this process as the subreaper of
// what it leaves behind, so that the copy that outlives the program can be waited for too.
template <class F> AdoptedRun tstRunAdoptingCopy(F fnRun) {
  AdoptedRun ar;
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return ar;
  ar.iExit = fnRun();
  do {
    ar.pidCopy = waitpid(-1, &ar.iStatus, 0);
  } while (ar.pidCopy == -1 && errno == EINTR);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  return ar;
}
