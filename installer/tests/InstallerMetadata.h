#pragma once
// The metadata that the installer's pages and records are created through: the core's, the engine's, the
// GUI's, the installer's and that of the test pages, registered once per process and linked.

#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"

inline void itRegisterMetadata() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("EngineGui");
    mdRunRegistrations("Installer");
    mdRunRegistrations("InstallerTests");
    mdtUpdateTypes();
    return true;
  }();
  (void)s_bDone;
}
