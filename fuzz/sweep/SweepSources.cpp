/*
 * Gathers the script texts of the sweep from files and folders: a ".ssc" file is one source as it
 * stands, while a ".cpp" file gives those of its string literals that look like scripts, with
 * their escapes resolved. CLiteralScanner goes through the C++ text with one cursor, ls_i, which
 * each reading method leaves behind what it has read, keeping ls_iLine in step. Literals with only
 * blanks or comments between them are joined into one run, as C++ joins them, and EndRun decides
 * whether the run becomes a source. At the end, equal texts are reduced to the first one found.
 */
#include "fuzz/sweep/SweepSources.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_set>

namespace {

bool IsIdentChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// The -1 also ends the loop over a hex escape at the end of the text, where At gives '\0'.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Walks a C++ text token by token as far as literals and comments matter; everything else only ends a run
// of literals.
class CLiteralScanner {
public:
  CLiteralScanner(const std::string &str, const std::string &strFile) : ls_str(str), ls_strFile(strFile) {}

  std::vector<CSweepSource> Scan() {
    while (ls_i < ls_str.size()) {
      const char ch = ls_str[ls_i];
      if (ch == '\n') {
        ls_iLine++;
        ls_i++;
      } else if (ch == ' ' || ch == '\t' || ch == '\r') {
        ls_i++;
      } else if (StartsWith("//")) {
        // The line's end is left in place, so that the main loop counts it.
        SkipTo("\n", false);
      } else if (StartsWith("/*")) {
        SkipTo("*/", true);
      } else if (ch == 'R' && At(1) == '"' && !IsIdentChar(Before())) {
        // After an identifier character the R is the tail of a longer name and opens no raw
        // literal here.
        Literal(&CLiteralScanner::RawLiteral);
      } else if (ch == '"') {
        // Blanks and comments above do not call EndRun, so "var a;" and "{ }" on two lines become
        // the one text "var a;{ }".
        Literal(&CLiteralScanner::PlainLiteral);
      } else if (ch == '\'' && !IsIdentChar(Before())) {
        // Character literals are skipped so that '"' does not open a string; the test of the
        // character before keeps the separator in 1'000 from opening one.
        EndRun();
        CharLiteral();
      } else {
        EndRun();
        ls_i++;
      }
    }
    // A literal at the very end of the text has nothing behind it to close its run.
    EndRun();
    return ls_ass;
  }

private:
  const std::string &ls_str;
  const std::string &ls_strFile;
  size_t ls_i = 0;
  size_t ls_iLine = 1;
  bool ls_bInRun = false;
  size_t ls_iRunLine = 0;
  std::string ls_strRun;
  std::vector<CSweepSource> ls_ass;

  char At(size_t iAhead) const { return ls_i + iAhead < ls_str.size() ? ls_str[ls_i + iAhead] : '\0'; }
  char Before() const { return ls_i > 0 ? ls_str[ls_i - 1] : '\0'; }
  bool StartsWith(const char *str) const { return ls_str.compare(ls_i, std::char_traits<char>::length(str), str) == 0; }

  void SkipTo(const char *strEnd, bool bPast) {
    // Without an end mark the rest of the text is skipped.
    const size_t iEnd = ls_str.find(strEnd, ls_i);
    const size_t iStop = iEnd == std::string::npos ? ls_str.size() : iEnd + (bPast ? std::strlen(strEnd) : 0);
    ls_iLine += size_t(std::count(ls_str.begin() + std::ptrdiff_t(ls_i), ls_str.begin() + std::ptrdiff_t(iStop), '\n'));
    ls_i = iStop;
  }

  // The line of a run's first literal names the whole run; pfRead appends its text to ls_strRun.
  void Literal(void (CLiteralScanner::*pfRead)()) {
    if (!ls_bInRun) {
      ls_bInRun = true;
      ls_iRunLine = ls_iLine;
      ls_strRun.clear();
    }
    (this->*pfRead)();
  }

  void EndRun() {
    if (!ls_bInRun) return;
    ls_bInRun = false;
    if (LooksLikeScript(ls_strRun))
      ls_ass.push_back({ls_strFile + ":" + std::to_string(ls_iRunLine), ls_strRun});
  }

  static bool LooksLikeScript(const std::string &str) {
    // "var i = 1;" passes, "a; b" does not: a semicolon is needed, and with it a brace or "var ".
    if (str.find(';') == std::string::npos) return false;
    return str.find('{') != std::string::npos || str.find("var ") != std::string::npos;
  }

