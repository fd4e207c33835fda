// The entity state machine: the time-ordered entry list, state transitions with "OnEnd" and "OnBegin",
// sleep and yield, and the step that lets due objects go on.

#include "engine/script/StateMachine.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/base/Exception.h"
#include "core/meta/Globals.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"
#include "engine/script/VmHandlers.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Keeps the objects that wait in state code in a list ordered by wake time, and runs those that
// are due. RunDueEntries takes the due entries off the list, makes each the current entry in turn
// and runs its state code from the entry's label. That code comes back through the machine's hooks
// to the current manager, which changes the state, lets the object wait or starts a latent, mostly
// by putting a new entry in the list. The manager and the machine share the registers and the stop
// and suspend flags, so the order of saving, running and setting them matters. The hooks do
// nothing until stmSetStateManager has named a manager.
MD_MODULE("Engine");

// When set, GotoStateNow keeps the script stack text of each object's last transition as a debug
// entry.
BOOL dbg_bLogTransitionStack = FALSE;
// When set, a transition also calls "OnDebugEnd" after "OnEnd" and "OnDebugBegin" after "OnBegin".
BOOL dbg_bCallDebugFuncs = FALSE;
MD_VARIABLE_AS(dbg_bLogTransitionStack, "BOOL", 2);
MD_VARIABLE_AS(dbg_bCallDebugFuncs, "BOOL", 2);
MD_FUNCTION(dbgGetThinker, 2);
MD_FUNCTION(dbgDumpEntityState, 2);
MD_FUNCTION(dbgDumpStates, 2, "DumpStates");

// One waiting object. Its neighbours are given as slot indices, with -1 at either end of the list.
// A latent of -1 means that the object is in none, and a state below 0 makes RunDueEntries take
// the state from the object itself.
MD_BEGIN_CLASS(CSMEntry, void, 1, MDO_CREATABLE)
MD_MEMBER(sme_mhObject, "1")
MD_MEMBER(sme_tmNextThink, "2")
MD_MEMBER(sme_iCurrentState, "3")
MD_MEMBER(sme_iCurrentLabel, "10")
MD_MEMBER(sme_iCurrentLatent, "5")
MD_MEMBER(sme_slBasePointer, "6")
MD_MEMBER(sme_iReturnLabel, "7")
MD_MEMBER(sme_iNextEntry, "8")
MD_MEMBER(sme_iPrevEntry, "9")
MD_MEMBER(sme_slTypeOffset, "11")
MD_MEMBER(sme_idNextThinker, "12")
MD_END_CLASS();

// The slots and the order that runs through them. A slot is either linked between head and tail,
// by ascending wake time, or named once in the free stack; IsWellLinked tests the links and the
// free stack, but not the times.
MD_BEGIN_CLASS(CEntryList, void, 1, MDO_CREATABLE)
MD_MEMBER(enl_asmeEntries, "1")
MD_MEMBER(enl_aiFreeSlots, "2")
MD_MEMBER(enl_iHead, "3")
MD_MEMBER(enl_iTail, "4")
MD_HOOK(DTFN_POSTLOAD, OnAfterRead)
MD_END_CLASS();

MD_BEGIN_CLASS(CStateDebugEntry, void, 1, MDO_CREATABLE)
MD_MEMBER(sde_mhObject, "1")
MD_MEMBER(sde_strStackTrace, "2")
MD_END_CLASS();

// The state last asked for, one record for a handle. It lets a request made during "OnEnd" replace
// the one that GotoStateNow began with.
MD_BEGIN_CLASS(CDesiredState, void, 1, MDO_CREATABLE)
MD_MEMBER(des_mhObject, "1")
MD_MEMBER(des_iDesiredState, "2")
MD_END_CLASS();

// The current entry describes the object whose state code runs now. It is a copy: the object's
// entry in the list has been removed by then, so changes to the one do not reach the other.
MD_BEGIN_CLASS(CStateManager, void, 1, MDO_CREATABLE)
MD_MEMBER(stm_tmCurrentTime, "1")
MD_MEMBER(stm_smeCurrentEntry, "9")
MD_MEMBER(stm_bCurrentEntityStateChanged, "12").Type("BOOL")
MD_MEMBER(stm_enlEntries, "10")
MD_MEMBER(stm_asdeDebugEntries, "13")
MD_MEMBER(stm_adesDesiredStates, "14")
MD_END_CLASS();

