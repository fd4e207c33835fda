// "Bin/EngineGui.module": the GUI is linked into the programs that use it, and loading the module by that
// name finds its start function in the static symbol table. The start registers the "EngineGui" metadata
// module; the services of "Group.EngineGUI" start when the GUI is started. Its clean-up has nothing to undo (the
// GUI stops with guiStopEngineGui, not with the module), but the loader looks it up by name beside the start.

#include "core/base/StaticSymbol.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/resources/Module.h"

namespace {

void EngineGui_Startup_t(CDynamicModuleFile *pdmf) {
  modRegisterModule("EngineGui");
  modAddModuleBeacon(pdmf);
}

void EngineGui_Cleanup(CDynamicModuleFile *) {}

const CStaticSymbol g_ssEngineGuiStartup("EngineGui_Startup_t", reinterpret_cast<FStaticFunction>(&EngineGui_Startup_t));
const CStaticSymbol g_ssEngineGuiCleanup("EngineGui_Cleanup", reinterpret_cast<FStaticFunction>(&EngineGui_Cleanup));

} // namespace
