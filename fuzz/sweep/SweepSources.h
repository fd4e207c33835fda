#pragma once
// The script sources that the sweep of one-field changes compiles: the ".ssc" files of the corpora, and the
// sources that the script tests hold as C++ string literals, taken from the test files themselves so that
// each source has one copy, the one its test runs.

#include <string>
#include <vector>

struct CSweepSource {
  std::string ss_strName; // the file, or the test file and the line where the literal starts ("File.cpp:12")
  std::string ss_strText;
};

// The sources that the paths name: a folder gives its ".ssc" and ".cpp" files in name order, a ".ssc" file
// its text, a ".cpp" file the string literals in it that read as script sources. A text found twice is
// kept once, under its first name. An unreadable path throws std::runtime_error.
std::vector<CSweepSource> swpFindSources(const std::vector<std::string> &astrPaths);

// The string literals of a C++ text, each run of literals that only spaces and comments part joined into
// one (as the compiler joins them), with escapes and raw literals read as the compiler reads them; only
// those that look like script code (a statement's ';' and a block or a variable) are kept. A literal built
// up at run time from pieces yields its pieces, which mostly do not compile.
std::vector<CSweepSource> swpScriptLiterals(const std::string &strCpp, const std::string &strFile);
