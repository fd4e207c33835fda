/*
 * Keeps declared globals in one process-wide registry that holds a record in two places: an array
 * for listing and alias search, and a hash table for lookup by name. Registering and unregistering
 * have to change both, or the two would disagree. The registry stores bare pointers and deletes no
 * record, so a record must outlive its registration. Two replaceable hooks supply module facts
 * from another layer.
 */
#include "core/meta/Globals.h"

#include "core/base/KeyedHashTable.h"

#include <atomic>
#include <new>

namespace {

struct CGlobalsRegistry {
  CStaticStackArray<CMetaGlobal *> gr_apmgGlobals; // declaration order
  CKeyedHashTable<CMetaGlobal, CKeyMember<&CMetaGlobal::mg_idName>> gr_htNames;
};

constexpr INDEX REGISTRY_BUCKETS = 1000;
constexpr INDEX REGISTRY_INITIAL_FACTOR = 10;
constexpr INDEX REGISTRY_GROW_FACTOR = 10;

// Built on first use and never destroyed: services are still looked up while statics are destroyed.
CGlobalsRegistry &Registry() {
  // A byte array has no destructor to run at exit, so the object built in it stays usable; alignas
  // is needed because bytes alone guarantee no suitable alignment.
  alignas(CGlobalsRegistry) static unsigned char s_aubStorage[sizeof(CGlobalsRegistry)];
  static CGlobalsRegistry *s_pgr = [] {
    CGlobalsRegistry *pgr = new (s_aubStorage) CGlobalsRegistry();
    pgr->gr_apmgGlobals.ssa_ctGrowStep = 16;
    pgr->gr_htNames.SetAllocationParameters(REGISTRY_BUCKETS, REGISTRY_INITIAL_FACTOR, REGISTRY_GROW_FACTOR);
    return pgr;
  }();
  return *s_pgr;
}

// Constant-initialised, so a hook installed by another file's static constructor is not
// overwritten later.
std::atomic<FCurrentModuleHook> g_pfCurrentModule{nullptr};
std::atomic<FModuleNameHook> g_pfModuleName{nullptr};

IDENT IdentOf(const char *str) { return str != nullptr ? IDENT(str) : IDENT(); }

} // namespace

CMetaGlobal::CMetaGlobal()
    : mg_pAddress(nullptr), mg_iCodePosition(-1), mg_pmodModule(nullptr), mg_ulFlags(0), mg_iReserved(-1) {}

// The module is settled during construction, so a record given a null module must be built while
// the hook reports the right one.
CMetaGlobal::CMetaGlobal(const char *strName, void *pAddress, INDEX iCodePosition, const CTypePtr &tpType,
                         CModule *pmod, ULONG ulFlags, const char *strAlias)
    : mg_idName(IdentOf(strName)), mg_idAlias(IdentOf(strAlias)), mg_pAddress(pAddress),
      mg_iCodePosition(iCodePosition), mg_tpType(tpType), mg_pmodModule(pmod != nullptr ? pmod : mdGetCurrentModule()),
      mg_ulFlags(ulFlags), mg_iReserved(-1) {}

// Does not unregister: call mdUnregisterGlobal first, or the registry keeps a dangling pointer.
CMetaGlobal::~CMetaGlobal() {
  mg_pAddress = nullptr;
  mg_pmodModule = nullptr;
}

void mdRegisterGlobal(CMetaGlobal *pmg) {
  if (pmg == nullptr) return;
  CGlobalsRegistry &gr = Registry();
  gr.gr_apmgGlobals.Push(pmg);
  gr.gr_htNames.Add(pmg);
}

void mdUnregisterGlobal(CMetaGlobal *pmg) {
  if (pmg == nullptr) return;
  CGlobalsRegistry &gr = Registry();
  CStaticStackArray<CMetaGlobal *> &apmg = gr.gr_apmgGlobals;
  INDEX i = 0;
  while (i < apmg.Count() && apmg[i] != pmg) i++;
  if (i == apmg.Count()) return;
  apmg[i] = apmg[apmg.Count() - 1];
  apmg.ssa_ctUsed--;
  gr.gr_htNames.Remove(pmg);
}

CMetaGlobal *mdFindGlobalByIdent(IDENT idName) {
  CMetaGlobal *pmg = nullptr;
  if (!Registry().gr_htNames.Find(idName, pmg)) return nullptr;
  return pmg;
}

CMetaGlobal *mdFindGlobal(const char *strName) {
  if (strName == nullptr || strName[0] == 0) return nullptr;
  return mdFindGlobalByIdent(IDENT(strName));
}

CMetaGlobal *mdFindGlobalByAlias(IDENT idAlias) {
  for (CMetaGlobal *pmg : Registry().gr_apmgGlobals) {
    if (pmg->mg_idAlias == idAlias) return pmg;
  }
  return nullptr;
}

CMetaGlobal *mdFindGlobalByAliasName(const char *strAlias) {
  // Records without an alias hold the default identifier, so an empty text is turned away before
  // it can match one.
  if (strAlias == nullptr || strAlias[0] == 0) return nullptr;
  return mdFindGlobalByAlias(IDENT(strAlias));
}

CStaticStackArray<CMetaGlobal *> &mdGetGlobals() { return Registry().gr_apmgGlobals; }

CStaticStackArray<CMetaGlobal *> *mdNewGlobalList() {
  CStaticStackArray<CMetaGlobal *> *papmg = memNew<CStaticStackArray<CMetaGlobal *>>();
  papmg->ssa_ctGrowStep = 16;
  return papmg;
}

FCurrentModuleHook mdSetCurrentModuleHook(FCurrentModuleHook pfHook) { return g_pfCurrentModule.exchange(pfHook); }

CModule *mdGetCurrentModule() {
  // Loaded once, so the pointer tested is the pointer called even if the hook is swapped in
  // between.
  const FCurrentModuleHook pf = g_pfCurrentModule.load();
  return pf != nullptr ? pf() : nullptr;
}

FModuleNameHook mdSetModuleNameHook(FModuleNameHook pfHook) { return g_pfModuleName.exchange(pfHook); }

IDENT mdGetModuleName(const CModule *pmod) {
  const FModuleNameHook pf = g_pfModuleName.load();
  if (pmod == nullptr || pf == nullptr) return IDENT();
  return pf(pmod);
}
