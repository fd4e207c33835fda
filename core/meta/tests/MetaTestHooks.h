#pragma once
// The calls that the test classes' hooks record, in order.

#include <string>
#include <vector>

inline std::vector<std::string> &mtHookCalls() {
  static std::vector<std::string> s_astrCalls;
  return s_astrCalls;
}
inline void mtRecordHook(const char *strCall) { mtHookCalls().push_back(strCall); }
