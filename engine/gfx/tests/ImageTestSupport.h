#pragma once
// What the picture and texture-content tests share: a fresh folder for the files a test writes, reached by
// engine path, and a catcher of the engine's exceptions.

#include "core/base/Exception.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/io/FileSystem.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CImageFileTest : public testing::Test {
protected:
  // The engine path of a file in the test's folder.
  CString Name(const std::string &strRelative) const {
    return filGetEnginePath(CString(ift_td.File(strRelative).c_str()));
  }
  void WriteBytes(const std::string &strRelative, const std::vector<UBYTE> &aub) const {
    ift_td.Write(strRelative, std::string(aub.begin(), aub.end()));
  }
  std::vector<UBYTE> ReadBytes(const std::string &strRelative) const {
    const std::string str = ift_td.Read(strRelative);
    return std::vector<UBYTE>(str.begin(), str.end());
  }

  CTempDir ift_td{true};
};

// The message of the CException that the call throws; empty when it throws none.
template <class Call> std::string CaughtMessage(Call call) {
  try {
    call();
  } catch (const CException &ex) {
    return ex.GetMessage();
  }
  return "";
}

// Little-endian fields appended to a byte vector.
inline void PutByte(std::vector<UBYTE> &aub, ULONG ul) {
  aub.push_back(UBYTE(ul));
}
inline void PutWord(std::vector<UBYTE> &aub, ULONG ul) {
  aub.push_back(UBYTE(ul));
  aub.push_back(UBYTE(ul >> 8));
}
inline void PutLong(std::vector<UBYTE> &aub, ULONG ul) {
  PutWord(aub, ul & 0xFFFF);
  PutWord(aub, ul >> 16);
}
// A pixel as blue, green, red and, with four bytes, alpha.
inline void PutPixel(std::vector<UBYTE> &aub, COLOR col, INDEX ctBytes) {
  for (INDEX i = 0; i < ctBytes; i++)
    aub.push_back(UBYTE(col >> (8 * i)));
}
