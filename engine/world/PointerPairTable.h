#pragma once
// Pairs of pointers, looked up by either side.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"

#include <utility>
#include <vector>

class CPointerPairTable {
public:
  void Add(void *p1, void *p2) {
    if (p1 != p2) ppt_aPairs.emplace_back(p1, p2);
  }
  void RemoveByFirst(void *p) { std::erase_if(ppt_aPairs, [p](const auto &pr) { return pr.first == p; }); }
  void RemoveBySecond(void *p) { std::erase_if(ppt_aPairs, [p](const auto &pr) { return pr.second == p; }); }
  void GetFirstsBySecond(void *p, CStaticStackArray<void *> &ap) const {
    for (const auto &pr : ppt_aPairs) {
      if (pr.second == p) ap.Push(pr.first);
    }
  }

private:
  std::vector<std::pair<void *, void *>> ppt_aPairs;
};
