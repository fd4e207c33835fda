// Remote calls of script functions: the decision at the entry of a remotely callable function, the message
// with its argument bytes, and the checked receipt.

#include "engine/script/ScriptRemoteCalls.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/meta/Globals.h"
#include "core/meta/Object.h"
#include "core/meta/TypeNames.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/SmartObject.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/VirtualMachine.h"
#include "engine/script/VmHandlers.h"

#include <cstring>
#include <new>
#include <vector>

// Works as a one-shot mark: scrReceiveRPC sets it just before vmExecute and scrCallRPC clears it
// once it has decided, so a remote call made from inside the received body counts as a local one.
BOOL vm_bReceivedRemoteCall = FALSE;

namespace {

// Borrowed, not owned: nothing here deletes it, so it has to be reset through scrSetNetSession
// before the session object goes away.
CScriptNetSession *g_psnsSession = nullptr;

// Fits scrCallRPC to the one-argument hook of the machine; calls that come in this way are script
// functions, hence the fixed TRUE.
BOOL RunsHere(INDEX iRemote) { return scrCallRPC(TRUE, iRemote); }

// Gives null both for a null global and for one whose type isn't a function, so callers need a
// single test after scrGetRPCFunction.
CDataType_Function *FunctionOf(CMetaGlobal *pmg) {
  CDataType *pdt = pmg != nullptr ? pmg->mg_tpType.GetType() : nullptr;
  return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<CDataType_Function *>(pdt) : nullptr;
}

// Strips typedefs first, so an alias takes the same slots as its target. A void or sizeless type
// takes none, which lets a function without a result add 0 to the area.
SLONG SlotBytes(CDataType *pdt) {
  pdt = scrStripTypedefs(pdt);
  if (pdt == nullptr || pdt->dt_eKind == DTT_VOID || pdt->dt_slSize <= 0) return 0;
  return vmSlotBytes(pdt->dt_slSize);
}

// The bytes of the result slot and of all argument slots of a function.
SLONG ArgumentAreaBytes(CDataType_Function *pdtf) {
  SLONG sl = SlotBytes(pdtf->df_tpReturn.GetType());
  for (INDEX i = 0; i < pdtf->df_ctArguments; i++)
    sl += SlotBytes(pdtf->df_pArguments[i].fa_tpType.GetType());
  return sl;
}

// The object of the call being entered: the this word under the return pointer.
void *CallObject() {
  // Two slots must lie on the stack, the object and the return pointer above it. With the top at
  // S, the return pointer starts at S - VM_SLOT and the object at S - 2 * VM_SLOT.
  if (vm_slSP < 2 * VM_SLOT) return nullptr;
  void *pObject;
  std::memcpy(&pObject, vm_pubStack + vm_slSP - 2 * VM_SLOT, sizeof(void *));
  return pObject;
}

// The class of an object: an object of a script class derived from an engine adapter tells its script class
// in its data-type member, the others their engine class.
CDataType *ClassOf(void *pObject) {
  if (pObject == nullptr) return nullptr;
  CDataType *pdt = static_cast<CObject *>(pObject)->mdGetDataType();
  CDataType_Struct *pdts = pdt != nullptr ? pdt->AsStruct() : nullptr;
  // -1 stands for no script class to look up, and the engine type found above is then the answer.
  const SLONG slType = pdts != nullptr && (pdts->dt_ulFlags & DTF_ADAPTER) != 0 ? vmi::FindDataTypeOffset(pdts) : -1;
  if (slType < 0) return pdt;
  CDataType *pdtScript;
  std::memcpy(&pdtScript, static_cast<UBYTE *>(pObject) + slType, sizeof(pdtScript));
  // An adapter object whose member is still null falls back to its engine class.
  return pdtScript != nullptr ? pdtScript : pdt;
}

// Appends the bytes in memory order, so numbers travel in the byte order of the sending machine.
void PutBytes(CStaticStackArray<UBYTE> &aub, const void *pv, INDEX ct) {
  for (INDEX i = 0; i < ct; i++)
    aub.Push(static_cast<const UBYTE *>(pv)[i]);
}

// Four bytes whatever the width of INDEX, to match the SLONG that scrReceiveRPC takes. The -1
// written without a session keeps its sign.
void PutIndex(CStaticStackArray<UBYTE> &aub, INDEX i) {
  const SLONG sl = SLONG(i);
  PutBytes(aub, &sl, 4);
}

// The session's string form: a 16-bit length and the bytes.
void PutString(CStaticStackArray<UBYTE> &aub, const CString &str) {
  // The length must fit the 16-bit prefix: 65535 bytes pass, while 65536 would wrap to a length of
  // 0 and the receiver would take the text for further arguments.
  if (str.Length() > 0xFFFF) errThrowF("RPC string argument too long (%1 bytes).", str.Length());
  const UWORD uw = UWORD(str.Length());
  PutBytes(aub, &uw, 2);
  PutBytes(aub, str.ConstData(), str.Length());
}

} // namespace

