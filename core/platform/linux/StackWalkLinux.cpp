#include "core/platform/StackWalk.h"

#include "core/platform/HostCrash.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>

namespace {

constexpr INDEX MAX_CAPTURED_FRAMES = 256;
constexpr size_t FIRST_PAGE = 4096;

void CopyText(char *strBuffer, size_t ctBuffer, const char *strText) {
  const size_t ctText = std::strlen(strText);
  const size_t ctCopy = ctText < ctBuffer ? ctText : ctBuffer - 1;
  std::memcpy(strBuffer, strText, ctCopy);
  strBuffer[ctCopy] = 0;
}

// The 1-based number of the loadable segment that holds a module-relative address; 0 when none holds it. The
// program headers are read only when they lie in the first page of the mapping, which holds the ELF header
// that dladdr found mapped.
ULONG FindSegment(const void *pMapStart, UQUAD uqAddress) {
  const auto *pHeader = static_cast<const ElfW(Ehdr) *>(pMapStart);
  if (std::memcmp(pHeader->e_ident, ELFMAG, SELFMAG) != 0) return 0;
  if (pHeader->e_phentsize != sizeof(ElfW(Phdr))) return 0;
  if (pHeader->e_phoff + size_t(pHeader->e_phnum) * sizeof(ElfW(Phdr)) > FIRST_PAGE) return 0;
  const auto *aSegments =
      reinterpret_cast<const ElfW(Phdr) *>(static_cast<const char *>(pMapStart) + pHeader->e_phoff);
  ULONG ulNumber = 0;
  for (INDEX i = 0; i < pHeader->e_phnum; i++) {
    const ElfW(Phdr) &seg = aSegments[i];
    if (seg.p_type != PT_LOAD) continue;
    ulNumber++;
    if (uqAddress >= seg.p_vaddr && uqAddress - seg.p_vaddr < seg.p_memsz) return ulNumber;
  }
  return 0;
}

} // namespace

// Not inlined, so that its own return address is the caller's.
__attribute__((noinline)) void sysCaptureStack(void **apBuffer, INDEX ctCount, INDEX ctSkip) {
  if (apBuffer == nullptr || ctCount <= 0) return;
  for (INDEX i = 0; i < ctCount; i++)
    apBuffer[i] = nullptr;
  if (ctSkip < 0) ctSkip = 0;
  void *apFrames[MAX_CAPTURED_FRAMES];
  const INDEX ctFrames = backtrace(apFrames, MAX_CAPTURED_FRAMES);
  // The caller's frame is found by its return address rather than counted: a sanitizer's wrapper around
  // backtrace adds a frame of its own.
  void *pvCallerReturn = __builtin_return_address(0);
  INDEX iFirst = 1;
  for (INDEX i = 0; i < ctFrames; i++) {
    if (apFrames[i] == pvCallerReturn) {
      iFirst = i;
      break;
    }
  }
  for (INDEX i = iFirst + ctSkip, iOut = 0; i < ctFrames && iOut < ctCount; i++, iOut++)
    apBuffer[iOut] = apFrames[i];
}

bool sysGetLogicalAddress(const void *pAddress, CLogicalAddress &la) {
  la.la_strModule[0] = 0;
  la.la_ulSection = 0;
  la.la_uqOffset = 0;
  Dl_info info = {};
  link_map *pModule = nullptr;
  if (dladdr1(pAddress, &info, reinterpret_cast<void **>(&pModule), RTLD_DL_LINKMAP) == 0) return false;
  if (info.dli_fbase == nullptr || pModule == nullptr) return false;
  const UQUAD uqOffset = UQUAD(reinterpret_cast<uintptr_t>(pAddress)) - UQUAD(pModule->l_addr);
  const ULONG ulSection = FindSegment(info.dli_fbase, uqOffset);
  if (ulSection == 0) return false;
  // The main program's entry carries no file name of its own (dladdr gives the name it was started by, which
  // may be relative); it is the running executable.
  if (pModule->l_name != nullptr && pModule->l_name[0] != 0) {
    CopyText(la.la_strModule, sizeof(la.la_strModule), pModule->l_name);
  } else {
    hostReadExecutablePath(la.la_strModule, sizeof(la.la_strModule));
  }
  la.la_ulSection = ulSection;
  la.la_uqOffset = uqOffset;
  return true;
}