namespace {

// Set by stmSetStateManager and not owned here; null while there is no manager.
CStateManager *g_pstmCurrent = nullptr;

CDataType_Struct *StructOf(CDataType *pdt) { return pdt != nullptr ? pdt->AsStruct() : nullptr; }

// Throws for a handle without an object, so callers use the result untested; some call it for that
// test alone.
CObject *ObjectOf(ULONG ulHandle) {
  CObject *pObject = hdlGetObject(ulHandle);
  if (pObject == nullptr) errThrowF("Access to invalid handle detected.");
  return pObject;
}

SLONG TypeOffset(CDataType *pdtClass) { return vmi::FindDataTypeOffset(StructOf(pdtClass)); }

// The state index lies in the object, one VM_SLOT behind its class pointer. The result is a
// reference into the object, so assigning to it changes the object's state. A class without a
// class pointer offset throws.
INDEX &CurrentStateOf(CObject *pObject, CDataType *pdtClass) {
  const SLONG slType = TypeOffset(pdtClass);
  if (slType < 0) errThrowF("Invalid state for class: %1", fmtSpec(CString(pdtClass->GetNameText()), "q"));
  return *reinterpret_cast<INDEX *>(reinterpret_cast<UBYTE *>(pObject) + slType + VM_SLOT);
}

// Gives 0 for a type that is no struct, so a range check against it refuses any state.
INDEX StateCount(CDataType *pdtClass) {
  CDataType_Struct *pdts = StructOf(pdtClass);
  return pdts != nullptr ? pdts->dst_ctVirtualStates : 0;
}

// Runs script code on an object from a code offset in a frame of its own; the machine's registers are
// restored afterwards. bStateCode: the code is state code, entered without a function's entry instruction.
void RunOn(CObject *pObject, CScriptModule *pscm, ULONG ulCode, BOOL bStateCode) {
  // The registers are kept in locals because runs nest: script code run here may reach a hook that
  // calls RunOn again for the same or another object.
  CScriptModule *pscmSaved = vm_pscmCurrent;
  const ULONG ulIPSaved = vm_ulIP;
  const SLONG slSPSaved = vm_slSP;
  const SLONG slFPSaved = vm_slFP;
  void *pv = pObject;
  // The code finds two slots on the stack, the object's pointer and a zeroed one above it.
  std::memcpy(vmPushBytes(VM_SLOT), &pv, sizeof(void *));
  std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
  // State code gets its frame here: the old frame pointer is pushed and the frame then begins at
  // the stack top.
  if (bStateCode) {
    const SQUAD sqFP = vm_slFP;
    std::memcpy(vmPushBytes(VM_SLOT), &sqFP, sizeof(sqFP));
    vm_slFP = vm_slSP;
  }
  vm_pscmCurrent = pscm;
  vm_ulIP = ulCode;
  vmExecute();
  // A stop or suspend raised by the inner code ends that run only. A caller that wants the outer
  // code to pause must therefore set vm_bSuspend after RunOn returns, as CheckState and CallLatent
  // do.
  vm_bStop = FALSE;
  vm_bSuspend = FALSE;
  vm_pscmCurrent = pscmSaved;
  vm_ulIP = ulIPSaved;
  // Setting the stack pointer back also drops the slots pushed above and whatever the code left
  // there.
  vm_slSP = slSPSaved;
  vm_slFP = slFPSaved;
}

// The record of the class's latent n in its latent table, whose indices the compiled calls use; its module
// holds the parts' code, which may be a module the class inherited the latent from.
const CMetaGlobal *LatentRecordOf(CDataType *pdtClass, INDEX iLatent) {
  CDataType_Struct *pdts = StructOf(pdtClass);
  const CMetaGlobal *pmg = nullptr;
  // An index outside the table leaves the record null and so ends in the throw below, as does a
  // record of another kind or without a module.
  if (pdts != nullptr && iLatent >= 0 && iLatent < pdts->dst_ctVirtualLatents) pmg = pdts->dst_ppmgVirtualLatents[iLatent];
  CDataType *pdt = pmg != nullptr ? pmg->mg_tpType.GetType() : nullptr;
  if (pdt == nullptr || pdt->dt_eKind != DTT_SCRIPTLATENT || pmg->mg_pmodModule == nullptr) {
    errThrowF("Invalid latent %1 for class: %2", iLatent, fmtSpec(CString(pdtClass != nullptr ? pdtClass->GetNameText() : ""), "q"));
  }
  return pmg;
}

// The casts here and in ModuleOf test nothing; they rely on a record that came from
// LatentRecordOf.
CDataType_ScriptLatent *LatentOf(const CMetaGlobal *pmg) { return static_cast<CDataType_ScriptLatent *>(pmg->mg_tpType.GetType()); }
CScriptModule *ModuleOf(const CMetaGlobal *pmg) { return static_cast<CScriptModule *>(pmg->mg_pmodModule); }

// The state type of a class's state n; null when there is none.
const CDataType_ScriptState *StateOf(CDataType *pdtClass, INDEX iState) {
  CDataType_Struct *pdts = StructOf(pdtClass);
  if (pdts == nullptr || iState < 0 || iState >= pdts->dst_ctVirtualStates || pdts->dst_ppmgVirtualStates[iState] == nullptr)
    return nullptr;
  CDataType *pdtState = pdts->dst_ppmgVirtualStates[iState]->mg_tpType.GetType();
  return pdtState != nullptr && pdtState->dt_eKind == DTT_SCRIPTSTATE ? static_cast<CDataType_ScriptState *>(pdtState) : nullptr;
}

// The hooks pass the one type they get twice: as the type that, with the handle, identifies the
// entry, and as the class whose states are looked up. Without a manager the operation is dropped
// silently.
void HookGotoState(ULONG ulHandle, CDataType *pdt, INDEX iState) {
  if (g_pstmCurrent != nullptr) g_pstmCurrent->GotoState(ulHandle, pdt, pdt, iState);
}
void HookGotoStateNow(ULONG ulHandle, CDataType *pdt, INDEX iState) {
  if (g_pstmCurrent != nullptr) g_pstmCurrent->GotoStateNow(ulHandle, pdt, pdt, iState);
}
void HookCheckState(ULONG ulHandle, CDataType *pdt) {
  if (g_pstmCurrent != nullptr) g_pstmCurrent->CheckState(ulHandle, pdt, pdt);
}
void HookSleep(ULONG ulHandle, CDataType *pdt, FLOAT fSeconds, INDEX iLabel) {
  if (g_pstmCurrent != nullptr) g_pstmCurrent->Sleep(ulHandle, pdt, pdt, fSeconds, iLabel);
}
void HookYield(ULONG ulHandle, CDataType *pdt, INDEX iLabel) {
  if (g_pstmCurrent != nullptr) g_pstmCurrent->Yield(ulHandle, pdt, pdt, iLabel);
}
void HookCallLatent(ULONG ulHandle, CDataType *pdt, INDEX iLatent) {
  if (g_pstmCurrent != nullptr) g_pstmCurrent->CallLatent(ulHandle, pdt, pdt, iLatent);
}
void HookReturnLatent(ULONG ulHandle, CDataType *pdt) {
  if (g_pstmCurrent != nullptr) g_pstmCurrent->ReturnLatent(ulHandle, pdt, pdt);
}

} // namespace

// ---- the list -----------------------------------------------------------------------------------------------

