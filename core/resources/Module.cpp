#include "core/resources/Module.h"

#include "core/base/CodeGuard.h"
#include "core/base/DynamicContainer.h"
#include "core/meta/Globals.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceFile.h"

#include <new>

MD_MODULE("Core");

MD_BEGIN_CLASS(CModule, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CModuleBeacon, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

struct CModuleList {
  CDynamicContainer<CModule> ml_cmod; // in registration order, never shrunk
  CModule *ml_pmodCurrent = nullptr;
};

// Built on first use and never destroyed: globals keep pointing at their modules to the end.
CModuleList &Modules() {
  alignas(CModuleList) static unsigned char s_aubStorage[sizeof(CModuleList)];
  static CModuleList *s_pml = new (s_aubStorage) CModuleList();
  return *s_pml;
}

IDENT ModuleName(const CModule *pmod) { return pmod->mod_idName; }

// The registry of globals and the service manager sit below this layer and reach modules through hooks. The
// metadata keeps them in constant-initialised atomics, so the order of initialisation is no matter.
const bool g_bModuleHooksInstalled = [] {
  mdSetCurrentModuleHook(&modGetCurrentModule);
  mdSetModuleNameHook(&ModuleName);
  return true;
}();

} // namespace

CModule *modBeginModule(const char *strName) {
  CModuleList &ml = Modules();
  CModule *pmod = memNew<CModule>();
  // Kept for the whole run: nothing releases a module.
  CSmartObject::AddRef(pmod);
  pmod->mod_idName = IDENT(strName != nullptr ? strName : "");
  ml.ml_cmod.Add(pmod);
  ml.ml_pmodCurrent = pmod;
  return pmod;
}

void modEndModule() { Modules().ml_pmodCurrent = nullptr; }

CModule *modGetCurrentModule() { return Modules().ml_pmodCurrent; }

CModule *modFindModule(const char *strName) {
  const IDENT idName(strName != nullptr ? strName : "");
  for (CModule *pmod : Modules().ml_cmod) {
    if (pmod->mod_idName == idName) return pmod;
  }
  return nullptr;
}

CModule *modRegisterModule(const char *strName) {
  CModule *pmod = modBeginModule(strName);
  mdRunRegistrations(strName);
  modEndModule();
  return pmod;
}

CModuleBeacon *modAddModuleBeacon(CResourceFile *prf) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CModuleBeacon *pmb = memNew<CModuleBeacon>();
  prf->AddResource(pmb, MOD_BEACON_ID);
  pmb->SetName(MOD_BEACON_NAME);
  return pmb;
}
