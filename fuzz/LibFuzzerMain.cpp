// The libFuzzer entry of a fuzz program: the program links exactly one target.

#include "fuzz/FuzzTarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubData, size_t ctBytes) {
  static const CFuzzTarget &s_ft = [] () -> const CFuzzTarget & {
    if (fuzGetTargets().size() != 1) {
      std::fprintf(stderr, "A fuzz program links one target, this one %zu.\n", fuzGetTargets().size());
      std::abort();
    }
    return fuzGetTargets().front();
  }();
  fuzRunInput(s_ft, pubData, ctBytes);
  return 0;
}
