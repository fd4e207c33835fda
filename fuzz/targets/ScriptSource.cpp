// A script source file compiled as a module's only file: the parser, the declarations, the type checks and
// the code generator must turn any text into a compiled module or compile errors, never a crash or a hang;
// the code of a module that compiles then runs (each function and state, under an instruction budget) and
// must end in its result or a run-time error.

#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ScriptRunner.h"

#include "core/base/Memory.h"

#include <memory>

TELMORA_FUZZ_TARGET(script_source) {
  fuzRegisterMetadata();
  static const bool s_bStarted = [] {
    vmGetVM();
    scrStartCompiler();
    return true;
  }();
  (void)s_bStarted;
  const std::string strPath = fuzWriteFile("Scripts/Fuzz.ssc", pubData, slSize);
  CScriptModule *pscmSaved = vm_pscmCurrent;
  std::unique_ptr<CScriptModule, CFuzzModuleDeleter> pscm(memNew<CScriptModule>());
  pscm->AddSourceFile(CString(strPath.c_str()));
  try {
    scrCompileModule(pscm.get());
  } catch (...) {
    vm_pscmCurrent = pscmSaved;
    throw;
  }
  vm_pscmCurrent = pscmSaved;
  if (pscm->scm_bCompiled) fuzRunModuleCode(pscm.get());
}
