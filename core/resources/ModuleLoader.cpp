/*
 * Loading obtains a module file's beacon from the stock and keeps the Ptr in an entry; unloading
 * is no more than dropping that Ptr, which the destructor does for the entries still left.
 */
#include "core/resources/ModuleLoader.h"

#include "core/base/Console.h"
#include "core/base/Timer.h"
#include "core/resources/ResourceStock.h"

CModuleLoader::~CModuleLoader() { UnloadAll(); }

void CModuleLoader::LoadModule(const CString &strFileName) {
  const Time tmStart = timGetTime();
  const Ptr<CResource> prs = resObtainResource(CModuleBeacon::md_pdtClassType, strFileName, MOD_BEACON_NAME);
  CModuleEntry me;
  me.me_strFileName = strFileName;
  me.me_pmbBeacon = static_cast<CModuleBeacon *>(prs.Get());
  ml_ameModules.Push(me);
  const FLOAT fSeconds = FLOAT((timGetTime() - tmStart).GetSeconds());
  conLog("Module '%1' loaded in '%2' seconds.\n", strFileName, fmtSpec(fSeconds, ".2f"));
}

void CModuleLoader::UnloadAll() {
  // Going down from the end keeps the lower indices valid across each Delete.
  for (INDEX i = ml_ameModules.Count() - 1; i >= 0; i--) {
    CModuleEntry &me = ml_ameModules[i];
    me.me_pmbBeacon = nullptr;
    me.me_strFileName.Clear();
    ml_ameModules.Delete(i);
  }
}
