// Handlers of states, latent functions, tracing and checkpoints. The state bookkeeping belongs to the state
// machine, which installs its operations (vmSetStateHooks); these handlers identify the object, leave its
// continuation on the stack and suspend the run where the object has to wait.

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/meta/Object.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Handle.h"
#include "engine/script/VmHandlers.h"

namespace {

// Carries out the state, latent, trace and checkpoint instructions on the process-wide machine
// registers, with operands decoded through vmi. Operands are read in the order the instruction
// encodes them, since each read moves vm_ulIP and vm_ubOperand on. The handlers for objects first
// let StateObject turn two operands into an address, type and handle, then read what remains. Only
// after that do they test for a null object or a missing hook. Where a continuation is needed, it
// is pushed before the hook is called, and vm_bSuspend is set after the hook returns.
struct CStateObject {
  bool so_bValid;
  UBYTE *so_pubObject;
  CDataType *so_pdtType;
  ULONG so_ulHandle;
};

// The object operand and the offset of its data-type member, then the type it holds. The state machine
// knows objects by their handles, and only engine objects have one: an object of a plain script class is
// refused before anything takes it for an engine object.
CStateObject StateObject() {
  CStateObject so;
  // Zero bytes are asked for because only the address matters here; a null object yields false and
  // the dummy address.
  so.so_bValid = vmi::Decode(so.so_pubObject, 0, false);
  // Read for a null object too, so that the decoding position reaches the operands the caller
  // reads next.
  const SLONG slTypeOffset = vmi::Get<SLONG>();
  so.so_pdtType = so.so_bValid ? vmi::Load<CDataType *>(so.so_pubObject + slTypeOffset) : nullptr;
  so.so_ulHandle = 0;
  if (!so.so_bValid) return so;
  // The type pointer comes straight out of the object's memory, so it has to be recognised before
  // the derivation test and the name look-up use it.
  if (!vmi::IsKnownType(so.so_pdtType)) {
    errThrowF("State operation on an object without a valid data type.");
  }
  if (!mdtIsDerivedFrom(so.so_pdtType, CObject::md_pdtClassType)) {
    errThrowF("State operation on an object of class %1, which is not an engine object and has no states to "
              "run.",
              fmtSpec(CString(so.so_pdtType->GetNameText()), "q"));
  }
  so.so_ulHandle = hdlGetHandle(reinterpret_cast<CObject *>(so.so_pubObject));
  return so;
}

// The object's address and where its code continues, laid out as a frame's this and return pointer.
void PushContinuation(UBYTE *pubObject, ULONG ulContinue) {
  vmi::Store<UBYTE *>(vmi::Push(VM_SLOT), pubObject);
  // The upper half of the word stays 0, which ReturnModuleOf reads as a return within the same
  // module, without a decoded-instruction hint. An offset of 0x40 is stored as plain 0x40.
  vmi::Store<UQUAD>(vmi::Push(VM_SLOT), UQUAD(ulContinue));
}

// With no hook installed the handlers return after this report, their operands consumed and
// nothing pushed.
bool HasStateMachine(const void *pfOperation) {
  if (pfOperation != nullptr) return true;
  vmReportError("State operation without a state manager.\n");
  return false;
}

} // namespace

void vmOpStateEnter() {
  const ULONG ulSize = vmi::Get<ULONG>();
  // The stack top is set from the frame base, not moved from where it was, so entering again gives
  // the same top. The size is clamped while still unsigned: 0xFFFFFFFF cast directly to SLONG
  // would be -1 and slip under the limit.
  const SQUAD sqSP = SQUAD(vm_slFP) + vmSlotBytes(SLONG(ulSize > ULONG(VM_STACK_SIZE) ? ULONG(VM_STACK_SIZE) : ulSize));
  if (sqSP >= VM_STACK_SIZE) vmi::ThrowOverflow();
  vm_slSP = SLONG(sqSP);
}