// A list is read with its links and mended after the read; an object read from a damaged file is deleted
// without that, so the search steps no further than the slots go, and never outside them.
INDEX CEntryList::FindEntry(ULONG ulHandle, CDataType *pdt) const {
  const INDEX ct = enl_asmeEntries.Count();
  INDEX ctSteps = 0;
  for (INDEX i = enl_iHead; i >= 0 && i < ct && ctSteps < ct; i = enl_asmeEntries[i].sme_iNextEntry, ctSteps++) {
    const CMetaHandle &mh = enl_asmeEntries[i].sme_mhObject;
    // Handle and type must both match; an entry of the same handle under another type is not
    // found.
    if (mh.GetHandle() == ulHandle && mh.GetDataType() == pdt) return i;
  }
  return -1;
}

// Walks the links from the head, marking slots, then marks the free ones; no slot may be marked
// twice and none may be left over. With three slots, head 2 linked to 0 and slot 1 free, 2 + 1
// gives 3 and the list is good; were slot 1 missing from the free stack, 2 + 0 would not.
bool CEntryList::IsWellLinked() const {
  const INDEX ct = enl_asmeEntries.Count();
  std::vector<bool> abTaken(size_t(ct), false);
  INDEX iPrev = -1;
  INDEX ctLinked = 0;
  for (INDEX i = enl_iHead; i >= 0; i = enl_asmeEntries[i].sme_iNextEntry) {
    // The range test comes first because the other two index by i. The mark also ends a walk whose
    // links run in a circle.
    if (i >= ct || abTaken[size_t(i)] || enl_asmeEntries[i].sme_iPrevEntry != iPrev) return false;
    abTaken[size_t(i)] = true;
    iPrev = i;
    ctLinked++;
  }
  // An empty list has head and tail both at -1, as iPrev is still -1 then.
  if (enl_iHead < -1 || enl_iTail != iPrev) return false;
  for (INDEX iFree = 0; iFree < enl_aiFreeSlots.Count(); iFree++) {
    const INDEX i = enl_aiFreeSlots[iFree];
    if (i < 0 || i >= ct || abTaken[size_t(i)]) return false;
    abTaken[size_t(i)] = true;
  }
  return ctLinked + enl_aiFreeSlots.Count() == ct;
}

// Ignores the old links and builds new ones from the slots' contents: a slot with handle 0 is
// free, the others are linked by time. With wake times 5 in slot 0 and 3 in slot 2, and slot 1
// without a handle, the head becomes 2, the tail 0, and slot 1 is free. Returns true when it had
// to relink.
bool CEntryList::MendLinks() {
  if (IsWellLinked()) return false;
  std::vector<INDEX> aiNamed;
  enl_aiFreeSlots.Clear();
  for (INDEX i = 0; i < enl_asmeEntries.Count(); i++) {
    if (enl_asmeEntries[i].sme_mhObject.GetHandle() != 0) {
      aiNamed.push_back(i);
    } else {
      enl_aiFreeSlots.Push(i);
    }
  }
  // The stable sort keeps entries of equal time in slot order, so the result does not vary.
  std::stable_sort(aiNamed.begin(), aiNamed.end(), [this](INDEX a, INDEX b) {
    return enl_asmeEntries[a].sme_tmNextThink < enl_asmeEntries[b].sme_tmNextThink;
  });
  enl_iHead = enl_iTail = -1;
  for (const INDEX i : aiNamed) {
    CSMEntry &sme = enl_asmeEntries[i];
    sme.sme_iPrevEntry = enl_iTail;
    sme.sme_iNextEntry = -1;
    if (enl_iTail >= 0) {
      enl_asmeEntries[enl_iTail].sme_iNextEntry = i;
    } else {
      enl_iHead = i;
    }
    enl_iTail = i;
  }
  return true;
}

void CEntryList::OnAfterRead() {
  if (MendLinks()) conWarning("The list of waiting objects had broken links; it was linked again by time.\n");
}

// Returns the last entry that wakes no later than tm, or -1 when the new one belongs at the head.
// Because equal times are passed over, objects due at the same time go on in the order they were
// inserted: for times 2, 5, 5, 9 and tm 5 the result is the second 5.
INDEX CEntryList::FindInsertPosition(Time tm) const {
  INDEX iLast = -1;
  for (INDEX i = enl_iHead; i >= 0 && enl_asmeEntries[i].sme_tmNextThink <= tm; i = enl_asmeEntries[i].sme_iNextEntry)
    iLast = i;
  return iLast;
}

void CEntryList::Insert(const CSMEntry &sme) {
  if (enl_iHead < 0) {
    // Every slot is free: the free stack is renumbered so that its top is the highest slot.
    enl_aiFreeSlots.Clear();
    for (INDEX i = 0; i < enl_asmeEntries.Count(); i++)
      enl_aiFreeSlots.Push(i);
  }
  INDEX iSlot;
  if (enl_aiFreeSlots.Count() > 0) {
    // Free slots are reused from the top of the stack; the array grows only when there is none.
    iSlot = enl_aiFreeSlots[enl_aiFreeSlots.Count() - 1];
    enl_aiFreeSlots.Delete(enl_aiFreeSlots.Count() - 1);
  } else {
    enl_asmeEntries.Push(CSMEntry());
    iSlot = enl_asmeEntries.Count() - 1;
  }
  CSMEntry &smeNew = enl_asmeEntries[iSlot];
  // The copy brings the link fields of sme along, so each path below sets both links anew.
  smeNew = sme;
  if (enl_iHead < 0) {
    smeNew.sme_iNextEntry = -1;
    smeNew.sme_iPrevEntry = -1;
    enl_iHead = enl_iTail = iSlot;
    return;
  }
  // The new slot is not linked yet, so the search cannot meet it.
  const INDEX iPrev = FindInsertPosition(sme.sme_tmNextThink);
  smeNew.sme_iPrevEntry = iPrev;
  if (iPrev < 0) {
    smeNew.sme_iNextEntry = enl_iHead;
    enl_asmeEntries[enl_iHead].sme_iPrevEntry = iSlot;
    enl_iHead = iSlot;
    return;
  }
  CSMEntry &smePrev = enl_asmeEntries[iPrev];
  smeNew.sme_iNextEntry = smePrev.sme_iNextEntry;
  smePrev.sme_iNextEntry = iSlot;
  // Without a follower the new entry is the last one, and the tail must move to it.
  if (smeNew.sme_iNextEntry >= 0) {
    enl_asmeEntries[smeNew.sme_iNextEntry].sme_iPrevEntry = iSlot;
  } else {
    enl_iTail = iSlot;
  }
}

