/*
 * Keeps the keys in one function-local set, built on first use, which all four public functions
 * share.
 */
#include "editor/ToolCache.h"

#include <string>
#include <unordered_set>

namespace {

std::unordered_set<std::string> &Cache() {
  static std::unordered_set<std::string> s_setKeys;
  return s_setKeys;
}

// Passing the length keeps zero bytes inside the key from cutting it short.
std::string KeyBytes(const CToolCacheKey &tck) {
  return std::string(reinterpret_cast<const char *>(tck.tck_aubKey), sizeof(tck.tck_aubKey));
}

} // namespace

void guiAddToolCacheKey(const CToolCacheKey &tck) { Cache().insert(KeyBytes(tck)); }

BOOL guiHasToolCacheKey(const CToolCacheKey &tck) { return Cache().count(KeyBytes(tck)) > 0; }

INDEX guiGetToolCacheCount() { return INDEX(Cache().size()); }

void guiClearToolCache() { Cache().clear(); }
