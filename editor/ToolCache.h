#pragma once
// The tool cache: one process-wide set of 16-byte keys that tools fill with whatever they computed and may
// reuse while the scene stays as it is. The tools handler clears it whenever its tools change, unless a
// running tool asks to keep it (CTool::AllowCacheReset). Main thread only.

#include "core/base/Types.h"

struct CToolCacheKey {
  UBYTE tck_aubKey[16] = {};
};

// Adds the key; a key already there stays once.
void guiAddToolCacheKey(const CToolCacheKey &tck);
BOOL guiHasToolCacheKey(const CToolCacheKey &tck);
INDEX guiGetToolCacheCount();
void guiClearToolCache();