// The slot must be a linked one: it goes on the free stack without a test whether it is there
// already. An index outside the slots changes nothing.
void CEntryList::Remove(INDEX iSlot) {
  const INDEX ct = enl_asmeEntries.Count();
  if (iSlot < 0 || iSlot >= ct) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  enl_aiFreeSlots.Push(iSlot);
  CSMEntry &sme = enl_asmeEntries[iSlot];
  // Links outside the slots (a damaged file's, before it was mended) are not followed.
  if (sme.sme_iPrevEntry >= 0) {
    if (sme.sme_iPrevEntry < ct) enl_asmeEntries[sme.sme_iPrevEntry].sme_iNextEntry = sme.sme_iNextEntry;
  } else {
    enl_iHead = sme.sme_iNextEntry;
  }
  if (sme.sme_iNextEntry >= 0) {
    if (sme.sme_iNextEntry < ct) enl_asmeEntries[sme.sme_iNextEntry].sme_iPrevEntry = sme.sme_iPrevEntry;
  } else {
    enl_iTail = sme.sme_iPrevEntry;
  }
  // Comes last because the links are read from the slot above. The emptied slot no longer names
  // the object, which matters to MendLinks, as it tells free slots by their handle.
  sme = CSMEntry();
}

// ---- the manager --------------------------------------------------------------------------------------------

void CStateManager::Schedule(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, Time tm, INDEX iLabel, INDEX iState) {
  // An object has one entry for its type: the new one replaces the old. Latent, return label and
  // base pointer are not carried over, so Wait has to copy them afterwards, and ReturnLatent
  // relies on their being dropped.
  const INDEX iOld = stm_enlEntries.FindEntry(ulHandle, pdt);
  if (iOld >= 0) stm_enlEntries.Remove(iOld);
  CSMEntry sme;
  sme.sme_mhObject = CMetaHandle::FromHandle(ulHandle, pdt);
  sme.sme_tmNextThink = tm;
  sme.sme_iCurrentState = iState;
  sme.sme_iCurrentLabel = iLabel;
  sme.sme_slTypeOffset = TypeOffset(pdtClass);
  stm_enlEntries.Insert(sme);
}

// Returns TRUE only when the object is the one running now. Its code must not go on then, so the
// machine is told to stop.
BOOL CStateManager::RemoveObject(ULONG ulHandle, CDataType *pdt) {
  const INDEX iEntry = stm_enlEntries.FindEntry(ulHandle, pdt);
  if (iEntry >= 0) stm_enlEntries.Remove(iEntry);
  RemoveDebugEntry(ulHandle);
  if (!IsCurrent(ulHandle, pdt)) return FALSE;
  vm_bSuspend = TRUE;
  vm_bStop = TRUE;
  return TRUE;
}

// The handle alone identifies the record; a later request overwrites the earlier one.
void CStateManager::SetDesiredState(ULONG ulHandle, CDataType *pdt, INDEX iState) {
  (void)pdt;
  for (CDesiredState &des : stm_adesDesiredStates) {
    if (des.des_mhObject.GetHandle() == ulHandle) {
      des.des_iDesiredState = iState;
      return;
    }
  }
  CDesiredState des;
  des.des_mhObject = CMetaHandle::FromHandle(ulHandle, pdt);
  des.des_iDesiredState = iState;
  stm_adesDesiredStates.Push(des);
}

INDEX CStateManager::GetDesiredState(ULONG ulHandle) {
  for (const CDesiredState &des : stm_adesDesiredStates) {
    if (des.des_mhObject.GetHandle() == ulHandle) return des.des_iDesiredState;
  }
  DBG_CODEGUARD_ONCE();
  // No record gives -2, which differs from the -1 of an object without a state and is refused by
  // EnterState.
  return -2;
}

void CStateManager::AddDebugEntry(ULONG ulHandle, CDataType *pdt, const CString &strStackTrace) {
  // Removing the old record first keeps one for a handle, so RemoveDebugEntry may end at its first
  // match.
  RemoveDebugEntry(ulHandle);
  CStateDebugEntry sde;
  sde.sde_mhObject = CMetaHandle::FromHandle(ulHandle, pdt);
  sde.sde_strStackTrace = strStackTrace;
  stm_asdeDebugEntries.Push(sde);
}

void CStateManager::RemoveDebugEntry(ULONG ulHandle) {
  for (INDEX i = 0; i < stm_asdeDebugEntries.Count(); i++) {
    if (stm_asdeDebugEntries[i].sde_mhObject.GetHandle() != ulHandle) continue;
    // The last record moves into the freed place.
    const INDEX iLast = stm_asdeDebugEntries.Count() - 1;
    if (i != iLast) stm_asdeDebugEntries[i] = stm_asdeDebugEntries[iLast];
    stm_asdeDebugEntries.Delete(iLast);
    return;
  }
}

void CStateManager::ForgetType(const CDataType *pdt) {
  if (pdt == nullptr) return;
  const INDEX ct = stm_enlEntries.enl_asmeEntries.Count();
  INDEX ctSteps = 0;
  // The step count bounds the walk by the number of slots, as in FindEntry, even when damaged
  // links form a circle.
  for (INDEX i = stm_enlEntries.enl_iHead; i >= 0 && i < ct && ctSteps++ < ct;) {
    // Read before Remove, which resets the slot and its links.
    const INDEX iNext = stm_enlEntries.enl_asmeEntries[i].sme_iNextEntry;
    if (stm_enlEntries.enl_asmeEntries[i].sme_mhObject.GetDataType() == pdt) stm_enlEntries.Remove(i);
    i = iNext;
  }
  // Goes backwards because a removal moves the last record into the gap. With four records,
  // removing number 1 puts number 3 there, which has been looked at already.
  for (INDEX i = stm_asdeDebugEntries.Count() - 1; i >= 0; i--) {
    const CMetaHandle &mh = stm_asdeDebugEntries[i].sde_mhObject;
    if (mh.GetDataType() == pdt) RemoveDebugEntry(mh.GetHandle());
  }
}

