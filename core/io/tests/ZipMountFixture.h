#pragma once
// A test with a fresh folder as the root directory and an empty archive index, for the tests that mount
// archives made by CZipWriter.

#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/io/ZipArchive.h"
#include "core/testing/TempDir.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CZipMountTest : public testing::Test {
public:
  // The whole entry, read through an archive stream in one read.
  static std::string ReadEntry(const char *strName) {
    CStream strm;
    strm.OpenFromZip(strName);
    std::string str(size_t(strm.GetSize()), '\0');
    strm.Read(str.data(), SLONG(str.size()));
    return str;
  }

protected:
  void SetUp() override {
    zipUnmountAll();
    zmt_strOldRoot = filGetRootDirectory();
    filSetRootDirectory(CString((zmt_td.Path() + "/").c_str()));
  }
  void TearDown() override {
    zipUnmountAll();
    filSetRootDirectory(zmt_strOldRoot);
  }

  void WriteFile(const std::string &strName, const std::string &strBytes) { zmt_td.Write(strName, strBytes); }

  // Adds the files in order and builds the index; the mounting error's text, empty when there was none.
  std::string Mount(const std::vector<std::string> &astrFiles) {
    for (const std::string &strFile : astrFiles) zipAddGroupFile(CString(strFile.c_str()));
    return tstMessageOf([] { zipBuildArchiveIndex(); });
  }

  CTempDir zmt_td;
  CString zmt_strOldRoot;
};
