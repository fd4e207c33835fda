#pragma once
// CDynamicLoader: maps a module file to its code. A module linked into the program publishes its entry
// points in the static symbol table ("<Name>_Startup_t", "<Name>_Cleanup"), and then nothing is loaded; any
// other module is a shared library beside the program ("Bin/Name.module" is Name.so there), loaded and asked
// for its symbols by name.

#include "core/base/StaticSymbol.h"
#include "core/base/String.h"
#include "core/base/Types.h"

class CDynamicLoader {
public:
  // A new loader with no library.
  static CDynamicLoader *Create();

  CDynamicLoader();
  CDynamicLoader(const CDynamicLoader &) = delete;
  CDynamicLoader &operator=(const CDynamicLoader &) = delete;
  // Frees the library when there is one.
  virtual ~CDynamicLoader();

  // Loads nothing for a module whose start function is in the static symbol table; otherwise loads the
  // library of the module file, and throws "Dynamic module ... not found!" when it cannot. The process error
  // mode is the same afterwards as before.
  virtual void Load(const CString &strFileName);
  virtual void Unload();
  // With a library, its symbol, and a missing one is thrown; without, the static symbol table's entry or
  // null.
  virtual FStaticFunction GetSymbol(const CString &strName);
  // True when a library is held.
  virtual BOOL IsLoaded();
  // Whether the module is on this system at all: linked into the program, or its library file is there (it
  // may still fail to load). An optional module that is not there is no fault of its loading.
  virtual BOOL IsAvailable(const CString &strFileName);

  // The same lookup as GetSymbol, but a symbol that the library lacks gives null: for optional entry points.
  FStaticFunction FindSymbol(const CString &strName);

  void *dl_hLibrary; // null when the module is linked into the program or nothing is loaded
};

// The name of a module's entry point: the module file's base name (without a leading "$") followed by the
// suffix.
CString modGetEntryPointName(const CString &strModuleFile, const char *strSuffix);
