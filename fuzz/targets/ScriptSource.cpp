// A script source file compiled as a module's only file: the parser, the declarations, the type checks and
// the code generator must turn any text into a compiled module or compile errors, never a crash or a hang;
// the code of a module that compiles then runs (each function and state, under an instruction budget) and
// must end in its result or a run-time error. What compiles must also pass the check of code read from a file.

#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptVerifier.h"
#include "engine/script/VirtualMachine.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ScriptRunner.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"

#include <cstdio>
#include <cstdlib>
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
  if (!pscm->scm_bCompiled) return;
  // What the compiler makes must pass the check that code read from a file gets: a refusal here is a fault
  // of the compiler or of the check.
  try {
    scrVerifyModuleCode(*pscm);
  } catch (const CException &ex) {
    std::fprintf(stderr, "The compiled module fails the code check: %s\n", ex.GetMessage());
    std::abort();
  }
  fuzRunModuleCode(pscm.get());
}
