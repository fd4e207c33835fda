#pragma once
// What the installer's targets stand on: the core's metadata, the "Installer" module's types (its actions
// and record are typed objects, freed through their type's record) and the game root of FuzzFiles.cpp.

#include "fuzz/FuzzTarget.h"

#include "core/meta/Registration.h"

inline void fuzStartInstaller() {
  fuzRegisterMetadata();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("Installer");
    return true;
  }();
  (void)s_bRegistered;
  fuzStartGameRoot();
}
