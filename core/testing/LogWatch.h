#pragma once
// Collects the console lines printed while it lives, each with its level, so that a test can look for the
// line it expects without being fooled by lines that earlier tests left in the console buffer. A line is kept
// as the console holds it: a listener only hears of complete lines, so each text ends with its line feed.
//
// The console calls its listeners with a number, not a pointer, so the record is one for the whole program:
// a test makes one watch at a time.

#include "core/base/Console.h"
#include "core/base/String.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CLogWatch {
public:
  CLogWatch() {
    {
      std::lock_guard<std::mutex> lock(Mutex());
      Record().clear();
    }
    conAddListener(&CLogWatch::OnLine, 0);
  }
  ~CLogWatch() { conRemoveListener(&CLogWatch::OnLine, 0); }
  CLogWatch(const CLogWatch &) = delete;
  CLogWatch &operator=(const CLogWatch &) = delete;

  // The texts of the lines seen so far, oldest first.
  std::vector<std::string> Texts() const {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<std::string> astr;
    for (const auto &line : Record()) astr.push_back(line.second);
    return astr;
  }
  // The same without their line ends.
  std::vector<std::string> TextsWithoutLineEnds() const {
    std::vector<std::string> astr = Texts();
    for (std::string &str : astr) {
      while (!str.empty() && (str.back() == '\n' || str.back() == '\r')) str.pop_back();
    }
    return astr;
  }
  // The lines that contain a text, with their levels.
  std::vector<std::pair<ULONG, std::string>> Find(const std::string &strPart) const {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<std::pair<ULONG, std::string>> aFound;
    for (const auto &line : Record()) {
      if (line.second.find(strPart) != std::string::npos) aFound.push_back(line);
    }
    return aFound;
  }
  // How many lines at the level contain the text.
  int Count(ULONG ulLevel, const std::string &strPart) const {
    int ct = 0;
    for (const auto &line : Find(strPart)) ct += line.first == ulLevel ? 1 : 0;
    return ct;
  }
  // How many lines at any level contain the text.
  int CountContaining(const std::string &strPart) const { return int(Find(strPart).size()); }
  // Whether a line at the level is the text exactly (its line feed included).
  bool Has(ULONG ulLevel, const std::string &strLine) const {
    for (const auto &line : Find(strLine)) {
      if (line.first == ulLevel && line.second == strLine) return true;
    }
    return false;
  }

private:
  static std::mutex &Mutex() {
    static std::mutex s_mutex;
    return s_mutex;
  }
  static std::vector<std::pair<ULONG, std::string>> &Record() {
    static std::vector<std::pair<ULONG, std::string>> s_aLines;
    return s_aLines;
  }
  // Called after each complete line, which is then the newest in the buffer.
  static void OnLine(ULONG) {
    ULONG ulLevel = CMT_NONE;
    CString strLine;
    conGetLine(0, &ulLevel, &strLine);
    std::lock_guard<std::mutex> lock(Mutex());
    Record().emplace_back(ulLevel, strLine.ConstData());
  }
};