void vmOpLcsi() {
  UBYTE *pubD = vmi::Out<SLONG>();
  const ULONG ulType = vmi::Get<ULONG>();
  const SLONG slState = vmi::Get<SLONG>();
  const CStaticStackArray<CDataType *> &adt = vm_pscmCurrent->scm_adtTypes;
  CDataType *pdt = ulType < ULONG(adt.ssa_ctUsed) ? adt.ssa_pElements[ulType] : nullptr;
  CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr;
  // -1 is accepted besides the type's own states: with dst_ctVirtualStates at 3, the values -1 to
  // 2 pass. A type index outside the table, or a type that is no struct, fails here as well.
  if (pdts == nullptr || slState < -1 || slState >= pdts->dst_ctVirtualStates) {
    errThrowF("Invalid state transition for type: %1.", pdt != nullptr ? pdt->GetNameText() : "");
  }
  vmi::Store<SLONG>(pubD, slState);
}

void vmOpGotoState() {
  const CStateObject so = StateObject();
  const SLONG slState = vmi::Get<SLONG>();
  const CVmStateHooks &svh = vmGetStateHooks();
  if (!so.so_bValid || !HasStateMachine(reinterpret_cast<const void *>(svh.svh_pfGotoState))) return;
  // All operands have been read by now, so vm_ulIP is the offset just after this instruction.
  PushContinuation(so.so_pubObject, vm_ulIP);
  svh.svh_pfGotoState(so.so_ulHandle, so.so_pdtType, slState);
}

void vmOpGotoStateNow() {
  const CStateObject so = StateObject();
  const SLONG slState = vmi::Get<SLONG>();
  const CVmStateHooks &svh = vmGetStateHooks();
  if (!so.so_bValid || !HasStateMachine(reinterpret_cast<const void *>(svh.svh_pfGotoStateNow))) return;
  PushContinuation(so.so_pubObject, vm_ulIP);
  svh.svh_pfGotoStateNow(so.so_ulHandle, so.so_pdtType, slState);
  // Unlike vmOpGotoState, this one also asks the run to stop once the hook has returned.
  vm_bSuspend = TRUE;
}

void vmOpCheckState() {
  const CStateObject so = StateObject();
  const CVmStateHooks &svh = vmGetStateHooks();
  if (!so.so_bValid || !HasStateMachine(reinterpret_cast<const void *>(svh.svh_pfCheckState))) return;
  svh.svh_pfCheckState(so.so_ulHandle, so.so_pdtType);
}

void vmOpSleep() {
  const CStateObject so = StateObject();
  const FLOAT fSeconds = vmi::Get<FLOAT>();
  const SLONG slLabel = vmi::Get<SLONG>();
  const CVmStateHooks &svh = vmGetStateHooks();
  if (!so.so_bValid || !HasStateMachine(reinterpret_cast<const void *>(svh.svh_pfSleep))) return;
  // The continuation must be on the stack before the suspend request, as it holds the offset after
  // the sleep.
  PushContinuation(so.so_pubObject, vm_ulIP);
  svh.svh_pfSleep(so.so_ulHandle, so.so_pdtType, fSeconds, slLabel);
  vm_bSuspend = TRUE;
}

void vmOpYield() {
  const CStateObject so = StateObject();
  const SLONG slLabel = vmi::Get<SLONG>();
  const CVmStateHooks &svh = vmGetStateHooks();
  if (!so.so_bValid || !HasStateMachine(reinterpret_cast<const void *>(svh.svh_pfYield))) return;
  PushContinuation(so.so_pubObject, vm_ulIP);
  svh.svh_pfYield(so.so_ulHandle, so.so_pdtType, slLabel);
  vm_bSuspend = TRUE;
}

