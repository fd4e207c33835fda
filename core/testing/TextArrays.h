#pragma once
// The texts of an engine array of CStrings (CStaticArray, CStaticStackArray) as standard strings, so that a
// test can compare them whole: in their order, or sorted where the order is not the point.

#include "core/base/String.h"

#include <algorithm>
#include <string>
#include <vector>

template <class A> std::vector<std::string> tstTexts(const A &astr) {
  std::vector<std::string> astrOut;
  for (const CString &str : astr) astrOut.emplace_back(str.ConstData());
  return astrOut;
}

template <class A> std::vector<std::string> tstSortedTexts(const A &astr) {
  std::vector<std::string> astrOut = tstTexts(astr);
  std::sort(astrOut.begin(), astrOut.end());
  return astrOut;
}
