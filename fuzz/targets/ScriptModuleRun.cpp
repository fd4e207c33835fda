// A compiled script module file (".scb") read into a fresh module: the reader and the check of its code
// must refuse any damaged file with an exception, and the code of a file they accept must run (each function
// and state, under an instruction budget) without taking the machine outside its stack, its module or its
// tables. A fault here in an accepted module is a gap in the check of code. A module that is accepted is
// written again and read back: the check must give it the same answer, with the same code naming the same
// functions, as a game that saves a module it loaded would find it.

#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptModuleBinary.h"
#include "engine/script/VirtualMachine.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ScriptRunner.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void RoundTripFails(const char *strWhat) {
  std::fprintf(stderr, "A module read back from its own file differs: %s\n", strWhat);
  std::abort();
}

std::vector<UBYTE> CodeOf(const CScriptModule &scm) {
  const UBYTE *pubCode = scm.scm_aubCode.ssa_pElements;
  return std::vector<UBYTE>(pubCode, pubCode + scm.scm_aubCode.ssa_ctUsed);
}

std::vector<std::string> FunctionNamesOf(const CScriptModule &scm) {
  std::vector<std::string> astr;
  for (const CMetaGlobal *pmg : scm.scm_afnFunctions)
    astr.emplace_back(pmg != nullptr ? pmg->mg_idName.ConstData() : "");
  return astr;
}

} // namespace

std::unique_ptr<CScriptModule, CFuzzModuleDeleter> fuzReadModuleFile(const UBYTE *pubData, SLONG slSize) {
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
  if (!scrReadModuleBinary(pscm.get(), strm)) return nullptr;
  // Written before any of it runs: a run may change the module's data.
  CStream strmWritten;
  strmWritten.OpenMemory();
  try {
    scrWriteModuleBinary(pscm.get(), strmWritten);
  } catch (const CException &ex) {
    std::fprintf(stderr, "%s\n", ex.GetMessage());
    RoundTripFails("it cannot be written");
  }
  const std::vector<UBYTE> aubCode = CodeOf(*pscm);
  const std::vector<std::string> astrFunctions = FunctionNamesOf(*pscm);
  // The names the module registers are free again only once it is gone.
  pscm.reset(memNew<CScriptModule>());
  strmWritten.SetPos(0);
  BOOL bReadBack = FALSE;
  try {
    bReadBack = scrReadModuleBinary(pscm.get(), strmWritten);
  } catch (const CException &ex) {
    std::fprintf(stderr, "%s\n", ex.GetMessage());
    RoundTripFails("it is refused");
  }
  if (!bReadBack) RoundTripFails("it is stale");
  if (CodeOf(*pscm) != aubCode) RoundTripFails("its code changed");
  if (FunctionNamesOf(*pscm) != astrFunctions) RoundTripFails("its functions are in another order");
  return pscm;
}

TELMORA_FUZZ_TARGET(script_module_run) {
  const std::unique_ptr<CScriptModule, CFuzzModuleDeleter> pscm = fuzReadModuleFile(pubData, slSize);
  if (pscm != nullptr) fuzRunModuleCode(pscm.get());
}
