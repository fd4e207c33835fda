#include "core/platform/SharedLibrary.h"

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<ULONG> g_ulErrorMode{0};

} // namespace

HLIBRARY sysLoadLibrary(const CString &strHostPath, CString &strError) {
  strError.Clear();
  // Resolved at once, so that a library with a missing dependency fails here and not at its first call; kept
  // local, so that two modules may export entry points of the same name.
  HLIBRARY hLibrary = dlopen(strHostPath.ConstData(), RTLD_NOW | RTLD_LOCAL);
  if (hLibrary == nullptr) {
    const char *strReason = dlerror();
    strError = strReason != nullptr ? strReason : "unknown error";
  }
  return hLibrary;
}

void sysFreeLibrary(HLIBRARY hLibrary) {
  if (hLibrary == nullptr) return;
  dlclose(hLibrary);
}

void *sysGetLibrarySymbol(HLIBRARY hLibrary, const char *strName) {
  if (hLibrary == nullptr || strName == nullptr) return nullptr;
  return dlsym(hLibrary, strName);
}

ULONG sysSetErrorMode(ULONG ulMode) { return g_ulErrorMode.exchange(ulMode); }

ULONG sysGetErrorMode() { return g_ulErrorMode.load(); }
