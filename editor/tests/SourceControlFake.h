#pragma once
// A stand-in for the source-control client: a program named "p4" in a folder of its own that goes in front of
// the search path while the fake lives. It records the arguments of its last run, prints the canned output a
// test gives it and ends with the exit code the test sets.

#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

class CSourceControlFake {
public:
  CSourceControlFake() {
    const std::string strProgram = scf_dir.Write("p4", "#!/bin/sh\n"
                                                      "d=$(dirname \"$0\")\n"
                                                      "printf '%s\\0' \"$@\" > \"$d/args\"\n"
                                                      "cat \"$d/canned\"\n"
                                                      "exit $(cat \"$d/exitcode\")\n");
    std::filesystem::permissions(strProgram, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    SetOutput("");
    SetExitCode(0);
  }
  CSourceControlFake(const CSourceControlFake &) = delete;
  CSourceControlFake &operator=(const CSourceControlFake &) = delete;

  void SetOutput(const std::string &strBytes) { scf_dir.Write("canned", strBytes); }
  void SetExitCode(int iCode) { scf_dir.Write("exitcode", std::to_string(iCode) + "\n"); }
  // Forgets the last run, so that a test can tell that the client did not run again.
  void ForgetRun() { std::filesystem::remove(scf_dir.File("args")); }
  bool Ran() const { return std::filesystem::exists(scf_dir.File("args")); }
  // The arguments of the last run, each whole.
  std::vector<std::string> Arguments() const {
    const std::string strRecord = scf_dir.Read("args");
    std::vector<std::string> astr;
    size_t iStart = 0;
    for (size_t i = 0; i < strRecord.size(); i++) {
      if (strRecord[i] != '\0') continue;
      astr.push_back(strRecord.substr(iStart, i - iStart));
      iStart = i + 1;
    }
    return astr;
  }
  const std::string &Folder() const { return scf_dir.Path(); }

private:
  CTempDir scf_dir;
  CScopedVariable scf_svPath{"PATH", (scf_dir.Path() + ":/usr/bin:/bin").c_str()};
};
