#pragma once
// Collects the console lines printed while it lives, so that a test can look for the line it expects
// without being fooled by lines that earlier tests left in the console buffer.

#include "core/base/Console.h"
#include "core/base/String.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CLogWatch {
public:
  CLogWatch() {
    {
      std::lock_guard<std::mutex> lock(Mutex());
      Lines().clear();
    }
    conAddListener(&CLogWatch::OnLine, 0);
  }
  ~CLogWatch() { conRemoveListener(&CLogWatch::OnLine, 0); }
  CLogWatch(const CLogWatch &) = delete;
  CLogWatch &operator=(const CLogWatch &) = delete;

  // The number of lines at the level that contain the text.
  int Count(ULONG ulLevel, const char *strText) const {
    std::lock_guard<std::mutex> lock(Mutex());
    int ct = 0;
    for (const auto &line : Lines()) {
      if (line.first == ulLevel && line.second.find(strText) != std::string::npos) ct++;
    }
    return ct;
  }

private:
  static std::mutex &Mutex() {
    static std::mutex s_mutex;
    return s_mutex;
  }
  static std::vector<std::pair<ULONG, std::string>> &Lines() {
    static std::vector<std::pair<ULONG, std::string>> s_aLines;
    return s_aLines;
  }
  // Called after each complete line, which is then the newest in the buffer.
  static void OnLine(ULONG) {
    ULONG ulLevel = CMT_NONE;
    CString strLine;
    conGetLine(0, &ulLevel, &strLine);
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().emplace_back(ulLevel, strLine.ConstData());
  }
};