// The object must hold the new state already: stmCallObjectFunction looks for "OnBegin" in the
// object's present state first. The state code itself does not run here; it is scheduled from
// label 0 for the current time.
void CStateManager::EnterState(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iState) {
  ObjectOf(ulHandle);
  if (iState < 0 || iState >= StateCount(pdtClass)) {
    errThrowF("Invalid state transition for class: %1", fmtSpec(CString(pdtClass->GetNameText()), "q"));
  }
  stmCallObjectFunction(ulHandle, pdtClass, "OnBegin");
  if (dbg_bCallDebugFuncs) stmCallObjectFunction(ulHandle, pdtClass, "OnDebugBegin");
  Schedule(ulHandle, pdt, pdtClass, stm_tmCurrentTime, 0, iState);
}

void CStateManager::LeaveState(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iState) {
  (void)pdt;
  // An object that was in no state has nothing to end; other values outside the table throw.
  if (iState == -1) return;
  if (iState < 0 || iState >= StateCount(pdtClass)) {
    errThrowF("Invalid state for class: %1", fmtSpec(CString(pdtClass->GetNameText()), "q"));
  }
  stmCallObjectFunction(ulHandle, pdtClass, "OnEnd");
  if (dbg_bCallDebugFuncs) stmCallObjectFunction(ulHandle, pdtClass, "OnDebugEnd");
}

// The order decides which functions run. "OnEnd" is called while the object still holds the old
// state, then the new index is written, and "OnBegin" is looked up under that one.
void CStateManager::GotoStateNow(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iState) {
  CObject *pObject = ObjectOf(ulHandle);
  SetDesiredState(ulHandle, pdt, iState);
  LeaveState(ulHandle, pdt, pdtClass, CurrentStateOf(pObject, pdtClass));
  // "OnEnd" may have asked for yet another state: that one wins.
  const INDEX iDesired = GetDesiredState(ulHandle);
  CurrentStateOf(pObject, pdtClass) = iDesired;
  EnterState(ulHandle, pdt, pdtClass, iDesired);
  if (dbg_bLogTransitionStack) AddDebugEntry(ulHandle, pdt, vmGetScriptStackText());
}

void CStateManager::GotoState(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iState) {
  SetDesiredState(ulHandle, pdt, iState);
  // The running object's own change is only noted, so its code is not switched beneath it.
  // CheckState carries it out later; for another object the transition happens at once.
  if (IsCurrent(ulHandle, pdt)) {
    stm_smeCurrentEntry.sme_iCurrentState = iState;
    stm_bCurrentEntityStateChanged = TRUE;
    return;
  }
  GotoStateNow(ulHandle, pdt, pdtClass, iState);
}

void CStateManager::CheckState(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass) {
  if (!stm_bCurrentEntityStateChanged) return;
  GotoStateNow(ulHandle, pdt, pdtClass, stm_smeCurrentEntry.sme_iCurrentState);
  // Set after the transition, since the runs of "OnEnd" and "OnBegin" clear the flag. The old
  // state's code pauses here and the new state goes on from its own entry in the list.
  vm_bSuspend = TRUE;
}

// Schedules the object anew but keeps its state and latent. They are copied out first, from the
// current entry for the running object and from the list for another, because Schedule removes the
// old entry.
void CStateManager::Wait(ULONG ulHandle, CDataType *pdt, Time tmWake, INDEX iLabel) {
  ObjectOf(ulHandle);
  CSMEntry smeCopy;
  if (IsCurrent(ulHandle, pdt)) {
    smeCopy = stm_smeCurrentEntry;
  } else {
    const INDEX iEntry = stm_enlEntries.FindEntry(ulHandle, pdt);
    if (iEntry >= 0) smeCopy = stm_enlEntries.enl_asmeEntries[iEntry];
  }
  // An object that waits inside a latent wakes at the state label recorded by CallLatent, not at
  // the label given here.
  const INDEX iGoOn = smeCopy.sme_iCurrentLatent != -1 ? INDEX(smeCopy.sme_iReturnLabel) : iLabel;
  // The -1 is a placeholder, replaced below by the copied state. If that is below 0 too,
  // RunDueEntries reads the state from the object.
  Schedule(ulHandle, pdt, pdt, tmWake, iGoOn, -1);
  CSMEntry &sme = stm_enlEntries.enl_asmeEntries[stm_enlEntries.FindEntry(ulHandle, pdt)];
  sme.sme_iCurrentLatent = smeCopy.sme_iCurrentLatent;
  sme.sme_iCurrentState = smeCopy.sme_iCurrentState;
  sme.sme_slBasePointer = smeCopy.sme_slBasePointer;
  sme.sme_iReturnLabel = smeCopy.sme_iReturnLabel;
}

void CStateManager::Sleep(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, FLOAT fSeconds, INDEX iLabel) {
  (void)pdtClass;
  // Counts from the time of the present step. Even a sleep of 0 seconds called from running state
  // code ends in a later step, as the due entries were collected before that code ran.
  Time tm = stm_tmCurrentTime;
  tm += Time::FromSeconds(fSeconds);
  Wait(ulHandle, pdt, tm, iLabel);
}

void CStateManager::Yield(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iLabel) {
  (void)pdtClass;
  Time tm = stm_tmCurrentTime;
  // One unit is the smallest step of time, 1/4294967296 of a second by the reckoning in
  // dbgGetThinker. It places the object behind those that wake at the current time.
  tm += Time{1};
  Wait(ulHandle, pdt, tm, iLabel);
}

