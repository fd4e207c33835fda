// A compiled script module file (".scb") read into a fresh module: the reader and the check of its code
// must refuse any damaged file with an exception, and the code of a file they accept must run (each function
// and state, under an instruction budget) without taking the machine outside its stack, its module or its
// tables. A fault here in an accepted module is a gap in the check of code.

#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptModuleBinary.h"
#include "engine/script/VirtualMachine.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ScriptRunner.h"

#include "core/base/Memory.h"
#include "core/io/Stream.h"

#include <memory>

TELMORA_FUZZ_TARGET(script_module_run) {
  fuzRegisterMetadata();
  static const bool s_bStarted = [] {
    vmGetVM();
    // As in the engine, where the compiler's service is always started: its start registers the module file
    // types, which every compiled module names among the engine types it was made against.
    scrStartCompiler();
    // The stored source list is taken as it is; nothing is compiled.
    scc_bAllowCompile = FALSE;
    return true;
  }();
  (void)s_bStarted;
  std::unique_ptr<CScriptModule, CFuzzModuleDeleter> pscm(memNew<CScriptModule>());
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  if (!scrReadModuleBinary(pscm.get(), strm)) return;
  fuzRunModuleCode(pscm.get());
}
