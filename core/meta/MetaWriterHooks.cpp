/*
 * Keeps the hook table in a function-local static, so it is built before its first use.
 */
#include "core/meta/MetaWriterHooks.h"

namespace {

CMetaWriterHooks &Hooks() {
  static CMetaWriterHooks s_mwh{};
  return s_mwh;
}

} // namespace

void mdSetWriterHooks(const CMetaWriterHooks *pmwh) { Hooks() = pmwh != nullptr ? *pmwh : CMetaWriterHooks{}; }

const CMetaWriterHooks &mdGetWriterHooks() { return Hooks(); }
