#include "core/resources/DynamicLoader.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/platform/HostFiles.h"
#include "core/platform/SharedLibrary.h"

CString modGetEntryPointName(const CString &strModuleFile, const char *strSuffix) {
  // "$" marks a library outside the file system ("$amp11lib.dll"); it is no part of a symbol's name.
  CString strName = strFileName(strModuleFile);
  if (strName.ConstData()[0] == '$') strName = CString(strName.ConstData() + 1);
  return strName + strSuffix;
}

CDynamicLoader *CDynamicLoader::Create() { return memNew<CDynamicLoader>(); }

CDynamicLoader::CDynamicLoader() : dl_hLibrary(nullptr) {}

CDynamicLoader::~CDynamicLoader() { Unload(); }

void CDynamicLoader::Load(const CString &strFileName) {
  if (sysFindStaticSymbol(modGetEntryPointName(strFileName, "_Startup_t")) != nullptr) return;
  Unload();
  const ULONG ulOldMode = sysSetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const CString strSystemPath = filGetSystemPath(strFileName);
  CString strError;
  dl_hLibrary = sysLoadLibrary(strSystemPath, strError);
  sysSetErrorMode(ulOldMode);
  if (dl_hLibrary != nullptr) return;
  // A library that is there and does not load (a missing dependency, a wrong format) is a fault whose host
  // reason is worth keeping beside the engine's message. One that is not there may be optional (the
  // force-feedback wrapper, which this platform lacks): the caller knows, and reports the message.
  ULONG ulAttributes = 0;
  if (sysGetFileAttributes(strSystemPath, ulAttributes)) conWarning("%1\n", strError);
  throw CSimpleException(strPrintF(strTranslate("VODODynamicLoader.ModuleNotFound=Dynamic module %1 not found!"),
                                   fmtSpec(strSystemPath, "q")));
}

void CDynamicLoader::Unload() {
  if (dl_hLibrary == nullptr) return;
  sysFreeLibrary(dl_hLibrary);
  dl_hLibrary = nullptr;
}

FStaticFunction CDynamicLoader::GetSymbol(const CString &strName) {
  FStaticFunction pf = FindSymbol(strName);
  if (pf == nullptr && dl_hLibrary != nullptr) {
    throw CSimpleException(
        strPrintF(strTranslate("VODODynamicLoader.SymbolNotFound=Symbol %1 not found!"), fmtSpec(strName, "q")));
  }
  return pf;
}

BOOL CDynamicLoader::IsLoaded() { return dl_hLibrary != nullptr; }

BOOL CDynamicLoader::IsAvailable(const CString &strFileName) {
  if (sysFindStaticSymbol(modGetEntryPointName(strFileName, "_Startup_t")) != nullptr) return TRUE;
  ULONG ulAttributes = 0;
  return sysGetFileAttributes(filGetSystemPath(strFileName), ulAttributes);
}

FStaticFunction CDynamicLoader::FindSymbol(const CString &strName) {
  if (dl_hLibrary == nullptr) return sysFindStaticSymbol(strName);
  return reinterpret_cast<FStaticFunction>(sysGetLibrarySymbol(dl_hLibrary, strName.ConstData()));
}
