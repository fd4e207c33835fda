#pragma once
// A fresh folder that is also the Windows prefix (drive C:), a program file at "<folder>/Game/Bin/telmora"
// and the file system started on it, so the root directory is "<folder>/Game/"; and a test built on it. The
// archive index starts empty and is emptied again at the end.

#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/io/ZipArchive.h"
#include "core/platform/ProgramInfo.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// The file system started while it lives; the program path and the root directory are cleared when it goes.
class CTestFileSystem {
public:
  CTestFileSystem() {
    tfs_td.Write("Game/Bin/telmora", "program");
    Start("Game/Bin/telmora", "nozips");
  }
  ~CTestFileSystem() {
    zipUnmountAll();
    sysSetProgramPath("");
    filSetRootDirectory("");
  }
  CTestFileSystem(const CTestFileSystem &) = delete;
  CTestFileSystem &operator=(const CTestFileSystem &) = delete;

  // Starts the file system again for a program file inside the folder.
  void Start(const std::string &strProgram, const char *strOptions) {
    zipUnmountAll();
    sysSetProgramPath(Host(strProgram));
    filStartup(Host(strProgram), strOptions);
  }
  // The host path of a file inside the folder.
  CString Host(const std::string &strRelative) const { return CString(tfs_td.File(strRelative).c_str()); }
  const CTempDir &Folder() const { return tfs_td; }

private:
  CTempDir tfs_td{true};
};

class CFileSystemTest : public testing::Test {
protected:
  void TearDown() override { fil_bPreferZips = FALSE; }

  void Start(const std::string &strProgram, const char *strOptions) { fst_fs.Start(strProgram, strOptions); }
  CString Host(const std::string &strRelative) const { return fst_fs.Host(strRelative); }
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

  CTestFileSystem fst_fs;
  const CTempDir &fst_td = fst_fs.Folder();
};