void vmOpCallLatent() {
  const CStateObject so = StateObject();
  const SLONG slLatent = vmi::Get<SLONG>();
  const CVmStateHooks &svh = vmGetStateHooks();
  if (!so.so_bValid || !HasStateMachine(reinterpret_cast<const void *>(svh.svh_pfCallLatent))) return;
  // The continuation offset is 0 here instead of vm_ulIP, and this handler does not set
  // vm_bSuspend itself.
  PushContinuation(so.so_pubObject, 0);
  svh.svh_pfCallLatent(so.so_ulHandle, so.so_pdtType, slLatent);
}

void vmOpRetLatent() {
  const CStateObject so = StateObject();
  const CVmStateHooks &svh = vmGetStateHooks();
  if (!so.so_bValid || !HasStateMachine(reinterpret_cast<const void *>(svh.svh_pfReturnLatent))) return;
  svh.svh_pfReturnLatent(so.so_ulHandle, so.so_pdtType);
}

void vmOpTraceOn() {
  const ULONG ulKind = vmi::Get<ULONG>();
  // Kinds other than 1 and 3 are read and change nothing.
  if (ulKind == 1) vm_bTraceDecode = TRUE;
  if (ulKind == 3) vm_bTraceExecute = TRUE;
}

void vmOpTraceOff() {
  const ULONG ulKind = vmi::Get<ULONG>();
  if (ulKind == 1) vm_bTraceDecode = FALSE;
  if (ulKind == 3) vm_bTraceExecute = FALSE;
}

void vmOpCheckpoint() {
  vm_ctCheckpointHits++;
  // The instruction pointer is already past the 4-byte header and no operand has been decoded, so
  // 4 back is the instruction's start: 0x104 gives 0x100.
  const ULONG ulAt = vm_ulIP - 4;
  CCheckpoint *pcp = scrFindCheckpoint(ulAt);
  if (pcp == nullptr) {
    // Set before the throw, which leaves the handler at once.
    vm_bHalted = TRUE;
    errThrowF("Invalid checkpoint reached at %1.\n", fmtSpec(ulAt, "#08X"));
  }
  CDataType *pdtClass = nullptr;
  if (pcp->cp_pmgCode != nullptr) pdtClass = scrGetBaseType(pcp->cp_pmgCode->mg_tpType.GetType());
  // An empty class name means no filter. Otherwise the hit is reported only if the frame's this is
  // non-null, the name resolves to a type, and the object's most derived type descends from it.
  if (!pcp->cp_strValidClass.IsEmpty()) {
    CDataType *pdtValid = scrFindTypeByString(pcp->cp_strValidClass);
    void *pThis = vm_slFP + VM_FRAME_THIS >= 0 ? vmi::Load<void *>(vm_pubStack + vm_slFP + VM_FRAME_THIS) : nullptr;
    bool bReport = false;
    if (pThis != nullptr && pdtValid != nullptr) {
      const CMetaPointer mp = mdtGetMostDerived(pdtValid, pThis);
      bReport = mdtIsDerivedFrom(mp.mp_pdtDataType, pdtValid) != 0;
    }
    if (!bReport) {
      // A filtered hit has already been counted and still goes through the checkpointed
      // instruction; only the report and the stack dump are left out.
      scrRunCheckpointedInstruction(pcp);
      return;
    }
  }
  CString strSource;
  INDEX iLine;
  const CFormatArg faHits = fmtSpec(vm_ctCheckpointHits, "05");
  if (scrFindSourceLine(ULONG(pcp->cp_iCodeOffset), strSource, iLine)) {
    conDebug("%1: Checkpoint: %2(%3) - %4.  Note: %5\n", faHits, strSource, iLine,
             pdtClass != nullptr ? pdtClass->GetNameText() : "Global", pcp->cp_strEvalExpression);
  } else {
    conDebug("%1: Checkpoint reached at unknown line number. Address: %2\n", faHits,
             fmtSpec(ULONG(pcp->cp_iCodeOffset), "#08X"));
  }
  if (pcp->cp_bDumpScriptStack) vmDumpScriptStack();
  scrRunCheckpointedInstruction(pcp);
}
