#pragma once
// The resource file of a loaded module ("Bin/Name.module") and its file-type handler. Loading the file maps
// the module to its code (CDynamicLoader), runs its start function, which registers the module's metadata and
// adds the module's beacon, and starts the module's services at the levels their groups have reached.
//
// A module linked into the program publishes its entry points in the static symbol table, in a source file of
// its own:
//
//   void EngineGui_Startup_t(CDynamicModuleFile *pdmf) {
//     modRegisterModule("EngineGui");
//     modAddModuleBeacon(pdmf);
//   }
//   const CStaticSymbol g_ssStartup("EngineGui_Startup_t", reinterpret_cast<FStaticFunction>(&EngineGui_Startup_t));
//
// A shared library exports the same names with C linkage.
//
// Destroying the file takes the module down in the reverse order, and everything of the module goes before its
// code does: its services stop, its clean-up function runs, its resources are deleted, then the library is
// freed.

#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceFileType.h"

class CDynamicLoader;
class CDynamicModuleFile;
class CModule;

// The module's entry points, "<Name>_Startup_t" and "<Name>_Cleanup" (the clean-up is optional).
using FModuleStartup = void (*)(CDynamicModuleFile *pdmf);
using FModuleCleanup = void (*)(CDynamicModuleFile *pdmf);

class CDynamicModuleFile : public CResourceFile {
  MD_DECLARE_CLASS(CDynamicModuleFile)
public:
  CDynamicLoader *dmf_pdlLoader; // owned
  FModuleStartup dmf_pfStartup;
  FModuleCleanup dmf_pfCleanup;  // null when the module has none
  CModule *dmf_pmodModule;       // the module whose services the load started; null when none was found

  CDynamicModuleFile();
  ~CDynamicModuleFile() override;
};

// Recognises "*.module" files and loads them on the main thread only; saves nothing.
class CDynamicModuleFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CDynamicModuleFileType)
public:
  BOOL CanSave(CResourceFile *prf) override;
  void Save(CResourceFile *prf) override;
  BOOL MatchesFileName(const CString &strFileName) override;
  BOOL RecognizeStream(CStream &strm) override;
  CResourceFile *LoadFile(CStream &strm) override;
  // A module's start hook registers metadata and services, which belong to the main thread.
  BOOL LoadsOnMainThreadOnly() override { return TRUE; }
};

// Creates and registers the handler of module files, once (the core's start-up does it after the handler of
// resource files); later calls do nothing. The class CDynamicModuleFile is registered with the metadata of
// the "Core" module.
void modRegisterDynamicModuleFileType();
