#pragma once
// Modules: named bodies of code and metadata. "Core" and "Engine" are part of the program; others are loaded
// on demand from module files such as "Bin/EngineGui.module" (ModuleLoader.h). Every global declared while a
// module is being registered (console variables, console functions, services) belongs to it.
//
// Registering a module's metadata:
//
//   modBeginModule("EngineGui");      // the module exists and is current
//   mdRunRegistrations("EngineGui");  // its classes, globals and services
//   modEndModule();                   // no current module
//
// which modRegisterModule does in one call. Modules live until the process ends; the list of modules is
// changed only by registration, on the main thread.

#include "core/base/Ident.h"
#include "core/resources/Resource.h"

// A module record: a resource that carries the module's name.
class CModule : public CResource {
  MD_DECLARE_CLASS(CModule)
public:
  IDENT mod_idName;
};

// The marker resource of a module file: every module file holds one as resource 1000 named "Beacon", and
// holding a Ptr to it keeps the file, and with it the module, loaded.
class CModuleBeacon : public CResource {
  MD_DECLARE_CLASS(CModuleBeacon)
};

inline constexpr INDEX MOD_BEACON_ID = 1000;
inline constexpr const char *MOD_BEACON_NAME = "Beacon";

// Makes a module of that name, makes it current and appends it to the module list.
CModule *modBeginModule(const char *strName);
// Clears the current module.
void modEndModule();
// The module being registered, or null.
CModule *modGetCurrentModule();
// The first module whose name equals the text (as identifiers, so with case); null when none.
CModule *modFindModule(const char *strName);
// Opens a module, runs its metadata registrations and closes it; returns the module.
CModule *modRegisterModule(const char *strName);
// Adds a new beacon to a module's file as resource 1000 named "Beacon": what a module's start function does
// once its metadata is registered.
CModuleBeacon *modAddModuleBeacon(CResourceFile *prf);