void scrSetNetSession(CScriptNetSession *psns) {
  g_psnsSession = psns;
  // The present hooks are read, one is changed and the set is written back, so the other hooks
  // stay as they were.
  CVmStateHooks svh = vmGetStateHooks();
  svh.svh_pfRunsHere = psns != nullptr ? &RunsHere : nullptr;
  vmSetStateHooks(&svh);
}

CScriptNetSession *scrGetNetSession() { return g_psnsSession; }

// Recurses to the root before it counts, and the end of the chain sets ctCounted to 0, so the
// caller's starting value doesn't matter. With 3 functions in the root and 2 in the derived class,
// index 4 finds ctBase 3 and ctCounted 5 and takes entry 1 of the derived class.
CDataType_Function *scrGetVirtualFunctionType(CDataType *pdtClass, INDEX iIndex, INDEX &ctCounted) {
  CDataType_Struct *pdts = pdtClass != nullptr ? pdtClass->AsStruct() : nullptr;
  if (pdts == nullptr) {
    ctCounted = 0;
    return nullptr;
  }
  CDataType_Function *pdtf = scrGetVirtualFunctionType(pdts->GetBase(), iIndex, ctCounted);
  if (pdtf != nullptr) return pdtf;
  const INDEX ctBase = ctCounted;
  ctCounted += pdts->dst_ctFunctions;
  // An index below ctBase belongs to a base class whose entry wasn't a function type; it must not
  // be looked up here with a negative position.
  if (iIndex < ctBase || iIndex >= ctCounted) return nullptr;
  CDataType *pdt = pdts->dst_ptpFunctions[iIndex - ctBase].GetType();
  return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<CDataType_Function *>(pdt) : nullptr;
}

// The two kinds of function number differently: a script index is a position in one class's own
// table, an engine index a position in the virtual order of the whole chain. Both end in a lookup
// of the global named "Class::Function".
CMetaGlobal *scrGetRPCFunction(BOOL bScriptFunction, CDataType *pdtClass, INDEX iRemote) {
  CDataType_Struct *pdts = pdtClass != nullptr ? pdtClass->AsStruct() : nullptr;
  if (pdts == nullptr || iRemote < 0) return nullptr;
  if (bScriptFunction) {
    // The remote index counts the class's own functions; a script class's record carries its name.
    for (; pdts != nullptr; pdts = pdts->GetBase()) {
      // The nearest class whose table is long enough wins. Index 3 passes over a class with 2
      // functions and is tried unchanged on its base, with nothing subtracted.
      if (iRemote >= pdts->dst_ctFunctions) continue;
      CDataType *pdtf = pdts->dst_ptpFunctions[iRemote].GetType();
      if (pdtf == nullptr) return nullptr;
      return mdFindGlobal((CString(pdts->GetNameText()) + "::" + pdtf->GetNameText()).ConstData());
    }
    return nullptr;
  }
  INDEX ctCounted = 0;
  CDataType_Function *pdtf = scrGetVirtualFunctionType(pdts, iRemote, ctCounted);
  if (pdtf == nullptr) return nullptr;
  // The function may be inherited, so the name is built from the class that owns it and not from
  // the object's class.
  CDataType *pdtOwner = pdtf->df_tpOwner.GetType();
  if (pdtOwner == nullptr) return nullptr;
  return mdFindGlobal((CString(pdtOwner->GetNameText()) + "::" + pdtf->GetNameText()).ConstData());
}

