#pragma once
// Script module files: a definition file ".scm" lists a module's sources (".ssc"); loading it reads the
// module's compiled file (".scb") when that is usable, or compiles the sources and saves the compiled file
// and the dependency list ("_dep.lst"), as the loader's console switches allow.
//
// The compiled file of a definition D lies in the program's directory under D's own path: "Levels/Intro.scm"
// gives "Bin/Levels/Intro.scb", so two definitions of one name in different folders never share one.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceFileType.h"

class CScriptModule;
class CStream;

class CScriptModuleFile : public CResourceFile {
  MD_DECLARE_CLASS(CScriptModuleFile)
public:
  CScriptModule *smf_pscmModule = nullptr; // owned while it is not one of the file's resources
  BOOL smf_bOwnsModule = FALSE;

  CScriptModuleFile() = default;
  ~CScriptModuleFile() override;
};

class CScriptModuleFileType : public CResourceFileType {
  MD_DECLARE_CLASS(CScriptModuleFileType)
public:
  BOOL CanSave(CResourceFile *prf) override;
  // Writes the compiled module file of the file's module.
  void Save(CResourceFile *prf) override;
  BOOL MatchesFileName(const CString &strFileName) override;
  BOOL RecognizeStream(CStream &strm) override;
  // A module that can be neither read nor compiled is a failure: logged "Script module failed to load." and
  // thrown, with nothing left behind.
  CResourceFile *LoadFile(CStream &strm) override;
  // Compiling uses the compiler's and the machine's globals, which belong to the main thread.
  BOOL LoadsOnMainThreadOnly() override { return TRUE; }
};

// Makes the handler of module definition files once; later calls do nothing.
void scrRegisterScriptModuleFile();

// The paths that belong to a definition file.
CString scrGetCompiledModulePath(const CString &strDefinition);
CString scrGetDependencyListPath(const CString &strDefinition);
// The sources a definition lists, appended to the list in their order (see the file's comment for the rules).
void scrReadModuleDefinition(CStream &strm, CStaticStackArray<CString> &astrSources);