// Runs parts 0 and 1 of the latent at once, one after the other; part 2 is left to ReturnLatent.
// Only the running object may enter a latent, and only when it is in none.
void CStateManager::CallLatent(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass, INDEX iLatent) {
  CObject *pObject = ObjectOf(ulHandle);
  const CMetaGlobal *pmgLatent = LatentRecordOf(pdtClass, iLatent);
  CDataType_ScriptLatent *pdsl = LatentOf(pmgLatent);
  if (!IsCurrent(ulHandle, pdt)) errThrowF("Attempted to enter latent for non-current object");
  if (stm_smeCurrentEntry.sme_iCurrentLatent != -1) {
    CDataType_ScriptLatent *pdslOld = LatentOf(LatentRecordOf(pdtClass, stm_smeCurrentEntry.sme_iCurrentLatent));
    errThrowF("Object of class %1 tried to enter latent %2 while already in latent %3.",
              fmtSpec(CString(pdtClass->GetNameText()), "q"), fmtSpec(CString(pdsl->GetNameText()), "q"),
              fmtSpec(CString(pdslOld->GetNameText()), "q"));
  }
  stm_smeCurrentEntry.sme_iCurrentLatent = iLatent;
  // ReturnLatent puts this frame pointer back when it leads the machine to the return label.
  stm_smeCurrentEntry.sme_slBasePointer = vm_slFP;
  if (const CDataType_ScriptState *pdss = StateOf(pdtClass, stm_smeCurrentEntry.sme_iCurrentState)) {
    for (INDEX i = 0; i < pdss->dss_ctLabels; i++) {
      // The return label is the one whose code begins exactly where the machine stands now. If
      // none does, the entry keeps the label it had.
      if (pdss->dss_pLabels[i].sl_ulFirst == vm_ulIP) stm_smeCurrentEntry.sme_iReturnLabel = i;
    }
  }
  if (pdsl->dsl_aulScript[0] != SCR_LATENT_PART_EMPTY) {
    // An entry the object already has is removed before part 0 runs, so what waits afterwards is
    // what the parts themselves schedule.
    const INDEX iEntry = stm_enlEntries.FindEntry(ulHandle, pdt);
    if (iEntry >= 0) stm_enlEntries.Remove(iEntry);
    RunOn(pObject, ModuleOf(pmgLatent), pdsl->dsl_aulScript[0], FALSE);
  }
  vm_bStop = FALSE;
  vm_bSuspend = FALSE;
  if (pdsl->dsl_aulScript[1] != SCR_LATENT_PART_EMPTY) RunOn(pObject, ModuleOf(pmgLatent), pdsl->dsl_aulScript[1], FALSE);
  vm_bStop = FALSE;
  // The state code pauses behind the call. It goes on once an entry of the object comes due at the
  // return label.
  vm_bSuspend = TRUE;
}

// Ends the latent of the running object or aborts that of a waiting one. Both run part 2 and then
// schedule the state's return label for the current time; an object in no latent is left alone.
void CStateManager::ReturnLatent(ULONG ulHandle, CDataType *pdt, CDataType *pdtClass) {
  CObject *pObject = ObjectOf(ulHandle);
  if (!IsCurrent(ulHandle, pdt)) {
    const INDEX iEntry = stm_enlEntries.FindEntry(ulHandle, pdt);
    if (iEntry < 0) errThrowF("Attempted to abort latent for non-managed object");
    // A copy, because Remove below resets the slot while the latent, label and state are still
    // needed.
    CSMEntry smeOther = stm_enlEntries.enl_asmeEntries[iEntry];
    if (smeOther.sme_iCurrentLatent == -1) return;
    const CMetaGlobal *pmgLatent = LatentRecordOf(pdtClass, smeOther.sme_iCurrentLatent);
    CDataType_ScriptLatent *pdsl = LatentOf(pmgLatent);
    stm_enlEntries.Remove(iEntry);
    if (pdsl->dsl_aulScript[2] != SCR_LATENT_PART_EMPTY) RunOn(pObject, ModuleOf(pmgLatent), pdsl->dsl_aulScript[2], FALSE);
    // Schedule does not carry the latent over, and this is what takes the object out of it.
    Schedule(ulHandle, pdt, pdtClass, stm_tmCurrentTime, INDEX(smeOther.sme_iReturnLabel), smeOther.sme_iCurrentState);
    return;
  }
  if (stm_smeCurrentEntry.sme_iCurrentLatent == -1) return;
  const CMetaGlobal *pmgLatent = LatentRecordOf(pdtClass, stm_smeCurrentEntry.sme_iCurrentLatent);
  CDataType_ScriptLatent *pdsl = LatentOf(pmgLatent);
  // Cleared before part 2 runs, so a further return from within that part finds no latent and does
  // nothing.
  stm_smeCurrentEntry.sme_iCurrentLatent = -1;
  if (pdsl->dsl_aulScript[2] != SCR_LATENT_PART_EMPTY) {
    const INDEX iEntry = stm_enlEntries.FindEntry(ulHandle, pdt);
    if (iEntry >= 0) stm_enlEntries.Remove(iEntry);
    RunOn(pObject, ModuleOf(pmgLatent), pdsl->dsl_aulScript[2], FALSE);
  }
  const INDEX iReturn = INDEX(stm_smeCurrentEntry.sme_iReturnLabel);
  const CDataType_ScriptState *pdss = StateOf(pdtClass, stm_smeCurrentEntry.sme_iCurrentState);
  // The label is tested before it is used as an index, as CallLatent may have found no match.
  if (pdss == nullptr || iReturn < 0 || iReturn >= pdss->dss_ctLabels) {
    errThrowF("Invalid state for class: %1", fmtSpec(CString(pdtClass->GetNameText()), "q"));
  }
  vm_slFP = stm_smeCurrentEntry.sme_slBasePointer;
  vm_ulIP = pdss->dss_pLabels[iReturn].sl_ulFirst;
  vm_bStop = FALSE;
  vm_bSuspend = TRUE;
  // Replaces whatever part 2 may have scheduled, so the object goes on at the return label.
  Schedule(ulHandle, pdt, pdtClass, stm_tmCurrentTime, iReturn, stm_smeCurrentEntry.sme_iCurrentState);
}

