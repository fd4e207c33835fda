#pragma once
// What the benchmarks share. A benchmark times the work and its baseline in turn within each iteration and
// reports the medians, which a busy machine disturbs less than the means.

#include <algorithm>
#include <cstddef>
#include <vector>

// The middle value of a sample (the upper one of the two middle values of an even count); 0 for none. The
// sample is taken by value: the caller's order stays.
inline double benchMedian(std::vector<double> ad) {
  if (ad.empty()) return 0.0;
  const auto itMiddle = ad.begin() + std::ptrdiff_t(ad.size() / 2);
  std::nth_element(ad.begin(), itMiddle, ad.end());
  return *itMiddle;
}
