#pragma once
// Pictures that tests save for people to look at: what a bake or a canvas came out as. They are written
// into the folder TELMORA_TEST_SCREENS names, which keeps them, or else into the test's temporary folder.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/io/FileSystem.h"
#include "engine/gfx/TgaFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The host path a picture of this name (".tga" added) is saved under; its folder is made on the way.
inline std::string gfxtTestPicturePath(const std::string &strName) {
  const char *strKeep = std::getenv("TELMORA_TEST_SCREENS");
  const std::filesystem::path pathFolder = strKeep != nullptr && *strKeep != 0
                                               ? std::filesystem::path(strKeep)
                                               : std::filesystem::path(::testing::TempDir());
  std::error_code ec;
  std::filesystem::create_directories(pathFolder, ec);
  return (pathFolder / (strName + ".tga")).string();
}

// "<suite>.<test>" of the running test, with a suffix.
inline std::string gfxtCurrentTestName(const std::string &strSuffix = "") {
  const ::testing::TestInfo *pti = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(pti->test_suite_name()) + "." + pti->name() + strSuffix;
}

// Saves width x height COLORs, top row first, with their alpha; returns the host path.
inline std::string gfxtSaveTestPicture(const std::string &strName, const COLOR *pcol, PIX pixWidth,
                                       PIX pixHeight) {
  const std::string strPath = gfxtTestPicturePath(strName);
  texSaveTGA(filGetEnginePath(CString(strPath.c_str())), pcol, pixWidth, pixHeight, TRUE);
  return strPath;
}
