// The helper of the targets that read metadata.

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "fuzz/FuzzTarget.h"

void fuzRegisterMetadata() {
  static const bool s_bRegistered = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bRegistered;
}
