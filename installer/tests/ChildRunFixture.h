#pragma once

// What the tests that run the packed installer as a child process share: the environment the child runs in,
// the packing of a set-up program, and the prefix's snapshot without what every run leaves on its own.

#include "core/platform/Process.h"
#include "core/platform/tests/ScopedVariable.h"
#include "installer/tests/InstallActionsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The child's environment: the offscreen window backend with no display, the prefix's own temporary and program
// folders, no faults and no input script, a known user.
struct CChildRunEnvironment {
  CScopedVariable cre_video{"TELMORA_VIDEO", "offscreen"};
  CScopedVariable cre_display{"DISPLAY", nullptr};
  CScopedVariable cre_temp{"TEMP", nullptr};
  CScopedVariable cre_programFiles{"ProgramFiles", nullptr};
  CScopedVariable cre_faults{"TELMORA_FAULTS", nullptr};
  CScopedVariable cre_script{"TELMORA_INPUT_SCRIPT", nullptr};
  CScopedVariable cre_user{"USERNAME", "tester"};
};

// Packs the installer program with a configuration folder and a payload folder into a set-up program.
inline void iatPackSetup(const std::string &strConfig, const std::string &strPayload, const std::string &strOut) {
  std::filesystem::create_directories(std::filesystem::path(strOut).parent_path());
  const char *const astrArgs[] = {TELMORA_INSTALLER_PROGRAM, strConfig.c_str(), strPayload.c_str(), strOut.c_str(),
                                  nullptr};
  ASSERT_EQ(sysWaitForProcess(sysStartProcess(TELMORA_INSTALLER_PACKER, astrArgs)), 0);
}

// The prefix without what every run of a program leaves on its own (the temporary folder, the media).
inline CTreeSnapshot iatSnapshotOfPrefix(const std::string &strPrefix) {
  CTreeSnapshot ts = iatSnapshot(strPrefix);
  for (auto it = ts.begin(); it != ts.end();) {
    const bool bOwn = it->first.rfind("Temp", 0) == 0 || it->first.rfind("Media", 0) == 0;
    it = bOwn ? ts.erase(it) : std::next(it);
  }
  return ts;
}
