#pragma once
// CModuleLoader: the modules that an application loaded, in load order. Each entry keeps its module file
// loaded through a Ptr to the file's beacon; once released, the stock frees the file when nothing else refers
// to it, which takes the module down.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/resources/Module.h"
#include "core/resources/SmartObject.h"

struct CModuleEntry {
  CString me_strFileName;
  Ptr<CModuleBeacon> me_pmbBeacon;
};

class CModuleLoader {
public:
  CModuleLoader() = default;
  CModuleLoader(const CModuleLoader &) = delete;
  CModuleLoader &operator=(const CModuleLoader &) = delete;
  // Releases the modules, as UnloadAll.
  ~CModuleLoader();

  // Loads a module file ("Bin/EngineGui.module") and keeps it; a failure is thrown and appends nothing.
  void LoadModule(const CString &strFileName);
  // Releases the modules from the last loaded to the first.
  void UnloadAll();

  CStaticStackArray<CModuleEntry> ml_ameModules;
};
