#pragma once
// The return addresses of the calling stack and where an address lies in the loaded modules. Both allocate
// nothing, so that the crash handler may use them.

#include "core/base/Types.h"

#include <cstddef>

// Fills the buffer with up to ctCount return addresses of the calling stack, the caller's own return address
// first, after skipping ctSkip more frames; places left over stay null. The addresses come from the unwinder
// (the C library's backtrace), which follows the unwind tables instead of trusting frame pointers.
void sysCaptureStack(void **apBuffer, INDEX ctCount, INDEX ctSkip);

// Where an address lies: the module's file name, the section (on Linux the loadable segment of the module's
// program headers, counted from 1) and the offset. The offset is the address in the module's own numbering
// (the address less the module's load bias, the offset from the load base for shared libraries and
// position-independent programs), so that it can be looked up in the module's symbols as it is.
struct CLogicalAddress {
  char la_strModule[4096];
  ULONG la_ulSection;
  UQUAD la_uqOffset;
};
// False when the address lies in no loaded module or in none of its segments (the result is then emptied).
bool sysGetLogicalAddress(const void *pAddress, CLogicalAddress &la);