  // R"delimiter( ... )delimiter"
  void RawLiteral() {
    const size_t iOpen = ls_str.find('(', ls_i + 2);
    if (iOpen == std::string::npos) {
      ls_i = ls_str.size();
      return;
    }
    // ls_i is at the R, so the delimiter starts two further on: for R"x(a)x" the closing mark is
    // )x" and the body is a. A quote or a bare ) inside the body therefore does not end it.
    const std::string strClose = ")" + ls_str.substr(ls_i + 2, iOpen - ls_i - 2) + "\"";
    const size_t iClose = ls_str.find(strClose, iOpen + 1);
    const size_t iEnd = iClose == std::string::npos ? ls_str.size() : iClose;
    const std::string strBody = ls_str.substr(iOpen + 1, iEnd - iOpen - 1);
    ls_strRun += strBody;
    // The main loop never sees the line ends inside the body, so they are counted here.
    ls_iLine += size_t(std::count(strBody.begin(), strBody.end(), '\n'));
    ls_i = iClose == std::string::npos ? ls_str.size() : iClose + strClose.size();
  }

  void PlainLiteral() {
    ls_i++;
    while (ls_i < ls_str.size() && ls_str[ls_i] != '"' && ls_str[ls_i] != '\n') {
      if (ls_str[ls_i] == '\\') {
        // Escape takes the character behind the backslash as well, so an escaped quote does not
        // end the literal.
        ls_i++;
        ls_strRun += Escape();
      } else {
        ls_strRun += ls_str[ls_i++];
      }
    }
    ls_i++;
  }

  // A backslash moves the cursor by two, so in '\'' the middle quote is not taken for the closing
  // one.
  void CharLiteral() {
    ls_i++;
    while (ls_i < ls_str.size() && ls_str[ls_i] != '\'' && ls_str[ls_i] != '\n')
      ls_i += ls_str[ls_i] == '\\' ? 2 : 1;
    ls_i++;
  }

  // The character an escape stands for; ls_i is just past the backslash.
  char Escape() {
    const char ch = At(0);
    ls_i++;
    switch (ch) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'x': {
      int i = 0;
      while (HexDigit(At(0)) >= 0) i = i * 16 + HexDigit(ls_str[ls_i++]);
      return char(i);
    }
    default:
      if (ch >= '0' && ch <= '7') {
        // At most three octal digits, as in C++: \101 goes 1, 8, 65 and gives 'A'.
        int i = ch - '0';
        for (int iDigit = 1; iDigit < 3 && At(0) >= '0' && At(0) <= '7'; iDigit++) i = i * 8 + (ls_str[ls_i++] - '0');
        return char(i);
      }
      return ch; // \\ \" \' \?
    }
  }
};

std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Files with other extensions add nothing, so a folder may hold them beside the sources.
void AddFile(const std::filesystem::path &path, std::vector<CSweepSource> &ass) {
  const std::string strExtension = path.extension().string();
  if (strExtension == ".ssc") {
    ass.push_back({path.string(), ReadFile(path)});
  } else if (strExtension == ".cpp") {
    const std::vector<CSweepSource> assLiterals = swpScriptLiterals(ReadFile(path), path.string());
    ass.insert(ass.end(), assLiterals.begin(), assLiterals.end());
  }
}

} // namespace

std::vector<CSweepSource> swpScriptLiterals(const std::string &strCpp, const std::string &strFile) {
  return CLiteralScanner(strCpp, strFile).Scan();
}

std::vector<CSweepSource> swpFindSources(const std::vector<std::string> &astrPaths) {
  std::vector<CSweepSource> ass;
  for (const std::string &strPath : astrPaths) {
    const std::filesystem::path path(strPath);
    if (!std::filesystem::is_directory(path)) {
      if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("No file or folder " + strPath);
      AddFile(path, ass);
      continue;
    }
    std::vector<std::filesystem::path> apath;
    for (const auto &entry : std::filesystem::directory_iterator(path))
      if (entry.is_regular_file()) apath.push_back(entry.path());
    // The iterator's order is unspecified. Sorting keeps the order of the modules, and so the
    // indices that --range and --stride pick, the same from run to run.
    std::sort(apath.begin(), apath.end());
    for (const std::filesystem::path &pathFile : apath) AddFile(pathFile, ass);
  }
  // The set keeps its own copy of each text, so the source can be moved out after the insertion; a
  // repeated text stays under the name of its first place.
  std::unordered_set<std::string> setTexts;
  std::vector<CSweepSource> assOnce;
  for (CSweepSource &ss : ass)
    if (setTexts.insert(ss.ss_strText).second) assOnce.push_back(std::move(ss));
  return assOnce;
}
