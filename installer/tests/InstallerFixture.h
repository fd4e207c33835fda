#pragma once
// A test of the installer's configuration: a fresh prefix (drive C: and the registry files) with a game root
// "<prefix>/Game/" that the file system serves, a known user name, and one installer instance.

#include "core/io/tests/FileSystemFixture.h"
#include "core/platform/Threads.h"
#include "core/platform/tests/ScopedVariable.h"
#include "installer/InstallActions.h"
#include "installer/InstallerInstance.h"

#include <gtest/gtest.h>

#include <string>

class CInstallerTest : public testing::Test {
protected:
  // The thread registry, which the engine's start-up starts: an installation copies on worker threads. What an
  // earlier test's uninstallation left for its user is no item of this one's.
  CInstallerTest() {
    thrStartMultiThreading();
    insForgetKeptItems();
  }

  // A file of the game root; its engine name is strName.
  void WriteRoot(const std::string &strName, const std::string &strText) const {
    it_fs.Folder().Write("Game/" + strName, strText);
  }
  // A file anywhere in the prefix, which is drive C:.
  void WritePrefix(const std::string &strName, const std::string &strText) const {
    it_fs.Folder().Write(strName, strText);
  }
  std::string Get(const char *strName) const { return it_inst.GetVariable(strName).ConstData(); }

  CScopedVariable it_user{"USERNAME", "tester"};
  CTestFileSystem it_fs;
  CInstallerInstance it_inst;
};