// Reads the flags of the function. A client side skips a function marked server without RPC, runs
// one marked with both only when it was received, and runs and sends one marked RPC alone. A
// server side runs all of them and sends those marked with both. Sending happens here, before the
// body can change the arguments on the stack.
BOOL scrCallRPC(BOOL bScriptFunction, INDEX iRemote) {
  void *pObject = CallObject();
  if (pObject == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CMetaGlobal *pmg = scrGetRPCFunction(bScriptFunction, ClassOf(pObject), iRemote);
  CDataType_Function *pdtf = FunctionOf(pmg);
  if (pdtf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const ULONG ulFlags = pdtf->dt_ulFlags;
  const BOOL bRPC = (ulFlags & DTF_RPC) != 0;
  const BOOL bServer = (ulFlags & DTF_SERVER) != 0;
  CScriptNetSession *psns = g_psnsSession;
  BOOL bRunsHere = TRUE;
  // The second client mode also comes this way, but scrSendRPC returns at once for it, so its
  // calls stay local.
  if (psns != nullptr && psns->IsClientSide()) {
    if (bServer && !bRPC) {
      bRunsHere = FALSE;
    } else if (bServer && bRPC) {
      // A client's own call of such a function is dropped; the copy that arrives from the server
      // carries the mark and runs.
      bRunsHere = vm_bReceivedRemoteCall;
    } else if (bRPC) {
      scrSendRPC(bScriptFunction, iRemote);
    }
  } else if (psns != nullptr && bRPC && bServer && psns->IsServerSide()) {
    scrSendRPC(bScriptFunction, iRemote);
  }
  // Cleared before the body starts, or the first remote call inside it would pass for a received
  // one.
  vm_bReceivedRemoteCall = FALSE;
  return bRunsHere;
}

// Walks the slots upward from the lowest and turns values that mean something only in this
// process, such as handles and identifiers, into forms the session can translate. It throws on a
// type it can't send, and aubOut may then hold the arguments written so far.
void scrWriteRPCArguments(CDataType_Function *pdtf, const UBYTE *pubArguments, CMetaGlobal *pmg,
                          CStaticStackArray<UBYTE> &aubOut) {
  aubOut.Clear();
  CScriptNetSession *psns = g_psnsSession;
  const CString strFunction = pmg != nullptr ? CString(pmg->mg_idName.ConstData()) : CString("");
  const UBYTE *pub = pubArguments;
  for (INDEX i = 0; i < pdtf->df_ctArguments; i++) {
    CDataType *pdt = scrStripTypedefs(pdtf->df_pArguments[i].fa_tpType.GetType());
    if (pdt == nullptr) errThrowF("Cannot pass argument of type %1 as  a part of a RPC call to %2.\n", fmtSpec("?", "q"), fmtSpec(strFunction, "q"));
    const CString strType = mdtGetTypeName(pdt);
    if (pdt->dt_eKind == DTT_HANDLE) {
      ULONG ulHandle;
      std::memcpy(&ulHandle, pub, 4);
      if (psns != nullptr && psns->IsClient()) {
        // A handle whose object is gone travels as 0, a null handle. A live object that the
        // session can't map is an error instead, since the server would otherwise get a null for
        // something that exists.
        if (hdlGetObject(ulHandle) == nullptr) {
          ulHandle = 0;
        } else {
          const ULONG ulRemapped = psns->RemapHandleForSend(ulHandle);
          if (ulRemapped == 0) {
            errThrowF("RPC send failed: handle could not be remapped (%1 - %2).\n", fmtSpec(ulHandle, "#08X"),
                      fmtSpec(strFunction, "q"));
          }
          ulHandle = ulRemapped;
        }
      }
      PutBytes(aubOut, &ulHandle, 4);
    } else if (pdt->dt_eKind == DTT_SMARTPOINTER) {
      CSmartObject *pso;
      std::memcpy(&pso, pub, sizeof(pso));
      // Proxies stand for the resource they resolve to; a proxy may resolve to another proxy once more.
      for (INDEX ct = 0; pso != nullptr && (pso->so_ulFlags & SOF_RESOLVE) != 0 && ct < 2; ct++)
        pso = pso->GetActualObject();
      // Holds the resolved object while its path is read and turned into an index.
      Ptr<CSmartObject> spHeld(pso);
      CResource *prs = dynamic_cast<CResource *>(pso);
      PutIndex(aubOut, psns != nullptr ? psns->GetStringIndex(prs != nullptr ? resGetResourcePath(prs) : CString(""))
                                       : -1);
    } else if (strType == "IDENT") {
      // An identifier is the address of a text interned in this process, so the index of its text
      // in the session's table is sent in its place.
      IDENT id;
      std::memcpy(static_cast<void *>(&id), pub, sizeof(id));
      PutIndex(aubOut, psns != nullptr ? psns->GetStringIndex(CString(id.ConstData())) : -1);
    } else if (strType == "CString") {
      PutString(aubOut, *reinterpret_cast<const CString *>(pub));
    } else if ((pdt->dt_ulFlags & DTF_RAWDATA) != 0 || pdt->dt_eKind == DTT_SIMPLE || pdt->dt_eKind == DTT_VALUEFIELD) {
      // Writes the size of the type and not of its slot, so the message has no padding;
      // scrReceiveRPC takes the same count.
      PutBytes(aubOut, pub, pdt->dt_slSize);
    } else {
      errThrowF("Cannot pass argument of type %1 as  a part of a RPC call to %2.\n", fmtSpec(strType, "q"),
                fmtSpec(strFunction, "q"));
    }
    // Moves by whole slots even where fewer bytes were written, to stay in step with the stack
    // layout.
    pub += SlotBytes(pdt);
  }
}

// Finds the object and the arguments through vm_slSP, so it must run while the stack is still as
// the function's entry found it.
void scrSendRPC(BOOL bScriptFunction, INDEX iRemote) {
  CScriptNetSession *psns = g_psnsSession;
  if (psns == nullptr || psns->IsSecondClientMode()) return;
  void *pObject = CallObject();
  ULONG ulHandle = pObject != nullptr ? hdlGetHandle(static_cast<CObject *>(pObject)) : 0;
  CDataType *pdtClass = ClassOf(pObject);
  // Looking the handle up again proves that it names this very object, so a call can't go out
  // under a handle that leads elsewhere.
  if (pObject == nullptr || hdlGetObject(ulHandle) != pObject || !psns->IsNetworkObject(pObject, pdtClass)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CMetaGlobal *pmg = scrGetRPCFunction(bScriptFunction, pdtClass, iRemote);
  CDataType_Function *pdtf = FunctionOf(pmg);
  if (pdtf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (psns->IsClient()) {
    ulHandle = psns->RemapHandleForSend(ulHandle);
    if (ulHandle == 0) errThrowF("RPC call on client only entity.\n");
  }
  // From the bottom lie the arguments, the result, the object and the return pointer. Two
  // arguments and a result of one slot each put the start at vm_slSP - 5 * VM_SLOT.
  const SLONG slStart = vm_slSP - 2 * VM_SLOT - ArgumentAreaBytes(pdtf);
  if (slStart < 0) errThrowF("Script stack underflow.");
  CStaticStackArray<UBYTE> aubArguments;
  scrWriteRPCArguments(pdtf, vm_pubStack + slStart, pmg, aubArguments);
  psns->SendRPC((pdtf->dt_ulFlags & DTF_RELIABLE) != 0, bScriptFunction, ulHandle, iRemote, aubArguments);
}

// ---- receipt ------------------------------------------------------------------------------------------------

namespace {

// Reads n bytes of the message; FALSE past its end.
struct CArgumentReader {
  // Points to the next unread byte of the caller's message and moves together with ar_ctLeft; code
  // that advances one by hand must advance the other.
  const UBYTE *ar_pub;
  INDEX ar_ctLeft;
  BOOL Take(void *pv, INDEX ct) {
    // The test comes before the copy, so a failed take changes neither the target nor the
    // position. A negative count would turn into a huge size_t.
    if (ct < 0 || ct > ar_ctLeft) return FALSE;
    std::memcpy(pv, ar_pub, size_t(ct));
    ar_pub += ct;
    ar_ctLeft -= ct;
    return TRUE;
  }
};

// The values of the arguments built in the slots of a call; what was built is destroyed when the call
// does not run.
struct CReceivedArguments {
  // Must not be resized once a string is built, because the strings live inside these bytes and
  // ra_apstrBuilt points at them.
  std::vector<UBYTE> ra_aubSlots;
  CStaticStackArray<CString *> ra_apstrBuilt;
  ~CReceivedArguments() {
    for (CString *pstr : ra_apstrBuilt)
      pstr->~CString();
  }
};

// Returns FALSE so that each check in scrReceiveRPC can log and leave in one statement.
BOOL Refuse(const char *strWhy, ULONG ulHandle, INDEX iRemote) {
  conWarning("Remote call refused (%1, function %2): %3\n", fmtSpec(ulHandle, "#08X"), iRemote, strWhy);
  return FALSE;
}

} // namespace

// Makes all its checks and builds the arguments in a buffer of its own before it touches the
// machine, so a refused call leaves the script stack and registers as they were.
BOOL scrReceiveRPC(ULONG ulHandle, INDEX iRemote, const UBYTE *pubArguments, INDEX ctBytes, BOOL bFromServer) {
  CScriptNetSession *psns = g_psnsSession;
  if (psns == nullptr) return Refuse("no session", ulHandle, iRemote);
  const ULONG ulLocal = psns->RemapReceivedHandle(ulHandle);
  CObject *pObject = ulLocal != 0 ? hdlGetObject(ulLocal) : nullptr;
  CDataType *pdtClass = ClassOf(pObject);
  if (pObject == nullptr || pdtClass == nullptr || !psns->IsNetworkObject(pObject, pdtClass)) {
    return Refuse("no such network object", ulHandle, iRemote);
  }
  CMetaGlobal *pmg = scrGetRPCFunction(TRUE, pdtClass, iRemote);
  CDataType_Function *pdtf = FunctionOf(pmg);
  // A function without a code position or a module has nothing the machine could jump to.
  if (pdtf == nullptr || pmg->mg_iCodePosition < 0 || pmg->mg_pmodModule == nullptr) {
    return Refuse("no such function", ulHandle, iRemote);
  }
  // A client calls only functions meant for the server; the server calls only functions meant for clients.
  const BOOL bRPC = (pdtf->dt_ulFlags & DTF_RPC) != 0;
  const BOOL bServer = (pdtf->dt_ulFlags & DTF_SERVER) != 0;
  if (!bRPC || bServer != bFromServer) return Refuse("the sender may not call this function", ulHandle, iRemote);

  // The slots as a call lays them out: the arguments from the array's first entry upward, then the result.
  CReceivedArguments ra;
  // The zeros matter: they fill the result slot and the part of a slot that a shorter value, such
  // as a 4-byte handle, leaves unwritten.
  ra.ra_aubSlots.assign(size_t(ArgumentAreaBytes(pdtf)), 0);
  CArgumentReader ar = {pubArguments, ctBytes};
  SLONG slSlot = 0;
  for (INDEX i = 0; i < pdtf->df_ctArguments; i++) {
    CDataType *pdt = scrStripTypedefs(pdtf->df_pArguments[i].fa_tpType.GetType());
    if (pdt == nullptr) return Refuse("unknown argument type", ulHandle, iRemote);
    UBYTE *pubSlot = ra.ra_aubSlots.data() + slSlot;
    const CString strType = mdtGetTypeName(pdt);
    if (pdt->dt_eKind == DTT_HANDLE) {
      ULONG ulArgument;
      if (!ar.Take(&ulArgument, 4)) return Refuse("arguments too short", ulHandle, iRemote);
      // 0 is the null handle and stays so without asking the session.
      ulArgument = ulArgument != 0 ? psns->RemapReceivedHandle(ulArgument) : 0;
      std::memcpy(pubSlot, &ulArgument, 4);
    } else if (strType == "IDENT") {
      SLONG slIndex;
      CString strText;
      if (!ar.Take(&slIndex, 4)) return Refuse("arguments too short", ulHandle, iRemote);
      if (!psns->GetStringOfIndex(slIndex, strText)) return Refuse("unknown string index", ulHandle, iRemote);
      const IDENT id(strText.ConstData());
      std::memcpy(pubSlot, static_cast<const void *>(&id), sizeof(id));
    } else if (strType == "CString") {
      UWORD uwLength;
      if (!ar.Take(&uwLength, 2)) return Refuse("arguments too short", ulHandle, iRemote);
      // The announced length is held against the bytes left before the constructor reads them: a
      // length of 10 with 6 bytes left is refused.
      if (INDEX(uwLength) > ar.ar_ctLeft) return Refuse("string longer than the message", ulHandle, iRemote);
      CString *pstr = new (pubSlot) CString(reinterpret_cast<const char *>(ar.ar_pub), INDEX(uwLength));
      // Listed at once, so a refusal at a later argument still destroys this string.
      ra.ra_apstrBuilt.Push(pstr);
      ar.ar_pub += uwLength;
      ar.ar_ctLeft -= uwLength;
    } else if ((pdt->dt_ulFlags & DTF_RAWDATA) != 0 || pdt->dt_eKind == DTT_SIMPLE ||
               pdt->dt_eKind == DTT_VALUEFIELD) {
      if (!ar.Take(pubSlot, pdt->dt_slSize)) return Refuse("arguments too short", ulHandle, iRemote);
    } else {
      // Resources are named by texts of the sender's stock; they are not looked up from a message.
      return Refuse("argument type that can't be received", ulHandle, iRemote);
    }
    slSlot += SlotBytes(pdt);
  }
  // Bytes left over mean that sender and receiver disagree about the argument list, so the call is
  // refused even though each argument could be read.
  if (ar.ar_ctLeft != 0) return Refuse("arguments longer than the function's", ulHandle, iRemote);

  // The call: the slots, the object and a return to the module's OP_END; the body takes its arguments
  // (strings included) with it when it returns.
  CScriptModule *pscmSaved = vm_pscmCurrent;
  const ULONG ulIPSaved = vm_ulIP;
  const SLONG slSPSaved = vm_slSP;
  const SLONG slFPSaved = vm_slFP;
  if (!ra.ra_aubSlots.empty()) {
    UBYTE *pubCall = vmPushBytes(SLONG(ra.ra_aubSlots.size()));
    std::memcpy(pubCall, ra.ra_aubSlots.data(), ra.ra_aubSlots.size());
  }
  // The copied bytes on the machine's stack now own the strings. Dropping the pointers keeps the
  // destructor of ra from destroying them a second time.
  ra.ra_apstrBuilt.Clear();
  void *pvObject = pObject;
  // Pushed in the order CallObject expects, the object below the return pointer.
  std::memcpy(vmPushBytes(VM_SLOT), &pvObject, sizeof(void *));
  std::memset(vmPushBytes(VM_SLOT), 0, size_t(VM_SLOT));
  vm_pscmCurrent = static_cast<CScriptModule *>(pmg->mg_pmodModule);
  vm_ulIP = ULONG(pmg->mg_iCodePosition);
  vm_bReceivedRemoteCall = bFromServer;
  const BOOL bRan = vmExecute();
  // Cleared here as well, in case the run ended without a decision that used up the mark.
  vm_bReceivedRemoteCall = FALSE;
  vm_bStop = FALSE;
  vm_ulIP = ulIPSaved;
  // Goes back below the pushed area, so the function's result is dropped with it.
  vm_slSP = slSPSaved;
  vm_slFP = slFPSaved;
  vm_pscmCurrent = pscmSaved;
  return bRan;
}
