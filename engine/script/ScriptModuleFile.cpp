// The handler of script module definition files: the choice between the compiled file and a compilation,
// and the saving of what was compiled.

#include "engine/script/ScriptModuleFile.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/LoadStatistics.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptModuleBinary.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>

// The loader registers its declarations itself when it starts (scrRegisterScriptModuleFile), with those of
// the module: a program that starts the compiler without the engine's registrations still loads module
// files whose objects have their types.
MD_MODULE("ScriptModule");

MD_BEGIN_CLASS(CScriptModuleFile, CResourceFile, 1, 0)
MD_END_CLASS();
MD_BEGIN_CLASS(CScriptModuleFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

CScriptModuleFile::~CScriptModuleFile() {
  if (smf_bOwnsModule) memDelete(smf_pscmModule);
}

namespace {

BOOL EndsWithNoCase(const CString &str, const char *strSuffix) {
  const INDEX ct = str.Length();
  const INDEX ctSuffix = INDEX(std::strlen(strSuffix));
  if (ct < ctSuffix) return FALSE;
  const char *pch = str.ConstData() + ct - ctSuffix;
  for (INDEX i = 0; i < ctSuffix; i++) {
    if (std::tolower(UBYTE(pch[i])) != std::tolower(UBYTE(strSuffix[i]))) return FALSE;
  }
  return TRUE;
}

CString Trimmed(const CString &str) {
  const char *pchFirst = str.ConstData();
  const char *pchEnd = pchFirst + str.Length();
  while (pchFirst < pchEnd && (*pchFirst == ' ' || *pchFirst == '\t')) pchFirst++;
  while (pchEnd > pchFirst && (pchEnd[-1] == ' ' || pchEnd[-1] == '\t')) pchEnd--;
  return CString(pchFirst, INDEX(pchEnd - pchFirst));
}

CString WithoutExtension(const CString &strPath) {
  const char *str = strPath.ConstData();
  const char *pchDot = std::strrchr(str, '.');
  const char *pchSlash = std::strrchr(str, '/');
  if (pchDot == nullptr || (pchSlash != nullptr && pchDot < pchSlash)) return strPath;
  return CString(str, INDEX(pchDot - str));
}

// Whether the compiled file is older than the definition or one of the sources; the reason is logged.
// Times that can't be read count as stale: the sources are there to be compiled, and a compiled file
// whose age is unknown must not be trusted.
BOOL IsStale(const CString &strDefinition, const CString &strCompiled, const CStaticStackArray<CString> &astrSources) {
  try {
    const Time tmCompiled = filGetFileTime_t(strCompiled);
    if (filGetFileTime_t(strDefinition) > tmCompiled) {
      conLog("Compiling script module because the module definition file has been modified.\n");
      return TRUE;
    }
    for (const CString &strSource : astrSources) {
      if (filGetFileTime_t(strSource) > tmCompiled) {
        conLog("Compiling script module because a source file has been modified (%1).\n", fmtSpec(strSource, "q"));
        return TRUE;
      }
    }
  } catch (const CException &ex) {
    conLog("Compiling script module because the file times can't be read: %1\n", ex.GetMessage());
    return TRUE;
  }
  return FALSE;
}

// Reads the compiled file into the module; FALSE when it is missing, damaged or stale (the reason logged).
BOOL ReadCompiled(CScriptModule *pscm, const CString &strCompiled) {
  CLoadStatistics *pls = CLoadStatistics::Start();
  try {
    CStream strm;
    strm.Open(strCompiled, "r");
    const BOOL bRead = scrReadModuleBinary(pscm, strm);
    if (md_bReportReadStats) conInfo("%1: %2\n", strCompiled, pls->GetShortReport());
    CLoadStatistics::Destroy(pls);
    return bRead;
  } catch (const CException &ex) {
    CLoadStatistics::Destroy(pls);
    conError("%1\n", ex.GetMessage());
    return FALSE;
  }
}

} // namespace

CString scrGetCompiledModulePath(const CString &strDefinition) {
  return filGetBinarySoftPath() + WithoutExtension(strDefinition) + ".scb";
}

CString scrGetDependencyListPath(const CString &strDefinition) {
  return WithoutExtension(strDefinition) + "_dep.lst";
}

void scrReadModuleDefinition(CStream &strm, CStaticStackArray<CString> &astrSources) {
  // Names compare without regard to case; a long definition is checked against the names so far by lookup.
  std::unordered_set<std::string> setNames;
  for (const CString &str : astrSources)
    setNames.insert(std::string(strToLower(str.ConstData()).ConstData()));
  auto Add = [&](const CString &strName) {
    if (!setNames.insert(std::string(strToLower(strName.ConstData()).ConstData())).second) return;
    // Grown by its own size: by the fixed step, thousands of names would move it over and over.
    if (astrSources.Count() == astrSources.ssa_ctAllocated)
      astrSources.Resize(astrSources.ssa_ctAllocated * 2 + 16);
    astrSources.Push(strName);
  };
  while (!strm.IsAtEOF()) {
    CString strLine;
    try {
      strLine = Trimmed(strm.GetLine());
    } catch (const CException &) {
      break;
    }
    if (strLine.Length() <= 2 || std::strncmp(strLine.ConstData(), "//", 2) == 0) continue;
    if (filIsDirectory(strLine)) {
      CString strDir = strLine;
      if (!EndsWithNoCase(strDir, "/")) strDir += "/";
      CStaticStackArray<CString> astrFiles = filFindFiles(strDir, "*.*");
      for (const CString &strFile : astrFiles) {
        if (EndsWithNoCase(strFile, ".ssc")) Add(strFile);
      }
      continue;
    }
    if (EndsWithNoCase(strLine, ".ssc")) Add(strLine);
  }
}

BOOL CScriptModuleFileType::CanSave(CResourceFile *prf) { return dynamic_cast<CScriptModuleFile *>(prf) != nullptr; }

void CScriptModuleFileType::Save(CResourceFile *prf) {
  CScriptModuleFile *psmf = dynamic_cast<CScriptModuleFile *>(prf);
  if (psmf == nullptr || psmf->smf_pscmModule == nullptr) return;
  const CString strPath = scrGetCompiledModulePath(psmf->smf_pscmModule->scm_strDefinition);
  filCreateDirectory(filGetParentDir(strPath));
  CStream strm;
  strm.Open(strPath, "w");
  scrWriteModuleBinary(psmf->smf_pscmModule, strm);
}

BOOL CScriptModuleFileType::MatchesFileName(const CString &strFileName) {
  return strMatchesWildcard(strFileName.ConstData(), "*.scm");
}

BOOL CScriptModuleFileType::RecognizeStream(CStream &) { return TRUE; }

CResourceFile *CScriptModuleFileType::LoadFile(CStream &strm) {
  const CString strDefinition = strm.GetName();
  CStaticStackArray<CString> astrSources;
  scrReadModuleDefinition(strm, astrSources);
  const CString strCompiled = scrGetCompiledModulePath(strDefinition);
  BOOL bCompile = scc_bForceCompile;
  if (!filFileExists(strCompiled)) {
    conLog("Script module binary does not exist.\n");
    bCompile = scc_bAllowCompile;
  } else if (scc_bAllowCompile && !bCompile) {
    bCompile = IsStale(strDefinition, strCompiled, astrSources);
  }

  CScriptModuleFile *psmf = memNew<CScriptModuleFile>();
  try {
    CScriptModule *pscm = memNew<CScriptModule>();
    psmf->smf_pscmModule = pscm;
    psmf->smf_bOwnsModule = TRUE;
    pscm->SetDefinitionPath(strDefinition);
    pscm->AddSourceFiles(astrSources);
    if (!scc_bAllowCompile || !bCompile) {
      if (ReadCompiled(pscm, strCompiled)) {
        psmf->smf_bOwnsModule = FALSE;
        psmf->AddResource(pscm, -1);
        conLog("Script module successfully loaded.\n");
        return psmf;
      }
      if (!scc_bAllowCompile && !scc_bForceCompile) {
        conError("Script module failed to load.\n");
        errThrowF("Script module failed to load: %1", strDefinition);
      }
    }
    // A module that a failed read half filled is not reused: the compilation starts from a fresh one.
    memDelete(pscm);
    psmf->smf_pscmModule = nullptr;
    pscm = memNew<CScriptModule>();
    pscm->AddSourceFiles(astrSources);
    pscm->SetDefinitionPath(strDefinition);
    psmf->smf_pscmModule = pscm;
    psmf->smf_bOwnsModule = FALSE;
    psmf->AddResource(pscm, -1);
    pscm->scm_bNumbering = TRUE;
    try {
      scrCompileModule(pscm);
    } catch (const CException &) {
      // Reported by the compiler; the module stays without code.
    }
    if (pscm->scm_bCompiled && scc_bSaveBinary) {
      Save(psmf);
      pscm->WriteDependencyList(scrGetDependencyListPath(strDefinition));
    }
    scrReleaseNumbering(pscm);
    pscm->scm_bNumbering = FALSE;
    return psmf;
  } catch (...) {
    memDeleteObject(psmf);
    throw;
  }
}

void scrRegisterScriptModuleFile() {
  // Without its type a module file, or its module, would leave its statistics as an unknown type when it is
  // deleted and meet the resource teardown as an object without a type. The file's type is the loader's own:
  // kept, but taken out of the type table, so that no script module imports it and no metadata file names it.
  static const bool s_bTypes = [] {
    mdRunRegistrations("ScriptModule");
    for (CDataType *pdt : {CScriptModule::md_pdtClassType, CScriptModuleFile::md_pdtClassType,
                           CScriptModuleFileType::md_pdtClassType}) {
      if (pdt != nullptr) mdtUpdateType(CTypePtr(pdt), "the script module loader");
    }
    mdtUnregisterType(CScriptModuleFile::md_pdtClassType);
    return true;
  }();
  (void)s_bTypes;
  // The handler enters the handler lists when it is made; it lives as long as the process.
  static CScriptModuleFileType *s_psmft = memNew<CScriptModuleFileType>();
  (void)s_psmft;
}