// Returns how many objects ran, not how many were due: if one of three due objects no longer
// exists and the other two run, the result is 2.
INDEX CStateManager::RunDueEntries(Time tmNow) {
  stm_tmCurrentTime = tmNow;
  // Only the entries due when the step starts go on; what they schedule for now waits for the next step.
  CStaticStackArray<CSMEntry> asmeDue;
  // The list is ordered by time, so looking at the head is enough; the first entry later than
  // tmNow ends the loop.
  while (stm_enlEntries.enl_iHead >= 0 && stm_enlEntries.enl_asmeEntries[stm_enlEntries.enl_iHead].sme_tmNextThink <= tmNow) {
    asmeDue.Push(stm_enlEntries.enl_asmeEntries[stm_enlEntries.enl_iHead]);
    stm_enlEntries.Remove(stm_enlEntries.enl_iHead);
  }
  INDEX ctRun = 0;
  for (const CSMEntry &sme : asmeDue) {
    CObject *pObject = hdlGetObject(sme.sme_mhObject.GetHandle());
    CDataType_Struct *pdts = StructOf(sme.sme_mhObject.GetDataType());
    // The entries are off the list already, so an object skipped here or below does not come due
    // again unless something schedules it.
    if (pObject == nullptr || pdts == nullptr) continue;
    // The object may have been rescheduled meanwhile (a state change by an earlier object): that entry wins.
    if (stm_enlEntries.FindEntry(sme.sme_mhObject.GetHandle(), sme.sme_mhObject.GetDataType()) >= 0) continue;
    const INDEX iState = sme.sme_iCurrentState >= 0 ? sme.sme_iCurrentState : CurrentStateOf(pObject, pdts);
    if (iState < 0 || iState >= pdts->dst_ctVirtualStates || pdts->dst_ppmgVirtualStates[iState] == nullptr) continue;
    CMetaGlobal *pmgState = pdts->dst_ppmgVirtualStates[iState];
    CDataType *pdtState = pmgState->mg_tpType.GetType();
    if (pdtState == nullptr || pdtState->dt_eKind != DTT_SCRIPTSTATE) continue;
    const CDataType_ScriptState *pdss = static_cast<CDataType_ScriptState *>(pdtState);
    if (sme.sme_iCurrentLabel < 0 || sme.sme_iCurrentLabel >= pdss->dss_ctLabels) continue;
    // From here until the reset after the run, IsCurrent can tell that a hook speaks of the
    // running object. The state is written in too, because CallLatent looks up its return label
    // through it.
    stm_smeCurrentEntry = sme;
    stm_smeCurrentEntry.sme_iCurrentState = iState;
    // Cleared for each object, or a change noted for an earlier one would make CheckState switch
    // this one.
    stm_bCurrentEntityStateChanged = FALSE;
    RunOn(pObject, static_cast<CScriptModule *>(pmgState->mg_pmodModule), pdss->dss_pLabels[sme.sme_iCurrentLabel].sl_ulFirst,
          TRUE);
    stm_smeCurrentEntry = CSMEntry();
    ctRun++;
  }
  return ctRun;
}

// ---- the current manager and the hooks -----------------------------------------------------------------------

CStateManager *stmGetStateManager() { return g_pstmCurrent; }

void stmForgetType(const CDataType *pdt) {
  if (g_pstmCurrent != nullptr) g_pstmCurrent->ForgetType(pdt);
}

// Starts from the hooks now set and changes only those of the state machine, so others in the
// structure stay. A null manager takes its hooks out again.
void stmSetStateManager(CStateManager *pstm) {
  g_pstmCurrent = pstm;
  CVmStateHooks svh = vmGetStateHooks();
  svh.svh_pfGotoState = pstm != nullptr ? &HookGotoState : nullptr;
  svh.svh_pfGotoStateNow = pstm != nullptr ? &HookGotoStateNow : nullptr;
  svh.svh_pfCheckState = pstm != nullptr ? &HookCheckState : nullptr;
  svh.svh_pfSleep = pstm != nullptr ? &HookSleep : nullptr;
  svh.svh_pfYield = pstm != nullptr ? &HookYield : nullptr;
  svh.svh_pfCallLatent = pstm != nullptr ? &HookCallLatent : nullptr;
  svh.svh_pfReturnLatent = pstm != nullptr ? &HookReturnLatent : nullptr;
  vmSetStateHooks(&svh);
}

// Looks the function up by name, first in the object's present state, then in its class. When
// neither has it, nothing happens, so a script need not define "OnBegin" or "OnEnd".
void stmCallObjectFunction(ULONG ulHandle, CDataType *pdtClass, const char *strName) {
  CObject *pObject = ObjectOf(ulHandle);
  CDataType_Struct *pdts = StructOf(pdtClass);
  if (pdts == nullptr) return;
  // Names are compared from behind the last colon: "A::OnEnd" counts as "OnEnd", and a name
  // without a colon counts whole.
  auto ShortOf = [](const CMetaGlobal *pmg) {
    const char *strRecord = pmg->mg_idName.ConstData();
    const char *strShort = std::strrchr(strRecord, ':');
    return strShort != nullptr ? strShort + 1 : strRecord;
  };
  // A function of the present state first: the state may have it even where the class has none.
  const INDEX iState = CurrentStateOf(pObject, pdts);
  if (iState >= 0 && iState < pdts->dst_ctVirtualStates && pdts->dst_ppmgVirtualStates[iState] != nullptr) {
    CDataType *pdtState = pdts->dst_ppmgVirtualStates[iState]->mg_tpType.GetType();
    if (pdtState != nullptr && pdtState->dt_eKind == DTT_SCRIPTSTATE) {
      const CDataType_ScriptState *pdss = static_cast<CDataType_ScriptState *>(pdtState);
      for (INDEX i = 0; i < pdss->dss_ctVirtualFunctions; i++) {
        CMetaGlobal *pmg = pdss->dss_ppmgVirtualFunctions[i];
        // A record without code is passed over, and the search goes on to the class.
        if (pmg == nullptr || pmg->mg_iCodePosition < 0 || std::strcmp(ShortOf(pmg), strName) != 0) continue;
        RunOn(pObject, static_cast<CScriptModule *>(pmg->mg_pmodModule), ULONG(pmg->mg_iCodePosition), FALSE);
        return;
      }
    }
  }
  // The class's table gives the index i under which ResolveVirtual then finds the function to run.
  // A null record gets an empty name and so does not match.
  for (INDEX i = 0; i < pdts->dst_ctVirtualFunctions; i++) {
    const CMetaGlobal *pmg = pdts->dst_ppmgVirtualFunctions[i];
    const char *strRecord = pmg != nullptr ? pmg->mg_idName.ConstData() : "";
    const char *strShort = std::strrchr(strRecord, ':');
    if (std::strcmp(strShort != nullptr ? strShort + 1 : strRecord, strName) != 0) continue;
    const SLONG slType = TypeOffset(pdts);
    // The function of the object's present state, when that state has its own.
    CMetaGlobal *pmgRun = vmi::ResolveVirtual(pdts, reinterpret_cast<UBYTE *>(pObject) + slType, ULONG(i));
    // The first record of that name decides: when it leads to no code, the search ends without a
    // call.
    if (pmgRun == nullptr || pmgRun->mg_iCodePosition < 0) return;
    RunOn(pObject, static_cast<CScriptModule *>(pmgRun->mg_pmodModule), ULONG(pmgRun->mg_iCodePosition), FALSE);
    return;
  }
}

