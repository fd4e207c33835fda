// "Bin/EngineGui.module": the GUI is linked into the programs that use it, and loading the module by that
// name finds its start function in the static symbol table. The start registers the "EngineGui" metadata
// module; the services of "Group.EngineGUI" start when the GUI is started.

#include "core/base/StaticSymbol.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/resources/Module.h"

namespace {

void EngineGui_Startup_t(CDynamicModuleFile *pdmf) {
  modRegisterModule("EngineGui");
  modAddModuleBeacon(pdmf);
}

const CStaticSymbol g_ssEngineGuiStartup("EngineGui_Startup_t", reinterpret_cast<FStaticFunction>(&EngineGui_Startup_t));

} // namespace
