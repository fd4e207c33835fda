#pragma once
// A buffer of 32-bit words kept between calls, so that repeated bakes of similar sizes do not map and fault
// in fresh pages every time. One call that needed far more than the ones around it would otherwise pin its
// peak for the life of the thread: a request much smaller than what is held lets the storage go first.

#include "core/base/Types.h"

#include <cstddef>
#include <vector>

class CScratchWords {
public:
  // Storage is released when it is over this many bytes and over SHRINK_RATIO times the request.
  static constexpr size_t KEEP_BYTES = size_t(1) << 20;
  static constexpr size_t SHRINK_RATIO = 4;

  // At least ctWords words, their contents undefined; valid until the next call.
  COLOR *Get(size_t ctWords) {
    const size_t ctHeld = sw_acol.capacity();
    if (ctHeld * sizeof(COLOR) > KEEP_BYTES && ctHeld / SHRINK_RATIO > ctWords) {
      std::vector<COLOR>().swap(sw_acol);
    }
    if (sw_acol.size() < ctWords) sw_acol.resize(ctWords);
    return sw_acol.data();
  }
  // The words held now, for seeing that a peak was let go.
  size_t Capacity() const { return sw_acol.capacity(); }

private:
  std::vector<COLOR> sw_acol;
};