// ---- debug functions ----------------------------------------------------------------------------------------

namespace {

// A state's name without its class.
CString StateName(CDataType *pdtClass, INDEX iState) {
  const CDataType_ScriptState *pdss = StateOf(pdtClass, iState);
  if (pdss == nullptr) return CString();
  const char *str = pdss->GetNameText();
  const char *strLast = std::strrchr(str, ':');
  return CString(strLast != nullptr ? strLast + 1 : str);
}

} // namespace

CString dbgGetThinker(Handle<CObject> henEntity) {
  if (g_pstmCurrent == nullptr) return "No state manager.";
  const CEntryList &enl = g_pstmCurrent->stm_enlEntries;
  for (INDEX i = enl.enl_iHead; i >= 0; i = enl.enl_asmeEntries[i].sme_iNextEntry) {
    const CSMEntry &sme = enl.enl_asmeEntries[i];
    // Compares the handle alone, unlike FindEntry, so the first entry in time order is reported
    // whatever its type.
    if (sme.sme_mhObject.GetHandle() != henEntity.GetHandle()) continue;
    // Times have 32 fractional bits: a difference of 6442450944 divided by 4294967296 gives 1.5
    // seconds.
    const SQUAD sqLeft = sme.sme_tmNextThink.value - g_pstmCurrent->stm_tmCurrentTime.value;
    // The remaining time is reckoned in double precision; the formatter prints it as a FLOAT.
    return strPrintF("%1 in %2s", CString(sme.sme_idNextThinker.ConstData()),
                     fmtSpec(FLOAT(DOUBLE(sqLeft) / 4294967296.0), ".2"));
  }
  return "No thinker";
}

void dbgDumpEntityState(Handle<CObject> henEntity) {
  const ULONG ulHandle = henEntity.GetHandle();
  CObject *pObject = ObjectOf(ulHandle);
  CDataType *pdtClass = pObject->mdGetDataType();
  // An object of a script class is an object of its engine class whose data-type word names the script class.
  const SLONG slType = TypeOffset(pdtClass);
  if (slType >= 0) {
    CDataType *pdtScript = nullptr;
    std::memcpy(&pdtScript, reinterpret_cast<UBYTE *>(pObject) + slType, sizeof(pdtScript));
    // The script class is needed from here on: its table holds the states, and the entries in the
    // list are found under the type they were scheduled with.
    if (pdtScript != nullptr) pdtClass = pdtScript;
  }
  const INDEX iState = CurrentStateOf(pObject, pdtClass);
  if (iState == -1) {
    conDebug("Entity %1 is not in a state.\n", ulHandle);
    return;
  }
  if (iState < 0 || iState >= StateCount(pdtClass)) {
    conDebug("Entity %1 is in an invalid state.\n", ulHandle);
    return;
  }
  const char *strActive = "";
  if (g_pstmCurrent != nullptr) {
    // Active means that the object has an entry in the list. While its own code runs it has none,
    // unless it has been scheduled again.
    strActive = g_pstmCurrent->stm_enlEntries.FindEntry(ulHandle, pdtClass) >= 0 ? "(Active)" : "(Inactive)";
  }
  conDebug("Entity %1 (class: %2) is in state: %3  %4.\n", ulHandle, fmtSpec(CString(pdtClass->GetNameText()), "q"),
           fmtSpec(StateName(pdtClass, iState), "q"), strActive);
}

void dbgDumpStates() {
  if (g_pstmCurrent == nullptr) return;
  const CEntryList &enl = g_pstmCurrent->stm_enlEntries;
  for (INDEX i = enl.enl_iHead; i >= 0; i = enl.enl_asmeEntries[i].sme_iNextEntry) {
    const CSMEntry &sme = enl.enl_asmeEntries[i];
    const CString strClass = sme.sme_mhObject.GetDataType() != nullptr ? CString(sme.sme_mhObject.GetDataType()->GetNameText()) : CString();
    // The state comes from the entry, not from the object, so an entry that leaves its state at -1
    // is reported as invalid.
    if (sme.sme_iCurrentState < 0 || sme.sme_iCurrentState >= StateCount(sme.sme_mhObject.GetDataType())) {
      conDebug("Entity of class: %1, handle: %2 is in an invalid state.\n", fmtSpec(strClass, "q"),
               fmtSpec(sme.sme_mhObject.GetHandle(), "#08X"));
      continue;
    }
    conDebug("Entity of class: %1, handle: %2 is in state: %3 (Active).\n", fmtSpec(strClass, "q"),
             fmtSpec(sme.sme_mhObject.GetHandle(), "#08X"), fmtSpec(StateName(sme.sme_mhObject.GetDataType(), sme.sme_iCurrentState), "q"));
  }
}
