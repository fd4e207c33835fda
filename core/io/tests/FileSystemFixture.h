#pragma once
// A test with a fresh folder that is also the Windows prefix (drive C:), a program file at
// "<folder>/Game/Bin/telmora" and the file system started on it, so the root directory is "<folder>/Game/".
// The archive index starts empty and is emptied again at the end.

#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/io/ZipArchive.h"
#include "core/platform/ProgramInfo.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>

class CFileSystemTest : public testing::Test {
protected:
  void SetUp() override {
    zipUnmountAll();
    fst_td.Write("Game/Bin/telmora", "program");
    Start("Game/Bin/telmora", "nozips");
  }
  void TearDown() override {
    zipUnmountAll();
    sysSetProgramPath("");
    filSetRootDirectory("");
    fil_bPreferZips = FALSE;
  }

  // Starts the file system again for a program file inside the folder.
  void Start(const std::string &strProgram, const char *strOptions) {
    zipUnmountAll();
    sysSetProgramPath(Host(strProgram));
    filStartup(Host(strProgram), strOptions);
  }

  // The host path of a file inside the folder.
  CString Host(const std::string &strRelative) const { return CString(fst_td.File(strRelative).c_str()); }
  std::string Root() const { return fst_td.File("Game/"); }
  std::string Prefix() const { return fst_td.Path(); }

  void Write(const std::string &strRelative, const std::string &strBytes) const { fst_td.Write(strRelative, strBytes); }
  std::string Read(const std::string &strRelative) const { return fst_td.Read(strRelative); }

  // The whole file opened by engine name.
  static std::string ReadByName(const char *strName) {
    CStream strm;
    strm.Open(strName, "r");
    std::string str(size_t(strm.GetSize()), '\0');
    if (!str.empty()) strm.Read(str.data(), SLONG(str.size()));
    return str;
  }

  CTempDir fst_td{true};
};
