#pragma once
// The registry of declared globals: console variables, console and script-callable functions, service
// descriptors, and the globals of compiled scripts. A name maps to a record that gives the global's address
// and data type; the most recent declaration of a name is the one found.
//
// The registry has no lock: declarations, lookups and script modules all run on the main thread.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/TypePtr.h"

// A module record. It is a resource, so the resource layer defines it (core/resources/Module.h); the registry
// and the service manager keep it by pointer and read its name through the hook below.
class CModule;
MD_DECLARE_TYPE_NAME(CModule, "CModule");

// Record flags with a meaning that the registry's users read; the registry only stores them. Native
// declarations use 6 for the user's settings, 2 for diagnostic variables and functions, 0 for services.
inline constexpr ULONG MGF_COMPLETION = 0x2; // offered by the script shell's name completion
inline constexpr ULONG MGF_SCRIPT = 0x8;     // declared by a compiled script

// One declared global.
class CMetaGlobal {
public:
  IDENT mg_idName;     // the key of the registry ("fil_bPreferZips", "_svc_WorkPanel", "CFoo::Bar")
  IDENT mg_idAlias;    // a short name, command or caption; usually empty
  void *mg_pAddress;   // the variable, the service descriptor or the call stub; null for a script global
  INDEX mg_iCodePosition; // position of a script function in its module's code; -1 for native ones
  CTypePtr mg_tpType;  // the variable's type, "CService", or the CDataType_Function of a function
  CModule *mg_pmodModule; // the declaring module
  ULONG mg_ulFlags;
  INDEX mg_iReserved;  // -1

  CMetaGlobal();
  // A null module means the module being registered now; a null alias the empty identifier.
  CMetaGlobal(const char *strName, void *pAddress, INDEX iCodePosition, const CTypePtr &tpType, CModule *pmod,
              ULONG ulFlags, const char *strAlias);
  ~CMetaGlobal();
  CMetaGlobal(const CMetaGlobal &) = delete;
  CMetaGlobal &operator=(const CMetaGlobal &) = delete;
};

// There is no test for an existing name; unregistering a record that is not registered does nothing.
void mdRegisterGlobal(CMetaGlobal *pmg);
void mdUnregisterGlobal(CMetaGlobal *pmg);

// Lookup; null when nothing is declared. The text forms return null for a null or empty text. The alias
// lookups give the first record in declaration order.
CMetaGlobal *mdFindGlobalByIdent(IDENT idName);
CMetaGlobal *mdFindGlobal(const char *strName);
CMetaGlobal *mdFindGlobalByAlias(IDENT idAlias);
CMetaGlobal *mdFindGlobalByAliasName(const char *strAlias);

// The records in declaration order, created on first use.
CStaticStackArray<CMetaGlobal *> &mdGetGlobals();
// An empty record list with grow step 16.
CStaticStackArray<CMetaGlobal *> *mdNewGlobalList();

// The module whose metadata is being registered, which records declared without a module belong to. The
// module layer installs its query here; without it records get no module. Returns the previous hook.
using FCurrentModuleHook = CModule *(*)();
FCurrentModuleHook mdSetCurrentModuleHook(FCurrentModuleHook pfHook);
CModule *mdGetCurrentModule();

// The name of a module: the resource layer installs its query here. Null, or no hook, gives the empty
// identifier. Returns the previous hook.
using FModuleNameHook = IDENT (*)(const CModule *pmod);
FModuleNameHook mdSetModuleNameHook(FModuleNameHook pfHook);
IDENT mdGetModuleName(const CModule *pmod);
