#pragma once
// Runs the code of a script module as its callers would, so that the fuzz targets reach the machine's
// run-time faults too: the module's top-level statements, every function from its entry on zeroed arguments
// and no object, every state from its start, each under an instruction budget so that a loop without end is a
// finished run.

#include "engine/script/Opcodes.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptVerifier.h"
#include "engine/script/VirtualMachine.h"

#include <cstring>
#include <memory>

#include "core/base/Memory.h"

// Frees a target's module whatever way the input ends.
struct CFuzzModuleDeleter {
  void operator()(CScriptModule *pscm) const { memDelete(pscm); }
};

// Reads a compiled module file through the reader and its check of code, then writes it again and reads that
// back, as a game that saves a module it loaded would: the check must give the copy the same answer, with the
// same code naming the same functions, or the process aborts. The module read back, or null when the reader
// finds the file stale; a file the check refuses throws the engine's exception (ScriptModuleRun.cpp).
std::unique_ptr<CScriptModule, CFuzzModuleDeleter> fuzReadModuleFile(const UBYTE *pubData, SLONG slSize);

inline void fuzRunModuleCode(CScriptModule *pscm) {
  constexpr SQUAD FUZ_INSTRUCTIONS = 20000;
  CScriptModule *pscmSaved = vm_pscmCurrent;
  const SQUAD ctBudgetSaved = vm_ctMaxInstructions;
  vm_ctMaxInstructions = FUZ_INSTRUCTIONS;
  // The statements at the top of the module's sources, when they enter a frame of their own behind the OP_END
  // at 0, run first, like a function of no arguments (index -1).
  const INDEX iTopLevel = scrTopLevelCodeStart(*pscm);
  const INDEX iFirst = iTopLevel >= 0 ? -1 : 0;
  for (INDEX iRecord = iFirst; iRecord < pscm->scm_afnFunctions.Count(); iRecord++) {
    const CMetaGlobal *pmg = iRecord >= 0 ? pscm->scm_afnFunctions[iRecord] : nullptr;
    CDataType *pdt = pmg != nullptr && pmg->mg_iCodePosition >= 0 ? pmg->mg_tpType.GetType() : nullptr;
    const bool bRunnable =
        pdt != nullptr && (pdt->dt_eKind == DTT_FUNCTION || pdt->dt_eKind == DTT_SCRIPTSTATE);
    if (iRecord >= 0 && !bRunnable) continue;
    vmResetStack();
    vm_slSP = 0;
    vm_slFP = 0;
    // Room for any arguments and result below the object word: the callee finds zeros there.
    std::memset(vmPushBytes(32 * VM_SLOT), 0, size_t(32 * VM_SLOT));
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT)); // no object
    std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT)); // the return word: to offset 0
    if (pdt != nullptr && pdt->dt_eKind == DTT_SCRIPTSTATE) {
      // State code finds its frame made by its caller.
      std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
      vm_slFP = vm_slSP;
    }
    vm_pscmCurrent = pscm;
    vm_ulIP = pmg != nullptr ? ULONG(pmg->mg_iCodePosition) : ULONG(iTopLevel);
    vmExecute();
    vm_bStop = FALSE;
    vm_bSuspend = FALSE;
    vm_bTraceExecute = FALSE;
    vm_bTraceDecode = FALSE;
  }
  vm_ctMaxInstructions = ctBudgetSaved;
  vm_pscmCurrent = pscmSaved;
  vm_slSP = 0;
  vm_slFP = 0;
}
