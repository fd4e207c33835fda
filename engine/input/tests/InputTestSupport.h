#pragma once
// What the input tests share: the core's and the engine's metadata registered once per process.

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

inline void inptRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}
