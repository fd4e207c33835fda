#pragma once
// A 32-bit stamp that data sources keep to tell whether what a view shows is still current: the view
// compares the stamp with the data source of its data path.

#include "core/base/Types.h"

#include <cstdint>
#include <type_traits>

class CUpdateCounter {
public:
  void Reset() { uc_ulStamp = ULONG(-1); }
  void Increment() { uc_ulStamp++; }

  // True when the stamp equals the path's data source (its root) taken as a 32-bit value. A template so that
  // the graphics layer need not know the GUI's data paths.
  template <class DataPath> BOOL Matches(const DataPath &dp) const {
    const auto root = dp.GetRoot();
    ULONG ulRoot;
    if constexpr (std::is_pointer_v<decltype(root)>) {
      ulRoot = ULONG(reinterpret_cast<std::uintptr_t>(root));
    } else {
      ulRoot = ULONG(root);
    }
    return ulRoot == uc_ulStamp;
  }

private:
  ULONG uc_ulStamp = ULONG(-1);
};
