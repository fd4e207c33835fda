#pragma once
// The path of the running test program, for tests that start it again as a child.

#include <climits>
#include <string>
#include <unistd.h>

inline std::string ExecutablePath() {
  char strPath[PATH_MAX] = {};
  const ssize_t ct = readlink("/proc/self/exe", strPath, sizeof(strPath) - 1);
  return ct > 0 ? std::string(strPath, size_t(ct)) : std::string();
}
